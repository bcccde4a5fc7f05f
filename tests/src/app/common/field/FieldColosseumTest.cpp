// The colosseum's timetable over the demo colosseum table on the world clock: windows across
// midnight, a window that never opens, the earlier row first, and the texts and values by bout.
#include <app/common/field/FieldColosseum.h>
#include <app/common/field/FieldWorldTimerManager.h>

#include "PeripheryFixture.h"

namespace vireo::field::test {
namespace {

class ColosseumTest : public PeripheryTest {
protected:
    void SetUp() override {
        PeripheryTest::SetUp();
        addSheet("r_tsycolosseum", kColosseumSheet);
    }
    void TearDown() override {
        FieldWorldTimerManager::instance().reset();
        PeripheryTest::TearDown();
    }
    static void at(std::uint32_t day, std::uint32_t hour, std::uint32_t minute) {
        FieldWorldTimerManager::instance().setTime(WorldTime::fromDayHourMinuteSecond(day, hour, minute, 0));
    }
};

TEST_F(ColosseumTest, OpenBoutsByTimeOfDay) {
    struct Case {
        std::uint32_t day, hour, minute;
        std::int32_t kind, bout;
    } cases[] = {
        {0, 23, 0, 1, 1},   // inside 20:00-02:00, and also 21:00-23:30: the earlier row wins
        {3, 1, 30, 1, 1},   // after midnight
        {3, 2, 0, 1, -1},   // the closing minute itself is closed
        {0, 19, 59, 1, -1},
        {0, 20, 0, 1, 1},
        {0, 9, 0, 1, 2},
        {0, 17, 59, 1, 2},
        {0, 18, 0, 1, -1},
        {0, 10, 30, 2, -1},  // opening equals closing: never open
        {0, 11, 0, 2, -1},
        {0, 12, 0, 5, -1},
    };
    for (const Case& c : cases) {
        at(c.day, c.hour, c.minute);
        EXPECT_EQ(c.bout, findOpenBout(c.kind)) << c.day << " " << c.hour << ":" << c.minute << " kind " << c.kind;
    }
}

TEST_F(ColosseumTest, TextsAndValuesByBout) {
    const char* texts[5] = {"night_bout", "night_rank", "tb_clsm_night", "night_prize", "night_rule"};
    for (std::int32_t type = 0; type < 5; ++type) {
        FixedName out = name("stale");
        getColosseumText(1, type, &out);
        EXPECT_EQ(texts[type], str(out)) << type;
    }
    EXPECT_EQ(500, getColosseumValue(1, 0));
    EXPECT_EQ(3, getColosseumValue(1, 1));
    EXPECT_EQ(0, getColosseumValue(2, 1));
    EXPECT_EQ(200, getColosseumWord2(2));
    EXPECT_EQ(0u, count("闘技場"));
}

TEST_F(ColosseumTest, UnknownTypesAndBoutsAreReported) {
    FixedName out = name("stale");
    getColosseumText(1, 5, &out);
    EXPECT_EQ("", str(out));
    EXPECT_EQ(1u, count("存在しない闘技場情報タイプが指定されている<5>!!"));
    EXPECT_EQ(-1, getColosseumValue(1, 2));
    EXPECT_EQ(1u, count("存在しない闘技場情報タイプが指定されている<2>!!"));
    getColosseumText(99, 0, &out);
    EXPECT_EQ("", str(out));
    EXPECT_EQ(1u, count("存在しない闘技場番号が指定されている！！<99>"));
    EXPECT_EQ(-1, getColosseumValue(99, 0));
    EXPECT_EQ(-1, getColosseumWord2(99));
    EXPECT_EQ(1u, count("存在しない闘技場番号"));  // values answer -1 without a report
    residentSheets().clear();
    EXPECT_EQ(-1, getColosseumValue(1, 0));
    EXPECT_EQ(-1, findOpenBout(1));
}

}  // namespace
}  // namespace vireo::field::test
