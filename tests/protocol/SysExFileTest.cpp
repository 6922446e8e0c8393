#include "protocol/SysExFile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vantrel::protocol {
namespace {

using Bytes = std::vector<std::uint8_t>;

struct FileCase {
  const char* what;
  Bytes file;
  // What is read: the messages when the file is whole, else the fault and its offset.
  std::vector<Bytes> messages;
  SysExFileFault fault = SysExFileFault::kNone;
  std::size_t offset = 0;
};

class SysExFileTest : public testing::TestWithParam<FileCase> {};

TEST_P(SysExFileTest, ReadsWholeMessagesOrNamesTheFirstFault) {
  const FileCase& c = GetParam();
  const SysExFileContent content = ParseSysExFile(c.file);
  EXPECT_EQ(content.fault, c.fault);
  EXPECT_EQ(content.messages, c.messages);
  if (c.fault != SysExFileFault::kNone) {
    EXPECT_EQ(content.offset, c.offset);
    EXPECT_FALSE(SysExFileFaultText(c.fault).empty());
  }
}

INSTANTIATE_TEST_SUITE_P(
    SysExFile, SysExFileTest,
    testing::Values(
        FileCase{"Empty", {}, {}, SysExFileFault::kEmpty, 0},
        FileCase{"OneMessage", {0xF0, 0x41, 0x10, 0xF7}, {{0xF0, 0x41, 0x10, 0xF7}}},
        FileCase{"EmptyMessage", {0xF0, 0xF7}, {{0xF0, 0xF7}}},
        FileCase{"SeveralMessages",
                 {0xF0, 0x01, 0xF7, 0xF0, 0x02, 0x03, 0xF7, 0xF0, 0xF7},
                 {{0xF0, 0x01, 0xF7}, {0xF0, 0x02, 0x03, 0xF7}, {0xF0, 0xF7}}},
        FileCase{"DataBeforeF0", {0x00, 0xF0, 0x01, 0xF7}, {}, SysExFileFault::kOutsideMessage, 0},
        FileCase{"DataBetweenMessages", {0xF0, 0x01, 0xF7, 0x05, 0xF0, 0x02, 0xF7}, {},
                 SysExFileFault::kOutsideMessage, 3},
        FileCase{"LoneF7", {0xF7}, {}, SysExFileFault::kOutsideMessage, 0},
        FileCase{"RealTimeBetweenMessages", {0xF0, 0x01, 0xF7, 0xF8, 0xF0, 0x02, 0xF7}, {},
                 SysExFileFault::kOutsideMessage, 3},
        FileCase{"F0WithoutF7", {0xF0, 0x01, 0x02}, {}, SysExFileFault::kUnterminated, 0},
        // The fault is the message that never ends, not the whole ones before it.
        FileCase{"LastMessageWithoutF7", {0xF0, 0x01, 0xF7, 0xF0, 0x02}, {}, SysExFileFault::kUnterminated, 3},
        FileCase{"NoteOnInsideMessage", {0xF0, 0x01, 0x90, 0x40, 0x7F, 0xF7}, {},
                 SysExFileFault::kStatusInsideMessage, 2},
        FileCase{"SecondF0InsideMessage", {0xF0, 0x01, 0xF0, 0x02, 0xF7}, {}, SysExFileFault::kStatusInsideMessage, 2},
        FileCase{"SystemCommonInsideMessage", {0xF0, 0x01, 0xF3, 0x02, 0xF7}, {},
                 SysExFileFault::kStatusInsideMessage, 2},
        // As on a cable: the clock and the active sensing bytes are not part of the message.
        FileCase{"RealTimeInsideMessageDropped", {0xF0, 0xF8, 0x01, 0xFE, 0x02, 0xFF, 0xF7},
                 {{0xF0, 0x01, 0x02, 0xF7}}},
        // A message cannot go on into the next file: each file is read on its own.
        FileCase{"FirstHalfOfASplitMessage", {0xF0, 0x01, 0xF7, 0xF0, 0x41, 0x10}, {},
                 SysExFileFault::kUnterminated, 3},
        FileCase{"SecondHalfOfASplitMessage", {0x42, 0x12, 0xF7, 0xF0, 0x01, 0xF7}, {},
                 SysExFileFault::kOutsideMessage, 0}),
    [](const testing::TestParamInfo<FileCase>& info) { return std::string(info.param.what); });

TEST(SysExFileReadTest, ALargeMessageComesWhole) {
  Bytes file{0xF0};
  for (std::size_t i = 0; i < 100000; ++i) file.push_back(static_cast<std::uint8_t>(i & 0x7F));
  file.push_back(0xF7);
  const SysExFileContent content = ParseSysExFile(file);
  ASSERT_EQ(content.fault, SysExFileFault::kNone);
  ASSERT_EQ(content.messages.size(), 1u);
  EXPECT_EQ(content.messages.front(), file);
}

}  // namespace
}  // namespace vantrel::protocol
