// The heroine's listener for getting off the mount: after each update it decides whether she
// may dismount now (and shows or hides the dismount entry of the button guide when that
// changes); after each late update, while she may, the player's request starts the dismount
// script. What it asks of the mount, the scene, the pad and the script machine goes through
// VehicleHost. Scene update thread, after the player controller's lock is released.
#pragma once
#include <app/common/field/PlayerObjectController.h>

#include <cstdint>

namespace vireo::field {

class VehicleHost {
public:
    virtual ~VehicleHost() = default;
    virtual bool isRiding() = 0;
    // The mount's state, busy flag and readiness value; false without a mount record.
    virtual bool mountRecord(std::int32_t* state, bool* busy, std::int32_t* readiness) = 0;
    virtual bool sceneFlag14() = 0;
    // The actor's root state is 4-6 or 32768-32770.
    virtual bool inRestrictedStates(scene::SceneActor* actor) = 0;
    // A filtered overlap at the player's position; false without a physics world.
    virtual bool hasPhysicsWorld() = 0;
    virtual bool queryHits(float radius, std::uint32_t mask) = 0;
    virtual void showDismountGuide(bool show) = 0;
    virtual bool buttonPressed(std::uint32_t mask) = 0;
    // The field's timed window has run out (its test includes the application's option bit 0).
    virtual bool timedWindowExpired() = 0;
    virtual bool applicationOption(std::int32_t bit) = 0;
    // Bit 21 of the field's state word with a non-empty third name of the player controller.
    virtual bool namedSignal() = 0;
    virtual bool canDrawWeapon(scene::SceneActor* actor) = 0;
    virtual bool playerMayAct() = 0;
    virtual void callScript(const char* function) = 0;
    virtual bool isPlayerCharacter(scene::SceneActor* actor) = 0;
    virtual void clearHeadingRequest() = 0;
};

// The field's own: the riding flag, scene flag 14, the actor's root state and weapon stance,
// pad 0, the player's operation gate, the named signal and the player controller. The mount
// record, the proximity query, the button guide, the timed window, the application's options
// and the script machine answer absent here (the game's installation adds what it
// reaches).
class FieldVehicleHost : public VehicleHost {
public:
    bool isRiding() override;
    bool mountRecord(std::int32_t* state, bool* busy, std::int32_t* readiness) override;
    bool sceneFlag14() override;
    bool inRestrictedStates(scene::SceneActor* actor) override;
    bool hasPhysicsWorld() override;
    bool queryHits(float radius, std::uint32_t mask) override;
    void showDismountGuide(bool show) override;
    bool buttonPressed(std::uint32_t mask) override;
    bool timedWindowExpired() override;
    bool applicationOption(std::int32_t bit) override;
    bool namedSignal() override;
    bool canDrawWeapon(scene::SceneActor* actor) override;
    bool playerMayAct() override;
    void callScript(const char* function) override;
    bool isPlayerCharacter(scene::SceneActor* actor) override;
    void clearHeadingRequest() override;
};

// The host in use (never null); null installs the field's own.
VehicleHost& vehicleHost();
void setVehicleHost(VehicleHost* host);

class VehicleController : public FieldPlayerControllerEvent {
public:
    static constexpr std::uint32_t kDismountButton = 0x100;
    static constexpr std::uint32_t kQueryMask = 0x40000;
    static constexpr float kQueryRadius = 3.0f;
    static constexpr std::int32_t kMountReady = 3;
    static constexpr std::int32_t kOptionButtonDecides = 22;

    void onUpdate(scene::SceneActor* actor) override;
    void onLateUpdate(scene::SceneActor* actor) override;
    bool dismountAllowed() const { return dismountAllowed_; }

private:
    bool dismountAllowed_ = false;
};

}  // namespace vireo::field
