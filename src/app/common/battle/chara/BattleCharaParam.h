// The parameter block of a battle character: seventy parameters in signed hundredths, each
// kept in seven layers (base, additions, multiplier total, endurance, effective value, ratios,
// build-up), the effective value computed from them under the parameter's class, and the
// status effects and endurance records that write into the layers. The battle reads layer 4.
// All of it runs on the battle update thread under the battle main object's lock.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>

#include <cstddef>
#include <cstdint>

namespace vireo::db {
class StatusEffectInfo;
}

namespace vireo::battle {

class BattleChara;
class BattleCharaStatusEffect;

constexpr std::int32_t kParamCount = 70;
constexpr std::int32_t kParamLayerCount = 7;
constexpr std::int32_t kStatusKindCount = 55;
constexpr std::int32_t kEnchantSlotMax = 8;
constexpr std::int32_t kSpecBaseCount = 8;
// The one status kind that may be present several times (up to the enchant slot count).
constexpr std::int32_t kMultiStatusKind = 49;
constexpr std::int32_t kStatusChainMax = 8;

enum ParamLayer : std::int32_t {
    kLayerNone = -1,
    kLayerBase = 0,
    kLayerAdd = 1,
    kLayerMultiplier = 2,
    kLayerEndurance = 3,
    kLayerValue = 4,
    kLayerRatio = 5,
    kLayerBuildUp = 6,
};

// The class of a parameter row (0..9), which gives its limits.
std::int32_t paramClass(std::int32_t row);
// The resistance parameter of a status kind: kind + 3 for 21-35, kind - 49 for 101-105
// (105 is kept under kind 38 by the endurance records); 0 for every other kind.
std::int32_t resistanceParamOfKind(std::int32_t kind);
// The inverse: 24-38 give 21-35, 52-56 give 101-105; -1 otherwise.
std::int32_t statusKindOfParam(std::int32_t row);
// A modifier's or endurance record's value at battle time now:
// base + trunc(count x rate x (now - start) x 0.001 + 0.1).
std::int32_t valueAtTime(std::int32_t base, std::int32_t count, std::int32_t rate, std::int32_t start,
                         std::int32_t now);
// Hundredths to whole units, halves away from zero.
std::int32_t roundHundredths(std::int32_t raw);

struct StatusEffectChain {
    BattleCharaStatusEffect* head = nullptr;
    BattleCharaStatusEffect* tail = nullptr;
    std::int32_t count = 0;
};

// What the admission found of the rival it refreshed.
struct StatusSlotInfo {
    std::int32_t startTime = 0;
    std::int32_t remaining = 0;
    std::int32_t duration = 0;
};

// The arguments of adding a status and its chain by row name.
struct StatusEffectRequest {
    FixedName name{};
    std::int32_t duration = -1;
    std::int32_t extra = 0;
    std::int32_t time = 0;
    std::int32_t source = -1;
    FixedName sourceAbility{};
    std::int32_t applyMode = 0;
    bool locked = false;
    float scale = 1.0f;
};

// What the admission copied out of a status it removed.
struct StatusEffectCopy {
    FixedName name{};
    std::int32_t kind = 0;
    std::int32_t source = -1;
    std::int32_t remaining = 0;
    std::int32_t duration = 0;
    std::int32_t reason = 0;
};

struct EnchantListEntry {
    std::int32_t kind = 0;
    std::int32_t age = 0;
    std::int32_t index = 0;
};

// The battle constants the block reads, taken from "r_bt_const" when the owner is set.
struct StatusConstants {
    std::int32_t enchantSlotNum = 8;
    float badEctExtRate = 3.0f;
    std::int32_t stEfDownSpeed = 0;
    float dZEnmBdEnTmRt = 1.0f;
    float dZBadEnTimeRt = 1.0f;
    std::int32_t elmAtrEffWeak0 = 101;
    std::int32_t elmAtrEffArm0 = 1;
    std::int32_t elmAtrEffArm1 = 9;
    std::int32_t elmAtrEffHalf0 = 10;
    std::int32_t elmAtrEffHalf1 = 99;
    void load();
};

class BattleCharaParam {
public:
    BattleCharaParam();
    ~BattleCharaParam() = default;
    BattleCharaParam(const BattleCharaParam&) = delete;
    BattleCharaParam& operator=(const BattleCharaParam&) = delete;

    // Stores the owner and reads the battle constants the block uses.
    void setOwner(BattleChara* owner);
    BattleChara* getOwner() const { return owner_; }
    const StatusConstants& constants() const { return constants_; }

    // ---- Layers (rows 0-69, layers 0-6; layer -1 reads 0 and ignores writes). A row or
    // layer outside stops the program: the callers are our own code. ----
    std::int32_t getRaw(std::int32_t row, std::int32_t layer) const;
    std::int32_t getValue(std::int32_t row, std::int32_t layer) const { return roundHundredths(getRaw(row, layer)); }
    float getRatio(std::int32_t row) const { return float(getRaw(row, kLayerRatio)) * 0.01f; }
    void setRaw(std::int32_t row, std::int32_t layer, std::int32_t value);
    // Whole units; a value whose hundredths pass the int range stops at its end.
    void setValue(std::int32_t row, std::int32_t layer, std::int32_t value) { setRaw(row, layer, toHundredths(value)); }
    void addRaw(std::int32_t row, std::int32_t layer, std::int32_t amount);
    void addValue(std::int32_t row, std::int32_t layer, std::int32_t amount) { addRaw(row, layer, toHundredths(amount)); }
    static std::int32_t toHundredths(std::int32_t value) {
        const std::int64_t v = std::int64_t(value) * 100;
        return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : std::int32_t(v);
    }
    void setRawAndRecompute(std::int32_t row, std::int32_t value, std::int32_t layer);
    // The new effective value, in whole units.
    std::int32_t setValueAndRecompute(std::int32_t row, std::int32_t value, std::int32_t layer);

    // ---- The effective value. ----
    std::int32_t computeValue(std::int32_t row, bool givenBase, std::int32_t base, bool leaveOutKind7) const;
    std::int32_t computeValueWithBase(std::int32_t row, std::int32_t base) const {
        return computeValue(row, true, base, false);
    }
    std::int32_t computeValueWithoutKind7(std::int32_t row) const { return computeValue(row, false, 0, true); }
    // Classes 4 and 5: the combined multiplier of the row's multiplicative modifiers.
    double combinedMultiplier(std::int32_t row, std::int32_t excludedType) const;
    // Layer 4 := computeValue; a change of parameter 3 goes to the owner's Qvt cost limit.
    std::int32_t recompute(std::int32_t row);
    void recomputeAll();

    // ---- Spec values. ----
    void setSpecBase(std::int32_t index, std::int32_t value);
    std::int32_t getSpecBase(std::int32_t index) const;
    // 0 normal, 1 weak, 2 halved, 3 strongly resisted, 4 immune, 5 absorbed.
    std::int32_t getElementClass(std::int32_t element) const;
    std::int32_t elementClassOf(std::int32_t value) const;
    // The ordinary rounded value while the character is struck on its own body.
    std::int32_t getPartValue(std::int32_t row, std::int32_t layer, std::int32_t slot) const;

    // ---- Status kinds. ----
    // The kind's active bit; a kind outside 0..54 is reported and answers false.
    bool checkStatusEffect(std::int32_t kind) const;
    // Build-up decay, then the status step. elapsedMs is the frame already multiplied by the
    // character's time scale, frameMs the frame as the battle lived it.
    void update(std::int32_t elapsedMs, float scale, std::int32_t frameMs);

    // ---- Endurance and build-up (BattleCharaParamEndurance.cpp). ----
    std::int32_t setEndurance(std::int32_t kind, std::int32_t value, std::int32_t rate);
    bool restartEndurance(std::int32_t kind, std::int32_t value, std::int32_t rate);
    void accumulateEndurance(std::int32_t kind, bool landed, std::int32_t ratePercent, std::int32_t negativeRate);
    std::int32_t getEnduranceValue(std::int32_t kind) const;
    bool hasEndurance(std::int32_t kind) const;
    void removeEndurance(BattleCharaStatusEffect* record);
    void removeEnduranceOfKind(std::int32_t kind);
    void addBuildUp(std::int32_t kind);
    void decayBuildUp(float seconds, std::int32_t kind);
    void decayInactiveBuildUps(std::int32_t elapsedMs);
    void setResistanceBase(std::int32_t kind, std::int32_t value);
    void stepEndurance(std::int32_t now);
    const StatusEffectChain& enduranceList() const { return enduranceList_; }

    // ---- Status effects (BattleCharaStatusEffect.cpp). ----
    std::int32_t applyStatusEffect(std::int32_t* outId, const FixedName& name, std::int32_t extra, std::int32_t source,
                                   const FixedName& sourceAbility, std::int32_t applyMode, bool locked);
    // Answers the id (-1 none); outCheck receives the admission's answer.
    std::int32_t applyStatusEffectRow(std::int32_t* outId, std::int32_t* outCheck, const db::StatusEffectInfo& row,
                                      std::int32_t* duration, std::int32_t extra, std::int32_t time,
                                      std::int32_t source, const FixedName& sourceAbility, std::int32_t applyMode,
                                      bool locked, float amountScale);
    std::int32_t applyStatusEffectChain(std::int32_t* outId, std::int32_t* outCheck, const StatusEffectRequest& request);
    std::int32_t checkStatusSlot(StatusEffectCopy* outCopy, const db::StatusEffectInfo& row, std::int32_t time,
                                 std::int32_t duration, std::int32_t baseDuration, bool removalIsEnough,
                                 StatusSlotInfo* outInfo);
    void removeStatusEffect(BattleCharaStatusEffect* record, std::int32_t reason, std::int32_t argument,
                            const FixedName& name, bool followChain);
    bool removeStatusEffectById(std::int32_t id, std::int32_t reason);
    bool removeStatusEffectByName(const FixedName& name, std::int32_t reason);
    bool removeStatusOfKind(std::int32_t kind, std::int32_t reason);
    void removeAllStatusEffects(bool keepLocked);
    bool endNextActionStatusEffects();
    bool dispel(std::int32_t count);
    bool cure(std::int32_t count);
    bool extendStatusEffects(std::int32_t ms, bool negative);
    bool countStatusEvent(std::int32_t eventKind, std::int32_t time);
    BattleCharaStatusEffect* findStatusEffect(const FixedName& name) const;
    BattleCharaStatusEffect* findStatusOfKind(std::int32_t kind) const;
    BattleCharaStatusEffect* getStatusEffect(std::int32_t id) const;
    std::int32_t getRemainingTime(const FixedName& name) const;
    bool isRemovable(const FixedName& name) const;
    std::int32_t listEnchants(EnchantListEntry* out, std::int32_t capacity) const;
    std::int32_t getAttractingSource() const;
    void releaseAll();
    // The status step (part of update).
    void stepStatusEffects(std::int32_t scaledMs, float scale, std::int32_t frameMs);

    // ---- Debug views. ----
    // The parameter's short debug label; null for a parameter without one.
    static const char* debugLabel(std::int32_t row);
    void drawStatusLists(float x, float y, char* buffer, std::size_t size) const;
    void drawResistances(float x, float y, char* buffer, std::size_t size) const;

    // ---- Storage the status code keeps. ----
    BattleCharaStatusEffect* statusSlot(std::int32_t kind) const { return slots_[kind].first; }
    BattleCharaStatusEffect* multiPlace(std::int32_t i) const { return slots_[kMultiStatusKind].places[i]; }
    BattleCharaStatusEffect* enduranceSlot(std::int32_t kind) const { return enduranceSlots_[kind]; }
    const StatusEffectChain& statusList() const { return statusList_; }
    std::int32_t enchantCount() const { return enchantCount_; }
    BattleCharaStatusEffect* enchant(std::int32_t i) const;
    std::int32_t positiveCount() const { return positiveCount_; }
    std::int32_t negativeCount() const { return negativeCount_; }
    std::int32_t countingCount() const { return countingCount_; }

private:
    struct StatusSlot {
        BattleCharaStatusEffect* first = nullptr;
        BattleCharaStatusEffect* places[kEnchantSlotMax] = {};
    };
    static void checkRowLayer(std::int32_t row, std::int32_t layer, const char* caller);
    std::int32_t battleTime() const;
    void setActiveBit(std::int32_t kind, bool on);
    void takeSlot(BattleCharaStatusEffect* record);
    void freeSlot(BattleCharaStatusEffect* record);
    void insertStatus(BattleCharaStatusEffect* record);
    void unlinkStatus(BattleCharaStatusEffect* record);
    void addModifierAmounts(BattleCharaStatusEffect* record, bool add);
    void recomputeModifierRows(const BattleCharaStatusEffect* record);
    std::int32_t sumLeftOut(std::int32_t row, std::int32_t layer) const;
    bool removeYoungest(bool negative, std::int32_t reason);
    std::int32_t partSpecValue(std::int32_t row) const;

    std::int32_t values_[kParamLayerCount][kParamCount];
    StatusSlot slots_[kStatusKindCount];
    BattleCharaStatusEffect* enduranceSlots_[kStatusKindCount];
    BattleCharaStatusEffect* enchants_[kEnchantSlotMax];
    std::int32_t specBase_[kSpecBaseCount];
    StatusEffectChain statusList_;
    StatusEffectChain enduranceList_;
    BattleChara* owner_ = nullptr;
    std::uint8_t activeBits_[7];
    std::uint8_t positiveCount_ = 0;
    std::uint8_t negativeCount_ = 0;
    std::int8_t enchantCount_ = 0;
    std::uint8_t countingCount_ = 0;
    StatusConstants constants_;
};

}  // namespace vireo::battle
