// A set of at most 16 pointers with a count byte, for layout objects: additions beyond 16
// and repeats are ignored.
#pragma once
#include <cstdint>

namespace vireo::scene {

class PointerSet16 {
public:
    static constexpr std::int32_t kCapacity = 16;
    bool contains(const void* pointer) const {
        for (std::uint8_t i = 0; i < count_; ++i)
            if (items_[i] == pointer) return true;
        return false;
    }
    void add(const void* pointer) {
        if (count_ >= kCapacity || contains(pointer)) return;
        items_[count_++] = pointer;
    }
    std::int32_t count() const { return count_; }

private:
    const void* items_[kCapacity] = {};
    std::uint8_t count_ = 0;
};

}  // namespace vireo::scene
