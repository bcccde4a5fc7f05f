// The leaf through which cutscenes, layouts and the game's simple effects create bridge
// effects from loaded effect resources. The effects engine places every leaf itself, so a
// leaf exists only where that engine is present.
#pragma once
#include <Kiva/Engine/Vfx/Kax/Leaf.h>

#include <cstddef>
#include <cstdint>

namespace Varn::Kiva::Engine::Dw::SceneGraph::Resource {
class ResourceNode;
}

namespace Varn::Kiva::Engine::Common::ISceneObject {
class IEffect;
}

namespace Varn::Kiva::Engine::KivaVfx::Kax {

class EffectCreator;
using IEffect = ::Varn::Kiva::Engine::Common::ISceneObject::IEffect;

// The effects engine's side of every creator: it makes effects from resources. The engine
// registers one when it starts; without it creators make nothing.
class IInnerEffectCreator {
public:
    virtual ~IInnerEffectCreator() = default;
    // Null when nothing was made. resource: the effect's entry in its loaded resource.
    virtual IEffect* CreateEffect(EffectCreator& creator, void* owner, const void* resource) = 0;
};
// Main thread, while no creator is being built.
void SetInnerEffectCreator(IInnerEffectCreator* inner);
IInnerEffectCreator* GetInnerEffectCreator();

class EffectCreator : public ::Varn::Kiva::Engine::Vfx::Kax::Leaf {
public:
    using ResourceNode = ::Varn::Kiva::Engine::Dw::SceneGraph::Resource::ResourceNode;

    // Takes the engine's inner creator of this moment.
    EffectCreator() : inner_(GetInnerEffectCreator()) {}
    EffectCreator(const EffectCreator&) = delete;
    EffectCreator& operator=(const EffectCreator&) = delete;

    void SetLeafNode(ResourceNode* node) { leafNode_ = node; }
    ResourceNode* GetLeafNode() const { return leafNode_; }

    // The object the created effects belong to.
    void Initialize(void* owner) { owner_ = owner; }
    void* GetOwner() const { return owner_; }
    // Null when nothing was made; without the effects engine (no inner creator) the absence
    // is logged once.
    IEffect* CreateEffect(const void* resource);

private:
    ResourceNode* leafNode_ = nullptr;
    IInnerEffectCreator* inner_ = nullptr;
    void* owner_ = nullptr;
};

// Room for a leaf of that kind, or null: without the effects engine no leaf is placed and
// the absence is logged once.
void* AllocateLeaf(std::size_t size, std::uint32_t kind);
void FreeLeaf(void* leaf);  // null does nothing

// Called with every effect a creator makes, when set. Any thread may read it.
using EffectCreationHook = void (*)(IEffect* effect);
void SetEffectCreationHook(EffectCreationHook hook);
EffectCreationHook GetEffectCreationHook();

// Whether effects that end on their own are destroyed by their holders at once. Off until
// the game's effect manager turns it on.
void SetEffectAutoRelease(bool on);
bool IsEffectAutoRelease();

}  // namespace Varn::Kiva::Engine::KivaVfx::Kax
