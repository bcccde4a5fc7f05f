// How a battle character is filled for a battle: its registration as a battle member, the set-up
// from its battle chara spec (parameters, hit points, model flags, spec script) that every
// creation and spec change runs, and the learned ability tables.
#include <app/common/battle/chara/BattleChara.h>
#include <app/common/db/battle/AugurInfo.h>
#include <app/common/battle/main/BattleSortedTable.h>
#include <app/common/battle/main/BattleServices.h>
#include <app/common/db/battle/DatabaseBattleAbility.h>
#include <app/common/db/battle/DatabaseBattleConstants.h>
#include <app/common/db/menu/DatabaseConfig.h>
#include <app/common/db/battle/DatabaseDatasheetInfo.h>
#include <app/common/db/party/DatabaseParty.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/db/party/DatabasePartyMember.h>
#include <app/common/scene/datasheet/SceneDataSheet.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DebugOptions.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace vireo::battle {

namespace {
// Reports from registration and body part set-up go out under this role; names missing from the
// ability sheets go out under kRolePlanner.
constexpr std::uint32_t kRoleBattle = 14;
constexpr std::uint32_t kRolePlanner = 19;
// Size of the stack array in registerBattleMember and also the limit given to getLearnedAbilities,
// so the array and the call must change together.
constexpr std::int32_t kMemberNamesMax = 192;
// A party member's maximum Qvt while abilities are offered without role limits.
constexpr std::int32_t kNoRoleLimitMaxQvt = 6000;
// Both passes of learnSpecAbilities walk slots 0 to 31 of the spec with this bound; the counts fit
// the fill only while the two passes share it.
constexpr std::int32_t kSpecAbilitySlots = 32;

// Converting a NaN or an out-of-range double to an integer is undefined in C++, so both are
// settled before the cast. NaN has to be tested first because it fails each comparison below. The
// cast drops the fraction: 12.9 gives 12 and -12.9 gives -12.
std::int32_t saturate(double value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0) return 2147483647;
    if (value <= -2147483648.0) return -2147483647 - 1;
    return std::int32_t(value);
}

// a x b / c rounded to nearest, in 64 bits (each of a and b may be up to 999,999).
std::int64_t scaledRound(std::int64_t a, std::int64_t b, std::int64_t c) {
    // 999,999 x 999,999 is close to 10^12, far past 32 bits but well inside 64. c must be
    // positive, and the callers check their divisor before they call.
    const std::int64_t n = a * b;
    // A negative product is rounded by its size and then negated, so halves move away from zero in
    // both directions: 5 / 2 gives 3 and -5 / 2 gives -3.
    return n >= 0 ? (n + c / 2) / c : -((-n + c / 2) / c);
}

// A name counts as an ability when the ability sheet has a row for it. Callers ask this before
// isAutoAbility, so a name present in both sheets is treated as an ability.
bool isAbility(const FixedName& name) {
    return db::findResidentRow(db::kSheetBattleAbility, name) != nullptr;
}

bool isAutoAbility(const FixedName& name) {
    return db::findResidentRow(db::kSheetBattleAutoAbility, name) != nullptr;
}

// Sixteen name characters can fill the field without a terminator, so they are copied and closed
// with a zero before they reach a %s. The result points into the caller's buffer and lives only as
// long as it does.
const char* text16(const FixedName& name, char (&buffer)[17]) {
    std::memcpy(buffer, name.chars, 16);
    buffer[16] = '\0';
    return buffer;
}

// Gives null without a party manager and for record -1, the value registration stores for a
// character outside the party. A null result is what sends callers to the spec's values instead of
// the member's.
db::DatabasePartyMember* partyMember(std::int32_t record) {
    db::DatabasePartyManager* party = db::DatabasePartyManager::instance();
    return party != nullptr && record != -1 ? party->getMember(record) : nullptr;
}
}  // namespace

// ---- Learned tables. ----

void BattleChara::allocateLearnedTables(std::int32_t abilities, std::int32_t autoAbilities) {
    // Counts are limited to 16 bits because the capacities are stored that way. Both tables are
    // replaced and emptied, so a call has to be followed by the learning and then by
    // sortLearnedTables. A count of zero or less leaves a null table.
    learnedCapacity = std::uint16_t(std::clamp(abilities, 0, 0xffff));
    learnedAutoCapacity = std::uint16_t(std::clamp(autoAbilities, 0, 0xffff));
    learnedCount = learnedAutoCount = 0;
    learnedAbilities = learnedCapacity > 0 ? std::make_unique<LearnedAbilityEntry[]>(learnedCapacity) : nullptr;
    learnedAutoAbilities =
        learnedAutoCapacity > 0 ? std::make_unique<LearnedAbilityEntry[]>(learnedAutoCapacity) : nullptr;
}

// Looks the name up in the sheets and adds it to the matching table. The source slot is cut to 8
// bits: spec abilities pass 10, a member's learned names 0, and style auto abilities their index.
// A name found in neither sheet is reported and gives 0.
std::int32_t BattleChara::learnAbility(const FixedName& name, std::int32_t sourceSlot) {
    char text[17];
    LearnedAbilityEntry entry;
    entry.name = name;
    entry.sourceSlot = std::uint8_t(sourceSlot);
    if (isAbility(name)) return addLearnedAbility(entry);
    if (isAutoAbility(name)) return addLearnedAutoAbility(entry) ? 1 : 0;
    reportDebugError(nullptr, __FILE__, __LINE__, kRolePlanner, "アビリティ<%s>が定義されていません", text16(name, text));
    return 0;
}

void BattleChara::sortLearnedTables() {
    static_assert(sizeof(LearnedAbilityEntry) == kSortedEntrySize, "learned entries are sorted as 24-byte entries");
    // The sort takes the first and last index, both inclusive, so the bound is the number of
    // entries in use less one, not the capacity. A table that was allocated but got no entry gives
    // -1, an empty range.
    if (learnedAbilities) quickSort24(learnedAbilities.get(), 0, std::int32_t(learnedCount) - 1, compareFixedName24);
    if (learnedAutoAbilities)
        quickSort24(learnedAutoAbilities.get(), 0, std::int32_t(learnedAutoCount) - 1, compareFixedName24);
}

// Works in two passes, because the tables are allocated at exact size: the first counts names per
// sheet, the second adds them. A spec with five abilities, two auto abilities and one unknown name
// gets tables of 5 and 2, and the unknown name is reported once.
void BattleChara::learnSpecAbilities() {
    std::int32_t abilities = 0;
    std::int32_t autos = 0;
    char text[17];
    if (specHandle.isBound()) {
        for (std::int32_t i = 0; i < kSpecAbilitySlots; ++i) {
            const FixedName name = specHandle.getAbilityName(i);
            if (name.isEmpty()) continue;
            if (isAbility(name)) ++abilities;
            else if (isAutoAbility(name)) ++autos;
            else
                reportDebugError(nullptr, __FILE__, __LINE__, kRolePlanner,
                                 "アビリティまたはオートアビリティに<%s>がみつかりません", text16(name, text));
        }
    }
    // Runs for an unbound spec too, with counts of 0 and 0, so abilities learned from an earlier
    // spec do not stay behind.
    allocateLearnedTables(abilities, autos);
    if (!specHandle.isBound()) return;
    for (std::int32_t i = 0; i < kSpecAbilitySlots; ++i) {
        const FixedName name = specHandle.getAbilityName(i);
        // Unknown names were already reported while counting; testing again here keeps
        // learnAbility from reporting them a second time.
        if (!name.isEmpty() && (isAbility(name) || isAutoAbility(name))) learnAbility(name, 10);
    }
}

// ---- Registration. ----

void BattleChara::registerBattleMember(const BattleMemberInfo& info) {
    // Order matters in this method: flags and member record come first, then the spec, then the
    // learned tables, because applySpec reads the first two and the tables may be filled from the
    // spec.
    setGroup(info.group);
    if ((info.flags & 1u) != 0) setFlag(71);
    if ((info.flags & 8u) == 0) setFlag(92);
    // Flag 76 is read by applySpec, where it spares an enemy the hit point cut of battle
    // conditions 3 and 4, so it has to be set before the spec is applied.
    if ((info.flags & 16u) != 0) setFlag(76);
    db::DatabaseParty* party = nullptr;
    std::int32_t members[3] = {-1, -1, -1};
    std::int32_t memberCount = 0;
    // Only group 0 looks for a party, and bit 0x80 of the standing position opts out: 0x01 asks
    // for position 1, while 0x81 is set up as a character outside the party. Without a party
    // manager or current party the result is the same.
    if (info.group == 0 && (info.standingPosition & 0x80) == 0) {
        db::DatabasePartyManager* manager = db::DatabasePartyManager::instance();
        party = manager != nullptr ? manager->currentParty() : nullptr;
        if (party != nullptr) memberCount = party->getBattleMembers(members);
    }
    std::int32_t position = -1;
    if (party == nullptr) {
        // Outside the party there is no leader role and no member record; position 0xf lies
        // outside the party's 0 to 2, and the queue gets its full size.
        clearFlag(1);
        abilityQueue.setUncheckedReserve(false);
        setStandingPosition(0xf, true);
        memberRecord = -1;
        abilityQueue.setCapacity(kAbilityQueueSize);
    } else {
        // A requested position that holds a member is used as it is. With a single member, other
        // requests fall back to 0. If no rule accepts the request, position stays -1 and the
        // character gets no member record.
        const std::int32_t asked = info.standingPosition;
        if (asked >= 0 && asked < memberCount && members[asked] != -1) position = asked;
        else if (memberCount == 1) position = 0;
        else if (memberCount == 2 && (asked == 1 || asked == 2)) position = asked;
        const BattleMain* battle = BattleMain::instance();
        // Counts only other battle characters with a member record. Leaving out this character
        // matters when it is already among the battle's objects, since its own position would
        // otherwise look occupied.
        auto taken = [&](std::int32_t at) {
            if (battle == nullptr) return false;
            for (const BattleObject* o : battle->objects) {
                const BattleChara* other = o != nullptr ? const_cast<BattleObject*>(o)->asBattleChara() : nullptr;
                if (other != nullptr && other != this && other->memberRecord != -1 &&
                    other->getStandingPosition() == at)
                    return true;
            }
            return false;
        };
        // On a clash the lowest free position wins: if 1 is asked for and only 1 is occupied, the
        // character moves to 0. If all three are occupied, the loop ends without a change and the
        // requested position stands.
        if (position != -1 && taken(position)) {
            for (std::int32_t at = 0; at < 3; ++at) {
                if (taken(at)) continue;
                reportDebugError(nullptr, __FILE__, __LINE__, kRoleBattle,
                                 "同じ立ち位置でバトルメンバー登録があったため、強制書き換えしました");
                position = at;
                break;
            }
        }
        if (position == -1) {
            memberRecord = -1;
            abilityQueue.setCapacity(kAbilityQueueSize);
        } else {
            setStandingPosition(position, true);
            // Read after the clash was settled, so the member record follows the final position
            // and not the requested one.
            memberRecord = members[position];
            std::int32_t slot = -1;
            // The party's own slot number is preferred; the battle position stands in when the
            // party does not know the record or gives a negative slot.
            setPartySlot(party->isMember(memberRecord, &slot) && slot >= 0 ? slot : position);
            // Only the leader gets flag 1, which changeStyle and the two action switches require
            // before they do anything, and the style parameters that applyStartStatuses works
            // from.
            if (party->getLeader() == memberRecord) {
                setFlag(1);
                abilityQueue.setUncheckedReserve(true);
                setFlag(163);
                styleParam = std::make_unique<BattleCharaStyleParam>();
                if (db::DatabasePartyMember* member = partyMember(memberRecord)) {
                    FixedName learned[StyleAutoAbilitySource::kLearnedMax];
                    FixedName own[StyleAutoAbilitySource::kStyleNamesMax];
                    StyleAutoAbilitySource source;
                    source.learned = learned;
                    source.learnedCount = member->getLearnedAbilities(learned, StyleAutoAbilitySource::kLearnedMax);
                    // The style indexes the source's arrays below, so it is forced into 0 to
                    // kStyleCount - 1 first. Only the current style gets names; the entries of the
                    // other styles keep their defaults.
                    const std::int32_t style = std::clamp(party->getCurrentStyle(), 0, kStyleCount - 1);
                    source.styleNames[style] = own;
                    source.styleNameCounts[style] = member->getAutoAbilities(own, StyleAutoAbilitySource::kStyleNamesMax);
                    // The source refers to the name arrays of this block, so the tables have to be
                    // built before the block ends.
                    buildStyleAutoAbilities(*styleParam, source);
                }
                initStyleGauges();
            } else {
                clearFlag(1);
                abilityQueue.setUncheckedReserve(false);
                clearFlag(163);
            }
        }
    }
    attachDatabaseChara(info.databaseChara, (info.flags & 1u) != 0);
    // Without a database character the member record's spec name stands for its spec.
    if (info.databaseChara.isEmpty()) {
        // Type -1 asks for the full set-up with no ratios. The member record must be settled by
        // now, because applySpec chooses between member and spec parameters by it.
        applySpec(info.specName, -1, 0);
        setFlag(87);
        setFlag(88);
    }
    db::DatabasePartyMember* member = partyMember(memberRecord);
    if (member == nullptr) {
        learnSpecAbilities();
    } else {
        FixedName names[kMemberNamesMax];
        const std::int32_t count = member->getLearnedAbilities(names, kMemberNamesMax);
        std::int32_t abilities = 0;
        std::int32_t autos = 0;
        for (std::int32_t i = 0; i < count; ++i) {
            // Replacements of names come with the ability names' code; the names stand as learned.
            if (isAbility(names[i])) ++abilities;
            else if (isAutoAbility(names[i])) ++autos;
        }
        // The extra kStyleNamesMax entries are room for the member's own auto abilities, which are
        // not part of the learned names counted above.
        allocateLearnedTables(abilities, autos + StyleAutoAbilitySource::kStyleNamesMax);
        for (std::int32_t i = 0; i < count; ++i)
            if (isAbility(names[i])) learnAbility(names[i], 0);
        FixedName own[StyleAutoAbilitySource::kStyleNamesMax];
        const std::int32_t ownCount = member->getAutoAbilities(own, StyleAutoAbilitySource::kStyleNamesMax);
        // The index becomes the source slot, so the third own auto ability is entered with 2,
        // while learned names are entered with 0.
        for (std::int32_t i = 0; i < ownCount; ++i)
            if (isAutoAbility(own[i])) learnAbility(own[i], i);
        // A name in both sheets was counted and entered as an ability, so it is left out here;
        // otherwise learnAbility would enter it as an ability a second time.
        for (std::int32_t i = 0; i < count; ++i)
            if (isAutoAbility(names[i]) && !isAbility(names[i])) learnAbility(names[i], 0);
    }
    sortLearnedTables();
    // Read last, because the character type comes from the spec. Types 2, 6, 8 to 15 and 17 give
    // entry kind 2 and the rest 0: type 12 gives 2, types 7 and 16 give 0.
    const std::int32_t kind = getCharaType();
    entryKind = kind == 2 || kind == 6 || (kind >= 8 && kind <= 15) || kind == 17 ? 2 : 0;
}

// ---- Body parts. ----

bool BattleChara::setupAsPart(const BattleChara& parent, std::int32_t partNumber, const FixedName& partSpec,
                              std::int32_t arg) {
    // The name joins the low 16 bits of this character's handle with the part number, so parts of
    // different characters get different names: handle 0x00030012 with part 2 gives "#bt.18.2".
    char text[FixedName::kSize];
    std::snprintf(text, sizeof text, "#bt.%d.%d", int(handle() & 0xffff), int(partNumber));
    db::DatabaseCharaHandle chara;
    db::createChara(&chara, FixedName::fromText(text), FixedName{});
    // Nothing of the character has been changed at this point, so a failure leaves it as it was.
    if (chara.isEmpty()) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleBattle, "BattleChara::setupAsPart: no database character <%s>",
                         text);
        return false;
    }
    // The previous database character is told it has no battle character before the member is
    // overwritten; afterwards it could no longer be reached from here and would still name this
    // handle.
    if (!databaseChara.isEmpty()) db::setCharaBattleHandle(databaseChara, -1);
    databaseChara = chara;
    ownsDatabaseChara = true;
    databaseChara.setFlag(0);
    db::setCharaBattleHandle(databaseChara, handle());
    setGroup(parent.getGroup());
    // The group is taken from the parent first, since applySpec scales hit points by whether the
    // character is an enemy. A part spec without a row does not stop the set-up; it only makes the
    // return value false.
    const bool found = applySpec(partSpec, -1, 0);
    setStandingPosition(0xf, true);
    memberRecord = -1;
    abilityQueue.setCapacity(kAbilityQueueSize);
    learnSpecAbilities();
    sortLearnedTables();
    clearFlag(1);
    abilityQueue.setUncheckedReserve(false);
    setPartLink(parent.getHandle(), arg);
    return found;
}

// ---- The spec. ----

bool BattleChara::findSpecScriptPath(char* out, std::size_t size, const char* specName, const char* script) {
    // Looks in the common folder first and then in the folder named after the spec, so a common
    // script wins over one of the same name there. When neither is loaded, the output is an empty
    // string.
    BattleServices& services = battleServices();
    // A path that does not fit is no path: cut, it would name another script.
    std::int32_t n = std::snprintf(out, size, "btl/%s/%s", "charaspec", script);
    if (n >= 0 && std::size_t(n) < size && services.scriptClassLoaded(out)) return true;
    n = std::snprintf(out, size, "btldlc/%s/%s/%s", specName, "charaspec", script);
    if (n >= 0 && std::size_t(n) < size && services.scriptClassLoaded(out)) return true;
    if (size > 0) out[0] = '\0';
    return false;
}

// Type -1, 2 or 6 does a full set-up with starting hit points. Types 0, 1, 3, 4 and 5 keep the
// share of hit points and Qvt from the last snapshot, and add the full part only when the spec
// name changes. A name without a row returns false before any parameter is written.
bool BattleChara::applySpec(const FixedName& specName, std::int32_t type, std::int32_t arg) {
    const bool held = specHandle.isBound();
    // Has to be compared before the assign below, which replaces the stored name.
    const bool sameSpec = held && specHandle.getStoredName() == specName;
    if (!held) requestedSpecName = specName;
    bool full = type == -1 || type == 2 || type == 6;
    const bool ratio = type >= 0 && type <= 5 && !full;
    if (ratio && !sameSpec) full = true;
    if (!specHandle.assign(specName)) return false;
    const db::BattleCharaSpecInfo& spec = specHandle;
    if (full) {
        currentSpecName = specName;
        augurInfo.owner = handle();
        linkedRecord = isEnemyGroup() ? db::findAugurInfoRecord(specName) : nullptr;
        augurInfo.setRecord(linkedRecord);
        setCharaTypeFromSpec(std::int32_t(spec.getPcKind()));
        specRank = std::int32_t(spec.getRank());
    }
    BattleServices& services = battleServices();
    const db::BattleConstants constants;
    const bool enemy = isEnemyGroup();
    const bool deathZone = enemy && services.isDeathZoneBattle();
    // The element values and the status resistances of the spec.
    auto copySpecValues = [&] {
        for (std::int32_t e = 0; e < kSpecBaseCount; ++e) param.setSpecBase(e, spec.getElementResistance(e));
        for (std::int32_t k = 0; k <= 53; ++k) param.setResistanceBase(k, spec.getStatusResistance(k));
        for (std::int32_t k = 100; k <= 109; ++k) param.setResistanceBase(k, spec.getStatusResistance(k));
    };
    db::DatabasePartyMember* member = partyMember(memberRecord);
    std::int64_t maxHpValue = 0;
    if (member == nullptr) {
        maxHpValue = spec.getMaxHp();
        // Qvt is kept in hundredths of a point, so a spec maximum of 50 is stored as 5000.
        param.setValue(3, kLayerBase, std::int32_t(spec.getMaxQvt()) * 100);
        // With flag 6 set, the base of parameter 11 stays at what it was before this spec.
        if (testFlag(6) == 0) param.setValue(11, kLayerBase, std::int32_t(spec.getKeepVal()));
        float factor = 1.0f;
        if (deathZone) {
            param.setValue(11, kLayerAdd, constants.getDZEnmKeepAdd());
            factor = constants.getDZEnmAtkRate();
        }
        // The factor is 1 outside a death zone battle. Inside one, a status of 101 with a rate of
        // 1.5 gives 151.5, stored as 151.
        param.setValue(5, kLayerBase, saturate(std::trunc(double(spec.getStatusStr()) * factor)));
        param.setValue(6, kLayerBase, saturate(std::trunc(double(spec.getStatusMgk()) * factor)));
        param.setValue(9, kLayerBase, 0);
        param.setValue(12, kLayerBase, 0);
        for (std::int32_t n : {16, 17, 18, 19, 20, 21, 22, 23, 60, 49, 50}) param.setValue(n, kLayerBase, spec.getParameter(n));
        copySpecValues();
        param.recomputeAll();
    } else {
        for (std::int32_t i = 0; i < kParamCount; ++i) param.setValue(i, kLayerBase, member->getParam(i));
        // The value layer has to be current before the next line reads it. A member value of 40
        // against a spec value of 30 gives a level offset of 10.
        param.recomputeAll();
        levelOffset = param.getValue(11, kLayerValue) - std::int32_t(spec.getKeepVal());
        copySpecValues();
        if ((debugOptionWord(kDebugBattleQvtWord) & kDebugNoAbilityRoleLimitSwitch) != 0)
            param.setValue(3, kLayerBase, kNoRoleLimitMaxQvt);
        // Needed a second time, since the resistances and possibly the Qvt maximum were written
        // after the first pass.
        param.recomputeAll();
        // One entry per ten whole points of the maximum (the queue's cost limit).
        abilityQueue.setCapacity(std::min(abilityQueue.qvtLimit / 10, kAbilityQueueSize));
        qvtRecoveryBase = constants.getDefQvtVel();
        maxHpValue = param.getValue(1, kLayerValue);
    }
    maxQvt = param.getValue(3, kLayerValue);
    if (enemy) {
        // The factors multiply as doubles and are rounded once at the end, so no rounding error
        // builds up between them: 1000 x 0.8 x 1.5 gives 1200. The cap comes before the rounding,
        // so the result fits 32 bits.
        double h = double(maxHpValue);
        const std::int32_t difficulty = db::getDifficulty();
        if (difficulty == 0) h *= constants.getEEnemyHpRate();
        else if (difficulty == 2) h *= constants.getHEnemyHpRate();
        if (!spec.isDailyAdjust()) h *= services.bossHpFactor();  // the mark opts out
        if (deathZone) h *= constants.getDZEnmHpRate();
        maxHpValue = std::llround(std::min(h, 2147483647.0));
    }
    // A spec or record with a maximum of 0 still gives 1, so later divisions and clamps have a
    // valid upper bound.
    const std::int32_t newMax = std::int32_t(std::clamp<std::int64_t>(maxHpValue, 1, 2147483647));
    setMaxHp(newMax);
    param.setValue(1, kLayerBase, newMax);
    param.recompute(1);
    std::int32_t kind = 0;
    std::int32_t percent = 100;
    std::uint32_t reducedStart = 0;
    services.battleCondition(&kind, &percent, &reducedStart);
    if (ratio) {
        // A snapshot without a maximum (none taken yet) gives full hit points and no Qvt.
        std::int64_t h = maxHp;
        // 120 of 300 hit points becomes 200 under a new maximum of 500. 1 of 3000 would round to
        // 0, so a character that still had hit points is held at 1.
        if (ratioMaxHp != 0) {
            h = scaledRound(maxHp, ratioHp, ratioMaxHp);
            if (ratioHp > 0 && h < 1) h = 1;
        }
        hp = 0;
        setHp(std::int32_t(std::clamp<std::int64_t>(h, minHp, maxHp)));
        // The product is formed in 64 bits and the fraction dropped: 1500 of 3000 under a new
        // maximum of 5000 gives 2500.
        qvt = ratioMaxQvt != 0 ? std::int32_t(std::int64_t(maxQvt) * ratioQvt / ratioMaxQvt) : 0;
        if (overheatRatio != 0.0f) overheatAmount = saturate(double(maxQvt) * double(overheatRatio));
    } else if (enemy) {
        std::int64_t h = maxHp;
        if (reducedStart != 0) {
            // The percentage grows with the spec's rank: rank 10 with a factor of 2.5 and a
            // constant of 30 gives 55, so 2000 hit points start at 1100. Results of 100 or more
            // change nothing, and a negative one ends at 1 through the clamp below.
            const std::int32_t p =
                saturate(std::trunc(double(specRank) * double(constants.getF3TeamBtHpArg()) + constants.getI3TeamBtHp()));
            if (p < 100) h = std::int64_t(maxHp) * p / 100;
        }
        hp = std::int32_t(std::clamp<std::int64_t>(h, 1, maxHp));
        // The loss is a share of the maximum: 30 percent of 2000 takes 600. A percentage of
        // exactly 100, also the value set before the query, means no cut.
        if (testFlag(76) == 0 && (kind == 3 || kind == 4) && percent != 100)
            setHp(hp - std::int32_t(scaledRound(maxHp, percent, 100)));
    } else {
        std::int64_t h = maxHp;
        if (member != nullptr) {
            const std::int64_t storedMax = member->getHpMax();
            if (storedMax > 0) {
                // The stored share is carried over to the battle maximum: 450 of 900 becomes 600
                // of 1200. A member stored with 0 hit points enters with 1.
                h = scaledRound(member->getHp(), maxHp, storedMax);
                if (h < 1) h = 1;
            }
        }
        hp = std::int32_t(std::clamp<std::int64_t>(h, 1, maxHp));
        // Here the loss is a share of the current hit points, unlike the enemy case: 25 percent of
        // 600 leaves 450, and at least 1 remains.
        if (kind == 1) hp = std::max(1, hp - std::int32_t(scaledRound(hp, percent, 100)));
    }
    startHp = hp;
    param.recomputeAll();
    for (std::uint8_t& b : frameRequest) b = 0;
    frameRequestId = 0xffff;
    frameRequestWord = 0;
    if (enemy) {
        FixedName model;
        scene::SceneDataSheet::getModelResourceId(&model, specName);
        if (model == FixedName::fromText("m212") || model == FixedName::fromText("m417")) setFlag(124);
    }
    breakRecord.load(*this, arg != 0);
    refreshBreakSectionStates(true, arg != 0);
    // The spec's script.
    const char* script = spec.getScriptId();
    char path[sizeof specScriptPath];
    if (script != nullptr && script[0] != '\0') {
        char specText[17];
        const bool found = findSpecScriptPath(path, sizeof path, text16(specName, specText), script);
        // Flag 52 says that specScriptPath names a loaded script. If the same path is already
        // held, nothing happens, so applying the spec again does not send the script its event 2
        // twice.
        if (testFlag(52) == 0 || std::strcmp(path, specScriptPath) != 0) {
            specScriptPath[0] = '\0';
            if (found) {
                // The path is stored before the event is sent, because the call receives the
                // stored copy. Both buffers have the same size, so the whole array can be copied.
                std::memcpy(specScriptPath, path, sizeof path);
                setFlag(52);
                services.callSpecScriptEvent(specScriptPath, 2, getHandle());
            } else {
                clearFlag(52);
            }
        }
    } else {
        specScriptPath[0] = '\0';
        clearFlag(52);
    }
    // The bestiary id comes with the battle's spec list; until then it stays as it is.
    return true;
}

}  // namespace vireo::battle
