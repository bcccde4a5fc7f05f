// The overlap bodies of one action player's engine actor tied to the entries of the model's
// additional collision data ("acdb"): each "o" body whose shape name an entry has gets a
// RigidBodyUserData naming that entry (and its partner), and a record with its unscaled size.
// The controller switches bodies on and off, rescales them with the model, answers the
// nearest overlap shape to a point and a shape by name, and turns the physics instance's
// overlap callbacks into contacts for its player's overlap result. "f" bodies are claimed by
// the collision rules and only rescaled here.
//
// Threads: binding, scaling and queries on the scene update thread; onContact from the
// physics engine's reporting (FetchResults), which runs on that thread too.
#pragma once
#include <cstdint>

#include <Kiva/Engine/Common/Math/Vector.h>
#include <app/common/scene/action/AdditionalCollisionDataResourceNode.h>

namespace Varn::Kiva::Engine::Kinet::RigidDynamics {
class RigidBody;
}
namespace Varn::Kiva::Engine::Kinet::Controller {
class PhysicsInstance;
struct OverlapRecord;
}  // namespace Varn::Kiva::Engine::Kinet::Controller
namespace Varn::Kiva::Engine::Fw::SceneObject {
class Actor;
}

namespace vireo::scene {

struct OverlapContact;
struct OverlapSide;
class SceneActorOverlapController;
class SceneActorOverlapResult;

// What a rigid body's user data is; the overlap bodies carry kind 1.
class IRigidBodyData {
public:
    virtual std::int32_t kind() const = 0;
    virtual ~IRigidBodyData() = default;
};

class RigidBodyUserData final : public IRigidBodyData {
public:
    std::int32_t kind() const override { return 1; }
    std::int32_t entry = -1;
    std::int32_t partner = -1;
    std::int32_t owner = -1;  // the scene-object handle of the model's owner
};

// What the scene object's collision controller decides for the overlap controller: the class
// of a physics object (0 "o", 1 "f"), claiming an "f" object's bodies, and whether overlapping
// pairs are ignored now (true except while collision mode 3 holds).
class OverlapCollisionRules {
public:
    virtual ~OverlapCollisionRules() = default;
    virtual bool isOverlapObject(std::int32_t object, std::int32_t kind) const = 0;
    virtual bool registerOverlapBodies(std::int32_t object) = 0;
    virtual bool ignoresOverlapPair() const = 0;
};

class OverlapBodyRecord {
public:
    SceneActorOverlapController* controller = nullptr;
    ::Varn::Kiva::Engine::Kinet::RigidDynamics::RigidBody* body = nullptr;
    float centre[3] = {};  // the first shape's local translation, unscaled
    float radius = 0.0f;   // a sphere's unscaled radius, else 0

    void getEntries(AdditionalCollisionEntry* first, AdditionalCollisionEntry* second) const;
    // Box: the length of the half extents without their height; sphere and capsule: the
    // bounding radius; other kinds and no shape: 0.
    float getRadius() const;
};

struct NearestShapeResult {
    ::Varn::Kiva::Engine::Math::Vector centre{0.0f, 0.0f, 0.0f, 1.0f};
    ::Varn::Kiva::Engine::Math::Vector nearest{0.0f, 0.0f, 0.0f, 1.0f};
    float radius = 0.0f;
    const OverlapBodyRecord* record = nullptr;
    AdditionalCollisionEntry first;
    AdditionalCollisionEntry second;
};

class SceneActorOverlapController {
public:
    static constexpr std::int32_t kBoundBodies = 128;
    static constexpr std::int32_t kFixedBodies = 16;

    // Over an engine actor: its physics controller's instance and the first "acdb" resource
    // among its resources. Inert without an actor, controller or instance.
    SceneActorOverlapController(OverlapCollisionRules* rules, ::Varn::Kiva::Engine::Fw::SceneObject::Actor* actor,
                                std::int32_t ownerHandle);
    // Over a physics instance and a resource directly (null: inert, or no entries).
    SceneActorOverlapController(OverlapCollisionRules* rules, ::Varn::Kiva::Engine::Kinet::Controller::PhysicsInstance* instance,
                                const AdditionalCollisionDataResourceNode* resource, std::int32_t ownerHandle);
    virtual ~SceneActorOverlapController();
    SceneActorOverlapController(const SceneActorOverlapController&) = delete;
    SceneActorOverlapController& operator=(const SceneActorOverlapController&) = delete;

    // The first "acdb" resource among the actor's resources, or null.
    static const AdditionalCollisionDataResourceNode* findResource(::Varn::Kiva::Engine::Fw::SceneObject::Actor* actor);

    void bindAdditionalData();
    // false: the "o" objects only; true: every overlap object except "f" objects. Then the
    // bound-body records go.
    void unbind(bool all);
    // mode 1 on (while the object is enabled) with the report bit, 2 off, 3 on without the
    // report bit; cls 0 the "o" objects, 1 the "f" objects.
    void setBodiesActive(std::int32_t mode, std::int32_t cls);
    void refreshActivity();
    void applyScale(float s);
    // group -1 any, mask -1 any (its sign bit also admits inactive bodies).
    bool findNearestShape(NearestShapeResult* out, const ::Varn::Kiva::Engine::Math::Vector& point,
                          std::int32_t group, std::int32_t mask, bool ignoreHeight) const;
    bool findShapeByName(NearestShapeResult* out, const char* name) const;
    void setShapesActiveByName(const char* name, bool on, bool alsoPartner);
    // The body's entries: first at its entry index, second at its partner index or the first.
    void getEntries(const ::Varn::Kiva::Engine::Kinet::RigidDynamics::RigidBody* body, AdditionalCollisionEntry* first,
                    AdditionalCollisionEntry* second) const;

    // The result its contacts go to (its player's); null: contacts are tested and dropped.
    void setResult(SceneActorOverlapResult* result) { result_ = result; }
    // The physics instance's overlap callback: the contact of the two bodies' first shapes,
    // handed to the result. Answers whether a contact was handed on.
    bool onContact(::Varn::Kiva::Engine::Kinet::RigidDynamics::RigidBody* own,
                   ::Varn::Kiva::Engine::Kinet::RigidDynamics::RigidBody* other);
    // The controller whose physics instance owns an overlap body, or null.
    static SceneActorOverlapController* ofBody(const ::Varn::Kiva::Engine::Kinet::RigidDynamics::RigidBody* body);
    // One side of a contact as its body tells it: the body, its owner's handle, controller and
    // entries, and the owner's facts. A body of no controller leaves the side without them.
    static void fillSide(const ::Varn::Kiva::Engine::Kinet::RigidDynamics::RigidBody* body, OverlapSide* side);

    // Fills an owner's weight, world position and name for a contact side; null: the scene's
    // object of the handle (its push weight when an actor; nothing without a scene).
    using OwnerQuery = void (*)(std::int32_t handle, OverlapSide* side);
    static void setOwnerQuery(OwnerQuery query);
    // A development overlap viewer (none in normal play): it is handed every contact found,
    // after the result, and its answer becomes the callback's. Null removes it.
    using OverlapViewer = bool (*)(const OverlapContact& contact);
    static void setOverlapViewer(OverlapViewer viewer);

    bool inert() const { return instance_ == nullptr; }
    std::int32_t boundCount() const { return count_; }
    const OverlapBodyRecord* boundRecord(std::int32_t i) const { return i >= 0 && i < count_ ? records_[i] : nullptr; }
    std::int32_t fixedCount() const { return fixedCount_; }
    const OverlapBodyRecord& fixedRecord(std::int32_t i) const { return fixed_[i]; }
    const AdditionalCollisionDataResourceNode* resource() const { return resource_; }

private:
    void setUp();
    static void onOverlap(void* self, const ::Varn::Kiva::Engine::Kinet::Controller::OverlapRecord* record);

    OverlapCollisionRules* rules_;
    ::Varn::Kiva::Engine::Kinet::Controller::PhysicsInstance* instance_ = nullptr;
    const AdditionalCollisionDataResourceNode* resource_ = nullptr;
    std::int32_t ownerHandle_ = -1;
    SceneActorOverlapResult* result_ = nullptr;
    OverlapBodyRecord* records_[kBoundBodies] = {};
    std::int32_t count_ = 0;
    OverlapBodyRecord fixed_[kFixedBodies];
    std::int32_t fixedCount_ = 0;
};

}  // namespace vireo::scene
