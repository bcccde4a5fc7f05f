// libFuzzer entry over the readers of scene-pack entries: the input is read as a path block
// (count at bytes 18-19, 28-byte entries; every word read must lie inside the data), as a
// floor resource's collision version, and as a BG animation table ("Anim": whole 36-byte
// records only, names terminated within 16 bytes).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include <app/common/loader/ActionLoader.h>
#include <app/common/loader/BlockScenePack.h>

using namespace vireo::loader;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || size > (1u << 20)) return 0;
    // An exact copy, so that any read past the end is one past a heap block.
    std::vector<std::uint8_t> copy(data, data + size);
    const std::uint8_t* bytes = copy.data();

    const std::int32_t count = pathBlockCount(bytes, std::uint32_t(size));
    if (count >= 0) {
        if (kPathBlockEntriesAt + std::size_t(count) * kPathEntrySize > size) __builtin_trap();
        std::uint32_t sum = 0;
        for (std::int32_t k = 0; k < count; ++k)
            for (std::uint32_t w = 0; w < 7; ++w) {
                std::uint32_t word;
                std::memcpy(&word, bytes + kPathBlockEntriesAt + k * kPathEntrySize + 4 * w, 4);
                sum += word;
            }
        (void)sum;
    }
    const std::uint32_t version = floorCollisionVersion(bytes, std::uint32_t(size));
    if (size < kFloorVersionAt + 4 && version != 0) __builtin_trap();

    const std::uint32_t capacity = std::uint32_t(size / kAnimRecordSize) + 1;
    std::vector<BgAnimRecord> records(capacity);
    const bool read = parseAnimTable(bytes, std::uint32_t(size), records.data(), capacity);
    if (read != (size % kAnimRecordSize == 0)) __builtin_trap();
    if (!read) return 0;
    for (std::uint32_t i = 0; i < size / kAnimRecordSize; ++i) {
        if (records[i].name[15] != 0 || records[i].name2[15] != 0) __builtin_trap();
        if (std::uint32_t(bytes[i * kAnimRecordSize + 16]) << 24 != (records[i].value & 0xff000000u)) __builtin_trap();
    }
    return 0;
}
