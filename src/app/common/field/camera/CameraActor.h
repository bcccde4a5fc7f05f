// The free camera's body: four exchangeable contexts (0 follow, 1 photo, 2 lock-on, 3 a
// second photo), the two targets (the heroine, the lock-on object), the stick input of the
// frame and the camera's eye, aim and basis. The field camera controller owns one and calls
// it under its lock.
#pragma once
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Common/Math/Vector.h>
#include <Kiva/Engine/Fw/Graphics/RenderTaskSet.h>
#include <app/common/field/camera/CameraTarget.h>

#include <cstdint>

namespace vireo::field::camera {

using Varn::Kiva::Engine::Math::Matrix44;

class CameraActor;

// The stick values on a +-200 scale, the photo buttons and pans, and the frame's movement.
struct CameraInput {
    std::int32_t yaw = 0;
    std::int32_t pitch = 0;
    std::uint8_t zoomIn = 0;
    std::uint8_t zoomOut = 0;
    std::int32_t pan0 = 0;
    std::int32_t pan1 = 0;
    Vector movement{0.0f, 0.0f, 0.0f, 0.0f};
};

// One way of moving the camera; every operation of the base does nothing.
class CamerarContext {
public:
    virtual ~CamerarContext() = default;
    virtual void update(CameraActor&, float /*step*/) {}
    virtual void activate(CameraActor&, std::int32_t /*previous*/) {}
    virtual void reset(CameraActor&, bool /*useYaw*/, float /*yaw*/) {}
    virtual void setHeightScale(CameraActor&, float /*scale*/) {}
    virtual void turnTo(CameraActor&, float /*ignored*/, float /*yaw*/) {}
    virtual void syncToEye(CameraActor&, const Vector& /*eye*/) {}
    virtual void reserved() {}
};

class CameraActor {
public:
    static constexpr std::int32_t kContextCount = 4;
    static constexpr std::int32_t kFollow = 0, kPhoto = 1, kLockOn = 2, kPhoto2 = 3;

    // Makes its four contexts.
    CameraActor();
    virtual ~CameraActor();
    CameraActor(const CameraActor&) = delete;
    CameraActor& operator=(const CameraActor&) = delete;

    virtual void getEye(Vector* out) const { *out = eye; }

    void setInput(const CameraInput& in) { input = in; }
    void clearInput() { input = CameraInput{}; }
    // The distance scale (at least 0.001); the follow and photo contexts take it as height scale.
    void setContextScale(float x);
    void setLockOnRate(float x) { lockOnRate = x < 0.001f ? 0.001f : x; }
    // Takes ownership of the context (construction only).
    void setContextSlot(std::int32_t index, CamerarContext* context);
    void switchContext(std::int32_t index);
    std::int32_t currentContext() const { return current_; }
    CamerarContext* context(std::int32_t index) const {
        return index >= 0 && index < kContextCount ? contexts_[index] : nullptr;
    }
    // The current context's reset behind the heroine (or to the yaw), then the basis.
    void resetCamera(bool useYaw, float yaw);
    // One frame of ticks / 10,000 steps: the context's update, projection and basis.
    void step(std::int32_t ticks);
    void turn(float a, float yaw);
    void showLockOn(std::int32_t object, const Vector& offset, float rate);
    void hideLockOn() { switchContext(kFollow); }
    bool isLockOn() const { return current_ == kLockOn; }

    // Rows right, up, forward (eye towards aim), eye. A camera straight above or below its aim
    // takes (-forward.y, 0, 0) as its reference vector.
    void buildBasis_();
    // With snap the field of view takes the target at once (clips 0.01 and 1000), otherwise
    // it moves half-way (clips 0.25 and 10000); the parameter block then recomputes with the
    // screen's aspect (16:9 while the screen size is unknown).
    void updateProjection_(bool snap);
    // The heroine's handle as the player controller has it now.
    void refreshPlayerTarget_();

    Varn::Kiva::Engine::Fw::Framework::Graphics::CameraParameter cameraParameter{};
    CameraInput input;
    CameraTarget targets[2];
    Matrix44 basis;
    bool basisValid = false;
    Vector eye{0.0f, 0.0f, 0.0f, 1.0f};
    Vector aim{0.0f, 0.0f, 0.0f, 1.0f};
    Vector targetPosition{0.0f, 0.0f, 0.0f, 1.0f};
    float fieldOfView = 50.0f;
    float targetFieldOfView = 50.0f;
    float nearClip = 0.25f;
    float farClip = 10000.0f;
    float baseDistance = 4.7f;
    float distanceScale = 1.0f;
    float lockOnRate = 1.0f;
    bool firstStep = true;
    // While riding the mount the follow aim sits higher.
    bool riding = false;

private:
    CamerarContext* contexts_[kContextCount] = {};
    std::int32_t current_ = kFollow;
};

}  // namespace vireo::field::camera
