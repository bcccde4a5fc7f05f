// Scene-object handles resolved to their objects. No scene objects exist in this build:
// every handle resolves to the shared null object, which stands at the origin and contains
// no point.
#pragma once
#include <Kiva/Engine/Common/Math/Vector.h>

#include <cstdint>

namespace vireo::scene {

class SceneObject {
public:
    virtual ~SceneObject() = default;
    virtual bool isNull() const { return true; }
    virtual Varn::Kiva::Engine::Math::Vector getWorldPosition() const { return {0.0f, 0.0f, 0.0f, 1.0f}; }
    // For a battle-area object: whether the point lies inside it.
    virtual bool containsPoint(const Varn::Kiva::Engine::Math::Vector&) const { return false; }
};

class SceneObjectHandle {
public:
    // The object, or the shared null object for a stale handle or -1; never null.
    static SceneObject* resolve(std::int32_t handle);
};

}  // namespace vireo::scene
