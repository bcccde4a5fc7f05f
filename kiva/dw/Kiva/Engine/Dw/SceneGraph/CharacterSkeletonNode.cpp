/*
 * Builds a character's own skeleton by cloning a prototype, resolves its elements' joint names to
 * joint indices once, and later composes element world matrices from those indices. Create sets
 * the container first, then the cloned skeleton, then the index tables, because the mapping reads
 * names from the one and looks them up in the other. Matrix queries still read positions, angles
 * and weights from the container, so it must live as long as they are made. Destroy also takes a
 * half-built node.
 */
#include <Kiva/Engine/Dw/SceneGraph/CharacterSkeletonNode.h>

#include <Kiva/Engine/Dw/SceneGraph/ElementId/ElementIdBinaryParser.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/SkeletonResourceNode.h>
#include <Kiva/Engine/Dw/SceneGraph/SceneGraphLog.h>
#include <Kiva/Engine/Dw/SceneGraph/Skeleton.h>

#include <new>

namespace Varn::Kiva::Engine::Dw::SceneGraph {

using Math::Matrix44;
using Math::Vector;

CharacterSkeletonNode* CharacterSkeletonNode::Create(const Resource::SkeletonResourceNode* owner,
                                                     ElementId::IElementIdContainer* container, bool ownsContainer) {
    const Skeleton* prototype = owner ? owner->GetPrototype() : nullptr;
    const char* name = owner ? owner->GetName() : "";
    bool arena = false;
    void* raw = prototype ? AllocateSceneGraphMemory(sizeof(CharacterSkeletonNode), &arena) : nullptr;
    // A missing prototype skips the allocation, so raw is null for both failures and the message
    // tells them apart by prototype.
    if (!raw) {
        Log(2, "[CharacterSkeletonNode] \"%s\": %s; no node", name, prototype ? "no memory" : "no prototype skeleton");
        if (ownsContainer) delete container;
        return nullptr;
    }
    auto* node = ::new (raw) CharacterSkeletonNode();
    node->placedInArena_ = arena;
    node->container_ = container;
    // From here the node answers for the container: a later failure goes through Destroy, and
    // deleting the container in Create as well would free it twice.
    node->ownsContainer_ = ownsContainer;
    bool skeletonArena = false;
    void* skeletonRaw = AllocateSceneGraphMemory(sizeof(Skeleton), &skeletonArena);
    if (skeletonRaw) {
        node->skeleton_ = ::new (skeletonRaw) Skeleton();
        node->ownsSkeleton_ = !skeletonArena;
    }
    // The order matters: a null skeleton is never cloned into, and the joint lookup runs only on a
    // finished clone.
    if (!node->skeleton_ || !node->skeleton_->CloneFrom(*prototype) || !node->MapElements()) {
        Log(2, "[CharacterSkeletonNode] \"%s\": no memory for the character's skeleton; no node", name);
        Destroy(node);
        return nullptr;
    }
    return node;
}

void CharacterSkeletonNode::Destroy(CharacterSkeletonNode* node) {
    if (!node) return;
    // Read before the destructor runs, since the member is gone afterwards while the free still
    // needs it.
    const bool arena = node->placedInArena_;
    node->~CharacterSkeletonNode();
    FreeSceneGraphMemory(node, arena);
}

CharacterSkeletonNode::~CharacterSkeletonNode() {
    if (skeleton_) {
        // Placement new made the skeleton, so its destructor is called by hand, and its memory is
        // given back separately.
        skeleton_->~Skeleton();
        FreeSceneGraphMemory(skeleton_, !ownsSkeleton_);
    }
    skeleton_ = nullptr;
    if (ownsContainer_) delete container_;
    container_ = nullptr;
    FreeSceneGraphMemory(elementJoints_, !ownsTables_);
    FreeSceneGraphMemory(influences_, !ownsTables_);
    elementJoints_ = influences_ = nullptr;
}

// No container or no elements counts as success and leaves the tables null with a count of 0.
bool CharacterSkeletonNode::MapElements() {
    const std::uint16_t count = container_ ? container_->GetElementCount() : 0;
    if (count == 0) return true;
    bool arena = false;
    // One 2-byte index per element here and four below: 10 elements take 20 and 80 bytes.
    elementJoints_ = static_cast<std::int16_t*>(AllocateSceneGraphMemory(2 * std::size_t{count}, &arena));
    ownsTables_ = !arena;
    influences_ = static_cast<std::int16_t*>(AllocateSceneGraphMemory(8 * std::size_t{count}, &arena));
    if (!elementJoints_ || !influences_) return false;
    // Set only once both tables exist. The getters test against it, so they answer -1 instead of
    // reading a null table.
    elementCount_ = count;
    for (std::int32_t i = 0; i < count; ++i) {
        elementJoints_[i] = skeleton_->FindJointIndex(container_->GetJointName(i));
        const bool has = container_->HasInfluences(i);
        for (int j = 0; j < 4; ++j) {
            const char* joint = has ? container_->GetInfluenceJointName(i, j) : nullptr;
            influences_[4 * i + j] = joint ? skeleton_->FindJointIndex(joint) : std::int16_t{-1};
        }
    }
    return true;
}

std::int16_t CharacterSkeletonNode::GetElementJoint(std::int32_t i) const {
    return i >= 0 && i < elementCount_ ? elementJoints_[i] : std::int16_t{-1};
}

std::int16_t CharacterSkeletonNode::GetElementInfluence(std::int32_t i, std::int32_t j) const {
    // Each element has four slots in a row: element 2, influence 1 reads index 9.
    return i >= 0 && i < elementCount_ && j >= 0 && j < 4 ? influences_[4 * i + j] : std::int16_t{-1};
}

std::int32_t CharacterSkeletonNode::FindElement(const char* name) const {
    return container_ ? container_->FindElement(name) : -1;
}

Matrix44 CharacterSkeletonNode::GetElementMatrix(std::int32_t i) const {
    Matrix44 result;
    result.setIdentity();
    const std::int16_t joint = GetElementJoint(i);
    // A node without a container has no elements and leaves here too, so container_ is not null
    // below.
    if (joint < 0) return result;
    const Vector angles = container_->GetExtraPoint(i);
    Matrix44 local;
    local.makeRotationEuler(angles.x, angles.y, angles.z);
    local.setTranslation(container_->GetPosition(i));
    // A copy, so the scaling and the new translation below leave the skeleton's own matrix alone.
    Matrix44 a = skeleton_->GetJointWorldMatrix(joint);
    if (container_->HasInfluences(i)) {
        const Vector p = container_->GetInfluencePoint(i);
        Vector blended(0, 0, 0, 0);
        for (int j = 0; j < 4; ++j) {
            const std::int16_t k = influences_[4 * i + j];
            if (k < 0) continue;
            Matrix44 skin;
            const JointMatrix& m = *skeleton_->GetMatrixRecord(k);
            // The inverse bind takes the point into joint k's space and the model matrix carries
            // it to where that joint is now.
            m.model.multiply(skin, skeleton_->GetPose(k)->inverseBind);  // inverse bind x model
            Vector moved;
            skin.transformVector(moved, p);
            const float w = container_->GetInfluenceWeight(i, j);
            // Weighted sum of the moved points: with weights 0.6 and 0.4, x values 10 and 20 blend
            // to 14.
            for (int c = 0; c < 4; ++c) blended[c] += moved[c] * w;
        }
        float f = container_->GetInfluenceFactor(i);
        // A zero or negative factor counts as 1, so it can neither flatten nor mirror the axes.
        if (f <= 0.0f) f = 1.0f;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c) a[r][c] *= f;
        // Row 3 is the translation. The blend is in model space, so joint 0's world matrix takes
        // it to world space before it replaces the joint's own position.
        skeleton_->GetJointWorldMatrix(0).transformVector(a[3], blended);
    }
    a.multiply(result, local);  // local x a
    return result;
}

}  // namespace Varn::Kiva::Engine::Dw::SceneGraph
