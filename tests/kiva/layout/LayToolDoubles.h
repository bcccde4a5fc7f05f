// Doubles for the layout tools (bind infos, seamless-map controller): a scene with a resource
// finder, a binder, a pack-resource manager, base objects with named requests, and a layout
// whose blocks, block data and stepped rebuilds a test scripts; each records what it is asked.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Common/ISceneObject/IInquiryPackResource.h>
#include <Kiva/Engine/Common/ISceneObject/IWorld.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutBaseObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutManagerImpl.h>

#include "NullWorld.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "LayoutDoubles.h"

namespace tooltest {

namespace L = Varn::Kiva::Engine::Lay::Calyra::Layout;
namespace SO = Varn::Kiva::Engine::Common::ISceneObject;
namespace Math = Varn::Kiva::Engine::Math;
using Node = Varn::Kiva::Engine::Dw::SceneGraph::Resource::ResourceNode;
using Coordinate = L::LayoutBlockCoordinate;

// Multiplying by 16 gives each number its own address, so FakeNode(7) is address 112 and
// FakeNode(0) is null. No node lives there: the pointer serves for comparison only and must not be
// dereferenced.
inline Node* FakeNode(std::uintptr_t n) { return reinterpret_cast<Node*>(n * 16); }
// The bound of 16 lets a name that fills the whole array without a terminator be read without
// running past it.
inline std::string NameText(const FixedName& name) { return std::string(name.chars, strnlen(name.chars, 16)); }

// One recorded name query. The defaulted comparison lets a test compare whole records, or vectors
// of them, in one step.
struct Lookup {
    std::string name;
    std::uint32_t type;
    std::uintptr_t owner;
    bool operator==(const Lookup&) const = default;
};

// Finds names that start with "found", answering a node numbered by the lookup.
class FinderScene : public laytest::NullWorld, public SO::IResourceFinder {
public:
    SO::IResourceFinder* GetResourceFinder() override { return withFinder ? this : nullptr; }
    // The query is recorded before the answer is worked out, so misses use up numbers too: if the
    // first lookup misses and the second succeeds, the second answers FakeNode(102). The type
    // pointer is read unconditionally and must not be null.
    Node* FindResourceNode(const FixedName& name, const std::uint32_t* type, std::uintptr_t owner) override {
        lookups.push_back(Lookup{NameText(name), *type, owner});
        // rfind with position 0 is a prefix test: "found_a" matches, "unfound" does not.
        return NameText(name).rfind("found", 0) == 0 ? FakeNode(100 + lookups.size()) : nullptr;
    }
    bool withFinder = true;
    std::vector<Lookup> lookups;
};

class RecordingBinder : public L::testdoubles::NullReferenceOperations<L::LayoutBinder> {
public:
    // Numbers its nodes from 1 where FinderScene starts at 101, so for the first hundred lookups a
    // test can tell from the node which of the two answered. A binder query carries no owner,
    // hence the 0 in the record.
    ResourceNode* FindResource(std::uint32_t type, const ::FixedName& name) override {
        lookups.push_back(Lookup{NameText(name), type, 0});
        return NameText(name).rfind("found", 0) == 0 ? FakeNode(lookups.size()) : nullptr;
    }
    std::vector<Lookup> lookups;
};

// Refuses requests for names in `refused`; a pack is ready once it is in `ready`.
class PackResources : public SO::IInquiryPackResource {
public:
    // Refused names are recorded as well, so `requested` lists attempts rather than successes,
    // with duplicates kept.
    bool RequestPack(const char* name) override {
        requested.emplace_back(name);
        return !refused.count(name);
    }
    void ReleasePack(const char* name) override { released.emplace_back(name); }
    // Requesting a pack does not make it ready. The test adds the name to `ready` itself, which
    // lets it hold a pack in the pending state for as many polls as it wants.
    bool IsPackLoaded(const char* name) override {
        polled.emplace_back(name);
        return ready.count(name) != 0;
    }
    std::set<std::string> refused, ready;
    std::vector<std::string> requested, released;
    std::vector<std::string> polled;
};

class IToolObject : public L::ILayoutBaseObject {};

// A base object requesting the names given, of type codes 0x74000000 + index.
class NamedObject : public L::LayoutBaseObject<IToolObject> {
public:
    explicit NamedObject(std::vector<std::string> names) {
        for (const auto& n : names) names_.push_back(FixedName::fromText(n.c_str()));
    }
    std::int32_t GetType() override { return 15; }
    std::int32_t GetResourceCount() override { return std::int32_t(names_.size()); }
    // The pointer goes into names_, which is filled once in the constructor and not changed
    // afterwards, so it stays good for the object's lifetime. The index is not checked and must be
    // below GetResourceCount().
    const FixedName* GetResourceName(std::int32_t i) override { return &names_[std::size_t(i)]; }
    std::uint32_t GetResourceTypeCode(std::int32_t i) override { return 0x74000000u + std::uint32_t(i); }

private:
    std::vector<FixedName> names_;
};

// A block handing out its base objects `perStep` at a time.
class ToolBlock : public L::testdoubles::NullBlock {
public:
    const Coordinate* GetPosition() override { return &at; }
    // Appends everything in one go and leaves the cursor alone, so it can be mixed with a stepped
    // collection without disturbing it.
    void CollectBaseObjects(BaseObjectList* list, bool) override {
        for (auto* o : objects) list->PushBack(o);
    }
    // Returns true once all objects are handed out. With three objects and perStep 2, the first
    // call appends two and returns false, the second appends one and returns true. An empty block
    // is finished on its first call, and calls after the end append nothing until the cursor is
    // reset.
    bool CollectBaseObjectsStep(BaseObjectList* list, bool) override {
        for (std::size_t n = 0; n < perStep && cursor < objects.size(); ++n) list->PushBack(objects[cursor++]);
        ++steps;
        return cursor >= objects.size();
    }
    // Rewinds the cursor only; `steps` keeps counting over the block's whole life.
    void ResetCollectStep() override { cursor = 0; }
    Coordinate at;
    std::vector<L::ILayoutBaseObject*> objects;
    std::size_t perStep = 1;
    std::size_t cursor = 0;
    int steps = 0;
};

// What a block at one coordinate would contain. It exists apart from the loaded blocks: AddBlock
// builds a ToolBlock from it, and unloading that block leaves this entry in place. The object
// pointers are borrowed.
struct BlockData {
    Coordinate at;
    std::string resource;  // empty: no pack named
    std::vector<L::ILayoutBaseObject*> objects;
};

// Cells of 10 x 10 units (x, z) from the origin; block data as the test lists it.
class ToolLayout : public laytest::TestLayout {
public:
    ToolLayout(std::uint32_t id, laytest::Trace* trace) : TestLayout(id, trace) {}
    L::LayoutBinder* GetBinder() override { return toolBinder; }
    Node* GetResourceNode() override { return ownerNode; }
    // The first entry wins if a coordinate is listed twice. The result points into `data`, so
    // adding entries can invalidate it.
    const BlockData* Data(const Coordinate& c) const {
        for (const auto& d : data)
            if (d.at == c) return &d;
        return nullptr;
    }
    // Sees loaded blocks only; a coordinate that is merely listed in `data` gives null here.
    L::ILayoutBlock* FindBlock(const Coordinate& c) override {
        for (auto& b : blocks)
            if (b->at == c) return b.get();
        return nullptr;
    }
    // Fails only when no data is listed for the coordinate. It does not look for a block already
    // loaded there, so a second call adds a second block, and FindBlock keeps answering the
    // earlier one.
    bool AddBlock(const Coordinate& c) {
        const BlockData* d = Data(c);
        if (!d) return false;
        auto block = std::make_unique<ToolBlock>();
        block->at = c;
        block->objects = d->objects;
        // Copied at creation: changing the layout's perStep later affects only blocks made after
        // that.
        block->perStep = perStep;
        blocks.push_back(std::move(block));
        return true;
    }
    bool RebuildBlock(const Coordinate& c) override {
        // Recorded before the outcome is known, so failed rebuilds appear in the list too.
        rebuilt.push_back(c);
        return rebuildOk && AddBlock(c);
    }
    void ResetRebuildBlockAsync() override { asyncCalls = 0; }
    // The return value says whether the work is finished, `created` whether it produced a block.
    // With the default of two steps, the first call returns false and leaves `created` untouched,
    // and the second does the rebuild. The call count is not cleared on completion, so without
    // ResetRebuildBlockAsync the next rebuild finishes on its first call.
    bool RebuildBlockAsync(bool* created, const Coordinate& c) override {
        if (++asyncCalls < asyncStepsNeeded) return false;
        *created = rebuildOk && AddBlock(c);
        rebuilt.push_back(c);
        return true;
    }
    bool HasBlockRebuildInfo(const Coordinate& c) override { return Data(c) != nullptr; }
    void GetBlockCoordinates(Varn::Kiva::Engine::Lay::Calyra::Common::TDynamicArray<Coordinate>* out) override {
        out->Resize(0);
        for (const auto& d : data) out->PushBack(d.at);
    }
    // Answers the pack name as an untyped pointer into `data`, or null when the block is unknown
    // or names no pack.
    const void* GetBlockResource(const Coordinate& c) override {
        const BlockData* d = Data(c);
        return d && !d->resource.empty() ? d->resource.c_str() : nullptr;
    }
    std::int32_t GetLoadedBlockCount() override { return std::int32_t(blocks.size()); }
    L::ILayoutBlock* GetLoadedBlock(std::int32_t i) override { return blocks[std::size_t(i)].get(); }
    // Writes two vectors, the minimum and then the maximum corner. Cell (1, 0, -1) with
    // heightOffset 5 gives (10, 5, -10) and (20, 15, 0).
    void GetBlockBounds(const Coordinate& c, Math::Vector* out) override {
        out[0] = Math::Vector(c.x * 10.0f, c.y * 10.0f + heightOffset, c.z * 10.0f, 1.0f);
        out[1] = Math::Vector(out[0].x + 10.0f, out[0].y + 10.0f, out[0].z + 10.0f, 1.0f);
    }
    void WorldToLocal(Math::Vector* out, const Math::Vector& p) override { *out = p; }
    // floor keeps the cells below the origin apart: x = -0.5 gives cell -1, where a plain cast
    // would give 0 and merge it with the first positive cell. Height is ignored, so y is 0 for any
    // point.
    void GetBlockCoordinate(Coordinate* out, const Math::Vector& p) override {
        *out = Coordinate{std::int16_t(std::floor(p.x / 10.0f)), 0, std::int16_t(std::floor(p.z / 10.0f))};
    }
    bool ReleaseBlockAndCollectRebindable(const Coordinate& c,
                                          Varn::Kiva::Engine::Lay::Calyra::Common::TDynamicArray<L::ReleaseBlockAndRebindableInfo_*>* out) override {
        for (auto it = blocks.begin(); it != blocks.end(); ++it)
            if ((*it)->at == c) {
                // Erasing destroys the block and invalidates the iterator, so the loop has to be
                // left right after it. One call removes one block, even if the coordinate was
                // added twice.
                blocks.erase(it);
                unloaded.push_back(c);
                out->PushBack(new (Varn::Kiva::Engine::Lay::Calyra::LayTag("Kiva.Lay")) L::ReleaseBlockAndRebindableInfo_);
                return true;
            }
        return false;
    }
    // Copies the nodes out so a test can inspect them after the call. `given`, `setUp` and
    // `userWords` grow together, so the same index in each describes the same call.
    bool SetupBaseObjectResources(L::ILayoutBaseObject* object, L::ILayoutResourceBindInfo* info) override {
        std::vector<Node*> nodes;
        for (std::uint32_t i = 0; i < info->GetBoundNodeCount(); ++i) nodes.push_back(info->GetBoundNode(i));
        given.push_back(nodes);
        setUp.push_back(object);
        userWords.push_back(info->GetUserData());
        return true;
    }
    bool ReleaseBaseObjectResources(L::ILayoutBaseObject* object, L::LayoutResourceResults* out) override {
        releasedObjects.push_back(object);
        // Hands over the nodes (and their references) as a base object's unbinding does.
        for (Node* node : unbound) out->PushBack(node);
        return true;
    }

    L::LayoutBinder* toolBinder = nullptr;
    Node* ownerNode = FakeNode(7);
    std::vector<BlockData> data;
    std::vector<std::unique_ptr<ToolBlock>> blocks;
    bool rebuildOk = true;
    // Calls to RebuildBlockAsync until it finishes; 1 or less finishes on the first call.
    int asyncStepsNeeded = 2;
    int asyncCalls = 0;
    std::size_t perStep = 1;
    float heightOffset = 0.0f;
    std::vector<std::vector<Node*>> given;
    std::vector<L::ILayoutBaseObject*> setUp, releasedObjects;
    std::vector<Node*> unbound;
    std::vector<std::uintptr_t> userWords;
    std::vector<Coordinate> unloaded;
};

struct ToolCore : laytest::LayoutCore {
    using LayoutCore::LayoutCore;
    // Keeps a second, typed pointer to the layout it returns, so a test can reach the scripted
    // members without a cast. made_ does not delete the layouts.
    L::ILayoutManager* CreateLayout(L::ILayoutWorld*) override {
        auto* layout = new ToolLayout(++made, trace);
        made_.push_back(layout);
        return layout;
    }
    std::vector<ToolLayout*> made_;
};

}  // namespace tooltest

#include <Kiva/Engine/Lay/Calyra/API/LayoutAPI.h>
#include <Kiva/Engine/Lay/Calyra/API/LayoutSystem.h>
#include <gtest/gtest.h>

#include "../memory/LogCapture.h"

namespace tooltest {

namespace Lay = Varn::Kiva::Engine::Lay::Calyra;

// The default layout system with layouts made by a ToolCore, the FinderScene as its scene and
// PackResources as its resource manager; every log line is captured.
class ToolFixture : public ::testing::Test {
protected:
    // The system has to be initialized before its factory can be fetched, and the core has to be
    // set before the first NewLayout, which reads the result from made_.
    void SetUp() override {
        ASSERT_EQ(Lay::InitializeLayoutSystem(nullptr, nullptr), 0);
        core = new ToolCore(&trace);
        Lay::GetLayoutObjectFactory()->SetCore(core);
        Lay::GetLayoutSystem()->Initialize(&scene, &packs);
    }
    // Runs before the fixture's members are destroyed, so the scene, packs and trace are still
    // alive while the system that was given their addresses shuts down.
    void TearDown() override { Lay::TerminateLayoutSystem(nullptr); }
    // The layout is created through the world, as production callers do, and then picked up as the
    // newest entry of made_.
    ToolLayout* NewLayout() {
        EXPECT_NE(Lay::GetLayoutWorld()->CreateLayout(), nullptr);
        return core->made_.back();
    }
    // Counts exact matches of the whole message; a line that merely contains the text is not
    // counted.
    int Count(const std::string& line) const {
        int n = 0;
        for (const auto& l : log.Lines()) n += l.second == line;
        return n;
    }
    memtest::LogCapture log;
    laytest::Trace trace;
    ToolCore* core = nullptr;
    FinderScene scene;
    PackResources packs;
};

}  // namespace tooltest
