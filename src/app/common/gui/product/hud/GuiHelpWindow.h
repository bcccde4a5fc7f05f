// The help window "#HelpWindow": a one-line help bar with its title ("$btl_help") and the
// focused screen's help text in a marquee that scrolls a text too wide for it. It shows the
// help texts outside the main menu (inside, the main menu's own help line takes them); it
// opens when a text is set and closes 100 ms after the text is cleared. The GUI keeps one for
// the whole run, built from resource 19 ("gr_btlparts01"). Main thread, under the GUI lock.
#pragma once
#include <app/common/gui/product/hud/GuiResidentScreen.h>
#include <app/common/gui/text/GuiString.h>

#include <cstddef>
#include <cstdint>

namespace vireo::gui {

class GuiActionObject;
class GuiLabel;
class GuiMarquee;

class GuiHelpWindow : public GuiResidentScreen {
public:
    static constexpr std::uint32_t kDrawLayer = 8;
    static constexpr std::size_t kIdSize = 16;  // 15 characters and the terminator
    static constexpr float kHideDelay = 100.0f;
    static constexpr float kScrollWait = 2000.0f;
    static constexpr std::int32_t kBarPart = 60, kLeftDecoration = 61, kTitleHolder = 66, kTextField = 67,
                                  kRightDecoration = 71, kTitlePart = 795;
    static constexpr std::int32_t kTitleWidth = 54;  // a wider title pushes its decorations apart

    // Built closed; a null provider gives the window without its bar.
    explicit GuiHelpWindow(GuiResourceProvider* provider);
    ~GuiHelpWindow() override;

    // 1: the narrow layout, and texts show while the player has help texts switched off.
    void setMode(std::int32_t mode) { mode_ = mode; }
    std::int32_t getMode() const { return mode_; }
    // One text id (cut to 15 characters); the same one again does nothing.
    void setText(const char* textId);
    // A text id whose placeholder is filled with the parameter's text (both cut to 15).
    void setTextWithParameter(const char* textId, const char* parameterId);
    // The shown text id and its parameter ("" none).
    const char* text() const { return shown_; }
    const char* secondText() const { return second_; }

    void setBigFont(bool big);
    bool bigFont() const { return bigFont_; }
    bool hideTimerRunning() const { return hiding_; }
    float hideElapsed() const { return hideElapsed_; }
    bool layoutAdjusted() const { return layoutAdjusted_; }

    GuiActionObject* bar() const { return bar_; }
    GuiLabel* titleLabel() const { return title_; }
    GuiMarquee* marquee() const { return marquee_; }

    void update(float ms) override;
    void open(bool immediate, bool withInput) override;
    // Kind 0: the big-font option changed to value.
    void onManagerNotify(std::int32_t kind, std::int32_t value, std::int32_t spare) override;

    // The width the text field had at its last layout (972 before any).
    static std::int32_t rememberedWidth();

private:
    void showText(const char* text);
    void adjustTitle();
    void layoutWidth();
    void setMarqueeOption();

    GuiActionObject* bar_ = nullptr;
    GuiLabel* title_ = nullptr;
    GuiMarquee* marquee_ = nullptr;
    GuiString titleText_;
    bool bigFont_ = false;
    std::int32_t mode_ = 0;
    bool hiding_ = false;
    float hideElapsed_ = 0.0f;
    char shown_[kIdSize] = {};
    char second_[kIdSize] = {};
    bool layoutAdjusted_ = false;
};

}  // namespace vireo::gui
