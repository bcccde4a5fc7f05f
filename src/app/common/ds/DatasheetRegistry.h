// The schemas of the resident tables: name, the version the game expects, record size and,
// where the game reads fields by name, the field descriptors. The game's load pass and
// vireo-pack both read this table, so written sheets always carry the expected versions.
// Rows without descriptors are mapped only when their data's version matches.
#pragma once
#include <cstdint>

#include <app/common/ds/Datasheet.h>

namespace vireo::ds {

constexpr std::uint32_t kResidentSchemaCount = 158;
constexpr std::uint32_t kSoundDictionarySlot = 16;  // "r_soundfdic%s": formatted with the region suffix

struct ResidentSchema {
    const char* name;
    std::uint32_t version;
    std::uint32_t recordSize;
    const char* const* descriptors;  // null until the reading subsystem supplies them
    std::uint32_t descriptorCount;
    std::uint32_t listedDescriptorCount;  // fields the table has (0: none)
    DatasheetSchema schema() const;       // defaults are empty for every resident table
};

// Slot 0-157, null past the table.
const ResidentSchema* residentSchema(std::uint32_t slot);
// By name (the sound dictionary by its formatted or unformatted name); null when absent.
const ResidentSchema* findResidentSchema(const char* name);

}  // namespace vireo::ds
