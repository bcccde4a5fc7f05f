// The field global parameters: zero before the first load, each record converted by its kind,
// the defaults for names the sheet lacks, and the field object manager loading them from the
// resident sheet when it is made and when the zone sets it up.
#include <app/common/field/EncountTables.h>
#include <app/common/field/FieldApi.h>
#include <app/common/field/FieldApiFrame.h>
#include <app/common/field/FieldGlobalParams.h>
#include <app/common/field/FieldObjectManager.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "PeripheryFixture.h"

namespace vireo::field::test {
namespace {

class FieldGlobalParamsTest : public PeripheryTest {
protected:
    void TearDown() override {
        resetFieldGlobalParams();
        PeripheryTest::TearDown();
    }
};

TEST_F(FieldGlobalParamsTest, ZeroBeforeTheFirstLoadAndDefaultsForMissingRows) {
    resetFieldGlobalParams();
    EXPECT_EQ(0.0f, fieldGlobalParamFloat(0));
    EXPECT_EQ(0, fieldGlobalParamInt(120));
    loadFieldGlobalParams(nullptr);  // no sheet: nothing changes
    EXPECT_EQ(0, fieldGlobalParamInt(120));
    loadFieldGlobalParams(addSheet("r_field_global"));
    EXPECT_EQ(100.0f, fieldGlobalParamFloat(0));
    EXPECT_EQ(2000, fieldGlobalParamInt(120));
    EXPECT_EQ(2000.0f, fieldGlobalParamFloat(120));
    // The demo's rows.
    EXPECT_EQ(12, fieldGlobalParamInt(65));
    EXPECT_EQ(4.0f, fieldGlobalParamFloat(57));
    EXPECT_NEAR(0.5f, fieldGlobalParamFloat(69), 1e-6f);
    // Negative defaults round toward zero after adding a half.
    EXPECT_EQ(-49, fieldGlobalParamInt(12));
    // Outside the table: 0, never a read past it.
    EXPECT_EQ(0.0f, fieldGlobalParamFloat(135));
    EXPECT_EQ(0, fieldGlobalParamInt(-1));
}

TEST_F(FieldGlobalParamsTest, TheTableKeepsItsNamesAndOrder) {
    EXPECT_STREQ("RegaHpPerSec", fieldGlobalParamEntry(0).name);
    EXPECT_STREQ("BKShelfCapacity", fieldGlobalParamEntry(65).name);
    EXPECT_STREQ("TRSeLoopFadeSpd", fieldGlobalParamEntry(57).name);
    EXPECT_STREQ("InnPrice", fieldGlobalParamEntry(120).name);
    EXPECT_STREQ("OneFrameActiv", fieldGlobalParamEntry(kFieldGlobalParamCount - 1).name);
    EXPECT_EQ(135, kFieldGlobalParamCount);
    std::int32_t fifteen = 0;
    for (std::int32_t i = 0; i < kFieldGlobalParamCount; ++i) fifteen += std::strlen(fieldGlobalParamEntry(i).name) == 15;
    EXPECT_EQ(17, fifteen);
}

TEST_F(FieldGlobalParamsTest, EachKindConvertsTheRecordsValue) {
    const struct {
        const char* row;
        std::int32_t index;
        float expected;
    } cases[] = {
        {"row RegaHpPerSec 60.0 1\n", 0, 0.5f},                   // cosine of degrees
        {"row RegaQvtPerSec 180.0 2\n", 1, 3.14159265f},          // degrees to radians
        {"row PRegaQvtPerSec 2.0 3\n", 2, 60.0f},                 // times 30
        {"row PEndQvt 90.0 4\n", 3, 3.0f},                        // divided by 30
        {"row LQvtDashPerSec 0.3 5\n", 4, 10.0f},                 // times 1000 over 30
        {"row LQvtAttack 0.0 6\n", 5, 0.0001f},                   // at least 0.0001
        {"row SRegaQvtAttack -0.001 6\n", 6, 0.0001f},
        {"row LifeDecSpeDeath 60.0 6\n", 7, 2.0f},
        {"row LDBleRatio 7.0 9\n", 8, 7.0f},                      // unknown kind: as is
    };
    std::string rows;
    for (const auto& c : cases) rows += c.row;
    loadFieldGlobalParams(addSheet("r_field_global", -1, rows));
    for (const auto& c : cases) EXPECT_NEAR(c.expected, fieldGlobalParamFloat(c.index), 1e-5f) << c.row;
}

TEST_F(FieldGlobalParamsTest, AValueNoIntegerHoldsHasIntegerZero) {
    loadFieldGlobalParams(addSheet("r_field_global", -1, "row RegaHpPerSec 1e30 0\nrow InnPrice -3e9 0\n"));
    EXPECT_EQ(1e30f, fieldGlobalParamFloat(0));
    EXPECT_EQ(0, fieldGlobalParamInt(0));
    EXPECT_EQ(0, fieldGlobalParamInt(120));
}

TEST_F(FieldGlobalParamsTest, TheFieldObjectManagerLoadsThemFromTheResidentSheet) {
    resetFieldGlobalParams();
    FieldObjectManager::create();
    EXPECT_EQ(0, fieldGlobalParamInt(65));  // no resident sheet yet: unchanged
    addSheet("r_field_global", 74);
    FieldObjectManager::getInstance()->loadGlobalParams();
    EXPECT_EQ(12, fieldGlobalParamInt(65));
    FieldObjectManager::destroy();
    resetFieldGlobalParams();
    FieldObjectManager::create();
    EXPECT_EQ(12, fieldGlobalParamInt(65));
    FieldObjectManager::destroy();
}

// The encounter clock's day begins at the table's "JumpPortalHour" (entry 75, 6 by default):
// before it, from day 2 on, the previous day still counts.
TEST_F(FieldGlobalParamsTest, TheEncounterClocksDayStartsAtTheTablesHour) {
    resetFieldGlobalParams();
    loadFieldGlobalParams(addSheet("r_field_global"));
    ASSERT_EQ(6, fieldGlobalParamInt(kIntDayStartHour));
    const struct {
        std::int32_t hour;
        std::uint32_t day;
    } cases[] = {{5, 2}, {6, 3}, {23, 3}};
    for (const auto& c : cases) {
        api::SetWorldTime(Gf::WorldTime::fromDayHourMinuteSecond(3, c.hour, 30, 0));
        const EncountClock clock = currentEncountClock();
        EXPECT_EQ(c.day, clock.day) << c.hour;
        EXPECT_EQ(std::uint32_t(c.hour * 60 + 30), clock.minute) << c.hour;
    }
    api::SetWorldTime(Gf::WorldTime(0));
    // The navigation map's default scales come from the same table.
    EXPECT_NEAR(0.4f, fieldGlobalParamFloat(kFieldGlobalMapTextScale), 1e-6f);
    EXPECT_NEAR(0.25f, fieldGlobalParamFloat(kFieldGlobalMapIconScale), 1e-6f);
}

}  // namespace
}  // namespace vireo::field::test
