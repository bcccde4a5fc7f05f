/*
 * Checks the default text encoding, the byte length of single characters and the conversions to
 * and from UTF-16. Apart from the first test, which reads the current setting, each call names its
 * encoding, so the results don't depend on the region. The conversions are held to both their
 * returned count, which leaves out the terminator, and their output.
 */
#include <app/common/gui/GuiText.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using vireo::gui::TextEncoding;
namespace g = vireo::gui;

TEST(GuiText, JapaneseUntilTheRegionSettingsAreReady) {
    EXPECT_EQ(TextEncoding::ShiftJis, g::currentTextEncoding());
}

TEST(GuiText, CharacterLengthsFollowTheEncodingAndStopAtTheTerminator) {
    // A character cut short counts only the bytes before the terminator, so stepping by the length
    // cannot run past the end: "\xed\x95" gives 2, not 3. A four-byte UTF-8 lead counts as 1, like
    // a stray continuation byte.
    const struct {
        const char* text;
        TextEncoding encoding;
        std::int32_t length;
    } cases[] = {
        {"", TextEncoding::ShiftJis, 0},          {"a", TextEncoding::ShiftJis, 1},
        {"\x82\xa9", TextEncoding::ShiftJis, 2},  {"\x82", TextEncoding::ShiftJis, 1},
        {"\xc3\xa9", TextEncoding::Utf8, 2},      {"\xed\x95\x9c", TextEncoding::Utf8, 3},
        {"\xed\x95", TextEncoding::Utf8, 2},      {"\x80", TextEncoding::Utf8, 1},
        {"\xf0\x9f\x98\x80", TextEncoding::Utf8, 1},
    };
    for (const auto& c : cases) EXPECT_EQ(c.length, g::textCharacterLength(c.text, c.encoding)) << c.text;
}

TEST(GuiText, ConversionsLeaveOutWhatTheEncodingCannotHold) {
    char out[16];
    // Hangul, a half-width katakana and a lone surrogate have no double-byte code.
    const char16_t mixed[] = u"a\xd55c\xff71\xd800か";
    EXPECT_EQ(3, g::utf16ToText(mixed, 5, out, sizeof out, TextEncoding::ShiftJis));
    EXPECT_EQ(std::string("a\x82\xa9"), out);
    // One byte for "a" and three each for the Hangul, the katakana and the last kana make 10; the
    // lone surrogate is left out here too.
    EXPECT_EQ(10, g::utf16ToText(mixed, 5, out, sizeof out, TextEncoding::Utf8));
    EXPECT_EQ(std::string("a\xed\x95\x9c\xef\xbd\xb1") + "\xe3\x81\x8b", std::string(out));
    EXPECT_EQ(1, g::utf16ToText(mixed, 1, out, sizeof out, TextEncoding::Utf8));  // count is kept
    EXPECT_EQ(0, g::utf16ToText(mixed, 5, out, 1, TextEncoding::Utf8));
    EXPECT_EQ(std::string(""), out);

    char16_t units[8];
    EXPECT_EQ(2, g::textToUtf16("a\x82\xa9", units, 8, TextEncoding::ShiftJis));
    EXPECT_EQ(std::u16string(u"aか"), units);
    EXPECT_EQ(2, g::textToUtf16("a\x82", units, 8, TextEncoding::ShiftJis));  // a lead byte at the end
    EXPECT_EQ(std::u16string(u"a?"), units);
    // Without an output buffer the call only counts, and each invalid byte counts as one unit.
    EXPECT_EQ(2, g::textToUtf16("\xff\xff", nullptr, 0, TextEncoding::Utf8));
    EXPECT_EQ(1, g::textToUtf16("abc", units, 2, TextEncoding::Utf8));
    EXPECT_EQ(std::u16string(u"a"), units);
    EXPECT_EQ(0, g::textToUtf16(nullptr, units, 8, TextEncoding::Utf8));
}

}  // namespace
