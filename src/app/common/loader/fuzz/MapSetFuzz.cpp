// libFuzzer entry over a map-set row and the load order built from it. Input: the 120-byte
// row, then little-endian 16-bit entry values (at most 41). The load list must name each
// block once, below 1,024; the link groups must hold each listed block exactly once.
#include <cstddef>
#include <cstdint>

#include <app/common/loader/BgMapSet.h>

using namespace vireo::loader;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const MapSetRow row = mapSetRowFromBytes(data, std::uint32_t(size < kMapSetRowSize ? size : kMapSetRowSize));
    const FixedName name = FixedName::fromText("mset_wdaa_ts118");
    std::int32_t values[kBgMaxBlocks] = {0};
    std::int32_t count = 1;
    for (std::int32_t i = 0; i < kMapSetBlockCount; ++i) values[count++] = getMapSetBlock(row, i, name);
    for (std::size_t at = kMapSetRowSize; at + 1 < size && count < kBgMaxBlocks; at += 2)
        values[count++] = std::int16_t(data[at] | data[at + 1] << 8);
    LoadBlockParam list[kBgMaxBlocks];
    const std::int32_t n = buildLoadList(row, values, count, list);
    BlockBits seen;
    for (std::int32_t i = 0; i < n; ++i) {
        if (list[i].block < 0 || list[i].block >= kBgBlockBits || seen.test(list[i].block)) __builtin_trap();
        seen.set(list[i].block);
    }
    const BlockBits link0 = linkBlockSet(row, name);
    LoadBlockParam groups[3][kBgMaxBlocks];
    std::int32_t counts[3];
    groupByLinks(list, n, &link0, nullptr, groups, counts);
    if (counts[0] + counts[1] + counts[2] != n) __builtin_trap();
    char text[8];
    for (std::int32_t i = 0; i < count; ++i) formatMapSetEntry(values[i], text);
    return 0;
}
