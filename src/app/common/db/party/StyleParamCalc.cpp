/*
 * Works out the status values, effects and ability names that a set of equipment and button
 * abilities gives. The loaders and setters fill the inputs; a run clears the last results, adds
 * the pieces' statuses, applies their abilities and the button abilities, then the special
 * abilities earned by genre counters, and last turns the sums into limited values. With
 * autoRecalc_ on, a change of input starts a run at once; otherwise the results stay old until
 * recalculate is called. Garb abilities are temporary items in the ability item manager, which the
 * calculator holds by id and must give back.
 */
#include <app/common/db/items/DatabaseAbilityItem.h>
#include <app/common/db/battle/DatabaseBattleConstants.h>
#include <app/common/db/menu/DatabaseConfig.h>
#include <app/common/db/resident/DatabaseDatasheetInfoTemplate.h>
#include <app/common/db/items/DatabaseEquipment.h>
#include <app/common/db/items/DatabaseItemRef.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/db/party/StyleParamCalc.h>
#include <app/common/ds/DatasheetSchemas.h>
#include <util/lib_gf/FormatString.h>
#include <util/lib_sys/DebugLog.h>

#include <algorithm>
#include <climits>
#include <cstring>

namespace vireo::db {
namespace {
using Auto = SheetReader<ds::schema::kBtAutoAbilityFields, kSheetBattleAutoAbility>;
using Pasv = SheetReader<ds::schema::kPasvAbilityFields, kSheetPassiveAbility>;
using Sp = SheetReader<ds::schema::kSpAbilityFields, kSheetSpecialAbility>;
using Wp = SheetReader<ds::schema::kItemWpFields, kSheetItemWeapon>;
#define AU(name) fieldIndex(ds::schema::kBtAutoAbilityFields, name)
#define PA(name) fieldIndex(ds::schema::kPasvAbilityFields, name)
#define SP(name) fieldIndex(ds::schema::kSpAbilityFields, name)
#define WP(name) fieldIndex(ds::schema::kItemWpFields, name)
constexpr const char* kSource = "src/app/common/db/StyleParamCalc";
constexpr std::uint32_t kRoleBattlePlanner = 19;
// Indexed by style slot, gives the slot used in the calculation: the garb, style slot 0, goes to
// 5, and style slots 4 to 6 go to 2 to 4. applyAbility relies on that last range to recognise
// accessories.
constexpr std::int32_t kComputationSlot[kCalcSlotCount] = {5, 0, 6, 1, 2, 3, 4, 7};
constexpr std::int32_t kGarbSlot = 5;
// The status kinds read from each worn piece; other kinds change through abilities or the base
// values.
constexpr std::int32_t kEquipmentKinds[] = {1, 3, 5, 6, 7, 8, 13, 14};
constexpr std::int32_t kHp = 1, kGauge = 3, kAttack = 5, kMagic = 6, kGaugeStart = 7, kGaugeSpeed = 13;
constexpr std::int32_t kBoostGenre = 45;
// In button order, so the index matches styleAbilities_ and garbAbilities_.
constexpr std::size_t kCostumeAbility[4] = {WP("sCosAbilityCir"), WP("sCosAbilityCro"), WP("sCosAbilityTri"),
                                            WP("sCosAbilitySqu")};

// Kinds kept as a percentage factor, where 100 means no change.
bool multiplicative(std::int32_t k) {
    return (k >= 16 && k <= 23) || k == 60;
}

// Kinds whose modifiers combine by what is left of 100, so that stacking percentages from 0 to 100
// never passes 100.
bool complementary(std::int32_t k) {
    return k == 10 || (k >= 24 && k <= 38) || k == 52 || k == 56;
}

// Kinds whose negative effect values are flagged, so the signed text can print them without the
// minus.
bool marksNegative(std::int32_t k) {
    return k == 1 || k == 5 || k == 6 || k == 8 || k == 13 || k == 16 || k == 17;
}

// Saturates at the ends of the 32-bit range instead of wrapping.
std::int32_t toInt(std::int64_t v) {
    return std::int32_t(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

// The product is 64-bit, and the division drops the fraction toward zero: -15 at 50 percent gives
// -7.
std::int32_t scaled(std::int32_t v, std::int32_t percent) {
    return toInt(std::int64_t(v) * percent / 100);
}

// Adds modifier v to the running modifier m by the rule of kind k. A factor of 100 with -20 twice
// becomes 80, then 64; a complementary 0 with 30 and 50 becomes 30, then 65; other kinds add up.
std::int32_t combine(std::int32_t m, std::int32_t v, std::int32_t k) {
    if (multiplicative(k)) return toInt(std::int64_t(m) * (std::int64_t(v) + 100) / 100);
    if (complementary(k)) return toInt(100 - (100 - std::int64_t(m)) * (100 - std::int64_t(v)) / 100);
    return toInt(std::int64_t(m) + v);
}

DatabaseParty* currentParty() {
    DatabasePartyManager* manager = DatabasePartyManager::instance();
    return manager != nullptr ? manager->currentParty() : nullptr;
}

DatabaseAbilityItemManager* abilities() {
    return DatabaseAbilityItemManager::instance();
}

// Null for an id out of range, an entry without a name, or when there is no manager, so callers
// need one check.
const EquipmentEntry* pieceOf(std::int32_t id) {
    DatabaseEquipmentManager* manager = DatabaseEquipmentManager::instance();
    const EquipmentEntry* e = manager != nullptr && id >= 0 && id < kEquipmentCount ? manager->getEntry(id) : nullptr;
    return e != nullptr && !e->name.isEmpty() ? e : nullptr;
}

// The texts and values of an auto ability's effect entry.
void autoEffect(const std::uint8_t* row, StyleEffect* out) {
    const std::uint32_t kind = Auto::u(row, AU("u9AutoAblKind"));
    out->text = Auto::name(row, AU("sStringResId"));
    out->info = Auto::name(row, AU("sInfoStResId"));
    out->value0 = Auto::i(row, AU("i16AutoAblArgInt0"));
    out->value1 = Auto::i(row, AU("i16AutoAblArgInt1"));
    // Whole hundreds are kept: 250 becomes 2.
    if (kind == 287) out->value0 /= 100;
    if (kind == 291 && out->value0 < 0) out->negative0 = true;
}

}  // namespace

// Keeps the pointer and reads the base values again on every run, so a non-null array must hold
// kStatusKindCount values and outlive the calculator.
StyleParamCalc::StyleParamCalc(const std::int32_t* baseValues) : base_(baseValues) {
    std::fill(slots_, slots_ + kCalcSlotCount, -1);
    begin(baseValues);
}

StyleParamCalc::~StyleParamCalc() {
    releaseGarbAbilities();
}

// Clears the results and leaves the inputs (slots, button abilities, garb abilities) as they are.
// Config flag 22 picks the extended limits for HP, attack and magic; the two gauge limits have one
// form.
void StyleParamCalc::begin(const std::int32_t* baseValues) {
    abilityNameCount_ = 0;
    effectCount_ = 0;
    const BattleConstants constants;
    const bool extended = hasDatabaseConfig() && getConfigFlag(22);
    limits_[0] = extended ? constants.getHpMaxEx() : constants.getHpMaxParam();
    limits_[1] = extended ? constants.getAtkPhyMaxEx() : constants.getAtkPhyMaxParam();
    limits_[2] = extended ? constants.getAtkMagMaxEx() : constants.getAtkMagMaxParam();
    limits_[3] = constants.getQvtMax();
    limits_[4] = constants.getQvtSpeedMax();
    boostActive_ = false;
    boostPercent_ = 100;
    noAccessoryAbilities_ = false;
    copyFlags_ = 0;
    for (std::int32_t k = 0; k < kStatusKindCount; ++k) {
        values_[k] = baseValues != nullptr ? baseValues[k] : 0;
        // Start from the value that changes nothing: 100 for a factor, 0 for a sum or a
        // complementary kind.
        modifiers_[k] = multiplicative(k) ? 100 : 0;
    }
    std::fill(counters_, counters_ + kCalcGenreCount, 0);
    std::fill(specialRanks_, specialRanks_ + kCalcGenreCount, 0);
}

void StyleParamCalc::maybeRecalculate() {
    if (autoRecalc_) recalculate();
}

// Gives the temporary items back and marks the garb abilities as not known, after which collect
// uses the style's own abilities unchanged.
void StyleParamCalc::releaseGarbAbilities() {
    for (std::int32_t& id : garbAbilities_) {
        if (id != AbilityId::kNone && abilities() != nullptr) abilities()->clearAbilityItem(AbilityId(id));
        id = -1;
    }
    garbAbilitiesValid_ = false;
}

void StyleParamCalc::setSlot(std::int32_t index, std::int32_t equipmentId) {
    if (index < 0 || index >= kCalcSlotCount) return;
    slots_[index] = equipmentId;
    // The temporary items belong to the garb that was there before, so they go before the
    // recalculation. The new garb's abilities count once refreshGarbAbilities has run.
    if (index == kGarbSlot) releaseGarbAbilities();
    maybeRecalculate();
}

std::int32_t StyleParamCalc::getSlot(std::int32_t index) const {
    return index >= 0 && index < kCalcSlotCount ? slots_[index] : -1;
}

std::int32_t equipSlotOrder(std::int32_t styleSlot) {
    return styleSlot >= 0 && styleSlot < kCalcSlotCount ? kComputationSlot[styleSlot] : -1;
}

void StyleParamCalc::loadStyle(std::int32_t style) {
    const bool autoRecalc = autoRecalc_;
    // Held off while the slots and abilities change, so the load ends in one recalculation rather
    // than one for each setter; the caller's setting is put back afterwards. Without a party the
    // inputs become -1.
    autoRecalc_ = false;
    const DatabaseParty* party = currentParty();
    for (std::int32_t i = 0; i < kCalcSlotCount; ++i)
        setSlot(kComputationSlot[i], party != nullptr ? party->getStyleEquipment(style, i) : -1);
    loadStyleAbilities(style);
    autoRecalc_ = autoRecalc;
    maybeRecalculate();
}

void StyleParamCalc::loadActiveStyles(std::int32_t style) {
    // Set before the load so that the recalculation at its end already treats calculation slots 2
    // to 4 as other styles' accessories.
    activeStyleAccessories_ = true;
    const bool autoRecalc = autoRecalc_;
    autoRecalc_ = false;
    const DatabaseParty* party = currentParty();
    for (std::int32_t i = 0; i < kCalcSlotCount; ++i)
        if (i != 4) setSlot(kComputationSlot[i], party != nullptr ? party->getStyleEquipment(style, i) : -1);
    // Calculation slots 2 to 4 receive style slot 4 of styles 0, 1 and 2. This must follow the
    // loop above, which has put the given style's slots 5 and 6 into two of them.
    for (std::int32_t active = 0; active < 3; ++active)
        setSlot(kComputationSlot[4 + active], party != nullptr ? party->getStyleEquipment(active, 4) : -1);
    loadStyleAbilities(style);
    autoRecalc_ = autoRecalc;
    maybeRecalculate();
}

void StyleParamCalc::loadStyleAbilities(std::int32_t style) {
    const DatabaseParty* party = currentParty();
    for (std::int32_t b = 0; b < 4; ++b) styleAbilities_[b] = party != nullptr ? party->getStyleAbility(style, b) : -1;
    maybeRecalculate();
}

void StyleParamCalc::setStyleAbility(std::int32_t button, std::int32_t abilityId) {
    if (button < 0 || button >= 4) return;
    styleAbilities_[button] = abilityId;
    maybeRecalculate();
}

// Replaces the four temporary items with ones made from the garb's costume ability columns. The
// old item is cleared and its id set to -1 first, so a button without a costume ability ends at
// -1.
void StyleParamCalc::refreshGarbAbilities() {
    const EquipmentEntry* garb = pieceOf(slots_[kGarbSlot]);
    for (std::int32_t b = 0; b < 4; ++b) {
        if (garbAbilities_[b] != AbilityId::kNone && abilities() != nullptr)
            abilities()->clearAbilityItem(AbilityId(garbAbilities_[b]));
        garbAbilities_[b] = -1;
        const FixedName costume =
            garb != nullptr && garb->equipRecord != nullptr ? Wp::name(garb->equipRecord, kCostumeAbility[b]) : FixedName{};
        if (costume.isEmpty() || abilities() == nullptr) continue;
        garbAbilities_[b] = abilities()->addTemporaryAbilityItem(nullptr, costume).value();
    }
    // Valid even when the garb grants nothing; collect then drops the style-slot abilities instead
    // of falling back to them.
    garbAbilitiesValid_ = true;
    maybeRecalculate();
}

// The first pass finds the boost percentage, which an ability of kind 207 may set. If it is not
// 100 and the switch is on, a second pass starts afresh with it, so nothing is added twice. At
// 150, a genre 45 ability worth 20 counts as 30.
void StyleParamCalc::recalculate() {
    run(false, 100);
    if (boostSwitch_ && boostPercent_ != 100) run(true, boostPercent_);
}

void StyleParamCalc::run(bool boosted, std::int32_t percent) {
    // Must come first: begin resets the boost fields and the accessory flag that are set below.
    // The percentage arrives by value, so that reset does not lose it.
    begin(base_);
    noAccessoryAbilities_ = activeStyleAccessories_;
    std::fill(extraWords_, extraWords_ + kCalcExtraWords, 0);
    boostActive_ = boosted;
    boostPercent_ = percent;
    collect();
}

void StyleParamCalc::addValue(std::int32_t kind, std::int64_t amount) {
    // Kind 0 means no status, so a passive with one kind can pass its empty second kind here
    // without a check.
    if (kind <= 0 || kind >= kStatusKindCount) return;
    values_[kind] = toInt(values_[kind] + amount);
}

// The order matters: piece and button abilities fill the genre counters, the counters choose the
// special abilities, and those can still add modifiers, so the modifiers are applied last.
void StyleParamCalc::collect() {
    DatabaseEquipmentManager* equipment = DatabaseEquipmentManager::instance();
    for (std::int32_t slot = 0; slot < kCalcSlotCount; ++slot) {
        const EquipmentEntry* piece = pieceOf(slots_[slot]);
        if (piece == nullptr) continue;
        const std::int32_t id = slots_[slot];
        // The manager needs no check here, since pieceOf returns null without one.
        for (std::int32_t kind : kEquipmentKinds) addValue(kind, equipment->getStatusValue(id, kind));
        const EquipmentUpgrade* upgrade = equipment->getUpgrade(id);
        // An upgradable piece takes its abilities from its two ranks in place of the sheet's
        // columns. An empty rank name is skipped, while an empty column below ends the list.
        if (upgrade != nullptr && upgrade->isUpgradable()) {
            for (std::int32_t r = 0; r < 2; ++r) {
                const FixedName name = upgrade->getRankAbilityName(r);
                if (!name.isEmpty()) applyAbility(name, slot, 0);
            }
        } else if (piece->equipRecord != nullptr) {
            for (const std::size_t field : {WP("sAbility"), WP("sAbility2"), WP("sAbility3")}) {
                const FixedName name = Wp::name(piece->equipRecord, field);
                if (name.isEmpty()) break;
                applyAbility(name, slot, 0);
            }
        }
    }
    for (std::int32_t b = 0; b < 4; ++b) {
        std::int32_t id = styleAbilities_[b];
        // With garb abilities known, the garb's own ability wins for its button. Where it has
        // none, a style-slot item is dropped and an ordinary ability stays.
        if (garbAbilitiesValid_) {
            if (garbAbilities_[b] != -1)
                id = garbAbilities_[b];
            else if (id != AbilityId::kNone && DatabaseAbilityItemManager::isStyleSlot(AbilityId(id)))
                id = -1;
        }
        const AbilityItem* item =
            id != AbilityId::kNone && abilities() != nullptr ? abilities()->getItem(AbilityId(id)) : nullptr;
        // Effect sources are 0 to 7 for pieces, 8 to 11 for the buttons and -1 for special
        // abilities.
        if (item != nullptr && !item->isEmpty()) applyAbility(item->getName(), 8 + b, 0);
    }
    const std::int32_t before = effectCount_;
    applySpecialAbilities();
    // Index of the first effect that came from a special ability, or -1 when none added one.
    firstSpecialEffect_ = effectCount_ > before ? before : -1;
    applyModifiers();
    for (std::int32_t i = 0; i < kCalcExtraWords; ++i)
        if (extraWords_[i] == 0) extraWords_[i] = 1 + 5 * i;
}

// Resolves an auto ability of kind 0 through the passive row it names. Returns false, with the
// outputs untouched, when that row is missing.
bool StyleParamCalc::passiveEffect(const std::uint8_t* autoRow, StyleEffect* out, std::int32_t* kind0,
                                   std::int32_t* kind1, std::uint32_t* type, bool report) const {
    const std::uint8_t* passive = findResidentRow(kSheetPassiveAbility, Auto::name(autoRow, AU("sAutoAblArgStr0")));
    if (passive == nullptr) return false;
    const std::int32_t a = Auto::i(autoRow, AU("i16AutoAblArgInt0"));
    std::int32_t b = Auto::i(autoRow, AU("i16AutoAblArgInt1"));
    // A zero second argument repeats the first: 10 and 0 act as 10 and 10.
    if (b == 0) b = a;
    std::int32_t k[2] = {std::int32_t(Pasv::u(passive, PA("u8StatusModKind0"))),
                         std::int32_t(Pasv::u(passive, PA("u8StatusModKind1")))};
    for (std::int32_t& kind : k) {
        if (kind < kStatusKindCount) continue;
        // The sheet's kind would index past the status vector.
        if (report)
            reportDebugError(nullptr, kSource, __LINE__, kRoleBattlePlanner, "<%.16s> status kind %d outside 0..%d",
                             Auto::name(autoRow, AU("sAutoAblArgStr0")).c_str(), kind, kStatusKindCount - 1);
        // Kind 0 stands for none, so the value is ignored rather than written outside the arrays.
        kind = 0;
    }
    *kind0 = k[0];
    *kind1 = k[1];
    *type = Pasv::u(passive, PA("u4StatusModType"));
    out->text = Pasv::name(passive, PA("sStringResId"));
    out->info = Pasv::name(passive, PA("sInfoStResId"));
    // Factor kinds are shown with the sign turned: an argument of -20 is listed as 20.
    // applyAbility turns it back before combining.
    out->value0 = multiplicative(k[0]) ? toInt(-std::int64_t(a)) : a;
    out->value1 = multiplicative(k[1]) ? toInt(-std::int64_t(b)) : b;
    out->negative0 = marksNegative(k[0]) && out->value0 < 0;
    out->negative1 = marksNegative(k[1]) && out->value1 < 0;
    return true;
}

// Applies one ability and records its name. The name is kept even if the sheet has no such row,
// but not when the ability is refused by an early return.
void StyleParamCalc::applyAbility(const FixedName& name, std::int32_t source, std::int32_t genre) {
    if (abilityNameCount_ >= kCalcAbilityMax || isExhibitionWithoutAbilities()) return;
    const std::uint8_t* row = findResidentRow(kSheetBattleAutoAbility, name);
    if (row != nullptr) {
        const std::uint32_t kind = Auto::u(row, AU("u9AutoAblKind"));
        StyleEffect effect;
        effect.source = source;
        effect.genre = genre;
        // Genre 45 is passed by applySpecialAbilities alone; pieces and buttons pass 0 and are
        // never scaled.
        const bool scale = boostActive_ && genre == kBoostGenre;
        if (kind != 0) {
            // When the accessories come from the active styles, their non-passive abilities are
            // left out; their passives, handled below, still count.
            if (noAccessoryAbilities_ && source >= 2 && source <= 4) return;
            autoEffect(row, &effect);
            if (scale) {
                effect.value0 = scaled(effect.value0, boostPercent_);
                effect.value1 = scaled(effect.value1, boostPercent_);
            }
            if (effectCount_ < kCalcAbilityMax) effects_[effectCount_++] = effect;
            if (kind == 202) copyFlags_ |= 1;
            if (kind == 203) copyFlags_ |= 2;
            // Taken in the first pass only, so the boosted pass keeps the percentage it was
            // started with. If several abilities set it, the last one applied wins.
            if (kind == 207 && !boostActive_) boostPercent_ = effect.value0;
            // The first value is a genre and the second an amount: 12 and 2 add 2 to
            // counters_[12]. The genre comes from the sheet, so it is checked before indexing.
            if (kind == 271) {
                if (effect.value0 >= 0 && effect.value0 < kCalcGenreCount)
                    counters_[effect.value0] = toInt(std::int64_t(counters_[effect.value0]) + effect.value1);
                else
                    reportDebugError(nullptr, kSource, __LINE__, kRoleBattlePlanner,
                                     "<%.16s> genre counter %d outside 0..%d", name.c_str(), effect.value0,
                                     kCalcGenreCount - 1);
            }
        } else {
            std::int32_t kind0 = 0, kind1 = 0;
            std::uint32_t type = 0;
            if (!passiveEffect(row, &effect, &kind0, &kind1, &type, true)) return;
            // Without a first kind the passive has no effect, whatever its second kind is; its
            // name is still recorded.
            if (kind0 != 0) {
                if (scale) {
                    effect.value0 = scaled(effect.value0, boostPercent_);
                    effect.value1 = scaled(effect.value1, boostPercent_);
                }
                // Back to the sheet's sign, after any scaling of the shown value: 20 becomes -20,
                // and a factor of 100 becomes 80.
                const std::int32_t applied0 = multiplicative(kind0) ? toInt(-std::int64_t(effect.value0)) : effect.value0;
                const std::int32_t applied1 = multiplicative(kind1) ? toInt(-std::int64_t(effect.value1)) : effect.value1;
                // Type 3 collects percentages for applyModifiers; other types add straight to the
                // values. The second modifier needs its own check for kind 0, which addValue makes
                // by itself.
                if (type == 3) {
                    modifiers_[kind0] = combine(modifiers_[kind0], applied0, kind0);
                    if (kind1 != 0) modifiers_[kind1] = combine(modifiers_[kind1], applied1, kind1);
                } else {
                    addValue(kind0, applied0);
                    addValue(kind1, applied1);
                }
                if (effectCount_ < kCalcAbilityMax) effects_[effectCount_++] = effect;
            }
        }
    }
    abilityNames_[abilityNameCount_++] = name;
}

// Walks the genres upward from 1 and applies at most one special ability for each, up to
// kCalcSpecialMax in all. A special ability of kind 271 can change a counter during the walk,
// which matters just for genres still ahead.
void StyleParamCalc::applySpecialAbilities() {
    const ds::Datasheet* sheet = getResidentDatasheet(kSheetSpecialAbility);
    std::int32_t applied = 0;
    for (std::int32_t g = 1; g < kCalcGenreCount && applied < kCalcSpecialMax; ++g) {
        const std::int32_t c = counters_[g];
        const std::uint8_t* best = nullptr;
        std::int32_t bestCount = 0;
        if (sheet != nullptr && (c > 1 || c < 0)) {
            for (std::int32_t r = 0; r < sheet->body().getRowCount(); ++r) {
                const std::uint8_t* row = checkedRow(kSheetSpecialAbility, sheet, sheet->body().getRowData(r));
                if (row == nullptr || std::int32_t(Sp::u(row, SP("u6Genre"))) != g) continue;
                const std::int32_t n = Sp::i(row, SP("i8Count"));
                // A positive counter takes the largest count it reaches: 5 with rows for 2, 4 and
                // 6 picks 4. Counters of 0 and 1 earn nothing.
                const bool fits = c > 1 ? (n > 1 && n <= c) : (n > c && n < 0);
                if (!fits) continue;
                if (best == nullptr || (c > 1 ? n > bestCount : n < bestCount)) {
                    best = row;
                    bestCount = n;
                }
            }
        }
        specialRanks_[g] = 0;
        if (best == nullptr) continue;
        applyAbility(Sp::name(best, SP("sAbility")), -1, g);
        // The twelfth's rank is kept like the others'.
        specialRanks_[g] = std::int32_t(Sp::u(best, SP("u4Rank")));
        // Counts the chosen row, even if applyAbility refused it.
        ++applied;
    }
}

// Turns the sums and modifiers into final values: percentages first, then the limits, then the
// copies between attack and magic.
void StyleParamCalc::applyModifiers() {
    auto limited = [&](std::int32_t k) -> std::int32_t {
        switch (k) {
        case kHp: return limits_[0];
        case kAttack: return limits_[1];
        case kMagic: return limits_[2];
        case kGauge: return limits_[3];
        case kGaugeSpeed: return limits_[4];
        default: return INT32_MAX;
        }
    };
    for (std::int32_t k = 0; k < kStatusKindCount; ++k) {
        const std::int64_t m = modifiers_[k];
        const std::int64_t x = values_[k];
        if (multiplicative(k)) {
            values_[k] = toInt(m * x / 100);
        } else if (complementary(k)) {
            values_[k] = toInt(x + m);
        } else {
            // The sum is capped before the percentage, so an excess cannot soak up a reduction:
            // with a limit of 1000, 1200 at -50 gives 500, not 600.
            const std::int64_t capped = std::min<std::int64_t>(x, limited(k));
            values_[k] = toInt((m + 100) * capped / 100);
        }
    }
    const BattleConstants constants;
    const std::int32_t hpLeast = constants.getPcHpMaxMin();
    const std::int32_t least = constants.getPcStatusMin();
    // The lower bound is held to the limit because std::clamp is undefined when the lower bound
    // exceeds the upper.
    values_[kHp] = std::clamp(values_[kHp], std::min(hpLeast, limits_[0]), limits_[0]);
    values_[kAttack] = std::clamp(values_[kAttack], std::min(least, limits_[1]), limits_[1]);
    values_[kMagic] = std::clamp(values_[kMagic], std::min(least, limits_[2]), limits_[2]);
    values_[kGauge] = std::clamp(values_[kGauge], std::min(least, limits_[3]), limits_[3]);
    values_[kGaugeSpeed] = std::clamp(values_[kGaugeSpeed], std::min(least, limits_[4]), limits_[4]);
    values_[kGaugeStart] = std::min(values_[kGaugeStart], 100);
    for (std::int32_t k : {16, 17, 18, 19, 20, 22}) values_[k] = std::max(values_[k], 0);
    // Runs after the clamps, so a copied value keeps the limit of the kind it came from. With both
    // flags set, both end at the magic value.
    if (copyFlags_ & 1) values_[kAttack] = values_[kMagic];
    if (copyFlags_ & 2) values_[kMagic] = values_[kAttack];
}

std::int32_t StyleParamCalc::getValue(std::int32_t kind) const {
    return kind >= 0 && kind < kStatusKindCount ? values_[kind] : 0;
}

std::int32_t StyleParamCalc::getModifier(std::int32_t kind) const {
    return kind >= 0 && kind < kStatusKindCount ? modifiers_[kind] : 0;
}

std::int32_t StyleParamCalc::getCounter(std::int32_t genre) const {
    return genre >= 0 && genre < kCalcGenreCount ? counters_[genre] : 0;
}

std::int32_t StyleParamCalc::getSpecialRank(std::int32_t genre) const {
    return genre >= 0 && genre < kCalcGenreCount ? specialRanks_[genre] : 0;
}

// Points into the calculator's own array, which the next run overwrites.
const StyleEffect* StyleParamCalc::getEffect(std::int32_t i) const {
    return i >= 0 && i < effectCount_ ? &effects_[i] : nullptr;
}

std::int32_t StyleParamCalc::getGarbAbility(std::int32_t button) const {
    return button >= 0 && button < 4 ? garbAbilities_[button] : -1;
}

std::int32_t StyleParamCalc::getLimit(std::int32_t which) const {
    return which >= 0 && which < 5 ? limits_[which] : 0;
}

std::int32_t StyleParamCalc::effectText(char* out, std::int32_t size, std::int32_t i, bool signedForm) const {
    if (out == nullptr || size <= 0) return 0;
    const StyleEffect* e = getEffect(i);
    if (e == nullptr) return copyBoundedText(out, size, "");
    const std::int32_t n = lookUpTextOrId(e->text.c_str(), out, size);
    // No room is left for the numbers, so the text stands alone.
    if (n >= size - 1) return n;
    // The flag marks a negative value, so the signed form prints -30 as 30; the plain form keeps
    // the minus.
    const bool flip0 = signedForm && e->negative0;
    const bool flip1 = signedForm && e->negative1;
    char values[40];
    formatString(values, sizeof values, " %d %d", flip0 ? toInt(-std::int64_t(e->value0)) : e->value0,
                 flip1 ? toInt(-std::int64_t(e->value1)) : e->value1);
    return n + copyBoundedText(out + n, size - n, values);
}

std::int32_t StyleParamCalc::getEffectText(char* out, std::int32_t size, std::int32_t i) const {
    return effectText(out, size, i, false);
}

std::int32_t StyleParamCalc::getEffectTextSigned(char* out, std::int32_t size, std::int32_t i) const {
    return effectText(out, size, i, true);
}

// Null asks for the count alone; otherwise the caller's array must hold that many names, at most
// kCalcAbilityMax.
std::int32_t StyleParamCalc::copyAbilityNames(FixedName* out) const {
    if (out != nullptr) std::copy(abilityNames_, abilityNames_ + abilityNameCount_, out);
    return abilityNameCount_;
}

void StyleParamCalc::copyValues(std::int32_t* out) const {
    if (out != nullptr) std::copy(values_, values_ + kStatusKindCount, out);
}

void StyleParamCalc::copyExtraWords(std::int32_t* out) const {
    if (out != nullptr) std::copy(extraWords_, extraWords_ + kCalcExtraWords, out);
}

// Reads slot 4 of styles 0 to 2 from the party itself, not from the loaded slots, and takes the
// sheet's first ability. At most three names are written; null just counts them.
std::int32_t StyleParamCalc::collectAccessoryAutoAbilities(FixedName* out) const {
    const DatabaseParty* party = currentParty();
    std::int32_t n = 0;
    for (std::int32_t active = 0; active < 3 && party != nullptr; ++active) {
        const EquipmentEntry* piece = pieceOf(party->getStyleEquipment(active, 4));
        if (piece == nullptr || piece->equipRecord == nullptr) continue;
        const FixedName name = Wp::name(piece->equipRecord, WP("sAbility"));
        if (name.isEmpty()) continue;
        if (out != nullptr) out[n] = name;
        ++n;
    }
    return n;
}

// Describes one ability by name without touching the results. An unknown name leaves the output
// alone; a missing passive row returns false after it was reset.
bool StyleParamCalc::makeEffect(StyleEffect* out, const FixedName& name) const {
    const std::uint8_t* row = findResidentRow(kSheetBattleAutoAbility, name);
    if (row == nullptr || out == nullptr) return false;
    *out = StyleEffect();
    if (Auto::u(row, AU("u9AutoAblKind")) != 0) {
        autoEffect(row, out);
        return true;
    }
    std::int32_t kind0 = 0, kind1 = 0;
    std::uint32_t type = 0;
    // Does not report a kind out of range; applyAbility does that when the ability is really
    // applied.
    return passiveEffect(row, out, &kind0, &kind1, &type, false);
}

}  // namespace vireo::db
