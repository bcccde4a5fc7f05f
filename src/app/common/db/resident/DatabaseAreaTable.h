// The database's per-area table: eight byte entries, entry 5 the current one, entry 6 the
// one read for index -1, and the area word that the navigation map's layer sets. Kept for
// the run only: nothing here is saved yet. Any thread may read or write a single entry.
#pragma once
#include <cstdint>

namespace vireo::db {

constexpr std::int32_t kAreaEntryCount = 8;
constexpr std::int32_t kCurrentAreaEntry = 5;

// The entry of an index (-1 reads entry 6); -1 for an index outside 0-7 or an entry of 0.
std::int32_t getAreaEntry(std::int32_t index);
// Indices 0-4 only: the entry becomes the current one (entry 5), and entry 7 takes it too
// unless entries 7 and 0 are equal.
void selectAreaEntry(std::int32_t index);
// Writes one entry (the tables' loaders and tests); indices outside 0-7 are ignored.
void setAreaEntry(std::int32_t index, std::uint8_t value);
std::int32_t getAreaNumber();
void setAreaNumber(std::int32_t area);

}  // namespace vireo::db
