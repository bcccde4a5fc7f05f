// A model's physics controller: the model's physics instance, built from the "phb" nodes of
// its resource tree, and the two proxies through which the physics library sees the model —
// the joint proxy over the drawable's skeleton and the mesh proxy over its meshes. The model
// object makes it the first time it is asked for physics and steps the instance in its
// physics tasks; game code finds and switches the physics objects through it. No locks: the
// physics tasks and the update tasks of one model never overlap.
#pragma once
#include <Kiva/Engine/Common/ISceneObject/IPhysicsController.h>
#include <Kiva/Engine/Dw/SceneGraph/CharacterSkeletonNode.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceNode.h>
#include <Kiva/Engine/Dw/SceneGraph/Skeleton.h>
#include <Kiva/Engine/Fw/SceneObject/SceneObjectMemory.h>
#include <Kiva/Engine/Kinet/Controller/KivaJointObjectProxy.h>
#include <Kiva/Engine/Kinet/Controller/PhysicsInstance.h>

#include <cstdint>
#include <vector>

namespace Varn::Kiva::Engine::Dw::Renderer {
class DrawableObject;
}

namespace Varn::Kiva::Engine::Kinet::Controller {

// The drawable's skeleton as the joint proxy reads and writes it.
template <>
struct JointObjectTraits<::Varn::Kiva::Engine::Dw::SceneGraph::CharacterSkeletonNode> {
    using Node = ::Varn::Kiva::Engine::Dw::SceneGraph::CharacterSkeletonNode;
    using Matrix44 = ::Varn::Kiva::Engine::Math::Matrix44;
    using Vector = ::Varn::Kiva::Engine::Math::Vector;
    static std::int32_t Count(const Node* n) { return n->GetSkeleton() ? n->GetSkeleton()->GetJointCount() : 0; }
    static const char* Name(const Node* n, std::int32_t i) { return n->GetSkeleton()->GetJoint(i)->GetName(); }
    static std::int32_t Find(const Node* n, const char* name) {
        return n->GetSkeleton() ? n->GetSkeleton()->FindJointIndex(name) : -1;
    }
    static std::int32_t Parent(const Node* n, std::int32_t i) { return n->GetSkeleton()->GetPose(i)->parent; }
    static void Recompute(Node* n, std::int32_t i) { n->GetSkeleton()->UpdateJointMatrix(i); }
    static Matrix44 ModelMatrix(const Node* n, std::int32_t i) { return n->GetSkeleton()->GetMatrixRecord(i)->model; }
    static Matrix44 SkeletonMatrix(const Node* n) { return n->GetSkeleton()->SkeletonMatrix(); }
    static Matrix44 LocalMatrix(const Node* n, std::int32_t i);
    static void GetLocal(const Node* n, std::int32_t i, Vector& quaternion, Vector& translation);
    static void SetOverride(Node* n, std::int32_t i, const Vector& quaternion, const Vector& translation);
};

// What the physics library reads of a model's meshes.
class IMeshProxy {
public:
    using Vector = ::Varn::Kiva::Engine::Math::Vector;
    virtual ~IMeshProxy() = default;
    virtual std::int32_t FindMesh(const char* name) = 0;
    virtual void Unused(std::int32_t, std::int32_t) {}
    virtual bool GetVertices(Vector* positions, Vector* normals, Vector* tangents, std::int32_t mesh,
                             const std::uint16_t* streams, const std::uint16_t* vertices, std::int32_t count) = 0;
    virtual bool CanGetVertices(Vector* positions, Vector* normals, Vector* tangents, std::int32_t mesh,
                                const std::uint16_t* streams, const std::uint16_t* vertices, std::int32_t count,
                                std::int32_t extra) = 0;
};

}  // namespace Varn::Kiva::Engine::Kinet::Controller

namespace Varn::Kiva::Engine::Fw::SceneObject {
class ModelObject;
}

namespace Varn::Kiva::Engine::Fw::SceneObject::Controllers {

namespace ISO = ::Varn::Kiva::Engine::Common::ISceneObject;
namespace KC = ::Varn::Kiva::Engine::Kinet::Controller;

class PhysicsController : public ISO::IPhysicsController, public SceneObjectMemoryObject {
public:
    using ResourceNode = ::Varn::Kiva::Engine::Dw::SceneGraph::Resource::ResourceNode;
    using CharacterSkeletonNode = ::Varn::Kiva::Engine::Dw::SceneGraph::CharacterSkeletonNode;
    using DrawableObject = ::Varn::Kiva::Engine::Dw::Renderer::DrawableObject;

    class JointProxy : public KC::KivaJointObjectProxy<CharacterSkeletonNode> {
    public:
        JointProxy(CharacterSkeletonNode* skeleton, ModelObject* model);
        // A negative index answers the model object's world matrix.
        Matrix44* GetJointWorldMatrix(Matrix44* out, std::int32_t joint) override;
        // The drawable's box, or eight quiet NaNs without a drawable.
        Aabb* GetBounds(Aabb* out) override;
        void SetBounds(const Aabb& bounds) override;
        void* GetIKController() override;
        ModelObject* GetModelObject() const { return model_; }

    private:
        ModelObject* model_;
    };

    class MeshProxy : public KC::IMeshProxy, public ::Varn::Kiva::Engine::Kinet::Base::Memory::Allocatable {
    public:
        explicit MeshProxy(DrawableObject* drawable) : drawable_(drawable) {}
        std::int32_t FindMesh(const char* name) override;
        bool GetVertices(Vector* positions, Vector* normals, Vector* tangents, std::int32_t mesh,
                         const std::uint16_t* streams, const std::uint16_t* vertices, std::int32_t count) override;
        bool CanGetVertices(Vector* positions, Vector* normals, Vector* tangents, std::int32_t mesh,
                            const std::uint16_t* streams, const std::uint16_t* vertices, std::int32_t count,
                            std::int32_t extra) override;
        DrawableObject* GetDrawable() const { return drawable_; }

        // What ReadVertex found for one entry.
        enum class Read { kDone, kNoStream, kNoVertex };
        static constexpr std::uint16_t kStreamLimit = 64;
        static constexpr std::uint32_t kPositionSemantic = 0, kNormalSemantic = 2, kTangentSemantic = 16;

    protected:
        // Vertex `vertex` of stream `stream` of the drawable's mesh `mesh` (its index in
        // FindMesh's order), read from the bytes the stream's buffer was built on. A stream
        // with no such bytes (written straight into a device buffer) reads as absent (said
        // once); a vertex past the bytes is one the stream lacks.
        virtual Read ReadVertex(std::int32_t mesh, std::uint16_t stream, std::uint16_t vertex, Vector& position,
                                Vector& normal, Vector& tangent);

    private:
        DrawableObject* drawable_;
    };

    // Without proxies or objects until Setup. A null owner leaves the instance without host.
    explicit PhysicsController(ModelObject* owner);
    ~PhysicsController() override;

    bool Setup(ResourceNode* node) override;
    void Release() override;
    std::int32_t FindObject(const char* name) override;
    std::int32_t GetObjectCount() override;
    const char* GetObjectName(std::int32_t index) override;
    void EnableObjectBlend(std::int32_t index, const std::int32_t* ticks) override;
    void EnableObject(std::int32_t index) override;
    void DisableObjectBlend(std::int32_t index, const std::int32_t* ticks) override;
    void DisableObject(std::int32_t index) override;
    void SetChainFlag(std::int32_t value) override;
    Actor* GetActor() override;
    void SetControllerFactor(float factor) override { controllerFactor_ = factor; }
    float GetControllerFactor() override { return controllerFactor_; }
    void SetInstanceFactor(float factor) override { instance_.SetRateB(factor); }
    float GetInstanceFactor() override { return instance_.GetRateB(); }
    KC::PhysicsInstance* GetPhysicsInstance() override { return &instance_; }
    void SetCallback(void* context, Callback callback) override { instance_.SetOverlapCallback(context, callback); }

    // True when the tree holds a node of kind "phb".
    static bool HasPhysicsResource(ResourceNode* root);

    JointProxy* GetJointProxy() const { return jointProxy_; }
    MeshProxy* GetMeshProxy() const { return meshProxy_; }
    ModelObject* GetOwner() const { return owner_; }

protected:
    // The joint proxy Setup makes; tests put a seam here.
    virtual JointProxy* MakeJointProxy(CharacterSkeletonNode* skeleton, ModelObject* model);

private:
    void BuildFrom(ResourceNode* node);

    ModelObject* owner_;
    float controllerFactor_ = 1.0f;
    KC::PhysicsInstance instance_;
    JointProxy* jointProxy_ = nullptr;
    MeshProxy* meshProxy_ = nullptr;
    std::vector<::Varn::Kiva::Engine::Dw::SceneGraph::ReferencePtr<ResourceNode>> references_;
};

}  // namespace Varn::Kiva::Engine::Fw::SceneObject::Controllers
