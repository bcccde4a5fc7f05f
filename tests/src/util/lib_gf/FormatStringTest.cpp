/*
 * Runs formatString on a local buffer and compares both the returned length and the text left
 * behind. The shared helper passes the claimed size separately from the real buffer, so a test can
 * force truncation just by claiming less room. The expected strings fix behaviour that differs
 * from the standard printf family, such as how signs are padded and how unknown conversion letters
 * are treated.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include <util/lib_gf/FormatString.h>

namespace {

struct Result {
    int length;
    std::string text;
};

// size must not exceed the 128 bytes of the buffer. The Z fill makes leftover bytes visible: a
// terminator written too late shows up as Zs behind the expected text.
template <class... Args>
Result format(std::uint32_t size, const char* fmt, Args... args) {
    char buffer[128];
    std::memset(buffer, 'Z', sizeof buffer);
    const int n = formatString(buffer, size, fmt, args...);
    return {n, std::string(buffer)};
}

}  // namespace

TEST(FormatString, FillsToExactlySizeMinusOneAndFailsBeyond) {
    // Size 4 holds three characters and the terminator. Overflow returns -1 but keeps a terminated
    // prefix, even in the middle of a number: "ab%d" with 123 in 5 bytes leaves "ab12".
    EXPECT_EQ(3, format(4, "abc").length);
    const Result over = format(4, "abcd");
    EXPECT_EQ(-1, over.length);
    EXPECT_EQ("abc", over.text);
    const Result empty = format(1, "");
    EXPECT_EQ(0, empty.length);
    EXPECT_EQ("", empty.text);
    const Result conversionOver = format(5, "ab%d", 123);
    EXPECT_EQ(-1, conversionOver.length);
    EXPECT_EQ("ab12", conversionOver.text);
}

TEST(FormatString, IntegerConversionsAndPadding) {
    // The sign is written before the padding and does not count towards the width: -42 with "%5d"
    // is a minus followed by "42" padded to five, six characters in all.
    struct Case {
        const char* fmt;
        int value;
        const char* expected;
    } cases[] = {
        {"%05d", 42, "00042"},  {"%5d", -42, "-   42"}, {"%05d", -42, "-00042"}, {"%02X", 10, "0A"},
        {"%08x", 0x1f, "0000001f"}, {"%d", 0, "0"},     {"%d", -2147483647 - 1, "-2147483648"},
        {"%10d", 7, "0d"},  // not a two-digit width: width 1, then '0' and 'd' as text
        {"%x", -1, "ffffffff"},   {"%c", 'q', "q"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.expected, format(64, c.fmt, c.value).text) << c.fmt;
}

TEST(FormatString, UnsupportedLettersAreWrittenAndConsumeNoArgument) {
    // %u takes nothing from the argument list, so the 7 is still there for %d. A lone percent sign
    // at the end of the format is dropped.
    EXPECT_EQ("u7", format(64, "%u%d", 7).text);
    EXPECT_EQ("ld", format(64, "%ld").text);
    EXPECT_EQ("-5d", format(64, "%-5d").text);
    EXPECT_EQ("100%", format(64, "100%%").text);
    EXPECT_EQ("end", format(64, "end%").text);
}

// Without a precision at least one decimal is kept, and "%.0f" still writes the point. Halves
// round up, as 0.25 becomes 0.3, and a carry can lengthen the integer part: 9.96 becomes 10.0.
// Unlike the integer cases, the sign counts here: "%06.2f" gives "-01.50", six characters.
TEST(FormatString, SinglePrecisionFloats) {
    struct Case {
        const char* fmt;
        double value;
        const char* expected;
    } cases[] = {
        {"%f", 1.5, "1.5"},      {"%f", 2.0, "2.0"},        {"%.2f", 5.0, "5.00"},  {"%.0f", 2.5, "3."},
        {"%6.2f", 1.5, "  1.50"}, {"%.2f", 0.0, "0.00"},    {"%3.2f", 1.5, "1.50"}, {"%.1f", 0.25, "0.3"},
        {"%f", -0.75, "-0.75"},   {"%06.2f", -1.5, "-01.50"}, {"%.1f", 9.96, "10.0"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.expected, format(64, c.fmt, c.value).text) << c.fmt << " " << c.value;
}

TEST(FormatString, FloatsOutsideTheIntegerRangeStayBounded) {
    // No exact text is expected for values an int cannot hold; only success and a bounded length
    // are required.
    for (double v : {3e9, -1e30, static_cast<double>(INFINITY), static_cast<double>(NAN)}) {
        const Result r = format(64, "%.2f", v);
        EXPECT_GT(r.length, 0);
        EXPECT_LT(r.text.size(), 64u);
    }
}

TEST(FormatString, FullWidthCharactersAndDigits) {
    EXPECT_EQ("Enemy\x82\x62", format(64, "%s%C", "Enemy", 67).text);
    EXPECT_EQ("\x81\x7c\x82\x50\x82\x51", format(64, "%D", -12).text);
    EXPECT_EQ("\x81\x49\x81\x40  @@", format(64, "%C%C%C%C", '!', 127, ' ', 5).text);
    // A two-byte character is written whole or not at all.
    const Result split = format(3, "a%C", 'A');
    // Size 3 leaves room for two bytes. The letter a uses one, so the pair no longer fits.
    EXPECT_EQ(-1, split.length);
    EXPECT_EQ("a", split.text);
}
