/*
 * Exercises the GUI object tree and what hangs on it: tracked allocation, key-track evaluation,
 * action definitions and their playing slots, colours and matrices, tree edits, and the helpers
 * that search, wrap or stretch parts. Tests mostly follow one path: key tracks are written into a
 * binary block, read back as views, made into a GuiAction, added to an object and started by id.
 * An update then advances the slots and turns track values into matrices and colours down the
 * tree. Parents own their children and their added actions, so tests put the root on the stack or
 * delete only the root. Times are in milliseconds, while keys count frames of kGuiFrameMs.
 */
#include "../GuiFixture.h"

#include <app/common/gui/core/GuiActionObject.h>
#include <app/common/gui/component/GuiAction.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/component/GuiPrimitiveNineGrid.h>
#include <app/common/gui/util/GuiBuiltinActions.h>
#include <app/common/gui/util/GuiMemoryUtil.h>
#include <app/common/gui/util/GuiColorUtil.h>
#include <app/common/gui/util/GuiTreeUtil.h>
#include <writers/GuiResourceWriter.h>

#include <Kiva/Engine/Memory/Space.h>

#include <cmath>
#include <vector>

namespace vireo::gui::test {
namespace {

namespace Mem = Varn::Kiva::Engine::Memory;
using Vector = GuiActionObject::Vector;

TEST_F(GuiHeapTest, AllocationsAreCountedAndGoBackToTheirOwnSpace) {
    // Every count below is compared with this starting value, because other blocks may already be
    // in use when the test begins.
    std::int32_t before = GuiMemoryAllocator::bytesInUse();
    void* small = GuiMemoryAllocator::allocate(100);
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(Mem::OwnerOf(small), GuiMemoryAllocator::getHeap());
    EXPECT_GE(GuiMemoryAllocator::bytesInUse(), before + 100);
    // Larger than the GUI space: the application space answers, the excess is reported.
    void* big = GuiMemoryAllocator::allocate(std::size_t(kGuiHeapBytes) + 4096);
    ASSERT_NE(big, nullptr);
    EXPECT_NE(Mem::OwnerOf(big), GuiMemoryAllocator::getHeap());
    // The oversized block came from another space but is still counted, so bytesInUse can exceed
    // the size of the GUI heap. Free must therefore undo the count for blocks of either space,
    // which the return to the starting value checks.
    EXPECT_GT(GuiMemoryAllocator::bytesInUse(), kGuiHeapBytes);
    EXPECT_EQ(count(reports(), "GUIメモリOver"), 1);
    GuiMemoryAllocator::free(big);
    GuiMemoryAllocator::free(small);
    GuiMemoryAllocator::free(nullptr);
    EXPECT_EQ(GuiMemoryAllocator::bytesInUse(), before);
    // A held block is freed once and its field cleared; an empty field or none is no fault.
    void* held = GuiMemoryAllocator::allocate(64);
    GuiMemoryAllocator::freeHeld(&held);
    EXPECT_EQ(held, nullptr);
    EXPECT_EQ(GuiMemoryAllocator::bytesInUse(), before);
    GuiMemoryAllocator::freeHeld(&held);
    GuiMemoryAllocator::freeHeld(nullptr);
    EXPECT_EQ(GuiMemoryAllocator::bytesInUse(), before);
}

TEST_F(GuiHeapTest, ZeroedWordsAreZeroAndNullWhenNoSpaceCanGiveThem) {
    std::uint32_t* words = allocZeroedWords(300);
    ASSERT_NE(words, nullptr);
    for (int i = 0; i < 300; ++i) ASSERT_EQ(words[i], 0u) << i;
    GuiMemoryAllocator::free(words);
    // Beyond the GUI space and a small application space: nothing, and nothing counted.
    alignas(16) static std::uint8_t small[8192];
    // The fallback space is the current one, so pushing an 8192-byte space makes the second
    // attempt fail as well. It has to be popped before it is destroyed, or the current space would
    // be one that no longer exists.
    Mem::Space* space = Mem::CreateSpace(Mem::kComplexLink, sizeof small, small, "Test.Small");
    ASSERT_NE(space, nullptr);
    Mem::PushCurrentSpace(space);
    const std::int32_t before = GuiMemoryAllocator::bytesInUse();
    // The argument counts words, not bytes: kGuiHeapBytes words need four times the whole GUI
    // heap.
    EXPECT_EQ(allocZeroedWords(std::size_t(kGuiHeapBytes)), nullptr);
    // Four bytes for each of these words do not fit in size_t. The request has to end in null, not
    // in a block of some wrapped size.
    EXPECT_EQ(allocZeroedWords(~std::size_t(0) / 2), nullptr);
    EXPECT_EQ(GuiMemoryAllocator::bytesInUse(), before);
    Mem::PopCurrentSpace();
    Mem::DestroySpace(space);
}

// One object with actions made over a written block: each action has the tracks it is given.
class GuiActionTest : public GuiHeapTest {
protected:
    // Adds an action of id over tracks; its end time is set when endMs is positive.
    GuiAction* add(GuiActionObject& object, std::uint32_t id, std::vector<guiresource::Track> tracks,
                   std::uint32_t playFlags = 0, float endMs = 0.0f) {
        guiresource::Resource resource;
        guiresource::Component component;
        guiresource::Action action;
        action.name = "in";
        action.tracks = std::move(tracks);
        component.actions.push_back(action);
        resource.components.push_back(component);
        // The views made below are built on a pointer into these bytes, so the block is kept in
        // the fixture and not in a local that would die on return.
        blocks_.push_back(guiresource::writeResource(resource));
        const guiresource::Written& w = blocks_.back();
        std::vector<GuiKeyTrack> views;
        for (std::size_t t : w.tracks) views.emplace_back(w.bytes.data(), std::uint32_t(t));
        GuiAction* made = GuiAction::create(id, views.data(), std::uint32_t(views.size()), playFlags);
        // Without this, the end time comes from the last key: the default ramp of 6 frames ends at
        // 6 * 16.67 = 100 ms.
        if (endMs > 0.0f) made->endTime = endMs;
        object.addAction(made);
        return made;
    }
    // Two keys of the default kind, which interpolates linearly. With 0 to 60 over 6 frames, 50 ms
    // is frame 3 and gives 30.
    static guiresource::Track ramp(std::uint32_t type, float from, float to, std::int32_t frames = 6) {
        guiresource::Track track;
        track.keyType = type;
        track.keys = {{0, from}, {frames, to}};
        return track;
    }
    std::vector<guiresource::Written> blocks_;
};

TEST_F(GuiActionTest, PlayingRestartsInItsSlotAndANinthActionDoesNotStart) {
    GuiActionObject object;
    for (std::uint32_t id = 1; id <= 9; ++id) add(object, id, {ramp(0, 0, 10)});
    object.playAction(1);
    object.advanceActions(40.0f);
    EXPECT_FLOAT_EQ(object.getActionTime(1), 40.0f);
    // Playing an id that already has a slot sets its time back to 0 and takes no second slot, so
    // the count stays at 1.
    object.playAction(1);
    EXPECT_EQ(object.playingCount, 1);
    EXPECT_FLOAT_EQ(object.getActionTime(1), 0.0f);
    // Action 1 holds one slot and ids 2 to 8 take the other seven. Id 9 finds all eight in use and
    // is dropped without disturbing those that play.
    for (std::uint32_t id = 2; id <= 9; ++id) object.playAction(id);
    EXPECT_EQ(object.playingCount, 8);
    EXPECT_TRUE(object.isActionPlaying(8));
    EXPECT_FALSE(object.isActionPlaying(9));
}

// Each case starts a 100 ms action afresh, sets its flags, advances it some steps and reads the
// slot directly. The time in a slot counts upward in both directions of a ping-pong; only the
// backward bit tells which way the action runs. With steps of 60 the times are 60, 120 wrapped to
// 20 (backward), 80, then 140 wrapped to 40 (forward).
TEST_F(GuiActionTest, AdvanceFollowsThePlayFlags) {
    struct Case {
        std::uint32_t flags;
        float step;
        int steps;
        float time;
        bool ended;
        bool backward;
    };
    const Case cases[] = {
        {kPlayLoop, 250.0f, 1, 150.0f, false, false},             // wraps once per frame
        {kPlayLoop | kPlayPingPong, 60.0f, 2, 20.0f, false, true},  // one wrap: backward
        {kPlayLoop | kPlayPingPong, 60.0f, 4, 40.0f, false, false}, // two wraps: forward again
        {kPlayHold, 30.0f, 1, 0.0f, true, false},
        {kPlayFinish, 1.0f, 1, 100.0f, true, false},
        {0, 60.0f, 2, 100.0f, true, false},
    };
    for (const Case& c : cases) {
        GuiActionObject object;
        add(object, 1, {ramp(0, 0, 10)}, 0, 100.0f);
        object.playAction(1);
        object.setActionPlayFlags(1, c.flags, true);
        for (int i = 0; i < c.steps; ++i) object.advanceActions(c.step);
        const GuiActionSlot& slot = object.slots[0];
        EXPECT_NEAR(slot.time, c.time, 1e-3) << c.flags;
        EXPECT_EQ((slot.state & kSlotEnded) != 0, c.ended) << c.flags;
        EXPECT_EQ((slot.state & kSlotBackward) != 0, c.backward) << c.flags;
    }
}

TEST_F(GuiActionTest, WaitingForActionsEndsWhenOneShotsSettle) {
    GuiActionObject parent;
    add(parent, 1, {ramp(0, 0, 10)}, 0, 100.0f);
    add(parent, 2, {ramp(0, 0, 10)}, kPlayLoop, 100.0f);
    parent.playAction(2);
    EXPECT_FALSE(parent.isAnyActionPlaying(0));  // a loop never counts
    parent.playAction(1);
    EXPECT_TRUE(parent.isAnyActionPlaying(0));
    // This moves the action to its end but does not mark it as ended. That takes a step beyond 100
    // ms, which is why an update of 0 still leaves it playing and the following 16 ms settles it.
    // The loop started earlier goes on running and is not waited for.
    parent.finishAction(1);
    parent.update(0.0f);  // reaches the end without passing it: not ended
    EXPECT_TRUE(parent.isAnyActionPlaying(1));
    parent.update(16.0f);
    EXPECT_FALSE(parent.isAnyActionPlaying(0));

    // Held: ended at once, but counts until the first update applied it.
    GuiActionObject held;
    add(held, 1, {ramp(0, 0, 10)}, 0, 100.0f);
    held.playAction(1);
    held.setActionPlayFlags(1, kPlayHold, true);
    EXPECT_TRUE(held.isAnyActionPlaying(0));
    held.update(16.0f);
    EXPECT_FALSE(held.isAnyActionPlaying(0));

    // Bit 4 leaves the object and its subtree out.
    auto* child = new GuiActionObject();
    add(*child, 1, {ramp(0, 0, 10)}, 0, 100.0f);
    held.appendChild(child);
    // Playing on a parent also starts the same id in its subtree, so both objects have a running
    // action when the exclusion bit is raised.
    held.playAction(1);
    EXPECT_TRUE(held.isAnyActionPlaying(1));
    held.flags |= kObjectExcluded;
    EXPECT_FALSE(held.isAnyActionPlaying(1));
}

TEST_F(GuiActionTest, ColoursMultiplyAbsoluteColourWinsAndAlphaZeroHides) {
    GuiActionObject object;
    // Track type 9 drives the first colour component. Two playing actions multiply: 0.5 * 0.5 *
    // 255 is 63.75, and the conversion to a byte drops the fraction.
    add(object, 1, {ramp(9, 0.5f, 0.5f)});
    add(object, 2, {ramp(9, 0.5f, 0.5f)});
    object.playAction(1);
    object.playAction(2);
    object.update(1.0f);
    EXPECT_EQ(object.computedColor[0], 63);  // 0.25 * 255
    // An absolute colour takes this action's value alone: 0.5 * 255 is 127.5, stored as 127.
    object.setActionPlayFlags(1, kPlayAbsoluteColor, true);
    object.setColor(255, 255, 255, 255);
    object.update(1.0f);
    EXPECT_EQ(object.computedColor[0], 127);  // the second action's colour is ignored

    // A track with one key gives its type's default: alpha 0.
    GuiActionObject hidden;
    guiresource::Track alpha;
    alpha.keyType = 12;
    // The key's own value of 1 is never used: a single key makes no segment to interpolate, so the
    // result is the default of type 12, which is 0.
    alpha.keys = {{0, 1.0f}};
    add(hidden, 1, {alpha});
    auto* child = new GuiActionObject();
    hidden.appendChild(child);
    hidden.playAction(1);
    hidden.update(1.0f);
    EXPECT_EQ(hidden.computedColor[3], 0);
    EXPECT_EQ(child->computedColor[3], 0);

    // A parent of alpha 128 halves its child's.
    GuiActionObject parent;
    // Alpha passes down by multiplication: 255 * 128 / 255 is 128. The parent's other components
    // are full, so the child's 255, 128 and 0 come through unchanged.
    parent.setColor(255, 255, 255, 128);
    auto* tinted = new GuiActionObject();
    tinted->setColor(255, 128, 0, 255);
    parent.appendChild(tinted);
    parent.update(1.0f);
    EXPECT_EQ(tinted->computedColor[0], 255);
    EXPECT_EQ(tinted->computedColor[1], 128);
    EXPECT_EQ(tinted->computedColor[2], 0);
    EXPECT_EQ(tinted->computedColor[3], 128);
}

// A damaged block's colour key may be NaN (found by the fuzz target): no colour, no undefined
// conversion.
TEST_F(GuiActionTest, ANanColourKeyGivesNoColour) {
    GuiActionObject object;
    // Both keys are NaN, so the interpolated value is NaN as well and reaches the conversion to a
    // byte, where it has to become 0.
    add(object, 1, {ramp(9, std::nanf(""), std::nanf(""))});
    object.playAction(1);
    object.update(1.0f);
    EXPECT_EQ(object.computedColor[0], 0);
}

// Checks the order in which a matrix is composed: scale about its pivot, rotation about another
// pivot, translation, then the parent's matrix. The two pivots differ and the scale is not 1, so
// swapping any of these steps would move the point elsewhere.
TEST_F(GuiActionTest, WorldMatrixComposesPivotsScaleRotationAndParent) {
    GuiActionObject parent;
    parent.setPosition2D(100.0f, 50.0f);
    auto* object = new GuiActionObject();
    parent.appendChild(object);
    object->scaleX = object->scaleY = 2.0f;
    object->scalePivotX = 10.0f;
    object->scalePivotY = 20.0f;
    // Angles are in radians, one for each axis. A positive turn about z takes (x, y) to (-y, x),
    // so (9, 17) becomes (-17, 9) and the final point is (91, 68).
    object->rotation = Vector(0.0f, 0.0f, float(M_PI / 2), 1.0f);
    object->rotationPivotX = 5.0f;
    object->rotationPivotY = 5.0f;
    object->setPosition2D(3.0f, 4.0f);
    parent.update(0.0f);
    // (12, 21): scaled about (10, 20) to (14, 22); minus (5, 5) is (9, 17); turned 90 degrees
    // it is (-17, 9); plus (5, 5), plus (3, 4), plus the parent's (100, 50).
    Vector out;
    object->worldMatrix.transformPoint(out, Vector(12.0f, 21.0f, 0.0f, 1.0f));
    EXPECT_NEAR(out.x, -17.0f + 5.0f + 3.0f + 100.0f, 1e-3);
    EXPECT_NEAR(out.y, 9.0f + 5.0f + 4.0f + 50.0f, 1e-3);
    // The rebuilt bit is down again once the update returns, so it cannot be read afterwards to
    // learn whether the matrix changed.
    EXPECT_EQ(object->flags & kObjectRebuilt, 0u);
}

TEST_F(GuiActionTest, TracksMoveTheObjectAndPausedParentsDoNotRebuildTheirChildren) {
    GuiActionObject parent;
    add(parent, 1, {ramp(0, 0.0f, 60.0f)}, 0, 100.0f);
    auto* child = new GuiActionObject();
    parent.appendChild(child);
    parent.playAction(1);
    parent.update(50.0f);
    // Type 0 moves along x: 50 of 100 ms on a ramp to 60 is 30. The child has no position of its
    // own and simply takes over its parent's place.
    EXPECT_NEAR(parent.worldMatrix[3].x, 30.0f, 1e-3);
    EXPECT_NEAR(child->worldMatrix[3].x, 30.0f, 1e-3);
    parent.setPaused(true);
    parent.update(25.0f);
    // A paused object does not add the step to its slots, so the time stays at 50 and not 75, and
    // the child keeps the place it already had.
    EXPECT_NEAR(parent.getActionTime(1), 50.0f, 1e-3);
    EXPECT_NEAR(child->worldMatrix[3].x, 30.0f, 1e-3);
}

TEST_F(GuiActionTest, BoundsTakeChildrenAndTheBaseTranslationAndScale) {
    // Gives the object a size through the two virtual getters that the bounds are computed from.
    struct Sized : GuiActionObject {
        int w, h;
        Sized(int w, int h) : w(w), h(h) {}
        int getWidth() override { return w; }
        int getHeight() override { return h; }
    };
    Sized parent(10, 10);
    auto* child = new Sized(4, 4);
    child->setPosition2D(-2.0f, 20.0f);
    parent.appendChild(child);
    parent.scaleX = 2.0f;
    parent.setPosition2D(100.0f, 0.0f);
    Vector lo, hi;
    // No update has run, so the bounds come from the position and scale fields, not from a world
    // matrix. The child covers x -2 to 2 and y 20 to 24, which with the parent's 10 by 10 makes x
    // -2 to 10 and y 0 to 24. Scaling x by 2 gives -4 to 20, and adding 100 gives 96 to 120.
    parent.getBounds(&lo, &hi);
    EXPECT_FLOAT_EQ(lo.x, 100.0f - 4.0f);
    EXPECT_FLOAT_EQ(hi.x, 120.0f);
    EXPECT_FLOAT_EQ(lo.y, 0.0f);
    EXPECT_FLOAT_EQ(hi.y, 24.0f);
}

// The ids have fixed roles here: 1 opens, 2 loops, 3 closes. The function is given the root but
// decides by what the root's first child is playing. While that child loops the call changes
// nothing; while it closes, the closing is stopped and the opening started.
TEST_F(GuiActionTest, ReplayOpeningStopsLoopAndClosingAndPlaysTheOpening) {
    GuiActionObject root;
    auto* child = new GuiActionObject();
    root.appendChild(child);
    for (std::uint32_t id = 1; id <= 3; ++id) add(*child, id, {ramp(0, 0, 10)});
    child->playAction(2);
    GuiActionObject::replayOpening(&root);  // the first child loops: nothing
    EXPECT_TRUE(child->isActionPlaying(2));
    child->stopAction(2);
    child->playAction(3);
    GuiActionObject::replayOpening(&root);
    EXPECT_FALSE(child->isActionPlaying(3));
    EXPECT_TRUE(child->isActionPlaying(1));
    // A null root is accepted and does nothing.
    GuiActionObject::replayOpening(nullptr);
}

// A small tree: root(1) { a(2) { a1(5) }, b(5) { b1(6) } }.
struct Tree {
    GuiActionObject* root = new GuiActionObject();
    GuiActionObject* a = new GuiActionObject();
    GuiActionObject* a1 = new GuiActionObject();
    GuiActionObject* b = new GuiActionObject();
    GuiActionObject* b1 = new GuiActionObject();
    Tree() {
        // Two objects share id 5 on purpose: a1 lies deeper but comes earlier in pre-order, while
        // b is a sibling of a. Which of them a search returns shows how it walks the tree.
        root->partsId = 1;
        a->partsId = 2;
        a1->partsId = 5;
        b->partsId = 5;
        b1->partsId = 6;
        root->appendChild(a);
        a->appendChild(a1);
        root->appendChild(b);
        b->appendChild(b1);
    }
    // Deleting the root is enough, since each object deletes its children. Anything a test
    // detaches is no longer reached from here and has to be deleted by the test.
    ~Tree() { delete root; }
    // Walks the object's own action list and counts every definition with this id, as ids may
    // repeat within a list. The cast holds because the list is filled with GuiAction nodes only.
    static int countActions(GuiActionObject* o, std::uint32_t id) {
        int n = 0;
        for (Gf::GfListNode* node = o->actions.head; node; node = node->next) n += static_cast<GuiAction*>(node)->id == id;
        return n;
    }
};

TEST_F(GuiActionTest, FindByIdSearchesPreOrderFromTheObjectItself) {
    Tree t;
    const std::pair<std::int32_t, GuiActionObject*> cases[] = {
        {1, t.root}, {5, t.a1}, {6, t.b1}, {2, t.a}, {9, nullptr}};
    for (auto [id, want] : cases) EXPECT_EQ(GuiActionObject::findById(t.root, id), want) << id;
    EXPECT_EQ(GuiActionObject::findById(t.b, 5), t.b);
    EXPECT_EQ(GuiActionObject::findById(t.a, 6), nullptr) << "siblings are not searched";
    EXPECT_EQ(GuiActionObject::findById(nullptr, 1), nullptr);
}

TEST_F(GuiActionTest, CopiedActionsEvaluateLikeTheirSource) {
    GuiActionObject source, destination;
    add(source, 1, {ramp(0, 0.0f, 60.0f, 6)});
    add(source, 3, {ramp(12, 1.0f, 0.0f, 12)});
    EXPECT_EQ(GuiActionObject::copyActions(&destination, &source), &destination);
    // The loop below stops at the end of the shorter list, so the count is checked first;
    // otherwise a missing copy would go unnoticed.
    ASSERT_EQ(destination.actions.count, 2u);
    auto* a = static_cast<GuiAction*>(source.actions.head);
    auto* b = static_cast<GuiAction*>(destination.actions.head);
    for (; a && b; a = static_cast<GuiAction*>(a->next), b = static_cast<GuiAction*>(b->next)) {
        EXPECT_EQ(b->id, a->id);
        EXPECT_EQ(b->endTime, a->endTime);
        EXPECT_EQ(b->playFlags, 0u);
        ASSERT_EQ(b->trackCount, a->trackCount);
        EXPECT_NE(b->tracks, a->tracks) << "each definition owns its track array";
        // 50 ms lies inside both ramps, at frame 3 of 6 and 3 of 12, so the comparison covers
        // interpolation and not just a stored key.
        EXPECT_EQ(evaluateKeyTrack(&b->tracks[0], 50.0f), evaluateKeyTrack(&a->tracks[0], 50.0f));
    }
    EXPECT_EQ(GuiActionObject::copyActions(nullptr, &source), nullptr);
    EXPECT_EQ(GuiActionObject::copyActions(&destination, nullptr), nullptr);

    // Copying appends to the list that is being read. The copy has to stop at the original two
    // entries, or it would go on to copy its own output without end.
    GuiActionObject::copyActions(&source, &source);  // onto itself: the two are doubled once
    EXPECT_EQ(source.actions.count, 4u);
    // The new id comes first and the id to copy from second. Id 3 exists and is appended as 7; id
    // 99 does not, so the next call adds nothing and the count ends at 5.
    GuiActionObject::copyActionAs(&source, 7, 3);
    GuiActionObject::copyActionAs(&source, 8, 99);
    EXPECT_EQ(source.actions.count, 5u);
    EXPECT_EQ(static_cast<GuiAction*>(source.actions.tail)->id, 7u);
}

TEST_F(GuiActionTest, RemovedActionsGoFromEveryDescendantAndStopPlaying) {
    Tree t;
    for (GuiActionObject* o : {t.root, t.a, t.a1, t.b, t.b1}) {
        add(*o, 1, {ramp(0, 0.0f, 10.0f)}, 0, 100.0f);
        add(*o, 3, {ramp(0, 0.0f, 10.0f)}, 0, 100.0f);
    }
    // One call on the root starts action 1 in all five objects, so each has a slot that refers to
    // the definition about to be removed.
    t.root->playAction(1);
    ASSERT_TRUE(t.b1->isActionPlaying(1));
    // Removal has to clear the slots as well as the lists. A slot left behind would refer to a
    // freed definition at the next update, which the last line of the test runs for that reason.
    GuiActionObject::removeActions(t.root, 1);
    for (GuiActionObject* o : {t.root, t.a, t.a1, t.b, t.b1}) {
        EXPECT_EQ(Tree::countActions(o, 1), 0);
        EXPECT_EQ(Tree::countActions(o, 3), 1);
        EXPECT_FALSE(o->isActionPlaying(1));
        EXPECT_EQ(o->playingCount, 0);
    }
    t.root->update(16.0f);  // no slot points at a freed definition
}

TEST_F(GuiActionTest, SiblingSearchesAndChildCounts) {
    Tree t;
    // The child a1 also has id 5, so getting b here shows that the search goes along the sibling
    // chain and does not look at children.
    EXPECT_EQ(util::findPartInSiblings(t.a, 5), t.b);
    EXPECT_EQ(util::findPartInSiblings(t.a, 6), nullptr) << "no descent";
    EXPECT_EQ(util::findPartInSiblings(t.b, 2), nullptr) << "only following siblings";
    EXPECT_EQ(util::findFirstPrimitive(t.a), nullptr);
    auto* primitive = new GuiPrimitiveRectangle();
    t.root->appendChild(primitive);
    // The search starts with the given object and follows its later siblings: a and b are
    // components, and the appended third child is the first primitive.
    EXPECT_EQ(util::findFirstPrimitive(t.a), primitive);
    EXPECT_EQ(util::findFirstPrimitive(primitive), primitive);
    // Only direct children count: a, b and the primitive make 3, while a1 and b1 are left out.
    EXPECT_EQ(util::countChildren(t.root), 3);
    // Detaching gives ownership back to the test, which then deletes the primitive itself. The
    // tree's destructor only deletes what is still linked.
    primitive->detach();
    delete primitive;
    EXPECT_EQ(util::countChildren(t.root), 2);
    EXPECT_EQ(util::countChildren(t.a1), 0);
    EXPECT_EQ(util::countChildren(nullptr), 0);

    for (GuiActionObject* o : {t.root, t.b1}) {
        add(*o, 1, {ramp(0, 0.0f, 10.0f)}, 0, 100.0f);
        add(*o, 3, {ramp(0, 0.0f, 10.0f)}, 0, 100.0f);
        add(*o, 4, {ramp(0, 0.0f, 10.0f)}, 0, 100.0f);
    }
    for (std::uint32_t id : {1u, 3u, 4u}) t.root->playAction(id);
    const std::uint32_t ids[] = {1, 4};
    // The ids are stopped in the whole subtree, checked on the grandchild b1. Id 3 is not in the
    // list and goes on playing.
    util::stopActions(t.root, ids, 2);
    util::stopActions(nullptr, ids, 2);
    EXPECT_FALSE(t.b1->isActionPlaying(1));
    EXPECT_TRUE(t.b1->isActionPlaying(3));
    EXPECT_FALSE(t.b1->isActionPlaying(4));
}

// Each built-in definition: its end, and its tracks' values at the start, half-way and the end.
TEST_F(GuiHeapTest, BuiltinActionsRunOverTheirOwnTables) {
    struct Case {
        const char* name;
        GuiAction* (*make)(std::uint32_t);
        float endMs;
        std::vector<std::uint32_t> types;
        std::vector<std::vector<float>> values;  // per track: at 0, at the middle, at the end
    };
    const float f10 = 10 * kGuiFrameMs, f30 = 30 * kGuiFrameMs;
    const Case cases[] = {
        {"default in", &GuiAction::createDefaultIn, f10, {12}, {{0.0f, 0.5f, 1.0f}}},
        {"default out", &GuiAction::createDefaultOut, f10, {12}, {{1.0f, 0.5f, 0.0f}}},
        {"slow fade in", &GuiAction::createSlowFadeIn, f30, {12}, {{0.0f, 0.5f, 1.0f}}},
        {"slow fade out", &GuiAction::createSlowFadeOut, f30, {12}, {{1.0f, 0.5f, 0.0f}}},
        {"slide in", &GuiAction::createSlideIn, f30, {0, 12}, {{-256.0f, -64.0f, 0.0f}, {0.0f, 0.5f, 1.0f}}},
        {"slide out", &GuiAction::createSlideOut, f30, {0, 12}, {{0.0f, -192.0f, -256.0f}, {1.0f, 0.5f, 0.0f}}},
        {"list open", &GuiAction::createListOpen, f30, {3}, {{0.0f, 0.75f, 1.0f}}},
        {"list close", &GuiAction::createListClose, f30, {12}, {{1.0f, 0.5f, 0.0f}}},
    };
    for (const Case& c : cases) {
        GuiAction* a = c.make(42);
        ASSERT_NE(a, nullptr) << c.name;
        EXPECT_EQ(a->id, 42u) << c.name;
        EXPECT_EQ(a->playFlags, 0u) << c.name;
        EXPECT_NEAR(a->endTime, c.endMs, 0.01f) << c.name;
        ASSERT_EQ(a->trackCount, c.types.size()) << c.name;
        for (std::uint32_t t = 0; t < a->trackCount; ++t) {
            EXPECT_EQ(a->tracks[t].keyType(), c.types[t]) << c.name;
            const float at[] = {0.0f, c.endMs * 0.5f, c.endMs};
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(evaluateKeyTrack(&a->tracks[t], at[k]), c.values[t][k], 0.02f) << c.name << " track " << t << " at " << at[k];
        }
        // The definition was never added to an object, so nothing else deletes it.
        delete a;
    }
    GuiAction* in = GuiAction::createDefaultIn(1);
    // The table above expresses its end times through kGuiFrameMs and would hold for any frame
    // length. This number fixes the length itself: 10 frames are 166.67 ms.
    EXPECT_NEAR(in->endTime, 166.67f, 0.01f);
    delete in;
}

TEST_F(GuiActionTest, SlideActionsComeInFromTheLeftAndGoBack) {
    GuiActionObject object;
    // Adds two definitions in a fixed order, id 1 for coming in and id 3 for going out, both to
    // the same object. Track 0 carries the x offset: it starts at -512 and reaches 0 on the way
    // in, and returns to -512 on the way out.
    EXPECT_TRUE(util::addSlideAction(&object));
    ASSERT_EQ(object.actions.count, 2u);
    auto* in = static_cast<GuiAction*>(object.actions.head);
    auto* out = static_cast<GuiAction*>(object.actions.tail);
    EXPECT_EQ(in->id, 1u);
    EXPECT_EQ(out->id, 3u);
    EXPECT_NEAR(in->endTime, 166.67f, 0.01f);
    EXPECT_EQ(evaluateKeyTrack(&in->tracks[0], 0.0f), -512.0f);
    EXPECT_EQ(evaluateKeyTrack(&in->tracks[0], in->endTime), 0.0f);
    EXPECT_EQ(evaluateKeyTrack(&out->tracks[0], out->endTime), -512.0f);
    EXPECT_EQ(evaluateKeyTrack(&out->tracks[1], out->endTime), 0.0f);
}

TEST(GuiKeyTest, InterpolationKinds) {
    struct Case {
        // A key is a frame, a value and a kind, followed for some kinds by two parameters. The
        // kind of the first key governs the whole segment up to the next one.
        GuiKey k0, k1;
        float ms;
        float expected;
    };
    const float f = kGuiFrameMs;
    const Case cases[] = {
        {{0, 0.0f, 0}, {10, 10.0f, 0}, 5 * f, 5.0f},                      // linear
        {{0, 0.0f, 1}, {10, 10.0f, 0}, 5 * f, 0.0f},                      // step
        {{0, 2.0f, 3, 1.0f, 0.5f}, {10, 10.0f, 0}, 2 * f, 2.0f + 2 + 1},  // accelerated
        {{0, 0.0f, 2}, {10, 10.0f, 0}, 5 * f, 5.0f},                      // Hermite, flat slopes
        {{4, 3.0f, 0}, {10, 10.0f, 0}, 1 * f, 3.0f},                      // before the first key
        {{0, 3.0f, 0}, {10, 10.0f, 0}, 11 * f, 10.0f},                    // after the last key
    };
    for (const Case& c : cases) {
        const GuiKey keys[] = {c.k0, c.k1};
        EXPECT_NEAR(interpolateKeys(keys, 2, c.ms, -1.0f), c.expected, 1e-3);
    }
    // With a single key there is no segment, so the caller's fallback of -1 is returned in place
    // of the key's value.
    EXPECT_EQ(interpolateKeys(&cases[0].k0, 1, 0.0f, -1.0f), -1.0f);
    EXPECT_EQ(evaluateKeyTrack(nullptr, 1.0f), 0.0f);
    EXPECT_EQ(keyTypeDefault(3), 1.0f);
    EXPECT_EQ(keyTypeDefault(12), 0.0f);
    EXPECT_EQ(keyTypeDefault(14), 1.0f);
}

}  // namespace
}  // namespace vireo::gui::test

namespace vireo::gui::test {
namespace {

// A frame of primitive pieces at the given x (width 10 each), with a label and an inner frame
// whose one rectangle shows that component children stretch whatever the pieces do.
struct StretchedFrame {
    // The frame owns everything appended to it and deletes it with itself. The other pointers,
    // including those in pieces, are only for looking at the results.
    GuiFrame frame;
    GuiLabel* label = new GuiLabel();
    GuiFrame* inner = new GuiFrame();
    GuiPrimitiveRectangle* innerPiece = new GuiPrimitiveRectangle();
    std::vector<GuiPrimitive*> pieces;

    explicit StretchedFrame(const std::vector<float>& xs, bool scrolls = false) {
        label->boxWidth = 40;
        label->position.x = 3.0f;
        frame.appendChild(label);
        innerPiece->width = 10;
        inner->appendChild(innerPiece);
        frame.appendChild(inner);
        for (float x : xs) {
            GuiPrimitive* p;
            if (scrolls) {
                auto* s = new GuiPrimitiveScroll();
                s->width = 10;
                p = s;
            } else {
                auto* r = new GuiPrimitiveRectangle();
                r->width = 10;
                p = r;
            }
            p->position.x = x;
            // Cleared so that a dirty bit found after stretching can only come from the stretch
            // itself.
            p->flags = 0;
            frame.appendChild(p);
            pieces.push_back(p);
        }
    }
    // Expects a rectangle or a scroll, the two kinds the constructor makes. Whatever is not a
    // rectangle is cast to a scroll unchecked.
    static std::int32_t width(GuiPrimitive* p) {
        if (auto* r = p->asRectangle()) return r->width;
        return static_cast<GuiPrimitiveScroll*>(p)->width;
    }
};

TEST_F(GuiActionTest, StretchedFramesWidenAndMoveTheirPiecesByHowManyThereAre) {
    struct Case {
        const char* name;
        std::vector<float> xs;
        std::int32_t added;
        std::vector<std::int32_t> widths;
        std::vector<float> xsAfter;
    };
    const Case cases[] = {
        {"one", {0}, 5, {15}, {0}},
        {"two, odd width: two halves toward zero", {0, 10}, 5, {12, 12}, {0, 12}},
        {"two, the right one first", {10, 0}, 6, {13, 13}, {13, 0}},
        {"two sharing one x", {4, 4}, 5, {15, 15}, {4, 4}},
        {"three", {0, 10, 20}, 6, {10, 16, 10}, {0, 10, 26}},
        {"four", {0, 10, 20, 30}, 6, {10, 13, 13, 10}, {0, 10, 23, 36}},
        {"five", {0, 10, 20, 30, 40}, 6, {10, 10, 10, 10, 10}, {0, 10, 20, 30, 40}},
        {"six", {0, 10, 20, 30, 40, 50}, 6, {10, 10, 16, 16, 10, 10}, {0, 10, 20, 30, 46, 56}},
        {"seven", {0, 10, 20, 30, 40, 50, 60}, 6, {10, 10, 10, 10, 10, 10, 10}, {0, 10, 20, 30, 40, 50, 60}},
    };
    for (bool scrolls : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (scrolls ? " (scrolls)" : ""));
            StretchedFrame f(c.xs, scrolls);
            util::stretchFrame(&f.frame, c.added);
            for (std::size_t i = 0; i < c.xs.size(); ++i) {
                EXPECT_EQ(StretchedFrame::width(f.pieces[i]), c.widths[i]) << i;
                EXPECT_EQ(f.pieces[i]->position.x, c.xsAfter[i]) << i;
                // The dirty bit goes with a change of position only. A piece that is widened in
                // place, such as the single one, keeps it clear.
                EXPECT_EQ((f.pieces[i]->flags & kObjectDirty) != 0, c.xsAfter[i] != c.xs[i]) << i;
            }
            // Component children stretch in every case.
            EXPECT_EQ(f.label->boxWidth, 40 + c.added);
            // The label moves by half of what its box gains, rounded down: 5 added gives a box of
            // 45 at x 3 + 2 = 5.
            EXPECT_EQ(f.label->position.x, 3.0f + float(c.added >> 1));
            // The inner frame is stretched by the full amount too, and its one rectangle then
            // falls under the rule for a single piece.
            EXPECT_EQ(f.innerPiece->width, 10 + c.added);
        }
    }
}

TEST_F(GuiActionTest, StretchingLeavesHiddenFramesAndOtherPrimitivesAlone) {
    StretchedFrame hidden({0, 10});
    hidden.frame.flags |= kObjectHidden;
    // A hidden frame is skipped as a whole: neither its pieces nor its component children change.
    util::stretchFrame(&hidden.frame, 8);
    EXPECT_EQ(StretchedFrame::width(hidden.pieces[0]), 10);
    EXPECT_EQ(hidden.label->boxWidth, 40);
    util::stretchFrame(nullptr, 8);

    // A rectangle's own pieces follow it; a text primitive counts as a piece but has no width.
    GuiFrame frame;
    auto* rect = new GuiPrimitiveRectangle();
    rect->width = 20;
    auto* child = new GuiPrimitiveRectangle();
    child->width = 7;
    rect->appendChild(child);
    frame.appendChild(rect);
    auto* text = new GuiPrimitiveText();
    text->position.x = 30.0f;
    frame.appendChild(text);
    // The rectangle at 0 and the text at 30 make two pieces, so each has a share of 2. The
    // rectangle grows to 22, and the text, being on the right, only moves to 32.
    util::stretchFrame(&frame, 4);
    EXPECT_EQ(rect->width, 22);
    EXPECT_EQ(child->width, 9) << "the widened rectangle stretches its own pieces by its share";
    EXPECT_EQ(text->position.x, 32.0f);
}

}  // namespace
}  // namespace vireo::gui::test

namespace vireo::gui::test {
namespace {

// The part is replaced in its parent's child list by a new gauge and becomes that gauge's only
// child. Neighbours on both sides are set up so that links in either direction can be checked.
TEST_F(GuiActionTest, APartIsWrappedInAGaugeInItsPlaceUnlessItIsAFirstChild) {
    GuiFrame row;
    auto* first = new GuiFrame();
    first->partsId = 553;
    auto* part = new GuiFrame();
    part->partsId = 554;
    auto* last = new GuiFrame();
    row.appendChild(first);
    row.appendChild(part);
    row.appendChild(last);

    // Starts as a pointer that is not null and is never followed, so that the null found after a
    // refusal must have been written by the call.
    GuiGauge* gauge = reinterpret_cast<GuiGauge*>(&row);  // overwritten on every answer
    EXPECT_FALSE(util::wrapPartInGauge(&gauge, &row, 553, 1)) << "a first child";
    EXPECT_EQ(gauge, nullptr);
    // A refusal has to leave the tree alone, so the first child and its link to the next are
    // checked again.
    EXPECT_EQ(row.getFirstChild(), first);
    EXPECT_EQ(first->getNextSibling(), part);
    EXPECT_FALSE(util::wrapPartInGauge(&gauge, &row, 999, 1));
    EXPECT_FALSE(util::wrapPartInGauge(&gauge, nullptr, 554, 1));

    add(*part, 2, {ramp(12, 0.0f, 1.0f)}, 0, 100.0f);
    // On success the gauge comes back through the first argument, with the last argument as its
    // mode. The part has to be unlinked from the row before it goes under the gauge, since an
    // object has one parent and one pair of sibling links.
    ASSERT_TRUE(util::wrapPartInGauge(&gauge, &row, 554, 1));
    ASSERT_NE(gauge, nullptr);
    EXPECT_EQ(gauge->mode, 1);
    EXPECT_EQ(gauge->barObject, part);
    EXPECT_EQ(gauge->getParent(), &row);
    EXPECT_EQ(first->getNextSibling(), gauge);
    EXPECT_EQ(gauge->getNextSibling(), last);
    EXPECT_EQ(last->getPrevSibling(), gauge);
    EXPECT_EQ(gauge->getFirstChild(), part);
    EXPECT_EQ(gauge->getLastChild(), part);
    EXPECT_EQ(part->getParent(), gauge);
    EXPECT_TRUE(part->isActionPlaying(2)) << "action 2 starts on the gauge and its children";
    // The gauge is an ordinary object in the tree, so a search from the row passes through it and
    // still finds the part.
    EXPECT_EQ(GuiActionObject::findById(&row, 554), part);
}

}  // namespace
}  // namespace vireo::gui::test

namespace vireo::gui::test {
namespace {

// Key runs written into a block and read back as a track, as the provider hands them over.
class GuiKeyTrackTest : public GuiActionTest {
protected:
    // The action belongs to the local object and is gone when this returns, so only the evaluated
    // number leaves the function.
    float evaluate(std::uint32_t type, std::uint32_t flags, std::vector<guiresource::Key> keys, float ms) {
        guiresource::Track track;
        track.keyType = type;
        track.flags = flags;
        track.keys = std::move(keys);
        GuiActionObject object;
        GuiAction* action = add(object, 1, {track});
        return evaluateKeyTrack(&action->tracks[0], ms);
    }
};

TEST_F(GuiKeyTrackTest, EvaluationOfKeyRuns) {
    using K = guiresource::Key;
    const float f = kGuiFrameMs;
    // The reference curve of a segment whose tangents are flat: 3u^2 - 2u^3 of the way.
    auto hermite = [](float from, float to, float u) { return from + (to - from) * (3 * u * u - 2 * u * u * u); };
    struct Case {
        const char* name;
        std::uint32_t type, flags;
        std::vector<K> keys;
        float ms, expected;
    };
    const Case cases[] = {
        {"one key: the scale default", 3, 0, {K{0, 7.0f}}, 100.0f, 1.0f},
        {"one key: the alpha default", 12, 0, {K{0, 7.0f}}, 100.0f, 0.0f},
        {"one key: the texture v default", 14, 0, {K{0, 7.0f}}, 100.0f, 1.0f},
        {"linear halfway", 0, 0, {K{0, 0.0f}, K{30, 1.0f}}, 250.0f, 0.5f},
        {"at a key the segment starting there", 0, 0, {K{0, 0.0f}, K{30, 1.0f, 1}, K{60, 3.0f}}, 30 * f + 0.5f * f, 1.0f},
        {"at a key exactly", 0, 0, {K{0, 0.0f}, K{30, 1.0f}, K{60, 3.0f}}, 30 * f, 1.0f},
        {"before the first key", 0, 0, {K{10, 4.0f}, K{30, 1.0f}}, 0.0f, 4.0f},
        {"past the last key", 0, 0, {K{0, 0.0f}, K{30, 1.0f}}, 5000.0f, 1.0f},
        {"looping at 0 is 500 ms", 0, 1, {K{10, 0.0f}, K{40, 3.0f}}, 0.0f, 2.0f},
        {"looping repeats every 500 ms", 0, 1, {K{10, 0.0f}, K{40, 3.0f}}, 25 * f + 1000.0f, 1.5f},
        {"accelerated", 0, 0, {K{0, 5.0f, 3, 2.0f, 0.5f}, K{20, 0.0f}}, 10 * f, 5.0f + 10.0f * (2.0f + 2.5f)},
        {"curve start", 0, 0, {K{0, 2.0f, 2}, K{20, 6.0f}}, 0.0f, 2.0f},
        {"curve quarter", 0, 0, {K{0, 2.0f, 2}, K{20, 6.0f}}, 5 * f, hermite(2.0f, 6.0f, 0.25f)},
        {"curve half", 0, 0, {K{0, 2.0f, 2}, K{20, 6.0f}}, 10 * f, hermite(2.0f, 6.0f, 0.5f)},
        {"curve three quarters", 0, 0, {K{0, 2.0f, 2}, K{20, 6.0f}}, 15 * f, hermite(2.0f, 6.0f, 0.75f)},
        {"step kind 7 holds", 0, 0, {K{0, 2.0f, 7}, K{20, 6.0f}}, 19 * f, 2.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(evaluate(c.type, c.flags, c.keys, c.ms), c.expected, 1e-4);
    }
    // Flat at both ends of a curve: the slope there goes to 0.
    const float near0 = evaluate(0, 0, {K{0, 2.0f, 2}, K{20, 6.0f}}, 0.01f * f);
    const float near1 = evaluate(0, 0, {K{0, 2.0f, 2}, K{20, 6.0f}}, 19.99f * f);
    // The difference is divided by 0.01 frames to give a slope per frame. A straight line from 2
    // to 6 over 20 frames would have 0.2 there, so the bound of 0.01 tells the two apart.
    EXPECT_LT((near0 - 2.0f) / 0.01f, 0.01f);
    EXPECT_LT((6.0f - near1) / 0.01f, 0.01f);
}

TEST_F(GuiKeyTrackTest, EndTimesAndKindsOfDefinitions) {
    using K = guiresource::Key;
    GuiActionObject object;
    guiresource::Track ten;
    ten.keyType = 0;
    ten.keys = {K{0, 0.0f}, K{10, 1.0f}};
    guiresource::Track empty;
    empty.keyType = 9;
    guiresource::Track foreign;
    foreign.keyType = 15;
    foreign.keys = {K{0, 50.0f}, K{10, 60.0f}};
    GuiAction* a = add(object, 1, {ten, ten});
    EXPECT_NEAR(a->endTime, 166.66666f, 1e-3);
    // The kinds are bits that are combined, not added: two tracks of type 0 still give 1. Type 9
    // sets another bit, worth 8.
    EXPECT_EQ(a->trackKinds, 1u);
    // Tracks without keys do not count; a definition of none ends at frame -600.
    GuiAction* b = add(object, 2, {empty});
    EXPECT_NEAR(b->endTime, -600.0f * kGuiFrameMs, 1e-2);
    EXPECT_EQ(b->trackKinds, 8u);
    // No tracks at all is allowed, with a null array. The end is the same frame -600 as for tracks
    // without keys, which is -10000 ms.
    GuiAction* none = GuiAction::create(3, nullptr, 0, 0);
    EXPECT_NEAR(none->endTime, -10000.0f, 1e-2);
    delete none;
    // A channel above 14 gives no kind and moves nothing.
    GuiAction* c = add(object, 4, {foreign});
    EXPECT_EQ(c->trackKinds, 0u);
    object.playAction(4);
    object.update(100.0f);
    EXPECT_FLOAT_EQ(object.worldMatrix[3].x, 0.0f);
    EXPECT_EQ(object.computedColor[3], 255);
}

TEST_F(GuiActionTest, ACodeActionOfAResourceIdDoesNotPlay) {
    GuiActionObject object;
    add(object, 1, {ramp(0, 0, 10)});  // as read from the resource
    add(object, 1, {ramp(0, 0, 99)});  // appended by code
    // Two definitions share the id, and playing takes the first one in the list. At frame 6 that
    // one stands at 10, where the later one would have given 99.
    object.playAction(1);
    object.update(6 * kGuiFrameMs);
    EXPECT_NEAR(object.worldMatrix[3].x, 10.0f, 1e-3);
}

// Counts its destruction in order.
struct Counted : GuiComponent {
    // The log is only pointed to and must outlive the object, whose destructor writes to it.
    Counted(std::vector<int>* log, int id) : log(log), id(id) {}
    // A derived destructor's body runs before those of its bases, so an object logs its id before
    // the base part goes on to delete the children.
    ~Counted() override { log->push_back(id); }
    std::vector<int>* log;
    int id;
};

TEST_F(GuiActionTest, TreeLinksAndDestructionOrder) {
    const std::int32_t before = GuiActionObject::liveCount();
    std::vector<int> log;
    auto* parent = new Counted(&log, 0);
    auto* only = new Counted(&log, 1);
    parent->appendChild(only);
    // Detaching returns the former parent and clears the links on both sides. A second call finds
    // no parent and returns null, so it can be repeated.
    EXPECT_EQ(only->detach(), parent);
    EXPECT_EQ(parent->getFirstChild(), nullptr);
    EXPECT_EQ(parent->getLastChild(), nullptr);
    EXPECT_EQ(only->getParent(), nullptr);
    EXPECT_EQ(only->detach(), nullptr);
    parent->appendChild(only);
    parent->appendChild(new Counted(&log, 2));
    parent->appendChild(new Counted(&log, 3));
    only->appendChild(new Counted(&log, 4));
    // All five objects are counted, at every depth. The count has to fall back to the starting
    // value once the root is deleted.
    EXPECT_EQ(GuiActionObject::liveCount(), before + 5);
    delete parent;
    // Each object's own part goes first, then its children from first to last.
    EXPECT_EQ(log, (std::vector<int>{0, 1, 4, 2, 3}));
    EXPECT_EQ(GuiActionObject::liveCount(), before);
}

TEST_F(GuiActionTest, UpdateAndDrawRulesOfTheTree) {
    struct Drawn : GuiComponent {
        // Counts the calls, so each expectation below shows how many draw passes reached the
        // object.
        void drawBeforeChildren(int) override { ++draws; }
        int draws = 0;
    };
    Drawn parent;
    auto* child = new Drawn();
    auto* other = new Drawn();
    parent.appendChild(child);
    parent.appendChild(other);
    other->drawLayer = 1;
    add(parent, 1, {ramp(0, 0, 60)});
    parent.playAction(1);
    parent.update(3 * kGuiFrameMs);
    // The child sees its parent's matrix of the same frame.
    EXPECT_NEAR(parent.worldMatrix[3].x, 30.0f, 1e-3);
    EXPECT_NEAR(child->worldMatrix[3].x, 30.0f, 1e-3);
    parent.draw(0);
    // The pass for layer 1 reaches nobody: the parent is on layer 0 and stops there, so even the
    // child on layer 1 is not drawn. In the pass for layer 0 that same child is left out because
    // its own layer differs.
    parent.draw(1);
    EXPECT_EQ(parent.draws, 1);
    EXPECT_EQ(child->draws, 1);
    EXPECT_EQ(other->draws, 0);  // its layer is not its parent's
    // Alpha 0 hides the subtree.
    parent.baseColor[3] = 0;
    // The colour was written straight into the field, so the dirty bit has to be raised by hand
    // for the update to take it up. The setters do this themselves.
    parent.flags |= kObjectDirty;
    parent.update(0.0f);
    parent.draw(0);
    EXPECT_EQ(child->draws, 1);
    const float opaque[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    parent.setColor(opaque);
    // Paused, the parent keeps its place while its children go on.
    add(*child, 1, {ramp(1, 0, 60)});
    child->playAction(1);
    parent.setPaused(true);
    parent.update(3 * kGuiFrameMs);
    EXPECT_NEAR(parent.worldMatrix[3].x, 30.0f, 1e-3);
    // Pausing stops only the object's own actions: the update still goes down to the children and
    // advances them.
    EXPECT_GT(child->getActionTime(1), 0.0f);
    parent.setPaused(false);
    // Hidden alone or with the subtree.
    parent.setHidden(true);
    EXPECT_FALSE(child->flags & kObjectHidden);
    parent.setHiddenAll(true);
    EXPECT_TRUE(child->flags & kObjectHidden);
    EXPECT_TRUE(other->flags & kObjectHidden);
    parent.setHiddenAll(false);
    EXPECT_FALSE(other->flags & kObjectHidden);
}

TEST_F(GuiActionTest, ColourAndPositionSetters) {
    GuiActionObject object;
    const float colour[4] = {1.5f, 0.5f, -1.0f, std::nanf("")};
    // Components are clamped to 0 to 1, scaled by 255 and cut to whole numbers: 1.5 gives 255, 0.5
    // gives 127, and -1 and NaN give 0. The packed result has the first component in the lowest
    // byte, hence 0x7FFF.
    EXPECT_EQ(object.setColor(colour), 0x00007FFFu);
    EXPECT_EQ(object.baseColor[0], 255);
    EXPECT_EQ(object.baseColor[1], 127);
    EXPECT_EQ(object.baseColor[2], 0);
    EXPECT_EQ(object.baseColor[3], 0);
    EXPECT_TRUE(object.flags & kObjectDirty);
    // Cleared so that the dirty bit checked below can only come from setPosition.
    object.flags = 0;
    object.setPosition(Vector(1.0f, 2.0f, 3.0f, 1.0f));
    EXPECT_EQ(object.position.y, 2.0f);
    EXPECT_TRUE(object.flags & kObjectDirty);
}

// Each class overrides the query for its own kind, and the base answers null to the rest. One
// object of every class is asked for its own kind, then the components and the primitives are
// asked for each other's.
TEST_F(GuiActionTest, DowncastsAnswerTheirOwnClassAndNullOtherwise) {
    GuiFrame frame;
    GuiPanel panel;
    GuiTextLabel label;
    GuiButton button;
    GuiCursor cursor;
    GuiGauge gauge(0, nullptr);
    GuiPartsSet parts;
    GuiPrimitiveRectangle rect;
    GuiPrimitiveText text;
    GuiPrimitiveScroll scroll;
    GuiPrimitiveNineGrid grid;
    GuiPrimitiveArc arc;
    GuiPrimitive3D effect;
    GuiActionObject plain;
    EXPECT_EQ(frame.asFrame(), &frame);
    EXPECT_EQ(panel.asPanel(), &panel);
    EXPECT_EQ(label.asLabel(), &label);
    EXPECT_TRUE(button.isButton());
    EXPECT_EQ(button.asButton(), &button);
    EXPECT_EQ(cursor.asCursor(), &cursor);
    EXPECT_EQ(gauge.asGauge(), &gauge);
    EXPECT_EQ(parts.asPartsSet(), &parts);
    EXPECT_EQ(rect.asRectangle(), &rect);
    EXPECT_EQ(text.asText(), &text);
    EXPECT_EQ(scroll.asScroll(), &scroll);
    EXPECT_EQ(grid.asNineGrid(), &grid);
    EXPECT_EQ(arc.asArc(), &arc);
    EXPECT_EQ(effect.asPrimitive3D(), &effect);
    GuiComponent* components[] = {&frame, &panel, &label, &button, &cursor, &gauge, &parts};
    for (GuiComponent* c : components) {
        EXPECT_EQ(c->asPrimitive(), nullptr);
        EXPECT_EQ(c->asNaviMapIcon(), nullptr);
        EXPECT_EQ(c->asFontLabel(), nullptr);
        EXPECT_EQ(c->asStatusIconQueue(), nullptr);
        EXPECT_EQ(c->asReservedA(), nullptr);
        // The parts set is a frame too.
        EXPECT_EQ(c->asFrame() != nullptr, c == &frame || c == &parts);
        EXPECT_EQ(c->asLabel() != nullptr, c == &label);
        EXPECT_EQ(c->isButton(), c == &button);
    }
    GuiPrimitive* primitives[] = {&rect, &text, &scroll, &grid, &arc, &effect};
    for (GuiPrimitive* p : primitives) {
        EXPECT_EQ(p->asComponent(), nullptr);
        EXPECT_EQ(p->asRectangle() != nullptr, p == &rect);
        EXPECT_EQ(p->asText() != nullptr, p == &text);
    }
    // The free helper takes any object, including null, a plain object or a primitive, where the
    // member query needs a component to be called on.
    EXPECT_EQ(util::asLabel(nullptr), nullptr);
    EXPECT_EQ(util::asLabel(&plain), nullptr);
    EXPECT_EQ(util::asLabel(&rect), nullptr);
    EXPECT_EQ(util::asLabel(&frame), nullptr);
    EXPECT_EQ(util::asLabel(&label), &label);
    EXPECT_EQ(util::asFontLabel(&label), nullptr);
    EXPECT_EQ(plain.asPrimitive(), nullptr);
    EXPECT_EQ(plain.asComponent(), nullptr);
    EXPECT_EQ(GuiActionObject::findById(nullptr, 3), nullptr);
    EXPECT_FALSE(frame.hasAttachment());
    EXPECT_FALSE(panel.hasAttachment());
}

TEST_F(GuiActionTest, AFrameGrowsItsPiecesEitherWay) {
    GuiFrame frame;
    auto* piece = new GuiPrimitiveRectangle();
    piece->setWidthValue(10);
    frame.appendChild(piece);
    frame.growWidth(6);
    EXPECT_EQ(piece->getWidthValue(), 16);
    // Both calls add to the piece's width: 10 + 6 is 16, and 16 + 4 is 20.
    frame.growHeight(4);
    EXPECT_EQ(piece->getWidthValue(), 20);
}

}  // namespace
}  // namespace vireo::gui::test
