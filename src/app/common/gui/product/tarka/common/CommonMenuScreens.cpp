#include <app/common/gui/product/tarka/common/CommonMenuScreens.h>

#include <app/common/db/online/DatabaseSns.h>
#include <app/common/gui/product/mainmenu/GuiMainMenu.h>
#include <app/common/gui/product/mainmenu/GuiMainMenuScreens.h>
#include <app/common/gui/product/tarka/common/BattleItemMenu.h>
#include <app/common/gui/product/tarka/common/SnsMenu.h>
#include <app/common/gui/product/tarka/common/SnsNpcMenu.h>

namespace vireo::gui::tarka::common {

namespace {
// A screen the manager could not take (no id) is nothing to open.
GuiProduct* registered(GuiProduct* screen) {
    if (screen->getId() >= 0) return screen;
    delete screen;
    return nullptr;
}
}  // namespace

GuiProduct* createFieldSnsMenu(GuiMainMenu* owner, std::int32_t row) { return registered(new FieldSnsMenu(owner, row)); }
GuiProduct* createBattleItemMenu(GuiMainMenu* owner, std::int32_t mode) {
    auto* menu = new BattleItemMenu(owner, mode);
    if (menu->create()) return menu;
    delete menu;
    return nullptr;
}
// The entry of the character-post table the field chose (the character talked to).
GuiProduct* createSnsNpcMenu(GuiMainMenu* owner) {
    return registered(new SnsNpcMenu(owner, db::snsGetCurrentPostName()));
}
GuiProduct* createSnsMenu(std::int32_t mode) { return registered(new SnsMenu(nullptr, mode, -1, -1, 4, 6)); }
GuiProduct* createBattleSnsMenu() { return registered(new BattleSnsMenu()); }
GuiProduct* createScoreSnsMenu(const char* title, const char* scoreText, std::int32_t score, std::int32_t time) {
    return registered(new ScoreSnsMenu(title, scoreText, score, time));
}

}  // namespace vireo::gui::tarka::common
