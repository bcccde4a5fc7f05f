// Small fixed sets of names and bits: NameSet7 keeps up to seven distinct 16-byte names (whole
// names compared) with a 7-bit in-use mask; findFree of a one-word mask counts its trailing
// one bits, so the first clear bit below the limit is the first free slot.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>

#include <cstdint>
#include <cstring>

namespace vireo::field {

// The first clear bit of mask below limit, or -1 when the low limit bits are all set.
constexpr std::int32_t findFreeBit(std::uint32_t mask, std::int32_t limit) {
    const std::int32_t n = mask == 0xFFFFFFFFu ? 32 : __builtin_ctz(~mask);
    return n < limit ? n : -1;
}

struct BitMask8 {
    std::uint8_t mask = 0;
    std::int32_t findFree() const { return findFreeBit(mask, 8); }
};

class NameSet7 {
public:
    static constexpr std::int32_t kSlots = 7;
    NameSet7() { std::memset(names_, 0, sizeof names_); }
    // Stores the name in the first free slot unless it is present or all seven are used;
    // true when stored.
    bool add(const FixedName& name) {
        if (contains(name)) return false;
        const std::int32_t slot = findFree();
        if (slot < 0) return false;
        names_[slot] = name;
        mask_ |= std::uint8_t(1u << slot);
        ++count_;
        return true;
    }
    bool contains(const FixedName& name) const {
        for (std::int32_t i = 0; i < kSlots; ++i)
            if (((mask_ >> i) & 1u) && std::memcmp(&names_[i], &name, sizeof(FixedName)) == 0) return true;
        return false;
    }
    std::int32_t findFree() const { return findFreeBit(mask_, kSlots); }
    std::int32_t count() const { return count_; }
    const FixedName& name(std::int32_t slot) const { return names_[slot]; }

private:
    FixedName names_[kSlots];
    std::uint8_t mask_ = 0;
    std::int32_t count_ = 0;
};

}  // namespace vireo::field
