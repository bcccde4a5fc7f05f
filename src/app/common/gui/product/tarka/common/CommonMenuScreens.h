// The title's common menus (social network, battle items) that the main menu hosts or its top
// menu opens. Until their screens come each creator answers null with one log line.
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

}  // namespace vireo::gui::tarka::common
