// The special entries of a cutscene's schedule package (an XKQ package): the alias table
// "!!cutreslist" (32-byte records of a 16-byte label and a 16-byte entry name), the vleaf
// instances "!!cutvins", the schedule binary "!!cutsch", the sound resource information
// "!!cutsndrsinf" (which must begin with 'S', 'R', 'B') and the ordinary entries with the
// three type letters of their table row. Format beside this file (CutSceneSchedule.txt).
// The package comes from a file: every count, offset and size is checked against its size.
#pragma once
#include <cstdint>
#include <vector>

#include <Kiva/Engine/Common/FixedName.h>

namespace vireo::loader {

constexpr std::uint32_t kCutAliasRecordSize = 32;

struct CutScheduleAlias {
    FixedName label;
    FixedName entryName;
};

struct CutScheduleEntry {
    FixedName name;
    char type[3];
};

struct CutScheduleContents {
    std::vector<CutScheduleEntry> entries;  // names not beginning with '!', package order
    std::vector<CutScheduleAlias> aliases;
    const std::uint8_t* vins = nullptr;
    std::uint32_t vinsSize = 0;
    const std::uint8_t* schedule = nullptr;
    std::uint32_t scheduleSize = 0;
    const std::uint8_t* soundInfo = nullptr;
    std::uint32_t soundInfoSize = 0;
    bool soundInfoValid = false;  // present and beginning with "SRB"
};

// Relocates package in place and lists its special and ordinary entries. False, with a
// report, when the package is damaged (nothing is listed then). A partial last alias record
// is reported and left out; a label or entry name is read as at most 15 characters.
bool readCutSchedulePackage(std::uint8_t* package, std::uint32_t size, CutScheduleContents* out);

}  // namespace vireo::loader
