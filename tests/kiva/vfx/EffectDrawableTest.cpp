// Effect drawables and their draw tag: the unit list by priority, the sort key, visibility and
// bounds, the queue and finish protocol, culling registration and the tag's sort and draw.
#include "LogCapture.h"
#include "UnitRecordBuilder.h"
#include "UnitTreeFixture.h"

#include <Kiva/Engine/Dw/Renderer/DrawManager.h>
#include <Kiva/Engine/Dw/Renderer/DrawTagQueue.h>
#include <Kiva/Engine/Vfx/Kax/Control/ControlNode.h>
#include <Kiva/Engine/Vfx/Kax/Draw/EffectDrawable.h>
#include <Kiva/Engine/Vfx/Kax/Node/EffectDrawTag.h>
#include <Kiva/Engine/Vfx/Kax/Node/KaxDrawableObject.h>

#include <Kiva/Engine/Vfx/VfxResourceModel/Shader/ShaderEnvironment.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <cstring>
#include <memory>
#include <vector>

namespace {

namespace Draw = ::Varn::Kiva::Engine::Vfx::Kax::Draw;
namespace KaxNode = ::Varn::Kiva::Engine::Vfx::Kax::Node;
namespace Math = ::Varn::Kiva::Engine::Math;
namespace R = ::Varn::Kiva::Engine::Dw::Renderer;
namespace IVfx = ::Varn::Kiva::Engine::Vfx::IVfxObject;
using vfxtest::Unit::UnitNode;
using vfxtest::UnitTree;

// The draw handlers are lambdas without captures, so the count has to live outside the fixtures.
// Both fixtures zero it before they build a tree, which lets a test compare it with an absolute
// number.
int gDraws = 0;

// Three root units of one control each, whose module counts its draws.
class Drawables : public ::testing::Test {
protected:
    void SetUp() override {
        gDraws = 0;
        tree.module.handlers.draw = [](void*, void*) { ++gDraws; };
        const auto c = static_cast<std::uint16_t>(tree.AddControl(&tree.module));
        tree.AddUnit({.controls = {c}});
        tree.AddInstance({});
        ASSERT_TRUE(tree.Build());
        // Root() is called three times and must give a separate unit each time. The fixture owns
        // all three and frees them in TearDown.
        for (UnitNode*& u : units) {
            u = tree.Root();
            ASSERT_NE(u, nullptr);
        }
    }
    void TearDown() override {
        // The draw state is shared between tests and keeps a pointer to the current render-state
        // entry. That entry can lie in a table on the finished test's stack, so the state is reset
        // before the next test runs.
        KaxNode::GetEffectDrawState() = {};
        for (UnitNode* u : units) UnitTree::Free(u);
    }
    // Returns a raw pointer that the caller gives up through ReleaseDrawable, after taking its
    // units out again. The layer is fixed at 5. With the defaults, class 0 and order 7, the first
    // key word comes out as 0x00CC0007, because class 0 doesn't show its layer.
    Draw::EffectDrawableObject* Make(std::uint8_t sortClass = 0, std::uint16_t order = 7) {
        return new (::Varn::Kiva::Engine::Memory::MakeTag("Test"))
            Draw::EffectDrawableObject(&tree.effect, &settings, sortClass, 5, order);
    }
    UnitTree tree;
    UnitNode* units[3] = {};
    // Byte 0 (9) ends up as the second sort-key word, byte 1 (2) as the culling layer and byte 2
    // (0) as the render-state entry. Byte 3 is 0, so units are not screen-space. Tests that change
    // a byte do so before calling Make.
    IVfx::DrawSettings settings{{9, 2, 0, 0, 1, 0, 0}};
};

TEST(EffectSortKeyTest, ClassesZeroAndOneShareTheLayerMark) {
    // The first word packs class, layer and order from the top: 8, 8 and 16 bits. Class 3, layer
    // 0x12 and order 0x3456 give 0x03123456. For classes 0 and 1 the layer byte is replaced by
    // 0xCC, so layer 9 leaves no trace in 0x01CC0007.
    const struct {
        std::uint8_t sortClass, layer;
        std::uint16_t order;
        std::uint32_t word;
    } cases[] = {{0, 5, 7, 0x00CC0007}, {1, 9, 7, 0x01CC0007}, {2, 5, 7, 0x02050007}, {3, 0x12, 0x3456, 0x03123456}};
    for (const auto& c : cases) {
        const Draw::EffectSortKey key = Draw::MakeEffectSortKey(c.sortClass, c.layer, c.order, 4);
        EXPECT_EQ(key.words[0], c.word) << int(c.sortClass);
        EXPECT_EQ(key.words[1], 4u);
    }
}

TEST(EffectSortKeyDeathTest, ReservedValuesStop) {
    // A class 2 key with layer 0xCC would carry the same layer byte as the mark of classes 0 and
    // 1, so the value is refused instead of packed.
    EXPECT_DEATH(Draw::MakeEffectSortKey(2, 0xCC, 1, 0), "layer 0xCC");
    EXPECT_DEATH(Draw::MakeEffectSortKey(3, 1, 0xCCCC, 0), "order 0xCCCC");
    EXPECT_DEATH(Draw::MakeEffectSortKey(4, 1, 1, 0), "sort class");
}

TEST_F(Drawables, UnitsListByPriorityAndRefreshTheirFlags) {
    Draw::EffectDrawableObject* d = Make();
    // Set before the unit is added, so that AddUnit finds it when it refreshes the drawable's
    // flags. This is the only unit made translucent here.
    units[1]->SetFlags(0x1000);  // translucent
    // The second argument is the priority, and the list runs from low to high whatever the order
    // of the calls: priorities 3, 1, 2 for units 0, 1, 2 list as units 1, 2, 0.
    d->AddUnit(units[0], 3);
    d->AddUnit(units[1], 1);
    d->AddUnit(units[2], 2);
    EXPECT_EQ(d->GetUnit(0), units[1]);
    EXPECT_EQ(d->GetUnit(1), units[2]);
    EXPECT_EQ(d->GetUnit(2), units[0]);
    EXPECT_EQ(d->GetUnitCount(), 3);
    EXPECT_TRUE(d->rendererFlags & Draw::RendererFlag::kTranslucent);
    EXPECT_TRUE(d->rendererFlags & Draw::RendererFlag::kTranslucentPass);
    EXPECT_FALSE(d->rendererFlags & Draw::RendererFlag::kSortClass);
    // The two units left are not translucent, so the bit must go. Removal has to work the flags
    // out again from the remaining units, not just keep what was once set.
    d->RemoveUnit(units[1]);
    EXPECT_FALSE(d->rendererFlags & Draw::RendererFlag::kTranslucent);
    EXPECT_EQ(d->GetSortKey().words[0], 0x00CC0007u);
    EXPECT_EQ(d->GetSortKey().words[1], 9u) << "draw-settings byte 0";
    // The list is emptied while the units are still alive; TearDown frees them only after the
    // drawable is gone.
    d->RemoveUnit(units[2]);
    d->RemoveUnit(units[0]);
    d->ReleaseDrawable();  // no culling node: gone at once
}

TEST_F(Drawables, RemovingFromAnEmptyListStops) {
    // A death test runs its block in a child process, so the drawable made inside never exists in
    // the parent and needs no release. The expected text is a regular expression, hence the
    // escaped dot.
    EXPECT_DEATH(
        {
            Draw::EffectDrawableObject* d = Make();
            d->RemoveUnit(units[0]);
        },
        "limit under\\.");
}

TEST_F(Drawables, VisibilityBoundsAndTheQueueAndFinishProtocol) {
    Draw::EffectDrawableObject* d = Make();
    d->AddUnit(units[0], 0);
    d->AddUnit(units[1], 0);
    units[0]->bounds.box.set(Math::Vector(0, 0, 0, 1), Math::Vector(1, 1, 1, 1));
    units[1]->bounds.box.set(Math::Vector(-1, -1, -1, 1), Math::Vector(0, 0, 0, 1));
    units[1]->bounds.matrix.setIdentity();
    // Row 3 holds the translation. Moved by 5 in y, this unit's box spans y 4 to 5 and x -1 to 0.
    // Joined with unit 0's box from 0 to 1, the drawable's bounds run from y 0 to 5, with -1 as
    // the lowest x.
    units[1]->bounds.matrix[3] = Math::Vector(0, 5, 0, 1);
    tree.effect.invisibility[1] = 0;  // shown
    d->UpdateDrawable();
    EXPECT_TRUE(d->IsVisible());
    EXPECT_TRUE(d->rendererFlags & Draw::RendererFlag::kVisible);
    EXPECT_EQ(d->bounds.min.y, 0.0f);
    EXPECT_EQ(d->bounds.max.y, 5.0f);
    EXPECT_EQ(d->bounds.min.x, -1.0f);
    const Math::Aabb culled = d->WorldBox();
    EXPECT_EQ(culled.max.y, 5.0f) << "the renderer's box trees see the bounds";
    EXPECT_EQ(culled.min.x, -1.0f);
    EXPECT_TRUE(d->flags & R::CullingObject::kMoved);

    R::DrawTagQueue queue;
    queue.AddBucketSet(1, 1, 2);
    // QueueDraw is called directly here, so the target set must be chosen by hand. The tests that
    // go through GatherAndEnqueue don't set it.
    queue.currentSet = queue.sets[0];
    Math::Matrix44 view;
    view.setIdentity();
    d->QueueDraw(&queue, view);
    EXPECT_TRUE(d->drawableFlags & Draw::BaseDrawableObject::kQueued);
    // A control whose draw data the renderer still uses keeps the frame open.
    auto* header = static_cast<vfxtest::Control::WorkHeader*>(units[0]->GetControlNode(0)->GetWork());
    // Set by hand to stand for draw data still in use. While one control of one unit has this bit,
    // the whole drawable counts as pending and FinishFrame refuses.
    header->flags |= 0x2;
    EXPECT_TRUE(d->IsDrawPending());
    EXPECT_FALSE(d->FinishFrame());
    queue.Render();  // draws the tag: the unit's control draws and releases its data
    // The drawable queues one tag for both units, and each unit has one control, so one pass makes
    // two draws.
    EXPECT_EQ(gDraws, 2);
    EXPECT_EQ(header->flags & 0x2, 0);
    EXPECT_FALSE(d->IsDrawPending());
    EXPECT_FALSE(d->drawableFlags & Draw::BaseDrawableObject::kQueued) << "cleared when nothing is pending";
    // A refused FinishFrame is not final: the same call succeeds once the draw has cleared the
    // control's bit.
    EXPECT_TRUE(d->FinishFrame());
    EXPECT_TRUE(d->drawableFlags & Draw::BaseDrawableObject::kFinished);
    EXPECT_TRUE(units[0]->GetFlags() & 0x8) << "drawn";
    d->RemoveUnit(units[0]);
    d->RemoveUnit(units[1]);
    d->ReleaseDrawable();
}

// The renderer's gather passes over a drawable its clip step found invisible.
TEST_F(Drawables, TheRenderersGatherSkipsADrawableItsClipStepHid) {
    Draw::EffectDrawableObject* d = Make();
    d->AddUnit(units[0], 0);
    R::DrawTagQueue queue;
    queue.AddBucketSet(1, 1, 2);
    // The list is filled by hand in place of a draw layer, so the drawable needs no culling
    // registration.
    std::vector<R::CullingObject*> listed = {d};
    tree.effect.invisibility[1] = vfxtest::Kax::kInvisibleHidden;
    d->ClipHook();
    queue.GatherAndEnqueue(listed, 0);
    EXPECT_FALSE(d->drawableFlags & Draw::BaseDrawableObject::kQueued);
    tree.effect.invisibility[1] = 0;
    // The clip step must run again after the effect's visibility changes, because the gather goes
    // by what the last clip step found.
    d->ClipHook();
    queue.GatherAndEnqueue(listed, 0);
    EXPECT_TRUE(d->drawableFlags & Draw::BaseDrawableObject::kQueued);
    d->RemoveUnit(units[0]);
    d->ReleaseDrawable();
}

TEST_F(Drawables, AHiddenEffectsTagDrawsNothing) {
    Draw::EffectDrawableObject* d = Make();
    d->AddUnit(units[0], 0);
    tree.effect.invisibility[1] = vfxtest::Kax::kInvisibleHidden;
    // Neither UpdateDrawable nor ClipHook runs in this test, so the tag itself has to look at the
    // effect's visibility at the moment it draws. A tag queued before its effect was hidden
    // therefore draws nothing.
    d->GetDrawTag().DrawTagged();
    EXPECT_EQ(gDraws, 0);
    EXPECT_EQ(d->GetDrawTag().lastDrawnUnits, 0);
    tree.effect.invisibility[1] = 0;
    d->GetDrawTag().DrawTagged();
    EXPECT_EQ(gDraws, 1);
    d->RemoveUnit(units[0]);
    d->ReleaseDrawable();
}

TEST_F(Drawables, FixedOrderTagsSortAtTheLargestDepth) {
    // Class 3 is the fixed-order class: the order, 42, becomes the tag's sort key, and the depth
    // is the largest finite float whatever the view is.
    Draw::EffectDrawableObject* fixed = Make(3, 42);
    Math::Matrix44 view;
    view.setIdentity();
    fixed->GetDrawTag().UpdateSortKey(view);
    EXPECT_EQ(fixed->GetDrawTag().depth, 3.4028235e38f);
    EXPECT_EQ(fixed->GetDrawTag().sortKey, 42);
    EXPECT_EQ(fixed->GetDrawTag().layer, 5);
    EXPECT_EQ(fixed->GetDrawTag().kind, R::DrawTag::kTranslucent);
    Draw::EffectDrawableObject* sorted = Make(1);
    // For a class sorted by depth the key is -1 and the depth comes from the view. The drawable
    // has no units, so the view's z translation of -4 is the whole depth.
    view[3] = Math::Vector(0, 0, -4, 1);
    sorted->GetDrawTag().UpdateSortKey(view);
    EXPECT_EQ(sorted->GetDrawTag().sortKey, -1);
    EXPECT_FLOAT_EQ(sorted->GetDrawTag().depth, -4.0f);
    fixed->ReleaseDrawable();
    sorted->ReleaseDrawable();
}

TEST_F(Drawables, CullingRegistrationHoldsTheNodeUntilRelease) {
    Draw::EffectDrawableObject* d = Make();
    // This test makes no draw manager, yet registration still sets the listed bit, takes the layer
    // index and holds one reference.
    d->RegisterCulling();
    EXPECT_TRUE(d->GetState() & Draw::EffectDrawableObject::kCullingListed);
    EXPECT_EQ(d->layerIndex, 2) << "draw-settings byte 1";
    EXPECT_EQ(d->GetRefCount(), 1u);
    // Clears only the listed state; the registration's reference stays until ReleaseDrawable.
    d->SetCullingListed(false);
    EXPECT_FALSE(d->GetState() & Draw::EffectDrawableObject::kCullingListed);
    d->ReleaseDrawable();  // drops the last reference
}

// With the world's draw manager the registered drawable sits in the draw layer of its culling
// index; the renderer's gather enqueues its tag and the queue's render draws the units.
TEST_F(Drawables, ARegisteredDrawableJoinsTheRenderersLayerAndIsDrawnByItsPass) {
    R::DrawManager manager;
    const std::int32_t set = manager.AddBucketSet(1, 1, 2);
    // Layers are numbered in the order they are added, so two fillers are needed for "effects" to
    // get index 2, the value of draw-settings byte 1.
    for (const char* name : {"a", "b", "effects"}) manager.AddDrawLayer(name, set);
    Draw::EffectDrawableObject* d = Make();
    d->AddUnit(units[0], 0);
    // The manager isn't passed in, so it has to exist before this call. It must also outlive the
    // release below, which takes the drawable out of its layer.
    d->RegisterCulling();
    ASSERT_EQ(manager.Layer(2)->objects.size(), 1u) << "draw-settings byte 1 picks the layer";
    EXPECT_EQ(manager.Layer(2)->objects[0].Get(), d);
    tree.effect.invisibility[1] = 0;
    d->ClipHook();
    EXPECT_TRUE(d->IsVisible());
    R::DrawTagQueue queue;
    queue.AddBucketSet(1, 1, 2);
    std::vector<R::CullingObject*> listed = {d};
    queue.GatherAndEnqueue(listed, 0);
    EXPECT_TRUE(d->drawableFlags & Draw::BaseDrawableObject::kQueued);
    queue.Render();
    EXPECT_EQ(gDraws, 1);
    d->RemoveUnit(units[0]);
    d->ReleaseDrawable();
    EXPECT_TRUE(manager.Layer(2)->objects.empty()) << "released: out of the layer";
}

TEST_F(Drawables, ASecondCullingRegistrationStops) {
    EXPECT_DEATH(
        {
            Draw::EffectDrawableObject* d = Make();
            d->RegisterCulling();
            d->RegisterCulling();
        },
        "culling registered twice");
}

// Counts log lines that contain the text, not occurrences: a line holding it twice counts once.
// The two ends of the range come from separate calls, so Lines() must return the same container
// each time.
std::size_t CountLines(const std::string& part) {
    return std::size_t(std::count_if(vfxtest::LogCapture::Lines().begin(), vfxtest::LogCapture::Lines().end(),
                                      [&](const vfxtest::LoggedLine& l) { return l.text.find(part) != std::string::npos; }));
}

// Draw-settings byte 2 picks the render-state entry; byte 5 the shared render flag.
TEST_F(Drawables, DrawUnitTakesTheRenderStateEntryAndTheRenderFlag) {
    std::uint8_t table[3 * 28] = {};
    // Entries are 28 bytes long. Only the first byte of each is marked, 0xA0 to 0xA2, which is
    // enough to tell which entry became current.
    for (int i = 0; i < 3; ++i) table[i * 28] = std::uint8_t(0xA0 + i);
    tree.effect.SetRenderStateTable(table, 3);
    KaxNode::EffectDrawState& state = KaxNode::GetEffectDrawState();
    // Byte 5 works inverted: 0 sets the no-depth-test flag and 1 clears it. The expected values
    // alternate, so a draw that left the shared flag alone would fail in the next case.
    const struct {
        std::uint8_t entry, renderFlag;
        std::uint8_t first;
        bool flag;
    } cases[] = {{2, 0, 0xA2, true}, {0, 1, 0xA0, false}, {1, 0, 0xA1, true}};
    for (const auto& c : cases) {
        IVfx::DrawSettings s{{0, 0, c.entry, 0, 1, c.renderFlag, 0}};
        std::uint8_t reported = 0;
        KaxNode::DrawUnit(nullptr, units[0], &s, nullptr, &reported);
        ASSERT_NE(state.renderState, nullptr);
        EXPECT_EQ(state.renderState[0], c.first) << int(c.entry);
        EXPECT_EQ((::Varn::Kiva::Engine::Vfx::VfxResourceModel::EffectDrawFlags() &
                   ::Varn::Kiva::Engine::Vfx::VfxResourceModel::kDrawFlagNoDepthTest) != 0,
                  c.flag)
            << int(c.entry);
        EXPECT_EQ(reported, 0);
    }
    EXPECT_EQ(gDraws, 3);
    // The effect refers to the caller's table without copying it, so it is detached before the
    // array goes out of scope.
    tree.effect.SetRenderStateTable(nullptr, 0);
}

// An entry past the table (a value of the effect data) keeps the previous state and draws
// the controls, with one report per drawable.
TEST_F(Drawables, ARenderStateEntryPastTheTableKeepsThePreviousStateAndReportsOnce) {
    std::uint8_t table[2 * 28] = {};
    table[28] = 0xB1;
    tree.effect.SetRenderStateTable(table, 2);
    IVfx::DrawSettings good{{0, 0, 1, 0, 1, 0, 0}};
    // Makes entry 1 the current state, so there is a known previous state to keep. It also counts
    // as the first of the three draws expected below.
    KaxNode::DrawUnit(nullptr, units[0], &good, nullptr, nullptr);
    settings.bytes[2] = 2;  // one past the end
    Draw::EffectDrawableObject* d = Make();
    d->AddUnit(units[0], 0);
    tree.effect.invisibility[1] = 0;
    vfxtest::LogCapture log;
    d->GetDrawTag().DrawTagged();
    // The second draw meets the same bad entry but adds no line, since the drawable remembers that
    // it has reported.
    d->GetDrawTag().DrawTagged();
    EXPECT_EQ(gDraws, 3) << "the unit's controls still draw";
    EXPECT_EQ(KaxNode::GetEffectDrawState().renderState, table + 28) << "the previous entry stays current";
    EXPECT_EQ(CountLines("render-state entry 2 outside the table of 2"), 1u);
    Draw::EffectDrawableObject* other = Make();
    other->AddUnit(units[1], 0);
    other->GetDrawTag().DrawTagged();
    EXPECT_EQ(CountLines("render-state entry 2 outside the table of 2"), 2u) << "once per drawable";
    d->RemoveUnit(units[0]);
    other->RemoveUnit(units[1]);
    d->ReleaseDrawable();
    other->ReleaseDrawable();
    tree.effect.SetRenderStateTable(nullptr, 0);
}

TEST_F(Drawables, AScreenSpaceUnitWithoutA2DCameraIsSkippedWithOneReport) {
    settings.bytes[3] = 1;
    Draw::EffectDrawableObject* d = Make();
    d->AddUnit(units[0], 0);
    // The effect must be shown, or the tag would draw nothing for that reason alone and the zero
    // count would prove nothing about the camera.
    tree.effect.invisibility[1] = 0;
    vfxtest::LogCapture log;
    d->GetDrawTag().DrawTagged();
    d->GetDrawTag().DrawTagged();
    EXPECT_EQ(gDraws, 0);
    EXPECT_EQ(CountLines("screen-space unit without a 2-D camera"), 1u);
    d->RemoveUnit(units[0]);
    d->ReleaseDrawable();
}

// One unit drawn by a drawable of its own, from an instance of the case's ordering and draw
// settings.
struct KaxCase {
    std::uint8_t ordering;
    std::uint8_t settings[7];
};

class KaxDrawables : public ::testing::Test {
protected:
    // Called by the test, not by SetUp, because the instance differs from case to case. Replacing
    // the tree destroys the old one, so an earlier drawable and unit must be gone by then.
    void Build(const KaxCase& c) {
        gDraws = 0;
        tree = std::make_unique<UnitTree>();
        tree->module.handlers.draw = [](void*, void*) { ++gDraws; };
        const auto control = static_cast<std::uint16_t>(tree->AddControl(&tree->module));
        tree->AddUnit({.controls = {control}});
        vfxtest::InstanceFields f{.orderingType = c.ordering, .order = 7, .layer = 6};
        std::memcpy(f.drawSettings, c.settings, 7);
        tree->AddInstance(f);
        ASSERT_TRUE(tree->Build());
        unit = tree->Root();
        ASSERT_NE(unit, nullptr);
        drawable = new (::Varn::Kiva::Engine::Memory::MakeTag("Test")) KaxNode::KaxDrawableObject(unit);
    }
    void TearDown() override {
        // The drawable refers to the unit it was made from, so it goes first.
        delete drawable;
        if (unit) UnitTree::Free(unit);
        KaxNode::GetEffectDrawState() = {};
    }
    std::unique_ptr<UnitTree> tree;
    UnitNode* unit = nullptr;
    KaxNode::KaxDrawableObject* drawable = nullptr;
};

TEST_F(KaxDrawables, TheSortKeyFollowsTheFirstRuleThatHolds) {
    // Ordering 3 wins even with byte 6 set, and byte 6 is tested before byte 4. Under the view,
    // the position's z of -4 and the view's -2 give -6. The screen-space case leaves the view out
    // and stays at -4.
    const struct {
        KaxCase in;
        std::int32_t order;
        float depth;
    } cases[] = {
        {{3, {0, 0, 0, 0, 1, 0, 1}}, 7, 3.4028235e38f},   // fixed order first
        {{2, {0, 0, 0, 0, 0, 0, 1}}, -1, -6.0f},          // byte 6: under the view
        {{2, {0, 0, 0, 0, 0, 0, 0}}, 7, 3.4028235e38f},   // byte 4 clear: fixed order
        {{2, {0, 0, 0, 1, 1, 0, 0}}, -1, -4.0f},          // screen space: z plus the 2-D position
        {{2, {0, 0, 0, 0, 1, 0, 0}}, -1, -6.0f},          // otherwise under the view
    };
    Math::Matrix44 view;
    view.setIdentity();
    view[3] = Math::Vector(0, 0, -2, 1);
    for (const auto& c : cases) {
        Build(c.in);
        // Written directly, so the case needs no bounds; UpdateDrawable would work it out from the
        // unit.
        drawable->sortPosition = Math::Vector(0, 0, -4, 1);
        drawable->GetDrawTag().UpdateSortKey(view);
        EXPECT_EQ(drawable->GetDrawTag().sortKey, c.order) << int(c.in.ordering);
        EXPECT_EQ(drawable->GetDrawTag().depth, c.depth) << int(c.in.ordering);
        EXPECT_EQ(drawable->GetDrawTag().layer, 6);
        TearDown();
        // TearDown also runs after the test body, so the pointers are cleared to keep the last
        // case from being freed twice.
        drawable = nullptr, unit = nullptr;
    }
}

TEST_F(KaxDrawables, TheUnitsBoundsVisibilityAndTheDrawOfItsTag) {
    Build({2, {0, 0, 0, 0, 1, 0, 0}});
    tree->effect.invisibility[1] = vfxtest::Kax::kInvisibleHidden;
    drawable->UpdateDrawable();
    EXPECT_FALSE(drawable->IsVisible()) << "a hidden effect";
    EXPECT_FALSE(drawable->rendererFlags & Draw::RendererFlag::kVisible);
    tree->effect.invisibility[1] = 0;
    ASSERT_TRUE(unit->GetFlags() & 0x800) << "a new unit is to be drawn";
    unit->bounds.box.set(Math::Vector(0, 0, 0, 1), Math::Vector(2, 2, 2, 1));
    unit->bounds.matrix.setIdentity();
    // The box from 0 to 2 moves by 1 to x 1 to 3. Its centre is 2 while the translation is 1, so
    // the two sort positions checked below can't be mistaken for each other.
    unit->bounds.matrix[3] = Math::Vector(1, 0, 0, 1);
    drawable->UpdateDrawable();
    EXPECT_TRUE(drawable->IsVisible());
    EXPECT_EQ(drawable->bounds.min.x, 1.0f);
    EXPECT_EQ(drawable->bounds.max.x, 3.0f);
    EXPECT_EQ(drawable->sortPosition.x, 2.0f) << "the box's centre (byte 4 without byte 3)";
    EXPECT_EQ(drawable->GetSortPosition().x, 1.0f) << "the unit's matrix translation";
    EXPECT_EQ(drawable->WorldBox().max.x, 3.0f) << "the renderer's box trees see the unit's world box";
    EXPECT_EQ(drawable->WorldBox().min.x, 1.0f);

    R::DrawTagQueue queue;
    queue.AddBucketSet(1, 1, 2);
    queue.currentSet = queue.sets[0];
    Math::Matrix44 view;
    view.setIdentity();
    drawable->QueueDraw(&queue, view);
    auto* header = static_cast<vfxtest::Control::WorkHeader*>(unit->GetControlNode(0)->GetWork());
    header->flags |= 0x2;
    EXPECT_FALSE(drawable->FinishFrame());
    queue.Render();
    EXPECT_EQ(gDraws, 1);
    EXPECT_TRUE(drawable->FinishFrame());
    EXPECT_TRUE(unit->GetFlags() & 0x8) << "drawn";
}

TEST_F(KaxDrawables, TranslucentAndSortClassBitsComeFromTheUnitsFlags) {
    Build({2, {0, 0, 0, 0, 1, 0, 0}});
    EXPECT_FALSE(drawable->rendererFlags & Draw::RendererFlag::kTranslucent);
    EXPECT_FALSE(drawable->rendererFlags & Draw::RendererFlag::kSortClass);
    // The new value is passed in directly and the unit's own flags stay as they were. The later
    // call with false shows that a refresh can clear the bit as well as set it.
    drawable->RefreshTranslucent(true);
    drawable->RefreshSortClass(true);
    EXPECT_TRUE(drawable->rendererFlags & Draw::RendererFlag::kTranslucentPass);
    EXPECT_TRUE(drawable->rendererFlags & Draw::RendererFlag::kSortClass);
    EXPECT_TRUE(drawable->drawableFlags & Draw::BaseDrawableObject::kSortClassSet);
    drawable->RefreshSortClass(false);
    EXPECT_FALSE(drawable->rendererFlags & Draw::RendererFlag::kSortClass);
}

}  // namespace
