/*
 * Expands a printf-like format into a caller's buffer and stays within its size. The main loop
 * copies plain characters and, at each '%', looks up to five characters ahead to settle kind,
 * width, precision and padding before it takes the argument. Integers, floats and full-width
 * characters have their own conversion helpers, and all bytes go through one bounded Output object
 * that keeps the last byte free for the terminator. A write that does not fit returns false, and
 * that result travels up to the loop, which terminates the text and returns -1.
 */
#include <util/lib_gf/FormatString.h>

#include <cstddef>

namespace {

struct FullWidth {
    unsigned char lead;
    unsigned char trail;
};

struct Punctuation {
    unsigned char code;
    unsigned char trail;
};

// Shift_JIS full-width forms of ASCII punctuation; every lead byte is 0x81.
constexpr Punctuation kPunctuation[] = {
    {0x21, 0x49}, {0x22, 0x68}, {0x23, 0x94}, {0x24, 0x90}, {0x25, 0x93}, {0x26, 0x95}, {0x27, 0x66},
    {0x28, 0x69}, {0x29, 0x6A}, {0x2A, 0x96}, {0x2B, 0x7B}, {0x2C, 0x43}, {0x2D, 0x7C}, {0x2E, 0x44},
    {0x2F, 0x5E}, {0x3A, 0x46}, {0x3B, 0x47}, {0x3C, 0x83}, {0x3D, 0x81}, {0x3E, 0x84}, {0x3F, 0x48},
    {0x40, 0x97}, {0x5B, 0x6D}, {0x5C, 0x5F}, {0x5D, 0x6E}, {0x5E, 0x4F}, {0x5F, 0x51}, {0x60, 0x65},
    {0x7B, 0x6F}, {0x7C, 0x62}, {0x7D, 0x70}, {0x7E, 0x60},
};

// Letters and digits are offsets from the first character of their run, so 'B' gives 0x82 0x61;
// punctuation goes through the table. Bit 7 is dropped first, so 0xC2 converts like 'B'. Control
// codes give the bytes 0x40 0x40 and a space gives two ASCII spaces, so the result is two bytes
// wide for every input.
FullWidth fullWidth(unsigned code) {
    code &= 0x7F;
    if (code < 32) return {0x40, 0x40};
    if (code == 32) return {' ', ' '};
    if (code == 127) return {0x81, 0x40};
    if (code >= '0' && code <= '9') return {0x82, static_cast<unsigned char>(0x4F + code - '0')};
    if (code >= 'A' && code <= 'Z') return {0x82, static_cast<unsigned char>(0x60 + code - 'A')};
    if (code >= 'a' && code <= 'z') return {0x82, static_cast<unsigned char>(0x81 + code - 'a')};
    for (const Punctuation& p : kPunctuation)
        if (p.code == code) return {0x81, p.trail};
    return {0x40, 0x40};
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Invariant: out_ never passes end_, the buffer's last byte, so finish and fail can write the
// terminator without a check. size - 1 wraps for a size of 0, which is why size must be at least
// 1.
class Output {
public:
    Output(char* buffer, std::uint32_t size) : out_(buffer), end_(buffer + size - 1), start_(buffer) {}
    bool full() const { return out_ >= end_; }
    bool put(char c) {
        if (out_ >= end_) return false;
        *out_++ = c;
        return true;
    }
    // Both bytes or neither.
    bool put2(unsigned char a, unsigned char b) {
        // A pair that does not fit is refused whole, so a full-width character is never cut after
        // its lead byte.
        if (end_ - out_ < 2) return false;
        *out_++ = static_cast<char>(a);
        *out_++ = static_cast<char>(b);
        return true;
    }
    int finish() {
        *out_ = '\0';
        return static_cast<int>(out_ - start_);
    }
    int fail() {
        *out_ = '\0';
        return -1;
    }

private:
    char* out_;
    char* end_;
    char* start_;
};

// Integers: the sign first, then the padding, then the digits; the width counts digits only.
bool writeInteger(Output& o, std::uint32_t magnitude, bool negative, unsigned base, bool upper, int width,
                  char pad, bool fullWidthDigits) {
    char digits[64];
    int count = 0;
    // Digits are collected lowest first and written in reverse below. The do loop gives a zero its
    // single digit.
    do {
        digits[count++] = static_cast<char>(magnitude % base);
        magnitude /= base;
    } while (magnitude != 0);
    // With width 3, -5 becomes "-005" with zero padding and "-  5" with spaces: four characters,
    // since the sign is outside the width.
    if (negative && !(fullWidthDigits ? o.put2(0x81, 0x7C) : o.put('-'))) return false;
    for (int i = count; i < width; ++i) {
        bool ok;
        // One full-width padding step is two bytes, like the digit it stands in for, so columns
        // keep their alignment.
        if (fullWidthDigits)
            ok = pad == '0' ? o.put2(0x82, 0x4F) : o.put2(' ', ' ');
        else
            ok = o.put(pad);
        if (!ok) return false;
    }
    while (count > 0) {
        const int d = digits[--count];
        bool ok;
        if (fullWidthDigits)
            ok = o.put2(0x82, static_cast<unsigned char>(0x4F + d));
        else
            ok = o.put(static_cast<char>(d < 10 ? '0' + d : (upper ? 'A' : 'a') + d - 10));
        if (!ok) return false;
    }
    return true;
}

constexpr int kMaxFractionDigits = 8;

// Each step multiplies by ten and takes off the whole part, until nothing is left or eight digits
// are stored. A fraction of 0 still stores one digit, which is why 1 prints as "1.0". Narrowing
// the product to float absorbs representation error: 0.1f times ten rounds to exactly 1, so the
// result is the single digit 1.
int fractionDigits(float f, int* digits) {
    int count = 0;
    for (;;) {
        f = static_cast<float>(static_cast<double>(f) * 10.0);
        const int d = static_cast<int>(f);
        f = f - static_cast<float>(d);
        if (count == kMaxFractionDigits) break;
        digits[count++] = d;
        if (f == 0.0f) break;
    }
    return count;
}

// Single-precision conversion with its own digit generation and rounding; precision < 0 is none.
bool writeFloat(Output& o, double argument, int width, int precision, char pad) {
    float x = static_cast<float>(argument);
    const bool negative = x < 0.0f;
    if (negative) x = -x;
    // Magnitudes of 2^31 and more (and NaN) have no defined text; keep the conversion defined.
    const bool representable = x < 2147483648.0f;
    // Infinity, NaN and other values out of range print as 2147483647.0, with a minus sign for
    // negative ones.
    std::uint32_t whole = representable ? static_cast<std::uint32_t>(x) : 0x7FFFFFFFu;
    const float fraction = representable ? x - static_cast<float>(whole) : 0.0f;
    int digits[kMaxFractionDigits];
    int stored = fractionDigits(fraction, digits);
    int shown = stored;
    if (precision >= 0 && precision < stored) {
        shown = precision;
        // The first dropped digit decides. For 1.996 with precision 2 it is at least 5, so 0.005
        // is added to the fraction; the sum passes 1, the whole part becomes 2 and the text is
        // "2.00".
        if (digits[precision] >= 5) {
            float r = 0.5f;
            for (int i = 0; i < precision; ++i) r = r * 0.1f;
            float rounded = r + fraction;
            if (rounded >= 1.0f) {
                rounded -= 1.0f;
                whole += 1;
            }
            // A carry can change every digit, so they are generated again. The new count may be
            // smaller than shown; the output loop fills the gap with zeros.
            stored = fractionDigits(rounded, digits);
        }
    }
    char wholeDigits[32];
    int wholeCount = 0;
    std::uint32_t w = whole;
    do {
        wholeDigits[wholeCount++] = static_cast<char>('0' + w % 10);
        w /= 10;
    } while (w != 0 && wholeCount < 32);
    int total = wholeCount + 1 + shown;
    // Trailing zeros must be counted before the padding is. 1.5 with width 6 and precision 3 has
    // total 3 at first; counting "1.500" makes it 5, which leaves one padding character instead of
    // three.
    if (total < width && precision > stored) {
        shown = precision < kMaxFractionDigits ? precision : kMaxFractionDigits;
        total = wholeCount + 1 + shown;
    }
    // Unlike in writeInteger, the sign counts towards the width here.
    if (negative) ++total;

    // Zeros go after the sign and spaces before it: -1.5 with width 6 gives "-001.5" or "  -1.5".
    if (negative && pad == '0' && !o.put('-')) return false;
    for (int i = total; i < width; ++i)
        if (!o.put(pad)) return false;
    if (negative && pad != '0' && !o.put('-')) return false;
    while (wholeCount > 0)
        if (!o.put(wholeDigits[--wholeCount])) return false;
    // The point is written even for precision 0, so 0.5 then rounds to "1.".
    if (!o.put('.')) return false;
    int written = 0;
    for (; written < shown; ++written)
        if (!o.put(static_cast<char>(written < stored ? '0' + digits[written] : '0'))) return false;
    for (; written < precision; ++written)
        if (!o.put('0')) return false;
    return true;
}

}  // namespace

// Argument types must match the conversions, because each va_arg reads by the format alone. An
// unknown letter takes no argument: "%ld" writes "ld" and leaves its value for the next
// conversion.
int formatStringV(char* buffer, std::uint32_t size, const char* format, std::va_list args) {
    Output o(buffer, size);
    const char* p = format;
    while (*p != '\0') {
        // Any format character left when the buffer is full counts as overflow, even one that
        // would write nothing: "abc%s" with an empty text fails in 4 bytes, while "abc" fits.
        if (o.full()) return o.fail();
        if (*p != '%') {
            o.put(*p++);
            continue;
        }
        ++p;
        // Each look-ahead stops at the terminator, so a conversion cut short never reads past it.
        const char c1 = p[0];
        const char c2 = c1 ? p[1] : '\0';
        const char c3 = c2 ? p[2] : '\0';
        const char c4 = c3 ? p[3] : '\0';
        const char c5 = c4 ? p[4] : '\0';
        bool isFloat = false;
        int width = 0;
        int precision = -1;
        char pad = ' ';
        char conversion = '\0';
        int consumed = 0;
        // The float forms must be tested before the general '0' and digit branches. Those read one
        // width digit and one letter, so "%05.2f" would end up converting '.'.
        if (isDigit(c1) && c2 == '.' && isDigit(c3) && c4 == 'f') {
            isFloat = true, width = c1 - '0', precision = c3 - '0', consumed = 4;
        } else if (isDigit(c1) && c2 == 'f') {
            isFloat = true, width = c1 - '0', consumed = 2;
        } else if (c1 == '0' && isDigit(c2) && c3 == 'f') {
            isFloat = true, width = c2 - '0', pad = '0', consumed = 3;
        } else if (c1 == '0' && isDigit(c2) && c3 == '.' && isDigit(c4) && c5 == 'f') {
            isFloat = true, width = c2 - '0', precision = c4 - '0', pad = '0', consumed = 5;
        } else if (c1 == '0') {
            // "%0" followed by a non-digit: no width, the next character converts.
            pad = '0';
            if (isDigit(c2)) {
                width = c2 - '0', conversion = c3, consumed = 3;
            } else {
                conversion = c2, consumed = 2;
            }
        } else if (c1 >= '1' && c1 <= '9') {
            width = c1 - '0', conversion = c2, consumed = 2;
        } else if (c1 == '.' && isDigit(c2) && c3 == 'f') {
            isFloat = true, precision = c2 - '0', consumed = 3;
        } else {
            conversion = c1, consumed = 1;
        }
        // Leaving here keeps p from being moved past the terminator. Float forms leave conversion
        // at zero too, hence the isFloat test. What was written so far is returned as a success.
        if (!isFloat && conversion == '\0') break;  // the format ends inside a conversion
        p += consumed;

        bool ok = true;
        if (isFloat) {
            // Room for one whole digit, the point and the fraction: "%.2f" gets width 4.
            if (precision >= 0 && width < precision + 2) width = precision + 2;
            ok = writeFloat(o, va_arg(args, double), width, precision, pad);
        } else {
            switch (conversion) {
            case 'd':
            case 'D': {
                const std::int32_t v = va_arg(args, std::int32_t);
                // Negating in unsigned arithmetic keeps the lowest value defined: -2147483648
                // gives magnitude 2147483648.
                const std::uint32_t magnitude = v < 0 ? 0u - static_cast<std::uint32_t>(v) : static_cast<std::uint32_t>(v);
                ok = writeInteger(o, magnitude, v < 0, 10, false, width, pad, conversion == 'D');
                break;
            }
            case 'x':
            case 'X':
                ok = writeInteger(o, va_arg(args, std::uint32_t), false, 16, conversion == 'X', width, pad, false);
                break;
            case 'c':
                // A zero argument writes a zero byte that counts in the result, so the text can
                // then look shorter than the returned length.
                ok = o.put(static_cast<char>(va_arg(args, int)));
                break;
            case 'C': {
                const FullWidth fw = fullWidth(static_cast<unsigned>(va_arg(args, int)));
                ok = o.put2(fw.lead, fw.trail);
                break;
            }
            case 's':
                // The text is read up to its terminator, so the pointer must not be null. Width
                // and padding are ignored for texts and characters.
                for (const char* s = va_arg(args, const char*); ok && *s != '\0'; ++s) ok = o.put(*s);
                break;
            case 'f':
                ok = writeFloat(o, va_arg(args, double), 0, -1, ' ');
                break;
            default:
                // This is also how "%%" writes a single percent sign.
                ok = o.put(conversion);
                break;
            }
        }
        if (!ok) return o.fail();
    }
    return o.finish();
}

int formatString(char* buffer, std::uint32_t size, const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    const int result = formatStringV(buffer, size, format, args);
    va_end(args);
    return result;
}
