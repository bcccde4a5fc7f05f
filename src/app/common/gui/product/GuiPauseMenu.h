// The pause menu "#PAUSEMENU" that the pause choice stands over: until its own screen logic
// comes it is an empty tree the pause shows, hides and closes. It runs while the game is
// paused (the pause is its reason to exist) and takes no focus from the choice window.
#pragma once
#include <app/common/gui/GuiProduct.h>
#include <app/common/gui/component/GuiComponent.h>

namespace vireo::gui {

class GuiPauseMenu : public GuiProduct {
public:
    GuiPauseMenu() : GuiProduct("#PAUSEMENU") {
        setRoot(new GuiFrame());
        setFlags(kFlagKeepsRunning, true);
        setFlags(kFlagFocusable, false);
    }
    ~GuiPauseMenu() override = default;

    GuiProduct* getAccessor(std::int32_t slot) override { return slot == kAccessPauseMenu ? this : nullptr; }
};

}  // namespace vireo::gui
