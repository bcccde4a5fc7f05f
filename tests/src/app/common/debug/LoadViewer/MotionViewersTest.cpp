// The motion and physics pages: row formats over actors of the test's (entries newest first,
// the track views while pad buttons are held, layers, loop counts capped, physics marks), and
// the selection over a world of real actors.
#include "ViewerFixture.h"
#include "WorldDouble.h"

#include <app/common/debug/LoadViewer/ActorViewers.h>
#include <app/common/debug/LoadViewer/GameStateViewers.h>
#include <app/common/debug/LoadViewer/MotionViewers.h>
#include <app/common/io/Hid.h>

#include <cstdio>
#include <string>

namespace viewer_test {
namespace {

::testing::Environment* const gSpaces = ::testing::AddGlobalTestEnvironment(new ProgramSpaces);

using lv::ViewerKind;

// What one actor shows, with the lists behind it. The counts in view need not be set, as Motions
// fills them from the lists.
struct Actor {
    lv::MotionActorView view;
    std::vector<lv::MotionEntryView> entries;
    std::vector<lv::MotionLayerView> layers;
};

class Motions : public lv::MotionSource {
public:
    std::uint32_t count() override { return std::uint32_t(actors.size()); }
    // The counts are written after the copy, so they match the lists whatever the stored view
    // holds. An index past the end returns false and leaves out untouched.
    bool view(std::uint32_t i, lv::MotionActorView& out) override {
        if (i >= actors.size()) return false;
        out = actors[i].view;
        out.entryCount = std::int32_t(actors[i].entries.size());
        out.layerCount = std::int32_t(actors[i].layers.size());
        return true;
    }
    bool entry(std::uint32_t a, std::int32_t i, lv::MotionEntryView& out) override {
        // The test for a negative index has to come before the cast, which would turn -1 into a
        // huge unsigned value.
        if (a >= actors.size() || i < 0 || std::size_t(i) >= actors[a].entries.size()) return false;
        out = actors[a].entries[std::size_t(i)];
        return true;
    }
    bool layer(std::uint32_t a, std::int32_t p, lv::MotionLayerView& out) override {
        if (a >= actors.size() || p < 0 || std::size_t(p) >= actors[a].layers.size()) return false;
        out = actors[a].layers[std::size_t(p)];
        return true;
    }
    std::vector<Actor> actors;
};

// Unlike Motions, this hands the view out as it is, so a test sets objectCount and shownObjects
// itself.
class Physics : public lv::PhysicsSource {
public:
    std::uint32_t count() override { return std::uint32_t(actors.size()); }
    bool view(std::uint32_t i, lv::PhysicsActorView& out) override {
        if (i >= actors.size()) return false;
        out = actors[i];
        return true;
    }
    std::vector<lv::PhysicsActorView> actors;
};

lv::MotionActorView Named(const char* row, const char* own, bool motion = true) {
    // Zeroed first, so a test sets just the fields it is about. snprintf cuts a name that is too
    // long and still ends it with a null.
    lv::MotionActorView v{};
    std::snprintf(v.rowName, sizeof v.rowName, "%s", row);
    std::snprintf(v.ownName, sizeof v.ownName, "%s", own);
    v.hasMotion = motion;
    return v;
}

// time and length are in ten-thousandths of a frame: 150000 is shown as 15.00 and 300000 as 30.
lv::MotionEntryView Entry(const char* name, std::int32_t time, std::int32_t length, std::int32_t loops, bool repeat,
                          float speed, std::uint32_t state, std::int32_t kind = 1) {
    lv::MotionEntryView e{};
    std::snprintf(e.name, sizeof e.name, "%s", name);
    e.kind = kind;
    e.time = time;
    e.length = length;
    e.loops = loops;
    e.repeat = repeat;
    e.speed = speed;
    e.state = state;
    return e;
}

// Builds the text expected for one entry in the row, ending in two blanks so that several can be
// joined. Loops are capped at 99 to stay within two digits, and a kind other than 1 reads as acc.
std::string Part(const lv::MotionEntryView& e) {
    char text[128];
    std::snprintf(text, sizeof text, "%-16s %s %7.2f %5.0f %2d %s %4.1f %s  ", e.name, e.kind == 1 ? "mcc" : "acc",
                  e.time / 10000.0, e.length / 10000.0, std::min(e.loops, 99), e.repeat ? lv::kMarkYes : lv::kMarkNo,
                  double(e.speed), lv::motionStateName(e.state));
    return text;
}

class MotionViewerTest : public ViewerManagerTest {
protected:
    void SetUp() override {
        ViewerManagerTest::SetUp();
        // The sources are members of this fixture, while the viewers reach them through global
        // pointers; TearDown clears those before the members are destroyed.
        lv::testing::setMotionSource(&motions_);
        lv::testing::setPhysicsSource(&physics_);
    }
    void TearDown() override {
        ::vireo::io::setHid(nullptr);
        hid_.pads[0] = nullptr;  // the test's own pad
        lv::testing::setMotionSource(nullptr);
        lv::testing::setPhysicsSource(nullptr);
        ViewerManagerTest::TearDown();
    }
    // The journal is cleared after enabling and before the update, so the lines returned come from
    // this one update and draw.
    std::vector<Line> Show(ViewerKind kind) {
        manager_->setViewerEnabled(kind, true);
        probe::clearJournal();
        manager_->update();
        manager_->draw();
        return Lines();
    }
    // A pad whose held buttons the pages read.
    void Hold(std::uint32_t buttons) {
        pad_.buttons = buttons;
        hid_.pads[0] = &pad_;
        ::vireo::io::setHid(&hid_);
    }
    Motions motions_;
    Physics physics_;
    ::vireo::io::PadState pad_;
    ::vireo::io::Hid hid_;
};

TEST_F(MotionViewerTest, EntriesShowNewestFirstWithTheirFramesLoopsAndStates) {
    Actor one{Named("hero", "chr_hero"), {Entry("walk", 150000, 300000, 2, true, 1.0f, 1)}, {}};
    Actor six{Named("npc", "chr_npc"), {}, {}};
    // Entries run from e0, the oldest, to e5. The row has room for four, so e5 to e2 are expected
    // while the count still says 6. The loop number also serves as the state, which puts the
    // unknown state 5 in the newest entry, and the kinds alternate between mcc and acc.
    for (int i = 0; i < 6; ++i)
        six.entries.push_back(Entry(("e" + std::to_string(i)).c_str(), 10000 * i, 20000, 120, false, 0.5f,
                                    std::uint32_t(i), i % 2 == 0 ? 1 : 2));
    motions_.actors = {one, six};
    const std::vector<Line> lines = Show(ViewerKind::MotionList);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].text.substr(0, 36), "  Name               Num         Mot");
    EXPECT_EQ(lines[1].text, Canon("  hero                (1)    " + Part(one.entries[0])));
    EXPECT_NE(lines[1].text.find(Canon("walk             mcc   15.00    30  2 \x81\x9b  1.0 Run    ")), std::string::npos);
    EXPECT_EQ(lines[2].text, Canon("  npc                 (6)    " + Part(six.entries[5]) + Part(six.entries[4]) +
                                   Part(six.entries[3]) + Part(six.entries[2])));
    EXPECT_NE(lines[2].text.find("99"), std::string::npos);  // 120 loops capped
    EXPECT_NE(lines[2].text.find("None "), std::string::npos);  // state 5
    for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i].color, Rgba(224, 255, 255, 255));
    // The second actor's row: top 16, 14 for the heading, 12 for the first row.
    EXPECT_EQ(lines[2].y, 16 + 14 + 12);
    lv::Component* page = manager_->getViewer(ViewerKind::MotionList);
    EXPECT_EQ(page->getWidth(), 1211u);
    EXPECT_EQ(page->getHeight(), 2u * 12 + 16);
    std::vector<Rect> swatches;
    // Picks out the small colour bars by their size, one per actor row.
    for (const Rect& r : Rects())
        if (r.w == 5 && r.h == 11) swatches.push_back(r);
    ASSERT_EQ(swatches.size(), 2u);
    // The colour comes from the actor's own name, chr_hero, not from the row name hero that is
    // printed.
    EXPECT_EQ(swatches[0].color, lv::rowColor("chr_hero"));
}

TEST_F(MotionViewerTest, WithoutEntriesTheNewestThreeLayersShow) {
    // No entries but four layers, so the row falls back to the layers: 3, 2 and 1 are shown,
    // newest first, and layer0 is left out though the (4) counts it.
    Actor layered{Named("bg_chip", "bg_chip"), {}, {}};
    for (int i = 0; i < 4; ++i) {
        lv::MotionLayerView l{};
        std::snprintf(l.name, sizeof l.name, "layer%d", i);
        l.frame = 2.5f * float(i);
        l.start = 0;
        // Both end frames count, so 0 to 29 is shown as a length of 30.
        l.end = 29;
        l.speed = 1.0f;
        l.loop = i == 3;
        layered.layers.push_back(l);
    }
    // Without motion the row is just the padded name, with no count behind it.
    Actor bare{Named("nothing", "nothing", false), {}, {}};
    motions_.actors = {layered, bare};
    const std::vector<Line> lines = Show(ViewerKind::MotionList);
    ASSERT_EQ(lines.size(), 3u);
    std::string expected = "  bg_chip             (4)    ";
    for (int i = 3; i >= 1; --i) {
        char part[96];
        std::snprintf(part, sizeof part, "%-16s mtb %7.2f %5.0f -- %s %4.1f        ", ("layer" + std::to_string(i)).c_str(),
                      2.5 * i, 30.0, i == 3 ? lv::kMarkYes : lv::kMarkNo, 1.0);
        expected += part;
    }
    EXPECT_EQ(lines[1].text, Canon(expected));
    EXPECT_EQ(lines[1].text.find("layer0"), std::string::npos);
    EXPECT_EQ(lines[2].text, "  nothing             ");
}

TEST_F(MotionViewerTest, HeldButtonsShowTrackFlagsOrWeights) {
    // Track 1 has a weight but is not enabled, so the two views differ: the flags show it as off,
    // while the weights still print 0.25.
    lv::MotionEntryView e = Entry("run", 0, 30000, 1, true, 1.0f, 1);
    e.trackCount = 3;
    e.trackEnabled[0] = true;
    e.trackWeight[0] = 1.0f;
    e.trackWeight[1] = 0.25f;
    e.trackEnabled[2] = true;
    e.trackWeight[2] = 0.5f;
    // No tracks, so its column must be blank yet keep its 26 characters. It is listed before run
    // and is therefore older, which is why run comes first in the row.
    lv::MotionEntryView noLayer = Entry("idle", 0, 30000, 1, true, 1.0f, 1);
    motions_.actors = {Actor{Named("hero", "hero"), {noLayer, e}, {}}};
    Hold(0x100);
    std::vector<Line> lines = Show(ViewerKind::MotionList);
    ASSERT_EQ(lines.size(), 2u);
    char text[256];
    std::snprintf(text, sizeof text, "  %-20s(2)    %-16s %26s          %-16s %26s          ", "hero", "run",
                  "\x81\x9d\x81\x7e\x81\x9d", "idle", "");
    EXPECT_EQ(lines[1].text, Canon(text));
    // The page is already enabled, so the new buttons need only another update and draw. The
    // journal is cleared in between to leave just this draw's lines.
    Hold(0x200);
    manager_->update();
    probe::clearJournal();
    manager_->draw();
    lines = Lines();
    std::snprintf(text, sizeof text, "  %-20s(2)    %-16s %26s %-16s %26s ", "hero", "run", "1.00 0.25 0.50 ", "idle", "");
    EXPECT_EQ(lines[1].text, text);
}

TEST_F(MotionViewerTest, PhysicsObjectsAreMarkedActiveHeldOrInactive) {
    lv::PhysicsActorView v{};
    std::snprintf(v.rowName, sizeof v.rowName, "%s", "hero");
    std::snprintf(v.ownName, sizeof v.ownName, "%s", "chr_hero");
    v.hasInstance = true;
    v.objectCount = 4;
    v.shownObjects = 4;
    // After the name come the active and the held flag. Active alone gives the first mark, active
    // and held the second, neither the third. The slot without a name still takes its place, with
    // the inactive mark and a blank name.
    v.objects[0] = {"hair", true, false};
    v.objects[1] = {"skirt", true, true};
    v.objects[2] = {"cape", false, false};
    v.objects[3] = {"", false, false};  // a slot without a name
    // No instance: the row shows the name and neither a count nor objects.
    lv::PhysicsActorView none{};
    std::snprintf(none.rowName, sizeof none.rowName, "%s", "prop");
    physics_.actors = {v, none};
    const std::vector<Line> lines = Show(ViewerKind::PhysicsList);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].text, "  Name               Num");
    char text[256];
    std::snprintf(text, sizeof text, "  %-20s(%2d)    %s%-10s  %s%-10s  %s%-10s  %s%-10s  ", "hero", 4, "\x81\x9b", "hair",
                  "\x81\xa2", "skirt", "\x81\x7e", "cape", "\x81\x7e", "");
    EXPECT_EQ(lines[1].text, Canon(text));
    EXPECT_EQ(lines[2].text, "  prop                ");
    EXPECT_EQ(manager_->getViewer(ViewerKind::PhysicsList)->getWidth(), 1140u);
}

TEST_F(MotionViewerTest, StateTexts) {
    // Four states have names and 4 falls through to None. The texts are all five characters long,
    // so the columns after them stay in line.
    const char* expected[] = {"Ready", "Run  ", "Stop ", "Quit ", "None "};
    for (std::uint32_t s = 0; s < 5; ++s) EXPECT_STREQ(lv::motionStateName(s), expected[s]);
}

// Over a world of real actors.
class MotionWorldTest : public ViewerManagerTest {
protected:
    void SetUp() override {
        ViewerManagerTest::SetUp();
        lv::testing::setWorld(&world_);
    }
    void TearDown() override {
        // The manager goes while the world is still set, so no page outlives the actors it was
        // shown with.
        delete manager_;
        manager_ = nullptr;
        lv::testing::setWorld(nullptr);
        ViewerManagerTest::TearDown();
    }
    std::vector<Line> Show(ViewerKind kind) {
        manager_->setViewerEnabled(kind, true);
        probe::clearJournal();
        manager_->update();
        manager_->draw();
        return Lines();
    }
    World world_;
};

TEST_F(MotionWorldTest, BackgroundLayoutObjectsNeverReachThePhysicsList) {
    // lbgx shows that the three letters are enough to be left out, without an underscore after
    // them. Two of the four actors remain, which with the heading makes three lines.
    for (const char* name : {"chr_hero", "lbg_tree_0001", "lbgx", "npc_a_name_longer_than_nineteen"})
        world_.actors->CreateActor(name, 1);
    const std::vector<Line> lines = Show(ViewerKind::PhysicsList);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1].text, "  chr_hero            ");
    EXPECT_EQ(lines[2].text, "  npc_a_name_longer_t ");  // cut to 19
    for (const Line& l : lines) EXPECT_EQ(l.text.find("lbg"), std::string::npos);
    // Actors without schedules and motion are not in the motion list.
    manager_->setViewerEnabled(ViewerKind::PhysicsList, false);
    // Only the heading is left. The physics page was switched off first, or its rows would be
    // counted here too.
    EXPECT_EQ(Show(ViewerKind::MotionList).size(), 1u);
    EXPECT_EQ(static_cast<lv::MotionList*>(manager_->getViewer(ViewerKind::MotionList))->actorCount(), 0u);
}

}  // namespace
}  // namespace viewer_test
