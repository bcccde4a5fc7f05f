// Code page 932 against the iconv command itself.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <plat/fs/Testing.h>
#include <plat/text/Cp932.h>

using namespace plat::text;

namespace {

class Cp932Test : public ::testing::Test {
protected:
    // Runs iconv over the bytes and returns what it writes to standard output.
    std::string Iconv(const std::string& bytes, const char* options) {
        std::string input = std::string(temp_.Path()) + "/in.bin";
        std::ofstream(input, std::ios::binary) << bytes;
        std::string command = std::string("iconv ") + options + " " + input + " 2>/dev/null";
        FILE* pipe = popen(command.c_str(), "r");
        EXPECT_NE(nullptr, pipe);
        std::string out;
        char buffer[65536];
        while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
        pclose(pipe);
        return out;
    }

    static void AppendUnit(std::string& s, char16_t u) {
        s.push_back(char(u & 0xFF));
        s.push_back(char(u >> 8));
    }

    static std::string Utf16Bytes(const std::u16string& units) {
        std::string s;
        for (char16_t u : units) AppendUnit(s, u);
        return s;
    }

    plat::fs::testing::TempFolder temp_;
};

}  // namespace

TEST_F(Cp932Test, EveryDoubleByteCodeDecodesLikeIconv) {
    // One code per line. Where iconv -c refuses a code it drops either the whole code or
    // only the lead byte (then the trail reads as a single-byte character), so a refused
    // code leaves an empty line or the trail's own character.
    std::string input;
    std::vector<std::uint16_t> codes;
    int leadRows = 0;
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
        if (!isCp932LeadByte(std::uint8_t(lead))) continue;
        ++leadRows;
        for (int trail = 0x40; trail <= 0xFC; ++trail) {
            if (trail == 0x7F) continue;
            input += char(lead);
            input += char(trail);
            input += '\n';
            codes.push_back(std::uint16_t(lead << 8 | trail));
        }
    }
    EXPECT_EQ(60, leadRows);  // 0x81-0x9F and 0xE0-0xFC
    std::string out = Iconv(input, "-c -f CP932 -t UTF-16LE");
    std::vector<std::u16string> lines(1);
    for (std::size_t i = 0; i + 1 < out.size(); i += 2) {
        char16_t u = char16_t(std::uint8_t(out[i]) | std::uint8_t(out[i + 1]) << 8);
        if (u == u'\n') {
            lines.emplace_back();
        } else {
            lines.back() += u;
        }
    }
    lines.pop_back();
    ASSERT_EQ(codes.size(), lines.size());
    int mapped = 0, mismatches = 0;
    for (std::size_t i = 0; i < codes.size(); ++i) {
        char16_t unit = cp932ToUtf16(codes[i]);
        std::uint8_t trail = std::uint8_t(codes[i] & 0xFF);
        char16_t trailAlone = isCp932LeadByte(trail) ? 0 : cp932ToUtf16(trail);
        bool ok = unit != 0 ? lines[i] == std::u16string(1, unit)
                            : lines[i].empty() || (trailAlone && lines[i] == std::u16string(1, trailAlone));
        mapped += unit != 0;
        if (!ok && ++mismatches < 10) ADD_FAILURE() << "code " << std::hex << codes[i];
    }
    EXPECT_EQ(0, mismatches);
    EXPECT_GT(mapped, 7000);
}

TEST_F(Cp932Test, SingleBytesDecodeLikeIconv) {
    std::string input, expected;
    for (int b = 0; b < 256; ++b) {
        if (b == '\n' || isCp932LeadByte(std::uint8_t(b))) continue;
        input += char(b);
        input += '\n';
        if (char16_t unit = cp932ToUtf16(std::uint16_t(b)); unit != 0 || b == 0) AppendUnit(expected, unit);
        AppendUnit(expected, u'\n');
    }
    EXPECT_EQ(u'\\', cp932ToUtf16(0x5C));
    EXPECT_EQ(u'\uFF61', cp932ToUtf16(0xA1));
    EXPECT_EQ(expected, Iconv(input, "-c -f CP932 -t UTF-16LE"));
}

TEST_F(Cp932Test, EveryUnitEncodesLikeIconv) {
    std::string mappedInput, mappedExpected, refusedInput, refusedExpected;
    int refused = 0;
    for (int u = 1; u < 0x10000; ++u) {
        if (u >= 0xD800 && u <= 0xDFFF) continue;
        std::uint16_t code = utf16ToCp932(char16_t(u));
        if (code != 0) {
            AppendUnit(mappedInput, char16_t(u));
            if (code > 0xFF) mappedExpected += char(code >> 8);
            mappedExpected += char(code & 0xFF);
        } else {
            AppendUnit(refusedInput, char16_t(u));
            AppendUnit(refusedInput, u'\n');
            refusedExpected += '\n';
            ++refused;
        }
    }
    EXPECT_GT(refused, 40000);
    EXPECT_TRUE(mappedExpected == Iconv(mappedInput, "-f UTF-16LE -t CP932"));
    EXPECT_TRUE(refusedExpected == Iconv(refusedInput, "-c -f UTF-16LE -t CP932"));
    // Units that several codes decode to encode as iconv chooses; each decodes back.
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
        for (int trail = 0x40; trail <= 0xFC; ++trail) {
            char16_t unit = cp932ToUtf16(std::uint16_t(lead << 8 | trail));
            if (unit) {
                EXPECT_EQ(unit, cp932ToUtf16(utf16ToCp932(unit))) << std::hex << lead << trail;
            }
        }
    }
}

TEST_F(Cp932Test, RealTextsConvertLikeIconv) {
    const char* texts[] = {
        "ハリンフォールの街へようこそ。",
        "ｶﾀｶﾅ and ASCII 123 mixed with 漢字",
        "①②③ ⅰⅱ ㈱ 纊褜 ～ − ￢",
        "全角スペース　と記号【】『』",
        "",
    };
    for (const char* utf8 : texts) {
        std::string sjis = Iconv(utf8, "-f UTF-8 -t CP932");
        std::string reference = Iconv(sjis, "-f CP932 -t UTF-16LE");
        ASSERT_TRUE(!sjis.empty() || utf8[0] == '\0');
        std::u16string units(decodeCp932(sjis.data(), sjis.size(), nullptr, 0, u'?'), u'\0');
        EXPECT_EQ(units.size(), decodeCp932(sjis.data(), sjis.size(), units.data(), units.size(), u'?'));
        EXPECT_EQ(reference, Utf16Bytes(units)) << utf8;
        std::string encoded(encodeCp932(units.data(), units.size(), nullptr, 0, '?'), '\0');
        encodeCp932(units.data(), units.size(), encoded.data(), encoded.size(), '?');
        EXPECT_EQ(sjis, encoded) << utf8;
    }
}

TEST(Cp932, DecodeReplacesBrokenCodes) {
    struct Case {
        std::string bytes;
        std::u16string units;
    } cases[] = {
        {"\x82\xA0", u"\u3042"},
        {"A\x82", u"A?"},              // lead byte cut off at the end
        {"\x82\x0A" "B", u"?\nB"},     // not a trail byte: the lead alone is bad
        {"\x85\x40", u"?"},            // unassigned code
        {"\x80\xA0\xFD", u"???"},      // unmapped single bytes
        {std::string("\0x", 2), std::u16string(u"\0x", 2)},
    };
    for (const Case& c : cases) {
        char16_t out[8];
        std::size_t n = decodeCp932(c.bytes.data(), c.bytes.size(), out, 8, u'?');
        EXPECT_EQ(c.units, std::u16string(out, n)) << c.bytes;
    }
}

TEST(Cp932, ConversionsStopAtTheCapacityButCountEverything) {
    const char bytes[] = "\x82\xA0\x82\xA2" "ab";
    char16_t out[2] = {};
    EXPECT_EQ(4u, decodeCp932(bytes, 6, out, 2, u'?'));
    EXPECT_EQ(u'\u3042', out[0]);
    EXPECT_EQ(u'\u3044', out[1]);

    const char16_t units[] = {u'a', u'\u3042', u'b', u'\u00E9'};
    char encoded[4] = {'.', '.', '.', '.'};
    EXPECT_EQ(5u, encodeCp932(units, 4, encoded, 2, '?'));
    EXPECT_EQ('a', encoded[0]);
    EXPECT_EQ('.', encoded[1]);  // the double-byte code did not fit and is not cut
    EXPECT_EQ('.', encoded[2]);  // nor is anything after it written
    char all[5];
    EXPECT_EQ(5u, encodeCp932(units, 4, all, 5, '?'));
    EXPECT_EQ(std::string("a\x82\xA0" "b?"), std::string(all, 5));
    EXPECT_EQ(0, utf16ToCp932(u'\xD800'));
    EXPECT_EQ(0, cp932ToUtf16(0x827F));
    EXPECT_EQ(0, cp932ToUtf16(0x8130));
    EXPECT_EQ(0, cp932ToUtf16(0x2041));  // not a lead byte
}

TEST(Cp932, RandomBytesNeverOverrunTheOutput) {
    std::uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (int round = 0; round < 20000; ++round) {
        std::size_t length = next() % 48;
        std::vector<char> bytes(length);
        for (char& b : bytes) b = char(next() & 0xFF);
        std::size_t need = decodeCp932(bytes.data(), length, nullptr, 0, u'?');
        ASSERT_LE(need, length);
        std::size_t capacity = need ? next() % (need + 1) : 0;
        std::vector<char16_t> units(capacity);  // exact size: the sanitizer sees any overrun
        ASSERT_EQ(need, decodeCp932(bytes.data(), length, units.data(), capacity, u'?'));
        std::size_t encodedNeed = encodeCp932(units.data(), capacity, nullptr, 0, '?');
        std::size_t encodedCapacity = encodedNeed ? next() % (encodedNeed + 1) : 0;
        std::vector<char> encoded(encodedCapacity);
        ASSERT_EQ(encodedNeed, encodeCp932(units.data(), capacity, encoded.data(), encodedCapacity, '?'));
    }
}

namespace {

std::string LogText(const std::string& in, std::size_t capacity = 4096) {
    std::string out;
    std::size_t at = 0;
    std::vector<char> buffer(capacity);  // exact size: the sanitizer sees any overrun
    while (at < in.size()) {
        std::size_t used = 0;
        const std::size_t written = logTextToUtf8(in.data() + at, in.size() - at, buffer.data(), capacity, &used);
        EXPECT_LE(written, capacity);
        if (used == 0) break;
        out.append(buffer.data(), written);
        at += used;
    }
    EXPECT_EQ(at, in.size());
    return out;
}

}  // namespace

// Report lines hold a role name in code page 932 and a message in UTF-8: both reach the
// terminal readable, as iconv converts the code page 932 part.
TEST_F(Cp932Test, LogTextConvertsCodePage932AndKeepsUtf8) {
    const std::string role = Iconv("フレームワークプログラマ(エンジン)", "-f UTF-8 -t CP932");
    const std::string halfWidth = Iconv("ｱｲｳ", "-f UTF-8 -t CP932");
    ASSERT_FALSE(role.empty());
    ASSERT_EQ(halfWidth.size(), 3u);
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {"plain ascii\n", "plain ascii\n"},
        {"kvqリカバリーも失敗 €𝄞", "kvqリカバリーも失敗 €𝄞"},
        {"<(" + role + ")[File.cpp/82]kvqが見つかりません>\n",
         "<(フレームワークプログラマ(エンジン))[File.cpp/82]kvqが見つかりません>\n"},
        {halfWidth + "!", "ｱｲｳ!"},
        {"end " + role.substr(0, 1), "end \xEF\xBF\xBD"},              // a lead byte without its trail
        {std::string("\x81\x20x"), "\xEF\xBF\xBD x"},                  // a lead byte before a non-trail
        // Not UTF-8 (an overlong form, a surrogate): code page 932, where 0x80 has no mapping.
        {std::string("\xC0\x80"), Iconv(std::string("\xC0"), "-f CP932 -t UTF-8") + "\xEF\xBF\xBD"},
        {std::string("\xED\xA0\x80"), Iconv(std::string("\xED\xA0"), "-f CP932 -t UTF-8") + "\xEF\xBF\xBD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.out);
        EXPECT_EQ(LogText(c.in), c.out);
        // Any output buffer of at least one character gives the same text, never cutting one.
        EXPECT_EQ(LogText(c.in, 4), c.out);
        EXPECT_EQ(LogText(c.in, 5), c.out);
    }
}

// The debug font reads code page 932: a report's UTF-8 message turns into what iconv makes of
// it, its code page 932 role name stays as it is, and a character the code page lacks is the
// replacement. A short buffer holds whole codes only, and the count is of the whole text.
TEST_F(Cp932Test, LogTextToCodePage932EncodesUtf8AndKeepsCodePage932) {
    const std::string role = Iconv("フレームワークプログラマ(エンジン)", "-f UTF-8 -t CP932");
    const std::string halfWidth = Iconv("ｱｲｳ", "-f UTF-8 -t CP932");
    ASSERT_FALSE(role.empty());
    ASSERT_EQ(halfWidth.size(), 3u);
    const std::string message = "[File.cpp/82]kvqが見つかりません。ｱｲｳ";
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {"plain ascii\n", "plain ascii\n"},
        {"(" + role + ")" + message, "(" + role + ")" + Iconv(message, "-f UTF-8 -t CP932")},
        {halfWidth + "!", halfWidth + "!"},
        {"失敗 €𝄞", Iconv("失敗 ", "-f UTF-8 -t CP932") + "??"},
        {"end " + role.substr(0, 1), "end " + role.substr(0, 1)},  // a lead byte without its trail
        {std::string("\xED\xA0\x80"), std::string("\xED\xA0\x80")},  // a surrogate is not UTF-8
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        ASSERT_EQ(logTextToCp932(c.in.data(), c.in.size(), nullptr, 0, '?'), c.out.size());
        for (const std::size_t capacity : {c.out.size(), std::size_t(1), std::size_t(6)}) {
            std::vector<char> out(capacity);  // exact size: the sanitizer sees any overrun
            logTextToCp932(c.in.data(), c.in.size(), out.data(), capacity, '?');
            std::size_t whole = 0;  // the longest run of whole codes that fits
            for (std::size_t at = 0; at < c.out.size();) {
                const std::size_t n = isCp932LeadByte(std::uint8_t(c.out[at])) && at + 1 < c.out.size() ? 2 : 1;
                if (at + n > capacity) break;
                whole = at += n;
            }
            EXPECT_EQ(std::string(out.data(), whole), c.out.substr(0, whole)) << capacity;
        }
    }
}

// Whatever the bytes, the result is UTF-8 that iconv accepts.
TEST_F(Cp932Test, LogTextOfRandomBytesIsValidUtf8) {
    std::uint32_t seed = 777;
    std::string bytes;
    for (int i = 0; i < 200000; ++i) {
        seed = seed * 1664525u + 1013904223u;
        const char b = char(seed >> 24);
        bytes.push_back(b == 0 ? 'x' : b);
    }
    const std::string text = LogText(bytes, 7);
    const std::string path = std::string(temp_.Path()) + "/log.txt";
    std::ofstream(path, std::ios::binary) << text;
    EXPECT_EQ(std::system(("iconv -f UTF-8 -t UTF-8 " + path + " > /dev/null 2>&1").c_str()), 0);
    EXPECT_EQ(Iconv(text, "-f UTF-8 -t UTF-8"), text);
}

// Well-formed UTF-8 decodes as iconv does (a pair past U+FFFF); every byte of a malformed
// sequence is one replacement, and the capacity bounds what is written, not what is counted.
TEST_F(Cp932Test, Utf8DecodesLikeIconvAndReplacesEachBadByte) {
    const std::string good = "plain \xC3\xA9t\xC3\xA9 \xE3\x81\x82\xE6\x97\xA5 \xF0\x9F\x98\x80!";
    std::u16string units(decodeUtf8(good.data(), good.size(), nullptr, 0, u'?'), u'\0');
    decodeUtf8(good.data(), good.size(), units.data(), units.size(), u'?');
    EXPECT_EQ(Utf16Bytes(units), Iconv(good, "-f UTF-8 -t UTF-16LE"));

    struct Case {
        std::string in;
        std::u16string out;
    } cases[] = {
        {"\xC0\xAF", u"??"},            // overlong
        {"\xED\xA0\x80", u"???"},       // a surrogate
        {"\xF4\x90\x80\x80", u"????"},  // past U+10FFFF
        {"a\xE3\x81", u"a??"},          // cut at the end
        {"\x80z", u"?z"},               // a stray trail byte
        {"\xE3\x81\x82", u"\u3042"},
    };
    for (const Case& c : cases) {
        std::u16string out(decodeUtf8(c.in.data(), c.in.size(), nullptr, 0, u'?'), u'\0');
        decodeUtf8(c.in.data(), c.in.size(), out.data(), out.size(), u'?');
        EXPECT_EQ(out, c.out) << c.in;
    }
    char16_t two[2] = {u'#', u'#'};
    EXPECT_EQ(decodeUtf8(good.data(), good.size(), two, 1, u'?'), units.size());
    EXPECT_EQ(two[0], u'p');
    EXPECT_EQ(two[1], u'#') << "nothing past the capacity";
}

// The UTF-8 prefix of a settings file's bytes ends at the first byte iconv refuses: what lies
// before it converts, the whole text does not. A NUL is UTF-8.
TEST_F(Cp932Test, Utf8PrefixEndsAtTheFirstByteIconvRefuses) {
    const std::string good = "plain \xC3\xA9t\xC3\xA9 \xE3\x81\x82\xE6\x97\xA5 \xF0\x9F\x98\x80!";
    struct Case {
        std::string in;
        std::size_t prefix;
        bool iconvRefuses = true;  // glibc's iconv still takes codes past U+10FFFF
    } cases[] = {
        {good, good.size()},
        {std::string("a\0b", 3), 3},
        {"ab\xC0\xAF", 2},               // overlong
        {"x\xED\xA0\x80", 1},            // a surrogate
        {"\xF4\x90\x80\x80", 0, false},  // past U+10FFFF
        {"key = \xE3\x81", 6},           // cut at the end
        {"[Keyboard]\r\n\x80z", 12},     // a stray trail byte
        {"\xC3\xA9\xFF\xFE", 2},         // bytes that never start a sequence
        {"", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(utf8Prefix(c.in.data(), c.in.size()), c.prefix);
        const std::string head = c.in.substr(0, c.prefix);
        EXPECT_EQ(Iconv(head, "-f UTF-8 -t UTF-8"), head);
        if (c.prefix < c.in.size() && c.iconvRefuses) {
            EXPECT_NE(Iconv(c.in, "-f UTF-8 -t UTF-8"), c.in);
        }
    }
}
