// A scroll bar (two arrows, a track and a thumb over `total` units of which `page` show) and
// a scroll box: a sunken frame, a clipping viewport over a large content container, and two
// bars that appear only when the content does not fit; the wheel scrolls it vertically.
#pragma once
#include <kiva/util/chervil/Component.h>

namespace Varn::Kiva::Util::Chervil {

class ScrollBar : public Component {
public:
    explicit ScrollBar(bool isVertical = false) : vertical(isVertical ? 1 : 0) {}

    // Takes the capture (remembering the one it replaces) but answers false, so the press
    // goes on to what lies below.
    bool OnLeftButtonDown(std::int32_t x, std::int32_t y) override;
    // Gives the capture back to the one it replaced.
    bool OnLeftButtonUp(std::int32_t x, std::int32_t y) override;
    bool OnMouseMove(std::int32_t x, std::int32_t y) override;
    void Draw(std::int32_t x, std::int32_t y, std::int32_t clipX, std::int32_t clipY, std::int32_t clipWidth,
              std::int32_t clipHeight) override;
    // position into 0..total - page, the upper limit first (a page above the total gives 0).
    void ClampPosition();

    std::int32_t vertical;  // 0: horizontal, the thickness is the height
    std::int32_t total = 1;  // a total below 1 is drawn and pressed as 1
    std::int32_t lineStep = 1;
    std::int32_t page = 1;
    std::int32_t position = 0;
    bool draggingThumb = false;
    std::int32_t grabOffset = 0;
    bool firstArrowPressed = false, secondArrowPressed = false;
    Component* savedCapture = nullptr;  // not owned
};

class ScrollBox : public Container {
public:
    // 100 x 100; children frame, viewport, hBar, vBar.
    ScrollBox();

    // Sizes the frame and the viewport, shows the bars the content needs and scrolls the
    // content by their positions.
    void UpdateLayout();
    void Update() override;
    // Inside the box the wheel is always consumed; it scrolls only with the vertical bar.
    bool OnMouseWheel(std::int32_t x, std::int32_t y, std::int32_t delta) override;

    ScrollBar hBar{false};
    ScrollBar vBar{true};
    Frame frame;
    Container viewport;
    Container content;  // users' components go here
};

}  // namespace Varn::Kiva::Util::Chervil
