// The strip of category tabs at the top of the main-menu list screens: up to seven tab parts
// of "gr_mainmenu", two captions and two shoulder-button glyph labels. The screen owns the
// current index and calls refresh after changing it: the current tab flashes, the others
// grey. Type 0 keeps tabs 2-6 (five categories), type 1 tabs 0 and 1 (hidden, with the button
// labels, while main-menu entry 22 is locked), type 2 its own strip of seven. GUI thread.
#pragma once
#include <app/common/gui/component/GuiComponent.h>

#include <cstdint>

namespace vireo::gui {

class GuiFontLabel;

class TabPage : public GuiComponent {
public:
    static constexpr std::int32_t kTabs = 7;
    static constexpr std::int32_t kUnlockEntry = 22;
    static constexpr std::uint32_t kActionFlash = 58;

    // Without the strip part the tab page stays empty (no children, no tabs).
    explicit TabPage(std::int32_t type);
    // Wraps current at both ends, then lights the current tab and greys the others.
    void refresh();
    // Types 0 and 2: -1, 0, 1, 3, 2 for index 0-4 (else -1); type 1: current.
    std::int32_t getCategory(std::int32_t index) const;
    // The first tab whose category is the value becomes current and the tabs are refreshed;
    // nothing changes when no tab has it.
    void selectByValue(std::int32_t value);

    std::int32_t type = 0;
    GuiActionObject* tabs[kTabs] = {};
    GuiFontLabel* leftCaption = nullptr;
    GuiFontLabel* rightCaption = nullptr;
    std::int32_t current = 0;
    std::int32_t count = 0;
};

}  // namespace vireo::gui
