// The battle result screen: until its own screen logic comes it is an empty tree that the
// manager's result sequence opens and waits on until it has closed.
#pragma once
#include <app/common/gui/GuiProduct.h>
#include <app/common/gui/component/GuiComponent.h>

namespace vireo::gui {

class GuiBattleResult : public GuiProduct {
public:
    // An empty frame for a root, so that opening and closing run their states.
    GuiBattleResult() : GuiProduct("#BattleResult") { setRoot(new GuiFrame()); }
    ~GuiBattleResult() override = default;

    GuiProduct* getAccessor(std::int32_t slot) override { return slot == kAccessBattleResult ? this : nullptr; }
};

}  // namespace vireo::gui
