// One of the scene data sheet's three path searches, as far as the scene reaches it: its
// index and the flag words of its path nodes, addressed by a node id (table = id >> 20,
// index = id & 0xffff). The search itself (start, update, state) comes with the path-search
// layer; until its path data fills the node tables they are empty. Game update thread.
#pragma once
#include <cstdint>
#include <vector>

namespace vireo::scene {

class SceneIndexPathSearch {
public:
    static constexpr std::uint32_t kNodeBlocked = 1u << 1;  // set by scene command 208 with flag 0
    static constexpr std::uint32_t kNodeOpen = 1u << 2;     // cleared by command 208 with a flag

    explicit SceneIndexPathSearch(std::int32_t index) : index_(index) {}
    std::int32_t index() const { return index_; }

    // Sizes node table (0..4095) to count flag words, all 0 (the path data's loader). false
    // for a table or count out of range.
    bool resizeNodeTable(std::int32_t table, std::int32_t count);
    // The flag word of node id, or null when its table or index does not exist.
    std::uint32_t* nodeFlags(std::int32_t id);
    // Command 208: a non-zero flag clears kNodeOpen, 0 sets kNodeBlocked. false, changing
    // nothing, for an id whose table or index does not exist.
    bool setNodeState(std::int32_t id, std::int32_t flag);

private:
    std::int32_t index_;
    std::vector<std::vector<std::uint32_t>> tables_;
};

}  // namespace vireo::scene
