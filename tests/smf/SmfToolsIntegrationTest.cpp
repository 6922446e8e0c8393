// Files made by MIDI tools nobody here wrote (abc2midi, csvmidi) are converted, and another
// independent reader (midicsv) must see the same timed events and the same song length in the
// format 1 file and in the format 0 file.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "shell/ScriptedUserInterface.h"
#include "smf/ConversionRun.h"
#include "tests/support/SmfFiles.h"

namespace vantrel {
namespace {

bool ToolInstalled(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream folders(path ? path : "");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    if (!folder.empty() && ::access((folder + "/" + name).c_str(), X_OK) == 0) return true;
  }
  return false;
}

std::string Quoted(const std::filesystem::path& path) {
  std::string quoted = "'";
  quoted += path.string();
  quoted += '\'';
  return quoted;
}

// Runs a shell command and returns its standard output; fails the test when the command fails.
std::string Output(const std::string& command) {
  std::string output;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) {
    ADD_FAILURE() << "cannot run " << command;
    return output;
  }
  char buffer[4096];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
  EXPECT_EQ(::pclose(pipe), 0) << command;
  return output;
}

// What a reader sees in a file: its header, its events in the order they play (absolute time,
// then track order, then file order) and the time the song ends.
struct Song {
  std::string header;  // format, tracks, division
  std::vector<std::string> events;
  long length = 0;
};

Song ReadSong(const std::filesystem::path& file) {
  struct Event {
    long time;
    std::string text;
  };
  Song song;
  std::vector<Event> events;
  std::istringstream lines(Output("midicsv " + Quoted(file)));
  std::string line;
  while (std::getline(lines, line)) {
    // "track, time, type[, arguments]"
    std::istringstream fields(line);
    std::string track, time, type;
    std::getline(fields, track, ',');
    std::getline(fields, time, ',');
    std::getline(fields, type, ',');
    std::string arguments;
    std::getline(fields, arguments);
    type.erase(0, type.find_first_not_of(' '));
    if (type == "Header") {
      song.header = arguments;
    } else if (type == "End_track") {
      song.length = std::max(song.length, std::stol(time));
    } else if (type != "Start_track" && type != "End_of_file") {
      events.push_back({std::stol(time), type + "," + arguments});
    }
  }
  // The reader lists tracks one after another; a stable sort on time gives the playing order.
  std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) { return a.time < b.time; });
  for (const Event& event : events) song.events.push_back(std::to_string(event.time) + " " + event.text);
  return song;
}

void ExpectSameSongAfterConversion(const std::filesystem::path& file) {
  const Song before = ReadSong(file);
  ASSERT_FALSE(before.events.empty());
  ASSERT_EQ(before.header.substr(0, 3), " 1,");

  ScriptedUserInterface ui;
  std::string currentFolder;
  ASSERT_EQ(RunConversion(file.string(), ui, ui.Interface().progress, currentFolder), kSmfOk);
  EXPECT_EQ(ui.MessageNumbers(), std::vector<int>{23});

  const Song after = ReadSong(file);
  const std::string division = before.header.substr(before.header.rfind(','));
  EXPECT_EQ(after.header, " 0, 1" + division);
  EXPECT_EQ(after.events, before.events);
  EXPECT_EQ(after.length, before.length);
}

class SmfConverterIntegration : public ::testing::Test {
 protected:
  void Require(const std::string& tool) {
    if (!ToolInstalled(tool)) GTEST_SKIP() << tool << " is not installed (scripts/setup installs it)";
  }
  test::TempFolder folder_;
};

// Several voices of different lengths, chords, ties and a closing rest: every voice becomes a
// track, and the rest at the end must survive the conversion.
constexpr const char* kTunes[] = {
    R"(X:1
T:Four voices
M:3/4
L:1/8
Q:1/4=132
K:D
V:1
%%MIDI program 73
|:d2 fe dc|B2 A4|[DFA]2 [EGB]2 [FAc]2|(3def g2 f2:|e6|z6|
V:2
%%MIDI program 0
A,2 D2 F2|G,6|D6|A,2 A,4|D6|
V:3
%%MIDI channel 10
C2 C2 C2|C6|
V:4
%%MIDI program 32
D,,6|G,,6|A,,6|D,,6|
)",
    R"(X:2
T:Slow air with grace notes
M:4/4
L:1/8
Q:1/4=60
K:Am
V:1
{g}A2 B>c d2 e2|{ag}a4 z4|]
V:2
A,8|E,4 z4|z8|]
)",
};

TEST_F(SmfConverterIntegration, FilesOfAbc2midiKeepTheirEventsAndLength) {
  Require("abc2midi");
  Require("midicsv");
  int index = 0;
  for (const char* tune : kTunes) {
    SCOPED_TRACE(index);
    const auto abc = folder_ / ("tune" + std::to_string(index) + ".abc");
    const auto mid = folder_ / ("tune" + std::to_string(index) + ".mid");
    test::WriteFile(abc, test::Text(tune));
    Output("abc2midi " + Quoted(abc) + " -o " + Quoted(mid) + " >/dev/null 2>&1");
    ExpectSameSongAfterConversion(mid);
    ++index;
  }
}

// Every kind of event, equal times across tracks, running status, and tracks that end at
// different times.
constexpr const char* kCsv = R"(0, 0, Header, 1, 5, 96
1, 0, Start_track
1, 0, Title_t, "Tempo, and more"
1, 0, Tempo, 500000
1, 0, Time_signature, 3, 2, 24, 8
1, 0, Key_signature, -2, "minor"
1, 384, Tempo, 400000
1, 25000000, End_track
2, 0, Start_track
2, 0, Program_c, 0, 5
2, 0, Control_c, 0, 7, 100
2, 0, Note_on_c, 0, 60, 90
2, 96, Note_on_c, 0, 60, 0
2, 96, Pitch_bend_c, 0, 8192
2, 96, Note_on_c, 0, 64, 90
2, 192, Note_off_c, 0, 64, 64
2, 200, End_track
3, 0, Start_track
3, 0, System_exclusive, 5, 126, 127, 9, 1, 247
3, 0, Note_on_c, 0, 67, 80
3, 96, Note_on_c, 0, 67, 0
3, 96, Poly_aftertouch_c, 0, 67, 10
3, 97, Channel_aftertouch_c, 0, 20
3, 98, System_exclusive_packet, 2, 1, 247
3, 500, End_track
4, 0, Start_track
4, 0, Note_on_c, 9, 36, 100
4, 0, Note_on_c, 9, 42, 100
4, 48, Note_on_c, 9, 36, 0
4, 48, Note_on_c, 9, 42, 0
4, 96, Text_t, "last"
4, 96, End_track
5, 0, Start_track
5, 96, Note_on_c, 0, 60, 70
5, 96, Marker_t, "bar 2"
5, 96, Note_on_c, 0, 62, 70
5, 20000000, Note_on_c, 0, 62, 0
5, 20000000, End_track
0, 0, End_of_file
)";

TEST_F(SmfConverterIntegration, FileOfCsvmidiKeepsItsEventsAndLength) {
  Require("csvmidi");
  Require("midicsv");
  const auto csv = folder_ / "events.csv";
  const auto mid = folder_ / "events.mid";
  test::WriteFile(csv, test::Text(kCsv));
  Output("csvmidi " + Quoted(csv) + " " + Quoted(mid));
  ExpectSameSongAfterConversion(mid);
}

}  // namespace
}  // namespace vantrel
