// The heroine's per-frame scene control in the field. The update turns the pad into movement
// requests, walk, run and dash levels and weapon draws, watches for her being stuck while she
// swims and runs the field action machine; the late update dead-zones the camera stick, hands
// the field camera its request, records her matrices into the player controller and plays
// the idle motion. Both hold the player controller's lock for their main part and call the
// listener after it. What it asks of the actor, the pad, the scene and the field goes through
// PlayerObjectHost, so it runs on doubles. Scene update thread only.
#pragma once
#include <app/common/field/FieldActionMachine.h>
#include <app/common/field/FieldCameraController.h>
#include <app/common/scene/core/SceneObjectControl.h>
#include <app/common/scene/object/SceneObjects.h>

#include <cstdint>

namespace vireo::field {

class PlayerController;

// The listener the heroine's control calls; every operation of the base is empty but isActive.
class FieldPlayerControllerEvent {
public:
    virtual ~FieldPlayerControllerEvent() = default;
    virtual void onReset(std::int32_t) {}
    virtual void onNotify(std::int32_t) {}
    virtual void onUpdate(scene::SceneActor*) {}
    virtual void onLateUpdate(scene::SceneActor*) {}
    virtual void onSuspend() {}
    virtual bool isActive(scene::SceneActor*) { return true; }
};

// One frame of pad 0 as the field reads it.
struct PlayerPad {
    float leftX = 0.0f, leftY = 0.0f, rightX = 0.0f, rightY = 0.0f;
    std::uint32_t held = 0;
    std::uint32_t pressed = 0;
    bool up = false, down = false, right = false, left = false;
};

// Pad buttons and the weapon put-away mask.
constexpr std::uint32_t kPadDash = 0x1600;
constexpr std::uint32_t kPadAction = 0x800;

// Motion requests posted on the heroine's actor (their meaning is the actor's motion tables').
constexpr std::int32_t kMotionDraw = 66054;
constexpr std::int32_t kMotionStandForward = 66817, kMotionStandBack = 66818, kMotionStandSide = 66819,
                       kMotionCrouchForward = 66822;
constexpr std::int32_t kRequestIdleNine = 589861, kRequestIdleEnd = 589857;

class PlayerObjectHost : public FieldActionHost {
public:
    // The actor this frame's questions are about (before each update and late update).
    virtual void bindActor(scene::SceneActor*) {}
    // The field root (its words under its spin lock) and the scene.
    virtual std::uint32_t fieldModeWord() = 0;
    virtual bool fieldStateBit(std::int32_t bit) = 0;
    virtual void setFieldStateBit(std::int32_t bit, bool on) = 0;
    virtual void setFieldFlag(std::int32_t bit, bool on) = 0;
    virtual bool playerMayAct() = 0;
    virtual bool sceneBit14() = 0;
    virtual std::int32_t safeActionScripts() = 0;
    virtual bool cameraPlayerMarker() = 0;
    virtual std::int32_t messagePages() = 0;
    virtual std::int32_t zone() = 0;
    virtual bool readPad(PlayerPad* out) = 0;
    virtual void safePosition(float out[4]) = 0;
    virtual std::uint64_t microseconds() = 0;
    virtual std::uint32_t milliseconds() = 0;
    virtual void guiIdle(bool idle) = 0;
    virtual bool isRiding() = 0;
    virtual bool mountIdle() = 0;
    virtual bool walkMode() = 0;
    virtual bool payDashDrain() = 0;          // pays this frame's drain
    virtual std::uint32_t putAwayMask() = 0;  // the application's put-away buttons (0: none set)
    virtual bool objectsBusy() = 0;           // the field object manager's busy frame
    // The actor.
    virtual float timeStep() = 0;  // milliseconds
    virtual bool grounded() = 0;
    virtual void carrierMatrix(float out[16]) = 0;  // identity without a carrier
    virtual void matrix(float out[16]) = 0;
    virtual void setMatrix(const float m[16]) = 0;
    virtual std::int32_t holdBits() = 0;
    virtual void clearHoldBit12() = 0;
    virtual std::int32_t weaponSlot() = 0;
    virtual bool isMotionPlaying(const char* name) = 0;
    virtual bool motionHold() = 0;
    // The stick's 90-degree sector relative to the actor, 0 straight ahead.
    virtual std::int32_t stickSector(float x, float y) = 0;
    virtual void setDrawParameters(float speed, float parameter, std::int32_t low) = 0;
    virtual void postCommand145(std::int32_t value, std::int32_t flag) = 0;
    virtual void requestMotion(std::int32_t motion) = 0;
    virtual void setMoveLevel(std::int32_t level) = 0;
    virtual std::int32_t moveState() = 0;
    virtual void move(const float v[4], float ease) = 0;  // zero: stop
    virtual void setSpeedScale(float scale) = 0;
    virtual void warpTo(const float position[4]) = 0;
    virtual void postCommand212(std::int32_t value, float a, float b) = 0;
    virtual void cameraDirection(float x, float y, float out[4]) = 0;        // the stick in world space
    virtual void stickOf(const float direction[4], float* x, float* y) = 0;  // world space to the stick
    // The field root's stored warp matrix; the actor's fresh transform.
    virtual void warpMatrix(float out[16]) = 0;
    virtual void markFreshTransform() = 0;
    virtual void resetStance() = 0;  // the actor's stance back to standing
    // The scene data sheet's two player flags: input live, and the actor busy in an action.
    virtual void setSheetPlayerFlags(bool live, bool acting) = 0;
    // The effect API's finish of an effect on the heroine.
    virtual void finishEffect(std::int32_t handle) = 0;
    // The actor's move command to a point (speed, last flag) and scene command 55.
    virtual void moveTo(const float target[4], float speed, std::int32_t last) = 0;
    virtual void postCommand55(std::int32_t index, std::int32_t value) = 0;
    // The field camera's alternate-mode marker and state value, the application's frame
    // counter, the scene's running time (milliseconds) and the field's timer event.
    virtual bool altModeMarker() = 0;
    virtual std::int32_t cameraState() = 0;
    virtual std::uint32_t frameCounter() = 0;
    virtual std::int32_t sceneTimeMs() = 0;
    virtual void postTimerEvent() = 0;
    // The scene's height query for the actor's layout instance (false: no answer) and the
    // field's drop limit.
    virtual bool heightQueryAnswers() = 0;
    virtual float dropLimit() = 0;
    // The late update.
    virtual void setNavigationPosition(const float position[4]) = 0;  // the navigation map's player entry
    virtual void setCameraStick(float x, float y) = 0;
    virtual bool isSpecialMode() = 0;
    virtual void setSpecialMode(bool on) = 0;
    virtual void handCameraRequest(const FieldCameraRequest& request) = 0;
    virtual bool mainBodyActive() = 0;
    virtual bool motionFlag3() = 0;
    virtual std::int32_t motionState() = 0;
    virtual void playMotionName(const char* name) = 0;
    virtual void postRequest(std::int32_t request) = 0;
    // The neck joint controllers (a handle, -1 when none could be made), their enable bit and
    // aim point; the joint positions, the actor's height, the field camera's mode and look
    // point, the look-at locator and the talk partner (false when there is none).
    virtual std::int32_t createJointController(const char* joint, std::int32_t kind, float weight,
                                               std::int32_t blend, std::int32_t targetMode) = 0;
    virtual void setJointController(std::int32_t handle, bool enabled, const float aim[4]) = 0;
    virtual bool jointPosition(const char* joint, float out[4]) = 0;
    virtual float actorHeight() = 0;
    virtual std::int32_t cameraMode() = 0;
    virtual void cameraLookPoint(float out[4]) = 0;
    virtual bool lookAtLocator(float out[4]) = 0;
    virtual bool talkPartnerPosition(float out[4]) = 0;
    virtual bool hasMoveVectorA() = 0;
    virtual bool hasMoveVectorB() = 0;
    virtual float velocitySquared() = 0;
};

class PlayerObjectController : public scene::SceneObjectControl<PlayerObjectController, scene::SceneActor> {
public:
    static constexpr float kStickLockMs = 200.0f, kButtonLockMs = 800.0f;
    static constexpr float kMoveThreshold = 0.3f, kRunThreshold = 0.98f;
    static constexpr float kStuckDistanceSquared = 0.0225f, kStuckSeconds = 10.0f;
    static constexpr float kRideScaleMin = 0.65f, kRideScaleStep = 0.02f;
    static constexpr std::uint32_t kIdleNoticeMs = 1000;

    // listener: owned (null: the empty base listener's behaviour, no calls).
    PlayerObjectController(const float matrix[16], FieldPlayerControllerEvent* listener);
    ~PlayerObjectController() override;

    // The scene's stages: update, then the late update.
    void update(scene::SceneActor* actor, std::int32_t, std::int32_t) override { updateFrame(actor); }
    void postUpdate(scene::SceneActor* actor, std::int32_t, std::int32_t) override { lateUpdate(actor); }

    void updateFrame(scene::SceneActor* actor);
    void lateUpdate(scene::SceneActor* actor);
    // Loads the tuning and tells the listener.
    void reset(std::int32_t value);
    void notifyListener(std::int32_t value);
    void onSuspend();

    // The host this control asks (null: the installed one).
    void setHost(PlayerObjectHost* host) { host_ = host; }
    float moveScale() const { return moveScale_; }
    bool moveActive() const { return moveActive_ != 0; }
    bool dropFlag() const { return dropFlag_; }
    bool riseFlag() const { return riseFlag_; }
    std::uint64_t lastAttackTime() const { return lastAttackTime_; }
    float cameraStickX() const { return cameraStickX_; }
    float cameraStickY() const { return cameraStickY_; }
    const FieldActionTimers& actionTimers() const { return timers_; }
    std::uint32_t idleSince() const { return idleSince_; }

private:
    PlayerObjectHost& host();
    void weaponRequests(PlayerController& player, const PlayerPad& pad, bool live);
    void movement(PlayerController& player, PlayerPad& pad, bool live);
    void stuckWatch(PlayerController& player, float dt);
    void attachHeadControllers(PlayerController& player);
    void handCamera(const FieldCameraRequest& request);
    void updateHeadControllers(PlayerController& player, const float m[16]);

    FieldPlayerControllerEvent* listener_ = nullptr;
    PlayerObjectHost* host_ = nullptr;
    float spawnMatrix_[16];
    float dashTimer_ = 0.0f;
    float cameraStickX_ = 0.0f, cameraStickY_ = 0.0f;
    std::int32_t moveActive_ = 0;
    std::uint32_t idleSince_ = 0;
    float stickLockTime_ = 0.0f, buttonLockTime_ = 0.0f;
    float moveScale_ = 1.0f;
    float ease_ = 0.5f;
    std::uint64_t lastAttackTime_ = 0;
    FieldActionTimers timers_;
    std::uint32_t flags_ = 0;
    bool live_ = false, wasLive_ = false;
    // Set by a warp until she may act again, when the log says where she stands.
    bool warpReport_ = false;
    bool touchDown_ = false;
    // The stuck watch: its anchor and time.
    float stuckAnchor_[4] = {0, 0, 0, 1};
    float stuckSeconds_ = 0.0f;
    // The height watch of the slow states.
    float heightAnchor_[4] = {0, 0, 0, 1};
    bool heightWatchArmed_ = false, dropFlag_ = false, riseFlag_ = false;
    std::int32_t lastCameraState_ = -1;
    float handedPosition_[3] = {0, 0, 0};
    float lastPosition_[4] = {0, 0, 0, 1};
    bool hasLastPosition_ = false;
};

// The installed host (the real neighbours; null restores them) and the control's creation in
// the scene's control table: its id, -1 without a scene.
PlayerObjectHost& playerObjectHost();
void setPlayerObjectHost(PlayerObjectHost* host);
std::int32_t createPlayerObjectController(const float matrix[16], FieldPlayerControllerEvent* listener);

}  // namespace vireo::field
