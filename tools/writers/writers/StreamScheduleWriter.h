// Writes the packed light-set schedule record of a map block's schedule-table row: bit 0 the
// default mark, bits 1-4 the count, then each entry as 31 bits (widths 5, 5, 6, 5, 6, 4 for
// light-set id, transition start hour and minute, end hour and minute, curve), entry 0 from bit
// 5 of word 0 and entry n from bit 4 of word n, each running into bits 0-3 of the next word.
// The count is written as given (up to 15) so tests can describe damaged records.
// Header-only.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

namespace fixtures {

using StreamScheduleValues = std::array<int, 6>;

inline std::vector<std::uint32_t> PackStreamSchedule(const std::vector<StreamScheduleValues>& entries,
                                                     bool isDefault, int count = -1) {
    const int widths[6] = {5, 5, 6, 5, 6, 4};
    if (count < 0) count = int(entries.size());
    std::vector<std::uint32_t> words(entries.size() + 1, 0);
    words[0] = (isDefault ? 1u : 0u) | (std::uint32_t(count) & 0xFu) << 1;
    for (std::size_t n = 0; n < entries.size(); ++n) {
        std::uint32_t bits = 0;
        int shift = 0;
        for (int v = 0; v < 6; ++v) {
            bits |= (std::uint32_t(entries[n][v]) & ((1u << widths[v]) - 1)) << shift;
            shift += widths[v];
        }
        words[n] |= (bits & 0x07FFFFFFu) << (n == 0 ? 5 : 4);
        words[n + 1] |= bits >> 27;
    }
    return words;
}

}  // namespace fixtures
