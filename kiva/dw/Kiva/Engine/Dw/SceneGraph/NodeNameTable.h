// The node-name table of a drawable's skeleton: joint names to joint indices through a
// 32-bit hash of the characters at even positions, bucket = (hash >> 16) modulo twice the
// entry count, with chains of u16 links (0xffff ends a chain).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace Varn::Kiva::Engine::Dw::SceneGraph {

class NodeNameTable {
public:
    static constexpr std::uint16_t kNone = 0xffff;

    // Replaces the table with names in index order (at most 0xfffe; more are refused).
    bool build(const std::vector<std::string>& names);
    // The index of name, or -1 for a null or unknown name and for an empty table.
    std::int32_t findIndex(const char* name) const;
    std::uint32_t count() const { return static_cast<std::uint32_t>(names_.size()); }

    static std::uint32_t hashName(const char* name);

private:
    struct Link {
        std::uint16_t next;
        std::uint16_t index;
    };
    std::vector<std::string> names_;
    std::vector<std::uint16_t> buckets_;
    std::vector<Link> links_;
};

}  // namespace Varn::Kiva::Engine::Dw::SceneGraph
