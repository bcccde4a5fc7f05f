// Effect resource nodes for tests of whole effects: the effects scope (EffectScope.h) with
// the bridge's effect factory, a movable heap for the nodes' copies of their data, and a
// reference resource that finds nothing, as the nodes' default. Nodes are made from
// writer-built "veff" blocks and live until the scope goes.
#pragma once
#include "EffectScope.h"

#include <Kiva/Engine/Common/ISceneObject/IReferenceResource.h>
#include <Kiva/Engine/Dw/SceneGraph/Node.h>
#include <Kiva/Engine/Dw/SceneGraph/ReferenceObject.h>
#include <Kiva/Engine/KivaVfx/Kax/Factory/EffectFactory.h>
#include <Kiva/Engine/KivaVfx/Kax/Sgnode/BaseResourceSgnode.h>
#include <Kiva/Engine/Memory/Alternative/FixedAllocatorCompound.h>
#include <Kiva/Engine/Memory/Alternative/SeparateHeapSpace.h>
#include <Kiva/Engine/Memory/AllocTag.h>
#include <Kiva/Engine/Memory/Space.h>
#include <Kiva/Engine/Memory/Spaces.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace vfxtest::nodes {

namespace Sg = Varn::Kiva::Engine::KivaVfx::Kax::Sgnode;
namespace alt = Varn::Kiva::Engine::Memory::Alternative;
namespace mem = Varn::Kiva::Engine::Memory;
namespace R = Varn::Kiva::Engine::Dw::SceneGraph::Resource;
namespace SG = Varn::Kiva::Engine::Dw::SceneGraph;

// An empty resource that keeps nothing: adding a reference is ignored, and lookups give null or a
// count of 0. The listener calls report success without storing the listener, so no notification
// will ever come from here.
struct NoNodes : Varn::Kiva::Engine::Common::ISceneObject::IReferenceResource {
    std::int32_t GetResourceCount(std::uint32_t) override { return 0; }
    std::int32_t GetReferenceCount() override { return 0; }
    ResourceNode* GetReference(std::int32_t) override { return nullptr; }
    ResourceNode* FindResource(std::uint32_t, const ::FixedName&) override { return nullptr; }
    std::int32_t GetResources(ResourceNode**, std::int32_t, std::uint32_t, std::int32_t) override { return 0; }
    void AddReference(ResourceNode*, std::int32_t) override {}
    void RemoveReference(ResourceNode*) override {}
    void ClearReferences() override {}
    bool AddListener(Varn::Kiva::Engine::Common::ISceneObject::IReferenceResourceListener*) override { return true; }
    bool RemoveListener(Varn::Kiva::Engine::Common::ISceneObject::IReferenceResourceListener*) override {
        return true;
    }
};

// The copy space and the default reference resource are set through static calls on
// BaseResourceSgnode, so two of these scopes must not overlap: the first to go would reset both
// for the other.
struct NodeScope {
    static constexpr std::size_t kHeapSize = 1 << 20;
    scope::Scope effects;
    mem::Space* parent = nullptr;
    // Record pools for the heap, drawn from parent. They are reset by hand in the destructor,
    // because leaving them to member destruction would free them after parent is gone.
    std::unique_ptr<alt::FixedAllocatorCompound> blocks, records;
    void* memory = nullptr;
    alt::SeparateHeapSpace* heap = nullptr;
    NoNodes reference;
    // One reference for each node made, which keeps the raw pointers returned by Make valid until
    // the scope goes.
    std::vector<SG::ReferencePtr<R::ResourceNode>> held;

    // Built from the bottom up: the parent space, the two pools of 64 records taken from it, the
    // raw memory, then the heap over all of them. The copy space is set before any node exists,
    // since nodes copy their data into it.
    NodeScope() {
        effects.context->SetEffectFactory(Varn::Kiva::Engine::KivaVfx::Kax::Factory::EffectFactory::Get());
        parent = mem::CreateSpace(mem::kSystemHeap, 0, nullptr, "EffectNodeParent");
        blocks = std::make_unique<alt::FixedAllocatorCompound>(parent, mem::kBlockRecordSize, 64 * mem::kBlockRecordSize);
        records =
            std::make_unique<alt::FixedAllocatorCompound>(parent, mem::kListenerRecordSize, 64 * mem::kListenerRecordSize);
        // aligned_alloc wants a size that is a multiple of the alignment; 1,048,576 is 8,192 times
        // 128. A new kHeapSize must keep to this.
        memory = std::aligned_alloc(128, kHeapSize);
        heap = alt::createSeparateHeapSpace(kHeapSize, memory, parent, blocks.get(), records.get(), "EffectNodeHeap");
        Sg::BaseResourceSgnode::SetCopySpace(heap);
        Sg::BaseResourceSgnode::SetDefaultReferenceResource(&reference);
    }
    // The reverse of the construction. Effects go first because they may still use the nodes, and
    // the nodes go while the heap holding their data exists. The heap is destroyed before its
    // memory is freed, and the pools before the parent they came from.
    ~NodeScope() {
        effects.context->DestroyAllEffects();
        held.clear();
        Sg::BaseResourceSgnode::SetDefaultReferenceResource(nullptr);
        Sg::BaseResourceSgnode::SetCopySpace(nullptr);
        alt::destroyAlternativeSpace(heap);
        std::free(memory);
        records.reset();
        blocks.reset();
        mem::DestroySpace(parent);
    }
    // A copy would destroy the same heap and free the same memory a second time.
    NodeScope(const NodeScope&) = delete;
    NodeScope& operator=(const NodeScope&) = delete;

    // An effect node over the block, built; named rid.
    Sg::EffectResourceSgnode* Make(const char* rid, fixtures::VeffDescription d = scope::Plain()) {
        d.rid = rid;
        const std::vector<std::uint8_t> bytes = fixtures::VeffWriter(d).Build(1);
        auto* node = new (mem::MakeTag("test")) Sg::EffectResourceSgnode();
        node->InitializeFromData(bytes.data(), std::uint32_t(bytes.size()), nullptr);
        // What the resource manager's pass does for a loaded node.
        if (node->GetRuntimeResource()) node->GetRuntimeResource()->Build();
        held.emplace_back(node);
        return node;
    }
    // Runs the calculation and draw construction passes as well as the root pass. Settle comes
    // last, so a released effect is deleted only after the other passes have finished with it.
    void Frame(std::int32_t step = 5000) {
        effects.context->UpdateRoot(step);
        effects.context->UpdateCalc(step);
        effects.context->UpdateDrawConstruct();
        effects.context->Settle();
    }
};

}  // namespace vfxtest::nodes
