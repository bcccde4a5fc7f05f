/*
 * Writes the byte codes that GUI texts carry for icons, buttons, marks, colours and spaces. The
 * language picks a row of lead and base bytes, and put writes the lead, the base plus the index,
 * and a NUL. Larger builders place several codes in a row, each starting on the NUL of the one
 * before, so their order and offsets matter. The overloads without a language pass the current
 * language index on.
 */
#include <app/common/gui/util/GuiTextCodes.h>
#include <app/common/gui/text/GuiFont.h>
#include <app/common/gui/util/GuiTextConvert.h>
#include <app/common/main/RegionSettings.h>

#include <cstring>

namespace vireo::gui::util {

namespace {

// Per layout (jp and Western, kr, ck, ch): lead and parameter base of each code.
struct Codes {
    std::uint8_t markLead, markBase;
    std::uint8_t iconLead, iconBase;
    std::uint8_t buttonLead, buttonBase;
    std::uint8_t spaceLead, spaceTrail;
};

constexpr Codes kCodes[] = {
    {0xF0, 0x40, 0xF2, 0x40, 0xF1, 0x40, 0x81, 0x40},
    {0xC9, 0xA1, 0xFE, 0xA1, 0xC9, 0xD0, 0xA1, 0xA1},
    {0xAA, 0xA1, 0xAB, 0xA1, 0xAA, 0xD0, 0xA1, 0xA1},
    {0xFA, 0x40, 0xFB, 0x40, 0xFA, 0xA1, 0xA1, 0x40},
};

// Languages 8, 9 and 10 have rows 1, 2 and 3; any other language shares row 0. makeColourCode
// repeats this choice for its own table, so a new layout has to be added in both.
const Codes& codes(std::int32_t language) {
    return kCodes[language == 8 ? 1 : language == 9 ? 2 : language == 10 ? 3 : 0];
}

// Only the low byte of trail is kept. Mark 32 in language 0 gives 0xF0, 0x40 + 32 = 0x60, NUL.
void put(char* out, std::uint32_t lead, std::uint32_t trail) {
    out[0] = char(lead);
    out[1] = char(trail & 0xFF);
    out[2] = 0;
}

}  // namespace

void makeMarkGlyph(char* out, std::int32_t n, std::int32_t language) {
    put(out, codes(language).markLead, codes(language).markBase + std::uint32_t(n));
}
void makeMarkGlyph(char* out, std::int32_t n) {
    makeMarkGlyph(out, n, main::getLanguageIndex());
}

void makeIconGlyph(char* out, std::int32_t n, std::int32_t language) {
    // The unsigned cast turns a negative n into a large number, so one comparison rejects both
    // ends of the range.
    if (std::uint32_t(n) > 126) {
        out[0] = 0;
        return;
    }
    put(out, codes(language).iconLead, codes(language).iconBase + std::uint32_t(n));
}
void makeIconGlyph(char* out, std::int32_t n) {
    makeIconGlyph(out, n, main::getLanguageIndex());
}

void makeButtonGlyph(char* out, std::int32_t n, std::int32_t language) {
    put(out, codes(language).buttonLead, codes(language).buttonBase + std::uint32_t(n));
}
void makeButtonGlyph(char* out, std::int32_t n) {
    makeButtonGlyph(out, n, main::getLanguageIndex());
}

void makeFullWidthSpace(char* out, std::int32_t language) {
    put(out, codes(language).spaceLead, codes(language).spaceTrail);
}
void makeFullWidthSpace(char* out) {
    makeFullWidthSpace(out, main::getLanguageIndex());
}

void makeFixedButtonGlyph(char* out, std::int32_t n, std::int32_t language) {
    // The exclusive-or trades 0 for 1 and back. Without the test for 0 and 1 it would also
    // exchange pairs such as 2 and 3.
    if (GuiFont::confirmButtonSwapped() && (n == 0 || n == 1)) n ^= 1;
    makeButtonGlyph(out, n, language);
}
void makeFixedButtonGlyph(char* out, std::int32_t n) {
    makeFixedButtonGlyph(out, n, main::getLanguageIndex());
}

// Only a negative n is caught here; n has to be 25 or below for the result to be a letter. In
// language 0, n = 2 gives 0x82 0x62, the full-width C of Shift-JIS.
void makeLetterGlyph(char* out, std::int32_t n, std::int32_t language) {
    if (n < 0) {
        out[0] = 0;
    } else if (language == 0) {
        put(out, 0x82, 0x60u + std::uint32_t(n));
    } else {
        out[0] = char('A' + n);
        out[1] = 0;
    }
}
void makeLetterGlyph(char* out, std::int32_t n) {
    makeLetterGlyph(out, n, main::getLanguageIndex());
}

void makeRoleIcon(char* out, std::int32_t role, std::int32_t language) {
    // Indexed by role and not in ascending order: role 4 has icon 39 and role 5 icon 38.
    static constexpr std::int32_t kIcons[6] = {35, 34, 36, 37, 39, 38};
    if (role >= 0 && role < 6) {
        makeIconGlyph(out, kIcons[role], language);
    } else {
        makeFullWidthSpace(out, language);
    }
}
void makeRoleIcon(char* out, std::int32_t role) {
    makeRoleIcon(out, role, main::getLanguageIndex());
}

void makeColourCode(char* out, std::int32_t code, std::int32_t language) {
    // Colour lead and parameter base per layout (jp and Western, kr, ck, ch).
    static constexpr std::uint8_t kColour[4][2] = {{0xF9, 0x40}, {0xAC, 0xA1}, {0xAE, 0xA1}, {0xFE, 0x40}};
    const std::uint8_t* c = kColour[language == 8 ? 1 : language == 9 ? 2 : language == 10 ? 3 : 0];
    // Colour 21 in language 0 is 0xF9 0x55, as 0x40 + 21 = 0x55.
    put(out, c[0], c[1] + std::uint32_t(code));
}

void makeColouredMark(char* out, bool highlighted, std::int32_t language) {
    // Three two-byte codes at offsets 0, 2 and 4; only the last NUL, at offset 6, survives. Colour
    // 0 comes last so that the chosen colour does not run on into the text behind the mark.
    makeColourCode(out, highlighted ? 21 : 19, language);
    makeMarkGlyph(out + 2, 32, language);
    makeColourCode(out + 4, 0, language);
}
void makeColouredMark(char* out, bool highlighted) {
    makeColouredMark(out, highlighted, main::getLanguageIndex());
}

void makeMarkedIcon(char* out, std::int32_t n, bool marked, bool highlighted, std::int32_t language) {
    if (!marked) {
        makeIconGlyph(out, n, language);
        return;
    }
    makeColourCode(out, highlighted ? 4 : 19, language);
    makeIconGlyph(out + 2, n, language);
    // The offset is measured because a rejected icon leaves an empty text at out + 2, and the mark
    // then follows the colour code directly. With icon 35 in language 0 the mark starts at 4 and
    // the whole takes 11 bytes with the NUL.
    makeColouredMark(out + std::strlen(out), highlighted, language);
}
void makeMarkedIcon(char* out, std::int32_t n, bool marked, bool highlighted) {
    makeMarkedIcon(out, n, marked, highlighted, main::getLanguageIndex());
}

char* makeAbilityIconText(char* out, std::int32_t n, bool framed, bool active) {
    makeMarkedIcon(out, n, framed, active, main::getLanguageIndex());
    return out;
}

void wrapRaw(char* out, std::size_t size, const char* text) {
    if (size == 0) return;
    out[0] = 0;
    if (size < 3) return;
    std::size_t n = 0;
    out[n++] = 0x05;
    for (const char* p = text ? text : ""; *p;) {
        const std::size_t length = std::size_t(textCharacterLength(p));
        // The 2 reserves the closing toggle and the NUL. With size 6, "abcd" is cut to "abc": one
        // toggle, three letters, one toggle, NUL.
        if (n + length + 2 > size) break;
        for (std::size_t i = 0; i < length; ++i) out[n++] = p[i];
        p += length;
    }
    out[n++] = 0x05;
    out[n] = 0;
}

// Key 0x12 is column 2, row 1: left 41/512, top 21/512, right 59/512, bottom 39/512. Bits above
// the low eight are ignored.
KeyCapRect keyCapTexRect(std::uint32_t k) {
    const float u = float((k & 15) * 20 + 1) / 512.0f;
    const float v = float(((k >> 4) & 15) * 20 + 1) / 512.0f;
    return {u, v, u + 18.0f / 512.0f, v + 18.0f / 512.0f};
}

}  // namespace vireo::gui::util
