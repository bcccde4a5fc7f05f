/*
 * Walks and edits texts made of NUL-separated strings, where an empty string marks the end.
 * Length, copy and tag search all step from one NUL to the next, so they depend on that end being
 * present. The case functions turn a Latin-row trail into its Windows-1252 byte, change the case
 * there and map it back.
 */
#include <app/common/gui/text/GuiFont.h>
#include <app/common/gui/util/GuiTextConvert.h>
#include <app/common/gui/util/GuiTextUtil.h>
#include <app/common/main/RegionSettings.h>

#include <cstring>

namespace vireo::gui::util {
namespace {

// The single byte of Windows-1252 a Latin-row trail stands for, and back.
std::uint8_t singleByteToLatinTrail(std::uint8_t b) {
    // 0xBF - 0x40 would be 0x7F, a trail the Latin row does not use, so it moves to 0x80.
    // Otherwise 0x8C gives 0x4C and 0xC9 gives 0xA8.
    if (b == 0xBF) return 0x80;
    if (b < 0xC0) return std::uint8_t(b - 0x40);
    return std::uint8_t(b - 0x21);
}

std::uint8_t upper1252(std::uint8_t b) {
    if (b == 0x9A || b == 0x9C || b == 0x9E) return std::uint8_t(b - 0x10);  // š œ ž
    if (b == 0xFF) return 0x9F;                                            // ÿ
    // 0xF7 is the division sign; subtracting 0x20 would turn it into the multiplication sign.
    if (b >= 0xE0 && b <= 0xFE && b != 0xF7) return std::uint8_t(b - 0x20);
    return b;
}

}  // namespace

std::size_t guiTextLength(const char* text) {
    if (!text) return 0;
    // The main string, then parts up to the empty one (an empty main string is no end).
    std::size_t at = std::strlen(text) + 1;
    // "ab", a part of three bytes and the end string count 3 + 4 + 1 = 8. Without the empty string
    // the loop would run past the text.
    for (;;) {
        const std::size_t n = std::strlen(text + at);
        at += n + 1;
        if (n == 0) return at;
    }
}

void copyGuiText(char* dst, const char* src, std::size_t size) {
    static constexpr char kEmpty[2] = {0, 0};
    if (!dst || size == 0) return;
    if (!src) src = kEmpty;
    const std::size_t length = guiTextLength(src);
    if (length <= size) {
        std::memcpy(dst, src, length);
        return;
    }
    std::size_t n = std::strlen(src);
    if (size < 2) {
        dst[0] = 0;
        return;
    }
    // Room for two NULs, so that the cut copy still ends as a GUI text.
    if (n > size - 2) n = size - 2;
    std::memcpy(dst, src, n);
    dst[n] = 0;
    dst[n + 1] = 0;
}

// The buffer needs a spare byte behind its first NUL.
void addSecondTerminator(char* text) {
    if (text) text[std::strlen(text) + 1] = 0;
}

const char* findTaggedPart(const char* text, std::uint8_t tag) {
    return text ? findTaggedPartUnchecked(text, tag) : nullptr;
}

const char* findTaggedPartUnchecked(const char* text, std::uint8_t tag) {
    // The main string is skipped, so its first byte is never taken for a tag.
    const char* part = text + std::strlen(text) + 1;
    while (*part) {
        if (std::uint8_t(*part) == tag) return part + 1;
        part += std::strlen(part) + 1;
    }
    return nullptr;
}

char upperAscii(char c) {
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

std::uint8_t upperLatinTrail(std::uint8_t trail) {
    if (trail < 0x40 || trail > 0xDF) return trail;
    const std::uint8_t b = GuiFont::latinTrailToSingleByte(trail);
    const std::uint8_t upper = upper1252(b);
    return upper == b ? trail : singleByteToLatinTrail(upper);
}

void capitalizeFirst(char* text) {
    if (!text || !*text) return;
    const std::int32_t language = main::isRegionSettingsReady() ? main::getLanguageIndex() : 0;
    const std::uint8_t lead = std::uint8_t(GuiFont::latinRowCode(language, 0) >> 8);
    if (std::uint8_t(text[0]) == lead && text[1]) {
        text[1] = char(upperLatinTrail(std::uint8_t(text[1])));
        return;
    }
    text[0] = upperAscii(text[0]);
}

std::size_t copyBounded(char* dst, std::size_t size, const char* src) {
    if (!src) return 0;
    std::size_t n = 0;
    while (n < size && src[n]) {
        dst[n] = src[n];
        ++n;
    }
    return n;
}

void removeFullWidthSpaces(char* text) {
    if (!text) return;
    // The write position never passes the read position, so unread bytes stay intact.
    char* to = text;
    for (const char* p = text; *p;) {
        const std::size_t length = std::size_t(textCharacterLength(p));
        if (length == 2 && std::uint8_t(p[0]) == 0x81 && std::uint8_t(p[1]) == 0x40) {
            p += 2;
            continue;
        }
        for (std::size_t i = 0; i < length; ++i) *to++ = p[i];
        p += length;
    }
    *to = 0;
}

}  // namespace vireo::gui::util
