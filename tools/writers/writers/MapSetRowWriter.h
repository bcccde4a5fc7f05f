// Map-set rows for the background tests: the 12-bit block entries packed the way the sheet
// stores them (entry 0 beside the party marker group of word 9, then two per word from 10).
#pragma once
#include <app/common/ds/DatasheetSchemas.h>
#include <app/common/loader/BgMapSet.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vireo::loader::testing {

inline void putMapSetEntry(MapSetRow& row, std::int32_t index, std::int32_t value) {
    const std::uint32_t v = std::uint32_t(value) & 0xFFF;
    if (index == 0) {
        row.words[9] = (row.words[9] & ~(0xFFFu << 12)) | v << 12;
        return;
    }
    const std::int32_t k = index - 1;
    const std::uint32_t shift = std::uint32_t(k % 2) * 12;
    row.words[10 + k / 2] = (row.words[10 + k / 2] & ~(0xFFFu << shift)) | v << shift;
}

// A row of location, loading time and the given entries (the rest 0); placed entries go to
// the given indexes afterwards.
inline MapSetRow mapSetRow(std::int32_t location, const std::vector<std::int32_t>& entries,
                           std::int32_t loadingTime = 0,
                           const std::vector<std::pair<std::int32_t, std::int32_t>>& placed = {}) {
    MapSetRow row{};
    row.words[7] = (std::uint32_t(loadingTime) & 0xFFFFF) | (std::uint32_t(location) & 0x7FF) << 20;
    for (std::size_t i = 0; i < entries.size(); ++i) putMapSetEntry(row, std::int32_t(i), entries[i]);
    for (const auto& p : placed) putMapSetEntry(row, p.first, p.second);
    return row;
}

// The field lines of "r_mapset" in record order, for sheets written by the kvq writer.
inline std::string mapSetKvqFields() {
    std::string text;
    for (const char* field : ds::schema::kMapSetFields) text += std::string("field ") + field + "\n";
    return text;
}

// A kvq row line: links, location and the first three field blocks 1, 2, 3.
inline std::string mapSetKvqRow(const char* name, int location, const char* link0 = "", const char* link1 = "") {
    std::string row = std::string("row ") + name + " 0 0 \"\" \"\" \"\" \"" + link0 + "\" \"" + link1 + "\" 100 " +
                      std::to_string(location) + " 0 0 0";
    for (int i = 0; i < 40; ++i) row += i < 3 ? " " + std::to_string(i + 1) : " 0";
    return row + "\n";
}

}  // namespace vireo::loader::testing
