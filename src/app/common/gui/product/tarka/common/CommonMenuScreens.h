// The title's common menus (social network, battle items) that the main menu hosts or its top
// menu opens, and the battle pause and score screens' social-network menus.
#pragma once
#include <cstdint>

namespace vireo::gui {
class GuiMainMenu;
class GuiProduct;
}  // namespace vireo::gui

namespace vireo::gui::tarka::common {

GuiProduct* createFieldSnsMenu(GuiMainMenu* owner, std::int32_t arg);
GuiProduct* createBattleItemMenu(GuiMainMenu* owner, std::int32_t mode);
GuiProduct* createSnsNpcMenu(GuiMainMenu* owner);
GuiProduct* createSnsMenu(std::int32_t mode);
GuiProduct* createBattleSnsMenu();
GuiProduct* createScoreSnsMenu(const char* title, const char* scoreText, std::int32_t score, std::int32_t time);

}  // namespace vireo::gui::tarka::common
