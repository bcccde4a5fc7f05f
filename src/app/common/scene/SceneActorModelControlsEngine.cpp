// The model controls' set-up from a part's engine actor: its skeleton's joints and its physics
// controller's named objects; a scene actor's main part also gets its actor's ground view and
// rays, joint-control host and aiming host. What the engine does not offer yet answers absent:
// the objects have no sub-parts, bodies or start and stop operations.
#include <app/common/scene/SceneActorModelControls.h>

#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Common/Math/Quaternion.h>
#include <Kiva/Engine/Dw/SceneGraph/Skeleton.h>
#include <Kiva/Engine/Fw/SceneObject/Actor.h>
#include <Kiva/Engine/Fw/SceneObject/Controllers/MotionController.h>
#include <Kiva/Engine/Fw/SceneObject/Controllers/PhysicsController.h>
#include <Kiva/Engine/Fw/SceneObject/ModelObject.h>
#include <app/common/animation/JointExpressionResourceNode.h>
#include <app/common/ds/Datasheet.h>
#include <app/common/scene/SceneActorActionPlayer.h>
#include <app/common/scene/SceneActorAimHost.h>
#include <app/common/scene/SceneActorGround.h>
#include <app/common/scene/SceneActorJointHost.h>
#include <app/common/scene/SceneDataSheet.h>
#include <app/common/scene/SceneObjects.h>
#include <util/lib_sys/DebugLog.h>


namespace vireo::scene {

namespace {

namespace Math = ::Varn::Kiva::Engine::Math;
namespace SG = ::Varn::Kiva::Engine::Dw::SceneGraph;
using PhysicsController = ::Varn::Kiva::Engine::Fw::SceneObject::Controllers::PhysicsController;

// Gives the model controls access to the live skeleton pose. If the actor, model, motion
// controller or skeleton is null, skeleton_ stays null and the joint queries answer -1, null or
// false, so callers need no check of their own.
class EngineJoints final : public animation::PoseJoints {
public:
    explicit EngineJoints(::Varn::Kiva::Engine::Fw::SceneObject::Actor* actor) {
        auto* model = actor ? actor->GetModelObject() : nullptr;
        auto* motion = model ? model->GetMotionController() : nullptr;
        skeleton_ = motion ? motion->GetSkeleton() : nullptr;
    }
    std::int32_t findJoint(const char* name) const override {
        return skeleton_ && name ? skeleton_->FindJointIndex(name) : -1;
    }
    // Points into the skeleton's own pose, so a write through it takes effect directly; it must
    // not be kept beyond the skeleton's life.
    animation::Vector* rotationOffset(std::int32_t joint) override {
        return valid(joint) ? &skeleton_->GetPose(joint)->rotationOffset : nullptr;
    }
    // A pose stores its rotation either as a quaternion or as Euler angles, told apart by
    // kPoseQuaternion. Callers get angles in both cases; the quaternion goes through a matrix to
    // be converted.
    bool readLocalPose(std::int32_t joint, animation::JointLocalPose& out) const override {
        if (!valid(joint)) return false;
        const SG::JointPose& pose = *skeleton_->GetPose(joint);
        out.translation = pose.translation;
        out.scale = pose.scale;
        if (pose.flags & SG::kPoseQuaternion) {
            Math::Matrix44 m;
            m.makeRotationQuaternion(Math::Quaternion(pose.rotation.x, pose.rotation.y, pose.rotation.z, pose.rotation.w));
            m.toEuler(out.angles);
        } else {
            out.angles = Math::Vector{pose.rotation.x, pose.rotation.y, pose.rotation.z, 0.0f};
        }
        return true;
    }
    // Writes the rotation back in the form the pose already uses, so the flag stays true to its
    // content. Translation and scale are not touched, and in the angle form the old w is kept.
    void writeLocalAngles(std::int32_t joint, const animation::Vector& a) override {
        if (!valid(joint)) return;
        SG::JointPose& pose = *skeleton_->GetPose(joint);
        if (pose.flags & SG::kPoseQuaternion) {
            const Math::Quaternion q = Math::Quaternion::fromEuler(a.x, a.y, a.z);
            pose.rotation = Math::Vector{q.x, q.y, q.z, q.w};
        } else {
            pose.rotation = Math::Vector{a.x, a.y, a.z, pose.rotation.w};
        }
    }

private:
    bool valid(std::int32_t joint) const { return skeleton_ && joint >= 0 && joint < skeleton_->GetJointCount(); }
    SG::Skeleton* skeleton_ = nullptr;
};

// Calls the controller without a null test, so it may only be built around a real one, as setUp
// does. It does not own the controller, which has to outlive it.
class EnginePhysics final : public SceneActorPhysicsObjects {
public:
    explicit EnginePhysics(PhysicsController* controller) : controller_(controller) {}
    std::int32_t objectCount() const override { return controller_->GetObjectCount(); }
    const char* objectName(std::int32_t i) const override {
        return i >= 0 && i < objectCount() ? controller_->GetObjectName(i) : nullptr;
    }
    std::int32_t findObject(const char* name) const override { return controller_->FindObject(name); }
    void enableObject(std::int32_t i, float blend, std::int32_t) override {
        // A blend of 0.5 becomes 150000 ticks. The cast cuts off fractions, so a zero, negative or
        // below-one-tick blend takes the immediate call instead. The last parameter is ignored.
        const std::int32_t ticks = std::int32_t(blend * 300000.0f);
        if (ticks > 0)
            controller_->EnableObjectBlend(i, &ticks);
        else
            controller_->EnableObject(i);
    }
    void disableObject(std::int32_t i, float blend, std::int32_t) override {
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

// Builds the engine-backed helpers, collects plain pointers to them in parts and passes these to
// the other setUp overload, chosen by its second argument. A null part is allowed: it gives joints
// without a skeleton and an empty name.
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
    const std::int32_t references = engineActor ? engineActor->GetReferenceCount() : 0;
    for (std::int32_t i = 0; i < references && !parts.expression; ++i)
        if (auto* root = engineActor->GetReference(i))
            parts.expression = SG::DownCast<animation::JointExpressionResourceNode>(root->FindNode(&type, false));
    // The row is looked up only when the sheet has a body with a record size of at least 40;
    // otherwise enhanceRow keeps its default. The part is needed too, as its charaSpec is the key.
    if (ds::Datasheet* sheet = SceneDataSheet::getFatAdjustSheet(); sheet && part && sheet->hasBody() &&
        sheet->body().recordSize() >= 40)
        parts.enhanceRow = sheet->findRecord(part->charaSpec());
    // The actor is reached through the part's action controller. Without one the actor fields of
    // parts keep their defaults and no ground, joint host or aim host is made.
    SceneActor* actor = part && part->actionController() ? part->actionController()->owner : nullptr;
    if (actor) {
        parts.actor = actor;
        parts.handle = actor->handle();
        parts.player = actor->isPlayer(false);
        // The player counts as a party member here, whatever isPartyMember would answer.
        parts.playerOrParty = parts.player || actor->isPartyMember(false);
        parts.secondFlags = actor->objectFlagWord2;
        if (mainPart) {
            // The foot adjuster, the ground fit and the ground joint pairs stand on the
            // actor's ground.
            ownGround_ = std::make_unique<SceneActorGround>(actor, part);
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
    // The owners wait in locals during the inner call, so nothing it does to these members can
    // destroy the objects that parts points to. Moving a unique_ptr leaves its object at the same
    // address, so the plain pointers stay good, and the owners are put back afterwards.
    auto joints = std::move(ownJoints_);
    auto physics = std::move(ownPhysics_);
    auto ground = std::move(ownGround_);
    auto jointHost = std::move(ownJointHost_);
    auto aimHost = std::move(ownAimHost_);
    setUp(part, parts, mainPart, extra);
    // Set after the inner setUp, so that this value stands whatever that call leaves in the
    // member.
    controller_ = controller;
    ownJoints_ = std::move(joints);
    ownPhysics_ = std::move(physics);
    ownGround_ = std::move(ground);
    ownJointHost_ = std::move(jointHost);
    ownAimHost_ = std::move(aimHost);
}

}  // namespace vireo::scene
