// The scene-attribute (weather) switch: requests and suspends, the switch sequence stepped
// once a frame with its blend, and the exit sequence that unloads the weather's resources
// through the loader when a map is left. Game update thread only.
#include <app/common/ds/Datasheet.h>
#include <app/common/effect/FieldAttributeEffects.h>
#include <app/common/scene/datasheet/SceneDataSheet.h>
#include <app/common/scene/core/SceneLocal.h>
#include <app/common/scene/datasheet/SceneDataSheetMapServices.h>
#include <app/common/scene/layout/VireoLayoutManager.h>
#include <app/common/sound/SoundLayoutController.h>
#include <util/lib_sys/DebugLog.h>

#include <algorithm>
#include <atomic>
#include <cstdio>

namespace vireo::scene {
namespace {
constexpr std::uint32_t kRoleWeather = 21;
constexpr std::int32_t kTableWeather = 12;
constexpr std::int32_t kWeatherBankColumn = 1;
// The blend step of one frame: F ms x 0.032 / 30 seconds.
constexpr float kBlendPerMs = 0.032f / 30.0f;

using detail::sayDataSheetOnce;
std::atomic<bool> gSaidSound{false}, gSaidEffects{false}, gSaidLoader{false}, gSaidBank{false};

// May answer null; stepWeather then treats that part of the sequence as already done, so an absent
// controller does not hold it up.
sound::SoundLayoutController* soundLayout() {
    sound::SoundLayoutController* controller = sound::getSoundLayoutController();
    if (controller == nullptr) sayDataSheetOnce(gSaidSound, "no sound layout controller: the attribute's sounds stay");
    return controller;
}

effect::FieldAttributeEffects* attributeEffects() {
    effect::FieldAttributeEffects* effects = effect::getFieldAttributeEffects();
    if (effects == nullptr) sayDataSheetOnce(gSaidEffects, "no attribute effects: nothing to leave or end");
    return effects;
}

// Gives the layout and the background the same blend value in one call. layout is dereferenced at
// once, so callers test it first; the background hook may be absent.
void setBlends(Layout::VireoLayoutManager* layout, float value) {
    layout->setAttributeBlend(value);
    const MapServiceHooks& hooks = mapServiceHooks();
    if (hooks.setBgAttributeBlend != nullptr) hooks.setBgAttributeBlend(value);
}

// A task still running; no id is without the hook.
bool taskRunning(std::uint32_t id) {
    const MapServiceHooks& hooks = mapServiceHooks();
    return hooks.isValidTaskId != nullptr && hooks.isValidTaskId(id);
}

std::uint32_t loader36(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    const MapServiceHooks& hooks = mapServiceHooks();
    if (hooks.loaderCommand36 == nullptr) {
        sayDataSheetOnce(gSaidLoader, "no loader: the weather's resources are not released");
        return 0;
    }
    return hooks.loaderCommand36(a, b, c, d);
}
}  // namespace

// Only records the request and sets the first step; stepWeather does the work on later calls.
// Nothing changes while an exit runs or when the id is already the requested one, so repeating a
// request each frame does not restart the blend.
void SceneDataSheet::requestSceneAttribute(std::int32_t attributeId, std::int32_t value,
                                           float durationSeconds) {
    if (weatherExitStep != 0 || attributeId == requestedAttributeId) return;
    if (suspendValue != 0 || suspendPending != 0) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleWeather,
                         "天候サスペンド中は次の天候に切り替えできません\n");
        debugPrintf("[SceneDataSheet] still change ActiveSceneAttribute");
    }
    // One switch at a time: a running sequence still reads the requested names and the blend
    // fields, so a new request is dropped here, not queued, and the caller has to ask again.
    if (weatherStep != 0) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleWeather,
                         "天候補間中は次の天候に切り替えできません\n");
        debugPrintf("[SceneDataSheet] still change ActiveSceneAttribute");
        return;
    }
    // Without a layout there is nothing to blend, so the duration becomes 0, which stepWeather
    // treats as no blend.
    attributeBlendDuration = vireoLayout != nullptr ? durationSeconds : 0.0f;
    requestedAttributeId = attributeId;
    requestedValue = value;
    weatherStep = kWeatherInit;
    attributeBlendElapsed = 0.0f;
    suspendPending = 0;
}

// A non-zero value suspends the weather's effects and sounds, 0 lifts the suspension; like a
// request it only sets the first step. The same value again is ignored, so suspending twice needs
// one resume.
void SceneDataSheet::suspendSceneAttribute(std::int32_t value) {
    if (weatherExitStep != 0 || value == suspendValue) return;
    if (suspendPending != 0) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleWeather,
                         "天候サスペンド切り替え中はサスペンド切り替えできません\n");
        debugPrintf("[SceneDataSheet] still change ActiveSceneAttribute");
    }
    if (weatherStep != 0) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleWeather,
                         "天候補間中は天候をサスペンド切り替えできません\n");
        debugPrintf("[SceneDataSheet] still change ActiveSceneAttribute");
        return;
    }
    suspendValue = value;
    // Stays 1 until kWeatherEnd. While it is set stepWeather leaves the blend alone, and
    // kWeatherSoundInsAdd goes straight to kWeatherEnd instead of kWeatherChrTexResAdd.
    suspendPending = 1;
    weatherStep = kWeatherInitSuspend;
}

// Arms the exit only when some attribute or weather was set. Otherwise weatherExitStep is
// unchanged, and from 0 stepWeatherExit reports done as soon as no switch is running.
void SceneDataSheet::startWeatherExit() {
    if (requestedAttributeId != -1 || !suspendedWeather.isEmpty() || !requestedWeather.isEmpty())
        weatherExitStep = 1;
}

// Runs one step per call and answers true only from the idle branch. A switch goes kWeatherInit,
// kWeatherChrTexResAdd, kWeatherChrTexResAddSync, kWeatherStop; a suspend takes the InsDel steps
// and their two waits to kWeatherEnd, a resume the two InsAdd steps to kWeatherEnd. The code after
// the switch statement sees the new weatherStep, not the one just run.
bool SceneDataSheet::stepWeather() {
    // Once an exit holds a loader task, whatever switch step is set is dropped, so no switch runs
    // on while the exit unloads.
    if (weatherExitStep != 0 && loaderTask != 0) weatherStep = kWeatherStop;
    const bool noLayout = vireoLayout == nullptr;
    const bool noBlend = attributeBlendDuration <= 0.0f;
    switch (weatherStep) {
        case kWeatherInit:
            debugPrintf("[SceneDataSheet] change scene attr <begin>\n");
            if (sound::SoundLayoutController* controller = soundLayout())
                controller->setAttribute(requestedAttribute);
            if (const MapServiceHooks& hooks = mapServiceHooks(); hooks.setBgAttributeBlend != nullptr)
                hooks.setBgAttributeBlend(0.0f);
            screenEnvCache.clear();
            weatherStep = kWeatherChrTexResAdd;
            break;
        case kWeatherInitSuspend:
            // The leave, finish and end calls below all use currentAttribute, so it is fixed here
            // before the loops are touched.
            currentWeather = requestedWeather;
            currentAttribute = requestedAttribute;
            weatherStep = suspendValue != 0 ? kWeatherEffectInsDel : kWeatherEffectInsAdd;
            break;
        case kWeatherEffectInsDel:
            if (effect::FieldAttributeEffects* effects = attributeEffects())
                effects->leaveLoops(currentAttribute);
            attributeEffectsSuspended = 1;
            weatherStep = kWeatherSoundInsDel;
            break;
        case kWeatherSoundInsDel:
            if (sound::SoundLayoutController* controller = soundLayout()) {
                char key[16];
                // The key is built from the scene number: scene 123 gives s00123. The longest
                // 32-bit number still fits the 16 characters.
                std::snprintf(key, sizeof key, "s%05d", sceneNo);
                controller->applyLayout(key);
            }
            weatherStep = kWeatherEffectInsDelSync;
            break;
        // Asks again on each call until the loops that leaveLoops was called for are finished, and
        // only then ends them. Without the effects there is nothing to wait for.
        case kWeatherEffectInsDelSync: {
            effect::FieldAttributeEffects* effects = attributeEffects();
            if (effects != nullptr && !effects->areLoopsFinished(currentAttribute)) break;
            if (effects != nullptr) effects->endLoops(currentAttribute);
            weatherStep = kWeatherSoundInsDelSync;
            break;
        }
        case kWeatherSoundInsDelSync: {
            sound::SoundLayoutController* controller = soundLayout();
            if (controller != nullptr && !controller->isIdle()) break;
            weatherStep = kWeatherEnd;
            break;
        }
        case kWeatherEffectInsAdd:
            weatherStep = kWeatherSoundInsAdd;
            break;
        case kWeatherSoundInsAdd:
            if (suspendPending != 0) {
                attributeEffectsSuspended = 0;
                weatherStep = kWeatherEnd;
            } else {
                weatherStep = kWeatherChrTexResAdd;
            }
            break;
        case kWeatherChrTexResAdd:
            weatherStep = kWeatherChrTexResAddSync;
            break;
        case kWeatherChrTexResAddSync:
            attributeEffectsSuspended = 0;
            weatherStep = kWeatherStop;
            break;
        case kWeatherEnd:
            weatherStep = kWeatherStop;
            // Clearing both blend fields leaves elapsed equal to duration, so the idle branch
            // finds no blend to carry on after a suspend or resume.
            attributeBlendElapsed = 0.0f;
            attributeBlendDuration = 0.0f;
            suspendPending = 0;
            debugPrintf("[SceneDataSheet] change scene attr <end>\n");
            break;
        default:
            // Idle. A positive-duration switch ends after its two blend frames; the blend is
            // carried on here to 1.0, where the layout completes the switch.
            if (!noLayout && !noBlend && suspendPending == 0 &&
                attributeBlendElapsed < attributeBlendDuration) {
                const MapServiceHooks& hooks = mapServiceHooks();
                const std::int32_t ms = hooks.frameTimeMs != nullptr ? hooks.frameTimeMs() : 0;
                // The min keeps the progress from passing the end. With 33 ms frames each call
                // adds 33 x 0.032 / 30 = 0.0352 s, so a 1 s blend has reached 0.9856 s after 28
                // calls and is clamped to 1 s by the 29th.
                attributeBlendElapsed =
                    std::min(attributeBlendElapsed + float(ms) * kBlendPerMs, attributeBlendDuration);
                setBlends(vireoLayout, getBlendProgress());
            }
            return true;
    }
    if (noLayout) return false;
    if (weatherStep > 9 && suspendPending == 0) {
        if (noBlend) {
            setBlends(vireoLayout, 1.0f);
        } else {
            const MapServiceHooks& hooks = mapServiceHooks();
            const std::int32_t ms = hooks.frameTimeMs != nullptr ? hooks.frameTimeMs() : 0;
            attributeBlendElapsed =
                std::min(attributeBlendElapsed + float(ms) * kBlendPerMs, attributeBlendDuration);
            setBlends(vireoLayout, getBlendProgress());
        }
    }
    return false;
}

// Unloads in order, one step per call: odd steps issue a command or do work, and steps 2, 4, 6 and
// 10 wait for the task in loaderTask. True means nothing is left; step 11 still answers false, so
// true comes on the call after it.
bool SceneDataSheet::stepWeatherExit() {
    if (weatherStep != 0) return false;
    const MapServiceHooks& hooks = mapServiceHooks();
    switch (weatherExitStep) {
        case 1:
            loader36(0, 0, 0, 0);
            loaderTask = loader36(0, 1, 0, 0);
            weatherExitStep = 2;
            return false;
        case 2:
        case 4:
        case 6:
        case 10:
            if (!taskRunning(loaderTask)) ++weatherExitStep;
            return false;
        case 3:
            loaderTask = loader36(0, 0, 1, 0);
            weatherExitStep = 4;
            return false;
        case 5:
            loaderTask = hooks.loaderCommand28 != nullptr ? hooks.loaderCommand28(-1, 0) : 0;
            weatherExitStep = 6;
            return false;
        // Finds the weather's row by requestedWeather, which is why the names are cleared only in
        // step 11. A missing table, row, manager or bank name skips the bank, and the exit still
        // moves on.
        case 7: {
            ds::Datasheet* sheet = getTable(kTableWeather);
            ds::DatasheetManager* manager = ds::DatasheetManager::instance();
            const std::uint8_t* row = sheet != nullptr && sheet->hasBody() && !requestedWeather.isEmpty()
                                          ? sheet->findRecord(requestedWeather)
                                          : nullptr;
            if (row != nullptr && manager != nullptr) {
                const std::int32_t index = std::int32_t(ds::readRecordWord(row, kWeatherBankColumn));
                const char* bank = manager->getString(row, kWeatherBankColumn, index);
                if (bank != nullptr && bank[0] != '\0') {
                    if (hooks.streamBankOperation4 != nullptr)
                        hooks.streamBankOperation4(bank);
                    else
                        sayDataSheetOnce(gSaidBank, "no stream-bank service: the weather's bank stays");
                }
            }
            weatherExitStep = 8;
            return false;
        }
        case 8:
            weatherExitStep = 9;
            return false;
        case 9:
            loaderTask = hooks.loaderCommand41 != nullptr ? hooks.loaderCommand41(FixedName{}) : 0;
            weatherExitStep = 10;
            return false;
        case 11:
            weatherExitStep = 0;
            attributeBlendElapsed = attributeBlendDuration = 0.0f;
            suspendPending = 0;
            // With -1 and the names cleared, a later startWeatherExit starts nothing, and
            // requestSceneAttribute accepts the previous id again.
            requestedAttributeId = -1;
            requestedValue = 1;
            FixedName::clear(requestedWeather);
            FixedName::clear(requestedAttribute);
            FixedName::clear(suspendedWeather);
            return false;
        default:
            return true;
    }
}

}  // namespace vireo::scene
