// A window of a long text that scrolls line by line: a box of a width and height holding one
// text label in the GUI manager's first font, its text moved up by whole lines (never past
// the first line). A component: its screen places, shows and hides it.
//
// Its line-by-line rows: the lines of the text (Line) in two lists, those scrolled above the
// view and the view's own (shown, or still waiting to be shown); once every line has been
// shown the window is in scroll mode and its owner steps the view one line at a time, a step
// at most every 250 ms (half of a step's 500 ms glide). The GUI's thread only; nothing locks.
#pragma once
#include <app/common/gui/GuiMemoryAllocator.h>
#include <app/common/gui/component/GuiComponent.h>
#include <util/lib_gf/GfList.h>

#include <cstdint>

namespace vireo::gui {

class GuiPrimitiveText;
class GuiTextLabel;

class GuiBriefingWindow : public GuiFrame {
public:
    static constexpr float kLineHeight = 28.0f;
    // A step's glide, and the least time between two steps.
    static constexpr float kScrollStepMs = 500.0f;
    static constexpr float kScrollRepeatMs = 250.0f;

    // One line of the text, from the GUI heap: a zero-terminated copy of its bytes in a block
    // of the GUI heap (the shared empty text when no block could be had; never null), the
    // primitive that draws it (null while not shown) and its row from the window's top.
    struct Line : public Gf::GfListNode, public GuiObject {
        // An end before the start is an empty range.
        Line(const char* start, const char* end, std::int32_t row);
        ~Line();
        Line(const Line&) = delete;
        Line& operator=(const Line&) = delete;
        char* text = nullptr;
        GuiPrimitiveText* textPrimitive = nullptr;
        std::int32_t row = 0;
    };

    GuiBriefingWindow(std::int32_t width, std::int32_t height);
    ~GuiBriefingWindow() override;

    // One line up or down in scroll mode (nothing otherwise, at either end, or within 250 ms of
    // the last step): the glide starts from where the view is and the step time restarts.
    // scrollDown answers the first visible line's index, changed or not.
    void scrollUp();
    std::int32_t scrollDown();
    // The shown lines move up a row (the walk stops at the first line not shown yet) and the
    // line timer is reloaded.
    void advanceLineRows();
    // The update's share of a step: its time runs on, up to the whole glide.
    void advanceScrollStep(float ms);

    // The rows' state (the window's update and drawing read and write it).
    Gf::GfList viewLines;   // Line: the first visible line and every one after it
    Gf::GfList aboveLines;  // Line: those scrolled above the view, in text order
    std::int32_t visibleLineCount = 0;
    std::int32_t firstVisibleLine = 0;
    float lineTimerMs = 0.0f;
    float lineIntervalMs = 0.0f;
    float linePitch = kLineHeight;
    float scrollStartOffset = 0.0f;
    float scrollCurrentOffset = 0.0f;
    float scrollTargetOffset = 0.0f;
    // No step runs at first: the first step may start at once.
    float scrollStepTimeMs = kScrollStepMs;
    bool scrollMode = false;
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
