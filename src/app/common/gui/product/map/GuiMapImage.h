// A map picture as the map screens keep it for the map image rectangle: its quad size, blend
// mode, map layer, colour, the region of the map texture and the reveal bits of its nine rows
// (two bits a column, nine columns). The map's layer switches go with it: a mask of hidden
// layers (bit 3 the pictures whose red is 255, bit 4 the others, bits 0-2 the colour channels)
// and the reveal-all switch. The navigation and world maps draw no map pictures yet: nothing
// sets the switches, so the mask stays 0 and reveal-all off. Main thread.
#pragma once
#include <cstdint>

namespace vireo::gui {

struct GuiMapImage {
    float width = 0.0f, height = 0.0f;
    std::int32_t blendMode = 1;
    std::int32_t layer = 1;
    std::int32_t red = 255, green = 255, blue = 255, alpha = 255;
    float texel[4] = {0.0f, 0.0f, 0.0f, 0.0f};  // x, y, width, height in the map texture
    std::uint32_t revealedRows[9] = {};
};

namespace mapimage {
constexpr std::uint32_t kHideRedPictures = 1u << 3;
constexpr std::uint32_t kHideOtherPictures = 1u << 4;
std::uint32_t hiddenLayerMask();
void setHiddenLayerMask(std::uint32_t mask);
bool isRevealAll();
void setRevealAll(bool on);
}  // namespace mapimage

}  // namespace vireo::gui
