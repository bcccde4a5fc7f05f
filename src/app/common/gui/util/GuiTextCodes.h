// Builders of the in-text codes of the GUI's byte scheme (GuiFont.h): icon, mark, button and
// full-width space codes in the encoding of a language. Each writes the code and a
// terminating NUL into a buffer of at least 3 bytes; the forms without a language use the
// current one.
#pragma once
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

// The key sheet's cell of key glyph number k: 18-pixel key caps on a 20-pixel grid of a
// 512-pixel sheet, column k & 15, row (k >> 4) & 15, one pixel in; texture coordinates.
struct KeyCapRect {
    float left, top, right, bottom;
};
KeyCapRect keyCapTexRect(std::uint32_t k);

}  // namespace vireo::gui::util
