#include "smf/SmfConverter.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <new>
#include <optional>
#include <system_error>
#include <utility>

#include "platform/Files.h"
#include "smf/BigEndian.h"
#include "smf/FileReplace.h"
#include "smf/SmfHeader.h"

namespace vantrel {

namespace {

constexpr std::size_t kChunkHeaderSize = 8;
constexpr std::uint8_t kMetaEvent = 0xFF;
constexpr std::uint8_t kEndOfTrack = 0x2F;
constexpr std::uint8_t kNoStatus = 0xFF;
// A variable-length number written by the merge never needs more than five bytes.
constexpr std::size_t kMaxNumberSize = 5;
// The closing End of Track carries the song's trailing rest as its delta time. That delta is
// never longer than the End of Track delta it stands for, so the bound below already covers it;
// the slack keeps the bound obviously safe.
constexpr std::size_t kClosingSlack = 4;
// Bytes after the status byte of a channel event, by the status's high nibble; 0 for the rest.
constexpr std::uint8_t kChannelEventLength[16] = {0, 0, 0, 0, 0, 0, 0, 0, 2, 2, 2, 2, 1, 1, 2, 0};
// How far ahead of a track's position the merge fetches its bytes.
constexpr std::size_t kPrefetchDistance = 128;
// The merge looks at the cancel request and publishes its progress every 1024 events.
constexpr std::uint32_t kEventsPerProgressStep = 1023;

// Reads a variable-length number of at most four bytes (28 bits) at `pos`, below `limit`.
bool ReadNumber(const std::uint8_t* data, std::size_t& pos, std::size_t limit, std::uint32_t& value) {
  std::uint32_t number = 0;
  for (int i = 0; i < 4 && pos < limit; ++i) {
    const std::uint8_t byte = data[pos++];
    number = (number << 7) | (byte & 0x7F);
    if ((byte & 0x80) == 0) {
      value = number;
      return true;
    }
  }
  return false;
}

// The number of bytes that follow status byte `status` of an event whose next byte is at `pos`;
// false when the status is not one an event may carry or the event runs past `limit`.
bool EventLength(std::uint8_t status, const std::uint8_t* data, std::size_t pos, std::size_t limit,
                 std::size_t& length) {
  std::size_t p = pos;
  std::uint32_t dataLength = 0;
  switch (status < 0xF0 ? status & 0xF0 : status) {
    case 0x80: case 0x90: case 0xA0: case 0xB0: case 0xE0:
      length = 2;
      break;
    case 0xC0: case 0xD0:
      length = 1;
      break;
    case 0xFF:  // meta event: type, length, data
      if (p >= limit) return false;
      ++p;
      [[fallthrough]];
    case 0xF0: case 0xF7:  // system exclusive: length, data
      if (!ReadNumber(data, p, limit, dataLength)) return false;
      length = (p - pos) + dataLength;
      break;
    default:
      return false;
  }
  return length <= limit - pos;
}

std::size_t WriteNumber(std::uint8_t* out, std::uint64_t value) {
  std::uint8_t groups[kMaxNumberSize];
  std::size_t count = 0;
  do {
    groups[count++] = static_cast<std::uint8_t>(value & 0x7F);
    value >>= 7;
  } while (value != 0 && count < kMaxNumberSize);
  for (std::size_t i = 0; i < count; ++i) {
    out[i] = static_cast<std::uint8_t>(groups[count - 1 - i] | (i + 1 < count ? 0x80 : 0));
  }
  return count;
}

}  // namespace

// One input track during the merge. Times are 64-bit so that long songs cannot wrap around.
struct CSmfConverter::Track {
  std::size_t position = 0;  // next byte to read
  std::size_t end = 0;       // just past the chunk
  std::uint64_t time = 0;    // absolute time of its first event; the queue keeps it after that
  std::uint8_t status = kNoStatus;
};

// The tracks that have not reached their End of Track, by the time of their next event. `Next`
// gives the track that a linear search for the smallest time, lower track first on equal
// times, would choose, in a few bit operations instead of 64 comparisons:
// - a track whose next event lies less than kWindow ticks ahead of the current time sits in
//   the bucket of that time, one bit per track; buckets form a ring over the window, with a
//   bitmap of the buckets that hold tracks;
// - the lowest bit of the current time's bucket is the next track: lower tracks at this time
//   have already moved on, and a track can only come back to this time by a delta of 0, which
//   keeps it where it is;
// - tracks further ahead wait aside until the current time comes within kWindow of them.
class CSmfConverter::TrackQueue {
 public:
  TrackQueue(const Track* tracks, int count) {
    for (int i = 0; i < count; ++i) Insert(i, tracks[i].time);
    if (!Occupied(now_)) MoveOn();
  }

  // The track with the next event and the time of that event; false once every track ended.
  bool Next(int& track, std::uint64_t& time) {
    const std::uint64_t here = buckets_[now_ % kWindow];
    if (here == 0) return false;
    track = std::countr_zero(here);
    time = now_;
    return true;
  }

  // The track of `Next` has its next event at `time` (not before the current time).
  void Advance(int track, std::uint64_t time) {
    if (time == now_) return;
    Remove(track);
    Insert(track, time);
    if (!Occupied(now_)) MoveOn();
  }

  // The track of `Next` has reached its End of Track.
  void End(int track) {
    Remove(track);
    if (!Occupied(now_)) MoveOn();
  }

 private:
  static constexpr unsigned kWindow = 256;
  static constexpr std::uint64_t kNever = ~std::uint64_t{0};

  static std::uint64_t Bit(int track) { return std::uint64_t{1} << track; }
  bool Occupied(std::uint64_t time) const { return buckets_[time % kWindow] != 0; }

  void Insert(int track, std::uint64_t time) {
    if (time - now_ < kWindow) {
      const unsigned bucket = time % kWindow;
      buckets_[bucket] |= Bit(track);
      occupied_[bucket / 64] |= std::uint64_t{1} << (bucket % 64);
    } else {
      aside_ |= Bit(track);
      asideTimes_[track] = time;
      asideFirst_ = std::min(asideFirst_, time);
    }
  }

  // Takes the track of `Next` out of the current time's bucket.
  void Remove(int track) {
    const unsigned bucket = now_ % kWindow;
    buckets_[bucket] &= ~Bit(track);
    if (buckets_[bucket] == 0) occupied_[bucket / 64] &= ~(std::uint64_t{1} << (bucket % 64));
  }

  // Moves the current time on to the next time any track has an event (the current bucket is
  // empty), and brings the tracks waiting aside into the window it has reached.
  void MoveOn() {
    const std::uint64_t next = std::min(NextOccupiedTime(), asideFirst_);
    if (next == kNever) return;  // every track has ended
    now_ = next;
    if (asideFirst_ - now_ >= kWindow) return;
    std::uint64_t waiting = aside_;
    aside_ = 0;
    asideFirst_ = kNever;
    for (; waiting != 0; waiting &= waiting - 1) {
      const int track = std::countr_zero(waiting);
      Insert(track, asideTimes_[track]);
    }
  }

  // The earliest time after the current one whose bucket holds a track, or kNever.
  std::uint64_t NextOccupiedTime() const {
    const unsigned start = now_ % kWindow;
    for (unsigned step = 0; step <= kWindow / 64; ++step) {
      const unsigned word = (start / 64 + step) % (kWindow / 64);
      std::uint64_t bits = occupied_[word];
      if (step == 0) bits &= ~std::uint64_t{0} << (start % 64);
      if (step == kWindow / 64) bits &= (std::uint64_t{1} << (start % 64)) - 1;
      if (bits != 0) {
        const unsigned bucket = word * 64 + static_cast<unsigned>(std::countr_zero(bits));
        return now_ + (bucket - start) % kWindow;
      }
    }
    return kNever;
  }

  std::uint64_t now_ = 0;
  std::uint64_t buckets_[kWindow] = {};
  std::uint64_t occupied_[kWindow / 64] = {};
  std::uint64_t aside_ = 0;
  std::uint64_t asideFirst_ = kNever;
  std::uint64_t asideTimes_[kMaxTracks] = {};
};

CSmfConverter::CSmfConverter() = default;

CSmfConverter::~CSmfConverter() { Cancel(); }

bool CSmfConverter::Fail(SmfError error) {
  output_.Free();
  outputSize_ = 0;
  error_.store(error, std::memory_order_relaxed);
  return false;
}

bool CSmfConverter::Load(const std::string& path) {
  input_.Free();
  const int fd = platform::OpenForReading(path);
  if (fd < 0) return Fail(kSmfCannotOpen);
  const std::optional<std::uint64_t> fileSize = platform::RegularFileSize(fd);
  // Read only: a failing close loses nothing that was read.
  if (!fileSize) {
    (void)platform::CloseFile(fd);
    return Fail(kSmfCannotOpen);
  }
  const auto size = static_cast<std::size_t>(*fileSize);
  ByteBuffer bytes;
  if (!bytes.Allocate(size)) {
    (void)platform::CloseFile(fd);
    return Fail(kSmfNoMemory);
  }
  // A file that shrinks while it is read, or a medium that fails, counts as one that cannot be
  // opened: nothing of it is kept.
  std::size_t done = 0;
  while (done < size) {
    const std::int64_t got = platform::ReadSome(fd, bytes.Data() + done, size - done);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += static_cast<std::size_t>(got);
  }
  (void)platform::CloseFile(fd);
  if (done < size) return Fail(kSmfCannotOpen);
  input_ = std::move(bytes);
  error_.store(kSmfOk, std::memory_order_relaxed);
  return true;
}

bool CSmfConverter::Convert(std::span<const std::uint8_t> data) {
  output_.Free();
  outputSize_ = 0;
  if (data.empty()) data = Input();
  total_.store(data.size(), std::memory_order_relaxed);
  consumed_.store(0, std::memory_order_relaxed);

  const std::size_t size = data.size();
  const std::optional<SmfHeader> header = ReadSmfHeader(data);
  if (!header || header->length != kSmfHeaderDataLength) return Fail(kSmfMalformed);
  if (header->format != 1) return Fail(kSmfNotFormat1);
  const int trackCount = header->trackCount;
  if (trackCount < 1 || trackCount > kMaxTracks) return Fail(kSmfMalformed);

  Track tracks[kMaxTracks];
  std::size_t statuslessEvents = 0;
  if (!ScanTracks(data, tracks, trackCount, statuslessEvents)) return Fail(kSmfMalformed);

  const std::size_t capacity = size + statuslessEvents + kClosingSlack;
  if (!output_.Allocate(capacity)) return Fail(kSmfNoMemory);
  error_.store(kSmfConverting, std::memory_order_relaxed);

  const SmfError merged = Merge(data, *header, tracks, trackCount);
  if (merged != kSmfOk) return Fail(merged);
  error_.store(kSmfOk, std::memory_order_relaxed);
  return true;
}

// Walks every event of every track chunk, including those after a track's End of Track, so
// that only well-formed files are merged, and counts the events that rely on running status:
// each may need its status byte written out.
bool CSmfConverter::ScanTracks(std::span<const std::uint8_t> data, Track* tracks, int trackCount,
                               std::size_t& statuslessEvents) {
  const std::uint8_t* bytes = data.data();
  const std::size_t size = data.size();
  std::size_t pos = kSmfHeaderSize;
  for (int i = 0; i < trackCount; ++i) {
    if (size - pos < kChunkHeaderSize || std::memcmp(bytes + pos, "MTrk", 4) != 0) return false;
    const std::uint32_t length = ReadBig32(bytes + pos + 4);
    pos += kChunkHeaderSize;
    if (length > size - pos) return false;
    const std::size_t end = pos + length;
    tracks[i].position = pos;
    tracks[i].end = end;

    std::uint8_t status = kNoStatus;
    while (pos != end) {
      if (bytes[pos] < 0x80) {
        ++pos;  // the usual one-byte delta time
      } else {
        std::uint32_t delta = 0;
        if (!ReadNumber(bytes, pos, end, delta)) return false;
      }
      if (pos == end) return false;
      if (bytes[pos] & 0x80) {
        status = bytes[pos++];
      } else {
        ++statuslessEvents;
      }
      std::size_t eventLength = kChannelEventLength[status >> 4];
      if (eventLength == 0 || eventLength > end - pos) {
        if (!EventLength(status, bytes, pos, end, eventLength)) return false;
      }
      pos += eventLength;
    }
  }
  return true;
}

SmfError CSmfConverter::Merge(std::span<const std::uint8_t> data, const SmfHeader& header, Track* tracks,
                              int trackCount) {
  const std::uint8_t* bytes = data.data();
  const std::size_t size = data.size();
  std::uint8_t* out = output_.Data();
  const std::size_t capacity = output_.Size();

  SmfHeader format0 = header;
  format0.format = 0;
  format0.trackCount = 1;  // the division stays as it was
  WriteSmfHeader(std::span<std::uint8_t, kSmfHeaderSize>(out, kSmfHeaderSize), format0);
  std::size_t consumed = kSmfHeaderSize;

  for (int i = 0; i < trackCount; ++i) {
    Track& track = tracks[i];
    std::uint32_t delta = 0;
    const std::size_t start = track.position;
    if (!ReadNumber(bytes, track.position, track.end, delta)) return kSmfMalformed;
    track.time = delta;
    consumed += kChunkHeaderSize + (track.position - start);
  }
  const std::size_t trailingStart = tracks[trackCount - 1].end;

  std::memcpy(out + kSmfHeaderSize, "MTrk", 4);
  const std::size_t lengthField = kSmfHeaderSize + 4;
  std::size_t outPos = lengthField + 4;

  std::uint64_t lastTime = 0;
  std::uint8_t lastStatus = kNoStatus;
  std::uint64_t songEnd = 0;  // the latest End of Track
  TrackQueue queue(tracks, trackCount);
  int index = 0;
  std::uint64_t time = 0;
  for (std::uint32_t events = 0;; ++events) {
    // The owner's cancel request and the progress are looked at every so many events: often
    // enough for a prompt Cancel, rarely enough to cost nothing.
    if ((events & kEventsPerProgressStep) == 0) {
      if (!continue_.load(std::memory_order_relaxed)) return kSmfCancelled;
      consumed_.store(consumed, std::memory_order_relaxed);
    }
    if (!queue.Next(index, time)) break;
    Track& track = tracks[index];
    const std::size_t eventStart = track.position;
    std::size_t pos = eventStart;
    const std::size_t end = track.end;

    // After a meta or system exclusive event no running status applies: the byte must be a
    // status byte, or the event is malformed.
    if (track.status >= 0xF0 || (pos < end && (bytes[pos] & 0x80))) {
      if (pos == end) return kSmfMalformed;
      track.status = bytes[pos++];
    }
    const std::uint8_t status = track.status;
    std::size_t length = kChannelEventLength[status >> 4];
    if (length == 0 || length > end - pos) {
      if (!EventLength(status, bytes, pos, end, length)) return kSmfMalformed;
    }

    if (status == kMetaEvent && length == 2 && bytes[pos] == kEndOfTrack) {
      songEnd = std::max(songEnd, time);
      consumed += pos + length - eventStart;
      queue.End(index);
      continue;
    }

    if (capacity - outPos < kMaxNumberSize + 1 + length) return kSmfMalformed;
    const std::uint64_t outDelta = time - lastTime;
    if (outDelta < 0x80) {
      out[outPos++] = static_cast<std::uint8_t>(outDelta);
    } else {
      outPos += WriteNumber(out + outPos, outDelta);
    }
    lastTime = time;
    // Consecutive channel events with the same status share one status byte, whichever tracks
    // they come from.
    if (lastStatus >= 0xF0 || lastStatus != status) {
      out[outPos++] = status;
      lastStatus = status;
    }
    if (length <= 2) {
      out[outPos] = bytes[pos];
      if (length == 2) out[outPos + 1] = bytes[pos + 1];
    } else {
      std::memcpy(out + outPos, bytes + pos, length);
    }
    outPos += length;
    pos += length;

    std::uint32_t delta = 0;
    if (pos < end && bytes[pos] < 0x80) {
      delta = bytes[pos++];
    } else if (!ReadNumber(bytes, pos, end, delta)) {
      return kSmfMalformed;
    }
    track.position = pos;
    // Sixty-four tracks are more streams than the processor follows by itself: fetch the
    // track's bytes ahead, they are needed when its turn comes again.
    __builtin_prefetch(bytes + std::min(pos + kPrefetchDistance, size));
    consumed += pos - eventStart;
    queue.Advance(index, time + delta);
  }
  if (!continue_.load(std::memory_order_relaxed)) return kSmfCancelled;

  // The closing End of Track keeps the song as long as its longest track.
  const std::size_t trailing = size - trailingStart;
  if (capacity - outPos < kMaxNumberSize + 3 + trailing) return kSmfMalformed;
  outPos += WriteNumber(out + outPos, songEnd > lastTime ? songEnd - lastTime : 0);
  out[outPos++] = kMetaEvent;
  out[outPos++] = kEndOfTrack;
  out[outPos++] = 0;
  const std::size_t trackLength = outPos - (lengthField + 4);
  // Up to 64 chunks of almost 4 GiB each do not always fit one chunk.
  if (trackLength > 0xFFFFFFFFu) return kSmfMalformed;
  WriteBig32(out + lengthField, static_cast<std::uint32_t>(trackLength));

  // Whatever follows the last track chunk is kept as it was.
  std::memcpy(out + outPos, bytes + trailingStart, trailing);
  outPos += trailing;
  consumed_.store(consumed + trailing, std::memory_order_relaxed);
  outputSize_ = outPos;
  return kSmfOk;
}

void CSmfConverter::Start(int mode, std::span<const std::uint8_t> data) {
  JoinWorker();
  // The total is known before the worker runs, so the first progress the owner shows is right.
  total_.store(data.empty() ? input_.Size() : data.size(), std::memory_order_relaxed);
  consumed_.store(0, std::memory_order_relaxed);
  {
    std::lock_guard lock(workerMutex_);
    running_ = true;
  }
  try {
    worker_ = std::thread([this, mode, data] {
      // The outcome stays in Error(), which the owner reads once the worker has ended.
      if (mode == kModeConvert) (void)Convert(data);
      {
        std::lock_guard lock(workerMutex_);
        running_ = false;
      }
      workerStopped_.notify_all();
    });
  } catch (const std::system_error&) {
    std::lock_guard lock(workerMutex_);
    running_ = false;
    error_.store(kSmfNoMemory, std::memory_order_relaxed);
  }
}

bool CSmfConverter::WaitForWorker(std::chrono::milliseconds timeout) {
  {
    std::unique_lock lock(workerMutex_);
    if (!workerStopped_.wait_for(lock, timeout, [this] { return !running_; })) return false;
  }
  JoinWorker();
  return true;
}

void CSmfConverter::Cancel() {
  continue_.store(false, std::memory_order_relaxed);
  JoinWorker();
}

bool CSmfConverter::Running() const {
  std::lock_guard lock(workerMutex_);
  return running_;
}

void CSmfConverter::JoinWorker() {
  if (worker_.joinable()) worker_.join();
}

std::uint64_t CSmfConverter::Total(int kind) const {
  return kind == kCountConvert ? total_.load(std::memory_order_relaxed) : 0;
}

std::uint64_t CSmfConverter::Consumed(int kind) const {
  return kind == kCountConvert ? consumed_.load(std::memory_order_relaxed) : 0;
}

bool CSmfConverter::Save(const std::string& path) { return WriteOver(path, Output()); }

bool CSmfConverter::Restore(const std::string& path) { return WriteOver(path, Input()); }

bool CSmfConverter::WriteOver(const std::string& path, std::span<const std::uint8_t> content) {
  SmfError error = kSmfNothingToSave;
  if (content.data() != nullptr) {
    switch (ReplaceFileContent(path, content)) {
      case ReplaceResult::kReplaced: error = kSmfOk; break;
      case ReplaceResult::kCannotCreate: error = kSmfCannotOpen; break;
      case ReplaceResult::kWriteFailed: error = kSmfWriteFailed; break;
    }
  }
  error_.store(error, std::memory_order_relaxed);
  return error == kSmfOk;
}

}  // namespace vantrel
