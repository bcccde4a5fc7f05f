/*
 * Converts text between code page 932, UTF-16 and UTF-8, in plain functions that share constant
 * tables and keep no state between calls. Two helpers settle where a character ends: one measures
 * a well-formed UTF-8 sequence, the other turns a trail byte into a table column. The log text
 * converters try UTF-8 first at each byte and fall back to a code page 932 code. Where the output
 * may be null, a first call with null gives the size and a second one fills the buffer.
 */
#include <plat/text/Cp932.h>

#include "Cp932Tables.h"

namespace plat::text {

using namespace detail;

namespace {

// Column of a trail byte in a table row; -1 for bytes that never trail.
int trailColumn(std::uint8_t trail) {
    // Trail bytes run from 0x40 to 0xFC with a hole at 0x7F, so bytes above the hole shift down by
    // one: 0x7E gives column 62, 0x80 gives 63 and 0xFC gives 187, the last of the 188 columns.
    if (trail < 0x40 || trail > 0xFC || trail == 0x7F) return -1;
    return trail < 0x7F ? trail - 0x40 : trail - 0x41;
}

// Length of the well-formed UTF-8 sequence at in (2 to 4), or 0 when there is none.
std::size_t utf8SequenceLength(const std::uint8_t* in, std::size_t length) {
    // Reads in[0] unchecked, so length must be at least 1.
    const std::uint8_t b = in[0];
    std::size_t n = 0;
    std::uint8_t low = 0x80, high = 0xBF;  // the range of the second byte
    // 0xC0 and 0xC1 are left out because they could spell nothing but codes below 0x80, which have
    // a one-byte form.
    if (b >= 0xC2 && b <= 0xDF) {
        n = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
        n = 3;
        if (b == 0xE0) low = 0xA0;   // overlong
        if (b == 0xED) high = 0x9F;  // surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
        n = 4;
        // F0 80 to F0 8F would spell a code below U+10000, which fits in three bytes.
        if (b == 0xF0) low = 0x90;
        if (b == 0xF4) high = 0x8F;  // past U+10FFFF
    } else {
        return 0;
    }
    // The length test comes first, so a sequence cut off by the end of the text is refused before
    // in[1] is read.
    if (length < n || in[1] < low || in[1] > high) return 0;
    for (std::size_t k = 2; k < n; ++k)
        if (in[k] < 0x80 || in[k] > 0xBF) return 0;
    return n;
}

}  // namespace

std::size_t utf8Prefix(const char* bytes, std::size_t length) {
    const auto* in = reinterpret_cast<const std::uint8_t*>(bytes);
    std::size_t at = 0;
    while (at < length) {
        if (in[at] < 0x80) {
            ++at;
            continue;
        }
        const std::size_t n = utf8SequenceLength(in + at, length - at);
        if (n == 0) return at;
        at += n;
    }
    return length;
}

// The caller provides room for three bytes. U+3042 becomes E3 81 82: its top 4 bits, then two
// groups of 6.
std::size_t putUtf8(char16_t unit, char* out) {
    if (unit < 0x80) {
        out[0] = char(unit);
        return 1;
    }
    if (unit < 0x800) {
        out[0] = char(0xC0 | unit >> 6);
        out[1] = char(0x80 | (unit & 0x3F));
        return 2;
    }
    out[0] = char(0xE0 | unit >> 12);
    out[1] = char(0x80 | ((unit >> 6) & 0x3F));
    out[2] = char(0x80 | (unit & 0x3F));
    return 3;
}

std::size_t decodeUtf8(const char* bytes, std::size_t length, char16_t* out, std::size_t outCapacity,
                       char16_t replacement) {
    const auto* in = reinterpret_cast<const std::uint8_t*>(bytes);
    std::size_t units = 0;
    // Counts a unit even when it is not stored, which makes the result the full size needed
    // whatever the capacity.
    const auto put = [&](char16_t unit) {
        if (out && units < outCapacity) out[units] = unit;
        ++units;
    };
    for (std::size_t i = 0; i < length;) {
        const std::uint8_t b = in[i];
        if (b < 0x80) {
            put(char16_t(b));
            ++i;
            continue;
        }
        const std::size_t n = utf8SequenceLength(in + i, length - i);
        if (n == 0) {
            put(replacement);
            ++i;
            continue;
        }
        // The shift leaves the payload bits of the lead byte: mask 0x1F for two bytes, 0x0F for
        // three, 0x07 for four.
        char32_t c = b & (0x7F >> n);
        for (std::size_t k = 1; k < n; ++k) c = c << 6 | (in[i + k] & 0x3F);
        if (c >= 0x10000) {
            // U+1F600 leaves 0xF600 here, whose upper bits give 0xD83D and lower ten bits 0xDE00.
            c -= 0x10000;
            put(char16_t(0xD800 + (c >> 10)));
            put(char16_t(0xDC00 + (c & 0x3FF)));
        } else {
            put(char16_t(c));
        }
        i += n;
    }
    return units;
}

std::size_t logTextToUtf8(const char* in, std::size_t length, char* out, std::size_t outCapacity,
                          std::size_t* consumed) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(in);
    std::size_t i = 0, written = 0;
    while (i < length) {
        char piece[4];
        std::size_t pieceSize = 0, used = 0;
        if (bytes[i] < 0x80) {
            piece[0] = char(bytes[i]);
            pieceSize = used = 1;
        } else if ((used = utf8SequenceLength(bytes + i, length - i)) != 0) {
            for (std::size_t k = 0; k < used; ++k) piece[k] = char(bytes[i + k]);
            pieceSize = used;
        } else {
            // A lead byte without its trail is one bad code, as decodeCp932 counts it.
            used = isCp932LeadByte(bytes[i]) && i + 1 < length && trailColumn(bytes[i + 1]) >= 0 ? 2 : 1;
            char16_t unit = u'\uFFFD';
            decodeCp932(in + i, used, &unit, 1, u'\uFFFD');
            pieceSize = putUtf8(unit, piece);
        }
        // Stops before i moves, so *consumed points at the first character not written and a
        // caller can resume there. With less room than the first piece needs, both counts stay 0.
        if (written + pieceSize > outCapacity) break;
        for (std::size_t k = 0; k < pieceSize; ++k) out[written + k] = piece[k];
        written += pieceSize;
        i += used;
    }
    if (consumed) *consumed = i;
    return written;
}

std::size_t logTextToCp932(const char* in, std::size_t length, char* out, std::size_t outCapacity,
                           char replacement) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(in);
    std::size_t i = 0, needed = 0;
    bool full = false;
    while (i < length) {
        char piece[2];
        std::size_t pieceSize = 1, used = 1;
        if (bytes[i] < 0x80) {
            piece[0] = char(bytes[i]);
        } else if ((used = utf8SequenceLength(bytes + i, length - i)) != 0) {
            char32_t c = bytes[i] & (0x7F >> used);
            for (std::size_t k = 1; k < used; ++k) c = c << 6 | (bytes[i + k] & 0x3F);
            // A code past U+FFFF has no entry in the 16-bit table, so the whole four-byte sequence
            // becomes one replacement byte. Zero is unambiguous here, since NUL took the ASCII
            // branch.
            const std::uint16_t code = c < 0x10000 ? utf16ToCp932(char16_t(c)) : 0;
            if (code == 0) {
                piece[0] = replacement;
            } else if (code < 0x100) {
                piece[0] = char(code);
            } else {
                piece[0] = char(code >> 8), piece[1] = char(code & 0xFF);
                pieceSize = 2;
            }
        } else {
            // The pair is copied without asking whether it has a mapping; a lead byte with no
            // valid trail is copied alone.
            used = isCp932LeadByte(bytes[i]) && i + 1 < length && trailColumn(bytes[i + 1]) >= 0 ? 2 : 1;
            for (std::size_t k = 0; k < used; ++k) piece[k] = char(bytes[i + k]);
            pieceSize = used;
        }
        if (needed + pieceSize > outCapacity) full = true;
        if (out && !full)
            for (std::size_t k = 0; k < pieceSize; ++k) out[needed + k] = piece[k];
        // Grows past the capacity too, so the return value is the full size. It serves as the
        // write position just as long as everything has fitted.
        needed += pieceSize;
        i += used;
    }
    return needed;
}

char16_t cp932ToUtf16(std::uint16_t code) {
    if (code < 0x100) return char16_t(kCp932Single[code]);
    // Rows are stored plus one so that 0 can mean "not a lead byte"; it must be tested before row
    // - 1 is used. Code 0x82A0 looks up the row of 0x82 and column 0xA0 - 0x41 = 95.
    int row = kCp932LeadRow[code >> 8];
    int column = trailColumn(std::uint8_t(code & 0xFF));
    if (row == 0 || column < 0) return 0;
    return char16_t(kCp932Double[row - 1][column]);
}

std::uint16_t utf16ToCp932(char16_t unit) {
    // The high byte picks a page, also stored plus one, and the low byte the entry in it; units
    // whose page is 0 have no mapping.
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
                    // The trail was in range, so an unmapped pair uses up both bytes for one
                    // replacement, unlike a bad trail, which is decoded again by itself.
                    if (unit == 0) unit = replacement;
                    i += 2;
                }
            }
        } else {
            unit = cp932ToUtf16(b);
            // Byte 0 really maps to unit 0, so a NUL in the text is kept and not taken for an
            // unmapped byte.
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
        // Measured before the replacement is put in: an unmapped unit has code 0 and so takes one
        // byte. The halves of a surrogate pair have no mapping, so such a character costs two
        // replacement bytes here, but one in logTextToCp932.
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
