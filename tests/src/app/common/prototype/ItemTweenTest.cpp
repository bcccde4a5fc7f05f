// Tweens: progress with and without delay, loops and swings, which hidden items update, the
// zero duration and the refused kinds.
#include "KitFixture.h"

namespace vireo::PrototypeMenu::test {
namespace {

using TweenTest = KitTest;

// Tween ends are passed as vectors even where a single number is meant, and x carries that number.
Vector x(float v) { return Vector(v, 0.0f, 0.0f, 1.0f); }

// Elapsed times add up within a case. The delay counts as part of the duration: after 400 + 300 ms
// the progress is (700 - 400) / (1000 - 400) = 0.5, hence 5. A loop passing its end at 1100
// restarts at 0 and drops the extra 100 ms. A swing stops at 10 for that step and then runs back,
// 300 ms later at 7.
TEST_F(TweenTest, Progress) {
    struct Case {
        const char* what;
        std::int32_t delay;
        std::uint32_t flags;
        std::vector<std::pair<std::int32_t, float>> steps;  // elapsed, position x after
        bool finished;
    } cases[] = {
        {"linear 0 to 10", 0, 0, {{250, 2.5f}, {950, 10.0f}}, true},
        {"delay 400", 400, 0, {{400, 0.0f}, {300, 5.0f}}, false},
        {"loop restarts", 0, 1, {{900, 9.0f}, {200, 0.0f}, {500, 5.0f}}, false},
        {"swing runs back", 0, 3, {{900, 9.0f}, {200, 10.0f}, {300, 7.0f}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Item* item = make(kKindButton, nullptr, 0, 0, 10, 10);
        ASSERT_TRUE(item->addTween(0, 0, x(0), x(10), 1000, c.delay, c.flags));
        // The running flag is set on adding, before the first update.
        EXPECT_TRUE(item->hasFlag(ItemFlags::tweenRunning(0)));
        for (auto [elapsed, expected] : c.steps) {
            item->updateTree(elapsed);
            EXPECT_NEAR(item->position.x, expected, 1e-4f) << elapsed;
        }
        // A finished tween is removed in the same update that reaches its end, and its flag goes
        // with it; loops and swings stay.
        EXPECT_EQ(item->tweenCount() == 0, c.finished);
        EXPECT_EQ(item->hasFlag(ItemFlags::tweenRunning(0)), !c.finished);
        delete item;
    }
}

TEST_F(TweenTest, WhatHiddenItemsUpdateAndTheEdges) {
    Item* fading = make(kKindButton, nullptr, 0, 0, 10, 10);
    fading->hide();
    fading->addTween(3, 0, x(0), x(1), 100, 0, 0);
    fading->updateTree(150);
    EXPECT_TRUE(fading->hasFlag(ItemFlags::Visible)) << "a hidden item with a kind-3 tween is updated";

    Item* closing = make(kKindButton, nullptr, 0, 0, 10, 10);
    closing->hide();
    closing->addTween(4, 0, x(1), x(0), 100, 0, 0);
    closing->updateTree(50);
    EXPECT_EQ(closing->tweenCount(), 1) << "with only kind 4 it is not";

    Item* value = make(kKindSlider, nullptr, 0, 0, 10, 10);
    // The slider's range of 0 to 100 holds the target of 80, so clamping does not hide the result.
    // A duration of zero must not be used as a divisor.
    value->addTween(6, 2, x(0), x(80), 0, 0, 0);
    value->updateTree(1);
    EXPECT_EQ(value->value, 80) << "duration 0: the end value in one step";
    EXPECT_EQ(value->tweenCount(), 0);

    // Kind 7 and -1 are outside the accepted kinds, and 4 is too high for the second argument. A
    // refusal returns false and leaves no tween behind.
    EXPECT_FALSE(value->addTween(7, 0, x(0), x(1), 10, 0, 0));
    EXPECT_FALSE(value->addTween(0, 4, x(0), x(1), 10, 0, 0));
    EXPECT_FALSE(value->addTween(-1, 0, x(0), x(1), 10, 0, 0));
    EXPECT_EQ(value->tweenCount(), 0);

    // The flag is set by hand to show that cancelling clears it by kind, without needing a tween
    // to find.
    value->flags |= ItemFlags::tweenRunning(0);
    value->cancelTweens(0);
    EXPECT_FALSE(value->hasFlag(ItemFlags::tweenRunning(0))) << "cleared with no tween";

    // Showing cancels the visibility tweens without applying them.
    closing->show();
    EXPECT_EQ(closing->tweenCount(), 0);
    // Moving shifts a running slide.
    value->addTween(0, 0, x(0), x(100), 1000, 0, 0);
    // Both ends of the slide move by 10, so it runs from 10 to 110 and stands at 60 halfway;
    // unshifted it would overwrite the move and give 50. The fourth component is 0 because this is
    // a difference, not a place.
    value->moveBy(Vector(10.0f, 0.0f, 0.0f, 0.0f));
    value->updateTree(500);
    EXPECT_NEAR(value->position.x, 60.0f, 1e-4f);
    for (Item* i : {fading, closing, value}) delete i;
}

}  // namespace
}  // namespace vireo::PrototypeMenu::test
