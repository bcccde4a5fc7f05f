// Resident test sheets from sheet texts: written with vireo-pack's sheet writer and added to the
// data-sheet manager (which must exist) under their name and resident schema, optionally
// joined under a parent sheet.
#pragma once
#include <app/common/ds/Datasheet.h>
#include <app/common/ds/DatasheetRegistry.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "KvqWriter.h"

namespace vireo::gamemain::test {

inline void addResidentTextSheet(const std::string& text, const char* schemaName, const char* name,
                                 const char* parent = nullptr) {
    std::string error;
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(pack::buildKvqFromText(text, false, &bytes, &error)) << error;
    auto* package = new std::uint8_t[bytes.size()];
    std::memcpy(package, bytes.data(), bytes.size());
    const ds::ResidentSchema* schema = ds::findResidentSchema(schemaName);
    ASSERT_NE(schema, nullptr);
    ASSERT_EQ(ds::DatasheetManager::instance()->addSheet(FixedName::fromText(name),
                                                         parent ? FixedName::fromText(parent) : FixedName{}, package,
                                                         std::uint32_t(bytes.size()), schema->schema(), false),
              0);
}

}  // namespace vireo::gamemain::test
