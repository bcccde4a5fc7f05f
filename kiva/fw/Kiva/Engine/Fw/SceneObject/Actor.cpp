/*
 * Implements a scene actor as a hub that owns optional parts (model, controllers, effects,
 * resource references, attachment data) and forwards calls to them, answering with defaults while
 * a part is absent. Each actor registers one transform task; when it runs, it places the actor
 * from its attach parent or its character controller and then updates the model matrix. Attachment
 * is a two-sided link: the child stores its parent and offset, the parent lists its children.
 * Update levels push children into later task rows than their parents, so a parent's matrix is
 * ready when a child reads it. ActorContainer owns the actors made in it, and each actor enters
 * and leaves its list by itself.
 */
#include <Kiva/Engine/Fw/SceneObject/Actor.h>

#include <Kiva/Engine/Dw/Renderer/DrawableObject.h>
#include <Kiva/Engine/Fw/SceneObject/Controllers/CharacterController.h>
#include <Kiva/Engine/Fw/SceneObject/Controllers/IKController.h>
#include <Kiva/Engine/Dw/SceneGraph/CharacterSkeletonNode.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceRoot.h>
#include <Kiva/Engine/Dw/SceneGraph/Skeleton.h>
#include <Kiva/Engine/Fw/SceneObject/BaseWorld.h>
#include <Kiva/Engine/Fw/SceneObject/Controllers/MotionController.h>
#include <Kiva/Engine/Fw/SceneObject/Controllers/ScheduleController.h>
#include <Kiva/Engine/Fw/SceneObject/ModelObject.h>
#include <Kiva/Engine/Fw/SceneObject/ResourceSceneGraph.h>
#include <Kiva/Engine/Fw/SceneObject/SceneObjectSupport.h>
#include <Kiva/Engine/Fw/SceneObject/VfxContainer.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Varn::Kiva::Engine::Fw::SceneObject {

namespace SG = ::Varn::Kiva::Engine::Dw::SceneGraph;
using ::Varn::Kiva::Engine::Math::Matrix44;
using ::Varn::Kiva::Engine::Math::Vector;

namespace {

// The one argument of both messages is the actor's name.
constexpr const char* kNoReferenceResource = "ReferenceResourceが初期化されていません[%s]\n";
constexpr const char* kNoConstraintInfo = "ConstraintInfoが初期化されていません[%s]\n";

Matrix44 Identity() {
    Matrix44 m;
    m.setIdentity();
    return m;
}

}  // namespace

// The model object may come out null when memory runs short, so the other methods test it before
// use; CreateActor throws away an actor in that state. The task is registered last, when the
// members it works on are set.
Actor::Actor(const char* name, std::int32_t kind, ActorContainer* container)
    : name_(name ? name : ""), kind_(kind), container_(container) {
    transformTask_.Set<&Actor::UpdateAttachment>(this, kTransformRow, -1, "UPDATE_MODEL_TRANSFORM");
    modelObject_ = new ModelObject(this, container ? container->GetModelObjectContainer() : nullptr);
    if (container_) container_->AddActor(this);
    AddSceneTask(transformTask_);
}

// The order of the teardown matters. Listeners are told first, while the actor is still whole, and
// the task is unlinked before anything it uses is freed. DeleteModel runs while the schedule
// controller and effect container still exist, because it empties both. RemoveActor needs
// container_ to be still set, as it refuses an actor whose container is another one.
Actor::~Actor() {
    NotifyListeners();
    UnlinkSceneTask(transformTask_);
    delete characterController_;
    characterController_ = nullptr;
    Actor::DeleteModel();
    if (container_) container_->RemoveActor(this);
    container_ = nullptr;
    delete scheduleController_;
    scheduleController_ = nullptr;
    delete vfxContainer_;
    vfxContainer_ = nullptr;
    delete vfxActor_;
    vfxActor_ = nullptr;
    delete modelObject_;
    modelObject_ = nullptr;
    delete referenceResource_;
    referenceResource_ = nullptr;
    // Each DetachFromActor call comes back through RemoveAttachedChild and takes the child off
    // this list, which is what ends the loop. For that constraintInfo_ must stay in place until
    // the children and the parent are unlinked.
    if (constraintInfo_) {
        while (!constraintInfo_->children.empty()) constraintInfo_->children.front()->DetachFromActor();
        if (constraintInfo_->parent) constraintInfo_->parent->RemoveAttachedChild(this);
        delete constraintInfo_;
        constraintInfo_ = nullptr;
    }
    listeners_.clear();
}

// --- Reference resource ---

bool Actor::NoReferenceResource() const {
    if (referenceResource_) return false;
    SceneObjectLog(3, kNoReferenceResource, name_.c_str());
    return true;
}

std::int32_t Actor::GetResourceCount(std::uint32_t kind) {
    return NoReferenceResource() ? 0 : referenceResource_->GetResourceCount(kind);
}
std::int32_t Actor::GetReferenceCount() { return NoReferenceResource() ? 0 : referenceResource_->GetReferenceCount(); }
Actor::ResourceNode* Actor::GetReference(std::int32_t index) {
    return NoReferenceResource() ? nullptr : referenceResource_->GetReference(index);
}
Actor::ResourceNode* Actor::FindResource(std::uint32_t kind, const ::FixedName& name) {
    return NoReferenceResource() ? nullptr : referenceResource_->FindResource(kind, name);
}
std::int32_t Actor::GetResources(ResourceNode** out, std::int32_t max, std::uint32_t kind, std::int32_t start) {
    return NoReferenceResource() ? 0 : referenceResource_->GetResources(out, max, kind, start);
}
void Actor::AddReference(ResourceNode* node, std::int32_t position) {
    if (!NoReferenceResource()) referenceResource_->AddReference(node, position);
}
void Actor::RemoveReference(ResourceNode* node) {
    if (!NoReferenceResource()) referenceResource_->RemoveReference(node);
}
void Actor::ClearReferences() {
    if (!NoReferenceResource()) referenceResource_->ClearReferences();
}

// --- Parts and model ---

void Actor::SetUpParts() {
    CreateVfxActor();
    CreateConstraintInfo();
    CreateVfxContainer();
    CreateScheduleController();
    CreateReferenceResource();
    if (modelObject_) {
        modelObject_->CreateMotionController();
        modelObject_->CreateSoundController();
    }
}

// Returns null when a controller already exists, so null does not mean that the actor has none;
// GetScheduleNotifications returns the existing one. CreateVfxContainer answers in the same way,
// while CreateVfxActor and CreateReferenceResource hand back the existing object.
Controllers::ScheduleController* Actor::CreateScheduleController() {
    if (scheduleController_) return nullptr;
    scheduleController_ = new Controllers::ScheduleController(this);
    // Made after the actor changed level, it must run in the actor's rows, not the base row.
    const std::int32_t rows = updateLevel_ + updateLevelOffset_;
    if (rows != 0) scheduleController_->SetUpdateLevel(rows);
    return scheduleController_;
}

::Varn::Kiva::Engine::Common::ISceneObject::IScheduleNotifications* Actor::GetScheduleNotifications() {
    return scheduleController_;
}

VfxActor* Actor::CreateVfxActor() {
    if (!vfxActor_) vfxActor_ = new VfxActor(this);
    return vfxActor_;
}

Actor::IVfxContainer* Actor::CreateVfxContainer() {
    if (vfxContainer_) return nullptr;
    vfxContainer_ = new VfxContainer(this);
    return vfxContainer_;
}

Actor::IVfxContainer* Actor::GetVfxContainer() { return vfxContainer_; }

// Null means either that there is no model object or that it already has a sound controller;
// GetSoundController tells the two apart.
Controllers::SoundController* Actor::CreateSoundController() {
    if (!modelObject_ || modelObject_->GetSoundController()) return nullptr;
    return modelObject_->CreateSoundController();
}

Controllers::SoundController* Actor::GetSoundController() {
    return modelObject_ ? modelObject_->GetSoundController() : nullptr;
}

::Varn::Kiva::Engine::Common::ISceneObject::IIKController* Actor::GetIKController() {
    return modelObject_ ? modelObject_->GetIKController() : nullptr;
}

Actor::IMotionController* Actor::GetMotionController() {
    return modelObject_ ? modelObject_->GetMotionController() : nullptr;
}

::Varn::Kiva::Engine::Common::ISceneObject::IModelObject* Actor::GetModelObjectInterface() {
    return modelObject_;
}

::Varn::Kiva::Engine::Common::ISceneObject::ISpecialMotionController* Actor::GetSpecialMotionController() {
    return nullptr;
}

bool Actor::HasMotion() {
    MotionController* motion = modelObject_ ? modelObject_->GetMotionController() : nullptr;
    return motion && motion->GetPlayingCount() != 0;
}

Actor::IReferenceResource* Actor::CreateReferenceResource() {
    if (!referenceResource_) {
        ::Varn::Kiva::Engine::Common::ISceneObject::IWorld* world = container_ ? container_->GetWorld() : nullptr;
        // An actor without a container, or in a container without a world, falls back on the
        // current world. If that is missing too, the resource is made with a null scene graph.
        if (!world) world = GetCurrentWorld();
        referenceResource_ = new ReferenceResource(world ? world->GetResourceSceneGraph() : nullptr);
    }
    return referenceResource_;
}

void Actor::CreateConstraintInfo() {
    if (!constraintInfo_) constraintInfo_ = new ConstraintInfo();
}

Actor::IActorContainer* Actor::GetContainer() { return container_; }

// Adds up the fixed sizes of the parts that exist. Memory held behind them, such as the elements
// of the child list, is not counted.
std::uint32_t Actor::GetMemorySize() {
    std::uint32_t size = sizeof(Actor) + kModelObjectMemorySize;
    if (constraintInfo_) size += sizeof(ConstraintInfo);
    if (vfxActor_) size += sizeof(VfxActor);
    if (vfxContainer_) size += sizeof(VfxContainer);
    if (referenceResource_) size += sizeof(ReferenceResource);
    if (scheduleController_) size += sizeof(Controllers::ScheduleController);
    if (modelObject_) size += modelObject_->GetFixedBlockSize();
    return size;
}

// The old model goes first, so a call that fails leaves the actor without a model rather than with
// the previous one. Success needs a root of the ResourceRoot kind and a model object that accepts
// it, and then the new drawable is tied to this actor and its relatives.
bool Actor::CreateModel(ResourceNode* root, bool withPhysics, bool withIK) {
    DeleteModel();
    AddReference(root, 0);
    if (root && SG::IsKindOf(root, SG::Resource::ResourceRoot::typeInfo)) {
        const bool made = modelObject_ && modelObject_->CreateModel(root, withPhysics, withIK);
        if (made) LinkDrawable();
        return made;
    }
    SceneObjectLogAt(4, "kiva/fw/Kiva/Engine/Fw/SceneObject/Actor", 228,
                     "Varn::Kiva::Engine::Fw::SceneObject::Actor::CreateModel",
                     "CreateModel-ResourceRootが指定されていない[%s]\n", name_.c_str());
    return false;
}

// Schedules and effects are removed before the model so that none is left running on it. The
// constraint links themselves stay, and LinkDrawable uses them to reconnect the drawables when the
// next model is made.
void Actor::DeleteModel() {
    if (scheduleController_) scheduleController_->RemoveAllSchedules();
    if (vfxContainer_) vfxContainer_->RemoveAllEffects();
    // Children must not keep a link to a drawable that is about to go.
    if (constraintInfo_ && modelObject_ && modelObject_->GetDrawable())
        for (Actor* child : constraintInfo_->children)
            if (child->modelObject_ && child->modelObject_->GetDrawable())
                child->modelObject_->GetDrawable()->parentDrawable = nullptr;
    if (modelObject_) modelObject_->DeleteModel();
}

// Brings a fresh drawable into line with state that was set before it existed. The suspend mask
// lives in the model object, so a new skeleton has to be told of it. Attachments may also have
// been made while there was no drawable, so the parent link is set in both directions: this one to
// its parent, and each child to this one.
void Actor::LinkDrawable() {
    ::Varn::Kiva::Engine::Dw::Renderer::DrawableObject* drawable = modelObject_ ? modelObject_->GetDrawable() : nullptr;
    if (!drawable) return;
    drawable->ownerActor = this;
    if (SG::CharacterSkeletonNode* node = drawable->GetSkeleton())
        if (SG::Skeleton* skeleton = node->GetSkeleton()) skeleton->SetUpdateActive(modelObject_->GetSuspendMask() == 0);
    if (!constraintInfo_) return;
    SetParentDrawable(constraintInfo_->parent);
    for (Actor* child : constraintInfo_->children) child->SetParentDrawable(this);
}

// Without a drawable there is nothing to set, and LinkDrawable makes up for it later. A null
// parent, or one that has no drawable yet, clears the link.
void Actor::SetParentDrawable(Actor* parent) {
    ::Varn::Kiva::Engine::Dw::Renderer::DrawableObject* drawable = modelObject_ ? modelObject_->GetDrawable() : nullptr;
    if (!drawable) return;
    drawable->parentDrawable = parent && parent->modelObject_ ? parent->modelObject_->GetDrawable() : nullptr;
}

// --- Joints ---

namespace {

// A joint index with this bit set refers to the drawable's second table and is passed to GetMatrix
// with the bit still in it: 0x01000003 goes through unchanged. Indices without it address the main
// skeleton.
constexpr std::int32_t kSecondSkeletonBit = 1 << 24;

SG::Skeleton* MainSkeleton(const ModelObject* model) {
    ::Varn::Kiva::Engine::Dw::Renderer::DrawableObject* drawable = model ? model->GetDrawable() : nullptr;
    SG::CharacterSkeletonNode* node = drawable ? drawable->GetSkeleton() : nullptr;
    return node ? node->GetSkeleton() : nullptr;
}

// Accepts exactly the indices 0 to count - 1 of an existing skeleton, so callers can use the
// skeleton without another null or range check.
bool MainJoint(const SG::Skeleton* skeleton, std::int32_t joint) {
    return skeleton && (joint & kSecondSkeletonBit) == 0 && joint >= 0 && joint < skeleton->GetJointCount();
}

}  // namespace

// Returns -1 when there is no drawable. The joint methods accept that value: the getters fall back
// to a default matrix and the setters ignore it.
std::int32_t Actor::FindJoint(const char* name) {
    const auto* drawable = modelObject_ ? modelObject_->GetDrawable() : nullptr;
    return drawable ? drawable->FindJoint(name) : -1;
}

std::int32_t Actor::FindJointExact(const char* name) {
    const auto* drawable = modelObject_ ? modelObject_->GetDrawable() : nullptr;
    return drawable ? drawable->FindJointExact(name) : -1;
}

void Actor::GetJointRelativeMatrix(Matrix44& out, std::int32_t joint) {
    if (!modelObject_ || !modelObject_->GetDrawable()) {
        out = Identity();
        return;
    }
    const auto* drawable = modelObject_->GetDrawable();
    const Matrix44 world = drawable->matrix;
    const SG::Skeleton* skeleton = MainSkeleton(modelObject_);
    // The sign test is needed because -1 has every bit set, bit 24 included, and would otherwise
    // pass for a joint of the second table.
    const bool second = joint >= 0 && (joint & kSecondSkeletonBit) != 0;
    if (!second && !MainJoint(skeleton, joint)) {
        out = world;
        return;
    }
    // The joint in the model's own frame: its world matrix first, then the inverse model
    // matrix (J x W^-1); a second-table joint the table lacks reads as the model itself.
    Matrix44 inverse;
    world.inverseAffine(inverse);
    inverse.multiply(out, second ? drawable->GetMatrix(joint) : skeleton->GetJointWorldMatrix(joint));
}

// Reads the joint's stored model-space matrix, not its world matrix. Joints of the second table
// are not served here and give identity, like an index out of range.
void Actor::GetJointMatrix(Matrix44& out, std::int32_t joint) {
    const SG::Skeleton* skeleton = MainSkeleton(modelObject_);
    out = MainJoint(skeleton, joint) ? skeleton->GetMatrixRecord(joint)->model : Identity();
}

// Tries the main skeleton, then the second table, then the model matrix. The last case means that
// a child attached to a joint its parent lacks follows the parent's model instead of jumping to
// the world origin.
void Actor::GetJointWorldMatrix(Matrix44& out, std::int32_t joint) {
    const SG::Skeleton* skeleton = MainSkeleton(modelObject_);
    const auto* drawable = modelObject_ ? modelObject_->GetDrawable() : nullptr;
    if (MainJoint(skeleton, joint)) out = skeleton->GetJointWorldMatrix(joint);
    else if (drawable && joint >= 0 && (joint & kSecondSkeletonBit)) out = drawable->GetMatrix(joint);
    else GetModelMatrix(out);
}

void Actor::GetModelMatrix(Matrix44& out) { out = modelObject_ ? modelObject_->GetMatrix() : Identity(); }

// The record holds model-space matrices, so the world matrix is multiplied by the inverse of the
// skeleton's own matrix before it is stored; GetJointMatrix then returns this converted form. An
// index outside the main skeleton changes nothing.
void Actor::SetJointWorldMatrix(std::int32_t joint, const Matrix44& matrix) {
    SG::Skeleton* skeleton = MainSkeleton(modelObject_);
    if (!MainJoint(skeleton, joint)) return;
    Matrix44 toSkeleton;
    skeleton->SkeletonMatrix().inverseAffine(toSkeleton);
    toSkeleton.multiply(skeleton->GetMatrixRecord(joint)->model, matrix);
}

void Actor::SetJointMatrix(std::int32_t joint, const Matrix44& matrix) {
    SG::Skeleton* skeleton = MainSkeleton(modelObject_);
    if (MainJoint(skeleton, joint)) skeleton->GetMatrixRecord(joint)->model = matrix;
}

std::int32_t Actor::GetJointCount() {
    const SG::Skeleton* skeleton = MainSkeleton(modelObject_);
    return skeleton ? skeleton->GetJointCount() : 0;
}

// Each bit is a separate reason to suspend, and the skeleton updates while no bit is set. With a
// mask of 0b101, enabling 0b001 leaves 0b100 and the skeleton stays stopped; enabling 0b100 as
// well starts it again. Callers must therefore clear the same bits they set.
void Actor::SetUpdateEnabled(bool enable, std::uint32_t bits) {
    if (!modelObject_) return;
    const std::uint32_t mask = modelObject_->GetSuspendMask();
    modelObject_->SetSuspendMask(enable ? mask & ~bits : mask | bits);
    ::Varn::Kiva::Engine::Dw::Renderer::DrawableObject* drawable = modelObject_->GetDrawable();
    SG::CharacterSkeletonNode* node = drawable ? drawable->GetSkeleton() : nullptr;
    if (SG::Skeleton* skeleton = node ? node->GetSkeleton() : nullptr)
        skeleton->SetUpdateActive(modelObject_->GetSuspendMask() == 0);
}

bool Actor::IsUpdateEnabled() { return modelObject_ && modelObject_->GetSuspendMask() == 0; }

// --- Transform ---

void Actor::SetPosition(const Vector& position) {
    if (characterController_) characterController_->Teleport(position);
    if (modelObject_) modelObject_->SetPosition(position);
}
// The model takes the position that the controller returns, not the one asked for. Use SetPosition
// to place the actor outright.
void Actor::SetPositionThroughController(const Vector& position) {
    if (!modelObject_) return;
    if (characterController_) {
        Vector placed;
        modelObject_->SetPosition(*characterController_->RequestMoveTo(&placed, position));
    } else {
        modelObject_->SetPosition(position);
    }
}
void Actor::SyncPositionFromController() {
    if (!characterController_) return;
    Vector placed;
    characterController_->UpdateGround(&placed);
    if (modelObject_) modelObject_->SetPosition(placed);
}

// Takes ownership of the proxy in either case: it is deleted when the actor already has a
// controller, so the caller must not touch it after a null result.
Controllers::CharacterController* Actor::CreateCharacterController(Controllers::CharacterProxy* proxy) {
    if (characterController_) {
        delete proxy;
        return nullptr;
    }
    characterController_ = new Controllers::CharacterController(this, proxy);
    // A controller made after the level was raised has to be moved to the actor's rows.
    const std::int32_t rows = updateLevel_ + updateLevelOffset_;
    if (characterController_ && rows != 0) characterController_->SetUpdateLevel(rows);
    return characterController_;
}

// The driving child is the first one in attach order that has both a character controller and the
// follow flag. UpdateAttachment looks for it when this actor is marked as driven by a child.
Actor::IActor* Actor::FindDrivingChild() {
    if (!constraintInfo_) return nullptr;
    for (Actor* child : constraintInfo_->children)
        if (child && child->characterController_ && child->constraintInfo_ && child->constraintInfo_->followJointMatrix)
            return child;
    return nullptr;
}
void Actor::GetPosition(Vector& out) { out = modelObject_ ? modelObject_->GetPosition() : Vector(0, 0, 0, 1); }
void Actor::SetRotation(const Vector& rotation) {
    if (modelObject_) modelObject_->SetRotation(rotation);
}
void Actor::GetRotation(Vector& out) { out = modelObject_ ? modelObject_->GetRotation() : Vector(0, 0, 0, 1); }
void Actor::SetScale(const Vector& scale) {
    if (modelObject_) modelObject_->SetScale(scale);
}
void Actor::GetScale(Vector& out) { out = modelObject_ ? modelObject_->GetScale() : Vector(1, 1, 1, 1); }
void Actor::SetUniformScale(float scale) {
    if (modelObject_) modelObject_->SetUniformScale(scale);
}
float Actor::GetUniformScale() { return modelObject_ ? modelObject_->GetUniformScale() : 1.0f; }
void Actor::SetVisible(bool visible) {
    if (modelObject_) modelObject_->SetVisible(visible);
}
bool Actor::IsVisible() { return modelObject_ && modelObject_->IsVisible(); }

// The actor is shown while no reason to hide it is left. Hiding for reasons 0 and 3 gives the mask
// 0b1001; clearing reason 0 leaves 0b1000 and it stays hidden, and clearing reason 3 shows it.
// Numbers from 32 up are refused because the shift would be undefined.
void Actor::SetVisibleByReason(bool visible, std::uint32_t reason) {
    if (reason >= 32) return;
    const std::uint32_t before = hideReasons_;
    if (visible) hideReasons_ &= ~(1u << reason);
    else hideReasons_ |= 1u << reason;
    // SetVisible is called just when the mask changes between empty and not empty, so adding a
    // second reason does not disturb a visibility set directly in the meantime.
    if ((before == 0) != (hideReasons_ == 0)) SetVisible(hideReasons_ == 0);
}

void Actor::SetDrawEnable(bool on, std::uint32_t mask) {
    // Each bit of the mask stands for one reason number: 0x5 applies the change to reasons 0 and
    // 2.
    for (std::uint32_t r = 0; r < 32; ++r)
        if (mask & (1u << r)) SetVisibleByReason(on, r);
}

// --- Attachment ---

bool Actor::NoConstraintInfo() const {
    if (constraintInfo_) return false;
    SceneObjectLog(3, kNoConstraintInfo, name_.c_str());
    return true;
}

// Climbs from the given actor through its parents and looks for this one. The walk ends because
// AttachToActor uses this test to refuse links that would close a ring.
bool Actor::IsSelfOrDescendant(const Actor* actor) const {
    for (const Actor* a = actor; a; a = a->constraintInfo_ ? a->constraintInfo_->parent : nullptr)
        if (a == this) return true;
    return false;
}

// Attaches to a new parent, updates the offset under the present one, or detaches when the parent
// is null. The rotation is kept as Euler angles, which UpdateAttachment turns into a matrix, and a
// negative joint means the parent's model itself.
bool Actor::AttachToActor(IActor* parentActor, std::int32_t joint, const Vector& position, const Vector& rotation) {
    if (NoConstraintInfo()) return false;
    auto* parent = dynamic_cast<Actor*>(parentActor);
    if (parentActor && (!parent || IsSelfOrDescendant(parent))) {
        SceneObjectLog(3, "AttachToActor: %s cannot be attached to %s (itself or its own descendant)\n",
                       name_.c_str(), parentActor->GetName());
        return false;
    }
    ConstraintInfo& info = *constraintInfo_;
    const auto store = [&] {
        info.jointIndex = joint;
        info.position = Vector(position.x, position.y, position.z, 1);
        info.rotation = Vector(rotation.x, rotation.y, rotation.z, 0);
    };
    // With the same parent, the links and levels already stand, so just the joint and offset
    // change. Going further would list this actor twice among the parent's children.
    if (parent == info.parent) {
        store();
        return true;
    }
    // Leaving the old parent also clears this actor's follow flag and that parent's driven flag.
    // After a move to another parent both have to be set again if they are still wanted.
    if (info.parent) info.parent->RemoveAttachedChild(this);
    info.parent = parent;
    store();
    if (!parent) {
        SetUpdateLevel(0);
        SetParentDrawable(nullptr);
        return false;
    }
    // The sum is capped at 255 so that it does not wrap around in eight bits; SetUpdateLevel then
    // applies the lower limit of the task rows.
    const int level = parent->GetUpdateLevel() + kChildLevelStep;
    const std::uint8_t target = std::uint8_t(std::min(level, 255));
    if (target != updateLevel_) SetUpdateLevel(target);
    parent->AddAttachedChild(this);
    SetParentDrawable(parent);
    return true;
}

// This flag sits on the parent and SetFollowJointMatrix's flag on the child, and they work as a
// pair. Together they let the child's character controller move the parent, while the child is
// still placed from the parent's matrix.
void Actor::SetDrivenByChild(bool on) {
    if (!NoConstraintInfo()) constraintInfo_->drivenByChild = on ? 1 : 0;
}
void Actor::SetFollowJointMatrix(bool on) {
    if (!NoConstraintInfo()) constraintInfo_->followJointMatrix = on ? 1 : 0;
}
bool Actor::IsDrivenByChild() { return !NoConstraintInfo() && constraintInfo_->drivenByChild != 0; }
bool Actor::IsFollowJointMatrix() { return !NoConstraintInfo() && constraintInfo_->followJointMatrix != 0; }

// Clears the parent link even if the parent no longer listed this actor, and returns to level 0,
// since there is no parent left to wait for.
void Actor::DetachFromActor() {
    if (NoConstraintInfo()) return;
    if (constraintInfo_->parent) constraintInfo_->parent->RemoveAttachedChild(this);
    constraintInfo_->parent = nullptr;
    SetParentDrawable(nullptr);
    if (updateLevel_ != 0) SetUpdateLevel(0);
}

Actor::IActor* Actor::GetAttachParent() { return NoConstraintInfo() ? nullptr : constraintInfo_->parent; }

Actor::IActor* Actor::GetAttachedChild(std::int32_t index) {
    if (NoConstraintInfo()) return nullptr;
    const auto& children = constraintInfo_->children;
    return index >= 0 && std::size_t(index) < children.size() ? children[std::size_t(index)] : nullptr;
}

std::int32_t Actor::GetAttachedChildCount() {
    return NoConstraintInfo() ? 0 : std::int32_t(constraintInfo_->children.size());
}
std::int32_t Actor::GetAttachJointIndex() { return NoConstraintInfo() ? -1 : constraintInfo_->jointIndex; }
void Actor::SetAttachPosition(const Vector& position) {
    if (!NoConstraintInfo()) constraintInfo_->position = Vector(position.x, position.y, position.z, 1);
}
void Actor::SetAttachRotation(const Vector& rotation) {
    if (!NoConstraintInfo()) constraintInfo_->rotation = Vector(rotation.x, rotation.y, rotation.z, 0);
}
void Actor::GetAttachPosition(Vector& out) {
    out = NoConstraintInfo() ? Vector(0, 0, 0, 1) : constraintInfo_->position;
}
void Actor::GetAttachRotation(Vector& out) {
    out = NoConstraintInfo() ? Vector(0, 0, 0, 0) : constraintInfo_->rotation;
}

// Handles the parent's half of the link alone; AttachToActor sets the child's parent field. An
// object that is not an Actor is ignored.
void Actor::AddAttachedChild(IActor* child) {
    if (NoConstraintInfo()) return;
    if (auto* actor = dynamic_cast<Actor*>(child)) constraintInfo_->children.push_back(actor);
}

void Actor::RemoveAttachedChild(IActor* child) {
    if (NoConstraintInfo()) return;
    auto& children = constraintInfo_->children;
    const auto it = std::find(children.begin(), children.end(), child);
    if (it == children.end()) return;
    Actor* removed = *it;
    children.erase(it);
    // Both sides of the link go together: a child left pointing here would reach this actor
    // after its destruction.
    if (removed->constraintInfo_ && removed->constraintInfo_->parent == this) removed->constraintInfo_->parent = nullptr;
    // If the driven flag stayed on with the driving child gone, this actor would find nobody to
    // follow and would not process its own controller either, so it would stop moving.
    if (removed->constraintInfo_ && removed->constraintInfo_->followJointMatrix) {
        removed->constraintInfo_->followJointMatrix = 0;
        constraintInfo_->drivenByChild = 0;
    }
}

// --- Update levels ---

void Actor::SetUpdateLevel(std::uint8_t level) {
    if (level == updateLevel_) return;
    if (level + updateLevelOffset_ > kMaxRowOffset) {
        SceneObjectLog(2, "SetUpdateLevel: level %d + offset %d of %s is past %d; kept at %d\n", level,
                       updateLevelOffset_, name_.c_str(), kMaxRowOffset, kMaxRowOffset);
        // The offset is kept and the level gives way: with an offset of 2, the highest level is
        // kMaxRowOffset - 2. The second comparison avoids moving everything again when the actor
        // is already there.
        level = std::uint8_t(kMaxRowOffset - updateLevelOffset_);
        if (level == updateLevel_) return;
    }
    const std::int32_t rows = level + updateLevelOffset_;
    // Levels stop at the last row, so a parent and its children can all land there, where
    // side by side a child would read the matrix its parent is writing. That row's transforms
    // run one after another on the main thread, each parent appended before its children.
    MoveSceneTask(transformTask_, kTransformRow + rows,
                  rows >= kMaxRowOffset ? Common::kMainThreadSlot : Common::kSharedSlot);
    if (characterController_) characterController_->SetUpdateLevel(rows);
    if (scheduleController_) scheduleController_->SetUpdateLevel(rows);
    if (modelObject_) modelObject_->SetUpdateLevel(rows);
    updateLevel_ = level;
    if (constraintInfo_) {
        const std::uint8_t childLevel = std::uint8_t(std::min(level + kChildLevelStep, 255));
        // A child may detach itself from a hook; walk a copy.
        const std::vector<Actor*> children = constraintInfo_->children;
        for (Actor* child : children) child->SetUpdateLevel(childLevel);
    }
}

void Actor::SetUpdateLevelOffset(std::uint8_t offset) {
    if (offset > kMaxRowOffset) {
        SceneObjectLog(2, "SetUpdateLevelOffset: offset %d of %s is past %d; kept at %d\n", offset, name_.c_str(),
                       kMaxRowOffset, kMaxRowOffset);
        offset = kMaxRowOffset;
    }
    updateLevelOffset_ = offset;
    const std::uint8_t previous = updateLevel_;
    // Going back through SetUpdateLevel applies the row limit to the new sum, so a larger offset
    // can lower the stored level.
    updateLevel_ = 255;  // forces the rows to be recomputed
    SetUpdateLevel(previous);
}

// --- Listeners and the transform task ---

bool Actor::AddListener(IActorListener* listener) {
    if (!listener || std::find(listeners_.begin(), listeners_.end(), listener) != listeners_.end()) return false;
    listeners_.push_back(listener);
    return true;
}

bool Actor::RemoveListener(IActorListener* listener) {
    const auto it = std::find(listeners_.begin(), listeners_.end(), listener);
    if (it == listeners_.end()) return false;
    listeners_.erase(it);
    return true;
}

void Actor::NotifyListeners() {
    // The walk uses a copy because a listener that calls RemoveListener from OnActorReleased would
    // otherwise change the vector under the loop.
    const std::vector<IActorListener*> listeners = listeners_;
    for (IActorListener* listener : listeners) listener->OnActorReleased(this);
}

// The transform task. An attached actor is placed from its parent's joint or model matrix; an
// unattached one takes its position from a character controller, its own or that of a driving
// child. The two cases exclude each other, so an attached child's controller is run from its
// parent's task when it drives it, not from its own.
void Actor::UpdateAttachment(std::int32_t* frame) {
    Actor* parent = constraintInfo_ ? constraintInfo_->parent : nullptr;
    if (parent && modelObject_) {
        const std::uint8_t target = std::uint8_t(std::min(parent->GetUpdateLevel() + kChildLevelStep, 255));
        // The comparison uses the level that SetUpdateLevel would really store. Compared with the
        // uncapped target, an actor at the last row would look out of date at each run and log the
        // limit message again.
        const std::uint8_t clamped =
            target + updateLevelOffset_ > kMaxRowOffset ? std::uint8_t(kMaxRowOffset - updateLevelOffset_) : target;
        if (updateLevel_ != clamped) SetUpdateLevel(target);

        Matrix44 local;
        EulerRotation(local, constraintInfo_->rotation);
        // Row 3 holds the translation, since vectors are rows here. Local is therefore the
        // rotation followed by the offset, both in the frame of the joint or model.
        local[3] = Vector(constraintInfo_->position.x, constraintInfo_->position.y, constraintInfo_->position.z, 1);
        Matrix44 base;
        if (constraintInfo_->jointIndex >= 0) parent->GetJointWorldMatrix(base, constraintInfo_->jointIndex);
        else parent->GetModelMatrix(base);
        Matrix44 world;
        base.multiply(world, local);  // local applied first
        const Vector translation(world[3].x, world[3].y, world[3].z, 1);
        SG::Skeleton* skeleton = MainSkeleton(modelObject_);
        if (constraintInfo_->followJointMatrix) {
            modelObject_->SetMatrix(world);
            // Sets the position on the model object directly, not through the actor's SetPosition,
            // which would teleport this child's controller. When the child drives its parent, that
            // controller is the source of the movement and must not be pulled back.
            modelObject_->SetPosition(translation);
        } else if (!skeleton || !(skeleton->GetFlags() & SG::Skeleton::kRootOverride)) {
            modelObject_->SetMatrix(world);
            SetPosition(translation);
        } else {
            // The skeleton carries the joint's scale on its root; the model keeps only the
            // parent's position.
            const float s = modelObject_->GetUniformScale();
            // The offset below is divided by this scale, so a value near zero is left out; the
            // actor then keeps its last placement.
            if (s > 0.001f) {
                Matrix44 parentModel;
                parent->GetModelMatrix(parentModel);
                // The offset from the parent's model to the attach point, in world axes. It needs
                // no rotation, because the matrix placed on the model below has none. It is then
                // divided by the model's scale: with a scale of 2, an offset of 4 is stored as 2.
                const Vector d(world[3].x - parentModel[3].x, world[3].y - parentModel[3].y,
                               world[3].z - parentModel[3].z, world[3].w - parentModel[3].w);
                float lengths[3];
                Matrix44 axes = world;
                // Splits the world matrix into scale and rotation. The length of each row is the
                // scale along that axis: a row (0, 3, 0) gives length 3 and the axis (0, 1, 0). A
                // row of length zero is left as it is to avoid dividing by zero.
                for (int i = 0; i < 3; ++i) {
                    lengths[i] = std::sqrt(world[i].x * world[i].x + world[i].y * world[i].y + world[i].z * world[i].z);
                    if (lengths[i] > 0.0f)
                        axes[i] = Vector(world[i].x / lengths[i], world[i].y / lengths[i], world[i].z / lengths[i],
                                         world[i].w);
                }
                // The translation is already in d, so it is cleared here and the quaternion is
                // made from the rotation alone.
                axes[3] = Vector(0, 0, 0, 1);
                const float inv = 1.0f / s;
                skeleton->SetRootOverride(Vector(d.x * inv, d.y * inv, d.z * inv, d.w * inv),
                                          ::Varn::Kiva::Engine::Math::Quaternion::fromMatrix(axes),
                                          Vector(lengths[0], lengths[1], lengths[2], 1));
                Matrix44 placed = Identity();
                placed[3] = Vector(parentModel[3].x, parentModel[3].y, parentModel[3].z, 1);
                modelObject_->SetMatrix(placed);
                SetPosition(Vector(parentModel[3].x, parentModel[3].y, parentModel[3].z, 1));
            }
        }
    }
    if (!parent && characterController_) {
        // Driven by a child: its controller makes the pending move here, and this actor's model
        // and proxy are both set to the result. Moving the proxy too keeps this actor's own
        // controller from being left behind when the driving ends.
        if (constraintInfo_ && constraintInfo_->drivenByChild) {
            if (auto* child = static_cast<Actor*>(FindDrivingChild())) {
                Controllers::CharacterController* driving = child->characterController_;
                driving->ProcessPendingMove();
                const Vector at = driving->GetProxy() ? driving->GetProxy()->GetPosition() : Vector(0, 0, 0, 1);
                if (modelObject_) {
                    modelObject_->SetPosition(at);
                    if (characterController_->GetProxy()) characterController_->GetProxy()->SetPosition(at);
                }
            }
        } else {
            characterController_->ProcessPendingMove();
            if (modelObject_ && characterController_->GetProxy())
                modelObject_->SetPosition(characterController_->GetProxy()->GetPosition());
        }
    }
    // Called after the placement but before the model matrix is updated, so a position set in the
    // hook is in place for that update.
    OnTransformUpdated(frame);
    if (modelObject_) modelObject_->UpdateModelMatrix();
}

// --- ActorContainer ---

ActorContainer::ActorContainer(IWorld* world) : world_(world) { modelObjects_ = new ModelObjectContainer(); }

// Deletes the actors through a copy of the list, because each destructor calls RemoveActor and
// shortens actors_. The model object container goes last, as the actors' model objects were
// created with it.
ActorContainer::~ActorContainer() {
    const std::vector<Actor*> actors = actors_;
    for (Actor* actor : actors) delete actor;
    actors_.clear();
    delete modelObjects_;
    modelObjects_ = nullptr;
}

ActorContainer::IActor* ActorContainer::CreateActor(const char* name, std::int32_t kind) {
    auto* actor = new Actor(name, kind, this);
    // Deleting the actor also takes it off the list, which its constructor had already put it on.
    // The caller gets either an actor with a model object or null.
    if (actor && !actor->GetModelObject()) {  // its model could not be allocated
        delete actor;
        actor = nullptr;
    }
    return actor;
}

void ActorContainer::DestroyActor(IActor* actor) { delete actor; }

ActorContainer::IActor* ActorContainer::GetActor(std::int32_t index) {
    return index >= 0 && std::size_t(index) < actors_.size() ? actors_[std::size_t(index)] : nullptr;
}

// Returns the first match in the order the actors were added; names are not checked for
// uniqueness, so a later actor with the same name is not found this way.
ActorContainer::IActor* ActorContainer::FindActor(const char* name) {
    if (!name) return nullptr;
    for (Actor* actor : actors_)
        if (std::strcmp(actor->GetName(), name) == 0) return actor;
    return nullptr;
}

// The actor must already name this container as its own, which the Actor constructor ensures by
// setting container_ before the call. Adding one that is already listed succeeds without a second
// entry.
bool ActorContainer::AddActor(IActor* actor) {
    auto* own = dynamic_cast<Actor*>(actor);
    if (!own || own->GetContainer() != this) {
        SceneObjectLog(3, "ActorContainer::AddActor: %s belongs to another container\n", actor ? actor->GetName() : "(null)");
        return false;
    }
    if (std::find(actors_.begin(), actors_.end(), own) == actors_.end()) actors_.push_back(own);
    return true;
}

// Takes the actor off the list without deleting it. False means that it belongs elsewhere, which
// is logged, or that it was not listed.
bool ActorContainer::RemoveActor(IActor* actor) {
    auto* own = dynamic_cast<Actor*>(actor);
    if (!own || own->GetContainer() != this) {
        SceneObjectLog(3, "ActorContainer::RemoveActor: %s belongs to another container\n",
                       actor ? actor->GetName() : "(null)");
        return false;
    }
    const auto it = std::find(actors_.begin(), actors_.end(), own);
    if (it == actors_.end()) return false;
    actors_.erase(it);
    return true;
}

}  // namespace Varn::Kiva::Engine::Fw::SceneObject
