/*
 * Collects auto abilities into one table per style and one shared table, and answers queries for a
 * style by combining the two. The builder resolves names to database entries, and the kind of each
 * entry decides whether it is listed, summed, kept as a maximum or moved to another kind.
 * BattleChara's queries read the result, taking style -1 as the current style. Gauge changes and
 * the kind 198 reset re-arm used list entries, and a last method writes a style's computed
 * parameters into the character's base layer.
 */
#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/chara/BattleCharaStyleParam.h>
#include <app/common/db/battle/DatabaseDatasheetInfo.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/db/party/DatabasePartyMember.h>
#include <app/common/db/party/StyleParamCalc.h>
#include <util/lib_sys/DebugLog.h>

namespace vireo::battle {

namespace {

constexpr std::uint32_t kRolePlanner = 19;

// Says how add() stores a kind: not at all, as a list entry, as the highest value, under other
// kinds, as running sums, or with an error report.
enum class KindClass { Ignored, Listed, Strongest, Redirected, Summed, Outside };

// The named cases and ranges are tested before the general one, so a kind from 1 up to the value
// count that is not named here is summed. Zero is ignored and negative kinds are outside.
KindClass classOf(std::int32_t kind) {
    switch (kind) {
        case 0: case 7: case 8: case 292:
            return KindClass::Ignored;
        case 14: case 18: case 20: case 30: case 31: case 68: case 103: case 104: case 110: case 111:
        case 152: case 172:
            return KindClass::Listed;
        case 22: case 23:
            return KindClass::Strongest;
        case 266: case 267:
            return KindClass::Redirected;
        default:
            break;
    }
    if ((kind >= 63 && kind <= 66) || (kind >= 70 && kind <= 82) || (kind >= 198 && kind <= 200) ||
        (kind >= 263 && kind <= 265))
        return KindClass::Listed;
    if (kind >= 1 && kind < kAutoAbilityValueCount) return KindClass::Summed;
    return KindClass::Outside;
}

}  // namespace

void StyleAutoAbilityTable::addAutoAbility(const db::BattleAutoAbilityInfo& info) {
    // An unbound entry is dropped silently; the builder reports undefined names itself.
    if (!info.isBound()) return;
    add(std::int32_t(info.getKind()), info.getArgInt(0), info.getArgInt(1), info.getArgString(0), info.getStoredName());
}

void StyleAutoAbilityTable::add(std::int32_t kind, std::int32_t arg0, std::int32_t arg1, const FixedName& text,
                                const FixedName& name) {
    switch (classOf(kind)) {
        case KindClass::Ignored:
            return;
        case KindClass::Outside:
            reportDebugError(nullptr, "src/app/common/battle/BattleCharaStyleParam", __LINE__, kRolePlanner,
                             "オートアビリティ<%.16s>の種別%dが範囲外です。", name.c_str(), int(kind));
            return;
        case KindClass::Listed:
            // The bit is set even when the list is absent or full, so hasKind() can be true for a
            // kind without a list entry.
            setBit(kind);
            if (list_ != nullptr && listCount_ < listCapacity_) {
                ListedAutoAbility& item = list_[listCount_++];
                // The kind sits in the low ten bits and the others start clear; rearmKind() later
                // clears the used mark in this same word.
                item.word = std::uint32_t(kind) & 0x3ffu;
                // The first argument: timed kinds (198) read their delay from it.
                item.extra = std::uint32_t(arg0);
                item.extra2 = std::uint32_t(arg1);
                item.name = name;
            }
            return;
        case KindClass::Strongest:
            setBit(kind);
            // Value and text change together. Starting from 0, arguments 30, 50 and 50 leave 50
            // with the text of the first 50, since a tie does not replace it; zero or negative
            // arguments store nothing.
            if (arg0 > values_[kind].sum0) {
                values_[kind].sum0 = std::int16_t(arg0);
                (kind == 22 ? strongestText22_ : strongestText23_) = text;
            }
            return;
        case KindClass::Redirected:
            // The kind's own bit stays clear, so hasKind(266) is false: query 284 or 285 instead.
            // Kind 267 likewise appears as 286 and 98. The second argument is not used.
            if (kind == 266) {
                setBit(284);
                setBit(285);
                values_[284].sum0 = std::int16_t(values_[284].sum0 + arg0);
            } else {
                setBit(286);
                setBit(98);
                values_[98].sum0 = std::int16_t(values_[98].sum0 + arg0);
            }
            return;
        case KindClass::Summed:
            setBit(kind);
            // Duplicates add up: first arguments 5 and 7 give 12. Totals are stored in 16 bits and
            // have to stay within -32768 to 32767.
            values_[kind].sum0 = std::int16_t(values_[kind].sum0 + arg0);
            values_[kind].sum1 = std::int16_t(values_[kind].sum1 + arg1);
            return;
    }
}

bool StyleAutoAbilityTable::hasKind(std::int32_t kind) const {
    if (kind < 0 || kind >= kAutoAbilityKindBits) return false;
    // Each word holds 32 kinds: kind 172 is bit 12 of word 5.
    return (kindBits_[kind >> 5] >> (kind & 31) & 1u) != 0;
}

// Column 0 reads the first argument's total and any other column the second's. Listed kinds give
// 0, as their arguments live in the list.
std::int32_t StyleAutoAbilityTable::getValue(std::int32_t kind, std::int32_t column) const {
    if (kind < 0 || kind >= kAutoAbilityValueCount) return 0;
    return column == 0 ? values_[kind].sum0 : values_[kind].sum1;
}

const FixedName& StyleAutoAbilityTable::strongestText(std::int32_t kind) const {
    // Static because a reference is returned and has to outlive the call.
    static const FixedName kEmpty{};
    return kind == 22 ? strongestText22_ : kind == 23 ? strongestText23_ : kEmpty;
}

// Replaces the list and empties it, so pointers to old entries become invalid. A capacity of zero
// or less changes nothing.
void StyleAutoAbilityTable::allocateList(std::int32_t capacity) {
    if (capacity <= 0) return;
    list_ = std::make_unique<ListedAutoAbility[]>(std::size_t(capacity));
    listCapacity_ = capacity;
    listCount_ = 0;
}

// Kind bits and sums stay, so hasKind() and getValue() still answer after this.
void StyleAutoAbilityTable::freeList() {
    list_.reset();
    listCapacity_ = 0;
    listCount_ = 0;
}

void StyleAutoAbilityTable::setExtraFlag(std::int32_t bit, bool on) {
    // The bit number wraps at 16, so 17 addresses bit 1.
    const std::uint16_t mask = std::uint16_t(1u << (bit & 15));
    extraFlags_ = on ? std::uint16_t(extraFlags_ | mask) : std::uint16_t(extraFlags_ & ~mask);
}

// An invalid style gives false even if the shared table has the kind.
bool BattleCharaStyleParam::hasKind(std::int32_t kind, std::int32_t style) const {
    return validStyle(style) && (styleTable[style].hasKind(kind) || sharedTable.hasKind(kind));
}

std::int32_t BattleCharaStyleParam::getCombinedValue(std::int32_t kind, std::int32_t column,
                                                     std::int32_t style) const {
    // The two tables are added for kinds 22 and 23 as well: a style maximum of 30 and a shared one
    // of 20 give 50.
    return validStyle(style) ? styleTable[style].getValue(kind, column) + sharedTable.getValue(kind, column) : 0;
}

std::int32_t BattleCharaStyleParam::getStyleValue(std::int32_t kind, std::int32_t column, std::int32_t style) const {
    return validStyle(style) ? styleTable[style].getValue(kind, column) : 0;
}

std::int32_t BattleCharaStyleParam::getSharedValue(std::int32_t kind, std::int32_t column) const {
    return sharedTable.getValue(kind, column);
}

FixedName BattleCharaStyleParam::getStrongestText(std::int32_t kind, std::int32_t style) const {
    // The text comes from the style's table alone; the shared table is not consulted.
    return validStyle(style) ? styleTable[style].strongestText(kind) : FixedName{};
}

std::int32_t BattleCharaStyleParam::getCombinedListCount(std::int32_t style) const {
    return validStyle(style) ? styleTable[style].listCount() + sharedTable.listCount() : 0;
}

ListedAutoAbility* BattleCharaStyleParam::getCombinedListItem(std::int32_t style, std::int32_t index) {
    if (!validStyle(style) || index < 0) return nullptr;
    const std::int32_t own = styleTable[style].listCount();
    // The style's entries come first and the shared ones follow: with 3 of its own, index 4 is
    // shared entry 1. The pointer goes straight into the table, so changes through it last.
    return index < own ? styleTable[style].listItem(index) : sharedTable.listItem(index - own);
}

void BattleCharaStyleParam::rearmKind(std::int32_t kind, std::int32_t style) {
    const std::int32_t count = getCombinedListCount(style);
    for (std::int32_t i = 0; i < count; ++i) {
        ListedAutoAbility* item = getCombinedListItem(style, i);
        // Shared entries are re-armed too, and as they exist once, that holds for the other styles
        // as well.
        if (item != nullptr && item->kind() == kind) item->word &= ~ListedAutoAbility::kUsed;
    }
}

}  // namespace vireo::battle

namespace vireo::battle {

namespace {
// Values other than -1 pass through unchecked; validStyle() rejects bad ones later.
std::int32_t resolveStyle(std::int32_t style) { return style == -1 ? BattleMain::getCurrentStyleIndex() : style; }
}  // namespace

bool BattleChara::hasAutoAbility(std::int32_t kind, std::int32_t style) const {
    return styleParam != nullptr && styleParam->hasKind(kind, resolveStyle(style));
}

std::int32_t BattleChara::getAutoAbilityValue(std::int32_t kind, std::int32_t style) const {
    return styleParam != nullptr ? styleParam->getCombinedValue(kind, 0, resolveStyle(style)) : 0;
}

std::int32_t BattleChara::getAutoAbilityValue2(std::int32_t kind, std::int32_t style) const {
    return styleParam != nullptr ? styleParam->getCombinedValue(kind, 1, resolveStyle(style)) : 0;
}

namespace {

void reportUndefined(const FixedName& name) {
    reportDebugError(nullptr, "src/app/common/battle/BattleCharaStyleParam", __LINE__, kRolePlanner,
                     "オートアビリティ<%.16s>が定義されていません。", name.c_str());
}

std::int32_t clampCount(std::int32_t count, std::int32_t max) { return count < 0 ? 0 : count > max ? max : count; }

}  // namespace

// Adds to the bits and sums already in the set, so it expects tables that have not been filled
// before.
void buildStyleAutoAbilities(BattleCharaStyleParam& set, const StyleAutoAbilitySource& source) {
    // The member's auto abilities: its learned names that are not abilities.
    std::unique_ptr<db::BattleAutoAbilityInfo[]> kept;
    std::int32_t keptCount = 0;
    // A null name array counts as empty whatever its count says, and a negative or excessive count
    // is clamped.
    const std::int32_t learnedCount =
        source.learned != nullptr ? clampCount(source.learnedCount, StyleAutoAbilitySource::kLearnedMax) : 0;
    if (learnedCount > 0) kept = std::make_unique<db::BattleAutoAbilityInfo[]>(std::size_t(learnedCount));
    for (std::int32_t i = 0; i < learnedCount; ++i) {
        const FixedName& name = source.learned[i];
        if (db::BattleAbilityInfo(name).isBound()) continue;
        // The count moves on only after a successful lookup, so a failed name's slot is reused by
        // the next one.
        if (kept[keptCount].assign(name)) ++keptCount;
        else reportUndefined(name);
    }
    for (std::int32_t s = 0; s < kStyleCount; ++s) {
        set.styleParamA[s] = source.styleValues[s][0];
        set.styleParamB[s] = source.styleValues[s][1];
        set.styleParamC[s] = source.styleValues[s][2];
        const std::int32_t count = source.styleNames[s] != nullptr
                                       ? clampCount(source.styleNameCounts[s], StyleAutoAbilitySource::kStyleNamesMax)
                                       : 0;
        StyleAutoAbilityTable& table = set.styleTable[s];
        // Room for every name of both sources, so no listed entry is lost for want of space.
        table.allocateList(count + keptCount);
        // The member's own entries go in before the equipment's, so on a tie in kind 22 or 23 the
        // member's text stays.
        for (std::int32_t i = 0; i < keptCount; ++i) table.addAutoAbility(kept[i]);
        for (std::int32_t i = 0; i < count; ++i) {
            // The style's equipment may carry abilities too: only a name that is neither is a fault.
            if (db::BattleAbilityInfo(source.styleNames[s][i]).isBound()) continue;
            const db::BattleAutoAbilityInfo info(source.styleNames[s][i]);
            if (info.isBound()) table.addAutoAbility(info);
            else reportUndefined(source.styleNames[s][i]);
        }
    }
    const std::int32_t shared = source.sharedNames != nullptr ? clampCount(source.sharedCount, kStyleCount) : 0;
    set.sharedTable.allocateList(shared);
    for (std::int32_t i = 0; i < shared; ++i) {
        // Shared names are not checked for being abilities first: one not defined as an auto
        // ability is reported.
        const db::BattleAutoAbilityInfo info(source.sharedNames[i]);
        if (!info.isBound()) reportUndefined(source.sharedNames[i]);
        else if (info.getKind() != 0) set.sharedTable.addAutoAbility(info);
    }
}

void BattleChara::changeStyleGauge(std::int32_t delta, bool spend, std::int32_t style) {
    const std::int32_t s = resolveStyle(style);
    if (!BattleCharaStyleParam::validStyle(s)) return;
    StyleGauge& gauge = styleGauges[s];
    // Kept so that entries of kind 172 are re-armed only when the gauge becomes full, not when it
    // already was.
    const std::int32_t old = gauge.value;
    // Summed in 64 bits so that a large delta cannot overflow before the clamp: 80 plus 50 with a
    // maximum of 100 gives 100.
    std::int64_t next = std::int64_t(old) + delta;
    if (next > gauge.max) next = gauge.max;
    if (next < 0) next = 0;
    gauge.value = std::int32_t(next);
    // A spend raises the flag and is not counted. Otherwise the requested loss is counted in full,
    // even past zero: value 10 with delta -30 leaves 0 and adds 30.
    if (spend) spentGauge = true;
    else if (delta < 0) gauge.spentThisAction += -delta;
    // The battle's notice of a gauge that went down comes with the Qvt gauge.
    if (gauge.value == gauge.max && gauge.value != old && styleParam != nullptr) styleParam->rearmKind(172, s);
}

void BattleChara::rearmKind198AutoAbilities() {
    channelTime = 0;
    const std::int32_t s = BattleMain::getCurrentStyleIndex();
    // Kind 198 has to be in the style's own table for this to act, though rearmKind() then covers
    // the shared entries as well.
    if (styleParam != nullptr && BattleCharaStyleParam::validStyle(s) && styleParam->styleTable[s].hasKind(198))
        styleParam->rearmKind(198, s);
}

}  // namespace vireo::battle

namespace vireo::battle {

// Without a member record nothing changes, and the character keeps its present parameters.
void BattleChara::applyStyleParameters(std::int32_t style) {
    if (memberRecord == -1) return;
    db::DatabasePartyManager* party = db::DatabasePartyManager::instance();
    db::DatabasePartyMember* member = party != nullptr ? party->getMember(memberRecord) : nullptr;
    if (member == nullptr) return;
    // The calculation starts from the member's own parameters, with the style loaded on top before
    // any value is read.
    std::int32_t base[db::kStatusKindCount];
    for (std::int32_t i = 0; i < db::kStatusKindCount; ++i) base[i] = member->getParam(i);
    db::StyleParamCalc calc(base);
    calc.loadStyle(style);
    for (std::int32_t i = 0; i < kParamCount; ++i) {
        // Hit points, Qvt, evasion, keep value and counter rate keep what the set-up gave them.
        if (i == 1 || i == 3 || i == 9 || i == 11 || i == 12) continue;
        // Just the base layer is written, leaving the other layers in place; the recompute has to
        // follow for the parameter to take up the new base.
        param.setValue(i, kLayerBase, calc.getValue(i));
        param.recompute(i);
    }
}

}  // namespace vireo::battle
