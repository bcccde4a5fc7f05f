#include <util/lib_gf/TextEncoding.h>

#include <plat/text/Cp932.h>

namespace Gf {
namespace {

bool isContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// The 42 lead-byte rows of the conversion table: 0x81-0x9F and 0xE0-0xEA.
bool isTableLead(unsigned lead) { return (lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xEA); }

bool isTableTrail(unsigned trail) { return trail >= 0x40 && trail <= 0xFC && trail != 0x7F; }

}  // namespace

int utf8DecodeChar(char16_t* out, const char* bytes) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes);
    // Each continuation byte is tested before the next is read, so a terminating zero
    // (never a continuation) ends the look-ahead.
    if (b[0] < 0x80) {
        *out = b[0];
        return 1;
    }
    if ((b[0] & 0xE0) == 0xC0 && isContinuation(b[1])) {
        *out = char16_t((b[0] & 0x1F) << 6 | (b[1] & 0x3F));
        return 2;
    }
    if ((b[0] & 0xF0) == 0xE0 && isContinuation(b[1]) && isContinuation(b[2])) {
        *out = char16_t((b[0] & 0x0F) << 12 | (b[1] & 0x3F) << 6 | (b[2] & 0x3F));
        return 3;
    }
    *out = 0;
    return 1;
}

int utf8ToUtf16(char16_t* out, const char* text, char16_t replacement) {
    int count = 0;
    while (*text) {
        char16_t unit;
        text += utf8DecodeChar(&unit, text);
        if (unit == 0) unit = replacement;
        if (out) out[count] = unit;
        ++count;
    }
    if (out) out[count] = 0;
    return count;
}

int utf8EncodeChar(char* out, char16_t unit) { return int(plat::text::putUtf8(unit, out)); }

int utf16ToUtf8(char* out, const char16_t* units) {
    int length = 0;
    char scratch[3];
    for (; *units; ++units) length += utf8EncodeChar(out ? out + length : scratch, *units);
    if (out) out[length] = 0;
    return length;
}

char16_t sjisToUtf16(std::uint16_t code) {
    if (code < 0x80) return char16_t(code);
    if (!isTableLead(code >> 8u) || !isTableTrail(code & 0xFFu)) return 0;
    return plat::text::cp932ToUtf16(code);
}

std::uint16_t utf16ToSjis(char16_t unit) {
    if (unit < 0x80) return unit;
    std::uint16_t code = plat::text::utf16ToCp932(unit);
    // Only codes of the table's rows count; single bytes and the rows outside it do not.
    if (code <= 0xFF || !isTableLead(code >> 8u)) return 0;
    return code;
}

}  // namespace Gf
