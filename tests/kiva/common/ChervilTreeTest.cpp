// The debug UI toolkit's component tree and its desktop: routing, ownership, focus, capture,
// clipping, the string, double clicks, pad repeat, focus navigation, window placement and the
// pointer glide.
#include "ChervilFixture.h"

#include <kiva/util/chervil/Controls.h>
#include <kiva/util/chervil/Window.h>

#include <Kiva/Engine/Memory/Space.h>

#include <functional>

namespace chervil_test {
namespace {

// Each entry is a closed scene run against the fixture's one desktop. What a scene puts there must
// be gone when it ends, because later scenes count the desktop's children and the live probes.
TEST_F(ChervilTest, TreeAndEvents) {
    struct Case {
        const char* name;
        // An ASSERT that fails inside one of these functions returns from that function only, so
        // the remaining cases still run.
        std::function<void()> run;
    } cases[] = {
        {"the later of two overlapping children is hit first, the earlier when it declines",
         [] {
             std::vector<int> log;
             ch::Container c;
             c.SetSize(100, 100);
             Probe a(1, &log), b(2, &log);
             // The second probe sits at (5, 5) over the first at (0, 0), so a press at (7, 7) lies
             // in both.
             b.x = b.y = 5;
             c.Add(&a);
             c.Add(&b);
             // The last child added is asked first. It answers true, which ends the walk, so the
             // log holds only 2.
             EXPECT_TRUE(c.OnLeftButtonDown(7, 7));
             EXPECT_EQ(std::vector<int>({2}), log);
             b.answer = false;
             // Now the upper probe logs the press and declines it, and the walk goes on to the
             // lower one: 2 again, then 1.
             EXPECT_TRUE(c.OnLeftButtonDown(7, 7));
             EXPECT_EQ(std::vector<int>({2, 2, 1}), log);
             EXPECT_FALSE(c.OnLeftButtonDown(50, 50));  // outside every child
             EXPECT_EQ(3u, log.size());
         }},
        {"a closed owned child is skipped, then removed and deleted by the next update",
         [] {
             std::vector<int> log;
             Probe* p = new Probe(1, &log);
             // The desktop owns the probe from here on, so the case never deletes it itself.
             ASSERT_TRUE(ch::desktop->AddOwned(p));
             p->closed = true;
             // Setting closed takes effect at once for events and drawing, while the memory stays
             // until Update. A pointer to the child may therefore be used up to that call and not
             // after it.
             EXPECT_FALSE(ch::desktop->OnLeftButtonDown(5, 5));
             ch::desktop->Draw(0, 0, 0, 0, 1024, 768);
             EXPECT_EQ(0, p->draws);
             EXPECT_EQ(1, Probe::alive);
             ch::desktop->Update();
             EXPECT_EQ(0, ch::desktop->GetChildCount());
             EXPECT_EQ(0, Probe::alive);
             EXPECT_TRUE(log.empty());
         }},
        {"deleting the capture or the focus leaves none",
         [] {
             Probe* p = new Probe();
             ch::desktop->AddOwned(p);
             ch::capture = p;
             ch::focus = p;
             // The probe is deleted directly although the desktop owns it. Its destruction has to
             // take it out of the child list as well as out of the two globals, or the desktop
             // would keep a pointer to freed memory and delete it again.
             delete p;
             EXPECT_EQ(nullptr, ch::capture);
             EXPECT_EQ(nullptr, ch::focus);
             EXPECT_EQ(0, ch::desktop->GetChildCount());
         }},
        {"removing a pointer that is no child changes nothing",
         [] {
             Probe a, stranger;
             // Add, unlike AddOwned, leaves the ownership with the caller, which is what lets a
             // probe on the stack be a child. It has to be taken off again before it goes out of
             // scope.
             ch::desktop->Add(&a);
             ch::desktop->Remove(&stranger);
             EXPECT_EQ(1, ch::desktop->GetChildCount());
             EXPECT_EQ(&a, ch::desktop->GetChild(0));
             ch::desktop->Remove(&a);
             EXPECT_EQ(nullptr, a.parent);
         }},
        {"a child partly outside its parent is clipped to it; one wholly outside is not drawn",
         [] {
             ch::Container parent;
             parent.x = parent.y = 10;
             parent.SetSize(50, 50);
             Probe inside, partly, outside;
             // The parent covers 10 to 60 on the screen. This child starts at 10 + 40 = 50 and
             // would reach 80, so 50 to 60 remains on both axes.
             partly.x = partly.y = 40;
             partly.SetSize(30, 30);
             // 10 + 60 = 70 lies past the parent's right edge at 60, so nothing of this child is
             // left to draw.
             outside.x = 60;
             parent.Add(&inside);
             parent.Add(&partly);
             parent.Add(&outside);
             ch::desktop->Add(&parent);
             probe::clearJournal();
             ch::desktop->Draw(0, 0, 0, 0, 1024, 768);
             EXPECT_EQ(1, inside.draws);
             EXPECT_EQ(1, partly.draws);
             EXPECT_EQ(0, outside.draws);
             const std::vector<probe::Entry> rects = Entries(probe::Op::SetScissorRect);
             ASSERT_FALSE(rects.empty());
             // The rectangle holds two corners, not a corner and a size. The last one set is that
             // of the partly covered child, since the child after it is not drawn.
             EXPECT_EQ((plat::gpu::Rect{50, 50, 60, 60}), rects.back().rect);
             ch::desktop->Remove(&parent);
         }},
        {"a container without its own focus flag passes the request on, or leaves the focus",
         [] {
             ch::Container c;
             Probe plain, first, second;
             first.focusable = second.focusable = true;
             // The request has to pass over two children for different reasons: the first is not
             // focusable, the second is focusable but invisible.
             first.visible = false;
             c.Add(&plain);
             c.Add(&first);
             c.Add(&second);
             ch::desktop->Add(&c);
             c.RequestFocus();
             EXPECT_EQ(&second, ch::focus);
             // Clearing the focus first shows that the second request, which finds no candidate,
             // does not put the old one back.
             ch::focus = nullptr;
             second.focusable = false;
             c.RequestFocus();
             EXPECT_EQ(nullptr, ch::focus);
             ch::desktop->Remove(&c);
         }},
        {"a panel grows to hold a child added to it",
         [] {
             ch::Panel panel;
             Probe child;
             child.x = child.y = 10;
             child.SetSize(20, 5);
             panel.AddChild(&child);
             // The panel takes the far edge of the child, its offset plus its size: 10 + 20 = 30
             // across and 10 + 5 = 15 down.
             EXPECT_EQ(30, panel.width);
             EXPECT_EQ(15, panel.height);
         }},
        {"assigning a text no longer than the buffer keeps the buffer",
         [] {
             ch::Detail::String s;
             // The capacity counts the terminating zero, so an empty text has 1 and "hello" has 5
             // + 1 = 6.
             EXPECT_EQ(1, s.Capacity());
             ASSERT_TRUE(s.Assign("hello"));
             const char* buffer = s.Data();
             EXPECT_EQ(6, s.Capacity());
             ASSERT_TRUE(s.Assign("hi"));
             // "hi" needs 3 of the 6 bytes, so the same buffer is written again and a pointer
             // taken earlier still holds. Only the length shrinks.
             EXPECT_EQ(buffer, s.Data());
             EXPECT_EQ(6, s.Capacity());
             EXPECT_EQ(2, s.Length());
             EXPECT_TRUE(s.Equals("hi"));
             EXPECT_FALSE(s.Equals("hi!"));
         }},
        {"a handler that removes itself and a sibling does not stop the walk or reach freed memory",
         [] {
             std::vector<int> log;
             ch::Container c;
             c.SetSize(100, 100);
             Probe* bottom = new Probe(1, &log);
             Probe* middle = new Probe(2, &log);
             Probe* top = new Probe(3, &log);
             // The top and bottom probes decline the press, so the walk has to go on past the one
             // that changes the list. The middle one would accept it and end the walk if it were
             // still reached.
             bottom->answer = top->answer = false;
             c.AddOwned(bottom);
             c.AddOwned(middle);
             c.AddOwned(top);
             top->onPress = [](Probe* self) {
                 // The parent is read before anything is removed, because self may not be used
                 // once it has been taken out.
                 ch::Container* p = self->parent;
                 p->Remove(p->GetChild(1));  // the middle one
                 p->Remove(self);
             };
             EXPECT_FALSE(c.OnLeftButtonDown(5, 5));
             // The press starts at 3, whose handler takes out 2 and 3. The walk must then still
             // find 1, although both the list and the child it stood on have changed under it.
             EXPECT_EQ(std::vector<int>({3, 1}), log);
             EXPECT_EQ(1, c.GetChildCount());
             // The container owned both removed probes, so they are deleted by the time the press
             // returns, and only the bottom one is left.
             EXPECT_EQ(1, Probe::alive);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.run();
    }
}

// Without memory in the current space a child list, a text and an object are refused with a
// log line and nothing changes.
TEST_F(ChervilTest, WithoutMemoryTheTreeAndTheTextStayAsTheyWere) {
    namespace Mem = ::Varn::Kiva::Engine::Memory;
    // These objects are made while the usual space is current, so that only the calls between the
    // push and the pop meet the full one.
    ch::Text text("old");
    ch::Container c;
    Probe child;
    alignas(16) static unsigned char region[4096];
    Mem::Space* tiny = Mem::CreateSpace(1, sizeof region, region, "Test.ChervilTiny");
    ASSERT_NE(nullptr, tiny);
    // Blocks of 16 bytes are taken until the space returns null. A filler that is not null proves
    // that the space did work and is now used up, rather than having refused from the start.
    void* filler = nullptr;
    while (void* block = tiny->Allocate(16, "Test.Filler")) filler = block;
    ASSERT_NE(nullptr, filler);
    // Up to the pop only EXPECT is used. A failing ASSERT would leave the function with the
    // exhausted space still current and spoil the tests that follow.
    Mem::PushCurrentSpace(tiny);
    EXPECT_FALSE(c.Add(&child));
    EXPECT_FALSE(text.SetText("a much longer text than before"));
    // The allocation reports failure by null instead of throwing, so the constructor is not run
    // and the caller has to check the pointer.
    EXPECT_EQ(nullptr, new ch::Panel());
    Mem::PopCurrentSpace();
    // The filler blocks are not freed one by one; they go with the space.
    Mem::DestroySpace(tiny);
    EXPECT_EQ(0, c.GetChildCount());
    EXPECT_EQ(nullptr, child.parent);
    EXPECT_STREQ("old", text.GetText());
    // Three characters of 6 pixels make 18. The refused text must leave the width alone too, or it
    // would no longer fit the text that is shown.
    EXPECT_EQ(18, text.width);
}

TEST_F(ChervilTest, WithoutPadOrKeyboardThePadBlockSetsNoFocus) {
    Probe* p = new Probe();
    p->focusable = true;
    ch::desktop->AddOwned(p);
    for (int i = 0; i < 3; ++i) Step();
    EXPECT_FALSE(ch::padActive);
    EXPECT_EQ(nullptr, ch::focus);
    // The presence of a keyboard is enough, with no key held: the pad block becomes active and
    // gives the focus to the focusable child.
    ch::debugPadStateTable().keyboardPresent = 1;
    Step();
    EXPECT_TRUE(ch::padActive);
    EXPECT_EQ(p, ch::focus);
}

TEST_F(ChervilTest, PadBitsTheLeftStickAndKeysAllSetTheLogicalButtons) {
    struct Case {
        const char* name;
        std::function<void(ch::DebugPadStateTable&)> set;
        // The one logical button expected down, or -1 when the input must set none.
        std::int32_t button;
    } cases[] = {
        {"pad bit 15", [](ch::DebugPadStateTable& t) { t.buttons[0] = 1u << 15; }, ch::kPadLeft},
        {"pad bit 12", [](ch::DebugPadStateTable& t) { t.buttons[0] = 1u << 12; }, ch::kPadUp},
        {"pad bit 13", [](ch::DebugPadStateTable& t) { t.buttons[0] = 1u << 13; }, ch::kPadRight},
        {"pad bit 14", [](ch::DebugPadStateTable& t) { t.buttons[0] = 1u << 14; }, ch::kPadDown},
        {"pad bit 5", [](ch::DebugPadStateTable& t) { t.buttons[0] = 1u << 5; }, ch::kPadDecide},
        {"pad bit 6", [](ch::DebugPadStateTable& t) { t.buttons[0] = 1u << 6; }, ch::kPadCancel},
        {"stick x below -0.5", [](ch::DebugPadStateTable& t) { t.sticks[0] = {-0.6f, 0.0f}; }, ch::kPadLeft},
        {"stick y below -0.5", [](ch::DebugPadStateTable& t) { t.sticks[0] = {0.0f, -0.6f}; }, ch::kPadUp},
        {"stick x above 0.5", [](ch::DebugPadStateTable& t) { t.sticks[0] = {0.6f, 0.0f}; }, ch::kPadRight},
        {"stick y above 0.5", [](ch::DebugPadStateTable& t) { t.sticks[0] = {0.0f, 0.6f}; }, ch::kPadDown},
        {"the right stick is not read", [](ch::DebugPadStateTable& t) { t.sticks[1] = {-0.9f, 0.0f}; }, -1},
        {"key 0x44", [](ch::DebugPadStateTable& t) { t.keyboard[0x44] = 1; }, ch::kPadLeft},
        {"key 0x41", [](ch::DebugPadStateTable& t) { t.keyboard[0x41] = 1; }, ch::kPadUp},
        {"key 0x42", [](ch::DebugPadStateTable& t) { t.keyboard[0x42] = 1; }, ch::kPadRight},
        {"key 0x43", [](ch::DebugPadStateTable& t) { t.keyboard[0x43] = 1; }, ch::kPadDown},
        {"key 0x34", [](ch::DebugPadStateTable& t) { t.keyboard[0x34] = 1; }, ch::kPadDecide},
        {"key 0x1C", [](ch::DebugPadStateTable& t) { t.keyboard[0x1C] = 1; }, ch::kPadDecide},
        {"key 0x45", [](ch::DebugPadStateTable& t) { t.keyboard[0x45] = 1; }, ch::kPadCancel},
        {"pad 1 is not the toolkit's pad", [](ch::DebugPadStateTable& t) { t.connected[1] = 1, t.buttons[1] = ~0u; }, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ch::DebugPadStateTable& t = ch::debugPadStateTable();
        // The table is wiped before each case, so the input under test is the only one held. The
        // case's own function runs last and may therefore change the connection flags as well.
        t = {};
        t.connected[0] = 1;
        t.keyboardPresent = 1;
        c.set(t);
        Step();
        // Every logical button is compared, so an input that sets a second one fails too. With -1
        // no index matches and all of them must be up.
        for (std::int32_t b = 0; b < ch::kPadButtons; ++b) EXPECT_EQ(b == c.button, ch::padButtons[b].down) << b;
        t = {};
        // One step with an empty table lets the toolkit see the release before the next case
        // begins.
        Step();
    }
}

TEST_F(ChervilTest, ARightDoubleClickWithoutMotionHidesAndShowsTheDesktop) {
    PointAt(300, 300);
    Step();
    auto doubleClick = [] {
        // Each press and each release gets a step of its own, since two changes within one step
        // would not be seen as separate.
        for (int press = 0; press < 2; ++press) {
            rig::setMouseButton(1, true);
            Step();
            rig::setMouseButton(1, false);
            Step();
        }
    };
    doubleClick();
    EXPECT_FALSE(ch::desktop->visible);
    // Hidden: navigation finds no candidate.
    ch::Container row;
    Probe a, b;
    a.focusable = b.focusable = true;
    a.navigate = true;
    b.x = 20;
    row.Add(&a);
    row.Add(&b);
    row.SetSize(100, 20);
    ch::desktop->Add(&row);
    // The focus is set directly, so the navigation has a starting point even while the desktop is
    // hidden.
    ch::focus = &a;
    a.OnDirectionRepeat(2);
    EXPECT_EQ(&a, ch::focus);
    // These frames let the earlier presses grow old, so that the next pair counts as a new double
    // click.
    for (int i = 0; i < 30; ++i) Step();
    doubleClick();
    EXPECT_TRUE(ch::desktop->visible);
    ch::focus = &a;
    a.OnDirectionRepeat(2);
    EXPECT_EQ(&b, ch::focus);
    ch::desktop->Remove(&row);
}

TEST_F(ChervilTest, ASecondLeftPressWithinTwentyFramesIsADoubleClick) {
    struct Case {
        int gap;
        bool doubleClick;
    } cases[] = {{15, true}, {19, true}, {20, false}, {25, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gap);
        for (int i = 0; i < 40; ++i) Step();  // the last press has timed out
        rig::setMouseButton(0, true);
        Step();
        EXPECT_FALSE(ch::IsLeftDoubleClick());
        rig::setMouseButton(0, false);
        // The loop starts at 1 because the step of the second press is the last frame of the gap:
        // for 15 there are 14 steps with the button up and then the press.
        for (int frame = 1; frame < c.gap; ++frame) Step();
        rig::setMouseButton(0, true);
        Step();
        // A press is reported in either case; the double click comes in addition to it and does
        // not replace it.
        EXPECT_TRUE(ch::IsLeftPressed());
        EXPECT_EQ(c.doubleClick, ch::IsLeftDoubleClick());
        rig::setMouseButton(0, false);
        Step();
    }
}

TEST_F(ChervilTest, AHeldDirectionRepeatsAtOnceThenAfterTwentyOneThenEverySeven) {
    struct Case {
        std::int32_t frames;
        // The first repeat comes at once, the next after at least 21 frames, then after at least 7
        // each. Frames left over are dropped: with 2 a step, 11 updates make 22 frames, giving
        // update 12, and then 4 make 8, giving 16. Carrying the spare frame over would give 15.
        std::vector<int> updates;  // updates (from 1) with a repeat
    } cases[] = {{1, {1, 22, 29, 36, 43}}, {2, {1, 12, 16, 20, 24}}, {7, {1, 4, 5, 6, 7}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frames);
        Probe* p = new Probe();
        p->focusable = true;
        ch::desktop->AddOwned(p);
        PadButton(15, true);  // left
        std::vector<int> seen;
        for (int update = 1; update <= c.updates.back(); ++update) {
            const int before = p->repeats;
            // The argument is the number of frames that pass in this one update, so a slow frame
            // rate can be played without more updates.
            Step(c.frames);
            if (p->repeats != before) seen.push_back(update);
        }
        EXPECT_EQ(c.updates, seen);
        EXPECT_EQ(p, ch::focus);
        PadButton(15, false);
        Step();
        // Deleting the probe also takes it off the desktop, so the next case starts with its own
        // probe as the only candidate for the focus.
        delete p;
    }
}

TEST_F(ChervilTest, NavigationMovesAlongARowThenClimbsToTheParentsSiblings) {
    ch::Container row;
    row.x = row.y = 100;
    row.SetSize(100, 20);
    ch::Button buttons[3];
    for (int i = 0; i < 3; ++i) {
        buttons[i].SetLabel("ab");
        // The buttons stand at 100, 130 and 160 on the screen, all inside the row, which ends at
        // 200.
        buttons[i].x = 30 * i;
        row.Add(&buttons[i]);
    }
    ch::Button beyond("cd");
    beyond.x = 300;
    beyond.y = 100;
    ch::desktop->Add(&row);
    ch::desktop->Add(&beyond);
    buttons[0].RequestFocus();
    ASSERT_EQ(&buttons[0], ch::focus);
    buttons[0].OnDirectionRepeat(2);
    EXPECT_EQ(&buttons[1], ch::focus);
    buttons[1].OnDirectionRepeat(2);
    EXPECT_EQ(&buttons[2], ch::focus);
    // Nothing in the row lies further right, so the search goes on among the row's own siblings
    // and finds the button at 300.
    buttons[2].OnDirectionRepeat(2);
    EXPECT_EQ(&beyond, ch::focus);
    beyond.OnDirectionRepeat(0);  // back left: the row's first focusable child
    // The focus enters the row through the container's own request, so it lands on the first
    // button and not on the nearest, which is the third.
    EXPECT_EQ(&buttons[0], ch::focus);
    ch::desktop->Remove(&row);
    ch::desktop->Remove(&beyond);
}

TEST_F(ChervilTest, NewWindowsCascadeByFortyAndStartAgainAtFortyWhenTheyWouldNotFit) {
    struct Case {
        const char* name;
        std::vector<std::int32_t> taken;  // diagonal places already held
        std::int32_t width;
        // The offset before the call, and where the window must land on both axes. The offset
        // first grows by 40, so 120 gives 160. While a child holds that place it grows again: with
        // 160 and 200 taken the result is 240.
        std::int32_t cascade, place;
    } cases[] = {
        {"an empty desktop", {}, 100, 120, 160},
        {"past two held places", {160, 200}, 100, 120, 240},
        {"a place within 20 pixels counts as held", {165}, 100, 120, 200},
        {"a window too wide for the offset starts at 40", {}, 1000, 120, 40},
        {"the offset wraps at the screen height", {}, 100, 740, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting over empties the desktop. Without that the children of earlier cases would
        // still hold their places and push the later windows further along.
        ch::Initialize(1024, 768);
        ch::cascadeOffset = c.cascade;
        for (std::int32_t at : c.taken) {
            Probe* p = new Probe();
            p->x = p->y = at;
            ch::desktop->AddOwned(p);
        }
        ch::Window* w = new ch::Window();
        // At 160 a width of 1000 would reach 1160, past 1024, so the window goes to 40. There it
        // reaches 1040 and is still accepted, so the restart is not tested again. In the wrapping
        // case 740 + 40 = 780, less the height of 768, leaves 12.
        w->SetSize(c.width, 100);
        ASSERT_TRUE(ch::AddWindow(w));
        EXPECT_EQ(c.place, w->x);
        EXPECT_EQ(c.place, w->y);
        // The place found is kept as the new offset, so the next window goes on from there.
        EXPECT_EQ(c.place, ch::cascadeOffset);
    }
}

TEST_F(ChervilTest, AWindowBesideOneAt160LandsAt200) {
    ch::Window* first = new ch::Window();
    first->x = first->y = 160;
    // The first window is added straight to the desktop, which keeps the place it was given and
    // does not move the cascade.
    ch::desktop->AddOwned(first);
    ch::Window* second = new ch::Window();
    ASSERT_TRUE(ch::AddWindow(second));
    EXPECT_EQ(200, second->x);
    EXPECT_EQ(200, second->y);
    EXPECT_EQ(second, ch::desktop->GetChild(1));
    EXPECT_EQ(&second->title, ch::focus);  // the window's first focusable child
}

TEST_F(ChervilTest, AfterSixtyIdleFramesThePointerGlidesHalfwayAndStopsWithinTwoPixels) {
    PointAt(100, 100);
    Step();
    // The start is read back from the toolkit, since the halving below has to begin at the very
    // numbers it uses.
    const std::int32_t startX = ch::pointerX, startY = ch::pointerY;
    for (int i = 0; i < 61; ++i) Step();
    ASSERT_TRUE(ch::IsMouseIdle());
    Probe target;
    target.x = 400;
    target.y = 300;
    target.SetSize(20, 40);
    ch::desktop->Add(&target);
    ch::WarpPointerTo(&target);
    ASSERT_TRUE(ch::warpActive);
    // The glide aims at the middle of the width, 400 + 20 / 2, but below the middle of the height:
    // 30 down in a component 40 high.
    EXPECT_EQ(410, ch::warpTargetX);
    EXPECT_EQ(330, ch::warpTargetY);
    std::int32_t x = startX, y = startY;
    int updates = 0;
    // The limit of 20 ends the loop if the glide never stops, so that a fault shows as a failed
    // check and not as a hang.
    while (ch::warpActive && updates < 20) {
        Step();
        ++updates;
        if (ch::warpActive) {
            // Whole-number halving does not arrive by itself: from 409 towards 410 it gives (410 +
            // 409) / 2 = 409 again. That is why the glide needs its stopping distance, from where
            // it jumps to the target.
            x = (410 + x) / 2;
            y = (330 + y) / 2;
            EXPECT_EQ(x, ch::pointerX);
            EXPECT_EQ(y, ch::pointerY);
        }
    }
    EXPECT_FALSE(ch::warpActive);
    EXPECT_EQ(410, ch::pointerX);
    EXPECT_EQ(330, ch::pointerY);
    EXPECT_LT(updates, 12);
    // A mouse move stops a new glide at once.
    for (int i = 0; i < 61; ++i) Step();
    // The target moves away first, because the pointer already stands on the old place and a new
    // glide needs some way to go.
    target.x = 700;
    ch::WarpPointerTo(&target);
    ASSERT_TRUE(ch::warpActive);
    rig::moveMouse(3, 0);
    PointAt(600, 600);
    Step();
    EXPECT_FALSE(ch::warpActive);
    EXPECT_EQ(0, ch::mouseIdleFrames);
    ch::desktop->Remove(&target);
}

}  // namespace
}  // namespace chervil_test
