// The list mode's test-list reader over list texts as developers write them: compaction,
// stepping with its two end warnings and the unknown-spec message, the substring start, and
// lines that are too long or have no newline of their own.
#include <app/common/motion_viewer/MotionViewerAdditionalFuncs.h>
#include <gtest/gtest.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/ScreenMessages.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

using vireo::motionviewer::MotionViewerAdditionalFuncs;

// Refuses an id whose first two characters are "zz" and accepts the rest, so "c001" loads while
// "zz01" takes the unknown-spec path.
bool knownSpec(const FixedName& spec) {
    return std::strncmp(spec.chars, "zz", 2) != 0;
}

// Copies the text of each row below the row count, passing over rows for which getScreenMessage
// returns false.
std::vector<std::string> messages() {
    std::vector<std::string> out;
    for (std::int32_t row = 0; row < vireo::screenMessageRowCount(); ++row) {
        vireo::ScreenMessage m;
        if (vireo::getScreenMessage(row, &m)) out.emplace_back(m.text);
    }
    return out;
}

// Matches a substring, so a test can name a part of a message. A hit tells that the text is on the
// screen list, not which step put it there.
bool saw(const std::string& what) {
    for (const std::string& m : messages())
        if (m.find(what) != std::string::npos) return true;
    return false;
}

class MotionViewerListTest : public ::testing::Test {
protected:
    void SetUp() override {
        vireo::initDebugLog();
        // Screen messages are shared state outside the fixture. They are cleared before and after
        // each test, or a warning left by one test could satisfy saw() in the next.
        vireo::testing::clearScreenMessages();
        list_.setSpecLookup(knownSpec);
    }
    void TearDown() override { vireo::testing::clearScreenMessages(); }
    void load(const std::string& bytes) {
        // ASSERT_TRUE in a helper returns from the helper alone: if the start fails, the test body
        // still runs on with the list as it is.
        ASSERT_TRUE(list_.startFromBytes(bytes.data(), std::int32_t(bytes.size())));
    }
    // Takes the bytes by pointer and length, so the comparison covers exactly textLength
    // characters and needs no terminator.
    std::string text() const { return std::string(list_.text, std::size_t(list_.textLength)); }
    std::string current() const { return list_.currentId.chars; }
    MotionViewerAdditionalFuncs list_;
};

// Blanks go even from inside an id, so "c0 0\t1#tail" becomes "c001", and a comment is cut up to
// its newline. A line left empty loses its newline too, and a last line without a newline gets
// none added.
TEST_F(MotionViewerListTest, CompactionDropsBlanksCommentsAndEmptyLines) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"c001\n\n# a comment\n c002 \r\n", "c001\nc002\n"},
        {"\n\n\t\nc001", "c001"},
        {"c0 0\t1#tail\n#only\nc002", "c001\nc002"},
        {"###\n#\n", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        load(c.in);
        EXPECT_EQ(text(), c.out) << c.in;
        // A list that compacts to nothing still switches list mode on.
        EXPECT_EQ(list_.active, 1);
    }
}

TEST_F(MotionViewerListTest, StepsForwardAndBackWithTheEndWarnings) {
    load("c001\n\n# comment\n c002 \r\n");
    EXPECT_EQ(list_.currentLine, 0);
    // The compacted text is "c001\nc002\n", and the positions are offsets into it, not into the
    // loaded bytes: the first line takes 0 to 4, so the next starts at 5.
    EXPECT_EQ(list_.nextLine, 5);
    // kReload loads the line the reader already stands on; no step has loaded an id before this.
    EXPECT_TRUE(list_.stepList(MotionViewerAdditionalFuncs::kReload));
    EXPECT_EQ(current(), "c001");
    EXPECT_FALSE(list_.stepList(MotionViewerAdditionalFuncs::kPrevious));
    EXPECT_TRUE(saw("既にリストの最初のキャラになっています"));
    EXPECT_TRUE(list_.stepList(MotionViewerAdditionalFuncs::kNext));
    EXPECT_EQ(current(), "c002");
    EXPECT_EQ(std::string(list_.lastLoadedId.chars), "c002");
    EXPECT_FALSE(list_.stepList(MotionViewerAdditionalFuncs::kNext));
    EXPECT_TRUE(saw("既にリストの最後のキャラになっています"));
    EXPECT_EQ(current(), "c002");
    EXPECT_TRUE(list_.stepList(MotionViewerAdditionalFuncs::kPrevious));
    EXPECT_EQ(current(), "c001");
    // On the first line there is no earlier one, and previousLine is that line's own start.
    EXPECT_EQ(list_.previousLine, 0);
    EXPECT_EQ(list_.nextLine, 5);
}

TEST_F(MotionViewerListTest, ThreeLinesKeepTheirPreviousAndNextPositions) {
    load("a1\nb22\nc333\n");
    ASSERT_TRUE(list_.stepList(MotionViewerAdditionalFuncs::kNext));
    ASSERT_TRUE(list_.stepList(MotionViewerAdditionalFuncs::kNext));
    EXPECT_EQ(current(), "c333");
    EXPECT_EQ(list_.previousLine, 3);
    EXPECT_EQ(list_.currentLine, 7);
    // Lines start at 0, 3 and 7. On the last one nextLine is 7 + 5 = 12, the length of the text,
    // so it points past the end and not at a line.
    EXPECT_EQ(list_.nextLine, 12);
    ASSERT_TRUE(list_.stepList(MotionViewerAdditionalFuncs::kPrevious));
    EXPECT_EQ(current(), "b22");
    EXPECT_EQ(list_.previousLine, 0);
    EXPECT_EQ(list_.nextLine, 7);
}

TEST_F(MotionViewerListTest, TheLastLoadedIdIsFoundAsASubstringAndKeptAcrossUses) {
    list_.lastLoadedId = FixedName::fromText("c00");
    load("b001\nc001\nd001\n");
    // "c00" is a part of "c001", which starts at 5 in the text, so the list opens there with
    // neighbours 0 and 10 instead of at the first line.
    EXPECT_EQ(list_.currentLine, 5);
    EXPECT_EQ(list_.previousLine, 0);
    EXPECT_EQ(list_.nextLine, 10);
    ASSERT_TRUE(list_.stepList(MotionViewerAdditionalFuncs::kNext));
    // end() drops the text but keeps lastLoadedId. The step above loaded "d001", so the same list
    // starts at 10 the next time.
    list_.end();
    EXPECT_EQ(list_.text, nullptr);
    EXPECT_EQ(list_.active, 0);
    load("b001\nc001\nd001\n");
    EXPECT_EQ(list_.currentLine, 10);
    // An id that the text does not hold starts at the first line.
    list_.lastLoadedId = FixedName::fromText("x9");
    load("b001\nc001\n");
    EXPECT_EQ(list_.currentLine, 0);
}

TEST_F(MotionViewerListTest, AnUnknownSpecIsReportedAndNotKept) {
    load("c001\nzz01\n");
    ASSERT_TRUE(list_.stepList(MotionViewerAdditionalFuncs::kReload));
    EXPECT_FALSE(list_.stepList(MotionViewerAdditionalFuncs::kNext));
    EXPECT_TRUE(saw("存在しないスペックID<zz01>をロードしようとしている！MotionTestListに間違いはありませんか？"));
    // The failed step must leave the last good id in place, as the next start searches the text
    // for it.
    EXPECT_EQ(std::string(list_.lastLoadedId.chars), "c001");
}

TEST_F(MotionViewerListTest, ALongLineLoadsItsFirstFifteenCharactersAndIsReported) {
    load("c001\nabcdefghijklmnopqrst\n");
    ASSERT_TRUE(list_.stepList(MotionViewerAdditionalFuncs::kNext));
    // The line has 20 letters, "a" to "t". The id keeps "a" to "o", the step still succeeds, and
    // the message shows the line in full.
    EXPECT_EQ(current(), "abcdefghijklmno");
    EXPECT_TRUE(saw("abcdefghijklmnopqrst"));
}

TEST_F(MotionViewerListTest, ALastLineWithoutNewlineIsNeverLoadedNorReadPast) {
    // Exact-size heap copies, so AddressSanitizer sees any read past the text.
    for (const std::string& bytes : {std::string("c001\nc002"), std::string("c002"), std::string("c0021234567890123456")}) {
        std::unique_ptr<char[]> exact(new char[bytes.size()]);
        std::memcpy(exact.get(), bytes.data(), bytes.size());
        // Makes the search land on the line that has no newline, so that the two steps below begin
        // from it.
        list_.lastLoadedId = FixedName::fromText("c002");
        ASSERT_TRUE(list_.startFromBytes(exact.get(), std::int32_t(bytes.size())));
        EXPECT_FALSE(list_.stepList(MotionViewerAdditionalFuncs::kReload)) << bytes;
        EXPECT_FALSE(list_.stepList(MotionViewerAdditionalFuncs::kNext)) << bytes;
        // With an empty last id the second start begins at the first line, and the unfinished line
        // is now approached by stepping forward.
        list_.lastLoadedId = FixedName();
        ASSERT_TRUE(list_.startFromBytes(exact.get(), std::int32_t(bytes.size())));
        // The result is not checked, since what counts here is that "c002" does not become the
        // current id.
        list_.stepList(MotionViewerAdditionalFuncs::kNext);
        EXPECT_NE(current(), "c002") << bytes;
    }
}

TEST_F(MotionViewerListTest, AMissingListFileIsReportedAndListModeStaysOff) {
    EXPECT_FALSE(list_.start());
    EXPECT_EQ(list_.active, 0);
    EXPECT_TRUE(saw("ファイル<sys/gmaster/MotionTestList.txt>の読み込みは失敗しました！"));
    // With list mode off a step fails, whatever its direction.
    EXPECT_FALSE(list_.stepList(MotionViewerAdditionalFuncs::kReload));
}

// checkText returns null for a list that loads as written, otherwise a text with the reason. The
// cases look for a part of that text, so its other wording may change.
TEST(MotionTestListCheck, NamesWhatTheViewerWouldNotLoadAsWritten) {
    const struct {
        std::string bytes;
        const char* why;  // null: clean
    } cases[] = {
        {"c001\n # comment\n\n c002 \r\n", nullptr},
        {"c001\nc002", "never loaded"},
        {"c002", "never loaded"},
        {"", "no spec id"},
        {"# only a comment\n\n", "no spec id"},
        {"c001\nc0021234567890123456\n", "longer than 15"},
        {"c00212345678901\n", nullptr},  // exactly 15
    };
    for (const auto& c : cases) {
        // The spare byte is not set and not counted in the length passed on, so checkText has to
        // stop by the length and cannot count on a terminator.
        std::unique_ptr<char[]> exact(new char[c.bytes.size() + 1]);
        std::memcpy(exact.get(), c.bytes.data(), c.bytes.size());
        const char* why = MotionViewerAdditionalFuncs::checkText(exact.get(), std::int32_t(c.bytes.size()));
        if (!c.why) {
            EXPECT_EQ(why, nullptr) << c.bytes << ": " << (why ? why : "");
        } else {
            // Must stop the test on null, because the next line builds a std::string from the
            // pointer.
            ASSERT_NE(why, nullptr) << c.bytes;
            EXPECT_NE(std::string(why).find(c.why), std::string::npos) << c.bytes << ": " << why;
        }
    }
}

TEST(MotionTestListCheck, TheDemoListIsClean) {
    // Opened in binary mode, so that checkText sees the line ends as they are in the file.
    std::FILE* f = std::fopen(VIREO_DEMO_MOTION_TEST_LIST, "rb");
    ASSERT_NE(f, nullptr) << VIREO_DEMO_MOTION_TEST_LIST;
    std::string bytes;
    char chunk[512];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;) bytes.append(chunk, n);
    std::fclose(f);
    EXPECT_EQ(MotionViewerAdditionalFuncs::checkText(bytes.data(), std::int32_t(bytes.size())), nullptr);
}

TEST(MotionTestListStart, AFreshReaderHasNoIdsEvenOverUsedMemory) {
    // Built over dirty bytes, as a member of a heap object is: the first start must search
    // for no last loaded id.
    alignas(MotionViewerAdditionalFuncs) unsigned char raw[sizeof(MotionViewerAdditionalFuncs)];
    std::memset(raw, 0x63, sizeof raw);  // 'c' everywhere
    // Without parentheses after the type, members that have no initialiser keep the dirty bytes.
    // Writing "()" could zero the memory first and hide such a member.
    auto* list = new (raw) MotionViewerAdditionalFuncs;
    EXPECT_EQ(list->currentId.chars[0], '\0');
    EXPECT_EQ(list->lastLoadedId.chars[0], '\0');
    // The second line repeats the fill character, so a search led by leftover bytes has something
    // to find; the start must still be at 0.
    const std::string bytes = "c001\ncccc\n";
    ASSERT_TRUE(list->startFromBytes(bytes.data(), std::int32_t(bytes.size())));
    EXPECT_EQ(list->currentLine, 0);
    // Placement new has no matching delete: the array owns the memory, and the destructor has to
    // be called by hand.
    list->~MotionViewerAdditionalFuncs();
}

}  // namespace
