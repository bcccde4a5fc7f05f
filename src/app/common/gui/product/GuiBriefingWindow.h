// A window of a long text that scrolls line by line: a box of a width and height holding one
// text label in the GUI manager's first font, its text moved up by whole lines (never past
// the first line). A component: its screen places, shows and hides it.
#pragma once
#include <app/common/gui/component/GuiComponent.h>

#include <cstdint>

namespace vireo::gui {

class GuiTextLabel;

class GuiBriefingWindow : public GuiFrame {
public:
    static constexpr float kLineHeight = 28.0f;

    GuiBriefingWindow(std::int32_t width, std::int32_t height);
    // A "$" text id or a literal; null is empty. The scroll goes back to the first line.
    void setText(const char* text);
    const char* text() const;
    // One line down (positive) or up (negative).
    void scroll(std::int32_t direction);
    std::int32_t scrollLine() const { return line_; }
    // Lines of the text laid out at the window's width, and whether a scroll either way would
    // move it (the last line stays in the window).
    std::int32_t lineCount();
    bool canScrollDown();
    bool canScrollUp() const { return line_ > 0; }
    // The text shows whole at once: finishing its reveal or advancing it marks it read.
    void finishReveal() { revealed_ = true; }
    void advance() { revealed_ = true; }
    bool revealed() const { return revealed_; }
    void setVisible(bool on);
    bool visible() const { return (flags & kObjectHidden) == 0; }
    GuiTextLabel* label() const { return label_; }
    std::int32_t width() const { return width_; }
    std::int32_t height() const { return height_; }

private:
    void placeLabel();

    GuiTextLabel* label_ = nullptr;
    std::int32_t width_;
    std::int32_t height_;
    std::int32_t line_ = 0;
    std::int32_t lines_ = -1;  // -1: not counted since the text changed
    bool revealed_ = false;
};

}  // namespace vireo::gui
