// The NPC and encounter definition arrays over small sheets written with vireo-pack's sheet
// writer: the band rule, sizes, duplicates, the per-NPC schedule and AI sheets, reloads and
// rare-encounter registration.
#include <app/common/ds/Datasheet.h>
#include <app/common/ds/DatasheetRegistry.h>
#include <app/common/scene/datasheet/SceneDataSheet2.h>
#include <gtest/gtest.h>
#include <plat/os/Process.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DebugOptions.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "KvqWriter.h"

namespace vireo::scene::test {
namespace {

// Builds text with the writer and adds it (or replaces it) under name.
void addSheet(const std::string& name, std::uint32_t version, const std::vector<std::string>& fields,
              const std::vector<std::string>& rows) {
    // The text goes through the writer's parser and builder, so the tables read a binary sheet and
    // not a hand-made structure. ASSERT_TRUE leaves this helper but not the test that called it,
    // so a null sheet further on in a test can come from text refused here.
    std::string text = "sheet " + name + "\nversion " + std::to_string(version) + "\n";
    for (const std::string& f : fields) text += "field " + f + "\n";
    for (const std::string& r : rows) text += "row " + r + "\n";
    pack::KvqSheet sheet;
    std::string error;
    ASSERT_TRUE(pack::parseKvqText(text, &sheet, &error)) << name << ": " << error;
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(pack::buildKvq(sheet, false, &bytes, &error)) << name << ": " << error;
    // The vector ends with this function while the manager goes on using the sheet, so the package
    // gets a heap array of its own.
    auto* package = new std::uint8_t[bytes.size()];
    std::memcpy(package, bytes.data(), bytes.size());
    // The row size counts four bytes for a field, text fields included: the 13 words of r_npc_def
    // make 52 bytes.
    const ds::DatasheetSchema schema{version, std::uint32_t(fields.size() * 4), nullptr, nullptr, 0};
    ds::DatasheetManager* manager = ds::DatasheetManager::instance();
    const FixedName sheetName = FixedName::fromText(name.c_str());
    // A name that is already present takes the replace path, so a test can call addSheet twice for
    // one sheet.
    if (manager->find(sheetName) != nullptr)
        ASSERT_EQ(0, manager->replaceSheet(sheetName, package, std::uint32_t(bytes.size()), schema, false));
    else
        ASSERT_EQ(0, manager->addSheet(sheetName, FixedName{}, package, std::uint32_t(bytes.size()), schema, false));
}

// Takes the version from the resident schema where there is one, which keeps the test sheets in
// step with that table; a name without a schema gets 1.
std::uint32_t versionOf(const char* name) {
    const ds::ResidentSchema* schema = ds::findResidentSchema(name);
    return schema != nullptr ? schema->version : 1;
}

// Whole-word fields: word k named "uWk" unless texts lists it as a text ("sWk").
std::vector<std::string> words(std::uint32_t count, std::vector<std::uint32_t> texts = {}) {
    // words(2, {0}) gives sW0 and uW1. The rows of a sheet must be built with the same count and
    // the same texts list, or their values no longer match the field types.
    std::vector<std::string> out;
    for (std::uint32_t k = 0; k < count; ++k) {
        bool text = false;
        for (std::uint32_t t : texts) text = text || t == k;
        out.push_back(std::string(text ? "sW" : "uW") + std::to_string(k));
    }
    return out;
}

// A row: key, then count words, where given (word, value text) pairs are set.
std::string row(const std::string& key, std::uint32_t count, std::vector<std::pair<std::uint32_t, std::string>> set,
                std::vector<std::uint32_t> texts = {}) {
    // Key b0 with count 2, word 0 set to sct_a and word 1 set to 149 gives "b0 sct_a 149". If a
    // word is set twice the last value wins, and a pair whose word is at or past count is dropped
    // without a report.
    std::string out = key;
    for (std::uint32_t k = 0; k < count; ++k) {
        std::string value;
        for (const auto& s : set)
            if (s.first == k) value = s.second;
        bool text = false;
        for (std::uint32_t t : texts) text = text || t == k;
        // Every word has to leave something in the text, or the values after it would move one
        // column to the left. An empty name given to npcRow also ends up here and is written as a
        // quoted empty string.
        if (value.empty()) value = text ? "\"\"" : "0";
        out += " " + value;
    }
    return out;
}

// Gives null for a sheet that was not added, so sheets() also works when a test sets up just a few
// of the tables.
ds::Datasheet* sheet(const char* name) {
    return ds::DatasheetManager::instance()->find(FixedName::fromText(name));
}

FixedName n(const char* text) {
    return FixedName::fromText(text);
}

class SceneNpcTablesTest : public ::testing::Test {
protected:
    // The tests search the printed messages, so the log switch has to be on. Its old state is read
    // before it is changed, because TearDown puts it back for the tests that follow.
    void SetUp() override {
        initDebugLog();
        logWasOn_ = (debugOptionWord(kDebugLogWord) & kDebugLogSwitch) != 0;
        setDebugOptionBits(kDebugLogWord, kDebugLogSwitch, true);
        ds::DatasheetManager::createInstance();
        tables_ = std::make_unique<SceneNpcTables>();
        // Tests look at entries that no row filled and expect null rows, null links and zero
        // counts there, so the whole structure starts as zero bytes.
        std::memset(static_cast<void*>(tables_.get()), 0, sizeof(SceneNpcTables));
        capture_.Clear();
    }
    void TearDown() override {
        // Entries hold pointers to the manager's sheets, such as scheduleSheet, so they are
        // cleared while those sheets still exist.
        clearNpcTables(*tables_);
        ds::DatasheetManager::destroyInstance();
        setDebugOptionBits(kDebugLogWord, kDebugLogSwitch, logWasOn_);
    }
    // Reading also empties the capture, so a second call returns just what was printed since the
    // first. A test that looks for several messages must keep the returned text.
    std::string printed() {
        std::string text = capture_.Text();
        capture_.Clear();
        return text;
    }
    NpcTableSheets sheets() const {
        // The initialisers are positional and must follow the member order of NpcTableSheets. The
        // npcsch and npcai sheets are not passed in, since the load finds them by number.
        return NpcTableSheets{sheet("r_mob_def"),    sheet("r_mob_sch"),     sheet("r_fao_def"), sheet("r_fao_sch"),
                              sheet("r_bt_sct_atr"), sheet("r_bt_sct_sch"),  sheet("r_bt_enc_atr"),
                              sheet("r_npc_def"),    sheet("r_npcinte_def"), sheet("r_npcinte_sch")};
    }
    // An r_npc_def row: name text at word 5, index and schedule number at word 9.
    static std::string npcRow(const std::string& key, const char* name, std::int32_t index, std::int32_t schedule,
                              std::uint32_t word10 = 0, std::uint32_t word11 = 0) {
        // The index starts at bit 0 and the schedule number takes 12 bits from bit 11: index 3
        // with schedule 20 gives 3 + 20 * 2048 = 40963. Schedule -1 is cut to 0xFFF before the
        // shift, which keeps its sign bits out of bit 23 and above. The index is not cut, so it
        // must stay below 2048.
        const std::uint32_t w9 = std::uint32_t(index) | (std::uint32_t(schedule) & 0xFFFu) << 11;
        return row(key, 13,
                   {{5, name}, {9, std::to_string(w9)}, {10, std::to_string(word10)}, {11, std::to_string(word11)}},
                   {5});
    }
    static void addNpcs(const std::vector<std::string>& rows) {
        addSheet("r_npc_def", versionOf("r_npc_def"), words(13, {5}), rows);
    }
    std::unique_ptr<SceneNpcTables> tables_;
    plat::os::testing::DebugOutputCapture capture_;
    bool logWasOn_ = false;
};

TEST(BandIndex, AcceptsTheFirstFiftyOfEachBand) {
    // Each hundred maps to fifty indices: 149 is 1 * 50 + 49 = 99 and 449 is 4 * 50 + 49 = 249.
    // The rejected values, among them the whole hundreds from 100 to 400 and a negative one, give
    // 250, one past the last index, so a later size check drops them too.
    const struct {
        std::int32_t value, index;
    } cases[] = {{0, 0},     {49, 49},   {101, 51},  {149, 99},  {201, 101}, {249, 149}, {301, 151}, {349, 199},
                 {401, 201}, {449, 249}, {50, 250},  {100, 250}, {150, 250}, {200, 250}, {300, 250}, {400, 250},
                 {450, 250}, {1023, 250}, {-1, 250}};
    for (const auto& c : cases) EXPECT_EQ(c.index, bandIndex(c.value)) << c.value;
}

TEST_F(SceneNpcTablesTest, BandedMobRowsLandAtTheirIndexAndRejectedOnesAreSkipped) {
    std::vector<std::string> rows;
    // The first six values fit their band and the last six do not. The row keys (m49) differ from
    // the names (mob49), so a look-up by the wrong one of the two would show.
    const std::int32_t values[] = {0, 49, 101, 149, 201, 449, 50, 100, 150, 200, 400, 450};
    for (std::int32_t v : values)
        rows.push_back(row("m" + std::to_string(v), 2, {{0, "mob" + std::to_string(v)}, {1, std::to_string(v)}}, {0}));
    addSheet("r_mob_def", versionOf("r_mob_def"), words(2, {0}), rows);
    // The schedule row is keyed by the mob's name. Just mob49 has one, so index 49 must find a
    // schedule and index 0 must not.
    addSheet("r_mob_sch", versionOf("r_mob_sch"), words(15), {row("mob49", 15, {})});
    loadNpcTables(*tables_, sheets());
    const std::string log = printed();
    const struct {
        std::int32_t index;
        const char* name;
    } accepted[] = {{0, "mob0"}, {49, "mob49"}, {51, "mob101"}, {99, "mob149"}, {101, "mob201"}, {249, "mob449"}};
    std::int32_t used = 0;
    // Counting over the whole array also catches a rejected row that was stored at some unexpected
    // index.
    for (const auto& e : tables_->mobs) used += e.row != nullptr;
    EXPECT_EQ(6, used);
    for (const auto& a : accepted) {
        EXPECT_NE(nullptr, tables_->mobs[a.index].row) << a.index;
        EXPECT_STREQ(a.name, tables_->mobs[a.index].name.c_str()) << a.index;
    }
    EXPECT_NE(nullptr, tables_->mobs[49].scheduleRow);
    EXPECT_EQ(nullptr, tables_->mobs[0].scheduleRow);
    for (std::int32_t v : {50, 100, 150, 200, 400, 450})
        EXPECT_NE(log.find("帯域オーバー[" + std::to_string(v) + "]"), std::string::npos) << v;
}

TEST_F(SceneNpcTablesTest, SizesDuplicatesAndTheEncounterTables) {
    // Word 3 is the name and word 5 the index. 1935 is the last entry of the array, 1936 is the
    // first value outside it, and f2 and f3 compete for index 3.
    addSheet("r_fao_def", versionOf("r_fao_def"), words(7, {3}),
             {row("f0", 7, {{3, "fa_a"}, {5, "1935"}}, {3}), row("f1", 7, {{3, "fa_b"}, {5, "1936"}}, {3}),
              row("f2", 7, {{3, "fa_c"}, {5, "3"}}, {3}), row("f3", 7, {{3, "fa_d"}, {5, "3"}}, {3})});
    // 149 becomes index 99. 150 breaks the band rule and becomes 250, so this one row causes both
    // a band message and a size message.
    addSheet("r_bt_sct_atr", versionOf("r_bt_sct_atr"), words(2, {0}),
             {row("b0", 2, {{0, "sct_a"}, {1, "149"}}, {0}), row("b1", 2, {{0, "sct_b"}, {1, "150"}}, {0})});
    // The unrelated first row puts sct_a at row 1, so a schedule id left at zero cannot pass for a
    // found one.
    addSheet("r_bt_sct_sch", versionOf("r_bt_sct_sch"), words(29), {row("other", 29, {}), row("sct_a", 29, {})});
    // This sheet mixes texts and numbers, so its fields come from the resident schema's
    // descriptors and not from words(). The test stops here if the schema is missing, because the
    // descriptors are read next.
    const ds::ResidentSchema* enc = ds::findResidentSchema("r_bt_enc_atr");
    ASSERT_NE(nullptr, enc);
    std::vector<std::string> encFields(enc->descriptors, enc->descriptors + enc->descriptorCount);
    // The area array has 50 entries. 49 is the last one, 50 breaks the band rule, and 101 fits its
    // band but becomes 51, which is past the end.
    addSheet("r_bt_enc_atr", enc->version, encFields,
             {"area_a \"cyl\" 49 0 0 0 0 0", "area_b \"cyl\" 50 0 0 0 0 0", "area_c \"cyl\" 101 0 0 0 0 0"});
    addSheet("r_npcinte_def", versionOf("r_npcinte_def"), words(2, {0}),
             {row("i0", 2, {{0, "look"}, {1, "63"}}, {0}), row("i1", 2, {{0, "far"}, {1, "64"}}, {0})});
    // No row is called look, so the definition is reported and yet stays in the table with a null
    // schedule row.
    addSheet("r_npcinte_sch", versionOf("r_npcinte_sch"), words(7), {row("nothing", 7, {})});
    loadNpcTables(*tables_, sheets());
    const std::string log = printed();

    EXPECT_STREQ("fa_a", tables_->faObjs[1935].name.c_str());
    EXPECT_NE(log.find("DatasheetElementFaObjDefサイズオーバー[MAX:1936][1936]"), std::string::npos);
    EXPECT_NE(log.find("DatasheetElementFaObjDefインデックスが重複[3]"), std::string::npos);
    EXPECT_STREQ("fa_d", tables_->faObjs[3].name.c_str());  // the later row overwrites

    EXPECT_STREQ("sct_a", tables_->btScenes[99].name.c_str());
    EXPECT_NE(nullptr, tables_->btScenes[99].scheduleRow);
    EXPECT_EQ(1, tables_->btScenes[99].scheduleId);
    EXPECT_NE(log.find("BtSceneTableAtrInfo帯域オーバー[150]"), std::string::npos);
    EXPECT_NE(log.find("DatasheetElementBtSceneTableAtrサイズオーバー[MAX:250][250]"), std::string::npos);

    EXPECT_STREQ("area_a", tables_->areas[49].name.c_str());
    EXPECT_NE(log.find("BtEncountAreaAtrList帯域オーバー[50]"), std::string::npos);
    EXPECT_NE(log.find("DatasheetElementBtEncountAreaAtrサイズオーバー[MAX:50][50]"), std::string::npos);
    EXPECT_NE(log.find("DatasheetElementBtEncountAreaAtrサイズオーバー[MAX:50][51]"), std::string::npos);

    EXPECT_STREQ("look", tables_->interests[63].name.c_str());
    EXPECT_EQ(nullptr, tables_->interests[63].scheduleRow);
    EXPECT_NE(log.find("DatasheetElementNpcInterestSchがないです[look]"), std::string::npos);
    EXPECT_NE(log.find("DatasheetElementNpcInterestDefサイズオーバー[MAX:64][64]"), std::string::npos);
}

// A repeated index whose first row has no name still sits in the list once: the list stays
// open at its end (before, the second append closed it on itself and every walk ran for ever).
TEST_F(SceneNpcTablesTest, ARepeatedIndexWithoutANameStaysInTheListOnce) {
    addNpcs({npcRow("a", "", 5, -1), npcRow("b", "later", 5, -1), npcRow("c", "other", 6, -1)});
    loadNpcTables(*tables_, sheets());
    // The bound on n ends the walk over a closed list at 5, so such a list fails the comparison
    // instead of hanging the test.
    auto walk = [&] {
        std::int32_t n = 0;
        for (const DatasheetElementNpcDef* e = tables_->npcLists[0].first; e != nullptr && n <= 4; e = e->next) ++n;
        return n;
    };
    // Three rows use two different indices, so the list holds two entries, and the stored count
    // has to agree with the walk.
    EXPECT_EQ(2, walk());
    EXPECT_EQ(2u, std::uint32_t(tables_->npcLists[0].count));
    EXPECT_STREQ("later", tables_->npcs[5].name.c_str());
    reloadNpcTables(*tables_, sheets());
    EXPECT_EQ(2, walk());
}

TEST_F(SceneNpcTablesTest, NpcDefinitionsFindTheirScheduleAndAiSheets) {
    // With schedule -1 the sheet number comes from the index plus one, so index 7 reads npcsch008.
    // A given schedule number replaces the index in that sum: porter has index 3 and schedule 20
    // and reads npcsch021.
    addNpcs({npcRow("a", "guard", 7, -1, 0x80000000u, 0xA0000000u), npcRow("b", "porter", 3, 20),
             npcRow("c", "lost", 4, -1), npcRow("d", "big", 1350, -1), npcRow("e", "guard2", 7, -1)});
    addSheet("npcsch008", 1, words(2), {row("guard", 2, {}), row("guard2", 2, {})});
    addSheet("npcai008", 1, words(2), {row("ai", 2, {})});
    addSheet("npcsch021", 1, words(2), {row("porter", 2, {})});
    addSheet("npcai021", 1, words(2), {row("ai", 2, {})});
    // Both sheets for index 4 exist, but the schedule has no row for lost. The AI sheet is then
    // left out as well, so both pointers are expected to be null.
    addSheet("npcsch005", 1, words(2), {row("someone", 2, {})});
    addSheet("npcai005", 1, words(2), {row("ai", 2, {})});
    loadNpcTables(*tables_, sheets());
    const std::string log = printed();

    const DatasheetElementNpcDef& guard = tables_->npcs[7];
    EXPECT_STREQ("guard2", guard.name.c_str());  // the duplicate overwrote
    EXPECT_NE(log.find("DatasheetElementNpcDefインデックスが重複[7]"), std::string::npos);
    EXPECT_EQ(sheet("npcsch008"), guard.scheduleSheet);
    EXPECT_EQ(sheet("npcai008"), guard.aiSheet);
    EXPECT_NE(nullptr, guard.scheduleRow);
    EXPECT_EQ(7u, guard.index & 0xFFF);
    EXPECT_FLOAT_EQ(1.0f, guard.rotation[3]);

    EXPECT_EQ(sheet("npcsch021"), tables_->npcs[3].scheduleSheet);
    EXPECT_EQ(nullptr, tables_->npcs[4].scheduleSheet);  // no row "lost" in npcsch005
    EXPECT_EQ(nullptr, tables_->npcs[4].aiSheet);
    EXPECT_NE(log.find("DatasheetElementNpcDefサイズオーバー[MAX:1350][1350]"), std::string::npos);

    // Row order, the overwritten entry once.
    std::vector<std::int32_t> order;
    // Entries live in one array, so the pointer difference is the index. The second row for index
    // 7 moves that entry to the end, which gives 3, 4, 7 and not 7, 3, 4.
    for (const DatasheetElementNpcDef* e = tables_->npcLists[0].first; e != nullptr; e = e->next)
        order.push_back(std::int32_t(e - tables_->npcs));
    EXPECT_EQ((std::vector<std::int32_t>{3, 4, 7}), order);
    EXPECT_EQ(3, tables_->npcLists[0].count);
}

TEST_F(SceneNpcTablesTest, FlagAndBandMaskComeFromTheRow) {
    // Bit 31 of word 10 goes to state bit 23, and the top four bits of word 11 go to bits 24 to
    // 27, which makes 0x0A800000 for the first row. The second row sets all the other bits of both
    // words and must leave state at 0.
    addNpcs({npcRow("a", "x", 2, -1, 0x80000000u, 0xA0000000u), npcRow("b", "y", 5, -1, 0x7FFFFFFFu, 0x0FFFFFFFu)});
    loadNpcTables(*tables_, sheets());
    EXPECT_EQ(1u << 23 | 0xAu << 24, tables_->npcs[2].state);
    EXPECT_EQ(0u, tables_->npcs[5].state);
}

TEST_F(SceneNpcTablesTest, AReloadKeepsListsNamesAndCounters) {
    addNpcs({npcRow("a", "n1", 1, -1), npcRow("b", "n2", 2, -1), npcRow("c", "n3", 3, -1), npcRow("d", "n4", 4, -1)});
    addSheet("r_fao_def", versionOf("r_fao_def"), words(7, {3}), {row("f0", 7, {{3, "fa"}, {5, "9"}}, {3})});
    loadNpcTables(*tables_, sheets());
    SceneNpcTables& t = *tables_;
    // The field population moves 3 to list 2 and 1 to list 3, and writes run-time fields.
    auto unlink = [&](DatasheetElementNpcDef* e) {
        // The links of the removed entry keep their old values here. push overwrites both of them,
        // so each unlink has to be followed by a push before the entry is used again.
        NpcDefList& l = t.npcLists[0];
        if (e->prev) e->prev->next = e->next; else l.first = e->next;
        if (e->next) e->next->prev = e->prev; else l.last = e->prev;
        --l.count;
    };
    auto push = [&](std::int32_t list, DatasheetElementNpcDef* e) {
        NpcDefList& l = t.npcLists[list];
        e->next = nullptr;
        e->prev = l.last;
        if (l.last) l.last->next = e; else l.first = e;
        l.last = e;
        ++l.count;
    };
    unlink(&t.npcs[3]);
    push(1, &t.npcs[3]);
    unlink(&t.npcs[1]);
    push(2, &t.npcs[1]);
    t.npcs[2].aiName = n("walker");
    // These bits lie above the index proper, which the load keeps in the low part of the same
    // word. A reload that stored the whole word afresh would lose them.
    t.npcs[2].index |= 0x1Fu << 16;
    t.npcs[2].state |= 0x0305u;
    t.npcs[2].runFloat = 2.5f;
    t.faObjs[9].runFlag = 1;
    t.faObjs[9].runValue = 77;

    reloadNpcTables(t, sheets());
    auto members = [&](std::int32_t list) {
        std::vector<std::int32_t> out;
        for (const DatasheetElementNpcDef* e = t.npcLists[list].first; e != nullptr; e = e->next)
            out.push_back(std::int32_t(e - t.npcs));
        return out;
    };
    // A reload that linked each row again would bring 1 and 3 back into the first list. The
    // entries must stay in the lists they were moved to, in the same order.
    EXPECT_EQ((std::vector<std::int32_t>{2, 4}), members(0));
    EXPECT_EQ((std::vector<std::int32_t>{3}), members(1));
    EXPECT_EQ((std::vector<std::int32_t>{1}), members(2));
    EXPECT_STREQ("walker", t.npcs[2].aiName.c_str());
    EXPECT_EQ(0x1Fu, (t.npcs[2].index >> 16) & 0x1F);
    EXPECT_EQ(0x0305u, t.npcs[2].state & 0xFFFF);
    EXPECT_FLOAT_EQ(2.5f, t.npcs[2].runFloat);
    EXPECT_STREQ("n3", t.npcs[3].name.c_str());
    EXPECT_EQ(1, t.faObjs[9].runFlag);
    EXPECT_EQ(77u, t.faObjs[9].runValue);
}

TEST_F(SceneNpcTablesTest, RareEncountersTakeEightDistinctNamesPerArea) {
    addSheet("r_bt_sct_sch", versionOf("r_bt_sct_sch"), words(29), {row("r0", 29, {}), row("r1", 29, {})});
    const ds::Datasheet* schedule = sheet("r_bt_sct_sch");
    // r1 is the second schedule row, so the id checked below is 1 and not the zero of an empty
    // entry.
    EXPECT_TRUE(registerRareEncounter(*tables_, schedule, 4, n("r1")));
    EXPECT_FALSE(registerRareEncounter(*tables_, schedule, 4, n("r1")));
    EXPECT_NE(printed().find("二重登録されました[4 : r1]"), std::string::npos);
    // Seven more names fill the area up to eight, counting r1. None of them has a schedule row,
    // and they are accepted all the same.
    for (std::int32_t i = 2; i <= 8; ++i)
        EXPECT_TRUE(registerRareEncounter(*tables_, schedule, 4, n(("x" + std::to_string(i)).c_str()))) << i;
    EXPECT_FALSE(registerRareEncounter(*tables_, schedule, 4, n("ninth")));
    EXPECT_NE(printed().find("サイズオーバー(最大登録8)[4]"), std::string::npos);
    EXPECT_EQ(8, tables_->rare[4].count);
    EXPECT_NE(nullptr, tables_->rare[4].first->scheduleRow);
    EXPECT_EQ(1, tables_->rare[4].first->scheduleId);
    // Areas run from 0 to 49, so the values just outside on both sides are refused and the last
    // valid one is taken.
    EXPECT_FALSE(registerRareEncounter(*tables_, schedule, 50, n("r0")));
    EXPECT_FALSE(registerRareEncounter(*tables_, schedule, -1, n("r0")));
    EXPECT_TRUE(registerRareEncounter(*tables_, schedule, 49, n("r0")));
    // TearDown clears the tables once more, so clearing has to work on tables that are already
    // empty.
    clearNpcTables(*tables_);
    EXPECT_EQ(nullptr, tables_->rare[4].first);
}

TEST_F(SceneNpcTablesTest, RowsShorterThanTheirFieldsAreSkipped) {
    // One-word rows of every definition sheet: no field past the first word is read.
    for (const char* name : {"r_mob_def", "r_fao_def", "r_bt_sct_atr", "r_npc_def", "r_npcinte_def"})
        addSheet(name, 1, words(1), {row("short", 1, {{0, "7"}})});
    // A one-word row is 4 bytes long, while the mob index is in word 1 and the NPC index in word
    // 9. The row length has to be compared with the field positions before such a field is read.
    loadNpcTables(*tables_, sheets());
    for (const auto& e : tables_->mobs) EXPECT_EQ(nullptr, e.row);
    for (const auto& e : tables_->npcs) EXPECT_EQ(nullptr, e.row);
    EXPECT_EQ(0, tables_->npcLists[0].count);
}

}  // namespace
}  // namespace vireo::scene::test
