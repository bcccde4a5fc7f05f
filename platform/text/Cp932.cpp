#include <plat/text/Cp932.h>

#include "Cp932Tables.h"

namespace plat::text {

using namespace detail;

namespace {

// Column of a trail byte in a table row; -1 for bytes that never trail.
int trailColumn(std::uint8_t trail) {
    if (trail < 0x40 || trail > 0xFC || trail == 0x7F) return -1;
    return trail < 0x7F ? trail - 0x40 : trail - 0x41;
}

}  // namespace

char16_t cp932ToUtf16(std::uint16_t code) {
    if (code < 0x100) return char16_t(kCp932Single[code]);
    int row = kCp932LeadRow[code >> 8];
    int column = trailColumn(std::uint8_t(code & 0xFF));
    if (row == 0 || column < 0) return 0;
    return char16_t(kCp932Double[row - 1][column]);
}

std::uint16_t utf16ToCp932(char16_t unit) {
    int page = kUtf16Page[unit >> 8];
    return page ? kUtf16ToCp932[page - 1][unit & 0xFF] : 0;
}

bool isCp932LeadByte(std::uint8_t byte) { return kCp932LeadRow[byte] != 0; }

std::size_t decodeCp932(const char* bytes, std::size_t length, char16_t* out, std::size_t outCapacity,
                        char16_t replacement) {
    std::size_t produced = 0;
    std::size_t i = 0;
    while (i < length) {
        std::uint8_t b = static_cast<std::uint8_t>(bytes[i]);
        char16_t unit;
        if (isCp932LeadByte(b)) {
            if (i + 1 >= length) {
                unit = replacement;
                i += 1;
            } else {
                std::uint8_t trail = static_cast<std::uint8_t>(bytes[i + 1]);
                if (trailColumn(trail) < 0) {
                    // Not a trail byte: the lead alone is bad, the next byte starts afresh,
                    // as iconv resynchronises.
                    unit = replacement;
                    i += 1;
                } else {
                    unit = cp932ToUtf16(std::uint16_t(b << 8 | trail));
                    if (unit == 0) unit = replacement;
                    i += 2;
                }
            }
        } else {
            unit = cp932ToUtf16(b);
            if (unit == 0 && b != 0) unit = replacement;
            i += 1;
        }
        if (out && produced < outCapacity) out[produced] = unit;
        ++produced;
    }
    return produced;
}

std::size_t encodeCp932(const char16_t* units, std::size_t count, char* out, std::size_t outCapacity,
                        char replacement) {
    std::size_t needed = 0;
    bool full = false;
    for (std::size_t i = 0; i < count; ++i) {
        char16_t unit = units[i];
        std::uint16_t code = utf16ToCp932(unit);
        std::size_t width = code > 0xFF ? 2 : 1;
        if (code == 0 && unit != 0) code = static_cast<std::uint8_t>(replacement);
        if (out && !full && needed + width <= outCapacity) {
            if (width == 2) {
                out[needed] = char(code >> 8);
                out[needed + 1] = char(code & 0xFF);
            } else {
                out[needed] = char(code);
            }
        } else {
            full = true;  // nothing after a code that did not fit
        }
        needed += width;
    }
    return needed;
}

}  // namespace plat::text
