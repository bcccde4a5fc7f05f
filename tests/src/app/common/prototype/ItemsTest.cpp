// The item classes' looks and keys: the button's pressed look and lift, check button and
// slider keys, the slider's thumb (wide ranges included) and value room, the separator's rule,
// the counter's body and the scrolling group's thumb.
#include "KitFixture.h"

#include <app/common/prototype/Items.h>

#include <plat/os/Clock.h>

#include <climits>
#include <vector>

namespace vireo::PrototypeMenu::test {
namespace {

using ItemsTest = KitTest;
using debug::testing::DrawnShape;

// The record is emptied before drawing, so the result holds this item's shapes in drawing order.
// Text boxes are recorded separately and have to be emptied by the caller. The place drawn at is
// the argument, not the item's position.
std::vector<DrawnShape> drawn(Item* item, float x, float y) {
    debug::testing::takeDrawnShapes();
    item->draw(Vector(x, y, 0.0f, 1.0f));
    return debug::testing::takeDrawnShapes();
}

TEST_F(ItemsTest, ConstructionTable) {
    // A new item of these kinds is enabled exactly when it is selectable, so one column serves
    // both checks. The separator differs in height, 8 instead of 16, and the slider starts in the
    // middle of 0 to 100.
    struct Case {
        std::int32_t kind;
        bool selectable;
        float height;
        std::int32_t value, min, max;
    } cases[] = {
        {kKindFrame, false, 16, 0, 0, 1},   {kKindRect, false, 16, 0, 0, 1},    {kKindText, false, 16, 0, 0, 1},
        {kKindSeparator, false, 8, 0, 0, 1}, {kKindButton, true, 16, 0, 0, 1},  {kKindCheckButton, true, 16, 0, 0, 1},
        {kKindCounter, true, 16, 0, 0, 1},  {kKindSlider, true, 16, 50, 0, 100}, {kKindGroup, false, 16, 0, 0, 1},
        {kKindGroupWithScrollBar, false, 16, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.kind));
        Item* item = createItemOfKind(c.kind);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->kind, c.kind);
        EXPECT_EQ(item->hasFlag(ItemFlags::Selectable), c.selectable);
        EXPECT_EQ(item->hasFlag(ItemFlags::Enabled), c.selectable);
        EXPECT_EQ(item->size.y, c.height);
        EXPECT_EQ(item->value, c.value);
        EXPECT_EQ(item->max, c.max);
        EXPECT_EQ(item->asGroup() != nullptr, c.kind == kKindGroup || c.kind == kKindGroupWithScrollBar);
        delete item;
    }
    // Numbers outside the known kinds give null, so a caller must check before using the result.
    EXPECT_EQ(createItemOfKind(14), nullptr);
    EXPECT_EQ(createItemOfKind(-1), nullptr);
}

TEST_F(ItemsTest, ButtonPressedLookAndFocus) {
    plat::os::testing::ManualClock clock;
    auto* b = make<Button>(kKindButton, nullptr, 10, 10, 40, 16);
    b->onDecide();
    // The pressed face is nine tenths white and one tenth its usual 0.45, which makes 0.945.
    const float bright = 0.45f * 0.1f + 0.9f;
    // While pressed, the first shape drawn is the face; once released, the first is the shadow and
    // the face comes second.
    auto faceRed = [&] { return drawn(b, 10, 10)[0].colour[0]; };
    EXPECT_NEAR(faceRed(), bright, 1e-3f);
    clock.AdvanceMilliseconds(83);
    // The elapsed argument is 0 because the press is timed by the clock. The limit is inclusive:
    // at 83 ms the button is still pressed, at 84 it is released.
    b->update(0);
    EXPECT_NEAR(faceRed(), bright, 1e-3f) << "83 ms: still pressed";
    clock.AdvanceMilliseconds(1);
    b->update(0);
    EXPECT_EQ(b->pressed, 0) << "the first update after 83 ms";

    auto plain = drawn(b, 10, 10);
    ASSERT_EQ(plain.size(), 2u);
    EXPECT_EQ(plain[0].x0, 10.0f) << "shadow in place";
    EXPECT_EQ(plain[1].x0, 9.0f) << "face up-left by 1";
    // Focus lifts the face from 1 to 2 pixels up and left, so it goes from 9 to 8, while the
    // shadow stays at 10.
    b->setFocused();
    auto focused = drawn(b, 10, 10);
    ASSERT_EQ(focused.size(), 2u);
    EXPECT_EQ(focused[0].x0, 10.0f);
    EXPECT_EQ(focused[0].colour[0], 0.0f) << "the shadow where the face would be";
    EXPECT_EQ(focused[1].x0, 8.0f);
    EXPECT_EQ(focused[1].y0, 8.0f);
    b->flags |= ItemFlags::NoShadow;
    EXPECT_EQ(drawn(b, 10, 10).size(), 1u);

    // The viewport begins at x 100 and the button covers 10 to 50, so it lies wholly outside. It
    // is given a text first, as otherwise the missing label would prove nothing.
    const float view[4] = {100.0f, 0.0f, 500.0f, 500.0f};
    debug::testing::setViewportOverride(view);
    debug::testing::takeDrawnTextBoxes();
    b->setText("off", false);
    EXPECT_TRUE(drawn(b, 10, 10).empty()) << "left of the viewport";
    EXPECT_TRUE(debug::testing::takeDrawnTextBoxes().empty()) << "not even the label";
    delete b;
}

TEST_F(ItemsTest, KeysOfCheckButtonsAndSliders) {
    Item* check = createItemOfKind(kKindCheckButton);
    Item* slider = createItemOfKind(kKindSlider);
    // Deciding toggles a check button, since it counts as an increment, but on a slider it is a
    // plain decision that leaves the value alone.
    struct Case {
        Item* item;
        std::int32_t key, action;
    } cases[] = {
        {check, kKeyLeft, kActionDecrement}, {check, kKeyRight, kActionIncrement}, {check, kKeyDecide, kActionIncrement},
        {check, kKeyUp, kActionMoveFocus},   {slider, kKeyLeft, kActionDecrement}, {slider, kKeyRight, kActionIncrement},
        {slider, kKeyDecide, kActionDecide}, {slider, 9, kActionPassToParent},    {slider, 16, kActionNone},
    };
    for (const Case& c : cases) EXPECT_EQ(c.item->getDefaultKeyAction(c.key), c.action) << c.key;
    // A check button has the range 0 to 1, and stepping wraps at both ends, so left and right both
    // turn 1 into 0. The slider wraps in the same way between 100 and 0.
    check->setValue(1);
    check->incrementValue();
    EXPECT_EQ(check->value, 0) << "1 goes to 0 on decide and right";
    check->setValue(1);
    check->decrementValue();
    EXPECT_EQ(check->value, 0) << "and on left";
    slider->setValue(100);
    slider->incrementValue();
    EXPECT_EQ(slider->value, 0);
    slider->decrementValue();
    EXPECT_EQ(slider->value, 100);
    delete check;
    delete slider;
}

TEST_F(ItemsTest, SliderThumb) {
    // The thumb stands at 10 + 100 * (value - min) / (max - min), so 25 gives 35. Equal ends would
    // divide by zero and must give the left end. The last two spans, 4000000000 and more, do not
    // fit in a signed 32-bit integer, so the difference has to be taken in a wider type.
    struct Case {
        const char* what;
        std::int32_t min, max, value;
        float thumb;
    } cases[] = {
        {"25 in 0-100", 0, 100, 25, 35.0f},
        {"max equals min: the left end", 5, 5, 5, 10.0f},
        {"the widest range, value 0 in the middle", -2000000000, 2000000000, 0, 60.0f},
        {"the full int range at its top", INT_MIN, INT_MAX, INT_MAX, 110.0f},
    };
    // Unfocused (i = 1), no text, the value hidden: x0 = 11 - 1 = 10, x1 = 11 + 100 - 1 = 110.
    for (const Case& c : cases) {
        Item* slider = make(kKindSlider, nullptr, 0, 0, 100, 16);
        // With value text and shadow both switched off, one shape is left, and its right edge is
        // the thumb's place.
        slider->flags |= ItemFlags::HideValue | ItemFlags::NoShadow;
        slider->setRange(c.min, c.max);
        slider->value = c.value;
        const auto shapes = drawn(slider, 11, 0);
        ASSERT_EQ(shapes.size(), 1u) << c.what;
        EXPECT_EQ(shapes[0].x0, 10.0f) << c.what;
        EXPECT_NEAR(shapes[0].x1, c.thumb, 1e-3f) << c.what;
        delete slider;
    }

    // Hundredths: the value text "2" and room for "10" (two characters, 18 pixels).
    Item* slider = make(kKindSlider, nullptr, 0, 0, 100, 16);
    slider->flags |= ItemFlags::ValueInHundredths | ItemFlags::NoShadow;
    slider->setRange(0, 1000);
    slider->value = 250;
    debug::testing::takeDrawnTextBoxes();
    const auto shapes = drawn(slider, 11, 0);
    ASSERT_EQ(shapes.size(), 1u);
    const float x1 = 110.0f - 18.0f;
    EXPECT_NEAR(shapes[0].x1, (x1 - 10.0f) * 0.25f + 10.0f, 1e-3f);
    const auto texts = debug::testing::takeDrawnTextBoxes();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, "2");
    EXPECT_EQ(texts[0].alignment, 5);
    delete slider;
}

TEST_F(ItemsTest, RulesBodiesAndThumbs) {
    Item* separator = make(kKindSeparator, nullptr, 0, 100, 50, 8);
    const auto rule = drawn(separator, 0, 100);
    ASSERT_EQ(rule.size(), 1u);
    // The rule is one pixel high and lies inside the item's 8, starting 3 below its top.
    EXPECT_EQ(rule[0].y0, 103.0f);
    EXPECT_EQ(rule[0].y1, 104.0f);

    Item* counter = make(kKindCounter, nullptr, 0, 0, 50, 16);
    counter->setText("not shown", false);
    debug::testing::takeDrawnTextBoxes();
    EXPECT_EQ(drawn(counter, 0, 0).size(), 1u);
    EXPECT_TRUE(debug::testing::takeDrawnTextBoxes().empty()) << "a counter shows its body only";

    Item* group = make(kKindGroupWithScrollBar, nullptr, 0, 0, 124, 100);
    // Drawing goes by this flag and the extent, so both are set by hand in place of a range update
    // from children.
    group->flags |= ItemFlags::NeedsVerticalScroll;
    group->contentExtent = Vector(124.0f, 200.0f, 0.0f, 1.0f);
    group->contentOffset = Vector(0.0f, 0.0f, 0.0f, 1.0f);
    const auto bars = drawn(group, 0, 0);
    ASSERT_EQ(bars.size(), 4u) << "two outlines, the thumb's shadow and the thumb";
    // The last shape is the thumb. The track is 96 long, 4 less than the group, and half of the
    // content is visible. The thumb starts 6 in from the right edge.
    EXPECT_EQ(bars[3].y1 - bars[3].y0, 44.0f) << "100 / 200 x 96 = 48, drawn 44 long";
    EXPECT_EQ(bars[3].x0, 124.0f - 6.0f);

    Item* frame = make(kKindFrame, nullptr, 0, 0, 30, 20);
    // A frame is drawn as four separate shapes with no filled body.
    EXPECT_EQ(drawn(frame, 5, 5).size(), 4u);
    for (Item* i : {separator, counter, group, frame}) delete i;
}

}  // namespace
}  // namespace vireo::PrototypeMenu::test
