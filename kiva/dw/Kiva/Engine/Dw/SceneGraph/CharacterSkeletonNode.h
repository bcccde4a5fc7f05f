// One character's skeleton: a clone of a skeleton resource's prototype, with the
// character's element ids mapped to its joints. Made from the open fixed-memory arena when
// there is one, else from the global space; end it with Destroy.
#pragma once
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Dw/SceneGraph/SceneGraphFixedMemory.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Dw::SceneGraph {

class Skeleton;
namespace ElementId {
class IElementIdContainer;
}
namespace Resource {
class SkeletonResourceNode;
}

class CharacterSkeletonNode : public DwSceneGraphFixedMemoryObject {
public:
    // Clones owner's prototype (owner must outlive the node) and maps the container's element
    // ids (container may be null). When ownsContainer is true the node destroys the container.
    // Null, with a level-2 report, when memory cannot be had or owner has no prototype; the
    // container is then destroyed when the node was to own it.
    static CharacterSkeletonNode* Create(const Resource::SkeletonResourceNode* owner,
                                         ElementId::IElementIdContainer* container, bool ownsContainer);
    // Null does nothing.
    static void Destroy(CharacterSkeletonNode* node);

    Skeleton* GetSkeleton() const { return skeleton_; }
    ElementId::IElementIdContainer* GetElementIds() const { return container_; }
    // The element's joint index, -1 when its joint is absent or i is out of range.
    std::int16_t GetElementJoint(std::int32_t i) const;
    std::int16_t GetElementInfluence(std::int32_t i, std::int32_t j) const;
    // The element's world matrix: its local matrix (extra-point angles, position) times the
    // joint's world matrix, or the influence blend when the element has influences. The
    // identity for an element out of range.
    Math::Matrix44 GetElementMatrix(std::int32_t i) const;
    // -1 without a container.
    std::int32_t FindElement(const char* name) const;

    ~CharacterSkeletonNode() override;

private:
    CharacterSkeletonNode() = default;
    bool MapElements();

    bool placedInArena_ = false;
    bool ownsSkeleton_ = false;
    Skeleton* skeleton_ = nullptr;
    ElementId::IElementIdContainer* container_ = nullptr;
    bool ownsContainer_ = false;
    std::int16_t* elementJoints_ = nullptr;
    std::int16_t* influences_ = nullptr;  // four per element
    bool ownsTables_ = false;
    std::uint16_t elementCount_ = 0;
};

}  // namespace Varn::Kiva::Engine::Dw::SceneGraph
