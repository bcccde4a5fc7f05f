/*
 * Converts text between the game's byte encoding, UTF-16 and UTF-8, with UTF-16 as the middle
 * step. decodeTextCode and encodeTextUnit map one character either way, and the string loops split
 * the bytes into codes and call them. Where a loop accepts a null output, it counts exactly what
 * it would write, so callers run it once for the length and once to fill a buffer. That buffer
 * needs one element more than the returned length, for the terminator.
 */
#include <app/common/gui/core/GuiMemoryAllocator.h>
#include <app/common/gui/text/GuiFont.h>
#include <app/common/gui/util/GuiCodePage.h>
#include <app/common/gui/util/GuiTextConvert.h>
#include <app/common/main/RegionSettings.h>
#include <util/lib_gf/TextEncoding.h>

#include <string>

namespace vireo::gui::util {
namespace {

// Every index outside 8 to 10, unknown ones included, takes the Shift-JIS-shaped path.
bool usesCodePage(std::int32_t language) {
    return language >= 8 && language <= 10;
}


// Inverts latinRowUnit by trying the trails in rising order, so the lowest match wins. 0x7F and
// 0x81 to 0x9E are skipped, 0x80 is tried. 0 means that no trail gives the unit.
std::uint32_t latinRowCode(char16_t unit) {
    for (std::uint32_t trail = 0x40; trail <= 0xDE; ++trail) {
        if (trail > 0x7E && trail < 0x9F && trail != 0x80) continue;
        if (latinRowUnit(trail) == unit) return 0x8500 | trail;
    }
    return 0;
}

constexpr std::uint32_t kIconLeads[4] = {0xF0, 0xF1, 0xF2, 0xF9};

// The whole text through UTF-16: the units of text (no terminator) into a string.
std::u16string wideOf(const char* text, std::int32_t language) {
    std::u16string wide;
    const std::int32_t n = textToWide(nullptr, text, language);
    // One unit more than the length, because the second pass also writes a terminator at wide[n];
    // the last resize takes it off again.
    wide.resize(std::size_t(n) + 1);
    textToWide(wide.data(), text, language);
    wide.resize(std::size_t(n));
    return wide;
}

}  // namespace

std::int32_t currentTextLanguage() {
    return main::isRegionSettingsReady() ? main::getLanguageIndex() : 0;
}

std::uint16_t decodeTextCode(std::int32_t language, std::uint32_t code) {
    if (code < 0x100) return std::uint16_t(code);
    if (code > 0xFFFF) return 0;
    if (usesCodePage(language)) {
        const CodePageTable* table = codePageTable(language);
        return table ? table->decode(code) : 0;
    }
    const std::uint32_t lead = code >> 8, trail = code & 0xFF;
    // Each lead's row starts 188 units after the previous lead's but uses only 63 of them: 0xF1
    // 0x41 gives 0xE000 + 188 + 1 = 0xE0BD. encodeTextUnit repeats this formula, so both must
    // change together.
    for (std::uint32_t i = 0; i < 4; ++i)
        if (lead == kIconLeads[i] && trail >= 0x40 && trail <= 0x7E)
            return std::uint16_t(0xE000 + (lead - 0xF0) * 188 + (trail - 0x40));
    // 0xFF40 to 0xFFFF land on 0xFD40 to 0xFDFF; the encoder adds the 0x200 back.
    if (code >= 0xFF40) return std::uint16_t(code - 0x200);
    if (lead == 0x85) return latinRowUnit(trail);
    return Gf::sjisToUtf16(std::uint16_t(code));
}

std::uint32_t encodeTextUnit(std::int32_t language, char16_t unit) {
    if (unit < 0x80) return unit;
    std::uint32_t code = 0;
    if (usesCodePage(language)) {
        const CodePageTable* table = codePageTable(language);
        code = table ? table->encode(unit) : 0;
    } else {
        for (std::uint32_t i = 0; i < 4 && code == 0; ++i) {
            const std::uint32_t first = 0xE000 + (kIconLeads[i] - 0xF0) * 188;
            if (unit >= first && unit <= first + 0x3E) code = kIconLeads[i] << 8 | (0x40 + (unit - first));
        }
        if (code == 0 && unit >= 0xFD40 && unit <= 0xFDFF) code = unit + 0x200u;
        if (code == 0) code = Gf::utf16ToSjis(unit);
        // Below 0x100 the table gave either nothing or a single byte, and neither can stand for a
        // unit of 0x80 or more, so the Latin row gets the last try.
        if (code < 0x100) code = latinRowCode(unit);
    }
    // A single byte of 0x80 or more would read as a lead.
    return code < 0x100 ? 0 : code;
}

std::int32_t textCharacterLength(const char* text) {
    if (!text || !text[0]) return 0;
    return std::uint8_t(text[0]) >= 0x80 && text[1] ? 2 : 1;
}

std::int32_t textToWide(char16_t* out, const char* text) {
    return textToWide(out, text, currentTextLanguage());
}

std::int32_t textToWide(char16_t* out, const char* text, std::int32_t language) {
    std::int32_t n = 0;
    for (const char* p = text ? text : ""; *p;) {
        const auto lead = std::uint8_t(p[0]);
        if (lead >= 0x80 && !p[1]) break;  // a lead before the end: dropped
        const std::uint32_t code = lead < 0x80 ? lead : std::uint32_t(lead) << 8 | std::uint8_t(p[1]);
        p += lead < 0x80 ? 1 : 2;
        const char16_t unit = decodeTextCode(language, code);
        // A 0 unit in the output would end the string early for its readers, so a failed code gets
        // the visible replacement.
        if (out) out[n] = unit ? unit : kUnconvertibleUnit;
        ++n;
    }
    if (out) out[n] = 0;
    return n;
}

// Goes through UTF-16 to reach Shift_JIS. A two-byte code yields two bytes, one or none, so the
// result is never longer than text.
std::int32_t convertMenuText(char* out, const char* text) {
    const std::int32_t language = currentTextLanguage();
    std::int32_t n = 0;
    auto put = [&](std::uint32_t byte) {
        if (out) out[n] = char(byte);
        ++n;
    };
    for (const char* p = text ? text : ""; *p;) {
        const auto lead = std::uint8_t(p[0]);
        if (lead < 0x80) {
            put(lead);
            ++p;
            continue;
        }
        if (!p[1]) break;  // a lead before the terminator ends the text
        const std::uint32_t code = std::uint32_t(lead) << 8 | std::uint8_t(p[1]);
        p += 2;
        // Pen positions have to go before decoding: past this point every code leaves at least one
        // byte, if only "?".
        if (lead == 0xFF) continue;
        const char16_t unit = decodeTextCode(language, code);
        const std::uint16_t sjis = unit ? Gf::utf16ToSjis(unit) : 0;
        if (sjis == 0) {
            put('?');
        } else if (sjis < 0x100) {
            put(sjis);
        } else {
            put(sjis >> 8);
            put(sjis & 0xFF);
        }
    }
    if (out) out[n] = 0;
    return n;
}

std::int32_t textToWide(char16_t* out, std::int32_t capacity, const char* text, std::int32_t language) {
    if (!out || capacity <= 0) return 0;
    std::int32_t n = 0;
    // One slot stays free for the terminator: capacity 4 takes three units at most, capacity 1
    // gives an empty string.
    for (const char* p = text ? text : ""; *p && n < capacity - 1;) {
        const auto lead = std::uint8_t(p[0]);
        if (lead >= 0x80 && !p[1]) break;
        const std::uint32_t code = lead < 0x80 ? lead : std::uint32_t(lead) << 8 | std::uint8_t(p[1]);
        p += lead < 0x80 ? 1 : 2;
        const char16_t unit = decodeTextCode(language, code);
        out[n++] = unit ? unit : kUnconvertibleUnit;
    }
    out[n] = 0;
    return n;
}

std::int32_t wideToText(char* out, const char16_t* wide) {
    return wideToText(out, wide, currentTextLanguage());
}

std::int32_t wideToText(char* out, const char16_t* wide, std::int32_t language) {
    std::int32_t n = 0;
    for (const char16_t* u = wide ? wide : u""; *u; ++u) {
        std::uint32_t code = encodeTextUnit(language, *u);
        if (code == 0) code = GuiFont::hollowSquareCode(language);
        if (code < 0x100) {
            if (out) out[n] = char(code);
            ++n;
        } else {
            if (out) {
                out[n] = char(code >> 8);
                out[n + 1] = char(code & 0xFF);
            }
            n += 2;
        }
    }
    if (out) out[n] = 0;
    return n;
}

std::int32_t wideToText(char* out, std::int32_t capacity, const char16_t* wide, std::int32_t count,
                        std::int32_t language) {
    if (!out || capacity <= 0) return 0;
    std::int32_t n = 0;
    for (std::int32_t i = 0; wide && i < count && wide[i]; ++i) {
        std::uint32_t code = encodeTextUnit(language, wide[i]);
        if (code == 0) code = GuiFont::hollowSquareCode(language);
        const std::int32_t length = code < 0x100 ? 1 : 2;
        // With capacity 4 and two-byte codes the first fits, while the second would need 2 + 2 > 3
        // and ends the loop. Stopping rather than skipping keeps the output a prefix of the full
        // conversion.
        if (n + length > capacity - 1) break;
        if (length == 1) {
            out[n++] = char(code);
        } else {
            out[n++] = char(code >> 8);
            out[n++] = char(code & 0xFF);
        }
    }
    out[n] = 0;
    return n;
}

std::int32_t utf8ToText(char* out, const char* utf8) {
    if (!utf8) utf8 = "";
    const std::int32_t units = Gf::utf8ToUtf16(nullptr, utf8, kUnconvertibleUnit);
    std::u16string wide(std::size_t(units) + 1, u'\0');
    Gf::utf8ToUtf16(wide.data(), utf8, kUnconvertibleUnit);
    return wideToText(out, wide.c_str(), currentTextLanguage());
}

std::int32_t textToUtf8(char* out, const char* text) {
    const std::u16string wide = wideOf(text, currentTextLanguage());
    return Gf::utf16ToUtf8(out, wide.c_str());
}

// Measures, allocates, then converts. Both utf8ToText calls look up the current language, so the
// length holds only while that stays the same in between.
char* copyFromUtf8(const char* utf8) {
    const std::int32_t length = utf8ToText(nullptr, utf8);
    if (length < 0) return nullptr;
    auto* copy = static_cast<char*>(GuiMemoryAllocator::allocate(std::size_t(length) + 1));
    if (!copy) return nullptr;
    utf8ToText(copy, utf8);
    copy[length] = 0;
    return copy;
}

void freeOwnedText(char** owner) {
    if (!owner) return;
    // *owner is passed on as it is, null included; clearing it leaves no pointer to the freed
    // block in the caller's word.
    GuiMemoryAllocator::free(*owner);
    *owner = nullptr;
}

}  // namespace vireo::gui::util
