// The party record's zone part: the current zone lands in script word 3 of the party record,
// names are kept to 16 bytes, and a zone
// change's stored position replaces the last one whole.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/menu/DatabaseConfig.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/db/party/DatabaseZoneRecord.h>
#include <plat/os/Process.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DebugOptions.h>

namespace {

namespace db = vireo::db;

// The zone record is reached through free functions and outlives a single test, so it is reset
// both before and after each one. The debug log switch is also shared: its old state is
// remembered, the log is turned on, and the state is put back at the end.
class ZoneRecord : public ::testing::Test {
protected:
    void SetUp() override {
        vireo::initDebugLog();
        logWasOn_ = (vireo::debugOptionWord(vireo::kDebugLogWord) & vireo::kDebugLogSwitch) != 0;
        vireo::setDebugOptionBits(vireo::kDebugLogWord, vireo::kDebugLogSwitch, true);
        db::resetZoneRecord();
    }
    void TearDown() override {
        db::DatabasePartyManager::destroyInstance();
        db::resetZoneRecord();
        vireo::setDebugOptionBits(vireo::kDebugLogWord, vireo::kDebugLogSwitch, logWasOn_);
    }
    bool logWasOn_ = false;
};

TEST_F(ZoneRecord, CurrentZoneIsScriptWordThreeOfThePartyRecord) {
    ASSERT_EQ(nullptr, db::DatabasePartyManager::instance());
    // Without a party manager the id is dropped, and reading gives -1 instead of the 100 just set.
    db::setCurrentZoneId(100);  // nowhere to keep it yet
    EXPECT_EQ(-1, db::getCurrentZoneId());
    db::DatabasePartyManager::createInstance();
    db::setCurrentZoneId(110);
    EXPECT_EQ(110, db::getCurrentZoneId());
    // Reads the same value by the other way, which shows that the zone id has no storage of its
    // own beside the script word.
    EXPECT_EQ(110, db::DatabasePartyManager::instance()->getScriptWord(3));
}

TEST_F(ZoneRecord, FlagsNamesAndTheStoredZoneChange) {
    db::setGameStarted(true);
    db::setRetry(true);
    db::setQuickSaveMarker(true);
    db::setRetryCount(3);
    db::setPartyRecordLoaded(true);
    db::PartyRecordFlags flags = db::getPartyRecordFlags();
    EXPECT_TRUE(flags.gameStarted && flags.retry && flags.quickSaveMarker && flags.loaded);
    EXPECT_EQ(3, flags.retryCount);
    db::clearQuickSaveMarker();
    db::clearRetryCount();
    // The flags are a copy taken at the time of the call, so they must be fetched again to see the
    // two clears. gameStarted stays set, as each clear touches only its own field.
    flags = db::getPartyRecordFlags();
    EXPECT_FALSE(flags.quickSaveMarker);
    EXPECT_EQ(0, flags.retryCount);
    EXPECT_TRUE(flags.gameStarted);

    db::setPartyPositionName(FixedName::fromText("h_wd_NA0000_a"));
    EXPECT_STREQ("h_wd_NA0000_a", db::getPartyPositionName().c_str());
    db::setZoneBgmName(0, FixedName::fromText("bgm_day"));
    db::setZoneBgmName(1, FixedName::fromText("bgm_night"));
    // Only indexes 0 and 1 hold a name. Storing to 2 is ignored, and reading it gives an empty
    // name.
    db::setZoneBgmName(2, FixedName::fromText("bgm_none"));
    EXPECT_STREQ("bgm_night", db::getZoneBgmName(1).c_str());
    EXPECT_TRUE(db::getZoneBgmName(2).isEmpty());
    db::clearZoneBgmNames();
    EXPECT_TRUE(db::getZoneBgmName(0).isEmpty());
    EXPECT_TRUE(db::getZoneBgmName(1).isEmpty());

    // A name of 20 characters keeps its first 16; a null name stores an empty one.
    const std::int32_t position[4] = {1, 2, 3, 4};
    const std::int32_t rotation[4] = {5, 6, 7, 8};
    db::storeZoneChange(position, rotation, "abcdefghijklmnopqrst", nullptr);
    db::ZoneChangeRecord change = db::getZoneChangeRecord();
    EXPECT_EQ(0, std::memcmp(change.position, position, sizeof position));
    EXPECT_EQ(0, std::memcmp(change.rotation, rotation, sizeof rotation));
    // Compares exactly 16 bytes: the kept part ends with p, and the letters q to t are cut off.
    EXPECT_EQ(0, std::memcmp(change.names[0].chars, "abcdefghijklmnop", 16));
    EXPECT_TRUE(change.names[1].isEmpty());
    const std::int32_t zero[4] = {};
    // The second change has zeros and short names, so anything left of the first would show, such
    // as the 4 in position[3].
    db::storeZoneChange(zero, zero, "x", "y");
    change = db::getZoneChangeRecord();
    EXPECT_EQ(0, change.position[3]);
    EXPECT_STREQ("x", change.names[0].c_str());
    EXPECT_EQ(0, change.names[0].chars[1]);  // the longer old name is gone whole

    db::setSaveKind(2);
    EXPECT_EQ(2, db::getSaveKind());
    // gameStarted has been true since the top of the test, so the reset has both a save kind and a
    // flag to clear.
    db::resetZoneRecord();
    EXPECT_EQ(0, db::getSaveKind());
    EXPECT_FALSE(db::getPartyRecordFlags().gameStarted);
}

}  // namespace
