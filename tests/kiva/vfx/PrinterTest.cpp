/*
 * Drives Printer through its public calls and checks what comes out in two places: the lines
 * LogCapture collects and the history rings the printer keeps per level. A LogCapture has to exist
 * before the first print whose output is read, and its lines are reached statically, so they are
 * shared by whatever prints while it lives. Limits, indent, callbacks and the log file belong to
 * one printer, so tests build a local one. The singleton test works on a process-wide printer
 * instead and puts its storage back at the end. The last test reads the result code table, which
 * PrintResult uses to choose a level.
 */
#include "LogCapture.h"

#include <Kiva/Engine/Vfx/Common/EffectFile.h>
#include <Kiva/Engine/Vfx/Common/Io/Printer.h>
#include <Kiva/Engine/Vfx/Common/ResultCode.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using Varn::Kiva::Engine::Vfx::Common::Io::Printer;
using Varn::Kiva::Engine::Vfx::Common::Io::WarningRecord;
using vfxtest::LogCapture;

// One row of the Print table. The indent is a number of IncreaseIndent calls, not of columns: 2
// calls give four spaces.
struct PrintCase {
    const char* name;
    std::uint32_t indent;
    std::uint32_t limit;
    std::uint32_t level;
    const char* expected;  // null: nothing sent
};

TEST(Printer, PrintFormatsIndentTagAndLevelAndHonoursTheLimit) {
    const PrintCase cases[] = {
        {"indent two, level four", 2, 100, 4, "    [vfx.w4] abc\n"},
        {"no indent, level zero", 0, 100, 0, "[vfx.w0] abc\n"},
        {"level above the limit", 0, 2, 3, nullptr},
        {"level at the limit", 0, 2, 2, "[vfx.w2] abc\n"},
        {"level zero under limit zero", 0, 0, 0, "[vfx.w0] abc\n"},
        {"fifteen is the deepest indent", 20, 100, 3, "                              [vfx.w3] abc\n"},
    };
    // Printer and capture are rebuilt for each row, so no indent, limit or line carries over. The
    // last row asks for 20 steps but gets 30 spaces, which is 15 steps of two.
    for (const PrintCase& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture capture;
        Printer printer(128, 512);
        for (std::uint32_t i = 0; i < c.indent; ++i) printer.IncreaseIndent();
        printer.SetLevelLimit(c.limit);
        printer.Print(c.level, "abc");
        // The limit is inclusive: level 3 under limit 2 is dropped, level 2 under limit 2 is sent,
        // and level 0 passes even limit 0.
        if (!c.expected) {
            EXPECT_TRUE(LogCapture::Lines().empty());
            continue;
        }
        ASSERT_EQ(LogCapture::Lines().size(), 1u);
        EXPECT_EQ(LogCapture::Lines()[0].text, c.expected);
        // Kind 3 marks warning lines, while debug lines arrive as kind 2.
        EXPECT_EQ(LogCapture::Lines()[0].kind, 3);
    }
}

TEST(Printer, DisabledPrinterPrintsNothingButDebugAndWarningsObeyToo) {
    LogCapture capture;
    Printer printer(128, 512);
    printer.SetEnabled(false);
    // Level 0 passes any limit, so silence here can come only from the switch.
    printer.Print(0, "a");
    printer.PrintDebug("b");
    printer.PrintWarning("c");
    printer.PrintResult(nullptr, 0x10001, "d");
    EXPECT_TRUE(LogCapture::Lines().empty());
}

TEST(Printer, DebugLinesAreKindTwoWithANewlineAdded) {
    LogCapture capture;
    Printer printer(128, 512);
    printer.PrintDebug("x%d", 5);
    // This text already ends in a line feed, and no second one is added.
    printer.PrintDebug("y\n");
    ASSERT_EQ(LogCapture::Lines().size(), 2u);
    EXPECT_EQ(LogCapture::Lines()[0].text, "[vfx] x5\n");
    EXPECT_EQ(LogCapture::Lines()[0].kind, 2);
    EXPECT_EQ(LogCapture::Lines()[1].text, "[vfx] y\n");
}

TEST(Printer, ResultPrintsAtTheLevelOfItsCode) {
    LogCapture capture;
    Printer printer(128, 512);
    // With the limit at 2 only the middle call gets through. Level 255 would not pass the default
    // limit of 100 either.
    printer.SetLevelLimit(2);
    printer.PrintResult(nullptr, 0x10003, "actor");   // level 3: dropped
    printer.PrintResult(nullptr, 0x10001, "memory");  // level 2
    printer.PrintResult(nullptr, 0x00001, "never");   // level 255
    ASSERT_EQ(LogCapture::Lines().size(), 1u);
    EXPECT_EQ(LogCapture::Lines()[0].text, "[vfx.w2] memory\n");
}

TEST(Printer, LongLinesAreCutToTenTwentyTwoCharactersAndALineFeed) {
    LogCapture capture;
    Printer printer(128, 512);
    // The tag and its space take 9 characters, so 1013 of the 1200 letters fit into 1022, and the
    // line feed makes 1023. The printer's line size of 128 does not shorten what goes to the log,
    // only what the history keeps.
    const std::string text(1200, 'q');
    printer.Print(2, "%s", text.c_str());
    ASSERT_EQ(LogCapture::Lines().size(), 1u);
    const std::string& line = LogCapture::Lines()[0].text;
    ASSERT_EQ(line.size(), 1023u);
    EXPECT_EQ(line.back(), '\n');
    EXPECT_EQ(line.substr(0, 9), "[vfx.w2] ");
}

TEST(Printer, FormattedTextIsNeverUsedAsAFormatAgain) {
    LogCapture capture;
    Printer printer(128, 512);
    // If the finished text were used as a format once more, %s and %d would read arguments that do
    // not exist and %n would write through one.
    printer.Print(2, "%s", "%s%n%d");
    ASSERT_EQ(LogCapture::Lines().size(), 1u);
    EXPECT_EQ(LogCapture::Lines()[0].text, "[vfx.w2] %s%n%d\n");
}

TEST(Printer, LevelLimitStackHoldsSixteen) {
    Printer printer(128, 512);
    // The limit in use takes one of the sixteen places, so 15 pushes succeed and the next is
    // refused without changing the current limit.
    for (int i = 0; i < 15; ++i) EXPECT_TRUE(printer.PushLevelLimit()) << i;
    EXPECT_FALSE(printer.PushLevelLimit());
    EXPECT_EQ(printer.GetLevelLimit(), 100u);
    // Values above 100 are brought down to 100.
    printer.SetLevelLimit(300);
    EXPECT_EQ(printer.GetLevelLimit(), 100u);
}

TEST(Printer, RingsSplitTheLineBufferBySixteenths) {
    Printer printer(128, 512);
    // One sixteenth of 512 lines is 32. The five rings take 1, 2, 3, 4 and 6 sixteenths, sixteen
    // together, so the last one holds 6 * 32 = 192.
    const std::int32_t expected[] = {32, 64, 96, 128, 192};
    for (std::uint32_t level = 0; level < 5; ++level) EXPECT_EQ(printer.GetHistoryCapacity(level), expected[level]);
    // Levels from 4 upwards share the last ring.
    EXPECT_EQ(printer.GetHistoryCapacity(7), 192);
    EXPECT_EQ(printer.GetLineSize(), 128u);
}

TEST(Printer, SetLimitRefusesUnusableSizesAndKeepsTheOldStorage) {
    LogCapture capture;
    Printer printer(128, 512);
    printer.Print(3, "kept");
    // Fifteen lines cannot give every sixteenth a whole line. A refusal must come before the old
    // rings are touched, which the kept line proves.
    EXPECT_FALSE(printer.SetLimit(128, 15));
    EXPECT_FALSE(printer.SetLimit(0, 512));
    EXPECT_FALSE(printer.SetLimit(128, 0));
    EXPECT_EQ(printer.GetHistoryCapacity(3), 128);
    ASSERT_EQ(printer.GetHistoryCount(3), 1);
    EXPECT_STREQ(printer.GetHistoryLine(3, 0), "[vfx.w3] kept\n");
    // 32 lines make a sixteenth of 2, hence 2 and 12 lines below. A successful call replaces the
    // rings, and the old history goes with them.
    EXPECT_TRUE(printer.SetLimit(64, 32));
    EXPECT_EQ(printer.GetHistoryCapacity(0), 2);
    EXPECT_EQ(printer.GetHistoryCapacity(4), 12);
    EXPECT_EQ(printer.GetHistoryCount(3), 0);
}

TEST(Printer, HistoryKeepsTheNewestLinesOfEachLevel) {
    LogCapture capture;
    Printer printer(32, 16);  // rings of 1, 2, 3, 4 and 6 lines
    for (int i = 0; i < 5; ++i) printer.Print(1, "line %d", i);
    printer.Print(9, "far");
    ASSERT_EQ(printer.GetHistoryCount(1), 2);
    EXPECT_STREQ(printer.GetHistoryLine(1, 0), "[vfx.w1] line 3\n");
    EXPECT_STREQ(printer.GetHistoryLine(1, 1), "[vfx.w1] line 4\n");
    EXPECT_EQ(printer.GetHistoryLine(1, 2), nullptr) << "n equal to the count";
    EXPECT_EQ(printer.GetHistoryLine(1, -1), nullptr);
    ASSERT_EQ(printer.GetHistoryCount(4), 1);
    // Level 5 reads the same last ring that level 9 wrote to, and the line keeps its own tag.
    EXPECT_STREQ(printer.GetHistoryLine(5, 0), "[vfx.w9] far\n");
    printer.Print(2, "%s", std::string(100, 'z').c_str());
    // The 32 characters of a stored line include the terminating zero.
    EXPECT_EQ(std::strlen(printer.GetHistoryLine(2, 0)), 31u) << "cut to the line size";
}

TEST(Printer, PrintAllReplaysOneRingBetweenItsBanners) {
    LogCapture capture;
    Printer printer(128, 512);
    printer.Print(4, "info");
    printer.Print(2, "warn");
    // Drops the captured output of the two prints, so that only the replay is counted. The
    // printer's history is not affected.
    LogCapture::Lines().clear();
    // Level 7 selects the last ring, so the level 4 line is replayed and the level 2 line is not.
    printer.PrintAll(7);
    ASSERT_EQ(LogCapture::Lines().size(), 3u);
    EXPECT_EQ(LogCapture::Lines()[0].text,
              "[vfx] print all level(0 - 7) start. --------------------------------\n");
    EXPECT_EQ(LogCapture::Lines()[1].text, "[vfx.w4] info\n");
    EXPECT_EQ(LogCapture::Lines()[2].text,
              "[vfx] print all end. -------------------------------------------------\n");
    // Replayed lines go out as kind 2, although they were first printed as kind 3.
    for (const auto& line : LogCapture::Lines()) EXPECT_EQ(line.kind, 2);
}

std::vector<WarningRecord> gRecords;
std::vector<std::string> gMessages;
// The callback takes no context argument, so it hands its results over through globals. The text
// gets a string of its own, so the checks do not depend on how long the record's message stays
// readable.
void KeepRecord(WarningRecord* record) {
    gRecords.push_back(*record);
    gMessages.emplace_back(record->message);
}

TEST(Printer, WarningCallbackReceivesCodeObjectLineAndLevel) {
    LogCapture capture;
    // The globals outlive the test, so a repeated run would otherwise count older records.
    gRecords.clear();
    gMessages.clear();
    Printer printer(128, 512);
    printer.SetWarningCallback(&KeepRecord);
    int object = 0;
    printer.PrintResult(&object, 0x10001, "short of %d", 3);
    printer.PushWarningCallback();  // an empty slot hides the callback
    printer.Print(2, "hidden");
    printer.PopWarningCallback();
    // The pop brings the earlier callback back. Print has no result code or object to give, so the
    // record carries code 1 and a null object.
    printer.Print(3, "again");
    ASSERT_EQ(gRecords.size(), 2u);
    EXPECT_EQ(gRecords[0].code, 0x10001u);
    EXPECT_EQ(gRecords[0].object, &object);
    EXPECT_EQ(gMessages[0], "[vfx.w2] short of 3\n");
    EXPECT_EQ(gRecords[0].level, 2u);
    EXPECT_EQ(gRecords[0].reserved, 0u);
    EXPECT_EQ(gRecords[1].code, 1u);
    EXPECT_EQ(gRecords[1].object, nullptr);
    EXPECT_EQ(gMessages[1], "[vfx.w3] again\n");
}

TEST(PrinterDeathTest, NinthWarningCallbackStops) {
    EXPECT_DEATH(
        {
            Printer printer(128, 512);
            for (int i = 0; i < 8; ++i) printer.PushWarningCallback();
        },
        "PushWarningCallback limit over\\.");
}

TEST(PrinterDeathTest, PopAtDepthZeroStops) {
    EXPECT_DEATH(
        {
            Printer printer(128, 512);
            printer.PushWarningCallback();
            printer.PopWarningCallback();
            printer.PopWarningCallback();
        },
        "PopWarningCallback limit under\\.");
}

TEST(PrinterDeathTest, AssertPrintsEvenWhileDisabledAndStops) {
    EXPECT_DEATH(
        {
            Printer printer(128, 512);
            printer.SetEnabled(false);
            printer.PrintAssert("broken %d", 7);
        },
        "broken 7");
}

TEST(Printer, SingletonIsBuiltOnceAndTerminateLeavesItPrinting) {
    LogCapture capture;
    Printer* printer = Printer::GetInstance();
    EXPECT_EQ(printer, Printer::GetInstance());
    EXPECT_EQ(printer->GetHistoryCapacity(4), 192);
    // Terminate gives up the history but not the object: the next line still reaches the log while
    // its ring stays empty.
    Printer::Terminate();
    printer->Print(2, "still");
    EXPECT_TRUE(capture.Contains("[vfx.w2] still"));
    EXPECT_EQ(printer->GetHistoryCount(2), 0);
    EXPECT_TRUE(printer->SetLimit(128, 512));  // restore for the other tests
}

TEST(Printer, LogFileGetsWarningsUpToItsThreshold) {
    namespace Io = Varn::Kiva::Engine::Vfx::Common::Io;
    LogCapture capture;
    const std::string path = ::testing::TempDir() + "vfx_printer_log.txt";
    {
        // The inner scope closes the file before it is opened for reading. The printer is declared
        // later, so it is destroyed first.
        Io::EffectFile file;
        ASSERT_TRUE(file.Open(path.c_str(), "w"));
        Printer printer(128, 512);
        printer.SetLogFile(&file, 2);
        printer.Print(2, "to file");
        printer.Print(3, "not to file");
        printer.PrintDebug("plain");
        // Detaches the file while it is still open, so the printer never holds a pointer to a
        // closed one.
        printer.SetLogFile(nullptr, 0);
    }
    Io::EffectFile file;
    ASSERT_TRUE(file.Open(path.c_str(), "r"));
    std::string text(file.GetSize(), '\0');
    EXPECT_EQ(file.Read(text.data(), file.GetSize()), static_cast<std::int32_t>(text.size()));
    EXPECT_EQ(text, "[vfx.w2] to file\n");
}

TEST(ResultCode, TableGivesTextAndLevel) {
    namespace C = Varn::Kiva::Engine::Vfx::Common;
    EXPECT_EQ(C::GetResultLevel(0x00000), 100u);
    EXPECT_EQ(C::GetResultLevel(0x00001), 255u);
    EXPECT_EQ(C::GetResultLevel(0x10002), 2u);
    EXPECT_EQ(C::GetResultLevel(0x10003), 3u);
    EXPECT_EQ(C::GetResultLevel(0x10004), 0u);
    // Code 0x12345 gets level 255, which is above the highest limit, so PrintResult would drop it.
    EXPECT_EQ(C::GetResultLevel(0x12345), 255u);
    // The text is compared byte by byte and is not plain ASCII, so this source and the table must
    // share one encoding.
    EXPECT_STREQ(C::GetResultText(0x10000), "effect ok. (正常終了)");
    EXPECT_EQ(C::GetResultText(0x10005), nullptr);
}

}  // namespace
