// What camera clips do to the world's cameras: name, create, find and delete them, place
// them and set their lens, and hear when the cutscene camera switches. Installed by the game
// through a clip listener holder; not owned by the clips that use it. Called on the thread
// that drives the cutscene player.
#pragma once
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Common/Math/Quaternion.h>
#include <Kiva/Engine/Common/Math/Vector.h>

#include <cstddef>
#include <cstdint>

namespace Varn::Kiva::Engine::Common::ISceneObject {
class ICamera;
}
namespace Varn::Kiva::Engine::Cut::Scheduler {
class IClip;
class IScheduleActor;
class ResourceReference;
class Scheduler;
}  // namespace Varn::Kiva::Engine::Cut::Scheduler

namespace Varn::Kiva::Engine::Cut::Plugins {

struct CutCameraParameter;

// A camera clip's binding to a joint of another actor (null actor: unbound).
struct CameraBindState {
    ::Varn::Kiva::Engine::Cut::Scheduler::IScheduleActor* actor = nullptr;
    std::int32_t joint = -1;
    float offsetPosition[3] = {};
    float offsetRotation[3] = {};
    std::uint8_t placementMode = 0;  // 0-3
    std::uint8_t followMode = 0;     // 0 every frame, 1 fixed at the first
    bool computed = false;
};

// What a bound camera clip offers the game before placing the camera itself. Handed over as
// its first kHandOverLength bytes (the fields up to the field of view, no tail padding).
struct BoundCameraRecord {
    static constexpr std::size_t kHandOverLength = 132;
    ::Varn::Kiva::Engine::Math::Vector eye;
    ::Varn::Kiva::Engine::Math::Vector aim;
    ::Varn::Kiva::Engine::Math::Vector up;
    ::Varn::Kiva::Engine::Math::Matrix44 projection;
    float roll = 0.0f;
    float nearClip = 0.0f;
    float farClip = 0.0f;
    float aspect = 0.0f;
    float fieldOfView = 0.0f;
};
static_assert(offsetof(BoundCameraRecord, fieldOfView) + sizeof(float) == BoundCameraRecord::kHandOverLength);

class ICutCameraListener {
public:
    using IClip = ::Varn::Kiva::Engine::Cut::Scheduler::IClip;
    using IScheduleActor = ::Varn::Kiva::Engine::Cut::Scheduler::IScheduleActor;
    using ResourceReference = ::Varn::Kiva::Engine::Cut::Scheduler::ResourceReference;
    using Scheduler = ::Varn::Kiva::Engine::Cut::Scheduler::Scheduler;
    using ICamera = ::Varn::Kiva::Engine::Common::ISceneObject::ICamera;
    using Matrix44 = ::Varn::Kiva::Engine::Math::Matrix44;
    using Vector = ::Varn::Kiva::Engine::Math::Vector;
    using Quaternion = ::Varn::Kiva::Engine::Math::Quaternion;

    // Writes a name unique to the clip into buffer (at most size - 1 characters, terminated);
    // answers its length.
    virtual std::int32_t MakeCameraName(IClip* clip, IScheduleActor* actor, ResourceReference* reference,
                                        char* buffer, std::size_t size) = 0;
    // Null when no camera could be made.
    virtual ICamera* CreateCamera(IClip* clip, IScheduleActor* actor, ResourceReference* reference,
                                  const char* name, std::int32_t value1, std::int32_t value2) = 0;
    virtual ICamera* CreateCameraSimple(IClip* clip, IScheduleActor* actor, ResourceReference* reference,
                                        const char* name, std::int32_t value) = 0;
    virtual ICamera* FindCamera(IClip* clip, IScheduleActor* actor, ResourceReference* reference,
                                const char* name) = 0;
    virtual void DeleteCamera(IClip* clip, IScheduleActor* actor, ResourceReference* reference,
                              const char* name) = 0;
    virtual void SetCameraActive(IClip* clip, IScheduleActor* actor, ICamera* camera, const char* name,
                                 std::int32_t active) = 0;
    virtual void SetCameraLookAt(IClip* clip, IScheduleActor* actor, ICamera* camera, const char* name,
                                 const Vector& position, const Vector& target, const Vector& up) = 0;
    virtual void SetCameraMatrix(IClip* clip, IScheduleActor* actor, ICamera* camera, const char* name,
                                 const Matrix44& view) = 0;
    // False: the clip sets the projection matrix itself.
    virtual bool SetCameraLens(IClip* clip, IScheduleActor* actor, ICamera* camera, const char* name,
                               float nearClip, float farClip, float aspect, float fieldOfView) = 0;
    virtual void SetCameraProjection(IClip* clip, IScheduleActor* actor, ICamera* camera, const char* name,
                                     const Matrix44& projection) = 0;
    // Moves the three points (in/out) from the schedule's origin frame into the world.
    virtual void TransformCameraVectors(IClip* clip, IScheduleActor* actor, ICamera* camera, const char* name,
                                        const Quaternion& originRotation, const Vector& originPosition,
                                        Vector& position, Vector& target, Vector& up) = 0;
    virtual void SetCameraSwitchValue(IClip* clip, IScheduleActor* actor, ICamera* camera, float value) = 0;
    // previous is null the first time the camera object switches.
    virtual void OnCameraSwitching(IClip* clip, IScheduleActor* actor, ResourceReference* reference,
                                   ICamera* camera, const char* name, const std::int64_t* time,
                                   const CutCameraParameter* current, const CutCameraParameter* previous) = 0;
    virtual void OnCameraActive(IClip* clip, IScheduleActor* actor, ICamera* camera, const char* name,
                                std::int32_t flag) = 0;
    virtual void OnCameraDeactive(IClip* clip, IScheduleActor* actor, ICamera* camera, const char* name) = 0;
    // False: the clip places the bound camera itself.
    virtual bool ApplyBoundCamera(IClip* clip, Scheduler* schedule, const BoundCameraRecord& record) = 0;
    virtual void SetCameraLookAtRelative(IClip* clip, IScheduleActor* actor, ICamera* camera,
                                         const char* name, const Vector& position, const Vector& target,
                                         const Vector& up, float roll, const Matrix44& origin,
                                         const CameraBindState& bind) = 0;
    virtual ~ICutCameraListener() = default;
};

}  // namespace Varn::Kiva::Engine::Cut::Plugins
