// The action player's attach points, element lookup and element matrices on its engine
// actor, and its constraint to another part.
#include <app/common/scene/action/SceneActorActionPlayer.h>
#include <app/common/scene/action/SceneActorModelUpdateListener.h>
#include <app/common/scene/action/SceneAttachPointTables.h>

#include <Kiva/Engine/Fw/SceneObject/Actor.h>
#include <Kiva/Engine/Fw/SceneObject/Controllers/CharacterController.h>
#include <Kiva/Engine/Dw/SceneGraph/Skeleton.h>
#include <Kiva/Engine/Fw/SceneObject/Controllers/IKController.h>
#include <Kiva/Engine/Fw/SceneObject/ModelObject.h>
#include <Kiva/Engine/Memory/Space.h>
#include <app/common/scene/actor/SceneActorCharacterProxy.h>
#include <util/lib_sys/DebugLog.h>

#include <algorithm>
#include <cstring>

namespace vireo::scene {

namespace {

::Varn::Kiva::Engine::Dw::SceneGraph::Skeleton* skeletonOf(::Varn::Kiva::Engine::Fw::SceneObject::Actor* actor) {
    // Null at each step passes through, so callers make a single test on the skeleton instead of
    // checking actor and model object too.
    auto* model = actor ? actor->GetModelObject() : nullptr;
    return model ? model->GetSkeleton() : nullptr;
}

}  // namespace

const char* SceneActorActionPlayer::getAttachPointName(std::int32_t index) {
    // Indexes are computed from data by some callers: outside the table is no name.
    return index >= 0 && index < kAttachPoints ? attach_tables::kNames[index] : nullptr;
}

// Shares the index range of getAttachPointName and gives null outside it. findElement tries this
// bone when the point's own name is not a joint.
const char* SceneActorActionPlayer::getAttachPointBone(std::int32_t index) {
    return index >= 0 && index < kAttachPoints ? attach_tables::kBones[index] : nullptr;
}

// The search starts at 1 because 0 is the answer for "not found", a null name included. A caller
// cannot tell a miss from point 0 by the result.
std::int32_t SceneActorActionPlayer::findAttachPoint(const char* name) {
    if (!name) return 0;
    for (std::int32_t i = 1; i < kAttachPoints; ++i)
        if (std::strcmp(attach_tables::kNames[i], name) == 0) return i;
    return 0;
}

// Resolves a reference to a joint index on the engine actor, or -1 when there is no actor, no name
// or no such joint. The strict argument picks FindJointExact over FindJoint for every lookup by
// name.
std::int32_t SceneActorActionPlayer::findElement(const ElementReference& element, bool strict) const {
    if (!engineActor_) return -1;
    auto lookUp = [&](const char* name) -> std::int32_t {
        if (!name) return -1;
        return strict ? engineActor_->FindJointExact(name) : engineActor_->FindJoint(name);
    };
    switch (element.kind) {
    case 0: {
        // An attach point is tried as a joint under its own name first, and only if that fails
        // under its table bone. A number outside the tables yields two null names and so -1.
        const std::int32_t index = lookUp(getAttachPointName(element.value));
        return index >= 0 ? index : lookUp(getAttachPointBone(element.value));
    }
    case 1:
    case 2:
        return lookUp(element.name);
    case 3:
        // The value is already a joint index and is handed back unchecked, so its range is up to
        // whoever filled in the reference.
        return element.value;
    default:
        return -1;
    }
}

// The result says whether the matrix came from the proxy controller, not whether the call
// succeeded. The matrix is filled in on every path: identity without an actor, the controller's
// transform if there is one, else the model matrix.
bool SceneActorActionPlayer::getWorldMatrix(Varn::Kiva::Engine::Math::Matrix44& out) const {
    if (!engineActor_) {
        out.setIdentity();
        return false;
    }
    if (proxyController_) {
        proxyController_->GetTransform(&out);
        return true;
    }
    engineActor_->GetModelMatrix(out);
    return false;
}

Varn::Kiva::Engine::Math::Vector SceneActorActionPlayer::getWorldEuler() const {
    Varn::Kiva::Engine::Math::Matrix44 m;
    getWorldMatrix(m);
    Varn::Kiva::Engine::Math::Vector out;
    m.toEuler(out);
    return out;
}

// Returns 1 when the matrix was handed on and 0 when there is no model object to move, even if a
// proxy controller exists.
std::int32_t SceneActorActionPlayer::setWorldMatrix(const Varn::Kiva::Engine::Math::Matrix44& matrix,
                                                    std::int32_t teleport) {
    auto* model = engineActor_ ? engineActor_->GetModelObject() : nullptr;
    if (!model) return 0;
    if (proxyController_) {
        proxyController_->SetTransform(matrix, teleport != 0);
        // With a controller, an ordinary move goes to the controller alone. A teleport also writes
        // the model matrix here, so both hold the new place at once. Without a controller the
        // teleport argument makes no difference.
        if (teleport != 0) model->SetMatrix(matrix);
        return 1;
    }
    model->SetMatrix(matrix);
    return 1;
}

Varn::Kiva::Engine::Math::Vector SceneActorActionPlayer::getProxyPosition() const {
    return proxy_ ? proxy_->GetPosition() : Varn::Kiva::Engine::Math::Vector(0.0f, 0.0f, 0.0f, 1.0f);
}

void SceneActorActionPlayer::setProxyVelocity(const Varn::Kiva::Engine::Math::Vector& velocity) {
    // The velocity is dropped silently unless the proxy, its controller and the proxy's 0x2 flag
    // are all present.
    if (proxy_ && proxyController_ && proxy_->HasFlag(0x2)) proxyController_->SetVelocity(velocity);
}

void SceneActorActionPlayer::setProxySwitch5(bool on, float value) {
    setBehaviourBit(5, on, false);
    // The behaviour bit and the value are kept before the proxy test, so they are recorded even
    // while no proxy exists.
    proxyValue_ = value;
    if (!proxy_) return;
    // Without a ground hit the proxy stands on the plane at this height.
    proxy_->SetFlag(SceneActorCharacterProxy::kFloorPlane, on);
    proxy_->SetGroundPlaneHeight(value);
}

void SceneActorActionPlayer::setPhysicsDriven(bool on) {
    setBehaviourBit(3, on, false);
    // The controller's velocity is zeroed on switching off as well as on, so no earlier speed
    // carries over into the new mode.
    if (proxyController_) proxyController_->SetVelocity(Varn::Kiva::Engine::Math::Vector(0.0f, 0.0f, 0.0f, 0.0f));
}

Varn::Kiva::Engine::Math::Vector SceneActorActionPlayer::getModelPosition() const {
    Varn::Kiva::Engine::Math::Vector out(0.0f, 0.0f, 0.0f, 0.0f);
    if (engineActor_) engineActor_->GetPosition(out);
    return out;
}

// Gives the world position of the "trans" joint, taken from row 3 of its matrix, where the
// translation sits. A missing actor is reported the same way as a missing joint, and both give the
// origin with w 1.
Varn::Kiva::Engine::Math::Vector SceneActorActionPlayer::getTransPosition() const {
    const std::int32_t joint = engineActor_ ? engineActor_->FindJoint("trans") : -1;
    if (joint < 0) {
        reportDebugError(nullptr, "src/app/common/scene/SceneActorActionPlayerAttach", __LINE__, 21, "trans骨がないです。データチェックしてください<%s>",
                         modelName_.c_str());
        return Varn::Kiva::Engine::Math::Vector(0.0f, 0.0f, 0.0f, 1.0f);
    }
    Varn::Kiva::Engine::Math::Matrix44 m;
    engineActor_->GetJointWorldMatrix(m, joint);
    return m[3];
}

Varn::Kiva::Engine::Math::Vector SceneActorActionPlayer::getTransEuler() const {
    const std::int32_t joint = engineActor_ ? engineActor_->FindJoint("trans") : -1;
    // Same fallback value as getTransPosition, but without a report.
    if (joint < 0) return Varn::Kiva::Engine::Math::Vector(0.0f, 0.0f, 0.0f, 1.0f);
    Varn::Kiva::Engine::Math::Matrix44 m;
    engineActor_->GetJointWorldMatrix(m, joint);
    Varn::Kiva::Engine::Math::Vector out;
    m.toEuler(out);
    return out;
}

// True means only that an engine actor exists. An element that is not found still gives a usable
// matrix: identity when local is asked for, the model matrix otherwise. Callers that must know
// whether the element exists have to ask findElement.
bool SceneActorActionPlayer::getElementMatrix(Varn::Kiva::Engine::Math::Matrix44& out,
                                              const ElementReference& element, bool local) const {
    if (!engineActor_) return false;
    const std::int32_t index = findElement(element, false);
    if (index >= 0) {
        if (local) engineActor_->GetJointMatrix(out, index);
        else engineActor_->GetJointWorldMatrix(out, index);
    } else if (local) {
        out.setIdentity();
    } else {
        engineActor_->GetModelMatrix(out);
    }
    return true;
}

// Exact joint names only: the attach point tables are not consulted, so a point's name works here
// only if a joint bears it.
std::int32_t SceneActorActionPlayer::findElementByName(const char* name) const {
    return engineActor_ && name ? engineActor_->FindJointExact(name) : -1;
}

bool SceneActorActionPlayer::getElementMatrixByIndex(std::int32_t index,
                                                     Varn::Kiva::Engine::Math::Matrix44& out) const {
    // Unlike getElementMatrix there is no fallback: on false the output is left untouched. Only
    // negative indexes are refused, so an index should come from one of the lookups on the same
    // actor.
    if (!engineActor_ || index < 0) return false;
    engineActor_->GetJointWorldMatrix(out, index);
    return true;
}

bool SceneActorActionPlayer::getAttachPointMatrix(Varn::Kiva::Engine::Math::Matrix44& out, std::int32_t number,
                                                  bool local) const {
    if (!engineActor_) return false;
    const ElementReference point{0, number, nullptr};
    // The extra lookup serves only the report, which is made when behaviour bit 28 is set. Found
    // or not, the matrix is then filled by getElementMatrix with its fallback.
    if (findElement(point, false) < 0 && (behaviour_ & (1u << 28)) != 0) {
        const char* name = getAttachPointName(number);
        reportDebugError(nullptr, "src/app/common/scene/SceneActorActionPlayerAttach", __LINE__, 21,
                         "<%s>のエレメントID<%s>が存在しません。骨名でも見つからないようです。", charaSpec_.c_str(),
                         name ? name : "");
    }
    getElementMatrix(out, point, local);
    out.row[3].w = 1.0f;
    return true;
}

void SceneActorActionPlayer::constrainToAttachPoint(SceneActorActionPlayer* other, std::int32_t number, bool useTrans) {
    const char* name = getAttachPointName(number);
    if (!name) {
        // Numbers come from data: outside the table there is nothing to constrain to.
        reportDebugError(nullptr, "src/app/common/scene/SceneActorActionPlayerAttach", __LINE__, 21,
                         "attach point %d out of range <%s>", number, charaSpec_.c_str());
        return;
    }
    // Only the point's name is passed on, so constrainTo looks for a joint of that name and does
    // not try the table bone. With useTrans the name gives way to "trans", yet the number must
    // still be in range to get here.
    constrainTo(other, name, useTrans);
}

// Attaches this player's engine actor to a joint of another player and, with useTrans, also makes
// its joints follow the other's pose. A null other just releases the present constraint. Passing
// the player itself is refused before anything is released, so an existing constraint survives
// that call.
void SceneActorActionPlayer::constrainTo(SceneActorActionPlayer* other, const char* elementName, bool useTrans) {
    if (other == this) {
        reportDebugError(nullptr, "src/app/common/scene/SceneActorActionPlayerAttach", __LINE__, 21,
                         "自分自身にコンストレイントは禁止");
        return;
    }
    const FixedName element = FixedName::fromText(useTrans ? "trans" : (elementName ? elementName : ""));
    // The seat on a carrier is renewed every frame: the same target and element keep their
    // engine attachment (its update rows stay) and their joint remap; anything else is let
    // go first.
    const bool renewal = other && (behaviour_ & (1u << 16)) && other == constraintTarget_ && element == constraintElement_;
    if (!renewal) releaseConstraint();
    if (!other) return;
    constraintElement_ = element;
    auto copyPoseOf = [&] {
        // A renewal that already has its table skips the rebuild. Otherwise the source must be set
        // after the build, because buildJointRemap_ begins by freeing the old table, which clears
        // the source.
        if (!useTrans || (renewal && jointRemap_)) return;
        if (buildJointRemap_(other->engineActor_, "trans")) modelListener_->setSource(other);
    };
    if (engineActor_ && other->engineActor_) {
        const std::int32_t index = other->engineActor_->FindJoint(constraintElement_.c_str());
        if (index < 0) {
            reportDebugError(nullptr, "src/app/common/scene/SceneActorActionPlayerAttach", __LINE__, 21,
                             "(%s)を(%s)にコンストレイン時、指定のエレメントＩＤ<%s>がありません>\n",
                             other->modelName_.c_str(), modelName_.c_str(), constraintElement_.c_str());
            // Unattached, the joints still follow the other's pose.
            copyPoseOf();
            // Leaving here skips the target and bit 16. After a first failed attempt the next call
            // is therefore no renewal: it releases and tries everything again.
            return;
        }
        const Varn::Kiva::Engine::Math::Vector& o = constraintOffset_;
        engineActor_->AttachToActor(other->engineActor_, index, Varn::Kiva::Engine::Math::Vector(o.x, o.y, o.z, 1.0f),
                                    Varn::Kiva::Engine::Math::Vector(0.0f, 0.0f, 0.0f, 0.0f));
        copyPoseOf();
    }
    // Without both engine actors the part records what it is constrained to; the engine side
    // follows once the actors exist and the constraint is renewed.
    constraintTarget_ = other;
    behaviour_ |= 1u << 16;
}

void SceneActorActionPlayer::releaseConstraint() {
    // The copy would otherwise go on reading a player that may be gone by then.
    freeJointRemap_();
    // The remap is freed ahead of this test because a joint copy can exist without bit 16, when
    // constrainTo did not find the element but still started the pose copy.
    if (!(behaviour_ & (1u << 16))) return;
    // The constraint may have been recorded while an engine actor was missing, so there may be no
    // engine attachment to undo.
    if (engineActor_ && engineActor_->GetAttachParent()) engineActor_->DetachFromActor();
    behaviour_ &= ~(1u << 16);
    constraintTarget_ = nullptr;
}

// Builds a table with one entry per own joint, holding the index of the joint of the same name in
// the other skeleton. If own joint 5 is joint 9 over there, table[5] is 9. The joint named
// rootName is marked for reset and joints unknown to the other are left alone. On false no table
// remains and the listener's source is cleared.
bool SceneActorActionPlayer::buildJointRemap_(Actor* other, const char* rootName) {
    freeJointRemap_();
    namespace SG = ::Varn::Kiva::Engine::Dw::SceneGraph;
    SG::Skeleton* own = skeletonOf(engineActor_);
    const SG::Skeleton* from = skeletonOf(other);
    if (!own || !from || own->GetJointCount() <= 0) return false;
    const std::int32_t count = own->GetJointCount();
    // The table belongs to this player and must go back to the same global space, which
    // freeJointRemap_ does.
    auto* table = static_cast<std::uint16_t*>(
        ::Varn::Kiva::Engine::Memory::GetGlobalSpace()->Allocate(sizeof(std::uint16_t) * count, "Vireo.Scene.JointRemap"));
    if (!table) return false;
    for (std::int32_t i = 0; i < count; ++i) {
        const char* name = own->GetJoint(i)->GetName();
        if (rootName && std::strcmp(name, rootName) == 0) {
            table[i] = kRemapReset;
            continue;
        }
        const std::int16_t source = from->FindJointIndex(name);
        // A negative index must not be stored as it is: cast to 16 bits, -1 would read as joint
        // 65535.
        table[i] = source >= 0 ? static_cast<std::uint16_t>(source) : kRemapLeave;
    }
    jointRemap_ = table;
    jointRemapCount_ = count;
    // The copied pose is final: IK on top of it would bend it away from the source.
    auto* model = engineActor_->GetModelObject();
    if (auto* ik = model ? model->GetIKController() : nullptr) ik->SetEnabled(false);
    return true;
}

void SceneActorActionPlayer::freeJointRemap_() {
    // The source is cleared even when there is no table, so after this call the listener names no
    // player. Repeated calls do no harm.
    modelListener_->setSource(nullptr);
    if (!jointRemap_) return;
    ::Varn::Kiva::Engine::Memory::GetGlobalSpace()->Free(jointRemap_);
    jointRemap_ = nullptr;
    jointRemapCount_ = 0;
}

// Overwrites this player's joint poses from the source skeleton through the table. It runs from
// the listener's OnUpdateIKWait and returns at once when no table was built.
void SceneActorActionPlayer::copyRemappedJoints_() {
    if (!jointRemap_) return;
    SceneActorActionPlayer* source = modelListener_->source();
    if (source) {
        // The pose is read from part 0 of the source's owner if there is one, even when the
        // constraint names another part.
        SceneActorActionPlayer* main = source->owner_ ? source->owner_->getPart(0) : nullptr;
        if (main) source = main;
    } else if (owner_) {
        // Without a set source the pose comes from a part of the same owner. Indexes 10 to 29 map
        // to their last digit, so 12 reads part 2 and 23 reads part 3, while 5 or 30 stay as they
        // are. If that leads back to this player, nothing is copied.
        source = owner_->getPart(partIndex_ >= 10 && partIndex_ < 30 ? partIndex_ % 10 : partIndex_);
    }
    if (!source || source == this) return;
    namespace SG = ::Varn::Kiva::Engine::Dw::SceneGraph;
    SG::Skeleton* own = skeletonOf(engineActor_);
    const SG::Skeleton* from = skeletonOf(source->engineActor_);
    if (!own || !from) return;
    // The table was sized when it was built. Taking the smaller count keeps the loop inside both
    // it and the present skeleton.
    const std::int32_t count = std::min<std::int32_t>(jointRemapCount_, own->GetJointCount());
    for (std::int32_t i = 0; i < count; ++i) {
        const std::uint16_t entry = jointRemap_[i];
        if (entry == kRemapLeave) continue;
        SG::JointPose* pose = own->GetPose(i);
        if (entry == kRemapReset) {
            // The reset joint gets no offset, no rotation and unit scale, so the source's own
            // "trans" movement is not added on top of the attachment.
            pose->translation = Varn::Kiva::Engine::Math::Vector(0.0f, 0.0f, 0.0f, 1.0f);
            pose->rotation = Varn::Kiva::Engine::Math::Vector(0.0f, 0.0f, 0.0f, 1.0f);
            pose->scale = Varn::Kiva::Engine::Math::Vector(1.0f, 1.0f, 1.0f, 1.0f);
            continue;
        }
        // The table was built against the constraint's actor; the copy reads its main part,
        // which may have fewer joints.
        if (entry >= from->GetJointCount()) continue;
        const SG::JointPose* sourcePose = from->GetPose(entry);
        pose->translation = sourcePose->translation;
        pose->rotation = sourcePose->rotation;
        pose->scale = sourcePose->scale;
        // Only the low byte of the flags follows the source: 0x1234 here and 0x00AB there give
        // 0x12AB.
        pose->flags = (pose->flags & ~0xFFu) | (sourcePose->flags & 0xFFu);
    }
    // The operators bit is taken over from the source whether set or clear, and the other skeleton
    // flags stay this player's own.
    own->SetFlags(static_cast<std::uint8_t>((own->GetFlags() & ~SG::Skeleton::kOperatorsEnabled) |
                                            (from->GetFlags() & SG::Skeleton::kOperatorsEnabled)));
}

void SceneActorActionPlayerModelObjectUpdateListener::OnUpdateIKInit(std::int32_t*) {
    // The enhance controller and the physics state take nothing from this notice yet.
}

void SceneActorActionPlayerModelObjectUpdateListener::OnUpdateIKWait(std::int32_t*) {
    // The owner is used without a test, so the listener must not receive notices after its player
    // is gone.
    owner_->copyRemappedJoints_();
}

void SceneActorActionPlayer::setConstraintOffset(const Varn::Kiva::Engine::Math::Vector& offset) {
    constraintOffset_ = offset;
    // The offset is stored in any case. It goes to the engine now only if an attachment exists;
    // otherwise constrainTo applies it at its next attach. Bit 16 alone does not prove an
    // attachment, hence the parent test.
    if ((behaviour_ & (1u << 16)) && engineActor_ && engineActor_->GetAttachParent())
        engineActor_->SetAttachPosition(Varn::Kiva::Engine::Math::Vector(offset.x, offset.y, offset.z, 1.0f));
}

}  // namespace vireo::scene
