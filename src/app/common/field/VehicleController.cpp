#include "VehicleController.h"

#include <app/common/field/FieldApiFrame.h>
#include <app/common/field/FieldInterface.h>

namespace vireo::field {
namespace {

// The field's own: the riding flag of the field root; the mount record, the physics query and
// the rest are not reachable from here yet and answer absent (no dismount is ever offered).
class FieldVehicleHost : public VehicleHost {
public:
    bool isRiding() override { return FieldInterface::isRiding(); }
    bool mountRecord(std::int32_t*, bool*, std::int32_t*) override {
        api::sayAbsentOnce("the mount record for the dismount control");
        return false;
    }
    bool sceneFlag14() override { return false; }
    bool inRestrictedStates(scene::SceneActor*) override { return false; }
    bool hasPhysicsWorld() override { return false; }
    bool queryHits(float, std::uint32_t) override { return false; }
    void showDismountGuide(bool) override { api::sayAbsentOnce("the dismount entry of the button guide"); }
    bool buttonPressed(std::uint32_t) override { return false; }
    bool timedWindowExpired() override { return false; }
    bool applicationOption(std::int32_t) override { return false; }
    bool namedSignal() override { return false; }
    bool canDrawWeapon(scene::SceneActor*) override { return false; }
    bool playerMayAct() override { return false; }
    void callScript(const char*) override { api::sayAbsentOnce("the dismount script call"); }
    bool isPlayerCharacter(scene::SceneActor*) override { return false; }
    void clearHeadingRequest() override {}
};

FieldVehicleHost gFieldHost;
VehicleHost* gHost = nullptr;

}  // namespace

VehicleHost& vehicleHost() { return gHost != nullptr ? *gHost : gFieldHost; }
void setVehicleHost(VehicleHost* host) { gHost = host; }

void VehicleController::onUpdate(scene::SceneActor* actor) {
    VehicleHost& h = vehicleHost();
    std::int32_t state = 0, readiness = 0;
    bool busy = true;
    bool allowed = h.isRiding() && h.mountRecord(&state, &busy, &readiness) && state == kMountReady && !busy &&
                   readiness >= 1 && !h.sceneFlag14();
    if (allowed && h.inRestrictedStates(actor)) allowed = false;
    if (allowed && h.hasPhysicsWorld() && h.queryHits(kQueryRadius, kQueryMask)) allowed = false;
    if (allowed == dismountAllowed_) return;
    dismountAllowed_ = allowed;
    h.showDismountGuide(allowed);
}

void VehicleController::onLateUpdate(scene::SceneActor* actor) {
    if (!dismountAllowed_) return;
    VehicleHost& h = vehicleHost();
    bool request = h.buttonPressed(kDismountButton);
    if (h.timedWindowExpired() && !h.applicationOption(kOptionButtonDecides)) request = true;
    std::int32_t state = 0, readiness = 0;
    bool busy = true;
    const bool mount = h.mountRecord(&state, &busy, &readiness);
    if (h.sceneFlag14() || !mount || readiness < 1) return;
    if (!request && !h.namedSignal()) return;
    if (h.inRestrictedStates(actor) || !h.canDrawWeapon(actor) || !h.playerMayAct() || busy) return;
    h.callScript("_sys_mgch_b_end");
    if (h.isPlayerCharacter(actor)) h.clearHeadingRequest();
}

}  // namespace vireo::field
