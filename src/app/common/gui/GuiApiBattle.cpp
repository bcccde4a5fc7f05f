/*
 * Offers battle code a set of free functions over the GUI manager, the database and a registered
 * source of live battle values. The ability functions decode packed AbilityEffect fields; a scaled
 * effect takes its reference from the source while a battle runs and from the party leader's
 * stored parameter otherwise. Spending GP also advances a use counter in whole GP units and
 * reports trophy progress from it. The source pointer sits in an atomic shared by the calls, so it
 * has to be registered before live values can appear.
 */
#include <app/common/gui/GuiApi.h>

#include <app/common/gui/product/GuiDamagePop.h>

#include <app/common/db/DatabaseApi.h>
#include <app/common/db/DatabaseBattleConstants.h>
#include <app/common/db/DatabaseConfig.h>
#include <app/common/db/DatabaseMenu.h>
#include <app/common/db/DatabaseRewards.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/scene/Scene.h>
#include <app/common/scene/SceneApi.h>
#include <Kiva/Engine/Memory/SaidOnce.h>
#include <util/lib_sys/DebugLog.h>

#include <algorithm>
#include <atomic>

namespace vireo::gui::api {
namespace {

constexpr std::uint32_t kReportRole = 19;
constexpr std::uint32_t kInfoLine = 0x800A;
constexpr std::int32_t kExtendedLimitFlag = 22;
// Equal to kExtendedLimitFlag in value only: this one indexes menu unlock bits, the other indexes
// configuration flags, so they change independently.
constexpr std::int32_t kGpCountMenuBit = 22;
constexpr std::int32_t kGpSpendCounter = 4;
constexpr std::uint32_t kGpTrophyCount = 50;
constexpr std::int32_t kGpTrophy = 40;
constexpr std::int32_t kBonusSceneFlag = 5;
// The use counters stop once above 10,000: more increments than this change nothing.
constexpr std::int32_t kCounterIncrementsMax = 10002;
constexpr const char* kUnsupportedEffect =
    "指定したアビリティの効果はプログラムが未対応です。報告してもらえればすぐ対応します。<%d>";

// Not owned. The registered object must outlive its registration, because readers use the raw
// pointer after loading it.
std::atomic<const BattleValueSource*> gBattleSource{nullptr};


// Sign-extends the low 20 bits of the field; higher bits are masked off first. 0x7FFFF gives
// 524287, 0x80000 gives -524288 and 0xFFFFF gives -1.
std::int32_t value20(const AbilityEffect& a) {
    const std::uint32_t bits = a.value20 & 0xFFFFFu;
    return (bits & 0x80000u) != 0 ? std::int32_t(bits) - 0x100000 : std::int32_t(bits);
}

// Tests for the scene instance before asking for the flag, so every flag reads as clear while no
// scene exists.
bool sceneFlagSet(std::int32_t bit) {
    return scene::Scene::getInstance() != nullptr && scene::api::TestSceneFlag(bit);
}

// The root of the screen of that name; null without it or its tree.
GuiComponent* rootOf(GuiManager* manager, const char* name) {
    GuiProduct* product = manager ? manager->findProductByName(name, false) : nullptr;
    return product ? product->getRoot() : nullptr;
}

}  // namespace

// Offsets the root position of the target info screen: a root at (100, 50, 0, 0) yields (77, 14,
// 0, 1). The hold lasts until the result has been built, since the root belongs to a product of
// the manager. Without the screen the result is the origin with w = 1.
GuiProduct::Vector getTargetInfoRect() {
    GuiManager* manager = getGuiManager();
    GuiManagerHold hold(manager);
    if (const GuiComponent* root = rootOf(manager, "#TargetInfo")) {
        const GuiProduct::Vector& p = root->position;
        return {p.x - 23.0f, p.y - 36.0f, p.z, p.w + 1.0f};
    }
    return {0.0f, 0.0f, 0.0f, 1.0f};
}

void onBattleEventStart() {
    reportDebugError(nullptr, __FILE__, __LINE__, kInfoLine, "onBattleEventStart");
    if (GuiManager* manager = getGuiManager()) {
        GuiManagerHold hold(manager);
        manager->setFingerCursorVisible(false);
    }
}

void onBattleEventEnd() {
    reportDebugError(nullptr, __FILE__, __LINE__, kInfoLine, "onBattleEventEnd");
    if (GuiManager* manager = getGuiManager()) {
        GuiManagerHold hold(manager);
        manager->setFingerCursorVisible(true);
    }
}

void cinematicCommandHook1(std::int32_t, std::int32_t) {}
void cinematicCommandHook2(std::int32_t) {}
void cinematicCommandHook3(std::int32_t, std::int32_t, std::int32_t) {}

void setBattleValueSource(const BattleValueSource* source) { gBattleSource.store(source); }

// Null is a normal answer, so callers must test it. The function-local SaidOnce keeps repeated
// polling outside battle from flooding the log.
const BattleValueSource* getBattleValueSource() {
    const BattleValueSource* source = gBattleSource.load();
    if (source == nullptr) {
        static ::Varn::Kiva::Engine::SaidOnce said;
        if (said.First()) debugPrintf("[GUI] no battle hands in its values: the GUI sees no battle\n");
    }
    return source;
}

// Being registered is not enough: the source must also report a running battle, otherwise the
// leader's parameter 1 from the database is used.
std::int32_t getAbilityReferenceValue() {
    const BattleValueSource* source = getBattleValueSource();
    if (source != nullptr && source->battleRunning())
        return source->playerParameter1();
    return db::getMemberParam(db::getPartyLeader(), 1);
}

// Only kinds 6 and 7 carry a value here; other kinds give 0 without a report, while an unknown
// subkind of these two is reported. Both fields are masked to their low four bits first.
std::int32_t getAbilityEffectValue(const AbilityEffect& ability, bool withBonus) {
    const std::uint32_t kind = ability.kind & 0xFu;
    if (kind != 6 && kind != 7) return 0;
    const std::uint32_t subKind = ability.subKind & 0xFu;
    std::int32_t result = 0;
    switch (subKind) {
        case 1:
        case 9:
            // The field holds thousandths of the reference value, truncated toward zero: 1500 with
            // a reference of 200 gives 300.
            result = std::int32_t(double(value20(ability)) / 1000.0 * double(getAbilityReferenceValue()));
            break;
        case 7: result = value20(ability); break;
        default:
            reportDebugError(nullptr, __FILE__, __LINE__, kReportRole, kUnsupportedEffect, int(subKind));
            return 0;
    }
    // The bonus applies to the already truncated result and truncates again. With a result of 100
    // and a bonus of 20, the factor falls just short of 1.2 and the answer is 119, not 120.
    if (withBonus && sceneFlagSet(kBonusSceneFlag)) {
        std::int32_t bonus = 0;
        const BattleValueSource* source = getBattleValueSource();
        if (source != nullptr && source->bestPartyBonus(&bonus))
            // The factor uses the single-precision 0.01, so 20 % gives slightly less than 1.2.
            result = std::int32_t((1.0 + double(0.01f) * double(bonus)) * double(result));
    }
    return result;
}

std::int32_t getAbilityEffectValue10(const AbilityEffect& ability) {
    return (ability.kind & 0xFu) == 10 ? value20(ability) : 0;
}

// The field counts tenths of a second and the fraction is dropped: 25 gives 2. Kinds other than 8
// give 0 silently, unsupported subkinds give 0 with a report.
std::int32_t getAbilityEffectSeconds(const AbilityEffect& ability) {
    if ((ability.kind & 0xFu) != 8) return 0;
    const std::uint32_t subKind = ability.subKind & 0xFu;
    if (subKind == 7 || subKind == 15) return std::int32_t(double(value20(ability)) / 10.0);
    reportDebugError(nullptr, __FILE__, __LINE__, kReportRole, kUnsupportedEffect, int(subKind));
    return 0;
}

// Accepts only negative deltas; zero and gains return before GP, counter or trophy are touched.
// The trophy check reads the counter after the increments and runs even when the menu bit is
// locked.
void spendGp(std::int32_t delta, std::int32_t option) {
    if (delta >= 0) return;
    if (db::isMenuUnlocked(kGpCountMenuBit)) {
        // A scale that is not positive counts nothing rather than dividing by it.
        const std::int32_t scale = db::getGpUnit();
        // Whole units only, remainder dropped: a delta of -250 with a unit of 100 counts 2.
        // Widening to 64 bits first keeps the negation from overflowing for the smallest 32-bit
        // delta.
        const std::int64_t units = scale > 0 ? -(std::int64_t(delta) / scale) : 0;
        const std::int32_t n = std::int32_t(std::min<std::int64_t>(units, kCounterIncrementsMax));
        for (std::int32_t i = 0; i < n; ++i) db::incrementUseCounter(kGpSpendCounter);
    }
    db::addGp(delta, option);
    if (std::uint32_t(db::getUseCounter(kGpSpendCounter)) >= kGpTrophyCount) db::tellTrophyProgress(kGpTrophy);
}

bool isExtendedLimitOn() { return db::hasDatabaseConfig() && db::getConfigFlag(kExtendedLimitFlag); }

// The type is an index into kLimits, so the row order is part of the interface; values outside 0
// to 4 give -1. Rows 0 and 4 name the same key and value twice, so the extended flag does not
// change them. Type 1 passes iHpMax with 15000, or iHpMaxEx with 99999 when extended.
std::int32_t getStatusLimit(std::int32_t type) {
    struct Limit {
        const char* key;
        std::int32_t value;
        const char* extendedKey;
        std::int32_t extendedValue;
    };
    static constexpr Limit kLimits[] = {
        {"iQvtMax", 200, "iQvtMax", 200},
        {"iHpMax", 15000, "iHpMaxEx", 99999},
        {"iAtkPhyMax", 1500, "iAtkPhyMaxEx", 9999},
        {"iAtkMagMax", 1500, "iAtkMagMaxEx", 9999},
        {"iQvtSpeedMax", 200, "iQvtSpeedMax", 200},
    };
    if (type < 0 || type > 4) return -1;
    const Limit& limit = kLimits[type];
    const bool extended = isExtendedLimitOn();
    const db::BattleConstants constants;
    return constants.getInt(FixedName::fromText(extended ? limit.extendedKey : limit.key),
                            extended ? limit.extendedValue : limit.value);
}

// Rounds down to whole units, so 250 GP at a unit of 100 gives 2; a unit that is not positive
// gives 0.
std::int32_t getGpUnits() {
    const std::int32_t scale = db::getGpUnit();
    return scale > 0 ? db::getGp() / scale : 0;
}

// A nonzero anchor places the pop by info.object and ignores the position argument. Returns -1
// until the manager exists and is initialized.
std::int32_t createDamagePop(const GuiProduct::Vector& position, const DamagePopInfo& info) {
    GuiManager* manager = getGuiManager();
    if (!manager || !manager->isInitialized()) return -1;
    return info.anchor != 0 ? manager->createDamagePopAt(info.object, info) : manager->createDamagePop(position, info);
}

}  // namespace vireo::gui::api
