// Fuzz entry: an arbitrary block as a leaf binary over one effect resource, then as a
// leaf-instance binary over one leaf resource (both built once from the writers): each
// resource reads it, builds at once and a few items per update, makes the effect and asks
// the actor ids of every item and group id, follows a move of its block and goes.
#include <Kiva/Engine/Vfx/Common/Memory.h>
#include <Kiva/Engine/Vfx/Common/Memory/Handle.h>
#include <Kiva/Engine/Vfx/Kax/Context.h>
#include <Kiva/Engine/Vfx/Kax/Effect/BaseUpdatableEffect.h>
#include <Kiva/Engine/Vfx/Kax/Control/Controls/ValueControls.h>
#include <Kiva/Engine/Vfx/Kax/ExResource/ExEffectResource.h>
#include <Kiva/Engine/Vfx/Kax/ExResource/ExLeafResource.h>
#include <Kiva/Engine/Vfx/Kax/ExResource/ExResourceManager.h>
#include <Kiva/Engine/Vfx/Kax/Manager.h>

#include <writers/LeafBinaryWriter.h>
#include <writers/VeffWriter.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace X = Varn::Kiva::Engine::Vfx::Kax::ExResource;
namespace Kax = Varn::Kiva::Engine::Vfx::Kax;
namespace IV = Varn::Kiva::Engine::Vfx::IVfxObject;
namespace M = Varn::Kiva::Engine::Vfx::Common::Memory;

namespace {

// Resources are keyed by type together with id, so an effect and a leaf resource may share an id
// without clashing. The table holds plain pointers and owns nothing, and adding a second resource
// with the same key replaces the first.
struct Finder : IV::IResourceReference {
    std::map<std::pair<std::uint32_t, std::string>, IV::IResource*> table;
    void Add(IV::IResource* r) {
        const char* id = reinterpret_cast<const char*>(r->GetResourceId());
        // The length stops at 16 characters, so an id that fills all 16 bytes without a terminator
        // is not read past its end.
        table[{*r->GetResourceType(), std::string(id, strnlen(id, 16))}] = r;
    }
    void AddReferenceObserver(IV::IResourceReferenceObserver*) override {}
    void RemoveReferenceObserver(IV::IResourceReferenceObserver*) override {}
    IV::IResource* FindResource(std::uint32_t type, const void* id) override {
        const char* text = static_cast<const char*>(id);
        // This is cut at 16 exactly as in Add; with a different limit, a long id would be stored
        // under one key and looked up under another. The id must not be null, since strnlen reads
        // it.
        auto it = table.find({type, std::string(text, strnlen(text, 16))});
        return it == table.end() ? nullptr : it->second;
    }
    void ReservedOperation4(void*, void*, void*, void*) override {}
    void ReservedOperation5(void*) override {}
    void ReservedOperation6(void*) override {}
    void* ReservedOperation7(void*) override { return nullptr; }
    void ReservedOperation8(void*, void*) override {}
};

// Pairs control ids -3, -1 and -2 with name indices 0, 1 and 2, the same pairing Setup gives the
// effect. The same tables serve as the leaf binary's shared names and as each item's data, so the
// indices mean the same in both.
fixtures::LeafTables BuiltIns() {
    fixtures::LeafTables t;
    for (const char* name : Kax::Context::kRootControlNames) t.controlNames.push_back(name);
    t.controls = {{-3, 0, {}}, {-1, 1, {}}, {-2, 2, {}}};
    t.actorIndices = {0};
    return t;
}

// Made once and kept for the process.
struct Setup {
    X::ExResourceManager resources{nullptr, 64000};
    Kax::Manager manager{nullptr};
    Finder finder;
    // The handles are given the addresses of these vectors' storage, so the vectors are filled
    // once and not resized afterwards.
    std::vector<std::uint8_t> veff, leaf;
    std::unique_ptr<M::Handle> veffHandle, leafHandle;
    X::ExEffectResource* effect = nullptr;
    X::ExLeafResource* leaves = nullptr;
    Kax::Context* context = nullptr;
    Setup() {
        X::ExResourceManager::SetDefault(&resources);
        manager.CreateDefaultContext();
        context = manager.GetDefaultContext();
        context->SetControlModuleTable(Kax::Control::Controls::GetEngineControlModuleTable());
        context->SetResourceReference(&finder);
        fixtures::VeffDescription d;
        d.rid = "fx";
        for (const char* name : Kax::Context::kRootControlNames) d.moduleNames.push_back(name);
        d.modules = {{0, {}}, {1, {}}, {2, {}}};
        d.controls = {{{}, 0, -3}, {{}, 1, -1}, {{}, 2, -2}};
        d.units[0].controls = {0, 1, 2};
        veff = fixtures::VeffWriter(d).Build();
        veffHandle = std::make_unique<M::Handle>(M::kCategoryIntermediateResource, veff.data(), 0);
        effect = new X::ExEffectResource(M::kCategoryIntermediateResource, veffHandle.get(), std::uint32_t(veff.size()),
                                         &finder, context);
        effect->Build();
        // The effect is registered before the leaf resource is built, because the three leaf items
        // refer to "fx" and a lookup during that build must be able to find it.
        finder.Add(effect);
        fixtures::LeafBinaryDescription l;
        l.rid = "lf";
        l.names = BuiltIns();
        l.names.actorNames = {"hero"};
        for (std::uint32_t i = 1; i <= 3; ++i) {
            fixtures::LeafBinaryDescription::Item item;
            item.binaryId = i;
            item.reference = "fx";
            item.data = BuiltIns();
            l.items.push_back(item);
        }
        leaf = fixtures::LeafBinaryWriter(l).Build();
        leafHandle = std::make_unique<M::Handle>(M::kCategoryIntermediateResource, leaf.data(), 0);
        leaves = new X::ExLeafResource(M::kCategoryIntermediateResource, leafHandle.get(), std::uint32_t(leaf.size()),
                                       &finder, context);
        leaves->Build();
        finder.Add(leaves);
    }
};

// Number of times the checker still answers true. Set to 2, it gives true, true, then false, and
// it stays false as the count goes below zero, which is why it is signed.
int allowed = 0;

// Group effects are no top-level effects of the context: they go here; the others go with
// the context's effects.
void Forget(Kax::BaseUpdatableEffect* effect, std::uint32_t id) {
    // The kind comes from the bits of the id, not from the effect, so the id must be the one the
    // effect was created with. Null is accepted.
    if (effect && (id & X::ExLeafResource::kKindMask) == X::ExLeafResource::kKindGroup) delete effect;
}

template <class T>
void Drive(Setup& setup, const std::uint8_t* data, std::size_t size) {
    // Room for the block and a move of it by 4,160 bytes.
    constexpr std::size_t kBy = 4096 + 64;
    // The vector starts zeroed and is never empty, even for size 0. With 10 input bytes it has
    // 4,186: the moved copy takes 4,160 to 4,169 and 16 zero bytes follow.
    std::vector<std::uint8_t> block(size + kBy + 16);
    // An empty input may come with a null pointer, which memcpy must not be given even for zero
    // bytes.
    if (size) std::memcpy(block.data(), data, size);
    M::Handle handle(M::kCategoryIntermediateResource, block.data(), 0);
    {
        T resource(M::kCategoryIntermediateResource, &handle, std::uint32_t(size), &setup.finder, setup.context);
        // A few items per update, then the rest at once.
        allowed = 2;
        resource.AsynchronousBuild();
        setup.resources.Update();
        resource.Build();
        std::vector<std::uint32_t> ids;
        // The item count may come from the input, so the cap of 64 bounds the work.
        for (std::uint32_t i = 0; i < resource.GetItemCount() && i < 64; ++i) ids.push_back(resource.GetItemBinaryId(i));
        // These two ids are asked for whatever the block holds, so the calls below run even when
        // it yields no items.
        ids.push_back(0x60001);
        ids.push_back(0x60002);
        for (std::uint32_t id : ids) {
            Forget(resource.CreateEffect(id, 0, nullptr), id);
            const std::uint32_t count = resource.GetActorIdCount(id);
            const char* name = nullptr;
            for (std::uint32_t n = 0; n < count && n < 8; ++n) {
                const std::uint32_t length = resource.GetActorIdInfo(id, n, &name);
                // Reading the last character touches the far end of the reported name: a length of
                // 4 reads name[3]. The volatile keeps the read from being optimised away.
                volatile char sink = length && name ? name[length - 1] : 0;
                (void)sink;
            }
        }
        // The ranges overlap once size exceeds 4,160, hence memmove. The bytes are in their new
        // place before the handle is told of the move.
        std::memmove(block.data() + kBy, block.data(), size);
        handle.Move(std::int32_t(kBy));
        // The ids were collected before the move, so this round looks up the same items at the new
        // address.
        for (std::uint32_t id : ids) Forget(resource.CreateEffect(id, 0, nullptr), id);
        // Goes before Rebuild and before the resource's scope ends, while the data the effects
        // were made from still exists.
        setup.context->DestroyAllEffects();
        resource.Rebuild();
        char text[1024];
        resource.FormatStatus(resource.GetStatus(), text, sizeof text);
    }
    setup.resources.SetLimitMode(0, 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // At most 1,048,575 bytes, so the casts of size to 32 bits lose nothing.
    if (size > 0xFFFFF) return 0;
    static Setup* setup = new Setup;
    setup->resources.SetCheckerMode([](IV::IResourceManager*) { return allowed-- > 0; });
    Drive<X::ExLeafResource>(*setup, data, size);
    // Set again because Drive ends by putting the shared manager into limit mode.
    setup->resources.SetCheckerMode([](IV::IResourceManager*) { return allowed-- > 0; });
    Drive<X::ExLeafinsResource>(*setup, data, size);
    return 0;
}
