/*
 * Turns a main-menu mode into the screen it hosts: one switch picks by number, and small creators
 * build the pages it needs. Where a new page's id is below 0, or its own set-up fails, the page is
 * deleted on the spot and null comes back, so the caller has one pointer to test and nothing to
 * free. The only state kept between calls is the table of names already reported absent.
 */
#include <app/common/gui/product/mainmenu/GuiMainMenuScreens.h>

#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/product/mainmenu/GuiMainAutoClipMenu.h>
#include <app/common/gui/product/mainmenu/GuiMainItemMenu.h>
#include <app/common/gui/product/mainmenu/GuiMainMenu.h>
#include <app/common/gui/product/mainmenu/GuiMainQuestMenu.h>
#include <app/common/gui/product/mainmenu/GuiMainScoreResultMenu.h>
#include <app/common/gui/product/mainmenu/GuiMainTopMenu.h>
#include <app/common/gui/product/map/GuiMainWholeMapMenu.h>
#include <app/common/gui/product/shop/GuiMainShopMenu.h>
#include <app/common/gui/product/tarka/battle/PauseMenu.h>
#include <app/common/gui/product/tarka/common/CommonMenuScreens.h>
#include <app/common/gui/product/tarka/field/FieldMenuScreens.h>
#include <util/lib_sys/DebugLog.h>

#include <cstring>

namespace vireo::gui {
namespace {

// The names already reported (the GUI runs on one thread).
const char* gSaid[32] = {};

}  // namespace

// The slots fill from the front without gaps, so the first empty one ends the search and takes the
// name. Once all 32 are taken, a further name finds no slot and is logged at every call. A slot
// keeps the pointer, not a copy, so className must be non-null and must last as long as the table
// does, as a literal would.
GuiProduct* absentMenuScreen(const char* className) {
    for (const char*& said : gSaid) {
        if (said && std::strcmp(said, className) == 0) return nullptr;
        if (!said) {
            said = className;
            break;
        }
    }
    debugPrintf("[GUI] menu screen %s: absent\n", className);
    return nullptr;
}

// Emptying the whole table at once keeps it free of gaps, which the search above relies on.
void forgetAbsentMenuScreenReports() {
    for (const char*& said : gSaid) said = nullptr;
}

GuiProduct* createWholeMapMenu(GuiMainMenu* owner) { return createWholeMapMenuScreen(owner); }
GuiProduct* createShopMenu(GuiMainMenu* menu, const char* name) {
    auto* shop = new GuiMainShopMenu(menu, name);
    if (shop->getId() < 0) {
        delete shop;
        return nullptr;
    }
    return shop;
}
GuiProduct* createScoreResultMenu(GuiMainMenu* owner, std::int32_t kind) {
    auto* menu = new GuiMainScoreResultMenu(owner, kind);
    if (menu->getId() < 0) {
        delete menu;
        return nullptr;
    }
    return menu;
}
GuiProduct* createItemMenu(GuiMainMenu* owner, std::int32_t mode, std::int32_t bag) {
    auto* menu = new GuiMainItemMenu(owner, mode, bag);
    if (menu->getId() < 0) {
        delete menu;
        return nullptr;
    }
    return menu;
}
GuiProduct* createQuestMenu() { return new GuiMainQuestMenu(); }
GuiProduct* createAutoClipMenu() {
    auto* menu = new GuiMainAutoClipMenu();
    if (menu->getId() < 0) {
        delete menu;
        return nullptr;
    }
    return menu;
}

// The meaning of arg1 and arg2 depends on the mode, and several modes ignore them: mode 21 reads
// arg1 as the bag, while mode 15 passes both on.
GuiProduct* createMainMenuSubScreen(GuiMainMenu* menu, std::int32_t mode, const char* name, std::int32_t arg1,
                                    std::int32_t arg2) {
    namespace tf = tarka::field;
    namespace tc = tarka::common;
    switch (mode) {
    case 0: {
        auto* top = new GuiMainTopMenu(menu, 0, arg1, arg2);
        if (top->getId() < 0) {
            delete top;
            return nullptr;
        }
        // Registered only after the id test, so the manager is not handed a page that is deleted
        // above.
        getGuiManager()->addProduct(top);
        return top;
    }
    case 1: return createWholeMapMenu(menu);
    case 2: return createConfigMenu(menu);
    case 3:
    case 8: return createShopMenu(menu, name);
    case 5: return tc::createFieldSnsMenu(menu, arg1);
    case 6: {
        auto* pause = new tarka::battle::PauseMenu(menu);
        // This page tells of failure through create(), when the object already exists, so the
        // failing path has to delete it.
        if (pause->create()) return pause;
        delete pause;
        return nullptr;
    }
    case 7: return tc::createBattleItemMenu(menu, 3);
    case 9: return tc::createSnsNpcMenu(menu);
    case 10: return tf::createBookMenu(menu);
    case 11: return tf::createTimeTableMenu(menu, arg1);
    case 13: return tf::createAbilityShopMenu(menu, name);
    case 14: return tf::createCustomShopMenu(menu, name);
    case 15: return tf::createBulletinBoardMenu(menu, arg1, arg2);
    case 16:
        // The page answers no re-fight until one is chosen.
        getGuiManager()->setMainMenuExit(-1, 0);
        return createScoreResultMenu(menu, 1);
    case 17: return tf::createColosseumMenu(menu, arg1, arg2);
    case 18: return tf::createInformationMenu(menu);
    case 19: return tf::createTelepoMenu(menu);
    case 20: return tf::createInstallMenu(menu);
    case 21: return createItemMenu(menu, 3, arg1);
    default: return nullptr;
    }
}

}  // namespace vireo::gui
