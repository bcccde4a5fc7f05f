#include "UnitTreeFixture.h"

#include <Kiva/Engine/Vfx/Kax/Control/ControlModule.h>
#include <Kiva/Engine/Vfx/Kax/Effect/BaseUpdatableEffect.h>
#include <Kiva/Engine/Vfx/Kax/Unit/UnitNode.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

namespace Kax = Varn::Kiva::Engine::Vfx::Kax;
namespace Unit = Varn::Kiva::Engine::Vfx::Kax::Unit;
using vfxtest::UnitTree;

std::vector<Unit::UnitNode*> Listed(const Kax::BaseUpdatableEffect& effect, std::uint32_t index) {
    std::vector<Unit::UnitNode*> units;
    for (auto* tag = effect.GetUnitProcessList(index).Head(); tag; tag = tag->next) units.push_back(tag->owner);
    return units;
}

// Units of records 0 (root), 1 (children) and 2 (with the after-calc and draw-construct flags).
struct Family {
    Family() {
        after = tree.module;
        after.flags = Kax::Control::kModuleFlagSecondKindGraphs | Kax::Control::kModuleFlagDrawConstruct;
        tree.AddUnit({.controls = {static_cast<std::uint16_t>(tree.AddControl(&tree.plain))}});
        tree.AddUnit({.controls = {static_cast<std::uint16_t>(tree.AddControl(&tree.plain))}});
        tree.AddUnit({.controls = {static_cast<std::uint16_t>(tree.AddControl(&after))}});
        for (std::uint16_t u = 0; u < 3; ++u) tree.AddInstance({.unit = u});
        built = tree.Build();
    }
    Unit::UnitNode* Make(Unit::UnitNode* parent, std::uint32_t instance) {
        return Unit::UnitNode::CreateUnitNode_Static(&tree.effect, parent, &tree.effect.instances[instance], 0);
    }
    UnitTree tree;
    Kax::Control::ControlModule after;
    bool built = false;
};

TEST(UnitProcessTest, NewUnitsJoinTheirListsInTreeOrder) {
    Family f;
    ASSERT_TRUE(f.built);
    Unit::UnitNode* root = f.tree.Root();
    Unit::UnitNode* a = f.Make(root, 1);
    Unit::UnitNode* b = f.Make(root, 1);
    Unit::UnitNode* a1 = f.Make(a, 2);
    const auto& effect = f.tree.effect;
    // Right after the nearest listed ancestor: b goes before a (both after the root) and a1
    // after a; in list 1, where the root is not, a and b go to the end.
    EXPECT_EQ(Listed(effect, 0), (std::vector<Unit::UnitNode*>{root, b, a, a1}));
    EXPECT_EQ(Listed(effect, 1), (std::vector<Unit::UnitNode*>{a, a1, b}));
    EXPECT_EQ(Listed(effect, 7), (std::vector<Unit::UnitNode*>{a1}));  // the draw-construct flag
    EXPECT_TRUE(Listed(effect, 3).empty());
    UnitTree::Free(root);
    for (std::uint32_t i = 0; i < Kax::BaseUpdatableEffect::kUnitProcessLists; ++i)
        EXPECT_TRUE(Listed(effect, i).empty()) << i;
    EXPECT_EQ(effect.GetUnitCount(), 0);
}

TEST(UnitProcessTest, TheCalcPassKeepsParentsFirstAndHandsDependentsOn) {
    Family f;
    ASSERT_TRUE(f.built);
    auto& effect = f.tree.effect;
    Unit::UnitNode* root = f.tree.Root();
    Unit::UnitNode* a = f.Make(root, 1);
    Unit::UnitNode* a1 = f.Make(a, 2);
    Unit::UnitNode* a2 = f.Make(a, 1);
    Unit::UnitNode* b = f.Make(root, 1);
    effect.AddUnitProcess(3, a);
    effect.AddUnitProcess(3, a1);
    effect.AddUnitProcess(3, a2);
    effect.AddUnitProcess(3, b);
    // Children of the root go to the front; others right after their listed calc parent.
    EXPECT_EQ(Listed(effect, 3), (std::vector<Unit::UnitNode*>{b, a, a2, a1}));
    EXPECT_EQ(Listed(effect, 4), (std::vector<Unit::UnitNode*>{a1}));
    EXPECT_EQ(effect.GetCalcUnitCount(), 4);
    EXPECT_EQ(a->GetDependentCount(), 2);
    EXPECT_EQ(a1->GetCalcParent(), a);
    EXPECT_TRUE(a1->GetFlags() & Unit::UnitNode::kCalcParentNotRoot);
    EXPECT_TRUE(a1->GetFlags() & Unit::UnitNode::kTreeParentNotRoot);
    EXPECT_FALSE(a->GetFlags() & Unit::UnitNode::kCalcParentNotRoot);
    // a ends and moves to the new-and-ended list: its dependents now wait for the root.
    a->MarkEnded(true);
    EXPECT_EQ(Listed(effect, 3), (std::vector<Unit::UnitNode*>{b, a2, a1}));
    EXPECT_TRUE(a->processTags[1].IsListed());
    EXPECT_EQ(a1->GetCalcParent(), root);
    EXPECT_EQ(a2->GetCalcParent(), root);
    EXPECT_FALSE(a1->GetFlags() & Unit::UnitNode::kCalcParentNotRoot);
    EXPECT_EQ(root->GetDependentCount(), 3);
    EXPECT_EQ(a->GetDependentCount(), 0);
    EXPECT_EQ(effect.GetCalcUnitCount(), 3);
    EXPECT_TRUE(effect.state & Kax::kStateUnitEnded);
    // a1 leaves with its after-calc entry.
    effect.RemoveUnitProcess(3, a1);
    EXPECT_TRUE(Listed(effect, 4).empty());
    EXPECT_EQ(root->GetDependentCount(), 2);
    UnitTree::Free(root);
    EXPECT_EQ(effect.GetCalcUnitCount(), 0);
    EXPECT_TRUE(Listed(effect, 3).empty());
}

TEST(UnitProcessDeathTest, ListsTheEngineDoesNotFillAndARootInTheCalcPassStop) {
    Family f;
    ASSERT_TRUE(f.built);
    Unit::UnitNode* root = f.tree.Root();
    EXPECT_DEATH(f.tree.effect.AddUnitProcess(4, root), "error.");
    EXPECT_DEATH(f.tree.effect.AddUnitProcess(5, root), "error.");
    EXPECT_DEATH(f.tree.effect.AddUnitProcess(3, root), "add root");
    UnitTree::Free(root);
}

}  // namespace
