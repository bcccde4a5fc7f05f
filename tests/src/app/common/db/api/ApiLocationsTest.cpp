// Locations and stored names of the flat API: a location row begun and ended with its place
// names, kind, position and save kind; unknown names, the posting check of unknown event
// names at the origin; the place-name defaults and overrides and the further stored names.
#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/battle/DatabaseFieldBattle.h>
#include <app/common/db/menu/DatabaseMenu.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "../DbSheetFixture.h"

namespace vireo::db::test {
namespace {

// Kept at namespace scope because the playerState callback captures nothing and reads the position
// from here. A test sets it before calling beginLocation.
Vector gPlayer{0.0f, 0.0f, 0.0f, 1.0f};

// Fixture with the party manager, the menu data, a two-row location sheet and a fake player
// position. The field services and the selected history name live outside the managers, so
// TearDown has to reset them separately.
class ApiLocationsTest : public DbSheetTest {
protected:
    void SetUp() override {
        DbSheetTest::SetUp();
        DatabasePartyManager::createInstance();
        DatabaseMenu::createInstance();
        // "town" fills every column the tests read, while "cave" has only its first text and so
        // shows what missing cells fall back to.
        addSheet("r_loc_name", {{"town", {{"sLocationSimpleName", "$town_a"},
                                          {"sLocationDetailName", "$town_b"},
                                          {"fX", "12.5"},
                                          {"fY", "-3"},
                                          {"u8AreaAttr", "4"}}},
                                {"cave", {{"sLocationSimpleName", "$cave_a"}}}});
        FieldBattleServices services;
        // Only the translation row of the first matrix is written; the other two outputs are left
        // alone.
        services.playerState = [](Matrix44* m, Matrix44*, float*) { m->row[3] = gPlayer; };
        setFieldBattleServices(services);
        gPlayer = Vector{0.0f, 0.0f, 0.0f, 1.0f};
    }
    void TearDown() override {
        setFieldBattleServices(FieldBattleServices{});
        // Destroying the party manager does not clear this name, so without the reset the next
        // test would start with the "gamma" stored below.
        setSelectedHistoryName(&empty_);
        DatabaseMenu::destroyInstance();
        DatabasePartyManager::destroyInstance();
        DbSheetTest::TearDown();
    }
    FixedName empty_{};
};

TEST_F(ApiLocationsTest, ALocationRowSetsPlaceNamesKindPositionAndSaveKindUntilItEnds) {
    FixedName town = name("town"), cave = name("cave"), out{};
    FixedName field = name("$field"), sub = name("$sub");
    // The defaults are set before the location begins, so the checks can show the row's values
    // covering them and the defaults coming back afterwards.
    setAreaNameDefaultA(&field);
    setAreaNameDefaultB(&sub);
    setDefaultSaveKind(2);
    beginLocation(&town);
    EXPECT_TRUE(isLocationActive());
    EXPECT_EQ(4, getLocationKind());
    // While the location is active its kind replaces the default save kind: 4 instead of 2, and 2
    // again once it ends.
    EXPECT_EQ(4, getSaveKindBase());
    EXPECT_STREQ("$town_a", getAreaNameA(&out)->chars);
    EXPECT_STREQ("$town_b", getAreaNameB(&out)->chars);
    float position[4];
    getLocationPosition(position);
    // The sheet holds a flat position: fX goes to x and fY to z, while y is 0 and w is 1. The
    // town's 12.5 and -3 become 12.5, 0, -3, 1.
    EXPECT_FLOAT_EQ(12.5f, position[0]);
    EXPECT_FLOAT_EQ(0.0f, position[1]);
    EXPECT_FLOAT_EQ(-3.0f, position[2]);
    EXPECT_FLOAT_EQ(1.0f, position[3]);
    // Ending another location changes nothing.
    endLocation(&cave);
    EXPECT_TRUE(isLocationActive());
    endLocation(&town);
    EXPECT_FALSE(isLocationActive());
    EXPECT_EQ(0, getLocationKind());
    EXPECT_EQ(2, getSaveKindBase());
    EXPECT_STREQ("$field", getAreaNameA(&out)->chars);
    EXPECT_STREQ("$sub", getAreaNameB(&out)->chars);
    // A row with an empty second text leaves place name B to its default.
    beginLocation(&cave);
    EXPECT_STREQ("$cave_a", getAreaNameA(&out)->chars);
    EXPECT_STREQ("$sub", getAreaNameB(&out)->chars);
    FixedName over = name("$over");
    // The override is set while "cave" is active, which fixes the order for name A: override
    // first, then the location's text, then the default.
    setAreaNameOverrideA(&over);
    EXPECT_STREQ("$over", getAreaNameA(&out)->chars);
}

TEST_F(ApiLocationsTest, UnknownEventNamesAtTheOriginAreReported) {
    struct Case {
        const char* name;
        Vector player;
        bool postingOff;
        bool reported;
    } cases[] = {
        {"ev_s01_001", {0.1f, 0.1f, 0.1f, 1.0f}, false, true},
        {"ev_s01_001", {0.2f, 0.2f, 0.2f, 1.0f}, false, false},
        {"ev_comn_015", {0.0f, 0.0f, 0.0f, 1.0f}, false, false},
        {"ev_s01_001", {0.0f, 0.0f, 0.0f, 1.0f}, true, false},
        {"place_x", {0.0f, 0.0f, 0.0f, 1.0f}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gPlayer = c.player;
        // Writes the whole word for each case, so bit 11, which turns posting off, does not carry
        // over into the next one.
        DatabaseMenu::instance()->data().wordsB[9] = c.postingOff ? 1u << 11 : 0u;
        FixedName n = name(c.name);
        captureReports();
        beginLocation(&n);
        const std::string text = reports();
        EXPECT_EQ(c.reported, text.find(std::string("投稿座標が原点です<") + c.name + ">") != std::string::npos) << text;
        EXPECT_FALSE(isLocationActive());
    }
    // Without a field there is no player to ask.
    setFieldBattleServices(FieldBattleServices{});
    FixedName n = name("ev_s01_001");
    captureReports();
    beginLocation(&n);
    EXPECT_EQ(std::string::npos, reports().find("投稿座標"));
}

TEST_F(ApiLocationsTest, StoredNamesKeepTheirOwnSlots) {
    FixedName a = name("alpha"), b = name("beta"), c = name("gamma"), d = name("delta"), out{}, out2{};
    setStoredNameD(&a);
    setStoredNameE(&b);
    setCharaSetName(&c);
    setStoredNameC(&d);
    // Shares its value with slot C but differs from the character set name, so reading "gamma"
    // back shows that the zone's name has a slot of its own.
    setZoneCharaSetName(&d);
    EXPECT_STREQ("alpha", getStoredNameD(&out)->chars);
    EXPECT_STREQ("beta", getStoredNameE(&out)->chars);
    EXPECT_STREQ("gamma", getCharaSetName(&out)->chars);
    captureReports();
    setLastSelectedHistoryId(&a);
    setLastSelectedChaosHistoryId(&b);
    const std::string text = reports();
    EXPECT_NE(std::string::npos, text.find("[DatabasePartyManager::setLastSelectedHistoryId] alpha\n"));
    EXPECT_NE(std::string::npos, text.find("[DatabasePartyManager::setLastSelectedChaosHistoryId] beta\n"));
    EXPECT_STREQ("alpha", getLastSelectedHistoryId(&out)->chars);
    EXPECT_STREQ("beta", getLastSelectedChaosHistoryId(&out)->chars);
    setHistoryName1(c);
    setHistoryName2(d);
    EXPECT_STREQ("gamma", getHistoryName1().chars);
    EXPECT_STREQ("delta", getHistoryName2().chars);
    setHistoryNamePair(&b, &a);
    getHistoryNamePair(&out, &out2);
    EXPECT_STREQ("beta", out.chars);
    EXPECT_STREQ("alpha", out2.chars);
    // The copy of a full sixteen-byte name keeps fifteen characters and a terminator.
    FixedName full{};
    // Fills all sixteen bytes and leaves no terminator, so the stored name is compared with
    // memcmp; a string compare would read past the end.
    std::memcpy(full.chars, "0123456789abcdef", 16);
    DatabasePartyManager::instance()->setCurrentHistoryName(full);
    EXPECT_EQ(0, std::memcmp(full.chars, getCurrentHistoryName(&out)->chars, 16));
    EXPECT_STREQ("0123456789abcde", getCurrentHistoryNameCopy(&out)->chars);
    // The selected history name outlives the party manager.
    setSelectedHistoryName(&c);
    // From here the getters run without a manager and must answer empty names, even though out
    // still holds text from earlier calls.
    DatabasePartyManager::destroyInstance();
    EXPECT_STREQ("gamma", getSelectedHistoryName(&out)->chars);
    EXPECT_STREQ("", getStoredNameD(&out)->chars);
    EXPECT_STREQ("", getHistoryName1().chars);
    EXPECT_STREQ("", getAreaNameA(&out)->chars);
    EXPECT_FALSE(isLocationActive());
    FixedName town = name("town");
    // The row for "town" exists, but without the party manager there is nowhere to keep an active
    // location, so the kind stays 0.
    beginLocation(&town);
    EXPECT_EQ(0, getLocationKind());
}

}  // namespace
}  // namespace vireo::db::test
