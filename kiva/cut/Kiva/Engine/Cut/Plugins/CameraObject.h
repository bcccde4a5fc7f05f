// The evaluated cutscene camera over one camera resource node: at a time it picks the live
// camera record through the switcher curve, computes lens, roll, eye, aim point and up point
// from the embedded "ccd" curves and tells its switch listeners when the live camera changes.
// Curve times are frames at 30 per second (ticks / 10,000) plus the binary's time offset.
#pragma once
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Common/Math/Vector.h>
#include <Kiva/Engine/Cut/Plugins/CameraResourceNode.h>
#include <Kiva/Engine/Dw/SceneGraph/ReferenceObject.h>
#include <Kiva/Engine/Memory/Alternative/ISpace.h>
#include <Kiva/Engine/Memory/Object.h>

#include <cstdint>
#include <vector>

namespace Varn::Kiva::Engine::Dw::Animation {
class AnimationResourceNode;
class MotionCurveContainer;
}  // namespace Varn::Kiva::Engine::Dw::Animation

namespace Varn::Kiva::Engine::Cut::Plugins {

struct CutCameraParameter {
    float horizontalAperture = 10.0f;
    float verticalAperture = 10.0f;
    float nearClip = 0.5f;
    float farClip = 4960.0f;
    float focalLength = 35.0f;
    float roll = 0.0f;  // radians
    ::Varn::Kiva::Engine::Math::Vector upPoint{0.0f, 0.0f, 0.0f, 1.0f};
    ::Varn::Kiva::Engine::Math::Vector eye{0.0f, 0.0f, 0.0f, 1.0f};
    ::Varn::Kiva::Engine::Math::Vector aim{0.0f, 0.0f, 0.0f, 1.0f};
    const std::uint8_t* record = nullptr;  // the live camera record
};

class ICameraSwitchListener {
public:
    virtual ~ICameraSwitchListener() = default;
    // previous is null for the first camera of an object.
    virtual void OnCameraSwitched(const std::int64_t* time, const CutCameraParameter* current,
                                  const CutCameraParameter* previous) = 0;
};

// The rotation about a unit axis by angle (radians) in row-vector form:
// v x R = v cos + (axis x v) sin + axis (axis . v)(1 - cos).
void makeAxisRotation(::Varn::Kiva::Engine::Math::Matrix44& out, const ::Varn::Kiva::Engine::Math::Vector& axis,
                      float angle);
// The up direction (w 0) of a camera: up point - eye turned about the view axis by -roll.
::Varn::Kiva::Engine::Math::Vector computeCameraUpVector(const ::Varn::Kiva::Engine::Math::Vector& upPoint,
                                                         const ::Varn::Kiva::Engine::Math::Vector& eye,
                                                         const ::Varn::Kiva::Engine::Math::Vector& aim, float roll);

class CameraObject final : public ::Varn::Kiva::Engine::Memory::Object,
                           public ::Varn::Kiva::Engine::Memory::Alternative::IHandleListener {
public:
    CameraObject(CameraResourceNode* node, ::Varn::Kiva::Engine::Memory::Alternative::IHandle* block);
    ~CameraObject() override;
    CameraObject(const CameraObject&) = delete;
    CameraObject& operator=(const CameraObject&) = delete;

    // Points every view into the binary at the node's current address; builds the curve
    // node once.
    bool Resolve();
    // time in cut ticks (300,000 a second).
    void Update(const std::int64_t* time);

    const ::Varn::Kiva::Engine::Math::Vector& GetEyePosition() const { return current_.eye; }
    const ::Varn::Kiva::Engine::Math::Vector& GetAimPosition() const { return current_.aim; }
    const ::Varn::Kiva::Engine::Math::Vector& GetUpPoint() const { return current_.upPoint; }
    float GetNearClip() const { return current_.nearClip; }
    float GetFarClip() const { return current_.farClip; }
    float GetFocalLength() const { return current_.focalLength; }
    float GetRoll() const { return current_.roll; }
    float GetAspect() const { return current_.horizontalAperture / current_.verticalAperture; }
    float GetFieldOfView() const;  // degrees
    void GetProjection(::Varn::Kiva::Engine::Math::Matrix44& out) const;
    ::Varn::Kiva::Engine::Math::Vector GetUpVector() const;
    const CutCameraParameter& GetParameter() const { return current_; }
    const CutCameraParameter& GetPreviousParameter() const { return previous_; }
    CameraResourceNode* GetNode() const { return node_.Get(); }
    std::int32_t GetCameraIndex() const { return liveIndex_; }
    std::int32_t GetCameraCount() const;

    void AddSwitchListener(ICameraSwitchListener* listener);

    void OnHandleMoved(::Varn::Kiva::Engine::Memory::Alternative::IHandle* handle, std::uint32_t userValue,
                       std::int32_t delta) override;
    void OnHandleReleased(::Varn::Kiva::Engine::Memory::Alternative::IHandle* handle,
                          std::uint32_t userValue) override;

private:
    ::Varn::Kiva::Engine::Dw::Animation::MotionCurveContainer* Curves() const;
    // The named channel of the track's first target at t; false for a missing track or channel.
    bool Sample(std::uint32_t track, const char* channel, double t, float& out) const;
    // row-vector transform of one eye node at t, multiplied under chain.
    void ApplyEyeNode(::Varn::Kiva::Engine::Math::Matrix44& chain, std::uint32_t track, double t) const;
    void ApplyTranslation(::Varn::Kiva::Engine::Math::Matrix44& chain, std::uint32_t track, double t) const;

    ::Varn::Kiva::Engine::Dw::SceneGraph::ReferencePtr<CameraResourceNode> node_;
    ::Varn::Kiva::Engine::Dw::SceneGraph::ReferencePtr<::Varn::Kiva::Engine::Dw::Animation::AnimationResourceNode>
        curves_;
    const std::uint8_t* body_ = nullptr;
    const std::uint8_t* table_ = nullptr;
    const std::uint8_t* records_ = nullptr;
    const std::uint8_t* recordsEnd_ = nullptr;
    std::int32_t liveIndex_ = -1;
    CutCameraParameter current_;
    CutCameraParameter previous_;
    std::vector<ICameraSwitchListener*> listeners_;
    ::Varn::Kiva::Engine::Memory::Alternative::IHandle* block_;
    ::Varn::Kiva::Engine::Memory::Alternative::HandleListenerElement* registration_ = nullptr;
    ::Varn::Kiva::Engine::Memory::Alternative::IHandle* subBlock_ = nullptr;
};

class CameraObjectFactory final : public ::Varn::Kiva::Engine::Memory::Object {
public:
    explicit CameraObjectFactory(CameraResourceNode* node) : node_(node) {}
    // A resolved object over the node; null when it cannot be allocated or there is no node.
    CameraObject* Create();

private:
    CameraResourceNode* node_;
};

}  // namespace Varn::Kiva::Engine::Cut::Plugins
