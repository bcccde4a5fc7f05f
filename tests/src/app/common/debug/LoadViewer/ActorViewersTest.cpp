// The actor pages over a world with a real actor container: the row list and its paging,
// the highlighted row, the sizes by kind, and the state machines' rows and state names.
#include "ViewerFixture.h"
#include "WorldDouble.h"

#include <app/common/debug/LoadViewer/ActorViewers.h>
#include <Kiva/Engine/Fw/SceneObject/ModelObject.h>

#include <cstdio>

namespace viewer_test {
namespace {

::testing::Environment* const gSpaces = ::testing::AddGlobalTestEnvironment(new ProgramSpaces);

using lv::ViewerKind;
namespace Fw = ::Varn::Kiva::Engine::Fw::SceneObject;

// Shows the viewer pages a World that belongs to the fixture, so that a test decides which actors
// exist and reads back the lines drawn for them.
class ActorViewerTest : public ViewerManagerTest {
protected:
    void SetUp() override {
        ViewerManagerTest::SetUp();
        lv::testing::setWorld(&world_);
    }
    void TearDown() override {
        // The manager and its pages go while the world is still published. The pointer is set to
        // null so that the base class is not left with a dangling one.
        delete manager_;
        manager_ = nullptr;
        lv::testing::setWorld(nullptr);
        ViewerManagerTest::TearDown();
    }
    // The journal is emptied first, so lines_ holds this frame alone. Row counts and sizes are
    // checked only after this call, once the page has taken in new actors or a changed page
    // number.
    void Redraw() {
        probe::clearJournal();
        manager_->update();
        manager_->draw();
        lines_ = Lines();
    }
    // The default kind 1 is the one the size page adds up under "Chr".
    SO::IActor* Add(const std::string& name, std::int32_t kind = 1) {
        return world_.actors->CreateActor(name.c_str(), kind);
    }
    World world_;
    std::vector<Line> lines_;
};

TEST_F(ActorViewerTest, ActorListShowsFortyRowsAPageWithTheHighlightedActorInRed) {
    // One actor more than a page holds, so the second page has exactly one row.
    for (int i = 0; i < 41; ++i) Add("actor" + std::to_string(i));
    manager_->setViewerEnabled(ViewerKind::ActorList, true);
    auto* list = static_cast<lv::ActorList*>(manager_->getViewer(ViewerKind::ActorList));
    Redraw();
    EXPECT_EQ(list->rowCount(), 40);
    EXPECT_EQ(list->getWidth(), 1140u);
    // 16 is the height without rows and each row adds 12: 12 * 40 + 16 = 496.
    EXPECT_EQ(list->getHeight(), 12u * 40 + 16);
    // One header and forty rows, so actor i stands in line i + 1.
    ASSERT_EQ(lines_.size(), 41u);
    EXPECT_EQ(lines_[0].text.substr(0, 26), "  Name               Model");
    EXPECT_EQ(lines_[1].color, Rgba(224, 100, 100, 255)) << "actor 0 is highlighted";
    EXPECT_EQ(lines_[2].color, Rgba(224, 224, 224, 255));
    // The first row is at 16 + 14 = 30 and each further one 12 lower, which puts the fortieth at
    // 498.
    EXPECT_EQ(lines_[40].y, 16 + 14 + 12 * 39);
    // A plain actor without model or controllers: marks "no", counts 0, its memory in KiB.
    Fw::Actor& first = *static_cast<Fw::Actor*>(world_.actors->GetActor(0));
    char expect[256];
    // The memory column is rounded up to whole KiB: 1024 bytes give 1, and 1025 give (1025 + 1023)
    // / 1024 = 2.
    std::snprintf(expect, sizeof expect,
                  "  %-20s %s    %s    %2d  %2d   %s   %s   %s   %s   %8.2f  %8.2f  %8.2f  %8.2f  %8.2f  %8.2f  "
                  "%8.2f/%8.2f  %s 0x%08x %4d(%d)",
                  "actor0", "\x81\x7e", "\x81\x7e", 0, 0, first.IsVisible() ? "\x81\x9b" : "\x81\x7e", "\x81\x7e",
                  "\x81\x7e", "\x81\x7e", 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, "None  ", 0u,
                  int((first.GetMemorySize() + 1023) / 1024), int(first.GetModelObject()->GetFixedBlockUse()));
    EXPECT_EQ(lines_[1].text, Canon(expect));
    // Each row's swatch in its name's colour at the row.
    int swatches = 0;
    // Swatches are told from other rectangles by their size and x position. The actor follows from
    // the height: y = 54 gives (54 - 30) / 12 = 2, so the colour must be that of "actor2".
    for (const Rect& r : Rects())
        if (r.w == 5 && r.h == 11 && r.x == 34) {
            EXPECT_EQ(r.color, lv::rowColor(("actor" + std::to_string((r.y - 30) / 12)).c_str()));
            ++swatches;
        }
    // Without this count the loop would also pass if no swatch had been drawn.
    EXPECT_EQ(swatches, 40);

    // The second page holds the last actor; a page past the last shows no rows.
    list->page = 1;
    // The highlight counts over all actors and not within the page: 40 is the first row of page 1,
    // since 1 * 40 + 0 = 40.
    list->highlighted = 40;
    Redraw();
    ASSERT_EQ(list->rowCount(), 1);
    EXPECT_EQ(lines_[1].text.substr(0, 10), "  actor40 ");
    EXPECT_EQ(lines_[1].color, Rgba(224, 100, 100, 255));
    // Page 5 would begin at actor 200, past the 41 that exist, so just the header's height
    // remains.
    list->page = 5;
    Redraw();
    EXPECT_EQ(list->rowCount(), 0);
    EXPECT_EQ(list->getHeight(), 16u);
}

TEST_F(ActorViewerTest, ActorSizeSumsTheTenKindsAndLeavesOtherKindsOut) {
    SO::IActor* chr = Add("chr_a", 1);
    Add("chr_b", 1);
    SO::IActor* light = Add("light", 6);
    // Kinds 12 and -1 lie outside the rows 0 to 9. They must add nothing to a sum and must not be
    // used as an index.
    Add("odd", 12);
    Add("negative", -1);
    manager_->setViewerEnabled(ViewerKind::ActorSize, true);
    Redraw();
    EXPECT_EQ(manager_->getViewer(ViewerKind::ActorSize)->getWidth(), 118u);
    EXPECT_EQ(manager_->getViewer(ViewerKind::ActorSize)->getHeight(), 136u);
    // All ten kinds get a line, even those without actors, so a line's index is its kind: 1 for
    // "Chr", 6 for "Light".
    ASSERT_EQ(lines_.size(), 10u);
    char expect[64];
    std::snprintf(expect, sizeof expect, "%-8s %10d", "Null", 0);
    EXPECT_EQ(lines_[0].text, expect);
    // Both actors of this kind are plain ones of equal size, so the sum is twice the size of one.
    std::snprintf(expect, sizeof expect, "%-8s %10d", "Chr", int(2 * chr->GetMemorySize()));
    EXPECT_EQ(lines_[1].text, expect);
    std::snprintf(expect, sizeof expect, "%-8s %10d", "Light", int(light->GetMemorySize()));
    EXPECT_EQ(lines_[6].text, expect);
    std::snprintf(expect, sizeof expect, "%-8s %10d", "User2", 0);
    EXPECT_EQ(lines_[9].text, expect);
    EXPECT_EQ(lines_[9].y, 16 + 2 + 12 * 9);
}

TEST(StateName, NamesArePaddedToFourteenAndUnknownCodesAreBlank) {
    struct Case {
        std::int32_t code;
        const char* name;
    } cases[] = {
        {-1, "NA            "},
        {0, "IDLE          "},
        {37, "              "},
        {0x1a, "RESERVE_1a    "},
        {0x10D, "ROLE_CHANGE\t  "},
        {0x302, "DIRECT_ACTION_REF "},
        {0x303, "FIELD_ACTION "},
        {0x8019, "LEAN_WALL_STAR"},
        {0x8033, "COMMON_PRE_END    "},
        {0x9000, "GIMMIC_A     "},
        {0x900F, "              "},
        {0x9010, "GIMMIC_C_TO_D"},
        {0x20204, "EMO_RUN_NO    "},
        {0x40000000, "USER_TOP      "},
        {0x7FFFFFFF, "              "},
    };
    // The names are compared to the last blank, and their width is not uniform: "FIELD_ACTION "
    // has 13 characters and "COMMON_PRE_END    " has 18. A code without a name gives blanks and
    // not null, also inside a range, as 0x900F between 0x9000 and 0x9010 shows.
    for (const Case& c : cases) EXPECT_STREQ(lv::stateName(c.code), c.name) << std::hex << c.code;
}

TEST_F(ActorViewerTest, CharFsmListListsOnlyActorsWithSchedulesAndNeverLbgOnes) {
    // The second argument is the number of schedules, and at least one is needed. The "lbg_"
    // prefix excludes an actor whatever that number is, but only at the start of the name, so
    // "xlbg" is listed.
    EXPECT_TRUE(lv::CharFsmList::listed("pc_hero", 1));
    EXPECT_FALSE(lv::CharFsmList::listed("pc_hero", 0));
    EXPECT_FALSE(lv::CharFsmList::listed("lbg_tree", 3));
    EXPECT_TRUE(lv::CharFsmList::listed("xlbg", 1));
    // Actors without schedulers give no rows: the header alone.
    Add("pc_hero");
    Add("lbg_tree");
    manager_->setViewerEnabled(ViewerKind::CharFsmList, true);
    Redraw();
    auto* page = static_cast<lv::CharFsmList*>(manager_->getViewer(ViewerKind::CharFsmList));
    EXPECT_EQ(page->rowCount(), 0);
    EXPECT_EQ(page->getWidth(), 1211u);
    EXPECT_EQ(page->getHeight(), 16u);
    ASSERT_EQ(lines_.size(), 1u);
    EXPECT_EQ(lines_[0].color, Rgba(224, 255, 255, 255));
    EXPECT_EQ(lines_[0].text.substr(0, 41), "  Name               Model Motion       F");
}

}  // namespace
}  // namespace viewer_test
