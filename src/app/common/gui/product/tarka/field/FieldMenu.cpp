/*
 * Keeps the field clock alongside the field menu by product id alone, looking the clock up through
 * the manager at each use, so a clock that is gone reads as null. Setup tries to make the clock,
 * and each opening tries again, which covers a clock unlocked later. Opening, closing and mode
 * changes are then handed on to it.
 */
#include <app/common/gui/product/tarka/field/FieldMenu.h>

#include <app/common/db/api/DatabaseApi.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/product/tarka/field/ClockMenu.h>
#include <util/lib_sys/DebugLog.h>

namespace vireo::gui::tarka::field {
namespace {

constexpr std::uint32_t kReportRole = 18;

}  // namespace

FieldMenu::FieldMenu() : GuiHudScreen("#FieldMenu") { setFlags(kFlagFocusable, false); }

FieldMenu::~FieldMenu() {
    GuiManager* manager = getGuiManager();
    if (manager == nullptr) return;
    // A manager emptying itself deletes the clock with every other screen.
    if (clockId_ >= 0 && manager->isInitialized()) manager->destroyProduct(clockId_, false);
    // The registration is dropped just when it names this menu, so destroying another one leaves
    // the registered menu alone.
    if (manager->getFieldMenuId() == getId()) manager->forgetFieldMenu();
}

bool FieldMenu::isClockUnlocked() { return db::isMenuUnlocked(kClockUnlockBit); }

bool FieldMenu::setUp() {
    setRoot(new GuiFrame());
    createClock();
    setState(kCreatedClosed);
    GuiProduct::close(true);
    update(0.0f);
    return true;
}

void FieldMenu::createClock() {
    if (!isClockUnlocked() || getClockMenu() != nullptr) return;
    GuiManager* manager = getGuiManager();
    if (manager == nullptr) return;
    auto* clock = new ClockMenu();
    // Without a valid id the clock could not be found again, so it goes at once and clockId_ keeps
    // its old value.
    if (clock->getId() < 0) {
        delete clock;
        return;
    }
    clock->setClockFlags(clock->clockFlags() | ClockMenu::kOwnedByFieldMenu);
    clock->create(0);
    clock->setPosition(manager->getNaviMap() != nullptr ? 0 : 1);
    clockId_ = clock->getId();
}

ClockMenu* FieldMenu::getClockMenu() {
    GuiManager* manager = getGuiManager();
    return manager && clockId_ >= 0 ? dynamic_cast<ClockMenu*>(manager->findProduct(clockId_, true)) : nullptr;
}

void FieldMenu::open(bool immediate, bool withInput) {
    GuiProduct::open(immediate, withInput);
    createClock();
    // The unlock bit is read again because a clock made earlier can still exist; close has no such
    // test.
    if (ClockMenu* clock = getClockMenu(); clock && isClockUnlocked()) clock->open(false, true);
}

void FieldMenu::close(bool immediate) {
    GuiProduct::close(immediate);
    if (ClockMenu* clock = getClockMenu()) clock->close(immediate);
}

void FieldMenu::setClockMode(std::int32_t mode) {
    if (mode < 0 || mode >= kClockModeCount) {
        reportDebugError(nullptr, __FILE__, __LINE__, kReportRole, "存在しない時計モードを設定しようとしている！<%d>", mode);
        return;
    }
    if (ClockMenu* clock = getClockMenu()) {
        // The current mode must be saved before the new position replaces it.
        clock->saveMode();
        clock->setPosition(mode);
    }
}

std::int32_t FieldMenu::getClockMode() {
    ClockMenu* clock = getClockMenu();
    return clock ? std::int32_t(clock->positionMode()) : 0;
}

}  // namespace vireo::gui::tarka::field
