// The schedule table of the time-schedule managers and the five field schedule pages: the
// table over a schedule double and over the field's death-zone and shutter managers on the
// world clock, the pages' sizes and their lines about the selected entry.
#include "ViewerFixture.h"

#include <app/common/debug/LoadViewer/ScheduleViewers.h>
#include <app/common/debug_draw/DebugTimeScheduleManager.h>
#include <app/common/field/FieldDeathZoneManager.h>
#include <app/common/field/FieldObjectManager.h>
#include <app/common/field/FieldShutterManager.h>
#include <app/common/field/FieldWorldTimerManager.h>

#include <cstdio>
#include <string>

namespace viewer_test {
namespace schedule_viewers_test {

::testing::Environment* const gSpaces = ::testing::AddGlobalTestEnvironment(new ProgramSpaces);

using lv::ViewerKind;
namespace field = ::vireo::field;
namespace dm = ::vireo::DebugMenu;
using Gf::WorldTime;

constexpr const char* kYes = "\x81\x9b";  // the yes mark
constexpr const char* kNo = "\x81\x7e";   // the no mark

// One object plays both the schedule record and its state record, so a test sets names, marks and
// change flags in one place.
class ScheduleDouble : public dm::IDebugTimeSchedule, public dm::IDebugTimeScheduleState {
public:
    const char* idName() const override { return id.c_str(); }
    const char* scheduleName() const override { return current.c_str(); }
    const char* oldScheduleName() const override { return old.c_str(); }
    // Hours before noon "ab", after it the mark of the test's.
    const char* markAt(WorldTime time) const override {
        // Counts the requests, which lets a test show that a page without records never asked for
        // a mark. It is mutable because the interface's method is const.
        ++marksAsked;
        return WorldTime::getHour(time) < 12 ? "ab" : afternoon;
    }
    // Anything other than kChangeDay is answered with the six-hour flag.
    bool query(std::int32_t which) const override { return which == kChangeDay ? changeDay : changeSixHour; }
    std::string id = "zone_a", current = "sch_day", old = "sch_night";
    const char* afternoon = "\x81\xa1";  // a filled square
    bool changeDay = true, changeSixHour = false;
    mutable int marksAsked = 0;
};

// A manager with a single schedule at index 0. The two switches take away the schedule or its
// state separately, and any other index gives null for both. The clock stands at 13:10 on day 3
// unless a test changes it.
class ManagerDouble : public dm::DebugTimeScheduleManager {
public:
    const dm::IDebugTimeSchedule* getSchedule(std::int32_t index) const override {
        return index == 0 && withSchedule ? &schedule : nullptr;
    }
    const dm::IDebugTimeScheduleState* getState(std::int32_t index) const override {
        return index == 0 && withState ? &schedule : nullptr;
    }
    WorldTime scheduleClock() const override { return clock; }
    ScheduleDouble schedule;
    bool withSchedule = true, withState = true;
    WorldTime clock = WorldTime::fromDayHourMinuteSecond(3, 13, 10, 0);
};

// Pads a name to the table's 16-wide column. A longer name is not cut to 16, so callers pass names
// that fit.
std::string Padded(const char* name) {
    char text[32];
    std::snprintf(text, sizeof text, "%-16s", name);
    return text;
}

class ScheduleViewerTest : public ViewerManagerTest {
protected:
    void TearDown() override {
        // The tests install managers that live on their own stack, so every page's override is
        // dropped before anything else is torn down.
        for (ViewerKind kind : {ViewerKind::DeathZone, ViewerKind::Shutter, ViewerKind::FieldEffect, ViewerKind::SE,
                                ViewerKind::ScriptTimer})
            lv::testing::setScheduleManager(kind, nullptr);
        // The pages read the field's managers, so the viewers are deleted first and the field
        // object manager after them.
        delete manager_;
        manager_ = nullptr;
        field::FieldObjectManager::destroy();
        // The world timer is a shared instance that outlives the test; a time left on it would
        // move the highlighted cell in the next one.
        field::FieldWorldTimerManager::instance().setTime(WorldTime(0));
        ViewerManagerTest::TearDown();
    }
    // The page's lines with their places relative to the page.
    std::vector<Line> Show(ViewerKind kind) {
        manager_->setViewerEnabled(kind, true);
        manager_->update();
        // Cleared between update and draw, so only what the draw itself records is returned.
        probe::clearJournal();
        manager_->draw();
        const lv::Component* page = manager_->getViewer(kind);
        std::vector<Line> lines = Lines();
        for (Line& line : lines) {
            // Taking off the page's own corner makes the expected places independent of where the
            // manager puts the page.
            line.x -= int(page->getX());
            line.y -= int(page->getY());
        }
        return lines;
    }
};

TEST_F(ScheduleViewerTest, TheTableHasItsFiveLinesWithTheirTextsAndColours) {
    ManagerDouble schedules;
    lv::testing::setScheduleManager(ViewerKind::FieldEffect, &schedules);
    const std::vector<Line> lines = Show(ViewerKind::FieldEffect);
    ASSERT_EQ(lines.size(), 6u);  // the time line is two texts at one place
    // The two marks at the end answer the change queries: yes for the day, no for the six hours,
    // as the double is set.
    const std::string names = "  " + Padded("zone_a") + "  " + Padded("sch_day") + " " + Padded("sch_night") + "  " +
                              kYes + "          " + kNo;
    // An hour takes four columns, the width of its two half-hour cells: "9" gets three spaces and
    // "10" two. The last label, 23, has nothing after it.
    std::string hours = "  ";
    for (int h = 0; h < 24; ++h) hours += h < 23 ? (std::to_string(h) + std::string(h < 10 ? 3 : 2, ' ')) : "23";
    const struct {
        std::string text;
        std::uint32_t color;
    } expected[4] = {
        {"  IdName            ScheduleName    OldScheduleName ChangeDay Change6Hour", lv::colorBytes(0.678f, 1.0f, 0.184f, 1.0f)},
        {Canon(names), lv::colorBytes(0.878f, 0.878f, 0.878f, 1.0f)},
        {"  TimeLine", Rgba(255, 255, 255, 255)},
        {hours, lv::colorBytes(0.529f, 0.808f, 0.980f, 1.0f)},
    };
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(lines[i].text, expected[i].text) << i;
        EXPECT_EQ(lines[i].color, expected[i].color) << i;
        EXPECT_EQ(lines[i].x, 2 + 2) << i;  // the client corner, then the table's indent
        EXPECT_EQ(lines[i].y, 2 + 12 * i) << i;
    }
    // 13:10 is cell 26: in the highlight text alone, two spaces in the other.
    const std::string square = Canon("\x81\xa1");
    // Builds the two texts of the time line. They share one place and each has blanks where the
    // other has the mark, so together they read as one row with the current cell in another
    // colour. 13:10 is 13 * 2 = 26, as minute 10 is in the first half hour.
    std::string normal = "  ", highlight = "  ";
    for (int cell = 0; cell < 48; ++cell) {
        const std::string mark = cell < 24 ? "ab" : square;
        normal += cell == 26 ? "  " : mark;
        highlight += cell == 26 ? mark : "  ";
    }
    EXPECT_EQ(lines[4].text, normal);
    EXPECT_EQ(lines[4].color, lv::colorBytes(0.878f, 0.502f, 0.878f, 1.0f));
    EXPECT_EQ(lines[5].text, highlight);
    EXPECT_EQ(lines[5].color, Rgba(255, 255, 255, 255));
    EXPECT_EQ(lines[4].y, lines[5].y);
    EXPECT_EQ(lines[4].y, 2 + 48);
    // Both texts come from a single pass: 48 half-hour cells, one request each.
    EXPECT_EQ(schedules.schedule.marksAsked, 48);
}

// The table needs the schedule and its state together; either one missing, or both, leaves the
// page without text.
TEST_F(ScheduleViewerTest, AMissingRecordDrawsNoTableAndNoLine) {
    ManagerDouble schedules;
    const struct {
        bool schedule, state;
    } cases[] = {{false, true}, {true, false}, {false, false}};
    for (const auto& c : cases) {
        schedules.withSchedule = c.schedule;
        schedules.withState = c.state;
        lv::testing::setScheduleManager(ViewerKind::DeathZone, &schedules);
        EXPECT_TRUE(Show(ViewerKind::DeathZone).empty()) << c.schedule << c.state;
    }
    // The selection points past the schedules: nothing either.
    schedules.withSchedule = schedules.withState = true;
    // The double has only index 0, so selecting 1 makes it return null although both records are
    // switched on.
    schedules.setSelectedIndex(1);
    EXPECT_TRUE(Show(ViewerKind::DeathZone).empty());
    EXPECT_EQ(schedules.schedule.marksAsked, 0);
}

TEST_F(ScheduleViewerTest, ThePagesHaveTheirSizesAndTheTwoEffectPagesTheSameTable) {
    ManagerDouble schedules;
    for (ViewerKind kind : {ViewerKind::FieldEffect, ViewerKind::SE}) lv::testing::setScheduleManager(kind, &schedules);
    const std::vector<Line> effect = Show(ViewerKind::FieldEffect);
    // The first page is closed before the second is shown, otherwise its lines would be mixed into
    // the second list.
    manager_->setViewerEnabled(ViewerKind::FieldEffect, false);
    const std::vector<Line> sound = Show(ViewerKind::SE);
    ASSERT_EQ(effect.size(), sound.size());
    for (std::size_t i = 0; i < effect.size(); ++i) {
        EXPECT_EQ(effect[i].text, sound[i].text);
        EXPECT_EQ(effect[i].y, sound[i].y);
    }
    // Each height is a number of 12-high lines plus 4: 64 is five lines, the table alone; 76 is
    // six, 124 ten and 148 twelve. The width is the same for all five pages.
    const struct {
        ViewerKind kind;
        std::uint32_t height;
    } sizes[] = {{ViewerKind::DeathZone, 76}, {ViewerKind::Shutter, 76}, {ViewerKind::FieldEffect, 148},
                 {ViewerKind::SE, 64},        {ViewerKind::ScriptTimer, 124}};
    for (const auto& s : sizes) {
        manager_->setViewerEnabled(s.kind, true);
        manager_->update();
        const lv::Component* page = manager_->getViewer(s.kind);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->getWidth(), 704u);
        EXPECT_EQ(page->getHeight(), s.height);
    }
}

TEST_F(ScheduleViewerTest, TheDeathZoneLineShowsTheSelectedZonesFlagAndSounds) {
    field::FieldObjectManager* objects = field::FieldObjectManager::create();
    field::FieldDeathZoneManager& zones = objects->deathZones();
    // 6:45 is in the second half of hour 6, cell 6 * 2 + 1 = 13, the cell that gets the zone's
    // only mark below.
    field::FieldWorldTimerManager::instance().setTime(WorldTime::fromDayHourMinuteSecond(1, 6, 45, 0));
    // The cases set the sounds both on, both off, and then only the outer one, so the two sound
    // columns can't be taken for each other.
    const struct {
        std::uint8_t flags;
        std::uint32_t inside, outside;
        const char* line;
    } cases[] = {
        {field::DeathZone::kFlagDisabled, 7, 9, "Invalide[On ] SeInLoop[On ] SeOutLoop[On ]"},
        {0, 0, 0, "Invalide[Off] SeInLoop[Off] SeOutLoop[Off]"},
        {0, 0, 3, "Invalide[Off] SeInLoop[Off] SeOutLoop[On ]"},
    };
    for (const auto& c : cases) {
        // Empties the manager so that the new zone gets index 0 again, the one selected from the
        // start.
        zones.clear();
        field::DeathZone zone;
        zone.name = FixedName::fromText("dz_swamp");
        zone.setSchedule(FixedName::fromText("dz_sch_1"));
        zone.setMark(13, "**");
        zone.flags = c.flags;
        zone.insideLoopSound = c.inside;
        zone.outsideLoopSound = c.outside;
        ASSERT_EQ(zones.addZone(zone), 0);
        const std::vector<Line> lines = Show(ViewerKind::DeathZone);
        // Six texts of the table, the time line counting as two, and the zone's own line.
        ASSERT_EQ(lines.size(), 7u);
        EXPECT_EQ(lines[6].text, c.line);
        EXPECT_EQ(lines[6].x, 4);
        // The sixth line of the page: 2 + 5 * 12.
        EXPECT_EQ(lines[6].y, 62);
        EXPECT_EQ(lines[6].color, Rgba(255, 255, 255, 255));
        // 6:45 on the world clock: cell 13 stands alone in the highlight text.
        EXPECT_EQ(lines[5].text, std::string(2 + 26, ' ') + "**" + std::string(68, ' '));
        // The only mark is in the highlight text, so the normal text is blank over its full 98
        // columns.
        EXPECT_EQ(lines[4].text, std::string(2 + 96, ' '));
        // The schedule was set once, so there is no old name and that column is only padding.
        EXPECT_EQ(lines[1].text, Canon("  " + Padded("dz_swamp") + "  " + Padded("dz_sch_1") + " " + Padded("") + "  " +
                                       kNo + "          " + kNo));
    }
    // A zone without a schedule has no records: neither table nor line.
    zones.clear();
    field::DeathZone quiet;
    quiet.name = FixedName::fromText("dz_quiet");
    ASSERT_EQ(zones.addZone(quiet), 0);
    EXPECT_TRUE(Show(ViewerKind::DeathZone).empty());
}

TEST_F(ScheduleViewerTest, TheShutterLineShowsNamesWholeAndThePlacementValues) {
    field::FieldObjectManager* objects = field::FieldObjectManager::create();
    field::FieldShutterManager& shutters = objects->shutters();
    const std::int32_t index = shutters.addShutter(FixedName::fromText("gate"), 1);
    ASSERT_EQ(index, 0);
    field::Shutter* gate = shutters.shutter(index);
    ASSERT_NE(gate, nullptr);
    // A name that fills all 16 bytes has no terminator, so it can be printed only with a length
    // limit. The page's own line shows the 16 characters whole, while the table's name column
    // shows 15, "gate_north_towe".
    std::memcpy(gate->name.chars, "gate_north_tower", 16);  // all 16 bytes, no terminator
    std::memcpy(gate->linkName.chars, "link_to_the_keep", 16);
    gate->setSchedule(FixedName::fromText("sh_day"));
    gate->setSchedule(FixedName::fromText("sh_night"));  // the day schedule becomes the old one
    gate->flags = field::Shutter::kFlagProgress;
    gate->edge = 65535;
    // Only the low three bits are shown: 0xFF gives 7.
    gate->openState = 0xFF;  // three bits of it
    const std::vector<Line> lines = Show(ViewerKind::Shutter);
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[6].text, "InstanceName[gate_north_tower] LinkId[link_to_the_keep] prog[on] edge[65535] open[7]");
    // Compares the three name columns, 53 characters, and leaves out the change marks that follow.
    EXPECT_EQ(lines[1].text.substr(0, 2 + 16 + 2 + 16 + 1 + 16),
              "  " + Padded("gate_north_towe") + "  " + Padded("sh_night") + " " + Padded("sh_day"));
    // The selection moves past the one shutter: no table, no line.
    shutters.setSelectedIndex(1);
    EXPECT_TRUE(Show(ViewerKind::Shutter).empty());
}

TEST_F(ScheduleViewerTest, PagesWithoutTheirManagerDrawOnlyTheirPanel) {
    // No field: the death-zone and shutter pages have no manager; the effect schedule has no
    // instance; no timer-script manager exists.
    for (ViewerKind kind : {ViewerKind::DeathZone, ViewerKind::Shutter, ViewerKind::FieldEffect, ViewerKind::SE,
                            ViewerKind::ScriptTimer}) {
        EXPECT_TRUE(Show(kind).empty()) << int(kind);
        // The panel shows that the page really was open and drawn, so the missing text isn't just
        // a page that never ran.
        EXPECT_FALSE(Rects().empty()) << int(kind);  // the panel
        // Closed again so that the next page's panel can't be mistaken for this one's.
        manager_->setViewerEnabled(kind, false);
    }
}

// The cell is twice the hour, plus one from minute 30 on. 0:29:59 is still cell 0, 0:30:00 is cell
// 1 and 23:59:59 is the last, 47. The day has no effect.
TEST(ScheduleTableTest, TheCurrentCellFollowsTheTimeOfDay) {
    const struct {
        std::uint32_t day, hour, minute, second;
        std::int32_t cell;
    } cases[] = {{0, 0, 0, 0, 0},     {0, 0, 29, 59, 0},  {0, 0, 30, 0, 1},  {5, 13, 10, 0, 26},
                 {2, 23, 59, 59, 47}, {9, 12, 0, 0, 24}};
    for (const auto& c : cases)
        EXPECT_EQ(dm::DebugTimeScheduleManager::currentCell(
                      WorldTime::fromDayHourMinuteSecond(c.day, c.hour, c.minute, std::int32_t(c.second))),
                  c.cell)
            << c.hour << ":" << c.minute;
}

// Every cell has to be exactly two bytes wide, or the marks after it would slip from under their
// hours. Short, empty and null marks are padded with spaces and longer ones cut. A lead byte on
// its own would pair up with the byte after it, so it is replaced by blanks.
TEST(ScheduleTableTest, MarksTakeTwoColumnsAndALoneLeadByteIsBlank) {
    ScheduleDouble schedule;
    const struct {
        const char* mark;
        std::string cell;
    } cases[] = {{"ab", "ab"}, {"x", "x "}, {"", "  "}, {nullptr, "  "}, {"\x81", "  "}, {"\x81\xa1", "\x81\xa1"},
                 {"abc", "ab"}};
    for (const auto& c : cases) {
        schedule.afternoon = c.mark;
        char normal[dm::DebugTimeScheduleManager::kTextBytes], highlight[dm::DebugTimeScheduleManager::kTextBytes];
        // The time is 1:00, cell 2, so the afternoon cell examined below is not the highlighted
        // one and appears in the normal text.
        dm::DebugTimeScheduleManager::formatTimeLine(schedule, WorldTime::fromDayHourMinuteSecond(0, 1, 0, 0), normal,
                                                     highlight);
        // Two columns of indent and 48 cells of two, whatever the mark was.
        EXPECT_EQ(std::strlen(normal), 98u);
        // Cell 30 is 15:00, which the double answers with the mark under test.
        EXPECT_EQ(std::string(normal).substr(2 + 2 * 30, 2), c.cell) << (c.mark ? c.mark : "null");
        EXPECT_EQ(std::string(highlight).substr(2 + 2 * 2, 2), "ab");  // 1:00 is cell 2
    }
}

}  // namespace schedule_viewers_test
}  // namespace viewer_test
