// The model controls' set-up from a part's engine actor: its skeleton's joints and its physics
// controller's named objects with the bodies of its overlap and static-body objects; a scene
// actor's main part also gets its actor's ground view and rays, joint-control host and aiming
// host. What the engine does not offer yet answers absent: the objects have no sub-parts or
// start and stop operations.
#include <app/common/scene/action/SceneActorModelControls.h>

#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Common/Math/Quaternion.h>
#include <Kiva/Engine/Dw/SceneGraph/Skeleton.h>
#include <Kiva/Engine/Fw/SceneObject/Actor.h>
#include <Kiva/Engine/Fw/SceneObject/Controllers/MotionController.h>
#include <Kiva/Engine/Fw/SceneObject/Controllers/PhysicsController.h>
#include <Kiva/Engine/Fw/SceneObject/ModelObject.h>
#include <Kiva/Engine/Kinet/Controller/BodyInstances.h>
#include <Kiva/Engine/Kinet/Controller/PhysicsInstance.h>
#include <Kiva/Engine/Kinet/RigidDynamics/RigidBody.h>
#include <Kiva/Engine/Kinet/RigidDynamics/Shape.h>
#include <app/common/animation/JointExpressionResourceNode.h>
#include <app/common/ds/Datasheet.h>
#include <app/common/scene/action/SceneActorActionPlayer.h>
#include <app/common/scene/action/SceneActorAimHost.h>
#include <app/common/scene/action/SceneActorGround.h>
#include <app/common/scene/action/SceneActorJointHost.h>
#include <app/common/scene/datasheet/SceneDataSheet.h>
#include <app/common/scene/object/SceneObjects.h>
#include <util/lib_sys/DebugLog.h>


namespace vireo::scene {

namespace {

namespace Math = ::Varn::Kiva::Engine::Math;
namespace SG = ::Varn::Kiva::Engine::Dw::SceneGraph;
using PhysicsController = ::Varn::Kiva::Engine::Fw::SceneObject::Controllers::PhysicsController;
namespace KC = ::Varn::Kiva::Engine::Kinet::Controller;
namespace RD = ::Varn::Kiva::Engine::Kinet::RigidDynamics;

// Adapts an engine actor's skeleton to the joint interface the pose controllers use. The skeleton
// is borrowed and looked up once, so an actor that later gets another skeleton needs a new
// adapter. Without a skeleton the adapter still works, answering that every joint is absent.
class EngineJoints final : public animation::PoseJoints {
public:
    // Each link from actor to model to motion controller may be missing; the first null one leaves
    // the skeleton null instead of being followed.
    explicit EngineJoints(::Varn::Kiva::Engine::Fw::SceneObject::Actor* actor) {
        auto* model = actor ? actor->GetModelObject() : nullptr;
        auto* motion = model ? model->GetMotionController() : nullptr;
        skeleton_ = motion ? motion->GetSkeleton() : nullptr;
    }
    // A name that cannot be looked up gives -1, which valid() rejects, so a caller may pass the
    // result straight to the other methods without testing it.
    std::int32_t findJoint(const char* name) const override {
        return skeleton_ && name ? skeleton_->FindJointIndex(name) : -1;
    }
    // The pointer leads into the skeleton's own pose, so a write through it changes the joint
    // directly, and it must not be kept beyond the skeleton's life.
    animation::Vector* rotationOffset(std::int32_t joint) override {
        return valid(joint) ? &skeleton_->GetPose(joint)->rotationOffset : nullptr;
    }
    // On false, out is left untouched, so the caller must not read it without checking the result.
    bool readLocalPose(std::int32_t joint, animation::JointLocalPose& out) const override {
        if (!valid(joint)) return false;
        const SG::JointPose& pose = *skeleton_->GetPose(joint);
        out.translation = pose.translation;
        out.scale = pose.scale;
        // The same four floats hold either a quaternion or Euler angles, and only this flag tells
        // which. The quaternion goes through a rotation matrix because callers always get angles.
        if (pose.flags & SG::kPoseQuaternion) {
            Math::Matrix44 m;
            m.makeRotationQuaternion(Math::Quaternion(pose.rotation.x, pose.rotation.y, pose.rotation.z, pose.rotation.w));
            m.toEuler(out.angles);
        } else {
            out.angles = Math::Vector{pose.rotation.x, pose.rotation.y, pose.rotation.z, 0.0f};
        }
        return true;
    }
    // Writes back in whichever form the pose already uses and leaves the flag alone, so that the
    // next reader still interprets the rotation correctly.
    void writeLocalAngles(std::int32_t joint, const animation::Vector& a) override {
        if (!valid(joint)) return;
        SG::JointPose& pose = *skeleton_->GetPose(joint);
        if (pose.flags & SG::kPoseQuaternion) {
            const Math::Quaternion q = Math::Quaternion::fromEuler(a.x, a.y, a.z);
            pose.rotation = Math::Vector{q.x, q.y, q.z, q.w};
        } else {
            // In the angle form w is no part of the rotation, so its stored value is carried over
            // rather than cleared.
            pose.rotation = Math::Vector{a.x, a.y, a.z, pose.rotation.w};
        }
    }

private:
    // Covers the null skeleton as well as the range, so a caller that passes this test may
    // dereference skeleton_ at once. With 50 joints, 0 to 49 pass, while -1 and 50 fail.
    bool valid(std::int32_t joint) const { return skeleton_ && joint >= 0 && joint < skeleton_->GetJointCount(); }
    SG::Skeleton* skeleton_ = nullptr;
};

// Sends object names, lookup and switching through the physics controller, while the body and
// shape queries inherited from the base read the controller's physics instance.
class EnginePhysics final : public SceneActorInstanceBodies {
public:
    // The controller must not be null: the base is initialised from it before anything here could
    // test it. The engine setUp makes this object only when it has a controller.
    explicit EnginePhysics(PhysicsController* controller)
        : SceneActorInstanceBodies(controller->GetPhysicsInstance()), controller_(controller) {}
    std::int32_t objectCount() const override { return controller_->GetObjectCount(); }
    const char* objectName(std::int32_t i) const override {
        return i >= 0 && i < objectCount() ? controller_->GetObjectName(i) : nullptr;
    }
    std::int32_t findObject(const char* name) const override { return controller_->FindObject(name); }
    void enableObject(std::int32_t i, float blend, std::int32_t) override {
        // The blend is scaled to whole ticks and truncated: 0.5 gives 150000. Zero, a negative
        // blend or one too small to reach a single tick takes the immediate call instead. The
        // option argument is not used on this path.
        const std::int32_t ticks = std::int32_t(blend * 300000.0f);
        if (ticks > 0)
            controller_->EnableObjectBlend(i, &ticks);
        else
            controller_->EnableObject(i);
    }
    void disableObject(std::int32_t i, float blend, std::int32_t) override {
        // Same conversion as in enableObject, so equal blends take equally long in both
        // directions.
        const std::int32_t ticks = std::int32_t(blend * 300000.0f);
        if (ticks > 0)
            controller_->DisableObjectBlend(i, &ticks);
        else
            controller_->DisableObject(i);
    }
    void setTimeScale(float scale) override { controller_->SetControllerFactor(scale); }


private:
    PhysicsController* controller_;
};

}  // namespace

// The gate for all body access: an object of any other kind counts as having no bodies, so the
// methods below answer null or 0 for it, or do nothing.
KC::BaseInstance* SceneActorInstanceBodies::bodyObject(std::int32_t i) const {
    KC::BaseInstance* object = instance_ ? instance_->GetObjectInstance(i) : nullptr;
    if (!object) return nullptr;
    // Admitting just these two kinds is what lets the callers treat "not overlap" as static body
    // in their static_casts. A third kind added here needs its own branch in bodyAt, bodyCount and
    // shapeName.
    return object->GetKind() == KC::kOverlapKind || object->GetKind() == KC::kStaticBodyKind ? object : nullptr;
}

// Finds one body by object and position in its list; null stands for a missing object, a wrong
// kind or a position outside the list. With three bodies, b may be 0 to 2.
RD::RigidBody* SceneActorInstanceBodies::bodyAt(std::int32_t i, std::int32_t b) const {
    KC::BaseInstance* object = bodyObject(i);
    if (!object || b < 0) return nullptr;
    const KC::BodyList& list = object->GetKind() == KC::kOverlapKind
                                   ? static_cast<KC::OverlapInstance*>(object)->GetBodies()
                                   : static_cast<KC::StaticBodyInstance*>(object)->GetBodies();
    return std::size_t(b) < list.Size() ? list[std::size_t(b)] : nullptr;
}

// Counts the instance's slots, and the range tests below use the same count. EnginePhysics
// overrides this with the controller's count.
std::int32_t SceneActorInstanceBodies::objectCount() const { return instance_ ? instance_->GetSlotCount() : 0; }

const char* SceneActorInstanceBodies::objectName(std::int32_t i) const {
    return instance_ && i >= 0 && i < instance_->GetSlotCount() ? instance_->GetObjectName(i) : nullptr;
}

std::int32_t SceneActorInstanceBodies::findObject(const char* name) const {
    return instance_ && name ? instance_->FindObject(name) : -1;
}

// An index out of range is ignored silently. Unlike the EnginePhysics override, this passes blend
// and option on unchanged.
void SceneActorInstanceBodies::enableObject(std::int32_t i, float blend, std::int32_t option) {
    if (instance_ && i >= 0 && i < instance_->GetSlotCount()) instance_->EnableObject(i, blend, option);
}

void SceneActorInstanceBodies::disableObject(std::int32_t i, float blend, std::int32_t option) {
    if (instance_ && i >= 0 && i < instance_->GetSlotCount()) instance_->DisableObject(i, blend, option);
}

// 0 is the answer for a missing instance or an index out of range.
std::int32_t SceneActorInstanceBodies::objectKind(std::int32_t i) const {
    return instance_ && i >= 0 && i < instance_->GetSlotCount() ? instance_->GetObjectKind(i) : 0;
}

std::int32_t SceneActorInstanceBodies::bodyCount(std::int32_t i) const {
    KC::BaseInstance* object = bodyObject(i);
    if (!object) return 0;
    return std::int32_t(object->GetKind() == KC::kOverlapKind
                            ? static_cast<KC::OverlapInstance*>(object)->GetBodies().Size()
                            : static_cast<KC::StaticBodyInstance*>(object)->GetBodies().Size());
}

// The untyped pointer is an RD::RigidBody, so it must be cast back to exactly that type.
void* SceneActorInstanceBodies::body(std::int32_t i, std::int32_t b) { return bodyAt(i, b); }

const char* SceneActorInstanceBodies::shapeName(std::int32_t i, std::int32_t b) const {
    KC::BaseInstance* object = bodyObject(i);
    // The negative test has to come before the unsigned cast, which would turn -1 into 4294967295.
    if (!object || b < 0) return nullptr;
    if (object->GetKind() == KC::kOverlapKind)
        return static_cast<KC::OverlapInstance*>(object)->GetEntryName(std::uint32_t(b));
    return static_cast<KC::StaticBodyInstance*>(object)->GetEntryName(std::uint32_t(b));
}

// The group is narrowed to eight bits: 7 and 20 arrive unchanged, but 256 would become 0.
void SceneActorInstanceBodies::setShapeGroup(std::int32_t i, std::int32_t b, std::int32_t group) {
    if (RD::RigidBody* r = bodyAt(i, b)) r->SetCollisionGroup(std::uint8_t(group));
}

// Reads the first shape alone as representative of the body. A result of 0 can also mean that
// there is no such body or shape.
std::int32_t SceneActorInstanceBodies::shapeGroup(std::int32_t i, std::int32_t b) const {
    RD::RigidBody* r = bodyAt(i, b);
    const RD::Shape* shape = r ? r->GetFirstShape() : nullptr;
    return shape ? shape->GetCollisionGroup() : 0;
}

// The value is cut to 32 bits, enough for an object index but not for a 64-bit pointer.
void SceneActorInstanceBodies::setShapeUserValue(std::int32_t i, std::int32_t b, std::intptr_t value) {
    if (RD::RigidBody* r = bodyAt(i, b)) r->SetShapeUserValue(std::int32_t(value));
}

void SceneActorInstanceBodies::setBodyUserData(std::int32_t i, std::int32_t b, void* data) {
    if (RD::RigidBody* r = bodyAt(i, b)) r->SetUserData(data);
}

// Gathers the collaborators from the engine objects into a parts record, then leaves the choice of
// controllers to the other setUp. The adapters are owned by this object, and the record only
// borrows them.
void SceneActorModelControls::setUp(SceneActorActionPlayer* part, PhysicsController* controller, bool mainPart,
                                    bool extra) {
    SceneActorModelControlsParts parts;
    ownJoints_ = std::make_unique<EngineJoints>(part ? part->getEngineActor() : nullptr);
    if (controller) ownPhysics_ = std::make_unique<EnginePhysics>(controller);
    parts.joints = ownJoints_.get();
    parts.physics = ownPhysics_.get();
    parts.partName = part ? part->modelName().c_str() : "";
    auto* engineActor = part ? part->getEngineActor() : nullptr;
    // The first of the actor's resources that holds a joint expression node.
    const std::uint32_t type = animation::JointExpressionResourceNode::kTypeCode;
    // Zero references without an engine actor keeps the loop body, which dereferences it, from
    // running.
    const std::int32_t references = engineActor ? engineActor->GetReferenceCount() : 0;
    for (std::int32_t i = 0; i < references && !parts.expression; ++i)
        if (auto* root = engineActor->GetReference(i))
            parts.expression = SG::DownCast<animation::JointExpressionResourceNode>(root->FindNode(&type, false));
    // The row is looked up only when the sheet's records are at least 40 bytes long; otherwise
    // enhanceRow stays null, which means absent.
    if (ds::Datasheet* sheet = SceneDataSheet::getFatAdjustSheet(); sheet && part && sheet->hasBody() &&
        sheet->body().recordSize() >= 40)
        parts.enhanceRow = sheet->findRecord(part->charaSpec());
    // Without an owning scene actor the handle stays -1, the player flags stay false, and not even
    // a main part gets the hosts below.
    SceneActor* actor = part && part->actionController() ? part->actionController()->owner : nullptr;
    if (actor) {
        parts.actor = actor;
        parts.handle = actor->handle();
        parts.player = actor->isPlayer(false);
        // A player counts here whatever the party test says, so parts.player implies
        // parts.playerOrParty.
        parts.playerOrParty = parts.player || actor->isPartyMember(false);
        parts.secondFlags = actor->objectFlagWord2;
        if (mainPart) {
            // The foot adjuster, the ground fit and the ground joint pairs stand on the
            // actor's ground.
            ownGround_ = std::make_unique<SceneActorGround>(actor, part);
            // One object serves as ground, rays and joint pair host, so all three pointers end
            // together when ownGround_ is replaced or reset.
            parts.ground = ownGround_.get();
            parts.rays = ownGround_.get();
            parts.groundPairs = ownGround_.get();
            ownGround_->proxySize(parts.radius, parts.height);
            ownJointHost_ = std::make_unique<SceneActorJointHost>(actor, part);
            parts.jointHost = ownJointHost_.get();
            ownAimHost_ = std::make_unique<SceneActorAimHost>(actor, part);
            parts.aiming = ownAimHost_.get();
        }
    }
    // The record holds raw pointers to these five objects. Moving a unique_ptr leaves the object
    // at its address, so the pointers stay good, while the emptied members mean that nothing the
    // inner setUp does to them can destroy what it was just handed.
    auto joints = std::move(ownJoints_);
    auto physics = std::move(ownPhysics_);
    auto ground = std::move(ownGround_);
    auto jointHost = std::move(ownJointHost_);
    auto aimHost = std::move(ownAimHost_);
    setUp(part, parts, mainPart, extra);
    // Stored after the inner call, so whatever that call leaves in controller_ is replaced by the
    // controller of this set-up.
    controller_ = controller;
    // Ownership returns to the members, because the controllers go on using the borrowed pointers
    // after this function ends; left in the locals, the objects would be destroyed on return.
    ownJoints_ = std::move(joints);
    ownPhysics_ = std::move(physics);
    ownGround_ = std::move(ground);
    ownJointHost_ = std::move(jointHost);
    ownAimHost_ = std::move(aimHost);
}

}  // namespace vireo::scene
