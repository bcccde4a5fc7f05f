/*
 * Scales and packs colours for GUI vertices and narrows an action object to a label. Colours
 * travel as R, G, B, A floats on a 0 to 255 scale and are reordered to A, R, G, B bytes when
 * packed.
 */
#include <app/common/gui/util/GuiColorUtil.h>

#include <app/common/gui/component/GuiComponent.h>

#include <cmath>
#include <cstring>

namespace vireo::gui::util {

// Factors of 1 with packed 0xFF804020 give 128, 64, 32, 255.
void modulateColor(float out[4], std::uint32_t packed, const float colour[4]) {
    out[0] = colour[0] * float((packed >> 16) & 0xFF);
    out[1] = colour[1] * float((packed >> 8) & 0xFF);
    out[2] = colour[2] * float(packed & 0xFF);
    out[3] = colour[3] * float(packed >> 24);
}

void packVertexColorBytes(std::uint8_t out[4], const float colour[4]) {
    auto channel = [](float v) {
        // Tested before the cast, because converting a NaN or an out-of-range float to a byte is
        // undefined in C++.
        if (std::isnan(v) || v <= 0.0f) return std::uint8_t(0);
        return v >= 255.0f ? std::uint8_t(255) : std::uint8_t(v);
    };
    out[0] = channel(colour[3]);
    out[1] = channel(colour[0]);
    out[2] = channel(colour[1]);
    out[3] = channel(colour[2]);
}

void packVertexColor(GuiVertexColorSlot* out, const float colour[4]) {
    if (out == nullptr) return;
    packVertexColorBytes(out->color, colour);
    std::memset(out->cleared, 0, sizeof out->cleared);
}

GuiLabel* asLabel(GuiActionObject* object) {
    GuiComponent* component = object ? object->asComponent() : nullptr;
    return component ? component->asLabel() : nullptr;
}

}  // namespace vireo::gui::util
