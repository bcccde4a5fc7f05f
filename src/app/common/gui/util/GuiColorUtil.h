// Colour routines shared by the primitives and the glyph-font label, and the label downcast
// that accepts null. GUI thread.
#pragma once
#include <cstdint>

namespace vireo::gui {
class GuiActionObject;
class GuiLabel;
}  // namespace vireo::gui

namespace vireo::gui::util {

// out = colour (R, G, B, A factors) times the bytes of a packed colour whose bytes are alpha,
// red, green, blue from the top.
void modulateColor(float out[4], std::uint32_t packed, const float colour[4]);
// A vertex colour slot: the packed bytes as the GUI vertex holds them (A, R, G, B), and the
// 12 bytes behind them, cleared.
struct GuiVertexColorSlot {
    std::uint8_t color[4];
    std::uint8_t cleared[12];
};
// Each channel of colour (R, G, B, A on the 0..255 scale) clamped to 0..255 and truncated; a
// NaN channel gives 0.
void packVertexColor(GuiVertexColorSlot* out, const float colour[4]);
// The four vertex colour bytes (A, R, G, B) of a colour as packVertexColor packs it.
void packVertexColorBytes(std::uint8_t out[4], const float colour[4]);

// Null for a null object or one that is not a component or not a label (the glyph-font
// label's twin is with it).
GuiLabel* asLabel(GuiActionObject* object);

}  // namespace vireo::gui::util
