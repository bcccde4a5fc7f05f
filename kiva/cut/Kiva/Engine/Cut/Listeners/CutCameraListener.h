// The engine's own camera listener: names cameras after their clips, places engine cameras
// from look-at points and matrices, and logs camera switches. The world's camera container
// is reached through GetCameraContainer; stateless otherwise. The game derives from it.
#pragma once
#include <Kiva/Engine/Cut/Common/CutSceneMemory.h>
#include <Kiva/Engine/Cut/Plugins/ICutCameraListener.h>

namespace Varn::Kiva::Engine::Common::ISceneObject {
class ICameraContainer;
}

namespace Varn::Kiva::Engine::Cut::Listeners {

class CutCameraListener : public ::Varn::Kiva::Engine::Cut::Common::CutSceneMemoryObject, public ::Varn::Kiva::Engine::Cut::Plugins::ICutCameraListener {
public:
    using ICameraContainer = ::Varn::Kiva::Engine::Common::ISceneObject::ICameraContainer;
    using CutCameraParameter = ::Varn::Kiva::Engine::Cut::Plugins::CutCameraParameter;
    using BoundCameraRecord = ::Varn::Kiva::Engine::Cut::Plugins::BoundCameraRecord;
    using CameraBindState = ::Varn::Kiva::Engine::Cut::Plugins::CameraBindState;

    // "Cut_Camera_" and the clip's address in as many hexadecimal digits as a pointer has.
    std::int32_t MakeCameraName(IClip* clip, IScheduleActor* actor, ResourceReference* reference,
                                char* buffer, std::size_t size) override;
    ICamera* CreateCamera(IClip* clip, IScheduleActor* actor, ResourceReference* reference, const char* name,
                          std::int32_t value1, std::int32_t value2) override;
    ICamera* CreateCameraSimple(IClip* clip, IScheduleActor* actor, ResourceReference* reference,
                                const char* name, std::int32_t value) override;
    ICamera* FindCamera(IClip* clip, IScheduleActor* actor, ResourceReference* reference,
                        const char* name) override;
    // A name the container does not know stops the program.
    void DeleteCamera(IClip* clip, IScheduleActor* actor, ResourceReference* reference,
                      const char* name) override;
    // The engine camera has no active switch of its own: the world's container picks its
    // active camera by priority, so this leaves the camera as it is.
    void SetCameraActive(IClip* clip, IScheduleActor* actor, ICamera* camera, const char* name,
                         std::int32_t active) override;
    void SetCameraLookAt(IClip* clip, IScheduleActor* actor, ICamera* camera, const char* name,
                         const Vector& position, const Vector& target, const Vector& up) override;
    void SetCameraMatrix(IClip* clip, IScheduleActor* actor, ICamera* camera, const char* name,
                         const Matrix44& view) override;
    bool SetCameraLens(IClip* clip, IScheduleActor* actor, ICamera* camera, const char* name, float nearClip,
                       float farClip, float aspect, float fieldOfView) override;
    void SetCameraProjection(IClip* clip, IScheduleActor* actor, ICamera* camera, const char* name,
                             const Matrix44& projection) override;
    void TransformCameraVectors(IClip* clip, IScheduleActor* actor, ICamera* camera, const char* name,
                                const Quaternion& originRotation, const Vector& originPosition,
                                Vector& position, Vector& target, Vector& up) override;
    // Handed to the switch-value hook the game installs; nothing without one.
    void SetCameraSwitchValue(IClip* clip, IScheduleActor* actor, ICamera* camera, float value) override;
    void OnCameraSwitching(IClip* clip, IScheduleActor* actor, ResourceReference* reference, ICamera* camera,
                           const char* name, const std::int64_t* time, const CutCameraParameter* current,
                           const CutCameraParameter* previous) override;
    void OnCameraActive(IClip* clip, IScheduleActor* actor, ICamera* camera, const char* name,
                        std::int32_t flag) override;
    void OnCameraDeactive(IClip* clip, IScheduleActor* actor, ICamera* camera, const char* name) override;
    bool ApplyBoundCamera(IClip* clip, Scheduler* schedule, const BoundCameraRecord& record) override;
    void SetCameraLookAtRelative(IClip* clip, IScheduleActor* actor, ICamera* camera, const char* name,
                                 const Vector& position, const Vector& target, const Vector& up, float roll,
                                 const Matrix44& origin, const CameraBindState& bind) override;

protected:
    // The camera container of the world in the schedule's scheduler parameter; null (said
    // once) for a schedule made without one.
    virtual ICameraContainer* GetCameraContainer(ResourceReference* reference);
};

// The game's camera system takes the switch value through this hook (null: none).
using CameraSwitchValueHook = void (*)(float value);
void SetCameraSwitchValueHook(CameraSwitchValueHook hook);

// A view matrix (world to camera, row vectors) looking from eye at aim with the given up
// point direction: the inverse of the frame whose row 2 points at aim.
void MakeLookAt(::Varn::Kiva::Engine::Math::Matrix44& out, const ::Varn::Kiva::Engine::Math::Vector& eye,
                const ::Varn::Kiva::Engine::Math::Vector& aim, const ::Varn::Kiva::Engine::Math::Vector& up);

}  // namespace Varn::Kiva::Engine::Cut::Listeners
