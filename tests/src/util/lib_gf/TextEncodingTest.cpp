/*
 * Checks the conversions between UTF-8, UTF-16 and Shift-JIS, partly against fixed cases and
 * partly against the iconv command, which the tests run on a temporary file. The UTF-8 functions
 * work on zero-terminated text and return a length; given a null output they just count, so
 * callers measure first and convert second. The Shift-JIS functions map one code at a time and use
 * 0 for a code or unit they do not have.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <plat/fs/Testing.h>
#include <plat/text/Cp932.h>
#include <util/lib_gf/TextEncoding.h>

using namespace Gf;

namespace {

// Runs iconv over bytes written to a file and returns its standard output.
std::string runIconv(const plat::fs::testing::TempFolder& temp, const std::string& bytes, const char* options) {
    std::string input = std::string(temp.Path()) + "/in.bin";
    std::ofstream(input, std::ios::binary) << bytes;
    // Error output is discarded because some inputs hold codes that iconv refuses and would
    // report.
    std::string command = std::string("iconv ") + options + " " + input + " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    std::string out;
    char buffer[65536];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    pclose(pipe);
    return out;
}

// Joins byte pairs with the low byte first, so 0x42 0x30 becomes 0x3042. The casts stop bytes from
// 0x80 up from being sign-extended, and an odd last byte is ignored.
std::u16string fromUtf16Le(const std::string& bytes) {
    std::u16string units;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        units += char16_t(std::uint8_t(bytes[i]) | std::uint8_t(bytes[i + 1]) << 8);
    }
    return units;
}

// 31 rows from 0x81 to 0x9F and 11 from 0xE0 to 0xEA, 42 in all.
bool inTableRows(int lead) { return (lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xEA); }

}  // namespace

// Whatever does not decode gives unit 0 and consumes one byte, so a caller's loop always moves
// forward. The empty string also reports one byte, so the caller has to check for the terminator
// itself.
TEST(GfUtf8, DecodeCharTakesOneToThreeByteForms) {
    struct Case {
        const char* bytes;
        char16_t unit;
        int consumed;
    } cases[] = {
        {"A", u'A', 1},
        {"", 0, 1},
        {"\xC3\xA9", u'\u00E9', 2},
        {"\xE3\x81\x82", u'\u3042', 3},
        {"\xEF\xBF\xBF", u'\uFFFF', 3},
        {"\xF0\x9F\x98\x80", 0, 1},  // four-byte forms are not decoded
        {"\x80", 0, 1},
        {"\xC3", 0, 1},              // cut short by the terminator
        {"\xE3\x81", 0, 1},
        {"\xC3(", 0, 1},
        {"\xE3\x81(", 0, 1},
        {"\xFF", 0, 1},
    };
    for (const Case& c : cases) {
        // A preset value shows that the unit is also written, as 0, when decoding fails.
        char16_t unit = 0x1234;
        EXPECT_EQ(c.consumed, utf8DecodeChar(&unit, c.bytes)) << c.bytes;
        EXPECT_EQ(c.unit, unit) << c.bytes;
    }
}

TEST(GfUtf8, ToUtf16ReplacesWhatDoesNotDecode) {
    char16_t out[8];
    EXPECT_EQ(1, utf8ToUtf16(out, "\xE3\x81\x82", u'?'));
    EXPECT_EQ(u'\u3042', out[0]);
    EXPECT_EQ(0, out[1]);
    // A null output only counts. The four-byte form fails at each of its bytes, so it yields four
    // replacements, not one.
    EXPECT_EQ(4, utf8ToUtf16(nullptr, "\xF0\x9F\x98\x80", u'\u25A1'));
    EXPECT_EQ(6, utf8ToUtf16(out, "a\xF0\x9F\x98\x80z", u'\u25A1'));
    EXPECT_EQ(std::u16string(u"a\u25A1\u25A1\u25A1\u25A1z"), std::u16string(out));
    EXPECT_EQ(0, utf8ToUtf16(out, "", u'?'));
    EXPECT_EQ(0, out[0]);
}

TEST(GfUtf8, EncodingRoundTripsEveryUnitAndMatchesIconv) {
    char bytes[4];
    // Starts at 1 because 0 is the terminator. Surrogate values are included and pass through as
    // ordinary three-byte forms.
    for (int u = 1; u < 0x10000; ++u) {
        int length = utf8EncodeChar(bytes, char16_t(u));
        ASSERT_EQ(u < 0x80 ? 1 : u < 0x800 ? 2 : 3, length);
        bytes[length] = 0;
        char16_t back = 0;
        ASSERT_EQ(length, utf8DecodeChar(&back, bytes));
        ASSERT_EQ(char16_t(u), back);
    }

    plat::fs::testing::TempFolder temp;
    const std::string text = "Hollinfall ハリンフォール — café ①";
    std::u16string reference = fromUtf16Le(runIconv(temp, text, "-f UTF-8 -t UTF-16LE"));
    // The returned count leaves out the terminator that the second call writes; it lands in the
    // string's own terminating slot.
    std::u16string units(std::size_t(utf8ToUtf16(nullptr, text.c_str(), u'?')), u'\0');
    utf8ToUtf16(units.data(), text.c_str(), u'?');
    EXPECT_EQ(reference, units);
    std::string utf8(std::size_t(utf16ToUtf8(nullptr, units.c_str())), '\0');
    EXPECT_EQ(int(text.size()), utf16ToUtf8(utf8.data(), units.c_str()));
    EXPECT_EQ(text, utf8);
}

TEST(GfSjis, TableRowsDecodeLikeIconv) {
    // One code per line; iconv -c drops a refused code whole or only its lead byte.
    std::string input;
    std::vector<std::uint16_t> codes;
    for (int lead = 0x81; lead <= 0xEA; ++lead) {
        if (!inTableRows(lead)) continue;
        // 189 values less the skipped 0x7F make the 188 trail bytes per row.
        for (int trail = 0x40; trail <= 0xFC; ++trail) {
            if (trail == 0x7F) continue;
            input += char(lead);
            input += char(trail);
            // The newline keeps results in step with codes: a refused code leaves a short or empty
            // line instead of shifting the later ones.
            input += '\n';
            codes.push_back(std::uint16_t(lead << 8 | trail));
        }
    }
    ASSERT_EQ(42u * 188u, codes.size());
    plat::fs::testing::TempFolder temp;
    std::u16string out = fromUtf16Le(runIconv(temp, input, "-c -f CP932 -t UTF-16LE"));
    std::vector<std::u16string> lines(1);
    for (char16_t u : out) {
        if (u == u'\n') {
            lines.emplace_back();
        } else {
            lines.back() += u;
        }
    }
    // The last newline opened one more line that belongs to no code.
    lines.pop_back();
    ASSERT_EQ(codes.size(), lines.size());
    int mapped = 0, mismatches = 0;
    for (std::size_t i = 0; i < codes.size(); ++i) {
        char16_t unit = sjisToUtf16(codes[i]);
        std::uint8_t trail = std::uint8_t(codes[i] & 0xFF);
        // When a code is refused, iconv may drop just the lead byte and convert the trail by
        // itself. For 0x8540, which gives 0 here, a line holding "@" (0x40) is therefore accepted.
        char16_t trailAlone = plat::text::isCp932LeadByte(trail) ? 0 : plat::text::cp932ToUtf16(trail);
        bool ok = unit ? lines[i] == std::u16string(1, unit)
                       : lines[i].empty() || (trailAlone && lines[i] == std::u16string(1, trailAlone));
        mapped += unit != 0;
        // Reports the first nine mismatches and goes on counting the rest.
        if (!ok && ++mismatches < 10) ADD_FAILURE() << std::hex << codes[i];
    }
    EXPECT_EQ(0, mismatches);
    EXPECT_GT(mapped, 6900);  // JIS X 0208 and the NEC rows
}

// Plain ASCII maps to itself, but other single bytes, such as 0xA5 and 0xB1, give 0. Trails 0x3F,
// 0x7F and 0xFD lie just outside the valid ranges.
TEST(GfSjis, CodesOutsideTheTableGiveZero) {
    struct Case {
        std::uint16_t code;
        char16_t unit;
    } cases[] = {
        {0x8140, u'\u3000'}, {0x82A0, u'\u3042'}, {0x41, u'A'},   {0x00, 0},
        {0xA5, 0},           {0xB1, 0},           {0x80, 0},      {0x817F, 0},
        {0x813F, 0},         {0x81FD, 0},         {0x8540, 0},    {0xED40, 0},  // mapped by iconv, outside the rows
        {0xFA40, 0},         {0xA040, 0},         {0x4041, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(c.unit, sjisToUtf16(c.code)) << std::hex << c.code;
}

TEST(GfSjis, InverseFindsACodeOfTheTableForEveryMappedUnit) {
    for (int lead = 0x81; lead <= 0xEA; ++lead) {
        if (!inTableRows(lead)) continue;
        for (int trail = 0x40; trail <= 0xFC; ++trail) {
            char16_t unit = sjisToUtf16(std::uint16_t(lead << 8 | trail));
            if (unit == 0) continue;
            std::uint16_t code = utf16ToSjis(unit);
            // Compares units instead of codes, because the same unit can sit at more than one code
            // and the inverse returns just one of them.
            ASSERT_EQ(unit, sjisToUtf16(code)) << std::hex << lead << trail;
        }
    }
    EXPECT_EQ(0x8140, utf16ToSjis(u'\u3000'));
    EXPECT_EQ(u'~', utf16ToSjis(u'~'));
    EXPECT_EQ(0, utf16ToSjis(u'\uFF71'));  // half-width katakana is a single byte, not in the table
    EXPECT_EQ(0, utf16ToSjis(u'\u00E9'));
    EXPECT_EQ(0, utf16ToSjis(u'\u2170'));  // small roman numeral: only in rows 0xEE and 0xFA
}

TEST(GfUtf8, RandomBytesDecodeWithinTheirTerminator) {
    // A fixed seed gives the same byte sequences on each run, so a failure can be repeated.
    std::uint32_t seed = 777;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    for (int round = 0; round < 20000; ++round) {
        std::size_t length = next() % 24;
        std::vector<char> text(length + 1);
        // Values run from 1 to 255, so the only terminator is the one placed at the end.
        for (std::size_t i = 0; i < length; ++i) text[i] = char(next() % 255 + 1);
        text[length] = 0;
        int count = utf8ToUtf16(nullptr, text.data(), u'?');
        // Each unit uses up at least one byte, so a larger count would mean that decoding ran past
        // the terminator.
        ASSERT_LE(count, int(length));
        std::vector<char16_t> units(std::size_t(count) + 1);
        ASSERT_EQ(count, utf8ToUtf16(units.data(), text.data(), u'?'));
        int bytes = utf16ToUtf8(nullptr, units.data());
        std::vector<char> back(std::size_t(bytes) + 1);
        ASSERT_EQ(bytes, utf16ToUtf8(back.data(), units.data()));
    }
}
