// The field menu: the screen the field shows while the player walks, under which the HP and
// gauge window and the clock sit. It keeps its clock mode; its parts, the clock menu and
// drawing are not built yet.
#pragma once
#include <app/common/gui/product/GuiFieldHud.h>

#include <cstdint>

namespace vireo::gui::tarka::field {

class FieldMenu : public GuiHudScreen {
public:
    static constexpr std::int32_t kClockModeCount = 3;
    FieldMenu() : GuiHudScreen("#FieldMenu") {}
    // Whether the menu was built.
    bool setUp() { return true; }
    // Modes 0-2; another is reported and ignored.
    void setClockMode(std::int32_t mode);
    std::int32_t getClockMode() const { return clockMode_; }

private:
    std::int32_t clockMode_ = 0;
};

}  // namespace vireo::gui::tarka::field
