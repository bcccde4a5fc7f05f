// Effect drawables and their draw tag: the unit list by priority, the sort key, visibility and
// bounds, the queue and finish protocol, culling registration and the tag's sort and draw.
#include "UnitRecordBuilder.h"
#include "UnitTreeFixture.h"

#include <Kiva/Engine/Dw/Renderer/DrawTagQueue.h>
#include <Kiva/Engine/Vfx/Kax/Control/ControlNode.h>
#include <Kiva/Engine/Vfx/Kax/Draw/EffectDrawable.h>
#include <Kiva/Engine/Vfx/Kax/Node/EffectDrawTag.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

namespace Draw = ::Varn::Kiva::Engine::Vfx::Kax::Draw;
namespace KaxNode = ::Varn::Kiva::Engine::Vfx::Kax::Node;
namespace Math = ::Varn::Kiva::Engine::Math;
namespace R = ::Varn::Kiva::Engine::Dw::Renderer;
namespace IVfx = ::Varn::Kiva::Engine::Vfx::IVfxObject;
using vfxtest::Unit::UnitNode;
using vfxtest::UnitTree;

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
        for (UnitNode*& u : units) {
            u = tree.Root();
            ASSERT_NE(u, nullptr);
        }
    }
    void TearDown() override {
        for (UnitNode* u : units) UnitTree::Free(u);
    }
    Draw::EffectDrawableObject* Make(std::uint8_t sortClass = 0, std::uint16_t order = 7) {
        return new (::Varn::Kiva::Engine::Memory::MakeTag("Test"))
            Draw::EffectDrawableObject(&tree.effect, &settings, sortClass, 5, order);
    }
    UnitTree tree;
    UnitNode* units[3] = {};
    IVfx::DrawSettings settings{{9, 2, 0, 0, 1, 0, 0}};
};

TEST(EffectSortKeyTest, ClassesZeroAndOneShareTheLayerMark) {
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
    EXPECT_DEATH(Draw::MakeEffectSortKey(2, 0xCC, 1, 0), "layer 0xCC");
    EXPECT_DEATH(Draw::MakeEffectSortKey(3, 1, 0xCCCC, 0), "order 0xCCCC");
    EXPECT_DEATH(Draw::MakeEffectSortKey(4, 1, 1, 0), "sort class");
}

TEST_F(Drawables, UnitsListByPriorityAndRefreshTheirFlags) {
    Draw::EffectDrawableObject* d = Make();
    units[1]->SetFlags(0x1000);  // translucent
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
    d->RemoveUnit(units[1]);
    EXPECT_FALSE(d->rendererFlags & Draw::RendererFlag::kTranslucent);
    EXPECT_EQ(d->GetSortKey().words[0], 0x00CC0007u);
    EXPECT_EQ(d->GetSortKey().words[1], 9u) << "draw-settings byte 0";
    d->RemoveUnit(units[2]);
    d->RemoveUnit(units[0]);
    d->ReleaseDrawable();  // no culling node: gone at once
}

TEST_F(Drawables, RemovingFromAnEmptyListStops) {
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
    units[1]->bounds.matrix[3] = Math::Vector(0, 5, 0, 1);
    tree.effect.invisibility[1] = 0;  // shown
    d->UpdateDrawable();
    EXPECT_TRUE(d->IsVisible());
    EXPECT_TRUE(d->rendererFlags & Draw::RendererFlag::kVisible);
    EXPECT_EQ(d->bounds.min.y, 0.0f);
    EXPECT_EQ(d->bounds.max.y, 5.0f);
    EXPECT_EQ(d->bounds.min.x, -1.0f);

    R::DrawTagQueue queue;
    queue.AddBucketSet(1, 1, 2);
    queue.currentSet = queue.sets[0];
    Math::Matrix44 view;
    view.setIdentity();
    d->QueueDraw(&queue, view);
    EXPECT_TRUE(d->drawableFlags & Draw::BaseDrawableObject::kQueued);
    // A control whose draw data the renderer still uses keeps the frame open.
    auto* header = static_cast<vfxtest::Control::WorkHeader*>(units[0]->GetControlNode(0)->GetWork());
    header->flags |= 0x2;
    EXPECT_TRUE(d->IsDrawPending());
    EXPECT_FALSE(d->FinishFrame());
    queue.Render();  // draws the tag: the unit's control draws and releases its data
    EXPECT_EQ(gDraws, 2);
    EXPECT_EQ(header->flags & 0x2, 0);
    EXPECT_FALSE(d->IsDrawPending());
    EXPECT_FALSE(d->drawableFlags & Draw::BaseDrawableObject::kQueued) << "cleared when nothing is pending";
    EXPECT_TRUE(d->FinishFrame());
    EXPECT_TRUE(d->drawableFlags & Draw::BaseDrawableObject::kFinished);
    EXPECT_TRUE(units[0]->GetFlags() & 0x8) << "drawn";
    d->RemoveUnit(units[0]);
    d->RemoveUnit(units[1]);
    d->ReleaseDrawable();
}

TEST_F(Drawables, AHiddenEffectsTagDrawsNothing) {
    Draw::EffectDrawableObject* d = Make();
    d->AddUnit(units[0], 0);
    tree.effect.invisibility[1] = vfxtest::Kax::kInvisibleHidden;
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
    Draw::EffectDrawableObject* fixed = Make(3, 42);
    Math::Matrix44 view;
    view.setIdentity();
    fixed->GetDrawTag().UpdateSortKey(view);
    EXPECT_EQ(fixed->GetDrawTag().depth, 3.4028235e38f);
    EXPECT_EQ(fixed->GetDrawTag().sortKey, 42);
    EXPECT_EQ(fixed->GetDrawTag().layer, 5);
    EXPECT_EQ(fixed->GetDrawTag().kind, R::DrawTag::kTranslucent);
    Draw::EffectDrawableObject* sorted = Make(1);
    view[3] = Math::Vector(0, 0, -4, 1);
    sorted->GetDrawTag().UpdateSortKey(view);
    EXPECT_EQ(sorted->GetDrawTag().sortKey, -1);
    EXPECT_FLOAT_EQ(sorted->GetDrawTag().depth, -4.0f);
    fixed->ReleaseDrawable();
    sorted->ReleaseDrawable();
}

TEST_F(Drawables, CullingRegistrationHoldsTheNodeUntilRelease) {
    Draw::EffectDrawableObject* d = Make();
    d->RegisterCulling();
    EXPECT_TRUE(d->GetState() & Draw::EffectDrawableObject::kCullingListed);
    EXPECT_EQ(d->layerIndex, 2) << "draw-settings byte 1";
    EXPECT_EQ(d->GetRefCount(), 1u);
    d->SetCullingListed(false);
    EXPECT_FALSE(d->GetState() & Draw::EffectDrawableObject::kCullingListed);
    d->ReleaseDrawable();  // drops the last reference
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

}  // namespace
