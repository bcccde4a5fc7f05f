/*
 * Checks the debug log: reports and prints, the message rows for the screen, and the queue of
 * lines for the warning file. A report is built in a buffer from a small print heap and offered to
 * the rows; when its first argument is null it is also printed if the log switch is set, and
 * queued if the warning switch is set and the text was newly listed. The fixture calls
 * initDebugLog first, because reports and prints before it are dropped, and resets the
 * program-wide state around each test. Output is read through a capture, and a manual clock drives
 * the tests of exact times.
 */
#include <gtest/gtest.h>
#include <iconv.h>
#include <plat/os/Clock.h>
#include <plat/os/Process.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DebugOptions.h>
#include <util/lib_sys/ScreenMessages.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace vireo;

namespace {

void setLogSwitch(bool on) {
    setDebugOptionBits(kDebugLogWord, kDebugLogSwitch, on);
}
void setWarningSwitch(bool on) {
    setDebugOptionBits(kDebugLogWord, kWarningFileSwitch, on);
}

// Collects the messages that are shown now. Empty and expired rows are skipped, so an index here
// is a position among the shown messages and not a row number: with row 0 expired, row 1 comes out
// as element 0.
std::vector<ScreenMessage> listed() {
    std::vector<ScreenMessage> out;
    for (std::int32_t row = 0; row < screenMessageRowCount(); ++row) {
        ScreenMessage m;
        if (getScreenMessage(row, &m)) out.push_back(m);
    }
    return out;
}

std::string fromCp932(const char* bytes) {
    iconv_t cd = iconv_open("UTF-8", "CP932");
    EXPECT_NE(iconv_t(-1), cd);
    std::string in(bytes);
    // Four bytes of room for each input byte are enough: a one-byte half-width kana grows to three
    // bytes in UTF-8.
    std::string out(in.size() * 4 + 4, '\0');
    // iconv moves these pointers and counts the remaining sizes down, so it works on a copy of the
    // text and on separate copies of the addresses.
    char* src = in.data();
    char* dst = out.data();
    size_t srcLeft = in.size(), dstLeft = out.size();
    EXPECT_NE(size_t(-1), iconv(cd, &src, &srcLeft, &dst, &dstLeft));
    iconv_close(cd);
    out.resize(out.size() - dstLeft);
    return out;
}

// The log, its switches and the message list are program-wide: each test starts from, and
// leaves, the state right after initDebugLog with both switches clear.
void resetLogState() {
    vireo::testing::resetDebugLog();
    vireo::testing::clearScreenMessages();
    setLogSwitch(false);
    setWarningSwitch(false);
    setDebugOptionBits(kDebugVerboseLogWord, kDebugVerboseLogSwitch, false);
}

class DebugLog : public ::testing::Test {
protected:
    void SetUp() override {
        initDebugLog();
        resetLogState();
    }
    void TearDown() override { resetLogState(); }
    plat::os::testing::DebugOutputCapture capture_;
};

}  // namespace

TEST(DebugLogRoles, RoleTableHoldsCodePage932TextsOfEveryRole) {
    // Kept here as UTF-8 and compared after conversion, since the table holds code page 932 bytes.
    // The position is the role number, 0 to 38, so the order matters.
    const char* utf8[kReportRoleCount] = {"名無しさん",
                                          "フレームワークプログラマ(エンジン層)",
                                          "描画プログラマ(エンジン層)",
                                          "カットプログラマ(エンジン層)",
                                          "レイアウトプログラマ(エンジン層)",
                                          "物理プログラマ(エンジン層)",
                                          "エフェクトプログラマ(エンジン層)",
                                          "サウンドプログラマ(エンジン層)",
                                          "システムプログラマ(アプリ層)",
                                          "シーンプログラマ(アプリ層)",
                                          "メニュープログラマ(アプリ層)",
                                          "エフェクトプログラマ(アプリ層)",
                                          "フィールドプログラマ(アプリ層)",
                                          "フィールドAIプログラマ(アプリ層)",
                                          "バトルプログラマ(アプリ層)",
                                          "シネマプログラマ(アプリ層)",
                                          "サウンドプログラマ(アプリ層)",
                                          "ムービープログラマ",
                                          "フィールドプランナ",
                                          "バトルプランナ",
                                          "イベントプランナ",
                                          "プランナの誰か",
                                          "プログラマの誰か",
                                          "プランナかプログラマ",
                                          "プランナかキャラデザイナ",
                                          "プランナかデザイナ",
                                          "デザイナの誰か",
                                          "BGデザイナ",
                                          "BGロケリー",
                                          "モーションデザイナ",
                                          "キャラモデルデザイナ",
                                          "キャラテクスチャデザイナ",
                                          "キャラデザイナ",
                                          "エフェクトデザイナ",
                                          "メニューデザイナ",
                                          "サウンドエディタ",
                                          "サウンド系の誰か",
                                          "サウンドプランナ",
                                          "今これ見てる人"};
    for (std::uint32_t i = 0; i < kReportRoleCount; ++i) {
        EXPECT_EQ(utf8[i], fromCp932(getReportRoleName(i))) << i;
        // Compares addresses, not letters: with bit 15 set the same table entry must come back.
        EXPECT_EQ(getReportRoleName(i), getReportRoleName(i | 0x8000)) << i;  // bit 15 is the colour
    }
    EXPECT_STREQ(getReportRoleName(0), getReportRoleName(39));  // beyond the table: role 0
    EXPECT_STREQ(getReportRoleName(0), getReportRoleName(0x7fff));
    EXPECT_EQ(0xff6666ffu, getReportColor(0x13));
    // 0x8013 is role 19 with bit 15 set, which turns the colour from red to yellow.
    EXPECT_EQ(0xff00ffffu, getReportColor(0x8013));
    EXPECT_EQ(0xff6666ffu, getReportColor(0x10013));  // bits above 15 are not used
}

// The text is (role)[base name/line]message. The base name starts after the last slash or
// backslash, so a/b\c/Mixed.h gives Mixed.h and trailing/ gives an empty name.
TEST_F(DebugLog, ReportFormatsRoleBaseNameLineAndMessage) {
    struct Case {
        const char* file;
        int line;
        std::uint32_t code;
        const char* message;
        const char* expectedTail;  // after the role
        std::uint32_t colour;
    };
    const Case cases[] = {
        {"src/app/battle/Battle", 120, 19, "no data", ")[Battle/120]no data", kReportColorRed},
        {"C:\\work\\vireo\\Field.cpp", 7, 0x8013, "x", ")[Field.cpp/7]x", kReportColorYellow},
        {"a/b\\c/Mixed.h", -3, 1, "y", ")[Mixed.h/-3]y", kReportColorRed},
        {"Plain.cpp", 0, 38, "z", ")[Plain.cpp/0]z", kReportColorRed},
        {"trailing/", 5, 2, "w", ")[/5]w", kReportColorRed},
    };
    // The clock counts microseconds and the rows milliseconds: 5,000,000 gives a start of 5,000,
    // and a report stays for 6,000 more.
    plat::os::testing::ManualClock clock(5000000);
    for (const Case& c : cases) {
        // The non-null first argument makes the report quiet: it goes to the list but is not meant
        // for the printed output.
        reportDebugError(reinterpret_cast<const void*>(1), c.file, c.line, c.code, "%s", c.message);
    }
    std::vector<ScreenMessage> messages = listed();
    ASSERT_EQ(std::size(cases), messages.size());
    for (std::size_t i = 0; i < messages.size(); ++i) {
        const Case& c = cases[i];
        std::string expected = std::string("(") + getReportRoleName(c.code) + c.expectedTail;
        EXPECT_EQ(expected, messages[i].text);
        EXPECT_EQ(c.colour, messages[i].colour);
        EXPECT_EQ(5000u, messages[i].startMs);
        EXPECT_EQ(11000u, messages[i].endMs);
    }
    EXPECT_EQ("", capture_.Text());  // quiet reports are not printed
}

TEST_F(DebugLog, LongReportIsCutTo1023Characters) {
    std::string message(2000, 'm');
    reportDebugError(reinterpret_cast<const void*>(1), "F", 1, 0, "%s", message.c_str());
    ScreenMessage m;
    ASSERT_TRUE(getScreenMessage(0, &m));
    // The limit covers the whole text with role, file and line, so the front stays and the end of
    // the message is lost.
    EXPECT_EQ(1023u, std::strlen(m.text));
    std::string head = std::string("(") + getReportRoleName(0) + ")[F/1]mmm";
    EXPECT_EQ(head, std::string(m.text).substr(0, head.size()));
}

TEST_F(DebugLog, ListedOnceAtATimeAndOnlyWhileARowIsFree) {
    // The row count is (height - 32) / 24, rounded down: 71 / 24 gives 2 here, and the 23 spare
    // pixels add nothing. A height of 720 gives 688 / 24 = 28.
    setScreenMessageDisplayHeight(32 + 2 * 24 + 23);  // two rows
    ASSERT_EQ(2, screenMessageRowCount());
    reportDebugError(reinterpret_cast<const void*>(1), "F", 1, 0, "same");
    reportDebugError(reinterpret_cast<const void*>(1), "F", 1, 0, "same");
    reportDebugError(reinterpret_cast<const void*>(1), "F", 2, 0, "other");
    reportDebugError(reinterpret_cast<const void*>(1), "F", 3, 0, "third");  // no free row
    std::vector<ScreenMessage> messages = listed();
    ASSERT_EQ(2u, messages.size());
    EXPECT_EQ(std::string("(") + getReportRoleName(0) + ")[F/1]same", messages[0].text);
    EXPECT_EQ(std::string("(") + getReportRoleName(0) + ")[F/2]other", messages[1].text);
    // Rows count up from the bottom, 12 pixels apart.
    EXPECT_EQ(32, messages[0].x);
    // With two rows, row 0 stands at 24 * 2 + 16 = 64 and row 1 at 52.
    EXPECT_EQ(24 * 2 + 16, messages[0].y);
    EXPECT_EQ(24 * 2 - 12 + 16, messages[1].y);
}

TEST_F(DebugLog, ARowIsFreeAgainAtItsEndTimeAndTheSameTextListsAgain) {
    // The clock reads 1,000 ms, so the first message ends at 2,000 and the second at 4,000.
    plat::os::testing::ManualClock clock(1000000);
    setScreenMessageDisplayHeight(720);
    ASSERT_EQ(28, screenMessageRowCount());
    addScreenMessage("first", kReportColorRed, 1000, reinterpret_cast<const void*>(1));
    addScreenMessage("second", kReportColorRed, 3000, reinterpret_cast<const void*>(1));
    std::vector<ScreenMessage> messages = listed();
    ASSERT_EQ(2u, messages.size());
    EXPECT_EQ(28 * 24 + 16, messages[0].y);  // the first row stands lowest
    clock.AdvanceMilliseconds(999);
    EXPECT_EQ(2u, listed().size());
    addScreenMessage("first", kReportColorRed, 1000, reinterpret_cast<const void*>(1));  // still shown: once
    EXPECT_EQ(2u, listed().size());
    // Now 2,000 ms. The end time itself already counts as free, and the repeat at 1,999 did not
    // extend it.
    clock.AdvanceMilliseconds(1);
    messages = listed();
    ASSERT_EQ(1u, messages.size());
    EXPECT_STREQ("second", messages[0].text);
    // The freed first row takes the next message; the same text may come back.
    addScreenMessage("first", kReportColorYellow, 500, reinterpret_cast<const void*>(1));
    ScreenMessage m;
    ASSERT_TRUE(getScreenMessage(0, &m));
    EXPECT_STREQ("first", m.text);
    EXPECT_EQ(kReportColorYellow, m.colour);
    EXPECT_EQ(1000u + 1000u + 500u, m.endMs);
    // The copying reader cuts to its buffer.
    char text[4];
    // Row 1 still holds its message until 4,000 ms. Four bytes take three characters and the
    // terminator.
    ASSERT_TRUE(getScreenMessage(1, &m, text, sizeof text));
    EXPECT_STREQ("sec", m.text);
    clock.AdvanceMilliseconds(5000);
    EXPECT_TRUE(listed().empty());
    // Every copy went back to the heap: a full screen of long texts still fits.
    for (int i = 0; i < 28; ++i)
        addScreenMessage((std::string(250, 'a') + std::to_string(i)).c_str(), kReportColorRed, 100,
                         reinterpret_cast<const void*>(1));
    // The number at the end of each text matters: equal texts would be listed once and fill a
    // single row.
    EXPECT_EQ(28u, listed().size());
}

TEST_F(DebugLog, TooManyRowsStopTheProgram) {
    // Gives exactly 256 rows. Setting the height is allowed; the program stops at the next
    // message.
    setScreenMessageDisplayHeight(32 + 256 * 24);
    EXPECT_DEATH(showDebugMessage("x"), "rows");
}

// Printed without the role it names unless the verbose level asks for it; the list keeps it.
TEST_F(DebugLog, ReportThatIsNotQuietIsAlsoPrintedInAngleBrackets) {
    for (const bool verbose : {false, true}) {
        SCOPED_TRACE(verbose ? "verbose" : "plain");
        // Sets the print sequence back to 0, so both passes expect the same numbers. It also
        // clears the switches, so it must come before they are set.
        resetLogState();
        capture_.Clear();
        setLogSwitch(true);
        setDebugOptionBits(kDebugVerboseLogWord, kDebugVerboseLogSwitch, verbose);
        setAppFrameCounter(0x2A);
        reportDebugError(nullptr, "dir/Unit.cpp", 9, 0, "count %d", 4);
        reportDebugError(nullptr, "dir/Unit.cpp", 9, 0, "count %d", 4);  // not listed, still printed
        const std::string role = verbose ? std::string("(") + getReportRoleName(0) + ")" : "";
        const std::string line = "<" + role + "[Unit.cpp/9]count 4>\n";
        // Each print starts with its sequence number and the frame counter, both in hex, as in
        // 1:2A>. The repeat takes a number of its own although it is not listed again.
        EXPECT_EQ("0:2A> " + line + "1:2A> " + line, capture_.Text());
        ASSERT_EQ(1u, listed().size());
        EXPECT_EQ(std::string("(") + getReportRoleName(0) + ")[Unit.cpp/9]count 4", listed()[0].text);
        showDebugMessage("shown");
        EXPECT_EQ(kReportColorRed, listed()[1].colour);
        EXPECT_EQ(listed()[1].startMs + 6000, listed()[1].endMs);
    }
    setDebugOptionBits(kDebugVerboseLogWord, kDebugVerboseLogSwitch, false);
}

// A text's own line ends stay inside the brackets' one line: no line holds a lone ">".
TEST_F(DebugLog, ATextEndingInALineEndIsPrintedOnOneLine) {
    setLogSwitch(true);
    showDebugMessage("<loader> restsize <228>\n");
    // The carriage return and both line feeds at the end are cut before the closing bracket and
    // one line feed are added.
    reportDebugError(nullptr, "Unit.cpp", 3, 0, "cancel(3)\r\n\n");
    EXPECT_EQ("0:0> <<loader> restsize <228>>\n1:0> <[Unit.cpp/3]cancel(3)>\n", capture_.Text());
}

// An object's address in a debug line: nothing at the plain level, the whole address with the
// given brackets at the verbose one.
TEST_F(DebugLog, AnAddressIsPrintedOnlyAtTheVerboseLevel) {
    int object = 0;
    char whole[32];
    std::snprintf(whole, sizeof whole, "0x%016llx",
                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(&object)));
    EXPECT_STREQ("", DebugAddress(&object).c_str());
    EXPECT_STREQ("", DebugAddress(&object, "[", "]").c_str());
    setDebugOptionBits(kDebugVerboseLogWord, kDebugVerboseLogSwitch, true);
    // The default is one space in front and nothing behind. At the plain level even given brackets
    // are left out, so no empty pair stays in the line.
    EXPECT_EQ(std::string(" ") + whole, DebugAddress(&object).c_str());
    EXPECT_EQ(std::string("[") + whole + "]", DebugAddress(&object, "[", "]").c_str());
    EXPECT_EQ(whole, std::string(DebugAddress(&object, "").c_str()));
    EXPECT_EQ(std::string(" <") + whole + ">", DebugAddress(&object, " <", ">").c_str());
    setDebugOptionBits(kDebugVerboseLogWord, kDebugVerboseLogSwitch, false);
}

TEST_F(DebugLog, PrintWithTheSwitchClearSendsNothingAndKeepsTheSequence) {
    EXPECT_EQ(0, debugPrintf("a %d\n", 1));
    EXPECT_EQ(0u, vireo::testing::printSequence());
    EXPECT_EQ("", capture_.Text());
    setLogSwitch(true);
    setAppFrameCounter(6699);
    // Uses up the numbers 0 to 24, so the next print is 25, shown as 19 in hex; the frame 6,699
    // shows as 1A2B.
    for (int i = 0; i < 25; ++i) debugPrintf("x");
    capture_.Clear();
    EXPECT_EQ(0, debugPrintf("load %d\n", 3));
    EXPECT_EQ(0, debugPrintf("load %d\n", 4));
    EXPECT_EQ("19:1A2B> load 3\n1A:1A2B> load 4\n", capture_.Text());
    advanceAppFrameCounter();
    capture_.Clear();
    debugPrintf("next");
    EXPECT_EQ("1B:1A2C> next", capture_.Text());  // no newline is added
}

TEST_F(DebugLog, LongPrintIsCutTo1023Bytes) {
    setLogSwitch(true);
    std::string message(3000, 'p');
    debugPrintf("%s", message.c_str());
    std::string text = capture_.Text();
    // The prefix counts too: "0:0> " takes 5 bytes and leaves 1,018 for the message.
    EXPECT_EQ(1023u, text.size());
    EXPECT_EQ("0:0> ppp", text.substr(0, 8));
}

TEST_F(DebugLog, ExhaustedPrintHeapDropsReportsAndPrintsWithoutHarm) {
    setLogSwitch(true);
    // Holds every buffer of the print heap, taken until none is left; all go back before the heap
    // is used again below.
    std::vector<void*> taken;
    while (void* b = vireo::testing::takePrintBuffer()) taken.push_back(b);
    EXPECT_EQ(8u, taken.size());  // 9,216 bytes hold eight 1,024-byte buffers
    reportDebugError(nullptr, "F", 1, 0, "dropped");
    debugPrintf("dropped too");
    // Even the list stays empty, since a report needs a print buffer to build its text.
    EXPECT_TRUE(listed().empty());
    EXPECT_EQ("", capture_.Text());
    // It is 1 and not 2 because the report was dropped before it could take a number.
    EXPECT_EQ(1u, vireo::testing::printSequence());  // the print took its number before the heap
    for (void* b : taken) vireo::testing::returnPrintBuffer(b);
    reportDebugError(reinterpret_cast<const void*>(1), "F", 1, 0, "kept");
    EXPECT_EQ(1u, listed().size());
    std::vector<void*> again;
    while (void* b = vireo::testing::takePrintBuffer()) again.push_back(b);
    // Taking all eight again shows that neither the drops nor the kept report held on to a buffer.
    EXPECT_EQ(8u, again.size());  // the heap came through whole
    for (void* b : again) vireo::testing::returnPrintBuffer(b);
}

// Needs a process in which initDebugLog never ran: the checks run in a fresh child process
// of this program (the "threadsafe" death-test style starts one), which ends with 0 when
// they hold.
TEST(DebugLogUninitialised, ReportsAndPrintsBeforeInitAreDropped) {
    // Saved here and put back at the end, so that the other death tests keep their style.
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            plat::os::testing::DebugOutputCapture capture;
            setLogSwitch(true);
            reportDebugError(nullptr, "F", 1, 0, "early");
            debugPrintf("early");
            queueWarningLine("early");
            flushWarningFile();
            const bool dropped = listed().empty() && capture.Text().empty();
            std::fprintf(stderr, "%s", dropped ? "" : "something got through before initDebugLog");
            std::exit(dropped ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    GTEST_FLAG_SET(death_test_style, style);
}

TEST_F(DebugLog, ConcurrentPrintsEachTakeTheirOwnNumber) {
    setLogSwitch(true);
    // Fewer threads than the heap has buffers; with one buffer for each print in progress, no
    // print can find the heap empty.
    constexpr int kThreads = 6;
    constexpr int kPrints = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < kPrints; ++i) debugPrintf("t%d\n", t);
        });
    }
    for (std::thread& t : threads) t.join();
    // Eight buffers for six threads: nothing is dropped, every number is used once.
    std::set<unsigned> numbers;
    std::string text = capture_.Text();
    // Each line starts with the hex number before the colon and ends with the line feed of the
    // format.
    for (std::size_t pos = 0; pos < text.size();) {
        std::size_t end = text.find('\n', pos);
        numbers.insert(unsigned(std::stoul(text.substr(pos, text.find(':', pos) - pos), nullptr, 16)));
        pos = end + 1;
    }
    // A set keeps equal numbers once, so 1,200 entries mean that no number was used twice, and
    // 1,199 as the largest means that none was left out.
    EXPECT_EQ(std::size_t(kThreads * kPrints), numbers.size());
    EXPECT_EQ(unsigned(kThreads * kPrints - 1), *numbers.rbegin());
}

namespace {

// The writer is a free function that is given no context, so what it receives is kept here. A test
// that uses it empties the list first.
std::vector<std::string> gWritten;
bool recordWrite(const char* fileName, const void* bytes, std::uint32_t size) {
    gWritten.push_back(std::string(fileName) + "|" + std::string(static_cast<const char*>(bytes), size));
    return true;
}

}  // namespace

TEST_F(DebugLog, WarningRingHoldsThirtyOneLinesAndFlushesThemInOrder) {
    gWritten.clear();
    // Queuing needs no writer yet. A full ring refuses the new line and keeps the old ones: w31 is
    // lost and w0 stays.
    for (int i = 0; i < 32; ++i) queueWarningLine(("w" + std::to_string(i)).c_str());
    EXPECT_EQ(31u, vireo::testing::queuedWarningLines());  // the 32nd is dropped
    setWarningFileWriter(recordWrite);
    flushWarningFile();
    ASSERT_EQ(31u, gWritten.size());
    EXPECT_EQ("warning.txt|w0\n", gWritten[0]);
    EXPECT_EQ("warning.txt|w30\n", gWritten[30]);
    EXPECT_EQ(0u, vireo::testing::queuedWarningLines());
    // The ring goes round: another 40 lines after the flush.
    gWritten.clear();
    // With the 31 before, 71 lines pass through, more than twice what the ring holds, so its
    // positions wrap; ten at a time never fill it.
    for (int round = 0; round < 4; ++round) {
        for (int i = 0; i < 10; ++i) queueWarningLine("again");
        flushWarningFile();
    }
    EXPECT_EQ(40u, gWritten.size());
    // The writer is program-wide, and the test of a flush without one needs it gone.
    setWarningFileWriter(nullptr);
}

TEST_F(DebugLog, WarningHeapExhaustionDropsLines) {
    std::string big(1000, 'b');  // 1,003 bytes, 1,024 with the header: three fit in 3,984
    // Three take 3,072 bytes and a fourth would need 4,096, so here the heap runs out long before
    // the ring's 31 lines are used.
    for (int i = 0; i < 4; ++i) queueWarningLine(big.c_str());
    EXPECT_EQ(3u, vireo::testing::queuedWarningLines());
}

TEST_F(DebugLog, WithoutAFileWriterFlushDropsTheLinesAndSaysSo) {
    queueWarningLine("a");
    queueWarningLine("b");
    flushWarningFile();
    // Printed though the log switch is clear, and without sequence number or frame.
    EXPECT_EQ("[DebugLog] 2 lines not written to warning.txt\n", capture_.Text());
    EXPECT_EQ(0u, vireo::testing::queuedWarningLines());
    capture_.Clear();
    flushWarningFile();
    EXPECT_EQ("", capture_.Text());
}

TEST_F(DebugLog, ListedReportsGoToTheWarningQueueOnlyWithItsSwitch) {
    gWritten.clear();
    reportDebugError(nullptr, "F", 1, 0, "one");
    EXPECT_EQ(0u, vireo::testing::queuedWarningLines());
    setWarningSwitch(true);
    reportDebugError(nullptr, "F", 2, 0, "two");
    reportDebugError(nullptr, "F", 2, 0, "two");  // already listed: not queued again
    // Quiet reports are listed but stay out of the warning queue, even with the switch set.
    reportDebugError(reinterpret_cast<const void*>(1), "F", 3, 0, "quiet");
    EXPECT_EQ(1u, vireo::testing::queuedWarningLines());
    setWarningFileWriter(recordWrite);
    flushWarningFile();
    ASSERT_EQ(1u, gWritten.size());
    // The file line keeps the role, which a plain print leaves out.
    EXPECT_EQ(std::string("warning.txt|(") + getReportRoleName(0) + ")[F/2]two\n", gWritten[0]);
    setWarningFileWriter(nullptr);
}
