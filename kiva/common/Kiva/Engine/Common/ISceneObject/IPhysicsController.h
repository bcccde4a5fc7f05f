// A model's physics as game code sees it: its physics objects by name and index, switched on
// and off at once or over a blend, and a few values passed to the model's physics instance.
#pragma once
#include <cstdint>

namespace Varn::Kiva::Engine::Dw::SceneGraph::Resource {
class ResourceNode;
}
namespace Varn::Kiva::Engine::Fw::SceneObject {
class Actor;
}
namespace Varn::Kiva::Engine::Kinet::Controller {
class PhysicsInstance;
struct OverlapRecord;
}

namespace Varn::Kiva::Engine::Common::ISceneObject {

class IPhysicsController {
public:
    using Callback = void (*)(void* context, const ::Varn::Kiva::Engine::Kinet::Controller::OverlapRecord* record);

    virtual ~IPhysicsController() = default;
    // Builds the proxies and the objects of every physics node of the tree; answers false.
    virtual bool Setup(::Varn::Kiva::Engine::Dw::SceneGraph::Resource::ResourceNode* node) = 0;
    virtual void Release() = 0;
    virtual std::int32_t FindObject(const char* name) = 0;  // -1 when none
    virtual std::int32_t GetObjectCount() = 0;
    virtual const char* GetObjectName(std::int32_t index) = 0;
    virtual void EnableObjectBlend(std::int32_t index, const std::int32_t* ticks) = 0;
    virtual void EnableObject(std::int32_t index) = 0;
    virtual void DisableObjectBlend(std::int32_t index, const std::int32_t* ticks) = 0;
    virtual void DisableObject(std::int32_t index) = 0;
    virtual void SetChainFlag(std::int32_t value) = 0;
    virtual ::Varn::Kiva::Engine::Fw::SceneObject::Actor* GetActor() = 0;
    virtual void SetControllerFactor(float factor) = 0;
    virtual float GetControllerFactor() = 0;
    virtual void SetInstanceFactor(float factor) = 0;
    virtual float GetInstanceFactor() = 0;
    virtual ::Varn::Kiva::Engine::Kinet::Controller::PhysicsInstance* GetPhysicsInstance() = 0;
    virtual void SetCallback(void* context, Callback callback) = 0;
};

}  // namespace Varn::Kiva::Engine::Common::ISceneObject
