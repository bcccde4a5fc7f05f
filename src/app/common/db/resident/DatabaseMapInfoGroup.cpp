/*
 * Resolves a name that may stand for one map block or for a chain of block groups, and runs a
 * caller's test over the blocks. anyMapBlockOf looks the name up as a group row, reads its columns
 * through mapInfoGroupColumn, then follows the next-group column until a test holds or the chain
 * ends. Nothing is kept between calls.
 */
#include <app/common/db/resident/DatabaseDatasheetInfoTemplate.h>
#include <app/common/db/resident/DatabaseMapInfoGroup.h>
#include <app/common/ds/DatasheetSchemas.h>
#include <util/lib_sys/DebugLog.h>

#include <array>
#include <utility>

namespace vireo::db {
namespace {

using R = SheetReader<ds::schema::kMapInfoGroupFields, kSheetMapInfoGroup>;
constexpr std::int32_t kColumns = kMapInfoGroupBlocks + 1;

template <std::int32_t N>
const char* column(const std::uint8_t* record) {
    return R::listText(record, std::size_t(N));
}
// The reader takes its column as a template argument, so one function is made per column and this
// table lets a runtime index choose among them.
template <std::int32_t... N>
constexpr std::array<const char* (*)(const std::uint8_t*), sizeof...(N)> columnTable(
    std::integer_sequence<std::int32_t, N...>) {
    return {&column<N>...};
}
constexpr auto kColumnTable = columnTable(std::make_integer_sequence<std::int32_t, kColumns>());

}  // namespace

const std::uint8_t* findMapInfoGroup(const FixedName& name) { return findResidentRow(kSheetMapInfoGroup, name); }

const char* mapInfoGroupColumn(const std::uint8_t* record, std::int32_t n) {
    if (!record || n < 0 || n >= kColumns) return "";
    const char* name = kColumnTable[std::size_t(n)](record);
    return name ? name : "";
}

bool anyMapBlockOf(const char* name, MapBlockTest test, void* user) {
    if (!name || !name[0] || !test) return false;
    const std::uint8_t* group = findMapInfoGroup(FixedName::fromText(name));
    // A name without a group row is tested as a block itself; only the first name gets this
    // treatment, not a next-group name further on.
    if (!group) return test(name, user);
    for (std::int32_t followed = 0; group; ++followed) {
        // Counts groups already read: 64 are tested in full, and a 65th ends the walk with false.
        if (followed == kMaxMapInfoGroupChain) {
            debugPrintf("[DB] r_mpinf_grp: the chain from %s passes %d groups; the rest is not read\n", name,
                        int(kMaxMapInfoGroupChain));
            return false;
        }
        for (std::int32_t c = 0; c < kMapInfoGroupBlocks; ++c) {
            const char* block = mapInfoGroupColumn(group, c);
            // An empty column ends this group's blocks only; the next-group column is still
            // followed.
            if (!block[0]) break;
            if (test(block, user)) return true;
        }
        const char* next = mapInfoGroupColumn(group, kMapInfoGroupNextColumn);
        group = next[0] ? findMapInfoGroup(FixedName::fromText(next)) : nullptr;
    }
    return false;
}

}  // namespace vireo::db
