// The skeleton's node-name table: every built name is found at its index, through chains
// that share buckets; unknown names and an empty table answer -1.
#include <Kiva/Engine/Dw/SceneGraph/NodeNameTable.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Varn::Kiva::Engine::Dw::SceneGraph::NodeNameTable;

TEST(NodeNameTable, FindsEveryNameOfATableAndNoOther) {
    std::vector<std::string> names = {"root", "spine", "spine1", "neck", "head", "l_arm", "r_arm", "l_hand",
                                      "r_hand", "a", "ab", "", "\xe9\xaa\xa8", "KivaDefault"};
    for (int i = 0; i < 40; ++i) names.push_back("joint_" + std::to_string(i));
    NodeNameTable table;
    ASSERT_TRUE(table.build(names));
    for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(std::int32_t(i), table.findIndex(names[i].c_str())) << names[i];
    for (const char* unknown : {"hip", "joint_40", "spine2", "roo", "ba"}) EXPECT_EQ(-1, table.findIndex(unknown)) << unknown;
    EXPECT_EQ(-1, table.findIndex(nullptr));
}

TEST(NodeNameTable, HashesTheEvenCharactersFollowedByAnother) {
    EXPECT_EQ(0u, NodeNameTable::hashName(""));
    EXPECT_EQ(0u, NodeNameTable::hashName("a"));  // no character follows the 'a'
    const std::uint32_t x = 'a';
    EXPECT_EQ(x ^ (x << 7), NodeNameTable::hashName("ab"));
    EXPECT_EQ(NodeNameTable::hashName("ab"), NodeNameTable::hashName("az"));  // odd positions are not read
    // Bytes above 0x7f count as negative.
    const std::uint32_t c = 0xffffffe9u;
    EXPECT_EQ(c ^ (c << 7), NodeNameTable::hashName("\xe9x"));
}

TEST(NodeNameTable, AnEmptyTableAnswersMinusOne) {
    NodeNameTable table;
    EXPECT_EQ(-1, table.findIndex("root"));
    ASSERT_TRUE(table.build({}));
    EXPECT_EQ(-1, table.findIndex("root"));
    EXPECT_EQ(-1, table.findIndex(""));
}

}  // namespace
