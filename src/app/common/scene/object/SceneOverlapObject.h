// An overlap-only body in a physics world, made from a shape description: a sphere (kind 0,
// radius), a radius-and-height shape (kind 1) or a box (kind 2, half extents). Obstacles
// carry one. The body lives from creation to the object's destruction, which takes it out of
// its world; contacts reach the callback from the world's result fetch.
#pragma once
#include <Kiva/Engine/Common/Math/Matrix44.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Kinet::RigidDynamics {
class World;
class RigidBody;
struct ContactEvent;
}  // namespace Varn::Kiva::Engine::Kinet::RigidDynamics

namespace vireo::scene {

struct SceneOverlapShape {
    std::int32_t kind = 0;       // 0 sphere, 1 radius and height, 2 box
    float dims[3] = {0, 0, 0};   // radius; radius, height; half extents
    // The physics shape type the kind asks for: 0 gives 1, 2 gives 2, 1 gives 3; -1 for others.
    std::int32_t physicsType() const;
};

class SceneOverlapObject {
public:
    using Callback = void (*)(void* owner, const Varn::Kiva::Engine::Kinet::RigidDynamics::ContactEvent* event);
    // In world (null: the scene's physics world). No body when neither exists or the shape
    // cannot be made.
    SceneOverlapObject(Varn::Kiva::Engine::Kinet::RigidDynamics::World* world, const SceneOverlapShape& shape);
    virtual ~SceneOverlapObject();
    SceneOverlapObject(const SceneOverlapObject&) = delete;
    SceneOverlapObject& operator=(const SceneOverlapObject&) = delete;

    Varn::Kiva::Engine::Kinet::RigidDynamics::RigidBody* getBody() const { return body_; }
    const SceneOverlapShape& shape() const { return shape_; }
    void setCallback(void* owner, Callback function);
    // Position from row 3, orientation from rows 0-2.
    void setTransform(const Varn::Kiva::Engine::Math::Matrix44& m);
    // 1 enable with the second switch set, 2 disable, 3 enable with it clear; others nothing.
    // 0 without a body, else 1.
    std::int32_t setMode(std::int32_t mode);
    std::int32_t mode() const { return mode_; }

private:
    Varn::Kiva::Engine::Kinet::RigidDynamics::RigidBody* body_ = nullptr;
    SceneOverlapShape shape_;
    std::int32_t mode_ = 0;
};

// Null for a kind outside 0..2 or when no body can be made; the new object is in mode 2.
SceneOverlapObject* createOverlapObject(const SceneOverlapShape& shape,
                                        Varn::Kiva::Engine::Kinet::RigidDynamics::World* world);

// The shape an obstacle's overlap body of a type asks for: 0 a sphere of 0.01, 1 a sphere of
// radius a, 2 a box (a, b, c), 3 a radius-and-height shape (a, b), 4 a box (a, 0.01, 0.01).
// False for other types.
bool obstacleOverlapShape(std::int32_t type, float a, float b, float c, SceneOverlapShape* out);

}  // namespace vireo::scene
