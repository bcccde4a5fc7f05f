// The debug UI toolkit's numeric up-downs.
#include "ChervilFixture.h"

#include <kiva/util/chervil/NumericUpDown.h>

#include <cstring>
#include <functional>
#include <string>

namespace chervil_test {
namespace {

// Checks the numeric up-downs of the debug UI toolkit by the text they show, the value they hold
// and the calls their listeners get. Most tests call a step button's OnDecideRepeat directly,
// while the last two go through held pad input and a mouse click, advanced by Step. Told is the
// listener for both kinds: it records the source and the integer handed over, which for these
// controls is the control's id and not its new value. Controls placed on the desktop are created
// with new, because AddOwned hands them over for deletion.
struct Told : ch::ActionEvent {
    void OnAction(ch::Component* source, std::int32_t value) override {
        sources.push_back(source);
        values.push_back(value);
    }
    std::vector<ch::Component*> sources;
    std::vector<int> values;
};

// Each part starts where the one before it ends, 0, 18, 30, 90 and 102, and the last ends at 102 +
// 18 = 120, the full width.
TEST_F(ChervilTest, ANewIntUpDownIsOneRowOfFiveParts) {
    ch::NumericIntUpDown updown;
    EXPECT_STREQ("         0", updown.valueText.GetText());
    EXPECT_EQ(120, updown.width);
    EXPECT_EQ(18, updown.height);
    struct Part {
        const ch::Component* c;
        // Null marks the value text, which is not a Button and so must not reach the cast to one
        // below.
        const char* label;
        std::int32_t x, y, w;
    } parts[] = {{&updown.fastDownButton, "<<", 0, 0, 18}, {&updown.downButton, "<", 18, 0, 12},
                 {&updown.valueText, nullptr, 30, 3, 60},  {&updown.upButton, ">", 90, 0, 12},
                 {&updown.fastUpButton, ">>", 102, 0, 18}};
    // An assert, because the loop indexes five children and cannot go on with fewer.
    ASSERT_EQ(5, updown.GetChildCount());
    for (std::int32_t i = 0; i < 5; ++i) {
        const Part& p = parts[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(p.c, updown.GetChild(i));
        EXPECT_EQ(p.x, p.c->x);
        EXPECT_EQ(p.y, p.c->y);
        EXPECT_EQ(p.w, p.c->width);
        // The parts are members of the up-down, so it must not treat them as children to delete.
        EXPECT_FALSE(p.c->owned);
        if (p.label) {
            EXPECT_STREQ(p.label, static_cast<const ch::Button*>(p.c)->label.GetText());
        }
    }
    EXPECT_EQ(-100, updown.minimum);
    EXPECT_EQ(100, updown.maximum);
    EXPECT_EQ(1, updown.smallStep);
    EXPECT_EQ(10, updown.largeStep);
}

// A step is clamped first and reported only if the value moved: 95 + 10 is 105, held at 100 and
// told, while 100 + 1 falls back to 100 and stays silent.
TEST_F(ChervilTest, UpDownStepsStayInTheRangeAndTellOnlyChanges) {
    struct Case {
        const char* name;
        int from;
        int button;  // child index: 0 "<<", 1 "<", 3 ">", 4 ">>"
        int to;
        bool told;
        const char* text;
    } cases[] = {
        {"at 100 > changes nothing", 100, 3, 100, false, "       100"},
        {"from 95 >> gives 100", 95, 4, 100, true, "       100"},
        {"from 5 << gives -5", 5, 0, -5, true, "        -5"},
        {"from -95 << gives -100", -95, 0, -100, true, "      -100"},
        {"from -100 < changes nothing", -100, 1, -100, false, "      -100"},
        {"from 0 > gives 1", 0, 3, 1, true, "         1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ch::NumericIntUpDown updown;
        // An id unlike every value in the table shows that listeners receive the id.
        updown.id = 42;
        Told told;
        updown.AddActionListener(&told);
        updown.SetValue(c.from);
        EXPECT_TRUE(told.values.empty());  // SetValue tells nobody
        auto* button = static_cast<ch::Button*>(updown.GetChild(c.button));
        button->OnDecideRepeat();  // the button's report, as a click makes it
        EXPECT_EQ(c.to, updown.GetValue());
        EXPECT_STREQ(c.text, updown.valueText.GetText());
        // Comparing whole lists also catches a step that is told twice.
        EXPECT_EQ(c.told ? std::vector<int>{42} : std::vector<int>{}, told.values);
        if (c.told) {
            EXPECT_EQ(static_cast<ch::Component*>(&updown), told.sources[0]);
        }
    }
}

TEST_F(ChervilTest, UpDownRangesAndFormats) {
    struct Case {
        const char* name;
        // The result is a std::string copy, since the control and its text are gone once the
        // lambda returns.
        std::function<std::string()> run;
        const char* text;
    } cases[] = {
        {"a float with 3 decimals shows 1.5 signed, ten wide",
         [] {
             ch::NumericFloatUpDown f;
             // Decimals come before SetValue, which builds the text: +1.500 is six characters,
             // padded on the left to ten.
             f.decimals = 3;
             f.SetValue(1.5f);
             return std::string(f.valueText.GetText());
         },
         "    +1.500"},
        {"the float form starts at +0.00",
         [] {
             ch::NumericFloatUpDown f;
             return std::string(f.valueText.GetText());
         },
         "     +0.00"},
        {"decimals 12 format with 9",
         [] {
             ch::NumericFloatUpDown f;
             // The ten columns are a least width: a sign, a digit, the point and nine decimals
             // make twelve characters, and none are cut.
             f.decimals = 12;
             f.SetValue(0.25f);
             return std::string(f.valueText.GetText());
         },
         "+0.250000000"},
        {"negative decimals format with 0",
         [] {
             ch::NumericFloatUpDown f;
             f.decimals = -4;
             f.SetValue(-2.0f);
             return std::string(f.valueText.GetText());
         },
         "        -2"},
        {"a float step by the small step",
         [] {
             ch::NumericFloatUpDown f;
             f.smallStep = 0.25f;
             f.upButton.OnDecideRepeat();
             return std::string(f.valueText.GetText());
         },
         "     +0.25"},
        {"a minimum above the maximum clamps to the minimum",
         [] {
             ch::NumericIntUpDown u;
             // 30 is below this minimum and above this maximum, so the result shows which limit
             // wins.
             u.minimum = 50;
             u.maximum = 10;
             u.SetValue(30);
             return std::string(u.valueText.GetText());
         },
         "        50"},
        {"a new range does not re-clamp until the next step",
         [] {
             ch::NumericIntUpDown u;
             u.SetValue(80);
             // Assigning the field leaves value and text alone. The next step takes 80 - 1 = 79
             // and clamps it to 20.
             u.maximum = 20;
             std::string before = u.valueText.GetText();
             u.downButton.OnDecideRepeat();
             return before + "|" + u.valueText.GetText();
         },
         "        80|        20"},
        {"huge steps at the ends of the int range do not overflow",
         [] {
             ch::NumericIntUpDown u;
             u.minimum = INT32_MIN;
             u.maximum = INT32_MAX;
             u.largeStep = INT32_MAX;
             // Adding INT32_MAX to this value does not fit in 32 bits, so the step has to stop at
             // the limit without wrapping round.
             u.SetValue(INT32_MAX - 1);
             u.fastUpButton.OnDecideRepeat();
             std::string top = u.valueText.GetText();
             u.SetValue(INT32_MIN + 1);
             u.fastDownButton.OnDecideRepeat();
             return top + "|" + u.valueText.GetText();
         },
         "2147483647|-2147483648"},
        {"the widest float fits",
         [] {
             ch::NumericFloatUpDown f;
             // Lowered so that the value is not clamped. The text is then a sign, 39 digits, the
             // point and 9 decimals, 50 characters in all.
             f.minimum = -3.4e38f;
             f.decimals = 9;
             f.SetValue(-3.4e38f);
             return std::to_string(std::strlen(f.valueText.GetText()));
         },
         "50"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.text, c.run());
    }
}

// With update 1 as the first step, the repeat starts 21 updates later at 22 and then comes at 29,
// 36 and 43, five steps of -1 in all.
TEST_F(ChervilTest, HeldDecideOnAFocusedStepButtonStepsAtOnceThenAfterTwentyOneThenEverySeven) {
    ch::NumericIntUpDown* updown = new ch::NumericIntUpDown();
    updown->x = updown->y = 100;
    ch::desktop->AddOwned(updown);
    Told told;
    updown->AddActionListener(&told);
    updown->downButton.RequestFocus();
    PadButton(5, true);
    std::vector<int> steps;
    for (int update = 1; update <= 43; ++update) {
        const int before = updown->GetValue();
        Step();
        if (updown->GetValue() != before) steps.push_back(update);
    }
    EXPECT_EQ(std::vector<int>({1, 22, 29, 36, 43}), steps);
    EXPECT_EQ(-5, updown->GetValue());
    EXPECT_EQ(5u, told.values.size());
    PadButton(5, false);
    Step();
}

TEST_F(ChervilTest, AClickOnAStepButtonSteps) {
    ch::NumericIntUpDown* updown = new ch::NumericIntUpDown();
    updown->x = updown->y = 100;
    ch::desktop->AddOwned(updown);
    // Ten pixels right of the up-down's origin plus 100 lies within the last button, which spans
    // 102 to 120 only from its own left edge, so 110 is well inside it.
    PointAt(100 + 110, 105);  // ">>"
    Step();
    rig::setMouseButton(0, true);
    Step();
    rig::setMouseButton(0, false);
    Step();
    EXPECT_EQ(10, updown->GetValue());
    EXPECT_STREQ("        10", updown->valueText.GetText());
    // Deleted, its parts leave it from the last: nothing is left on the desktop.
    ch::desktop->Remove(updown);
    EXPECT_EQ(0, ch::desktop->GetChildCount());
}

}  // namespace
}  // namespace chervil_test
