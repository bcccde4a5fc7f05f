/*
 * Maps joint names to their indices with a chained hash table rebuilt in one pass. Building and
 * lookup must derive the bucket in the same way, and lookup compares whole names because different
 * names can share a hash.
 */
#include <Kiva/Engine/Dw/SceneGraph/NodeNameTable.h>

#include <cstring>

namespace Varn::Kiva::Engine::Dw::SceneGraph {

std::uint32_t NodeNameTable::hashName(const char* name) {
    std::uint32_t h = 0;
    // The step needs a following character, so the last one of an odd-length name is left out:
    // "abc" hashes just 'a', giving 0x30E1 and bucket 0.
    for (std::size_t i = 0; name[i] != 0 && name[i + 1] != 0; i += 2) {
        const std::uint32_t c = static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(name[i])));
        const std::uint32_t x = h ^ c;
        h = x ^ (x << 7);
    }
    return h;
}

bool NodeNameTable::build(const std::vector<std::string>& names) {
    names_.clear();
    buckets_.clear();
    links_.clear();
    if (names.size() >= kNone) return false;
    names_ = names;
    const std::size_t bucketCount = names.size() * 2;
    buckets_.assign(bucketCount, kNone);
    links_.resize(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::size_t bucket = (hashName(names[i].c_str()) >> 16) % bucketCount;
        // New links go to the chain's head, so of two equal names the later index is found.
        links_[i] = {buckets_[bucket], static_cast<std::uint16_t>(i)};
        buckets_[bucket] = static_cast<std::uint16_t>(i);
    }
    return true;
}

std::int32_t NodeNameTable::findIndex(const char* name) const {
    // An empty table has no buckets to take a modulo of.
    if (!name || names_.empty()) return -1;
    const std::size_t bucket = (hashName(name) >> 16) % buckets_.size();
    for (std::uint16_t link = buckets_[bucket]; link != kNone; link = links_[link].next) {
        const std::uint16_t index = links_[link].index;
        if (names_[index] == name) return index;
    }
    return -1;
}

}  // namespace Varn::Kiva::Engine::Dw::SceneGraph
