// Fixtures of the encounter tests: sheets from the demo data or from text, written with
// vireo-pack's sheet writer; battle-scene table rows as the format note lays them out; a
// database double for the monster book, the battle scenes' enemies and the work values.
#pragma once
#include <app/common/ds/Datasheet.h>
#include <app/common/ds/DatasheetRegistry.h>
#include <app/common/scene/datasheet/SceneDataSheet.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "KvqWriter.h"

namespace vireo::scene::test {

// Encounter tests take their sheets and their outside answers from here. Sheet text, read from a
// demo file or composed by tableText from TableRow values, goes to putSheet, which parses it,
// packs it under the registered schema and hands it to the shared data-sheet manager. Nothing here
// removes a sheet again, so putting the same name later replaces the earlier content.
// DatabaseDouble answers the encounter code from maps the test fills beforehand and keeps the
// recorded encounters for the test to read.
inline std::string readDemoText(const std::string& name) {
    std::ifstream in(std::string(DEMO_SHEETS) + "/" + name + ".txt");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void putSheet(const std::string& name, const std::string& text) {
    pack::KvqSheet sheet;
    std::string error;
    ASSERT_TRUE(pack::parseKvqText(text, &sheet, &error)) << name << ": " << error;
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(pack::buildKvq(sheet, false, &bytes, &error)) << name << ": " << error;
    const ds::ResidentSchema* schema = ds::findResidentSchema(name.c_str());
    ASSERT_NE(schema, nullptr) << name;
    // The packed bytes move to an array of their own because the vector ends with this function.
    // The array is handed to the manager and is not freed here.
    auto* package = new std::uint8_t[bytes.size()];
    std::memcpy(package, bytes.data(), bytes.size());
    ds::DatasheetManager* manager = ds::DatasheetManager::instance();
    const FixedName sheetName = FixedName::fromText(name.c_str());
    // A sheet left by an earlier call or test is replaced, so callers need not know whether the
    // name is already present.
    if (manager->find(sheetName) != nullptr)
        ASSERT_EQ(0, manager->replaceSheet(sheetName, package, std::uint32_t(bytes.size()), schema->schema(), false));
    else
        ASSERT_EQ(0, manager->addSheet(sheetName, FixedName{}, package, std::uint32_t(bytes.size()), schema->schema(),
                                       false));
}

// One "r_btstab" row as the format note lays it out.
struct TableRow {
    std::string name;
    std::vector<std::int32_t> ids;      // slots 0.. in order
    std::vector<std::int32_t> weights;  // slots 0.. in order
    std::string alternate, next;
    // 31 sets all five attribute bits.
    std::int32_t group = 0, attribute = 31, minimum = 0, chance = 0;
    bool tableFlag = false;
    // The low 12 bits are written; higher ones are masked off.
    std::uint32_t slotFlags = 0;
};

// The header and the rows must list the same 33 columns in the same order: columns 24 and 25 are
// text, the others are integers. The words array keeps places 24 and 25 too, but they are not
// printed, so word numbers and column numbers agree.
inline std::string tableText(const std::vector<TableRow>& rows) {
    std::string text = "sheet r_btstab\n";
    for (int w = 0; w < 33; ++w) {
        if (w == 24)
            text += "field sAltTable\n";
        else if (w == 25)
            text += "field sNextTable\n";
        else
            text += "field iWord" + std::to_string(w) + "\n";
    }
    for (const TableRow& r : rows) {
        // Starts at zero, so slots the row does not list come out as 0.
        std::uint32_t words[33] = {};
        for (std::size_t i = 0; i < r.ids.size(); ++i) words[i] = std::uint32_t(r.ids[i]);
        // Weights take one byte each, four to a word, from word 26: slot 5 lands in word 27, bits
        // 8 to 15. Twelve weights fill words 26 to 28, and word 29 is assigned whole just below.
        for (std::size_t i = 0; i < r.weights.size(); ++i)
            words[26 + i / 4] |= std::uint32_t(std::uint8_t(r.weights[i])) << (8 * (i % 4));
        words[29] = r.slotFlags & 0xFFFu;
        // The flag is bit 88 counted from the start of word 29. Words 29 and 30 hold the first 64,
        // which leaves bit 24 of word 31.
        if (r.tableFlag) words[31] |= 1u << (88 - 64);
        // Attribute in bits 0 to 4, group in 5 to 12, minimum in 16 to 23, chance in 24 to 31.
        // Attribute 31, group 2, minimum 3 and chance 50 give 0x3203005F.
        words[32] = (std::uint32_t(r.attribute) & 31u) | (std::uint32_t(r.group) & 0xFFu) << 5 |
                    (std::uint32_t(r.minimum) & 0xFFu) << 16 | (std::uint32_t(r.chance) & 0xFFu) << 24;
        text += "row " + r.name;
        // Words are printed as signed numbers, so a chance of 128 or more makes the last column
        // negative; the bits stay the same.
        for (int w = 0; w < 33; ++w) {
            if (w == 24)
                text += " \"" + r.alternate + "\"";
            else if (w == 25)
                text += " \"" + r.next + "\"";
            else
                text += " " + std::to_string(std::int32_t(words[w]));
        }
        text += "\n";
    }
    return text;
}

// The monster book by spec, the battle scenes' enemy lists and the work values.
class DatabaseDouble : public ISceneEncountDatabase {
public:
    std::map<std::string, std::int32_t> states;  // missing: 1
    std::map<std::string, bool> needed;
    std::map<std::string, std::int32_t> lastOne;  // missing: no row
    std::map<std::int32_t, std::vector<std::string>> scenes;
    std::map<std::int32_t, std::int32_t> work;
    std::int32_t monsterBookState(const FixedName& spec) override {
        auto it = states.find(spec.c_str());
        return it == states.end() ? 1 : it->second;
    }
    // A spec not in the map is inserted as false, so false is the default.
    bool isNeededByScenario(const FixedName& spec) override { return needed[spec.c_str()]; }
    // Without a row the answer is false and the id is left as it was.
    bool lastOneBattleScene(const FixedName& spec, std::int32_t* id) override {
        auto it = lastOne.find(spec.c_str());
        if (it == lastOne.end()) return false;
        *id = it->second;
        return true;
    }
    bool isBreakablePart(const FixedName&) override { return false; }
    // Returns how many specs were written, at most the capacity; an unknown scene gives 0.
    std::int32_t battleSceneEnemies(std::int32_t id, FixedName* specs, std::int32_t capacity) override {
        auto it = scenes.find(id);
        if (it == scenes.end()) return 0;
        std::int32_t n = 0;
        for (const std::string& s : it->second)
            if (n < capacity) specs[n++] = FixedName::fromText(s.c_str());
        return n;
    }
    // Unlike battleSceneEnemies, the count is the scene's full number of enemies even when fewer
    // entries fit. An unknown scene gives -1 and a count of 0.
    std::int32_t fillEnemyList(std::int32_t id, AutoActivateEntry* entries, std::int32_t capacity,
                               std::int32_t* count) override {
        auto it = scenes.find(id);
        *count = 0;
        if (it == scenes.end()) return -1;
        *count = std::int32_t(it->second.size());
        for (std::int32_t i = 0; i < *count && i < capacity; ++i) {
            char name[24];
            // The remainder keeps the number at two digits, as in "auto_e07".
            std::snprintf(name, sizeof name, "auto_e%02d", int(i % 100));
            entries[i].name = FixedName::fromText(name);
            entries[i].spec = FixedName::fromText(it->second[std::size_t(i)].c_str());
        }
        // Scene 5 answers 105, which a test can tell apart from the scene id itself.
        return 100 + id;
    }
    void recordEncounter(std::int32_t id) override { recorded.push_back(id); }
    std::vector<std::int32_t> recorded;
    // An index that was not set reads as 0.
    std::int32_t workValue(std::int32_t index) override { return work[index]; }
    void setWorkValue(std::int32_t index, std::int32_t value) override { work[index] = value; }
};

}  // namespace vireo::scene::test
