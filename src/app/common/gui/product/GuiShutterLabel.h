// The shutter label of the navigation map's icon layer: a text in two nine-grid frames, the
// inner one taking the text with a margin, the outer one around both; the frames are sized
// from the text's width and lines.
#pragma once
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/component/GuiPrimitiveNineGrid.h>

#include <cstdint>

namespace vireo::gui {

class GuiWorldMapLabel;

// A frame of the shutter label: drawn only by its label, never as a child of another tree.
class GuiShutterNineGrid : public GuiPrimitiveNineGrid {};

class GuiShutterLabel : public GuiComponent {
public:
    struct FrameSizes {
        std::int32_t innerWidth, innerHeight, outerWidth, outerHeight;
    };
    // A text width w of n lines (1 for 0) at font height h: the line step is 42 at height
    // 28, else h + 8; the inner frame is (w + 16) x (n step + 14), the outer (w + 20) x
    // (n step + 20).
    static FrameSizes frameSizes(std::int32_t textWidth, std::int32_t lines, std::int32_t fontHeight);

    GuiShutterLabel();
    void setText(const char* text);
    // Sizes the frames from the text as laid out in its font.
    void layout();
    GuiShutterNineGrid& innerFrame() { return inner_; }
    GuiShutterNineGrid& outerFrame() { return outer_; }
    GuiWorldMapLabel* textLabel() const { return text_; }

private:
    GuiWorldMapLabel* text_ = nullptr;
    GuiShutterNineGrid inner_, outer_;
};

}  // namespace vireo::gui
