// What light clips do to the world's lights: a light is a world object of kind 5 whose model
// holds the light and whose motion controller animates it. Installed by the game through a
// clip listener holder; not owned by the clips that use it.
#pragma once
#include <Kiva/Engine/Common/Math/Quaternion.h>
#include <Kiva/Engine/Common/Math/Vector.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Common::ISceneObject {
class IActor;
class IMotionController;
class IMotionLayerController;
}  // namespace Varn::Kiva::Engine::Common::ISceneObject
namespace Varn::Kiva::Engine::Dw::SceneGraph::Resource {
class ResourceNode;
}
namespace Varn::Kiva::Engine::Memory::Alternative {
class IHandle;
}
namespace Varn::Kiva::Engine::Cut::Scheduler {
class IClip;
class IScheduleActor;
class ResourceReference;
}  // namespace Varn::Kiva::Engine::Cut::Scheduler

namespace Varn::Kiva::Engine::Cut::Plugins {

// The results of some calls feed others. CreateLightModel yields a node of the type AddLight takes
// as its model, AddLight yields the light that the later calls act on, and AddLightMotion yields
// the number that selects one motion of that light. A clip has to keep both the light and the
// motion numbers, because no method here looks them up again.
class ICutLightListener {
public:
    using IClip = ::Varn::Kiva::Engine::Cut::Scheduler::IClip;
    using IScheduleActor = ::Varn::Kiva::Engine::Cut::Scheduler::IScheduleActor;
    using ResourceReference = ::Varn::Kiva::Engine::Cut::Scheduler::ResourceReference;
    using ResourceNode = ::Varn::Kiva::Engine::Dw::SceneGraph::Resource::ResourceNode;
    using IHandle = ::Varn::Kiva::Engine::Memory::Alternative::IHandle;
    using IActor = ::Varn::Kiva::Engine::Common::ISceneObject::IActor;
    using IMotionController = ::Varn::Kiva::Engine::Common::ISceneObject::IMotionController;
    using IMotionLayerController = ::Varn::Kiva::Engine::Common::ISceneObject::IMotionLayerController;
    using Vector = ::Varn::Kiva::Engine::Math::Vector;
    using Quaternion = ::Varn::Kiva::Engine::Math::Quaternion;

    virtual ResourceNode* CreateLightModel(IClip* clip, IScheduleActor* actor, ResourceReference* reference,
                                           const char* name, IHandle* resource, ResourceNode* leaf) = 0;
    // The 1 is this method's zero-based place among the virtual methods, after CreateLightModel at
    // 0.
    virtual void LightHook1(IClip* clip, IScheduleActor* actor, std::int32_t value) = 0;
    virtual IActor* AddLight(IClip* clip, IScheduleActor* actor, const char* objectName,
                             ResourceNode* model) = 0;
    // Identifies the light by the pointer from AddLight, not by its object name.
    virtual void RemoveLight(IClip* clip, IScheduleActor* actor, IActor* light) = 0;
    virtual void SetLightVisible(IClip* clip, IScheduleActor* actor, IActor* light, std::int32_t value) = 0;
    // The result is an untyped pointer, so the caller has to know the real type before casting it.
    virtual void* GetLightList(IClip* clip, IScheduleActor* actor, IActor* light) = 0;
    // loop is chosen here for good: no other method takes a loop flag, so changing it means
    // removing the motion and adding it again.
    virtual std::int32_t AddLightMotion(IClip* clip, IScheduleActor* actor, IActor* light,
                                        ResourceNode* motion, bool loop) = 0;
    virtual void RemoveLightMotion(IClip* clip, IScheduleActor* actor, IActor* light,
                                   std::int32_t motion) = 0;
    // frame is a float, so a position between two frames such as 12.5 can be given.
    virtual void SetLightMotionFrame(IClip* clip, IActor* light, std::int32_t motion, float frame) = 0;
    virtual void SetLightMotionSpeed(IClip* clip, IActor* light, std::int32_t motion, float speed) = 0;
    virtual void PlayLightMotion(IClip* clip, IActor* light, std::int32_t motion, std::int32_t value) = 0;
    virtual void StopLightMotion(IClip* clip, IActor* light, std::int32_t motion) = 0;
    // Position, rotation and scale go together and this interface has no getter for them, so a
    // caller that changes one has to supply the other two from its own data.
    virtual void SetLightTransform(IClip* clip, IActor* light, const Vector& position,
                                   const Quaternion& rotation, const Vector& scale) = 0;
    virtual IMotionController* GetLightMotionController(IClip* clip, IScheduleActor* actor,
                                                        IActor* light) = 0;
    // Narrows the request to one motion by its number, while GetLightMotionController answers for
    // the light as a whole.
    virtual IMotionLayerController* GetLightMotionLayer(IClip* clip, IScheduleActor* actor, IActor* light,
                                                        std::int32_t motion) = 0;
    // Being virtual, it lets the owner destroy an implementation through a pointer to this
    // interface.
    virtual ~ICutLightListener() = default;
};

}  // namespace Varn::Kiva::Engine::Cut::Plugins
