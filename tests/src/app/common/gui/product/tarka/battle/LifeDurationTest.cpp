// The GP gauge over a writer-made "gr_btl_bar01" and the party's GP: the ring's share, the
// bars' separators and digit, the cost and gain preview, the time-stop loop, and the
// maximums and bar counts that would divide by zero or show a digit past 9.
#include "../../../GuiWindowResources.h"

#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/battle/DatabaseBattleConstants.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/gui/ports/GuiBattlePort.h>
#include <app/common/gui/product/hud/GuiBattleHpQvtWindow.h>
#include <app/common/gui/product/tarka/battle/LifeDuration.h>
#include <app/common/gui/component/GuiLabel.h>
#include <app/common/gui/util/GuiColorUtil.h>

#include <string>

#include <cmath>
#include <vector>

namespace vireo::gui::test {
namespace {

using tarka::battle::LifeDuration;

// Both loops in the resource, "shouhi_loop" on the root and "loop" on arc 2282, come from this one
// track, so they differ in name alone. The tests ask whether an action plays and how far it has
// run, so its values matter little here.
grw::Action loopAction(const char* name) { return grw::straightAction(name, 12, 1.0f, 1.0f, 60, 1); }

grw::Part arcPart(std::int32_t id) { return {7, id, grw::arcPart("none", 64, 64, 0xFF808080u, 0xFF808080u, 0.5f)}; }

// Builds the tree the gauge looks its objects up in: root 1951 with seven arcs and the node 2172
// holding ten digit nodes, plus node 2209, which has no parent. With labelDigits the ten digits
// become text labels instead of plain nodes.
std::vector<std::uint8_t> barBytes(bool labelDigits = false) {
    grw::Resource r;
    grw::Component root = guiNode(1, 1951, -1);
    root.actions.push_back(loopAction("shouhi_loop"));
    r.components.push_back(root);
    for (const std::int32_t id : {1969, 2047, 2077, 2282, 2283, 2284, 2285}) {
        // The part id is 90000 plus the component's id, so arc 2282 draws part 92282. The part
        // pushed at the end of this loop has to use the same sum, or the arc would refer to a part
        // that is not in the resource.
        grw::Component arc = guiPrimitive(id, 1951, 90000 + id);
        if (id == 2282) arc.actions.push_back(loopAction("loop"));
        r.components.push_back(arc);
        r.parts.push_back(arcPart(90000 + id));
    }
    r.components.push_back(guiNode(1, 2172, 1951));
    for (const std::int32_t id : {2179, 2176, 2173, 2177, 2182, 2181, 2175, 2178, 2180, 2174}) {
        // Kind 5 needs the text style as its tail to become a label. Kind 1 is enough for the
        // tests that read nothing but the hidden flag.
        grw::Component digit = guiNode(labelDigits ? 5 : 1, id, 2172);
        if (labelDigits) digit.tail = grw::textStyle(grw::TextStyle{});
        r.components.push_back(digit);
    }
    r.components.push_back(guiNode(1, 2209, -1));
    return grw::writeResource(r).bytes;
}

// The fixture installs this clock for each test and it starts out running, so a test that says
// nothing about it has no time stop from this side.
class StoppedClock : public tarka::battle::LifetimeClockPort {
public:
    bool isLifetimeStopped() override { return stopped; }
    bool stopped = false;
};

// Second, independent source of a time stop. It is not part of the fixture, so a test that wants
// it installs its own.
class StoppedWorldClock : public GuiBattlePort {
public:
    bool isClockStopped() override { return stopped; }
    bool stopped = false;
};

class LifeDurationTest : public GuiSystemWindowTest {
protected:
    void SetUp() override {
        // The packages must be filled before the base SetUp starts the GUI on them. labelDigits is
        // read here, so a derived fixture has to set it before calling this method.
        packages()["system"] = package({{"gr103", systemWindowBytes()}, {"gr_btl_bar01", barBytes(labelDigits)}});
        GuiSystemWindowTest::SetUp();
        db::DatabasePartyManager::createInstance();
        // The unit lives in a process-wide cache that party() overwrites, so it is kept here and
        // put back in TearDown for the tests that follow.
        savedUnit_ = db::battleConstantsCache().gpUnit;
        tarka::battle::setLifetimeClockPort(&clock_);
    }
    void TearDown() override {
        tarka::battle::setLifetimeClockPort(nullptr);
        // Also covers a test that stops early at a failed ASSERT: its local port is gone by now
        // and must not stay installed.
        setGuiBattlePort(nullptr);
        db::battleConstantsCache().gpUnit = savedUnit_;
        db::DatabasePartyManager::destroyInstance();
        GuiSystemWindowTest::TearDown();
    }
    // Writes to the shared database and not to a gauge. A gauge picks the values up at its next
    // update() or setPreview().
    static void party(std::int32_t gp, std::int32_t maximum, std::int32_t unit) {
        db::setMaxGp(maximum);
        db::setGp(gp);
        db::battleConstantsCache().gpUnit = unit;
    }
    static float degrees(float radians) { return radians * 180.0f / 3.1415927f; }
    // One entry per separator, so the vector's size is also the separator count. Angles are
    // rounded to whole degrees so that they can be compared exactly, and a gauge without a
    // separator node gives an empty vector.
    static std::vector<float> separatorAngles(const LifeDuration& gauge) {
        std::vector<float> out;
        for (GuiActionObject* s = gauge.separators() ? gauge.separators()->getFirstChild() : nullptr; s;
             s = s->getNextSibling())
            out.push_back(std::round(degrees(s->rotation.z)));
        return out;
    }
    StoppedClock clock_;
    std::int32_t savedUnit_ = 0;
    bool labelDigits = false;
};

TEST_F(LifeDurationTest, WithoutItsResourceThereIsNoGauge) {
    GuiSystemWindowTest::TearDown();  // and its packages: the next start has no "gr_btl_bar01"
    // Calls the base method on purpose: the fixture's own SetUp would put "gr_btl_bar01" back. The
    // fixture's TearDown still runs afterwards and ends this second start.
    GuiSystemWindowTest::SetUp();
    // Takes what has been reported so far, so that the count below covers create() alone.
    reports();
    LifeDuration gauge;
    EXPECT_FALSE(gauge.create());
    EXPECT_EQ(count(reports(), "LifeDuration::create() error! resource not found"), 1);
    GuiBattleHpQvtWindow window;
    EXPECT_EQ(window.gpGauge(), nullptr);
    window.setGpPreview(10, 10);  // nothing to reach
}

TEST_F(LifeDurationTest, TheRingTheBarsAndTheDigitFollowTheGp) {
    party(0, 100, 20);
    LifeDuration gauge;
    ASSERT_TRUE(gauge.create());
    ASSERT_NE(gauge.ring(), nullptr);
    EXPECT_FLOAT_EQ(gauge.root()->position.x, 136.0f);
    EXPECT_FLOAT_EQ(gauge.root()->position.y, 590.0f);
    EXPECT_TRUE(gauge.gainArc(0) != nullptr);
    gauge.update(16.0f);
    // 100 GP at 20 per bar make five bars, and 360 / 5 puts a separator at each 72 degrees.
    EXPECT_EQ(gauge.barCount(), 5);
    EXPECT_EQ(gauge.shownDigit(), 0);
    EXPECT_FLOAT_EQ(gauge.ring()->angle, 0.0f);
    EXPECT_EQ(separatorAngles(gauge), (std::vector<float>{0, 72, 144, 216, 288}));
    EXPECT_EQ(gauge.digit(0)->flags & kObjectHidden, 0u);
    EXPECT_NE(gauge.digit(3)->flags & kObjectHidden, 0u);

    struct Case {
        std::int32_t gp, maximum, unit;
        std::int32_t bars, digit;
        float ring;
    };
    // The ring depends on GP and maximum alone: 60 of 100 is 0.6 of 360, or 216 degrees, under
    // either unit. The unit decides bars and digit: 60 / 20 gives 3 of 5, while 60 / 25 = 2.4
    // shows 2 of 4.
    const Case cases[] = {
        {60, 100, 20, 5, 3, 216.0f},
        {60, 100, 25, 4, 2, 216.0f},
        {100, 100, 25, 4, 4, 360.0f},
        {0, 0, 20, 1, 0, 360.0f},    // no maximum: a full ring and one bar, no division
        {17, 17, 2, 9, 9, 360.0f},   // bars of 17 / 9 GP: 17 of them full, the digit stops at 9
        {5, 5, 0, 1, 1, 360.0f},     // no cost unit: one bar
        {7, 9, 1, 9, 7, 280.0f},     // nine bars of 1 GP
    };
    // One gauge runs through all the cases, its bar count going 5, 4, 4, 1, 9, 1, 9. Separators
    // left over from the case before would make the size check fail.
    for (const Case& c : cases) {
        party(c.gp, c.maximum, c.unit);
        gauge.update(16.0f);
        EXPECT_EQ(gauge.barCount(), c.bars) << c.gp << "/" << c.maximum;
        EXPECT_EQ(gauge.shownDigit(), c.digit) << c.gp << "/" << c.maximum;
        EXPECT_NEAR(degrees(gauge.ring()->angle), c.ring, 0.01f) << c.gp << "/" << c.maximum;
        EXPECT_EQ(std::int32_t(separatorAngles(gauge).size()), c.bars);
    }
}

TEST_F(LifeDurationTest, ThePreviewShowsWhatTheGpAllows) {
    party(60, 100, 20);
    LifeDuration gauge;
    ASSERT_TRUE(gauge.create());
    struct Case {
        std::int32_t cost, gain;
        float costSweep, gainSweep;
    };
    // A cost is cut to the GP at hand and a gain to the room left: cost 80 shows 60 (216 degrees),
    // gain 50 shows 40 (144 degrees). Smaller amounts show in full, 30 as 108 and 10 as 36
    // degrees.
    const Case cases[] = {{80, 0, 216.0f, 0.0f}, {30, 0, 108.0f, 0.0f}, {0, 50, 0.0f, 144.0f}, {0, 10, 0.0f, 36.0f}};
    for (const Case& c : cases) {
        gauge.setPreview(c.cost, c.gain);
        for (int i = 0; i < 2; ++i) {
            EXPECT_NEAR(degrees(gauge.costArc(i)->angle), c.costSweep, 0.01f) << c.cost;
            EXPECT_EQ((gauge.costArc(i)->flags & kObjectHidden) != 0, c.cost < 1) << c.cost;
            // The cost arcs are turned to the end of the current GP, 216 degrees, whatever the
            // cost is, and this holds even while they are hidden.
            EXPECT_NEAR(degrees(gauge.costArc(i)->rotation.z), -216.0f, 0.01f);
        }
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(degrees(gauge.gainArc(i)->angle), c.gainSweep, 0.01f) << c.gain;
            EXPECT_EQ((gauge.gainArc(i)->flags & kObjectHidden) != 0, c.gain < 1) << c.gain;
        }
    }
    // No maximum: the preview shows nothing rather than dividing by it.
    party(0, 0, 20);
    gauge.setPreview(80, 50);
    EXPECT_FLOAT_EQ(gauge.costArc(0)->angle, 0.0f);
    EXPECT_FLOAT_EQ(gauge.gainArc(0)->angle, 0.0f);

    // The HP window's own gauge takes the lists' preview.
    party(60, 100, 20);
    GuiBattleHpQvtWindow window;
    ASSERT_NE(window.gpGauge(), nullptr);
    window.setGpPreview(80, 0);
    EXPECT_NEAR(degrees(window.gpGauge()->costArc(1)->angle), 216.0f, 0.01f);
}

TEST_F(LifeDurationTest, TheTimeStopLoopRestartsOnlyOnAChange) {
    party(60, 100, 20);
    LifeDuration gauge;
    ASSERT_TRUE(gauge.create());
    gauge.update(16.0f);
    EXPECT_FALSE(gauge.root()->isActionPlaying(53));
    clock_.stopped = true;
    gauge.update(16.0f);
    EXPECT_TRUE(gauge.root()->isActionPlaying(53));
    const float started = gauge.root()->getActionTime(53);
    gauge.update(100.0f);
    EXPECT_GT(gauge.root()->getActionTime(53), started) << "not restarted while nothing changes";
    gauge.update(0.0f);
    // The clock is stopped both before and after this line. The manager's state number alone
    // changes, and that is enough to start the loop again.
    manager->setLifeDurationState(2);
    gauge.update(16.0f);
    EXPECT_LT(gauge.root()->getActionTime(53), started + 100.0f) << "a new clock state restarts it";
    clock_.stopped = false;
    gauge.update(16.0f);
    EXPECT_FALSE(gauge.root()->isActionPlaying(53));
}

// The world clock's time stop (an ability's GP time stop) stops the gauge as well.
TEST_F(LifeDurationTest, TheWorldClocksStopPlaysTheLoopOnce) {
    party(60, 100, 20);
    StoppedWorldClock world;
    // The fixture's clock_ keeps running throughout, so the loop below can come from this port
    // alone.
    setGuiBattlePort(&world);
    LifeDuration gauge;
    ASSERT_TRUE(gauge.create());
    gauge.update(16.0f);
    EXPECT_FALSE(gauge.root()->isActionPlaying(53));
    world.stopped = true;
    gauge.update(16.0f);
    ASSERT_TRUE(gauge.root()->isActionPlaying(53));
    const float started = gauge.root()->getActionTime(53);
    gauge.update(100.0f);
    EXPECT_GT(gauge.root()->getActionTime(53), started) << "not restarted while it stays stopped";
    world.stopped = false;
    gauge.update(16.0f);
    EXPECT_FALSE(gauge.root()->isActionPlaying(53));
    // world is a local object, so the port is cleared before it goes out of scope.
    setGuiBattlePort(nullptr);
}

// Digits drawn as text labels show their own values.
class LifeDurationLabelDigitsTest : public LifeDurationTest {
protected:
    void SetUp() override {
        // Must come before the base SetUp, which builds the resource from this flag.
        labelDigits = true;
        LifeDurationTest::SetUp();
    }
};

TEST_F(LifeDurationLabelDigitsTest, EachDigitLabelShowsItsValue) {
    party(60, 100, 20);
    LifeDuration gauge;
    ASSERT_TRUE(gauge.create());
    gauge.update(16.0f);
    // Hidden digits are checked too: each of the ten labels holds its own number from the start,
    // and showing a value is a matter of unhiding one of them.
    for (int i = 0; i < 10; ++i) {
        GuiLabel* label = util::asLabel(gauge.digit(i));
        ASSERT_NE(label, nullptr) << i;
        ASSERT_NE(label->textId, nullptr) << i;
        EXPECT_EQ(std::string(label->textId), std::to_string(i));
    }
    EXPECT_EQ(gauge.digit(3)->flags & kObjectHidden, 0u);
}

}  // namespace
}  // namespace vireo::gui::test
