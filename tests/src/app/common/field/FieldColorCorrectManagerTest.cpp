// Outfit colour correction over the demo colour-correction and palette tables and a database
// double: palette presets and custom colours, node colours by set, slot and node (out-of-range
// numbers answer the neutral colour), the node rows' names, factors and defaults, the tone
// curve, the new-game reset and the table check.
#include <app/common/field/FieldColorCorrectManager.h>

#include <Kiva/Engine/Memory/EngineLog.h>

#include <vector>

#include "PeripheryFixture.h"

namespace vireo::field::test {
namespace {

using Manager = FieldColorCorrectManager;

// In-memory database whose indices start at 0: 128 sets, 3 slots, 5 nodes and 12 custom colours of
// four floats. It indexes without a range check, so the manager must turn bad numbers away before
// it calls. The setters share one counter, which lets a test prove that a rejected call wrote
// nothing.
struct ColorDatabase : FieldColorCorrectDatabase {
    float nodes[128][3][5][4] = {};
    bool enabled[128][3][5] = {};
    std::uint8_t bytes[128] = {};
    float custom[12][4] = {};
    std::int32_t writes = 0;
    void nodeColor(std::int32_t set, std::int32_t slot, std::int32_t node, float out[4], bool* on) override {
        for (int c = 0; c < 4; ++c) out[c] = nodes[set][slot][node][c];
        *on = enabled[set][slot][node];
    }
    void setNodeColor(std::int32_t set, std::int32_t slot, std::int32_t node, const float v[4], bool on) override {
        for (int c = 0; c < 4; ++c) nodes[set][slot][node][c] = v[c];
        enabled[set][slot][node] = on;
        ++writes;
    }
    std::uint8_t setByte(std::int32_t set) override { return bytes[set]; }
    void setSetByte(std::int32_t set, std::uint8_t v) override {
        bytes[set] = v;
        ++writes;
    }
    void customColor(std::int32_t i, float out[4]) override {
        for (int c = 0; c < 4; ++c) out[c] = custom[i][c];
    }
    void setCustomColor(std::int32_t i, const float v[4]) override {
        for (int c = 0; c < 4; ++c) custom[i][c] = v[c];
        ++writes;
    }
};

// The engine's callback is a plain function pointer, so the lambda installed in SetUp can capture
// nothing and needs storage with static lifetime. The lines outlive a test, hence the clearing in
// TearDown.
std::vector<std::pair<std::string, int>>& engineLines() {
    static std::vector<std::pair<std::string, int>> lines;
    return lines;
}

// Joins a manager to the demo tables, the database double and a recorder for the engine's log. The
// database and the callback are registered outside the fixture, so TearDown has to undo both
// before the members are destroyed.
class ColorCorrectTest : public PeripheryTest {
protected:
    void SetUp() override {
        PeripheryTest::SetUp();
        // The demo's outfits are sound; the table check's faults are the test's own rows.
        manager_.setTables(addSheet("r_colorcustom", -1,
                                    "keyed cos_broken sNode0Name=broken fNode0Red=1 u8ColorSet=200\n"
                                    "keyed cos_twin_a sNode0Name=twin fNode0Red=1 u8ColorSet=5\n"
                                    "keyed cos_twin_b sNode0Name=twin fNode0Green=1 u8ColorSet=5\n"),
                           addSheet("r_colorcorrect"));
        setFieldColorCorrectDatabase(&db_);
        // Kept so that TearDown can put back whatever callback was installed before the test.
        savedLog_ = Varn::Kiva::Engine::engineLogCallback;
        Varn::Kiva::Engine::engineLogCallback = [](const char* text, int level) {
            engineLines().emplace_back(text, level);
            return 0;
        };
    }
    void TearDown() override {
        Varn::Kiva::Engine::engineLogCallback = savedLog_;
        engineLines().clear();
        setFieldColorCorrectDatabase(nullptr);
        PeripheryTest::TearDown();
    }
    // Neutral is opaque white with enabled at 0 and second at 1. The enabled check is what tells
    // it from a real white entry that is switched on.
    static void expectNeutral(const FieldColorValue& v, const std::string& what) {
        EXPECT_EQ(1.0f, v.rgba[0]) << what;
        EXPECT_EQ(1.0f, v.rgba[1]) << what;
        EXPECT_EQ(1.0f, v.rgba[2]) << what;
        EXPECT_EQ(1.0f, v.rgba[3]) << what;
        EXPECT_EQ(0.0f, v.enabled) << what;
        EXPECT_EQ(1.0f, v.second) << what;
    }
    ColorDatabase db_;
    Manager manager_;
    Varn::Kiva::Engine::EngineLogFunction savedLog_ = nullptr;
};

// Covers the three answers to a palette id: a preset from the table, a custom colour from the
// database, and neutral for a missing row or an id out of range.
TEST_F(ColorCorrectTest, PalettePresetsAndCustomColours) {
    const FieldColorValue preset = manager_.getPaletteColor(3);
    EXPECT_FLOAT_EQ(60.0f / 255.0f, preset.rgba[0]);
    EXPECT_FLOAT_EQ(195.0f / 255.0f, preset.rgba[1]);
    EXPECT_FLOAT_EQ(30.0f / 255.0f, preset.rgba[2]);
    EXPECT_EQ(1.0f, preset.rgba[3]);
    EXPECT_FLOAT_EQ(1.0f, preset.enabled);
    EXPECT_FLOAT_EQ(1.0f, preset.second);
    expectNeutral(manager_.getPaletteColor(11), "missing palette row");

    // Custom ids are offset by 12: id 15 reads entry 15 - 12 = 3. The fourth stored float comes
    // back in second, here 0.6.
    db_.custom[3][0] = 0.25f, db_.custom[3][1] = 0.5f, db_.custom[3][2] = 0.75f, db_.custom[3][3] = 0.6f;
    const FieldColorValue custom = manager_.getPaletteColor(15);
    EXPECT_EQ(0.25f, custom.rgba[0]);
    EXPECT_EQ(0.75f, custom.rgba[2]);
    EXPECT_EQ(0.6f, custom.second);
    EXPECT_EQ(1.0f, custom.enabled);

    FieldColorValue v;
    v.rgba[0] = 0.1f, v.second = 0.2f;
    manager_.setPaletteColor(5, v);  // presets are not written
    manager_.setPaletteColor(24, v);  // past the custom colours
    manager_.setPaletteColor(-3, v);
    EXPECT_EQ(0, db_.writes);
    expectNeutral(manager_.getPaletteColor(24), "id 24");
    // The highest writable id: 23 - 12 = 11, the last of the twelve entries. Its second value,
    // 0.2, lands in the fourth float.
    manager_.setPaletteColor(23, v);
    EXPECT_EQ(0.1f, db_.custom[11][0]);
    EXPECT_EQ(0.2f, db_.custom[11][3]);
}

// A part's camera is the camera row named as the part: the demo's travel coat has one for its
// coat and its belt; a third node, a node outside 6-10 and an outfit without a row have none.
TEST_F(ColorCorrectTest, APartsCameraIsTheCameraRowOfItsName) {
    ds::DatasheetManager* sheets = ds::DatasheetManager::instance();
    // Sets the tables again, now with the camera sheet as third argument. The first two sheets
    // were already added in SetUp, so they are looked up by name rather than added twice.
    manager_.setTables(sheets->findNoLock(name("r_colorcustom")), sheets->findNoLock(name("r_colorcorrect")),
                       addSheet("r_decocamera"));
    const FixedName coat = FixedName::fromText("cos_travel");
    float eye[4] = {}, at[4] = {};
    ASSERT_TRUE(manager_.getNodeCamera(coat, 6, eye, at));
    EXPECT_FLOAT_EQ(eye[0], -0.75f);
    EXPECT_FLOAT_EQ(eye[1], -0.96f);
    EXPECT_FLOAT_EQ(eye[2], -0.7f);
    EXPECT_FLOAT_EQ(eye[3], 1.0f);
    EXPECT_FLOAT_EQ(at[0], 0.0f);
    EXPECT_FLOAT_EQ(at[1], -0.96f);
    EXPECT_FLOAT_EQ(at[3], 1.0f);
    // The arrays still hold the coat's values, so reading -0.6 where the coat had -0.96 shows that
    // the belt's own row was used.
    ASSERT_TRUE(manager_.getNodeCamera(coat, 7, eye, at));
    EXPECT_FLOAT_EQ(at[1], -0.6f) << "the belt's";
    for (const std::int32_t node : {8, 5, 11})
        EXPECT_FALSE(manager_.getNodeCamera(coat, node, eye, at)) << node;
    EXPECT_FALSE(manager_.getNodeCamera(FixedName::fromText("cos_none"), 6, eye, at));
}

TEST_F(ColorCorrectTest, NodeColoursGoToTheOutfitsSet) {
    FieldColorValue v;
    v.rgba[0] = 0.3f, v.rgba[1] = 0.4f, v.rgba[2] = 0.5f, v.enabled = 0.7f, v.second = 0.9f;
    // The outfit's row gives set 3, slots count from 1 and nodes from 6, so slot 2 and node 7 land
    // at [3][2 - 1][7 - 6], that is [3][1][1]. The fourth float stores second, not alpha.
    manager_.setNodeColor(FixedName::fromText("cos_dress"), 2, 7, v);
    EXPECT_EQ(0.4f, db_.nodes[3][1][1][1]);
    EXPECT_EQ(0.9f, db_.nodes[3][1][1][3]);
    EXPECT_TRUE(db_.enabled[3][1][1]);
    // The round trip loses detail: enabled went in as 0.7, was stored as a bool and returns as
    // 1.0. Alpha is not stored and reads as 1.
    const FieldColorValue back = manager_.getNodeColor(FixedName::fromText("cos_dress"), 2, 7);
    EXPECT_EQ(0.5f, back.rgba[2]);
    EXPECT_EQ(1.0f, back.rgba[3]);
    EXPECT_EQ(1.0f, back.enabled);
    EXPECT_EQ(0.9f, back.second);
    v.enabled = 0.5f;  // not above one half: cleared
    manager_.setNodeColor(FixedName::fromText("cos_dress"), 2, 7, v);
    EXPECT_FALSE(db_.enabled[3][1][1]);

    // The byte belongs to the set, not to a slot or node, so it lands at index 3. An outfit
    // without a row reads 0.
    manager_.setColorSetByte(FixedName::fromText("cos_dress"), 9);
    EXPECT_EQ(9, db_.bytes[3]);
    EXPECT_EQ(9, manager_.getColorSetByte(FixedName::fromText("cos_dress")));
    EXPECT_EQ(0, manager_.getColorSetByte(FixedName::fromText("nobody")));
}

TEST_F(ColorCorrectTest, NumbersOutsideTheTableAnswerNeutralAndChangeNothing) {
    // Makes the first valid entry differ from neutral. If slot 0 or node 5 were clamped to the
    // nearest valid number instead of refused, the read would give 0.5 and fail.
    db_.nodes[3][0][0][0] = 0.5f;
    struct Case {
        const char* outfit;
        std::int32_t slot, node;
    } cases[] = {
        {"cos_dress", 1, 5}, {"cos_dress", 0, 6},  {"cos_dress", 4, 6},  {"cos_dress", -1, 6},
        {"cos_dress", 1, 11}, {"cos_broken", 1, 6}, {"nobody", 1, 6},
    };
    FieldColorValue v;
    v.rgba[0] = 0.0f;
    for (const Case& c : cases) {
        const std::string what = std::string(c.outfit) + " " + std::to_string(c.slot) + " " + std::to_string(c.node);
        expectNeutral(manager_.getNodeColor(FixedName::fromText(c.outfit), c.slot, c.node), what);
        manager_.setNodeColor(FixedName::fromText(c.outfit), c.slot, c.node, v);
        EXPECT_EQ(0, db_.writes) << what;
    }
    manager_.setColorSetByte(FixedName::fromText("cos_broken"), 4);  // set 200 is no set
    EXPECT_EQ(0, db_.writes);
    // The lookup returns the table's number unchecked, 200 although there are 128 sets, and -1 for
    // an outfit without a row. A caller must test both ends before using it as an index.
    EXPECT_EQ(200, manager_.findColorSetIndex(FixedName::fromText("cos_broken")));
    EXPECT_EQ(-1, manager_.findColorSetIndex(FixedName::fromText("nobody")));
}

// Two numberings meet here: names and factors take a node index from 0, while the defaults take
// the node numbers from 6, so 5 is refused there.
TEST_F(ColorCorrectTest, TheOutfitRowsNodes) {
    const FixedName dress = FixedName::fromText("cos_dress");
    EXPECT_EQ("dress_trim", str(manager_.getColorSetName(dress, 1)));
    EXPECT_EQ("", str(manager_.getColorSetName(dress, 5)));
    EXPECT_EQ("", str(manager_.getColorSetName(FixedName::fromText("nobody"), 0)));
    EXPECT_FLOAT_EQ(0.8f, manager_.getNodeFactor(dress, 0));
    // An unknown outfit gets factor 1, which leaves a multiplied colour unchanged.
    EXPECT_EQ(1.0f, manager_.getNodeFactor(FixedName::fromText("nobody"), 0));
    float first[4], second[4];
    ASSERT_TRUE(manager_.getNodeDefaults(dress, 6, first, second));
    EXPECT_FLOAT_EQ(0.9f, first[0]);
    EXPECT_FLOAT_EQ(0.1f, first[2]);
    EXPECT_EQ(1.0f, first[3]);
    EXPECT_FLOAT_EQ(0.5f, second[1]);
    EXPECT_EQ(1.0f, second[3]);
    EXPECT_FALSE(manager_.getNodeDefaults(dress, 5, first, second));
    EXPECT_EQ(2, manager_.countColorNodes(dress));  // node 2 has a name but no colour
    EXPECT_EQ(0, manager_.countColorNodes(FixedName::fromText("nobody")));
}

// Inputs outside 0 to 1 come back unchanged and both ends stay fixed. The samples between them are
// all lowered, such as 0.5 to 0.34.
TEST_F(ColorCorrectTest, ToneCurve) {
    struct Case {
        float x, y;
    } cases[] = {{0.5f, 0.34f}, {0.625f, 0.49f}, {1.2f, 1.2f}, {-0.1f, -0.1f}, {0.0f, 0.0f},
                 {1.0f, 1.0f},  {0.005f, 0.00025f}, {0.975f, 0.955f}, {0.125f, 0.0145f}};
    for (const Case& c : cases) EXPECT_NEAR(c.y, Manager::toneCurve(c.x), 1e-6f) << c.x;
}

// The changed node entries sit at the two extremes of the array, first and last set, slot and
// node. Since the double starts at zero, an entry the reset skips cannot pass as 1.
TEST_F(ColorCorrectTest, ANewGameResetsEveryColour) {
    db_.nodes[127][2][4][0] = 0.1f;
    db_.nodes[0][0][0][3] = 0.2f;
    db_.custom[11][0] = 0.7f;
    manager_.onNewGame();
    for (int set = 0; set < 128; ++set)
        for (int slot = 0; slot < 3; ++slot)
            for (int node = 0; node < 5; ++node)
                for (int c = 0; c < 4; ++c) ASSERT_EQ(1.0f, db_.nodes[set][slot][node][c]) << set << slot << node << c;
    // The reset copies the eleven presets into the custom colours with the same index, so custom
    // id 12 starts as preset 0.
    for (int id = 0; id < 11; ++id) {
        const FieldColorValue preset = manager_.getPaletteColor(id);
        for (int c = 0; c < 3; ++c) EXPECT_EQ(preset.rgba[c], db_.custom[id][c]) << id;
        EXPECT_EQ(1.0f, db_.custom[id][3]);
    }
    // Differs from reading palette id 11, which answers neutral white for the same missing row.
    // The 0.7 written above proves that the entry was really overwritten.
    EXPECT_EQ(0.0f, db_.custom[11][0]);  // no row: black
    EXPECT_EQ(1.0f, db_.custom[11][3]);
    EXPECT_EQ(0, manager_.getSuspendDataSize());
}

// Runs over the rows added in SetUp: one set number beyond the 128 and one number shared by two
// outfits. The pair gives a single report, so two reports are expected in total.
TEST_F(ColorCorrectTest, TheTableCheckReportsBadAndSharedSets) {
    manager_.validateTable();
    EXPECT_EQ(1u, count("[200] の番号を不正です"));
    EXPECT_EQ(1u, count("[5] の番号を持ったキャラが複数存在します。"));
    EXPECT_EQ(2u, count("[FieldColorCorrectManager/"));
    // Outfits with a valid set are also listed in the engine's log at level 2, including both that
    // share set 5, while cos_broken is left out. The vectors are compared whole, so an extra line
    // or another order fails too.
    std::vector<std::pair<std::string, int>> expected = {{"FieldColorCorrectManager : cos_dress : 3", 2},
                                                         {"FieldColorCorrectManager : cos_guard : 11", 2},
                                                         {"FieldColorCorrectManager : cos_robe : 12", 2},
                                                         {"FieldColorCorrectManager : cos_travel : 10", 2},
                                                         {"FieldColorCorrectManager : cos_twin_a : 5", 2},
                                                         {"FieldColorCorrectManager : cos_twin_b : 5", 2}};
    EXPECT_EQ(expected, engineLines());
}

}  // namespace
}  // namespace vireo::field::test
