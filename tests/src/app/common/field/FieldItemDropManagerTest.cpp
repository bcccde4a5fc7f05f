// Item drops with a seeded random source and a scene, loader, path-search, physics and
// population double: block drops by weight, the five searches and what a refused one leaves,
// weights of zero, the 1 m rule, death-zone counts, the two-ray rare drop, the death-zone
// interval and its suspend section.
#include <Kiva/Engine/Kinet/RigidDynamics/RigidBody.h>
#include <Kiva/Engine/Kinet/RigidDynamics/Shape.h>
#include <Kiva/Engine/Kinet/RigidDynamics/World.h>
#include <app/common/debug_draw/LoadViewerItemDrop.h>
#include <app/common/ds/Datasheet.h>
#include <app/common/ds/DatasheetRegistry.h>
#include <app/common/ds/DatasheetSchemas.h>
#include <app/common/field/FieldItemDropManager.h>
#include <app/common/field/ai/MissionNpcManager.h>
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/api/SceneApi.h>
#include <app/common/scene/datasheet/SceneDataSheet2.h>
#include <gtest/gtest.h>
#include <util/lib_gf/ProgramRandom.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/ScreenMessages.h>

#include <cmath>
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "../scene/SceneFixture.h"
#include "KvqWriter.h"
#include "MissionNpcWorldDouble.h"

namespace vireo::field::test {
namespace {

// Counts the message rows that contain the text, not its occurrences. Rows stay until they are
// cleared, so a test that checks case by case has to clear them in between.
std::int32_t reportsContaining(const char* text) {
    std::int32_t n = 0;
    ScreenMessage m;
    for (std::int32_t row = 0; row < screenMessageRowCount(); ++row)
        if (getScreenMessage(row, &m) && std::strstr(m.text, text) != nullptr) ++n;
    return n;
}

// Answers the drop manager from plain fields that a test fills in, and keeps the placed drops and
// started searches for checking. The structs derived from it hand single calls back to the
// interface's own implementation, so one real part can be tested while the rest stays scripted.
struct DropWorld : IFieldItemDropServices {
    // Taken in the order in which the manager rolls: first the count, then for each drop its kind
    // and, for kind 0, its marker. A list in another order would steer the wrong choice.
    std::deque<std::uint32_t> draws;  // the random source, then 0
    // Words 1 to 6 are three pairs of drop count and weight. Words 7 and 8 are the item and weight
    // of kind 0, and words 9 to 12 the centre, range, item and weight of kind 1. The weights of
    // kinds 2 and 3 are words 16 and 20.
    std::vector<std::uint32_t> row = std::vector<std::uint32_t>(21, 0);
    std::vector<std::string> texts;  // text word i: texts[i]
    std::int32_t markers = 3;
    std::map<std::string, std::vector<float>> positions;
    std::int32_t zoneCount = 0;
    std::vector<std::string> started;
    std::map<std::string, std::vector<float>> found;  // search -> point (absent: running)
    std::vector<std::string> failed;
    std::vector<ItemDropRecord> drops;
    // -100 lies below the end of the rays cast here, so a mask hits nothing until a test raises
    // its ground.
    float ground2 = -100.0f, ground2048 = -100.0f;  // heights hit by each mask

    std::uint32_t random() override {
        if (draws.empty()) return 0;
        const std::uint32_t v = draws.front();
        draws.pop_front();
        return v;
    }
    const std::uint8_t* dropRow(const FixedName&, std::uint32_t* size) override {
        *size = std::uint32_t(row.size() * 4);
        // The same row serves whatever block is asked for. The pointer is into the vector, so it
        // holds only while the row is not resized.
        return reinterpret_cast<const std::uint8_t*>(row.data());
    }
    const char* dropText(std::uint32_t word) override { return word < texts.size() ? texts[word].c_str() : ""; }
    std::int32_t blockMarkers(const FixedName&, float out[kMaxMarkers][4]) override {
        for (std::int32_t i = 0; i < markers; ++i) {
            // Marker i stands at x = i, so the x of a placed drop tells which marker was drawn.
            out[i][0] = float(i);
            out[i][1] = out[i][2] = 0.0f;
            out[i][3] = 1.0f;
        }
        return markers;
    }
    bool namedPosition(const FixedName& name, float out[3]) override {
        auto it = positions.find(name.c_str());
        if (it == positions.end()) return false;
        for (int i = 0; i < 3; ++i) out[i] = it->second[std::size_t(i)];
        return true;
    }
    std::int32_t deathZoneCount(const FixedName&) override { return zoneCount; }
    bool deathZone(const FixedName& zone, float centre[3], float* radius) override {
        // Only "dz_01" exists, with its centre at (10, 0, 0) and a radius of 20. Other names test
        // a missing zone.
        if (std::string(zone.c_str()) != "dz_01") return false;
        centre[0] = 10.0f;
        centre[1] = centre[2] = 0.0f;
        *radius = 20.0f;
        return true;
    }
    void startPathSearch(const FixedName& search, const float*, float, const float*) override {
        started.push_back(search.c_str());
    }
    std::int32_t queryPathSearch(const FixedName& search, float point[4]) override {
        // Failure is looked up before success, and a search in neither list keeps running. A test
        // can therefore leave searches open just by not naming them.
        for (const std::string& f : failed)
            if (f == search.c_str()) return kFailed;
        auto it = found.find(search.c_str());
        if (it == found.end()) return kRunning;
        for (int i = 0; i < 3; ++i) point[i] = it->second[std::size_t(i)];
        return kFound;
    }
    // Treats the ray as straight down: only heights are compared, and the hit keeps the x and z of
    // the start. Mask 2 reads one ground and any other mask the second, so combined masks are not
    // modelled here.
    bool raycast(const float from[3], const float to[3], std::uint32_t mask, float hit[3]) override {
        const float ground = mask == 2 ? ground2 : ground2048;
        if (ground > from[1] || ground < to[1]) return false;
        hit[0] = from[0];
        hit[1] = ground;
        hit[2] = from[2];
        return true;
    }
    bool dropPositionFree(const float point[4]) override {
        for (const ItemDropRecord& d : drops) {
            const float dx = d.position[0] - point[0], dy = d.position[1] - point[1], dz = d.position[2] - point[2];
            // Squared distances are compared, so no root is needed, and exactly 1 m still counts
            // as taken. Marker drops do not go by this rule: five of them are placed on three
            // markers in the scene test below.
            if (dx * dx + dy * dy + dz * dz <= 1.0f) return false;
        }
        return true;
    }
    bool queueDrop(const ItemDropRecord& record) override {
        drops.push_back(record);
        return true;
    }
    // Drop counts and weights, then kind weights (0 to 3).
    void setCounts(std::vector<std::uint32_t> counts, std::vector<std::uint32_t> weights) {
        // Counts go to words 1, 3 and 5, weights to words 2, 4 and 6. Both lists need three
        // entries.
        for (std::size_t i = 0; i < 3; ++i) {
            row[1 + 2 * i] = counts[i];
            row[2 + 2 * i] = weights[i];
        }
    }
    void setKinds(std::vector<std::uint32_t> weights) {
        // Kind 0 has its weight in word 8 because it needs no centre or range. The others follow
        // four words apart, at 12, 16 and 20.
        row[8] = weights[0];
        for (std::size_t k = 1; k < 4; ++k) row[8 + 4 * k] = weights[k];
    }
};

class FieldItemDropManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        initDebugLog();
        testing::clearScreenMessages();
        // The world clock and the message rows are shared by the whole process, so they are reset
        // on both sides of a test.
        FieldWorldTimerManager::instance().reset();
        // Texts: 1 the kind-0 item, 2 a centre, 3 a kind-1 item.
        world.texts = {"", "itm_herb", "pos_well", "itm_ore", "pos_gone"};
        // Text words hold an index into the texts above: word 7 leads to "itm_herb", word 9 to
        // "pos_well" and word 11 to "itm_ore".
        world.row[7] = 1;
        world.row[9] = 2;
        float range = 6.0f;
        // The row consists of 32-bit integers, so the bits of 6.0f are copied in. An assignment
        // would store the integer 6, which reads as a tiny float.
        std::memcpy(&world.row[10], &range, 4);
        world.row[11] = 3;
        // Only "pos_well" gets a position. "pos_gone" has a text but no place, which the
        // missing-centre test uses.
        world.positions["pos_well"] = {1.0f, 2.0f, 3.0f};
    }
    void TearDown() override {
        FieldWorldTimerManager::instance().reset();
        testing::clearScreenMessages();
    }
    static const FixedName block() { return FixedName::fromText("b_loc001_m004"); }
    DropWorld world;
};

// The drop table as the game has it: the row of "r_item_drop" named by the block, its text words
// read from the sheet (written by the sheet writer).
struct SheetWorld : DropWorld {
    const std::uint8_t* dropRow(const FixedName& b, std::uint32_t* size) override {
        // The qualified name calls the interface's own lookup, bypassing the scripted row of the
        // double.
        return IFieldItemDropServices::dropRow(b, size);
    }
    const char* dropText(std::uint32_t word) override { return IFieldItemDropServices::dropText(word); }
};

TEST_F(FieldItemDropManagerTest, TheDropTableIsTheItemDropSheetsRowNamedByTheBlock) {
    ds::DatasheetManager::createInstance();
    std::string text = "sheet r_item_drop\n";
    // The first letter of a field's name gives its type: words 7 and 9 are text, word 10 is a
    // float and the rest are integers. The keyed lines below use these prefixed names.
    for (int w = 0; w < 21; ++w)
        text += std::string("field ") + (w == 7 || w == 9 ? "s" : w == 10 ? "f" : "i") + "Word" + std::to_string(w) + "\n";
    // Two drops for certain; kind 0 (a marker) and kind 1 (a search around "pos_well") by weight.
    text += "keyed b_loc001_m004 iWord1=2 iWord2=1 sWord7=itm_herb iWord8=1 sWord9=pos_well fWord10=6.5 iWord12=1\n";
    // This row has a certain count of 2 but no kind weights, so a drop is rolled and no kind can
    // be chosen for it.
    text += "keyed b_empty iWord1=2 iWord2=1\n";
    pack::KvqSheet sheet;
    std::string error;
    ASSERT_TRUE(pack::parseKvqText(text, &sheet, &error)) << error;
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(pack::buildKvq(sheet, false, &bytes, &error)) << error;
    const ds::ResidentSchema* schema = ds::findResidentSchema("r_item_drop");
    ASSERT_NE(schema, nullptr);
    auto* package = new std::uint8_t[bytes.size()];
    std::memcpy(package, bytes.data(), bytes.size());
    ASSERT_EQ(0, ds::DatasheetManager::instance()->addSheet(FixedName::fromText("r_item_drop"), FixedName{}, package,
                                                            std::uint32_t(bytes.size()), schema->schema(), false));
    SheetWorld sheetWorld;
    sheetWorld.positions["pos_well"] = {1.0f, 2.0f, 3.0f};
    // The two kind weights are 1 and 1, so draw 0 falls on kind 0 and draw 1 on kind 1. A kind 1
    // drop draws no marker, which is why the list ends there.
    sheetWorld.draws = {0, 0, 0, 1};  // the count, kind 0 and its marker, kind 1
    FieldItemDropManager drops(&sheetWorld);
    drops.dropAtBlock(block());
    ASSERT_EQ(sheetWorld.drops.size(), 1u);
    EXPECT_STREQ(sheetWorld.drops[0].item.c_str(), "itm_herb");
    EXPECT_STREQ(sheetWorld.drops[0].spec.c_str(), "tst_tre002");
    // The second drop is not placed yet: it waits as a search with the range and centre read from
    // the sheet.
    ASSERT_EQ(drops.runningCount(), 1);
    EXPECT_EQ(drops.running(0).range, 6.5f);
    EXPECT_EQ(drops.running(0).centre[0], 1.0f);
    EXPECT_EQ(drops.running(0).centre[2], 3.0f);
    // Frees the open search, so that the count of 0 checked below speaks for the two blocks alone.
    drops.resetSearches();
    // A block without a row, and one whose row has no kind weights, drop nothing.
    sheetWorld.drops.clear();
    drops.dropAtBlock(FixedName::fromText("b_none"));
    drops.dropAtBlock(FixedName::fromText("b_empty"));
    EXPECT_TRUE(sheetWorld.drops.empty());
    EXPECT_EQ(drops.runningCount(), 0);
    // Without the sheet nothing is found and nothing is read.
    ds::DatasheetManager::destroyInstance();
    drops.dropAtBlock(block());
    EXPECT_TRUE(sheetWorld.drops.empty());
    EXPECT_STREQ(sheetWorld.dropText(7), "");
}

// The scene's flag 17 holds every block drop and search back; the default random source is the
// program's, so a seed repeats the same roll.
struct SceneFlagWorld : DropWorld {
    // Both calls go to the interface's own implementation, while the table, the markers and the
    // queue stay scripted.
    bool sceneFlag17() override { return IFieldItemDropServices::sceneFlag17(); }
    std::uint32_t random() override { return IFieldItemDropServices::random(); }
};

class FieldItemDropSceneTest : public scene::test::SceneTest {};

TEST_F(FieldItemDropSceneTest, SceneFlag17HoldsTheDropsAndTheProgramsRandomSourceRolls) {
    SceneFlagWorld world;
    world.texts = {"", "itm_herb"};
    world.row[7] = 1;
    // One certain count of 5 and kind 0 alone give five marker drops, so the rolls differ only in
    // the markers drawn.
    world.setCounts({5, 0, 0}, {1, 0, 0});
    world.setKinds({1, 0, 0, 0});
    FieldItemDropManager drops(&world);
    scene::api::SetSceneFlagBit(17, 1);
    // Setting a scene flag is a queued command. It shows only after the command lists have run,
    // and the same goes for clearing it below.
    scene_->runMainCommandLists();
    ASSERT_TRUE(scene::api::TestSceneFlag(17));
    drops.dropAtBlock(FixedName::fromText("b_loc001_m004"));
    EXPECT_TRUE(world.drops.empty());
    scene::api::SetSceneFlagBit(17, 0);
    scene_->runMainCommandLists();
    // Returns the x of the drops, which identifies their markers, and empties the list so that the
    // next roll is compared on its own.
    const auto positions = [&] {
        std::vector<float> x;
        for (const ItemDropRecord& d : world.drops) x.push_back(d.position[0]);
        world.drops.clear();
        return x;
    };
    Gf::randomSeed(1234);
    drops.dropAtBlock(FixedName::fromText("b_loc001_m004"));
    const std::vector<float> first = positions();
    ASSERT_EQ(first.size(), 5u);
    // Without seeding again the second roll would continue the sequence instead of repeating it.
    Gf::randomSeed(1234);
    drops.dropAtBlock(FixedName::fromText("b_loc001_m004"));
    EXPECT_EQ(positions(), first);
}

TEST_F(FieldItemDropManagerTest, BlockDropsFollowTheirWeightsAndAtMostFivePlace) {
    struct Case {
        const char* what;
        std::vector<std::uint32_t> counts, weights, kinds;
        std::deque<std::uint32_t> draws;
        std::size_t placed;
    };
    // In the first case the count weights add up to 3 and draw 1 falls on the second, so two drops
    // follow: kind 0 at marker 2, then kind 0 at marker 1. Weights that add up to zero choose
    // nothing, so no drop is made, whatever the counts say.
    const Case cases[] = {
        {"second count chosen", {1, 2, 3}, {1, 1, 1}, {1, 0, 0, 0}, {1, 0, 2, 0, 1}, 2},
        {"seven drops place five", {7, 0, 0}, {1, 0, 0}, {1, 0, 0, 0}, {}, 5},
        {"count weights of zero", {1, 1, 1}, {0, 0, 0}, {1, 0, 0, 0}, {}, 0},
        {"kind weights of zero", {1, 1, 1}, {1, 1, 1}, {0, 0, 0, 0}, {}, 0},
        {"count 0", {0, 0, 0}, {1, 0, 0}, {1, 0, 0, 0}, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Otherwise the report of the seven drops would still be counted in the cases after it.
        testing::clearScreenMessages();
        world.drops.clear();
        world.setCounts(c.counts, c.weights);
        world.setKinds(c.kinds);
        world.draws = c.draws;
        FieldItemDropManager drops(&world);
        drops.dropAtBlock(block());
        ASSERT_EQ(c.placed, world.drops.size());
        for (const ItemDropRecord& d : world.drops) {
            EXPECT_STREQ("tst_tre002", d.spec.c_str());
            EXPECT_STREQ("itm_herb", d.item.c_str());
        }
        EXPECT_EQ(std::string(c.what) == "seven drops place five" ? 1 : 0, reportsContaining("7つの落し物"));
    }
    // The first case's marker draws were 0 and 1 (after the count and kind draws).
    world.drops.clear();
    // The loop checks only how many drops were placed. The first case is rolled again here to see
    // where they land.
    world.setCounts({1, 2, 3}, {1, 1, 1});
    world.setKinds({1, 0, 0, 0});
    world.draws = {1, 0, 2, 0, 1};
    FieldItemDropManager drops(&world);
    drops.dropAtBlock(block());
    ASSERT_EQ(2u, world.drops.size());
    EXPECT_EQ(2.0f, world.drops[0].position[0]);
    EXPECT_EQ(1.0f, world.drops[1].position[0]);
}

TEST_F(FieldItemDropManagerTest, SearchesPlaceAroundCentresAndARefusedSearchRecordsNothing) {
    world.setCounts({5, 0, 0}, {1, 0, 0});
    // With kind 1 alone every drop becomes a search and none is placed at a marker.
    world.setKinds({0, 1, 0, 0});
    FieldItemDropManager drops(&world);
    drops.dropAtBlock(block());
    ASSERT_EQ(5, drops.runningCount());
    EXPECT_STREQ("b_loc001_m004", drops.running(0).block.c_str());
    // The count kept in a search is the number of drops rolled for the block, not the number of
    // its slot.
    EXPECT_EQ(5, drops.running(0).count);
    EXPECT_EQ(6.0f, drops.running(0).range);
    EXPECT_EQ(2.0f, drops.running(4).centre[1]);
    // A sixth is refused; the block's drop then records into nothing.
    drops.dropAtBlock(block());
    // The second drop asks for five more searches. All slots are taken, so the five that run stay
    // as they were.
    EXPECT_EQ(5, drops.runningCount());
    EXPECT_EQ(1, reportsContaining("５つ以上稼働中"));
    // First update starts every search; the next polls.
    drops.update();
    // A search is named after its slot, A to E, and a test reports results under these names.
    EXPECT_EQ(std::vector<std::string>({"DropPosSearch_A", "DropPosSearch_B", "DropPosSearch_C", "DropPosSearch_D",
                                        "DropPosSearch_E"}),
              world.started);
    // A is placed. B lies 0.5 m from it, and 0.25 is not above 1, so it is cancelled. C fails,
    // while D and E have no answer and go on running, which leaves two.
    world.found["DropPosSearch_A"] = {5.0f, 0.0f, 5.0f};
    world.found["DropPosSearch_B"] = {5.5f, 0.0f, 5.0f};  // within 1 m of A's point
    world.failed.push_back("DropPosSearch_C");
    drops.update();
    ASSERT_EQ(1u, world.drops.size());
    EXPECT_STREQ("itm_ore", world.drops[0].item.c_str());
    EXPECT_EQ(0, world.drops[0].secondFlag);
    EXPECT_EQ(1, reportsContaining("キャンセル"));
    EXPECT_EQ(1, reportsContaining("経路ノード探索が失敗しました！"));
    EXPECT_EQ(2, drops.runningCount());
    // The freed searches take new requests.
    const float centre[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    EXPECT_NE(nullptr, drops.requestSearch(centre, 1.0f, FixedName::fromText("x"), false));
}

TEST_F(FieldItemDropManagerTest, AMissingCentreSkipsItsDrop) {
    world.setCounts({2, 0, 0}, {1, 0, 0});
    world.setKinds({0, 1, 0, 0});
    // Word 9 now leads to a name without a position. Neither of the two drops takes a slot, and
    // the report names the missing centre.
    world.row[9] = 4;  // "pos_gone"
    FieldItemDropManager drops(&world);
    drops.dropAtBlock(block());
    EXPECT_EQ(0, drops.runningCount());
    EXPECT_EQ(1, reportsContaining("pos_gone"));
}

TEST_F(FieldItemDropManagerTest, DeathZonesDropByTheirScriptsCount) {
    struct Case {
        std::int32_t count;
        const char* zone;
        std::int32_t searches;
    };
    // A count of 7 is reported and comes down to one search, while 3 is taken as it is. A count of
    // 0 and an unknown zone start none.
    for (const Case c : {Case{7, "dz_01", 1}, Case{3, "dz_01", 3}, Case{0, "dz_01", 0}, Case{2, "dz_gone", 0}}) {
        SCOPED_TRACE(c.count);
        world.zoneCount = c.count;
        // 0x8000 acts as one half, so the range is 0.5 * 20 * 0.8 = 8. There is one draw for each
        // of up to three searches.
        world.draws = {0x8000, 0x8000, 0x8000};  // half the radius times 0.8
        FieldItemDropManager drops(&world);
        drops.dropInDeathZone(FixedName::fromText(c.zone));
        ASSERT_EQ(c.searches, drops.runningCount());
        if (c.searches > 0) {
            EXPECT_TRUE(drops.running(0).deathZone);
            // The item field holds this fixed name for a death zone instead of a name from the
            // drop table.
            EXPECT_STREQ("search_dz_seed", drops.running(0).item.c_str());
            EXPECT_NEAR(8.0f, drops.running(0).range, 1e-4f);
            EXPECT_EQ(10.0f, drops.running(0).centre[0]);
        }
    }
    // The messages are not cleared between the cases, so this also shows that no other count was
    // reported with that number.
    EXPECT_EQ(1, reportsContaining("(num=7)"));
}

// The game installs its services once for every manager made without its own; a manager's
// own services come first, and removing the installed ones leaves the defaults.
TEST_F(FieldItemDropManagerTest, InstalledServicesServeManagersWithoutTheirOwn) {
    world.zoneCount = 2;
    setFieldItemDropServices(&world);
    FieldItemDropManager installed;
    installed.dropInDeathZone(FixedName::fromText("dz_01"));
    EXPECT_EQ(2, installed.runningCount());
    // A different count from the installed double's 2 tells which services were asked.
    DropWorld own;
    own.zoneCount = 1;
    FieldItemDropManager mine(&own);
    mine.dropInDeathZone(FixedName::fromText("dz_01"));
    EXPECT_EQ(1, mine.runningCount());
    setFieldItemDropServices(nullptr);
    FieldItemDropManager absent;
    absent.dropInDeathZone(FixedName::fromText("dz_01"));  // the default count is 0
    EXPECT_EQ(0, absent.runningCount());
    installed.resetSearches();
    world.zoneCount = 3;
    setFieldItemDropServices(&world);  // asked at each call, not kept at construction
    absent.dropInDeathZone(FixedName::fromText("dz_01"));
    EXPECT_EQ(3, absent.runningCount());
    // The installed pointer is global and the double dies with the fixture, so it has to be
    // removed here.
    setFieldItemDropServices(nullptr);
}

TEST_F(FieldItemDropManagerTest, RareDropsLandOnTheGroundWithinFiveMetres) {
    struct Case {
        const char* what;
        float ground2, ground2048, expected;
    };
    // The drop starts at height 10 and looks down to 5. Ground at 7 is reached, ground at 4 is not
    // and leaves the drop at 10. When both masks hit, the higher ground counts, whichever mask
    // found it.
    const Case cases[] = {
        {"ground 3 m below", 7.0f, -100.0f, 7.0f},
        {"ground 6 m below", 4.0f, -100.0f, 10.0f},
        {"a higher mask-2048 hit wins", 7.0f, 8.0f, 8.0f},
        {"a lower mask-2048 hit loses", 8.0f, 7.0f, 8.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        world.drops.clear();
        world.ground2 = c.ground2;
        world.ground2048 = c.ground2048;
        FieldItemDropManager drops(&world);
        const float at[4] = {1.0f, 10.0f, 2.0f, 1.0f};
        // The last two arguments are the first and second flag. The population test below passes
        // them the other way round.
        drops.dropRareItem(at, FixedName::fromText("itm_rare"), 1, 0);
        ASSERT_EQ(1u, world.drops.size());
        EXPECT_EQ(c.expected, world.drops[0].position[1]);
        EXPECT_EQ(1, world.drops[0].firstFlag);
    }
}

// With the population attached, a placed drop is a pending lost item: its position (also its
// first vector), item name and flags; the population's 1 m rule and refusals hold.
TEST_F(FieldItemDropManagerTest, PlacedDropsBecomeThePopulationsLostItems) {
    scene::SceneNpcTables tables;
    ai::test::MissionNpcWorld npcWorld;
    // The tables and the world double are attached by pointer, so they are declared first and
    // outlive the population.
    ai::MissionNpcManager population;
    population.attach(&tables, &npcWorld);
    world.ground2 = 7.0f;
    world.ground2048 = -100.0f;
    FieldItemDropManager drops(&world);
    drops.setPopulation(&population);
    const float at[4] = {1.0f, 10.0f, 2.0f, 1.0f};
    drops.dropRareItem(at, FixedName::fromText("itm_rare"), 0, 1);
    EXPECT_TRUE(world.drops.empty()) << "the services' queue is not asked";
    ASSERT_EQ(1, population.pendingLostItems().count);
    const ai::DropItem* item = population.pendingLostItems().head;
    EXPECT_STREQ("itm_rare", item->name.c_str());
    EXPECT_EQ(1.0f, item->position.x);
    EXPECT_EQ(7.0f, item->position.y);
    EXPECT_EQ(2.0f, item->position.z);
    EXPECT_EQ(7.0f, item->first.y);
    // Masking with both flags also shows that the first one stayed clear.
    EXPECT_EQ(ai::DropItem::kSecondFlag, item->slotWord & (ai::DropItem::kFirstFlag | ai::DropItem::kSecondFlag));
    // A search ending within 1 m of it places nothing; one farther places a second.
    const float centre[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    drops.requestSearch(centre, 4.0f, FixedName::fromText("itm_near"), false);
    drops.requestSearch(centre, 4.0f, FixedName::fromText("itm_far"), false);
    // The first update only starts the two searches. Their results are set after it and are read
    // by the next update.
    drops.update();
    // The lost item lies at (1, 7, 2). A ends 0.5 m from it and is cancelled, while B ends 4 m
    // away and is placed.
    world.found["DropPosSearch_A"] = {1.5f, 7.0f, 2.0f};
    world.found["DropPosSearch_B"] = {5.0f, 7.0f, 2.0f};
    drops.update();
    EXPECT_EQ(2, population.pendingLostItems().count);
    EXPECT_EQ(1, reportsContaining("キャンセル"));
    // An item the population may not take is refused there.
    npcWorld.forbiddenDrops.insert("itm_banned");
    drops.dropRareItem(at, FixedName::fromText("itm_banned"), 0, 0);
    EXPECT_EQ(2, population.pendingLostItems().count);
}

// While the viewer keeps its item-drop page, every placed drop is a line of its log, newest
// first, ten at most; without the page nothing is logged.
TEST_F(FieldItemDropManagerTest, TheViewersItemDropPageLogsPlacedDrops) {
    using debug::LoadViewer::ItemDrop;
    world.ground2 = 7.0f;
    world.ground2048 = -100.0f;
    FieldItemDropManager drops(&world);
    const float at[4] = {1.0f, 10.0f, 2.0f, 1.0f};
    drops.dropRareItem(at, FixedName::fromText("itm_rare"), 0, 0);
    ASSERT_EQ(nullptr, ItemDrop::instance());
    ItemDrop* page = ItemDrop::create();
    // The earlier drop at the same place was made without a page, so only this one is logged. That
    // it is placed again shows that rare drops in this queue are not held to the 1 m rule.
    drops.dropRareItem(at, FixedName::fromText("itm_rare"), 0, 0);
    ASSERT_EQ(1, page->count());
    // A rare drop has no block and no search, so its line shows a fixed label in the block column,
    // a count of 1, and 0 for both range and draw. The three numbers between are the position on
    // the ground.
    EXPECT_STREQ("btl_rare         1   --               0.000    1.000     7.000     2.000     0", page->line(0));
    const float centre[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    // The returned slot is filled in further by its caller. The block, count and draw set here are
    // what the log line shows once the search is placed.
    FieldPosSearch* s = drops.requestSearch(centre, 4.5f, FixedName::fromText("itm_far"), false);
    ASSERT_NE(nullptr, s);
    s->block = FixedName::fromText("b_loc001_m004");
    s->count = 2;
    s->draw = 17;
    drops.update();
    world.found["DropPosSearch_A"] = {5.0f, 7.0f, 2.0f};
    drops.update();
    ASSERT_EQ(2, page->count());
    EXPECT_STREQ("b_loc001_m004    2   --               4.500    5.000     7.000     2.000     17", page->line(0));
    for (int i = 0; i < 10; ++i) {
        const float far[4] = {float(10 + 3 * i), 10.0f, 2.0f, 1.0f};
        drops.dropRareItem(far, FixedName::fromText("itm_rare"), 0, 0);
    }
    EXPECT_EQ(10, page->count());
    EXPECT_NE(nullptr, std::strstr(page->line(0), "37.000"));
    EXPECT_NE(nullptr, std::strstr(page->line(9), "10.000"));
    EXPECT_EQ(nullptr, page->line(10));
    // The page is a single shared instance, so it must not stay behind for later tests.
    ItemDrop::destroy();
    EXPECT_EQ(nullptr, ItemDrop::instance());
}

TEST_F(FieldItemDropManagerTest, TheDeathZoneIntervalAndItsSuspendSection) {
    FieldWorldTimerManager& clock = FieldWorldTimerManager::instance();
    clock.setTime(WorldTime::fromDayHourMinuteSecond(2, 3, 4, 0));
    FieldItemDropManager drops(&world);
    drops.markDeathZoneDrop();
    clock.setTime(WorldTime::fromDayHourMinuteSecond(3, 4, 6, 30));
    // From day 2, 03:04:00 to day 3, 04:06:30 is one day, one hour, two minutes and 30 seconds.
    // Only whole minutes count, which gives 1502.
    EXPECT_EQ(1440 + 60 + 2, drops.minutesSinceDeathZoneDrop());
    std::uint8_t bytes[FieldItemDropManager::kSuspendSize];
    drops.writeSuspendBytes(bytes);
    const std::int64_t t = WorldTime::fromDayHourMinuteSecond(2, 3, 4, 0).ticks;
    // The highest byte comes first: byte 0 is the time shifted right by 56 bits and byte 7 its
    // lowest eight bits.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(std::uint8_t(t >> (56 - 8 * i)), bytes[i]) << i;
    FieldItemDropManager read(&world);
    EXPECT_TRUE(read.readSuspendBytes(bytes, 8));
    EXPECT_EQ(drops.lastDeathZoneDrop(), read.lastDeathZoneDrop());
    // A time later than the clock (an older save) answers 0 with the report.
    clock.setTime(WorldTime::fromDayHourMinuteSecond(1, 0, 0, 0));
    EXPECT_EQ(0, read.minutesSinceDeathZoneDrop());
    EXPECT_EQ(1, reportsContaining("タイムスタンプが現在時刻より大きい"));
    // A short section leaves the time as a new game does.
    EXPECT_FALSE(read.readSuspendBytes(bytes, 7));
    EXPECT_EQ(WorldTime(0), read.lastDeathZoneDrop());
    // A time other than 0 is set first, otherwise the reset by the new cycle could not be seen.
    read.setLastDeathZoneDrop(WorldTime(5));
    read.onNewCycle();
    EXPECT_EQ(WorldTime(0), read.lastDeathZoneDrop());
}

// The rays as the game casts them: segments through the scene's physics world, each seeing only
// the collision groups of its mask; without a world nothing is hit.
struct PhysicsDropWorld : DropWorld {
    // Only the ray goes to the interface's own implementation. Placed drops still end in the
    // double's list.
    bool raycast(const float from[3], const float to[3], std::uint32_t mask, float hit[3]) override {
        return IFieldItemDropServices::raycast(from, to, mask, hit);
    }
};

class FieldItemDropPhysicsTest : public FieldItemDropManagerTest {
protected:
    using V = Varn::Kiva::Engine::Math::Vector;
    void TearDown() override {
        // The order matters: the scene lets go of the world first, then the bodies are deleted,
        // and only then is the world that made them finalized.
        scene::Scene::setPhysicsWorld(nullptr);
        for (Varn::Kiva::Engine::Kinet::RigidDynamics::RigidBody* b : bodies) delete b;
        bodies.clear();
        physics.Finalize();
        FieldItemDropManagerTest::TearDown();
    }
    // A slab whose top is at the height, in the collision group (1 answers mask 2, 11 mask 2048).
    void slab(float top, std::uint8_t group) {
        Varn::Kiva::Engine::Kinet::RigidDynamics::RigidBody* b = physics.CreateRigidBody();
        ASSERT_NE(b, nullptr);
        b->AddBoxShape(V(4, 0.5f, 4, 0))->SetCollisionGroup(group);
        // The group is set on the shape and on the body. A group answers the mask bit of its
        // number: 1 << 1 is 2 and 1 << 11 is 2048.
        b->SetCollisionGroup(group);
        // The box reaches 0.5 above its centre, so the centre goes 0.5 below the wanted top. It
        // extends 4 to each side of (1, 2), well around the rays cast there.
        b->SetPosition(V(1, top - 0.5f, 2, 1));
        bodies.push_back(b);
    }
    void settle() {
        // One step is simulated and its results fetched before any ray is cast. The slabs are
        // still at their heights afterwards, as the checks to 1 mm show.
        physics.Simulate(1.0f / 30.0f);
        physics.FetchResults();
    }
    Varn::Kiva::Engine::Kinet::RigidDynamics::World physics;
    // The fixture owns these bodies and deletes them in TearDown.
    std::vector<Varn::Kiva::Engine::Kinet::RigidDynamics::RigidBody*> bodies;
    PhysicsDropWorld rays;
};

TEST_F(FieldItemDropPhysicsTest, RaysMeetTheWorldsGroupsOfTheirMask) {
    // The segment ends at height 5, so the slab at 4 must never be the answer.
    const float from[3] = {1.0f, 10.1f, 2.0f}, to[3] = {1.0f, 5.0f, 2.0f};
    float hit[3] = {0, 0, 0};
    EXPECT_FALSE(rays.raycast(from, to, 2, hit)) << "no world";
    ASSERT_TRUE(physics.Initialize());
    scene::Scene::setPhysicsWorld(&physics);
    slab(7.0f, 1);
    slab(8.5f, 11);
    slab(4.0f, 1);  // beyond the segment's end
    settle();
    struct Case {
        std::uint32_t mask;
        bool hits;
        float height;
    };
    // With both mask bits the nearer slab at 8.5 is met first. Mask 4 stands for group 2, which no
    // slab has.
    const Case cases[] = {{2, true, 7.0f}, {2048, true, 8.5f}, {2 | 2048, true, 8.5f}, {4, false, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        ASSERT_EQ(c.hits, rays.raycast(from, to, c.mask, hit));
        if (!c.hits) continue;
        EXPECT_NEAR(hit[0], 1.0f, 1e-4f);
        EXPECT_NEAR(hit[1], c.height, 1e-3f);
        EXPECT_NEAR(hit[2], 2.0f, 1e-4f);
    }
    // A rare drop above the ledge of group 11 lands on it, not on the ground below.
    FieldItemDropManager drops(&rays);
    // Starting from 10, the ground at 7 and the ledge at 8.5 are both within 5 m, so the higher
    // one has to win.
    const float at[4] = {1.0f, 10.0f, 2.0f, 1.0f};
    drops.dropRareItem(at, FixedName::fromText("itm_rare"), 0, 0);
    ASSERT_EQ(1u, rays.drops.size());
    EXPECT_NEAR(rays.drops[0].position[1], 8.5f, 1e-3f);
}

}  // namespace
}  // namespace vireo::field::test
