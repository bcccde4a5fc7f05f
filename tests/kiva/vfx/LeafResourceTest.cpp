// Leaf and leaf-instance resources over writer-built "leaf" and "vins" binaries and "veff"
// effect resources: reading and refusing binaries, the reference table, finding and making
// leaves, leaf instances and groups, limited builds that resume, effects, actor ids, what
// goes when an effect resource is replaced, moves and the status tables.
#include "EffectScope.h"
#include "LogCapture.h"

#include <Kiva/Engine/Vfx/Common/Memory/Handle.h>
#include <Kiva/Engine/Vfx/Kax/Data/Leaf.h>
#include <Kiva/Engine/Vfx/Kax/Data/Leafins.h>
#include <Kiva/Engine/Vfx/Kax/Effect/BaseUpdatableEffect.h>
#include <Kiva/Engine/Vfx/Kax/ExResource/ExLeafResource.h>

#include <writers/LeafBinaryWriter.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace vfxtest::scope;
namespace IV = Varn::Kiva::Engine::Vfx::IVfxObject;
using fixtures::LeafBinaryDescription;
using fixtures::LeafBinaryWriter;
using fixtures::LeafTables;
using vfxtest::LogCapture;

// Leaf, instance and group ids sit in separate ranges, so an id of one kind handed to the wrong
// resource matches nothing there. One test relies on this when it asks a leaf resource to validate
// kInsA.
constexpr std::uint32_t kLeafA = 0x00001, kLeafB = 0x00002;
constexpr std::uint32_t kInsA = 0x40001, kInsB = 0x40002, kGroup = 0x60001;

// Finds resources by type and 16-byte id.
struct Finder : IV::IResourceReference {
    // The pointers are not owned and nothing removes them when a resource dies. A test that
    // destroys a resource early clears the table first, or a later search would return a dead
    // pointer.
    std::map<std::pair<std::uint32_t, std::string>, IV::IResource*> table;
    void Add(IV::IResource* r) {
        // An id may fill all 16 bytes with no closing zero, so strnlen bounds the read at 16.
        // Adding a second resource with the same type and id replaces the first.
        table[{*r->GetResourceType(), std::string(reinterpret_cast<const char*>(r->GetResourceId()),
                                                  strnlen(reinterpret_cast<const char*>(r->GetResourceId()), 16))}] = r;
    }
    // Observers are dropped, so a change of the table is announced to nobody. A resource learns of
    // it when it next searches.
    void AddReferenceObserver(IV::IResourceReferenceObserver*) override {}
    void RemoveReferenceObserver(IV::IResourceReferenceObserver*) override {}
    IV::IResource* FindResource(std::uint32_t type, const void* id) override {
        // The key has to be cut exactly as in Add, or an id of full length would never match.
        auto it = table.find({type, std::string(static_cast<const char*>(id), strnlen(static_cast<const char*>(id), 16))});
        return it == table.end() ? nullptr : it->second;
    }
    void ReservedOperation4(void*, void*, void*, void*) override {}
    void ReservedOperation5(void*) override {}
    void ReservedOperation6(void*) override {}
    void* ReservedOperation7(void*) override { return nullptr; }
    void ReservedOperation8(void*, void*) override {}
};

// An item's own controls: the three built-ins, with one actor id.
LeafTables ItemTables() {
    LeafTables t = Plain().leaf;
    // Index 0 picks the first actor name of the binary that holds the item. The same tables
    // therefore give "hero" in a leaf binary and "target" in an instance binary.
    t.actorIndices = {0};
    return t;
}

LeafBinaryDescription::Item LeafItem(std::uint32_t id, const char* effect, const char* memo = "leaf item") {
    LeafBinaryDescription::Item item;
    item.binaryId = id;
    item.memo = memo;
    item.reference = effect;
    item.data = ItemTables();
    return item;
}

LeafBinaryDescription::Item InsItem(std::uint32_t id, const char* leafResource, std::uint32_t leafItem) {
    LeafBinaryDescription::Item item;
    item.binaryId = id;
    item.memo = "instance";
    // An instance points at its leaf in two steps: the reference is the id of a leaf resource, and
    // leafItem is the binary id of a leaf inside it. For a leaf item the reference names an effect
    // resource instead.
    item.reference = leafResource;
    item.leafItem = leafItem;
    item.data = ItemTables();
    return item;
}

LeafBinaryDescription Leaves(std::vector<LeafBinaryDescription::Item> items, const char* rid = "leaves") {
    LeafBinaryDescription d;
    d.rid = rid;
    d.names.controlNames = Plain().leaf.controlNames;
    d.names.actorNames = {"hero"};
    d.items = std::move(items);
    return d;
}

LeafBinaryDescription Instances(std::vector<LeafBinaryDescription::Item> items,
                                std::vector<LeafBinaryDescription::Group> groups = {}) {
    // Starts from the leaf description and overrides what differs. The actor name changes to
    // "target" so that a test can tell an instance's own name from that of the leaf under it.
    LeafBinaryDescription d = Leaves(std::move(items), "instances");
    d.instance = true;
    d.version = 8;
    d.names.actorNames = {"target"};
    d.groups = std::move(groups);
    return d;
}

// A binary kept alive with its handle and the resource over it.
template <class T>
struct Held {
    // The order of the members matters. They are destroyed from last to first, so the resource
    // goes before the handle it reads through, and the handle before the bytes it points at.
    std::vector<std::uint8_t> bytes;
    std::unique_ptr<M::Handle> handle;
    std::unique_ptr<T> resource;
    // The bytes are moved into the member before the body runs, so the handle gets the address of
    // storage that lives as long as this object.
    Held(std::vector<std::uint8_t> b, Finder* finder, Kax::Context* context) : bytes(std::move(b)) {
        handle = std::make_unique<M::Handle>(M::kCategoryIntermediateResource, bytes.data(), 0);
        resource = std::make_unique<T>(M::kCategoryIntermediateResource, handle.get(), std::uint32_t(bytes.size()),
                                       finder, context);
    }
    T* operator->() { return resource.get(); }
};
using LeafHeld = Held<X::ExLeafResource>;
using InsHeld = Held<X::ExLeafinsResource>;

class LeafResource : public ::testing::Test {
protected:
    // Declared first and so destroyed last: the context in it outlives the finder and the effect
    // resources below, which were built with it.
    Scope scope;
    Finder finder;
    std::vector<std::unique_ptr<Loaded>> effects;

    // Effect resources that were constructed but never built. They can be found by id, yet have no
    // effect data to make a leaf from.
    std::vector<std::unique_ptr<Held<X::ExEffectResource>>> unbuilt;

    // An effect resource of that id, built (with effect data) unless told.
    X::ExEffectResource* Effect(const char* rid, bool build = true) {
        VeffDescription d = Plain();
        d.rid = rid;
        X::ExEffectResource* r = nullptr;
        if (build) {
            effects.push_back(std::make_unique<Loaded>(VeffWriter(d).Build(), scope.context));
            r = effects.back()->resource.get();
        } else {
            unbuilt.push_back(std::make_unique<Held<X::ExEffectResource>>(VeffWriter(d).Build(), nullptr, scope.context));
            r = unbuilt.back()->resource.get();
        }
        // Built or not, the resource is registered. An effect that should be missing altogether is
        // simply never passed through here.
        finder.Add(r);
        return r;
    }
    std::unique_ptr<LeafHeld> Leaf(const LeafBinaryDescription& d) {
        auto held = std::make_unique<LeafHeld>(LeafBinaryWriter(d).Build(), &finder, scope.context);
        // A refused binary stays out of the finder, so instances can reach only leaf resources
        // that read without a status. They find this one under its rid, "leaves" by default.
        if (held->resource->GetStatus() == 0) finder.Add(held->resource.get());
        return held;
    }
    std::unique_ptr<InsHeld> Ins(const LeafBinaryDescription& d) {
        return std::make_unique<InsHeld>(LeafBinaryWriter(d).Build(), &finder, scope.context);
    }
    // Runs after the locals of the test body are gone but before the fixture's members, so the
    // context is still there to destroy the effects left in it.
    void TearDown() override { scope.context->DestroyAllEffects(); }
};

TEST_F(LeafResource, BuildMakesOneLeafPerItemWithOneReferencePerDistinctEffect) {
    Effect("fx_a");
    auto leaf = Leaf(Leaves({LeafItem(kLeafA, "fx_a"), LeafItem(kLeafB, "fx_a")}));
    ASSERT_EQ(leaf->resource->GetStatus(), 0);
    EXPECT_TRUE(leaf->resource->IsBinaryValid());
    EXPECT_EQ(leaf->resource->GetReferenceCount(), 1u);  // two items, one effect
    // Construction resolves the references but makes no leaves. Those come with Build, which also
    // sets the built flag.
    EXPECT_EQ(leaf->resource->GetObjectCount(), 0u);
    EXPECT_FALSE(leaf->resource->GetFlags() & X::ExBaseResource::kFlagBuilt);
    leaf->resource->Build();
    EXPECT_EQ(leaf->resource->GetStatus(), 0);
    EXPECT_TRUE(leaf->resource->GetFlags() & X::ExBaseResource::kFlagBuilt);
    EXPECT_EQ(leaf->resource->GetObjectCount(), 2u);
    // Starts at a value that is none of the expected codes, so the 0 below proves that a
    // successful search writes the code too.
    std::uint16_t code = 99;
    ASSERT_NE(leaf->resource->FindLeaf(kLeafB, false, &code), nullptr);
    EXPECT_EQ(code, 0);
    // The flag changes how far the answer goes. With false the code says that no leaf was made for
    // 0x77; with true it says that the binary has no such item either.
    EXPECT_EQ(leaf->resource->FindLeaf(0x00077, false, &code), nullptr);
    EXPECT_EQ(code, X::ExLeafResource::kStatusMissingLeaf);
    EXPECT_EQ(leaf->resource->FindLeaf(0x00077, true, &code), nullptr);
    EXPECT_EQ(code, X::ExLeafResource::kStatusMissingItem);
    // A second build has nothing to do.
    LogCapture log;
    leaf->resource->Build();
    EXPECT_TRUE(log.Contains("have no use Build."));
    // The memory report grows with the leaves and the object itself.
    EXPECT_GT(leaf->resource->GetMemorySize(), std::uint32_t(sizeof(X::ExLeafResource)));
}

TEST_F(LeafResource, AnEffectWithoutDataMapsToNullAndAMissingOneIsCode2) {
    Effect("fx_data");
    Effect("fx_empty", false);  // the effect resource exists but has no effect data
    // Three items for three outcomes: an effect with data, one that is found but has no data, and
    // one that the finder does not know. The failures of the later items do not undo the first
    // leaf.
    auto leaf = Leaf(Leaves({LeafItem(kLeafA, "fx_data"), LeafItem(kLeafB, "fx_empty"), LeafItem(0x3, "fx_gone")}));
    leaf->resource->Build();
    std::uint16_t code = 0;
    EXPECT_NE(leaf->resource->FindLeaf(kLeafA, false, &code), nullptr);
    // The item was tried and failed, so even a search with false reports why, not just that the
    // leaf is missing as it does for an unknown id.
    EXPECT_EQ(leaf->resource->FindLeaf(kLeafB, false, &code), nullptr);
    EXPECT_EQ(code, X::ExLeafResource::kStatusNoEffectData);
    EXPECT_EQ(leaf->resource->FindLeaf(0x3, true, &code), nullptr);
    EXPECT_EQ(code, X::ExLeafResource::kStatusMissingResource);
    EXPECT_FALSE(leaf->resource->GetFlags() & X::ExBaseResource::kFlagBuilt);
    EXPECT_TRUE(leaf->resource->HasStatus());  // the build kept the gravest of its item codes
}

TEST_F(LeafResource, AnItemWhoseControlsMissARootControlIsRefusedAsABindFailure) {
    Effect("fx_a");
    LeafBinaryDescription::Item unbound = LeafItem(kLeafB, "fx_a");
    // The full tables have three controls. Leaving out the one with control name index 0 keeps the
    // item readable, so it fails only when its controls are bound to the effect.
    unbound.data.controls = {{-1, 1, {}}, {-2, 2, {}}};  // no life control for the root unit
    auto leaf = Leaf(Leaves({LeafItem(kLeafA, "fx_a"), unbound}));
    leaf->resource->Build();
    std::uint16_t code = 0;
    EXPECT_NE(leaf->resource->FindLeaf(kLeafA, false, &code), nullptr);
    EXPECT_EQ(leaf->resource->FindLeaf(kLeafB, true, &code), nullptr);
    EXPECT_EQ(code, X::ExLeafResource::kStatusBindFailed);
    // One failed item does not stop the others, but the built flag needs all of them: one leaf
    // exists out of two items, and the flag stays clear.
    EXPECT_EQ(leaf->resource->GetObjectCount(), 1u);
    EXPECT_FALSE(leaf->resource->GetFlags() & X::ExBaseResource::kFlagBuilt);
}

TEST_F(LeafResource, AnEffectResourceThatGoesBeforeTheBuildIsNoLongerFound) {
    Effect("fx_a");
    auto leaf = Leaf(Leaves({LeafItem(kLeafA, "fx_a")}));
    ASSERT_EQ(leaf->resource->GetStatus(), 0);
    // The effect resource was found and referenced at construction; it goes now.
    finder.table.clear();
    // The table is emptied before the effect resource is destroyed. The build must then come back
    // with a missing resource, not use what it found at construction.
    effects.clear();
    leaf->resource->Build();
    std::uint16_t code = 0;
    EXPECT_EQ(leaf->resource->FindLeaf(kLeafA, true, &code), nullptr);
    EXPECT_EQ(code, X::ExLeafResource::kStatusMissingResource);
}

TEST_F(LeafResource, ALimitedBuildResumesAfterTheItemItStoppedAt) {
    Effect("fx_a");
    std::vector<LeafBinaryDescription::Item> items;
    for (std::uint32_t i = 0; i < 5; ++i) items.push_back(LeafItem(i + 1, "fx_a"));
    auto leaf = Leaf(Leaves(items));
    // The checker lambda captures nothing, so the counter it reads has to be static. It is set in
    // a statement of its own because a static initializer would run only once per process.
    static int allowed;
    allowed = 1;  // the manual clock: one more item per update
    // The counter drops on a refusal as well, so it stands at -1 after the first stop and has to
    // be set again before each update.
    scope.resources.SetCheckerMode([](IV::IResourceManager*) { return allowed-- > 0; });
    leaf->resource->AsynchronousBuild();
    EXPECT_FALSE(leaf->resource->IsAsynchronousBuildFinished());
    EXPECT_FALSE(scope.resources.Update());
    // The check comes after an item, not before it. After item 0 the counter is 1 and the build
    // goes on; after item 1 it is 0 and the build stops, with 2 as the next item to visit.
    EXPECT_EQ(leaf->resource->GetResumeIndex(), 2);  // items 0 and 1 passed, the check said stop
    EXPECT_EQ(leaf->resource->GetObjectCount(), 2u);
    // With no allowance at all an update still makes one item, here item 2, before the first check
    // refuses. A build therefore moves forward however short the time is.
    allowed = 0;
    EXPECT_FALSE(scope.resources.Update());
    EXPECT_EQ(leaf->resource->GetResumeIndex(), 3);
    EXPECT_EQ(leaf->resource->GetObjectCount(), 3u);
    allowed = 100;
    EXPECT_TRUE(scope.resources.Update());
    EXPECT_EQ(leaf->resource->GetObjectCount(), 5u);
    EXPECT_TRUE(leaf->resource->GetFlags() & X::ExBaseResource::kFlagBuilt);
    EXPECT_TRUE(leaf->resource->IsAsynchronousBuildFinished());
    scope.resources.SetLimitMode(0, 0);
}

TEST_F(LeafResource, EffectsComeFromLeavesAndLeafInstancesAndActorIdsSpanGroupMembers) {
    Effect("fx_a");
    auto leaf = Leaf(Leaves({LeafItem(kLeafA, "fx_a")}));
    leaf->resource->Build();
    Kax::BaseUpdatableEffect* fromLeaf = leaf->resource->CreateEffect(kLeafA, 0, nullptr);
    ASSERT_NE(fromLeaf, nullptr);
    EXPECT_EQ(leaf->resource->GetStatus(), 0);
    EXPECT_EQ(leaf->resource->CreateEffect(0x9, 0, nullptr), nullptr);
    // A failed CreateEffect leaves its reason in the status of the resource, which was still 0
    // after the successful call above.
    EXPECT_EQ(leaf->resource->GetStatus(), X::ExLeafResource::kStatusMissingLeaf);
    const char* name = nullptr;
    ASSERT_EQ(leaf->resource->GetActorIdCount(kLeafA), 1u);
    EXPECT_EQ(leaf->resource->GetActorIdInfo(kLeafA, 0, &name), 4u);
    // The returned length bounds the name, so the text is read by count and not up to a closing
    // zero.
    EXPECT_EQ(std::string(name, 4), "hero");

    auto ins = Ins(Instances({InsItem(kInsA, "leaves", kLeafA), InsItem(kInsB, "leaves", kLeafA)},
                             {{kGroup, "pair", {kInsA, kInsB}}}));
    ASSERT_EQ(ins->resource->GetStatus(), 0);
    // Both instances name the same leaf resource, so they share one reference, as leaves with the
    // same effect do.
    EXPECT_EQ(ins->resource->GetReferenceCount(), 1u);
    ins->resource->Build();
    EXPECT_EQ(ins->resource->GetStatus(), 0);
    EXPECT_TRUE(ins->resource->GetFlags() & X::ExBaseResource::kFlagBuilt);
    EXPECT_EQ(ins->resource->GetMadeGroupCount(), 1u);
    std::uint16_t code = 99;
    Kax::Data::LeafinsGroup* group = ins->resource->FindLeafinsGroup(kGroup, false, &code);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->GetCount(), 2);
    EXPECT_EQ(ins->resource->GetActorIdCount(kGroup), 2u);  // one per member
    // A group's actor ids are those of its members laid end to end. Each member has one, so index
    // 1 is the first id of the second member. The name is the instance's own "target", not the
    // leaf's "hero".
    EXPECT_EQ(ins->resource->GetActorIdInfo(kGroup, 1, &name), 6u);
    EXPECT_EQ(std::string(name, 6), "target");
    // This effect belongs to the context, so the pointer may be dropped here; DestroyAllEffects
    // takes care of it at the end.
    EXPECT_NE(ins->resource->CreateEffect(kInsA, 0, nullptr), nullptr);
    // Group effects are no top-level effects of the context: the test deletes its own.
    std::unique_ptr<Kax::BaseUpdatableEffect> groupEffect(ins->resource->CreateEffect(kGroup, 0, nullptr));
    EXPECT_NE(groupEffect, nullptr);
    EXPECT_EQ(ins->resource->CreateEffect(0x12345, 0, nullptr), nullptr);
    EXPECT_EQ(ins->resource->GetStatus(), X::ExLeafinsResource::kStatusMissingLeafins);
    // Room for two ids of 16 bytes each, matching the limit of 2 passed below.
    std::uint8_t ids[32];
    // The count carries over from call to call and must start at 0. The first call adds "leaves",
    // the second finds it already listed, and the group id is refused and adds nothing, so the
    // count ends at 1.
    std::uint32_t count = 0;
    EXPECT_TRUE(ins->resource->CollectLeafResourceIds(kInsA, ids, &count, 2));
    EXPECT_TRUE(ins->resource->CollectLeafResourceIds(kInsB, ids, &count, 2));
    EXPECT_FALSE(ins->resource->CollectLeafResourceIds(kGroup, ids, &count, 2));
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(ids)), "leaves");
    // An invalidated leaf makes no effect, for itself or its instances.
    EXPECT_TRUE(leaf->resource->InvalidateLeaf(kLeafA));
    EXPECT_EQ(leaf->resource->CreateEffect(kLeafA, 0, nullptr), nullptr);
    // Invalidating is reversible: the leaf was not destroyed, and validating it returns true. An
    // instance id is no leaf of this resource and gives false.
    EXPECT_TRUE(leaf->resource->ValidateLeaf(kLeafA));
    EXPECT_FALSE(leaf->resource->ValidateLeaf(kInsA));
    scope.context->DestroyAllEffects();
}

TEST_F(LeafResource, AnIndexAtTheActorIdCountStops) {
    Effect("fx_a");
    auto leaf = Leaf(Leaves({LeafItem(kLeafA, "fx_a")}));
    leaf->resource->Build();
    const char* name = nullptr;
    // The leaf has one actor id, so index 1 is the first one out of range. The death check runs
    // the call in a child process, and this process goes on with its resource unchanged.
    EXPECT_DEATH(leaf->resource->GetActorIdInfo(kLeafA, 1, &name), "GetActorIdInfo index error");
    // An id without a leaf is an ordinary answer, not a stop: the length is 0 and the name is
    // null.
    EXPECT_EQ(leaf->resource->GetActorIdInfo(0x55, 0, &name), 0u);
    EXPECT_EQ(name, nullptr);
}

TEST_F(LeafResource, AGroupPhaseThatStoppedDoesNotRevisitTheItems) {
    Effect("fx_a");
    auto leaf = Leaf(Leaves({LeafItem(kLeafA, "fx_a")}));
    leaf->resource->Build();
    // Item 2 names a leaf resource that does not exist: each visit of it logs its creation.
    auto ins = Ins(Instances({InsItem(kInsA, "leaves", kLeafA), InsItem(kInsB, "absent", kLeafA)},
                             {{kGroup, "a", {kInsA}}, {0x60002, "b", {kInsA}}}));
    static int allowed;
    allowed = 100;
    scope.resources.SetCheckerMode([](IV::IResourceManager*) { return allowed-- > 0; });
    // The single allowance is used up among the items, so the next refusal comes after the first
    // of the two groups.
    allowed = 1;  // items 0 and 1, then group 0 and the stop
    ins->resource->AsynchronousBuild();
    EXPECT_FALSE(scope.resources.Update());
    EXPECT_TRUE(ins->resource->GetFlags2() & X::ExLeafResource::kFlag2GroupPhase);
    // In the group phase the resume index counts groups, not items: 1 is the second group. Without
    // the phase flag the same number would mean the second item, and the items would be visited
    // again.
    EXPECT_EQ(ins->resource->GetResumeIndex(), 1);
    LogCapture log;
    allowed = 100;
    // Finished means that nothing is left to visit, not that all went well. The update returns
    // true although one item failed, and the built flag below shows the difference.
    EXPECT_TRUE(scope.resources.Update());
    EXPECT_FALSE(log.Contains("CreateDataLeafins_"));
    EXPECT_TRUE(log.Contains("CreateDataLeafinsGroup_"));
    EXPECT_EQ(ins->resource->GetMadeGroupCount(), 2u);
    EXPECT_FALSE(ins->resource->GetFlags() & X::ExBaseResource::kFlagBuilt);  // item 2 has no object
    scope.resources.SetLimitMode(0, 0);
}

TEST_F(LeafResource, ReplacingTheEffectDestroysItsLeavesTheirInstancesAndGroups) {
    X::ExEffectResource* effect = Effect("fx_a");
    auto leaf = Leaf(Leaves({LeafItem(kLeafA, "fx_a")}));
    leaf->resource->Build();
    // Sets up the whole chain: the effect data carries a leaf, the leaf an instance, and the
    // instance a group. Losing the first must take the rest down in turn.
    auto ins = Ins(Instances({InsItem(kInsA, "leaves", kLeafA)}, {{kGroup, "g", {kInsA}}}));
    ins->resource->Build();
    ASSERT_EQ(ins->resource->GetObjectCount(), 1u);
    ASSERT_EQ(ins->resource->GetMadeGroupCount(), 1u);
    VeffDescription d = Plain();
    d.rid = "fx_a";
    const std::vector<std::uint8_t> again = VeffWriter(d).Build();
    // The new data has the same id and the same content, and still counts as a replacement: the
    // objects made over the old data have to go.
    effect->ReplaceData(again.data());
    EXPECT_EQ(leaf->resource->GetObjectCount(), 0u);
    EXPECT_EQ(ins->resource->GetObjectCount(), 0u);
    EXPECT_EQ(ins->resource->GetMadeGroupCount(), 0u);
    EXPECT_FALSE(leaf->resource->GetFlags() & X::ExBaseResource::kFlagBuilt);
    EXPECT_FALSE(ins->resource->GetFlags() & X::ExBaseResource::kFlagBuilt);
    // Both build again over the new effect data.
    leaf->resource->Build();
    // The leaves are built first because the instances are made over them.
    ins->resource->Build();
    EXPECT_TRUE(ins->resource->GetFlags() & X::ExBaseResource::kFlagBuilt);
    // Destroying the leaf resource takes its instances with it.
    finder.table.clear();
    leaf.reset();
    // The instance resource itself outlives the leaf resource. It only loses its objects, so its
    // count drops to 0 and its built flag is cleared.
    EXPECT_EQ(ins->resource->GetObjectCount(), 0u);
    EXPECT_FALSE(ins->resource->GetFlags() & X::ExBaseResource::kFlagBuilt);
}

TEST_F(LeafResource, AReplacedLeafBinaryRebuildsItsLeavesAndItsInstancesOverThem) {
    Effect("fx_a");
    auto leaf = Leaf(Leaves({LeafItem(kLeafA, "fx_a")}));
    leaf->resource->Build();
    auto ins = Ins(Instances({InsItem(kInsA, "leaves", kLeafA)}, {{kGroup, "g", {kInsA}}}));
    ins->resource->Build();
    // Good only up to ReplaceHandle, which destroys the leaf it points at. It is tested for null
    // here and must not be read afterwards.
    const Kax::Data::Leaf* old = leaf->resource->FindLeaf(kLeafA, false, nullptr);
    ASSERT_NE(old, nullptr);
    // The new binary has a second item; the reload makes both at once.
    std::vector<std::uint8_t> bytes = LeafBinaryWriter(Leaves({LeafItem(kLeafA, "fx_a"), LeafItem(kLeafB, "fx_a")})).Build();
    M::Handle handle(M::kCategoryIntermediateResource, bytes.data(), 0);
    LogCapture log;
    // No Build call follows on either resource. The replacement itself makes the new leaves, and
    // through them the instances and the group.
    leaf->resource->ReplaceHandle(&handle);
    EXPECT_TRUE(log.Contains("[ExLeafResource(rid(leaves))] replace."));
    EXPECT_EQ(leaf->resource->GetItemCount(), 2u);
    EXPECT_EQ(leaf->resource->GetObjectCount(), 2u);
    EXPECT_TRUE(leaf->resource->GetFlags() & X::ExBaseResource::kFlagBuilt);
    // The instances were destroyed with the old leaves and rebuilt over the new ones.
    EXPECT_TRUE(log.Contains("[ExLeafinsResource(x"));
    EXPECT_TRUE(ins->resource->GetFlags() & X::ExBaseResource::kFlagBuilt);
    ASSERT_EQ(ins->resource->GetObjectCount(), 1u);
    EXPECT_EQ(ins->resource->GetMadeGroupCount(), 1u);
    EXPECT_NE(ins->resource->CreateEffect(kInsA, 0, nullptr), nullptr);
    // A rebuild makes the objects again from the same data.
    leaf->resource->Rebuild();
    // The count stays at 2 and does not grow to 4, so the old leaves are gone once the new ones
    // are made.
    EXPECT_EQ(leaf->resource->GetObjectCount(), 2u);
    scope.context->DestroyAllEffects();
    // The leaf resource now reads through the handle and bytes of this test, which were declared
    // after it and would be destroyed before it. The explicit resets let both resources go while
    // that memory is still there.
    ins.reset();
    leaf.reset();
}

TEST_F(LeafResource, AMovedBinaryMovesTheViewAndTheLeavesNames) {
    Effect("fx_a");
    const std::vector<std::uint8_t> bytes = LeafBinaryWriter(Leaves({LeafItem(kLeafA, "fx_a")})).Build();
    // One block with room for the move: the binary at 64, then 4,160 bytes further.
    constexpr std::uint32_t kFrom = 64, kBy = 4096 + 64;
    // The old place starts at 64 and the new one at 64 + 4,160 = 4,224, with room for the whole
    // binary after it.
    std::vector<std::uint8_t> block(bytes.size() + kFrom + kBy, 0);
    std::memcpy(block.data() + kFrom, bytes.data(), bytes.size());
    M::Handle handle(M::kCategoryIntermediateResource, block.data() + kFrom, 0);
    X::ExLeafResource leaf(14, &handle, std::uint32_t(bytes.size()), &finder, scope.context);
    leaf.Build();
    const char* before = nullptr;
    ASSERT_EQ(leaf.GetActorIdInfo(kLeafA, 0, &before), 4u);
    // The bytes move first and the handle is told afterwards, so the new place is already filled
    // when the resource follows. The two places overlap if the binary is longer than 4,160 bytes,
    // hence memmove.
    std::memmove(block.data() + kFrom + kBy, block.data() + kFrom, bytes.size());
    // Fills kBy bytes from the old start, which ends exactly at 4,224, the first byte of the moved
    // binary. A pointer that was not shifted would now read 0xEE instead of a name.
    std::memset(block.data() + kFrom, 0xEE, kBy);  // the old place holds nothing of use
    handle.Move(std::int32_t(kBy));
    const char* after = nullptr;
    leaf.GetActorIdInfo(kLeafA, 0, &after);
    // The earlier pointer still refers to the old place, so only its address is used. The
    // difference must be the exact distance of the move.
    EXPECT_EQ(after - before, std::ptrdiff_t(kBy));
    EXPECT_EQ(std::string(after, 4), "hero");
    EXPECT_FALSE(leaf.GetFlags() & X::ExBaseResource::kFlagMoved);
    EXPECT_NE(leaf.CreateEffect(kLeafA, 0, nullptr), nullptr);
    scope.context->DestroyAllEffects();
}

// One way to spoil a binary. The describe step changes the description before it is written, so
// the writer still produces a consistent binary; the damage step edits the finished bytes, with
// the writer at hand for table positions. Either may be empty, and the test checks before calling.
struct Damage {
    const char* name;
    bool instance;
    std::function<void(LeafBinaryDescription&)> describe;
    std::function<void(std::vector<std::uint8_t>&, LeafBinaryWriter&)> damage;
};

// Stores a word with its lowest byte first and checks no bounds, so the position must lie inside
// the vector. For example, 5000 is 0x1388 and is stored as 88 13 00 00.
void SetWord(std::vector<std::uint8_t>& b, std::uint32_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + std::uint32_t(i)] = std::uint8_t(v >> (8 * i));
}
// The positions given by the writer count from the start of the image, so this is added to turn
// them into positions in the whole binary.
constexpr std::uint32_t kImage = fixtures::ResourceBinaryWriter::kImageOffset;

class DamagedLeafBinaries : public ::testing::TestWithParam<Damage> {};

TEST_P(DamagedLeafBinaries, AreRefusedWithTheirStatusAndMakeNothing) {
    Scope scope;
    Finder finder;
    Loaded effect(VeffWriter(Plain()).Build(), scope.context);
    finder.Add(effect.resource.get());
    const Damage& c = GetParam();
    // Both starting descriptions are in order, so the refusal must come from the one change that
    // the case makes.
    LeafBinaryDescription d = c.instance ? Instances({InsItem(kInsA, "leaves", kLeafA)}, {{kGroup, "g", {kInsA}}})
                                         : Leaves({LeafItem(kLeafA, "effect")});
    if (c.describe) c.describe(d);
    LeafBinaryWriter writer(d);
    std::vector<std::uint8_t> bytes = writer.Build();
    if (c.damage) c.damage(bytes, writer);
    M::Handle handle(M::kCategoryIntermediateResource, bytes.data(), 0);
    std::unique_ptr<X::ExLeafResource> r;
    // The case picks the class, not the description. That lets a describe step flip d.instance and
    // hand a binary of one kind to the resource of the other.
    if (c.instance)
        r = std::make_unique<X::ExLeafinsResource>(14, &handle, std::uint32_t(bytes.size()), &finder, scope.context);
    else
        r = std::make_unique<X::ExLeafResource>(14, &handle, std::uint32_t(bytes.size()), &finder, scope.context);
    // Every case ends in the version status, broken tables and excessive counts included, so the
    // code alone does not tell what was wrong with the binary.
    EXPECT_EQ(r->GetStatus(), c.instance ? X::ExLeafinsResource::kStatusVersion : X::ExLeafResource::kStatusVersion);
    EXPECT_FALSE(r->IsBinaryValid());
    r->Build();
    // Building does not wipe out the refusal: the status is still set and no objects are made.
    EXPECT_TRUE(r->HasStatus());
    EXPECT_EQ(r->GetObjectCount(), 0u);
    EXPECT_FALSE(r->GetFlags() & X::ExBaseResource::kFlagBuilt);
    // Asks for an id that the undamaged binary would have, so the null comes from the refusal and
    // not from an unknown id.
    EXPECT_EQ(r->CreateEffect(c.instance ? kInsA : kLeafA, 0, nullptr), nullptr);
}

std::vector<LeafBinaryDescription::Item> ManyItems(std::uint32_t n, bool distinct) {
    // Ids run from 1 and memos stay empty. With distinct set, each item names its own effect,
    // "e0", "e1" and so on; otherwise all share "effect". This separates too many items from too
    // many references: 70,000 items are more than 16 bits can count but need one reference, while
    // 1,100 distinct items need 1,100.
    std::vector<LeafBinaryDescription::Item> items(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        items[i].binaryId = i + 1;
        items[i].memo.clear();
        items[i].reference = distinct ? "e" + std::to_string(i) : "effect";
    }
    return items;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedLeafBinaries,
    ::testing::Values(
        Damage{"Version6", false, [](LeafBinaryDescription& d) { d.version = 6; }, nullptr},
        Damage{"InstanceVersion9", true, [](LeafBinaryDescription& d) { d.version = 9; }, nullptr},
        Damage{"LeafBinaryGivenAsInstances", true, [](LeafBinaryDescription& d) { d.instance = false; }, nullptr},
        Damage{"InstancesGivenAsLeaves", false, [](LeafBinaryDescription& d) { d.instance = true; }, nullptr},
        Damage{"ItemTablePastTheEnd", false, nullptr,
               [](std::vector<std::uint8_t>& b, LeafBinaryWriter& w) {
                   // Only this one word changes and the rest still agrees, so nothing but the
                   // table's own bounds can give the damage away.
                   SetWord(b, kImage + w.MainRecord() + 60, 5000);
               }},
        Damage{"MemoWithoutAZero", false, nullptr,
               [](std::vector<std::uint8_t>& b, LeafBinaryWriter& w) {
                   // Letters appended to the image, and the memo pointed at them.
                   const auto end = std::uint32_t(b.size());
                   b.insert(b.end(), 16, 'x');
                   // Both recorded sizes grow with the letters, the one of the whole binary and
                   // the one of the image. Without this the memo would already fail for lying
                   // outside; now it lies inside, and only its missing zero is left to refuse.
                   SetWord(b, 16, std::uint32_t(b.size()));
                   SetWord(b, kImage + 4, std::uint32_t(b.size()) - kImage);
                   // The end was taken before the letters were appended, so it is the position of
                   // the first one, here made relative to the image.
                   SetWord(b, kImage + w.ItemTable() + 40, end - kImage);
               }},
        Damage{"MemberListPastTheEnd", true, nullptr,
               [](std::vector<std::uint8_t>& b, LeafBinaryWriter& w) {
                   SetWord(b, kImage + w.GroupTable() + 48, 100000);
               }},
        Damage{"GroupTablePastTheEnd", true, nullptr,
               [](std::vector<std::uint8_t>& b, LeafBinaryWriter& w) {
                   SetWord(b, kImage + w.MainRecord() + 68, 3000);
               }},
        Damage{"ControlListPastTheEnd", false, nullptr,
               [](std::vector<std::uint8_t>& b, LeafBinaryWriter& w) {
                   SetWord(b, kImage + w.MainRecord() + 4, 40000);
               }},
        Damage{"SeventyThousandItems", false,
               [](LeafBinaryDescription& d) { d.items = ManyItems(70000, false); }, nullptr},
        Damage{"ElevenHundredDistinctEffects", false,
               [](LeafBinaryDescription& d) { d.items = ManyItems(1100, true); }, nullptr}),
    [](const ::testing::TestParamInfo<Damage>& info) { return std::string(info.param.name); });

TEST(LeafResourceControls, AnUnknownControlInTheListRefusesTheBinary) {
    Scope scope;
    Finder finder;
    // With no items and no effects to look up, the control list alone decides the result.
    LeafBinaryDescription d = Leaves({});
    d.controls = {{"not/a/module", {}, 1}};
    std::vector<std::uint8_t> bytes = LeafBinaryWriter(d).Build();
    M::Handle handle(M::kCategoryIntermediateResource, bytes.data(), 0);
    X::ExLeafResource r(14, &handle, std::uint32_t(bytes.size()), &finder, scope.context);
    EXPECT_EQ(r.GetStatus(), X::ExLeafResource::kStatusControlVersion);
    EXPECT_FALSE(r.IsBinaryValid());
    // A known module at its version passes.
    d.controls = {{Kax::Context::kRootControlNames[0], {}, 0}};
    bytes = LeafBinaryWriter(d).Build();
    M::Handle second(M::kCategoryIntermediateResource, bytes.data(), 0);
    X::ExLeafResource ok(14, &second, std::uint32_t(bytes.size()), &finder, scope.context);
    EXPECT_EQ(ok.GetStatus(), 0);
    EXPECT_TRUE(ok.IsBinaryValid());
    ok.Build();
    EXPECT_TRUE(ok.GetFlags() & X::ExBaseResource::kFlagBuilt);  // no items: built at once
}

TEST(LeafResourceStatus, TheTwoTablesGiveTheirLevelsAndTexts) {
    Scope scope;
    Finder finder;
    std::vector<std::uint8_t> leafBytes = LeafBinaryWriter(Leaves({})).Build();
    LeafBinaryDescription insDescription = Instances({});
    std::vector<std::uint8_t> insBytes = LeafBinaryWriter(insDescription).Build();
    M::Handle h1(M::kCategoryIntermediateResource, leafBytes.data(), 0);
    M::Handle h2(M::kCategoryIntermediateResource, insBytes.data(), 0);
    X::ExLeafResource leaf(14, &h1, std::uint32_t(leafBytes.size()), &finder, scope.context);
    X::ExLeafinsResource ins(14, &h2, std::uint32_t(insBytes.size()), &finder, scope.context);
    struct Row {
        const X::ExLeafResource* r;
        std::uint16_t code;
        std::uint32_t level;
        const char* text;
    };
    // The two classes number their codes separately: 7 is a missing leaf of level 3 in one table
    // and a version error of level 1 in the other. Each row therefore names the resource to ask.
    const Row rows[] = {
        {&leaf, 5, 1, "vleaf(vleafins) version error."},     {&leaf, 6, 4, "fail bind LeafItem."},
        {&leaf, 7, 3, "missing Data::Leaf."},                {&leaf, 12, 1, "not create binary id map."},
        {&ins, 3, 3, "missing Data::Leafins."},              {&ins, 7, 1, "vleafins version errror."},
        {&ins, 9, 4, "create Data::LeafinsGroup error."},   {&ins, 18, 1, "not create binary id map."},
    };
    for (const Row& row : rows) {
        char text[512];
        row.r->FormatStatus(row.code, text, sizeof text);
        EXPECT_EQ(row.r->GetStatusLevel(row.code), row.level) << row.code;
        EXPECT_NE(std::string(text).find(row.text), std::string::npos) << text;
        // The leaf resource shows its rid in the tag, while the instance resource shows something
        // that starts with x even though its rid is "instances". Only the tag up to that x is
        // compared.
        EXPECT_NE(std::string(text).find(row.r == &leaf ? "[ExLeafResource(leaves)]" : "[ExLeafinsResource(x"),
                  std::string::npos)
            << text;
    }
}

}  // namespace
