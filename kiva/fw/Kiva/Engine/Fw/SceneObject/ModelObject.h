// The visible body of an actor: its transform (scale, Euler rotation, position, or a matrix
// set from outside), its drawable (built by the drawable builder into one fixed block and
// registered with the draw manager), its visibility and alpha, eleven frame tasks at fixed
// rows of the task table, each shifted by the actor's update level, and its motion and sound
// controllers. Lives exactly as long as its actor; the thread that updates the scene, and in
// task rows, where each task touches only its own model object and its drawable.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include <Kiva/Engine/Memory/AllocTag.h>

#include <Kiva/Engine/Common/Math/Aabb.h>
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Common/Math/Vector.h>
#include <Kiva/Engine/Common/ISceneObject/IModelObject.h>
#include <Kiva/Engine/Common/TaskNode.h>
#include <Kiva/Engine/Dw/Renderer/ModelInstanceCreation.h>
#include <Kiva/Engine/Fw/SceneObject/SceneObjectMemory.h>

struct FixedName;
namespace Varn::Kiva::Engine::Dw::SceneGraph::Resource {
class ResourceNode;
}
namespace Varn::Kiva::Engine::Common::ISceneObject {
class IResourceSceneGraph;
}
namespace Varn::Kiva::Engine::Dw::Renderer {
class DrawableObject;
class DrawManager;
}
namespace Varn::Kiva::Engine::Dw::SceneGraph {
class Skeleton;
}

namespace Varn::Kiva::Engine::Fw::SceneObject {

class Actor;
class BaseWorld;
class ModelObjectContainer;
class MotionController;
namespace Controllers {
class IKController;
class PhysicsController;
class SoundController;
}

// The rotation of Euler angles x, y, z (radians), x applied first, rows scaled by nothing;
// row 3 = (0, 0, 0, 1). The model matrix and attachment offsets both use it.
void EulerRotation(::Varn::Kiva::Engine::Math::Matrix44& out, const ::Varn::Kiva::Engine::Math::Vector& angles);

// Resolves the names a model's resource tree refers to while its drawable is built: the
// actor's own trees first, then the scene graph (below the named package when one is
// given); a name found in the graph becomes the actor's front reference.
class RSGAdapter : public ::Varn::Kiva::Engine::Dw::Renderer::IResourceLookup {
public:
    using ResourceNode = ::Varn::Kiva::Engine::Dw::SceneGraph::Resource::ResourceNode;
    using IResourceSceneGraph = ::Varn::Kiva::Engine::Common::ISceneObject::IResourceSceneGraph;

    RSGAdapter(Actor* actor, IResourceSceneGraph* sceneGraph) : actor_(actor), sceneGraph_(sceneGraph) {}
    // packageName all zero: the whole graph. Null when nothing matches.
    ResourceNode* Resolve(const FixedName& name, std::uint32_t kind, const FixedName& packageName,
                          std::uint32_t packageKind);
    // The drawable builder's question: Resolve.
    ResourceNode* Lookup(const FixedName& id, std::uint32_t type, const FixedName& parentId,
                         std::uint32_t parentType) override {
        return Resolve(id, type, parentId, parentType);
    }

private:
    Actor* actor_;
    IResourceSceneGraph* sceneGraph_;
};

class IModelObjectUpdateListener {
public:
    virtual ~IModelObjectUpdateListener() = default;
    virtual void OnUpdateIKInit(std::int32_t* frame) = 0;
    virtual void OnUpdateIKWait(std::int32_t* frame) = 0;
};

class ModelObject : public SceneObjectMemoryObject, public ::Varn::Kiva::Engine::Common::ISceneObject::IModelObject {
public:
    using Matrix44 = ::Varn::Kiva::Engine::Math::Matrix44;
    using Vector = ::Varn::Kiva::Engine::Math::Vector;
    using Aabb = ::Varn::Kiva::Engine::Math::Aabb;
    using TaskNode = ::Varn::Kiva::Engine::Common::TaskNode;

    // stateFlags.
    static constexpr std::uint8_t kMatrixValid = 0x01;
    static constexpr std::uint8_t kTransformChanged = 0x02;
    static constexpr std::uint8_t kLive = 0x04;
    static constexpr std::uint8_t kVisible = 0x08;
    static constexpr std::uint8_t kMatrixMode = 0x10;
    static constexpr std::uint8_t kPhysicsHooks = 0x20;
    static constexpr std::uint8_t kRegistered = 0x40;
    static constexpr std::uint8_t kRootMotion = 0x80;
    // controlFlags.
    static constexpr std::uint8_t kPhysicsStep = 0x01;
    static constexpr std::uint8_t kPhysicsWait = 0x02;
    static constexpr std::uint8_t kExternalControl = 0x04;
    static constexpr std::uint8_t kForcePhysicsA = 0x08;  // step even without playing motions
    static constexpr std::uint8_t kForcePhysicsB = 0x10;
    static constexpr std::uint8_t kMeshAlphaMultiplied = 0x20;

    // The task nodes in their order; kSpare is never linked.
    enum Task : int {
        kRootMoveTask,
        kMatrixTask,
        kKineDriverTask,
        kMatrixSecondTask,
        kPhysicsFirstTask,
        kSpareTask,
        kPhysicsSecondTask,
        kPhysicsWaitTask,
        kIKInitTask,
        kIKTask,
        kIKWaitTask,
        kTaskCount
    };
    static constexpr std::int32_t kBaseRow[kTaskCount] = {162, 182, 190, 194, 186, -1, 198, 200, 176, 178, 180};

    // Registers with the container and links the seven standard tasks, and the three
    // physics tasks when the world's physics system asks models to step their own physics.
    ModelObject(Actor* actor, ModelObjectContainer* container);
    // Unlinks every task, deletes the model and its controllers and leaves the container.
    ~ModelObject() override;
    ModelObject(const ModelObject&) = delete;
    ModelObject& operator=(const ModelObject&) = delete;

    // Builds the drawable of root (a ResourceRoot) into a fresh fixed block, hidden until the
    // first model-matrix task, and registers it for drawing. False when memory runs out (the
    // fixed block is freed again) or the builder makes no drawable.
    bool CreateModel(::Varn::Kiva::Engine::Dw::SceneGraph::Resource::ResourceNode* root, bool withPhysics,
                     bool withIK);
    // Unregisters and ends the drawable (its destructor runs in place in the fixed block); a
    // motion controller is replaced by a fresh one; the sound controller and the fixed block
    // stay.
    void DeleteModel();
    // Each made once, with its task rows at the model's current level; null when the
    // controller cannot be allocated.
    MotionController* CreateMotionController();
    Controllers::SoundController* CreateSoundController();
    MotionController* GetMotionController() const { return motionController_; }
    Controllers::SoundController* GetSoundController() const { return soundController_; }
    bool HasDrawable() const { return drawable_ != nullptr; }
    // Borrowed; valid until DeleteModel.
    ::Varn::Kiva::Engine::Dw::Renderer::DrawableObject* GetDrawable() const override { return drawable_; }
    // Percentage of the fixed block the last build used.
    std::uint8_t GetFixedBlockUse() const { return fixedBlockUse_; }

    // The model matrix: rebuilt from scale, rotation and position when not valid; in matrix
    // mode the matrix set from outside.
    const Matrix44& GetMatrix();
    // Matrix mode on, matrix valid and changed.
    void SetMatrix(const Matrix44& matrix);
    void SetPosition(const Vector& position);  // in matrix mode also the explicit translation
    const Vector& GetPosition() const override { return position_; }
    void SetRotation(const Vector& rotation);
    const Vector& GetRotation() const override { return rotation_; }
    void SetScale(const Vector& scale);
    const Vector& GetScale() const { return scale_; }
    void SetBaseScale(const Vector& scale);
    const Vector& GetBaseScale() const { return baseScale_; }
    void SetUniformScale(float scale);
    float GetUniformScale() const { return uniformScale_; }
    void SetVisible(bool visible);
    bool IsVisible() const { return (stateFlags_ & kVisible) != 0; }
    // When the transform changed and a drawable exists: hands the model matrix (rows 0-2 times
    // the uniform scale in matrix mode, translation offset added) to the drawable and moves
    // its bounding centre.
    void UpdateModelMatrix();
    // {(-1, -1, -1, 1); (1, 1, 1, 1)} without a drawable.
    void GetLocalBounds(Aabb& out) const;
    // The local bounds through the model matrix (rows 0-2 times the uniform scale in
    // matrix mode).
    void GetWorldBounds(Aabb& out) override;

    void SetAlpha(float alpha);
    float GetAlpha() const { return alpha_; }
    // The shadow's own transparency, 0 to 1 (1 at first). The shadow maps draw depth only, so
    // nothing draws it lighter yet.
    void SetShadowAlpha(float alpha) { shadowAlpha_ = alpha < 0.0f ? 0.0f : alpha > 1.0f ? 1.0f : alpha; }
    float GetShadowAlpha() const { return shadowAlpha_; }
    // The model colour effects tint it with; (1, 1, 1, 1) at first.
    void SetColor(const Vector& colour) { colour_ = colour; }
    const Vector& GetColor() const { return colour_; }
    void SetMeshAlpha(float alpha);
    float GetMeshAlpha() const { return meshAlpha_; }
    void SetMeshAlphaMultiplied(bool on);
    // Also hands the value to the IK controller's fat scales.
    void SetFatScale(float weight);
    float GetFatScale() const { return fatScale_; }
    void SetExternalControl(bool on);
    // Moves every linked task to its base row + offset.
    void SetUpdateLevel(std::int32_t offset);
    // True in the motion controller's root mode 0, where root motion moves the model.
    bool UsesRootMotion() const;
    // Set once a motion was loaded: the root-move task then runs root motion.
    void MarkAnimated() { stateFlags_ |= kRootMotion; }

    // The IK controller over the first IK node (kind "fbib") below root and the drawable's
    // skeleton; made once. Null when there is no such node or one exists already.
    // Made once; then, for a root, set up over it. Null when it cannot be allocated.
    Controllers::PhysicsController* CreatePhysicsController(
        ::Varn::Kiva::Engine::Dw::SceneGraph::Resource::ResourceNode* root);
    Controllers::PhysicsController* GetPhysicsController() const { return physicsController_; }
    Controllers::IKController* CreateIKController(
        ::Varn::Kiva::Engine::Dw::SceneGraph::Resource::ResourceNode* root);
    // Owned from then on (an earlier one is deleted); the IK task hands it every positive
    // frame step.
    void SetIKController(Controllers::IKController* controller);
    Controllers::IKController* GetIKController() const { return ik_; }
    void SetUpdateListener(IModelObjectUpdateListener* listener) { updateListener_ = listener; }
    IModelObjectUpdateListener* GetUpdateListener() const { return updateListener_; }
    // The drawable's character skeleton; null without one.
    ::Varn::Kiva::Engine::Dw::SceneGraph::Skeleton* GetSkeleton() const { return DrawableSkeleton(); }
    std::uint32_t GetSuspendMask() const { return suspendMask_; }
    void SetSuspendMask(std::uint32_t mask) { suspendMask_ = mask; }
    // Where the models' fixed memory comes from: the allocator answers the block and the
    // function that frees it (null: the engine's own FreeBlock). Without one, the global space.
    using FixedBlockFree = void (*)(void* block);
    using FixedMemoryAllocator = void* (*)(std::size_t size, const ::Varn::Kiva::Engine::Memory::AllocTag& tag,
                                           FixedBlockFree* free);
    static void SetFixedMemoryAllocator(FixedMemoryAllocator allocator);
    static FixedMemoryAllocator GetFixedMemoryAllocator();

    // The mesh groups the owner wants shown (all ones at first); kept with the model.
    void SetMeshGroupMask(std::int32_t mask) { meshGroupMask_ = mask; }
    std::int32_t GetMeshGroupMask() const { return meshGroupMask_; }
    std::uint8_t GetStateFlags() const { return stateFlags_; }
    std::uint8_t GetControlFlags() const { return controlFlags_; }
    void SetPhysicsHooksEnabled(bool on);
    // The fixed block's size as its space reports it; 0 without one.
    std::uint32_t GetFixedBlockSize() const;
    void SetTranslationOffset(const Vector& offset) { translationOffset_ = offset; }
    const Vector& GetTranslationOffset() const { return translationOffset_; }
    Actor* GetActor() const { return actor_; }
    const TaskNode& GetTaskNode(Task task) const { return tasks_[task]; }

    static BaseWorld* GetWorld();

private:
    static bool WorldStepsModelPhysics();
    bool IsPhysicsTask(int task) const {
        return task == kPhysicsFirstTask || task == kPhysicsSecondTask || task == kPhysicsWaitTask;
    }
    void MarkChanged();
    void UpdatePhysicsControlBits();
    void FreeFixedBlock();
    // The drawable's character skeleton; null without one.
    ::Varn::Kiva::Engine::Dw::SceneGraph::Skeleton* DrawableSkeleton() const;
    void ApplyMeshAlpha();

    void RootMove(std::int32_t* frame);
    void UpdateMatrixTask();
    void KineDriver();
    void MatrixSecond();
    void PhysicsFirst(std::int32_t* frame);
    void PhysicsSecond(std::int32_t* frame);
    void PhysicsWait(std::int32_t* frame);
    void IKInit(std::int32_t* frame);
    void IK(std::int32_t* frame);
    void IKWait(std::int32_t* frame);

    Vector scale_{1, 1, 1, 1};
    Vector position_{0, 0, 0, 1};
    Vector rotation_{0, 0, 0, 1};
    Matrix44 matrix_{};
    Vector baseScale_{1, 1, 1, 1};
    Vector translationOffset_{0, 0, 0, 0};
    Actor* actor_;
    ModelObjectContainer* container_;
    IModelObjectUpdateListener* updateListener_ = nullptr;
    MotionController* motionController_ = nullptr;
    Controllers::SoundController* soundController_ = nullptr;
    float uniformScale_ = 1.0f;
    float alpha_ = 1.0f;
    float shadowAlpha_ = 1.0f;
    float meshAlpha_ = 1.0f;
    Vector colour_{1.0f, 1.0f, 1.0f, 1.0f};
    std::int32_t meshGroupMask_ = -1;
    std::uint32_t suspendMask_ = 0;
    std::uint8_t stateFlags_ = kPhysicsHooks | kTransformChanged;
    std::uint8_t controlFlags_ = kPhysicsStep | kPhysicsWait;
    float fatScale_ = 0.0f;
    // Two references while registered (the model's own and the registration's second one).
    ::Varn::Kiva::Engine::Dw::Renderer::DrawableObject* drawable_ = nullptr;
    bool secondReference_ = false;
    ::Varn::Kiva::Engine::Dw::Renderer::DrawManager* registeredWith_ = nullptr;  // outlives the world
    FixedBlockFree fixedBlockFree_ = nullptr;
    void* fixedBlock_ = nullptr;  // as allocated; the arena starts at its first 16-byte boundary
    std::uint8_t fixedBlockUse_ = 0;
    Matrix44 previousMatrix_{};  // the drawable's world matrix of the last model-matrix task
    Controllers::IKController* ik_ = nullptr;
    Controllers::PhysicsController* physicsController_ = nullptr;
    bool physicsLinked_ = false;
    std::int32_t rowOffset_ = 0;  // the last SetUpdateLevel, for controllers made later
    TaskNode tasks_[kTaskCount];
};

// The registry of model objects with the two per-frame tasks of all models: row 452
// (drawables' update) and row 456, both on thread slot 0.
class ModelObjectContainer : public SceneObjectMemoryObject {
public:
    static constexpr std::size_t kReserve = 1024;
    static constexpr std::int32_t kSkinningRow = 452;
    static constexpr std::int32_t kUpdateRow = 456;

    ModelObjectContainer();
    // Unlinks its tasks and destroys the model objects still listed.
    ~ModelObjectContainer() override;
    ModelObjectContainer(const ModelObjectContainer&) = delete;
    ModelObjectContainer& operator=(const ModelObjectContainer&) = delete;

    // The draw manager's per-frame update of every registered drawable.
    void UpdateDrawables();
    void Update() {}
    void AddModelObject(ModelObject* modelObject);
    void RemoveModelObject(ModelObject* modelObject);  // the first occurrence
    std::size_t GetCount() const { return models_.size(); }
    ModelObject* Get(std::size_t index) const { return index < models_.size() ? models_[index] : nullptr; }
    const ::Varn::Kiva::Engine::Common::TaskNode& GetSkinningTask() const { return skinningTask_; }
    const ::Varn::Kiva::Engine::Common::TaskNode& GetUpdateTask() const { return updateTask_; }

private:
    std::vector<ModelObject*> models_;
    ::Varn::Kiva::Engine::Common::TaskNode skinningTask_;
    ::Varn::Kiva::Engine::Common::TaskNode updateTask_;
};

}  // namespace Varn::Kiva::Engine::Fw::SceneObject
