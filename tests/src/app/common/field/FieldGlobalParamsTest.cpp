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
#include <string>
#include <vector>

#include "PeripheryFixture.h"

namespace vireo::field::test {
namespace {

// Checks the table of field parameters that every test here reaches through the same free
// functions: a reset zeroes it, a load fills it from a sheet, and reads by index return a float or
// a rounded integer. A row the sheet has is converted by the kind in its second word; a row it
// lacks, or one too short, gives the entry's default. The table outlives a single test, so a test
// that needs zeros resets first, and the fixture resets after each one. Later tests follow the
// values into the field object manager and the encounter clock.
class FieldGlobalParamsTest : public PeripheryTest {
protected:
    // The parameters are global state, so they go back to zero before the base fixture takes down
    // its own part; otherwise a value loaded here would still be readable in the next test.
    void TearDown() override {
        resetFieldGlobalParams();
        PeripheryTest::TearDown();
    }
};

// Runs the table through its states in order: reset, a load without a sheet, then a load with one.
// The null load comes while the table is still zero, so reading 0 afterwards shows that it did not
// fill in the defaults.
TEST_F(FieldGlobalParamsTest, ZeroBeforeTheFirstLoadAndDefaultsForMissingRows) {
    resetFieldGlobalParams();
    EXPECT_EQ(0.0f, fieldGlobalParamFloat(0));
    EXPECT_EQ(0, fieldGlobalParamInt(120));
    loadFieldGlobalParams(nullptr);  // no sheet: nothing changes
    EXPECT_EQ(0, fieldGlobalParamInt(120));
    loadFieldGlobalParams(addSheet("r_field_global"));
    EXPECT_EQ(100.0f, fieldGlobalParamFloat(0));
    // The demo's rows.
    EXPECT_EQ(150, fieldGlobalParamInt(120)) << "the demo inn's price";
    // These expected values differ from the listed defaults (10 for entry 65, 5 for entry 57, 45
    // for entry 69), so they can only come from the sheet's rows.
    EXPECT_EQ(12, fieldGlobalParamInt(65));
    EXPECT_EQ(4.0f, fieldGlobalParamFloat(57));
    EXPECT_NEAR(0.5f, fieldGlobalParamFloat(69), 1e-6f);
    // Negative defaults round toward zero after adding a half.
    EXPECT_EQ(-49, fieldGlobalParamInt(12));
    // Outside the table: 0, never a read past it.
    EXPECT_EQ(0.0f, fieldGlobalParamFloat(135));
    // The lower bound counts as much as the upper one: a negative index also answers 0.
    EXPECT_EQ(0, fieldGlobalParamInt(-1));
}

// Pins a few names to their indexes, including the last entry, so that an insertion or removal in
// the middle of the table shows up as a shifted name.
TEST_F(FieldGlobalParamsTest, TheTableKeepsItsNamesAndOrder) {
    EXPECT_STREQ("RegaHpPerSec", fieldGlobalParamEntry(0).name);
    EXPECT_STREQ("BKShelfCapacity", fieldGlobalParamEntry(65).name);
    EXPECT_STREQ("TRSeLoopFadeSpd", fieldGlobalParamEntry(57).name);
    EXPECT_STREQ("InnPrice", fieldGlobalParamEntry(120).name);
    EXPECT_STREQ("OneFrameActiv", fieldGlobalParamEntry(kFieldGlobalParamCount - 1).name);
    EXPECT_EQ(135, kFieldGlobalParamCount);
    // Fifteen characters is the longest name that leaves room for the terminator at name[15].
    // Counting these names catches one that was shortened or lengthened by mistake; each
    // comparison adds 0 or 1.
    std::int32_t fifteen = 0;
    for (std::int32_t i = 0; i < kFieldGlobalParamCount; ++i) fifteen += std::strlen(fieldGlobalParamEntry(i).name) == 15;
    EXPECT_EQ(17, fifteen);
}

// Every index keeps its listed name and default: callers all over the game pass the indexes as
// constants. After a load every parameter the sheet lacks reads its default.
TEST_F(FieldGlobalParamsTest, EveryIndexHasItsListedNameAndDefault) {
    struct Listed {
        const char* name;
        float defaultValue;
    };
    // The position in this list is the parameter's index, so the order matters as much as the
    // values. It is written out separately from the table under test, and a deliberate change to
    // the table has to be repeated here.
    static const Listed kListed[] = {
        {"RegaHpPerSec", 100.0f}, {"RegaQvtPerSec", 2500.0f}, {"PRegaQvtPerSec", 500.0f}, {"PEndQvt", 2500.0f},
        {"LQvtDashPerSec", 2000.0f}, {"LQvtAttack", 2000.0f}, {"SRegaQvtAttack", 1.3f}, {"LifeDecSpeDeath", 10.0f},
        {"LDBleRatio", 0.95f}, {"LDHandSpeed", 20.0f}, {"LDHandSpeedMax", 360.0f}, {"LDOverSpeedMul", 0.5f},
        {"LDSub0Speed", -50.0f}, {"LDSub0Timer", 2.0f}, {"LDSub0Border", -60.0f}, {"LDSub1Speed", -100.0f},
        {"LDSub1Timer", 2.0f}, {"LDSub1Border", -180.0f}, {"LDSub2Speed", -200.0f}, {"LDSub2Timer", 2.0f},
        {"LDAdd0Speed", 50.0f}, {"LDAdd0Timer", 2.0f}, {"LDAdd0Border", 60.0f}, {"LDAdd1Speed", 100.0f},
        {"LDAdd1Timer", 2.0f}, {"LDAdd1Border", 180.0f}, {"LDAdd2Speed", 200.0f}, {"LDAdd2Timer", 2.0f},
        {"LDModLevel1", -10.0f}, {"LDModLevel2", -100.0f}, {"LDModLevel3", -1000.0f}, {"LDPriority", 1.0f},
        {"LDUconTimer", 3.0f}, {"POPWNearLength", 500.0f}, {"POPWPriority", 1000.0f}, {"POPWLoadRes", 100.0f},
        {"POPSuggBordar", 1001.0f}, {"POPPopLength", 50.0f}, {"POPDepopLength", 65.0f}, {"POPWNearLenMob", 1300.0f},
        {"DZDengerLength", 20.0f}, {"ATKToAggTime0", 1.0f}, {"ATKToAtkTime0", 0.5f}, {"ATKToAggTime1", 1.0f},
        {"ATKToAtkTime1", 0.5f}, {"ATKToAggTime2", 1.0f}, {"ATKDirTime1", 0.166f}, {"ATKDirRatio1", 10.0f},
        {"ATKDirTime2", 0.166f}, {"ATKDirRatio2", 10.0f}, {"LQvtAttack2", 3000.0f}, {"LQvtAttack3", 4000.0f},
        {"DGToAggTime", 0.5f}, {"LQvtDodge", 1000.0f}, {"FEBackAngle", 135.0f}, {"FESideAngle", 45.0f},
        {"TRSeStopTime", 2.5f}, {"TRSeLoopFadeSpd", 5.0f}, {"TRSeArrVoiTime", 5.0f}, {"TRSeArrAlmTime", 3.0f},
        {"FEPopRange", 25.0f}, {"ATKDirTime0", 0.166f}, {"ATKDirRatio0", 10.0f}, {"BGMFadeTime", 2.0f},
        {"GloonQvtLoss", 0.5f}, {"BKShelfCapacity", 10.0f}, {"FEEffExcellent", 25.0f}, {"FEEffGood", 10.0f},
        {"FEEffBad", 10.0f}, {"FEViewDegFar", 45.0f}, {"FEViewRangeFar", 50.0f}, {"FEViewDegNear", 90.0f},
        {"FEViewRangeNear", 5.0f}, {"FEFindFrame", 30.0f}, {"FEOutViewFrame", 90.0f}, {"JumpPortalHour", 6.0f},
        {"FEMovEndTime", 90.0f}, {"FEMovEndTimeRan", 60.0f}, {"FEMovTime", 90.0f}, {"FEMovTimeRan", 60.0f},
        {"FEPcViewDegFar", 45.0f}, {"FEPcViewRanFar", 50.0f}, {"FEPcViewDegNear", 90.0f}, {"FEPcViewRanNear", 5.0f},
        {"FEPopRangeDeath", 10.0f}, {"GlnGlideBsGra", 0.1f}, {"GlnGlideUpTime", 60.0f}, {"GlnGlideUpGrav", -50.0f},
        {"GlnGlideUpUdRt", 0.2f}, {"GlnHelpLength", 20.0f}, {"DZDepopLength", 50.0f}, {"BGMBtFieldFO", 0.3f},
        {"BGMBtBattleFI", 0.0f}, {"BGMFrBattleFO", 1.0f}, {"BGMFrFanfareFI", 0.0f}, {"BGMFrFanfareFO", 0.3f},
        {"BGMFrFieldFI", 2.0f}, {"BGMDkBattleFO", 1.0f}, {"BGMDkDrskaFI", 1.0f}, {"BGMDkDrskaFO", 1.0f},
        {"BGMDkBattleFI", 1.0f}, {"BGMDominantBtFO", 1.0f}, {"BGMDominantDmFI", 1.0f}, {"BGMGalloonTime", 120.0f},
        {"POPMobBase", 1400.0f}, {"FEPopRotRand", 0.5f}, {"TRVisibleLength", 100.0f}, {"FEPopTimerBase", 1.0f},
        {"FEPopTimerRand", 1.0f}, {"TRSparkLenBase", 5.0f}, {"TRSparkLenRand", 20.0f}, {"TRSparkTimeBase", 2.0f},
        {"TRSparkTimeRand", 8.0f}, {"LDownInterval", 5.0f}, {"LDownRate", 0.1f}, {"DZUnloadLength", 30.0f},
        {"DZReloadLength", 10.0f}, {"DZPopWaitBase", 5.0f}, {"DZPopWaitRand", 3.0f}, {"GPTimeStop", 30.0f},
        {"InnPrice", 2000.0f}, {"POPMobRand", 30.0f}, {"NMapScaleText", 0.4f}, {"NMapScaleIcon", 0.25f},
        {"PosLogInter", 5.0f}, {"RegaHpInterval", 3.0f}, {"BGM4chFadeSpeed", 40.0f}, {"ShutterHitPower", 0.2f},
        {"ShutterHitTime", 1.5f}, {"ShadowOffset", 0.05f}, {"ShaCollOffRatio", 0.9f}, {"ShutCollOffTime", 1.0f},
        {"EscapeTimer", 3.0f}, {"FEAttakRand", 30.0f}, {"OneFrameActiv", 2.0f}
    };
    static_assert(sizeof(kListed) / sizeof(kListed[0]) == 135);
    // The loop below runs to the table's count but also indexes kListed, so the two sizes must
    // agree before it starts; this has to be an ASSERT, since going on would read past the list.
    ASSERT_EQ(kFieldGlobalParamCount, 135);
    resetFieldGlobalParams();
    const ds::Datasheet* sheet = addSheet("r_field_global");
    ASSERT_NE(sheet, nullptr);
    loadFieldGlobalParams(sheet);
    std::int32_t defaulted = 0;
    for (std::int32_t i = 0; i < kFieldGlobalParamCount; ++i) {
        const FieldGlobalParamEntry& e = fieldGlobalParamEntry(i);
        EXPECT_STREQ(kListed[i].name, e.name) << i;
        // The sixteenth byte must be the terminator, which a 15-character name depends on.
        EXPECT_EQ(0, e.name[15]) << i;
        EXPECT_EQ(kListed[i].defaultValue, e.defaultValue) << i << " " << kListed[i].name;
        // Only rows absent from the sheet are compared with their default. InnPrice, for example,
        // is 2000 in the list but 150 in the demo sheet, so it is passed over. The comparison is
        // exact because a default is used as it stands, without a kind's conversion.
        if (sheet->findRecord(FixedName::fromText(kListed[i].name)) == nullptr) {
            EXPECT_EQ(kListed[i].defaultValue, fieldGlobalParamFloat(i)) << i;
            ++defaulted;
        }
    }
    // Guards the check above against passing emptily: if the sheet held nearly every row, hardly
    // any default would have been tested.
    EXPECT_GT(defaulted, 100) << "the demo sheet sets only a few";
}

// The conversions and the integer rounding at their edges; NaN keeps its value and reads 0.
TEST_F(FieldGlobalParamsTest, ConversionAndRoundingEdges) {
    // Each row is a name, a value and a kind. The two rows at 2.5 and -2.5 show the integer
    // rounding, which adds a half and then drops the fraction: 2.5 becomes 3.0 and reads 3, while
    // -2.5 becomes -2.0 and reads -2.
    const std::string rows =
        "row RegaHpPerSec 60.0 1\n"       // cos 60 degrees
        "row RegaQvtPerSec 0.001 6\n"     // 0.001 / 30 is below 0.0001
        "row PRegaQvtPerSec 2.5 0\n"
        "row PEndQvt -2.5 0\n"
        "row LQvtDashPerSec 1.0 0\n";
    const ds::Datasheet* sheet = addSheet("r_field_global", -1, rows);
    ASSERT_NE(sheet, nullptr);
    // The sheet writer refuses a value that is not a number: a damaged file's record is made
    // by hand in the loaded bytes.
    std::uint32_t size = 0;
    // The returned pointer leads into the sheet's own bytes, so writing through it alters what the
    // load will read. The size check makes sure the record holds both words.
    const std::uint8_t* record = sheet->body().findRow(FixedName::fromText("LQvtDashPerSec"), &size);
    ASSERT_NE(record, nullptr);
    ASSERT_GE(size, 8u);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Only the first four bytes, the value, are replaced; the kind after them stays 0, so the NaN
    // reaches the table unconverted. This must happen before the load, because reads by index
    // answer from the table.
    std::memcpy(const_cast<std::uint8_t*>(record), &nan, sizeof nan);
    loadFieldGlobalParams(sheet);
    EXPECT_NEAR(0.5f, fieldGlobalParamFloat(0), 1e-6f);
    EXPECT_NEAR(0.0001f, fieldGlobalParamFloat(1), 1e-9f);
    EXPECT_EQ(3, fieldGlobalParamInt(2));
    EXPECT_EQ(-2, fieldGlobalParamInt(3));
    // NaN is unequal even to itself, so an equality check could not pass here.
    EXPECT_TRUE(std::isnan(fieldGlobalParamFloat(4)));
    EXPECT_EQ(0, fieldGlobalParamInt(4));
    // There is no entry 135: it reads 0, never the value past the table.
    EXPECT_EQ(0.0f, fieldGlobalParamFloat(135));
    EXPECT_EQ(0, fieldGlobalParamInt(135));
}

// A sheet of four-byte records (a value, no kind): every record is shorter than its two words,
// so each parameter counts as missing and takes its default.
TEST_F(FieldGlobalParamsTest, RecordsShorterThanEightBytesCountAsMissing) {
    // The sheet is built from text with a single field instead of through the fixture's helper,
    // because the record has to lack the kind word.
    pack::KvqSheet text;
    std::string error;
    ASSERT_TRUE(pack::parseKvqText("sheet r_field_global\nfield fValue\nrow InnPrice 5.0\nrow RegaHpPerSec 7.0\n",
                                   &text, &error))
        << error;
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(pack::buildKvq(text, false, &bytes, &error)) << error;
    // The sheet gets a heap copy of the bytes, so it does not point into the local vector, which
    // ends with this test.
    auto* package = new std::uint8_t[bytes.size()];
    std::memcpy(package, bytes.data(), bytes.size());
    const ds::ResidentSchema* schema = ds::findResidentSchema("r_field_global");
    ASSERT_NE(schema, nullptr);
    ds::DatasheetManager* manager = ds::DatasheetManager::instance();
    ASSERT_EQ(0, manager->addSheet(FixedName::fromText("r_field_global"), FixedName{}, package,
                                   std::uint32_t(bytes.size()), schema->schema(), false));
    const ds::Datasheet* sheet = manager->findNoLock(FixedName::fromText("r_field_global"));
    ASSERT_NE(sheet, nullptr);
    std::uint32_t size = 0;
    ASSERT_NE(sheet->body().findRow(FixedName::fromText("InnPrice"), &size), nullptr);
    // Shows that the row is found and is merely short. Without this, the defaults expected below
    // could just as well come from a missing row.
    ASSERT_LT(size, 8u);
    loadFieldGlobalParams(sheet);
    // The sheet says 5 and 7 for these two; reading 2000 and 100 shows that the short records were
    // not used.
    EXPECT_EQ(2000, fieldGlobalParamInt(120));
    EXPECT_EQ(100.0f, fieldGlobalParamFloat(0));
}

// Every case has its own row and index, so all of them fit in one sheet and one load. Kind 6
// divides by 30 and then applies its lower limit: 60 gives 2, while 0 and -0.001 are both raised
// to 0.0001.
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

// 1e30 and -3e9 both lie outside the 32-bit integer range, whose lower end is -2147483648. The
// integer reads 0 rather than a clamped value, while the float keeps what was loaded.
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
    // Adding the sheet does not fill the table by itself; the manager's load call does. The 12
    // expected next is the sheet's value, as the default would read 10.
    addSheet("r_field_global", 74);
    FieldObjectManager::getInstance()->loadGlobalParams();
    EXPECT_EQ(12, fieldGlobalParamInt(65));
    FieldObjectManager::destroy();
    // Without this reset the 12 from the load above would still be in the table, and the next
    // check would pass even if creating the manager loaded nothing. The sheet is still registered,
    // so creation alone finds it.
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
    // The cases below assume a day that starts at 6, so a different hour in the sheet stops the
    // test here instead of producing misleading day mismatches.
    ASSERT_EQ(6, fieldGlobalParamInt(kIntDayStartHour));
    const struct {
        std::int32_t hour;
        std::uint32_t day;
    } cases[] = {{5, 2}, {6, 3}, {23, 3}};
    // All times are on day 3 at half past the hour. At 5:30 the clock still answers day 2, at 6:30
    // day 3. Only the day is shifted: the minute keeps counting from midnight, so 5:30 is 330 and
    // 23:30 is 1410.
    for (const auto& c : cases) {
        api::SetWorldTime(Gf::WorldTime::fromDayHourMinuteSecond(3, c.hour, 30, 0));
        const EncountClock clock = currentEncountClock();
        EXPECT_EQ(c.day, clock.day) << c.hour;
        EXPECT_EQ(std::uint32_t(c.hour * 60 + 30), clock.minute) << c.hour;
    }
    // The world time is set through the global field API, so it is put back to zero rather than
    // left at the last case's 23:30.
    api::SetWorldTime(Gf::WorldTime(0));
    // The navigation map's default scales come from the same table.
    EXPECT_NEAR(0.4f, fieldGlobalParamFloat(kFieldGlobalMapTextScale), 1e-6f);
    EXPECT_NEAR(0.25f, fieldGlobalParamFloat(kFieldGlobalMapIconScale), 1e-6f);
}

}  // namespace
}  // namespace vireo::field::test
