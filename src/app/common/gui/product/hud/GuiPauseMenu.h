// The pause screen's frame "#GuiPauseMenu" (the manager renames it "#PAUSEMENU" and builds
// its banner from "gr_pause"): drawn in front on layer 2, running while the game is paused
// and gone once closed. It counts itself in the GUI manager while it exists. GUI lock.
#pragma once
#include <app/common/gui/core/GuiProduct.h>

namespace vireo::gui {

class GuiPauseMenu : public GuiProduct {
public:
    GuiPauseMenu();
    ~GuiPauseMenu() override;

    GuiProduct* getAccessor(std::int32_t slot) override { return slot == kAccessPauseMenu ? this : nullptr; }
    void updateOpening(float ms) override;
};

}  // namespace vireo::gui
