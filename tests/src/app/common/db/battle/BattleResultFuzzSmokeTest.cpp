// Runs the battle-result section fuzz entry over fixed inputs in every build: a written
// section, its prefixes, single-byte corruptions of it and count bytes past the table.
#include <app/common/db/battle/DatabaseBattleResult.h>
#include <gtest/gtest.h>

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

TEST(BattleResultFuzzSmoke, WrittenSectionsPrefixesAndCorruptions) {
    std::vector<std::uint8_t> section(vireo::db::kBattleResultSavedSize, 0);
    for (int d = 0; d < 3; ++d) {
        const std::size_t at = 128 + std::size_t(d) * (1 + 64 * 14);
        section[at] = std::uint8_t(3 + d);
        for (int i = 0; i < 64; ++i) section[at + 1 + std::size_t(i) * 14 + 3] = std::uint8_t(i * 2);
    }
    for (std::size_t n = 0; n <= section.size(); n += 97) LLVMFuzzerTestOneInput(section.data(), n);
    for (std::uint8_t count : {64, 65, 200, 255}) {
        std::vector<std::uint8_t> damaged = section;
        damaged[128] = damaged[128 + 897] = damaged[128 + 2 * 897] = count;
        LLVMFuzzerTestOneInput(damaged.data(), damaged.size());
    }
    for (std::size_t at = 0; at < section.size(); at += 13) {
        std::vector<std::uint8_t> damaged = section;
        damaged[at] ^= 0xA5;
        LLVMFuzzerTestOneInput(damaged.data(), damaged.size());
    }
    SUCCEED();
}
