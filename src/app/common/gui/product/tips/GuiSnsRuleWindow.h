// The rules and licence window: a text of up to nine pages laid out at 640 pixels, shown 15
// lines at a time. In rules mode (1) the player must scroll to the end before decide accepts
// the rules, which sets the program-wide accepted flag (0 from the moment a rules window is
// built); in licence mode (0) decide and cancel both just close (sound 83). Up and down move
// a line, left and right a page (sound 5 when the view moved); the button guide gains
// "$m_fltu_btn_00" once the end is reached. The guide goes to the main menu's header line
// while a main menu lives, else to a label of its own. The end is reached when the scroll
// position (the scroll bar beside the list, which follows the view once a frame) shows the
// last line within the 15 and one. The view eases to a new top line over a quarter second
// (the moves already count from the new top). Over "gr_mainmenu" it stands on the menus'
// background with its titled frame and the guide's plate; without that resource the list,
// the scroll bar and the guide still work.
#pragma once
#include <app/common/gui/core/GuiProduct.h>
#include <app/common/gui/text/GuiString.h>
#include <app/common/gui/util/GuiTextFormat.h>

#include <cstdint>

namespace vireo::gui {

class GuiTextLabel;
class GuiMainScrollBar;
class GuiActionObject;

// The window's lines: each a stand-alone GUI text (colour and the 0x02 state closed and
// reopened), from the nine pages of a text id; content kind 0 rules, 1 licence, 2 the rules
// of area 1.
class GuiSnsRuleListImpl {
public:
    static constexpr std::int32_t kPageCount = 9, kLineWidth = 640;
    GuiSnsRuleListImpl() = default;
    ~GuiSnsRuleListImpl() { clear(); }
    GuiSnsRuleListImpl(const GuiSnsRuleListImpl&) = delete;
    GuiSnsRuleListImpl& operator=(const GuiSnsRuleListImpl&) = delete;
    void build(std::int32_t contentKind);
    void clear();
    std::int32_t lineCount() const { return count_; }
    // The line's text; the empty text past the end.
    const char* line(std::int32_t index) const;

private:
    GuiString* lines_ = nullptr;
    std::int32_t count_ = 0;
};

class GuiSnsRuleWindow : public GuiProduct, private GuiProduct::HidListener {
public:
    static constexpr std::int32_t kVisibleLines = 15, kCellCount = 16, kLinePitch = 23;
    static constexpr float kScrollMs = 250.0f;
    // Parts of "gr_mainmenu": the background, the frame with its fading row and title label,
    // and the guide's plate.
    static constexpr std::int32_t kBackgroundPart = 927, kFramePart = 1264, kFrameRowPart = 1270;
    static constexpr std::int32_t kTitlePart = 1281, kGuidePlatePart = 948;
    // mode 1 rules, 0 licence.
    explicit GuiSnsRuleWindow(std::int32_t mode);
    ~GuiSnsRuleWindow() override;

    void update(float ms) override;
    void open(bool immediate, bool withInput) override;
    void activate() override;
    void deactivate() override;
    void onRefreshKeyGuide() override;

    std::int32_t value() const { return mode_; }
    bool endReached() const { return endReached_; }
    bool isEndReached() const;
    std::int32_t topLine() const { return top_; }
    std::int32_t cursorLine() const { return cursor_; }
    std::int32_t scrollPosition() const { return scrollPosition_; }
    // Where the view stands in lines while it eases to the top line (the top line once there).
    float shownTop() const { return shownTop_; }
    GuiActionObject* framePart() const { return frame_; }
    GuiActionObject* list() const { return list_; }
    const GuiSnsRuleListImpl& lines() const { return lines_; }
    const char* keyGuideText() const { return keyGuide_.text(); }
    const char* titleText() const { return title_; }
    GuiMainScrollBar* scrollBar() const { return scrollBar_; }
    GuiTextLabel* cell(std::int32_t index) const { return index >= 0 && index < kCellCount ? cells_[index] : nullptr; }

    void onDecide();
    void onCancel();
    void lineUp();
    void lineDown();
    void pageUp();
    void pageDown();

    // The accepted flag: 0 from the construction of a rules window, 1 once one accepted.
    static std::int32_t ruleConfirmed;

private:
    void onInput(std::uint32_t hidId, GuiProduct* product) override;
    void setKeyGuideText(const char* text);
    // Puts the cursor on the bottom visible row; false when the end is already visible.
    bool toBottomRow();
    void testEnd();
    void showLines();
    // A move to a new top line starts the view's easing from where it stands.
    void scrollTo();
    void stepScroll(float ms);

    std::int32_t mode_;
    bool endReached_ = false;
    GuiSnsRuleListImpl lines_;
    std::int32_t top_ = 0, cursor_ = 0;
    std::int32_t scrollPosition_ = 0;
    const char* title_ = "";
    GuiTextBuffer keyGuide_;
    GuiTextLabel* guide_ = nullptr;
    GuiMainScrollBar* scrollBar_ = nullptr;  // a child, owned by the tree
    GuiTextLabel* cells_[kCellCount] = {};
    GuiActionObject* frame_ = nullptr;  // the tree's, null without "gr_mainmenu"
    GuiActionObject* list_ = nullptr;   // the tree's
    float shownTop_ = 0.0f, scrollFrom_ = 0.0f, scrollElapsed_ = kScrollMs, thumbAt_ = 0.0f;
    std::uint8_t seenState_ = kConstructed;
};

// Whether the player accepted the rules in the last rules window.
std::int32_t isSnsRuleAccepted();

}  // namespace vireo::gui
