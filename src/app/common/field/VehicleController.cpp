/*
 * Decides on each update whether the rider may dismount, and on the late update turns a request
 * into the dismount script call. Both steps put their questions to the host returned by
 * vehicleHost(), which is gFieldHost unless another one was installed. onUpdate stores its answer
 * in dismountAllowed_, and onLateUpdate returns at once while that is false, so the update has to
 * run first. The field's own host has no mount record, so under it the answer stays false.
 */
#include "VehicleController.h"

#include <app/common/field/FieldApiFrame.h>
#include <app/common/field/FieldInterface.h>
#include <app/common/field/PlayerController.h>
#include <app/common/io/Hid.h>
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/api/SceneApi.h>
#include <app/common/scene/object/SceneObjects.h>
#include <Kiva/Engine/Kinet/RigidDynamics/World.h>

namespace vireo::field {

namespace {
constexpr std::int32_t kNamedSignalStateBit = 21;
}  // namespace
bool FieldVehicleHost::isRiding() { return FieldInterface::isRiding(); }
bool FieldVehicleHost::mountRecord(std::int32_t*, bool*, std::int32_t*) {
    api::sayAbsentOnce("the mount record for the dismount control");
    return false;
}
bool FieldVehicleHost::sceneFlag14() { return scene::api::TestSceneFlag(14); }
// A null actor counts as unrestricted here; in onLateUpdate it is canDrawWeapon that turns a null
// actor away.
bool FieldVehicleHost::inRestrictedStates(scene::SceneActor* actor) {
    if (actor == nullptr) return false;
    const std::int32_t s = actor->getRootState();
    return (s >= 4 && s <= 6) || (s >= 0x8000 && s <= 0x8002);
}
// A world that exists but is not initialized counts as none, and onUpdate then skips the proximity
// query.
bool FieldVehicleHost::hasPhysicsWorld() {
    const auto* world = scene::Scene::physicsWorld();
    return world != nullptr && world->IsInitialized();
}
// The world offers rays and sweeps from a point, no test of what lies within a radius of it.
bool FieldVehicleHost::queryHits(float, std::uint32_t) {
    api::sayAbsentOnce("the proximity query around the rider");
    return false;
}
void FieldVehicleHost::showDismountGuide(bool) { api::sayAbsentOnce("the dismount entry of the button guide"); }
bool FieldVehicleHost::buttonPressed(std::uint32_t mask) {
    io::Hid* hid = io::getHid();
    const io::PadState* pad = hid != nullptr ? hid->pads[0] : nullptr;
    // One pressed bit of the mask is enough; a missing pad reads as not pressed.
    return pad != nullptr && (pad->pressed & mask) != 0;
}
bool FieldVehicleHost::timedWindowExpired() {
    api::sayAbsentOnce("the field's timed window");
    return false;
}
bool FieldVehicleHost::applicationOption(std::int32_t) {
    api::sayAbsentOnce("the application's options");
    return false;
}
bool FieldVehicleHost::namedSignal() {
    const FieldInterface* root = FieldInterface::getInstance();
    PlayerController* player = PlayerController::getInstance();
    if (root == nullptr || player == nullptr || !root->getStateBit(kNamedSignalStateBit)) return false;
    // Without a lock there is nothing to guard with, so the name is read directly; otherwise the
    // guard below is held until the result has been computed.
    if (player->lock() == nullptr) return !player->name(2).isEmpty();
    ThreadUtil::MutexExLock guard(player->lock());
    return !player->name(2).isEmpty();
}
bool FieldVehicleHost::canDrawWeapon(scene::SceneActor* actor) { return actor != nullptr && actor->canDrawWeapon(); }
bool FieldVehicleHost::playerMayAct() { return isPlayerOperationEnabled(); }
void FieldVehicleHost::callScript(const char*) { api::sayAbsentOnce("the dismount script call"); }
bool FieldVehicleHost::isPlayerCharacter(scene::SceneActor* actor) {
    const PlayerController* player = PlayerController::getInstance();
    return actor != nullptr && player != nullptr && actor->handle() == player->playerHandle();
}
void FieldVehicleHost::clearHeadingRequest() {
    PlayerController* player = PlayerController::getInstance();
    if (player == nullptr) return;
    if (player->lock() == nullptr) {
        player->clearHeadingRequest();
        return;
    }
    ThreadUtil::MutexExLock guard(player->lock());
    player->clearHeadingRequest();
}

namespace {

FieldVehicleHost gFieldHost;
VehicleHost* gHost = nullptr;

}  // namespace

VehicleHost& vehicleHost() { return gHost != nullptr ? *gHost : gFieldHost; }
// The pointer is borrowed and used by every later call, so the host must outlive its installation;
// install null before destroying it.
void setVehicleHost(VehicleHost* host) { gHost = host; }

void VehicleController::onUpdate(scene::SceneActor* actor) {
    VehicleHost& h = vehicleHost();
    std::int32_t state = 0, readiness = 0;
    // Starting as busy, with state and readiness at 0, makes a record that was not filled in read
    // as a refusal.
    bool busy = true;
    bool allowed = h.isRiding() && h.mountRecord(&state, &busy, &readiness) && state == kMountReady && !busy &&
                   readiness >= 1 && !h.sceneFlag14();
    if (allowed && h.inRestrictedStates(actor)) allowed = false;
    // Hits within the radius can only withdraw the permission; without a physics world the earlier
    // answer stands.
    if (allowed && h.hasPhysicsWorld() && h.queryHits(kQueryRadius, kQueryMask)) allowed = false;
    // The guide is told only about changes. The flag starts false, so a first update that refuses
    // sends no hide call.
    if (allowed == dismountAllowed_) return;
    dismountAllowed_ = allowed;
    h.showDismountGuide(allowed);
}

void VehicleController::onLateUpdate(scene::SceneActor* actor) {
    if (!dismountAllowed_) return;
    VehicleHost& h = vehicleHost();
    bool request = h.buttonPressed(kDismountButton);
    // An expired window counts as a press unless option 22 leaves the decision to the button.
    if (h.timedWindowExpired() && !h.applicationOption(kOptionButtonDecides)) request = true;
    std::int32_t state = 0, readiness = 0;
    bool busy = true;
    // The record is read again because the mount may have changed since onUpdate stored its
    // answer.
    const bool mount = h.mountRecord(&state, &busy, &readiness);
    if (h.sceneFlag14() || !mount || readiness < 1) return;
    // The named signal, which may take the player's lock, is asked for only when neither button
    // nor window made a request.
    if (!request && !h.namedSignal()) return;
    if (h.inRestrictedStates(actor) || !h.canDrawWeapon(actor) || !h.playerMayAct() || busy) return;
    h.callScript("_sys_mgch_b_end");
    if (h.isPlayerCharacter(actor)) h.clearHeadingRequest();
}

}  // namespace vireo::field
