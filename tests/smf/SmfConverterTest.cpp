/*
 * Checks the conversion of format 1 bytes into a format 0 file. Table cases compare the exact
 * output bytes, and malformed files must be refused with a given error and no output, both
 * directly and through RunConversion. A seeded random generator feeds 300 files to both the
 * converter and MergeByLinearSearch, and the two results must match byte for byte. The worker
 * tests drive Start, WaitForWorker and Cancel and then check the counters and the error.
 */
#include "smf/SmfConverter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "shell/ScriptedUserInterface.h"
#include "smf/ConversionRun.h"
#include "smf/LinearMerge.h"
#include "tests/support/SmfFiles.h"

namespace vantrel {
namespace {

using test::Bytes;
using test::kEndOfTrack;
using test::Smf;
using test::operator+;

// Copies the converter's output into Bytes so that EXPECT_EQ can compare it with, and print it
// against, the expected file.
Bytes OutputOf(const CSmfConverter& converter) {
  return Bytes(converter.Output().begin(), converter.Output().end());
}

// The one track of a converted file: header, format 0, one track, the given division.
Bytes Format0(const Bytes& events, const Bytes& trailing = {}, std::uint16_t division = 480) {
  return Smf(0, {events}, trailing, division);
}

struct ConversionCase {
  const char* name;
  Bytes input;
  Bytes expected;
};

// Lets gtest print a failing parameter by its name instead of its raw bytes.
std::ostream& operator<<(std::ostream& out, const ConversionCase& c) { return out << c.name; }

// Bytes of a tempo meta event (500000 µs per quarter).
const Bytes kTempo = {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20};

// Worked timings: in the first case, track 3's 0x81 note off falls at 48 and track 2's 0x80 at 96,
// so both are written with delta 0x30. In the fourth, the tempo track ends at 0x83 0x60 = 480
// while the notes end at 96, so the one End of Track gets 384, written 0x83 0x00.
const ConversionCase kConversionCases[] = {
    {"TempoTrackThenNotesLowerTrackFirstOnEqualTimes",
     Smf(1, {Bytes{0x00} + kTempo + kEndOfTrack,
             {0x00, 0x90, 0x3C, 0x40, 0x60, 0x80, 0x3C, 0x00, 0x00, 0xFF, 0x2F, 0x00},
             {0x00, 0x91, 0x40, 0x40, 0x30, 0x81, 0x40, 0x00, 0x30, 0xFF, 0x2F, 0x00}}),
     Format0(Bytes{0x00} + kTempo +
             Bytes{0x00, 0x90, 0x3C, 0x40, 0x00, 0x91, 0x40, 0x40, 0x30, 0x81, 0x40, 0x00,
                   0x30, 0x80, 0x3C, 0x00, 0x00, 0xFF, 0x2F, 0x00})},
    {"EqualChannelStatusSharedAcrossTracksButNotAfterMeta",
     Smf(1, {Bytes{0x00, 0x90, 0x3C, 0x40} + kEndOfTrack,
             Bytes{0x00, 0x90, 0x3E, 0x40, 0x00, 0xFF, 0x01, 0x01, 0x41, 0x00, 0x90, 0x40, 0x40} + kEndOfTrack}),
     Format0({0x00, 0x90, 0x3C, 0x40, 0x00, 0x3E, 0x40, 0x00, 0xFF, 0x01, 0x01, 0x41,
              0x00, 0x90, 0x40, 0x40, 0x00, 0xFF, 0x2F, 0x00})},
    {"RunningStatusEventGetsItsStatusBackAfterAnotherChannel",
     Smf(1, {Bytes{0x00, 0x90, 0x3C, 0x40, 0x10, 0x3C, 0x00} + kEndOfTrack,
             Bytes{0x08, 0x91, 0x3E, 0x40} + kEndOfTrack}),
     Format0({0x00, 0x90, 0x3C, 0x40, 0x08, 0x91, 0x3E, 0x40, 0x08, 0x90, 0x3C, 0x00,
              0x00, 0xFF, 0x2F, 0x00})},
    {"TrailingRestOfTheLongestTrackKept",
     Smf(1, {Bytes{0x00} + kTempo + Bytes{0x83, 0x60, 0xFF, 0x2F, 0x00},
             Bytes{0x00, 0x90, 0x3C, 0x40, 0x60, 0x80, 0x3C, 0x00} + kEndOfTrack}),
     Format0(Bytes{0x00} + kTempo + Bytes{0x00, 0x90, 0x3C, 0x40, 0x60, 0x80, 0x3C, 0x00,
                                          0x83, 0x00, 0xFF, 0x2F, 0x00})},
    {"EventsAfterEndOfTrackDroppedBytesAfterLastChunkKept",
     Smf(1, {Bytes{0x00, 0x90, 0x3C, 0x40} + kEndOfTrack + Bytes{0x00, 0x90, 0x3D, 0x40}}, test::Text("XYZ\n")),
     Format0(Bytes{0x00, 0x90, 0x3C, 0x40} + kEndOfTrack, test::Text("XYZ\n"))},
    {"SystemExclusiveAndMetaCopiedAsTheyAreDivisionKept",
     Smf(1, {Bytes{0x00, 0xF0, 0x03, 0x43, 0x12, 0xF7, 0x00, 0xF7, 0x02, 0x01, 0x02,
                   0x05, 0xFF, 0x03, 0x02, 0x41, 0x42, 0x00, 0xC0, 0x05, 0x00, 0xE0, 0x00, 0x40} + kEndOfTrack},
         {}, 0xE728),
     Format0(Bytes{0x00, 0xF0, 0x03, 0x43, 0x12, 0xF7, 0x00, 0xF7, 0x02, 0x01, 0x02,
                   0x05, 0xFF, 0x03, 0x02, 0x41, 0x42, 0x00, 0xC0, 0x05, 0x00, 0xE0, 0x00, 0x40} + kEndOfTrack,
             {}, 0xE728)},
    {"LongDeltaTimesWrittenInTheirShortestForm",
     Smf(1, {Bytes{0x80, 0x00, 0x90, 0x3C, 0x40, 0x80, 0x81, 0x00, 0x80, 0x3C, 0x00} + kEndOfTrack}),
     Format0(Bytes{0x00, 0x90, 0x3C, 0x40, 0x81, 0x00, 0x80, 0x3C, 0x00} + kEndOfTrack)},
    {"TracksEndingBeforeTheLastEventCloseAtOnce",
     Smf(1, {kEndOfTrack, Bytes{0x83, 0x60, 0x90, 0x3C, 0x40} + kEndOfTrack}),
     Format0(Bytes{0x83, 0x60, 0x90, 0x3C, 0x40} + kEndOfTrack)},
};

class SmfConversion : public ::testing::TestWithParam<ConversionCase> {};

// In the seventh case the padded zero 0x80 0x00 comes out as 0x00, and 0x80 0x81 0x00 (128) as
// 0x81 0x00. In the third case, the running-status event at tick 16 follows track 2's 0x91 at tick
// 8, so 0x90 is written again.
TEST_P(SmfConversion, GivesTheExpectedFormat0File) {
  CSmfConverter converter;
  ASSERT_TRUE(converter.Convert(GetParam().input));
  EXPECT_EQ(converter.Error(), kSmfOk);
  EXPECT_EQ(OutputOf(converter), GetParam().expected);
  // Total counts the whole input, including bytes after the last chunk; Consumed need only stay
  // within it here.
  EXPECT_EQ(converter.Total(CSmfConverter::kCountConvert), GetParam().input.size());
  EXPECT_LE(converter.Consumed(CSmfConverter::kCountConvert), converter.Total(CSmfConverter::kCountConvert));
}

// Each case's name becomes its test name, so names must be unique and contain only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, SmfConversion, ::testing::ValuesIn(kConversionCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct MalformedCase {
  const char* name;
  Bytes input;
  SmfError error;
};

std::ostream& operator<<(std::ostream& out, const MalformedCase& c) { return out << c.name; }

// Every chunk holds only a delta-0 End of Track, so the file is valid for any count the converter
// accepts.
Bytes ManyTracks(int count) {
  Bytes file = test::Header(1, static_cast<std::uint16_t>(count));
  for (int i = 0; i < count; ++i) file = file + test::Chunk("MTrk", kEndOfTrack);
  return file;
}

const Bytes& kNote = test::kNoteOn;

// The 0xFFFFFFFF chunk length and the 0x0FFFFFFF event lengths point far past the buffer and must
// be refused. A fifth byte in a number is refused too. The last two cases show that bytes after
// End of Track are still checked, although conversion drops them.
const MalformedCase kMalformedCases[] = {
    {"ShorterThanAHeader", test::Text("MThd") + test::Big32(6), kSmfMalformed},
    {"NotAHeaderChunk", test::Chunk("MTHD", test::Big16(1) + test::Big16(1) + test::Big16(480)) +
                            test::Chunk("MTrk", kEndOfTrack), kSmfMalformed},
    {"HeaderLengthNotSix", test::Chunk("MThd", test::Big16(1) + test::Big16(1) + test::Big16(480) + Bytes{0}) +
                               test::Chunk("MTrk", kEndOfTrack), kSmfMalformed},
    {"Format0", Smf(0, {kEndOfTrack}), kSmfNotFormat1},
    {"Format2", Smf(2, {kEndOfTrack}), kSmfNotFormat1},
    {"NoTracks", test::Header(1, 0), kSmfMalformed},
    {"SixtyFiveTracks", ManyTracks(65), kSmfMalformed},
    {"FewerChunksThanTheHeaderSays", test::Header(1, 2) + test::Chunk("MTrk", kEndOfTrack), kSmfMalformed},
    {"ChunkNotNamedMTrk", test::Header(1, 2) + test::Chunk("MTrk", kEndOfTrack) + test::Chunk("XFIH", kEndOfTrack),
     kSmfMalformed},
    {"EmptyTrackChunk", Smf(1, {Bytes{}}), kSmfMalformed},
    {"TrackWithoutEndOfTrack", Smf(1, {kNote}), kSmfMalformed},
    {"ChunkLengthPastTheFile", test::Header(1, 1) + test::Text("MTrk") + test::Big32(5) + kEndOfTrack, kSmfMalformed},
    {"ChunkLengthNear4GiB", test::Header(1, 1) + test::Text("MTrk") + test::Big32(0xFFFFFFFF) + kEndOfTrack,
     kSmfMalformed},
    {"EventRunsPastItsChunk", Smf(1, {Bytes{0x00, 0x90, 0x3C}}) + Bytes{0x40} + kEndOfTrack, kSmfMalformed},
    {"SystemExclusiveLengthNear256MiB", Smf(1, {Bytes{0x00, 0xF0, 0xFF, 0xFF, 0xFF, 0x7F, 0xF7} + kEndOfTrack}),
     kSmfMalformed},
    {"MetaLengthNear256MiB", Smf(1, {Bytes{0x00, 0xFF, 0x01, 0xFF, 0xFF, 0xFF, 0x7F} + kEndOfTrack}),
     kSmfMalformed},
    {"DeltaTimeOfFiveBytes", Smf(1, {Bytes{0x80, 0x80, 0x80, 0x80, 0x00, 0x90, 0x3C, 0x40} + kEndOfTrack}),
     kSmfMalformed},
    {"MetaLengthOfFiveBytes", Smf(1, {Bytes{0x00, 0xFF, 0x01, 0x80, 0x80, 0x80, 0x80, 0x00} + kEndOfTrack}),
     kSmfMalformed},
    {"UndefinedStatus", Smf(1, {Bytes{0x00, 0xF4} + kEndOfTrack}), kSmfMalformed},
    {"FirstEventWithoutStatus", Smf(1, {Bytes{0x00, 0x3C, 0x40} + kEndOfTrack}), kSmfMalformed},
    {"RunningStatusAfterMeta", Smf(1, {kNote + Bytes{0x00, 0xFF, 0x01, 0x00, 0x00, 0x3C, 0x00} + kEndOfTrack}),
     kSmfMalformed},
    {"RunningStatusAfterSystemExclusive", Smf(1, {Bytes{0x00, 0xF0, 0x01, 0xF7, 0x00, 0x3C, 0x00} + kEndOfTrack}),
     kSmfMalformed},
    {"BrokenEventAfterEndOfTrack", Smf(1, {kEndOfTrack + Bytes{0x00, 0x90, 0x3C}}), kSmfMalformed},
    {"DeltaTimeCutByTheChunkEnd", Smf(1, {kEndOfTrack + Bytes{0x81}}), kSmfMalformed},
};

class SmfMalformed : public ::testing::TestWithParam<MalformedCase> {};

// A refused file leaves Output empty, and Save then reports kSmfNothingToSave rather than
// kSmfCannotOpen for the path in a missing folder.
TEST_P(SmfMalformed, IsRefusedWithoutOutput) {
  CSmfConverter converter;
  EXPECT_FALSE(converter.Convert(GetParam().input));
  EXPECT_EQ(converter.Error(), GetParam().error);
  EXPECT_TRUE(converter.Output().empty());
  EXPECT_FALSE(converter.Save("/nonexistent-folder/never-written.mid"));
  EXPECT_EQ(converter.Error(), kSmfNothingToSave);
}

// The same files through the conversion run, which converts on its worker thread.
class SmfMalformedRunIntegration : public ::testing::TestWithParam<MalformedCase> {};

// The user sees message 24 alone, the file keeps its bytes, the progress display is closed again
// and the folder holds no extra entry.
TEST_P(SmfMalformedRunIntegration, Says24AndLeavesTheFileAsItWas) {
  test::TempFolder folder;
  const auto path = folder / "song.mid";
  test::WriteFile(path, GetParam().input);
  ScriptedUserInterface ui;
  std::string currentFolder;
  EXPECT_EQ(RunConversion(path.string(), ui, ui.Interface().progress, currentFolder), GetParam().error);
  EXPECT_EQ(ui.MessageNumbers(), std::vector<int>{24});
  EXPECT_EQ(test::ReadFile(path), GetParam().input);
  EXPECT_FALSE(ui.ProgressOpen());
  EXPECT_EQ(folder.Entries(), std::vector<std::string>{"song.mid"});
}

INSTANTIATE_TEST_SUITE_P(Cases, SmfMalformed, ::testing::ValuesIn(kMalformedCases),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(Cases, SmfMalformedRunIntegration, ::testing::ValuesIn(kMalformedCases),
                         [](const auto& info) { return std::string(info.param.name); });

// SixtyFiveTracks goes one past this limit; the 64 End of Track events at time 0 merge into one.
TEST(SmfConverter, SixtyFourTracksAreTheMost) {
  CSmfConverter converter;
  EXPECT_TRUE(converter.Convert(ManyTracks(64)));
  EXPECT_EQ(OutputOf(converter), Format0(kEndOfTrack));
}

TEST(SmfConverter, ConvertsTheLoadedFileWhenGivenNoBytes) {
  test::TempFolder folder;
  const Bytes input = Smf(1, {kNote + kEndOfTrack});
  test::WriteFile(folder / "song.mid", input);
  CSmfConverter converter;
  ASSERT_TRUE(converter.Load((folder / "song.mid").string()));
  EXPECT_EQ(Bytes(converter.Input().begin(), converter.Input().end()), input);
  ASSERT_TRUE(converter.Convert());
  EXPECT_EQ(OutputOf(converter), Format0(kNote + kEndOfTrack));
}

// Both a missing file and a folder fail with kSmfCannotOpen, leaving Input empty.
TEST(SmfConverter, LoadRefusesWhatIsNotAReadableFile) {
  test::TempFolder folder;
  CSmfConverter converter;
  EXPECT_FALSE(converter.Load((folder / "missing.mid").string()));
  EXPECT_EQ(converter.Error(), kSmfCannotOpen);
  EXPECT_FALSE(converter.Load(folder.Path().string()));
  EXPECT_EQ(converter.Error(), kSmfCannotOpen);
  EXPECT_TRUE(converter.Input().empty());
}

// The merge finds the track with the next event by its buckets of times; a literal linear
// search over the tracks, lower track first on equal times, must give the very same file.
// Tracks full of equal times, running status, channel messages of every length, meta and
// system exclusive events, and junk after some End of Track events.
Bytes RandomFormat1File(std::mt19937& random, int trackCount) {
  // The order of calls fixes the file each seed makes, so one added call changes every later
  // round.
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  Bytes file = test::Header(1, static_cast<std::uint16_t>(trackCount));
  for (int t = 0; t < trackCount; ++t) {
    Bytes track;
    std::uint8_t running = 0;
    const int events = pick(40);
    for (int e = 0; e < events; ++e) {
      // Mostly short steps, sometimes around 256 ticks, rarely huge ones.
      static const std::uint32_t kDeltas[] = {0, 0, 0, 1, 2, 7, 127, 128, 255, 256, 257, 480, 20000, 0x0FFFFFFF};
      // Index 13 (0x0FFFFFFF) is reachable only when the inner pick(8) gives 0, about 1 event in
      // 112; it takes four VLQ bytes.
      std::uint32_t delta = kDeltas[pick(pick(8) == 0 ? 14 : 13)];
      Bytes vlq;
      do {
        vlq.insert(vlq.begin(), static_cast<std::uint8_t>((delta & 0x7F) | (vlq.empty() ? 0 : 0x80)));
        delta >>= 7;
      } while (delta);
      track = track + vlq;
      const int kind = pick(10);
      if (kind < 7) {
        // Status high nibbles run from 0x8 to 0xE on channels 0 to 2, so statuses repeat often. A
        // repeat is left out two times in three, and 0xC and 0xD events get one data byte.
        const std::uint8_t status = static_cast<std::uint8_t>(0x80 + 0x10 * pick(7) + pick(3));
        if (status != running || pick(3) == 0) track.push_back(status);
        running = status;
        track.push_back(static_cast<std::uint8_t>(pick(128)));
        if ((status & 0xF0) != 0xC0 && (status & 0xF0) != 0xD0) track.push_back(static_cast<std::uint8_t>(pick(128)));
      } else if (kind < 9) {
        track = track + Bytes{0xFF, 0x01, 0x02, 0x41, 0x42};
        // A zero running value never equals a status byte, so the next channel event always writes
        // its status, since running status after meta or system exclusive is refused.
        running = 0;
      } else {
        track = track + Bytes{0xF0, 0x03, 0x7E, 0x01, 0xF7};
        running = 0;
      }
    }
    // Deltas 0 to 2 make tracks end at equal times; one track in four gets a note after its end,
    // which must be dropped.
    track = track + Bytes{static_cast<std::uint8_t>(pick(3)), 0xFF, 0x2F, 0x00};
    if (pick(4) == 0) track = track + Bytes{0x00, 0x90, 0x3C, 0x40};
    file = file + test::Chunk("MTrk", track);
  }
  return file + (pick(3) == 0 ? test::Text("tail") : Bytes{});
}

TEST(SmfConverter, MergeMatchesALinearSearchOverTheTracks) {
  // The fixed seed makes the 300 files the same on every run, so a failing round number pins down
  // its file.
  std::mt19937 random(20261217);
  for (int round = 0; round < 300; ++round) {
    const int trackCount = round % 3 == 0 ? 64 : 1 + static_cast<int>(random() % 64);
    const Bytes input = RandomFormat1File(random, trackCount);
    CSmfConverter converter;
    ASSERT_TRUE(converter.Convert(input)) << "round " << round;
    ASSERT_EQ(OutputOf(converter), test::MergeByLinearSearch(input)) << "round " << round;
  }
}

// The empty loop waits in 10-second slices until the worker is done; counter index 2 stays at zero
// for a conversion.
TEST(SmfConverterWorkerIntegration, StartGivesWhatConvertGivesAndCountsEveryByte) {
  const Bytes& input = test::kTwoTrackSong;
  CSmfConverter converter;
  converter.Start(CSmfConverter::kModeConvert, input);
  while (!converter.WaitForWorker(std::chrono::seconds(10))) {
  }
  EXPECT_FALSE(converter.Running());
  EXPECT_EQ(converter.Error(), kSmfOk);
  EXPECT_EQ(OutputOf(converter), test::kTwoTrackSongConverted);
  EXPECT_EQ(converter.Consumed(CSmfConverter::kCountConvert), input.size());
  EXPECT_EQ(converter.Total(CSmfConverter::kCountConvert), input.size());
  EXPECT_EQ(converter.Total(2), 0u);
  EXPECT_EQ(converter.Consumed(2), 0u);
}

TEST(SmfConverterWorkerIntegration, CancelledConversionEndsWithError7AndNoOutput) {
  const Bytes input = Smf(1, {kNote + kEndOfTrack});
  CSmfConverter converter;
  converter.Cancel();  // nothing runs yet: the flag alone stays cleared
  converter.Start(CSmfConverter::kModeConvert, input);
  // Running must already be false when Cancel returns, with kSmfCancelled and no output, even for
  // this quick one-note file.
  converter.Cancel();
  EXPECT_FALSE(converter.Running());
  EXPECT_EQ(converter.Error(), kSmfCancelled);
  EXPECT_TRUE(converter.Output().empty());
}

}  // namespace
}  // namespace vantrel
