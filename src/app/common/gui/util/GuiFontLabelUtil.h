// The small operations over glyph-font labels that screens and the resource reader share.
#pragma once
#include <cstdint>

namespace vireo::gui {

class GuiActionObject;
class GuiFontLabel;

namespace util {
// A packed half colour as the text primitive's R, G, B, A bytes: a channel c becomes
// c * 255 / 128, 255 above 128; alpha as it is.
void expandHalfColor(std::uint32_t packed, std::uint8_t out[4]);
// Nothing for a null label; a "$" text is resolved first, so the glyphs show it.
void setFontLabelText(GuiFontLabel* label, const char* text);
// The object as a glyph-font label; null for null or anything else.
GuiFontLabel* asFontLabel(GuiActionObject* object);
}  // namespace util

}  // namespace vireo::gui
