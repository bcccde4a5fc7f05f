/*
 * Builds small r_map_layer sheets and checks what the map layer table answers from them. A test
 * passes rows made by layer() to build(), which adds the sheet before it fills the table, and then
 * asks by scene and layer number. The table outlives a single test, so teardown fills it once more
 * after the sheets are gone. The cases cover parent links, zero answers for unknown keys, defaults
 * for zero scales, sorted listings and the 64-row limit.
 */
#include <app/common/db/resident/DatabaseMapLayer.h>
#include <app/common/ds/DatasheetSchemas.h>
#include <app/common/field/FieldGlobalParams.h>

#include <cstdio>
#include <string>
#include <vector>

#include "../DbSheetFixture.h"

namespace vireo::db::test {
namespace {

// The five columns set here overwrite the same keys in `more`, which is for other columns. Parents
// are given by row name, without the "$" that sNameId gets: layer("hall", "world", 7, 2) is row
// "hall", named "$hall", under row "world".
Row layer(const char* name, const char* parent, int scene, int layerNo, int sort = 0,
          std::map<std::string, std::string> more = {}) {
    more["sNameId"] = std::string("$") + name;
    more["sParentLayerId"] = parent;
    more["u16Scene"] = std::to_string(scene);
    more["u8Layer"] = std::to_string(layerNo);
    more["u8SortId"] = std::to_string(sort);
    return {name, more};
}

class MapLayerTest : public DbSheetTest {
protected:
    void build(const std::vector<Row>& rows) {
        addSheet("r_map_layer", rows);
        buildMapLayerTable();
    }
    // The base teardown has to run first: a rebuild while the sheet still exists would carry this
    // test's rows into the next one.
    void TearDown() override {
        DbSheetTest::TearDown();
        buildMapLayerTable();  // empty again: no sheet
    }
};

TEST_F(MapLayerTest, EntriesCopyTheRowAndResolveParentsByName) {
    // The child comes before its parent: the parent pointer is filled in the same pass.
    build({layer("room", "hall", 7, 3, 0,
                 {{"u8AreaAttr", "4"},
                  {"u8DungeonNum", "2"},
                  {"i8DungeonFloor", "-3"},
                  {"fX", "1.5"},
                  {"fY", "-2"},
                  {"fCenterX", "10"},
                  {"fCenterY", "20"},
                  {"fCenterScale", "0.75"},
                  {"fNavimapScale", "3"},
                  {"fScaleText", "1.25"},
                  {"fScaleIcon", "0.5"}}),
           layer("hall", "world", 7, 2), layer("world", "", 7, 1), layer("stray", "nowhere", 7, 9)});
    ASSERT_EQ(4, getMapLayerCount());
    const MapLayerEntry* room = findMapLayer(7, 3);
    ASSERT_NE(room, nullptr);
    EXPECT_STREQ("$room", room->name.c_str());
    EXPECT_EQ(4, getMapLayerAreaAttr(7, 3));
    EXPECT_EQ(2, getMapLayerDungeonNum(7, 3));
    EXPECT_EQ(-3, room->dungeonFloor);
    // The answer is the parent's layer number (hall is layer 2), not its position in the table.
    EXPECT_EQ(2, getMapLayerParent(7, 3));
    EXPECT_FLOAT_EQ(0.75f, getMapLayerCenterScale(7, 3));
    EXPECT_FLOAT_EQ(3.0f, getMapLayerNavimapScale(7, 3));
    EXPECT_FLOAT_EQ(1.25f, getMapLayerTextScale(7, 3));
    EXPECT_FLOAT_EQ(0.5f, getMapLayerIconScale(7, 3));
    Varn::Kiva::Engine::Math::Vector v;
    // `v` starts unset, so the call has to write all four components; a found entry gives z 0 and
    // w 1.
    getMapLayerPosition(&v, 7, 3);
    EXPECT_EQ(1.5f, v.x);
    EXPECT_EQ(-2.0f, v.y);
    EXPECT_EQ(0.0f, v.z);
    EXPECT_EQ(1.0f, v.w);
    getMapLayerCenter(&v, 7, 3);
    EXPECT_EQ(10.0f, v.x);
    EXPECT_EQ(20.0f, v.y);
    EXPECT_EQ(1.0f, v.w);
    // Depth: root 0, its child 1, theirs 2; a parent that is no row is none.
    EXPECT_EQ(0, getMapLayerDepth(7, 1));
    EXPECT_EQ(1, getMapLayerDepth(7, 2));
    EXPECT_EQ(2, getMapLayerDepth(7, 3));
    EXPECT_EQ(nullptr, findMapLayer(7, 9)->parent);
    EXPECT_EQ(0, getMapLayerParent(7, 9));
}

TEST_F(MapLayerTest, MissingEntriesAnswerZero) {
    build({layer("a", "", 1, 1)});
    EXPECT_EQ(nullptr, findMapLayer(1, 2));
    EXPECT_EQ(0, getMapLayerAreaAttr(1, 2));
    EXPECT_EQ(0, getMapLayerDepth(1, 2));
    EXPECT_EQ(0.0f, getMapLayerTextScale(1, 2));
    EXPECT_EQ(0.0f, getMapLayerIconScale(1, 2));
    // Starting from "junk" shows that a missing entry clears the name instead of leaving it alone.
    FixedName n = name("junk");
    EXPECT_TRUE(getMapLayerName(&n, 1, 2)->isEmpty());
    // The fives show that the vector is overwritten. For a missing entry w is 0 too, unlike the 1
    // of a found one.
    Varn::Kiva::Engine::Math::Vector v(5, 5, 5, 5);
    getMapLayerPosition(&v, 1, 2);
    EXPECT_EQ(0.0f, v.x);
    EXPECT_EQ(0.0f, v.w);
}

TEST_F(MapLayerTest, ZeroScalesTakeTheFieldDefaultAndTheFirstDuplicateAnswers) {
    // Both rows share scene 3, layer 1 and leave out the scale columns, which then count as zero.
    build({layer("first", "", 3, 1, 0, {{"u8AreaAttr", "1"}}),
           layer("second", "", 3, 1, 0, {{"u8AreaAttr", "2"}})});
    EXPECT_EQ(1, getMapLayerAreaAttr(3, 1));
    FixedName n;
    EXPECT_STREQ("$first", getMapLayerName(&n, 3, 1)->c_str());
    // The default is the field's global parameter: 0.0 until the field loads its table, then
    // the table's value (here the program's default, the sheet lacking those rows).
    vireo::field::resetFieldGlobalParams();
    EXPECT_EQ(0.0f, getMapLayerTextScale(3, 1));
    EXPECT_EQ(0.0f, getMapLayerIconScale(3, 1));
    const ds::ResidentSchema* global = ds::findResidentSchema("r_field_global");
    ASSERT_NE(nullptr, global);
    addSheetText("sheet r_field_global\nversion " + std::to_string(global->version) +
                     "\nfield fValue\nfield iKind\nrow InnPrice 500.0 0\n",
                 "r_field_global", "r_field_global");
    vireo::field::loadFieldGlobalParams(ds::DatasheetManager::instance()->find(name("r_field_global")));
    // The table was not rebuilt since the zero answers above, so the default is looked up at the
    // time of the call and not stored in the entry.
    EXPECT_FLOAT_EQ(0.4f, getMapLayerTextScale(3, 1));
    EXPECT_FLOAT_EQ(0.25f, getMapLayerIconScale(3, 1));
    // The parameters are not part of this fixture's teardown, so the test puts them back itself.
    vireo::field::resetFieldGlobalParams();
}

TEST_F(MapLayerTest, ChildLayersAndFloorsAreInsertedStablyBySortKey) {
    build({layer("root", "", 5, 0), layer("c10", "root", 5, 10, 3), layer("c11", "root", 5, 11, 1),
           layer("other", "", 6, 0), layer("x", "other", 6, 50, 0), layer("c12", "root", 5, 12, 3),
           layer("c13", "root", 5, 13, 2),
           layer("f1", "", 8, 1, 0, {{"u8DungeonNum", "4"}, {"i8DungeonFloor", "2"}}),
           layer("f2", "", 8, 2, 0, {{"u8DungeonNum", "4"}, {"i8DungeonFloor", "-1"}}),
           layer("f3", "", 8, 3, 0, {{"u8DungeonNum", "3"}, {"i8DungeonFloor", "-5"}}),
           layer("f4", "", 8, 4, 0, {{"u8DungeonNum", "4"}, {"i8DungeonFloor", "0"}})});
    struct Case {
        int max;
        std::vector<int> expected;
    };
    // Keys are c11 1, c13 2, c10 3 and c12 3; the tie keeps row order, giving 11, 13, 10, 12. The
    // limit counts rows as they are met, not the lowest keys: with max 2, c10 and c11 fill the
    // list, c13 is no longer taken, and the result is 11, 10.
    for (const Case& c : {Case{8, {11, 13, 10, 12}}, Case{2, {11, 10}}, Case{0, {}}}) {
        // The -7 filler shows up in the comparison if the returned count is higher than the number
        // of values written.
        std::vector<int> out(8, -7);
        const int n = listChildLayers(out.data(), c.max, 5, 0);
        out.resize(std::size_t(n));
        EXPECT_EQ(c.expected, out) << "max " << c.max;
    }
    std::vector<int> floors(8);
    const int n = listDungeonFloors(floors.data(), 8, 8, 4);
    floors.resize(std::size_t(n));
    // Ordered by floor: f2 (-1), f4 (0), f1 (2). f3 has the lowest floor but belongs to dungeon 3.
    EXPECT_EQ((std::vector<int>{2, 4, 1}), floors);
}

TEST_F(MapLayerTest, MoreThanSixtyFourRowsKeepTheFirstWithOneReport) {
    // Sheet rows are stored in name order: two-digit names keep row i as layer i.
    std::vector<Row> rows;
    for (int i = 0; i < 70; ++i) {
        char id[16];
        std::snprintf(id, sizeof id, "l%02d", i);
        // "l66" lies past the 64 kept rows, l00 to l63, so these parents cannot be resolved.
        rows.push_back(layer(id, i == 0 ? "" : "l66", 9, i));
    }
    rows[1].values["sParentLayerId"] = "l00";
    captureReports();
    build(rows);
    EXPECT_EQ(1u, count(reports(), "r_map_layer has 70 rows"));
    EXPECT_EQ(64, getMapLayerCount());
    EXPECT_EQ(nullptr, findMapLayer(9, 64));
    // A parent beyond the kept rows is none.
    EXPECT_EQ(nullptr, findMapLayer(9, 5)->parent);
    EXPECT_EQ(0, getMapLayerParent(9, 1));
    // Layer 1's parent is layer 0, so the 0 above looks the same as having no parent; depth 1
    // proves that the link exists.
    EXPECT_EQ(1, getMapLayerDepth(9, 1));
}

TEST_F(MapLayerTest, WithoutTheSheetTheTableIsEmpty) {
    // One entry is built first, so the later count of 0 shows that a rebuild drops old rows.
    build({layer("a", "", 1, 1)});
    ds::DatasheetManager::instance()->removeSheet(name("r_map_layer"));
    lookUpResidentDatasheets();
    buildMapLayerTable();
    EXPECT_EQ(0, getMapLayerCount());
    EXPECT_EQ(nullptr, findMapLayer(1, 1));
}

}  // namespace
}  // namespace vireo::db::test
