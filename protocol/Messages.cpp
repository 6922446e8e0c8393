/*
 * Builds, recognises and parses the instrument's SysEx messages from one table of rules indexed by
 * MessageKind. Each builder takes a rule's leading fixed bytes from Start, with the device number
 * in the low nibble of byte 2, appends its fields and closes with Finish. Matches compares a
 * message with the same pattern, skipping kAny bytes and the device nibble, and Identify returns
 * the first kind the given sender may send that matches. The parsers call Matches before reading
 * at fixed offsets and return nullopt when the message is too short or malformed.
 */
#include "protocol/Messages.h"

#include "protocol/Codec.h"

#include <algorithm>
#include <array>

namespace vantrel::protocol {

namespace {

// A byte of a pattern that the matcher does not compare (a value, a size or a count).
constexpr std::int16_t kAny = -1;
// Room for the longest pattern, FreeSpaceReply's 12 bytes; a shorter row's unused entries lie
// beyond its length, and Start and Matches never read past the length.
constexpr std::size_t kMaxPatternLength = 12;
// The device number sits in the low nibble of byte 2; the matcher compares only the high nibble
// there, so a reply matches whatever device answered.
constexpr std::size_t kDeviceByte = 2;
constexpr std::uint8_t kDeviceNibbleMask = 0xF0;

// One row per kind: its name, which sides send it, and its fixed bytes with byte 2 = 0x50.
// A pattern runs as far as the matcher compares; for a reply that is exactly the recognition
// template of the instrument's protocol, for a request it is the fixed part before the first
// card path. Builders start from the pattern's leading fixed bytes.
struct KindRule {
  MessageKind kind;
  std::string_view name;
  // Which sides may send the kind; Identify looks only at rows flagged for the side it is given.
  bool fromComputer;
  bool fromInstrument;
  // How many leading bytes Matches compares, and so the least size a matching message has; bytes
  // after it (paths, names, data) are not checked.
  std::size_t length;
  std::array<std::int16_t, kMaxPatternLength> pattern;
};

// Row order must follow MessageKind, as checked below; the data block and the handshakes are
// flagged for both sides.
constexpr std::array<KindRule, 27> kRules{{
    {MessageKind::ProbeRequest, "ProbeRequest", true, false, 8,
     {0xF0, 0x43, 0x50, 0x00, 0x00, 0x00, 0x01, 0xF7}},
    {MessageKind::ProbeReply, "ProbeReply", false, true, 10,
     {0xF0, 0x43, 0x50, 0x00, 0x00, 0x00, 0x02, kAny, kAny, 0xF7}},
    {MessageKind::RemoteModeSet, "RemoteModeSet", true, false, 9,
     {0xF0, 0x43, 0x50, 0x00, 0x00, 0x01, 0x00, kAny, 0xF7}},
    {MessageKind::ModeQuery, "ModeQuery", true, false, 8,
     {0xF0, 0x43, 0x50, 0x00, 0x00, 0x01, 0x01, 0xF7}},
    {MessageKind::ModeReadyReply, "ModeReadyReply", false, true, 9,
     {0xF0, 0x43, 0x50, 0x00, 0x00, 0x01, 0x02, 0x01, 0xF7}},
    {MessageKind::CreateFolderRequest, "CreateFolderRequest", true, false, 7,
     {0xF0, 0x43, 0x50, 0x00, 0x01, 0x00, 0x00}},
    {MessageKind::DeleteFileRequest, "DeleteFileRequest", true, false, 7,
     {0xF0, 0x43, 0x50, 0x00, 0x01, 0x01, 0x00}},
    {MessageKind::RenameRequest, "RenameRequest", true, false, 7,
     {0xF0, 0x43, 0x50, 0x00, 0x01, 0x02, 0x00}},
    {MessageKind::DeleteFolderRequest, "DeleteFolderRequest", true, false, 7,
     {0xF0, 0x43, 0x50, 0x00, 0x01, 0x03, 0x00}},
    {MessageKind::ListFirstRequest, "ListFirstRequest", true, false, 8,
     {0xF0, 0x43, 0x50, 0x00, 0x01, 0x04, 0x00, kListSelector}},
    {MessageKind::ListFirstReply, "ListFirstReply", false, true, 7,
     {0xF0, 0x43, 0x50, 0x00, 0x01, 0x04, 0x01}},
    {MessageKind::ListNextRequest, "ListNextRequest", true, false, 8,
     {0xF0, 0x43, 0x50, 0x00, 0x01, 0x05, 0x00, 0xF7}},
    {MessageKind::ListNextReply, "ListNextReply", false, true, 7,
     {0xF0, 0x43, 0x50, 0x00, 0x01, 0x05, 0x01}},
    {MessageKind::FreeSpaceRequest, "FreeSpaceRequest", true, false, 9,
     {0xF0, 0x43, 0x50, 0x00, 0x01, 0x06, 0x00, kFreeSpaceSelector, 0xF7}},
    {MessageKind::FreeSpaceReply, "FreeSpaceReply", false, true, 12,
     {0xF0, 0x43, 0x50, 0x00, 0x01, 0x06, 0x01, kAny, kAny, kAny, kAny, 0xF7}},
    {MessageKind::CommandAck, "CommandAck", false, true, 9,
     {0xF0, 0x43, 0x50, 0x00, 0x01, 0x7F, 0x01, 0x00, 0xF7}},
    {MessageKind::CommandNak, "CommandNak", false, true, 9,
     {0xF0, 0x43, 0x50, 0x00, 0x01, 0x7F, 0x01, 0x01, 0xF7}},
    {MessageKind::FileSizeRequest, "FileSizeRequest", true, false, 7,
     {0xF0, 0x43, 0x50, 0x00, 0x02, 0x00, 0x01}},
    {MessageKind::FileSizeReply, "FileSizeReply", false, true, 7,
     {0xF0, 0x43, 0x50, 0x00, 0x02, 0x01, 0x00}},
    {MessageKind::TransmitRequest, "TransmitRequest", true, false, 11,
     {0xF0, 0x43, 0x50, 0x00, 0x02, 0x01, 0x00, kAny, kAny, kAny, kAny}},
    {MessageKind::DataBlock, "DataBlock", true, true, 8,
     {0xF0, 0x43, 0x50, 0x01, kAny, kAny, 0x02, 0x02}},
    {MessageKind::HsReady, "HsReady", true, true, 7, {0xF0, 0x43, 0x50, 0x00, 0x03, 0x00, 0xF7}},
    {MessageKind::HsWait, "HsWait", false, true, 7, {0xF0, 0x43, 0x50, 0x00, 0x03, 0x01, 0xF7}},
    {MessageKind::HsEnd, "HsEnd", true, true, 7, {0xF0, 0x43, 0x50, 0x00, 0x03, 0x02, 0xF7}},
    {MessageKind::HsComplete, "HsComplete", true, true, 7,
     {0xF0, 0x43, 0x50, 0x00, 0x03, 0x03, 0xF7}},
    {MessageKind::HsCancel, "HsCancel", true, true, 7, {0xF0, 0x43, 0x50, 0x00, 0x03, 0x04, 0xF7}},
    {MessageKind::HsAbort, "HsAbort", true, true, 7, {0xF0, 0x43, 0x50, 0x00, 0x03, 0x05, 0xF7}},
}};

constexpr bool RulesFollowKindOrder() {
  for (std::size_t i = 0; i < kRules.size(); ++i) {
    if (static_cast<std::size_t>(kRules[i].kind) != i) return false;
  }
  return true;
}
// RuleOf indexes the table by the kind's value, so a row added out of enum order fails the build
// here.
static_assert(RulesFollowKindOrder(), "kRules is indexed by MessageKind");

const KindRule& RuleOf(MessageKind kind) { return kRules[static_cast<std::size_t>(kind)]; }

bool IsHandshake(MessageKind kind) {
  // The table check above puts HsReady through HsAbort at six consecutive values, all of them
  // handshakes.
  return kind >= MessageKind::HsReady && kind <= MessageKind::HsAbort;
}

// The fixed bytes a builder starts from: the pattern up to its first compared-away byte, without
// a closing F7 (the builder appends its fields and then the F7), and the device in byte 2.
Bytes Start(MessageKind kind, int device) {
  const KindRule& rule = RuleOf(kind);
  Bytes message;
  message.reserve(rule.length + 16);
  for (std::size_t i = 0; i < rule.length && rule.pattern[i] != kAny; ++i) {
    // Only a pattern's final F7 is dropped, so that Finish can add it after the fields. Example:
    // ProbeReply yields its seven fixed bytes, then BuildProbeReply appends v1, v2 and F7 for the
    // ten bytes its rule expects.
    if (rule.pattern[i] == kSysExEnd && i + 1 == rule.length) break;
    message.push_back(static_cast<std::uint8_t>(rule.pattern[i]));
  }
  // Only the low four bits of `device` survive: device 17 goes out as device 1. Every pattern
  // opens with at least three fixed bytes, so byte 2 exists.
  message[kDeviceByte] = static_cast<std::uint8_t>(kDeviceBase | (device & 0x0F));
  return message;
}

Bytes Finish(Bytes message) {
  message.push_back(kSysExEnd);
  return message;
}

// A card path goes out as its bytes followed by the terminating NUL.
void AppendPath(Bytes& out, std::string_view path) {
  out.insert(out.end(), path.begin(), path.end());
  out.push_back(0x00);
}

Bytes BuildPathRequest(MessageKind kind, int device, std::string_view cardPath) {
  Bytes message = Start(kind, device);
  AppendPath(message, cardPath);
  return Finish(std::move(message));
}

// Where a request's card paths begin, and how many NUL-terminated texts follow.
struct PathLayout {
  std::size_t offset = 0;
  std::size_t count = 0;
};

// Offsets match the builders: right after the seven fixed bytes, after the selector byte at offset
// 7 for a first listing, and after the four size bytes for a transmit.
constexpr PathLayout PathLayoutOf(MessageKind kind) {
  switch (kind) {
    case MessageKind::CreateFolderRequest:
    case MessageKind::DeleteFileRequest:
    case MessageKind::DeleteFolderRequest:
    case MessageKind::FileSizeRequest:
      return {7, 1};
    case MessageKind::RenameRequest:
      return {7, 2};
    case MessageKind::ListFirstRequest:
      return {8, 1};
    case MessageKind::TransmitRequest:
      return {11, 1};
    default:
      return {};
  }
}

// RequestPaths reads from the layout's offset once Matches() has accepted the message.
constexpr bool PathsStartWithinTheirPattern() {
  for (const KindRule& rule : kRules) {
    if (PathLayoutOf(rule.kind).offset > rule.length) return false;
  }
  return true;
}
// Fails the build if a path offset lies past the bytes Matches guarantees, which lets RequestPaths
// start reading there without a size check.
static_assert(PathsStartWithinTheirPattern());

}  // namespace

// --- 28-bit numbers ---

void AppendNumber28(Bytes& out, std::uint32_t value) {
  // Seven bits per byte, most significant first; bits above the 28th are dropped. Example: 300
  // goes out as 00 00 02 2C.
  out.push_back(static_cast<std::uint8_t>((value >> 21) & 0x7F));
  out.push_back(static_cast<std::uint8_t>((value >> 14) & 0x7F));
  out.push_back(static_cast<std::uint8_t>((value >> 7) & 0x7F));
  out.push_back(static_cast<std::uint8_t>(value & 0x7F));
}

std::optional<std::uint32_t> ReadNumber28(std::span<const std::uint8_t> message,
                                          std::size_t offset) {
  // Two checks, so that an offset past the end cannot wrap the unsigned subtraction.
  if (offset > message.size() || message.size() - offset < 4) return std::nullopt;
  std::uint32_t value = 0;
  // Each byte is masked to seven bits, so a stray high bit does not leak into the value.
  for (std::size_t i = 0; i < 4; ++i) value = (value << 7) | (message[offset + i] & 0x7F);
  return value;
}

// --- What the program sends ---

Bytes BuildProbeRequest(int device) { return Finish(Start(MessageKind::ProbeRequest, device)); }

Bytes BuildRemoteModeSet(int device, std::uint8_t mode) {
  Bytes message = Start(MessageKind::RemoteModeSet, device);
  // Masked to seven bits, keeping the field below 0x80 inside the SysEx message.
  message.push_back(mode & 0x7F);
  return Finish(std::move(message));
}

Bytes BuildModeQuery(int device) { return Finish(Start(MessageKind::ModeQuery, device)); }

Bytes BuildCreateFolderRequest(int device, std::string_view cardPath) {
  return BuildPathRequest(MessageKind::CreateFolderRequest, device, cardPath);
}

Bytes BuildDeleteFileRequest(int device, std::string_view cardPath) {
  return BuildPathRequest(MessageKind::DeleteFileRequest, device, cardPath);
}

Bytes BuildRenameRequest(int device, std::string_view oldPath, std::string_view newPath) {
  Bytes message = Start(MessageKind::RenameRequest, device);
  AppendPath(message, oldPath);
  AppendPath(message, newPath);
  return Finish(std::move(message));
}

Bytes BuildDeleteFolderRequest(int device, std::string_view cardPath) {
  return BuildPathRequest(MessageKind::DeleteFolderRequest, device, cardPath);
}

Bytes BuildListFirstRequest(int device, std::string_view folderPath) {
  Bytes message = Start(MessageKind::ListFirstRequest, device);
  // The folder path gets no NUL of its own: the backslash and asterisk follow it directly, then
  // one NUL. Example: folder A goes out as A\* and a NUL.
  message.insert(message.end(), folderPath.begin(), folderPath.end());
  AppendPath(message, "\\*");
  return Finish(std::move(message));
}

Bytes BuildListNextRequest(int device) {
  return Finish(Start(MessageKind::ListNextRequest, device));
}

Bytes BuildFreeSpaceRequest(int device) {
  return Finish(Start(MessageKind::FreeSpaceRequest, device));
}

Bytes BuildFileSizeRequest(int device, std::string_view cardPath) {
  return BuildPathRequest(MessageKind::FileSizeRequest, device, cardPath);
}

Bytes BuildTransmitRequest(int device, std::uint32_t size, std::string_view cardPath) {
  Bytes message = Start(MessageKind::TransmitRequest, device);
  // The four size bytes take offsets 7 to 10, which is why this kind's path is read from offset
  // 11.
  AppendNumber28(message, size);
  AppendPath(message, cardPath);
  return Finish(std::move(message));
}

// --- What the instrument sends ---

Bytes BuildProbeReply(int device, std::uint8_t v1, std::uint8_t v2) {
  Bytes message = Start(MessageKind::ProbeReply, device);
  message.push_back(v1 & 0x7F);
  message.push_back(v2 & 0x7F);
  return Finish(std::move(message));
}

Bytes BuildModeReadyReply(int device) { return Finish(Start(MessageKind::ModeReadyReply, device)); }

Bytes BuildListReply(int device, bool first, std::uint8_t attribute, std::uint32_t size,
                     std::string_view name) {
  Bytes message = Start(first ? MessageKind::ListFirstReply : MessageKind::ListNextReply, device);
  message.push_back(attribute & 0x7F);
  AppendNumber28(message, size);
  // The name goes out without a NUL; ParseListReply reads it up to the closing F7.
  message.insert(message.end(), name.begin(), name.end());
  return Finish(std::move(message));
}

Bytes BuildFreeSpaceReply(int device, std::uint32_t freeBytes) {
  Bytes message = Start(MessageKind::FreeSpaceReply, device);
  AppendNumber28(message, freeBytes);
  return Finish(std::move(message));
}

Bytes BuildCommandAck(int device) { return Finish(Start(MessageKind::CommandAck, device)); }

Bytes BuildCommandNak(int device) { return Finish(Start(MessageKind::CommandNak, device)); }

Bytes BuildFileSizeReply(int device, std::uint32_t size) {
  Bytes message = Start(MessageKind::FileSizeReply, device);
  AppendNumber28(message, size);
  return Finish(std::move(message));
}

// --- Either side ---

Bytes BuildHandshake(MessageKind kind, int device) {
  // Any other kind yields an empty message.
  if (!IsHandshake(kind)) return {};
  return Finish(Start(kind, device));
}

Bytes BuildDataBlock(int device, std::uint8_t blockNumber,
                     std::span<const std::uint8_t> fileBytes) {
  std::array<std::uint8_t, kMaxBlockEncodedBytes> encoded{};
  const std::size_t encodedLength = EncodeBlock(fileBytes, encoded);
  // An empty source or one over kMaxBlockFileBytes leaves EncodeBlock writing nothing, and the
  // block comes back empty.
  if (encodedLength == 0) return {};
  const std::span<const std::uint8_t> data(encoded.data(), encodedLength);

  const std::uint8_t number = blockNumber & 0x7F;
  // Three more than the encoded length; StoreDataBlock checks it as the message length less 8.
  // Example: 210 file bytes encode to 240, so the count 243 goes out as 01 73, its bit 7 and then
  // its low seven bits.
  const std::size_t count = encodedLength + 3;
  // Layout: Start's four bytes, the two count bytes, 02 02, the number, the encoded data from
  // offset 9, the checksum, F7.
  Bytes message = Start(MessageKind::DataBlock, device);
  message.push_back(static_cast<std::uint8_t>((count >> 7) & 0x01));
  message.push_back(static_cast<std::uint8_t>(count & 0x7F));
  message.push_back(0x02);
  message.push_back(0x02);
  message.push_back(number);
  message.insert(message.end(), data.begin(), data.end());
  // BlockChecksum counts the two 02 bytes as a fixed 4 plus the number and the data, so the sum of
  // all of them becomes a multiple of 128.
  message.push_back(BlockChecksum(data, number));
  return Finish(std::move(message));
}

// --- Recognising ---

bool Matches(MessageKind kind, std::span<const std::uint8_t> message) {
  const KindRule& rule = RuleOf(kind);
  // Only the first `length` bytes are compared, so a longer message still matches: a list reply
  // matches on its first seven bytes whatever follows, and nothing here checks for a closing F7.
  if (message.size() < rule.length) return false;
  for (std::size_t i = 0; i < rule.length; ++i) {
    if (rule.pattern[i] == kAny) continue;
    // At byte 2 only the high nibble counts, so any device number matches.
    const std::uint8_t mask = i == kDeviceByte ? kDeviceNibbleMask : 0xFF;
    if ((message[i] & mask) != rule.pattern[i]) return false;
  }
  return true;
}

bool IsSentBy(MessageKind kind, Sender sender) {
  const KindRule& rule = RuleOf(kind);
  return sender == Sender::Computer ? rule.fromComputer : rule.fromInstrument;
}

std::optional<MessageKind> Identify(Sender sender, std::span<const std::uint8_t> message) {
  // Rows are tried in kind order and the first match wins; the sender filter keeps a computer's
  // TransmitRequest from being read as a FileSizeReply, whose seven fixed bytes are the same.
  for (const KindRule& rule : kRules) {
    if (IsSentBy(rule.kind, sender) && Matches(rule.kind, message)) return rule.kind;
  }
  return std::nullopt;
}

std::string_view KindName(MessageKind kind) { return RuleOf(kind).name; }

std::optional<int> DeviceOf(std::span<const std::uint8_t> message) {
  // Needs at least three bytes; a shorter message gives nullopt.
  if (message.size() <= kDeviceByte) return std::nullopt;
  return message[kDeviceByte] & 0x0F;
}

std::vector<std::string_view> SplitCardPath(std::string_view path) {
  const auto isLead = [](unsigned char b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
  };
  const auto isTrail = [](unsigned char b) { return b >= 0x40 && b <= 0xFC && b != 0x7F; };
  std::vector<std::string_view> components;
  std::size_t begin = 0;
  for (std::size_t at = 0; at < path.size(); ++at) {
    const auto byte = static_cast<unsigned char>(path[at]);
    // A lead byte followed by a trail byte is stepped over as a pair, so a second byte of 0x5C,
    // the backslash, which lies in the trail range, does not split the path; a lead byte without a
    // valid trail counts alone.
    if (isLead(byte) && at + 1 < path.size() && isTrail(static_cast<unsigned char>(path[at + 1]))) {
      ++at;
    } else if (byte == '\\') {
      components.push_back(path.substr(begin, at - begin));
      begin = at + 1;
    }
  }
  // The last component is always pushed, so the result is never empty: A\B gives A and B, a
  // trailing backslash gives an empty last component, and an empty path gives one empty component.
  components.push_back(path.substr(begin));
  return components;
}

std::optional<ListEntry> ParseListReply(std::span<const std::uint8_t> message, bool first) {
  constexpr std::size_t kAttributeOffset = 7;
  constexpr std::size_t kSizeOffset = 8;
  constexpr std::size_t kNameOffset = 12;
  if (!Matches(first ? MessageKind::ListFirstReply : MessageKind::ListNextReply, message)) {
    return std::nullopt;
  }
  // Matches needs only seven bytes; this read needs twelve, which also puts the name's start at
  // offset 12 inside the message.
  const std::optional<std::uint32_t> size = ReadNumber28(message, kSizeOffset);
  if (!size) return std::nullopt;

  // The name runs to the closing F7; a NUL before it ends the text as well.
  auto nameBegin = message.begin() + kNameOffset;
  auto nameEnd = message.end();
  // A message of exactly twelve bytes has no name, and its last byte is a size byte, not an F7 to
  // drop.
  if (nameEnd != nameBegin && message.back() == kSysExEnd) --nameEnd;
  nameEnd = std::find(nameBegin, nameEnd, std::uint8_t{0x00});
  const std::string text(nameBegin, nameEnd);

  ListEntry entry;
  entry.attribute = message[kAttributeOffset];
  entry.size = *size;
  // The instrument may answer with a path; the listing wants the last component.
  entry.name = SplitCardPath(text).back();
  return entry;
}

std::optional<DataBlockView> ParseDataBlock(std::span<const std::uint8_t> message) {
  constexpr std::size_t kEncodedOffset = 9;
  // Anything outside 1 to 240 encoded bytes cannot have come from a sender's encoder, and a
  // block without its F7 was cut short.
  if (message.size() < kDataBlockOverhead + 1 || message.size() > kMaxDataBlockLength) {
    return std::nullopt;
  }
  if (!Matches(MessageKind::DataBlock, message) || message.back() != kSysExEnd) {
    return std::nullopt;
  }
  const std::size_t length = message.size();
  DataBlockView view;
  // The count's bit 7 comes from byte 4 and its low seven bits from byte 5; & 0xFF keeps the
  // result within a byte. Example: 01 73 gives 243.
  view.count = static_cast<std::uint8_t>(((message[4] << 7) | (message[5] & 0x7F)) & 0xFF);
  view.blockNumber = message[8];
  // The encoded data runs from offset 9 up to the checksum and F7; kDataBlockOverhead counts every
  // byte outside it.
  view.encoded = message.subspan(kEncodedOffset, length - kDataBlockOverhead);
  // The checksum is the byte just before the closing F7.
  view.checksum = message[length - 2];
  return view;
}

std::optional<std::vector<std::string>> RequestPaths(MessageKind kind,
                                                     std::span<const std::uint8_t> message) {
  if (!Matches(kind, message)) return std::nullopt;
  // A kind without paths has a count of 0 and, once matched, returns an empty list.
  const PathLayout layout = PathLayoutOf(kind);
  std::vector<std::string> paths;
  // Within the message: Matches has accepted it, and the compile-time check keeps the offset no
  // greater than the pattern length.
  auto cursor = message.begin() + static_cast<std::ptrdiff_t>(layout.offset);
  for (std::size_t i = 0; i < layout.count; ++i) {
    const auto nul = std::find(cursor, message.end(), std::uint8_t{0x00});
    // A path without its terminating NUL makes the whole message unreadable; a rename needs both
    // of its NULs.
    if (nul == message.end()) return std::nullopt;
    paths.emplace_back(cursor, nul);
    cursor = nul + 1;
  }
  return paths;
}

}  // namespace vantrel::protocol
