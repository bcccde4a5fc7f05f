// One status effect (or status endurance record) on a battle character: built from a row of
// "r_status_eff" in a block of the battle main object's status pool, which gives it its id
// (slot in the low 16 bits, generation in the high 16). Its two modifiers add their current
// amounts to layers of the owner's parameter block while the record exists. Records hold
// pointers only in memory; ids travel as 32-bit words.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <app/common/db/battle/DatabaseBattleState.h>

#include <cstdint>

namespace vireo::battle {

struct StatusModifier {
    std::uint8_t param = 0;    // 0 none
    std::uint8_t layer = 255;  // 255 none
    std::uint8_t spare = 0;
    std::uint8_t count = 0;  // stacks, 0-32
    std::int32_t amount = 0;
    std::int32_t base = 0;
    std::int32_t rate = 0;  // hundredths per second, 0 none
    bool acts() const { return param != 0 && layer != 255; }
};

constexpr std::int32_t kStatusStackMax = 32;

class BattleCharaStatusEffect {
public:
    enum Flag : std::uint8_t {
        kLocked = 1,
        kEnchant = 2,
        kEnded = 4,
        kCounting = 8,
        kMode11 = 0x10,
        kResortPending = 0x20,
        kEndsWithGuard = 0x40,
        kEndsAtNextAction = 0x80,
    };

    // A status from its row, at battle time, lasting duration ms (-1 unlimited).
    BattleCharaStatusEffect(const db::StatusEffectInfo& row, std::int32_t time, std::int32_t duration,
                            std::int32_t owner, std::int32_t source, const FixedName& sourceAbility);
    // An endurance record: kind, its accumulated value and rate on the kind's resistance
    // parameter in layer 3.
    BattleCharaStatusEffect(std::int32_t kind, std::int32_t time, std::int32_t value, std::int32_t rate,
                            std::int32_t owner, std::int32_t source, const FixedName& name);
    BattleCharaStatusEffect(const BattleCharaStatusEffect&) = delete;
    BattleCharaStatusEffect& operator=(const BattleCharaStatusEffect&) = delete;

    // Both modifiers from the row with the extra amount (the stacks start again).
    void buildModifiers(std::int32_t extra);
    // Every modifier with a rate brought to time now (amounts only; the caller moves layers).
    void refreshAmounts(std::int32_t now);
    // -1 for an unlimited record, else the milliseconds left (0 at most).
    std::int32_t remaining(std::int32_t now) const;
    std::int32_t age(std::int32_t now) const { return now - createTime; }
    bool isEndurance() const { return mods[0].layer == 3; }
    bool isBad() const { return row.isBad(); }
    bool unlimited() const { return duration < 0; }

    BattleCharaStatusEffect* next = nullptr;
    BattleCharaStatusEffect* prev = nullptr;
    std::int32_t id = -1;
    std::int32_t chainNext = -1;
    std::int32_t damageSource = -1;
    FixedName sourceAbility{};
    StatusModifier mods[2];
    db::StatusEffectInfo row;
    FixedName statusName{};
    std::int32_t rowKind = 0;
    std::int32_t owner = -1;
    std::int32_t source = -1;
    std::int32_t startTime = 0;
    std::int32_t createTime = 0;
    std::int32_t duration = -1;
    std::uint8_t kind = 0;
    std::uint8_t flags = 0;
    std::uint8_t flags2 = 0;
    std::int32_t nextCountTime = 0;
};

}  // namespace vireo::battle
