// A place name written on the navigation map's icon layer: a text in the GUI manager's
// default font drawn 12 pixels right of and 10 above its point. The map keeps 32 of them for
// the world map to fill while it holds the layer.
#pragma once
#include <app/common/gui/component/GuiComponent.h>

#include <cstdint>

namespace vireo::gui {

class GuiWorldMapLabel;

class GuiPlaceLabel : public GuiComponent {
public:
    static constexpr float kTextX = 12.0f, kTextY = -10.0f;
    GuiPlaceLabel();
    // A "$" text id or a literal (copied); null or "" empties the label. Texts longer than
    // 127 bytes are cut.
    void setText(const char* text);
    // The text as given (the id, not what it reads in the language).
    const char* text() const { return given_; }
    // The anchor bits of the place the label names (0..15).
    std::int32_t anchor = 0;
    GuiWorldMapLabel* textLabel() const { return text_; }

private:
    GuiWorldMapLabel* text_ = nullptr;
    char given_[128] = {};
};

}  // namespace vireo::gui
