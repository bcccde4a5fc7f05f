// The record of one hit on a battle character: made by the hit reception with these initial
// values, handed by reference to each of its steps and gone when the call returns. It holds
// the caller's section record only for the call.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Common/Math/Vector.h>

#include <cstdint>

namespace vireo::battle {

// The struck body section as the damage-source control hands it over (index 0..7).
struct BattleHitSection {
    // The type admits 0 to 255, so the 0 to 7 range rests on whoever fills the record.
    std::uint8_t index = 0;
};

// Every field has an initial value, so a fresh record has no flag set, no section and outcome 0.
// The steps share the three flag words, so a step adds its bit with |=; a plain assignment would
// drop what earlier steps recorded. For example, kAccepted (1) then kLanded (8) must leave 9, not
// 8.
struct BattleHitResult {
    using Vector = Varn::Kiva::Engine::Math::Vector;

    // resultFlags bits.
    static constexpr std::uint32_t kAccepted = 1u << 0;
    static constexpr std::uint32_t kBlocked = 1u << 1;
    static constexpr std::uint32_t kCountered = 1u << 2;
    // landed() reads this bit alone and does not work it out from kAccepted or kBlocked, so code
    // that changes those must keep this one in step.
    static constexpr std::uint32_t kLanded = 1u << 3;
    // hasEffect() is the inverse of this bit, so a record with no flags yet also answers true; ask
    // landed() as well where that matters.
    static constexpr std::uint32_t kNoEffect = 1u << 4;
    static constexpr std::uint32_t kWasAlive = 1u << 5;
    static constexpr std::uint32_t kParentWasAlive = 1u << 6;
    static constexpr std::uint32_t kDead = 1u << 7;
    static constexpr std::uint32_t kKilled = 1u << 8;
    static constexpr std::uint32_t kAlreadyDead = 1u << 9;
    // The parent's three death bits repeat kDead, kKilled and kAlreadyDead three places higher:
    // kKilled is 0x100 and kParentKilled 0x800.
    static constexpr std::uint32_t kParentDead = 1u << 10;
    static constexpr std::uint32_t kParentKilled = 1u << 11;
    static constexpr std::uint32_t kParentAlreadyDead = 1u << 12;
    static constexpr std::uint32_t kCracked = 1u << 13;
    // Bits 14 to 16 have no name here, so this is 0x20000 and not 0x4000.
    static constexpr std::uint32_t kForcedReaction = 1u << 17;
    static constexpr std::uint32_t kHealRefused = 1u << 18;
    static constexpr std::uint32_t kNotDesignatedTarget = 1u << 19;
    static constexpr std::uint32_t kCarriesStatus = 1u << 20;
    static constexpr std::uint32_t kStatusLanded = 1u << 21;
    static constexpr std::uint32_t kStatusResisted = 1u << 22;
    static constexpr std::uint32_t kHitReaction = 1u << 23;
    static constexpr std::uint32_t kReaction24 = 1u << 24;
    static constexpr std::uint32_t kReaction25 = 1u << 25;
    static constexpr std::uint32_t kZeroElementEffect = 1u << 26;
    static constexpr std::uint32_t kDeathReaction = 1u << 27;
    static constexpr std::uint32_t kHealing = 1u << 29;
    static constexpr std::uint32_t kDamaging = 1u << 30;
    static constexpr std::uint32_t kLastStand = 1u << 31;

    // detailFlags bits.
    static constexpr std::uint32_t kStatus26 = 1u << 0;
    static constexpr std::uint32_t kHudHidden = 1u << 1;
    static constexpr std::uint32_t kInstantDeath = 1u << 2;
    static constexpr std::uint32_t kItemAbility = 1u << 3;
    static constexpr std::uint32_t kFriendlyAttacker = 1u << 4;
    static constexpr std::uint32_t kDownState = 1u << 5;
    static constexpr std::uint32_t kNewRow = 1u << 6;
    static constexpr std::uint32_t kNewAttacker = 1u << 7;
    static constexpr std::uint32_t kFlaggedStatusLanded = 1u << 8;
    static constexpr std::uint32_t kCovered = 1u << 9;
    static constexpr std::uint32_t kResistedElement = 1u << 10;
    static constexpr std::uint32_t kImmuneElement = 1u << 11;
    // Bit 12 is skipped, which makes this 0x2000.
    static constexpr std::uint32_t kHpStatusApplied = 1u << 13;
    static constexpr std::uint32_t kKeepOnEnd = 1u << 14;
    static constexpr std::uint32_t kPoweredHit = 1u << 15;
    static constexpr std::uint32_t kFlaggedStatusCarried = 1u << 16;
    static constexpr std::uint32_t kStatusOutcome17 = 1u << 17;
    static constexpr std::uint32_t kStatusOutcome18 = 1u << 18;
    static constexpr std::uint32_t kDeadUnhittable = 1u << 19;
    static constexpr std::uint32_t kStatusOutcome20 = 1u << 20;
    static constexpr std::uint32_t kTp300 = 1u << 21;
    static constexpr std::uint32_t kOwnMg240 = 1u << 22;
    static constexpr std::uint32_t kOwnMw200 = 1u << 23;
    static constexpr std::uint32_t kSpecialRowCountdown = 1u << 24;
    static constexpr std::uint32_t kCharaContact = 1u << 25;
    static constexpr std::uint32_t kSelfHit = 1u << 26;
    static constexpr std::uint32_t kSelfMinimumCut = 1u << 27;
    static constexpr std::uint32_t kSectionBroke = 1u << 28;
    static constexpr std::uint32_t kBreak29 = 1u << 29;
    static constexpr std::uint32_t kBreak30 = 1u << 30;
    // The same value as kLastStand in resultFlags, so it must be tested with hasDetail(); has()
    // would answer for kLastStand.
    static constexpr std::uint32_t kEvaded = 1u << 31;

    // controlFlags bits.
    static constexpr std::uint32_t kSkipDamage = 1u << 1;
    // A bit with value 4 in controlFlags, separate from kOutcomeGuarded, which is a value of
    // outcome; setting one does not set the other.
    static constexpr std::uint32_t kGuarded = 1u << 2;
    static constexpr std::uint32_t kTellBattle = 1u << 3;

    // Outcomes.
    static constexpr std::int32_t kOutcomeNothing = 0;
    // Outcomes are plain values, not bits: 3 (guarded) contains both 1 and 2, so compare with ==,
    // since a mask test for blocked would also match guarded.
    static constexpr std::int32_t kOutcomeBlocked = 1;
    static constexpr std::int32_t kOutcomeLanded = 2;
    static constexpr std::int32_t kOutcomeGuarded = 3;

    Vector contactPoint{0.0f, 0.0f, 0.0f, 0.0f};
    Vector contactPoint2{0.0f, 0.0f, 0.0f, 0.0f};
    Vector hitPosition{0.0f, 0.0f, 0.0f, 0.0f};
    // Starts with a length of 1 over its first three components, so it can be normalised before a
    // step writes it; the fourth component is 1 too and must stay out of that length.
    Vector hitDirection{0.0f, 0.0f, 1.0f, 1.0f};
    std::uint32_t resultFlags = 0;
    std::uint32_t detailFlags = 0;
    std::uint32_t controlFlags = 0;
    FixedName reactionAbility{};
    // Zero is also the starting value, so it alone cannot tell a hit that did no damage from one
    // not yet worked out.
    std::int32_t damage = 0;
    std::int32_t computedDamage = 0;
    std::int32_t attackerGain = 0;
    // Not owned, and null until a step sets it, so check it before reading the index.
    const BattleHitSection* section = nullptr;
    // Starts at -1, which counts as true in a plain condition; compare with -1 to see whether it
    // was set.
    std::int32_t attacker = -1;
    std::int32_t damage2 = 0;
    std::int32_t statusRate = 0;
    std::uint8_t damageType = 0;
    std::uint8_t exType = 0;
    std::uint8_t callerCode = 0;
    std::uint8_t weakElements = 0;
    std::uint8_t resistedElements = 0;
    std::int8_t reactionKind = 0;
    std::uint8_t statusLanded = 0;
    std::uint8_t statusRolled = 0;
    std::int32_t outcome = 0;
    // Starts at 1, so multiplying by it before it is set changes nothing.
    float attributeFactor = 1.0f;

    // One shared bit is enough: has(kDead | kKilled) is true when only kKilled is set.
    bool has(std::uint32_t bit) const { return (resultFlags & bit) != 0; }
    // The method picks the word, not the constant: kBlocked and kHudHidden are both 2, so
    // hasDetail(kBlocked) compiles but answers for kHudHidden. controlFlags has no such helper and
    // is masked directly.
    bool hasDetail(std::uint32_t bit) const { return (detailFlags & bit) != 0; }
    // Landed: accepted, not blocked and not evaded outright.
    bool landed() const { return has(kLanded); }
    // Not marked as doing nothing to this character (only a landed hit is ever so marked).
    bool hasEffect() const { return !has(kNoEffect); }
};

}  // namespace vireo::battle
