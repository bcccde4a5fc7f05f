// The wind coordinator: the wind set from sheets written by the sheet writer, level
// interpolation, field wind from boxes through the tree, emitters and overrides, and the
// full pool and tree that report and go on.
#include <app/common/ds/Datasheet.h>
#include <app/common/ds/DatasheetRegistry.h>
#include <app/common/scene/datasheet/WindCoordinator.h>
#include <gtest/gtest.h>
#include <plat/os/Process.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DebugOptions.h>
#include <util/lib_sys/ThreadUtil.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "KvqWriter.h"

namespace vireo::scene::test {
namespace {

using Varn::Kiva::Engine::Math::Vector;

// These tests run the wind coordinator from data to result: text sheets are built and registered,
// a wind set is loaded into levels, and wind is then asked for at points in space or per actor.
// Boxes are added, switched on and put into a tree before a field wind query can find them, so a
// change of switches needs a new buildTree(). Switched-on boxes, emitters and overrides draw on
// one shared pool of entries. Failures show both in return values and in the debug log, which the
// fixture captures.
void addSheet(const std::string& name, const std::string& text) {
    pack::KvqSheet sheet;
    std::string error;
    // A failed ASSERT leaves only this helper, not the calling test, which is why each message
    // carries the sheet's name.
    ASSERT_TRUE(pack::parseKvqText(text, &sheet, &error)) << name << ": " << error;
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(pack::buildKvq(sheet, false, &bytes, &error)) << name << ": " << error;
    // The schema is looked up by sheet name, so only names with a resident schema can be used
    // here.
    const ds::ResidentSchema* schema = ds::findResidentSchema(name.c_str());
    ASSERT_NE(schema, nullptr) << name;
    // The vector dies when this function returns, while the registered sheet is read later, so the
    // bytes move to a heap block that outlives it.
    auto* package = new std::uint8_t[bytes.size()];
    std::memcpy(package, bytes.data(), bytes.size());
    ASSERT_EQ(0, ds::DatasheetManager::instance()->addSheet(FixedName::fromText(name.c_str()), FixedName{}, package,
                                                            std::uint32_t(bytes.size()), schema->schema(), false));
}

class WindCoordinatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        ThreadUtil::initialize();
        initDebugLog();
        // The log switch is a shared option. Its old state is kept for TearDown(), and it is
        // turned on here because the tests check printed reports.
        logWasOn_ = (debugOptionWord(kDebugLogWord) & kDebugLogSwitch) != 0;
        setDebugOptionBits(kDebugLogWord, kDebugLogSwitch, true);
        capture_.Clear();
    }
    void TearDown() override {
        // Only tests that called loadSheets() have a manager to destroy.
        if (ds::DatasheetManager::instance()) ds::DatasheetManager::destroyInstance();
        setDebugOptionBits(kDebugLogWord, kDebugLogSwitch, logWasOn_);
    }
    // Registers one wind set of six row names and the wind rows behind them. Level l holds 1000 x
    // (l + 1) + v at value v, so each number tells where it came from: 2008 is level 1, value 8.
    // The third name, "gone", has no row.
    void loadSheets() {
        ds::DatasheetManager::createInstance();
        addSheet("r_windset",
                 "sheet r_windset\nfield sL0\nfield sL1\nfield sL2\nfield sL3\nfield sL4\nfield sL5\n"
                 "row wset \"lv0\" \"lv1\" \"gone\" \"lv3\" \"lv4\" \"lv5\"\n");
        std::string wind = "sheet r_wind\n";
        for (int v = 0; v < 9; ++v) wind += "field iW" + std::to_string(v) + "\n";
        for (int l : {0, 1, 3, 4, 5}) {
            wind += "row lv" + std::to_string(l);
            for (int v = 0; v < 9; ++v) wind += " " + std::to_string(1000 * (l + 1) + v);
            wind += "\n";
        }
        addSheet("r_wind", wind);
    }
    // Makes an unrotated cube that blows towards +x. The bounding radius of twice the half size
    // covers the corners, which lie about 1.73 half sizes from the centre.
    static WindObjData box(const char* name, float x, float z, std::int16_t level, float half = 10.0f) {
        WindObjData o;
        std::strncpy(o.name, name, 31);
        o.direction = Vector(1, 0, 0, 0);
        o.centre = Vector(x, 0, z, 1);
        o.halfExtents = Vector(half, half, half, 0);
        o.rows[0] = Vector(1, 0, 0, 0);
        o.rows[1] = Vector(0, 1, 0, 0);
        o.rows[2] = Vector(0, 0, 1, 0);
        o.level = level;
        o.boundingRadius = half * 2.0f;
        o.shape = 1;
        return o;
    }
    // Takes the text and empties the capture, so each check sees only what was printed since the
    // last one.
    std::string printed() {
        std::string t = capture_.Text();
        capture_.Clear();
        return t;
    }
    plat::os::testing::DebugOutputCapture capture_;
    bool logWasOn_ = false;
};

TEST_F(WindCoordinatorTest, TheWindSetLoadsItsLevelsAndMissingRowsStayZero) {
    loadSheets();
    WindCoordinator wind;
    ASSERT_TRUE(wind.loadWindSet("wset"));
    EXPECT_EQ(wind.level(0)[0], 1000);
    EXPECT_EQ(wind.level(1)[8], 2008);
    EXPECT_EQ(wind.level(2)[0], 0);  // "gone" is no row of r_wind
    EXPECT_EQ(wind.level(5)[3], 6003);
    // Level 6 exists but no sheet column fills it, so it stays zero; 7 is past the end and gives
    // null.
    EXPECT_EQ(wind.level(6)[0], 0);
    EXPECT_EQ(wind.level(7), nullptr);
    capture_.Clear();
    EXPECT_FALSE(wind.loadWindSet("nope"));
    EXPECT_NE(printed().find("風セットが無い！<nope>"), std::string::npos);
    // A failed load doesn't keep the previous set: level 0 held 1000 before and is zero now.
    EXPECT_EQ(wind.level(0)[0], 0);
}

TEST_F(WindCoordinatorTest, InterpolationBlendsTheNeighbouringLevels) {
    loadSheets();
    WindCoordinator wind;
    ASSERT_TRUE(wind.loadWindSet("wset"));
    struct Case {
        std::int32_t value, first;
    } cases[] = {{0, 1000}, {50, 500}, {100, 1000}, {150, 1500}, {200, 2000}, {600, 6000}, {900, 6000}};
    // The scale is shifted by one level: 100 gives level 0 and 200 gives level 1, so 150 lies
    // halfway at 1500. Below 100 the blend starts from zero, hence 500 for 50, yet 0 itself gives
    // level 0 in full. From 600 on, level 5 holds.
    for (const Case& c : cases) {
        std::int32_t out[WindCoordinator::kValues];
        wind.interpolateLevel(c.value, out);
        EXPECT_EQ(out[0], c.first) << c.value;
    }
    std::int32_t all[WindCoordinator::kValues];
    wind.interpolateLevel(150, all, true);
    // Halfway between 1008 and 2008.
    EXPECT_EQ(all[8], 1508);
}

TEST_F(WindCoordinatorTest, FieldWindBlendsTheNearestBoxes) {
    WindCoordinator wind;
    wind.addObject(box("w1", -1.0f, 0.0f, 1));
    // The square root puts this box at a squared distance of exactly 3 from the origin, which
    // gives the round weights used below.
    wind.addObject(box("w3", std::sqrt(3.0f), 0.0f, 3));
    wind.addObject(box("far", 500.0f, 0.0f, 5));
    ASSERT_TRUE(wind.switchOn("w1"));
    ASSERT_TRUE(wind.switchOn("w3"));
    ASSERT_TRUE(wind.switchOn("far"));
    capture_.Clear();
    // Switching on twice is refused and reported, so a box can't take two pool entries.
    EXPECT_FALSE(wind.switchOn("w1"));
    EXPECT_NE(printed().find("フィールド風数ON→ONされました<w1>"), std::string::npos);
    EXPECT_FALSE(wind.switchOn("missing"));
    EXPECT_NE(printed().find("フィールド風見つかりません<missing>"), std::string::npos);
    ASSERT_TRUE(wind.buildTree());
    std::int32_t target = -1;
    Vector direction;
    // Squared distances 1 and 3: int(1 x 0.75 + 3 x 0.25 + 0.1) x 100.
    EXPECT_EQ(wind.computeFieldWind(Vector(0, 0, 0, 1), &target, &direction), 2);
    // The nearer box gets the larger weight, 3 / (1 + 3). The sum 0.75 + 0.75 + 0.1 = 1.6 is cut
    // to 1 before the factor of 100, so the target is a whole level.
    EXPECT_EQ(target, 100);
    EXPECT_FLOAT_EQ(direction.x, 1.0f);
    EXPECT_EQ(wind.computeFieldWind(Vector(200, 0, 0, 1), &target, &direction), 0);
    wind.switchOff("w3");
    wind.switchOff("w3");  // silent
    EXPECT_EQ(wind.activeCount(), 2);
    // With the tree rebuilt after the switch-off, only "w1" is left in reach and its level 1
    // stands alone.
    ASSERT_TRUE(wind.buildTree());
    EXPECT_EQ(wind.computeFieldWind(Vector(0, 0, 0, 1), &target, &direction), 1);
    EXPECT_EQ(target, 100);
    wind.clearObjects();
    EXPECT_EQ(wind.activeCount(), 0);
    EXPECT_EQ(wind.objectCount(), 0);
}

TEST_F(WindCoordinatorTest, EqualDistancesGiveTheMeanLevelPlusATenth) {
    WindCoordinator wind;
    wind.addObject(box("a", -2.0f, 0.0f, 2));
    wind.addObject(box("b", 2.0f, 0.0f, 3));
    ASSERT_TRUE(wind.switchOn("a"));
    ASSERT_TRUE(wind.switchOn("b"));
    ASSERT_TRUE(wind.buildTree());
    std::int32_t target = -1;
    Vector direction;
    EXPECT_EQ(wind.computeFieldWind(Vector(0, 0, 0, 1), &target, &direction), 2);
    EXPECT_EQ(target, 200);  // int(2.5 + 0.1) x 100
}

TEST_F(WindCoordinatorTest, EmittersPickTheStrongestAndAFullPoolAnswersMinusOne) {
    loadSheets();
    WindCoordinator wind;
    ASSERT_TRUE(wind.loadWindSet("wset"));
    // Owner -1 makes the emitter count for every actor, while the one below belongs to actor 7
    // alone.
    const std::int32_t radial = wind.addRadialEmitter(-1, Vector(0, 0, 0, 1), 1, 10.0f);
    const std::int32_t mine = wind.addDirectionalEmitter(7, Vector(5, 0, 0, 1), Vector(0, 0, 1, 0), 4, 10.0f);
    ASSERT_GE(radial, 0);
    ASSERT_GE(mine, 0);
    Vector direction;
    std::int32_t values[WindCoordinator::kValues];
    float weight = 0.0f;
    // The weight falls with the squared distance: 1 - 9/100 = 0.91 for the radial emitter 3 away,
    // and 1 - 4/100 = 0.96 for the directional one 2 away. The values come from the winner
    // unscaled, and the weight is handed out beside them.
    ASSERT_TRUE(wind.applyEmitters(7, Vector(3, 0, 0, 1), &direction, values, &weight));
    EXPECT_FLOAT_EQ(direction.z, 1.0f);  // level 4 at 0.96 beats level 1 at 0.91
    EXPECT_EQ(values[0], 5000);
    EXPECT_NEAR(weight, 0.96f, 1e-5);
    ASSERT_TRUE(wind.applyEmitters(8, Vector(3, 0, 0, 1), &direction, values, &weight));  // not 8's emitter
    // A radial emitter blows away from its centre, so a point on the +x side gets +x.
    EXPECT_FLOAT_EQ(direction.x, 1.0f);
    EXPECT_TRUE(wind.setEmitterLevel(radial, 9));  // above 6: inert
    EXPECT_FALSE(wind.applyEmitters(8, Vector(3, 0, 0, 1), &direction, values, &weight));
    ASSERT_TRUE(wind.removeEmitter(mine));
    EXPECT_FALSE(wind.removeEmitter(mine));  // stale handle
    EXPECT_FALSE(wind.setEmitterRadius(mine, 1.0f));
    std::vector<std::int32_t> handles;
    // One less than the pool size, because the radial emitter from above still holds an entry even
    // though its level makes it inert.
    for (int i = 0; i < WindCoordinator::kPoolEntries - 1; ++i)
        handles.push_back(wind.addRadialEmitter(-1, Vector(0, 0, 0, 1), 1, 1.0f));
    for (std::int32_t h : handles) ASSERT_GE(h, 0);
    capture_.Clear();
    EXPECT_EQ(wind.addRadialEmitter(-1, Vector(0, 0, 0, 1), 1, 1.0f), -1);
    EXPECT_NE(printed().find("[Wind] the entry pool is full"), std::string::npos);
    // Overrides and switched-on boxes compete for the same entries, so both fail while emitters
    // fill the pool. Adding a box takes no entry; switching it on does.
    EXPECT_FALSE(wind.setOverride(3, Vector(1, 0, 0, 0), 2, true, 0.0f));
    wind.addObject(box("x", 0.0f, 0.0f, 1));
    EXPECT_FALSE(wind.switchOn("x"));
    ASSERT_TRUE(wind.removeEmitter(handles.back()));
    EXPECT_TRUE(wind.switchOn("x"));
}

TEST_F(WindCoordinatorTest, OverridesReplaceEachOtherAndTransitionFromTheLastLevel) {
    WindCoordinator wind;
    EXPECT_EQ(wind.getActorOverrideLevel(4), 0);
    ASSERT_TRUE(wind.setOverride(4, Vector(1, 0, 0, 0), 1, true, 0.0f));
    // An override reads as 100 x (level + 1), so level 1 gives 200.
    EXPECT_EQ(wind.getActorOverrideLevel(4), 200);
    ASSERT_TRUE(wind.setOverride(4, Vector(1, 0, 0, 0), 3, true, 2.0f));  // from level 1
    // The new override starts at the level of the one it replaces. After 1 of 2 time units it is
    // halfway from 200 to 400, and a step past the end stops at 400.
    EXPECT_EQ(wind.getActorOverrideLevel(4), 200);
    wind.advanceOverride(4, 1.0f);
    EXPECT_EQ(wind.getActorOverrideLevel(4), 300);
    wind.advanceOverride(4, 5.0f);
    EXPECT_EQ(wind.getActorOverrideLevel(4), 400);
    ASSERT_TRUE(wind.setOverride(4, Vector(1, 0, 0, 0), 6, true, 0.0f));
    // Level 6 reads as 0, the same answer as no override at all.
    EXPECT_EQ(wind.getActorOverrideLevel(4), 0);
    wind.removeOverrides(4);
    EXPECT_EQ(wind.getActorOverrideLevel(4), 0);
}

TEST_F(WindCoordinatorTest, AnOverflowingTreeReportsAndKeepsWhatFits) {
    WindCoordinator wind;
    // Objects 4,000 apart never share a cluster: 256 leaves and four passes of clusters.
    for (int i = 0; i < WindCoordinator::kPoolEntries; ++i) {
        const std::string name = "o" + std::to_string(i);
        wind.addObject(box(name.c_str(), 4000.0f * float(i), 0.0f, 2));
        ASSERT_TRUE(wind.switchOn(name.c_str()));
    }
    capture_.Clear();
    // The overflow is reported through false and the log, but what was built stays usable: the
    // query below still finds box "o0" at the origin.
    EXPECT_FALSE(wind.buildTree());
    EXPECT_NE(printed().find("WindAABBTree overflow!!"), std::string::npos);
    std::int32_t target = -1;
    Vector direction;
    EXPECT_EQ(wind.computeFieldWind(Vector(0, 0, 0, 1), &target, &direction), 1);
    EXPECT_EQ(target, 200);
}

}  // namespace
}  // namespace vireo::scene::test
