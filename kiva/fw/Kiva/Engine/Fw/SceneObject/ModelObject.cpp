/*
 * Builds, moves, shows and tears down the drawable body of an actor, and keeps the registry that
 * owns such bodies. Setters only store values and flag bits; UpdateModelMatrix later pushes the
 * resulting matrix to the drawable, and the per-frame tasks then refresh the skeleton, operators,
 * physics and IK in the order of their table rows. CreateModel and DeleteModel form a pair around
 * one fixed memory block, and the drawable must be gone before that block is freed or replaced.
 * stateFlags_ and controlFlags_ are the shared state through which the setters steer the tasks.
 */
#include <Kiva/Engine/Fw/SceneObject/ModelObject.h>

#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Common/ISceneObject/IPhysicsSystem.h>
#include <Kiva/Engine/Common/ISceneObject/IResourceSceneGraph.h>
#include <Kiva/Engine/Dw/Renderer/DrawManager.h>
#include <Kiva/Engine/Dw/Renderer/DrawableBuilder.h>
#include <Kiva/Engine/Dw/Renderer/DrawableObject.h>
#include <Kiva/Engine/Dw/Renderer/RendererMemory.h>
#include <Kiva/Engine/Dw/SceneGraph/CharacterSkeletonNode.h>
#include <Kiva/Engine/Dw/SceneGraph/Skeleton.h>
#include <Kiva/Engine/Memory/Space.h>
#include <Kiva/Engine/Fw/SceneObject/Actor.h>
#include <Kiva/Engine/Fw/SceneObject/BaseWorld.h>
#include <Kiva/Engine/Fw/SceneObject/Controllers/IKController.h>
#include <Kiva/Engine/Fw/SceneObject/Controllers/PhysicsController.h>
#include <Kiva/Engine/Fw/SceneObject/Controllers/MotionController.h>
#include <Kiva/Engine/Fw/SceneObject/Controllers/SoundController.h>
#include <Kiva/Engine/Fw/SceneObject/SceneObjectSupport.h>
#include <Kiva/Engine/Fw/Assert.h>
#include <plat/os/Clock.h>

#include <cstdio>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace Varn::Kiva::Engine::Fw::SceneObject {

namespace Mem = ::Varn::Kiva::Engine::Memory;
namespace DwR = ::Varn::Kiva::Engine::Dw::Renderer;
namespace SG = ::Varn::Kiva::Engine::Dw::SceneGraph;

namespace {
constexpr std::uint32_t kVisibleBit = 0x1;     // the drawable's visible flag
constexpr std::uint32_t kVisibilityLock = 0x100;  // the drawable's visibility is never written
// Serves both as the spare bytes added to the fixed block and as the rounding mask, so it has to
// stay a power of two.
constexpr std::uintptr_t kArenaAlign = 16;

DwR::DrawManager* WorldDrawManager() {
    BaseWorld* world = GetCurrentWorld();
    return world ? world->GetDrawManager() : nullptr;
}

// The one place here that writes the visible bit, so a locked drawable keeps the state it had when
// the lock was set. A null drawable is accepted, which lets callers skip the check.
void WriteVisible(DwR::DrawableObject* drawable, bool visible) {
    if (!drawable || (drawable->flags & kVisibilityLock)) return;
    drawable->flags = visible ? drawable->flags | kVisibleBit : drawable->flags & ~kVisibleBit;
}

// Counts draw tags over all instances; CreateModel uses a result of 0 to lock the visibility of a
// drawable that has nothing to draw.
std::int32_t MeshCount(const DwR::DrawableObject& drawable) {
    std::int32_t count = 0;
    for (std::int32_t i = 0; i < drawable.GetInstanceCount(); ++i)
        count += std::int32_t(drawable.GetInstance(i)->GetDrawTagCount());
    return count;
}

// Kinds 1 to 3 each get a bit of their own, so kind 3 gives 4 and not 3. Other kinds, and the 0
// that CreateModel passes when there is no actor, give an empty mask.
std::uint32_t LightMaskOf(std::int32_t kind) {
    switch (kind) {
        case 1: return 1;
        case 2: return 2;
        case 3: return 4;
        default: return 0;
    }
}

// Indexed by the Task enum, not by row: a new task needs its name at the same position here and in
// kBaseRow. The null entry belongs to the spare node, which is never linked.
const char* const kTaskNames[ModelObject::kTaskCount] = {
    "UPDATE_ROOT_MOVE",           "UPDATE_MODEL_MATRIX",          "UPDATE_MODEL_KINEDRIVER",
    "UPDATE_MODEL_MATRIX_SECOND", "UPDATE_MODEL_PHYSICS_FIRST",   nullptr,
    "UPDATE_MODEL_PHYSICS_SECOND", "UPDATE_MODEL_PHYSICS_SECOND_WAIT", "UPDATE_MODEL_IK_INIT",
    "UPDATE_MODEL_IK",            "UPDATE_MODEL_IK_WAIT",
};
}  // namespace

// The rows are the images of the x, y and z axes, for vectors multiplied from the left, which is
// why translation belongs in row 3. With angles (0, 0, pi/2), row 0 becomes (0, 1, 0) and row 1
// becomes (-1, 0, 0): x turns onto y.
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

// False without a world or a physics system. The constructor asks once, so a later change of the
// option word does not link or unlink the tasks of an existing model.
bool ModelObject::WorldStepsModelPhysics() {
    BaseWorld* world = GetCurrentWorld();
    auto* physics = world ? world->GetPhysicsSystem() : nullptr;
    return physics &&
           (physics->GetOptionWord() & ::Varn::Kiva::Engine::Common::ISceneObject::IPhysicsSystem::kModelsStepOwnPhysics);
}

ModelObject::ModelObject(Actor* actor, ModelObjectContainer* container) : actor_(actor), container_(container) {
    // The identity is only a starting value: kMatrixValid is not set yet, so the first GetMatrix
    // rebuilds the matrix from scale, rotation and position.
    matrix_.setIdentity();
    tasks_[kRootMoveTask].Set<&ModelObject::RootMove>(this, kBaseRow[kRootMoveTask], -1, kTaskNames[kRootMoveTask]);
    tasks_[kMatrixTask].Set<&ModelObject::UpdateMatrixTask>(this, kBaseRow[kMatrixTask], -1, kTaskNames[kMatrixTask]);
    tasks_[kKineDriverTask].Set<&ModelObject::KineDriver>(this, kBaseRow[kKineDriverTask], -1,
                                                           kTaskNames[kKineDriverTask]);
    tasks_[kMatrixSecondTask].Set<&ModelObject::MatrixSecond>(this, kBaseRow[kMatrixSecondTask], -1,
                                                               kTaskNames[kMatrixSecondTask]);
    tasks_[kPhysicsFirstTask].Set<&ModelObject::PhysicsFirst>(this, kBaseRow[kPhysicsFirstTask], -1,
                                                               kTaskNames[kPhysicsFirstTask]);
    // The spare node gets no callback. Row -1 marks it as having no place in the table, and
    // SetUpdateLevel skips it by index.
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

    // Every node is filled in before this point, because linking makes the tasks reachable for the
    // scheduler.
    if (container_) container_->AddModelObject(this);
    for (Task task : {kRootMoveTask, kMatrixTask, kKineDriverTask, kMatrixSecondTask, kIKInitTask, kIKTask, kIKWaitTask})
        AddSceneTask(tasks_[task]);
    if (WorldStepsModelPhysics()) {
        // Remembered so that SetUpdateLevel moves the three physics nodes only when they were
        // really linked.
        physicsLinked_ = true;
        for (Task task : {kPhysicsFirstTask, kPhysicsSecondTask, kPhysicsWaitTask}) AddSceneTask(tasks_[task]);
    }
}

ModelObject::~ModelObject() {
    // Tasks leave the table first, so that no row calls into a model that is half torn down. The
    // loop also covers the spare node and physics nodes that were never linked, so UnlinkSceneTask
    // has to accept unlinked nodes.
    for (TaskNode& node : tasks_) UnlinkSceneTask(node);
    DeleteModel();
    delete soundController_;
    soundController_ = nullptr;
    // DeleteModel replaces an existing motion controller by a fresh one instead of just dropping
    // it, so this delete must come after it.
    delete motionController_;
    motionController_ = nullptr;
    delete ik_;
    ik_ = nullptr;
    // Only after DeleteModel, since the drawable's destructor runs inside this block.
    FreeFixedBlock();
    if (container_) container_->RemoveModelObject(this);
    container_ = nullptr;
    for (TaskNode& node : tasks_) UnlinkSceneTask(node);
}

std::uint32_t ModelObject::GetFixedBlockSize() const {
    return fixedBlock_ ? Mem::OwnerOf(fixedBlock_)->GetBlockSize(fixedBlock_) : 0;
}

namespace {
// Shared by all models and atomic, so it can be set while another thread builds a model. A change
// affects only later CreateModel calls.
std::atomic<ModelObject::FixedMemoryAllocator> gFixedMemoryAllocator{nullptr};
}

void ModelObject::SetFixedMemoryAllocator(FixedMemoryAllocator allocator) { gFixedMemoryAllocator.store(allocator); }

ModelObject::FixedMemoryAllocator ModelObject::GetFixedMemoryAllocator() { return gFixedMemoryAllocator.load(); }

// The free function was stored together with the block, so the block goes back to where it came
// from even if the allocator has been replaced since. Both fields are cleared, which makes a
// second call do nothing.
void ModelObject::FreeFixedBlock() {
    if (fixedBlock_) {
        if (fixedBlockFree_) fixedBlockFree_(fixedBlock_);
        else Mem::FreeBlock(fixedBlock_);
    }
    fixedBlock_ = nullptr;
    fixedBlockFree_ = nullptr;
}

// Runs in a fixed order: measure, allocate, build the drawable in the arena, attach the
// controllers, hide it, tell the actor, then register it for drawing. An earlier model must have
// been ended with DeleteModel, because drawable_ is overwritten and its block freed here.
bool ModelObject::CreateModel(::Varn::Kiva::Engine::Dw::SceneGraph::Resource::ResourceNode* root, bool withPhysics,
                              bool withIK) {
    const std::uint64_t t0 = plat::os::microseconds();
    bool result = false;
    BaseWorld* world = GetWorld();
    RSGAdapter adapter(actor_, world ? world->GetResourceSceneGraph() : nullptr);
    // Measuring and building go through the same adapter and therefore resolve names by the same
    // rules. Resources found in the scene graph while measuring are already referenced by the
    // actor when the build asks for them.
    const std::uint32_t size = DwR::DrawableBuilder::GetFixedMemorySize(root, 1, &adapter);
    const std::uint32_t work = DwR::DrawableBuilder::GetWorkMemorySize(root, 1, &adapter);
    FreeFixedBlock();  // the caller deleted the model that used it
    Mem::Space* global = Mem::GetGlobalSpace();
    if (size != 0) {
        const FixedMemoryAllocator allocator = gFixedMemoryAllocator.load();
        // Reset before the allocator may fill it in; if it stays null, FreeFixedBlock uses the
        // engine's own FreeBlock.
        fixedBlockFree_ = nullptr;
        fixedBlock_ = allocator ? allocator(size + kArenaAlign, Mem::MakeTag("Kiva.Fw.FixedMemory"), &fixedBlockFree_)
                                : global->Allocate(size + kArenaAlign, Mem::MakeTag("Kiva.Fw.FixedMemory"));
    }
    void* workBlock = work != 0 ? global->Allocate(work, Mem::MakeTag("Kiva.Fw.SceneObject")) : nullptr;
    // A size of 0 is not a failure: only a block that was asked for and not delivered counts as
    // out of memory.
    if ((size != 0 && !fixedBlock_) || (work != 0 && !workBlock)) {
        if (workBlock) Mem::FreeBlock(workBlock);
        FreeFixedBlock();
        SceneObjectLog(2, "ModelObject::CreateModel Out Of Memory!!\n");
    } else {
        // The work block only proves the memory is there.
        if (workBlock) Mem::FreeBlock(workBlock);
        std::uint32_t used = 0;
        bool arena = false;
        if (fixedBlock_) {
            // Rounds up to the next multiple of 16. A block at 0x1008 gives 0x1017 after adding 15
            // and 0x1010 after masking, which costs 8 bytes. At most 15 are lost, so the 16 extra
            // bytes always leave the full size for the arena.
            auto* start = reinterpret_cast<void*>((reinterpret_cast<std::uintptr_t>(fixedBlock_) + kArenaAlign - 1) &
                                                  ~(kArenaAlign - 1));
            arena = DwR::OpenFixedMemory(start, &used, size);
        }
        const std::uint64_t t1 = plat::os::microseconds();
        DwR::DrawableObject* drawable =
            DwR::DrawableBuilder::CreateDrawable(root, 1, actor_ ? actor_->GetName() : "", &adapter);
        // The product is taken in 64 bits because used * 100 passes the 32-bit range above about
        // 42.9 million bytes. With 750 of 1000 bytes used the result is 75.
        fixedBlockUse_ = size != 0 ? std::uint8_t(std::uint64_t(used) * 100 / size) : 0;
        if (arena) DwR::CloseFixedMemory();
        // The arena is already closed at this point. The fixed block stays with the model until
        // the next CreateModel or the destructor frees it.
        if (!drawable) return false;
        drawable_ = drawable;
        drawable_->AddRef();
        // The second reference marks the registered drawable of the fixed block.
        drawable_->AddRef();
        secondReference_ = true;
        stateFlags_ |= kRegistered;
        // The lock is set before the first WriteVisible, so neither the hiding below nor a later
        // SetVisible touches a drawable without meshes.
        if (MeshCount(*drawable_) == 0) drawable_->flags |= kVisibilityLock;
        // A motion controller may be older than the drawable, either made by the actor beforehand
        // or left by DeleteModel with a null skeleton.
        if (motionController_) motionController_->SetSkeleton(DrawableSkeleton());
        SceneObjectLog(2, "create model(Create DrawableObject) took %d[us]\n%s\n",
                       int(plat::os::microseconds() - t1), actor_ ? actor_->GetName() : "");

        const std::uint64_t t2 = plat::os::microseconds();
        // The controllers come after drawable_ is set, since the IK controller is given the
        // drawable's skeleton node.
        if (withPhysics && Controllers::PhysicsController::HasPhysicsResource(root)) CreatePhysicsController(root);
        if (withIK) CreateIKController(root);
        SceneObjectLog(2, "create model(Create Physics Controller) took %d[us]\n", int(plat::os::microseconds() - t2));

        // Hidden until the model-matrix task makes it live.
        stateFlags_ |= kTransformChanged | kLive;
        stateFlags_ = std::uint8_t(stateFlags_ & ~kVisible);
        WriteVisible(drawable_, false);
        // Ends with kVisible set and kLive clear while the drawable itself is hidden.
        // UpdateMatrixTask sees the missing kLive and writes the wanted visibility; a SetVisible
        // call before that changes only the flag.
        stateFlags_ = std::uint8_t((stateFlags_ & ~kLive) | kVisible);

        if (actor_) actor_->OnModelCreated(drawable_);
        // The manager is remembered so that DeleteModel unregisters from this same one and does
        // not depend on a current world. It stays null when there is no world, and the drawable is
        // then not registered.
        registeredWith_ = WorldDrawManager();
        if (registeredWith_) registeredWith_->AddCullingObject(SG::ReferencePtr<DwR::CullingObject>(drawable_));
        drawable_->words[5] = LightMaskOf(actor_ ? actor_->GetKind() : 0);
        result = true;
    }
    SceneObjectLog(2, "create model took %d[us]\n", int(plat::os::microseconds() - t0));
    return result;
}

// Can be called without a model: the drawable part is skipped, while the motion controller is
// still replaced and the effects are still removed.
void ModelObject::DeleteModel() {
    // The proxies read the drawable and its skeleton: the controller goes first.
    delete physicsController_;
    physicsController_ = nullptr;
    if (motionController_) {
        delete motionController_;
        motionController_ = nullptr;
        // Starts from a clean controller without the old playing motions. CreateMotionController
        // also gives it the current row offset.
        CreateMotionController();
    }
    if (actor_) {
        if (auto* effects = actor_->GetVfxContainer()) effects->RemoveAllEffects();
    }
    if (drawable_) {
        // The manager it was registered with: the world may already be going.
        if (registeredWith_) registeredWith_->RemoveCullingObject(drawable_);
        registeredWith_ = nullptr;
        DwR::DrawableObject* drawable = drawable_;
        // Cleared before the references go, so that a getter called during destruction reports no
        // drawable.
        drawable_ = nullptr;
        if (secondReference_) {
            // Nothing else may hold a registered drawable when its model goes: its destructor
            // runs here, in the fixed block, under the holder's feet.
            const std::uint32_t count = drawable->GetRefCount();
            if (count != 2) {
                char text[128];
                std::snprintf(text, sizeof text,
                              "ModelObject::DeleteModel: drawable of %s still held (%u references, expected 2)",
                              actor_ ? actor_->GetName() : "", count);
                ::Varn::Kiva::Engine::Fw::Framework::EngineAssert("count == 2", text, __FILE__, __LINE__,
                                                                  "Kiva.Fw.SceneObject");
            }
            secondReference_ = false;
            stateFlags_ = std::uint8_t(stateFlags_ & ~kRegistered);
            // In the arena, dropping the references does not end the object, so its destructor is
            // run explicitly and the memory remains part of the fixed block. Outside it, the last
            // Release does both.
            if (drawable->placedInArena) {
                drawable->Release();
                drawable->Release();
                DwR::DestroyModelInstance(drawable);
            } else {
                drawable->Release();
                drawable->Release();  // the last one deletes it
            }
        } else {
            drawable->Release();
        }
    }
    // The fresh motion controller was made while the old skeleton still existed.
    if (motionController_) motionController_->SetSkeleton(nullptr);
    delete ik_;
    ik_ = nullptr;
}

SG::Skeleton* ModelObject::DrawableSkeleton() const {
    SG::CharacterSkeletonNode* node = drawable_ ? drawable_->GetSkeleton() : nullptr;
    return node ? node->GetSkeleton() : nullptr;
}

// Returns the existing controller on a repeated call, but runs Setup again when a root is given.
// The control bits are refreshed because they depend on whether a controller exists.
Controllers::PhysicsController* ModelObject::CreatePhysicsController(SG::Resource::ResourceNode* root) {
    if (!physicsController_) physicsController_ = new Controllers::PhysicsController(this);
    if (physicsController_ && root) physicsController_->Setup(root);
    UpdatePhysicsControlBits();
    return physicsController_;
}

Controllers::IKController* ModelObject::CreateIKController(
    ::Varn::Kiva::Engine::Dw::SceneGraph::Resource::ResourceNode* root) {
    // Unlike the other Create methods this gives null when a controller already exists;
    // GetIKController returns that one.
    if (!root || ik_) return nullptr;
    const std::uint32_t kind = ::Varn::Kiva::Engine::Dw::SceneGraph::Resource::MakeTypeCode("fbib");
    ::Varn::Kiva::Engine::Dw::SceneGraph::Resource::ResourceNode* node = root->FindNode(&kind, true);
    if (!node) return nullptr;
    ik_ = new Controllers::IKController(this, node, drawable_ ? drawable_->GetSkeleton() : nullptr);
    return ik_;
}

void ModelObject::SetIKController(Controllers::IKController* controller) {
    // Setting the same controller again must not delete it, hence the comparison.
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
        if (motionController_) motionController_->SetSkeleton(DrawableSkeleton());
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

// No method of the class leaves matrix mode again. From here on rotation, scale and base scale are
// still stored but no longer shape the matrix; position and uniform scale keep their effect.
void ModelObject::SetMatrix(const Matrix44& matrix) {
    stateFlags_ |= kMatrixMode;
    matrix_ = matrix;
    stateFlags_ |= kMatrixMode | kMatrixValid | kTransformChanged;
}

// In matrix mode the valid bit has to stay on, because clearing it would make GetMatrix replace
// the outside matrix with one built from the stored parts. Otherwise it is cleared to force that
// rebuild.
void ModelObject::MarkChanged() {
    if (stateFlags_ & kMatrixMode) stateFlags_ |= kMatrixValid | kTransformChanged;
    else stateFlags_ = std::uint8_t((stateFlags_ & ~kMatrixValid) | kTransformChanged);
}

void ModelObject::SetPosition(const Vector& position) {
    position_ = position;
    // The cached matrix is not rebuilt in this mode, so the translation row is written directly;
    // its w is kept.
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

// The wish is always stored, but it reaches the drawable only once the model is live. This keeps a
// fresh model hidden until its first matrix task.
void ModelObject::SetVisible(bool visible) {
    if (visible) stateFlags_ |= kVisible;
    else stateFlags_ = std::uint8_t(stateFlags_ & ~kVisible);
    if (stateFlags_ & kLive) WriteVisible(drawable_, visible);
}

void ModelObject::UpdateModelMatrix() {
    if (!(stateFlags_ & kTransformChanged)) return;
    // The cache is rebuilt here, in the actor's own row, also without a drawable: attached
    // actors of later rows, on any worker, then only read it.
    Matrix44 m = GetMatrix();
    // kTransformChanged stays set here, so a drawable created later still receives the matrix.
    if (!drawable_) return;
    // GetMatrix already contains the uniform scale when it builds from parts; only an outside
    // matrix lacks it. Multiplying in both cases would turn a scale of 2 into 4. GetWorldBounds
    // follows the same rule.
    if (stateFlags_ & kMatrixMode) {
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 4; ++j) m[i][j] *= uniformScale_;
    }
    // Added to the local copy only, so the offset does not pile up in matrix_ over the frames and
    // GetMatrix does not report it.
    m[3] = Vector(m[3].x + translationOffset_.x, m[3].y + translationOffset_.y, m[3].z + translationOffset_.z,
                  m[3].w + translationOffset_.w);
    drawable_->SetMatrix(m);
    const Aabb& box = drawable_->localBox;
    // Half the sum of the corners: a box from (-1, 0, -1) to (1, 2, 1) has its centre at (0, 1,
    // 0), and a pure move by (10, 0, 0) puts it at (10, 1, 0).
    const Vector centre(0.5f * (box.min.x + box.max.x), 0.5f * (box.min.y + box.max.y),
                        0.5f * (box.min.z + box.max.z), 1.0f);
    Vector world;
    m.transformPoint(world, centre);
    drawable_->extra = Vector(world.x, world.y, world.z, 1.0f);  // the drawable's bounding centre
    stateFlags_ = std::uint8_t(stateFlags_ & ~kTransformChanged);
}

void ModelObject::GetLocalBounds(Aabb& out) const {
    if (drawable_) out = drawable_->localBox;
    else out.set(Vector(-1, -1, -1, 1), Vector(1, 1, 1, 1));
}

void ModelObject::GetWorldBounds(Aabb& out) {
    // Works on a copy, since the scaling below must not reach the cached matrix. The translation
    // offset is not part of this result.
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

void ModelObject::ApplyMeshAlpha() {
    if (!drawable_) return;
    const bool multiplied = (controlFlags_ & kMeshAlphaMultiplied) != 0;
    const float value = multiplied ? float(double(meshAlpha_) * double(alpha_)) : meshAlpha_;
    drawable_->SetGroupAlpha(value, 0xFFFFFFFFu);
}

// The value is kept without a drawable. In multiplied mode the group alpha depends on it and has
// to be worked out again.
void ModelObject::SetAlpha(float alpha) {
    alpha_ = alpha;
    if (!drawable_) return;
    drawable_->colour[3] = alpha;
    if (controlFlags_ & kMeshAlphaMultiplied) ApplyMeshAlpha();
}

void ModelObject::SetMeshAlpha(float alpha) {
    meshAlpha_ = alpha;
    ApplyMeshAlpha();
}

void ModelObject::SetMeshAlphaMultiplied(bool on) {
    if (on) controlFlags_ |= kMeshAlphaMultiplied;
    else controlFlags_ = std::uint8_t(controlFlags_ & ~kMeshAlphaMultiplied);
    // Both stored values are applied again so that the drawable matches the new mode at once; when
    // the mode is switched off, this restores the plain mesh alpha.
    SetAlpha(alpha_);
    SetMeshAlpha(meshAlpha_);
}

// The step and wait bits go on together when the model has a physics controller or the actor asks
// for physics updates.
void ModelObject::UpdatePhysicsControlBits() {
    const bool on = physicsController_ || (actor_ && actor_->WantsPhysicsUpdate());
    controlFlags_ = std::uint8_t((controlFlags_ & ~(kPhysicsStep | kPhysicsWait)) | (on ? kPhysicsStep | kPhysicsWait : 0));
}

void ModelObject::SetExternalControl(bool on) {
    if (on) {
        // Under external control the model's own physics controller does not count, only the
        // actor's wish. PhysicsSecond also tests kExternalControl itself, so the model takes no
        // step even if the bits come back on through SetUpdateLevel.
        const bool wants = actor_ && actor_->WantsPhysicsUpdate();
        controlFlags_ = std::uint8_t((controlFlags_ & ~(kPhysicsStep | kPhysicsWait)) |
                                     (wants ? kPhysicsStep | kPhysicsWait : 0));
    } else {
        UpdatePhysicsControlBits();
    }
    if (on) controlFlags_ |= kExternalControl;
    else controlFlags_ = std::uint8_t(controlFlags_ & ~kExternalControl);
    if (motionController_) motionController_->SetPoseOnStartOnly(on);
}

// Rows are computed from the base row, not from the current one, so repeated calls do not add up:
// offsets 10 and then 20 put the matrix task at 202, not 212.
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

void ModelObject::RootMove(std::int32_t* frame) {
    // Root motion needs the drawable's skeleton, which the drawable hands to the controller.
    if ((stateFlags_ & kRootMotion) && motionController_ && motionController_->IsEnabled() &&
        motionController_->GetSkeleton())
        motionController_->UpdateRootMotion(frame);
}
// Skeleton work is done only while a motion controller is enabled or the drawable's matrix differs
// from the last one seen, so a model at rest costs just the comparison and the bounds update.
void ModelObject::UpdateMatrixTask() {
    const bool motionActive = motionController_ && motionController_->IsEnabled();
    bool moved = false;
    if (drawable_) {
        for (int i = 0; i < 4 && !moved; ++i)
            for (int j = 0; j < 4; ++j)
                if (drawable_->matrix[i][j] != previousMatrix_[i][j]) {
                    moved = true;
                    break;
                }
        // Stored only on a change, so the next run compares against the matrix the skeleton was
        // last updated for.
        if (moved) previousMatrix_ = drawable_->matrix;
    }
    if ((motionActive || moved) && drawable_) {
        drawable_->UpdateSkeleton();
        drawable_->SetMeshAnimated(motionController_ && motionController_->GetPlayingCount() != 0);
    }
    // The first run after CreateModel ends the hidden phase. It comes after the skeleton update,
    // so the model does not appear with joints that were never computed.
    if (!(stateFlags_ & kLive)) {
        stateFlags_ |= kLive;
        WriteVisible(drawable_, (stateFlags_ & kVisible) != 0);
    }
    if (drawable_) drawable_->UpdateBounds();
}

// Its row, 190, lies between the two matrix passes at 182 and 194: operators start from updated
// joints, and MatrixSecond follows up on what they moved.
void ModelObject::KineDriver() {
    if (drawable_) drawable_->RunOperators();
}

void ModelObject::MatrixSecond() {
    SG::CharacterSkeletonNode* node = drawable_ ? drawable_->GetSkeleton() : nullptr;
    SG::Skeleton* skeleton = node ? node->GetSkeleton() : nullptr;
    // Only a skeleton whose operators moved joints after the first pass needs them again.
    if (skeleton && skeleton->IsUpdateActive() && (skeleton->GetFlags() & SG::Skeleton::kOperatorPass))
        skeleton->UpdateAllMatrices();
}

void ModelObject::PhysicsFirst(std::int32_t* frame) {
    if ((stateFlags_ & kPhysicsHooks) && actor_) actor_->OnUpdatePhysicsFirst(frame);
}

// The actor's begin and end calls frame the step and happen even when no step is taken. A step
// needs the step bit, no external control, both controllers, and either a playing motion or one of
// the force bits.
void ModelObject::PhysicsSecond(std::int32_t* frame) {
    if (!(stateFlags_ & kPhysicsHooks)) return;
    if (actor_) actor_->OnUpdatePhysicsSecondBegin(frame);
    if ((controlFlags_ & kPhysicsStep) && !(controlFlags_ & kExternalControl) && physicsController_ &&
        motionController_ &&
        ((controlFlags_ & (kForcePhysicsA | kForcePhysicsB)) || motionController_->GetPlayingCount() != 0)) {
        const float factor = physicsController_->GetControllerFactor();
        // Physics runs in frames of 1/60 s; the instance's time factor is the frame's length in them.
        if (frame && *frame != 0) {
            auto* instance = physicsController_->GetPhysicsInstance();
            // Frame time counts 300000 units per second. A frame of 5000 is 1/60 s and gives a
            // rate of 1; 10000 gives 2.
            instance->SetRateA((float(*frame) / 300000.0f) / (1.0f / 60.0f));
            instance->Step(1, factor * (1.0f / 60.0f));
        }
    }
    if (actor_) actor_->OnUpdatePhysicsSecondEnd(frame);
}

void ModelObject::PhysicsWait(std::int32_t* frame) {
    // The instance has no closing call: the physics host finishes the world's step once a
    // frame for every instance, so the row only tells the actor.
    if (!(stateFlags_ & kPhysicsHooks) && (controlFlags_ & kPhysicsWait)) return;
    if (actor_) actor_->OnUpdatePhysicsSecondWait(frame);
}

// Together with IKWait this brackets the solver: the rows are 176, 178 and 180, so the listener
// can prepare before IK runs and read results after it.
void ModelObject::IKInit(std::int32_t* frame) {
    if (updateListener_) updateListener_->OnUpdateIKInit(frame);
}

void ModelObject::IK(std::int32_t* frame) {
    // Zero and negative steps are skipped, so IK stands still while time is stopped.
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
        // A named package that is not found ends the search; there is no fallback to the whole
        // graph, which could return a node of the same name from elsewhere.
        if (!package) return nullptr;
        found = sceneGraph_->FindNodeBelow(name, kind, package);
    } else {
        found = sceneGraph_->FindNodeBelow(name, kind, nullptr);
    }
    // Only graph finds are referenced, as the actor's own nodes are already reachable through it.
    if (found && actor_) actor_->AddReference(found, 0);
    return found;
}

// --- ModelObjectContainer ---

void ModelObjectContainer::UpdateDrawables() {
    if (BaseWorld* world = GetCurrentWorld())
        if (DwR::DrawManager* manager = world->GetDrawManager()) manager->NotifyLayerObjects();
}

ModelObjectContainer::ModelObjectContainer() {
    // Room for 1024 pointers up front saves reallocations; it is not a limit.
    models_.reserve(kReserve);
    skinningTask_.Set<&ModelObjectContainer::UpdateDrawables>(this, kSkinningRow, 0, "UPDATE_MODEL_SKINNING");
    updateTask_.Set<&ModelObjectContainer::Update>(this, kUpdateRow, 0, "UPDATE_MODEL");
    AddSceneTask(skinningTask_);
    AddSceneTask(updateTask_);
}

ModelObjectContainer::~ModelObjectContainer() {
    UnlinkSceneTask(skinningTask_);
    UnlinkSceneTask(updateTask_);
    // Each deleted model removes itself from this same vector, so the loop takes the front element
    // anew every time instead of holding an iterator.
    while (!models_.empty()) {
        ModelObject* model = models_.front();
        // A null entry would never remove itself and would keep the loop from ending, so it is
        // erased by hand.
        if (!model) {
            models_.erase(models_.begin());
            continue;
        }
        delete model;  // removes itself
        // Covers an entry still at the front after its delete, such as a model that was added
        // twice in a row; without this the loop would delete it a second time.
        if (!models_.empty() && models_.front() == model) models_.erase(models_.begin());
    }
    UnlinkSceneTask(skinningTask_);
    UnlinkSceneTask(updateTask_);
}

// Neither null nor duplicates are filtered out; the list owns its entries in the sense that the
// container's destructor deletes what is left.
void ModelObjectContainer::AddModelObject(ModelObject* modelObject) { models_.push_back(modelObject); }

// An unknown pointer is ignored. The order of the remaining models is kept, but indices passed to
// Get shift down behind the removed one.
void ModelObjectContainer::RemoveModelObject(ModelObject* modelObject) {
    const auto it = std::find(models_.begin(), models_.end(), modelObject);
    if (it != models_.end()) models_.erase(it);
}

}  // namespace Varn::Kiva::Engine::Fw::SceneObject
