// libFuzzer entry over "r_bt_ab_rep" records as the sheet hands them over: every 16 bytes are
// one row of four little-endian words. Each row is read field by field (every field within its
// column's width) and the rows are sorted by priority; the order must come out ascending and
// hold every row once.
#include <app/common/battle/chara/BattleChara.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vireo::battle;
    constexpr std::size_t kRoom = 128;
    AbilityReplaceCandidate rows[kRoom];
    std::int32_t n = 0;
    for (std::size_t at = 0; at + 16 <= size && std::size_t(n) < kRoom; at += 16, ++n) {
        const AbilityReplaceRow r = AbilityReplaceRow::read(data + at);
        if (r.type > 63 || r.category > 1023 || r.priority > 1023) std::abort();
        for (const AbilityReplaceRow::Condition& c : r.conditions)
            if (c.kind > 1023 || c.x > 255 || c.y > 255) std::abort();
        rows[n] = {r, n, data + at};
    }
    sortReplaceCandidates(rows, 0, n - 1);
    std::uint64_t seen = 0, seenHigh = 0;
    for (std::int32_t i = 0; i < n; ++i) {
        if (i > 0 && rows[i - 1].row.priority > rows[i].row.priority) std::abort();
        const std::int32_t id = rows[i].id;
        std::uint64_t& word = id < 64 ? seen : seenHigh;
        if ((word >> (id & 63) & 1u) != 0) std::abort();
        word |= 1ull << (id & 63);
    }
    return 0;
}
