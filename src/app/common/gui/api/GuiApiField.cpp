/*
 * Forwards GUI requests from the rest of the program to the GUI manager and the navigation map it
 * owns. Map calls go through withIcon or withMap, which take the manager's hold, look the map up
 * afresh and fall back to a default without one; display calls go through withManager or
 * onManager, which check for a manager but take no hold. Little state lives here: the global mode
 * and the installed layer services. Changing the map's layer is the one longer path, since it also
 * updates the area in the database and the field status.
 */
#include <app/common/gui/GuiApi.h>

#include <app/common/db/resident/DatabaseAreaTable.h>
#include <app/common/db/menu/DatabaseConfig.h>
#include <app/common/db/resident/DatabaseMapLayer.h>

#include <app/common/gui/product/map/GuiDestPointManager.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/product/hud/GuiBattleHpQvtWindow.h>
#include <app/common/gui/product/hud/GuiFieldHud.h>
#include <app/common/gui/product/map/GuiNaviMap.h>
#include <Kiva/Engine/Vfx/Common/Io/Printer.h>

#include <atomic>

namespace vireo::gui::api {
namespace {

constexpr std::int32_t kNoticeLevel = 3;
// Numerator of getNaviMapScale: the scale is this width divided by the map's size, so a size of
// 640 gives 0.5 and a size of 160 gives 2.
constexpr float kMapScaleWidth = 320.0f;

// Atomic because its setter and getter run without the manager's hold. It lives outside the map,
// so its value outlasts any one map and can be set before a map exists.
std::atomic<std::int32_t> gNaviMapGlobalMode{0};

// The map under the caller's hold; null without a manager or a map.
GuiNaviMap* naviMap(GuiManager* manager) { return manager ? manager->getNaviMap() : nullptr; }

// Runs f on the icon of the id under the lock; nothing without the map or the icon.
template <class F>
void withIcon(std::int32_t id, F f) {
    // The hold is taken before the lookup and released after f returns, so f must not keep the
    // references it is given. The icon is found by id on each call; callers keep ids, not
    // pointers.
    GuiManager* manager = getGuiManager();
    GuiManagerHold hold(manager);
    GuiNaviMap* map = naviMap(manager);
    if (GuiNaviMap::Icon* icon = map ? map->icon(id) : nullptr) f(*map, *icon);
}

// Runs f on the map under the lock; def without it.
template <class T, class F>
T withMap(T def, F f) {
    // T comes from def alone and f's result is converted to it. That is why callers with nothing
    // to report still pass 0 and return 0 from their lambda.
    GuiManager* manager = getGuiManager();
    GuiManagerHold hold(manager);
    GuiNaviMap* map = naviMap(manager);
    return map ? f(*map) : def;
}

// Each reason for hiding owns one bit, so clearing one leaves the others in force. With hideMask
// 0x05 and bit 0x04, off leaves 0x01 and the icon is still hidden; on again gives back 0x05.
void setHideBit(std::int32_t id, std::uint16_t bit, bool on) {
    withIcon(id, [&](GuiNaviMap&, GuiNaviMap::Icon& icon) {
        // The operators promote both operands to int, and ~bit then has its upper bits set; the
        // cast brings the result back to the mask's 16 bits.
        icon.hideMask = on ? std::uint16_t(icon.hideMask | bit) : std::uint16_t(icon.hideMask & ~bit);
    });
}

}  // namespace

// No hold is taken here, unlike in withMap. A caller that works on the returned map under the lock
// has to take its own GuiManagerHold first.
GuiNaviMap* getNaviMap() {
    GuiManager* manager = getGuiManager();
    return manager ? manager->getNaviMap() : nullptr;
}

const FixedName* getNaviMapResourceName() {
    // Built once on the first call and kept until the program ends, so the returned pointer stays
    // valid and is the same on each call.
    static const FixedName kName = FixedName::fromText("navimap_cmn");
    return &kName;
}

void createNaviMap() {
    if (GuiManager* manager = getGuiManager()) manager->createNaviMap();
}

void destroyNaviMap() {
    if (GuiManager* manager = getGuiManager()) manager->destroyNaviMap();
}

bool isNaviMapOpen() {
    // Only the active state counts as open; a map in any other state, such as closing, reports
    // false, as does having no map.
    return withMap(false, [](GuiNaviMap& map) { return map.stateByte() == GuiProduct::kActive; });
}

std::int32_t createNaviMapIcon(std::int32_t type, const char* name) {
    return withMap(-1, [&](GuiNaviMap& map) { return map.createIcon(type, 0, -1, name); });
}

void destroyNaviMapIcon(std::int32_t id) {
    // Printed before the lookup, so the request shows up in the log even when there is no map to
    // destroy an icon on.
    Varn::Kiva::Engine::Vfx::Common::Io::Printer::GetInstance()->Print(
        kNoticeLevel, "gui::api::destroyNaviMapIcon() id: %d", int(id));
    withMap(0, [&](GuiNaviMap& map) {
        map.destroyIcon(id);
        return 0;
    });
}

void showNaviMapIcon(std::int32_t id) { setHideBit(id, GuiNaviMap::kHideByCaller, false); }
void hideNaviMapIcon(std::int32_t id) { setHideBit(id, GuiNaviMap::kHideByCaller, true); }
void setNaviMapIconHideFlag4(std::int32_t id, bool on) { setHideBit(id, GuiNaviMap::kHideFlag4, on); }
void setNaviMapIconHideFlag16(std::int32_t id, bool on) { setHideBit(id, GuiNaviMap::kHideFlag16, on); }

// Needs every hide bit clear and an alpha above zero. One remaining bit is enough for false, and
// so is an alpha of 0 with no bits set. It tells of the icon only, not of whether the map itself
// is open.
bool isNaviMapIconShown(std::int32_t id) {
    bool shown = false;
    withIcon(id, [&](GuiNaviMap&, GuiNaviMap::Icon& icon) { shown = icon.hideMask == 0 && icon.alpha > 0.0f; });
    return shown;
}

GuiProduct::Vector getNaviMapIconPosition(std::int32_t id) {
    // The default stays when the map or the icon is missing, so a caller can't tell that case from
    // an icon standing at the origin; w is 1 as for a point.
    GuiProduct::Vector out{0.0f, 0.0f, 0.0f, 1.0f};
    withIcon(id, [&](GuiNaviMap&, GuiNaviMap::Icon& icon) { out = icon.position; });
    return out;
}

void setNaviMapIconState(std::int32_t id, std::int32_t state) {
    withIcon(id, [&](GuiNaviMap&, GuiNaviMap::Icon& icon) {
        // States run from 1 to 4. Anything else, 0 included, is dropped and the icon keeps the
        // state it had.
        if (state >= 1 && state <= 4) icon.state = state;
    });
}

void setNaviMapIconOptionBit(std::int32_t id, bool on) {
    // The change goes through the map by id rather than through the icon; the lookup in withIcon
    // still serves as the check that the icon exists.
    withIcon(id, [&](GuiNaviMap& map, GuiNaviMap::Icon&) { map.setIconUnderOverlay(id, on); });
}

void setNaviMapTerritoryWarning(std::int32_t request) {
    withMap(0, [&](GuiNaviMap& map) {
        map.setTerritoryRequest(request);
        return 0;
    });
}

std::int32_t getNaviMapTerritoryWarning() {
    return withMap(0, [](GuiNaviMap& map) { return map.territoryRequest(); });
}

void setNaviMapIconAlpha(std::int32_t id, float alpha) {
    // Stored as given, without clamping. An alpha of 0 or less makes isNaviMapIconShown false
    // while the hide bits stay as they are.
    withIcon(id, [&](GuiNaviMap&, GuiNaviMap::Icon& icon) { icon.alpha = alpha; });
}

void holdNaviMapCenter() {
    withMap(0, [](GuiNaviMap& map) {
        // A flag, not a count: holding twice just takes the player's position again, and one
        // release ends the hold.
        map.centreHold = 1;
        // Without a player icon the hold is still set, and heldCentre keeps whatever it held
        // before.
        if (const GuiNaviMap::Icon* player = map.icon(map.playerIcon())) map.heldCentre = player->position;
        return 0;
    });
}

void releaseNaviMapCenter() {
    withMap(0, [](GuiNaviMap& map) { return map.centreHold = 0; });
}

// The id is fetched under one hold and used under a second, since the argument is evaluated before
// setHideBit runs. If the icon is gone in between, the lookup fails and nothing changes.
void showNaviMapDestination() { setHideBit(getNaviMapDestinationIcon(), GuiNaviMap::kHideDestination, false); }
void hideNaviMapDestination() { setHideBit(getNaviMapDestinationIcon(), GuiNaviMap::kHideDestination, true); }

std::int32_t getNaviMapDestinationIcon() {
    return withMap(-1, [](GuiNaviMap& map) { return map.destinationIcon(); });
}

void lockNaviMap() {
    // Set to 1 rather than counted up, so nested locks don't add up: after two calls here a single
    // unlockNaviMap releases the map.
    withMap(0, [](GuiNaviMap& map) { return map.lockWord = 1; });
}

void unlockNaviMap() {
    withMap(0, [](GuiNaviMap& map) { return map.lockWord = 0; });
}

void requestNaviMapRefresh() {
    // Repeated requests before the map handles one collapse into a single flag.
    withMap(0, [](GuiNaviMap& map) { return map.refreshRequest = 1; });
}

void setNaviMapMode(std::int32_t mode) {
    withMap(0, [&](GuiNaviMap& map) { return map.modeWord = mode; });
}

std::int32_t getNaviMapMode() {
    // Without a map this gives 0, the same mode that resetFieldGui puts back, so the two cases
    // look alike to the caller.
    return withMap(0, [](GuiNaviMap& map) { return map.modeWord; });
}

float getNaviMapScale() {
    // A map without a size has no scale rather than an infinite one.
    return withMap(0.0f, [](GuiNaviMap& map) { return map.size != 0.0f ? kMapScaleWidth / map.size : 0.0f; });
}

float getNaviMapRotation() {
    return withMap(0.0f, [](GuiNaviMap& map) { return map.rotation; });
}

float getNaviMapZoom() {
    // The fallback is 1, a zoom that changes nothing when multiplied in, whereas the scale and the
    // rotation fall back to 0.
    return withMap(1.0f, [](GuiNaviMap& map) { return map.zoom; });
}

// Separate from setNaviMapMode, which writes the mode word of the live map and is lost without
// one. This value is kept here and handed back to the caller.
std::int32_t setNaviMapGlobalMode(std::int32_t value) {
    gNaviMapGlobalMode.store(value);
    return value;
}

std::int32_t getNaviMapGlobalMode() { return gNaviMapGlobalMode.load(); }

void touchNaviMap() {
    GuiManager* manager = getGuiManager();
    GuiManagerHold hold(manager);
    naviMap(manager);
}

// ---- the head-up display ----

namespace {

// Calls f on the manager; def without one.
template <class T, class F>
T withManager(T def, F f) {
    // Takes no hold of its own, unlike withMap. A caller that needs several manager calls to run
    // as one unit takes the hold inside f, as resetFieldGui does.
    GuiManager* manager = getGuiManager();
    return manager ? f(*manager) : def;
}

// The form for manager calls whose result isn't passed on. Wrappers that use it and still return a
// number give 0 whether or not there was a manager.
template <class F>
void onManager(F f) {
    if (GuiManager* manager = getGuiManager()) f(*manager);
}

}  // namespace

std::int32_t createFieldMenu() {
    return withManager(-1, [](GuiManager& m) { return m.createFieldMenu(); });
}
std::int32_t destroyFieldMenu() {
    return withManager(0, [](GuiManager& m) { return m.destroyFieldMenu(); });
}
void showHideFieldMenu(bool visible, bool immediate) {
    onManager([&](GuiManager& m) { m.showHideFieldMenu(visible, immediate); });
}
void suspendFieldHud(bool on) {
    onManager([&](GuiManager& m) { m.suspendFieldHud(on); });
}
void setFieldMenuShown(bool on) {
    onManager([&](GuiManager& m) {
        // Reads the flags and writes them back with only this bit changed: 0x0B turned off becomes
        // 0x03, and on again 0x0B, so the other display flags survive.
        const std::uint32_t bit = 0x08;
        m.setHudFlags(on ? m.getHudFlags() | bit : m.getHudFlags() & ~bit);
    });
}
void setFieldMenuVisibleWord(std::int32_t value) {
    onManager([&](GuiManager& m) { m.setFieldMenuVisibleWord(value); });
}
void showHideFieldHpQvtWindow(bool visible) {
    onManager([&](GuiManager& m) { m.showHideFieldHpQvtWindow(visible); });
}
void showFieldHpQvtWindow() {
    GuiManager* manager = getGuiManager();
    GuiManagerHold hold(manager);
    // Works on a window the manager already has; it doesn't create one. The member row is
    // refreshed before open, so the window opens with its content in place.
    if (GuiBattleHpQvtWindow* window = manager ? manager->getHpQvtWindow() : nullptr) {
        // A battle leaves the window in its battle layout with the leader's row hidden: the
        // field takes its own layout back before the row is filled again.
        window->setLayout(3);
        window->setDisplayMode(GuiBattleHpQvtWindow::kShown);
        manager->refreshFieldHpQvtMember();
        window->open(false, true);
    }
}
void hideFieldHpQvtWindow() {
    GuiManager* manager = getGuiManager();
    GuiManagerHold hold(manager);
    if (GuiBattleHpQvtWindow* window = manager ? manager->getHpQvtWindow() : nullptr) {
        // The window is closed but not destroyed here, which lets showFieldHpQvtWindow bring it
        // back by setting the mode and opening it again.
        window->setDisplayMode(GuiBattleHpQvtWindow::kHidden);
        window->close(false);
    }
}
void setFieldHpQvtChara(std::int32_t chara) {
    onManager([&](GuiManager& m) { m.setFieldHpQvtChara(chara); });
}
void setFieldHpQvtHp(std::int32_t value) {
    onManager([&](GuiManager& m) { m.setFieldHpQvtHp(value); });
}
void setFieldHpQvtValue(std::int32_t value) {
    onManager([&](GuiManager& m) { m.setFieldHpQvtValue(value); });
}
std::int32_t getFieldHpQvtPair(std::int32_t value) {
    return withManager(0, [&](GuiManager& m) { return m.getFieldHpQvtPair(value); });
}
void setFieldHpQvtGauge(std::int32_t value) {
    onManager([&](GuiManager& m) { m.setFieldHpQvtGauge(value); });
}
// The names cross over here: this calls the manager's showFieldItemMenu, while showFieldItemMenu
// below calls setFieldItemMenuShown(true).
void createFieldItemMenu() {
    onManager([](GuiManager& m) { m.showFieldItemMenu(); });
}
GuiProduct* closeFieldItemMenu() {
    // The type is spelled out because nullptr alone would make T the null pointer's own type, to
    // which the returned product pointer can't convert.
    return withManager<GuiProduct*>(nullptr, [](GuiManager& m) { return m.closeFieldItemMenu(); });
}
bool isFieldItemMenuPresent() {
    return withManager(false, [](GuiManager& m) { return m.isFieldItemMenuPresent(); });
}
void setFieldItemMenuItem(const FixedName& item) {
    onManager([&](GuiManager& m) { m.setFieldItemMenuItem(item); });
}
void setFieldItemMenuCursor(std::int32_t index) {
    onManager([&](GuiManager& m) { m.setFieldItemMenuCursor(index); });
}
GuiProduct* showFieldItemMenu() {
    return withManager<GuiProduct*>(nullptr, [](GuiManager& m) { return m.setFieldItemMenuShown(true); });
}
GuiProduct* hideFieldItemMenu() {
    return withManager<GuiProduct*>(nullptr, [](GuiManager& m) { return m.setFieldItemMenuShown(false); });
}
std::int32_t isFieldItemMenuVisible() {
    return withManager(0, [](GuiManager& m) { return m.getFieldItemMenuVisible(); });
}

// Switches the menu's root through setFieldItemMenuRootShown, a different manager call from the
// one behind showFieldItemMenu and hideFieldItemMenu, and does so under the hold.
void setFieldItemMenuVisible(bool visible) {
    onManager([visible](GuiManager& m) {
        GuiManagerHold hold(&m);
        m.setFieldItemMenuRootShown(visible);
    });
}

void resetFieldGui() {
    onManager([](GuiManager& m) {
        // One hold covers the whole reset, so other code that takes the hold sees the field's
        // screens either before it or after it, not halfway.
        GuiManagerHold hold(&m);
        m.clearHelpText();
        m.closeBattleStartMessage(true);
        m.setBattlePause(false);
        m.hideHpDanger();
        if (GuiNaviMap* map = m.getNaviMap()) map->modeWord = 0;
        m.setFingerCursorVisible(true);
        // The destination points have a manager of their own, which may not exist; the rest of the
        // reset is done by then and doesn't depend on it.
        if (GuiDestPointManager* points = GuiDestPointManager::instance()) {
            points->clearAll();
            points->hideAll();
        }
    });
}

std::int32_t showFieldActionSign(std::int32_t ignored, const char textId[16], std::int32_t kind) {
    return withManager(-1, [&](GuiManager& m) { return m.showFieldActionSign(ignored, textId, kind); });
}
std::int32_t hideFieldActionSign() {
    return withManager(0, [](GuiManager& m) { return m.hideFieldActionSign(); });
}
std::int32_t showFieldActionTargetCursor(std::int32_t kind) {
    return withManager(-1, [&](GuiManager& m) { return m.showFieldActionTargetCursor(kind); });
}
std::int32_t hideFieldActionTargetCursor() {
    return withManager(0, [](GuiManager& m) { return m.hideFieldActionTargetCursor(); });
}
std::int32_t setFieldActionTargetCursor(const GuiProduct::Vector& a, const GuiProduct::Vector& b, std::int32_t kind) {
    return withManager(0, [&](GuiManager& m) { return m.setFieldActionTargetCursor(a, b, kind); });
}
std::int32_t showTargetCursorNamed(const char* name, std::int32_t value) {
    onManager([&](GuiManager& m) { m.createActionTargetCursor(name, value); });
    return 0;
}
std::int32_t setNamedCursorPosition(const char* name, const GuiProduct::Vector& position, const GuiProduct::Vector&) {
    return withManager(0, [&](GuiManager& m) { return m.setNamedCursorPosition(name, position); });
}
std::int32_t showFieldActionNG(std::int32_t kind, std::int32_t value) {
    onManager([&](GuiManager& m) { m.showFieldActionNG(kind, value); });
    return 0;
}
bool isFieldActionNGShown(std::int32_t value) {
    return withManager(false, [&](GuiManager& m) { return m.isFieldActionNGShown(value); });
}
void showFieldReceiveMessage(std::int32_t type, std::int32_t value) {
    onManager([&](GuiManager& m) { m.showFieldReceiveMessage(type, value); });
}
void destroyFieldReceiveMessage() {
    onManager([](GuiManager& m) {
        GuiManagerHold hold(&m);
        m.destroyReceiveMessage();
    });
}
void removeFieldReceiveMessage() { destroyFieldReceiveMessage(); }
void setFieldReceiveMessageVisible(bool visible) {
    onManager([&](GuiManager& m) { m.setFieldReceiveMessageVisible(visible); });
}
void showReceiveMessageFor(std::int32_t kind, const char name[16], std::int32_t value) {
    onManager([&](GuiManager& m) { m.showReceiveMessageFor(kind, name, value); });
}
// Built by the manager's createBattleStartMessage, so notices and battle start messages share one
// creation path. closeNotice and closeBattleStartMessage remain separate manager calls with
// different arguments.
std::int32_t showNotice(std::int32_t type, std::int32_t value, const char* text, std::int32_t value2,
                        std::int32_t layer, bool withSound) {
    return withManager(-1, [&](GuiManager& m) {
        return m.createBattleStartMessage(type, value, text, value2, layer, withSound);
    });
}
bool isNoticeShown() {
    return withManager(false, [](GuiManager& m) { return m.isNoticeShown(); });
}
void closeNotice(bool immediate) {
    onManager([&](GuiManager& m) { m.closeNotice(immediate); });
}
std::int32_t closeBattleStartMessage(bool destroy) {
    return withManager(0, [&](GuiManager& m) { return m.closeBattleStartMessage(destroy); });
}
// Both lists pass through untyped and unread, so each count has to match its own array; the
// compiler can't check that.
std::int32_t showPartyChange(const void* joining, std::int32_t joiningCount, const void* leaving,
                             std::int32_t leavingCount, std::int32_t displayMs) {
    return withManager(-1, [&](GuiManager& m) {
        return m.showPartyChange(joining, joiningCount, leaving, leavingCount, displayMs);
    });
}

// The array bound is only a note to the reader, as the parameter is a plain pointer. Creating
// takes seven values and setEncountGauge four, and handing the shorter array to this call would
// still compile.
std::int32_t showEncountGauge(const std::int32_t values[7]) {
    onManager([&](GuiManager& m) { m.createEncountGauge(values); });
    return 0;
}
std::int32_t setEncountGauge(const std::int32_t values[4]) {
    return withManager(0, [&](GuiManager& m) { return m.setEncountGauge(values); });
}
std::int32_t flashEncountGauge(std::int32_t) {
    return withManager(0, [](GuiManager& m) { return m.flashEncountGauge(); });
}
std::int32_t closeEncountGauge() {
    return withManager(0, [](GuiManager& m) { return m.closeEncountGauge(); });
}
std::int32_t showMenuKeyGuide(std::int32_t type) {
    onManager([&](GuiManager& m) { m.createKeyGuide(type); });
    return 0;
}
std::int32_t closeMenuKeyGuide() {
    return withManager(0, [](GuiManager& m) { return m.closeMenuKeyGuide(); });
}
bool isMenuKeyGuidePresent() {
    return withManager(false, [](GuiManager& m) { return m.isMenuKeyGuidePresent(); });
}
void showLiveEventSign(std::int32_t kind) {
    onManager([&](GuiManager& m) { m.showLiveEventSign(kind); });
}
void showLiveEventSignType3() { showLiveEventSign(3); }
std::int32_t updateLiveEventSign() {
    return withManager(0, [](GuiManager& m) { return m.updateLiveEventSign(); });
}
std::int32_t hideLiveEventSign() {
    return withManager(0, [](GuiManager& m) { return m.hideLiveEventSign(); });
}
std::int32_t closeLiveEventSignAlt() { return hideLiveEventSign(); }
std::int32_t showLiveEventActionSelector(const void* data, std::int32_t value) {
    onManager([&](GuiManager& m) { m.showLiveEventActionSelector(data, value); });
    return 0;
}
bool isLiveEventActionSelectorShown() {
    return withManager(false, [](GuiManager& m) { return m.isLiveEventActionSelectorShown(); });
}
// Reads the selector's static choice directly, so it needs no manager and no selector on screen to
// return a value.
std::int32_t getLiveEventActionChoice() { return GuiLiveEventActionSelector::choice(); }
std::int32_t showWaitButton() {
    return withManager(-1, [](GuiManager& m) { return m.showWaitButton(); });
}
std::int32_t setWaitButtonText(std::int32_t kind) {
    return withManager(0, [&](GuiManager& m) { return m.setWaitButtonText(kind); });
}
std::int32_t hideWaitButton() {
    return withManager(0, [](GuiManager& m) { return m.hideWaitButton(); });
}
std::int32_t showFakeIcon(std::int32_t) {
    return withManager(-1, [](GuiManager& m) { return m.showFakeIcon(); });
}
std::int32_t hideFakeIcon() {
    return withManager(0, [](GuiManager& m) { return m.hideFakeIcon(); });
}
void showAutoSaveIcon(std::int32_t mode) {
    onManager([&](GuiManager& m) {
        // A request made before the manager is initialized is dropped, not kept for later.
        // hideAutoSaveIcon has no such condition.
        if (m.isInitialized()) m.showAutoSaveIcon(mode);
    });
}
std::int32_t hideAutoSaveIcon() {
    onManager([](GuiManager& m) { m.hideAutoSaveIcon(); });
    return 0;
}
std::int32_t showHpDanger() {
    return withManager(-1, [](GuiManager& m) { return m.showHpDanger(); });
}

std::int32_t hideHpDanger() {
    return withManager(0, [](GuiManager& m) { return m.hideHpDanger(); });
}
void setHpDangerSound(bool on) {
    onManager([&](GuiManager& m) { m.setLowHpWarning(on); });
}
void setLifeDurationState(std::int32_t state) {
    onManager([&](GuiManager& m) { m.setLifeDurationState(state); });
}
void setLifeDurationAngle(float degrees) {
    onManager([&](GuiManager& m) { m.setLifeDurationAngle(degrees); });
}
void setFingerCursorVisible(bool visible) {
    onManager([&](GuiManager& m) { m.setFingerCursorVisible(visible); });
}

void showMissionTitle(const char* text, std::int32_t a, std::int32_t b, std::int32_t c) {
    // The arguments aren't passed in order: two fixed flags sit between a and b, and c is reduced
    // to a flag, so 0 gives false and 1 or 2 gives true.
    onManager([&](GuiManager& m) { m.createMissionTitle(text, a, true, false, b, c != 0); });
}
bool isMissionTitleShown() {
    return withManager(false, [](GuiManager& m) { return m.isMissionTitleShown(); });
}
std::int32_t createMissionTargetIcon(std::int32_t object) {
    return withManager(0, [&](GuiManager& m) { return m.createMissionTargetIcon(object); });
}
std::int32_t destroyMissionTargetIcon() {
    return withManager(0, [](GuiManager& m) { return m.destroyMissionTargetIcon(); });
}
std::int32_t showMissionTargetIconMarker() {
    return withManager(0, [](GuiManager& m) { return m.setMissionTargetIconMarker(1); });
}
std::int32_t hideMissionTargetIconMarker() {
    return withManager(0, [](GuiManager& m) { return m.setMissionTargetIconMarker(0); });
}
std::int32_t createFieldMissionIcon(const GuiManager::FieldMission& mission) {
    return withManager(-1, [&](GuiManager& m) { return m.createFieldMissionIcon(mission); });
}
std::int32_t destroyFieldMissionIcon(std::int32_t iconId) {
    return withManager(0, [&](GuiManager& m) { return m.destroyFieldMissionIcon(iconId); });
}
std::int32_t setMissionEffectValue(std::int32_t value) {
    return withManager(0, [&](GuiManager& m) { return m.setMissionEffectValue(value); });
}

// ---- map placement ----

std::int32_t enableShowNaviMap(std::int32_t layer) {
    onManager([&](GuiManager& m) { m.enableShowNaviMap(layer); });
    return 0;
}
std::int32_t disableShowNaviMap(std::int32_t layer) {
    onManager([&](GuiManager& m) { m.disableShowNaviMap(layer); });
    return 0;
}

// Creates, places and sets the state under one hold, so code that takes the hold doesn't find the
// icon without its position. A state outside 1 to 4, say 7, is skipped: the icon keeps the state
// it was created with and its id is still returned.
std::int32_t createNaviMapIconAt(std::int32_t type, std::int32_t state, const Varn::Kiva::Engine::Math::Matrix44& world) {
    return withMap(-1, [&](GuiNaviMap& map) {
        const std::int32_t id = map.createIcon(type, 0, -1, nullptr);
        // A negative id means that no icon was made; it is returned unchanged, the same way a
        // missing map gives -1.
        if (id >= 0) {
            map.placeIconByMatrix(id, world, 0);
            if (GuiNaviMap::Icon* icon = map.icon(id); icon && state >= 1 && state <= 4) icon->state = state;
        }
        return id;
    });
}

void setNaviMapIconMatrix(std::int32_t id, const Varn::Kiva::Engine::Math::Matrix44& world, std::int32_t mode) {
    withMap(0, [&](GuiNaviMap& map) {
        map.placeIconByMatrix(id, world, mode);
        return 0;
    });
}

void setNaviMapCenter(const GuiProduct::Vector& world, std::int32_t) {
    withMap(0, [&](GuiNaviMap& map) {
        map.setCentre(world);
        return 0;
    });
}

void setNaviMapDestination(const GuiProduct::Vector& world) {
    withMap(0, [&](GuiNaviMap& map) {
        map.setDestination(world);
        return 0;
    });
}

// ---- the map's layer ----

namespace {

constexpr std::int32_t kLayeredZone = 100;
constexpr std::int32_t kSpecialZone = 110;
// The area number given to the special zone whatever the layer, in place of a lookup in the layer
// table.
constexpr std::int32_t kSpecialZoneArea = 5;

// Callbacks into the field, empty until setNaviLayerServices fills them, so each is tested before
// it is called. It is a plain global without a lock and must not be replaced while setNaviMapLayer
// runs on another thread.
NaviLayerServices gLayerServices;

}  // namespace

// Replaces the whole set at once; an entry left empty in the new set switches that service off.
void setNaviLayerServices(const NaviLayerServices& services) { gLayerServices = services; }

// Changes the map's layer first, then works out the area. A missing map skips only the first part,
// so the area is still updated. Zone 100 takes its area from the layer table, zone 110 has area 5,
// and any other zone gets 0.
void setNaviMapLayer(std::int32_t layer) {
    withMap(0, [&](GuiNaviMap& map) {
        map.changeLayer(layer);
        return 0;
    });
    // The database and the field are asked with the lock released.
    if (gLayerServices.layerOverridden && gLayerServices.layerOverridden()) return;
    // A missing service counts as no field status. Here, as with an overridden layer, the map has
    // already changed its layer but the selected area entry and the area number stay as they were.
    if (!gLayerServices.fieldStatusExists || !gLayerServices.fieldStatusExists()) return;
    std::int32_t area = 0;
    const std::int32_t zone = db::getCurrentZoneId();
    if (zone == kLayeredZone) {
        // The layer comes from scripts: one the table does not hold has no area.
        if (const db::MapLayerEntry* entry = db::findMapLayer(kLayeredZone, layer)) {
            area = entry->areaAttr;
            // The selected entry and the area number are two separate things. A layer missing from
            // the table leaves the selection alone and gives area number 0.
            db::selectAreaEntry(area);
        }
    } else if (zone == kSpecialZone) {
        // Here the two differ on purpose of the zone: entry 0 is selected while the area number
        // becomes 5.
        db::selectAreaEntry(0);
        area = kSpecialZoneArea;
    }
    if (gLayerServices.setFieldStatusArea) gLayerServices.setFieldStatusArea(area);
    // Runs even without a setFieldStatusArea service, so the database holds the new number, 0
    // included, whenever the checks above have passed.
    db::setAreaNumber(area);
}

}  // namespace vireo::gui::api
