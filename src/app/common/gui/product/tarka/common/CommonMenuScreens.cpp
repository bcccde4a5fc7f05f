#include <app/common/gui/product/tarka/common/CommonMenuScreens.h>

#include <app/common/gui/product/GuiMainMenuScreens.h>

namespace vireo::gui::tarka::common {

GuiProduct* createFieldSnsMenu(GuiMainMenu*, std::int32_t) { return absentMenuScreen("FieldSnsMenu"); }
GuiProduct* createBattleItemMenu(GuiMainMenu*, std::int32_t) { return absentMenuScreen("BattleItemMenu"); }
GuiProduct* createSnsNpcMenu(GuiMainMenu*) { return absentMenuScreen("SnsNpcMenu"); }
GuiProduct* createSnsMenu(std::int32_t) { return absentMenuScreen("SnsMenu"); }

}  // namespace vireo::gui::tarka::common
