// The tutorial frame "#BtlTFrame" that tutorials draw around a rectangle of another screen: the
// whole tutorial resource ("gr_tutorial") with its first part's first child and its last part
// stretched to the rectangle, looping. No input; active in the frame it is opened; the GUI
// manager makes it (showTutorialFrame) and it destroys itself once closed.
#pragma once
#include <app/common/gui/core/GuiProduct.h>

#include <cstdint>

namespace vireo::gui {

class GuiTutorialFrame : public GuiProduct {
public:
    GuiTutorialFrame(std::int32_t width, std::int32_t height);
    // The tree from the provider set before (a plain frame without one), sized, closed.
    void build(std::int32_t width, std::int32_t height);
    void setFrameSize(std::int32_t width, std::int32_t height);
    std::int32_t width() const { return width_; }
    std::int32_t height() const { return height_; }
    void updateOpening(float ms) override;

private:
    std::int32_t width_;
    std::int32_t height_;
};

}  // namespace vireo::gui
