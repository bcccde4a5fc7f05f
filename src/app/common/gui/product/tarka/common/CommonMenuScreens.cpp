#include <app/common/gui/product/tarka/common/CommonMenuScreens.h>

#include <app/common/gui/product/GuiMainMenu.h>
#include <app/common/gui/product/GuiMainMenuScreens.h>
#include <app/common/gui/product/tarka/common/BattleItemMenu.h>

namespace vireo::gui::tarka::common {

GuiProduct* createFieldSnsMenu(GuiMainMenu*, std::int32_t) { return absentMenuScreen("FieldSnsMenu"); }
GuiProduct* createBattleItemMenu(GuiMainMenu* owner, std::int32_t mode) {
    auto* menu = new BattleItemMenu(owner, mode);
    if (menu->create()) return menu;
    delete menu;
    return nullptr;
}
GuiProduct* createSnsNpcMenu(GuiMainMenu*) { return absentMenuScreen("SnsNpcMenu"); }
GuiProduct* createSnsMenu(std::int32_t) { return absentMenuScreen("SnsMenu"); }

}  // namespace vireo::gui::tarka::common
