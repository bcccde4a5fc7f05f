/*
 * Builds small trees of unit nodes from fixture data and checks which effect lists, drawables,
 * bounds and lookups they end up with. A test first adds controls, then units that name those
 * controls by index, then instances that name units by index, and only then calls Build and
 * creates nodes from the instances. Nodes join the effect's linked lists as they are created, so
 * the order of the creation calls decides the expected list order. The effect subclasses replace
 * the drawable hooks with counters and marker addresses, so nothing has to be rendered. Call
 * records, the debug selection and the debug-draw record are shared between tests and are reset by
 * the code that uses them.
 */
#include "LogCapture.h"
#include "UnitTreeFixture.h"

#include <Kiva/Engine/Dw/Renderer/DrawTag.h>
#include <Kiva/Engine/Vfx/Kax/Control/ControlModule.h>
#include <Kiva/Engine/Vfx/Kax/Draw/DrawControllerItem.h>
#include <Kiva/Engine/Vfx/Kax/Effect/BaseUpdatableEffect.h>
#include <Kiva/Engine/Vfx/Kax/Node/KaxDrawableObject.h>
#include <Kiva/Engine/Vfx/Kax/Unit/UnitNode.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

namespace Kax = Varn::Kiva::Engine::Vfx::Kax;
namespace Unit = Varn::Kiva::Engine::Vfx::Kax::Unit;
using vfxtest::LogCapture;
using vfxtest::UnitTree;

// Follows the tags from the head and collects their owners, so the result keeps list order and a
// comparison checks both membership and position.
std::vector<Unit::UnitNode*> Listed(const Kax::BaseUpdatableEffect& effect, std::uint32_t index) {
    std::vector<Unit::UnitNode*> units;
    for (auto* tag = effect.GetUnitProcessList(index).Head(); tag; tag = tag->next) units.push_back(tag->owner);
    return units;
}

// Units of records 0 (root), 1 (children) and 2 (with the after-calc and draw-construct flags).
struct Family {
    // The result of Build is stored instead of asserted here because gtest's fatal assertions
    // cannot be used in a constructor; the tests assert built themselves.
    Family() {
        vfxtest::calls = vfxtest::Calls{};  // constructs answer true
        after = tree.module;
        after.flags = Kax::Control::kModuleFlagSecondKindGraphs | Kax::Control::kModuleFlagDrawConstruct;
        tree.AddUnit({.controls = {static_cast<std::uint16_t>(tree.AddControl(&tree.plain))}});
        tree.AddUnit({.controls = {static_cast<std::uint16_t>(tree.AddControl(&tree.plain))}});
        tree.AddUnit({.controls = {static_cast<std::uint16_t>(tree.AddControl(&after))}});
        // Instance u uses unit u, so the number given to Make also picks the record: 0 for the
        // root, 1 for a plain child, 2 for the child with the extra flags.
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
    // a and b come from the same instance, so only their creation order and their addresses tell
    // them apart.
    Unit::UnitNode* a = f.Make(root, 1);
    Unit::UnitNode* b = f.Make(root, 1);
    Unit::UnitNode* a1 = f.Make(a, 2);
    ASSERT_TRUE(a && b && a1);
    const auto& effect = f.tree.effect;
    // Right after the nearest listed ancestor: b goes before a (both after the root) and a1
    // after a; in list 1, where the root is not, a and b go to the end.
    EXPECT_EQ(Listed(effect, 0), (std::vector<Unit::UnitNode*>{root, b, a, a1}));
    // After a and b are appended the list is a, b; a1 then goes in right behind its parent a,
    // which gives a, a1, b.
    EXPECT_EQ(Listed(effect, 1), (std::vector<Unit::UnitNode*>{a, a1, b}));
    EXPECT_EQ(Listed(effect, 7), (std::vector<Unit::UnitNode*>{a1}));  // the draw-construct flag
    EXPECT_TRUE(Listed(effect, 3).empty());
    UnitTree::Free(root);
    // Freeing the root takes its descendants along, and their tags have to leave every list; a tag
    // left behind would point at a freed node.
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
    ASSERT_TRUE(a && a1 && a2 && b);
    // The list grows as a; then a, a1; then a, a2, a1, since a2 goes directly behind a; then b, a,
    // a2, a1, since b is a child of the root and goes to the front. A parent therefore still
    // precedes its dependents although later siblings come out earlier.
    effect.AddUnitProcess(3, a);
    effect.AddUnitProcess(3, a1);
    effect.AddUnitProcess(3, a2);
    effect.AddUnitProcess(3, b);
    // Children of the root go to the front; others right after their listed calc parent.
    EXPECT_EQ(Listed(effect, 3), (std::vector<Unit::UnitNode*>{b, a, a2, a1}));
    // Nothing added a1 to list 4 directly: joining list 3 enters it there as well because its
    // module has the after-calc flag. The count of 4 below covers the units in list 3 and not this
    // second entry.
    EXPECT_EQ(Listed(effect, 4), (std::vector<Unit::UnitNode*>{a1}));
    EXPECT_EQ(effect.GetCalcUnitCount(), 4);
    EXPECT_EQ(a->GetDependentCount(), 2);
    EXPECT_EQ(a1->GetCalcParent(), a);
    EXPECT_TRUE(a1->GetFlags() & Unit::UnitNode::kCalcParentNotRoot);
    EXPECT_TRUE(a1->GetFlags() & Unit::UnitNode::kTreeParentNotRoot);
    EXPECT_FALSE(a->GetFlags() & Unit::UnitNode::kCalcParentNotRoot);
    // a ends and moves to the new-and-ended list: its dependents now wait for the root.
    a->MarkEnded(true);
    // Taking a out leaves the others in their relative order, so a2 and a1 need no second
    // insertion.
    EXPECT_EQ(Listed(effect, 3), (std::vector<Unit::UnitNode*>{b, a2, a1}));
    // The tags of a node are indexed by list number, so a node can be in several lists at once,
    // with one tag for each.
    EXPECT_TRUE(a->processTags[1].IsListed());
    EXPECT_EQ(a1->GetCalcParent(), root);
    EXPECT_EQ(a2->GetCalcParent(), root);
    EXPECT_FALSE(a1->GetFlags() & Unit::UnitNode::kCalcParentNotRoot);
    // The three are b, which already depended on the root, plus a1 and a2, which were handed over
    // when a left.
    EXPECT_EQ(root->GetDependentCount(), 3);
    EXPECT_EQ(a->GetDependentCount(), 0);
    EXPECT_EQ(effect.GetCalcUnitCount(), 3);
    EXPECT_TRUE(effect.state & Kax::kStateUnitEnded);
    // a1 leaves with its after-calc entry.
    effect.RemoveUnitProcess(3, a1);
    // Removal from list 3 also clears the entry in list 4 and takes one dependent from the root, 3
    // to 2. Without that, the after-calc list would still name a unit that is no longer
    // calculated.
    EXPECT_TRUE(Listed(effect, 4).empty());
    EXPECT_EQ(root->GetDependentCount(), 2);
    UnitTree::Free(root);
    EXPECT_EQ(effect.GetCalcUnitCount(), 0);
    EXPECT_TRUE(Listed(effect, 3).empty());
}

// An effect whose drawable hooks answer as told and count their calls.
class DrawingEffect : public vfxtest::UnitEffect {
public:
    bool IsServedByEffectDrawable_(const Unit::UnitNode*) const override { return shared; }
    // The comma expression counts the call before it returns the answer, so refused attempts are
    // counted too.
    std::int32_t AttachToEffectDrawable_(Unit::UnitNode*) override { return ++attached, answer; }
    void DetachFromEffectDrawable_(Unit::UnitNode*) override { ++detached; }
    std::int32_t CreateUnitDrawable_(Unit::UnitNode* unit) override {
        ++created;
        // The effect's own address serves as a non-null marker that tests can compare. With an
        // answer of 0 the drawable stays unset, which is how a failed creation is staged. The
        // release hook only counts, so the marker is never deleted.
        if (answer > 0) unit->drawable = this;
        return answer;
    }
    void ReleaseUnitDrawable_(Unit::UnitNode*) override { ++released; }
    // Counts registering and unregistering calls alike, including refused ones; registers decides
    // what the caller is told.
    bool RegisterUnitDrawable_(Unit::UnitNode*, bool) override { return ++registrations, registers; }
    bool registers = true;
    int registrations = 0;
    // Only a message whose first word is 7 counts as ready, which lets a test choose the outcome
    // through the message it sends.
    std::int32_t IsModelReady_(const std::uint32_t* message) const override { return message[0] == 7 ? 1 : 0; }
    bool shared = false;
    std::int32_t answer = 1;
    int attached = 0, detached = 0, created = 0, released = 0;
};

// Drawable units of draw orders 3, 1, 2 and 1 again, on the given effect.
struct DrawnUnits {
    DrawnUnits() {
        // Unit 0 serves the root, which gets no drawable; unit 1 serves the four children, which
        // do.
        tree.AddUnit({.controls = {static_cast<std::uint16_t>(tree.AddControl(&tree.plain))}});
        tree.AddUnit({.controls = {static_cast<std::uint16_t>(tree.AddControl(&tree.plain))}, .flags = 2});
        tree.AddInstance({});
        // Instance 0 is the root, so instances 1 to 4 carry the orders 3, 1, 2 and 1.
        for (std::uint16_t order : {3, 1, 2, 1}) tree.AddInstance({.unit = 1, .orderingType = 2, .order = order});
        built = tree.Build();
    }
    // The fixture's instances on another effect.
    Unit::UnitNode* Make(Kax::BaseUpdatableEffect* effect, Unit::UnitNode* parent, std::uint32_t instance) {
        // The instance data comes from the fixture while the node belongs to the effect passed in,
        // so the same four orders can be run against effects with different hooks.
        return Unit::UnitNode::CreateUnitNode_Static(effect, parent, &tree.effect.instances[instance], 0);
    }
    UnitTree tree;
    bool built = false;
};

// Reads the order from each listed unit in list order without sorting, so a misplaced insertion
// shows up in the result.
std::vector<std::uint16_t> DrawOrders(const Kax::BaseUpdatableEffect& effect) {
    std::vector<std::uint16_t> orders;
    for (auto* tag = effect.GetDrawTagUnits().Head(); tag; tag = tag->next) orders.push_back(tag->owner->GetDrawOrder());
    return orders;
}

TEST(UnitDrawableTest, OwnDrawablesJoinTheDrawTagListByDrawOrderAndAreReleased) {
    DrawnUnits units;
    ASSERT_TRUE(units.built);
    DrawingEffect effect;
    Unit::UnitNode* root = units.Make(&effect, nullptr, 0);
    std::vector<Unit::UnitNode*> children;
    // children[i] comes from instance i + 1. The list grows as 3; then 1, 3; then 1, 2, 3; then 1,
    // 1, 2, 3, with children[3] behind children[1].
    for (std::uint32_t i = 1; i <= 4; ++i) children.push_back(units.Make(&effect, root, i));
    EXPECT_EQ(DrawOrders(effect), (std::vector<std::uint16_t>{1, 1, 2, 3}));
    EXPECT_EQ(effect.GetDrawTagUnits().Head()->owner, children[1]);  // equal orders keep arrival order
    EXPECT_EQ(effect.created, 4);
    EXPECT_EQ(children[0]->drawable, &effect);
    // Registration follows the effect's answer, through the tree.
    root->SetDrawRegistered(true, true);
    // Exactly four calls also means that creating the units did not go through this hook.
    EXPECT_EQ(effect.registrations, 4);  // the root has no drawable
    EXPECT_TRUE(children[2]->GetFlags() & Unit::UnitNode::kDrawRegistered);
    // A refused request must leave the flag as it was, so that it keeps matching what the effect
    // really has registered. The same call clears it once the effect agrees.
    effect.registers = false;
    children[2]->SetDrawRegistered(false, false);
    EXPECT_TRUE(children[2]->GetFlags() & Unit::UnitNode::kDrawRegistered);
    effect.registers = true;
    children[2]->SetDrawRegistered(false, false);
    EXPECT_FALSE(children[2]->GetFlags() & Unit::UnitNode::kDrawRegistered);
    UnitTree::Free(root);
    // One release for each of the four drawables created; the root adds none.
    EXPECT_EQ(effect.released, 4);
    EXPECT_TRUE(effect.GetDrawTagUnits().IsEmpty());
}

// Drawables told apart: unit n made gets marks[n].
class ListingEffect : public DrawingEffect {
public:
    std::int32_t CreateUnitDrawable_(Unit::UnitNode* unit) override {
        // The increment comes first, so the first unit gets marks[1] and marks[0] stays unused.
        // The array therefore has room for seven units. Only the addresses matter, not the values.
        unit->drawable = &marks[++created];
        return 1;
    }
    // Gives the effect a tree that was built outside it. The tests set this back to null before
    // freeing that tree, so the effect is not left with a pointer to freed nodes.
    void SetRoot(Unit::UnitNode* root) { root_ = root; }
    int marks[8] = {};
};

// Draw object n answers tag n.
class TaggedListingEffect : public ListingEffect {
public:
    struct Tag : Varn::Kiva::Engine::Dw::Renderer::DrawTag {
        // The same centre for all tags means position cannot tell them apart, so the expected
        // order has to come from the draw-tag list.
        Varn::Kiva::Engine::Math::Vector GetCenter() const override { return {0, 0, 0, 1}; }
    };
    Varn::Kiva::Engine::Dw::Renderer::DrawTag* GetDrawObjectTag_(void* drawObject) override {
        // Matches by address, so the drawable of unit n leads to tags[n]; a pointer outside marks
        // gives null.
        for (int i = 0; i < 8; ++i)
            if (drawObject == &marks[i]) return &tags[i];
        return nullptr;
    }
    Tag tags[8];
};

TEST(UnitDrawableTest, AnEffectsDrawItemDetachesItAndHandsOverItsUnitsTagsFirstWhileItStaysDetached) {
    DrawnUnits units;
    ASSERT_TRUE(units.built);
    TaggedListingEffect effect;
    Unit::UnitNode* root = units.Make(&effect, nullptr, 0);
    for (std::uint32_t i = 1; i <= 4; ++i) units.Make(&effect, root, i);  // orders 3, 1, 2, 1
    effect.SetRoot(root);
    EXPECT_TRUE(effect.HasState(Kax::kStateDrawRegistered));
    // Constructing the item is what detaches the effect, as the state checks before and after it
    // show. The item is declared after the effect and so is destroyed before it.
    Kax::Draw::DrawEffectControllerItem item(effect);
    EXPECT_EQ(item.GetEffect(), &effect);
    Varn::Kiva::Engine::Dw::Renderer::DrawTag* out[8] = {};
    // Turns unit numbers into tag addresses, so the expectations can be written as the order in
    // which the units were made.
    const auto tags = [&](std::vector<int> n) {
        std::vector<Varn::Kiva::Engine::Dw::Renderer::DrawTag*> want;
        for (int i : n) want.push_back(&effect.tags[i]);
        return want;
    };
    EXPECT_FALSE(effect.HasState(Kax::kStateDrawRegistered)) << "the item's owner draws it now";
    // Units from the end of the draw-tag list backwards: the reverse of 2, 4, 3, 1.
    ASSERT_EQ(item.collectTags(out, 0, 5), 4);
    EXPECT_EQ(std::vector<Varn::Kiva::Engine::Dw::Renderer::DrawTag*>(out, out + 4), tags({1, 3, 4, 2}));
    // Starting at 1 skips unit 1 in the backward order, and the limit of 2 stops after units 3 and
    // 4.
    ASSERT_EQ(item.collectTags(out, 1, 2), 2);
    EXPECT_EQ(std::vector<Varn::Kiva::Engine::Dw::Renderer::DrawTag*>(out, out + 2), tags({3, 4}));
    EXPECT_EQ(item.collectTags(out, 4, 5), 0) << "past the last";
    EXPECT_EQ(item.collectTags(out, 0, 8), 4) << "a batch is at most five";
    // A null output or a negative start yields zero tags instead of a write or a read out of
    // range.
    EXPECT_EQ(item.collectTags(nullptr, 0, 5), 0);
    EXPECT_EQ(item.collectTags(out, -1, 5), 0);
    // Once attached again the effect is drawn by the renderer, so the item must hand over nothing
    // or the units would be drawn twice.
    effect.AttachDraw_();
    EXPECT_EQ(item.collectTags(out, 0, 5), 0);
    effect.SetRoot(nullptr);
    UnitTree::Free(root);
}

TEST(UnitDrawableTest, ADetachedEffectListsItsUnitDrawablesInDrawOrderEitherWay) {
    DrawnUnits units;
    ASSERT_TRUE(units.built);
    ListingEffect effect;
    Unit::UnitNode* root = units.Make(&effect, nullptr, 0);
    for (std::uint32_t i = 1; i <= 4; ++i) units.Make(&effect, root, i);  // orders 3, 1, 2, 1
    effect.SetRoot(root);
    void* out[8] = {};
    // Turns unit numbers into the marker addresses that stand for their drawables.
    const auto marks = [&](std::vector<int> n) {
        std::vector<void*> want;
        for (int i : n) want.push_back(&effect.marks[i]);
        return want;
    };
    EXPECT_TRUE(effect.HasState(Kax::kStateDrawRegistered));
    EXPECT_EQ(effect.GetDrawObjects_(out, 8, 0), 0) << "the renderer draws it";
    effect.DetachDraw_();
    EXPECT_FALSE(effect.HasState(Kax::kStateDrawRegistered));
    // One call per drawable, all from the detach, since creating the units made none.
    EXPECT_EQ(effect.registrations, 4) << "every unit drawable left the renderer";
    ASSERT_EQ(effect.GetDrawObjects_(out, 8, 0), 4);
    EXPECT_EQ(std::vector<void*>(out, out + 4), marks({2, 4, 3, 1}));
    // Here the capacity comes before the start position, the reverse of collectTags. Skipping one
    // entry of 2, 4, 3, 1 and taking two gives 4, 3.
    ASSERT_EQ(effect.GetDrawObjects_(out, 2, 1), 2);
    EXPECT_EQ(std::vector<void*>(out, out + 2), marks({4, 3}));
    // The units-first variant walks the list from its end, so the start position counts from
    // there: 1, 3, 4, 2 without its first entry leaves 3, 4, 2.
    ASSERT_EQ(effect.GetDrawObjectsUnitsFirst_(out, 8, 1), 3);
    EXPECT_EQ(std::vector<void*>(out, out + 3), marks({3, 4, 2}));
    EXPECT_EQ(effect.GetDrawObjects_(out, 0, 0), 0);
    // A second detach finds the effect already detached and makes no further hook calls; the
    // attach that follows makes four more, giving 8.
    effect.DetachDraw_();
    EXPECT_EQ(effect.registrations, 4) << "once";
    effect.AttachDraw_();
    EXPECT_TRUE(effect.HasState(Kax::kStateDrawRegistered));
    EXPECT_EQ(effect.registrations, 8);
    EXPECT_EQ(effect.GetDrawObjectsUnitsFirst_(out, 8, 0), 0);
    effect.SetRoot(nullptr);
    UnitTree::Free(root);
}

TEST(UnitDrawableTest, SharedDrawablesAttachAndAFailedDrawableFailsTheUnit) {
    DrawnUnits units;
    ASSERT_TRUE(units.built);
    DrawingEffect effect;
    // With a shared drawable the unit is attached to the effect's own one, so it gets the flag but
    // no place in the draw-tag list.
    effect.shared = true;
    Unit::UnitNode* root = units.Make(&effect, nullptr, 0);
    Unit::UnitNode* child = units.Make(&effect, root, 1);
    ASSERT_NE(child, nullptr);
    EXPECT_TRUE(child->GetFlags() & Unit::UnitNode::kEffectDrawable);
    EXPECT_TRUE(effect.GetDrawTagUnits().IsEmpty());
    // Freeing the child alone calls the detach hook once and leaves the root usable for the next
    // creation.
    UnitTree::Free(child);
    EXPECT_EQ(effect.detached, 1);
    // The capture has to exist before the failing creation, because the message is logged during
    // that call.
    LogCapture capture;
    effect.shared = false;
    // An answer of 0 makes CreateUnitDrawable_ leave the drawable unset, and the whole unit
    // creation then returns null.
    effect.answer = 0;
    EXPECT_EQ(units.Make(&effect, root, 2), nullptr);
    EXPECT_EQ(Unit::UnitNode::GetUnitError(), Unit::kUnitErrorMemory);
    EXPECT_TRUE(capture.Contains("unit malloc error."));
    EXPECT_TRUE(effect.GetDrawTagUnits().IsEmpty());
    // Only the root is left: the freed child and the failed unit are both out of the count, and
    // the failed one left no draw tag either.
    EXPECT_EQ(effect.GetUnitCount(), 1);
    // The engine's own effect gives such a unit a drawable of its own.
    Unit::UnitNode* plain = units.Make(&units.tree.effect, nullptr, 0);
    Unit::UnitNode* drawn = units.Make(&units.tree.effect, plain, 3);
    ASSERT_NE(drawn, nullptr);
    ASSERT_NE(drawn->drawable, nullptr);
    // The drawable is held without its type, so the cast must name the type that the engine's
    // effect stores there. Its back pointer has to lead to the unit that owns it.
    EXPECT_EQ(static_cast<::Varn::Kiva::Engine::Vfx::Kax::Node::KaxDrawableObject*>(drawn->drawable)->GetUnit(), drawn);
    EXPECT_TRUE(drawn->GetFlags() & Unit::UnitNode::kDrawRegistered) << "the effect is registered for drawing";
    // The two trees belong to different effects, so each root is freed separately.
    UnitTree::Free(plain);
    UnitTree::Free(root);
}

TEST(UnitDrawableTest, ModelNoticesRefreshTheUnitOnlyForAReadyModel) {
    DrawnUnits units;
    ASSERT_TRUE(units.built);
    DrawingEffect effect;
    Unit::UnitNode* root = units.Make(&effect, nullptr, 0);
    auto* node = root->GetControlNode(0);
    // The first words are chosen for DrawingEffect::IsModelReady_, which accepts 7 and turns down
    // 8.
    const std::uint32_t ready[4] = {7, 0, 0, 0}, waiting[4] = {8, 0, 0, 0};
    EXPECT_FALSE(node->NotifyResource(ready, 0x76746578u));  // "vtex": not handled
    EXPECT_FALSE(node->NotifyResource(waiting, Kax::Control::ControlNode::kTypeModel));
    // Checked before the successful notice, so the flag seen later can only come from that one and
    // not from the two that were turned down.
    EXPECT_FALSE(root->GetFlags() & Unit::UnitNode::kDrawableTouched);
    EXPECT_TRUE(node->NotifyResource(ready, Kax::Control::ControlNode::kTypeModel));
    EXPECT_TRUE(root->GetFlags() & Unit::UnitNode::kDrawableTouched);
    UnitTree::Free(root);
    // Without model lookups (the base effect) nothing is ready.
    Unit::UnitNode* plain = units.tree.Root();
    // The same message that was ready for DrawingEffect is turned down here, so readiness depends
    // on the effect and not on the message alone.
    EXPECT_FALSE(plain->GetControlNode(0)->NotifyResource(ready, Kax::Control::ControlNode::kTypeModel));
    UnitTree::Free(plain);
}

TEST(UnitBoundsTest, ReportedBoxesArePlacedAndMergedAfterTheCalcHandlers) {
    UnitTree tree;
    // Each module is a copy, so changing a handler affects one control and leaves tree.plain as it
    // was.
    Kax::Control::ControlModule near = tree.plain, far = tree.plain, silent = tree.plain;
    // This handler leaves the report's matrix as it receives it, and its box is expected to stay
    // where it is, from -1 to 1.
    near.handlers.bounds = [](void*, void* out) {
        static_cast<Unit::BoundsReport*>(out)->box.set(Varn::Kiva::Engine::Math::Vector(-1, -1, -1, 0),
                                                       Varn::Kiva::Engine::Math::Vector(1, 1, 1, 0));
        return true;
    };
    // The box from 0 to 1 is moved by 10 along x, so it covers 10 to 11 there once placed.
    far.handlers.bounds = [](void*, void* out) {
        auto* report = static_cast<Unit::BoundsReport*>(out);
        report->box.set(Varn::Kiva::Engine::Math::Vector(0, 0, 0, 0), Varn::Kiva::Engine::Math::Vector(1, 1, 1, 0));
        report->matrix.setTranslation(Varn::Kiva::Engine::Math::Vector(10, 0, 0, 1));
        return true;
    };
    // Returning false means there is no box to report. This control is listed first, so the test
    // also shows that a refusal does not stop the later ones.
    silent.handlers.bounds = [](void*, void*) { return false; };
    tree.AddUnit({.controls = {static_cast<std::uint16_t>(tree.AddControl(&silent)),
                               static_cast<std::uint16_t>(tree.AddControl(&near)),
                               static_cast<std::uint16_t>(tree.AddControl(&far))}});
    tree.AddInstance({});
    ASSERT_TRUE(tree.Build());
    Unit::UnitNode* root = tree.Root();
    EXPECT_EQ(root->bounds.box.max.x, 0.0f);  // the empty box until the first calc
    root->RunCalcHandlers(5000, false);
    // On x the merge takes the smaller of -1 and 10 and the larger of 1 and 11, giving -1 to 11.
    // On y both boxes end at 1.
    EXPECT_EQ(root->bounds.box.min.x, -1.0f);
    EXPECT_EQ(root->bounds.box.max.x, 11.0f);
    EXPECT_EQ(root->bounds.box.max.y, 1.0f);
    // The merged box already includes each report's placement, so the unit's own matrix must not
    // carry the shift of 10; applying it again would move the box twice.
    EXPECT_EQ(root->bounds.matrix[3].x, 0.0f);
    UnitTree::Free(root);
}

TEST(UnitFindTest, ControlsAreFoundByIdBuiltInOnesOnlyInTheUnitItself) {
    UnitTree tree;
    // The last argument is the id the lookups use. Negative ids are the built-in ones, and each
    // unit gets one of those and one ordinary id.
    const auto life = static_cast<std::uint16_t>(tree.AddControl(&tree.plain, 0, -3));
    const auto own = static_cast<std::uint16_t>(tree.AddControl(&tree.plain, 0, 4));
    const auto childLife = static_cast<std::uint16_t>(tree.AddControl(&tree.plain, 0, -1));
    const auto childOwn = static_cast<std::uint16_t>(tree.AddControl(&tree.plain, 0, 9));
    tree.AddUnit({.controls = {life, own}});
    tree.AddUnit({.controls = {childLife, childOwn}});
    tree.AddInstance({});
    tree.AddInstance({.unit = 1});
    ASSERT_TRUE(tree.Build());
    Unit::UnitNode* root = tree.Root();
    Unit::UnitNode* child = Unit::UnitNode::CreateUnitNode_Static(&tree.effect, root, &tree.effect.instances[1], 0);
    EXPECT_EQ(root->FindControlById(-3, true), root->GetControlNode(0));
    EXPECT_EQ(root->FindControlById(4, false), root->GetControlNode(1));
    // Id 9 exists only in the child, so the second argument decides the result: true searches
    // below the root, false stops at it.
    EXPECT_EQ(root->FindControlById(9, true), child->GetControlNode(1));
    EXPECT_EQ(root->FindControlById(9, false), nullptr);
    EXPECT_EQ(root->FindControlById(-1, true), nullptr);  // a child's built-in id is not searched
    // Looking up by control data has no such limit: the child's built-in control, which the id
    // search passes over, is found from the root.
    EXPECT_EQ(root->FindControl(child->GetControlNode(0)->GetControlData(), true), child->GetControlNode(0));
    UnitTree::Free(root);
}

// Lives outside the tests so that a handler without captures can write to it; it holds the work
// pointers in the order the handlers ran.
std::vector<const void*> debugDrawn;

class DebugDrawTest : public ::testing::Test {
protected:
    // The selection is set through a static function and would otherwise carry over into later
    // tests. gtest runs TearDown even when a fatal assertion ends the test early.
    void TearDown() override {
        Unit::UnitNode::SetDebugSelection(nullptr);
        debugDrawn.clear();
    }
};

TEST_F(DebugDrawTest, InstancesThatAskAndTheSelectionAreDrawnDepthFirst) {
    UnitTree tree;
    Kax::Control::ControlModule drawing = tree.plain;
    drawing.handlers.debugDraw = [](void* work) { debugDrawn.push_back(work); };
    const auto a = static_cast<std::uint16_t>(tree.AddControl(&drawing));
    const auto b = static_cast<std::uint16_t>(tree.AddControl(&drawing));
    const auto c = static_cast<std::uint16_t>(tree.AddControl(&drawing));
    tree.AddUnit({.controls = {a, b}});
    tree.AddUnit({.controls = {c}});
    tree.AddInstance({.flags = 4});  // the root shows all its controls
    tree.AddInstance({.unit = 1});
    ASSERT_TRUE(tree.Build());
    Unit::UnitNode* root = tree.Root();
    Unit::UnitNode* child = Unit::UnitNode::CreateUnitNode_Static(&tree.effect, root, &tree.effect.instances[1], 0);
    root->DebugDrawControls();
    // With no selection set, only the root's two controls appear, in control order. The child's
    // instance did not ask to be drawn.
    EXPECT_EQ(debugDrawn, (std::vector<const void*>{root->GetControlNode(0)->GetWork(),
                                                     root->GetControlNode(1)->GetWork()}));
    debugDrawn.clear();
    // Static, so the lambda below can read it without a capture; a lambda with captures could not
    // convert to a plain function pointer.
    static const void* chosen = nullptr;
    chosen = child->GetControlNode(0);
    Unit::UnitNode::SetDebugSelection([](const Kax::Control::ControlNode* node) { return node == chosen; });
    root->DebugDrawControls();
    // The root still draws its two controls because its instance asks for it, and the selected
    // child control makes three. It comes last because a unit's own controls are drawn before
    // those of its children.
    EXPECT_EQ(debugDrawn.size(), 3u);
    EXPECT_EQ(debugDrawn.back(), child->GetControlNode(0)->GetWork());
    UnitTree::Free(root);
}

TEST(UnitProcessDeathTest, ListsTheEngineDoesNotFillAndARootInTheCalcPassStop) {
    Family f;
    ASSERT_TRUE(f.built);
    Unit::UnitNode* root = f.tree.Root();
    // gtest runs the statement in a separate process, so this process still has its root and
    // untouched lists, and the Free at the end works normally. The second argument is a pattern
    // matched against the error output.
    EXPECT_DEATH(f.tree.effect.AddUnitProcess(4, root), "error.");
    EXPECT_DEATH(f.tree.effect.AddUnitProcess(5, root), "error.");
    // The root is refused from the calc pass with a message of its own, although other units in
    // that pass can have it as their calc parent.
    EXPECT_DEATH(f.tree.effect.AddUnitProcess(3, root), "add root");
    UnitTree::Free(root);
}

}  // namespace
