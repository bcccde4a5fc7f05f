// libFuzzer entry over the BG animation table ("Anim" files): a size that is a multiple of
// 36 is read record by record; any other is refused. Names stay terminated within 16 bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include <app/common/loader/ActionLoader.h>

using namespace vireo::loader;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 20)) return 0;
    const std::uint32_t capacity = std::uint32_t(size / kAnimRecordSize) + 1;
    std::vector<BgAnimRecord> records(capacity);
    const bool read = parseAnimTable(data, std::uint32_t(size), records.data(), capacity);
    if (read != (size % kAnimRecordSize == 0)) __builtin_trap();
    if (!read) return 0;
    for (std::uint32_t i = 0; i < size / kAnimRecordSize; ++i) {
        if (records[i].name[15] != 0 || records[i].name2[15] != 0) __builtin_trap();
        const std::uint8_t* r = data + i * kAnimRecordSize;
        if (std::uint32_t(r[16]) << 24 != (records[i].value & 0xff000000u)) __builtin_trap();
    }
    return 0;
}
