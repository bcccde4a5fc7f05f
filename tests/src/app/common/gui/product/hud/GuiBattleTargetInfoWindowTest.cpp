// The target information window over writer-made battle parts and a battle source double:
// its pieces, the name with its letter, the HP gauges, the break bar's shape, flash, colours
// and strips with the default constants, position and cursor point, and that nothing moves
// while the battle is held.
#include "../../GuiWindowResources.h"
#include "../../TextTableWriter.h"

#include <app/common/gui/GuiApi.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/component/GuiStatusIconQueue.h>
#include <app/common/gui/product/hud/GuiBattleTargetInfoWindow.h>
#include <writers/GuiResourceWriter.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace vireo::gui::test {
namespace {

// Drives one target information window through the facade and reads back the pieces it moved. The
// window asks a battle value source for a combatant's name, letter, break ratio, hold and gains,
// and here that source is a table of lambdas that read one global record, so a test steers the
// window by writing the record and then calling an update, a frame or a facade setter. The fixture
// resets that record, loads the texts and installs the source before it creates the window, and
// withdraws them in reverse order. The last test repeats the setup over battle parts read from
// disk and compares world positions.
struct FakeTarget {
    bool held = false;
    std::int32_t live = 5;  // the one live handle
    bool hasBreak = true;
    float ratio = 0.0f;
    float hold = 0.0f;
    float gains[6] = {};
    bool slotSet[6] = {};
    std::int32_t letter = -1;
};
FakeTarget gTarget;

// The first six entries are filled by position and the rest by name, so the order inside the
// braces has to follow the struct's declaration. The sixth is the one that reports the battle as
// held. The lambdas capture nothing and look at gTarget when they are called, so a test may change
// it after the source is installed.
api::BattleValueSource makeSource() {
    api::BattleValueSource s{[] { return true; }, [] { return 0; }, [](std::int32_t*) { return false; },
                             [] { return 0; }, [] { return false; }, [] { return gTarget.held; }};
    s.combatantNameId = [](std::int32_t h, FixedName* out) {
        // A handle other than the live one is refused with out left untouched, which is how a
        // combatant who has gone looks to the window.
        if (h != gTarget.live) return false;
        *out = FixedName::fromText("$en_wolf");
        return true;
    };
    s.combatantLetter = [](std::int32_t h) { return h == gTarget.live ? gTarget.letter : -1; };
    s.combatantLive = [](std::int32_t h) { return h == gTarget.live; };
    s.combatantHasBreakSlot = [](std::int32_t h) { return h == gTarget.live && gTarget.hasBreak; };
    // A stale handle reads as an empty bar with no hold, the same answer as a live target whose
    // ratio is 0.
    s.combatantBreakRatio = [](std::int32_t h) { return h == gTarget.live ? gTarget.ratio : 0.0f; };
    s.combatantBreakHold = [](std::int32_t h) { return h == gTarget.live ? gTarget.hold : 0.0f; };
    // Slots run from 1 to 5 and index the six-element arrays directly, so element 0 is never read.
    // slotSet keeps an unset slot, which returns false, apart from a set slot whose gain is 0,
    // which returns true.
    s.combatantBreakSlotGain = [](std::int32_t h, std::int32_t slot, float* gain) {
        if (h != gTarget.live || slot < 1 || slot > 5 || !gTarget.slotSet[slot]) return false;
        *gain = gTarget.gains[slot];
        return true;
    };
    return s;
}
// The facade is handed the address of this object, so it has static storage and outlives each test
// that installs it.
const api::BattleValueSource kSource = makeSource();

// 2630 the break bar with three strips, 888 the HP frame (its first child holds the name
// label, the next two are the trailing and front gauge plates), 970 the mark.
std::vector<std::uint8_t> targetParts() {
    grw::Resource r;
    r.components.push_back(guiNode(1, 2630, -1));
    // Gives strips 2631 to 2633 with parts 9100 to 9102, each 256 wide. That width is the unit
    // behind the strip positions the tests expect.
    for (std::int32_t k = 0; k < 3; ++k) {
        r.components.push_back(guiPrimitive(2631 + k, 2630, 9100 + k));
        r.parts.push_back(guiImagePart(9100 + k, 256, 8));
    }
    r.components.push_back(guiNode(1, 888, -1));
    // The order of children under 888 matters, because the window tells them apart by place: 889
    // with the label comes first, then 891 as the trailing gauge and 892 as the front one.
    // Swapping the two primitives would swap the gauges.
    r.components.push_back(guiNode(1, 889, 888));
    grw::Component label = guiNode(5, 890, 889);
    grw::TextStyle style;
    style.boxWidth = 200;
    style.boxHeight = 20;
    label.tail = grw::textStyle(style);
    r.components.push_back(label);
    r.components.push_back(guiPrimitive(891, 888, 9110));
    r.parts.push_back(guiImagePart(9110, 200, 10));
    r.components.push_back(guiPrimitive(892, 888, 9111));
    r.parts.push_back(guiImagePart(9111, 200, 10));
    r.components.push_back(guiNode(1, 970, -1));
    return grw::writeResource(r).bytes;
}

// The window is created closed over the parts that battleParts returns. That method is virtual and
// is called from SetUp, when the object is fully constructed, so a derived fixture can swap the
// parts and inherit everything else.
class GuiTargetInfoWindowTest : public GuiSystemWindowTest {
protected:
    void SetUp() override {
        // The package is in place before the base fixture starts up, and it holds the system
        // window's bytes as well as the battle parts.
        packages()["system"] = package({{"gr103", systemWindowBytes()}, {"gr_btlparts01", battleParts()}});
        GuiSystemWindowTest::SetUp();
        // The table is loaded before the window is created, because its second label already holds
        // the looked-up word "Target" when the first test reads it. The bytes live in a member and
        // so last as long as the fixture.
        texts = plainTable({{"$en_wolf", "Wolf"}, {"$target", "Target"}});
        ASSERT_EQ(api::loadTextResource(FixedName::fromText("system"), texts.data(), texts.size()), 0);
        // The record is global and would carry the last test's values over. This assignment brings
        // back the defaults: live handle 5, a break slot, and letter -1 for none.
        gTarget = {};
        api::setBattleValueSource(&kSource);
        id = api::createTargetInfoWindow(0);
        GuiProduct* p = manager->findProduct(id, true);
        window = p ? static_cast<GuiBattleTargetInfoWindow*>(p->getAccessor(GuiBattleTargetInfoWindow::kAccessor)) : nullptr;
        ASSERT_NE(window, nullptr);
    }
    // Undoes SetUp backwards: the source goes first, then the texts, then the GUI under them.
    void TearDown() override {
        api::setBattleValueSource(nullptr);
        api::resetTextTable();
        GuiSystemWindowTest::TearDown();
    }
    // Looks at the object's own flag alone. A piece can count as shown here while its parent is
    // hidden or its window is closed.
    static bool hidden(const GuiActionObject* o) { return (o->flags & kObjectHidden) != 0; }
    virtual std::vector<std::uint8_t> battleParts() const { return targetParts(); }
    std::vector<std::uint8_t> texts;
    std::int32_t id = -1;
    GuiBattleTargetInfoWindow* window = nullptr;
};

TEST_F(GuiTargetInfoWindowTest, ItIsBuiltFromTheBattlePartsClosedWithItsPiecesHidden) {
    ASSERT_NE(window->breakBar(), nullptr);
    ASSERT_NE(window->flashBar(), nullptr);
    ASSERT_NE(window->frontGauge(), nullptr);
    ASSERT_NE(window->trailingGauge(), nullptr);
    ASSERT_NE(window->nameLabel(), nullptr);
    ASSERT_NE(window->targetLabel(), nullptr);
    ASSERT_NE(window->targetMark(), nullptr);
    EXPECT_EQ(window->frontGauge()->barObject->partsId, 892) << "the frame's third child";
    EXPECT_EQ(window->trailingGauge()->barObject->partsId, 891);
    EXPECT_TRUE(window->trailingGauge()->isLagMode());
    EXPECT_FALSE(window->frontGauge()->isLagMode());
    EXPECT_FLOAT_EQ(window->frontGauge()->position.x, 8.0f);
    EXPECT_TRUE(hidden(window->breakBar()));
    EXPECT_TRUE(hidden(window->flashBar()));
    EXPECT_TRUE(hidden(window->targetLabel()));
    EXPECT_TRUE(hidden(window->targetMark()));
    EXPECT_STREQ(window->targetLabel()->textId, "Target");
    // The fresh strips stand one part width apart although their scale is already 2. The
    // additional offset that depends on the width is measured in the break bar test, after
    // applyBreakBar has run.
    const float x[3] = {-256.0f, 0.0f, 256.0f};
    for (std::int32_t k = 0; k < 3; ++k) {
        ASSERT_NE(window->strip(k), nullptr);
        EXPECT_FLOAT_EQ(window->strip(k)->position.x, x[k]) << k;
        EXPECT_FLOAT_EQ(window->strip(k)->scaleX, 2.0f) << k;
    }
    // The starting width 2.0 and speed 0.6 are the values that a ratio of 0 gives in the break bar
    // test.
    EXPECT_FLOAT_EQ(window->flashBar()->actionSpeed, 2.0f);
    EXPECT_FLOAT_EQ(window->stripWidth(), 2.0f);
    EXPECT_FLOAT_EQ(window->stripSpeed(), 0.6f);
    EXPECT_FALSE(window->flags() & GuiProduct::kFlagFocusable);

    api::showTargetInfoMark(id, true);
    EXPECT_FALSE(hidden(window->targetMark()));
    api::showTargetInfoMark(id, false);
    EXPECT_TRUE(hidden(window->targetMark()));
}

TEST_F(GuiTargetInfoWindowTest, HerStatusEffectsReachTheWindowsIconQueue) {
    ASSERT_NE(window->statusIcons().queue, nullptr);
    GuiStatusEffectEntry entries[1];
    entries[0].effect = FixedName::fromText("sys25");
    api::setTargetInfoStatusIconList(id, 1, entries, 12);
    EXPECT_EQ(window->statusIcons().count, 1);
    EXPECT_EQ(window->statusIcons().queue->charaHandle, 12);
    // The row stands under the HP bars, where placing the window puts it again.
    EXPECT_FLOAT_EQ(window->statusIcons().queue->position.y, 12.0f);
    // The row is pushed away to 40 first, so the 12 read below can only come from setPosition
    // putting it back.
    window->statusIcons().queue->position.y = 40.0f;
    window->setPosition(GuiProduct::Vector{300.0f, 200.0f, 0.0f, 1.0f});
    EXPECT_FLOAT_EQ(window->statusIcons().queue->position.x, 0.0f);
    EXPECT_FLOAT_EQ(window->statusIcons().queue->position.y, 12.0f);
}

TEST_F(GuiTargetInfoWindowTest, TheNameCarriesTheLetterAndMinusOneHidesOnlyTheName) {
    // Letters count from 0. The full-width A is 82 60 in Shift-JIS, so letter 2 gives 82 62, the
    // full-width C.
    gTarget.letter = 2;
    api::setTargetInfoTarget(id, gTarget.live);
    EXPECT_FALSE(hidden(window->nameLabel()));
    EXPECT_STREQ(window->nameLabel()->textId, window->nameText());
    const std::string name = window->nameText();
    EXPECT_EQ(name, "Wolf\x82\x62") << "language 0: the full-width letter, no space";

    gTarget.ratio = 0.5f;
    // The window has not been opened, yet one frame is enough to pick up the ratio and show the
    // bar.
    frame();
    EXPECT_FALSE(hidden(window->breakBar()));
    // Remembered so that the call with -1 can be shown to leave the bar's shape as it was, while
    // the name label goes.
    const float height = window->stripHeight();
    api::setTargetInfoTarget(id, -1);
    EXPECT_TRUE(hidden(window->nameLabel()));
    EXPECT_EQ(window->getTarget(), gTarget.live) << "the target stays";
    EXPECT_FLOAT_EQ(window->stripHeight(), height) << "the bars keep their state";
    EXPECT_FALSE(hidden(window->breakBar()));

    // Another live target starts her bar over.
    gTarget.live = 6;
    // The double knows one live handle, so 6 has to become the live one before the window is given
    // it. The height falls from its value at ratio 0.5 back to 0.1, and the width returns to 2.0.
    api::setTargetInfoTarget(id, 6);
    EXPECT_TRUE(hidden(window->breakBar()));
    EXPECT_FLOAT_EQ(window->stripHeight(), 0.1f);
    EXPECT_FLOAT_EQ(window->stripWidth(), 2.0f);
}

TEST_F(GuiTargetInfoWindowTest, TheBreakBarFollowsTheRatioHoldAndGainsWithTheDefaults) {
    api::setTargetInfoTarget(id, gTarget.live);
    struct Shape {
        float ratio, hold, height, width, speed;
    };
    // Width falls from 2.0 to 0.4 and speed climbs from 0.6 to 1.5 in a straight line, so ratio
    // 0.5 gives 2.0 - 0.8 = 1.2 and 0.6 + 0.45 = 1.05. Height does not follow one line from 0.1 to
    // 1.0, since half way it is 0.65 and not 0.55. A hold of 100 slows the strips to 0.3 and
    // leaves the shape alone. Ratio -1 gives the same as 0, and 3 gives the ends of the ranges.
    const Shape shapes[] = {
        {0.5f, 0.0f, 0.65f, 1.2f, 1.05f}, {0.5f, 100.0f, 0.65f, 1.2f, 0.3f}, {0.0f, 0.0f, 0.1f, 2.0f, 0.6f},
        {-1.0f, 0.0f, 0.1f, 2.0f, 0.6f},  {3.0f, 0.0f, 1.0f, 0.4f, 1.5f},
    };
    for (const Shape& c : shapes) {
        SCOPED_TRACE(::testing::Message() << c.ratio << " hold " << c.hold);
        gTarget.ratio = c.ratio;
        gTarget.hold = c.hold;
        // The ratio is passed in but the hold is not, so the hold has to be in gTarget before this
        // call.
        window->updateBreakBarShape(c.ratio);
        EXPECT_NEAR(window->stripHeight(), c.height, 1e-5);
        EXPECT_NEAR(window->stripWidth(), c.width, 1e-5);
        EXPECT_NEAR(window->stripSpeed(), c.speed, 1e-5);
    }
    struct Flash {
        float gain, height;
    };
    // A gain of 1 gives height 0.5 and 5.5 gives 1.0, a slope of 1/9 that would reach 1.5 at a
    // gain of 10. Gains outside that span stay at the ends: 0.5 gives 0.5 and 20 gives 1.5. Each
    // call sets the time to 250 again.
    for (const Flash& c : {Flash{5.5f, 1.0f}, Flash{0.5f, 0.5f}, Flash{1.0f, 0.5f}, Flash{20.0f, 1.5f}}) {
        window->startBreakFlash(c.gain);
        EXPECT_NEAR(window->flashHeight(), c.height, 1e-5) << c.gain;
        EXPECT_FLOAT_EQ(window->flashTime(), 250.0f);
    }

    // Strips stand at -256 - h, 0 and h + 256 with their speeds 1.1, 1 and 0.9 times.
    gTarget.ratio = 0.5f;
    gTarget.hold = 0.0f;
    // The loops above leave the shape of ratio 3 and a running flash behind, so the bar starts
    // over before its strips are measured.
    window->resetBreakBar();
    window->updateBreakBarShape(0.5f);
    window->applyBreakBar(16.0f);
    // h is 0.2 * 256 = 51.2, which puts the outer strips at -307.2 and 307.2. A strip scaled by
    // 1.2 is 307.2 wide, so the spacing equals the strip width and neighbours still meet.
    const float h = (1.2f - 1.0f) * 256.0f;
    EXPECT_NEAR(window->strip(0)->position.x, -256.0f - h, 1e-3);
    EXPECT_NEAR(window->strip(2)->position.x, h + 256.0f, 1e-3);
    EXPECT_FLOAT_EQ(window->strip(1)->position.x, 0.0f);
    // The three speeds come to 1.155, 1.05 and 0.945, so the strips drift against each other
    // although they share one scale.
    EXPECT_NEAR(window->strip(0)->actionSpeed, 1.05f * 1.1f, 1e-5);
    EXPECT_NEAR(window->strip(1)->actionSpeed, 1.05f, 1e-5);
    EXPECT_NEAR(window->strip(2)->actionSpeed, 1.05f * 0.9f, 1e-5);
    for (std::int32_t k = 0; k < 3; ++k) {
        EXPECT_NEAR(window->strip(k)->scaleX, 1.2f, 1e-5);
        EXPECT_NEAR(window->strip(k)->scaleY, 0.65f, 1e-5);
    }
}

TEST_F(GuiTargetInfoWindowTest, TheColourTurnsSoonAboveFifteenPercentAndAGainFlashes) {
    api::setTargetInfoTarget(id, gTarget.live);
    const std::uint8_t normal[4] = {255, 255, 255, 255};
    const std::uint8_t soon[4] = {51, 255, 255, 255};  // (0.2, 10, 10) clamped
    struct Case {
        float percent;
        const std::uint8_t* colour;
    };
    // No float ratio times 100 gives 15 itself: the nearest on either side.
    for (const Case& c : {Case{14.99f, normal}, Case{15.1f, soon}, Case{0.0f, normal}, Case{100.0f, soon}}) {
        gTarget.ratio = c.percent / 100.0f;
        // Only the record's ratio changes between the cases, so applyBreakBar must fetch it from
        // the source itself. With no flash running it leaves the flash bar flat at scale 0.
        window->applyBreakBar(16.0f);
        EXPECT_EQ(std::memcmp(window->breakBar()->baseColor, c.colour, 4), 0) << c.percent;
        EXPECT_FLOAT_EQ(window->flashBar()->scaleY, 0.0f);
    }
    // A gain on a set slot flashes bar B in the add colour and dims bar A; the last slot wins.
    gTarget.ratio = 0.1f;
    gTarget.slotSet[2] = gTarget.slotSet[4] = true;
    // Alone, a gain of 20 would give height 1.5 and 0.5 gives 0.5. Reading 0.5 below therefore
    // proves that slot 4 replaced slot 2, and that slot 5, set with a gain of 0, did not replace
    // slot 4.
    gTarget.gains[2] = 20.0f;
    gTarget.gains[4] = 0.5f;
    gTarget.slotSet[5] = true;  // set, no gain
    window->update(16.0f);
    EXPECT_NEAR(window->flashHeight(), 0.5f, 1e-5);
    EXPECT_FLOAT_EQ(window->flashBar()->scaleY, 0.5f);
    const std::uint8_t flash[4] = {255, 51, 51, 255};
    EXPECT_EQ(std::memcmp(window->flashBar()->baseColor, flash, 4), 0);
    // While the flash runs the first bar's channel is scaled by 0.35: 0.35 * 255 = 89.25, cut to
    // 89.
    EXPECT_EQ(window->breakBar()->baseColor[0], std::uint8_t(0.35f * 255.0f));
    EXPECT_FALSE(hidden(window->flashBar()));
    // The slots are cleared so that no further gain is reported while the flash runs out. Twenty
    // steps of 16 make 320, more than the flash's 250. The ratio is still 0.1, below the 15
    // percent limit, so the bar returns to the normal colour.
    for (bool& set : gTarget.slotSet) set = false;
    for (int i = 0; i < 20; ++i) window->update(16.0f);
    EXPECT_LE(window->flashTime(), 0.0f);
    EXPECT_FLOAT_EQ(window->flashBar()->scaleY, 0.0f);
    EXPECT_EQ(std::memcmp(window->breakBar()->baseColor, normal, 4), 0);

    // Without a break slot both bars hide and the strip height falls back.
    gTarget.hasBreak = false;
    window->update(16.0f);
    EXPECT_TRUE(hidden(window->breakBar()));
    EXPECT_TRUE(hidden(window->flashBar()));
    EXPECT_FLOAT_EQ(window->stripHeight(), 0.1f);
}

TEST_F(GuiTargetInfoWindowTest, NothingMovesWhileTheBattleIsHeld) {
    api::setTargetInfoTarget(id, gTarget.live);
    gTarget.ratio = 0.5f;
    // The hold begins after the target is set, so what is tested is the update alone: with a ratio
    // and a gain both waiting, it must start neither the bar nor the flash.
    gTarget.held = true;
    gTarget.slotSet[1] = true;
    gTarget.gains[1] = 5.5f;
    window->update(16.0f);
    EXPECT_TRUE(hidden(window->breakBar()));
    EXPECT_FLOAT_EQ(window->flashTime(), 0.0f);
    EXPECT_FLOAT_EQ(window->stripHeight(), 0.1f);
    // The record is otherwise unchanged, so the next update finds the same ratio and gain and
    // applies them both. The hold delays them and loses nothing.
    gTarget.held = false;
    window->update(16.0f);
    EXPECT_FALSE(hidden(window->breakBar()));
    EXPECT_NEAR(window->stripHeight(), 0.65f, 1e-5);
    EXPECT_GT(window->flashTime(), 0.0f);
}

TEST_F(GuiTargetInfoWindowTest, GaugesPositionAndCursorPoint) {
    api::setTargetInfoGauges(id, 300, 1000);
    EXPECT_EQ(window->frontGauge()->getMax(), 1000);
    EXPECT_EQ(window->trailingGauge()->getMax(), 1000);
    EXPECT_EQ(window->frontGauge()->getValue(), 300);
    EXPECT_EQ(window->trailingGauge()->getValue(), 300);
    // Both gauges stood at 300. The front one jumps to 100, while the trailing one, which is in
    // lag mode, takes 100 as the target it has yet to reach.
    api::updateTargetInfoGauges(id, 0, 100, 0);
    EXPECT_EQ(window->frontGauge()->getValue(), 100) << "the front gauge at once";
    EXPECT_EQ(window->trailingGauge()->getTarget(), 100);
    EXPECT_EQ(window->storedHp(), 100);

    // Filled with ones so that the zeros expected below must have been written by the call.
    GuiProduct::Vector point{1.0f, 1.0f, 1.0f, 1.0f};
    window->getCursorRect(&point);
    EXPECT_FLOAT_EQ(point.x, 0.0f) << "not placed yet";
    EXPECT_FLOAT_EQ(point.w, 0.0f);
    // The root stands 120 left of the given point and 18 below it: 500 - 120 = 380 and 300 + 18 =
    // 318. The w of 7 is not kept, as the position's w is 1. Placing also shows the "Target"
    // label, which starts hidden.
    api::setBattleTargetPosition(id, {500.0f, 300.0f, 2.0f, 7.0f});
    EXPECT_FALSE(hidden(window->targetLabel()));
    EXPECT_FLOAT_EQ(window->getRoot()->position.x, 380.0f);
    EXPECT_FLOAT_EQ(window->getRoot()->position.y, 318.0f);
    EXPECT_FLOAT_EQ(window->position().w, 1.0f);
    // The anchor is taken from the root, 23 to the left and 36 up: 380 - 23 = 357 and 318 - 36 =
    // 282. The cursor point below is the root moved by -30 and 12.
    const GuiProduct::Vector anchor = window->getAnchorRect();
    EXPECT_FLOAT_EQ(anchor.x, 357.0f);
    EXPECT_FLOAT_EQ(anchor.y, 282.0f);
    window->open(true, false);
    window->getCursorRect(&point);
    EXPECT_FLOAT_EQ(point.x, 350.0f);
    EXPECT_FLOAT_EQ(point.y, 330.0f);
    EXPECT_FLOAT_EQ(point.w, 2.0f);
    window->close(true);
    // Closing takes effect over frames. The state is asserted before the point is read again,
    // since the zero point belongs to the closed state.
    for (int i = 0; i < 3; ++i) frame();
    ASSERT_EQ(window->stateByte(), GuiProduct::kClosed);
    window->getCursorRect(&point);
    EXPECT_FLOAT_EQ(point.x, 0.0f) << "a closed window's point is zero";
    EXPECT_FLOAT_EQ(point.y, 0.0f);
}

TEST_F(GuiTargetInfoWindowTest, ItsListenerTakesInputOnlyWhileActiveAndItIsNeverTheFocus) {
    EXPECT_EQ(window->getListener(), &GuiBattleTargetInfoWindow::hidListener());
    window->open(true, true);
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_NE(manager->getFocusProduct(), window) << "never focusable";
    // Opening ends without the active flag because the window cannot take the focus, and without
    // that flag canTakeInput is false.
    EXPECT_EQ(window->flags() & GuiProduct::kFlagActive, 0u);
    EXPECT_FALSE(window->canTakeInput());
    // Were it made the active screen, its listener would take the pad, and change nothing.
    window->activate();
    EXPECT_TRUE(window->canTakeInput());
    window->getListener()->onInput(GuiProduct::kFirstPadHidId, window);
    EXPECT_EQ(window->stateByte(), GuiProduct::kActive);
    window->deactivate();
    EXPECT_FALSE(window->canTakeInput());
}

// Over the demo's own battle parts, as the game builds them: the window's "Target" line stands
// between the enemy's name above it and the HP bars under it, none over another.
class GuiDemoTargetInfoWindowTest : public GuiTargetInfoWindowTest {
protected:
    // The file is opened as binary so that no byte is translated on the way in. If it cannot be
    // opened the two iterators are equal at once and the result is an empty vector.
    std::vector<std::uint8_t> battleParts() const override {
        std::ifstream in(std::string(VIREO_DEMO_GUI) + "/btlparts.gui", std::ios::binary);
        return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
};

TEST_F(GuiDemoTargetInfoWindowTest, TheTargetLineStandsBetweenTheNameAndTheHpBars) {
    // The labels' line heights: the name's box (18) and the window's 16-point "Target" line.
    constexpr float kNameHeight = 18.0f, kTargetHeight = 16.0f;
    window->setTarget(gTarget.live);
    api::setBattleTargetPosition(id, {500.0f, 300.0f, 0.0f, 1.0f});
    window->open(true, false);
    // The comparison uses world matrices, so a few frames are run first to bring them up to date
    // with the new position.
    for (int i = 0; i < 3; ++i) frame();
    ASSERT_FALSE(hidden(window->targetLabel()));
    // Row 3 of the matrix holds the translation, and y grows downwards. A piece that ends above
    // another one therefore has y plus its height no greater than the other's y.
    const float name = window->nameLabel()->worldMatrix[3].y, target = window->targetLabel()->worldMatrix[3].y;
    EXPECT_LE(name + kNameHeight, target) << "the name over the Target line";
    for (const GuiGauge* gauge : {window->frontGauge(), window->trailingGauge()}) {
        ASSERT_NE(gauge, nullptr);
        EXPECT_GE(gauge->barObject->worldMatrix[3].y, target + kTargetHeight)
            << "the HP bar " << gauge->barObject->partsId << " over the Target line";
    }
    ASSERT_NE(window->breakBar(), nullptr);
    EXPECT_GE(window->breakBar()->worldMatrix[3].y, target + kTargetHeight) << "the break bar over the Target line";
}

}  // namespace
}  // namespace vireo::gui::test
