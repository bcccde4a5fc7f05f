// The Window rows of the head-up display: the navigation map's centre and destination,
// missions, tutorials, live-event signs, the wait button, key guides, icons and the field HP
// window.
#include "JavaNativeInterfaceWindow.h"
#include "JavaNativeInterfaceWindowLocal.h"

#include <app/common/field/FieldInterface.h>
#include <app/common/gui/product/hud/GuiDamagePop.h>
#include <app/common/gui/product/hud/GuiBattleHpQvtWindow.h>
#include <app/common/gui/product/hud/GuiFieldHud.h>
#include <app/common/natives/NativeSupport.h>
#include <app/common/scene/api/SceneApi.h>
#include <util/lib_gf/ProgramRandom.h>
#include <app/common/gui/util/GuiTextConvert.h>
#include <Kiva/Engine/Memory/SaidOnce.h>

#include <atomic>
#include <memory>

namespace vireo::lang::java::natives {
namespace {

namespace api = gui::api;
using namespace window;

constexpr std::uint32_t kAppFlagPauseFakeIcon = 1u << 27;

std::atomic<std::uint32_t (*)()> gApplicationFlags{nullptr};

std::uint32_t applicationFlags() {
    std::uint32_t (*source)() = gApplicationFlags.load();
    return source ? source() : 0;
}

// Three floats x, y, z as a point (w 1).
gui::GuiProduct::Vector popPoint(VmContext* c) {
    const float z = popFloat(c), y = popFloat(c), x = popFloat(c);
    return {x, y, z, 1.0f};
}

void setNaviMapCenter(VmContext* c) {
    const std::int32_t a = popInt(c);
    api::setNaviMapCenter(popPoint(c), a);
}

void setNaviMapDestination(VmContext* c) { api::setNaviMapDestination(popPoint(c)); }

// The layer the map shows is the one the player stands on: the field explores its map blocks.
void setNaviMapLayer(VmContext* c) {
    const std::int32_t layer = popInt(c);
    api::setNaviMapLayer(layer);
    if (field::FieldInterface* root = field::FieldInterface::getInstance()) root->navigationMap().setPlayerLayer(layer);
}

// A literal title is UTF-8 and is shown in the game's encoding; a "$" id goes unchanged.
void showMissionTitle(VmContext* c) {
    const std::int32_t sound = popInt(c);
    const std::int32_t a = popInt(c);
    const char* text = popText(c);
    std::unique_ptr<char[]> converted;
    if (text && text[0] != '$') {
        // A converted character never takes more than twice its UTF-8 bytes.
        converted.reset(new char[2 * std::strlen(text) + 1]);
        gui::util::utf8ToText(converted.get(), text);
        text = converted.get();
    }
    api::showMissionTitle(text, a, 0, 0);
    api::playMenuSE(sound);
}

// The caption plate over the mission's target, a scene object by name; a name the scene
// does not hold removes the plate as no target does.
void showMissionTargetIcon(VmContext* c) {
    const FixedName name = popName(c);
    api::createMissionTargetIcon(name.isEmpty() ? -1 : scene::api::FindObjectByName(name));
}

void removeMissionTargetIcon(VmContext*) { api::destroyMissionTargetIcon(); }

void showLiveEventSign3(VmContext* c) {
    for (int i = 0; i < 3; ++i) popInt(c);  // ignored
    api::showLiveEventSignType3();
}
void closeLiveEventSignAfterArg(VmContext* c) {
    popInt(c);
    api::closeLiveEventSignAlt();
}
void showLiveEventSign(VmContext* c) { api::showLiveEventSign(popInt(c)); }
void closeLiveEventSign(VmContext*) { api::closeLiveEventSignAlt(); }
void isLiveEventActionSelectorShown(VmContext* c) { pushBool(c, api::isLiveEventActionSelectorShown()); }

void setFingerCursorVisible(VmContext* c) { api::setFingerCursorVisible(popBool(c)); }

void showWaitButton(VmContext* c) {
    const std::int32_t text = popInt(c);
    api::showWaitButton();
    api::setWaitButtonText(text);
}
void hideWaitButton(VmContext*) { api::hideWaitButton(); }
void showMenuKeyGuide(VmContext* c) { api::showMenuKeyGuide(popInt(c)); }
void closeMenuKeyGuide(VmContext*) { api::closeMenuKeyGuide(); }
void showAutoSaveIcon(VmContext* c) { api::showAutoSaveIcon(popBool(c) ? 1 : 0); }
void hideAutoSaveIcon(VmContext*) { api::hideAutoSaveIcon(); }

// Only while the application lets scripts show the pause icon.
void setPauseFakeIcon(VmContext* c) {
    const bool shown = popBool(c);
    if (!(applicationFlags() & kAppFlagPauseFakeIcon)) return;
    if (shown)
        api::showFakeIcon(0);
    else
        api::hideFakeIcon();
}

std::atomic<const WindowZoneNowLoading*> gZoneNowLoading{nullptr};

// The zone's own now-loading request, bit 1.
void zoneNowLoading(bool show) {
    const WindowZoneNowLoading* zone = gZoneNowLoading.load();
    if (zone == nullptr) {
        static ::Varn::Kiva::Engine::SaidOnce said;
        if (said.First()) debugPrintf("[java window] the zone's now-loading: no zone\n");
        return;
    }
    if (show)
        zone->show(1);
    else
        zone->hide(1);
}
void showZoneNowLoading(VmContext*) { zoneNowLoading(true); }
void hideZoneNowLoading(VmContext*) { zoneNowLoading(false); }

std::atomic<void (*)(std::int32_t)> gZoneStartMenus{nullptr};

// A 0 keeps the zone's next creation from opening its start menus once.
void setZoneStartMenusShown(VmContext* c) {
    const std::int32_t value = popInt(c);
    void (*store)(std::int32_t) = gZoneStartMenus.load();
    if (store == nullptr) {
        static ::Varn::Kiva::Engine::SaidOnce said;
        if (said.First()) debugPrintf("[java window] the zone's start menus: no zone\n");
        return;
    }
    store(value);
}

void showFieldHpWindow(VmContext* c) { api::showHideFieldHpQvtWindow(popBool(c)); }

void setHpWindowMemberValue(VmContext* c) {
    const std::int32_t value = popInt(c);
    gui::GuiManager* manager = api::getGuiManager();
    gui::GuiManagerHold hold(manager);
    gui::GuiBattleHpQvtWindow* window = manager ? manager->getHpQvtWindow() : nullptr;
    if (gui::GuiBattleHpQvtWindowMember* member = window ? window->member(0) : nullptr) member->showNumber(value);
}

// Tutorials: the wait, the decide button and the frame around what they point at.
void isAnyTutorialActive(VmContext* c) {
    popInt(c);  // ignored
    pushBool(c, api::isAnyTutorialActive());
}
void endTutorialWithBattle(VmContext* c) {
    popInt(c);  // ignored
    api::endTutorialWithBattle(popInt(c));
}
void resetTutorialDecide(VmContext*) { api::resetTutorialDecide(); }
void isTutorialDecidePressed(VmContext* c) { pushInt(c, api::isTutorialDecidePressed() ? 1 : 0); }
void showTutorialFrame(VmContext* c) {
    const std::int32_t type = popInt(c), height = popInt(c), width = popInt(c), y = popInt(c), x = popInt(c);
    api::showTutorialFrame(x, y, width, height, type, 6);
}
void setTutorialFramePosition(VmContext* c) {
    const float y = popFloat(c);
    api::setTutorialFramePosition(popFloat(c), y);
}
void closeTutorialFrame(VmContext* c) {
    popInt(c);  // ignored
    api::closeTutorialFrame();
}

std::atomic<const WindowBattleActors*> gBattleActors{nullptr};

// The kinds' styles and flag bits; kind 5 shows no value (first value word -1).
struct PopKind {
    std::uint8_t style;
    std::uint16_t flags;
};
PopKind popKind(std::int32_t kind) {
    static const PopKind kKinds[7] = {{1, 0}, {1, 4}, {1, 2048}, {2, 0}, {4, 512}, {3, 0}, {3, 0}};
    return kind >= 0 && kind < 7 ? kKinds[kind] : PopKind{0, 0};
}

// One pop over every battle actor of that name; the id of the last, -1 when none was made.
void spawnDamagePop(VmContext* c) {
    std::int32_t percent = popInt(c);
    const std::int32_t value = popInt(c);
    const std::int32_t kind = popInt(c);
    const VmSlot positionSlot = popSlot(c);
    const std::int32_t anchor = popInt(c);
    const FixedName name = popName(c);
    // A null position would be read from the start of script memory: no pop.
    const WindowBattleActors* actors = gBattleActors.load();
    if (positionSlot.value == 0 || !actors || !actors->count || actors->count() <= 0) {
        pushInt(c, -1);
        return;
    }
    float xyzw[4];
    readVector3(xyzw, positionSlot);
    const gui::GuiProduct::Vector position{xyzw[0], xyzw[1], xyzw[2], 1.0f};
    if (percent < 0) percent = 0;
    const PopKind style = popKind(kind);
    std::int32_t result = -1;
    const std::int32_t count = actors->count();
    for (std::int32_t i = 0; i < count; ++i) {
        const std::int32_t object = actors->damageTarget ? actors->damageTarget(i) : -1;
        const char* actorName = actors->name ? actors->name(i) : nullptr;
        if (object == -1 || !actorName || !(FixedName::fromText(actorName) == name)) continue;
        const std::int32_t r = Gf::randomIndex(percent);
        const auto shown = std::int32_t(float(100 - r) / 100.0f * float(value));
        gui::DamagePopInfo info;
        info.object = object;
        info.value = kind == 5 ? -1 : shown;
        info.value2 = shown;
        info.styleWord = style.style;
        info.flagWord = style.flags;
        info.anchor = anchor;
        result = api::createDamagePop(position, info);
    }
    pushInt(c, result);
}

const NativeRow kRows[] = {
    {"Window", "spawnDamagePop", &spawnDamagePop},
    {"Window", "isAnyTutorialActive", &isAnyTutorialActive},
    {"Window", "endTutorialWithBattle", &endTutorialWithBattle},
    {"Window", "resetTutorialDecide", &resetTutorialDecide},
    {"Window", "isTutorialDecidePressed", &isTutorialDecidePressed},
    {"Window", "showTutorialFrame", &showTutorialFrame},
    {"Window", "setTutorialFramePosition", &setTutorialFramePosition},
    {"Window", "closeTutorialFrame", &closeTutorialFrame},
    {"Window", "setNaviMapCenter", &setNaviMapCenter},
    {"Window", "setNaviMapDestination", &setNaviMapDestination},
    {"Window", "setNaviMapLayer", &setNaviMapLayer},
    {"Window", "showMissionTitle", &showMissionTitle},
    {"Window", "showMissionTargetIcon", &showMissionTargetIcon},
    {"Window", "removeMissionTargetIcon", &removeMissionTargetIcon},
    {"Window", "showLiveEventSign3", &showLiveEventSign3},
    {"Window", "closeLiveEventSignAfterArg", &closeLiveEventSignAfterArg},
    {"Window", "showLiveEventSign", &showLiveEventSign},
    {"Window", "closeLiveEventSign", &closeLiveEventSign},
    {"Window", "isLiveEventActionSelectorShown", &isLiveEventActionSelectorShown},
    {"Window", "setFingerCursorVisible", &setFingerCursorVisible},
    {"Window", "showWaitButton", &showWaitButton},
    {"Window", "hideWaitButton", &hideWaitButton},
    {"Window", "showMenuKeyGuide", &showMenuKeyGuide},
    {"Window", "closeMenuKeyGuide", &closeMenuKeyGuide},
    {"Window", "showAutoSaveIcon", &showAutoSaveIcon},
    {"Window", "hideAutoSaveIcon", &hideAutoSaveIcon},
    {"Window", "setPauseFakeIcon", &setPauseFakeIcon},
    {"Window", "showZoneNowLoading", &showZoneNowLoading},
    {"Window", "hideZoneNowLoading", &hideZoneNowLoading},
    {"Window", "setZoneStartMenusShown", &setZoneStartMenusShown},
    {"Window", "showFieldHpWindow", &showFieldHpWindow},
    {"Window", "setHpWindowMemberValue", &setHpWindowMemberValue},
};

}  // namespace

void setWindowApplicationFlags(std::uint32_t (*source)()) { gApplicationFlags.store(source); }

void setWindowBattleActors(const WindowBattleActors* actors) { gBattleActors.store(actors); }

void setWindowZoneNowLoading(const WindowZoneNowLoading* zone) { gZoneNowLoading.store(zone); }

void setWindowZoneStartMenus(void (*store)(std::int32_t)) { gZoneStartMenus.store(store); }

const NativeRow* windowHudRows() { return kRows; }
std::size_t windowHudRowCount() { return sizeof kRows / sizeof kRows[0]; }

}  // namespace vireo::lang::java::natives
