// The leaf through which cutscenes, layouts and the game's simple effects create bridge
// effects from loaded effect resources. The effects engine places every leaf itself, so a
// leaf exists only where that engine is present.
#pragma once
#include <cstddef>
#include <cstdint>

namespace Varn::Kiva::Engine::Dw::SceneGraph::Resource {
class ResourceNode;
}

namespace Varn::Kiva::Engine::Vfx::Kax {

// The creator's side the effects engine talks to: it tells what kind of leaf it is.
class Leaf {
public:
    virtual ~Leaf() = default;
    virtual std::uint32_t GetKind() const = 0;
};

}  // namespace Varn::Kiva::Engine::Vfx::Kax

namespace Varn::Kiva::Engine::KivaVfx::Kax {

class EffectCreator : public ::Varn::Kiva::Engine::Vfx::Kax::Leaf {
public:
    using ResourceNode = ::Varn::Kiva::Engine::Dw::SceneGraph::Resource::ResourceNode;

    EffectCreator() = default;
    EffectCreator(const EffectCreator&) = delete;
    EffectCreator& operator=(const EffectCreator&) = delete;

    void SetLeafNode(ResourceNode* node) { leafNode_ = node; }
    ResourceNode* GetLeafNode() const { return leafNode_; }

private:
    ResourceNode* leafNode_ = nullptr;
};

// Room for a leaf of that kind, or null: without the effects engine no leaf is placed and
// the absence is logged once.
void* AllocateLeaf(std::size_t size, std::uint32_t kind);
void FreeLeaf(void* leaf);  // null does nothing

}  // namespace Varn::Kiva::Engine::KivaVfx::Kax
