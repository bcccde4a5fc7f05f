// Ability names of a character: its own version of a generic name, the replacements by
// situation, the action ids of one execution, the weighted choice of an enemy, the sound cue,
// and the small usability and cost tests.
#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/main/BattleMain.h>
#include <app/common/battle/main/BattleServices.h>
#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/battle/DatabaseBattleAbility.h>
#include <app/common/scene/api/SceneApi.h>
#include <util/lib_gf/ProgramRandom.h>
#include <util/lib_sys/DebugLog.h>

#include <cmath>
#include <cstdio>
#include <cstring>

namespace vireo::battle {

namespace {

using Vector = Varn::Kiva::Engine::Math::Vector;
using Matrix44 = Varn::Kiva::Engine::Math::Matrix44;

constexpr std::uint32_t kRolePlanner = 19;
constexpr const char* kSource = "src/app/common/battle/BattleChara";
// All four bits of the element field set. getReplacementAbility appends no suffix for this value.
constexpr std::int32_t kNoEnchant = 15;
constexpr std::int32_t kSoundCueCommand = 146;
const char* const kElementSuffix[8] = {"ph", "mg", "fr", "ic", "td", "wt", "wd", "md"};

// The 16 name bytes need not end in a zero, so the copy adds one. The returned pointer is the
// caller's buffer and lives only as long as that buffer does.
const char* text16(const FixedName& name, char (&buffer)[17]) {
    std::memcpy(buffer, name.chars, 16);
    buffer[16] = '\0';
    return buffer;
}

bool abilityRowExists(const FixedName& name) {
    return !name.isEmpty() && db::findResidentRow(db::kSheetBattleAbility, name) != nullptr;
}

// snprintf into a 16-byte name, cut to 15 characters.
FixedName formatName(const char* format, const char* a, const char* b) {
    char text[64];
    std::snprintf(text, sizeof text, format, a, b);
    return FixedName::fromText(text);
}

// For types 4 to 7, chooseActionIds goes back to slot 0 when flag 35 or 86 is set, instead of
// continuing from the stored index.
bool restartsSequence(std::int32_t type) { return type >= 4 && type <= 7; }

// The 16-entry cyclic index of the last chosen action id.
std::int32_t wrap16(std::int32_t v) { return v & 0xf; }

}  // namespace

// Tries the spec name joined to the generic name and takes the first spelling that has a row. With
// spec "pc008" and generic "at010" the order is "c108_at010", "c108at010", "c108_mt010". On false,
// out is the empty name.
bool BattleChara::resolveOwnAbility(FixedName* out, const FixedName& generic) const {
    *out = FixedName{};
    char spec[17], gen[17];
    // A bound spec handle wins over currentSpecName, which serves only while no handle is bound.
    text16(specHandle.isBound() ? specHandle.getStoredName() : currentSpecName, spec);
    text16(generic, gen);
    char* p = spec;
    if (p[0] == 'p' && p[1] == 'c') ++p;
    // Two shared models answer under the names of their second versions.
    if (std::strcmp(p, "c008") == 0 || std::strcmp(p, "c010") == 0) p[1] = '1';
    const FixedName candidates[2] = {formatName("%s_%s", p, gen), formatName("%s%s", p, gen)};
    for (const FixedName& c : candidates) {
        if (abilityRowExists(c)) return *out = c, true;
    }
    // The last attempt turns a leading "at" into "mt" and uses only the underscore form. It runs
    // after both plain spellings failed, so an existing "at" row takes precedence.
    if (gen[0] == 'a' && gen[1] == 't') {
        gen[0] = 'm';
        const FixedName m = formatName("%s_%s", p, gen);
        if (abilityRowExists(m)) return *out = m, true;
    }
    return false;
}

// Reads replacement column 0 to 3 of the row and applies the condition of that kind. True means
// out names an existing row. On false, out is empty and the caller keeps the ability it has.
bool BattleChara::getReplacementAbility(FixedName* out, const db::BattleAbilityInfo& ability,
                                        std::int32_t kind) const {
    *out = FixedName{};
    if (!ability.isBound() || kind < 0 || kind > 3) return false;
    FixedName name = ability.getReplaceAbility(kind);
    if (name.isEmpty()) return false;
    bool quiet = false;
    if (kind == 2) {
        // The replacement waits until the chained actions reach the row's count, shifted by auto
        // ability 201. A row value of 4 with an auto ability value of -1 lets it through from the
        // third action on.
        std::int32_t threshold = std::int32_t(ability.getReplaceFinishExecCount());
        if (hasAutoAbility(201, -1)) threshold += getAutoAbilityValue(201, -1);
        if (getChainedActionCount() < threshold) return false;
        // Quiet suppresses the report below, so a name without a row simply counts as no
        // replacement here.
        quiet = true;
    } else if (kind == 3) {
        // Bits 16 to 19 of positionWord pick the suffix, so 2 appends "fr". The mask with 7 keeps
        // the index inside the eight-entry table. Name and suffix together have to fit in 15
        // characters.
        const std::int32_t element = std::int32_t(positionWord >> 16 & 0xfu);
        if (element != kNoEnchant) {
            char base[17];
            name = formatName("%s%s", text16(name, base), kElementSuffix[element & 7]);
            quiet = true;
        }
    }
    if (!abilityRowExists(name)) {
        char text[17];
        if (!quiet)
            reportDebugError(nullptr, kSource, __LINE__, kRolePlanner, "リプレイスアビリティが見つかりません<%s>",
                             text16(name, text));
        return false;
    }
    *out = name;
    return true;
}

// On the ground, column 0 is offered when the target is out of vertical reach and its aim point is
// not below the character. In the air, column 1 is offered without a reach test. The row behind
// the name is not looked up here.
bool BattleChara::getAirReplacement(FixedName* out, const db::BattleAbilityInfo& ability, std::int32_t target) const {
    *out = FixedName{};
    if (!ability.isBound() || target == -1 || BattleMain::getBattleChara(target) == nullptr) return false;
    FixedName candidate{};
    if (standsOnGround()) {
        Vector point;
        getTargetAimPoint(&point, ability, target);
        Vector own;
        getPosition(&own);
        if (!isInVerticalReach(point, ability, target) && point.y >= own.y) candidate = ability.getReplaceAbility(0);
    } else {
        candidate = ability.getReplaceAbility(1);
    }
    if (candidate.isEmpty()) return false;
    *out = candidate;
    return true;
}

// The lookup goes by the ability's stored name, the target and the value. A replacement name
// without a row is reported and refused, so true guarantees a name that can be bound.
bool BattleChara::getAutoAbilityReplacement(FixedName* out, const db::BattleAbilityInfo& ability,
                                            std::int32_t target, std::int32_t value) const {
    *out = FixedName{};
    if (!ability.isBound()) return false;
    FixedName name{};
    if (!findAutoAbilityReplacement(&name, ability.getStoredName(), target, value) || name.isEmpty()) return false;
    if (abilityRowExists(name)) return *out = name, true;
    char text[17];
    reportDebugError(nullptr, kSource, __LINE__, kRolePlanner, "オートアビリティリプレイス技が見つかりません<%s>",
                     text16(name, text));
    return false;
}

// Writes the action ids of one execution to out and returns how many. Types 12, 14, 15 and 16 can
// give several, the others at most one. Some types also store the slot they used, which steers the
// next call.
std::int32_t BattleChara::chooseActionIds(FixedName* out, const db::BattleAbilityInfo& ability,
                                          std::int32_t capacity) {
    if (!ability.isBound() || capacity <= 0) return 0;
    const std::int32_t type = std::int32_t(ability.getActSelType());
    // The slot stored by the previous choice, a four-bit value from 0 to 15 held in motionWord.
    const std::int32_t k = std::int32_t(motionWord >> 20 & 0xfu);
    FixedName ids[4];
    for (std::int32_t i = 0; i < 4; ++i) ids[i] = ability.getActionId(i);
    const bool chainRestart = testFlag(35) != 0 || testFlag(86) != 0;
    // A restart skips the choice by type: b stays 0, the scan begins at the first slot and the
    // stored index returns to 0.
    const bool restart = restartsSequence(type) && chainRestart;
    std::int32_t b = 0;
    bool noCandidate = false;
    if (!restart) {
        switch (type) {
        case 1:
        case 5:
        case 8: {
            std::int32_t candidates[4], n = 0;
            for (std::int32_t i = 0; i < 4; ++i) {
                if (ids[i].isEmpty()) continue;
                // Type 8 avoids repeating the previous slot unless flag 35 or 86 is set. If that
                // slot held the sole id, no candidate is left, nothing is written and the stored
                // index stays.
                if (type == 8 && i == k && !chainRestart) continue;
                candidates[n++] = i;
            }
            if (n == 0) noCandidate = true;
            else b = n == 1 ? candidates[0] : candidates[Gf::randomIndex(n)];
            break;
        }
        case 2:
        case 6:
        case 13:
            b = k;
            break;
        case 3:
        case 7:
            // Steps to the next slot, with 15 wrapping to 0. The value is stored at once, so it
            // also stands when the scan below finds no id at all.
            b = wrap16(k + 1);
            setLastActionIndex(b);
            break;
        case 10:
            b = steeredActionIndex();
            break;
        case 11:
            // Type 11 alternates between the pairs 0/1 and 2/3. The upper slot of a pair needs
            // both the draw and a non-empty id, otherwise the lower one is the start of the scan.
            if (k < 2) b = Gf::randomRange(2, 3) == 3 && !ids[3].isEmpty() ? 3 : 2;
            else b = Gf::randomRange(0, 1) == 1 && !ids[1].isEmpty() ? 1 : 0;
            break;
        default:
            b = 0;
            break;
        }
    }
    std::int32_t count = 0;
    std::int32_t c = b;
    if (type == 12 || type == 14 || type == 15 || type == 16) {
        // These types give the whole run of ids up to the first gap, so an id behind an empty slot
        // is not reached.
        for (std::int32_t i = 0; i < 4 && count < capacity && !ids[i].isEmpty(); ++i) out[count++] = ids[i];
    } else if (!noCandidate) {
        // The cyclic scan from b; b keeps its 16-step value for the stored index.
        for (std::int32_t j = 0; j < 4; ++j) {
            // The mask folds b into the four slots: b = 5 visits 1, 2, 3, 0. Empty slots are
            // passed over.
            const std::int32_t i = (b + j) & 3;
            if (ids[i].isEmpty()) continue;
            out[count++] = ids[i];
            // The slot actually used is what gets stored below. With type 3, k = 2 and slot 3
            // empty, the scan starts at 3, lands on 0 and stores 0, so the next call starts at 1.
            c = i;
            break;
        }
    }
    if (restart) {
        setLastActionIndex(0);
    } else {
        // Types outside this list, such as 10 and the multi-id ones, leave the stored index as it
        // was.
        switch (type) {
        case 1: case 2: case 3: case 5: case 6: case 7: case 8: case 11: case 13:
            if (!noCandidate) setLastActionIndex(c);
            break;
        default:
            break;
        }
    }
    return count;
}

// Replaces bits 20 to 23 of motionWord and preserves the rest. Index 3 sets 0x300000.
void BattleChara::setLastActionIndex(std::int32_t index) {
    motionWord = (motionWord & ~(0xfu << 20)) | (std::uint32_t(index) & 0xfu) << 20;
}

// Turns the movement input into a slot from 0 to 3. With flag 12 clear the answer is 2, whatever
// the input.
std::int32_t BattleChara::steeredActionIndex() const {
    if (testFlag(12) == 0) return 2;
    // The input as a world direction, then into the character's frame and the camera's.
    const float dx = -moveInput[0], dz = moveInput[1];
    Vector local(dx, 0.0f, dz, 0.0f);
    Matrix44 m;
    if (sceneObjectHandle != -1 && battleServices().sceneMatrix(sceneObjectHandle, -1, &m)) {
        // Dot products with rows 0 and 2 express the direction in the object's own axes. Without a
        // scene object or matrix the world direction is used as it is.
        local = Vector(dx * m.row[0].x + dz * m.row[0].z, 0.0f, dx * m.row[2].x + dz * m.row[2].z, 0.0f);
    }
    const float h = battleServices().mainCameraHeading();
    const float cs = std::cos(h), sn = std::sin(h);
    const float x = local.x * cs + local.z * sn, z = -local.x * sn + local.z * cs;
    // The z axis is tested first, so x decides only while z lies within 0.5 of zero. A direction
    // of x 0.8 and z 0.3 gives 0, and no input at all ends in 1.
    if (z > 0.5f) return 3;
    if (z < -0.5f) return 2;
    return x > 0.0f ? 0 : 1;
}

namespace {

// The weight an entry takes part with: 0 for a row that is missing or of another kind.
std::int32_t takingWeight(const LearnedAbilityEntry& e, bool report) {
    db::BattleAbilityInfo row;
    if (!row.assign(e.name)) {
        char text[17];
        if (report)
            reportDebugError(nullptr, kSource, __LINE__, kRolePlanner, "アビリティID<%s>がbt_ablity.xlsに存在しません。",
                             text16(e.name, text));
        return 0;
    }
    // Rows of other kinds stay in the learned list but weigh nothing, so the draw cannot land on
    // them.
    const std::uint32_t kind = row.getKind();
    if (kind != 3 && kind != 4 && kind != 6 && kind != 11 && kind != 12 && kind != 13) return 0;
    return BattleChara::weightOfLearned(e);
}

}  // namespace

// Draws in two passes: one sums the weights, the other walks the same list until the running sum
// passes the draw. Weights 3, 0 and 5 give r from 0 to 7: 0 to 2 picks the first, 3 to 7 the
// third. Both passes must weigh entries alike.
FixedName BattleChara::chooseWeightedAbility() const {
    std::int64_t total = 0;
    // Only this pass reports unknown names, so one choice does not report the same entry twice.
    // The 64-bit sum cannot overflow from adding 32-bit weights.
    for (std::int32_t i = 0; i < learnedCount; ++i) total += takingWeight(learnedAbilities[i], true);
    if (total <= 0) return FixedName{};
    const std::int32_t r = Gf::randomIndex(std::int32_t(total > INT32_MAX ? INT32_MAX : total));
    // Strictly above r: every entry gets exactly its weight's share and weight 0 none.
    std::int64_t running = 0;
    for (std::int32_t i = 0; i < learnedCount; ++i) {
        const std::int32_t w = takingWeight(learnedAbilities[i], false);
        running += w;
        if (w > 0 && running > r) return learnedAbilities[i].name;
    }
    return FixedName{};
}

// Maps the row's sound kind to a cue number, or to -1 for silence. Several kinds depend on whether
// the target is the character itself, an ally or someone else.
std::int32_t BattleChara::abilitySoundCue(const db::BattleAbilityInfo& ability, std::int32_t target) const {
    const std::int32_t kind = std::int32_t(ability.getSoundKind());
    const bool self = target == handle();
    switch (kind) {
    case 1: return 6;
    case 3: return self ? 7 : -1;
    case 4: return testFlag(101) != 0 ? 6 : 8;
    case 5: return self ? (testFlag(101) != 0 ? 7 : 9) : -1;
    case 6: return self ? 11 : isAllyOf(target) ? -1 : 10;
    case 7: return self ? 13 : 12;
    case 8: return 19;
    case 10: return 25;
    case 12: return 27;
    case 13: return 28;
    case 14: return 29;
    case 15: return testFlag(93) != 0 ? -1 : 17;
    case 16: return testFlag(93) != 0 ? -1 : 18;
    // Kinds 17 to 22 map in order to cues 32 to 37.
    default: return kind >= 17 && kind <= 22 ? 32 + kind - 17 : -1;
    }
}

void BattleChara::playAbilitySound(const db::BattleAbilityInfo& ability, std::int32_t target) const {
    if (!ability.isBound()) return;
    // The row's column, not the reader's capped value: a kind above 22 plays nothing.
    const std::int32_t raw = std::int32_t(ability.getRawSoundKind());
    if (raw == 0 || raw > 22) return;
    // These three kinds have no cue in abilitySoundCue. They are reported here, while 0 is
    // accepted silently as no sound.
    if (raw == 2 || raw == 9 || raw == 11) {
        reportDebugError(nullptr, kSource, __LINE__, kRolePlanner, "アビリティのサウンド種別が不正です。<%d>", int(raw));
        return;
    }
    const std::int32_t cue = abilitySoundCue(ability, target);
    if (cue >= 0 && sceneObjectHandle != -1)
        scene::api::PostCommand(sceneObjectHandle, kSoundCueCommand, "BattleChara::playAbilitySound", cue, 0);
}

// A name without a row counts as not sealed.
bool BattleChara::isAbilitySealed(const FixedName& name) const {
    db::BattleAbilityInfo row;
    return row.assign(name) && isAbilitySealed(row);
}

// Sealing blocks the learned ability only. A name that is also held as an auto ability still
// passes.
bool BattleChara::canUseAbility(const FixedName& name) const {
    if (hasLearnedAbility(name) && !isAbilitySealed(name)) return true;
    return hasLearnedAutoAbility(name);
}

// An unbound row or an ability that does not use Qvt costs 0, so the gauge comparisons of the
// callers let it through while the balance is not negative.
std::int32_t BattleChara::abilityCostFor(const db::BattleAbilityInfo& ability, std::int32_t maximum,
                                         std::int32_t extra) const {
    if (!ability.isBound() || !ability.isQvtAbility()) return 0;
    return ability.getQvtCost(maximum, extra);
}

bool BattleChara::canExecuteAbility(const FixedName& name) const {
    db::BattleAbilityInfo row;
    if (!row.assign(name)) return false;
    // Qvt already promised to queued entries is taken off first. Dividing maxQvt by 100 brings it
    // to the whole units in which costs are counted.
    const std::int32_t v = getQvtUnits() - abilityQueue.getReservedQvt();
    return v >= abilityCostFor(row, maxQvt / 100, 0) && canUseAbility(name);
}

bool BattleChara::canPayAbility(const db::BattleAbilityInfo& ability, std::int32_t extra) const {
    const std::int32_t cost = abilityCostFor(ability, maxQvt / 100, extra);
    // With flag 148 set the battle decides on the cost, and the character's own gauge and
    // reservations are not consulted.
    if (testFlag(148) != 0) {
        const BattleMain* battle = BattleMain::instance();
        return (battle != nullptr && battle->allowsDuraskCost(cost)) || isQvtFree();
    }
    const std::int32_t v = getQvtUnits() - abilityQueue.getReservedQvt();
    // An overheat ability passes even when the balance is below its cost.
    return v >= cost || isQvtFree() || (ability.isBound() && ability.isQvtOverHeat());
}

std::int32_t BattleChara::getAbilityCost(const FixedName& name) const {
    db::BattleAbilityInfo row;
    return row.assign(name) ? abilityCostFor(row, maxQvt / 100, 0) : 0;
}

std::int32_t BattleChara::getAbilityWanderFlag(const FixedName& name) const {
    if (!hasLearnedAbility(name)) return 0;
    db::BattleAbilityInfo row;
    return row.assign(name) && row.isAIWander() ? 1 : 0;
}

// Returns 0 when the current name has no row, so 0 does not prove that an ability is running.
std::int32_t BattleChara::getCurrentAbilityType() const {
    db::BattleAbilityInfo row;
    return row.assign(currentAbilityName) ? std::int32_t(row.getAbilityType()) : 0;
}

bool BattleChara::isFirstQueuedAbilityKept() const {
    db::BattleAbilityInfo row;
    return row.assign(abilityQueue.getStockAbilityName(0)) && row.getKeepValue() == 100;
}

// Answers in stages: states that can act anyway return true early, and the rest must be one of the
// airborne states with a living handle as lock target.
bool BattleChara::canContinueInAir(const db::BattleAbilityInfo& ability) const {
    if (isDead()) return false;
    if (canTakeNewAction(false)) return true;
    const std::int32_t s = getBattleState();
    if (s == stateNumber(BattleCharaState::MOVE_TO_ACTION_POS)) return true;
    const bool ground = standsOnGround();
    if (s == stateNumber(BattleCharaState::ACTION) && ground) return true;
    // A jump attack counts as airborne only with flag 7. The ACTION state on the ground has
    // already returned true above.
    const bool airborne = (s == stateNumber(BattleCharaState::JUMP_ATTACK_ACTION) && testFlag(7) != 0) ||
                          s == stateNumber(BattleCharaState::WAIT_JUMP_ATTACK_END) ||
                          (s == stateNumber(BattleCharaState::ACTION) && !ground);
    if (!airborne || lockTarget == -1 || BattleMain::getBattleChara(lockTarget) == nullptr) return false;
    db::BattleAbilityInfo current;
    if (current.assign(currentAbilityName) && current.allowsAirContinuation() && testFlag(148) == 0) return false;
    if (!ability.isBound()) return false;
    db::BattleAbilityInfo air;
    // The reach test below uses the column 1 ability, since that is the one performed in the air.
    // It must have a row and jump attack type 1.
    if (!air.assign(ability.getReplaceAbility(1)) || air.getJumpAttackType() != 1) return false;
    return isTargetInReach(air, lockTarget, false);
}

// A character without a scene object counts as standing, so it takes the ground branches.
bool BattleChara::standsOnGround() const {
    return sceneObjectHandle == -1 || battleServices().actorOnGround(sceneObjectHandle);
}

}  // namespace vireo::battle
