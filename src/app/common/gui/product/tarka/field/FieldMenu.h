// The field menu "#FieldMenu": the screen the field shows while the player walks. It owns the
// field clock: made once the clock is unlocked (menu bit 18), opened and closed with the menu,
// placed beside the navigation map (or above the screen without one) and moved by scripts
// through its modes. Under the GUI manager's lock.
#pragma once
#include <app/common/gui/product/hud/GuiFieldHud.h>

#include <cstdint>

namespace vireo::gui::tarka::field {

class ClockMenu;

class FieldMenu : public GuiHudScreen {
public:
    static constexpr std::int32_t kClockModeCount = 3;
    // The menu bit that unlocks the clock of the field, the main menu and the pause menu.
    static constexpr std::int32_t kClockUnlockBit = 18;

    FieldMenu();
    ~FieldMenu() override;
    // Builds the root and the clock (when unlocked), created closed. True once built.
    bool setUp();
    void open(bool immediate, bool withInput) override;
    void close(bool immediate) override;

    // Makes the clock when it is unlocked and there is none.
    void createClock();
    ClockMenu* getClockMenu();
    std::int32_t clockId() const { return clockId_; }
    // Modes 0-2: the clock keeps its mode to come back to and slides to the new one; another
    // is reported and ignored.
    void setClockMode(std::int32_t mode);
    // The clock's place mode (0 without a clock).
    std::int32_t getClockMode();
    static bool isClockUnlocked();

private:
    std::int32_t clockId_ = -1;
};

}  // namespace vireo::gui::tarka::field
