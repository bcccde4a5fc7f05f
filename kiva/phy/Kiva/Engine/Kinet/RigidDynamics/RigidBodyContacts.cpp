// RigidBody::QueryContacts: candidates from tree 1 around each shape, the narrow phase, and
// the contacts turned to the querying body's side in a pooled contact list.
#include <Kiva/Engine/Kinet/RigidDynamics/RigidBody.h>

#include <Kiva/Engine/Kinet/RigidDynamics/ContactList.h>
#include <Kiva/Engine/Kinet/RigidDynamics/NarrowPhase.h>
#include <Kiva/Engine/Kinet/RigidDynamics/Shape.h>
#include <Kiva/Engine/Kinet/RigidDynamics/ShapePose.h>
#include <Kiva/Engine/Kinet/RigidDynamics/WorldCore.h>
#include <Kiva/Engine/Kinet/RigidDynamics/collision/detail/MeshCachedDetector.h>
#include <Kiva/Engine/Kinet/RigidDynamics/collision/detail/PairDetectors.h>

namespace Varn::Kiva::Engine::Kinet::RigidDynamics {

namespace Detail {
namespace {

// Convex pairs to the primitive and GJK detectors; triangle meshes to the mesh detector.
std::int32_t DefaultNarrowPhase(const ShapeData& query, std::int32_t queryIndex, const ShapePose& queryPose,
                                const ShapeData& other, std::int32_t otherIndex, const ShapePose& otherPose,
                                const AttributeFilter* filter, ContactPoint* out, std::int32_t capacity) {
    if (query.kind == kTriangleMesh || other.kind == kTriangleMesh)
        return DetectMeshContacts(query, queryIndex, queryPose, other, otherIndex, otherPose, filter, out, capacity);
    // Contacts carry shape indices: the records lie in one array, the pool's.
    return DetectConvexPair(query, queryPose, other, otherPose, &query - queryIndex, out, capacity);
}

NarrowPhase gNarrowPhase = DefaultNarrowPhase;

}  // namespace

NarrowPhase GetNarrowPhase() { return gNarrowPhase; }

}  // namespace Detail

namespace testing {
void SetNarrowPhase(Detail::NarrowPhase phase) { Detail::gNarrowPhase = phase ? phase : Detail::DefaultNarrowPhase; }
}  // namespace testing

namespace {

constexpr std::int32_t kContactBuffer = 512;
static_assert(3 * kContactBuffer * sizeof(ContactPoint) <= Detail::ScratchStack::kSize,
              "a contact query's three detector buffers must fit one scratch stack");

// Whether a tree leaf may touch the querying shape.
bool IsCandidate(const Detail::BvNode& leaf, std::uint32_t queryBody, std::uint32_t groupMask, const ShapeData& query,
                 const ShapeData& other, const AttributeFilter* filter) {
    if (leaf.body == queryBody) return false;
    if (!(groupMask & (1u << (other.group & 31)))) return false;
    if (other.flags & kShapeOverlapOnly) return false;
    if ((other.flags & (kShapeContactable | kShapeActive)) != (kShapeContactable | kShapeActive)) return false;
    if (query.userData && other.userData == query.userData) return false;
    if (other.kind != kTriangleMesh && filter && !filter->Accepts(other.attribute)) return false;
    return true;
}

}  // namespace

void RigidBody::QueryContacts(ContactListRef* out, const Vector& offset, std::uint32_t groupMask,
                              const AttributeFilter* filter) {
    if (!out || dataIndex_ < 0) return;
    Detail::WorldCore& core = *core_;
    Detail::ScratchStack* stack = core.AcquireScratch("RigidBody::QueryContacts");
    // The detectors' three buffers of 512 contacts fit one stack together.
    auto* contacts = static_cast<ContactPoint*>(stack->Allocate(3 * kContactBuffer * sizeof(ContactPoint) / 4));
    const std::uint32_t self = std::uint32_t(dataIndex_);
    Matrix44 bodyMatrix = GetMatrix();
    bodyMatrix[3] = Vector(bodyMatrix[3].x + offset.x, bodyMatrix[3].y + offset.y, bodyMatrix[3].z + offset.z, 1.0f);
    const Detail::BvTree& tree = core.Tree(1);
    ShapeData* records = core.ShapePool().Records();
    ShapePose* poses = core.WorkPool().Records();

    for (Shape* shape = firstShape_; shape; shape = shape->GetNext()) {
        const std::int32_t qi = shape->GetRecordIndex();
        const ShapeData& query = records[qi];
        // The moved pose is the query's own: the world's pose stays where the body is, for
        // the other bodies' queries, which may run at the same time on other threads.
        ShapePose pose = poses[qi];
        bodyMatrix.multiply(pose.matrix, query.local);
        Detail::ComputeShapeBounds(query, pose.matrix, pose.boundsMin, pose.boundsMax);

        std::int32_t count = 0;
        for (const Detail::BvNode* leaf = tree.FirstBoxOverlap(pose.boundsMin, pose.boundsMax); leaf;
             leaf = tree.NextBoxOverlap(leaf, pose.boundsMin, pose.boundsMax)) {
            const ShapeData& other = records[leaf->shape];
            if (!IsCandidate(*leaf, self, groupMask, query, other, filter)) continue;
            // Meshes go to the mesh detector; every other kind to the narrow phase.
            const Detail::NarrowPhase phase =
                other.kind == kTriangleMesh ? Detail::DetectMeshContacts : Detail::GetNarrowPhase();
            count += phase(query, qi, pose, other, leaf->shape, poses[leaf->shape], filter, contacts + count,
                           kContactBuffer - count);
            if (count >= kContactBuffer) break;
        }
        if (count == 0) continue;

        ContactChunkPool& pool = core.ChunkPool();
        ContactChunk* list = out->Get();
        std::int32_t at = 0;
        if (!list) {
            list = pool.TakeList(count);
            if (!list) break;
            out->Adopt(list);
        } else {
            at = list->count;
            if (!pool.ResizeList(list, at + count)) break;
        }
        ContactChunk* chunk = list;
        for (std::int32_t skip = at; skip >= ContactChunk::kEntries; skip -= ContactChunk::kEntries) chunk = chunk->next;
        std::int32_t slot = at % ContactChunk::kEntries;
        for (std::int32_t i = 0; i < count; ++i) {
            const ContactPoint& c = contacts[i];
            ContactEntry& e = chunk->entries[slot];
            const bool first = std::uint32_t(c.ownerA) == self && c.shapeA == qi;
            const std::int32_t otherShape = first ? c.shapeB : c.shapeA;
            e.point = c.point;
            e.normal = first ? Vector(-c.normal.x, -c.normal.y, -c.normal.z, 0.0f) : c.normal;
            e.depth = first ? c.depth : -c.depth;
            e.shape = otherShape >= 0 ? records[otherShape].shape : nullptr;
            e.feature = (otherShape >= 0 && records[otherShape].kind == kTriangleMesh) ? (first ? c.featureB : c.featureA) : 0;
            if (++slot == ContactChunk::kEntries && i + 1 < count) {
                chunk = chunk->next;
                slot = 0;
            }
        }
    }
    core.ReleaseScratch(stack);
}

}  // namespace Varn::Kiva::Engine::Kinet::RigidDynamics
