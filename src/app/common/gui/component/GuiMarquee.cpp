#include <app/common/gui/component/GuiMarquee.h>

#include <app/common/gui/GuiFont.h>

#include <cstdio>

namespace vireo::gui {

void GuiMarquee::setText(const char* text) {
    std::snprintf(text_, sizeof text_, "%s", text ? text : "");
    textId = text_;
    stopScroll();
    flags |= kObjectDirty;
}

std::int32_t GuiMarquee::measureText() const {
    const GuiFont* font = labelFont();
    return font && text_[0] ? GuiFont::textWidth(*font, 0, text_, false, 0) : 0;
}

void GuiMarquee::startScroll(float wait, float speed) {
    scrollState_ = 1;
    scrollTime_ = 0.0f;
    scrollWait_ = wait;
    scrollSpeed_ = speed;
}

void GuiMarquee::stopScroll() {
    scrollState_ = 0;
    scrollTime_ = 0.0f;
    position = home_;
    flags |= kObjectDirty;
}

float GuiMarquee::scrollOffset() const {
    if (scrollState_ == 0 || scrollTime_ <= scrollWait_) return 0.0f;
    return (scrollTime_ - scrollWait_) * kPixelsPerMs;
}

void GuiMarquee::setHome(const Vector& home) {
    home_ = home;
    position = home;
    flags |= kObjectDirty;
}

void GuiMarquee::update(float ms) {
    if (scrollState_ != 0) {
        scrollTime_ += ms;
        // Round again from home once the whole text has gone past the box's left edge.
        if (scrollOffset() > float(measureText()) * scaleX) scrollTime_ = 0.0f;
        position = home_;
        position.x -= scrollOffset();
        flags |= kObjectDirty;
    }
    GuiTextLabel::update(ms);
}

}  // namespace vireo::gui
