/*
 * Keeps the handles of single-instance effects in the manager's special slots, where -1 means
 * free, so that a start can tell whether to play anything. The footstep, ability and zone-jump
 * starts give up on a filled slot, while the portal start also looks at a stop flag. Two static
 * listeners free the ability and zone-jump slots when an effect finishes by itself. Cinema starts
 * and ends drive a shared flag that emitFootstepEffect checks before it passes a request on. The
 * scene callback handle lives in the manager too, but is opened and closed with the lock released.
 */
#include "EffectSpecial.h"

#include "ActionEffectData.h"
#include "EffectApi.h"
#include "EffectApiLocal.h"
#include "EffectServices.h"
#include "ISimpleEffectListener.h"
#include "KaxControl/Controls/ManyGenerateDraw/ManyGenerateDrawFootStep.h"

#include <Kiva/Engine/Common/ISceneObject/IEffect.h>
#include <app/common/sound/SoundInterface.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DebugOptions.h>

#include <cstring>

namespace vireo::effect {

namespace {

using api_detail::Locked;

constexpr const char* kReportFile = "src/app/common/effect/EffectApi";
constexpr std::uint32_t kRoleEffectProgrammer = 11;
constexpr std::uint32_t kRoleFieldPlanner = 18;
constexpr const char* kWarpName = "m_rep_warp_01";
constexpr std::int32_t kWholeCreationWord = 128;
// The screen-environment suspend the zone jump holds.
constexpr std::int32_t kSuspendKind = 9;
constexpr std::int32_t kSuspendValue = 65;

// Frees the ability slot when the effect runs out without a stop. It ignores the uid, so it has to
// be detached from a stopped effect before the slot is filled again.
class DuraskEffectListener final : public ISimpleEffectListener {
public:
    void onEffectStarted(IEffect*, std::int32_t) override {}
    void onEffectEnded(IEffect*, std::int32_t) override {}
    void onEffectFinished(IEffect*, std::int32_t) override {
        // The updating thread already holds the manager's lock during this call, so taking it here
        // relies on the lock being re-entrant.
        Locked l;
        if (l.manager) l.manager->specialSlots().ability = -1;
    }
};

class ZoneJumpEffectListener final : public ISimpleEffectListener {
public:
    void onEffectStarted(IEffect* effect, std::int32_t) override {
        if (!effect) return;
        // Four floats followed by an integer, handed over by address. The record is a local, so
        // the address is good only until this function returns.
        struct {
            float colour[4];
            std::int32_t time;
        } record{{1.0f, 1.0f, 1.0f, 1.0f}, 15000};
        effect->SetUnitParameterByName("ZoneJump", 8, reinterpret_cast<std::uintptr_t>(&record));
    }
    void onEffectEnded(IEffect*, std::int32_t) override {
        // Undoes the call with 0 made by startZoneJumpEffect when the effect ends by itself.
        effectServices().setScreenEnvSuspend(1, kSuspendKind, kSuspendValue);
    }
    void onEffectFinished(IEffect*, std::int32_t) override {
        Locked l;
        if (l.manager) l.manager->specialSlots().zoneJump = -1;
    }
};

DuraskEffectListener gDurask;
ZoneJumpEffectListener gZoneJump;

Matrix44 identity() {
    Matrix44 m;
    m.setIdentity();
    return m;
}

const FixedName& general() {
    static const FixedName name = FixedName::fromText("general");
    return name;
}

// Case-sensitive, and compares no more characters than the prefix has: "ev_vaza_010" matches
// "ev_", "ev" does not.
bool startsWith(const FixedName& name, const char* prefix) {
    return std::strncmp(name.chars, prefix, std::strlen(prefix)) == 0;
}

// Both portal starts come through here and differ in the tint flag and in the line number a report
// carries, which tells them apart.
void startPortal(bool tinted, int reportLine) {
    Locked l;
    if (!l.manager) return;
    EffectManager::SpecialSlots& s = l.manager->specialSlots();
    // A filled slot alone does not block a start, because stopPortalEffect leaves the handle in
    // place. With handle 7 and no stop requested the start is refused; after a stop, 7 is
    // overwritten and the flag cleared.
    if (s.portal != -1 && !s.portalStopRequested) {
        reportDebugError(nullptr, kReportFile, reportLine, kRoleFieldPlanner, "%s",
                         "ポータルエフェクト止め忘れてるみたいです。二重再生。");
        return;
    }
    s.portal = playEffectAtPosition(FixedName::fromText(kWarpName), identity(), 6, &gZoneJump, 0,
                                    kWholeCreationWord);
    s.portalStopRequested = false;
    s.portalTinted = tinted;
}

}  // namespace

ISimpleEffectListener& duraskEffectListener() { return gDurask; }
ISimpleEffectListener& zoneJumpEffectListener() { return gZoneJump; }

// ---- Footsteps ----

void startFootstepEffect() {
    Locked l;
    if (!l.manager || l.manager->specialSlots().footstep != -1) return;
    l.manager->specialSlots().footstep = playEffectByName("c_refootstep_01", identity(), 6, nullptr, 32);
}

std::int32_t getFootstepEffect() {
    Locked l;
    return l.manager ? l.manager->specialSlots().footstep : -1;
}

bool emitFootstepEffect(const FootStepRequest& request) {
    if (debugOptionWord(1) & kFootstepEffectsOff) return false;
    Locked l;
    if (!l.manager || !l.manager->specialSlots().footstepAllowed) return false;
    EngineEffect* engine = getEngineEffect(l.manager->specialSlots().footstep);
    if (!engine) return false;
    return engine->SetUnitParameterByName("FootStep", 2, reinterpret_cast<std::uintptr_t>(&request));
}

std::int32_t requestFootStepEffect(const FootStepCharacter* character, std::int32_t event, const FixedName& material,
                                   const float position[4], const float orientation[4], std::int32_t mode) {
    FootStepRequest request;
    request.position = Varn::Kiva::Engine::Math::Vector(position[0], position[1], position[2], 1.0f);
    request.facing = orientation[1];
    // The request borrows the caller's name instead of copying it, so the material must outlive
    // the call. An empty name is passed as null.
    request.material = material.isEmpty() ? nullptr : &material;
    request.character = character;
    request.footMark = event;
    request.materialIndex = mode;
    return emitFootstepEffect(request) ? 1 : 0;
}

// ---- The time-slowing ability ----

void startDuraskEffect() {
    Locked l;
    if (!l.manager || l.manager->specialSlots().ability != -1) return;
    EffectCreateInfo info;
    info.reset();
    info.resourceName = FixedName::fromText("v07e451622eb417");
    info.leafId = 0x200023;
    info.bindHandle = -1;
    info.flags = 4;
    info.listener = &gDurask;
    l.manager->specialSlots().ability = playEffect(info);
}

void stopDuraskEffect() {
    Locked l;
    if (!l.manager) return;
    std::int32_t& slot = l.manager->specialSlots().ability;
    if (slot == -1) return;
    finishEffect(slot);
    // The listener resets the slot whatever effect it hears from, so a late finish call from this
    // one could wipe the handle of a newer start.
    clearEffectListener(slot);
    slot = -1;
}

std::int32_t getDuraskEffect() {
    Locked l;
    return l.manager ? l.manager->specialSlots().ability : -1;
}

// ---- Zone jump ----

std::int32_t startZoneJumpEffect() {
    Locked l;
    if (!l.manager || l.manager->specialSlots().zoneJump != -1) return -1;
    FixedName resource{}, sound{};
    std::int32_t leaf = -1;
    // One action effect yields both a resource and a sound. Either may be empty, so the two are
    // handled separately below.
    if (!resolveActionEffect(FixedName::fromText(kWarpName), &resource, &leaf, &sound)) return 0;
    std::int32_t handle = -1;
    if (!resource.isEmpty()) {
        handle = playEffectAtPosition(resource, identity(), 8, &gZoneJump, 0, kWholeCreationWord);
        l.manager->specialSlots().zoneJump = handle;
        effectServices().setScreenEnvSuspend(0, kSuspendKind, kSuspendValue);
    }
    if (sound.isEmpty()) return 0;
    sound::playSe2d(general(), sound, 0.0f);
    return handle;
}

void stopZoneJumpEffect() {
    Locked l;
    if (!l.manager) return;
    std::int32_t& slot = l.manager->specialSlots().zoneJump;
    if (slot == -1) return;
    finishEffect(slot);
    clearEffectListener(slot);
    slot = -1;
    // Made here directly because the listener, which otherwise does this on the effect's end, has
    // just been detached.
    effectServices().setScreenEnvSuspend(1, kSuspendKind, kSuspendValue);
    FixedName resource{}, sound{};
    std::int32_t leaf = -1;
    if (!resolveActionEffect(FixedName::fromText("sys_warp_out"), &resource, &leaf, &sound)) return;
    if (!sound.isEmpty()) sound::playSe2d(general(), sound, 0.0f);
    // Emptied so that the name of the sound just played cannot carry over into the next lookup and
    // be stopped in its place.
    sound = FixedName{};
    if (resolveActionEffect(FixedName::fromText("sys_warp_in"), &resource, &leaf, &sound))
        sound::stopSe2d(general(), sound, 0.25f);
}

std::int32_t getZoneJumpEffect() {
    Locked l;
    return l.manager ? l.manager->specialSlots().zoneJump : -1;
}

// ---- Portal ----

void startPortalEffect() { startPortal(false, 2241); }
void startTintedPortalEffect() { startPortal(true, 2274); }

// Leaves the handle in its slot and only marks it as stopped, which is what lets the next start
// replace it.
void stopPortalEffect() {
    Locked l;
    if (!l.manager) return;
    finishEffect(l.manager->specialSlots().portal);
    l.manager->specialSlots().portalStopRequested = true;
}

// Looks at the portal slot alone; a running footstep, ability or zone-jump effect does not count.
bool isSpecialEffectActive() {
    Locked l;
    return l.manager && l.manager->specialSlots().portal != -1;
}

std::int32_t getPortalEffect() {
    Locked l;
    return l.manager ? l.manager->specialSlots().portal : -1;
}

// ---- The cinema count ----

void onCinemaStart(const FixedName& name, bool force) {
    Locked l;
    if (!l.manager || name.isEmpty()) return;
    bool allowed = false;
    if (!force) {
        if (startsWith(name, "ev_")) {
            allowed = name == FixedName::fromText("ev_vaza_010") || name == FixedName::fromText("ev_vaza_013") ||
                      name == FixedName::fromText("ev_vaza_020");
        } else if (startsWith(name, "ac_")) {
            allowed = true;
        } else {
            return;
        }
    }
    EffectManager::SpecialSlots& s = l.manager->specialSlots();
    // The latest counted start decides for all cinemas still open: "ac_" followed by "ev_" forbids
    // footsteps, the reverse order allows them.
    s.footstepAllowed = allowed;
    ++s.cinemaCount;
}

void onCinemaEnd(const FixedName& name, bool force) {
    Locked l;
    if (!l.manager) return;
    // Must accept the same names as onCinemaStart. A cinema started by force under another name
    // has to be ended by force too, or the count stays raised.
    if (!force && !startsWith(name, "ev_") && !startsWith(name, "ac_")) return;
    EffectManager::SpecialSlots& s = l.manager->specialSlots();
    if (s.cinemaCount <= 0) {
        reportDebugError(nullptr, kReportFile, 4528, kRoleEffectProgrammer, "%s",
                         "decrementCinemaCount　シネマの生成と破棄が一致しません。");
    } else {
        --s.cinemaCount;
    }
    // Footsteps return only when the last cinema ends. With two open, the first end takes the
    // count to 1 and leaves the flag alone, the second reaches 0 and sets it.
    if (s.cinemaCount == 0) s.footstepAllowed = true;
}

bool isFootstepAllowed() {
    Locked l;
    return l.manager && l.manager->specialSlots().footstepAllowed;
}

std::int32_t getCinemaCount() {
    Locked l;
    return l.manager ? l.manager->specialSlots().cinemaCount : 0;
}

// The scene's own lock is never taken while this holds the manager's.
void openSceneCallback() {
    Locked l;
    if (!l.manager || l.manager->sceneCallbackObject() != -1) return;
    // A single unlock frees a re-entrant lock only if the caller does not hold it as well, so call
    // this without the manager's lock.
    ThreadUtil::MutexEx::unlock(l.manager->mutex());
    const std::int32_t handle = effectServices().openEffectSceneCallback();
    ThreadUtil::MutexEx::lock(l.manager->mutex());
    l.manager->sceneCallbackObject() = handle;
}

void closeSceneCallback() {
    Locked l;
    if (!l.manager) return;
    const std::int32_t handle = l.manager->sceneCallbackObject();
    if (handle == -1) return;
    // Cleared before the lock is let go, so that a second close arriving meanwhile finds -1 and
    // does not close the same handle again.
    l.manager->sceneCallbackObject() = -1;
    ThreadUtil::MutexEx::unlock(l.manager->mutex());
    effectServices().closeEffectSceneCallback(handle);
    ThreadUtil::MutexEx::lock(l.manager->mutex());
}

std::int32_t getSceneCallbackObject() {
    Locked l;
    return l.manager ? l.manager->sceneCallbackObject() : -1;
}

}  // namespace vireo::effect
