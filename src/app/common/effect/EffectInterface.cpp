/*
 * Connects the effect subsystem to the application's frame hooks: it creates the manager, the
 * screen filter mixer and the stage-height store, and forwards each hook to them. Queued commands
 * run in onUpdate, and the effects and mixer advance in onUpdateEnd. The manager pointer may be
 * null after a failed allocation, so the hooks test it before use. The debug line joins the enable
 * state kept here with the manager's field-effect mode.
 */
#include "EffectInterface.h"

#include "EffectManager.h"
#include "ScreenFilterParamMixer.h"
#include "object/EffectStageHeight.h"

#include <Kiva/Engine/KivaVfx/Kax/KivaEffect.h>
#include <app/common/debug_draw/DebugDraw.h>
#include <app/common/effect/LineEffectData.h>
#include <util/lib_sys/DebugOptions.h>

#include <atomic>
#include <cstdio>
#include <new>

namespace vireo::effect {

namespace {

std::atomic<std::int32_t> gEnableState{0};
// The manager the interface made; null when its allocation failed.
EffectManager* gOwnedManager = nullptr;

constexpr const char* kEnableNames[] = {"EFFECT_ENABLE", "EFFECT_DISABLE", "EFFECT_DISABLE_VIREOCONFIG"};
constexpr const char* kFieldModeNames[] = {"FIELD_EFFECT__ON", "FIELD_EFFECT__OFF", "FIELD_EFFECT__6VER"};
constexpr std::int32_t kDebugLineMax = 1024;
constexpr float kTicksPerSecond = 300000.0f;

// Both name tables must keep three entries for this range; another index prints as empty text.
const char* pick(const char* const* names, std::int32_t index) {
    return index >= 0 && index <= 2 ? names[index] : "";
}

}  // namespace

void setEffectEnableState(std::int32_t index) {
    if (index >= 0 && index <= 2) gEnableState.store(index);
}

std::int32_t getEffectEnableState() { return gEnableState.load(); }

std::int32_t formatEffectDebugLine(char* out, std::size_t size) {
    EffectManager* m = EffectManager::getInstance();
    if (!m || !out || size == 0) return -1;
    if (size > static_cast<std::size_t>(kDebugLineMax)) size = kDebugLineMax;
    const char* format = m->isFieldEffectTest() ? "%s : %s : TEST" : "%s : %s";
    const int n = std::snprintf(out, size, format, pick(kEnableNames, gEnableState.load()),
                                pick(kFieldModeNames, m->getFieldEffectMode()));
    if (n < 0) return -1;
    // snprintf answers the length the full text needs, so a cut line is reported by what fits: a
    // 32-character line in a buffer of 10 returns 9.
    return n < static_cast<int>(size) ? n : static_cast<std::int32_t>(size - 1);
}

EffectInterface::EffectInterface() {
    // Only this allocation is allowed to fail quietly; the mixer and the stage-height store are
    // created either way.
    gOwnedManager = new (std::nothrow) EffectManager();
    // Category switches and time scales reach every effect of the bridge's current context.
    if (gOwnedManager) gOwnedManager->setEngineEffectLister(&Varn::Kiva::Engine::KivaVfx::Kax::ListSceneEffects);
    ScreenFilterMixer::create();
    createEffectStageHeight();
}

EffectInterface::~EffectInterface() {
    delete gOwnedManager;
    // Cleared so that hasManager and the hooks see no manager once it is deleted.
    gOwnedManager = nullptr;
    ScreenFilterMixer::destroy();
    destroyEffectStageHeight();
}

bool EffectInterface::hasManager() const { return gOwnedManager != nullptr; }

void EffectInterface::onInitialize() {
    if (gOwnedManager) gOwnedManager->setupFromConfiguration();
}

void EffectInterface::onTerminate() {
    if (gOwnedManager) gOwnedManager->terminate();
}

void EffectInterface::onDebugDraw() {
    if (!(debugOptionWord(0) & kEffectDebugViewSwitch)) return;
    char line[kDebugLineMax];
    // Without a manager there is no line, and the line effects are not drawn either.
    if (formatEffectDebugLine(line, sizeof line) < 0) return;
    debug::DebugDraw::printLine(line, static_cast<std::int32_t>(kEffectDebugViewColour));
    drawLineEffects();
}

void EffectInterface::onUpdate(std::int32_t*) {
    if (gOwnedManager) gOwnedManager->update();
}

void EffectInterface::onUpdateEnd(std::int32_t* ticks) {
    // A missing step counts as 0 ticks, and the manager and mixer are still called.
    const std::int32_t step = ticks ? *ticks : 0;
    if (gOwnedManager) gOwnedManager->postUpdate(step);
    // Tested apart from the manager, so the mixer advances even when there is none.
    if (ScreenFilterMixer* mixer = getScreenFilterMixer()) {
        // The mixer is handed the step as whole ticks again after the trip through seconds.
        const float seconds = static_cast<float>(step) / kTicksPerSecond;
        mixer->update(static_cast<float>(static_cast<std::int32_t>(seconds * kTicksPerSecond)));
    }
}

void EffectInterface::onPause(std::uint32_t) {
    if (gOwnedManager) gOwnedManager->setPaused(true);
}

void EffectInterface::onResume(std::uint32_t) {
    if (gOwnedManager) gOwnedManager->setPaused(false);
}

}  // namespace vireo::effect
