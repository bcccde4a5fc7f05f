// Builders of the in-text codes of the GUI's byte scheme (GuiFont.h): icon, mark, button and
// full-width space codes in the encoding of a language. Each writes the code and a
// terminating NUL into a buffer of at least 3 bytes; the forms without a language use the
// current one.
#pragma once
#include <cstddef>
#include <cstdint>

namespace vireo::gui::util {

void makeMarkGlyph(char* out, std::int32_t n, std::int32_t language);
void makeMarkGlyph(char* out, std::int32_t n);
// An empty text for an index outside 0..126.
void makeIconGlyph(char* out, std::int32_t n, std::int32_t language);
void makeIconGlyph(char* out, std::int32_t n);
void makeButtonGlyph(char* out, std::int32_t n, std::int32_t language);
void makeButtonGlyph(char* out, std::int32_t n);
void makeFullWidthSpace(char* out, std::int32_t language);
void makeFullWidthSpace(char* out);
// Button n as the picture shown: with the confirm button swapped, 0 and 1 are exchanged
// first, so the font's own exchange shows button n's picture.
void makeFixedButtonGlyph(char* out, std::int32_t n, std::int32_t language);
void makeFixedButtonGlyph(char* out, std::int32_t n);
// Letter n from A: the full-width capital in Japanese, the single byte elsewhere; empty for
// a negative n.
void makeLetterGlyph(char* out, std::int32_t n, std::int32_t language);
void makeLetterGlyph(char* out, std::int32_t n);
// The icon of roles 0-5, the full-width space for any other.
void makeRoleIcon(char* out, std::int32_t role, std::int32_t language);
void makeRoleIcon(char* out, std::int32_t role);
// A colour code (2 bytes and the NUL).
void makeColourCode(char* out, std::int32_t code, std::int32_t language);
// Colour 21 (highlighted) or 19, the zero-advance mark, colour 0: 7 bytes with the NUL.
void makeColouredMark(char* out, bool highlighted, std::int32_t language);
void makeColouredMark(char* out, bool highlighted);
// Icon n; marked: colour 4 (highlighted) or 19, the icon, then the coloured mark. 13 bytes.
void makeMarkedIcon(char* out, std::int32_t n, bool marked, bool highlighted, std::int32_t language);
void makeMarkedIcon(char* out, std::int32_t n, bool marked, bool highlighted);
// The ability icon text of the item cells and status frames: icon n, framed (the item carries
// an automatic ability) in the bracket form of active, as makeMarkedIcon; out holds 16 bytes.
// Answers out.
char* makeAbilityIconText(char* out, std::int32_t n, bool framed, bool active);
// The text between two raw toggles (0x05), cut to fit size bytes with the closing toggle
// and the NUL, never through a two-byte code; nothing for a size below 3.
void wrapRaw(char* out, std::size_t size, const char* text);

// The key sheet's cell of key glyph number k: 18-pixel key caps on a 20-pixel grid of a
// 512-pixel sheet, column k & 15, row (k >> 4) & 15, one pixel in; texture coordinates.
struct KeyCapRect {
    float left, top, right, bottom;
};
KeyCapRect keyCapTexRect(std::uint32_t k);

}  // namespace vireo::gui::util
