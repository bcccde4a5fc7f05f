// The caption table: FNV-1 hashes, the packed word layout and the lookups.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <Kiva/Engine/Fw/Menu/LocalizationManager.h>
#include <Kiva/Engine/Fw/Menu/MenuCaptions.h>

namespace {

namespace Menu = Varn::Kiva::Engine::Fw::Framework::Menu;
using Menu::NameHash;

// FNV-1 multiplies by the prime first and then xors the byte in; the "a" row would fail with the
// two steps swapped. Traced: 0x811C9DC5 times 0x01000193 is 0x050C5D1F in 32 bits, and xor 0x61
// gives 0x050C5D7E. The empty text runs no step and keeps the start value.
TEST(Localization, NameHashIsThe32BitFnv1Hash) {
    struct Case {
        const char* text;
        std::uint32_t hash;
    } cases[] = {{"", 0x811C9DC5u}, {"a", 0x050C5D7Eu}, {"foobar", 0x31F0B262u}};
    for (const Case& c : cases) EXPECT_EQ(NameHash(c.text), c.hash) << c.text;
}

// The language goes in as a hash and the row as its plain name, which is how GetText takes them.
std::u16string Text(const Menu::LocalizationManager& m, const char* language, const char* id) {
    return m.GetText(NameHash(language), id);
}

TEST(Localization, BuiltInCaptionsInEveryLanguage) {
    Menu::LocalizationManager m;
    m.Load(Menu::kMenuCaptionText);
    EXPECT_EQ(Text(m, "English", "Graphics_Scaling"), u"Scale Display Area");
    EXPECT_EQ(Text(m, "English", "Graphics_Resolution_1600x900"), u"1600 x  900");
    EXPECT_EQ(Text(m, "German", "File_Reboot"), u"Neustart");
    EXPECT_EQ(Text(m, "French", "Graphics_Presentation"), u"Format d'affichage");
    EXPECT_EQ(Text(m, "Korean", "File_Reboot"), u"다시 시작");
    EXPECT_EQ(Text(m, "TraditionalChinese", "Graphics_FrameRate_Variable"), u"變動式");
    EXPECT_EQ(Text(m, "Japanese", "Control_ConfirmButtonLayout_Opposite"), u"タイプ１");
    EXPECT_EQ(Text(m, "Japanese", "Debug_About"), u"バージョン情報");
    // A missing row and a missing language give the same "*", so a caller cannot tell the two
    // apart from the text.
    EXPECT_EQ(Text(m, "English", "No_Such_Row"), u"*");
    EXPECT_EQ(Text(m, "Klingon", "File"), u"*");
    // Every language has all 50 rows.
    for (const char* language : {"English", "German", "French", "Italian", "Spanish", "Korean", "TraditionalChinese", "Japanese"}) {
        // The raw words are walked here: lists of (name hash, word offset) pairs, each list ended
        // by a zero hash, with offsets counted from the start of the table.
        const std::uint32_t* t = m.GetTable();
        const std::uint32_t* lang = t + m.GetLanguageTable();
        while (lang[0] && lang[0] != NameHash(language)) lang += 2;
        // This must stop the test before lang[1] is read: the list ends in a single zero word, so
        // at the end there is no offset to read.
        ASSERT_NE(lang[0], 0u) << language;
        int keys = 0;
        for (const std::uint32_t* k = t + lang[1]; k[0]; k += 2) ++keys;
        EXPECT_EQ(keys, 50) << language;
    }
}

TEST(Localization, WordLayoutPacksTwoUnitsPerWord) {
    Menu::LocalizationManager m;
    m.Load(u"\xFEFF[L]\r\nk = x\r\nkey2 = abc\r\n[M]\r\nk=yz\r\n");
    const std::uint32_t* t = m.GetTable();
    ASSERT_NE(t, nullptr);
    // A value of n units takes n / 2 + 1 words plus one zero word: 2 for "x", 3 for "abc" and 3
    // for "yz". So L's values fill words 0 to 4, its keys 5 to 9, M's value 10 to 12, its keys 13
    // to 15.
    const std::vector<std::uint32_t> expected = {
        'x', 0,                                            // "x": {x, 0}, then the zero word
        'a' | ('b' << 16), 'c', 0,                         // "abc"
        NameHash("k"), 0, NameHash("key2"), 2, 0,          // L's keys at 5
        'y' | ('z' << 16), 0, 0,                           // "yz": its terminator needs a word
        NameHash("k"), 10, 0,                              // M's keys at 13
        NameHash("L"), 5, NameHash("M"), 13, 0,            // languages at 16
    };
    EXPECT_EQ(m.GetLanguageTable(), 16u);
    EXPECT_EQ(std::vector<std::uint32_t>(t, t + expected.size()), expected);
    EXPECT_EQ(Text(m, "M", "k"), u"yz");
}

TEST(Localization, TheFirstOfTwoEqualNamesWins) {
    Menu::LocalizationManager m;
    m.Load(u"[L]\nk = first\nk = second\n[L]\nk = third\nj = other\n");
    EXPECT_EQ(Text(m, "L", "k"), u"first");
}

TEST(Localization, AByteSwappedTextLeavesNoTable) {
    Menu::LocalizationManager m;
    m.Load(Menu::kMenuCaptionText);
    // 0xFFFE is the byte order mark read in the wrong order. The load before it succeeded, so the
    // null table shows that a refused text also drops the old one.
    m.Load(u"\xFFFE[L]\nk=v\n");
    EXPECT_EQ(m.GetTable(), nullptr);
    EXPECT_EQ(Text(m, "English", "File"), u"*");
    m.Load(nullptr);
    EXPECT_EQ(Text(m, "English", "File"), u"*");
}

TEST(Localization, MalformedTextsGiveStarsNotFaults) {
    Menu::LocalizationManager m;
    const std::u16string longValue = u"[L]\nk = " + std::u16string(600, u'w') + u"\n";
    // longValue has to stay last, since the check after the loop reads the table it leaves behind.
    const std::u16string texts[] = {u"", u"[", u"[L", u"[L]", u"[L]\nno equals sign\n=\n = v\n", u"k = v\n[]\n", longValue};
    for (const std::u16string& text : texts) {
        m.Load(text.c_str());
        EXPECT_EQ(Text(m, "Other", "k"), u"*");
        const std::u16string value = Text(m, "L", "k");
        EXPECT_LE(value.size(), Menu::LocalizationManager::kMaxTextUnits);
    }
    EXPECT_EQ(Text(m, "L", "k"), u"");  // a value the reader cannot hold reads as empty
}

TEST(Localization, TheManagerIsPublishedWhileItLives) {
    EXPECT_EQ(Menu::GetLocalizationManager(), nullptr);
    {
        Menu::LocalizationManager m;
        EXPECT_EQ(Menu::GetLocalizationManager(), &m);
    }
    EXPECT_EQ(Menu::GetLocalizationManager(), nullptr);
}

}  // namespace
