/*
 * Makes the field screens for their callers and turns a screen that got no valid id into a null
 * answer. A negative id after construction means the screen is deleted here, so a caller has
 * nothing to clean up. Some screens are handed to the GUI manager by the shared helper, while
 * others are returned as built, without a second hand-over. A new creator has to follow the way
 * its screen's constructor works.
 */
#include <app/common/gui/product/tarka/field/FieldMenuScreens.h>

#include <app/common/gui/product/mainmenu/GuiMainMenuScreens.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/product/mainmenu/GuiMainMenu.h>
#include <app/common/gui/product/tarka/field/AbilityMenu.h>
#include <app/common/gui/product/tarka/field/AbilityShopMenu.h>
#include <app/common/gui/product/tarka/field/BookMenu.h>
#include <app/common/gui/product/tarka/field/BulletinBoardMenu.h>
#include <app/common/gui/product/tarka/field/CustomShopMenu.h>
#include <app/common/gui/product/tarka/field/InformationMenu.h>
#include <app/common/gui/product/tarka/field/InstallMenu.h>
#include <app/common/gui/product/tarka/field/RewardShopMenu.h>
#include <app/common/gui/product/tarka/field/StyleMenu.h>
#include <app/common/gui/product/tarka/field/TelepoMenu.h>
#include <app/common/gui/product/tarka/field/TimeTableMenu.h>
#include <app/common/gui/product/tarka/field/TsyColosseumMenu.h>

namespace vireo::gui::tarka::field {

namespace {
// For screens whose constructors do not queue themselves. The GUI manager must exist by the time a
// screen with a valid id gets here.
template <class T>
GuiProduct* queued(T* page) {
    // The test comes before addProduct, so the manager is not given a screen that is about to be
    // deleted.
    if (page->getId() < 0) {
        delete page;
        return nullptr;
    }
    getGuiManager()->addProduct(page);
    return page;
}
}  // namespace

GuiProduct* createBookMenu(GuiMainMenu* owner) { return queued(new BookMenu(owner)); }
GuiProduct* createTimeTableMenu(GuiMainMenu* owner, std::int32_t table) { return queued(new TimeTableMenu(owner, table)); }
GuiProduct* createAbilityShopMenu(GuiMainMenu* owner, const char* name) {
    // The shop queues itself with the manager as it is built.
    auto* shop = new AbilityShopMenu(owner, name);
    // The helper above is not used, as it would add the shop to the manager a second time.
    if (shop->getId() < 0) {
        delete shop;
        return nullptr;
    }
    return shop;
}
GuiProduct* createCustomShopMenu(GuiMainMenu* owner, const char* name) {
    // The shop queues itself with the manager as it is built.
    auto* shop = new CustomShopMenu(owner, name);
    if (shop->getId() < 0) {
        delete shop;
        return nullptr;
    }
    return shop;
}
GuiProduct* createBulletinBoardMenu(GuiMainMenu* owner, std::int32_t board, std::int32_t quest) {
    // The board queues itself with the manager as it is built.
    auto* menu = new BulletinBoardMenu(owner, board, quest);
    if (menu->getId() < 0) {
        delete menu;
        return nullptr;
    }
    return menu;
}
GuiProduct* createColosseumMenu(GuiMainMenu* owner, std::int32_t arg1, std::int32_t arg2) {
    return queued(new TsyColosseumMenu(owner, arg1, arg2));
}
GuiProduct* createInformationMenu(GuiMainMenu* owner) { return queued(new InformationMenu(owner)); }
GuiProduct* createTelepoMenu(GuiMainMenu* owner) {
    auto* menu = new TelepoMenu(owner);
    // This path makes no addProduct call of its own; it just checks the id and passes the menu on.
    if (menu->getId() < 0) {
        delete menu;
        return nullptr;
    }
    return menu;
}
GuiProduct* createInstallMenu(GuiMainMenu* owner) { return queued(new InstallMenu(owner)); }
GuiProduct* createAbilityMenu(GuiProduct* topMenu, std::int32_t mode) {
    // The menu queues itself with the manager as it is built.
    auto* menu = new AbilityMenu(topMenu, mode);
    // A null answer means the menu got no id, so the caller must test for it before using the
    // screen.
    if (menu->getId() < 0) {
        delete menu;
        return nullptr;
    }
    return menu;
}
GuiProduct* createStyleMenu(bool tutorial) {
    auto* menu = new StyleMenu(tutorial);
    // There is no owner to pass; the tutorial choice is fixed at construction, and a failed menu
    // is deleted as in the other creators.
    if (menu->getId() < 0) {
        delete menu;
        return nullptr;
    }
    return menu;
}
GuiProduct* createRewardShopMenu(GuiProduct* owner) {
    // The shop queues itself with the manager as it is built.
    auto* shop = new RewardShopMenu(owner);
    if (shop->getId() < 0) {
        delete shop;
        return nullptr;
    }
    return shop;
}

}  // namespace vireo::gui::tarka::field
