/*
 * Lets other code drive the navigation map and its icons without handling the GUI manager. Most
 * operations look the map up afresh through withMap or withIcon, which take the manager's hold,
 * run a small callback and fall back to a default or to nothing when the map is absent. Icons are
 * addressed by id, and their visibility is a mask of independent hide reasons. The global mode is
 * separate: it lives in an atomic here and needs neither map nor manager.
 */
#include <app/common/gui/GuiApi.h>

#include <app/common/gui/product/GuiNaviMap.h>
#include <Kiva/Engine/Vfx/Common/Io/Printer.h>

#include <atomic>

namespace vireo::gui::api {
namespace {

constexpr std::int32_t kNoticeLevel = 3;
constexpr float kMapScaleWidth = 320.0f;

// Independent of the map's own modeWord, so it keeps its value when the map is destroyed and
// created again.
std::atomic<std::int32_t> gNaviMapGlobalMode{0};

// The map under the caller's hold; null without a manager or a map.
GuiNaviMap* naviMap(GuiManager* manager) { return manager ? manager->getNaviMap() : nullptr; }

// Runs f on the icon of the id under the lock; nothing without the map or the icon.
template <class F>
void withIcon(std::int32_t id, F f) {
    // The icon pointer is valid for f only while this hold lives, so f must not store it.
    GuiManager* manager = getGuiManager();
    GuiManagerHold hold(manager);
    GuiNaviMap* map = naviMap(manager);
    if (GuiNaviMap::Icon* icon = map ? map->icon(id) : nullptr) f(*map, *icon);
}

// Runs f on the map under the lock; def without it.
template <class T, class F>
T withMap(T def, F f) {
    // T is deduced from def and the callback's result is converted to it. This is why callbacks
    // run only for their effect still return a value.
    GuiManager* manager = getGuiManager();
    GuiManagerHold hold(manager);
    GuiNaviMap* map = naviMap(manager);
    return map ? f(*map) : def;
}

void setHideBit(std::int32_t id, std::uint16_t bit, bool on) {
    withIcon(id, [&](GuiNaviMap&, GuiNaviMap::Icon& icon) {
        // Changes one reason and leaves the others as they are: clearing bit 4 of mask 20 leaves
        // 16. The casts are needed because the operators promote the 16-bit operands to int.
        icon.hideMask = on ? std::uint16_t(icon.hideMask | bit) : std::uint16_t(icon.hideMask & ~bit);
    });
}

}  // namespace

// No hold remains when this returns, unlike the accessors below, which finish their work on the
// map inside one.
GuiNaviMap* getNaviMap() {
    GuiManager* manager = getGuiManager();
    return manager ? manager->getNaviMap() : nullptr;
}

// The name is a function-local static, so the pointer stays valid and the caller must not free it.
const FixedName* getNaviMapResourceName() {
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
    return withMap(false, [](GuiNaviMap& map) { return map.stateByte() == GuiProduct::kActive; });
}

// Returns -1 when there is no map; otherwise the result is whatever the map's createIcon gives.
std::int32_t createNaviMapIcon(std::int32_t type, const char* name) {
    return withMap(-1, [&](GuiNaviMap& map) { return map.createIcon(type, 0, -1, name); });
}

void destroyNaviMapIcon(std::int32_t id) {
    Varn::Kiva::Engine::Vfx::Common::Io::Printer::GetInstance()->Print(
        kNoticeLevel, "gui::api::destroyNaviMapIcon() id: %d", int(id));
    withMap(0, [&](GuiNaviMap& map) {
        map.destroyIcon(id);
        return 0;
    });
}

// Clears the caller's own reason only. An icon also hidden by flag 4, flag 16 or the destination
// bit stays hidden.
void showNaviMapIcon(std::int32_t id) { setHideBit(id, GuiNaviMap::kHideByCaller, false); }
void hideNaviMapIcon(std::int32_t id) { setHideBit(id, GuiNaviMap::kHideByCaller, true); }
void setNaviMapIconHideFlag4(std::int32_t id, bool on) { setHideBit(id, GuiNaviMap::kHideFlag4, on); }
void setNaviMapIconHideFlag16(std::int32_t id, bool on) { setHideBit(id, GuiNaviMap::kHideFlag16, on); }

// Needs an empty hide mask and an alpha above zero, so an icon faded to 0 counts as not shown. A
// missing icon also reads as not shown.
bool isNaviMapIconShown(std::int32_t id) {
    bool shown = false;
    withIcon(id, [&](GuiNaviMap&, GuiNaviMap::Icon& icon) { shown = icon.hideMask == 0 && icon.alpha > 0.0f; });
    return shown;
}

GuiProduct::Vector getNaviMapIconPosition(std::int32_t id) {
    GuiProduct::Vector out{0.0f, 0.0f, 0.0f, 1.0f};
    withIcon(id, [&](GuiNaviMap&, GuiNaviMap::Icon& icon) { out = icon.position; });
    return out;
}

// States outside 1 to 4 are ignored and the icon keeps its present one.
void setNaviMapIconState(std::int32_t id, std::int32_t state) {
    withIcon(id, [&](GuiNaviMap&, GuiNaviMap::Icon& icon) {
        if (state >= 1 && state <= 4) icon.state = state;
    });
}

void setNaviMapIconOptionBit(std::int32_t id, bool on) {
    withIcon(id, [&](GuiNaviMap& map, GuiNaviMap::Icon& icon) {
        // The player's icon is exempt: its option bit is never changed through this call.
        if (id == map.playerIcon()) return;
        icon.option = on ? std::uint8_t(icon.option | GuiNaviMap::kOptionBit)
                         : std::uint8_t(icon.option & ~GuiNaviMap::kOptionBit);
    });
}

void setNaviMapIconAlpha(std::int32_t id, float alpha) {
    withIcon(id, [&](GuiNaviMap&, GuiNaviMap::Icon& icon) { icon.alpha = alpha; });
}

// Freezes the centre at the player's present position by copying it. If the player icon is
// missing, the hold is still set and heldCentre keeps its earlier value.
void holdNaviMapCenter() {
    withMap(0, [](GuiNaviMap& map) {
        map.centreHold = 1;
        if (const GuiNaviMap::Icon* player = map.icon(map.playerIcon())) map.heldCentre = player->position;
        return 0;
    });
}

void releaseNaviMapCenter() {
    withMap(0, [](GuiNaviMap& map) { return map.centreHold = 0; });
}

// Without a map the destination id comes back as -1.
void showNaviMapDestination() { setHideBit(getNaviMapDestinationIcon(), GuiNaviMap::kHideDestination, false); }
void hideNaviMapDestination() { setHideBit(getNaviMapDestinationIcon(), GuiNaviMap::kHideDestination, true); }

std::int32_t getNaviMapDestinationIcon() {
    return withMap(-1, [](GuiNaviMap& map) { return map.destinationIcon(); });
}

// A flag, not a count: one unlock undoes any number of locks.
void lockNaviMap() {
    withMap(0, [](GuiNaviMap& map) { return map.lockWord = 1; });
}

void unlockNaviMap() {
    withMap(0, [](GuiNaviMap& map) { return map.lockWord = 0; });
}

void requestNaviMapRefresh() {
    withMap(0, [](GuiNaviMap& map) { return map.refreshRequest = 1; });
}

void setNaviMapMode(std::int32_t mode) {
    withMap(0, [&](GuiNaviMap& map) { return map.modeWord = mode; });
}

std::int32_t getNaviMapMode() {
    return withMap(0, [](GuiNaviMap& map) { return map.modeWord; });
}

// Divides the fixed width by the map's size, so a size of 640 gives 0.5.
float getNaviMapScale() {
    // A map without a size has no scale rather than an infinite one.
    return withMap(0.0f, [](GuiNaviMap& map) { return map.size != 0.0f ? kMapScaleWidth / map.size : 0.0f; });
}

float getNaviMapRotation() {
    return withMap(0.0f, [](GuiNaviMap& map) { return map.rotation; });
}

// Falls back to 1 rather than 0, so callers that multiply by the zoom keep their values when there
// is no map.
float getNaviMapZoom() {
    return withMap(1.0f, [](GuiNaviMap& map) { return map.zoom; });
}

std::int32_t setNaviMapGlobalMode(std::int32_t value) {
    gNaviMapGlobalMode.store(value);
    return value;
}

std::int32_t getNaviMapGlobalMode() { return gNaviMapGlobalMode.load(); }

// Takes the hold and looks the map up, but discards the result; no map field is written here.
void touchNaviMap() {
    GuiManager* manager = getGuiManager();
    GuiManagerHold hold(manager);
    naviMap(manager);
}

}  // namespace vireo::gui::api
