#include <Kiva/Engine/KivaVfx/Kax/EffectCreator.h>

#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceNode.h>
#include <Kiva/Engine/KivaVfx/Kax/KivaEffect.h>
#include <Kiva/Engine/KivaVfx/Kax/Sgnode/BaseResourceSgnode.h>
#include <Kiva/Engine/Memory/SaidOnce.h>
#include <Kiva/Engine/Vfx/Common/Io/Printer.h>
#include <Kiva/Engine/Vfx/Common/Memory.h>
#include <Kiva/Engine/Vfx/Kax/ExResource/ExEffectResource.h>
#include <Kiva/Engine/Vfx/Kax/ExResource/ExLeafResource.h>

#include <atomic>
#include <cstring>

namespace Varn::Kiva::Engine::KivaVfx::Kax {

namespace {
namespace Vfx = ::Varn::Kiva::Engine::Vfx;
namespace SG = ::Varn::Kiva::Engine::Dw::SceneGraph;
::Varn::Kiva::Engine::SaidOnce gNoLeafResources;
::Varn::Kiva::Engine::SaidOnce gNoEntries;
IInnerEffectCreator* gInner = nullptr;
std::atomic<EffectCreationHook> gCreationHook{nullptr};
std::atomic<bool> gAutoRelease{false};
}  // namespace

void SetInnerEffectCreator(IInnerEffectCreator* inner) { gInner = inner; }
IInnerEffectCreator* GetInnerEffectCreator() { return gInner; }

IEffect* EffectCreator::CreateEffect(std::uint32_t id) {
    ResourceNode* node = leafinsNode_ ? leafinsNode_ : leafNode_;
    if (!node) Vfx::Common::Io::StopProgram("[EffectCreator] CreateEffect without a leaf node");
    return CreateThrough_(node, id);
}

IEffect* EffectCreator::CreateEffect(const void* entry) {
    if (inner_) return inner_->CreateEffect(*this, owner_, entry);
    if (leafinsNode_ || leafNode_) return CreateEffect(std::uint32_t{0});
    gNoEntries.Log("[KivaVfx] no effect created: leaf-instance data are not available\n", 2);
    return nullptr;
}

IEffect* CreateDefaultEffect(EffectCreator::ResourceNode* node, Vfx::Kax::Leaf* resolver) {
    auto* effects = SG::DownCast<Sgnode::EffectResourceSgnode>(node);
    auto* resource =
        effects ? static_cast<Vfx::Kax::ExResource::ExEffectResource*>(effects->GetRuntimeResource()) : nullptr;
    return resource ? ToSceneEffect(resource->CreateDefaultEffect(resolver)) : nullptr;
}

IEffect* EffectCreator::CreateThrough_(ResourceNode* node, std::uint32_t id) {
    if (SG::DownCast<Sgnode::EffectResourceSgnode>(node)) return CreateDefaultEffect(node, this);
    // Leaf and leaf-instance nodes: their resource makes the effect of that id for this creator.
    if (auto* leaves = SG::DownCast<Sgnode::LeafResourceSgnode>(node)) {
        Vfx::Kax::ExResource::ExLeafResource* resource = leaves->GetLeafResource();
        return resource ? ToSceneEffect(resource->CreateEffect(id, 0, this)) : nullptr;
    }
    gNoLeafResources.Log("[KivaVfx] no effect created: the node is no effect, leaf or leaf-instance node\n", 2);
    return nullptr;
}

bool EffectCreator::CollectIds(std::uint32_t selector, std::vector<Id16>& out) const {
    auto* node = SG::DownCast<Sgnode::LeafinsResourceSgnode>(leafinsNode_);
    auto* resource = node ? static_cast<Vfx::Kax::ExResource::ExLeafinsResource*>(node->GetLeafResource()) : nullptr;
    if (!resource) return false;
    std::uint8_t ids[16 * 16];
    std::uint32_t count = 0;
    const bool known = resource->CollectLeafResourceIds(selector, ids, &count, 16);
    for (std::uint32_t i = 0; i < count; ++i) {
        bool present = false;
        for (const Id16& held : out) present = present || std::memcmp(held.bytes, ids + 16 * i, 16) == 0;
        if (present) continue;
        Id16 id;
        std::memcpy(id.bytes, ids + 16 * i, 16);
        out.push_back(id);
    }
    return known;
}

void* AllocateLeaf(std::size_t size, std::uint32_t kind) {
    return Vfx::Common::Memory::Malloc(size, kind & 0xFF, 16, "Varn::Kiva::Engine::KivaVfx::Kax::AllocateLeaf",
                                       __FILE__, __LINE__);
}

void FreeLeaf(void* leaf) { Vfx::Common::Memory::Free(leaf); }

void SetEffectCreationHook(EffectCreationHook hook) { gCreationHook.store(hook); }
EffectCreationHook GetEffectCreationHook() { return gCreationHook.load(); }

void SetEffectAutoRelease(bool on) { gAutoRelease.store(on); }
bool IsEffectAutoRelease() { return gAutoRelease.load(); }

}  // namespace Varn::Kiva::Engine::KivaVfx::Kax
