// A one-line text that scrolls sideways once it is wider than its box. Least form, as the
// help window needs it: its text (copied), its box, the big-font flag and the scroll's state,
// time and wait. While it scrolls, the text moves left from where the marquee stands (its
// home) at a steady pace once the wait has passed, and starts again at home once the whole
// text has gone by.
#pragma once
#include <app/common/gui/component/GuiComponent.h>

#include <cstdint>

namespace vireo::gui {

class GuiMarquee : public GuiTextLabel {
public:
    static constexpr std::size_t kTextSize = 256;
    static constexpr float kPixelsPerMs = 0.06f;

    // Copied, cut to kTextSize - 1 bytes; null is the empty text. Stops a running scroll.
    void setText(const char* text);
    const char* getText() const { return text_; }
    // The text's width in the marquee's font, unscaled.
    std::int32_t measureText() const;
    // The speed argument is kept; 0 is the steady pace above.
    void startScroll(float wait, float speed);
    void stopScroll();
    bool isScrolling() const { return scrollState_ != 0; }
    float scrollTime() const { return scrollTime_; }
    float scrollWait() const { return scrollWait_; }
    float scrollSpeed() const { return scrollSpeed_; }
    // How far left of home the text stands now.
    float scrollOffset() const;
    // Where the marquee stands when it does not scroll; also its position now.
    void setHome(const Vector& home);
    const Vector& home() const { return home_; }

    void update(float ms) override;

    bool bigFont = false;
    std::int32_t option = 0;  // 1 for Japanese, 2 for the other languages

private:
    char text_[kTextSize] = {};
    std::int32_t scrollState_ = 0;
    float scrollTime_ = 0.0f;
    float scrollWait_ = 0.0f;
    float scrollSpeed_ = 0.0f;
    Vector home_{0.0f, 0.0f, 0.0f, 1.0f};
};

}  // namespace vireo::gui
