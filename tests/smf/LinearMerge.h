#pragma once
// The merge of a format 1 file into format 0 done the plainest way: a linear search over the
// tracks for the smallest time, lower track first on equal times, with 64-bit times. Only for
// files that the converter has accepted (it trusts their structure). Tests and the fuzzer
// compare the converter's output with it.

#include <algorithm>
#include <cstdint>
#include <vector>

namespace vantrel::test {

inline std::vector<std::uint8_t> MergeByLinearSearch(const std::vector<std::uint8_t>& in) {
  using Bytes = std::vector<std::uint8_t>;
  struct Track {
    std::size_t pos, end;
    std::uint64_t time;
    std::uint8_t status = 0xFF;
    bool ended = false;
  };
  auto number = [&](std::size_t& p) {
    std::uint64_t v = 0;
    for (;;) {
      const std::uint8_t b = in[p++];
      v = (v << 7) | (b & 0x7F);
      if (!(b & 0x80)) return v;
    }
  };
  auto put = [](Bytes& out, std::uint64_t v) {
    Bytes groups;
    do {
      groups.insert(groups.begin(), static_cast<std::uint8_t>((v & 0x7F) | (groups.empty() ? 0 : 0x80)));
      v >>= 7;
    } while (v);
    out.insert(out.end(), groups.begin(), groups.end());
  };
  std::vector<Track> tracks;
  std::size_t p = 14;
  for (int i = 0; i < in[11]; ++i) {
    const std::size_t length = (std::size_t{in[p + 4]} << 24) | (in[p + 5] << 16) | (in[p + 6] << 8) | in[p + 7];
    Track t{p + 8, p + 8 + length, 0};
    t.time = number(t.pos);
    tracks.push_back(t);
    p = t.end;
  }
  Bytes body;
  std::uint64_t last = 0, songEnd = 0;
  std::uint8_t lastStatus = 0xFF;
  for (;;) {
    Track* next = nullptr;
    for (Track& t : tracks) {
      if (!t.ended && (!next || t.time < next->time)) next = &t;
    }
    if (!next) break;
    if (next->status >= 0xF0 || (in[next->pos] & 0x80)) next->status = in[next->pos++];
    const std::uint8_t s = next->status;
    std::size_t start = next->pos, q = start;
    if (s == 0xFF) ++q;
    if (s >= 0xF0) q += number(q);
    else q += ((s & 0xF0) == 0xC0 || (s & 0xF0) == 0xD0) ? 1 : 2;
    if (s == 0xFF && q - start == 2 && in[start] == 0x2F) {
      next->ended = true;
      songEnd = std::max(songEnd, next->time);
      continue;
    }
    put(body, next->time - last);
    last = next->time;
    if (lastStatus >= 0xF0 || lastStatus != s) body.push_back(lastStatus = s);
    body.insert(body.end(), in.begin() + static_cast<long>(start), in.begin() + static_cast<long>(q));
    next->pos = q;
    next->time += number(next->pos);
  }
  put(body, songEnd > last ? songEnd - last : 0);
  body.insert(body.end(), {0xFF, 0x2F, 0x00});
  Bytes out(in.begin(), in.begin() + 14);
  out[9] = 0;
  out[11] = 1;
  const std::size_t length = body.size();
  out.insert(out.end(), {'M', 'T', 'r', 'k', static_cast<std::uint8_t>(length >> 24), static_cast<std::uint8_t>(length >> 16),
                         static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)});
  out.insert(out.end(), body.begin(), body.end());
  out.insert(out.end(), in.begin() + static_cast<long>(p), in.end());
  return out;
}

}  // namespace vantrel::test
