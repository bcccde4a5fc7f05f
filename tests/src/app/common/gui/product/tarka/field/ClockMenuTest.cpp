// The field clock over a writer-made clock in "gr_navimap", a text table and doubles of the
// field's clock answers and of the battle port's clock stop: the hands and the two labels
// from the world clock and the life duration, the slides between the three places, the
// chrono ring's pace and effects while the clock stands, and the clock's owners: the field
// menu (only once menu bit 18 is set), the battle pause menu and the script natives.
#include "../../../GuiWindowResources.h"
#include "../../../TextTableWriter.h"

#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/menu/DatabaseMenu.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/effect/EffectPlay.h>
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/component/GuiAction.h>
#include <app/common/gui/component/GuiLabel.h>
#include <app/common/gui/manager/GuiInterface.h>
#include <app/common/gui/ports/GuiBattlePort.h>
#include <app/common/gui/ports/GuiFieldInterface.h>
#include <app/common/gui/product/tarka/battle/PauseMenu.h>
#include <app/common/gui/product/tarka/field/ClockMenu.h>
#include <app/common/gui/product/tarka/field/FieldMenu.h>
#include <app/common/main/RegionSettings.h>
#include <util/lib_gf/WorldTime.h>

#include <cmath>
#include <string>
#include <vector>

namespace vireo::gui::test {
namespace clock_menu_test {

using tarka::field::ClockMenu;
using tarka::field::FieldMenu;

// Single precision is enough here: comparisons that go through this value use EXPECT_NEAR with a
// tolerance of 1e-4 or 1e-3.
constexpr float kPi = 3.14159265f;

// Answers the clock's questions from plain public members, so a test moves the world clock or the
// stop by assigning a field between two updates. With everything at its starting 0 the clock reads
// tick 0, no life duration, and a stop whose maximum is 0.
class FieldClock final : public IGuiFieldInterface {
public:
    void notify(std::int32_t) override {}
    bool isRestartAllowed() override { return false; }
    void beginMenuPause() override {}
    void endMenuPause() override {}
    std::int64_t worldClockTicks() override { return ticks; }
    std::int64_t lifeDurationDays() override { return days; }
    std::int64_t clockStopRemaining() override { return remaining; }
    std::int64_t clockStopMaximum() override { return maximum; }
    std::int64_t ticks = 0, days = 0, remaining = 0, maximum = 0;
};

// Whether the clock stands comes from this port, while how much of the stop is left comes from
// FieldClock. A test of the ring therefore sets both: `stopped` here, `remaining` and `maximum`
// there.
class StopPort final : public GuiBattlePort {
public:
    bool isClockStopped() override { return stopped; }
    bool stopped = false;
};

// Adds a root node with one 8 by 8 image below it. The primitive's id is the node's id plus
// 100000, which keeps it apart from the node ids used here, all of them under 1000. The caller
// picks the part id and has to keep it unique within the resource.
void addPiece(grw::Resource& r, std::int32_t id, std::int32_t partId) {
    r.components.push_back(guiNode(1, id, -1));
    r.components.push_back(guiPrimitive(100000 + id, id, partId));
    r.parts.push_back(guiImagePart(partId, 8, 8));
}

// The map's own parts, and the clock 177 with its hands, ring and marks, the effect point 181
// at (10, 20) and its two labels.
std::vector<std::uint8_t> clockBytes() {
    // The map's parts and the clock share one resource, with part ids made as 50000 plus the node
    // id, so node 22 draws part 50022.
    grw::Resource r;
    for (std::int32_t id : {0, 1, 22, 24, 46, 138, 267, 270}) addPiece(r, id, 50000 + id);
    r.components.push_back(guiNode(1, 177, -1));
    for (std::int32_t id : {262, 233, 232, 198, 199}) r.components.push_back(guiNode(1, id, 177));
    // The only child placed away from the clock's own origin, so an effect put at the wrong one of
    // the two points gives other coordinates.
    r.components.push_back(guiNode(1, 181, 177, 10.0f, 20.0f));
    for (std::int32_t id : {179, 184}) {
        grw::Component label = guiNode(5, id, 177);
        // The style has to be in the tail before the push, because push_back stores a copy of the
        // component.
        label.tail = grw::textStyle(grw::TextStyle{});
        r.components.push_back(label);
    }
    return grw::writeResource(r).bytes;
}

std::vector<std::uint8_t> iconBytes() {
    grw::Resource r;
    for (std::int32_t id : {92, 101}) addPiece(r, id, 60000 + id);
    return grw::writeResource(r).bytes;
}

// The day is fixed at 3, which the tests rely on dropping out: 15:30 on that day has to read
// "15:30" and turn the hour hand by 105 degrees. Callers pass on the `ticks` of the result.
Gf::WorldTime at(std::uint32_t hour, std::uint32_t minute) { return Gf::WorldTime::fromDayHourMinuteSecond(3, hour, minute, 0); }

// Runs a real GuiInterface and its manager over the doubles. Tests either call update() on a clock
// directly, with milliseconds, or let frame() drive the whole manager. Effects are not looked at
// on screen but read back from the recorder, which keeps them until they are taken.
class ClockMenuTest : public GuiHeapTest {
protected:
    void SetUp() override {
        GuiHeapTest::SetUp();
        main::testing::resetRegionSettings();
        main::setLanguage(1);
        main::markRegionSettingsReady();
        // The packages are filled before findPackage is installed as the source, and the source
        // before the interface is initialised, so a resource asked for during start-up is already
        // there.
        packages()["system"] = package({{"gr103", systemWindowBytes()}, {"gr_navimap", clockBytes()}, {"gr_naviicon", iconBytes()}});
        GuiPackageSource source;
        source.find = &findPackage;
        setGuiPackageSource(source);
        db::DatabasePartyManager::createInstance();
        db::DatabaseMenu::createInstance();
        interface = new GuiInterface();
        interface->onInitialize();
        // The field double is hooked in before any product is made, so a clock's first look at the
        // time already reaches it.
        interface->fieldInterfaceB = &field;
        manager = interface->getManager();
        // Kept in a member so that the bytes stay in place for the whole test; TearDown resets the
        // table before the vector goes. The two day texts differ only by the plural, which is what
        // the day counter test tells apart.
        texts = plainTable({{"$f_menu_68", "Left"}, {"$f_mtxt_10", "days"}, {"$f_mtxt_10e", "day"}});
        ASSERT_EQ(api::loadTextResource(FixedName::fromText("system"), texts.data(), texts.size()), 0);
        setGuiBattlePort(&port);
        // Both recorders are shared by the whole program. Emptying them here means that a test
        // reads only what happened after SetUp.
        effect::testing::takePlayedEffects();
        effect::testing::takeStandInCalls();
    }
    // Takes things down against the order of SetUp: the port and the text table first, then the
    // interface with its products, and only then the menu and party databases those products may
    // read.
    void TearDown() override {
        setGuiBattlePort(nullptr);
        api::resetTextTable();
        interface->onTerminate();
        delete interface;
        db::DatabaseMenu::destroyInstance();
        db::DatabasePartyManager::destroyInstance();
        setGuiPackageSource(GuiPackageSource{});
        packages().clear();
        effect::testing::setStandInHandles(false);
        main::testing::resetRegionSettings();
        GuiHeapTest::TearDown();
    }
    // A clock of its own, made in the mode, opened at once.
    ClockMenu* makeClock(std::int32_t mode, bool fieldOwned = false) {
        auto* clock = new ClockMenu();
        // The owner bit is added to the flags the constructor left and is set before create(), so
        // the clock already knows its owner when it opens and on its first update.
        if (fieldOwned) clock->setClockFlags(clock->clockFlags() | ClockMenu::kOwnedByFieldMenu);
        EXPECT_TRUE(clock->create(mode));
        clock->open(true, false);
        return clock;
    }
    // Rotations are held in radians and the expectations are written in degrees; a z rotation of
    // half pi comes out as 90.
    static float degrees(const GuiActionObject* o) { return o->rotation.z / kPi * 180.0f; }
    // A missing label or a label without text gives an empty string, so a comparison fails with a
    // readable message instead of reading through null.
    static std::string text(const GuiLabel* label) { return label && label->textId ? label->textId : ""; }
    // The manager takes seconds and ClockMenu::update takes milliseconds: 0.016 here is the same
    // step as the 16.0f handed to the clock directly.
    void frame(float seconds = 0.016f) { manager->update(seconds); }
    // Walks the manager's chain from the first product through newer() and leaves out closed ones,
    // since a closed product can stay in the chain.
    std::int32_t liveNamed(const char* name) {
        std::int32_t n = 0;
        for (GuiProduct* p = manager->firstProduct(); p; p = p->newer())
            if (p->getName() == FixedName::fromText(name) && p->stateByte() != GuiProduct::kClosed) ++n;
        return n;
    }
    // Null both when there is no field menu and when the product found is of another type.
    FieldMenu* fieldMenu() { return dynamic_cast<FieldMenu*>(manager->getFieldMenu()); }

    GuiInterface* interface = nullptr;
    // Borrowed from the interface, so it must not be used once TearDown has deleted that.
    GuiManager* manager = nullptr;
    FieldClock field;
    StopPort port;
    std::vector<std::uint8_t> texts;
};

// The hour hand makes 30 degrees an hour on a twelve-hour face and half a degree a minute: 15:30
// is 3 * 30 + 15 = 105, and 23:59 is 11 * 30 + 29.5 = 359.5. The minute hand makes 6 degrees a
// minute, so 59 minutes are 354. Both noon and midnight stand at 0.
TEST(ClockMenuAngles, HandsStandWhereAClockFaceShowsTheTime) {
    struct Case {
        std::int32_t hour, minute;
        float hourDegrees, minuteDegrees;
    } cases[] = {{15, 30, 105.0f, 180.0f}, {0, 0, 0.0f, 0.0f},     {12, 0, 0.0f, 0.0f},
                 {9, 45, 292.5f, 270.0f},  {23, 59, 359.5f, 354.0f}, {6, 0, 180.0f, 0.0f}};
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(ClockMenu::hourAngle(c.hour, c.minute), c.hourDegrees) << c.hour << ":" << c.minute;
        EXPECT_FLOAT_EQ(ClockMenu::minuteAngle(c.minute), c.minuteDegrees) << c.hour << ":" << c.minute;
    }
}

// The boost is 3 below an eighth of the stop, 2 below a quarter, then 1, and 0 from a half on. The
// pairs 124/125 and 249/250 of 1000 pin the first two edges, each edge belonging to the slower
// side. A remainder under 0 counts as nearly over, one above the maximum as not begun, and a
// maximum of 0 or less gives 0 before any division.
TEST(ClockMenuRing, TheRingRunsFasterAsTheStopRunsOutAndAStopOfNoLengthAddsNothing) {
    struct Case {
        std::int64_t remaining, maximum;
        std::int32_t boost;
    } cases[] = {{1, 10, 3}, {124, 1000, 3}, {125, 1000, 2}, {2, 10, 2}, {249, 1000, 2}, {250, 1000, 1},
                 {4, 10, 1}, {5, 10, 0},     {10, 10, 0},    {20, 10, 0}, {-1, 10, 3},  {0, 0, 0},
                 {5, 0, 0},  {5, -3, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(ClockMenu::ringBoost(c.remaining, c.maximum), c.boost) << c.remaining << "/" << c.maximum;
}

// The duration starts at 0, so value() has to return the end without dividing by it. With a length
// the way follows a quarter sine: at 50 of 100 the share is sin(pi / 4), about 0.707, and x goes
// from 1 to about 3.83 on its way to 5.
TEST(ClockMenuTween, ATweenOfNoLengthStandsAtItsEnd) {
    ClockMenu::Tween t;
    t.from = {1.0f, 2.0f, 0.0f, 1.0f};
    t.to = {5.0f, 6.0f, 0.0f, 1.0f};
    const ClockMenu::Vector v = t.value();
    EXPECT_FLOAT_EQ(v.x, 5.0f);
    EXPECT_FLOAT_EQ(v.y, 6.0f);
    t.duration = 100.0f;
    t.time = 50.0f;
    EXPECT_NEAR(t.value().x, 1.0f + 4.0f * std::sin(kPi / 4.0f), 1e-4f);
}

// The number shown is one less than the life duration and has at least two digits, so 2 days give
// "01" and 12 give "11". Singular or plural follows the number shown, not the one passed in:
// language 1 takes the singular for 1 alone, language 5 for 0 as well.
TEST_F(ClockMenuTest, TheDayCounterTakesTheSingularForOneAndForZeroInLanguageFive) {
    struct Case {
        std::int32_t days, language;
        const char* shown;
    } cases[] = {{2, 1, "Left 01 day"},  {1, 1, "Left 00 days"}, {1, 5, "Left 00 day"},
                 {3, 5, "Left 02 days"}, {2, 5, "Left 01 day"},  {12, 1, "Left 11 days"}};
    for (const Case& c : cases) {
        char out[64];
        ClockMenu::formatDays(out, sizeof out, c.days, c.language);
        EXPECT_STREQ(out, c.shown) << c.days << " in " << c.language;
    }
    // A short buffer takes what fits.
    char narrow[8];
    // Eight bytes hold the seven characters of "Left 01" and the terminator, so the word for the
    // days is cut off whole along with its space.
    ClockMenu::formatDays(narrow, sizeof narrow, 2, 1);
    EXPECT_STREQ(narrow, "Left 01");
}

TEST_F(ClockMenuTest, HandsAndLabelsFollowTheWorldClockAndTheLifeDuration) {
    field.ticks = at(15, 30).ticks;
    field.days = 0;
    ClockMenu* clock = makeClock(0);
    ASSERT_NE(clock->hourHand(), nullptr);
    ASSERT_NE(clock->dayLabel(), nullptr);
    // One update is enough for the hands and both labels; they are read from the field double
    // again on each update, not stepped on by the time passed.
    clock->update(16.0f);
    EXPECT_NEAR(degrees(clock->hourHand()), 105.0f, 1e-3f);
    EXPECT_NEAR(degrees(clock->minuteHand()), 180.0f, 1e-3f);
    EXPECT_EQ(text(clock->timeLabel()), "15:30");
    // No day of life duration yet: the counter keeps the resource's own text.
    EXPECT_NE(clock->dayLabel()->textId, clock->dayText());
    field.days = 2;
    // Midnight checks both zero ends at once: the hands return to 0 rather than to a full turn,
    // and the time keeps two digits on each side of the colon.
    field.ticks = at(0, 0).ticks;
    clock->update(16.0f);
    EXPECT_EQ(text(clock->dayLabel()), "Left 01 day");
    EXPECT_EQ(text(clock->timeLabel()), "00:00");
    EXPECT_NEAR(degrees(clock->hourHand()), 0.0f, 1e-3f);
    EXPECT_NEAR(degrees(clock->minuteHand()), 0.0f, 1e-3f);
    field.days = 1;
    clock->update(16.0f);
    EXPECT_EQ(text(clock->dayLabel()), "Left 00 days");
    // A closed clock stands still.
    clock->close(true);
    frame();
    // The close takes effect in the manager's frame. The state is asserted first, because the
    // lines after it only mean something for a clock that is really closed: it keeps showing
    // "00:00" although the field now says 9:45.
    ASSERT_EQ(clock->stateByte(), GuiProduct::kClosed);
    field.ticks = at(9, 45).ticks;
    clock->update(16.0f);
    EXPECT_EQ(text(clock->timeLabel()), "00:00");
}

// The three places differ in y: 164 in mode 0, -40 in mode 1 and 8 in mode 2. Sliding from 0 to 1
// covers 204, and halfway through its 250 ms the clock has done sin(pi / 4) of that, about 144.2,
// and stands near y 19.8.
TEST_F(ClockMenuTest, ModesZeroAndOneSlideIn250MsWithASineInAndModeTwoJumps) {
    ClockMenu* clock = makeClock(0);
    GuiActionObject* parts = clock->parts();
    ASSERT_NE(parts, nullptr);
    // A new clock stands at a real place (its first tween has no length).
    EXPECT_TRUE(std::isfinite(parts->position.x) && std::isfinite(parts->position.y));
    // Longer than any slide, so the clock is at rest at its place before the first mode change.
    clock->update(300.0f);
    EXPECT_FLOAT_EQ(parts->position.x, 1012.0f);
    EXPECT_FLOAT_EQ(parts->position.y, 164.0f);

    clock->setPosition(1);
    EXPECT_EQ(clock->positionMode(), 1u);
    EXPECT_FLOAT_EQ(parts->position.y, 164.0f) << "a slide starts where the clock stood";
    clock->update(125.0f);
    EXPECT_NEAR(parts->position.y, 164.0f - 204.0f * std::sin(kPi / 4.0f), 1e-3f);
    clock->update(125.0f);
    EXPECT_FLOAT_EQ(parts->position.y, -40.0f);
    // Time far beyond the end must leave the clock at the end and not carry the sine back down.
    clock->update(500.0f);
    EXPECT_FLOAT_EQ(parts->position.y, -40.0f);

    // The position is read with no update in between, so the jump has to happen inside
    // setPosition() itself.
    clock->setPosition(2);
    EXPECT_FLOAT_EQ(parts->position.y, 8.0f) << "mode 2 moves at once";
    clock->update(125.0f);
    EXPECT_FLOAT_EQ(parts->position.y, 8.0f);
    EXPECT_EQ(clock->positionMode(), 2u);
}

// Follows the clock through the field menu's life: no clock without the unlock bit, one made on
// the next opening after the bit is set, the same one reused on later openings, and gone after the
// menu is destroyed. Without a clock, setClockMode() has no effect and getClockMode() answers 0.
TEST_F(ClockMenuTest, TheFieldMenuMakesItsClockOnlyOnceTheClockIsUnlocked) {
    ASSERT_GE(api::createFieldMenu(), 0);
    FieldMenu* menu = fieldMenu();
    ASSERT_NE(menu, nullptr);
    menu->open(false, true);
    frame();
    EXPECT_EQ(menu->getClockMenu(), nullptr);
    EXPECT_EQ(liveNamed("#ClockMenu"), 0);
    menu->setClockMode(2);  // nothing to move
    EXPECT_EQ(menu->getClockMode(), 0);

    db::setUnlockBitA(FieldMenu::kClockUnlockBit, true);
    menu->open(false, true);
    ClockMenu* clock = menu->getClockMenu();
    ASSERT_NE(clock, nullptr);
    EXPECT_NE(clock->clockFlags() & ClockMenu::kOwnedByFieldMenu, 0u);
    EXPECT_EQ(clock->positionMode(), 1u) << "no navigation map: above the screen";
    // Thirty frames of 16 ms are 480 ms, enough for the opening and, further down, for the
    // animated close.
    for (int i = 0; i < 30; ++i) frame();
    EXPECT_EQ(clock->stateByte(), GuiProduct::kActive);
    menu->close(false);
    for (int i = 0; i < 30; ++i) frame();
    EXPECT_EQ(clock->stateByte(), GuiProduct::kClosed);
    // One clock for the menu however often it opens; destroying the menu takes it along.
    menu->open(false, true);
    EXPECT_EQ(menu->getClockMenu(), clock);
    // The id is noted while the clock exists; afterwards the pointer is no longer usable and only
    // a lookup by id can show that it is gone.
    const std::int32_t clockId = clock->getId();
    api::destroyFieldMenu();
    frame();
    EXPECT_EQ(manager->findProduct(clockId, true), nullptr);
    EXPECT_EQ(manager->getFieldMenuId(), -1);

    // With the navigation map the clock stands beside it.
    api::createNaviMap();
    // The map has to exist before the field menu, which picks the clock's place while it is being
    // made. The bit is still set from above, so this time the clock is there without opening the
    // menu.
    ASSERT_GE(api::createFieldMenu(), 0);
    ASSERT_NE(fieldMenu()->getClockMenu(), nullptr);
    EXPECT_EQ(fieldMenu()->getClockMenu()->positionMode(), 0u);
    api::destroyNaviMap();
}

// Each accepted mode stores the one it replaces. Starting at 1, mode 2 saves 1, mode 0 then saves
// 2, and mode 1 saves 0. The unknown modes 3, -1 and 4 leave both values alone and are reported
// with the number in angle brackets, such as "<3>".
TEST_F(ClockMenuTest, ScriptModesKeepTheModeToComeBackToAndAnUnknownModeChangesNothing) {
    db::setUnlockBitA(FieldMenu::kClockUnlockBit, true);
    ASSERT_GE(api::createFieldMenu(), 0);
    FieldMenu* menu = fieldMenu();
    ClockMenu* clock = menu->getClockMenu();
    ASSERT_NE(clock, nullptr);
    struct Case {
        std::int32_t mode;
        std::uint32_t after, saved;
        bool reported;
    } cases[] = {{2, 2, 1, false}, {3, 2, 1, true}, {0, 0, 2, false}, {-1, 0, 2, true}, {1, 1, 0, false}, {4, 1, 0, true}};
    for (const Case& c : cases) {
        // Called only to drop what was reported so far, so that the text read after the mode
        // change belongs to this case.
        reports();
        menu->setClockMode(c.mode);
        EXPECT_EQ(clock->positionMode(), c.after) << c.mode;
        EXPECT_EQ(clock->savedMode(), c.saved) << c.mode;
        const std::string said = reports();
        EXPECT_EQ(said.find("<" + std::to_string(c.mode) + ">") != std::string::npos, c.reported) << c.mode << said;
    }
}

TEST_F(ClockMenuTest, WhileTheClockStandsTheRingShowsAndRunsFourTimesAsFastNearTheEndOfTheStop) {
    ClockMenu* clock = makeClock(0, true);
    GuiActionObject* ring = GuiActionObject::findById(clock->parts(), ClockMenu::kRingPart);
    ASSERT_NE(ring, nullptr);
    GuiAction* spin = GuiAction::create(ClockMenu::kChronoAction, nullptr, 0, 0);
    // Long enough that the action is still playing after all the updates of this test, even at
    // four times the pace; its time can then be read as a steady counter.
    spin->endTime = 100000.0f;
    ring->addAction(spin);
    clock->update(16.0f);
    EXPECT_NE(ring->flags & kObjectHidden, 0u) << "no stop: no ring";

    effect::testing::setStandInHandles(true);
    effect::testing::takePlayedEffects();
    port.stopped = true;
    field.maximum = 1000;
    field.remaining = 100;  // a tenth left
    field.ticks = at(7, 15).ticks;
    clock->update(16.0f);
    EXPECT_EQ(ring->flags & kObjectHidden, 0u);
    ASSERT_TRUE(ring->isActionPlaying(ClockMenu::kChronoAction));
    const float before = ring->getActionTime(ClockMenu::kChronoAction);
    clock->update(16.0f);
    // A remainder of 100 of 1000 is below an eighth, so the boost is 3: the ring gets its own 16
    // ms and three times 16 on top, 64 in all.
    EXPECT_NEAR(ring->getActionTime(ClockMenu::kChronoAction) - before, 64.0f, 1e-3f);
    GuiActionObject* ringHour = GuiActionObject::findById(clock->parts(), ClockMenu::kRingHourPart);
    EXPECT_NEAR(degrees(ringHour), ClockMenu::hourAngle(7, 15), 1e-3f);

    // Half of it left: the ring's own pace.
    field.remaining = 600;
    const float half = ring->getActionTime(ClockMenu::kChronoAction);
    clock->update(16.0f);
    EXPECT_NEAR(ring->getActionTime(ClockMenu::kChronoAction) - half, 16.0f, 1e-3f);
    // A stop parameter of 0 adds nothing rather than dividing by it.
    field.maximum = 0;
    const float none = ring->getActionTime(ClockMenu::kChronoAction);
    clock->update(16.0f);
    EXPECT_NEAR(ring->getActionTime(ClockMenu::kChronoAction) - none, 16.0f, 1e-3f);

    // The field clock marked the stop with its in-effect and runs the chrono effect.
    std::vector<std::string> names;
    for (const effect::EffectCreateInfo& info : effect::testing::takePlayedEffects()) names.push_back(info.resourceName.c_str());
    // Four updates ran while the clock stood, yet each effect is listed once: they start with the
    // stop and not with every update.
    EXPECT_EQ(names, (std::vector<std::string>{"m_rechrono_in", "m_rechrono_b"}));
    EXPECT_NE(clock->chronoEffect(), -1);

    // The end of the stop is handled within a single update: the running effect is let go, the
    // ring is hidden again and the out-effect is played.
    port.stopped = false;
    clock->update(16.0f);
    EXPECT_EQ(clock->chronoEffect(), -1);
    EXPECT_NE(ring->flags & kObjectHidden, 0u);
    names.clear();
    for (const effect::EffectCreateInfo& info : effect::testing::takePlayedEffects()) names.push_back(info.resourceName.c_str());
    EXPECT_EQ(names, (std::vector<std::string>{"m_rechrono_out"}));
}

// This clock is made in mode 2 and without the field menu's owner bit. The same stop then plays a
// single effect under another name, in category 8, with no in-effect before it.
TEST_F(ClockMenuTest, OnlyTheFieldClockMarksTheStopAndAMenusClockPlaysItsOwnChrono) {
    effect::testing::setStandInHandles(true);
    ClockMenu* clock = makeClock(2);
    effect::testing::takePlayedEffects();
    port.stopped = true;
    clock->update(16.0f);
    const std::vector<effect::EffectCreateInfo> played = effect::testing::takePlayedEffects();
    ASSERT_EQ(played.size(), 1u);
    EXPECT_STREQ(played[0].resourceName.c_str(), "m_rechrono");
    EXPECT_EQ(played[0].category, 8) << "a clock made for the menus";
    // The effect stands at the effect point, in centred screen coordinates.
    const ClockMenu::Vector point = clock->getEffectPoint();
    EXPECT_FLOAT_EQ(played[0].matrix[3].x, point.x);
    EXPECT_FLOAT_EQ(played[0].matrix[3].y, point.y);
    // Noted now because closing sets the clock's own value back to -1, and the recorded calls have
    // to be matched against the old one.
    const std::int32_t handle = clock->chronoEffect();
    ASSERT_NE(handle, -1);
    // Closing at once ends it at once; the destructor leaves nothing running.
    effect::testing::takeStandInCalls();
    clock->close(true);
    EXPECT_EQ(clock->chronoEffect(), -1);
    bool destroyed = false;
    for (const auto& c : effect::testing::takeStandInCalls())
        if (std::string(c.call) == "destroyEffect" && c.handle == handle) destroyed = true;
    EXPECT_TRUE(destroyed);
}

TEST_F(ClockMenuTest, ThePauseMenuShowsAClockInTheMenusPlaceOnlyOnceTheClockIsUnlocked) {
    {
        tarka::battle::PauseMenu* menu = api::openBattlePauseMenu();
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->clockId(), -1);
        api::closeBattlePauseMenu();
        // Closing takes some frames. The loop waits until the first menu has left the manager, 40
        // frames at most, so the next opening makes a new one that sees the unlock bit.
        for (int i = 0; i < 40 && manager->findProductByName("#BtlPauseMenu", false); ++i) frame();
    }
    db::setUnlockBitA(FieldMenu::kClockUnlockBit, true);
    tarka::battle::PauseMenu* menu = api::openBattlePauseMenu();
    ASSERT_NE(menu, nullptr);
    ClockMenu* clock = menu->clockMenu();
    ASSERT_NE(clock, nullptr);
    EXPECT_EQ(clock->positionMode(), 2u);
    EXPECT_EQ(clock->getDrawLayer(), 5u);
    EXPECT_NE(clock->clockFlags() & ClockMenu::kMadeForMenus, 0u);
    // The two owners are told apart by flags: the pause menu's clock carries the menus' flag and
    // must not carry the field menu's.
    EXPECT_EQ(clock->clockFlags() & ClockMenu::kOwnedByFieldMenu, 0u);
    // The menu owns this clock, so only its id is used once the menu starts to close.
    const std::int32_t clockId = clock->getId();
    api::closeBattlePauseMenu();
    for (int i = 0; i < 40 && manager->findProduct(clockId, false); ++i) frame();
    EXPECT_EQ(manager->findProduct(clockId, false), nullptr) << "the pause's clock goes with it";
}

}  // namespace clock_menu_test
}  // namespace vireo::gui::test
