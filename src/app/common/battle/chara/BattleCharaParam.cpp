// The parameter block's layers, effective value, spec values, element classes and debug
// views. The endurance records are in BattleCharaParamEndurance.cpp, the status effects in
// BattleCharaStatusEffect.cpp.
#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/chara/BattleCharaParam.h>
#include <app/common/battle/hit/BattleCharaStatusEffect.h>
#include <app/common/db/battle/DatabaseBattleConstants.h>
#include <app/common/debug_draw/DebugDraw.h>
#include <plat/os/Process.h>
#include <util/lib_sys/DebugLog.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>

namespace vireo::battle {

namespace {
// Keeps a battle character's parameters and turns their stored layers into the one number the
// battle reads. Writers put hundredths into a layer and then recompute the row, which runs
// computeValue over the layers and the modifiers on the status list and stores the answer in layer
// 4; setRaw or addRaw on another layer leaves layer 4 as it was. The active bits, record lists and
// constants are shared with the endurance and status code. The constants hold their defaults until
// setOwner loads them.
constexpr std::uint32_t kRoleBattle = 14;
constexpr std::int64_t kIntMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kIntMax = std::numeric_limits<std::int32_t>::max();

struct ClassLimits {
    std::int64_t min;
    std::int64_t max;
};
constexpr ClassLimits kClassLimits[10] = {
    {kIntMin, kIntMax}, {kIntMin, kIntMax}, {0, kIntMax}, {1, kIntMax}, {-10000, 10000},
    {0, 10000},         {0, 1},             {kIntMin, kIntMax}, {0, kIntMax}, {0, 10000},
};

// The class of each row; rows the table leaves at 0 are plain values.
constexpr std::uint8_t kRowClass[kParamCount] = {
    0, 3, 1, 3, 0, 2, 2, 2, 0, 5,  // 0-9
    5, 9, 5, 1, 1, 2, 1, 1, 1, 1,  // 10-19
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  // 20-29
    1, 1, 1, 1, 1, 1, 1, 1, 1, 0,  // 30-39
    7, 4, 7, 0, 7, 0, 7, 7, 7, 1,  // 40-49
    1, 1, 5, 0, 0, 5, 5, 0, 0, 0,  // 50-59
    8, 0, 0, 1, 1, 1, 1, 1, 1, 1,  // 60-69
};

// Short labels for the debug views; rows without one print nothing there.
struct RowLabel {
    std::int32_t row;
    const char* text;
};
constexpr RowLabel kRowLabels[] = {
    {1, "MaxHP"},      {2, "HpRegen"},    {3, "MaxQvt"},     {5, "PhysAtk"},    {6, "MagAtk"},
    {7, "QvtStart"},   {8, "BreakCor"},   {9, "Evade"},      {10, "BadRes"},    {11, "Keep"},
    {12, "Counter"},   {13, "QvtRec"},    {14, "GuardCut"},  {15, "EvadeLv"},   {16, "ResPhys"},
    {17, "ResMag"},    {18, "ResFire"},   {19, "ResIce"},    {20, "ResThun"},   {22, "ResWind"},
    {24, "ResMSeal"},  {25, "ResSlow"},   {26, "ResWeak"},   {27, "ResPSeal"},  {28, "ResCurse"},
    {29, "ResDull"},   {30, "ResPoison"}, {32, "ResPDefDn"}, {33, "ResMDefDn"}, {34, "ResSent"},
    {35, "ResDSent"},  {36, "ResProvo"},  {37, "ResPAtkDn"}, {38, "ResMAtkDn"}, {40, "DmgCut"},
    {41, "ProvoBns"},  {42, "DmgUp"},     {44, "QvtSpeed"},  {45, "QvtAuto"},   {46, "EnfBns"},
    {47, "EnfTime"},   {48, "MagRec"},    {49, "ObstRes"},   {50, "WeakRes"},   {52, "ResDeath"},
    {56, "ResDispel"}, {60, "ElemRes"},
};

const char* rowLabel(std::int32_t row) {
    for (const RowLabel& l : kRowLabels)
        if (l.row == row) return l.text;
    return nullptr;
}

std::int32_t saturate(double value) {
    // NaN goes first: it fails both comparisons below and would reach the cast, which is undefined
    // for it.
    if (std::isnan(value)) return 0;
    if (value >= double(kIntMax)) return std::int32_t(kIntMax);
    if (value <= double(kIntMin)) return std::int32_t(kIntMin);
    return std::int32_t(value);
}

// Adds to the text in buffer, always terminated within size.
__attribute__((format(printf, 3, 4))) void appendText(char* buffer, std::size_t size, const char* format, ...) {
    // The buffer must already hold a terminated string, as strlen finds where to go on. A full
    // buffer drops the addition, and one that does not fit is cut.
    const std::size_t used = std::strlen(buffer);
    if (used + 1 >= size) return;
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer + used, size - used, format, args);
    va_end(args);
}

std::int64_t saturate64(double value) {
    if (std::isnan(value)) return 0;
    // Kept under 2^63 (about 9.22e18), so the cast is defined and computeValue can still add its
    // own running value without overflow.
    constexpr double kLimit = 9.0e18;
    if (value >= kLimit) return std::int64_t(kLimit);
    if (value <= -kLimit) return -std::int64_t(kLimit);
    return std::int64_t(value);
}
}  // namespace

std::int32_t paramClass(std::int32_t row) {
    return row >= 0 && row < kParamCount ? kRowClass[row] : 0;
}

std::int32_t resistanceParamOfKind(std::int32_t kind) {
    if (kind >= 21 && kind <= 35) return kind + 3;
    if (kind >= 101 && kind <= 105) return kind - 49;
    return 0;
}

std::int32_t statusKindOfParam(std::int32_t row) {
    if (row >= 24 && row <= 38) return row - 3;
    if (row >= 52 && row <= 56) return row + 49;
    return -1;
}

std::int32_t valueAtTime(std::int32_t base, std::int32_t count, std::int32_t rate, std::int32_t start,
                         std::int32_t now) {
    // Times are in milliseconds, rate is per second. The 0.1 keeps a product a hair under a whole
    // number from losing a unit to trunc. With count 1, base 1000 and rate 500, 2000 ms give
    // 1000.1, cut to 1000, so 2000; rate -500 gives -999.9, cut to -999, so 1.
    const double grown = double(count) * double(rate) * (double(now) - double(start)) * 0.001 + 0.1;
    return saturate(double(base) + std::trunc(grown));
}

std::int32_t roundHundredths(std::int32_t raw) {
    // Widened so that negating the lowest int, or adding 50 near the ends, cannot overflow. 149
    // gives 1, 150 gives 2.
    const std::int64_t v = raw;
    return std::int32_t(v >= 0 ? (v + 50) / 100 : -((-v + 50) / 100));
}

void StatusConstants::load() {
    const db::BattleConstants c;
    enchantSlotNum = c.getEnchantSlotNum();
    // Held to 0..kEnchantSlotMax because the block's enchant arrays have exactly that many places,
    // whatever the table says.
    if (enchantSlotNum < 0) enchantSlotNum = 0;
    if (enchantSlotNum > kEnchantSlotMax) enchantSlotNum = kEnchantSlotMax;
    badEctExtRate = c.getBadEctExtRate();
    stEfDownSpeed = c.getStEfDownSpeed();
    dZEnmBdEnTmRt = c.getDZEnmBdEnTmRt();
    dZBadEnTimeRt = c.getDZBadEnTimeRt();
    elmAtrEffWeak0 = c.getElmAtrEffWeak0();
    elmAtrEffArm0 = c.getElmAtrEffArm0();
    elmAtrEffArm1 = c.getElmAtrEffArm1();
    elmAtrEffHalf0 = c.getElmAtrEffHalf0();
    elmAtrEffHalf1 = c.getElmAtrEffHalf1();
}

BattleCharaParam::BattleCharaParam() {
    std::memset(values_, 0, sizeof values_);
    for (BattleCharaStatusEffect*& p : enduranceSlots_) p = nullptr;
    for (BattleCharaStatusEffect*& p : enchants_) p = nullptr;
    for (std::int32_t& v : specBase_) v = 0;
    for (std::uint8_t& b : activeBits_) b = 0;
}

void BattleCharaParam::setOwner(BattleChara* owner) {
    owner_ = owner;
    constants_.load();
}

void BattleCharaParam::checkRowLayer(std::int32_t row, std::int32_t layer, const char* caller) {
    if (row < 0 || row >= kParamCount || layer < -1 || layer >= kParamLayerCount)
        plat::os::fatal("BattleCharaParam::%s: row %d layer %d outside the table", caller, int(row), int(layer));
}

std::int32_t BattleCharaParam::getRaw(std::int32_t row, std::int32_t layer) const {
    checkRowLayer(row, layer, "getRaw");
    return layer == kLayerNone ? 0 : values_[layer][row];
}

void BattleCharaParam::setRaw(std::int32_t row, std::int32_t layer, std::int32_t value) {
    checkRowLayer(row, layer, "setRaw");
    if (layer != kLayerNone) values_[layer][row] = value;
}

void BattleCharaParam::addRaw(std::int32_t row, std::int32_t layer, std::int32_t amount) {
    checkRowLayer(row, layer, "addRaw");
    // The sum is exact in double and stops at the int ends. After such a stop, taking the same
    // amount off again does not bring back the earlier value.
    if (layer != kLayerNone) values_[layer][row] = saturate(double(values_[layer][row]) + double(amount));
}

void BattleCharaParam::setRawAndRecompute(std::int32_t row, std::int32_t value, std::int32_t layer) {
    // Layer and value come in a different order than in setRaw, and both are ints, so a swap still
    // compiles.
    setRaw(row, layer, value);
    recompute(row);
}

std::int32_t BattleCharaParam::setValueAndRecompute(std::int32_t row, std::int32_t value, std::int32_t layer) {
    setValue(row, layer, value);
    return roundHundredths(recompute(row));
}

// Adds up what effects of enchant type 7 put into one layer of the row. Clamping once, at the end,
// lets large opposite amounts cancel.
std::int32_t BattleCharaParam::sumLeftOut(std::int32_t row, std::int32_t layer) const {
    std::int64_t sum = 0;
    for (const BattleCharaStatusEffect* s = statusList_.head; s != nullptr; s = s->next) {
        if (s->row.getEnchantType() != 7) continue;
        for (const StatusModifier& m : s->mods)
            if (m.acts() && m.param == row && m.layer == layer) sum += m.amount;
    }
    return saturate(double(sum));
}

// Each modifier leaves a share of the whole, and the shares multiply instead of adding. Amounts
// 5000 and 2000 leave 0.5 x 0.8 = 0.4, so the answer is 0.6. A lone -10000 leaves 2.0 and answers
// -0.5. With no modifier that counts, the answer is 0.
double BattleCharaParam::combinedMultiplier(std::int32_t row, std::int32_t excludedType) const {
    double p = 1.0;
    double n = 1.0;
    for (const BattleCharaStatusEffect* s = statusList_.head; s != nullptr; s = s->next) {
        if (s->row.getEnchantType() == excludedType) continue;
        for (const StatusModifier& m : s->mods) {
            if (!m.acts() || m.param != row || m.layer != kLayerMultiplier) continue;
            double e = 1.0;
            // A stack raises the share of its base to the count: base 1000 with count 3 leaves
            // 0.9^3 = 0.729.
            if (m.count == 1) e = 1.0 - double(m.amount) * 0.0001;
            else if (m.count >= 2) e = std::pow(1.0 - double(m.base) * 0.0001, double(m.count));
            if (e >= 0.0) p *= e;
            else n *= e;
        }
    }
    return n >= p ? 1.0 - p / n : -(1.0 - n / p);
}

// Starts from base plus additions, applies the multipliers in the way the class asks, adds the
// build-up and then limits the result. Nothing is stored, so a caller can try a base of its own
// without disturbing layer 4. The endurance and ratio layers take no part.
std::int32_t BattleCharaParam::computeValue(std::int32_t row, bool givenBase, std::int32_t base,
                                            bool leaveOutKind7) const {
    checkRowLayer(row, 0, "computeValue");
    const std::int32_t cls = kRowClass[row];
    std::int64_t m0 = 0;
    std::int64_t m6 = 0;
    if (leaveOutKind7) {
        m0 = sumLeftOut(row, kLayerBase);
        m6 = sumLeftOut(row, kLayerBuildUp);
    }
    const std::int32_t excluded = leaveOutKind7 ? 7 : 8;
    // 64 bits throughout: class 0, 1 and 7 rows span the whole int range.
    const std::int64_t b = givenBase ? std::int64_t(base) : std::int64_t(values_[kLayerBase][row]) - m0;
    std::int64_t a = b + values_[kLayerAdd][row] - m0;
    // The layer's total only tells whether to look; the factors themselves are read from the
    // modifiers on the status list.
    if (values_[kLayerMultiplier][row] != 0) {
        if (cls == 4 || cls == 5) {
            const double h = combinedMultiplier(row, excluded);
            const double da = double(a);
            // A positive h closes that share of the gap to 10000: a = 2000 with h = 0.5 gains 4000
            // and becomes 6000. A negative h takes the share off a itself: 2000 with -0.5 becomes
            // 1000.
            if (a >= 0) a += saturate64(std::trunc(h >= 0.0 ? (10000.0 - da) * h : da * h));
            else a += saturate64(std::trunc(h > 0.0 ? da * h : (10000.0 + da) * h));
            // A row whose base is under 90.00 stops at 90.00 here, whether additions or
            // multipliers took it there. A higher base is not held back.
            if (b < 9000 && a >= 9000) a = 9000;
        } else {
            double h = 0.0;
            bool any = false;
            for (const BattleCharaStatusEffect* s = statusList_.head; s != nullptr; s = s->next) {
                if (s->row.getEnchantType() == excluded) continue;
                for (const StatusModifier& m : s->mods) {
                    if (!m.acts() || m.param != row || m.layer != kLayerMultiplier) continue;
                    // The first factor replaces the starting 0, which a product could never leave.
                    // If none is found, h stays 0 and a is unchanged. A lone 5000 on a = 4000 adds
                    // 2000.
                    h = any ? h * (double(m.amount) * 0.0001) : double(m.amount) * 0.0001;
                    any = true;
                }
            }
            a += saturate64(std::trunc(h * double(a)));
        }
    }
    const std::int64_t g = values_[kLayerBuildUp][row];
    // Build-up lifts a row to 99.00 at most: a = 5000 with g = 3000 gives 8000, with g = 6000 it
    // gives 9900. A row already at 9900 or more gains nothing.
    if (g > 0) {
        if (a + g <= 9900) a += g - m6;
        else if (a < 9900) a = 9900;
    }
    const ClassLimits& lim = kClassLimits[cls];
    if (a < lim.min) a = lim.min;
    if (a > lim.max) a = lim.max;
    // This has to follow the clamp. A base of 9000 or more is taken as it is, past all other
    // layers; with a lower base the row stops at 8900, so effects cannot lift it to the 9000 mark.
    if (cls == 9) {
        if (values_[kLayerBase][row] >= 9000) a = values_[kLayerBase][row];
        else if (a > 8900) a = 8900;
    }
    // In these rows effects can use up the base but not turn its sign: base 1000 with additions of
    // -3000 comes to -2000 and so gives 0. A base of 0 counts as not negative.
    if (row >= 16 && row <= 38 && ((b < 0) != (a < 0))) a = 0;
    return std::int32_t(a);
}

std::int32_t BattleCharaParam::recompute(std::int32_t row) {
    const std::int32_t v = computeValue(row, false, 0, false);
    values_[kLayerValue][row] = v;
    // Rounded to whole units, then cut by the division: 25000 is 250 units and sets a limit of 2.
    if (row == 3 && owner_ != nullptr) owner_->abilityQueue.setQvtLimit(roundHundredths(v) / 100);
    return v;
}

void BattleCharaParam::recomputeAll() {
    for (std::int32_t row = 0; row < kParamCount; ++row) recompute(row);
}

void BattleCharaParam::setSpecBase(std::int32_t index, std::int32_t value) {
    if (index < 0 || index >= kSpecBaseCount) plat::os::fatal("BattleCharaParam::setSpecBase: index %d", int(index));
    specBase_[index] = value;
}

std::int32_t BattleCharaParam::getSpecBase(std::int32_t index) const {
    if (index < 0 || index >= kSpecBaseCount) plat::os::fatal("BattleCharaParam::getSpecBase: index %d", int(index));
    // Skins and part specs answer for a struck part once body parts exist; the character's
    // own body answers with its spec's values.
    return specBase_[index];
}

std::int32_t BattleCharaParam::elementClassOf(std::int32_t v) const {
    const StatusConstants& c = constants_;
    // Zero and negative values are settled first, and the weak threshold is tested before the
    // bands. With the default constants 101 and up gives 1, 1 to 9 gives 3, 10 to 99 gives 2, and
    // 100 falls through to 0.
    if (v == 0) return 4;
    if (v < 0) return 5;
    if (v >= c.elmAtrEffWeak0) return 1;
    if (v >= c.elmAtrEffArm0 && v <= c.elmAtrEffArm1) return 3;
    if (v >= c.elmAtrEffHalf0 && v <= c.elmAtrEffHalf1) return 2;
    return 0;
}

std::int32_t BattleCharaParam::getElementClass(std::int32_t element) const {
    std::int32_t v = getSpecBase(element);
    // While status 23 is active, elements 2 to 7 answer from the effective value of rows 18 to 23,
    // so the layers count. getSpecBase has already stopped the program for an element out of
    // range.
    if (checkStatusEffect(23) && element > 1) v = getValue(16 + element, kLayerValue);
    return elementClassOf(v);
}

std::int32_t BattleCharaParam::getPartValue(std::int32_t row, std::int32_t layer, std::int32_t slot) const {
    // Part slots come with body-part characters; until then every slot is the character's own
    // body, which answers the ordinary rounded value.
    (void)slot;
    return getValue(row, layer);
}

bool BattleCharaParam::checkStatusEffect(std::int32_t kind) const {
    if (kind < 0 || kind >= kStatusKindCount) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleBattle, "BattleCharaParam::checkStatusEffectの引数が不正(%d)",
                         int(kind));
        return false;
    }
    // One bit per kind, lowest first: kind 23 is bit 7 of byte 2.
    return (activeBits_[kind >> 3] >> (kind & 7) & 1) != 0;
}

void BattleCharaParam::setActiveBit(std::int32_t kind, bool on) {
    // Precondition: kind is 0..54, since it indexes the seven bytes directly.
    if (on) activeBits_[kind >> 3] = std::uint8_t(activeBits_[kind >> 3] | 1u << (kind & 7));
    else activeBits_[kind >> 3] = std::uint8_t(activeBits_[kind >> 3] & ~(1u << (kind & 7)));
}

std::int32_t BattleCharaParam::battleTime() const {
    const BattleMain* battle = BattleMain::instance();
    return battle != nullptr ? battle->battleTimeMs : 0;
}

void BattleCharaParam::update(std::int32_t elapsedMs, float scale, std::int32_t frameMs) {
    // Decay goes first and sees the active bits as they stood before the step, so a kind whose bit
    // the step clears begins to decay at the next update.
    decayInactiveBuildUps(elapsedMs);
    stepStatusEffects(elapsedMs, scale, frameMs);
}

BattleCharaStatusEffect* BattleCharaParam::enchant(std::int32_t i) const {
    if (i < 0 || i >= enchantCount_) plat::os::fatal("BattleCharaParam::enchant: index %d of %d", int(i), int(enchantCount_));
    return enchants_[i];
}

const char* BattleCharaParam::debugLabel(std::int32_t row) { return rowLabel(row); }

void BattleCharaParam::drawResistances(float x, float y, char* buffer, std::size_t size) const {
    // Of this range only kinds 21 to 35 have a row, so rows 24 to 38 can appear. The numbers are
    // raw hundredths: 2500 means 25.00.
    for (std::int32_t kind = 1; kind <= 53; ++kind) {
        const std::int32_t row = resistanceParamOfKind(kind);
        if (row == 0 || rowLabel(row) == nullptr || values_[kLayerBase][row] == 0) continue;
        std::snprintf(buffer, size, "%s:[Base %5d][Res %5d][Ex %5d]\n", rowLabel(row), int(values_[kLayerBase][row]),
                      int(values_[kLayerValue][row]), int(values_[kLayerBuildUp][row]));
        debug::DebugDraw::drawText(x, y, 0xffffffffu, buffer);
        y += 12.0f;
    }
}

void BattleCharaParam::drawStatusLists(float x, float y, char* buffer, std::size_t size) const {
    const std::int32_t now = battleTime();
    if (size == 0) return;
    if (enchantCount_ > 0) {
        buffer[0] = '\0';
        appendText(buffer, size, "Enc: ");
        for (std::int32_t i = 0; i < enchantCount_; ++i) {
            const BattleCharaStatusEffect* e = enchants_[i];
            const std::int32_t seconds = e->remaining(now) / 1000;
            appendText(buffer, size, "%d/%s", int(i), e->statusName.c_str());
            if (seconds < 60) appendText(buffer, size, "(%d) ", int(seconds));
            else appendText(buffer, size, "(%d:%02d) ", int(seconds / 60), int(seconds % 60));
        }
        debug::DebugDraw::drawText(x, y, 0xffffffffu, buffer);
        y += 12.0f;
    }
    buffer[0] = '\0';
    std::int32_t n = 0;
    for (const BattleCharaStatusEffect* s = statusList_.head; s != nullptr; s = s->next) {
        if ((s->flags & BattleCharaStatusEffect::kEnchant) != 0) continue;
        if (n == 0) appendText(buffer, size, "Sef: ");
        const std::int32_t left = s->remaining(now);
        // A negative time is printed undivided, because -1 / 1000 would show as 0.
        appendText(buffer, size, "%d/%s(%d) ", int(n++), s->statusName.c_str(), int(left < 0 ? left : left / 1000));
    }
    if (n > 0) {
        debug::DebugDraw::drawText(x, y, 0xffffffffu, buffer);
        y += 12.0f;
    }
    buffer[0] = '\0';
    n = 0;
    for (const BattleCharaStatusEffect* s = enduranceList_.head; s != nullptr; s = s->next) {
        if (n == 0) appendText(buffer, size, "Reg: ");
        appendText(buffer, size, "%d/st%d ", int(n++), int(s->kind));
    }
    if (n > 0) debug::DebugDraw::drawText(x, y, 0xffffffffu, buffer);
}

}  // namespace vireo::battle
