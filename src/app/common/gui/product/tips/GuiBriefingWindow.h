// A text box that types a long text out line by line, like a teleprompter: a new line comes in
// at the bottom every line interval, revealed character by character, while the earlier lines
// slide up and fade towards the top. Once everything is typed the box is in review mode and
// its owner scrolls the whole text a line at a time. The fixed layout types a text that fits
// the box in place. Two markers of "gr_btlparts01" (parts 1006 above, 1007 below) tell that
// the text goes on. A component: its screen places, shows and hides it and sets its options.
#pragma once
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/text/GuiString.h>

#include <cstddef>
#include <cstdint>

namespace vireo::gui {

class GuiPrimitiveText;

// One laid-out line: its own copy of the text (GUI heap), the primitive while shown, its row.
struct BriefingLine {
    BriefingLine(const char* text, std::size_t length, std::int32_t row);
    ~BriefingLine();
    BriefingLine(const BriefingLine&) = delete;
    BriefingLine& operator=(const BriefingLine&) = delete;
    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* block) noexcept;

    BriefingLine* next = nullptr;
    BriefingLine* previous = nullptr;
    char* text = nullptr;
    GuiPrimitiveText* primitive = nullptr;
    std::int32_t row = 0;
    std::int32_t width = 0;  // pixels, as measured when the text was cut
};

struct BriefingLineList {
    BriefingLine* first = nullptr;
    BriefingLine* last = nullptr;
    std::int32_t count = 0;
    void pushBack(BriefingLine* line);
    void pushFront(BriefingLine* line);
    BriefingLine* popFront();
    BriefingLine* popBack();
    BriefingLine* at(std::int32_t index) const;
};

class GuiBriefingWindow : public GuiComponent {
public:
    static constexpr std::int32_t kTopMarkerPart = 1006, kBottomMarkerPart = 1007;
    static constexpr float kStartDelayMs = 833.33f, kDefaultIntervalMs = 2000.0f;
    static constexpr float kReviewScrollMs = 500.0f;

    GuiBriefingWindow(std::int32_t width, std::int32_t height);
    ~GuiBriefingWindow() override;

    // A "$" text id or a literal (null is empty): laid out and typed from the first line.
    void setText(const char* text);
    const char* text() const;
    void setLargeFont(bool on);
    // Enters review mode early once the box is at least three quarters full.
    void finishTyping();
    void enterReview();
    // Review mode: a line up or down once the last scroll is at least half done.
    void scrollUp();
    void scrollDown();
    void advanceRows();
    void showMarker(GuiActionObject* marker);

    void update(float ms) override;
    void draw(int layer) override;

    void setVisible(bool on) { setHidden(!on); }
    bool visible() const { return (flags & kObjectHidden) == 0; }
    std::int32_t width() const { return width_; }
    std::int32_t height() const { return height_; }
    std::int32_t visibleRows() const { return rows_; }
    float lineHeight() const { return lineHeight_; }
    float lineInterval() const { return interval_; }
    float lineTimer() const { return lineTimer_; }
    float startDelay() const { return startDelay_; }
    std::int32_t charactersPerLine() const { return charactersPerLine_; }
    bool inReview() const { return review_; }
    std::int32_t reviewIndex() const { return reviewIndex_; }
    float reviewOffset() const { return current_; }
    float reviewProgress() const { return progress_; }
    // Lines from the start of the running list that are shown.
    std::int32_t shownCount() const;
    const BriefingLineList& runningLines() const { return running_; }
    const BriefingLineList& aboveLines() const { return above_; }
    const BriefingLineList& fixedLines() const { return fixed_; }
    GuiComponent* content() const { return content_; }
    GuiActionObject* topMarker() const { return top_; }
    GuiActionObject* bottomMarker() const { return bottom_; }

    // Options the owner sets directly.
    std::int32_t paused = 0;
    std::int32_t fastForward = 0;  // taken by the next update
    std::int32_t keepRunning = 0;  // types on while the game is paused
    std::int32_t fixedLayout = 0;
    std::uint32_t textColour = 0xFFFFFFFFu;  // 0xAARRGGBB
    std::uint32_t secondColour = 0xFFFFFFFFu;

private:
    void freeLines();
    void layOut();
    void typingUpdate(float ms);
    void fixedUpdate(float ms);
    void reviewUpdate(float ms);
    void showLine(BriefingLine* line, float y, bool reveal);
    void dropPrimitive(BriefingLine* line);
    void colourLine(BriefingLine* line, float factor);
    void playOut(GuiActionObject* marker);
    void updateMarker(GuiActionObject* marker);
    bool lastShownRevealed(const BriefingLineList& list) const;

    GuiComponent* content_ = nullptr;
    GuiActionObject* top_ = nullptr;
    GuiActionObject* bottom_ = nullptr;
    BriefingLineList running_, above_, fixed_;
    GuiString text_;
    bool hasText_ = false;
    std::int32_t width_;
    std::int32_t height_;
    std::int32_t rows_ = 0;
    std::int32_t charactersPerLine_ = 0;
    float lineHeight_ = 26.0f;
    bool largeFont_ = false;
    float lineTimer_ = 0.0f;
    float interval_ = kDefaultIntervalMs;
    float startDelay_ = kStartDelayMs;
    bool review_ = false;
    std::int32_t reviewIndex_ = 0;
    float start_ = 0.0f, current_ = 0.0f, target_ = 0.0f;
    float progress_ = kReviewScrollMs;
};

}  // namespace vireo::gui
