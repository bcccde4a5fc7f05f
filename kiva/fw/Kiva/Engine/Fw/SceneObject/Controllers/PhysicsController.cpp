/*
 * Connects a model to the physics library: it loads the physics nodes of a resource tree into one
 * physics instance and shows the model to the library through two proxies. Setup makes the proxies
 * on first use and walks the tree; Release undoes both and also runs from the destructor. The
 * joint proxy answers from the skeleton, the model and its drawable, while the mesh proxy numbers
 * the drawable's meshes and decodes single vertices from bytes the CPU can read. Calls that switch
 * physics objects turn tick counts into seconds and pass them to the instance.
 */
#include <Kiva/Engine/Fw/SceneObject/Controllers/PhysicsController.h>

#include <Kiva/Engine/Dw/Renderer/DrawableObject.h>
#include <Kiva/Engine/Dw/Renderer/Mesh.h>
#include <Kiva/Engine/Dw/Renderer/ModelInstanceNode.h>
#include <Kiva/Engine/Dw/SceneGraph/VertexElements.h>
#include <Kiva/Engine/Memory/EngineLog.h>
#include <Kiva/Engine/Memory/SaidOnce.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceFactory.h>
#include <Kiva/Engine/Fw/SceneObject/BaseWorld.h>
#include <Kiva/Engine/Fw/SceneObject/Controllers/IKController.h>
#include <Kiva/Engine/Fw/SceneObject/Controllers/SceneObjectResourceNodes.h>
#include <Kiva/Engine/Fw/SceneObject/ModelObject.h>

#include <cstdio>
#include <cstring>
#include <limits>

namespace Varn::Kiva::Engine::Kinet::Controller {

using SkeletonTraits = JointObjectTraits<::Varn::Kiva::Engine::Dw::SceneGraph::CharacterSkeletonNode>;

// Needs a node with a skeleton and a valid joint index; neither is checked here. Count answers 0
// and Find answers -1 without a skeleton, so a caller that goes by them has no index to pass.
SkeletonTraits::Matrix44 SkeletonTraits::LocalMatrix(const Node* n, std::int32_t i) {
    return ::Varn::Kiva::Engine::Dw::SceneGraph::Skeleton::GetJointLocalMatrix(*n->GetSkeleton()->GetPose(i));
}

// The quaternion travels in a plain vector as x, y, z, w. SetOverride unpacks it in the same
// order, so the two must change together.
void SkeletonTraits::GetLocal(const Node* n, std::int32_t i, Vector& quaternion, Vector& translation) {
    const auto& pose = *n->GetSkeleton()->GetPose(i);
    const auto q = ::Varn::Kiva::Engine::Dw::SceneGraph::Skeleton::GetRotation(pose);
    quaternion = Vector(q.x, q.y, q.z, q.w);
    // With override equal to 1 the replacement translation counts and the pose's own is ignored;
    // with any other value it is the reverse.
    translation = pose.override == 1 ? pose.overrideTranslation : pose.translation;
}

void SkeletonTraits::SetOverride(Node* n, std::int32_t i, const Vector& quaternion, const Vector& translation) {
    n->GetSkeleton()->GetJoint(i)->SetOverride(
        ::Varn::Kiva::Engine::Math::Quaternion(quaternion.x, quaternion.y, quaternion.z, quaternion.w), translation);
}

}  // namespace Varn::Kiva::Engine::Kinet::Controller

namespace Varn::Kiva::Engine::Fw::SceneObject::Controllers {

namespace R = ::Varn::Kiva::Engine::Dw::SceneGraph::Resource;
namespace SG = ::Varn::Kiva::Engine::Dw::SceneGraph;
using ::Varn::Kiva::Engine::Math::Aabb;
using ::Varn::Kiva::Engine::Math::Matrix44;

namespace {

constexpr float kTicksPerSecond = 300000.0f;

// Null without an owner or a world. The constructor asks once, when it builds the instance, and
// nothing here asks again if a world appears later.
KC::PhysicsHost* WorldHost(ModelObject* owner) {
    if (!owner) return nullptr;
    BaseWorld* world = ModelObject::GetWorld();
    return world ? world->GetPhysicsHost() : nullptr;
}

// Null for want of an owner or a drawable is no error: Setup then still makes a joint proxy, one
// over no skeleton.
PhysicsController::CharacterSkeletonNode* SkeletonOf(ModelObject* owner) {
    auto* drawable = owner ? owner->GetDrawable() : nullptr;
    return drawable ? drawable->GetSkeleton() : nullptr;
}

}  // namespace

// --- joint proxy ---

PhysicsController::JointProxy::JointProxy(CharacterSkeletonNode* skeleton, ModelObject* model)
    : KivaJointObjectProxy(skeleton), model_(model) {}

Matrix44* PhysicsController::JointProxy::GetJointWorldMatrix(Matrix44* out, std::int32_t joint) {
    // Caught before the base class, which is handed only indices from 0 up. Without a model the
    // answer is the identity, so out is filled either way.
    if (joint < 0) {
        if (model_) *out = model_->GetMatrix();
        else out->setIdentity();
        return out;
    }
    return KivaJointObjectProxy::GetJointWorldMatrix(out, joint);
}

Aabb* PhysicsController::JointProxy::GetBounds(Aabb* out) {
    // The drawable is fetched from the model on each call, so the box follows a change of
    // drawable.
    DrawableObject* drawable = model_ ? model_->GetDrawable() : nullptr;
    if (drawable) {
        *out = drawable->localBox;
        return out;
    }
    // NaN marks the box as unknown, which a zero box at the origin could not. Look for it with
    // isnan: NaN does not equal even itself.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    out->min = ::Varn::Kiva::Engine::Math::Vector(nan, nan, nan, nan);
    out->max = ::Varn::Kiva::Engine::Math::Vector(nan, nan, nan, nan);
    return out;
}

void PhysicsController::JointProxy::SetBounds(const Aabb& bounds) {
    DrawableObject* drawable = model_ ? model_->GetDrawable() : nullptr;
    if (!drawable) return;
    drawable->localBox = bounds;
    drawable->flags |= ::Varn::Kiva::Engine::Dw::Renderer::CullingObject::kMoved;
}

// The type is lost on the way out, so the receiver must cast back to exactly the pointer type the
// model's GetIKController returns.
void* PhysicsController::JointProxy::GetIKController() {
    return model_ ? static_cast<void*>(model_->GetIKController()) : nullptr;
}

// --- mesh proxy ---

namespace {

::Varn::Kiva::Engine::SaidOnce gStreamsAbsentSaid;

// The drawable's meshes in order: instance by instance, each container's meshes in order.
const ::Varn::Kiva::Engine::Dw::Renderer::Mesh* MeshAt(PhysicsController::DrawableObject* drawable, std::int32_t index,
                                                      const char* name, std::int32_t* found) {
    // The number runs on across containers: with 2 meshes in the first and 3 in the second, index
    // 3 is the second container's second mesh. An instance without a container takes up no
    // numbers.
    std::int32_t n = 0;
    for (std::int32_t i = 0; i < drawable->GetInstanceCount(); ++i) {
        const auto* instance = drawable->GetInstance(i);
        const auto* container = instance ? instance->GetContainer() : nullptr;
        if (!container) continue;
        for (const auto* mesh : container->meshes) {
            // Given a name, the index is ignored and the first match wins, so a later mesh of the
            // same name can be reached only by number. A null slot never matches but is still
            // counted.
            if (mesh && ((name && mesh->name == name) || (!name && n == index))) {
                if (found) *found = n;
                return mesh;
            }
            ++n;
        }
    }
    if (found) *found = -1;
    return nullptr;
}

}  // namespace

// The result is the mesh number that GetVertices expects. It holds only while the drawable's
// instances and their meshes keep their order.
std::int32_t PhysicsController::MeshProxy::FindMesh(const char* name) {
    if (!drawable_ || !name) return -1;
    std::int32_t index = -1;
    MeshAt(drawable_, -1, name, &index);
    return index;
}

bool PhysicsController::MeshProxy::CanGetVertices(Vector*, Vector*, Vector*, std::int32_t mesh, const std::uint16_t*,
                                                  const std::uint16_t*, std::int32_t count, std::int32_t) {
    // Tests what GetVertices tests first and looks nothing up, so true does not promise that the
    // mesh, a stream or a vertex exists.
    return drawable_ && mesh >= 0 && count != 0;
}

bool PhysicsController::MeshProxy::GetVertices(Vector* positions, Vector* normals, Vector* tangents,
                                               std::int32_t mesh, const std::uint16_t* streams,
                                               const std::uint16_t* vertices, std::int32_t count) {
    if (!drawable_ || mesh < 0 || count == 0) return false;
    // Stream and vertex numbers come from physics data: one out of range is an entry the
    // mesh lacks, never a stop; it is reported once per call.
    bool reported = false;
    // Entry i of the outputs belongs to entry i of streams and vertices. A failed entry leaves its
    // outputs as they were, so a caller that wants defaults must fill the arrays beforehand.
    for (std::int32_t i = 0; i < count; ++i) {
        Read read = Read::kNoStream;
        Vector position, normal, tangent;
        if (streams[i] < kStreamLimit) read = ReadVertex(mesh, streams[i], vertices[i], position, normal, tangent);
        if (read == Read::kDone) {
            positions[i] = position;
            normals[i] = normal;
            tangents[i] = tangent;
            continue;
        }
        // Stream 70 is over the limit of 64 and is reported here, as is a vertex past the end of a
        // readable stream. Stream 5 on a mesh with two buffers is passed over without a message.
        if (!reported && (streams[i] >= kStreamLimit || read == Read::kNoVertex)) {
            char text[160];
            std::snprintf(text, sizeof text, "[PhysicsController] mesh %d: stream %u vertex %u is not in the mesh\n",
                          int(mesh), unsigned(streams[i]), unsigned(vertices[i]));
            ::Varn::Kiva::Engine::EngineLog(text, 2);
            reported = true;
        }
    }
    // True even if no entry could be read: it says that the request was worked through, not that
    // the arrays are full.
    return true;
}

PhysicsController::MeshProxy::Read PhysicsController::MeshProxy::ReadVertex(std::int32_t mesh, std::uint16_t stream,
                                                                            std::uint16_t vertex, Vector& position,
                                                                            Vector& normal, Vector& tangent) {
    namespace DwR = ::Varn::Kiva::Engine::Dw::Renderer;
    // The mesh is searched for again for each vertex, so the cost of a call grows with the entry
    // count times the meshes that come before this one.
    const DwR::Mesh* m = MeshAt(drawable_, mesh, nullptr, nullptr);
    if (!m || stream >= m->vertexBuffers.size()) return Read::kNoStream;
    // The stream's layout: the elements the CPU readers decode (float positions, byte normals
    // and tangents); other encodings read as the readers' defaults.
    SG::VertexLayout layout;
    std::int32_t stride = 0;
    bool described = false;
    for (const auto& entry : m->streams.entries) {
        if (!entry.list) continue;
        for (const DwR::StreamElementRecord& e : entry.list->elements) {
            if (e.stream != std::int32_t(stream)) continue;
            described = true;
            stride = e.stride;
            // An element in another encoding or with fewer than three components leaves its offset
            // at the layout's default, but its stride still counts.
            const bool floats = e.typeClass == 1 && e.count >= 3;
            const bool bytes = (e.typeClass == 3 || e.typeClass == 6) && e.count >= 3;
            if (e.semantic == kPositionSemantic && floats) layout.positionOffset = std::uint16_t(e.offset);
            if (e.semantic == kNormalSemantic && bytes) layout.normalOffset = std::uint16_t(e.offset);
            if (e.semantic == kTangentSemantic && bytes) layout.tangentOffset = std::uint16_t(e.offset);
        }
    }
    // No element names the stream, so there is no stride by which to split its bytes into
    // vertices.
    if (!described) return Read::kNoStream;
    // Streams built on the model data keep their bytes there; a stream written straight into
    // a device buffer has none the CPU can read.
    const auto* buffer = m->vertexBuffers[stream];
    const auto* source = buffer ? buffer->source : nullptr;
    const void* data = source ? source->GetData() : nullptr;
    // A stride of 0 must end here, since the size is divided by it below.
    if (!data || stride <= 0) {
        if (gStreamsAbsentSaid.First())
            ::Varn::Kiva::Engine::EngineLog(
                "[PhysicsController] a mesh vertex stream lives in a device buffer only: it reads as absent\n", 2);
        return Read::kNoStream;
    }
    layout.stride = std::uint16_t(stride);
    // Only whole vertices count: 100 bytes at a stride of 32 give 100 / 32 = 3, so vertices 0 to 2
    // are read and vertex 3 answers kNoVertex.
    if (std::uint32_t(vertex) >= source->GetSize() / std::uint32_t(stride)) return Read::kNoVertex;
    position = SG::ReadVertexPosition(layout, data, vertex);
    normal = SG::ReadVertexNormal(layout, data, vertex);
    tangent = SG::ReadVertexTangent(layout, data, vertex);
    return Read::kDone;
}

// --- controller ---

PhysicsController::PhysicsController(ModelObject* owner) : owner_(owner), instance_(WorldHost(owner)) {}

// In a destructor the call binds to this class's Release; an override in a derived class would not
// run.
PhysicsController::~PhysicsController() { Release(); }

PhysicsController::JointProxy* PhysicsController::MakeJointProxy(CharacterSkeletonNode* skeleton, ModelObject* model) {
    return new JointProxy(skeleton, model);
}

// The answer is false on every path and tells nothing about what was loaded. A second call keeps
// the proxies, with the skeleton and drawable they were made for, and loads the new tree on top;
// Release comes first for a fresh start.
bool PhysicsController::Setup(ResourceNode* node) {
    if (!jointProxy_) {
        jointProxy_ = MakeJointProxy(SkeletonOf(owner_), owner_);
        // Set before BuildFrom, so the instance has its joint proxy by the time of the first Load.
        instance_.SetJointProxy(jointProxy_);
    }
    if (!meshProxy_) meshProxy_ = new MeshProxy(owner_ ? owner_->GetDrawable() : nullptr);
    BuildFrom(node);
    return false;
}

void PhysicsController::BuildFrom(ResourceNode* node) {
    if (!node) return;
    if (auto* physics = SG::DownCast<PhysicsResourceNode>(node)) {
        // The scale goes in ahead of Load. A node without data loads nothing, yet its children are
        // still visited.
        instance_.SetScale(owner_ ? owner_->GetUniformScale() : 1.0f);
        if (physics->GetData()) {
            instance_.Load(const_cast<void*>(physics->GetData()), physics->GetDataSize(), physics->GetMemoryPointer());
            // The reference keeps the node alive until Release, because Load was given pointers
            // obtained from it.
            references_.emplace_back(node);
        }
    }
    // Parents load before their children. A child that is no ResourceNode casts to null and
    // returns at the top, so nothing beneath it is visited.
    for (SG::DagNode* child = node->GetFirstChild(); child; child = child->GetNextSibling())
        BuildFrom(SG::DownCast<ResourceNode>(child));
}

// The order matters: the instance is emptied while nodes and proxies still exist, and it lets go
// of the joint proxy before that is deleted. Nulling both pointers makes a repeated call harmless
// and lets Setup make new proxies.
void PhysicsController::Release() {
    instance_.Clear();
    references_.clear();
    instance_.SetJointProxy(nullptr);
    delete meshProxy_;
    meshProxy_ = nullptr;
    delete jointProxy_;
    jointProxy_ = nullptr;
}

std::int32_t PhysicsController::FindObject(const char* name) { return name ? instance_.FindObject(name) : -1; }
std::int32_t PhysicsController::GetObjectCount() { return instance_.GetSlotCount(); }
const char* PhysicsController::GetObjectName(std::int32_t index) { return instance_.GetObjectName(index); }

void PhysicsController::EnableObjectBlend(std::int32_t index, const std::int32_t* ticks) {
    instance_.EnableObject(index, ticks ? float(*ticks) / kTicksPerSecond : 0.0f, 1);
}
void PhysicsController::EnableObject(std::int32_t index) { instance_.EnableObject(index, 0.0f, 1); }
void PhysicsController::DisableObjectBlend(std::int32_t index, const std::int32_t* ticks) {
    instance_.DisableObject(index, ticks ? float(*ticks) / kTicksPerSecond : 0.0f, 1);
}
void PhysicsController::DisableObject(std::int32_t index) { instance_.DisableObject(index, 0.0f, 1); }
// The one value the instance keeps in every chain instance: a byte, so the low byte counts.
void PhysicsController::SetChainFlag(std::int32_t value) { instance_.SetChainIterationCount(std::uint8_t(value)); }
Actor* PhysicsController::GetActor() { return owner_ ? owner_->GetActor() : nullptr; }

// Searches depth first and stops at the first hit. It compares type codes, whereas BuildFrom goes
// by node class and also wants data, so true does not guarantee that Setup loads anything.
bool PhysicsController::HasPhysicsResource(ResourceNode* root) {
    if (!root) return false;
    static const std::uint32_t kPhb = R::MakeTypeCode("phb");
    if (root->GetResourceType() == kPhb) return true;
    for (SG::DagNode* child = root->GetFirstChild(); child; child = child->GetNextSibling())
        if (HasPhysicsResource(SG::DownCast<ResourceNode>(child))) return true;
    return false;
}

}  // namespace Varn::Kiva::Engine::Fw::SceneObject::Controllers
