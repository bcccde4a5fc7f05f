// The HP window's leader row as the battle UI manager sends it through the battle's services:
// once a change, the leader's row only (HP and her style gauges), nothing while there is none.
#include <app/common/battle/main/BattleServices.h>
#include <app/common/battle/main/BattleUiManager.h>
#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace vireo::battle::test {
namespace {

// A recording double logs what BattleUiManager sends while the fixture keeps it installed as the
// battle's services. The test writes into rows obtained from hudRow, calls update and reads the
// two logs. The logs are not cleared between steps, so each expected size counts the calls of the
// whole test and the steps depend on their order.
class RowServices : public BattleServices {
public:
    void hudLeaderRow(std::int32_t kind, std::int32_t hp, std::int32_t maxHp) override {
        sent.push_back({kind, hp, maxHp});
    }
    void hudLeaderGauges(const std::int32_t (&values)[3], const std::int32_t (&maxima)[3]) override {
        // Values take places 0 to 2 and maxima 3 to 5, so gauge 1 with 250 of 3000 lands at places
        // 1 and 4.
        gauges.push_back({values[0], values[1], values[2], maxima[0], maxima[1], maxima[2]});
    }
    std::vector<std::array<std::int32_t, 3>> sent;
    std::vector<std::array<std::int32_t, 6>> gauges;
};

class BattleUiLeaderRowTest : public ::testing::Test {
protected:
    void SetUp() override { setBattleServices(&services); }
    // The installed pointer refers to a member of the fixture, so it is taken back before that
    // member is destroyed.
    void TearDown() override { setBattleServices(nullptr); }
    RowServices services;
    BattleUiManager ui;
};

TEST_F(BattleUiLeaderRowTest, TheLeadersRowGoesOutOnceAChange) {
    ui.update(16);
    EXPECT_TRUE(services.sent.empty()) << "no leader yet";
    // This row is filled but its leader flag stays unset, which shows that the flag and not the
    // data decides what is sent.
    BattleUiManager::HudRow* other = ui.hudRow(1);
    other->handle = 7;
    other->hp = 50;
    other->maxHp = 60;
    ui.update(16);
    EXPECT_TRUE(services.sent.empty()) << "a member who does not lead";
    BattleUiManager::HudRow* leader = ui.hudRow(0);
    leader->leader = true;
    leader->handle = 3;
    leader->hp = 900;
    leader->maxHp = 1000;
    ui.update(16);
    ui.update(16);
    ASSERT_EQ(services.sent.size(), 1u);
    EXPECT_EQ(services.sent[0], (std::array<std::int32_t, 3>{1, 900, 1000}));
    leader->hp = 400;
    ui.update(16);
    ASSERT_EQ(services.sent.size(), 2u);
    EXPECT_EQ(services.sent[1][1], 400);
    EXPECT_TRUE(services.gauges.empty()) << "empty gauges are what the window was last told";
    leader->gauges[1] = 250;
    leader->maxGauges[1] = 3000;
    ui.update(16);
    ui.update(16);
    ASSERT_EQ(services.gauges.size(), 1u);
    EXPECT_EQ(services.gauges[0], (std::array<std::int32_t, 6>{0, 250, 0, 0, 3000, 0}));
    ui.clearHudRow(0);
    ui.update(16);
    ASSERT_EQ(services.sent.size(), 3u);
    EXPECT_EQ(services.sent[2], (std::array<std::int32_t, 3>{0, 0, 0})) << "the row went: kind 0";
}

}  // namespace
}  // namespace vireo::battle::test
