// The title's field menus that the main menu hosts or its top menu opens. A creator whose
// screen is not built yet answers null with one log line.
#pragma once
#include <cstdint>

namespace vireo::gui {
class GuiMainMenu;
class GuiProduct;
}  // namespace vireo::gui

namespace vireo::gui::tarka::field {

GuiProduct* createBookMenu(GuiMainMenu* owner);
GuiProduct* createTimeTableMenu(GuiMainMenu* owner, std::int32_t arg);
GuiProduct* createAbilityShopMenu(GuiMainMenu* owner, const char* name);
GuiProduct* createCustomShopMenu(GuiMainMenu* owner, const char* name);
GuiProduct* createBulletinBoardMenu(GuiMainMenu* owner, std::int32_t arg1, std::int32_t arg2);
GuiProduct* createColosseumMenu(GuiMainMenu* owner, std::int32_t arg1, std::int32_t arg2);
GuiProduct* createInformationMenu(GuiMainMenu* owner);
GuiProduct* createTelepoMenu(GuiMainMenu* owner);
GuiProduct* createInstallMenu(GuiMainMenu* owner);
GuiProduct* createAbilityMenu(GuiProduct* topMenu, std::int32_t mode);
GuiProduct* createStyleMenu(bool tutorial);
// owner: closed when the player leaves; null (as the top menu opens it) closes the shop alone.
GuiProduct* createRewardShopMenu(GuiProduct* owner);

}  // namespace vireo::gui::tarka::field
