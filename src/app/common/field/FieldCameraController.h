// The field camera: the one camera that shows the heroine while she walks the field. It owns
// the camera actor (the free third-person camera and its contexts), the camera state machine
// with the free camera's composition, the forward and reverse rail cameras, the scene camera
// "field_camera" with its scene control, the parameters of the current "r_fldcam" set, the
// three collision bodies of the camera and the timed look-at requests.
// One controller, made with the field root; getInstance is null without one. Every public
// operation takes the controller's recursive lock for its whole run (names ending in an
// underscore run under it); any thread. The right stick of pad 0 arrives through
// setStickInput each frame.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Common/Math/Vector.h>
#include <app/common/field/CameraContext.h>
#include <app/common/field/FieldCameraParameters.h>
#include <app/common/field/camera/CameraActor.h>
#include <util/lib_sys/ThreadUtil.h>

#include <cstdint>
#include <vector>

namespace Varn::Kiva::Engine::Kinet::RigidDynamics {
class RigidBody;
}

namespace vireo::field {

class FieldPlayerRailCamera;

// The per-frame request of the heroine's scene control.
struct FieldCameraRequest {
    static constexpr std::uint32_t kMoving = 1u << 0;
    static constexpr std::uint32_t kResetComposition = 1u << 1;
    static constexpr std::uint32_t kResetFree = 1u << 3;
    static constexpr std::uint32_t kNoInput = 1u << 6;
    static constexpr std::uint32_t kKeepDistanceIndex = 1u << 12;
    static constexpr std::uint32_t kTurnToYaw = 1u << 14;

    Vector facing{0.0f, 0.0f, 1.0f, 0.0f};
    Vector playerPosition{0.0f, 0.0f, 0.0f, 1.0f};
    Vector movement{0.0f, 0.0f, 0.0f, 0.0f};
    Vector composition{0.0f, 0.0f, 0.0f, 0.0f};  // x: the lateral composition offset
    Vector cameraOffset{0.0f, 0.0f, 0.0f, 0.0f};
    std::uint32_t flags = 0;
    float yaw = 0.0f;
    float verticalStick = 0.0f;    // -1..1, dead zones removed
    float horizontalStick = 0.0f;  // -1..1
    float timeStep = 1.0f / 30.0f;  // seconds
    std::int32_t ticks = 10000;     // 300,000 a second
};

// The zone's side of the hand-over after events; installed by the zone, absent otherwise.
class IFieldCameraZoneNotices {
public:
    virtual ~IFieldCameraZoneNotices() = default;
    virtual void onFieldCameraResumed() = 0;
    virtual void onFieldCameraResumeNotified() = 0;
};

// A timed look-at: the camera frames the heroine with the object while it is shown.
struct FieldCameraLookAtRequest {
    FixedName key{};
    std::int32_t target = -1;  // scene object, -1 none
    Vector offset{0.0f, 0.0f, 0.0f, 1.0f};
    float remaining = 0.0f;  // seconds; 0 stays until removed by key
    float lockOnRate = 1.0f;
    std::int32_t id = -1;
};

struct FieldRailSource {
    FixedName key{};
    std::uint32_t flags = 0;
};

// One vertex list of a rail: eye, aim, guide and up points and field-of-view values.
struct FieldRailVertices {
    const Vector* eye = nullptr;
    const Vector* aim = nullptr;
    const Vector* guide = nullptr;
    const Vector* up = nullptr;        // optional
    const float* fieldOfView = nullptr;  // optional
    std::int32_t count = 0;
};

class FieldCameraController {
public:
    // flags bits.
    enum : std::uint32_t {
        kStarted = 1u << 0,
        kSoftRailEntry = 1u << 1,
        kInitialised = 1u << 2,
        kEventSnapshot = 1u << 3,
        kSuspended = 1u << 4,
        kSnap = 1u << 5,
        kInitialisedNow = 1u << 6,
        kPointRequested = 1u << 7,
        kSpecialMode = 1u << 8,
        kMoving = 1u << 9,
        kEventResumed = 1u << 10,
        kResetSmoothing = 1u << 11,
        kAltMode = 1u << 12,
        kMarker16 = 1u << 16,
        kCutRequested = 1u << 17,
        kCutNow = 1u << 18,
        kResumeNotify = 1u << 19,
    };
    static constexpr std::int32_t kMaxRailVertices = 8;
    static constexpr std::int32_t kCollisionGroup = 16;

    static FieldCameraController* getInstance();
    static FieldCameraController* create();
    static void destroy();
    static void createFieldCameraController() { create(); }
    static void destroyFieldCameraController() { destroy(); }

    // The zone's notices (borrowed; null to remove). Without them the notices are logged once.
    static void setZoneNotices(IFieldCameraZoneNotices* notices);

    ~FieldCameraController();
    FieldCameraController(const FieldCameraController&) = delete;
    FieldCameraController& operator=(const FieldCameraController&) = delete;

    // ---- Input ----
    void setStickInput(const Vector& stick);
    Vector stickInput();
    // The script's camera input (pitch, yaw), used while the field root's auto-camera bit is set.
    void setScriptInput(float pitch, float yaw);

    // ---- Life cycle ----
    void resetController();
    // base: the heroine's world matrix. Creates "field_camera" and its control; a failure to
    // get either stops the program.
    void start(const Matrix44& base, float radius);
    void stop();

    // ---- Frame ----
    void update(const FieldCameraRequest& request);
    void resetWithRequest(std::uint32_t flags, const Matrix44& base);
    // Hands the camera back after an event: camera and fov (degrees) may be null; a negative
    // duration takes the default blend time. Only while started.
    void resumeFieldCamera(std::uint32_t flags, const Matrix44* camera, const float* fieldOfView,
                           std::int32_t duration, const Matrix44* base);
    void getCameraMatrix(Matrix44* out, Vector* aim);
    float getFieldOfView();
    void getClipDistances(float* nearClip, float* farClip);
    void getCameraOffset(Vector* out);
    void computeStartCamera(Matrix44* out, const Matrix44& base);  // under the lock already
    void computeStartCameraLocked(Matrix44* out, const Matrix44& base);
    bool isCurrentSceneCamera();
    std::int32_t state();  // the state machine's state value

    // ---- Rails ----
    // 0 when handled; -1 for an empty key or a toggle that cleared the rail in use.
    std::int32_t setRailCamera(const FixedName& key, std::uint32_t flags);
    // 0 when a forward rail was assigned, -1 when the forward list had too few points.
    std::int32_t setRailCameraVertices(const FieldRailVertices& forward, const FieldRailVertices& reverse,
                                       std::uint32_t flags);
    void clearRailCamera();
    void getRailCamera(FieldRailSource* out);
    bool hasRailCamera();
    FixedName railCameraName();

    // ---- Parameters ----
    // Selects the "r_fldcam" record (empty: "fc_pc_common"); a name no loaded sheet holds (or
    // a record too short) is reported and falls back to "fc_pc_common". No lock.
    void setParameterSet(const FixedName& name);
    FixedName parameterSetName();
    // Copies the current record through the setters, then renews the collision bodies.
    void applyParameters();
    void applyCharacterAlpha();
    FieldCameraParameters parameters();
    void setFreeCameraParameters(float aimHeight, float watchingFootAimHeight, float distanceAtStop,
                                 float distanceAtMoving, float watchingFootDistance, float compositionAimRate,
                                 float compositionChangeAngle, float aimRotationSpeed);
    void setRunStopMoveSpeed(float v);
    void setPullup(float time, float angle);
    void setClipDistances(float nearClip, float farClip);
    void setAspectRate(float v);
    void setCharacterAlpha(float time, float distanceMin, float distanceMax, float distanceMinPc, float distanceMaxPc);
    void setInterpolationTime(float seconds);
    void setFieldOfView(float degrees);
    void setCameraRadius(float radius);
    void setFollowing(float rate, std::int32_t delay);
    void setInterpolationRates(float forward, float back, float forwardRunning, float backRunning, float x, float y,
                               float z);
    void setRotationSpeedRates(float x, float y, float xIdle, float yIdle);
    void setPitchLimit(float radians);
    void setYawAttenuation(float rate, float running);
    void setPitchAttenuation(float rate, float running);
    void setRailFollowing(float distance, float rate);
    void setRailYOffset(float v);
    void setRailSwitchAngle(float v);
    // The three bodies (null when absent): the sphere, the near and the far capsule.
    Varn::Kiva::Engine::Kinet::RigidDynamics::RigidBody* collisionBody(std::int32_t i);

    // ---- Flags ----
    std::uint32_t flags();
    void setSuspended(bool on);
    void setSpecialMode();
    void clearSpecialMode();
    bool isSpecialMode();
    bool isMoving();
    void requestSnap();
    bool takeSnap();
    void setAltModeMarker(bool on);
    bool isAltModeMarker();
    void setMarker16(bool on);
    bool isMarker16();
    void requestCut(bool on);
    bool takeCut();
    bool takeResetSmoothing();
    void requestResumeNotify();
    bool takeResumeNotify();
    void setForceReset(bool on);
    void setTurnDirection(std::int32_t direction);
    void setScriptSmoothing(std::int32_t enable, float rate);
    void getScriptSmoothing(std::int32_t* enable, float* rate);
    void addEventCamera(std::int32_t delta);
    std::int32_t eventCameraCount();
    bool isEventCameraUsed();
    void setTalkMarker(bool on);
    bool isTalkMarker();
    void clearEventMarkers();

    // ---- Look-at requests ----
    // Adds an entry at the end; its id (from a counter).
    std::int32_t addLookAtRequest(const FixedName& key, std::int32_t target, const Vector& offset, float seconds,
                                  float lockOnRate);
    void removeLookAtRequest(const FixedName& key);
    void clearLookAtRequests();
    bool isLockOn();
    std::int32_t lookAtRequestCount();

    // ---- Debug ----
    void drawDebugLine();
    void addDebugProbe(const Vector& position, float radius);
    void drawDebugProbes();

    // ---- The scene camera control's view (under the lock) ----
    std::int32_t cameraObject();
    std::int32_t cameraControl();
    ThreadUtil::MutexEx* lockRecord() { return lock_; }
    camera::CameraActor& actor() { return actor_; }
    CameraContext& context() { return context_; }

private:
    FieldCameraController();

    void clear_();
    void update_(const FieldCameraRequest& request);
    void evaluateTriggers_(const Matrix44& camera, const Vector& player);
    std::int32_t blendTo_(CameraState state, const Vector& player, const Matrix44& source, float sourceFov,
                          std::int32_t duration);
    bool blendDone_(const Matrix44& blended, const Matrix44& target, float blendedFov, float targetFov) const;
    float easeFieldOfView_();
    void updateFree_(const FieldCameraRequest& request);
    void smoothPlayerPosition_(Vector* position);
    void resetFromMatrix_(std::uint32_t flags, const Matrix44& base);
    void resetFromCamera_(std::uint32_t flags, const Matrix44* base, bool keepDistanceIndex);
    void sendTrigger_(CameraStateTrigger trigger) { context_.sendTrigger(trigger, 0, nullptr); }
    void clearSpecialMode_() { flags_ &= ~std::uint32_t(kSpecialMode); }
    bool isFacingRail_(const Matrix44& rail, const Matrix44& camera) const;
    bool followRails_(Matrix44* out, const Vector& player, float* fov, const Matrix44& current, std::int32_t* index,
                      float* nearClip, float* farClip, Vector* aim, bool forceForward);
    std::int32_t setRailCamera_(const FixedName& key, std::uint32_t flags);
    void clearRailCamera_();
    void updateLookAtRequests_(float step);
    void removeFindRequests_();
    void removeLookAtRequest_(const FixedName& key);
    void createCollisionBodies_();
    void releaseCollisionBodies_();
    void loadParameters_();
    bool riding_() const;

    Matrix44 eventCamera_;
    Vector eventAim_{0.0f, 0.0f, 0.0f, 1.0f};
    float eventFieldOfView_ = 0.0f;
    std::int32_t eventDuration_ = -1;
    float scriptPitch_ = 0.0f;
    float scriptYaw_ = 0.0f;
    Vector cameraOffset_{0.0f, 0.0f, 0.0f, 0.0f};
    std::int32_t scriptSmoothing_ = 0;
    float scriptSmoothingRate_ = 1.0f;
    Vector history_[3];
    std::int32_t historyIndex_ = 0;
    FixedName parameterSet_{};
    const std::uint8_t* record_ = nullptr;
    struct DebugProbe {
        Vector position;
        float radius = 1.0f;
    };
    DebugProbe probes_[4];
    std::int32_t probeCount_ = 0;
    camera::CameraActor actor_;
    std::uint32_t flags_ = 0;
    ThreadUtil::MutexEx* lock_ = nullptr;
    ThreadUtil::MutexEx* debugLock_ = nullptr;
    CameraContext context_;
    FixedName railName_{};
    std::uint32_t railFlags_ = 0;
    struct RailVertex {
        Vector eye, aim, guide, up;
        float fieldOfView = 0.0f;
    };
    RailVertex railVertices_[2][kMaxRailVertices];
    FixedName pendingRail_{};
    FieldRailSource railSource_;
    FieldPlayerRailCamera* rails_[2] = {nullptr, nullptr};
    FieldCameraParameters params_;
    std::int32_t cameraObject_ = -1;
    std::int32_t cameraControl_ = -1;
    Varn::Kiva::Engine::Kinet::RigidDynamics::RigidBody* bodies_[3] = {nullptr, nullptr, nullptr};
    std::vector<FieldCameraLookAtRequest> lookAts_;
    std::int32_t shownLookAt_ = -1;
    std::int32_t nextLookAtId_ = 0;
    bool forceReset_ = false;
    std::int32_t eventCameraCount_ = 0;
    bool eventCameraUsed_ = false;
    bool talkMarker_ = false;
    Vector stick_;
    bool goingFree_ = false;
};

}  // namespace vireo::field
