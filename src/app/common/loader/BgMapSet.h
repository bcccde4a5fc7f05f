// Map sets of the background loader: the 120-byte "r_mapset" row and its 40 signed 12-bit
// block entries, the order in which a set's blocks load (priority blocks first, each block
// once), the grouping by the linked sets, block names, and the unload passes that wait for
// blocks still referenced by other leaving blocks.
#pragma once
#include <cstdint>
#include <functional>

#include <Kiva/Engine/Common/FixedName.h>

namespace vireo::loader {

constexpr std::uint32_t kMapSetSchemaVersion = 0x75DE5B6E;
constexpr std::uint32_t kMapSetRowSize = 120;
constexpr std::int32_t kMapSetBlockCount = 40;
constexpr std::int32_t kBgMaxBlocks = 42;
constexpr std::int32_t kBgBlockBits = 1024;

// The row as stored: thirty little-endian words (text words are sheet offsets).
struct MapSetRow {
    std::uint32_t words[kMapSetRowSize / 4];
};
static_assert(sizeof(MapSetRow) == kMapSetRowSize, "map-set rows are 120 bytes");

// Bytes of a sheet row into a row; size below 120 leaves the rest zero.
MapSetRow mapSetRowFromBytes(const std::uint8_t* bytes, std::uint32_t size);

std::int32_t mapSetLoadingTime(const MapSetRow& row);  // milliseconds
std::int32_t mapSetLocation(const MapSetRow& row);     // signed 11-bit
std::int32_t getMapSetBlockCount();
// Entry index (0-39) of the row; one data correction applies to "mset_wdaa_ts118".
// An index outside 0-39 answers 0.
std::int32_t getMapSetBlock(const MapSetRow& row, std::int32_t index, const FixedName& mapSetName);

// Block number of an entry value: |v|, less 1,000 above 1,000.
std::int32_t blockOfEntry(std::int32_t value);
// Entries up to 1,000 in magnitude come with the block's scene pack.
bool entryWithScenePack(std::int32_t value);
bool isPriorityBlock(const MapSetRow& row, std::int32_t value);

struct LoadBlockParam {
    std::int32_t block;
    std::int32_t withScenePack;
};

// 1,024 bits, one per block number.
struct BlockBits {
    std::uint32_t words[kBgBlockBits / 32] = {};
    void set(std::int32_t block) { words[unsigned(block) % kBgBlockBits / 32] |= 1u << (unsigned(block) % 32); }
    void clear(std::int32_t block) { words[unsigned(block) % kBgBlockBits / 32] &= ~(1u << (unsigned(block) % 32)); }
    bool test(std::int32_t block) const {
        return block >= 0 && block < kBgBlockBits && (words[block / 32] >> (block % 32) & 1u) != 0;
    }
};

// The load order of count entry values (at most 42, more stops the program): the priority
// blocks in the given order, then the others by ascending block number. A block appears
// once; its first value decides whether it comes with its scene pack. Returns the count.
std::int32_t buildLoadList(const MapSetRow& row, const std::int32_t* values, std::int32_t count,
                           LoadBlockParam out[kBgMaxBlocks]);

// The blocks of a linked set: its 40 entries; "lset_wdaa_lf342" also holds block 696.
BlockBits linkBlockSet(const MapSetRow& linkRow, const FixedName& linkName);

// Splits list into the blocks of the first link, those of the second not yet taken, and the
// rest, each in list order. A null link takes nothing. Returns the three counts.
void groupByLinks(const LoadBlockParam* list, std::int32_t count, const BlockBits* link0, const BlockBits* link1,
                  LoadBlockParam groups[3][kBgMaxBlocks], std::int32_t counts[3]);

// "b_loc%03d_m%03d".
FixedName makeBlockTextName(std::int32_t location, std::int32_t block);
// Location from character 5 on, block from character 10 on (decimal digits up to the first
// other character); answers the character at position 9. Short names give 0 and -1s.
char parseBlockName(const char* name, std::int32_t* location, std::int32_t* block);
// The report text of an entry: "*" above 1,000, "-" when negative, three digits, a blank.
void formatMapSetEntry(std::int32_t value, char out[8]);

// The outcome of unloadBlockPasses.
struct UnloadPassResult {
    std::int32_t passes = 0;
    std::int32_t unloaded = 0;
    std::int32_t stuck = 0;  // blocks left loaded after the last pass
};

// Passes from the last block to the first until each is unloaded; a block still referenced
// waits for a later pass. Reports every 100 passes and gives up after the 1,002nd.
// count above 41 stops the program.
UnloadPassResult unloadBlockPasses(std::int32_t location, const std::int32_t* blocks, std::int32_t count,
                                   const std::function<bool(std::int32_t)>& isReferenced,
                                   const std::function<void(std::int32_t)>& unload);

}  // namespace vireo::loader
