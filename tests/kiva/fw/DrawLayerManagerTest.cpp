// The draw-layer manager over the application's nine-layer, four-group table and a real draw
// manager; and the reference solver a model's drawable build resolves names through.
#include <gtest/gtest.h>

#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Dw/Renderer/DrawManager.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceFactory.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceRoot.h>
#include <Kiva/Engine/Fw/SceneObject/Actor.h>
#include <Kiva/Engine/Fw/SceneObject/DrawLayer/DrawLayerManager.h>
#include <Kiva/Engine/Fw/SceneObject/ModelObject.h>
#include <Kiva/Engine/Fw/SceneObject/ResourceSceneGraph.h>
#include <Kiva/Engine/Memory/Space.h>

namespace {

namespace SO = ::Varn::Kiva::Engine::Fw::SceneObject;
namespace ISO = ::Varn::Kiva::Engine::Common::ISceneObject;
namespace RD = ::Varn::Kiva::Engine::Dw::Renderer;
namespace R = ::Varn::Kiva::Engine::Dw::SceneGraph::Resource;
namespace SG = ::Varn::Kiva::Engine::Dw::SceneGraph;
namespace Mem = ::Varn::Kiva::Engine::Memory;

// The table the application passes.
const ISO::DrawLayerEntry kModel{"MODEL", 0, 0, {}, 0, {}, 1};
// Going by the checks below, a row's third value is its group index and the value after the first
// braces turns frustum culling off: 1 here gives cullByFrustum 0, while the 0 of EFF gives 1. The
// last value is the mask that UpdateLayers matches, so the 8 shared by MENU, FIXEDMENU and
// COMPOSITE makes one pass enable those three together.
const ISO::DrawLayerEntry kFilter{"FILTER", 1, 1, {}, 1, {}, 2};
const ISO::DrawLayerEntry kEff{"EFF", 2, 0, {}, 0, {}, 1};
const ISO::DrawLayerEntry kMenu{"MENU", 3, 3, {}, 1, {}, 8};
const ISO::DrawLayerEntry kFixedMenu{"FIXEDMENU", 4, 3, {}, 1, {}, 8};
const ISO::DrawLayerEntry kComposite{"COMPOSITE", 5, 3, {}, 1, {}, 8};
const ISO::DrawLayerEntry kBg{"BG", 6, 0, {}, 0, {}, 1};
const ISO::DrawLayerEntry k3dMenu{"3DMENU", 7, 2, {}, 0, {}, 4};
const ISO::DrawLayerEntry kInsertion{"INSERTION", 8, 0, {}, 0, {}, 1};
// A layer's index is its position here, and the second value of the row repeats it. Keep the two
// in step when a row is added or moved: BG is in slot 6 and FindLayer("BG") must answer 6.
const ISO::DrawLayerEntry* const kLayers[] = {&kModel, &kFilter, &kEff, &kMenu, &kFixedMenu,
                                              &kComposite, &kBg, &k3dMenu, &kInsertion};
// Two group objects fill four slots. A pointer comparison therefore tells kGroupA from kGroupB,
// but not slot 1 from slot 3.
const ISO::DrawLayerGroupEntry kGroupA{9, 8, 3}, kGroupB{4, 4, 0};
const ISO::DrawLayerGroupEntry* const kGroups[] = {&kGroupA, &kGroupB, &kGroupA, &kGroupB};
// The leading 9 and 4 are the lengths of the two arrays and must change with them. The last
// pointer is the row GetDefaultLayer answers with.
const ISO::DrawLayerTable kTable{9, 4, kLayers, kGroups, &kModel};

class DrawLayerManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        drawManager_ = new (Mem::MakeTag("Test")) RD::DrawManager();
        layers_.Setup(&kTable, drawManager_);
    }
    // The draw manager goes here, before the fixture's own members are destroyed, so layers_
    // briefly outlives it and must not be used for drawing after this point.
    void TearDown() override { delete drawManager_; }
    RD::DrawManager* drawManager_ = nullptr;
    SO::DrawLayer::DrawLayerManager layers_;
};

TEST_F(DrawLayerManagerTest, SetupAddsTheGroupsAndLayersInTableOrder) {
    ASSERT_EQ(4u, drawManager_->queue.sets.size());
    ASSERT_EQ(9, drawManager_->LayerCount());
    const char* const names[] = {"MODEL", "FILTER", "EFF", "MENU", "FIXEDMENU", "COMPOSITE", "BG", "3DMENU", "INSERTION"};
    const int groups[] = {0, 1, 0, 3, 3, 3, 0, 2, 0};
    // This is the inverse of the no-cull value in the rows: FILTER and the three menu layers hold
    // 1 there and so expect 0 here.
    const int culled[] = {1, 0, 1, 0, 0, 0, 1, 1, 1};
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(names[i], drawManager_->Layer(i)->name);
        EXPECT_EQ(groups[i], drawManager_->Layer(i)->bucketSetIndex) << names[i];
        EXPECT_EQ(culled[i], drawManager_->Layer(i)->cullByFrustum) << names[i];
    }
    EXPECT_EQ(&kModel, layers_.GetDefaultLayer());
    EXPECT_EQ(9, layers_.GetLayerCount());
    EXPECT_EQ(6, layers_.FindLayer("BG"));
    EXPECT_EQ(-1, layers_.FindLayer("X"));
}

TEST_F(DrawLayerManagerTest, PassesEnableTheirLayersAndTheMaskSwitchesLayersOff) {
    // A junk start value shows that UpdateLayers overwrites the output instead of adding bits to
    // it. Mask 8 matches layers 3 to 5, which are in group 3, so the result is exactly 1 << 3.
    std::uint32_t groups = 0xDEAD;
    layers_.UpdateLayers(8, &groups);
    EXPECT_EQ(1u << 3, groups);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(i >= 3 && i <= 5, drawManager_->Layer(i)->enabled != 0) << i;

    // The switch is separate from the pass mask and takes effect at the next UpdateLayers: mask 8
    // still matches layer 4, yet the layer stays off while its neighbour 3 is turned on.
    layers_.SetLayerEnabled(4, false);
    EXPECT_FALSE(layers_.IsLayerEnabled(4));
    EXPECT_FALSE(layers_.IsLayerEnabled(36));  // bit 4 again
    layers_.UpdateLayers(8, &groups);
    EXPECT_EQ(0, drawManager_->Layer(4)->enabled);
    EXPECT_EQ(1, drawManager_->Layer(3)->enabled);

    // Mask 1 selects layers 0, 2, 6 and 8 in group 0, and mask 4 selects layer 7 in group 2, so
    // bits 0 and 2 are set.
    layers_.UpdateLayers(1 | 4, &groups);
    EXPECT_EQ((1u << 0) | (1u << 2), groups);
    EXPECT_EQ(0, layers_.UpdateLayers(0, &groups));  // nothing drawn
    EXPECT_EQ(0u, groups);
}

TEST_F(DrawLayerManagerTest, LayerAndGroupReadsStayInsideTheTable) {
    EXPECT_EQ(&kBg, layers_.GetLayer(6));
    EXPECT_EQ(&kGroupB, layers_.GetLayerGroup(1));
    // The argument is a layer index, not a group index. Layer 4 has group byte 3, and slot 3 of
    // kGroups holds kGroupB.
    EXPECT_EQ(&kGroupB, layers_.GetLayerGroup(4));  // FIXEDMENU is in group 3
    EXPECT_EQ(nullptr, layers_.GetLayer(9));
    EXPECT_EQ(nullptr, layers_.GetLayer(255));
    EXPECT_EQ(nullptr, layers_.GetLayer(-1));
    EXPECT_EQ(nullptr, layers_.GetLayerGroup(200));

    // A layer whose group byte is past the groups has no group.
    const ISO::DrawLayerEntry odd{"ODD", 0, 7, {}, 0, {}, 1};
    const ISO::DrawLayerEntry* const oddLayers[] = {&odd};
    // The table declares four groups while its row asks for group 7, so the group lookup has to
    // check the byte against the count before it indexes kGroups.
    const ISO::DrawLayerTable oddTable{1, 4, oddLayers, kGroups, &odd};
    SO::DrawLayer::DrawLayerManager other;
    EXPECT_EQ(nullptr, other.GetLayer(0));  // before set-up
    // This adds to the draw manager that the fixture's set-up already filled. GetLayer(0) still
    // answers with the odd row, because it reads the manager's own table and not the draw
    // manager's layers.
    other.Setup(&oddTable, drawManager_);
    EXPECT_EQ(&odd, other.GetLayer(0));
    EXPECT_EQ(nullptr, other.GetLayerGroup(0));
}

TEST(RSGAdapter, TheActorFirstThenTheGraphAndAFoundNameBecomesTheActorsFrontReference) {
    {
        SO::ResourceSceneGraph graph;
        SO::ActorContainer actors(nullptr);
        // Without a world the actor's reference resource has no graph of its own.
        auto* actor = static_cast<SO::Actor*>(actors.CreateActor("a", 1));
        actor->SetUpParts();
        R::ResourceNode* pack = graph.AddNode("pack", nullptr, 0, nullptr);
        R::ResourceNode* tex = graph.AddNode("tex", nullptr, 0, pack);
        R::ResourceNode* older = graph.AddNode("older", nullptr, 0, nullptr);
        // The older reference starts in slot 0, so the test can see the resolved node being put in
        // front of it: tex takes slot 0 and older moves to slot 1.
        actor->AddReference(older, 0);

        SO::RSGAdapter adapter(actor, &graph);
        // An empty package name leaves the search open to the whole graph, which is how tex is
        // found although it hangs under pack.
        const FixedName none{};
        EXPECT_EQ(tex, adapter.Resolve(FixedName::fromText("tex"), 0, none, 0));
        EXPECT_EQ(tex, actor->GetReference(0));
        EXPECT_EQ(older, actor->GetReference(1));
        // The next lookup is answered by the actor: no second reference is added.
        EXPECT_EQ(tex, adapter.Resolve(FixedName::fromText("tex"), 0, none, 0));
        EXPECT_EQ(2, actor->GetReferenceCount());
        // A package the graph does not know (the base's FindNode answers nothing) finds nothing.
        EXPECT_EQ(nullptr, adapter.Resolve(FixedName::fromText("other"), 0, FixedName::fromText("pack"), 0));
        EXPECT_EQ(nullptr, adapter.Resolve(FixedName::fromText("nothing"), 0, none, 0));
        EXPECT_EQ(2, actor->GetReferenceCount());
        // The actor holds references to nodes of the graph, so it is destroyed while both the
        // graph and its container still exist. The factory set goes after the scope has closed.
        actors.DestroyActor(actor);
    }
    R::DestroyResourceFactorySet();
}

}  // namespace
