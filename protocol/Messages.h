#pragma once
// The instrument's SysEx message set: a builder for every message either side sends, a matcher
// (template and mask) for every message, 28-bit numbers, card path fields and data blocks.
// The program uses the requests and the reply matchers; the stand-in instrument uses the
// replies and the request matchers. Every message is F0 43 5n ... F7, n the device number.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::protocol {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::uint8_t kSysExStart = 0xF0;
inline constexpr std::uint8_t kSysExEnd = 0xF7;
inline constexpr std::uint8_t kManufacturerId = 0x43;
inline constexpr std::uint8_t kDeviceBase = 0x50;
inline constexpr int kDeviceCount = 16;
inline constexpr std::uint8_t kListSelector = 0x30;
inline constexpr std::uint8_t kFreeSpaceSelector = 0x00;
// A data block is E + 11 bytes long, E the encoded length (1 to 240).
inline constexpr std::size_t kDataBlockOverhead = 11;
inline constexpr std::size_t kMaxDataBlockLength = 251;

enum class MessageKind {
  ProbeRequest,
  ProbeReply,
  RemoteModeSet,
  ModeQuery,
  ModeReadyReply,
  CreateFolderRequest,
  DeleteFileRequest,
  RenameRequest,
  DeleteFolderRequest,
  ListFirstRequest,
  ListFirstReply,
  ListNextRequest,
  ListNextReply,
  FreeSpaceRequest,
  FreeSpaceReply,
  CommandAck,
  CommandNak,
  FileSizeRequest,
  FileSizeReply,  // shares its first seven bytes with TransmitRequest; told apart by direction
  TransmitRequest,
  DataBlock,
  HsReady,
  HsWait,
  HsEnd,
  HsComplete,
  HsCancel,
  HsAbort,
};

// 28-bit numbers: four 7-bit bytes, most significant first. Values above kLargestNumber28
// keep their low 28 bits.
inline constexpr std::uint32_t kLargestNumber28 = 0x0FFFFFFF;
void AppendNumber28(Bytes& out, std::uint32_t value);
// Reads four bytes at `offset`; nullopt when the message is too short.
[[nodiscard]] std::optional<std::uint32_t> ReadNumber28(std::span<const std::uint8_t> message, std::size_t offset);

// --- What the program sends (device number 0 to 15) ---
Bytes BuildProbeRequest(int device);
Bytes BuildRemoteModeSet(int device, std::uint8_t mode);  // 1 enter remote mode, 0 leave it
Bytes BuildModeQuery(int device);
Bytes BuildCreateFolderRequest(int device, std::string_view cardPath);
Bytes BuildDeleteFileRequest(int device, std::string_view cardPath);
Bytes BuildRenameRequest(int device, std::string_view oldPath, std::string_view newPath);
Bytes BuildDeleteFolderRequest(int device, std::string_view cardPath);
// The pattern sent is the folder's card path followed by "\*".
Bytes BuildListFirstRequest(int device, std::string_view folderPath);
Bytes BuildListNextRequest(int device);
Bytes BuildFreeSpaceRequest(int device);
Bytes BuildFileSizeRequest(int device, std::string_view cardPath);
Bytes BuildTransmitRequest(int device, std::uint32_t size, std::string_view cardPath);

// --- What the instrument sends ---
Bytes BuildProbeReply(int device, std::uint8_t v1 = 0, std::uint8_t v2 = 0);
Bytes BuildModeReadyReply(int device);
// first: ListFirstReply, else ListNextReply. `name` is a bare name or a card path.
Bytes BuildListReply(int device, bool first, std::uint8_t attribute, std::uint32_t size,
                     std::string_view name);
Bytes BuildFreeSpaceReply(int device, std::uint32_t freeBytes);
Bytes BuildCommandAck(int device);
Bytes BuildCommandNak(int device);
Bytes BuildFileSizeReply(int device, std::uint32_t size);

// --- Either side ---
// kind is one of the handshake kinds HsReady ... HsAbort.
Bytes BuildHandshake(MessageKind kind, int device);
// Encodes 1 to 210 file bytes into a data block; an empty vector for a size out of range.
Bytes BuildDataBlock(int device, std::uint8_t blockNumber, std::span<const std::uint8_t> fileBytes);

// --- Recognising ---
// The template and mask rule: the message is at least as long as the kind's template and, at
// every position whose mask byte is not 0, (mask & byte) equals the template byte. Byte 2 is
// compared in its upper nibble only, so any device number matches.
bool Matches(MessageKind kind, std::span<const std::uint8_t> message);

// Which side sends a kind. DataBlock and most handshakes travel both ways; HsWait only comes
// from the instrument.
enum class Sender { Computer, Instrument };
bool IsSentBy(MessageKind kind, Sender sender);

// The first kind that `sender` sends and that the message matches, for dispatching what
// arrives: the program asks with Sender::Instrument, the stand-in instrument with
// Sender::Computer. Within one sender's kinds no message matches two kinds, so the direction
// settles the FileSizeReply / TransmitRequest overlap.
[[nodiscard]] std::optional<MessageKind> Identify(Sender sender, std::span<const std::uint8_t> message);

// The kind's name as it appears in logs and test output, e.g. "ListFirstReply".
std::string_view KindName(MessageKind kind);

// The device number carried in byte 2 (low nibble); nullopt for a message shorter than 3.
std::optional<int> DeviceOf(std::span<const std::uint8_t> message);

// The components of a card path, split at its backslashes. Card names are Shift_JIS, whose
// two-byte characters may end in 0x5C, the backslash's code: such a byte separates nothing.
std::vector<std::string_view> SplitCardPath(std::string_view path);

// Fields of a list reply; the name is cut at its last backslash.
struct ListEntry {
  std::uint8_t attribute = 0;
  std::uint32_t size = 0;
  std::string name;
};
// nullopt unless the message matches the list reply of that kind and holds the size bytes.
[[nodiscard]] std::optional<ListEntry> ParseListReply(std::span<const std::uint8_t> message, bool first);

// The fields of a received data block, bounds-checked; the count/number/checksum tests that
// decide whether the block is good belong to the receiver.
struct DataBlockView {
  std::uint8_t count = 0;        // ((byte 4 << 7) | byte 5) & 0xFF
  std::uint8_t blockNumber = 0;  // byte 8
  std::span<const std::uint8_t> encoded;  // bytes 9 ... L-3
  std::uint8_t checksum = 0;     // byte L-2
};
[[nodiscard]] std::optional<DataBlockView> ParseDataBlock(std::span<const std::uint8_t> message);

// Card path fields of a request, for the instrument's side: the NUL-terminated texts that
// follow the request's fixed part (one path, two for a rename). nullopt when a NUL is missing.
std::optional<std::vector<std::string>> RequestPaths(MessageKind kind,
                                                     std::span<const std::uint8_t> message);

}  // namespace vantrel::protocol
