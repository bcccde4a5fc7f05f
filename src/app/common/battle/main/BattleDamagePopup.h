// What the HUD's damage display is handed for one popup over a character: the numbers, the
// popup kind and the flags that colour it.
#pragma once
#include <cstdint>

namespace vireo::battle {

struct BattleDamagePopup {
    // Kinds.
    static constexpr std::int32_t kNone = 0;
    static constexpr std::int32_t kDamage = 1;
    static constexpr std::int32_t kHeal = 2;
    static constexpr std::int32_t kMiss = 3;
    static constexpr std::int32_t kStatusResisted = 4;
    static constexpr std::int32_t kStatus = 5;
    static constexpr std::int32_t kEvaded = 6;

    // Flag bits.
    static constexpr std::uint16_t kByLeader = 1u << 0;
    static constexpr std::uint16_t kByPlayerSide = 1u << 1;
    static constexpr std::uint16_t kByEnemy = 1u << 2;
    static constexpr std::uint16_t kByGroup2 = 1u << 3;
    static constexpr std::uint16_t kCracked = 1u << 6;
    static constexpr std::uint16_t kNotDesignatedTarget = 1u << 7;
    static constexpr std::uint16_t kKilled = 1u << 8;
    static constexpr std::uint16_t kStrongElement = 1u << 9;
    static constexpr std::uint16_t kLastStand = 1u << 10;
    static constexpr std::uint16_t kVeryStrongElement = 1u << 11;
    static constexpr std::uint16_t kWeakElement = 1u << 12;

    std::int32_t sceneObject = -1;
    std::int32_t value = 0;
    std::int32_t secondValue = 0;
    std::int32_t thirdValue = 0;
    std::int32_t kind = kNone;
    std::uint8_t elementMask = 0;
    std::uint16_t flags = 0;
};

}  // namespace vireo::battle
