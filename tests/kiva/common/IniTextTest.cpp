#include <Kiva/Engine/Common/IniText.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

using Varn::Kiva::Engine::Common::IniText;
using Varn::Kiva::Engine::Common::IniTextWide;

namespace {

const char kText[] =
    "; leading comment [NotASection]\r\n"
    "# another = comment\n"
    "orphan = before any section\n"
    "[Keyboard]\n"
    "Up = W ; inline comment\n"
    "Down: S # other comment\n"
    "  key with spaces  =  value with spaces  \n"
    "Pair:b=c\n"
    "Tab\tKey = refused\n"
    "Up = second\n"
    "[Keyboard]\n"
    "Right = D\n"
    "[  Other  ]   trailing text\n"
    "Mid = 1\n"
    "[Bad;Header]\n"
    "Lost = 1\n"
    "[Caf\xe9]\n"
    "[Last]\n"
    "empty =\n"
    "long = 0123456789\n"
    "hash = a#b\n";

struct ValueCase {
    const char* section;
    const char* key;
    std::uint32_t outSize;
    bool found;
    const char* value;
};

}  // namespace

TEST(IniText, ValueLookupsFollowTheReadingRules) {
    const ValueCase cases[] = {
        {"Keyboard", "Up", 64, true, "W"},    // first of two keys, comment cut
        {"keyBOARD", "down", 64, true, "S"},  // ':' separator, case-blind names
        {"Keyboard  ", "Up", 64, true, "W"},  // wanted names lose trailing blanks
        {"Keyboard", "key with spaces", 64, true, "value with spaces"},
        {"Keyboard", "Pair", 64, true, "b=c"},    // the first separator wins
        {"Keyboard", "Tab\tKey", 64, false, ""},  // a tab before the separator refuses the line
        {"Keyboard", "Right", 64, false, ""},     // the second [Keyboard] is never read
        {"Other", "Mid", 64, true, "1"},          // header name trimmed, text after ']' ignored
        {"Other", "Lost", 64, false, ""},         // an invalid header still ends the section
        {"Bad;Header", "Lost", 64, false, ""},
        {"Caf\xe9", "x", 64, false, ""},  // bytes above 127 make no header
        {"NotASection", "x", 64, false, ""},
        {"Last", "empty", 64, true, ""},
        {"Last", "hash", 64, true, "a"},
        {"Last", "long", 11, true, "0123456789"},  // exactly fits with its NUL
        {"Last", "long", 10, false, ""},           // does not fit: empty and false
        {"Last", "long", 0, false, ""},
        {"Last", "missing", 64, false, ""},
        {"Missing", "Up", 64, false, ""},
        {"", "Up", 64, false, ""},
        {"   ", "Up", 64, false, ""},
        {"Keyboard", "", 64, false, ""},
        {"Keyboard", nullptr, 64, false, ""},
    };
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(std::string(c.section) + " / " + (c.key ? c.key : "(null)") + " / " +
                     std::to_string(c.outSize));
        char out[64];
        std::memset(out, 'X', sizeof out);
        EXPECT_EQ(c.found, IniText::GetValue(c.section, c.key, out, c.outSize, kText));
        if (c.outSize != 0) {
            EXPECT_STREQ(c.value, out);
        } else {
            EXPECT_EQ('X', out[0]);
        }
    }
}

TEST(IniText, SectionWalkCountsValidHeadersOnly) {
    const char* expected[] = {"Keyboard", "Keyboard", "Other", "Last"};
    char out[64];
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(IniText::GetSectionName(i, out, sizeof out, kText)) << i;
        EXPECT_STREQ(expected[i], out);
    }
    EXPECT_FALSE(IniText::GetSectionName(4, out, sizeof out, kText));
    EXPECT_STREQ("", out);
    // A name walk that does not fit answers true with an empty name, so callers keep walking.
    std::memset(out, 'X', sizeof out);
    EXPECT_TRUE(IniText::GetSectionName(0, out, 8, kText));
    EXPECT_STREQ("", out);
    EXPECT_TRUE(IniText::GetSectionName(0, out, 9, kText));
    EXPECT_STREQ("Keyboard", out);
}

// The one-pass walk meets the headers the indexed walk counts, in order, and each section's
// keys answer for that section alone, as the lookups by name read the first of a name.
TEST(IniText, TheOnePassWalkMeetsEveryHeaderAndReadsItsOwnKeys) {
    char name[64];
    const char* keys = nullptr;
    int n = 0;
    for (const char* at = IniText::NextSection(kText, name, sizeof name, &keys); at;
         at = IniText::NextSection(at, name, sizeof name, &keys), ++n) {
        char expected[64];
        ASSERT_TRUE(IniText::GetSectionName(n, expected, sizeof expected, kText)) << n;
        EXPECT_STREQ(expected, name) << n;
        char value[64], byName[64];
        for (const char* key : {"Up", "Down", "key with spaces", "Pair", "Missing"}) {
            const bool found = IniText::GetSectionValue(keys, key, value, sizeof value);
            if (n == 0) {
                // The first section of a name is the one the lookup by name reads.
                EXPECT_EQ(IniText::GetValue(name, key, byName, sizeof byName, kText), found) << key;
                if (found) {
                    EXPECT_STREQ(byName, value) << key;
                }
            }
        }
    }
    EXPECT_EQ(4, n);
    EXPECT_EQ(nullptr, IniText::NextSection("; nothing\nkey = 1\n", name, sizeof name, &keys));
    EXPECT_STREQ("", name);
    // A name that does not fit comes back empty, and the walk goes on.
    ASSERT_NE(nullptr, IniText::NextSection("[Long name]\nk = 2\n", name, 4, &keys));
    EXPECT_STREQ("", name);
    ASSERT_TRUE(IniText::GetSectionValue(keys, "k", name, sizeof name));
    EXPECT_STREQ("2", name);
    // The keys end at the next header.
    ASSERT_NE(nullptr, IniText::NextSection("[a]\nx = 1\n[b]\ny = 2\n", name, sizeof name, &keys));
    EXPECT_FALSE(IniText::GetSectionValue(keys, "y", name, sizeof name));
}

TEST(IniText, KeyWalkListsKeyLinesOfTheFirstSection) {
    const char* expected[] = {"Up", "Down", "key with spaces", "Pair", "Up"};
    char out[64];
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(IniText::Find("Keyboard", -1, nullptr, i, out, sizeof out, kText)) << i;
        EXPECT_STREQ(expected[i], out);
    }
    EXPECT_FALSE(IniText::Find("Keyboard", -1, nullptr, 5, out, sizeof out, kText));
    EXPECT_FALSE(IniText::Find("Missing", -1, nullptr, 0, out, sizeof out, kText));
}

TEST(IniText, NullOrEmptyTextFindsNothing) {
    char out[8] = "X";
    EXPECT_FALSE(IniText::GetValue("a", "b", out, sizeof out, nullptr));
    EXPECT_STREQ("", out);
    EXPECT_FALSE(IniText::GetValue("a", "b", out, sizeof out, ""));
    EXPECT_FALSE(IniText::GetSectionName(0, out, sizeof out, "; only a comment"));
    EXPECT_FALSE(IniText::GetValue("a", "b", nullptr, 8, "[a]\nb=1"));
    EXPECT_TRUE(IniText::GetSectionName(0, nullptr, 0, "[a]"));  // a name walk that cannot copy
}

TEST(IniText, SectionAtTheVeryEndHasNoKeys) {
    char out[8];
    EXPECT_FALSE(IniText::GetValue("a", "b", out, sizeof out, "[a]"));
    EXPECT_TRUE(IniText::GetValue("a", "b", out, sizeof out, "[a]\rb=1"));  // CR alone ends a line
    EXPECT_STREQ("1", out);
}

// A settings file's bytes are a text to look things up in only when they hold no NUL (which
// would end the text early) and are UTF-8; the reason names the first fault and its offset.
TEST(IniText, SettingsTextsWithANulOrBytesThatAreNotUtf8AreUnreadable) {
    struct Case {
        std::string bytes;
        const char* why;  // null: readable
    } cases[] = {
        {"[Keyboard]\r\nLeftStickUp = DIK_W\r\n", nullptr},
        {"[Environment]\r\nVoiceLanguage = Japanese ; \xE6\x97\xA5\xE6\x9C\xAC\r\n", nullptr},
        {std::string("[Keyboard]\r\nUp = W\0\0\r\n", 22), "holds a NUL byte at offset 18"},
        {std::string("\0[Keyboard]", 11), "holds a NUL byte at offset 0"},
        {"[Environment]\r\nVoiceLanguage = \xFF\xFE" "English", "is not UTF-8 text (byte 0xff at offset 31)"},
        {"Up = \x82\xA0", "is not UTF-8 text (byte 0x82 at offset 5)"},  // code page 932
        {std::string("\xC0\xAF\0", 3), "is not UTF-8 text (byte 0xc0 at offset 0)"},  // the first fault wins
        {std::string("a\0\xFF", 3), "holds a NUL byte at offset 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        char why[96] = "x";
        EXPECT_EQ(IniText::FindUnreadableText(c.bytes.data(), std::uint32_t(c.bytes.size()), why, sizeof why),
                  c.why != nullptr);
        EXPECT_STREQ(why, c.why ? c.why : "");
    }
    // A reason that does not fit is cut, never overrun.
    char small[8];
    EXPECT_TRUE(IniText::FindUnreadableText("\xFF", 1, small, sizeof small));
    EXPECT_EQ(std::strlen(small), 7u);
    EXPECT_FALSE(IniText::FindUnreadableText(nullptr, 4, small, sizeof small));
    EXPECT_TRUE(IniText::FindUnreadableText("\xFF", 1, nullptr, 0));
}

namespace {

const char16_t kWide[] =
    u"; menu texts\n"
    u"[Menu]\n"
    u"Title = Hello ; comment\n"
    u"Five = abcde\n"
    u"[Menü日本]\n"
    u"Schlüssel = Wert\n"
    u"名前 : 値\n";

struct WideCase {
    const char16_t* section;
    const char16_t* key;
    std::uint32_t outSize;  // bytes
    bool found;
    const char16_t* value;
};

}  // namespace

TEST(IniTextWide, ValueLookupsAndTheOutputSizeRule) {
    const WideCase cases[] = {
        {u"menu", u"TITLE", 64, true, u"Hello"},
        {u"Menu", u"Five", 14, true, u"abcde"},  // 2 x 5 + 4 bytes
        {u"Menu", u"Five", 13, false, u""},
        {u"Menu", u"Five", 12, false, u""},              // empty output and false
        {u"Menü日本", u"Schlüssel", 64, true, u"Wert"},  // characters above 127 are ordinary
        {u"MENü日本", u"名前", 64, true, u"値"},
        {u"Menu", u"Missing", 64, false, u""},
        {u"", u"Title", 64, false, u""},
    };
    for (const WideCase& c : cases) {
        SCOPED_TRACE(c.outSize);
        char16_t out[32];
        std::fill(std::begin(out), std::end(out), u'X');
        EXPECT_EQ(c.found, IniTextWide::GetValue(c.section, c.key, out, c.outSize, kWide));
        EXPECT_EQ(std::u16string(c.value), std::u16string(out));
    }
}

TEST(IniTextWide, NameWalksAnswerTrueEvenWhenTheNameDoesNotFit) {
    char16_t out[32];
    ASSERT_TRUE(IniTextWide::GetSectionName(1, out, sizeof out, kWide));
    EXPECT_EQ(u"Menü日本", std::u16string(out));
    EXPECT_FALSE(IniTextWide::GetSectionName(2, out, sizeof out, kWide));
    ASSERT_TRUE(IniTextWide::GetKeyName(u"menü日本", 1, out, sizeof out, kWide));
    EXPECT_EQ(u"名前", std::u16string(out));
    EXPECT_FALSE(IniTextWide::GetKeyName(u"Menu", 2, out, sizeof out, kWide));
    // "Title" needs 14 bytes.
    EXPECT_TRUE(IniTextWide::GetKeyName(u"Menu", 0, out, 12, kWide));
    EXPECT_EQ(u"", std::u16string(out));
    EXPECT_TRUE(IniTextWide::GetKeyName(u"Menu", 0, out, 14, kWide));
    EXPECT_EQ(u"Title", std::u16string(out));
}

TEST(IniTextWide, HeaderWithWideCharactersIsFoundOnlyByTheWideReader) {
    // The same header as CP932 bytes ("[日本]") is no header for the 8-bit reader.
    const char narrow[] = "[\x93\xfa\x96\x7b]\nk=v\n";
    char out[8];
    EXPECT_FALSE(IniText::GetValue("\x93\xfa\x96\x7b", "k", out, sizeof out, narrow));
    EXPECT_FALSE(IniText::GetSectionName(0, out, sizeof out, narrow));
    char16_t wout[8];
    EXPECT_TRUE(IniTextWide::GetValue(u"日本", u"k", wout, sizeof wout, u"[日本]\nk=v\n"));
    EXPECT_EQ(u"v", std::u16string(wout));
}

// Random texts over the characters that matter: no read outside the text or write outside
// the output (run under AddressSanitizer), outputs always terminated, and the two readers
// agree on texts of ASCII characters when the output is large.
TEST(IniTextFuzz, RandomTextsStayInBoundsAndBothReadersAgreeOnAscii) {
    std::mt19937 rng(1234);
    // Pieces rather than single bytes, so that headers and key lines form often.
    const char* pieces[] = {"[", "]", "=", ":",  ";",     "#",     "\r",    "\n",         " ",    "\t",
                            "a", "b", "A", "ab", "[a]\n", "[b]\n", "b=1\n", "a : x y \n", "\x80", "\xff"};
    const char* names[] = {"a", "b", "A", "ab", "", nullptr};
    for (int round = 0; round < 20000; ++round) {
        std::string source;
        for (std::size_t n = rng() % 24; n > 0; --n)
            source += pieces[rng() % (sizeof pieces / sizeof pieces[0])];
        // Exactly sized, so that a read past the terminator is caught by AddressSanitizer.
        std::vector<char> text(source.begin(), source.end());
        text.push_back(0);
        bool ascii = std::all_of(source.begin(), source.end(), [](char c) { return (unsigned char)c < 128; });
        const char* section = names[rng() % 6];
        const char* key = names[rng() % 6];
        std::int32_t sectionIndex = std::int32_t(rng() % 4) - 1;
        std::int32_t keyIndex = std::int32_t(rng() % 4) - 1;
        std::uint32_t outSize = rng() % 2 ? 64 : rng() % 4;
        std::vector<char> out(outSize ? outSize : 1, 'X');
        bool found = IniText::Find(section, sectionIndex, key, keyIndex, outSize ? out.data() : nullptr,
                                   outSize, text.data());
        if (outSize) {
            ASSERT_NE(out.end(), std::find(out.begin(), out.end(), '\0'));
        }
        if (!ascii || outSize != 64) continue;

        std::vector<char16_t> wtext(text.begin(), text.end());
        std::u16string wsection = section ? std::u16string(section, section + std::strlen(section)) : u"";
        std::u16string wkey = key ? std::u16string(key, key + std::strlen(key)) : u"";
        std::vector<char16_t> wout(64, u'X');
        bool wfound =
            IniTextWide::Find(section ? wsection.c_str() : nullptr, sectionIndex,
                              key ? wkey.c_str() : nullptr, keyIndex, wout.data(), 128, wtext.data());
        ASSERT_EQ(found, wfound) << std::string(text.data());
        ASSERT_EQ(std::string(out.data()),
                  std::string(wout.begin(), std::find(wout.begin(), wout.end(), u'\0')));
    }
}
