// What a part's model controls switch of its physics resource: the named physics objects
// (chains, hair and the other groups), their bodies and shapes, and the object operations.
// The part implements it over its engine physics controller; operations the controller does
// not offer answer absent (nothing, false, 0). The thread that updates the scene.
#pragma once
#include <cstdint>

namespace Varn::Kiva::Engine::Kinet::Controller {
class BaseInstance;
class PhysicsInstance;
}  // namespace Varn::Kiva::Engine::Kinet::Controller
namespace Varn::Kiva::Engine::Kinet::RigidDynamics {
class RigidBody;
}  // namespace Varn::Kiva::Engine::Kinet::RigidDynamics

namespace vireo::scene {

class SceneActorPhysicsObjects {
public:
    virtual ~SceneActorPhysicsObjects() = default;
    virtual std::int32_t objectCount() const = 0;
    // Null for an index outside the objects.
    virtual const char* objectName(std::int32_t object) const = 0;
    // -1 when there is none.
    virtual std::int32_t findObject(const char* name) const = 0;
    virtual void enableObject(std::int32_t object, float blend, std::int32_t option) = 0;
    virtual void disableObject(std::int32_t object, float blend, std::int32_t option) = 0;
    // The object's kind (7 kinematic), its flag 2 and its controller's running state.
    virtual std::int32_t objectKind(std::int32_t object) const { return (void)object, 0; }
    virtual bool objectFlag2(std::int32_t object) const { return (void)object, false; }
    virtual bool objectRunning(std::int32_t object) const { return (void)object, false; }
    virtual void startObject(std::int32_t object, float blend, std::int32_t option) { (void)object, (void)blend, (void)option; }
    virtual void stopObject(std::int32_t object, float blend, std::int32_t option) { (void)object, (void)blend, (void)option; }
    // A chain restart: mode 2 for a masked reset, else 1; deferred to the next physics step.
    virtual void restartChain(std::int32_t object, float blend, std::int32_t mode, bool deferred) {
        (void)object, (void)blend, (void)mode, (void)deferred;
    }
    virtual void resetObject(std::int32_t object) { (void)object; }
    virtual std::int32_t subPartCount(std::int32_t object) const { return (void)object, 0; }
    // The object's rigid bodies and each body's shape name and collision group.
    virtual std::int32_t bodyCount(std::int32_t object) const { return (void)object, 0; }
    virtual void* body(std::int32_t object, std::int32_t body) { return (void)object, (void)body, nullptr; }
    virtual const char* shapeName(std::int32_t object, std::int32_t body) const {
        return (void)object, (void)body, "";
    }
    virtual void setShapeGroup(std::int32_t object, std::int32_t body, std::int32_t group) {
        (void)object, (void)body, (void)group;
    }
    virtual std::int32_t shapeGroup(std::int32_t object, std::int32_t body) const { return (void)object, (void)body, 0; }
    virtual void setShapeUserValue(std::int32_t object, std::int32_t body, std::intptr_t value) {
        (void)object, (void)body, (void)value;
    }
    virtual void setBodyUserData(std::int32_t object, std::int32_t body, void* data) {
        (void)object, (void)body, (void)data;
    }
    virtual void setTimeScale(float scale) { (void)scale; }
    // Moves a chain object's particles by delta (world units).
    virtual void moveObject(std::int32_t object, const float delta[3]) { (void)object, (void)delta; }
    // Wind on a chain object: its vector, its parameters, the strength and the slot.
    virtual void setObjectWind(std::int32_t object, const float wind[4], const float* parameters, float strength,
                               std::int32_t slot) {
        (void)object, (void)wind, (void)parameters, (void)strength, (void)slot;
    }
    virtual void resetObjectWind(std::int32_t object, std::int32_t slot) { (void)object, (void)slot; }
    virtual void setObjectOption(std::int32_t object, std::int32_t value) { (void)object, (void)value; }
    // The physics instance's rate and the controller's time scale, for the wind strength.
    virtual float windRate() const { return 1.0f; }
    // A sub-part's first state query and its hair input.
    virtual bool subPartState(std::int32_t object, std::int32_t subPart) const { return (void)object, (void)subPart, false; }
    virtual void setHairInput(std::int32_t object, std::int32_t subPart, const void* data, std::int32_t option,
                              float value) {
        (void)object, (void)subPart, (void)data, (void)option, (void)value;
    }
};

// The objects of a physics instance with the bodies of its overlap (kind 2) and static-body
// (kind 1) objects, named by their shape entries; objects of other kinds have no bodies. An
// engine part's adapter switches the objects through its controller instead.
class SceneActorInstanceBodies : public SceneActorPhysicsObjects {
public:
    explicit SceneActorInstanceBodies(::Varn::Kiva::Engine::Kinet::Controller::PhysicsInstance* instance)
        : instance_(instance) {}
    std::int32_t objectCount() const override;
    const char* objectName(std::int32_t object) const override;
    std::int32_t findObject(const char* name) const override;
    void enableObject(std::int32_t object, float blend, std::int32_t option) override;
    void disableObject(std::int32_t object, float blend, std::int32_t option) override;
    std::int32_t objectKind(std::int32_t object) const override;
    std::int32_t bodyCount(std::int32_t object) const override;
    void* body(std::int32_t object, std::int32_t body) override;
    const char* shapeName(std::int32_t object, std::int32_t body) const override;
    void setShapeGroup(std::int32_t object, std::int32_t body, std::int32_t group) override;
    std::int32_t shapeGroup(std::int32_t object, std::int32_t body) const override;
    void setShapeUserValue(std::int32_t object, std::int32_t body, std::intptr_t value) override;
    void setBodyUserData(std::int32_t object, std::int32_t body, void* data) override;

private:
    ::Varn::Kiva::Engine::Kinet::Controller::BaseInstance* bodyObject(std::int32_t object) const;
    ::Varn::Kiva::Engine::Kinet::RigidDynamics::RigidBody* bodyAt(std::int32_t object, std::int32_t body) const;
    ::Varn::Kiva::Engine::Kinet::Controller::PhysicsInstance* instance_;
};

}  // namespace vireo::scene
