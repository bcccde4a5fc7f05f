// Test sheets for the database's info records: sheet texts for vireo-pack's writer built
// from the registry's field list (every field 0 or "" unless a row sets it), loaded into a
// fresh data-sheet manager, and the resident table looked up again. Reports are read from
// the debug output.
#pragma once
#include <app/common/db/battle/DatabaseBattleScene.h>
#include <app/common/db/resident/DatabaseDatasheetInfoTemplate.h>
#include <app/common/ds/DatasheetSchemas.h>
#include <app/common/ds/Datasheet.h>
#include <app/common/ds/DatasheetRegistry.h>
#include <gtest/gtest.h>
#include <plat/os/Process.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DebugOptions.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "KvqWriter.h"

namespace vireo::db::test {

struct Row {
    std::string name;
    std::map<std::string, std::string> values;  // field descriptor -> value text
};

// The sheet text of rows over the registry's fields of schemaName; sheetName names the sheet
// written (a sub-sheet carries its parent's version).
inline std::string sheetText(const char* schemaName, const std::vector<Row>& rows,
                             const char* sheetName = nullptr) {
    const ds::ResidentSchema* schema = ds::findResidentSchema(schemaName);
    EXPECT_NE(schema, nullptr) << schemaName;
    if (schema == nullptr) return {};
    std::string text = std::string("sheet ") + (sheetName ? sheetName : schemaName) + "\n";
    text += "version " + std::to_string(schema->version) + "\n";
    for (std::uint32_t i = 0; i < schema->descriptorCount; ++i)
        text += std::string("field ") + schema->descriptors[i] + "\n";
    for (const Row& row : rows) {
        text += "row " + row.name;
        std::map<std::string, std::string> left = row.values;
        for (std::uint32_t i = 0; i < schema->descriptorCount; ++i) {
            const std::string d = schema->descriptors[i];
            auto it = left.find(d);
            if (it != left.end()) {
                text += it->second.empty() ? std::string(" \"\"") : " " + it->second;
                left.erase(it);
            } else {
                text += d[0] == 's' ? " \"\"" : " 0";
            }
        }
        for (const auto& unknown : left)
            ADD_FAILURE() << "no field " << unknown.first << " in " << schemaName;
        text += "\n";
    }
    return text;
}

// Writes text with vireo-pack's sheet writer and adds (or reloads) it in the manager under
// name, with schemaName's registered schema.
inline void addSheetText(const std::string& text, const char* name, const ds::DatasheetSchema& schema,
                         const char* parent = "") {
    pack::KvqSheet sheet;
    std::string error;
    ASSERT_TRUE(pack::parseKvqText(text, &sheet, &error)) << error;
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(pack::buildKvq(sheet, false, &bytes, &error)) << error;
    auto* package = new std::uint8_t[bytes.size()];
    std::memcpy(package, bytes.data(), bytes.size());
    ds::DatasheetManager* manager = ds::DatasheetManager::instance();
    const FixedName sheetName = FixedName::fromText(name);
    // A reload may change the package's size: the manager swaps the new body in.
    if (manager->find(sheetName) != nullptr)
        ASSERT_EQ(0, manager->replaceSheet(sheetName, package, std::uint32_t(bytes.size()), schema, false));
    else
        ASSERT_EQ(0, manager->addSheet(sheetName, FixedName::fromText(parent), package,
                                       std::uint32_t(bytes.size()), schema, false));
    lookUpResidentDatasheets();
}

inline void addSheetText(const std::string& text, const char* name, const char* schemaName,
                         const char* parent = "") {
    const ds::ResidentSchema* schema = ds::findResidentSchema(schemaName);
    ASSERT_NE(schema, nullptr);
    addSheetText(text, name, schema->schema(), parent);
}

inline void addSheet(const char* schemaName, const std::vector<Row>& rows) {
    addSheetText(sheetText(schemaName, rows), schemaName, schemaName);
}

// An "r_select" sheet of whole words with one record: the answers' text ids in words 0-3
// and the message's in word 6, as the live-event selector reads them ("" leaves a word empty).
inline std::string selectSheetText(const char* sheetName, const std::string& row, const std::string (&answers)[4],
                                   const std::string& message) {
    const ds::ResidentSchema* schema = ds::findResidentSchema("r_select");
    EXPECT_NE(schema, nullptr);
    if (schema == nullptr) return {};
    std::string text = std::string("sheet ") + sheetName + "\nversion " + std::to_string(schema->version) + "\n";
    std::string values;
    for (int w = 0; w < 20; ++w) {
        const bool isText = w < 4 || w == 6;
        text += std::string("field ") + (isText ? "sWord" : "iWord") + std::to_string(w) + "\n";
        const std::string& v = w < 4 ? answers[w] : message;
        values += isText ? (v.empty() ? std::string(" \"\"") : " " + v) : std::string(" 0");
    }
    return text + "row " + row + values + "\n";
}

inline std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

inline FixedName name(const char* text) {
    return FixedName::fromText(text);
}

// A fresh manager and resident table per test; everything is given back afterwards.
// One row of a battle scene's placement sheet: the kind word, the position's x (y 2, z 3,
// angle 10 x the x) and the shifted x (y 5, z 6, angle 10 x the shifted x).
struct Placement {
    const char* name;
    std::uint32_t kind;
    float x;
    float shiftX;
};

// A placement sheet under name, with the placement schema.
inline void addPlacements(const char* name, const std::vector<Placement>& rows) {
    std::string text = std::string("sheet ") + name + "\nversion " + std::to_string(kBattlePlacementVersion) + "\n";
    for (const char* f : ds::schema::kBtPlacementFields) text += std::string("field ") + f + "\n";
    for (const Placement& p : rows) {
        text += std::string("row ") + p.name + " " + std::to_string(p.kind) + " " + std::to_string(p.x) + " 2 3 " +
                std::to_string(p.x * 10) + " " + std::to_string(p.shiftX) + " 5 6 " + std::to_string(p.shiftX * 10) +
                "\n";
    }
    addSheetText(text, name, battlePlacementSchema());
}

class DbSheetTest : public ::testing::Test {
protected:
    void SetUp() override {
        initDebugLog();
        // Reports reach standard output through the debug print, which the log switch gates;
        // at its verbose level they keep the role they name, which tests check.
        logWasOn_ = (debugOptionWord(kDebugLogWord) & kDebugLogSwitch) != 0;
        setDebugOptionBits(kDebugLogWord, kDebugLogSwitch, true);
        setDebugOptionBits(kDebugVerboseLogWord, kDebugVerboseLogSwitch, true);
        testing::resetResidentDatasheets();
        ds::DatasheetManager::createInstance();
    }
    void TearDown() override {
        ds::DatasheetManager::destroyInstance();
        testing::resetResidentDatasheets();
        setDebugOptionBits(kDebugLogWord, kDebugLogSwitch, logWasOn_);
        setDebugOptionBits(kDebugVerboseLogWord, kDebugVerboseLogSwitch, false);
    }
    // Reports from now on; reports() gives them and forgets them.
    void captureReports() { capture_.Clear(); }
    std::string reports() {
        std::string text = capture_.Text();
        capture_.Clear();
        return text;
    }
    plat::os::testing::DebugOutputCapture capture_;
    bool logWasOn_ = false;
};

}  // namespace vireo::db::test
