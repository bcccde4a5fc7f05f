// The rules that replace or refuse an ability as it starts: the conditional replacements of
// "r_bt_ab_rep", the chain finisher, the shortcut window of a chain, outranking and the
// interruption by seals and statuses.
#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/hit/BattleCharaStatusEffect.h>
#include <app/common/battle/main/BattleServices.h>
#include <app/common/db/battle/DatabaseBattleAbility.h>
#include <app/common/db/battle/DatabaseBattleDamageSource.h>
#include <app/common/db/resident/DatabaseDatasheetInfoTemplate.h>
#include <app/common/ds/Datasheet.h>
#include <util/lib_sys/DebugLog.h>

#include <cmath>
#include <utility>

namespace vireo::battle {

namespace {

// Decides which ability really runs when one is about to start, and whether a running one may be
// followed or cut short. findConditionalReplacement gathers the rows that share a category with
// the ability, sorts them by priority and takes the first whose three conditions hold. The
// finisher and chain rules instead compare the chained action count with limits built from the
// ability record and from auto abilities. They depend on flag 65, which startAbility_ sets after a
// replacement and updateActionEnd_ clears when it chains on. Results come back through out
// parameters and return values, and applying them is left to the caller.
constexpr const char* kSource = "src/app/common/battle/BattleChara";
constexpr std::uint32_t kRolePlanner = 19;
constexpr std::int32_t kSheetAbilityReplace = 111;
// Size of the stack array in findConditionalReplacement. Matching rows beyond it are reported once
// and ignored.
constexpr std::int32_t kCandidateRoom = 128;
constexpr std::int32_t kLastParameter = 69;

// Assembles the word byte by byte, lowest byte first, so the record needs no alignment and the
// result does not depend on the byte order of the machine.
std::uint32_t wordAt(const std::uint8_t* record, std::int32_t i) {
    const std::uint8_t* p = record + 4 * i;
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

}  // namespace

// Gives -1 when the sheet is not loaded, the id is negative or the row is absent. A stored type
// has six bits and is never negative, so -1 cannot be mistaken for one.
std::int32_t abilityReplaceRowType(std::int32_t id) {
    const ds::Datasheet* sheet = db::getResidentDatasheet(kSheetAbilityReplace);
    const std::uint8_t* record = sheet != nullptr && sheet->hasBody() && id >= 0 ? sheet->getRecordById(id, true) : nullptr;
    return record != nullptr ? AbilityReplaceRow::read(record).type : -1;
}

// The first word packs type in bits 0 to 5, category in 6 to 15 and priority in 16 to 25. For
// example 0x00050045 gives type 5, category 1 and priority 5. The three words after it hold one
// condition each.
AbilityReplaceRow AbilityReplaceRow::read(const std::uint8_t* record) {
    AbilityReplaceRow r;
    const std::uint32_t w0 = wordAt(record, 0);
    r.type = std::int32_t(w0 & 0x3fu);
    r.category = std::int32_t(w0 >> 6 & 0x3ffu);
    r.priority = std::int32_t(w0 >> 16 & 0x3ffu);
    for (std::int32_t i = 0; i < 3; ++i) {
        const std::uint32_t w = wordAt(record, 1 + i);
        // Kind takes ten bits, x and y eight bits each. The word 0x5003 reads as kind 3 with x 20,
        // which replaceConditionHolds_ tests as hit points at or below 20 percent.
        r.conditions[i].kind = std::int32_t(w & 0x3ffu);
        r.conditions[i].x = std::int32_t(w >> 10 & 0xffu);
        r.conditions[i].y = std::int32_t(w >> 18 & 0xffu);
    }
    return r;
}

// In-place quicksort into ascending priority, with both ends inclusive. An empty list arrives as
// (0, -1) and falls straight through. It is not stable: two rows of equal priority come out
// swapped, and since the caller takes the first row that passes, another sort could change which
// replacement wins.
void sortReplaceCandidates(AbilityReplaceCandidate* c, std::int32_t l, std::int32_t r) {
    // The order equal priorities come out in is this sort's.
    while (l < r) {
        // The middle element becomes the pivot and waits at l while the rest is partitioned.
        std::swap(c[l], c[(l + r) / 2]);
        // m is the last position known to hold a priority not above the pivot's, so swapping the
        // pivot there at the end puts it in its final place.
        std::int32_t m = l;
        for (std::int32_t i = l + 1; i <= r; ++i)
            if (c[i].row.priority <= c[l].row.priority) std::swap(c[++m], c[i]);
        std::swap(c[l], c[m]);
        // Recursion handles the left part and the loop goes on with the right one, so only left
        // parts add stack depth.
        sortReplaceCandidates(c, l, m - 1);
        l = m + 1;
    }
}

// Tests one condition of a row. The caller requires all three to hold, so a kind without a case
// returns true and leaves the decision to the others. Kinds from 30 up that have a case look at
// the target and fail without one.
bool BattleChara::replaceConditionHolds_(const AbilityReplaceRow::Condition& c, const FixedName& key,
                                         std::int32_t a, std::int32_t b, bool useCurrent) const {
    const std::int32_t x = c.x;
    const std::int32_t y = c.y;
    BattleChara* target = getTargetHandle() == -1 ? nullptr : BattleMain::getBattleChara(getTargetHandle());
    const bool live = target != nullptr;
    // True when any of the named ability's three replace categories equals x. An empty or unknown
    // name counts as no match, which makes kind 9 fail but kind 10, its negation, hold.
    auto categoryNamed = [&](const FixedName& name) {
        db::BattleAbilityInfo record;
        if (name.isEmpty() || !record.assign(name)) return false;
        for (std::int32_t i = 0; i < 3; ++i)
            if (std::int32_t(record.getReplaceCategory(i)) == x) return true;
        return false;
    };
    switch (c.kind) {
        case 1:
            return hasAutoAbility(x, -1);
        case 2:
            return getHpPercent() >= x;
        case 3:
            return getHpPercent() <= x;
        case 4:
            return getQvtPercent() >= x;
        case 5:
            return getQvtPercent() <= x;
        case 6:
            // Holds when the estimated damage would leave the target under 1 hit point. With 80
            // hit points left, an estimate of 80 passes and 79 does not. A failed estimate is 0,
            // so a target with hit points left does not pass by accident.
            return live && target->isJoined() && !target->isDead() &&
                   target->hp - estimateReplaceDamage_(key, *target, a, b) < 1;
        case 7:
            return hasStatusEffect(x);
        case 8:
            return testFlag(148) != 0;
        case 9:
            return categoryNamed(useCurrent ? currentAbilityName : previousAbilityNames[0]);
        case 10:
            return !categoryNamed(useCurrent ? currentBaseAbilityName : previousAbilityNames[1]);
        case 30:
            return live && target->getHpPercent() >= x;
        case 31:
            return live && target->getHpPercent() <= x;
        case 32:
            return live && target->breakRecord.current != -1;
        case 33:
            // x is in hundredths here and in kind 34, so 150 means a ratio of 1.5.
            return live && target->breakRecord.total >= float(x) / 100.0f;
        case 34:
            return live && target->getBreakRatio() <= float(x) / 100.0f;
        case 35:
        case 36:
            if (!live) return false;
            // The column reaches 255 while the parameters stop at 69.
            if (x > kLastParameter) {
                reportDebugError(nullptr, kSource, __LINE__, kRolePlanner,
                                 "置換条件%dのパラメータ%dが範囲外です", int(c.kind), int(x));
                return false;
            }
            return c.kind == 35 ? target->getParamUnits(x, 0) >= y : target->getParamUnits(x, 0) <= y;
        case 37:
            return live && target->hasStatusEffect(x);
        case 38: {
            if (!live) return false;
            // Measures how far this character stands from the direction the target faces, on
            // either side. With x 60, a character 90 degrees off the target's front passes and one
            // straight ahead does not. angleTo_ returns 0 when it cannot measure, so any x above 0
            // then fails.
            return std::fabs(target->angleTo_(*this)) >= float(x) * 3.14159265f / 180.0f;
        }
        case 39: {
            if (!live) return false;
            const BattleCharaStatusEffect* s = target->param.findStatusOfKind(x);
            // A bad status must be curable and any other one dispellable, so a status of the right
            // kind that cannot be removed does not satisfy the condition.
            return s != nullptr && (s->isBad() ? s->row.canCure() : s->row.canDispel());
        }
        default:
            return true;
    }
}

// Predicts the hit without applying it. The key is the replacing ability's name, through which its
// damage source and power are found. An unknown ability, a missing source or no running battle
// gives 0.
std::int32_t BattleChara::estimateReplaceDamage_(const FixedName& key, const BattleChara& target,
                                                 std::int32_t a, std::int32_t b) const {
    (void)b;
    db::BattleAbilityInfo ability;
    db::BattleDamageSourceInfo source;
    if (!ability.assign(key) || !source.assign(ability.getStoredName())) return 0;
    // The ability item of the button adds to the power once the item table reaches the battle.
    const std::int32_t power = source.getPower();
    BattleMain* battle = BattleMain::instance();
    if (battle == nullptr) return 0;
    const std::int32_t args[7] = {
        source.getRowId(), handle(), target.handle(), getStyleAttack(-1), getStyleMagic(-1), power, 0};
    const double d = double(battle->calcDamage(args));
    // The bonus is in percentage points, as the damage computation reads it.
    const double bonus = double(getAutoAbilityBonus(source, a)) / 100.0;
    // The fraction is dropped toward zero: 101 damage with a bonus of 20 gives 121.2, so 121.
    return std::int32_t(std::trunc((1.0 + bonus) * d));
}

// Signed angle in radians, on the horizontal plane, from the direction this character faces to the
// other's position. Row 2 of the scene matrix serves as the facing and row 3 as the position.
// Facing +z with the other at +x gives minus a quarter turn.
float BattleChara::angleTo_(const BattleChara& other) const {
    BattleServices& s = battleServices();
    Varn::Kiva::Engine::Math::Matrix44 mine, theirs;
    if (!s.sceneMatrix(sceneObjectHandle, -1, &mine) || !s.sceneMatrix(other.sceneObjectHandle, -1, &theirs))
        return 0.0f;
    const float fx = mine.row[2].x, fz = mine.row[2].z;
    const float dx = theirs.row[3].x - mine.row[3].x, dz = theirs.row[3].z - mine.row[3].z;
    // With no horizontal facing, or with both at the same spot, there is no direction to measure,
    // so the angle counts as 0.
    if ((fx == 0.0f && fz == 0.0f) || (dx == 0.0f && dz == 0.0f)) return 0.0f;
    return std::atan2(fx * dz - fz * dx, fx * dx + fz * dz);
}

// Returns true with the replacing name, and the row id if asked for. On false neither output is
// written. The whole sheet is scanned on each call, because rows are matched by category and not
// by id.
bool BattleChara::findConditionalReplacement(FixedName* outName, std::int32_t* outRow,
                                             const db::BattleAbilityInfo& ability, std::int32_t a,
                                             std::int32_t b, bool useCurrent) {
    const ds::Datasheet* sheet = db::getResidentDatasheet(kSheetAbilityReplace);
    if (!ability.isBound() || sheet == nullptr || !sheet->hasBody()) return false;
    std::uint32_t categories[3];
    ability.getReplaceCategories(categories);
    AbilityReplaceCandidate candidates[kCandidateRoom];
    std::int32_t n = 0;
    bool overflowSaid = false;
    const std::int32_t rows = sheet->getCount(true);
    for (std::int32_t id = 0; id < rows; ++id) {
        const std::uint8_t* record = sheet->getRecordById(id, true);
        if (record == nullptr) continue;
        const AbilityReplaceRow row = AbilityReplaceRow::read(record);
        if (row.category != std::int32_t(categories[0]) && row.category != std::int32_t(categories[1]) &&
            row.category != std::int32_t(categories[2]))
            continue;
        // The room fills in row id order before the sort, so once it is full a later id takes no
        // part whatever its priority.
        if (n == kCandidateRoom) {
            if (!overflowSaid)
                reportDebugError(nullptr, kSource, __LINE__, kRolePlanner,
                                 "置換候補が%d件を超えました: <%.16s>の残りは使いません", int(kCandidateRoom),
                                 ability.getStoredName().chars);
            overflowSaid = true;
            continue;
        }
        candidates[n++] = {row, id, record};
    }
    sortReplaceCandidates(candidates, 0, n - 1);
    std::int32_t action = 0, finish = 0;
    // The break actions are asked of actionTarget, whereas the conditions use getTargetHandle(),
    // and the two handles can differ. Without an answer both stay 0, which rules out types 5 and 6
    // below.
    if (const BattleChara* t = actionTarget == -1 ? nullptr : BattleMain::getBattleChara(actionTarget)) {
        if (!t->breakRecord.getReplaceActions(&action, &finish)) action = finish = 0;
    }
    const BattleMain* battle = BattleMain::instance();
    for (std::int32_t i = 0; i < n; ++i) {
        const AbilityReplaceCandidate& c = candidates[i];
        if ((c.row.type == 5 && action == 0) || (c.row.type == 6 && finish == 0)) continue;
        FixedName key{};
        bool pass = true;
        // The row's name is the replacing ability. It is looked up before the conditions because
        // kind 6 estimates damage with it, but a failed lookup is reported only for a row that
        // passes, so rows that do not apply stay quiet.
        const bool keyFound = sheet->findRowNameByRecord(&key, c.record, true) >= 0 && !key.isEmpty();
        for (const AbilityReplaceRow::Condition& cond : c.row.conditions)
            if (!replaceConditionHolds_(cond, key, a, b, useCurrent)) {
                pass = false;
                break;
            }
        if (!pass) continue;
        if (!keyFound) {
            reportDebugError(nullptr, kSource, __LINE__, kRolePlanner,
                             "データは検索できているのにIDの検索に失敗しているようです");
            continue;
        }
        // Types 5 and 6 use a fixed ability in place of the row's name. Type 10 counts only while
        // the battle names the same ability, and otherwise the search goes on to the next
        // candidate.
        if (c.row.type == 5)
            key = FixedName::fromText("at500_00");
        else if (c.row.type == 6)
            key = FixedName::fromText("at560_00");
        else if (c.row.type == 10 && (battle == nullptr || !(key == battle->replaceAbilityName)))
            continue;
        *outName = key;
        if (outRow != nullptr) *outRow = c.id;
        return true;
    }
    return false;
}

// Tells whether auto abilities 153 or 154 let the chain go on past its normal finish at count n.
// With a finish count of 3, 1 more from auto ability 201 and 2 from 153 on a kind 3 ability, n may
// be up to 5. Without 153 and 154 the answer is false for any n.
bool BattleChara::isChainExtended(std::int32_t n) const {
    db::BattleAbilityInfo current;
    if (!current.assign(currentAbilityName)) return false;
    const std::int32_t base = std::int32_t(current.getReplaceFinishExecCount()) +
                              (hasAutoAbility(201, -1) ? getAutoAbilityValue(201, -1) : 0);
    bool extended = false;
    if (hasAutoAbility(153, -1) && current.getKind() == 3)
        extended |= n < base + getAutoAbilityValue(153, -1);
    if (hasAutoAbility(154, -1) && current.getKind() == 4)
        extended |= n < base + getAutoAbilityValue(154, -1);
    return extended;
}

// Names the finisher when the start being decided would reach the finish count. With a limit of 3
// and two chained actions, 2 + 1 reaches it; with one it does not. Returns 0 with an empty name if
// the limit is not reached or the ability has no finisher.
std::int32_t BattleChara::getChainFinisher(FixedName* outName, const db::BattleAbilityInfo& ability,
                                           const FixedName& name) const {
    *outName = FixedName{};
    if (!ability.isBound()) return 0;
    std::int32_t n = 0;
    // The count carries over only while the same base ability is repeated. Once flag 65 is set it
    // also needs an extended chain; otherwise counting restarts from 0.
    if (name == currentBaseAbilityName && !(testFlag(65) != 0 && !isChainExtended(getChainedActionCount())))
        n = getChainedActionCount();
    std::int32_t limit = std::int32_t(ability.getReplaceFinishExecCount());
    if (hasAutoAbility(201, -1)) limit += getAutoAbilityValue(201, -1);
    if (n + 1 >= limit) *outName = ability.getReplaceAbility(2);
    return outName->isEmpty() ? 0 : 1;
}

bool BattleChara::findAutoAbilityReplacement(FixedName* outName, const FixedName& name, std::int32_t target,
                                             std::int32_t flag) const {
    (void)target, (void)flag;
    // The status effects' replacement work comes with the ability name rules: no replacement.
    db::BattleAbilityInfo record;
    if (!record.assign(name)) return false;
    (void)outName;
    return false;
}

// Leaves a usable name in outName either way, the replacement or the given one, and the return
// value tells which.
bool BattleChara::applyCheckedAutoReplacement(FixedName* outName, const FixedName& name) const {
    db::BattleAbilityInfo record;
    FixedName replacement{};
    if (record.assign(name) && record.getFlag(3) &&
        findAutoAbilityReplacement(&replacement, name, actionTarget, 1)) {
        *outName = replacement;
        return true;
    }
    *outName = name;
    return false;
}

bool BattleChara::isAbilityInterruptedByName(const FixedName& name) const {
    db::BattleAbilityInfo record;
    if (!record.assign(name)) return false;
    // Flag 63 stops one class of abilities and flag 64 another. Gauge abilities are stopped by
    // statuses 26 and 52 and by flag 143.
    const bool sealed =
        (testFlag(63) != 0 && record.isTargetPain()) || (testFlag(64) != 0 && record.isTargetFoge()) ||
        ((hasStatusEffect(26) || hasStatusEffect(52) || testFlag(143) != 0) && record.isQvtAbility());
    // Flags 169 and 120, or a keep value of 100 or more, carry the ability through a seal.
    // startAbility_ sets that keep value when the ability starts.
    return sealed && testFlag(169) == 0 && testFlag(120) == 0 && getKeepValue() < 100;
}

// Once flag 65 is set, a next ability has to pass this test to join the chain: it must repeat the
// earlier base ability and the chain must still be extended.
std::int32_t BattleChara::isChainContinuation(const FixedName& name, std::int32_t n) const {
    return name == previousAbilityNames[1] && isChainExtended(n) ? 1 : 0;
}

namespace {
bool inAirState(std::int32_t s) {
    return s == 15 || s == 17 || s == 21 || s == 23;
}
}  // namespace

// Returns 1 when the reserved ability may take over from the running one, and sets the motion
// slots for it. On 0 the slots are left as they were, so the caller must not use them.
std::int32_t BattleChara::findChainLink(const FixedName& name, std::int32_t* actionSlot,
                                        std::int32_t* reactionSlot) const {
    if (testFlag(15) == 0) return 0;
    if (testFlag(65) != 0 && isChainContinuation(name, getChainedActionCount()) == 0) return 0;
    db::BattleAbilityInfo current, next;
    if (!current.assign(currentAbilityName) || current.refusesChainLink()) return 0;
    if (!next.assign(name)) return 0;
    // In the air the next ability needs a replacement 1, the entry updateActionRequest_ uses for a
    // character that is not settled.
    if (inAirState(getBattleState()) && next.getReplaceAbility(1).isEmpty()) return 0;
    const std::int32_t s = std::int32_t(next.getShortCutNumber());
    const bool shared = testFlag(148) != 0;
    // The first matching value wins. A 0 accepts any shortcut and gives slots 0 and -1; a match
    // with the shortcut gives that number and 0. Flag 148 also accepts values raised by 100, so
    // shortcut 3 then matches 3 or 103.
    for (std::int32_t i = 0; i < shortcutOutCount && i < 8; ++i) {
        const std::int32_t v = shortcutOutValues[i];
        if (v == 0 || (shared && v == 100)) {
            *actionSlot = 0;
            *reactionSlot = -1;
            return 1;
        }
        if (v == s || (shared && v == s + 100)) {
            *actionSlot = s;
            *reactionSlot = 0;
            return 1;
        }
    }
    return 0;
}

// The next ability must have a strictly higher level, so an equal one never breaks in. Flag 159
// rules it out altogether.
std::int32_t BattleChara::canOutrankCurrent(const FixedName& name) const {
    db::BattleAbilityInfo next, current;
    if (!next.assign(name)) return 0;
    if (testFlag(159) != 0 || !current.assign(currentAbilityName) || current.getLevel() >= next.getLevel())
        return 0;
    if (inAirState(getBattleState()) && current.getReplaceAbility(1).isEmpty()) return 0;
    return 1;
}

}  // namespace vireo::battle
