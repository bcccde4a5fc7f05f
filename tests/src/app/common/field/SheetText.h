// Test sheets from sheet texts: written with vireo-pack's sheet writer and added to the
// data-sheet manager (which must exist) under their name, with a schema of recordBytes-long
// records and no fields.
#pragma once
#include <app/common/ds/Datasheet.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "KvqWriter.h"

namespace vireo::field::test {

inline const ds::Datasheet* addTextSheet(const std::string& text, const char* sheetName, std::uint32_t recordBytes) {
    std::string error;
    std::vector<std::uint8_t> bytes;
    EXPECT_TRUE(pack::buildKvqFromText(text, false, &bytes, &error)) << error;
    auto* package = new std::uint8_t[bytes.size()];
    std::memcpy(package, bytes.data(), bytes.size());
    const FixedName name = FixedName::fromText(sheetName);
    ds::DatasheetManager* manager = ds::DatasheetManager::instance();
    EXPECT_EQ(0, manager->addSheet(name, FixedName{}, package, std::uint32_t(bytes.size()),
                                   {1, recordBytes, nullptr, nullptr, 0}, false));
    return manager->find(name);
}

// Row "r" of a sheet of whole-word columns (names quoted, numbers as they are); the record is
// recordBytes long, or a word a column.
inline const std::uint8_t* addWordRow(const char* sheetName,
                                      const std::vector<std::pair<std::string, std::string>>& columns,
                                      std::uint32_t recordBytes = 0) {
    std::string text = std::string("sheet ") + sheetName + "\nversion 1\n";
    for (const auto& c : columns) text += "field " + c.first + "\n";
    text += "row r";
    for (const auto& c : columns) text += " " + (c.first[0] == 's' ? "\"" + c.second + "\"" : c.second);
    text += "\n";
    const ds::Datasheet* sheet =
        addTextSheet(text, sheetName, recordBytes != 0 ? recordBytes : std::uint32_t(4 * columns.size()));
    return sheet != nullptr ? sheet->findRecord(FixedName::fromText("r")) : nullptr;
}

}  // namespace vireo::field::test
