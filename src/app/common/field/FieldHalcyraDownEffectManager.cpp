/*
 * Runs two effects by polling: updateDown starts or stops the down effect from the flag and the
 * player state, and updateOrbs counts travelling orbs down to their arrival. Both hold effects as
 * integer handles, with -1 for none, and reach the engine through one shared services pointer. An
 * orb's pending GP is zeroed once handled, so the arrival path and the release path cannot both
 * add it. The down flag alone is saved; the effect is started again by a later update.
 */
#include "FieldHalcyraDownEffectManager.h"

#include "FieldApiFrame.h"

#include <util/lib_gf/SaveData.h>
#include <util/lib_sys/DebugLog.h>

namespace vireo::field {
namespace {

constexpr const char* kReportFile = "FieldHalcyraDownEffectManager";
constexpr std::uint32_t kRoleFieldPlanner = 18;
// Frame times arrive in these ticks: 10000 ticks are 1/30 second.
constexpr std::int64_t kTicksPerSecond = 300000;
constexpr std::int32_t kHeroineArrivalNode = 9;
constexpr const char* kDownEffect = "vfcf701fb596dab";
constexpr const char* kOrbStart = "c_regp_01";
constexpr const char* kOrbTravel = "c_regp_02";
constexpr const char* kOrbArrival = "c_regp_03";
constexpr const char* kTravelSound = "system_yomei2";
constexpr const char* kArrivalSound = "system_yomei1";

// Not owned: the installer must keep the object alive until it sets another pointer or null, since
// destructors here still call it.
FieldDownEffectServices* gServices = nullptr;

FieldDownEffectServices* services() {
    if (gServices == nullptr) api::sayAbsentOnce("the down effect's and recovery orbs' effects");
    return gServices;
}

}  // namespace

void setFieldDownEffectServices(FieldDownEffectServices* s) { gServices = s; }

FieldDownEffectServices* fieldDownEffectServices() { return services(); }

std::int32_t RecoveryOrbList::startRecoveryOrb(std::int32_t sceneObject, std::int32_t node, std::int32_t gp) {
    RecoveryOrb orb;
    orb.id = nextId_++;
    orb.pendingGp = gp;
    if (FieldDownEffectServices* s = services()) {
        orb.heroine = s->heroineActor();
        s->playAtNode(kOrbStart, sceneObject, node);
        orb.travelEffect = s->playAtNode(kOrbTravel, sceneObject, node);
        // If the travelling effect did not play, there is no move or sound and the orb keeps
        // handle -1. It is still listed, so the next updateOrbs releases it and adds its GP then.
        if (orb.travelEffect >= 0) {
            orb.travelSeconds = kTravelSeconds;
            s->moveToActor(orb.travelEffect, sceneObject, node, orb.heroine, orb.travelSeconds);
            s->playSound(kTravelSound);
        }
    }
    orbs_.push_front(orb);
    return orb.id;
}

bool RecoveryOrbList::isOrbFinished(std::int32_t id) const {
    // Looks at the travel leg only: an orb whose arrival effect is still playing already counts as
    // finished.
    for (const RecoveryOrb& orb : orbs_)
        if (orb.id == id) return orb.travelEffect < 0;
    return true;
}

void RecoveryOrbList::release(RecoveryOrb& orb) {
    FieldDownEffectServices* s = services();
    if (s != nullptr) {
        if (orb.travelEffect >= 0) s->destroyEffect(orb.travelEffect);
        if (orb.arrivalEffect >= 0) s->destroyEffect(orb.arrivalEffect);
        // Pays an amount that arrival has not paid yet; zeroing it below makes a second release
        // harmless to the total.
        if (orb.pendingGp != 0) s->addGp(orb.pendingGp);
    }
    orb.travelEffect = orb.arrivalEffect = -1;
    orb.pendingGp = 0;
}

void RecoveryOrbList::updateOrbs(std::int64_t frameTicks) {
    FieldDownEffectServices* s = services();
    for (auto it = orbs_.begin(); it != orbs_.end();) {
        RecoveryOrb& orb = *it;
        if (orb.travelEffect >= 0 && orb.travelSeconds > 0.0f) {
            // Counts down in seconds: at 10000 ticks a frame, the 2 seconds of travel take about
            // 60 updates.
            orb.travelSeconds -= float(double(frameTicks) / double(kTicksPerSecond));
            if (orb.travelSeconds <= 0.0f) {
                // The travelling effect ends by its own move; only the handle is forgotten.
                orb.travelEffect = -1;
                if (s != nullptr) {
                    orb.arrivalEffect = s->playAtNode(kOrbArrival, orb.heroine, kHeroineArrivalNode);
                    if (orb.pendingGp != 0) s->addGp(orb.pendingGp);
                    s->stopSound(kTravelSound);
                    s->playSound(kArrivalSound);
                }
                // Cleared at once, because release may run on this orb later in the same pass and
                // would add the amount again.
                orb.pendingGp = 0;
            }
        }
        // A dead arrival effect is forgotten, and so is one nobody can be asked about; otherwise
        // the orb would stay in the list for good.
        if (orb.arrivalEffect >= 0 && (s == nullptr || !s->effectAlive(orb.arrivalEffect))) orb.arrivalEffect = -1;
        // Reached in the arrival pass itself when the arrival effect did not play, and also by
        // orbs that never travelled.
        if (orb.travelEffect < 0 && orb.arrivalEffect < 0) {
            release(orb);
            // The erase ends the life of orb, so the loop goes on from the returned iterator.
            it = orbs_.erase(it);
        } else {
            ++it;
        }
    }
}

void RecoveryOrbList::clearOrbs() {
    // Orbs still under way are cut short: their effects are destroyed and their GP is added now
    // rather than on arrival.
    for (RecoveryOrb& orb : orbs_) release(orb);
    orbs_.clear();
    // Ids are reused from here on, so one kept from before the clear can match a new orb.
    nextId_ = 0;
}

FieldHalcyraDownEffectManager::FieldHalcyraDownEffectManager() { FieldSuspendSaveContainer::registerListener(this); }

FieldHalcyraDownEffectManager::~FieldHalcyraDownEffectManager() {
    // Unregistered before the teardown, so the container no longer lists an object that is being
    // taken apart.
    FieldSuspendSaveContainer::unregisterListener(this);
    orbs_.clearOrbs();
    clearDownEffect();
}

void FieldHalcyraDownEffectManager::stopEffect() {
    if (effect_ < 0) return;
    if (FieldDownEffectServices* s = services()) s->destroyEffect(effect_);
    // The handle is dropped even without services, so updateDown is free to start a new effect
    // later.
    effect_ = -1;
}

void FieldHalcyraDownEffectManager::setDown(std::uint32_t flag) {
    // Setting the same value again leaves a running effect alone.
    if (flag == down_) return;
    down_ = flag;
    // Only stopping happens here; a set flag waits for updateDown, which also checks the player
    // state.
    if (flag == 0) stopEffect();
}

bool FieldHalcyraDownEffectManager::isDownShown() const {
    if (down_ == 0) return false;
    FieldDownEffectServices* s = services();
    return s != nullptr && s->playerState() == 2;
}

void FieldHalcyraDownEffectManager::setDownTarget(std::int32_t actor) {
    // The running effect stays on its old actor, and updateDown starts none while a handle is
    // held, so it must go before the target changes.
    stopEffect();
    target_ = actor;
}

void FieldHalcyraDownEffectManager::clearDownEffect() {
    stopEffect();
    target_ = -1;
}

void FieldHalcyraDownEffectManager::updateDown() {
    if (down_ == 0) return;
    FieldDownEffectServices* s = services();
    if (s == nullptr) return;
    if (s->playerState() != 2) {
        // The flag stays set, so the effect starts anew when the player returns to state 2.
        stopEffect();
        return;
    }
    if (effect_ >= 0) return;
    // The heroine found here is kept as the target, so a later change of actor is not followed
    // until the target is set or cleared.
    if (target_ < 0) target_ = s->heroineActor();
    // A result of -1 leaves no handle, so the next update tries again.
    effect_ = s->playOnActor(kEffectNumber, kDownEffect, target_);
}

void FieldHalcyraDownEffectManager::writeSuspendBytes(std::uint8_t out[kSuspendSize]) const {
    for (int i = 0; i < 4; ++i) out[i] = std::uint8_t(down_ >> (24 - 8 * i));
}

bool FieldHalcyraDownEffectManager::readSuspendBytes(const std::uint8_t* bytes, std::int32_t size) {
    if (bytes == nullptr || size < kSuspendSize) {
        reportDebugError(nullptr, kReportFile, __LINE__, kRoleFieldPlanner,
                         "HalcyraDown: suspend data of %d bytes, %d expected", size, kSuspendSize);
        // Goes through setDown rather than writing the field, so an effect still playing stops
        // too.
        setDown(0);
        return false;
    }
    setDown(std::uint32_t(bytes[0]) << 24 | std::uint32_t(bytes[1]) << 16 | std::uint32_t(bytes[2]) << 8 | bytes[3]);
    return true;
}

void FieldHalcyraDownEffectManager::readSuspendData(Gf::SaveDataSerializer& serializer) {
    std::uint8_t bytes[kSuspendSize];
    const std::int32_t read = readFixedSuspendSection(serializer, bytes, kSuspendSize);
    readSuspendBytes(read == kSuspendSize ? bytes : nullptr, read);
}

void FieldHalcyraDownEffectManager::writeSuspendData(Gf::SaveDataSerializer& serializer) {
    std::uint8_t bytes[kSuspendSize];
    writeSuspendBytes(bytes);
    serializer.write(bytes, kSuspendSize);
}

}  // namespace vireo::field
