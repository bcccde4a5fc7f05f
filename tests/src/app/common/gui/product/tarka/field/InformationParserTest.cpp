// The information text parser over byte strings as downloaded information: entries and the
// headline of each source, the markup tags' glyph codes by language, malformed input kept as
// text, and the fuzz entry over the same sources.
#include <app/common/db/online/DatabaseInformation.h>
#include <app/common/gui/product/tarka/field/InformationParser.h>
#include <app/common/main/RegionSettings.h>

#include <string>
#include <vector>

#include "../../../GuiFixture.h"

// Declared by hand with C linkage, so the name and signature here must match the definition
// exactly for the program to link.
extern "C" int InformationParserFuzzEntry(const std::uint8_t* data, std::size_t size);

namespace vireo::gui::test {
namespace {

using tarka::field::InformationEntry;
using tarka::field::InformationParser;

class InformationParserTest : public GuiHeapTest {
protected:
    void SetUp() override {
        GuiHeapTest::SetUp();
        setLanguage(0);
    }
    // The downloaded information points into the source member, so it is dropped here, before the
    // fixture object and its bytes go away. The base class is taken down last.
    void TearDown() override {
        db::testing::setDownloadedInformation(nullptr, 0);
        main::testing::resetRegionSettings();
        GuiHeapTest::TearDown();
    }
    // Starts from reset settings on each call, so a test can switch languages in a loop without
    // carrying anything over from the one before.
    static void setLanguage(std::int32_t language) {
        main::testing::resetRegionSettings();
        main::setLanguage(language);
        main::markRegionSettingsReady();
    }
    // The source as downloaded information (the parser rewrites it in place).
    void download(const std::string& text) {
        // The member, not the argument, holds the bytes, because the parser writes into them and
        // they must outlive this call. Assigning may move the buffer, so the pointer is handed
        // over again each time. An empty text goes in as null with size 0, since the data pointer
        // of an empty vector is unspecified.
        source.assign(text.begin(), text.end());
        db::testing::setDownloadedInformation(source.empty() ? nullptr : source.data(), std::int32_t(source.size()));
    }
    // Tells a field that was not given (null) from one that is present but empty.
    static std::string text(const char* t) { return t ? std::string(t) : std::string("<absent>"); }
    // The result is copied into the returned string before the local buffer goes. The buffer has
    // to hold the longest headline of the table: 300 characters, two spaces and the terminator.
    static std::string headline(const InformationParser& parser) {
        char buffer[InformationParser::kLineBufferSize * 16];
        return parser.getHeadline(buffer, sizeof buffer);
    }
    std::vector<char> source;
};

TEST_F(InformationParserTest, SourcesGiveTheirEntriesAndHeadlines) {
    const std::string longLine(300, 'x');
    // The texts are those of entry 0. For a source that does not parse they are not compared, but
    // the count and the headline still are.
    struct Case {
        std::string source;
        bool parsed;
        std::int32_t count;
        std::string title, time, info, headline;
    };
    // The headline is title, space, time, space, info, so a lone title ends in two spaces, and
    // "@r" in it turns into two more. Lines end at \n alone: \r stays in the text and an
    // unterminated last line is dropped. One-byte and blank lines add nothing, and longer ones are
    // joined without a separator. A marker counts in the middle of a line, while an unknown one
    // such as [NOTE] is plain text.
    const Case cases[] = {
        {"[TITLE]\nT\nTi\n", true, 1, "Ti", "<absent>", "<absent>", "Ti  "},
        {"[TITLE]\nTi\n[TIME]\nNow\n[INFO]\nNews\n", true, 1, "Ti", "Now", "News", "Ti Now News"},
        {"[TITLE]\nab@rcd\n", true, 1, "ab@rcd", "<absent>", "<absent>", "ab  cd  "},
        {"[TITLE]\r\nTi\r\n", true, 1, "Ti\r", "<absent>", "<absent>", "Ti\r  "},
        {"[TITLE]\nTi\nlast", true, 1, "Ti", "<absent>", "<absent>", "Ti  "},
        {"[INFO]\nEarly\n[TITLE]\nTi\n", true, 1, "Ti", "<absent>", "Early", "Ti  Early"},
        {"x [TITLE] y\n", true, 1, "<absent>", "<absent>", "<absent>", "  "},
        {"[TITLE]\nA\nB\n\nC\nline one\nline two\n", true, 1, "line oneline two", "<absent>", "<absent>",
         "line oneline two  "},
        {"[TITLE]\n[NOTE]\n", true, 1, "[NOTE]", "<absent>", "<absent>", "[NOTE]  "},
        {"[TITLE]\n" + longLine + "\n", true, 1, longLine, "<absent>", "<absent>", longLine + "  "},
        {"[TITLE]\nOne\n[TITLE]\nTwo\n[TIME]\nLater\n", true, 2, "One", "<absent>", "<absent>", "One  "},
        {"", false, 0, "", "", "", ""},
        {"plain text\nno marker\n", false, 0, "", "", "", ""},
    };
    for (const Case& c : cases) {
        download(c.source);
        InformationParser parser;
        EXPECT_EQ(parser.parse(), c.parsed) << c.source;
        EXPECT_EQ(parser.entryCount(), c.count) << c.source;
        EXPECT_EQ(headline(parser), c.headline) << c.source;
        // Without entries the pointer is null, so the loop must move on before entry 0 is read.
        if (!c.parsed) {
            EXPECT_EQ(parser.entries(), nullptr);
            continue;
        }
        const InformationEntry& e = parser.entries()[0];
        EXPECT_EQ(text(e.title), c.title) << c.source;
        EXPECT_EQ(text(e.time), c.time) << c.source;
        EXPECT_EQ(text(e.info), c.info) << c.source;
    }
    // The second entry of the last good source.
    download("[TITLE]\nOne\n[TITLE]\nTwo\n[TIME]\nLater\n");
    InformationParser parser;
    ASSERT_TRUE(parser.parse());
    // A second [TITLE] starts a new entry, and the [TIME] after it belongs to that entry, which is
    // why the first one has no time in the table above.
    EXPECT_EQ(text(parser.entries()[1].title), "Two");
    EXPECT_EQ(text(parser.entries()[1].time), "Later");
    // No source at all.
    db::testing::setDownloadedInformation(nullptr, 0);
    InformationParser none;
    EXPECT_FALSE(none.parse());
    EXPECT_EQ(none.entryCount(), 0);
    EXPECT_EQ(headline(none), "");
}

TEST_F(InformationParserTest, TagsBecomeGlyphCodesOfTheLanguage) {
    struct Case {
        std::int32_t language;
        std::string source, rewritten;
    };
    // A tag runs from the first < to the next >, so in "a<b <color=red>c" the inner tag is
    // swallowed and nothing changes. Overlong names and values stay as text. The sources with a
    // zero byte need an explicit length, or the string would end at the zero. The literal after
    // \x42 is split because a following b would be read as another hex digit.
    const Case cases[] = {
        {0, "<color=red>Hi</color>", "\xF9\x43Hi\xF9\x40"},
        {8, "<color=red>Hi</color>", "\xAC\xA4Hi\xAC\xA1"},
        {0, "<color=white>", "\xF9\x46"},
        {0, "<icon=bangle>", "\xF2\x4F"},
        {0, "<icon=new>", "\xF0\x42"},
        {10, "<icon=new>", "\xFA\x42"},
        {0, "<button=left>", "\xF1\x4A"},
        {10, "<button=up>", "\xFA\xAE"},
        {0, "<color=pink>", "<color=pink>"},
        {0, "<font=big>", "<font=big>"},
        {0, "<b>", "<b>"},
        {0, "<color=red", "<color=red"},
        {0, "<" + std::string(70, 'c') + ">", "<" + std::string(70, 'c') + ">"},
        {0, "<color=abcdefghijklmnopq>", "<color=abcdefghijklmnopq>"},
        {0, "a<b <color=red>c", "a<b <color=red>c"},
        {0, "a<icon=new>b<icon=alert>c", "a\xF0\x42" "b\xF0\x41" "c"},
        // A name holding a zero byte is no tag: the bytes after the zero (a title marker
        // here) stay in the text.
        {0, std::string("</color\0[TITLE]>", 16), std::string("</color\0[TITLE]>", 16)},
        {0, std::string("<icon=new\0x>", 13), std::string("<icon=new\0x>", 13)},
    };
    for (const Case& c : cases) {
        setLanguage(c.language);
        // The expansion works in place, so every case gets its own writable copy.
        std::vector<char> bytes(c.source.begin(), c.source.end());
        InformationParser::expandMacros(bytes.data(), bytes.size());
        // What was freed at the end is zeroed.
        ASSERT_LE(c.rewritten.size(), bytes.size());
        EXPECT_EQ(std::string(bytes.data(), c.rewritten.size()), c.rewritten) << c.source;
        // "<color=red>Hi</color>" is 21 bytes and shrinks to 6, so the last 15 must read zero.
        for (std::size_t i = c.rewritten.size(); i < bytes.size(); ++i) EXPECT_EQ(bytes[i], 0) << c.source;
    }
    setLanguage(0);
    // The unknown key and the bare name are said; an unknown value is not.
    reports();
    // The bare reports() call above discards what the table caused, so the counts below cover just
    // these two inputs.
    std::vector<char> quiet = {'<', 'c', 'o', 'l', 'o', 'r', '=', 'p', 'i', 'n', 'k', '>'};
    InformationParser::expandMacros(quiet.data(), quiet.size());
    EXPECT_EQ(count(reports(), "未対応のマクロコードです"), 0);
    std::vector<char> loud = {'<', 'b', '>', '<', 'f', 'o', 'n', 't', '=', 'x', '>'};
    InformationParser::expandMacros(loud.data(), loud.size());
    const std::string said = reports();
    EXPECT_EQ(count(said, "未対応のマクロコードです"), 2) << said;
    EXPECT_NE(said.find("font=x"), std::string::npos) << said;
}

TEST_F(InformationParserTest, TheSourceIsRewrittenSoASecondParseFindsTheCodes) {
    download("[TITLE]\n<color=red>Hi</color>\n[INFO]\n<icon=new>x\n");
    const std::size_t size = source.size();
    InformationParser first;
    ASSERT_TRUE(first.parse());
    EXPECT_EQ(text(first.entries()[0].title), "\xF9\x43Hi\xF9\x40");
    EXPECT_EQ(text(first.entries()[0].info), "\xF0\x42x");
    // 15 bytes shorter, the tail zeroed.
    EXPECT_EQ(std::string(source.data(), size - 23), "[TITLE]\n\xF9\x43Hi\xF9\x40\n[INFO]\n\xF0\x42x\n");
    // The source has 49 bytes. The colour line loses 15 and the icon tag 8, which leaves 26 bytes
    // of text and 23 zeros.
    for (std::size_t i = size - 23; i < size; ++i) EXPECT_EQ(source[i], 0);
    // Glyph codes pass through a parse unchanged. The first parser's texts are still read after
    // the second has parsed, so they must not depend on it.
    InformationParser second;
    ASSERT_TRUE(second.parse());
    EXPECT_EQ(text(second.entries()[0].title), text(first.entries()[0].title));
    EXPECT_EQ(text(second.entries()[0].info), text(first.entries()[0].info));
    EXPECT_EQ(headline(second), headline(first));
    // A parser parsed twice keeps only its last texts (the heap check of the fixture).
    EXPECT_TRUE(second.parse());
}

TEST_F(InformationParserTest, TheHeadlineStaysInItsBuffer) {
    download("[TITLE]\n" + std::string(200, 't') + "\n[TIME]\n" + std::string(200, 'm') + "\n");
    InformationParser parser;
    ASSERT_TRUE(parser.parse());
    char small[16];
    // Fifteen characters and the terminator fill the 16 bytes, so the cut falls inside the
    // 200-byte title and the time is not reached.
    EXPECT_EQ(std::string(parser.getHeadline(small, sizeof small)), std::string(15, 't'));
}

TEST_F(InformationParserTest, TheFuzzEntryRunsOverTheSources) {
    const std::string inputs[] = {
        std::string("\x00[TITLE]\nTi\n[TIME]\nNow\n[INFO]\n<color=red>N</color>\n", 47),
        "\x08[TITLE]\n<icon=sword><button=dir>\n[TITLE]\n<", "\x03<<<<[TITLE]>>>>\n\n\n", "\x0a[TITLE][TITLE]\n@r@r\r\n"};
    // Runs each prefix, from one byte to the whole input, so markers and tags are cut at every
    // position. Nothing is compared: the test passes if all the calls return.
    for (const std::string& in : inputs)
        for (std::size_t n = 1; n <= in.size(); ++n)
            InformationParserFuzzEntry(reinterpret_cast<const std::uint8_t*>(in.data()), n);
}

}  // namespace
}  // namespace vireo::gui::test
