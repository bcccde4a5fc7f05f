// A battle character's handle as a value: one 32-bit word, slot in bits 0-15 of the battle's
// character table (0..18), generation in bits 16-31, -1 for none. Code keeps handles, never
// character pointers, and resolves them when it needs the character.
#pragma once
#include <cstdint>

namespace vireo::battle {

class BattleObject;

class BattleCharaHandle {
public:
    constexpr BattleCharaHandle() = default;
    constexpr explicit BattleCharaHandle(std::int32_t word) : word_(word) {}
    constexpr std::int32_t word() const { return word_; }
    constexpr std::int32_t slot() const { return std::int16_t(std::uint32_t(word_) & 0xffffu); }
    constexpr bool isNone() const { return word_ == -1; }

    // The handle's object; the holder owns the handle, so -1 or an empty slot stops the program.
    BattleObject* get() const;
    // Whether the slot holds the handle's object. A stale handle (or one naming a slot outside
    // the table: handles come from script natives) is reported each call, -1 never.
    bool isValid() const;

private:
    std::int32_t word_ = -1;
};

}  // namespace vireo::battle
