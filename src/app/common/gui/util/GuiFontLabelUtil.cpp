/*
 * Converts packed half-range colours to full bytes, and sets or finds glyph-font labels with null
 * allowed at each step.
 */
#include <app/common/gui/util/GuiFontLabelUtil.h>

#include <app/common/gui/component/GuiFontLabel.h>
#include <app/common/gui/text/GuiString.h>

namespace vireo::gui {

namespace util {

void expandHalfColor(std::uint32_t packed, std::uint8_t out[4]) {
    // 64 becomes 127 and 128 becomes 255. Without the test, 129 would give 256, which wraps to 0
    // in a byte.
    auto channel = [](std::uint32_t c) { return std::uint8_t(c > 128 ? 255 : c * 255 / 128); };
    out[0] = channel((packed >> 16) & 0xFF);
    out[1] = channel((packed >> 8) & 0xFF);
    out[2] = channel(packed & 0xFF);
    out[3] = std::uint8_t(packed >> 24);
}

void setFontLabelText(GuiFontLabel* label, const char* text) {
    if (label == nullptr) return;
    if (text != nullptr && text[0] == '$') {
        GuiString resolved;
        resolved.set(text);
        label->setText(resolved.text());
        return;
    }
    label->setText(text);
}

GuiFontLabel* asFontLabel(GuiActionObject* object) {
    GuiComponent* component = object ? object->asComponent() : nullptr;
    return component ? component->asFontLabel() : nullptr;
}

}  // namespace util

}  // namespace vireo::gui
