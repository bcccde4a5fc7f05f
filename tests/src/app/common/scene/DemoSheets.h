// The scene data sheet's 63 tables and "r_vireo" from the demo sheets, written with vireo-pack's
// sheet writer and added to the data-sheet manager under the registry's schemas.
#pragma once
#include <app/common/ds/Datasheet.h>
#include <app/common/ds/DatasheetRegistry.h>
#include <app/common/scene/datasheet/SceneDataSheet.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "KvqWriter.h"

namespace vireo::scene::test {

inline std::string readDemoSheetText(const std::string& name) {
    std::ifstream in(std::string(DEMO_SHEETS) + "/" + name + ".txt");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// extraRows: lines of the test's own, after the demo sheet's (rows the demo must not carry).
inline void addDemoSheet(const std::string& name, const std::string& extraRows = "") {
    pack::KvqSheet sheet;
    std::string error;
    ASSERT_TRUE(pack::parseKvqText(readDemoSheetText(name) + extraRows, &sheet, &error)) << name << ": " << error;
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(pack::buildKvq(sheet, false, &bytes, &error)) << name << ": " << error;
    const ds::ResidentSchema* schema = ds::findResidentSchema(name.c_str());
    ASSERT_NE(schema, nullptr) << name;
    auto* package = new std::uint8_t[bytes.size()];
    std::memcpy(package, bytes.data(), bytes.size());
    ASSERT_EQ(0, ds::DatasheetManager::instance()->addSheet(FixedName::fromText(name.c_str()), FixedName{}, package,
                                                            std::uint32_t(bytes.size()), schema->schema(), false));
}

inline void addDemoTables() {
    addDemoSheet("r_vireo");
    for (std::int32_t i = 0; i < SceneDataSheet::kTableCount; ++i) addDemoSheet(SceneDataSheet::tableName(i));
}

}  // namespace vireo::scene::test
