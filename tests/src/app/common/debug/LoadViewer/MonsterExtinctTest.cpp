// The monster extinction page: its table rebuilt from an encounter table's battle scenes
// (loaded into local records that leave the registry again), the marks of the extinct column
// and the rows it draws.
#include "ViewerFixture.h"

#include <app/common/db/battle/DatabaseBattleScene.h>
#include <app/common/debug/LoadViewer/GameStateViewers.h>

#include "../../db/DbSheetFixture.h"

namespace viewer_test {
namespace {

::testing::Environment* const gSpaces = ::testing::AddGlobalTestEnvironment(new ProgramSpaces);

using lv::ViewerKind;
namespace dbt = ::vireo::db::test;

// Lets another fixture hold the sheet fixture as a member instead of deriving from it. gtest
// leaves TestBody pure virtual, so an empty one is needed to create the object, and up and down
// open the protected SetUp and TearDown.
class DbSheets : public dbt::DbSheetTest {
public:
    void TestBody() override {}
    void up() { SetUp(); }
    void down() { TearDown(); }
};

TEST(MonsterExtinctMarks, TheLastOneAndTheThresholdDecide) {
    // Defeats and threshold, whether there is a last one, then the last one's defeats and
    // threshold. A threshold of 0 never dies out, even at 9 defeats. The spec's own threshold
    // comes first: 1/3 stays alive although the last one is at 5/5. Once it is reached, the last
    // one decides: 1/2 or 0/0 gives LA, 2/2 gives the extinct mark.
    struct Case {
        int d, t;
        bool last;
        int d2, t2;
        const char* mark;
    } cases[] = {
        {0, 0, false, 0, 0, "\x81\x9d"}, {1, 3, false, 0, 0, "\x81\x9b"}, {3, 3, false, 0, 0, "\x81\x7e"},
        {9, 0, false, 0, 0, "\x81\x9d"}, {1, 3, true, 5, 5, "\x81\x9b"},  {3, 3, true, 0, 0, "LA"},
        {3, 3, true, 1, 2, "LA"},        {3, 3, true, 2, 2, "\x81\x7e"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(lv::MonsterExtinct::extinctMark(c.d, c.t, c.last, c.d2, c.t2), c.mark)
            << c.d << "/" << c.t << " " << c.last << " " << c.d2 << "/" << c.t2;
}

class MonsterExtinctTest : public ViewerManagerTest {
protected:
    void SetUp() override {
        ViewerManagerTest::SetUp();
        sheets_.up();
    }
    void TearDown() override {
        // The manager and its pages go before the sheets they were filled from.
        delete manager_;
        manager_ = nullptr;
        sheets_.down();
        ViewerManagerTest::TearDown();
    }
    // Takes at most three specs, the length of kSpecFields. The names start at s1 in any scene, so
    // two scenes built here share specs on purpose.
    static dbt::Row Scene(const char* name, int specs) {
        static const char* const kSpecFields[] = {"sEntryBtChSpec1", "s10EntryBtChSpec2", "s10EntryBtChSpec3"};
        dbt::Row row{name, {}};
        for (int i = 0; i < specs; ++i) row.values[kSpecFields[i]] = "s" + std::to_string(i + 1);
        return row;
    }
    static std::vector<dbt::Placement> Enemies(int n) {
        static const char* const kNames[] = {"e00", "e01", "e02"};
        std::vector<dbt::Placement> rows;
        for (int i = 0; i < n; ++i) rows.push_back({kNames[i], 1, float(i), 0.0f});
        return rows;
    }
    DbSheets sheets_;
};

TEST_F(MonsterExtinctTest, ANewKeyRebuildsTheSpecsFromItsScenesAndTheLocalRecordsLeaveTheRegistry) {
    dbt::addSheet("r_bt_scene", {Scene("btsc00001", 3), Scene("btsc00002", 2)});
    dbt::addPlacements("btsc00001", Enemies(3));
    dbt::addPlacements("btsc00002", Enemies(2));
    manager_->setViewerEnabled(ViewerKind::MonsterExtinct, true);
    auto* page = static_cast<lv::MonsterExtinct*>(manager_->getViewer(ViewerKind::MonsterExtinct));
    const std::uint32_t registered = ::vireo::db::BattleSceneInfo::registeredCount();
    // The 0 between the two scenes, and the zeros that fill the rest of the array, add no specs.
    // The two scenes name five specs, of which three are distinct.
    std::int32_t ids[lv::MonsterExtinct::kScenes] = {1, 0, 2};
    page->rebuild(FixedName::fromText("bst_plains"), ids);
    EXPECT_EQ(::vireo::db::BattleSceneInfo::registeredCount(), registered);
    ASSERT_EQ(page->count(), 3) << "s1 and s2 once each, then s3";
    EXPECT_EQ(page->spec(0), FixedName::fromText("s1"));
    EXPECT_EQ(page->spec(2), FixedName::fromText("s3"));
    // The same key again changes nothing; another one rebuilds.
    std::int32_t none[lv::MonsterExtinct::kScenes] = {};
    // Passing no scenes with the old key shows that the key alone decides; a rebuild would have
    // emptied the table.
    page->rebuild(FixedName::fromText("bst_plains"), none);
    EXPECT_EQ(page->count(), 3);

    // The rows: no monster book here, so every count is 0 and each spec never dies out.
    page->highlighted = 2;
    probe::clearJournal();
    manager_->update();
    // 12 for each of the three specs plus 28, so 64.
    EXPECT_EQ(page->getHeight(), 12u * 3 + 28);
    manager_->draw();
    const std::vector<Line> lines = Lines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].text, "SpecId                Defeat       Extinct  Story    LastOneId             LastOneDefeat");
    char expect[128];
    // highlighted counts from 1: with 2 the second spec, s2, is the yellow row, and it sits in
    // lines[2] because the heading is lines[0].
    std::snprintf(expect, sizeof expect, "%-16s %8d/%-8d %-8s %-8s", "s2", 0, 0, "\x81\x9d", "\x81\x7e");
    EXPECT_EQ(lines[2].text, Canon(expect));
    EXPECT_EQ(lines[2].color, Rgba(255, 255, 0, 255)) << "the highlighted row";
    EXPECT_EQ(lines[1].color, Rgba(135, 206, 235, 255));

    // A new key with no scenes empties the table and also resets the highlight, which would
    // otherwise point past the rows.
    page->rebuild(FixedName::fromText("bst_cave"), none);
    EXPECT_EQ(page->count(), 0);
    EXPECT_EQ(page->highlighted, 0);
    EXPECT_EQ(page->key(), FixedName::fromText("bst_cave"));
}

}  // namespace
}  // namespace viewer_test
