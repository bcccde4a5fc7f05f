// The screens the main menu hosts, by mode, and the screens its top menu opens. Each creator
// answers the new screen, registered and closed, or null: screens of menus not in the
// program yet answer null with one log line each, and the menu then shows its frame only.
#pragma once
#include <cstdint>

namespace vireo::gui {

class GuiMainMenu;
class GuiProduct;

// The sub-screen of a main-menu mode 0-21 (null for 4, 12, outside 0-21 and absent screens).
GuiProduct* createMainMenuSubScreen(GuiMainMenu* menu, std::int32_t mode, const char* name, std::int32_t arg1,
                                    std::int32_t arg2);

// Says once that a screen is not in the program yet; answers null.
GuiProduct* absentMenuScreen(const char* className);
// Forgets which screens were reported, so that each is said once again.
void forgetAbsentMenuScreenReports();

// The main-menu pages of this folder (items, map, configuration, shops, score results, quests,
// auto-clip records).
GuiProduct* createWholeMapMenu(GuiMainMenu* owner);
GuiProduct* createConfigMenu(GuiMainMenu* owner);
GuiProduct* createShopMenu(GuiMainMenu* owner, const char* name);
GuiProduct* createScoreResultMenu(GuiMainMenu* owner, std::int32_t kind);
GuiProduct* createItemMenu(GuiMainMenu* owner, std::int32_t mode, std::int32_t bag);
GuiProduct* createQuestMenu();
GuiProduct* createAutoClipMenu();

}  // namespace vireo::gui
