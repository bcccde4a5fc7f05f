// Free functions the game uses on placed objects: an instance by layout name and id, a ray
// cast against a layout's collision that reads the hit polygon's attribute columns, and the
// sound-effect blend boxes that hold a point. They keep no state and run on the layout
// update thread; nothing locks.
#pragma once
#include <Kiva/Engine/Common/Math/Vector.h>
#include <Kiva/Engine/Lay/Calyra/Layout/AttributeBaseObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutBaseObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutInstanceObjectProperty.h>
#include <Kiva/Engine/Lay/Calyra/Layout/SEBaseObject.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Kinet::RigidDynamics {
class Shape;
}
namespace Varn::Kiva::Engine::Lay::Calyra::External::Kinet {
class ILayRigidBodyManipulator;
}

namespace Varn::Kiva::Engine::Lay::Calyra {

namespace Layout {

class ILayoutInstanceObject;

}  // namespace Layout

struct LayoutRaycastQuery {
    Math::Vector start;
    Math::Vector end;
    std::uint32_t filter = 0;  // collision groups, bit g: group g
    std::uint32_t layoutId = 0;
    std::uint8_t wantDrawEnv = 0;
    std::uint8_t wantShadowId = 0;
};

// What a layout ray cast hit. Holds one reference on the hit body's handle.
class LayoutRaycastHit {
public:
    LayoutRaycastHit() = default;
    ~LayoutRaycastHit();
    LayoutRaycastHit(const LayoutRaycastHit&) = delete;
    LayoutRaycastHit& operator=(const LayoutRaycastHit&) = delete;

    // Takes a reference on the new handle, then drops the one on the previous.
    void SetCollisionObject(External::Kinet::ILayRigidBodyManipulator* object);
    External::Kinet::ILayRigidBodyManipulator* GetCollisionObject() const { return collisionObject_; }

    Math::Vector position{0.0f, 0.0f, 0.0f, 1.0f};
    Math::Vector normal{0.0f, 1.0f, 0.0f, 1.0f};
    std::uint32_t attributeIndex = 0;
    const Kinet::RigidDynamics::Shape* hitShape = nullptr;  // not owned
    Layout::ILayoutInstanceObject* hitInstance = nullptr;   // set for attribute instances only
    std::uint32_t drawEnv = 0;
    std::uint32_t shadowId = 0;

private:
    External::Kinet::ILayRigidBodyManipulator* collisionObject_ = nullptr;
};

struct SEBlendEntry {
    Layout::ILayoutInstanceObject* instance = nullptr;
    std::uint32_t preset = 0;
    float weight = 0.0f;
};

struct SEBlendResult {
    std::uint8_t found = 0;
    SEBlendEntry entry[2];
    std::uint32_t mode = 0;  // 0 named sound-effect instances, 1 preset indices
};

// The instance with this id in the first layout of the world whose resource name equals
// layoutName over 16 characters; null when the id is null, no layout has the name or the
// first such layout has no such instance (later layouts of that name are never searched).
Layout::ILayoutInstanceObject* FindInstanceObject(const char* layoutName, const char* instanceName);

// Casts the segment start -> end through the physics bridge. False when the layout is
// unknown, the segment has no length or nothing was hit (hit untouched); false also for a hit
// on anything but an attribute instance (position, normal, attribute index, collision object
// and shape filled). True for an attribute instance, whose columns "DrawEnv" and "ShadowID"
// are read as the query asks.
bool RaycastCollision(const LayoutRaycastQuery& query, LayoutRaycastHit& hit, std::uint32_t option);
bool RaycastCollision(const Math::Vector& start, const Math::Vector& end, std::uint32_t filter,
                      std::uint32_t layoutId, LayoutRaycastHit& hit, std::uint32_t option);

// The first visible blend box (a sound effect of play mode 10) of the world's layouts that
// holds the point, with its two weights; out is cleared first.
void FindSEBlendAtPosition(const Math::Vector& point, SEBlendResult* out);
// Hands a blend to the sound side: preset blends and "nothing found" to the sound bridge,
// named blends as each instance's sound value.
void ApplySEBlend(const SEBlendResult& result);
void UpdateSEBlendAtPosition(const Math::Vector& point);

}  // namespace Varn::Kiva::Engine::Lay::Calyra
