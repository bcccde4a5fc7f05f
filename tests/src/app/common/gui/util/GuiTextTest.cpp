// The game's text encoding per language and its conversions to UTF-16 and UTF-8.
#include <app/common/gui/util/GuiTextConvert.h>
#include <app/common/main/RegionSettings.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

namespace u = vireo::gui::util;
constexpr std::int32_t kJp = 0, kEn = 1, kKr = 8, kCh = 10;

TEST(GuiText, JapaneseUntilTheRegionSettingsAreReady) {
    vireo::main::testing::resetRegionSettings();
    EXPECT_EQ(u::currentTextLanguage(), kJp);
}

TEST(GuiText, CharacterLengthsStopAtTheTerminator) {
    const struct {
        const char* text;
        std::int32_t length;
    } cases[] = {{"", 0}, {"a", 1}, {"\x82\xa9", 2}, {"\x82", 1}, {"\x85\xc8x", 2}, {"\xff\x90", 2}};
    for (const auto& c : cases) EXPECT_EQ(c.length, u::textCharacterLength(c.text)) << c.text;
}

TEST(GuiText, CodesOfTheSharedSchemeAndTheCodePagesBothWays) {
    struct Case {
        std::int32_t language;
        std::uint32_t code;
        char16_t unit;
        bool back;  // the unit encodes to the code again
    };
    const Case cases[] = {
        {kJp, 0x82A9, u'か', true},   {kJp, 0xF141, 0xE0BD, true}, {kJp, 0xF040, 0xE000, true},
        {kJp, 0xF97E, 0xE6DA, true},  {kJp, 0xFF45, 0xFD45, true}, {kEn, 0x85C8, u'é', true},
        {kEn, 0x8540, 0x20AC, true},  {kEn, 0x8580, 0x00BF, true}, {kJp, 0x81A0, 0x25A1, true},
        {kJp, 0x8581, 0, false},      {kJp, 0xF180, 0, false},     {kKr, 0x80C8, u'é', false},
        {kKr, 0x8040, 0x20AC, false}, {kKr, 0x8081, 0, false},     {kKr, 0xFF45, 0xFD45, true},
        {kCh, 0x41, u'A', true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.language << " " << std::hex << c.code);
        EXPECT_EQ(u::decodeTextCode(c.language, c.code), c.unit);
        if (c.back) {
            EXPECT_EQ(u::encodeTextUnit(c.language, c.unit), c.code);
        }
    }
    // Units without a code: none, and never a single byte that would read as a lead.
    EXPECT_EQ(u::encodeTextUnit(kJp, u'한'), 0u);
    EXPECT_EQ(u::encodeTextUnit(kJp, 0xFF71), 0u);  // half-width katakana is a single byte there
}

TEST(GuiText, StringsTakeSubstitutesAndDropALeadAtTheEnd) {
    char16_t wide[16];
    EXPECT_EQ(3, u::textToWide(wide, "a\x82\xa9\x85\x81", kJp));
    EXPECT_EQ(std::u16string(u"aか\x25A1"), wide);
    EXPECT_EQ(2, u::textToWide(wide, "a\x82\xa9\x82", kJp));  // the lone lead is dropped
    EXPECT_EQ(std::u16string(u"aか"), wide);
    EXPECT_EQ(1, u::textToWide(nullptr, "\xff\xff", kEn));  // one pen-position code
    EXPECT_EQ(0, u::textToWide(wide, nullptr, kEn));
    EXPECT_EQ(1, u::textToWide(wide, 2, "abc", kEn));
    EXPECT_EQ(std::u16string(u"a"), wide);

    char text[16];
    EXPECT_EQ(7, u::wideToText(text, u"aか한é", kEn));
    EXPECT_EQ(std::string("a\x82\xa9\x81\xa0\x85\xc8"), text);
    EXPECT_EQ(7, u::wideToText(nullptr, u"aか한é", kEn));
    // Korean squares are its own; a bounded copy never cuts a code and stops at count.
    EXPECT_EQ(2, u::wideToText(text, u"\u0e01", kKr));  // a Thai letter no code page holds
    EXPECT_EQ(std::string("\xa1\xe0"), text);
    EXPECT_EQ(3, u::wideToText(text, 4, u"aかb", 3, kJp));
    EXPECT_EQ(std::string("a\x82\xa9"), text);
    EXPECT_EQ(1, u::wideToText(text, 3, u"aかb", 3, kJp));
    EXPECT_EQ(std::string("a"), text);
    EXPECT_EQ(1, u::wideToText(text, 16, u"ab", 1, kJp));
    EXPECT_EQ(0, u::wideToText(text, 1, u"ab", 2, kJp));
    EXPECT_EQ(std::string(""), text);
}

TEST(GuiText, Utf8GoesThroughUtf16InTheCurrentLanguage) {
    vireo::main::testing::resetRegionSettings();
    vireo::main::setLanguage(kEn);
    vireo::main::markRegionSettingsReady();
    char text[32];
    ASSERT_EQ(6, u::utf8ToText(nullptr, "\xe3\x81\x8b\xc3\xa9\xff"));
    u::utf8ToText(text, "\xe3\x81\x8b\xc3\xa9\xff");  // an invalid byte becomes the square
    EXPECT_EQ(std::string("\x82\xa9\x85\xc8\x81\xa0"), text);
    char utf8[32];
    EXPECT_EQ(8, u::textToUtf8(utf8, text));
    EXPECT_EQ(std::string("\xe3\x81\x8b\xc3\xa9\xe2\x96\xa1"), utf8);
    vireo::main::testing::resetRegionSettings();
}

TEST(GuiTextConvert, CopyFromUtf8OwnsATerminatedGameTextCopy) {
    vireo::main::setLanguage(kEn);
    vireo::main::markRegionSettingsReady();
    char* copy = u::copyFromUtf8("Caf\xc3\xa9");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(std::string("Caf\x85\xc8"), copy);
    EXPECT_EQ(copy[5], 0);
    u::freeOwnedText(&copy);
    EXPECT_EQ(copy, nullptr);
    u::freeOwnedText(&copy);  // an empty owner is left alone
    char* empty = u::copyFromUtf8(nullptr);
    ASSERT_NE(empty, nullptr);
    EXPECT_STREQ(empty, "");
    u::freeOwnedText(&empty);
    u::freeOwnedText(nullptr);
    vireo::main::testing::resetRegionSettings();
}

}  // namespace

// The debug font's Shift_JIS from the game's text of the current language.
TEST(GuiTextConvert, MenuTextsBecomeTheDebugFontsShiftJis) {
    struct Case {
        std::int32_t language;
        const char* text;
        const char* shown;
    };
    const Case cases[] = {
        {kJp, "a\x82\xa9 1", "a\x82\xa9 1"},      // a Shift_JIS character stays
        {kJp, "\x81\xa0", "\x81\xa0"},            // the square is a character too
        {kJp, "x\xff\x45y", "xy"},                // a pen position draws nothing
        {kJp, "\xf0\x40!", "?!"},                 // an icon has no Shift_JIS code
        {kJp, "\x85\x81", "?"},                   // nor a code that is no character
        {kEn, "Caf\x85\xc8", "Caf?"},             // nor a Latin-row letter
        {kEn, "\x81\x40\x82\xa9", "\x81\x40\x82\xa9"},
        {kKr, "\x80\xc8\xb0\xa1", "??"},          // code-page text without its table
        {kJp, "ab\x82", "ab"},                    // a lead at the end is dropped, never read past
        {kJp, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.language << " " << c.text);
        vireo::main::testing::resetRegionSettings();
        vireo::main::setLanguage(c.language);
        vireo::main::markRegionSettingsReady();
        const std::int32_t length = u::convertMenuText(nullptr, c.text);
        ASSERT_EQ(length, std::int32_t(std::strlen(c.shown)));
        std::string out(std::size_t(length) + 1, '#');
        EXPECT_EQ(u::convertMenuText(out.data(), c.text), length);
        EXPECT_EQ(out[std::size_t(length)], '\0') << "terminated";
        EXPECT_EQ(std::string(out.c_str()), c.shown);
    }
    EXPECT_EQ(u::convertMenuText(nullptr, nullptr), 0);
    vireo::main::testing::resetRegionSettings();
}
