// The seamless-map controller: stepped whole-layout building, single blocks, loaders, the
// binding of base objects' resources, and the three streaming states under the runner.
#include <Kiva/Engine/Lay/Default/Misc/SeamlessMap/LayToolSeamlessMapController.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceNode.h>
#include <gtest/gtest.h>

#include "LayToolDoubles.h"

namespace {

using namespace tooltest;
namespace SM = Varn::Kiva::Engine::Lay::Default::Misc::SeamlessMap;

// The whole log line with its newline, as the tests pass it to Count.
constexpr const char* kExists = "[Lay] Blockがすでに存在するので何もしません\n";
// Expected only where resources are bound asynchronously; the simple binding skips a missing
// resource without a message.
constexpr const char* kFailedBind = "[Lay:BindInfo] ResID:missing ResType:0x74000000 -> failed.\n";

class SeamlessMapTest : public ToolFixture {
protected:
    // Runs LoadLayoutBlocks until it answers true (at most limit calls); the number of calls.
    int LoadAll(ToolLayout* layout, std::vector<bool>* oks, int limit = 100) {
        for (int calls = 1; calls <= limit; ++calls) {
            // Starts false on every call, so a call that left it unwritten would show up as a
            // failure in oks.
            bool ok = false;
            const bool done = controller.LoadLayoutBlocks(&ok, layout->GetLayoutId(), false);
            // Pushed before the return, so oks has one entry per call and its size equals the
            // number returned on success.
            oks->push_back(ok);
            if (done) return calls;
        }
        return -1;
    }
    // Replaces the state the controller holds through an owning raw pointer, hence the delete
    // first. A new state takes its countdowns from the settings, so a test has to change the
    // intervals before it calls this.
    void UseState(std::int32_t type) {
        delete controller.CurrentState;
        controller.CurrentState = SM::LayToolSeamlessMapController::CreateState(type, &controller);
    }
    // Streaming on, the reference position set by the test (mode 0).
    void StreamAt(float x, float y, float z) {
        // Assigns the whole word rather than setting a bit: the default 0x0E is cleared along with
        // the mode it holds.
        controller.settings.Flags = 0x01;
        controller.SetReferencePosition(Math::Vector(x, y, z, 1.0f));
    }
    // Declared in the derived fixture, so it is destroyed before the members of ToolFixture.
    SM::LayToolSeamlessMapController controller;
    // The missing resource comes first on purpose: if its slot were dropped, found1 would slide
    // from index 1 to index 0 and the checks would catch it.
    NamedObject twoResources{{"missing", "found1"}};
    NamedObject noResources{{}};
};

TEST_F(SeamlessMapTest, ALayoutWithoutBlocksFinishesAtTheFirstCall) {
    ToolLayout* layout = NewLayout();
    std::vector<bool> oks;
    EXPECT_EQ(LoadAll(layout, &oks), 1);
    EXPECT_EQ(oks, std::vector<bool>{true});
    bool ok = true;
    // True means "finished", not "succeeded". An unknown id has to answer true, or a caller that
    // loops until then would never stop; the failure is told through ok alone.
    EXPECT_TRUE(controller.LoadLayoutBlocks(&ok, 42, false));
    EXPECT_FALSE(ok) << "no layout of that id";
}

TEST_F(SeamlessMapTest, ThreeBlocksTakeTheirStepsOverSeveralCalls) {
    ToolLayout* layout = NewLayout();
    for (std::int16_t i = 0; i < 3; ++i) layout->data.push_back({{i, 0, 0}, "", {&twoResources}});
    std::vector<bool> oks;
    // Per block: start, two rebuild calls, one collect step.
    EXPECT_EQ(LoadAll(layout, &oks), 13);
    EXPECT_EQ(controller.BlocksDone, 3u);
    EXPECT_EQ(controller.BuildStep, 0u);
    EXPECT_EQ(layout->blocks.size(), 3u);
    EXPECT_EQ(oks, std::vector<bool>(13, true));
    // The simple bind info: the missing resource occupies index 0 without any message.
    ASSERT_EQ(layout->given.size(), 3u);
    EXPECT_EQ(layout->given[0].size(), 2u);
    EXPECT_EQ(layout->given[0][0], nullptr);
    EXPECT_NE(layout->given[0][1], nullptr);
    EXPECT_EQ(log.Text().find("[Lay:BindInfo]"), std::string::npos);
    ASSERT_FALSE(scene.lookups.empty());
    // The lookup is made on behalf of the layout's owner node, whose address serves as the owner
    // key.
    EXPECT_EQ(scene.lookups[0].owner, reinterpret_cast<std::uintptr_t>(layout->ownerNode));
}

TEST_F(SeamlessMapTest, ABlockAlreadyBuiltFailsThatCallAndTheNextBlockStillBuilds) {
    ToolLayout* layout = NewLayout();
    for (std::int16_t i = 0; i < 3; ++i) layout->data.push_back({{i, 0, 0}, "", {}});
    // The middle block exists before loading starts, so the failure falls between two blocks that
    // have to build normally.
    layout->AddBlock({1, 0, 0});
    std::vector<bool> oks;
    const int calls = LoadAll(layout, &oks);
    EXPECT_EQ(Count(kExists), 1);
    EXPECT_EQ(controller.BlocksDone, 3u);
    EXPECT_EQ(layout->blocks.size(), 3u);
    int failed = 0;
    for (bool ok : oks) failed += !ok;
    // The flag belongs to one call and isn't carried over: the calls for the third block report
    // success again, so a caller that wants the overall result must combine the answers itself.
    EXPECT_EQ(failed, 1) << "allOk reports the one call";
    // Four calls for the first block, one failing call for the existing one, four for the third
    // and a last call that finds nothing left: 10.
    EXPECT_EQ(calls, 4 + 1 + 4 + 1);
}

TEST_F(SeamlessMapTest, AFailedRebuildFailsTheBlock) {
    ToolLayout* layout = NewLayout();
    layout->data.push_back({{0, 0, 0}, "", {}});
    layout->rebuildOk = false;
    bool ok = true;
    EXPECT_FALSE(controller.BuildBlockStep(&ok, layout->GetLayoutId(), {0, 0, 0}, nullptr));
    EXPECT_FALSE(controller.BuildBlockStep(&ok, layout->GetLayoutId(), {0, 0, 0}, nullptr));
    // The start and the first rebuild call answer false for "not finished". The second rebuild
    // call ends the block with true although the rebuild failed, and only ok carries the failure.
    EXPECT_TRUE(controller.BuildBlockStep(&ok, layout->GetLayoutId(), {0, 0, 0}, nullptr));
    EXPECT_FALSE(ok);
    // The step returns to 0 after a failure as well; otherwise the next block would begin in the
    // middle of the sequence.
    EXPECT_EQ(controller.BuildStep, 0u);
    EXPECT_EQ(Count("[Lay] BlockのInstanceObject生成に失敗\n"), 1);
    // BuildBlock does all the steps in one call, and its answer is the success itself. The message
    // count rising to 2 shows that the failed attempt didn't keep a second one from reaching the
    // rebuild.
    EXPECT_FALSE(controller.BuildBlock(layout->GetLayoutId(), {0, 0, 0}, nullptr));
    EXPECT_EQ(Count("[Lay] BlockのInstanceObject生成に失敗\n"), 2);
}

TEST_F(SeamlessMapTest, AsynchronousBindingKeepsEveryResourceAtItsIndex) {
    ToolLayout* layout = NewLayout();
    layout->data.push_back({{0, 0, 0}, "", {&twoResources, &noResources}});
    // Passing a bind info selects the asynchronous binding; it has to carry the layout's id before
    // the build.
    SM::_LayToolFindResourceBindInfo info;
    info.LayoutId = layout->GetLayoutId();
    EXPECT_TRUE(controller.BuildBlock(layout->GetLayoutId(), {0, 0, 0}, &info));
    ASSERT_EQ(layout->given.size(), 1u) << "the object without resources is not set up";
    ASSERT_EQ(layout->given[0].size(), 2u);
    EXPECT_EQ(layout->given[0][0], nullptr) << "the missing resource keeps its slot";
    EXPECT_NE(layout->given[0][1], nullptr);
    EXPECT_EQ(Count(kFailedBind), 1);
    EXPECT_EQ(info.GetBoundNodeCount(), 0u) << "emptied after the object";
    // Adding null answers -1 yet still takes a slot, which is how later resources keep their
    // index. The failed find further down also answers -1 but adds nothing, so the count stays at
    // 1.
    EXPECT_EQ(info.AddResource(nullptr), -1);
    EXPECT_EQ(info.GetBoundNodeCount(), 1u);
    EXPECT_EQ(info.FindResource(nullptr, 1, 0), -1);
    EXPECT_EQ(info.GetBoundNodeCount(), 1u);
    EXPECT_FALSE(controller.BuildBlock(layout->GetLayoutId(), {0, 0, 0}, &info));
    EXPECT_EQ(Count(kExists), 1);
    info.Resources.Reset();
}

TEST_F(SeamlessMapTest, BindingOneBaseObject) {
    ToolLayout* layout = NewLayout();
    const std::uint32_t id = layout->GetLayoutId();
    // Three refusals: an object without resources, no object, and an unknown layout. They must
    // come before any lookup or set-up, as the two empty lists confirm.
    EXPECT_FALSE(controller.BindBaseObjectResources(id, &noResources, 9));
    EXPECT_FALSE(controller.BindBaseObjectResources(id, nullptr, 9));
    EXPECT_FALSE(controller.BindBaseObjectResources(id + 1, &twoResources, 9));
    EXPECT_TRUE(scene.lookups.empty());
    EXPECT_TRUE(layout->setUp.empty());
    int instance = 0;
    // The address of a local is just a distinctive value; the user word has to reach the layout's
    // set-up unchanged.
    const auto word = reinterpret_cast<std::uintptr_t>(&instance);
    EXPECT_TRUE(controller.BindBaseObjectResources(id, &twoResources, word));
    ASSERT_EQ(layout->setUp.size(), 1u);
    EXPECT_EQ(layout->userWords[0], word);
    EXPECT_EQ(layout->given[0][0], nullptr);
    EXPECT_NE(layout->given[0][1], nullptr);

    EXPECT_FALSE(controller.UnbindBaseObjectResources(id, &noResources));
    EXPECT_FALSE(controller.UnbindBaseObjectResources(id + 1, &twoResources));
    EXPECT_TRUE(layout->releasedObjects.empty());
    EXPECT_TRUE(controller.UnbindBaseObjectResources(id, &twoResources));
    EXPECT_EQ(layout->releasedObjects.size(), 1u);
}

TEST_F(SeamlessMapTest, UnbindingDropsTheReferencesTheBaseObjectHeld) {
    ToolLayout* layout = NewLayout();
    auto* node = new (Lay::LayTag("Kiva.Lay.Test")) Node();
    node->AddRef();  // ours
    node->AddRef();  // the base object's, handed over by its unbinding
    layout->unbound = {node, nullptr};
    EXPECT_TRUE(controller.UnbindBaseObjectResources(layout->GetLayoutId(), &twoResources));
    // The two AddRef calls bring the count to 2, and the unbinding drops exactly one. The null
    // beside the node stands for an empty slot and must be passed over.
    EXPECT_EQ(node->GetRefCount(), 1u);
    node->Release();
}

TEST_F(SeamlessMapTest, BlockLoaders) {
    ToolLayout* layout = NewLayout();
    const std::uint32_t id = layout->GetLayoutId();
    layout->data.push_back({{0, 0, 0}, "pack0", {}});
    layout->data.push_back({{1, 0, 0}, "", {}});
    EXPECT_TRUE(controller.AddBlockLoader(id, {0, 0, 0}));
    // A second request for the same block is turned down, so the list holds at most one loader per
    // layout and coordinate.
    EXPECT_FALSE(controller.AddBlockLoader(id, {0, 0, 0})) << "already queued";
    EXPECT_FALSE(controller.AddBlockLoader(id + 5, {0, 0, 0}));
    EXPECT_EQ(Count("[Lay] レイアウトがありませんので、作成不可デス\n"), 1);
    EXPECT_FALSE(controller.AddBlockLoader(id, {1, 0, 0}));
    EXPECT_EQ(Count("[Lay] 作成できるブロックがありまへん\n"), 1);
    // Four requests were made and only the first was queued; a refused one leaves no entry behind.
    ASSERT_EQ(controller.Loaders.GetCount(), 1u);
    SM::LayToolLayoutBlockLoader* loader = controller.FindBlockLoader(id, {0, 0, 0});
    ASSERT_NE(loader, nullptr);
    EXPECT_EQ(loader->Started, 1u);
    EXPECT_EQ(loader->Countdown, 10);
    EXPECT_EQ(controller.FindBlockLoader(id, {0, 1, 0}), nullptr) << "all three components compare";

    // The runner counts the loader down, then builds its block a step per tick and frees it.
    for (int tick = 0; tick < 9; ++tick) controller.RunStreaming();
    EXPECT_TRUE(layout->blocks.empty());
    // Stops as soon as the list is empty; the limit of ten ticks turns a loader that never
    // finishes into a failed check instead of an endless loop.
    for (int tick = 0; tick < 10 && controller.Loaders.GetCount(); ++tick) controller.RunStreaming();
    EXPECT_EQ(controller.Loaders.GetCount(), 0u);
    EXPECT_EQ(layout->blocks.size(), 1u);

    bool ok = false;
    // With true as the last argument the layout's blocks are queued as loaders in a single call
    // rather than built step by step. Block (0, 0, 0) gets a new loader even though it is already
    // built, which is the one counted below.
    EXPECT_TRUE(controller.LoadLayoutBlocks(&ok, id, true));
    EXPECT_FALSE(ok) << "the block without data refuses its loader";
    EXPECT_EQ(controller.Loaders.GetCount(), 1u);
    controller.DeleteBlockLoaders();
    EXPECT_EQ(controller.Loaders.GetCount(), 0u);
}

TEST_F(SeamlessMapTest, UnloadingABlockReleasesItsPack) {
    ToolLayout* layout = NewLayout();
    const std::uint32_t id = layout->GetLayoutId();
    layout->data.push_back({{0, 0, 0}, "pack0", {}});
    EXPECT_FALSE(controller.UnloadBlock(id + 1, {0, 0, 0}));
    // A block that is listed but not built counts as unloaded already: the answer is true and no
    // pack is released.
    EXPECT_TRUE(controller.UnloadBlock(id, {0, 0, 0})) << "nothing to release";
    EXPECT_TRUE(packs.released.empty());
    ASSERT_TRUE(controller.BuildBlockWithSimpleBind(id, {0, 0, 0}));
    EXPECT_TRUE(controller.UnloadBlock(id, {0, 0, 0}));
    EXPECT_EQ(Count("[Lay] Block解放成功っぽいです！\n"), 1);
    EXPECT_TRUE(layout->blocks.empty());
    ASSERT_EQ(packs.released.size(), 1u);
    EXPECT_EQ(packs.released[0], "pack0");
}

TEST_F(SeamlessMapTest, StreamingIsOffByDefault) {
    ToolLayout* layout = NewLayout();
    layout->contains = true;
    layout->data.push_back({{0, 0, 0}, "pack0", {}});
    EXPECT_EQ(controller.CurrentState->GetStateType(), 1);
    // 0x0E leaves bit 0 clear, and that is the bit StreamAt sets to turn streaming on. The layout
    // contains the position and lists a block, so only this bit holds the requests back.
    EXPECT_EQ(controller.settings.Flags, 0x0E);
    for (int tick = 0; tick < 200; ++tick) controller.RunStreaming();
    UseState(0);
    for (int tick = 0; tick < 200; ++tick) controller.RunStreaming();
    EXPECT_TRUE(packs.requested.empty());
    EXPECT_TRUE(layout->rebuilt.empty());
}

TEST_F(SeamlessMapTest, SynchronousStreamingLoadsNeighboursAndReleasesBeyondTheRadius) {
    ToolLayout* layout = NewLayout();
    layout->contains = true;
    layout->heightOffset = 5000.0f;  // heights never count
    for (Coordinate c : {Coordinate{0, 0, 0}, Coordinate{1, 0, 1}, Coordinate{-1, 0, 0}, Coordinate{3, 0, 0}})
        layout->data.push_back({c, "", {}});
    StreamAt(5.0f, 0.0f, 5.0f);  // cell (0, 0, 0)
    controller.settings.LoadInterval = 2;
    // Long enough to keep the release pass out of the two ticks below.
    controller.settings.ReleaseInterval = 1000;
    UseState(0);  // its countdowns start from the settings
    controller.RunStreaming();
    EXPECT_TRUE(layout->blocks.empty()) << "the load pass waits for its countdown";
    controller.RunStreaming();
    // (-1, 0, 0) was listed third but is rebuilt first, so the order comes from the scan around
    // the reference cell and not from the layout's list. (3, 0, 0) is no neighbour and isn't
    // loaded.
    EXPECT_EQ(layout->rebuilt, (std::vector<Coordinate>{{-1, 0, 0}, {0, 0, 0}, {1, 0, 1}})) << "x outer, z inner";
    EXPECT_EQ(layout->blocks.size(), 3u);

    // Cell centres: (-1,0,0) at (-5, 5), (0,0,0) at (5, 5), (1,0,1) at (15, 15).
    StreamAt(5.0f, 0.0f, 205.0f);  // exactly the radius from (0,0,0)
    controller.settings.LoadInterval = 1000;
    controller.settings.ReleaseInterval = 1;
    UseState(0);
    // With a radius of 200, (-1, 0, 0) lies at 10^2 + 200^2 = 40100, just over 200^2 = 40000, and
    // is freed. (0, 0, 0) lies at exactly 40000, so the comparison has to be strict.
    controller.RunStreaming();
    EXPECT_NE(layout->FindBlock({0, 0, 0}), nullptr) << "exactly the radius away stays";
    EXPECT_EQ(layout->FindBlock({-1, 0, 0}), nullptr);
    EXPECT_NE(layout->FindBlock({1, 0, 1}), nullptr) << "10^2 + 190^2 is inside the radius";
}

TEST_F(SeamlessMapTest, AsynchronousStreamingRequestsWaitsAndBuilds) {
    ToolLayout* layout = NewLayout();
    layout->contains = true;
    layout->data.push_back({{0, 0, 0}, "pack0", {&twoResources}});
    layout->data.push_back({{0, 0, 1}, "pack1", {}});
    layout->data.push_back({{30, 0, 30}, "far", {}});
    // Built in advance far outside the radius: its centre (305, 305) is about 424 from the
    // position, so the release pass will take it as soon as it runs.
    layout->AddBlock({30, 0, 30});
    packs.refused = {"pack1"};
    StreamAt(5.0f, 0.0f, 5.0f);
    controller.settings.LoadInterval = 1;
    controller.settings.ReleaseInterval = 1;
    UseState(1);
    // Both intervals are 1, so both passes are due at once; finding missing blocks switches to the
    // loading state and puts the release off.
    controller.RunStreaming();  // gathers two missing blocks: no release pass this tick
    EXPECT_NE(layout->FindBlock({30, 0, 30}), nullptr);
    ASSERT_EQ(controller.CurrentState->GetStateType(), 2);
    EXPECT_EQ(packs.requested, (std::vector<std::string>{"pack0", "pack1"}));

    controller.RunStreaming();  // first update polls
    EXPECT_EQ(packs.polled, std::vector<std::string>{"pack0"}) << "the refused request is not waited for";
    // Ten updates pass without a poll. The pack is made ready only after them, so the next poll is
    // the one that sees it.
    for (int tick = 0; tick < 10; ++tick) controller.RunStreaming();
    EXPECT_EQ(packs.polled.size(), 1u);
    packs.ready = {"pack0"};
    controller.RunStreaming();  // the 11th update after the first polls again
    EXPECT_EQ(packs.polled.size(), 2u);
    EXPECT_EQ(controller.CurrentState->GetStateType(), 1) << "loaded: built on exit, back to gathering";
    EXPECT_NE(layout->FindBlock({0, 0, 0}), nullptr);
    EXPECT_NE(layout->FindBlock({0, 0, 1}), nullptr) << "a refused request's block is still built";
    EXPECT_EQ(Count(kFailedBind), 1);
    ASSERT_EQ(layout->given.size(), 1u);
    EXPECT_EQ(layout->given[0][0], nullptr);
    EXPECT_NE(layout->given[0][1], nullptr);

    controller.RunStreaming();  // nothing missing: the release pass frees the far block
    EXPECT_EQ(layout->FindBlock({30, 0, 30}), nullptr);
    EXPECT_EQ(packs.released.back(), "far");
}

TEST_F(SeamlessMapTest, ALayoutThatVanishesWhileLoadingReleasesEveryRequest) {
    ToolLayout* layout = NewLayout();
    layout->contains = true;
    layout->data.push_back({{0, 0, 0}, "pack0", {}});
    layout->data.push_back({{1, 0, 0}, "pack1", {}});
    StreamAt(5.0f, 0.0f, 5.0f);
    controller.settings.LoadInterval = 1;
    UseState(1);
    controller.RunStreaming();
    ASSERT_EQ(controller.CurrentState->GetStateType(), 2);
    // From here on the layout pointer is dangling, and the test looks only at the controller and
    // the packs.
    ASSERT_TRUE(Lay::GetLayoutSystem()->DestroyLayout(layout));
    controller.RunStreaming();
    EXPECT_EQ(controller.CurrentState->GetStateType(), 1);
    // Neither pack was ever ready, yet both are released: giving up has to return each request,
    // not just the finished ones.
    EXPECT_EQ(packs.released, (std::vector<std::string>{"pack0", "pack1"}));
}

TEST_F(SeamlessMapTest, AnUnknownStateTypeStopsTheProgram) {
    // The tests above use the types 0, 1 and 2. The call runs in a child process, so the fixture's
    // controller isn't affected.
    EXPECT_DEATH(SM::LayToolSeamlessMapController::CreateState(3, &controller), "");
}

}  // namespace
