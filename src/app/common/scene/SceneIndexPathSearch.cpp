/*
 * Keeps one flag word per path node in tables that grow on demand. A node id is split into a table
 * and an index, so 0x00300005 is word 5 of table 3; bits 16 to 19 are ignored. A table must be
 * sized before its nodes can be found.
 */
#include <app/common/scene/SceneIndexPathSearch.h>

namespace vireo::scene {
namespace {
constexpr std::int32_t kMaxTables = 1 << 12;  // id >> 20 of a non-negative id
constexpr std::int32_t kMaxNodes = 1 << 16;   // id & 0xffff
}  // namespace

bool SceneIndexPathSearch::resizeNodeTable(std::int32_t table, std::int32_t count) {
    if (table < 0 || table >= kMaxTables || count < 0 || count > kMaxNodes) return false;
    if (std::size_t(table) >= tables_.size()) tables_.resize(std::size_t(table) + 1);
    // Sizing a table again also clears its words, and pointers from nodeFlags into it may no
    // longer hold.
    tables_[std::size_t(table)].assign(std::size_t(count), 0u);
    return true;
}

std::uint32_t* SceneIndexPathSearch::nodeFlags(std::int32_t id) {
    // A negative id names no table: its shifted value would be negative.
    if (id < 0) return nullptr;
    const std::size_t table = std::size_t(std::uint32_t(id) >> 20);
    const std::size_t index = std::size_t(std::uint32_t(id) & 0xffffu);
    if (table >= tables_.size() || index >= tables_[table].size()) return nullptr;
    return &tables_[table][index];
}

// The two cases touch different bits, so a non-zero flag leaves an earlier kNodeBlocked set.
bool SceneIndexPathSearch::setNodeState(std::int32_t id, std::int32_t flag) {
    std::uint32_t* word = nodeFlags(id);
    if (word == nullptr) return false;
    if (flag != 0)
        *word &= ~kNodeOpen;
    else
        *word |= kNodeBlocked;
    return true;
}

}  // namespace vireo::scene
