#include <app/common/gui/product/tarka/field/FieldMenuScreens.h>

#include <app/common/gui/product/GuiMainMenuScreens.h>

namespace vireo::gui::tarka::field {

GuiProduct* createBookMenu(GuiMainMenu*) { return absentMenuScreen("BookMenu"); }
GuiProduct* createTimeTableMenu(GuiMainMenu*, std::int32_t) { return absentMenuScreen("TimeTableMenu"); }
GuiProduct* createAbilityShopMenu(GuiMainMenu*, const char*) { return absentMenuScreen("AbilityShopMenu"); }
GuiProduct* createCustomShopMenu(GuiMainMenu*, const char*) { return absentMenuScreen("CustomShopMenu"); }
GuiProduct* createBulletinBoardMenu(GuiMainMenu*, std::int32_t, std::int32_t) {
    return absentMenuScreen("BulletinBoardMenu");
}
GuiProduct* createColosseumMenu(GuiMainMenu*, std::int32_t, std::int32_t) { return absentMenuScreen("TsyColosseumMenu"); }
GuiProduct* createInformationMenu(GuiMainMenu*) { return absentMenuScreen("InformationMenu"); }
GuiProduct* createTelepoMenu(GuiMainMenu*) { return absentMenuScreen("TelepoMenu"); }
GuiProduct* createInstallMenu(GuiMainMenu*) { return absentMenuScreen("InstallMenu"); }
GuiProduct* createAbilityMenu(GuiProduct*, std::int32_t) { return absentMenuScreen("AbilityMenu"); }
GuiProduct* createStyleMenu(bool) { return absentMenuScreen("StyleMenu"); }
GuiProduct* createRewardShopMenu(std::int32_t) { return absentMenuScreen("RewardShopMenu"); }

}  // namespace vireo::gui::tarka::field
