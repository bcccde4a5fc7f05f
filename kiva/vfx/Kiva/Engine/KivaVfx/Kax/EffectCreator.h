// The leaf through which cutscenes, layouts and the game's simple effects create bridge
// effects from loaded effect resources: the creator is the effects' actor resolver (the
// Vfx::Kax::Leaf they are made through) and is bound to the resource node that makes them.
#pragma once
#include <Kiva/Engine/Vfx/Kax/Leaf.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Varn::Kiva::Engine::Dw::SceneGraph::Resource {
class ResourceNode;
}

namespace Varn::Kiva::Engine::Common::ISceneObject {
class IEffect;
}

namespace Varn::Kiva::Engine::KivaVfx::Kax {

class EffectCreator;
using IEffect = ::Varn::Kiva::Engine::Common::ISceneObject::IEffect;

// Who turns entries of a caller's own data into effects. The leaf-instance data such entries
// are made of are not built yet, so the bridge registers none; hosts and tests may.
class IInnerEffectCreator {
public:
    virtual ~IInnerEffectCreator() = default;
    // Null when nothing was made.
    virtual IEffect* CreateEffect(EffectCreator& creator, void* owner, const void* entry) = 0;
};
// Main thread, while no creator is being built.
void SetInnerEffectCreator(IInnerEffectCreator* inner);
IInnerEffectCreator* GetInnerEffectCreator();

class EffectCreator : public ::Varn::Kiva::Engine::Vfx::Kax::Leaf {
public:
    using ResourceNode = ::Varn::Kiva::Engine::Dw::SceneGraph::Resource::ResourceNode;
    // A 16-byte effect identifier of a leaf instance.
    struct Id16 {
        std::uint8_t bytes[16];
    };

    // Takes the inner creator of this moment.
    EffectCreator() : inner_(GetInnerEffectCreator()) {}
    EffectCreator(const EffectCreator&) = delete;
    EffectCreator& operator=(const EffectCreator&) = delete;

    // The leaf node (or an effect node, whose effect resource makes its default effect); the
    // leaf-instance binding goes.
    void SetLeafNode(ResourceNode* node) { leafNode_ = node, leafinsNode_ = nullptr; }
    // The leaf-instance node; the leaf binding goes.
    void SetLeafinsNode(ResourceNode* node) { leafinsNode_ = node, leafNode_ = nullptr; }
    ResourceNode* GetLeafNode() const { return leafNode_; }
    ResourceNode* GetLeafinsNode() const { return leafinsNode_; }

    // The object the created effects belong to.
    void Initialize(void* owner) { owner_ = owner; }
    void* GetOwner() const { return owner_; }

    // The effect of that id through the leaf-instance node when bound, else the leaf node; null
    // when the node's resource makes none (it then holds the status). An effect node ("veff")
    // makes its resource's default effect. With no node bound the program stops.
    IEffect* CreateEffect(std::uint32_t id);
    // The effect an entry of the caller's own data names (a layout instance's effect entry, a
    // cutscene clip's effect identifier): through the inner creator when one was registered,
    // else with a bound node as CreateEffect (0); otherwise null (said once).
    IEffect* CreateEffect(const void* entry);
    // The leaf resource id the leaf-instance item of binary id selector names, appended to out
    // unless present; false without a leaf-instance node or without that item.
    bool CollectIds(std::uint32_t selector, std::vector<Id16>& out) const;

    // The actor resolver's answers of a creator that names no actor.
    std::uint32_t GetMemoryCategory() const override { return kDefaultCategory; }
    std::uint32_t GetQuery3() const override { return 0; }
    std::uint32_t GetQuery4() const override { return 128; }

private:
    IEffect* CreateThrough_(ResourceNode* node, std::uint32_t id);

    IInnerEffectCreator* inner_ = nullptr;
    ResourceNode* leafNode_ = nullptr;
    ResourceNode* leafinsNode_ = nullptr;
    void* owner_ = nullptr;
};

// The default effect of an effect node ("veff"), made by its effect resource through that
// actor resolver (null: none); null for another node or when nothing was made (the node's
// resource then holds the status).
IEffect* CreateDefaultEffect(EffectCreator::ResourceNode* node, ::Varn::Kiva::Engine::Vfx::Kax::Leaf* resolver);

// Room for a leaf of that kind from the effects memory, in the category of that number; null
// when the memory has none.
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
