// The map-block groups of "r_mpinf_grp" written by vireo-pack's sheet writer: the names of
// the nine columns, and the blocks a name stands for along a group chain.
#include <app/common/db/resident/DatabaseMapInfoGroup.h>

#include <string>
#include <vector>

#include "../DbSheetFixture.h"

namespace vireo::db::test {
namespace {

Row group(const char* name, std::vector<const char*> blocks, const char* next = "") {
    Row row{name, {}};
    for (std::size_t i = 0; i < blocks.size(); ++i) row.values["s8Block" + std::to_string(i)] = blocks[i];
    if (next[0]) row.values["s8NextGroup"] = next;
    return row;
}

// Every block the test is asked about, in order; the test holds for the names in "explored".
struct Visits {
    std::vector<std::string> asked;
    std::vector<std::string> explored;
};
bool visit(const char* block, void* user) {
    auto* v = static_cast<Visits*>(user);
    v->asked.push_back(block);
    for (const std::string& e : v->explored)
        if (e == block) return true;
    return false;
}

class MapInfoGroupTest : public DbSheetTest {};

TEST_F(MapInfoGroupTest, ColumnsNameTheBlocksAndTheNextGroup) {
    addSheet("r_mpinf_grp", {group("grp_full", {"b0", "b1", "b2", "b3", "b4", "b5", "b6", "b7"}, "grp_tail"),
                             group("grp_tail", {"b0", "b9"})});
    const std::uint8_t* full = findMapInfoGroup(name("grp_full"));
    ASSERT_NE(full, nullptr);
    for (int c = 0; c < kMapInfoGroupBlocks; ++c)
        EXPECT_STREQ(mapInfoGroupColumn(full, c), ("b" + std::to_string(c)).c_str()) << c;
    EXPECT_STREQ(mapInfoGroupColumn(full, kMapInfoGroupNextColumn), "grp_tail");
    const std::uint8_t* tail = findMapInfoGroup(name("grp_tail"));
    ASSERT_NE(tail, nullptr);
    EXPECT_STREQ(mapInfoGroupColumn(tail, 1), "b9") << "a name shared with another record";
    EXPECT_STREQ(mapInfoGroupColumn(tail, 2), "");
    EXPECT_STREQ(mapInfoGroupColumn(tail, kMapInfoGroupNextColumn), "");
    for (int c : {-1, 9, 100}) EXPECT_STREQ(mapInfoGroupColumn(full, c), "") << c;
    EXPECT_STREQ(mapInfoGroupColumn(nullptr, 0), "");
    EXPECT_EQ(findMapInfoGroup(name("grp_none")), nullptr);
}

// A group's blocks are tried along its chain up to the first empty column of each group,
// stopping at the first block that holds; a name that is no group is its own block; a chain
// that comes back on itself ends after a bounded number of groups.
TEST_F(MapInfoGroupTest, ANameStandsForTheBlocksAlongItsChain) {
    addSheet("r_mpinf_grp", {group("grp_a", {"blk1", "", "blk_skipped"}, "grp_b"), group("grp_b", {"blk2", "blk3"}),
                             group("grp_loop", {"blk_loop"}, "grp_loop")});
    struct Case {
        const char* name;
        std::vector<std::string> explored;
        bool holds;
        std::vector<std::string> asked;
    } cases[] = {
        {"grp_a", {}, false, {"blk1", "blk2", "blk3"}},
        {"grp_a", {"blk2"}, true, {"blk1", "blk2"}},
        {"grp_a", {"blk_skipped"}, false, {"blk1", "blk2", "blk3"}},
        {"blk9", {"blk9"}, true, {"blk9"}},
        {"blk9", {}, false, {"blk9"}},
        {"", {""}, false, {}},
    };
    for (const Case& c : cases) {
        Visits v{{}, c.explored};
        EXPECT_EQ(anyMapBlockOf(c.name, &visit, &v), c.holds) << c.name;
        EXPECT_EQ(v.asked, c.asked) << c.name;
    }
    Visits loop{{}, {}};
    EXPECT_FALSE(anyMapBlockOf("grp_loop", &visit, &loop));
    EXPECT_EQ(loop.asked.size(), std::size_t(kMaxMapInfoGroupChain));
    Visits none{{}, {}};
    EXPECT_FALSE(anyMapBlockOf(nullptr, &visit, &none));
    EXPECT_FALSE(anyMapBlockOf("grp_a", nullptr, nullptr));
}

}  // namespace
}  // namespace vireo::db::test
