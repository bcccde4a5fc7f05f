#include <Kiva/Engine/Fw/SceneObject/ModelObject.h>

#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Common/ISceneObject/IPhysicsSystem.h>
#include <Kiva/Engine/Common/ISceneObject/IResourceSceneGraph.h>
#include <Kiva/Engine/Fw/SceneObject/Actor.h>
#include <Kiva/Engine/Fw/SceneObject/BaseWorld.h>
#include <Kiva/Engine/Fw/SceneObject/Controllers/IKController.h>
#include <Kiva/Engine/Fw/SceneObject/Controllers/MotionController.h>
#include <Kiva/Engine/Fw/SceneObject/Controllers/SoundController.h>
#include <Kiva/Engine/Fw/SceneObject/SceneObjectSupport.h>
#include <Kiva/Engine/Memory/SaidOnce.h>
#include <plat/os/Clock.h>

#include <algorithm>
#include <cmath>

namespace Varn::Kiva::Engine::Fw::SceneObject {

namespace {
::Varn::Kiva::Engine::SaidOnce gNoBuilderSaid;

const char* const kTaskNames[ModelObject::kTaskCount] = {
    "UPDATE_ROOT_MOVE",           "UPDATE_MODEL_MATRIX",          "UPDATE_MODEL_KINEDRIVER",
    "UPDATE_MODEL_MATRIX_SECOND", "UPDATE_MODEL_PHYSICS_FIRST",   nullptr,
    "UPDATE_MODEL_PHYSICS_SECOND", "UPDATE_MODEL_PHYSICS_SECOND_WAIT", "UPDATE_MODEL_IK_INIT",
    "UPDATE_MODEL_IK",            "UPDATE_MODEL_IK_WAIT",
};
}  // namespace

void EulerRotation(::Varn::Kiva::Engine::Math::Matrix44& out, const ::Varn::Kiva::Engine::Math::Vector& angles) {
    using ::Varn::Kiva::Engine::Math::Vector;
    const float cx = std::cos(angles.x), sx = std::sin(angles.x);
    const float cy = std::cos(angles.y), sy = std::sin(angles.y);
    const float cz = std::cos(angles.z), sz = std::sin(angles.z);
    out[0] = Vector(cy * cz, cy * sz, -sy, 0);
    out[1] = Vector(sx * sy * cz - cx * sz, sx * sy * sz + cx * cz, sx * cy, 0);
    out[2] = Vector(cx * sy * cz + sx * sz, cx * sy * sz - sx * cz, cx * cy, 0);
    out[3] = Vector(0, 0, 0, 1);
}

BaseWorld* ModelObject::GetWorld() { return GetCurrentWorld(); }

bool ModelObject::WorldStepsModelPhysics() {
    BaseWorld* world = GetCurrentWorld();
    auto* physics = world ? world->GetPhysicsSystem() : nullptr;
    return physics &&
           (physics->GetOptionWord() & ::Varn::Kiva::Engine::Common::ISceneObject::IPhysicsSystem::kModelsStepOwnPhysics);
}

ModelObject::ModelObject(Actor* actor, ModelObjectContainer* container) : actor_(actor), container_(container) {
    matrix_.setIdentity();
    tasks_[kRootMoveTask].Set<&ModelObject::RootMove>(this, kBaseRow[kRootMoveTask], -1, kTaskNames[kRootMoveTask]);
    tasks_[kMatrixTask].Set<&ModelObject::UpdateMatrixTask>(this, kBaseRow[kMatrixTask], -1, kTaskNames[kMatrixTask]);
    tasks_[kKineDriverTask].Set<&ModelObject::KineDriver>(this, kBaseRow[kKineDriverTask], -1,
                                                           kTaskNames[kKineDriverTask]);
    tasks_[kMatrixSecondTask].Set<&ModelObject::MatrixSecond>(this, kBaseRow[kMatrixSecondTask], -1,
                                                               kTaskNames[kMatrixSecondTask]);
    tasks_[kPhysicsFirstTask].Set<&ModelObject::PhysicsFirst>(this, kBaseRow[kPhysicsFirstTask], -1,
                                                               kTaskNames[kPhysicsFirstTask]);
    tasks_[kSpareTask].row = -1;
    tasks_[kSpareTask].threadSlot = -1;
    tasks_[kPhysicsSecondTask].Set<&ModelObject::PhysicsSecond>(this, kBaseRow[kPhysicsSecondTask], -1,
                                                                 kTaskNames[kPhysicsSecondTask]);
    // The physics wait closes the frame's physics on one thread.
    tasks_[kPhysicsWaitTask].Set<&ModelObject::PhysicsWait>(this, kBaseRow[kPhysicsWaitTask], 0,
                                                             kTaskNames[kPhysicsWaitTask]);
    tasks_[kIKInitTask].Set<&ModelObject::IKInit>(this, kBaseRow[kIKInitTask], -1, kTaskNames[kIKInitTask]);
    tasks_[kIKTask].Set<&ModelObject::IK>(this, kBaseRow[kIKTask], -1, kTaskNames[kIKTask]);
    tasks_[kIKWaitTask].Set<&ModelObject::IKWait>(this, kBaseRow[kIKWaitTask], -1, kTaskNames[kIKWaitTask]);

    if (container_) container_->AddModelObject(this);
    for (Task task : {kRootMoveTask, kMatrixTask, kKineDriverTask, kMatrixSecondTask, kIKInitTask, kIKTask, kIKWaitTask})
        AddSceneTask(tasks_[task]);
    if (WorldStepsModelPhysics()) {
        physicsLinked_ = true;
        for (Task task : {kPhysicsFirstTask, kPhysicsSecondTask, kPhysicsWaitTask}) AddSceneTask(tasks_[task]);
    }
}

ModelObject::~ModelObject() {
    for (TaskNode& node : tasks_) UnlinkSceneTask(node);
    DeleteModel();
    delete soundController_;
    soundController_ = nullptr;
    delete motionController_;
    motionController_ = nullptr;
    if (container_) container_->RemoveModelObject(this);
    container_ = nullptr;
}

bool ModelObject::CreateModel(::Varn::Kiva::Engine::Dw::SceneGraph::Resource::ResourceNode*, bool, bool) {
    const std::uint64_t start = plat::os::microseconds();
    gNoBuilderSaid.Log("ModelObject::CreateModel: the drawable builder is not in this build; no model is made\n", 2);
    SceneObjectLog(2, "create model took %d[us]\n", int(plat::os::microseconds() - start));
    return false;
}

void ModelObject::DeleteModel() {
    if (motionController_) {
        delete motionController_;
        motionController_ = nullptr;
        CreateMotionController();
    }
    if (actor_) {
        if (auto* effects = actor_->GetVfxContainer()) effects->RemoveAllEffects();
    }
    // No drawable or physics in this build to take down.
    delete ik_;
    ik_ = nullptr;
}

void ModelObject::SetIKController(Controllers::IKController* controller) {
    if (ik_ != controller) delete ik_;
    ik_ = controller;
}

void ModelObject::SetFatScale(float weight) {
    fatScale_ = weight;
    if (ik_) ik_->ApplyFatScale(weight);
}

MotionController* ModelObject::CreateMotionController() {
    if (!motionController_) {
        motionController_ = new MotionController(this);
        // A controller made after the actor changed level (DeleteModel makes a fresh one)
        // must run in the model's rows, not at the base row.
        if (motionController_ && rowOffset_ != 0) motionController_->SetUpdateLevel(rowOffset_);
    }
    return motionController_;
}

Controllers::SoundController* ModelObject::CreateSoundController() {
    if (!soundController_) soundController_ = new Controllers::SoundController(this);
    return soundController_;
}

bool ModelObject::UsesRootMotion() const { return motionController_ && motionController_->GetRootMode() == 0; }

// --- Transform ---

const ModelObject::Matrix44& ModelObject::GetMatrix() {
    if (stateFlags_ & kMatrixValid) return matrix_;
    EulerRotation(matrix_, rotation_);
    for (int i = 0; i < 3; ++i) {
        const float factor = baseScale_[i] * scale_[i] * uniformScale_;
        for (int j = 0; j < 3; ++j) matrix_[i][j] *= factor;
    }
    matrix_[3] = Vector(position_.x, position_.y, position_.z, 1);
    stateFlags_ |= kMatrixValid;
    return matrix_;
}

void ModelObject::SetMatrix(const Matrix44& matrix) {
    stateFlags_ |= kMatrixMode;
    matrix_ = matrix;
    stateFlags_ |= kMatrixMode | kMatrixValid | kTransformChanged;
}

void ModelObject::MarkChanged() {
    if (stateFlags_ & kMatrixMode) stateFlags_ |= kMatrixValid | kTransformChanged;
    else stateFlags_ = std::uint8_t((stateFlags_ & ~kMatrixValid) | kTransformChanged);
}

void ModelObject::SetPosition(const Vector& position) {
    position_ = position;
    if (stateFlags_ & kMatrixMode) matrix_[3] = Vector(position.x, position.y, position.z, matrix_[3].w);
    MarkChanged();
}

void ModelObject::SetRotation(const Vector& rotation) {
    rotation_ = rotation;
    MarkChanged();
}

void ModelObject::SetScale(const Vector& scale) {
    scale_ = scale;
    MarkChanged();
}

void ModelObject::SetBaseScale(const Vector& scale) {
    baseScale_ = scale;
    MarkChanged();
}

void ModelObject::SetUniformScale(float scale) {
    uniformScale_ = scale;
    MarkChanged();
}

void ModelObject::SetVisible(bool visible) {
    if (visible) stateFlags_ |= kVisible;
    else stateFlags_ = std::uint8_t(stateFlags_ & ~kVisible);
}

void ModelObject::UpdateModelMatrix() {
    if (!(stateFlags_ & kTransformChanged)) return;
    // Rebuilt here, in the actor's own row, so that attached actors of later rows (possibly
    // on several threads) only read it. Handing it to a drawable (which also clears the
    // changed flag) waits for the drawable object, which this build lacks.
    GetMatrix();
}

void ModelObject::GetLocalBounds(Aabb& out) const { out.set(Vector(-1, -1, -1, 1), Vector(1, 1, 1, 1)); }

void ModelObject::GetWorldBounds(Aabb& out) {
    Matrix44 m = GetMatrix();
    if (stateFlags_ & kMatrixMode) {
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 4; ++j) m[i][j] *= uniformScale_;
    }
    Aabb local;
    GetLocalBounds(local);
    local.transform(out, m);
}

// --- Appearance and control ---

void ModelObject::SetAlpha(float alpha) { alpha_ = alpha; }

void ModelObject::SetMeshAlpha(float alpha) { meshAlpha_ = alpha; }

void ModelObject::SetMeshAlphaMultiplied(bool on) {
    if (on) controlFlags_ |= kMeshAlphaMultiplied;
    else controlFlags_ = std::uint8_t(controlFlags_ & ~kMeshAlphaMultiplied);
    SetAlpha(alpha_);
    SetMeshAlpha(meshAlpha_);
}

void ModelObject::UpdatePhysicsControlBits() {
    // No physics controller in this build: the actor's wish decides.
    const bool on = actor_ && actor_->WantsPhysicsUpdate();
    controlFlags_ = std::uint8_t((controlFlags_ & ~(kPhysicsStep | kPhysicsWait)) | (on ? kPhysicsStep | kPhysicsWait : 0));
}

void ModelObject::SetExternalControl(bool on) {
    UpdatePhysicsControlBits();
    if (on) controlFlags_ |= kExternalControl;
    else controlFlags_ = std::uint8_t(controlFlags_ & ~kExternalControl);
    if (motionController_) motionController_->SetPoseOnStartOnly(on);
}

void ModelObject::SetUpdateLevel(std::int32_t offset) {
    for (int task = 0; task < kTaskCount; ++task) {
        if (task == kSpareTask) continue;
        if (IsPhysicsTask(task) && !physicsLinked_) continue;
        MoveSceneTask(tasks_[task], kBaseRow[task] + offset);
    }
    rowOffset_ = offset;
    if (motionController_) motionController_->SetUpdateLevel(offset);
    UpdatePhysicsControlBits();
}

void ModelObject::SetPhysicsHooksEnabled(bool on) {
    if (on) stateFlags_ |= kPhysicsHooks;
    else stateFlags_ = std::uint8_t(stateFlags_ & ~kPhysicsHooks);
}

// --- Tasks ---
// The skeleton passes and the physics step work on the drawable and the physics
// controller, which this build lacks; their rows stay so that the order of everything
// else holds.

void ModelObject::RootMove(std::int32_t* frame) {
    // Root motion needs the drawable's skeleton, which the drawable hands to the controller.
    if ((stateFlags_ & kRootMotion) && motionController_ && motionController_->IsEnabled() &&
        motionController_->GetSkeleton())
        motionController_->UpdateRootMotion(frame);
}
void ModelObject::UpdateMatrixTask() {}
void ModelObject::KineDriver() {}
void ModelObject::MatrixSecond() {}

void ModelObject::PhysicsFirst(std::int32_t* frame) {
    if ((stateFlags_ & kPhysicsHooks) && actor_) actor_->OnUpdatePhysicsFirst(frame);
}

void ModelObject::PhysicsSecond(std::int32_t* frame) {
    if (!(stateFlags_ & kPhysicsHooks) || !actor_) return;
    actor_->OnUpdatePhysicsSecondBegin(frame);
    actor_->OnUpdatePhysicsSecondEnd(frame);
}

void ModelObject::PhysicsWait(std::int32_t* frame) {
    if (!(stateFlags_ & kPhysicsHooks) && (controlFlags_ & kPhysicsWait)) return;  // only the step's close
    if (actor_) actor_->OnUpdatePhysicsSecondWait(frame);
}

void ModelObject::IKInit(std::int32_t* frame) {
    if (updateListener_) updateListener_->OnUpdateIKInit(frame);
}

void ModelObject::IK(std::int32_t* frame) {
    if (ik_ && frame && *frame > 0) ik_->Update(frame);
}

void ModelObject::IKWait(std::int32_t* frame) {
    if (updateListener_) updateListener_->OnUpdateIKWait(frame);
}

// --- RSGAdapter ---

RSGAdapter::ResourceNode* RSGAdapter::Resolve(const FixedName& name, std::uint32_t kind, const FixedName& packageName,
                                              std::uint32_t packageKind) {
    ResourceNode* found = actor_ ? actor_->FindResource(kind, name) : nullptr;
    if (found) return found;
    if (!sceneGraph_) return nullptr;
    if (!packageName.isEmpty()) {
        ResourceNode* package = sceneGraph_->FindNode(packageName, packageKind);
        if (!package) return nullptr;
        found = sceneGraph_->FindNodeBelow(name, kind, package);
    } else {
        found = sceneGraph_->FindNodeBelow(name, kind, nullptr);
    }
    if (found && actor_) actor_->AddReference(found, 0);
    return found;
}

// --- ModelObjectContainer ---

ModelObjectContainer::ModelObjectContainer() {
    models_.reserve(kReserve);
    skinningTask_.Set<&ModelObjectContainer::UpdateDrawables>(this, kSkinningRow, 0, "UPDATE_MODEL_SKINNING");
    updateTask_.Set<&ModelObjectContainer::Update>(this, kUpdateRow, 0, "UPDATE_MODEL");
    AddSceneTask(skinningTask_);
    AddSceneTask(updateTask_);
}

ModelObjectContainer::~ModelObjectContainer() {
    UnlinkSceneTask(skinningTask_);
    UnlinkSceneTask(updateTask_);
    while (!models_.empty()) {
        ModelObject* model = models_.front();
        if (!model) {
            models_.erase(models_.begin());
            continue;
        }
        delete model;  // removes itself
        if (!models_.empty() && models_.front() == model) models_.erase(models_.begin());
    }
    UnlinkSceneTask(skinningTask_);
    UnlinkSceneTask(updateTask_);
}

void ModelObjectContainer::AddModelObject(ModelObject* modelObject) { models_.push_back(modelObject); }

void ModelObjectContainer::RemoveModelObject(ModelObject* modelObject) {
    const auto it = std::find(models_.begin(), models_.end(), modelObject);
    if (it != models_.end()) models_.erase(it);
}

}  // namespace Varn::Kiva::Engine::Fw::SceneObject
