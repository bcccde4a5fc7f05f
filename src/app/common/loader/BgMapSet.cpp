/*
 * Decodes the 40 block entries packed into a map-set row and turns them into load, grouping and
 * unload work. An entry's sign, its number and whether it exceeds 1,000 all carry meaning, so
 * values stay whole until blockOfEntry, entryWithScenePack and isPriorityBlock read them.
 * buildLoadList orders such values into a list that groupByLinks can split with sets from
 * linkBlockSet, while unloadBlockPasses takes plain block numbers. Nothing here keeps state
 * between calls.
 */
#include <app/common/loader/BgMapSet.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <plat/os/Process.h>
#include <util/lib_sys/DebugLog.h>

namespace vireo::loader {

namespace {

constexpr std::uint32_t kRoleSharing = 22;
constexpr std::uint32_t kRoleSharingBlock = 27;

// Flipping the sign bit and then subtracting it maps the upper half of the range to negatives:
// 12-bit 0xE21 is 3617, the flip gives 1569, and 1569 - 2048 is -479. bits must be 1 to 31, as a
// shift by 32 is undefined.
std::int32_t signExtend(std::uint32_t value, std::uint32_t bits) {
    const std::uint32_t sign = 1u << (bits - 1);
    value &= (1u << bits) - 1u;
    return std::int32_t(value ^ sign) - std::int32_t(sign);
}

// Entry 0 sits in bits 12-23 of word 9. From word 10 on a word holds two entries, odd indexes in
// bits 0-11 and even ones in bits 12-23: index 4 gives k = 3, so word 11, shift 12. Index 39 ends
// in the low half of word 29. There is no range check, so callers must stay within 0-39.
std::int32_t rawEntry(const MapSetRow& row, std::int32_t index) {
    if (index == 0) return signExtend(row.words[9] >> 12, 12);
    const std::int32_t k = index - 1;
    return signExtend(row.words[10 + k / 2] >> ((k % 2) * 12), 12);
}

}  // namespace

MapSetRow mapSetRowFromBytes(const std::uint8_t* bytes, std::uint32_t size) {
    MapSetRow row{};
    const std::uint32_t n = std::min(size, kMapSetRowSize);
    // The OR relies on the row starting zeroed, and the shifts give the same words on a host of
    // either byte order.
    for (std::uint32_t i = 0; i < n; ++i) row.words[i / 4] |= std::uint32_t(bytes[i]) << (8 * (i % 4));
    return row;
}

std::int32_t mapSetLoadingTime(const MapSetRow& row) { return std::int32_t(row.words[7] & 0xFFFFF); }

std::int32_t mapSetLocation(const MapSetRow& row) { return signExtend(row.words[7] >> 20, 11); }

std::int32_t getMapSetBlockCount() { return kMapSetBlockCount; }

std::int32_t getMapSetBlock(const MapSetRow& row, std::int32_t index, const FixedName& mapSetName) {
    if (index < 0 || index >= kMapSetBlockCount) return 0;
    // The stored row of this set carries a wrong battle block.
    if (index == 35 && mapSetName == FixedName::fromText("mset_wdaa_ts118")) return -479;
    return rawEntry(row, index);
}

// -479 gives 479 and 1005 gives 5, while exactly 1000 stays 1000.
std::int32_t blockOfEntry(std::int32_t value) {
    const std::int32_t a = std::abs(value);
    return a > 1000 ? a - 1000 : a;
}

bool entryWithScenePack(std::int32_t value) { return std::abs(value) <= 1000; }

// Judges the raw entry value, not its block number: 1097 passes by its remainder of 97, but 1690
// is outside 690-693. A match with entries 30-33 must be exact, so a 5 stored there does not make
// 1005 a priority.
bool isPriorityBlock(const MapSetRow& row, std::int32_t value) {
    if (value < 0) return false;
    if (value == 0 || value % 100 == 97 || (value >= 690 && value <= 693)) return true;
    for (std::int32_t i = 30; i < 34; ++i) {
        if (rawEntry(row, i) == value) return true;
    }
    return false;
}

// With 1005, 97, 5, -3 and none of them in entries 30-33, block 97 goes straight to out, block 5
// is kept without its pack, the later 5 is skipped and -3 becomes block 3 with its pack. The
// result is 97, 3, 5.
std::int32_t buildLoadList(const MapSetRow& row, const std::int32_t* values, std::int32_t count,
                           LoadBlockParam out[kBgMaxBlocks]) {
    if (count > kBgMaxBlocks) plat::os::fatal("BgLoader: %d blocks in one load list", count);
    BlockBits seen;
    LoadBlockParam ordinary[kBgMaxBlocks];
    std::int32_t priorityCount = 0;
    std::int32_t ordinaryCount = 0;
    for (std::int32_t i = 0; i < count; ++i) {
        const std::int32_t block = blockOfEntry(values[i]);
        // A block named twice (also as 5 and 1005) loads once, as its first value says.
        if (block >= kBgBlockBits || seen.test(block)) continue;
        seen.set(block);
        const LoadBlockParam param{block, entryWithScenePack(values[i]) ? 1 : 0};
        if (isPriorityBlock(row, values[i]))
            out[priorityCount++] = param;
        else
            ordinary[ordinaryCount++] = param;
    }
    std::stable_sort(ordinary, ordinary + ordinaryCount,
                     [](const LoadBlockParam& a, const LoadBlockParam& b) { return a.block < b.block; });
    for (std::int32_t i = 0; i < ordinaryCount; ++i) out[priorityCount + i] = ordinary[i];
    return priorityCount + ordinaryCount;
}

BlockBits linkBlockSet(const MapSetRow& linkRow, const FixedName& linkName) {
    BlockBits bits;
    for (std::int32_t i = 0; i < kMapSetBlockCount; ++i) {
        const std::int32_t block = blockOfEntry(getMapSetBlock(linkRow, i, linkName));
        // BlockBits::set wraps its argument, so without this test block 1030 would mark block 6.
        if (block < kBgBlockBits) bits.set(block);
    }
    if (linkName == FixedName::fromText("lset_wdaa_lf342")) bits.set(696);
    return bits;
}

void groupByLinks(const LoadBlockParam* list, std::int32_t count, const BlockBits* link0, const BlockBits* link1,
                  LoadBlockParam groups[3][kBgMaxBlocks], std::int32_t counts[3]) {
    counts[0] = counts[1] = counts[2] = 0;
    BlockBits taken;
    const BlockBits* links[2] = {link0, link1};
    for (std::int32_t g = 0; g < 2; ++g) {
        if (!links[g]) continue;
        for (std::int32_t i = 0; i < count && counts[g] < kBgMaxBlocks; ++i) {
            if (taken.test(list[i].block) || !links[g]->test(list[i].block)) continue;
            taken.set(list[i].block);
            groups[g][counts[g]++] = list[i];
        }
    }
    for (std::int32_t i = 0; i < count && counts[2] < kBgMaxBlocks; ++i) {
        if (!taken.test(list[i].block)) groups[2][counts[2]++] = list[i];
    }
}

FixedName makeBlockTextName(std::int32_t location, std::int32_t block) {
    char text[32];
    std::snprintf(text, sizeof text, "b_loc%03d_m%03d", location, block);
    return FixedName::fromText(text);
}

// Fixed positions match makeBlockTextName only for three-digit locations: in "b_loc012_m460" the
// location starts at 5, the letter is at 9 and the block starts at 10.
char parseBlockName(const char* name, std::int32_t* location, std::int32_t* block) {
    *location = -1;
    *block = -1;
    const std::size_t length = strnlen(name, FixedName::kSize);
    auto number = [&](std::size_t from) {
        std::int32_t value = 0;
        // Stopping once value reaches 100000 caps the result at 999999, so a long run of digits
        // cannot overflow.
        for (std::size_t i = from; i < length && name[i] >= '0' && name[i] <= '9' && value < 100000; ++i)
            value = value * 10 + (name[i] - '0');
        return value;
    };
    if (length > 5) *location = number(5);
    if (length > 10) *block = number(10);
    return length > 9 ? name[9] : 0;
}

void formatMapSetEntry(std::int32_t value, char out[8]) {
    // The star wins over the minus, so 1005 and -1005 both print "*005 ". The remainder below
    // keeps three digits, which fits the 8 bytes with the mark, blank and terminator.
    const char* mark = std::abs(value) > 1000 ? "*" : value < 0 ? "-" : "";
    std::snprintf(out, 8, "%s%03d ", mark, blockOfEntry(value) % 1000);
}

UnloadPassResult unloadBlockPasses(std::int32_t location, const std::int32_t* blocks, std::int32_t count,
                                   const std::function<bool(std::int32_t)>& isReferenced,
                                   const std::function<void(std::int32_t)>& unload) {
    if (count > kBgMaxBlocks - 1) plat::os::fatal("BgLoader: %d blocks to unload", count);
    UnloadPassResult result;
    if (count <= 0) return result;
    bool done[kBgMaxBlocks] = {};
    for (;;) {
        ++result.passes;
        // References are asked for again at each visit, so a block freed here can release an
        // earlier one within the same pass.
        for (std::int32_t i = count - 1; i >= 0; --i) {
            if (done[i] || isReferenced(blocks[i])) continue;
            unload(blocks[i]);
            done[i] = true;
            ++result.unloaded;
        }
        // Tested before the limit, so finishing on pass 1,002 still counts as success.
        if (result.unloaded == count) break;
        if (result.passes == 1002) {
            reportDebugError(nullptr, __FILE__, __LINE__, kRoleSharing, "マップセットの共有が破綻しています。");
            break;
        }
        if (result.passes % 100 == 0) {
            debugPrintf("BG loc %03d MAPSET is wrong!!", location);
            for (std::int32_t i = 0; i < count; ++i) {
                if (!done[i])
                    reportDebugError(nullptr, __FILE__, __LINE__, kRoleSharingBlock,
                                     "マップセットの共有が破綻しています。<loc%03d m%03d>", location, blocks[i]);
            }
        }
    }
    result.stuck = count - result.unloaded;
    return result;
}

}  // namespace vireo::loader
