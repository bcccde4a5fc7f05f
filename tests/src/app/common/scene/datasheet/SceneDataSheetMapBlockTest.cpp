// Map-block BG sets and search items of the data sheet over sheets written with vireo-pack's
// sheet writer, with doubles of the player's block, the BG loader and the take counters.
#include <util/lib_gf/ProgramRandom.h>

#include <sstream>

#include "SceneMapBlockFixture.h"

namespace vireo::scene::test {
namespace {

// Adds (or replaces) a sheet under name with the schema of schemaName.
void putSheet(const std::string& name, const std::string& schemaName, const std::string& text) {
    // The text is parsed and packed into the binary sheet form first, so the tests go through the
    // same reading path as a packed sheet. A failed ASSERT leaves this helper alone, not the
    // calling test, which then runs on without the sheet.
    pack::KvqSheet sheet;
    std::string error;
    ASSERT_TRUE(pack::parseKvqText(text, &sheet, &error)) << name << ": " << error;
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(pack::buildKvq(sheet, false, &bytes, &error)) << name << ": " << error;
    // The schema is looked up separately from the sheet name, which lets "zone_mapblock" be read
    // with the layout of "r_mapblock".
    const ds::ResidentSchema* schema = ds::findResidentSchema(schemaName.c_str());
    ASSERT_NE(schema, nullptr) << schemaName;
    // The manager is handed a bare pointer while bytes is freed on return, so the package needs
    // its own heap copy.
    auto* package = new std::uint8_t[bytes.size()];
    std::memcpy(package, bytes.data(), bytes.size());
    ds::DatasheetManager* manager = ds::DatasheetManager::instance();
    const FixedName sheetName = FixedName::fromText(name.c_str());
    // A name that is already registered takes the replace path, so a test can put the same sheet
    // repeatedly.
    if (manager->find(sheetName) != nullptr)
        ASSERT_EQ(0, manager->replaceSheet(sheetName, package, std::uint32_t(bytes.size()), schema->schema(),
                                           false));
    else
        ASSERT_EQ(0, manager->addSheet(sheetName, FixedName{}, package, std::uint32_t(bytes.size()),
                                       schema->schema(), false));
}

// A map-block sheet of {set name, block} rows.
std::string mapBlockText(const char* sheetName,
                         const std::vector<std::pair<std::string, std::uint32_t>>& rows) {
    std::ostringstream text;
    // The field order has to match the values written per row. Set names are quoted so that an
    // empty one still makes a valid row.
    text << "sheet " << sheetName << "\nfield sSetName\nfield uBlock\n";
    for (std::size_t i = 0; i < rows.size(); ++i)
        text << "row b" << i << " \"" << rows[i].first << "\" " << rows[i].second << "\n";
    return text.str();
}

// Tests of the table that maps a block number to its BG set name: filling it from a sheet, looking
// names up under the script modes, and requesting a set when the player's block changes.
class BlockBgSetTest : public MapBlockTest {
protected:
    void fill(const std::vector<std::pair<std::string, std::uint32_t>>& rows) {
        putSheet("r_mapblock", "r_mapblock", mapBlockText("r_mapblock", rows));
        // The sheet is chosen through selectMapBlockSheet, so a zone sheet set in the double would
        // win over the one just written.
        sheet_->fillBlockBgSets(SceneDataSheet::selectMapBlockSheet());
    }
    // The name is copied into a string within the expression, so the result does not depend on how
    // long the returned name lives.
    std::string at(std::int32_t block) { return sheet_->getBlockBgSet(block).c_str(); }
};

TEST_F(BlockBgSetTest, RowsFillTheirBlocksAndEveryFillStartsCleared) {
    // 0x400 | 5 is 1029; keeping bits 0 to 9 gives block 5. Block 767 is the last entry of the
    // table.
    fill({{"mset_a", 3}, {"mset_b", 767}, {"mset_c", 0x400 | 5}});  // bits above 9 are not the block
    EXPECT_EQ("mset_a", at(3));
    EXPECT_EQ("mset_b", at(767));
    EXPECT_EQ("mset_c", at(5));
    EXPECT_EQ("", at(4));
    fill({{"mset_d", 4}, {"mset_long_name_of_20", 6}});
    EXPECT_EQ("mset_long_name_", at(6));  // names keep 15 characters
    EXPECT_EQ("", at(3));
    EXPECT_EQ("mset_d", at(4));
    // A null sheet still clears the table, so the names of the previous map cannot remain.
    sheet_->fillBlockBgSets(nullptr);
    EXPECT_EQ("", at(4));
}

TEST_F(BlockBgSetTest, BlocksOutsideTheTableAnswerEmpty) {
    fill({{"mset_a", 0}, {"mset_b", 767}});
    // -1 and 768 are the nearest numbers outside 0..767. The others would show an index that was
    // wrapped or used unchecked.
    for (std::int32_t block : {-1, 768, 100000, -768}) EXPECT_EQ("", at(block)) << block;
}

TEST_F(BlockBgSetTest, ARowOfBlock768StopsTheProgram) {
    // The sheet is put directly because fill() would stop the program here, outside the death
    // check. 768 fits into the ten block bits, so masking does not bring it back into the table.
    putSheet("r_mapblock", "r_mapblock", mapBlockText("r_mapblock", {{"mset_a", 768}}));
    EXPECT_DEATH(sheet_->fillBlockBgSets(SceneDataSheet::selectMapBlockSheet()), "map block 768");
}

TEST_F(BlockBgSetTest, TheZonesOwnSheetWinsOverTheResidentOne) {
    putSheet("r_mapblock", "r_mapblock", mapBlockText("r_mapblock", {{"mset_res", 2}}));
    // Both sheets name block 2, so the set found there tells which sheet was read.
    putSheet("zone_mapblock", "r_mapblock", mapBlockText("r_mapblock", {{"mset_zone", 2}}));
    blocks_.zoneSheet = ds::DatasheetManager::instance()->find(FixedName::fromText("zone_mapblock"));
    sheet_->fillBlockBgSets(SceneDataSheet::selectMapBlockSheet());
    EXPECT_EQ("mset_zone", at(2));
    // The zone sheet stays registered with the manager; clearing the double's pointer is enough to
    // return to the resident one.
    blocks_.zoneSheet = nullptr;
    sheet_->fillBlockBgSets(SceneDataSheet::selectMapBlockSheet());
    EXPECT_EQ("mset_res", at(2));
}

TEST_F(BlockBgSetTest, ScriptModesSubstituteTheirSets) {
    // The table is filled once and the modes change afterwards, so the substitution has to happen
    // at lookup. mode6 affects the qz009 set, the second mode both vk sets, and neither touches
    // mset_other.
    fill({{"mset_wdaa_qz009", 1}, {"mset_wdaa_vk117", 2}, {"mset_wdaa_vk115", 3}, {"mset_other", 4}});
    struct Case {
        bool mode6, second;
        const char* expected[4];
    } cases[] = {
        {false, false, {"mset_wdaa_qz009", "mset_wdaa_vk117", "mset_wdaa_vk115", "mset_other"}},
        {true, false, {"mset_wdld_qz009", "mset_wdaa_vk117", "mset_wdaa_vk115", "mset_other"}},
        {false, true, {"mset_wdaa_qz009", "mset_wdld_vk117", "mset_wdld_vk115", "mset_other"}},
        {true, true, {"mset_wdld_qz009", "mset_wdld_vk117", "mset_wdld_vk115", "mset_other"}},
    };
    for (const Case& c : cases) {
        blocks_.mode6 = c.mode6;
        blocks_.secondMode = c.second;
        for (int b = 0; b < 4; ++b) EXPECT_EQ(c.expected[b], at(b + 1)) << c.mode6 << c.second << b;
    }
}

TEST_F(BlockBgSetTest, OnlyAChangeToANonEmptySetIsRequested) {
    fill({{"mset_a", 10}, {"mset_a", 11}, {"", 12}, {"mset_wdaa_qz009", 13}});
    // Each step names the block entered and the set that must be current afterwards. Block 11
    // shares the set of 10, 12 has an empty name, 14 has no row and -1 is outside the table: none
    // of them may request anything or forget mset_a.
    const struct {
        std::int32_t block;
        bool mode6;
        const char* current;
    } walk[] = {{10, false, "mset_a"},         {11, false, "mset_a"}, {12, false, "mset_a"},
                {14, false, "mset_a"},         {-1, false, "mset_a"}, {13, true, "mset_wdld_qz009"},
                {13, true, "mset_wdld_qz009"}, {10, false, "mset_a"}};
    for (const auto& step : walk) {
        blocks_.block = step.block;
        blocks_.mode6 = step.mode6;
        sheet_->requestBlockBgSet();
        EXPECT_EQ(step.current, std::string(sheet_->currentBgSet.c_str())) << step.block;
    }
    // Eight steps lead to three requests. The comparison uses the substituted name, so staying in
    // block 13 asks once, and returning to 10 asks for mset_a again.
    EXPECT_EQ((std::vector<std::string>{"mset_a", "mset_wdld_qz009", "mset_a"}), blocks_.bgRequests);
}

TEST_F(BlockBgSetTest, TheFrameRequestsOnlyWhileAMapIsLoadedAndThePlayerMayAct) {
    fill({{"mset_a", 1}});
    blocks_.block = 1;
    sheet_->onFrameUpdate(0);
    EXPECT_TRUE(blocks_.bgRequests.empty());
    // The two conditions are tested apart: first no loaded map, then a loaded map with a player
    // who may not act, and finally both fulfilled.
    sheet_->sheetFlags |= SceneDataSheet::kFlagMapLoaded;
    blocks_.mayAct = false;
    sheet_->onFrameUpdate(0);
    EXPECT_TRUE(blocks_.bgRequests.empty());
    blocks_.mayAct = true;
    sheet_->onFrameUpdate(0);
    EXPECT_EQ((std::vector<std::string>{"mset_a"}), blocks_.bgRequests);
    sheet_->clearMapLoaded();
}

TEST_F(BlockBgSetTest, TheEndOfAMapLoadFillsTheBlocksAndRestoresTheMasks) {
    putSheet("r_mapblock", "r_mapblock", mapBlockText("r_mapblock", {{"mset_load", 9}}));
    // The layer data is linked by pointers to these locals, so they have to live until runMapLoad
    // has finished.
    std::int32_t columns[1] = {0};
    FullMapLayerData::Row row{0, 1, columns};
    FullMapLayerData layer{2, 1, &row, 4, 2, 0.0f, 0.0f, 1, -1};
    blocks_.fullMap = {1, &layer};
    blocks_.recordIndex[{7, 2}] = 0;  // without a zone slot the second map number is the map's
    blocks_.masks[0].assign(128, 0x11);
    MapLoadHooks load;
    // The load asks this hook for the current map set; the fixed answer replaces a real map. The
    // hooks are shared state and are set back to empty right after the load.
    load.currentMapSet = [](FixedName* name) {
        *name = FixedName::fromText("b000");
        return true;
    };
    setMapLoadHooks(load);
    ASSERT_EQ(1, sheet_->runMapLoad(7));
    setMapLoadHooks({});
    EXPECT_EQ("mset_load", at(9));
    ASSERT_EQ(1u, sheet_->layerInfos.size());
    // Byte 127 is the last of the mask, so finding 0x11 there shows that the saved record was
    // copied to its end.
    EXPECT_EQ(0x11, sheet_->layerInfos[0]->visited[127]);
}

// ---- Search items ----

// The slot words of a row: {reference, weight, limit} per slot.
struct Slot {
    std::uint32_t reference = 0, weight = 0, limit = 0;
};
std::string searchRow(const char* name, const std::vector<std::pair<int, Slot>>& slots) {
    // Nine words hold eight slots. Slot j keeps its reference from bit 8 and its weight from bit
    // 20 of word j, and its limit in the low bits of word j + 1, so neighbours share a word and
    // the values are combined with OR. Slot {1, 10, 1} at j = 2 gives word 2 = 256 + 10485760 and
    // word 3 = 1. References must stay below 4096 and limits below 256, or they run into the next
    // field.
    std::uint32_t words[9] = {};
    for (const auto& [j, s] : slots) {
        words[j] |= s.reference << 8 | s.weight << 20;
        words[j + 1] |= s.limit;
    }
    std::ostringstream text;
    text << "row " << name;
    for (std::uint32_t w : words) text << " " << w;
    text << "\n";
    return text.str();
}

// References name items by index; 99 resolves to no record.
const char* itemByIndex(const void*, std::int32_t, std::int32_t index) {
    static const char* const names[] = {"", "potion", "ether", "elixir", "phoenix_down_plus_x"};
    // Index 0 and anything above 4 give an empty name, which the draw treats as a reference
    // without a record. The table is static, so the returned pointers stay valid.
    return index >= 1 && index <= 4 ? names[index] : "";
}

class SearchItemTest : public MapBlockTest {
protected:
    void SetUp() override {
        MapBlockTest::SetUp();
        // The resolver is set before any draw, because a slot stores just an index and needs it to
        // obtain a name.
        SceneDataSheet::setSearchItemResolver(&itemByIndex);
        std::string text = "sheet r_searchitem\n";
        for (int i = 0; i < 9; ++i) text += "field iWord" + std::to_string(i) + "\n";
        // Each row serves one rule: valid references with no weight, a limit of one take, weights
        // 1 to 3, a single slot at the far end, and a heavy slot whose reference 99 resolves to
        // nothing.
        text += searchRow("empty", {{0, {1, 0, 0}}, {3, {2, 0, 0}}});
        text += searchRow("limited", {{2, {1, 10, 1}}, {4, {2, 10, 0}}});
        text += searchRow("odds", {{0, {1, 1, 0}}, {5, {2, 3, 0}}});
        text += searchRow("single", {{7, {4, 5, 0}}});
        text += searchRow("dangling", {{1, {99, 50, 0}}, {6, {3, 1, 0}}});
        putSheet("r_searchitem", "r_searchitem", text);
        Gf::randomSeed(7);
    }
    bool take(const char* name, std::string* item) {
        FixedName out{};
        // The name is handed out even when the result is false, since a failed take still delivers
        // the text of the empty find.
        const bool drawn = sheet_->takeSearchItem(FixedName::fromText(name), &out);
        *item = out.c_str();
        return drawn;
    }
};

TEST_F(SearchItemTest, AllWeightsZeroGiveFalseAndTheEmptyFind) {
    std::string item;
    EXPECT_FALSE(take("empty", &item));
    EXPECT_EQ("suka", item);
    EXPECT_TRUE(blocks_.counters.empty());
}

TEST_F(SearchItemTest, ALimitedSlotIsTakenOnceWhileTheOthersKeepTheirChances) {
    // Both slots weigh 10, but slot 2 has a limit of 1 and drops out after its first take, while a
    // limit of 0 means no limit. Sixty takes therefore split into 1 and 59.
    std::int32_t potions = 0, ethers = 0;
    for (int i = 0; i < 60; ++i) {
        std::string item;
        ASSERT_TRUE(take("limited", &item));
        (item == "potion" ? potions : ethers) += 1;
        if (item != "potion") {
            EXPECT_EQ("ether", item);
        }
    }
    EXPECT_EQ(1, potions);
    EXPECT_EQ(59, ethers);
    EXPECT_EQ(1, (blocks_.counters[{"limited", 2}]));
    // Takes from the unlimited slot are counted too, under the row's name and the slot number.
    EXPECT_EQ(59, (blocks_.counters[{"limited", 4}]));
}

TEST_F(SearchItemTest, TheDrawFollowsTheCumulativeWeights) {
    // Weights 1 and 3: a draw of 0 takes slot 0, 1..3 slot 5.
    std::int32_t seen[4] = {};
    for (std::uint32_t seed = 1; seed < 64; ++seed) {
        Gf::randomSeed(seed);
        // Reads the number that the draw is going to use. Seeding again with the same value makes
        // drawSearchItem repeat it, provided its first random call is also over the total weight
        // of 4.
        const std::int32_t r = Gf::randomIndex(4);
        ASSERT_GE(r, 0);
        ASSERT_LT(r, 4);
        ++seen[r];
        Gf::randomSeed(seed);
        FixedName item{};
        std::int32_t slot = -1;
        ASSERT_TRUE(sheet_->drawSearchItem(FixedName::fromText("odds"), &item, &slot));
        EXPECT_EQ(r == 0 ? 0 : 5, slot) << "r " << r;
        EXPECT_STREQ(r == 0 ? "potion" : "ether", item.c_str());
    }
    // Makes sure that the 63 seeds covered all four numbers, so that both sides of the boundary
    // between 0 and 1 were tested.
    for (std::int32_t r = 0; r < 4; ++r) EXPECT_GT(seen[r], 0) << r;
}

TEST_F(SearchItemTest, ACounterAt255StaysThereAndNamesAreCutTo15Characters) {
    // A full counter must neither become 256 nor wrap to 0. It does not block the take either,
    // because this slot has no limit.
    blocks_.counters[{"single", 7}] = 255;
    std::string item;
    ASSERT_TRUE(take("single", &item));
    EXPECT_EQ("phoenix_down_pl", item);
    EXPECT_EQ(255, (blocks_.counters[{"single", 7}]));
}

TEST_F(SearchItemTest, AnAbsentRowIsReportedAndGivesFalse) {
    std::string item;
    EXPECT_FALSE(take("nothere", &item));
    EXPECT_EQ("suka", item);
    EXPECT_EQ(1u, count(screenText(), "存在しない検索アイテムが呼ばれた(nothere)"));
}

TEST_F(SearchItemTest, ADanglingReferenceIsLeftOutOfTheDraw) {
    // The dangling slot has 50 of the 51 weight units. If it still took part, twenty takes in a
    // row could hardly all give the elixir.
    for (int i = 0; i < 20; ++i) {
        std::string item;
        ASSERT_TRUE(take("dangling", &item));
        EXPECT_EQ("elixir", item);
    }
    EXPECT_NE(std::string::npos, screenText().find("search item dangling slot 1 names no record"));
    EXPECT_EQ(0, (blocks_.counters[{"dangling", 1}]));
}

TEST_F(SearchItemTest, TheEightNameGettersReadTheirSlots) {
    // The getters receive a row name and nothing else, so they find their slots through the
    // current data sheet, which has to be set first.
    setCurrentDataSheet(sheet_.get());
    const FixedName odds = FixedName::fromText("odds");
    const char* expected[8] = {"potion", "", "", "", "", "ether", "", ""};
    for (std::int32_t j = 0; j < 8; ++j) {
        SceneDataSheet::SearchItemNameGetter getter = SceneDataSheet::searchItemNameGetter(j);
        ASSERT_NE(nullptr, getter);
        // Asking twice must give the same function pointer, so callers may keep or compare it.
        EXPECT_EQ(getter, SceneDataSheet::searchItemNameGetter(j));
        EXPECT_STREQ(expected[j], getter(odds).c_str()) << j;
    }
    EXPECT_EQ(nullptr, SceneDataSheet::searchItemNameGetter(8));
    // An absent row gives an empty name here, not the text that a failed take delivers.
    EXPECT_STREQ("", SceneDataSheet::searchItemName(FixedName::fromText("nothere"), 0).c_str());
    // The current sheet is a bare pointer to the fixture's object, so it is cleared before that
    // object goes away.
    setCurrentDataSheet(nullptr);
}

}  // namespace
}  // namespace vireo::scene::test
