// A battle character's end of the scripts' generic native call: one table of id -> entry, as
// the battle main object's, so the undefined and do-nothing ids fall out of the table. Entries
// whose operations have not landed yet say so once per call and answer 0.
#include <app/common/battle/ai/BattleAiSignals.h>
#include <app/common/battle/script/BattleApiQueue.h>
#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/main/BattleMain.h>
#include <app/common/battle/script/BattleNativeCallTable.h>
#include <app/common/scene/api/SceneApi.h>
#include <util/lib_sys/DebugLog.h>

#include <cmath>
#include <cstdint>

namespace vireo::battle {

namespace {

constexpr std::uint32_t kRoleBattle = 14;
// Highest id the table holds. It sizes the array and bounds the lookup in nativeCall, so a new id
// above it needs this raised first.
constexpr std::int32_t kLastId = 134;

using nativecall::NativeArgs;

using NativeFn = std::int32_t (*)(BattleChara&, const NativeArgs&);

using nativecall::EntryKind;

// One slot of the table. The defaults, Undefined and no function, are also what nativeCall uses
// for an id outside the table, so such an id is handled like an undefined one.
struct NativeEntry {
    EntryKind kind = EntryKind::Undefined;
    NativeFn run = nullptr;
};

// Seconds to ms (or units to thousandths), and whole points to hundredths, saturated.
std::int32_t k(std::int32_t x) {
    // The product is formed in 64 bits so that the clamp sees its true size: 2147483 gives
    // 2147483000, while 2147484 would give 2147484000, which is past the 32-bit limit, and becomes
    // INT32_MAX.
    const std::int64_t v = std::int64_t(x) * 1000;
    return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : std::int32_t(v);
}
std::int32_t h(std::int32_t x) { return BattleCharaParam::toHundredths(x); }

bool inRange(std::int32_t v, std::int32_t lo, std::int32_t hi) { return v >= lo && v <= hi; }

// Reads the four bits of positionWord that start at bit shift, a value of 0..15. With shift 16, a
// word of 0x00030000 answers 3.
std::int32_t field4(const BattleChara& c, std::int32_t shift) { return std::int32_t(c.positionWord >> shift & 0xfu); }

// Call 4: the battle's no-loss bit (26) and no-minimum bit (65) decide over the character's own.
std::int32_t addHpFromScript(BattleChara& c, std::int32_t amount) {
    // Only losses are refused, here and at bit 26 below; a positive amount goes through in both
    // cases. This refusal is reported, the one for bit 26 is silent.
    if (amount < 0 && c.isInvincible()) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleBattle, "無敵中にスクリプトからＨＰ減算されたため無視");
        return 0;
    }
    BattleMain* battle = BattleMain::instance();
    if (amount < 0 && battle != nullptr && battle->flag(26)) return 0;
    // The battle's ignoreMinHp is raised just for the changeHp call when bit 65 is set, and then
    // put back to what it was. The "or" keeps a value that was already true. An early return
    // between the two assignments would leave the override on for later changes.
    const bool ignoreMin = battle != nullptr && battle->ignoreMinHp;
    if (battle != nullptr) battle->ignoreMinHp = ignoreMin || battle->flag(65);
    c.changeHp(amount);
    if (battle != nullptr) battle->ignoreMinHp = ignoreMin;
    return 0;
}

// A script's forced ability at another character: a stale target handle is reported and the
// ability is not forced (it would run at nobody).
std::int32_t forceAbilityAt(BattleChara& c, const NativeArgs& a) {
    // The target is resolved only to prove that it exists; the ability itself is given the handle.
    // The script gets 0 whether or not the ability was forced.
    BattleMain* battle = BattleMain::instance();
    if (battle == nullptr || battle->scriptChara(a.a0) == nullptr) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleBattle, "スクリプト(ForceAblity) 対象キャラハンドル破棄済み");
        return 0;
    }
    c.forceAbility(a.name, a.a0, a.a1);
    return 0;
}

// The gap on the ground in thousandths of a unit, from this character's centre to the rim of the
// other's radius; height is ignored. With dx 3, dz 4 and radius 0.5 the answer is (5 - 0.5) * 1000
// = 4500. Overlapping characters answer 0 instead of a negative gap, and a target that does not
// resolve answers 1000, as a gap of one unit would.
std::int32_t lengthToChara(BattleChara& c, std::int32_t target) {
    BattleMain* battle = BattleMain::instance();
    BattleChara* other = battle != nullptr ? battle->scriptChara(target) : nullptr;
    if (other == nullptr) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleBattle, "スクリプト(GetLengthToChara) 対象キャラハンドル破棄済み");
        return 1000;
    }
    Varn::Kiva::Engine::Math::Vector from, to;
    c.getPosition(&from);
    other->getPosition(&to);
    const float dx = to.x - from.x, dz = to.z - from.z;
    const float length = std::sqrt(dx * dx + dz * dz) - other->getRadius();
    return length > 0.0f ? std::int32_t(length * 1000.0f) : 0;
}

// Counter a0 = its value + a1 when a0 is 0..7; a negative sum is refused by the counter.
std::int32_t addToCounter(std::int32_t index, std::int32_t amount) {
    if (!inRange(index, 0, kBattleCounterCount - 1)) return 0;
    // Added in 64 bits so that the sum cannot wrap. A sum above INT32_MAX leaves the counter
    // unchanged; it is not clamped.
    const std::int64_t sum = std::int64_t(battleCounter(index)) + amount;
    if (sum <= INT32_MAX) setBattleCounter(index, std::int32_t(sum));
    return 0;
}

// Call 48: the mesh-group command goes whatever the layer; the layer-weight reset only for a
// layer that names a bit of the mask (a shift past 31 is undefined).
std::int32_t setMainMeshGroup(BattleChara& c, std::int32_t layer, std::int32_t on) {
    const std::int32_t object = c.sceneObjectHandle;
    if (object < 0) return 0;
    scene::api::SetActorMainMeshGroup(object, layer, on);
    if (on != 0 && inRange(layer, 0, 31))
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleBattle,
                         "character native call 48: the actor's effect layers are not reached (mask 0x%08x)",
                         unsigned(1u << layer));
    return 0;
}

// The character's scene object, or -1 (the scene calls do nothing then).
template <class F>
std::int32_t onScene(BattleChara& c, F post) {
    // The callable runs before this returns, so the table's lambdas may capture their arguments by
    // reference. The fixed result 0 lets an entry return this call directly.
    if (c.sceneObjectHandle >= 0) post(c.sceneObjectHandle);
    return 0;
}

// The match value selects which of the character's sources go, and the table below passes 0, 3 or
// 4. The name is handed over in each case, also for 0, where all of them are meant.
void releaseSourcesOf(BattleChara& c, std::int32_t match, const NativeArgs& a) {
    if (BattleMain* battle = BattleMain::instance()) battle->releaseDamageSourcesOf(c.getHandle(), match, a.name);
}

// The map from id to entry, filled entirely by its constructor. The order there matters: all ids
// start as Pending, then the undefined and silent ones are marked, and run() finally overwrites
// the slots that have an operation. An id registered twice keeps the later function.
struct NativeTable {
    NativeEntry entries[kLastId + 1];

    // The id is not checked, so it must lie in 0..kLastId. The functions are lambdas without
    // captures that convert to NativeFn, which requires them to return exactly std::int32_t; hence
    // the "? 1 : 0" and the ", 0" after void calls in the entries.
    void run(std::int32_t id, NativeFn fn) { entries[id] = {EntryKind::Run, fn}; }

    NativeTable() {
        // An id that nobody registers below stays Pending, so it remains distinguishable from one
        // that is undefined on purpose.
        for (std::int32_t id = 0; id <= kLastId; ++id) entries[id].kind = EntryKind::Pending;
        for (std::int32_t id : {23, 27, 30, 49, 58, 59, 67, 70, 73, 110, 132}) entries[id].kind = EntryKind::Undefined;
        for (std::int32_t id : {0, 78}) entries[id].kind = EntryKind::Silent;

        run(1, [](BattleChara& c, const NativeArgs&) { return c.getHp(); });
        // Special movement: kinds 0 (none), 1 and 2; another kind leaves the control as it is.
        run(64, [](BattleChara& c, const NativeArgs& a) {
            if (a.a0 >= 0 && a.a0 <= 2) c.setExMoveKind(a.a0);
            return 0;
        });
        // The same as call 64 with kind 0.
        run(65, [](BattleChara& c, const NativeArgs&) { return c.setExMoveKind(0), 0; });
        run(90, [](BattleChara& c, const NativeArgs&) { return c.endTimeStop(), 0; });
        run(2, [](BattleChara& c, const NativeArgs&) { return c.getMaxHp(); });
        run(3, [](BattleChara& c, const NativeArgs& a) { return c.setHp(a.a0), 0; });
        run(4, [](BattleChara& c, const NativeArgs& a) { return addHpFromScript(c, a.a0); });
        run(5, [](BattleChara& c, const NativeArgs&) { return roundHundredths(c.qvt); });
        run(6, [](BattleChara& c, const NativeArgs&) { return c.getQvtMax(); });
        run(7, [](BattleChara& c, const NativeArgs& a) { return c.setQvt(h(a.a0)), 0; });
        // Scripts speak in whole points while the character stores hundredths, so values are
        // converted on the way in here and rounded back in call 5.
        run(8, [](BattleChara& c, const NativeArgs& a) {
            // Summed in 64 bits and held within 0..INT32_MAX before it is stored. With 250
            // hundredths held and an argument of -3, the sum 250 - 300 = -50 becomes 0.
            const std::int64_t sum = std::int64_t(c.qvt) + h(a.a0);
            return c.setQvt(sum > INT32_MAX ? INT32_MAX : sum < 0 ? 0 : std::int32_t(sum)), 0;
        });
        // The index is checked here, so a parameter number from a script cannot read outside the
        // table; an unknown one answers 0.
        run(9, [](BattleChara& c, const NativeArgs& a) {
            return inRange(a.a0, 0, kParamCount - 1) ? c.param.getValue(a.a0, kLayerValue) : 0;
        });
        run(13, [](BattleChara& c, const NativeArgs& a) { return c.param.checkStatusEffect(a.a0) ? 1 : 0; });
        run(24, [](BattleChara& c, const NativeArgs&) { return c.getTargetHandle(); });
        run(25, [](BattleChara& c, const NativeArgs&) { return c.getAiCount(); });
        run(26, [](BattleChara& c, const NativeArgs&) { return c.testFlag(58); });
        run(29, [](BattleChara& c, const NativeArgs&) { return field4(c, 16); });
        run(31, [](BattleChara& c, const NativeArgs&) { return std::int32_t(c.charaType); });
        run(32, [](BattleChara& c, const NativeArgs&) { return std::int32_t(c.battleState); });
        run(34, [](BattleChara& c, const NativeArgs& a) {
            if (!inRange(a.a0, 0, 7)) {
                reportDebugError(nullptr, __FILE__, __LINE__, kRoleBattle, "復活部位番号が不正です(%d)", a.a0);
                return 0;
            }
            BattleMain* battle = BattleMain::instance();
            // The battle answers -1 when nothing was revived, which becomes 0 for the script; any
            // other answer becomes 1. Part 0 is accepted here, unlike in call 36.
            return battle != nullptr && battle->reviveSectionPart(c.getHandle(), a.a0) != -1 ? 1 : 0;
        });
        run(37, [](BattleChara& c, const NativeArgs&) { return field4(c, 24); });
        // The body's handle comes before the seven part handles.
        run(35, [](BattleChara& c, const NativeArgs&) { return c.linkHandles[0]; });
        run(28, [](BattleChara& c, const NativeArgs& a) { return c.setOption(5, a.a0 != 0), 0; });
        run(51, [](BattleChara& c, const NativeArgs& a) { return c.setOption(2, a.a0 != 0), 0; });
        run(89, [](BattleChara& c, const NativeArgs&) { return c.testOption(1) ? 1 : 0; });
        run(116, [](BattleChara& c, const NativeArgs& a) { return c.setOption(1, a.a0 != 0), 0; });
        run(133, [](BattleChara& c, const NativeArgs&) { return c.setOption(11, true), 0; });
        // Slot 0 is the body, which call 35 answers, so parts are numbered from 1 and index the
        // array without an offset. A number out of range answers -1, because 0 could be mistaken
        // for a handle.
        run(36, [](BattleChara& c, const NativeArgs& a) {
            if (!inRange(a.a0, 1, 7)) {
                reportDebugError(nullptr, __FILE__, __LINE__, kRoleBattle, "部位ＩＤが範囲外です(%d)", a.a0);
                return -1;
            }
            return c.linkHandles[a.a0];
        });
        run(38, [](BattleChara& c, const NativeArgs&) { return c.setSceneHold(false), 0; });
        run(39, [](BattleChara& c, const NativeArgs&) { return c.setSceneHold(true), 0; });
        run(45, [](BattleChara& c, const NativeArgs&) { return c.getActionTarget(); });
        run(46, [](BattleChara& c, const NativeArgs& a) { return c.setMinHp(a.a0), 0; });
        run(54, [](BattleChara& c, const NativeArgs& a) { return c.ai.setScriptBit(a.a0, a.a1 != 0), 0; });
        run(55, [](BattleChara& c, const NativeArgs& a) { return c.ai.testScriptBit(a.a0) ? 1 : 0; });
        run(56, [](BattleChara& c, const NativeArgs& a) { return c.ai.setScriptByte(a.a0, a.a1), 0; });
        run(57, [](BattleChara& c, const NativeArgs& a) { return c.ai.scriptByte(a.a0); });
        run(60, [](BattleChara&, const NativeArgs& a) { return setBattleCounter(0, a.a0), 0; });
        run(61, [](BattleChara&, const NativeArgs&) { return battleCounter(0); });
        run(68, [](BattleChara& c, const NativeArgs& a) { return lengthToChara(c, a.a0); });
        run(77, [](BattleChara& c, const NativeArgs& a) { return forceAbilityAt(c, a); });
        run(71, [](BattleChara& c, const NativeArgs&) { return c.getLetterIndex(); });
        // Ids 1..206 are taken as given and anything else becomes 133, so 207 is stored as 133.
        // Call 115 uses the same range but falls back to 0.
        run(79, [](BattleChara& c, const NativeArgs& a) { return c.numberedId = inRange(a.a0, 1, 206) ? a.a0 : 133, 0; });
        run(80, [](BattleChara& c, const NativeArgs& a) {
            // Eight words per character for the scripts' own use. A write outside 0..7 is dropped,
            // and call 81 reads such an index as 0.
            if (inRange(a.a0, 0, 7)) c.scriptWork[a.a0] = a.a1;
            return 0;
        });
        run(81, [](BattleChara& c, const NativeArgs& a) { return inRange(a.a0, 0, 7) ? c.scriptWork[a.a0] : 0; });
        // The character's damage sources and their queued creations: all (82), by label (83),
        // by the row's second name (84).
        run(82, [](BattleChara& c, const NativeArgs& a) { return releaseSourcesOf(c, 0, a), 0; });
        run(83, [](BattleChara& c, const NativeArgs& a) { return releaseSourcesOf(c, 3, a), 0; });
        run(84, [](BattleChara& c, const NativeArgs& a) { return releaseSourcesOf(c, 4, a), 0; });
        run(91, [](BattleChara& c, const NativeArgs&) { return field4(c, 8); });
        run(92, [](BattleChara& c, const NativeArgs& a) {
            BattleMain* battle = BattleMain::instance();
            // The group is changed only when it is valid and differs from the current one, so
            // repeating the call with the same group does not reach changeGroup.
            if (battle != nullptr && inRange(a.a0, 0, 7) && a.a0 != c.getGroup()) battle->changeGroup(c.getHandle(), a.a0);
            return 0;
        });
        // The AI timers 0..4; another number does nothing.
        run(102, [](BattleChara& c, const NativeArgs& a) {
            if (!inRange(a.a0, 0, BattleAi::kScriptTimerCount - 1)) return 0;
            // Restarts the timer: the value is cleared before it is set running, so it counts from
            // 0.
            c.ai.scriptTimers[a.a0] = 0;
            return c.ai.setScriptTimerRunning(a.a0, true), 0;
        });
        // Clears the timer and leaves it stopped. Call 104 stops it with its value kept, and 105
        // lets it run on from that value.
        run(103, [](BattleChara& c, const NativeArgs& a) {
            if (!inRange(a.a0, 0, BattleAi::kScriptTimerCount - 1)) return 0;
            c.ai.scriptTimers[a.a0] = 0;
            return c.ai.setScriptTimerRunning(a.a0, false), 0;
        });
        run(104, [](BattleChara& c, const NativeArgs& a) {
            if (inRange(a.a0, 0, BattleAi::kScriptTimerCount - 1)) c.ai.setScriptTimerRunning(a.a0, false);
            return 0;
        });
        run(105, [](BattleChara& c, const NativeArgs& a) {
            if (inRange(a.a0, 0, BattleAi::kScriptTimerCount - 1)) c.ai.setScriptTimerRunning(a.a0, true);
            return 0;
        });
        run(106, [](BattleChara& c, const NativeArgs& a) {
            // Scripts give seconds and the timer holds milliseconds, saturated by the conversion.
            // Whether the timer runs is left as it is.
            if (inRange(a.a0, 0, BattleAi::kScriptTimerCount - 1)) c.ai.scriptTimers[a.a0] = k(a.a1);
            return 0;
        });
        // Back to whole seconds, rounded down: 2999 ms answer 2.
        run(107, [](BattleChara& c, const NativeArgs& a) {
            return inRange(a.a0, 0, BattleAi::kScriptTimerCount - 1) ? c.ai.scriptTimers[a.a0] / 1000 : 0;
        });
        run(108, [](BattleChara&, const NativeArgs& a) { return setBattleCounter(a.a0, a.a1), 0; });
        run(109, [](BattleChara&, const NativeArgs& a) { return battleCounter(a.a0); });
        run(111, [](BattleChara&, const NativeArgs& a) { return addToCounter(a.a0, a.a1); });
        run(115, [](BattleChara& c, const NativeArgs& a) { return c.overrideId = inRange(a.a0, 1, 206) ? a.a0 : 0, 0; });
        run(33, [](BattleChara& c, const NativeArgs& a) {
            return onScene(c, [&](std::int32_t o) { scene::api::SetActorFlag31(o, a.a0); });
        });
        run(44, [](BattleChara& c, const NativeArgs&) {
            return onScene(c, [](std::int32_t o) { scene::api::ClearObjectConstraint(o, 1); });
        });
        // Does the same as call 44.
        run(63, [](BattleChara& c, const NativeArgs&) {
            return onScene(c, [](std::int32_t o) { scene::api::ClearObjectConstraint(o, 1); });
        });
        run(48, [](BattleChara& c, const NativeArgs& a) { return setMainMeshGroup(c, a.a0, a.a1); });
        run(50, [](BattleChara& c, const NativeArgs& a) {
            return onScene(c, [&](std::int32_t o) { scene::api::SetActorMainPartBit(o, a.a0, a.a1); });
        });
        // The script's number is raised by one for the scene, so 0 arrives as 1. Call 124 shifts
        // its first argument in the same way.
        run(52, [](BattleChara& c, const NativeArgs& a) {
            return onScene(c, [&](std::int32_t o) { scene::api::PostCommand18(o, a.a0 + 1, a.a1); });
        });
        run(69, [](BattleChara& c, const NativeArgs& a) {
            return onScene(c, [&](std::int32_t o) { scene::api::SetActorParam(o, 8, a.a0 != 0 ? 1 : 0); });
        });
        run(95, [](BattleChara& c, const NativeArgs& a) {
            return onScene(c, [&](std::int32_t o) { scene::api::PostCommand139(o, a.a0); });
        });
        run(121, [](BattleChara& c, const NativeArgs& a) {
            return onScene(c, [&](std::int32_t o) { scene::api::SetActorModelFlag(o, a.a0 != 0); });
        });
        run(124, [](BattleChara& c, const NativeArgs& a) {
            return onScene(c, [&](std::int32_t o) { scene::api::SetActorPartMeshGroup(o, a.a0 + 1, a.a1, a.a2); });
        });
        run(14, [](BattleChara& c, const NativeArgs& a) {
            return inRange(a.a0, 0, kStatusKindCount - 1) ? c.getStatusRemainingTime(a.a0) : 0;
        });
        run(130, [](BattleChara& c, const NativeArgs&) { return c.giveDefeatRewards(), 0; });
        // Takes the character out of the battle. The invulnerable flag goes on before the request,
        // so it already holds while the leave is pending. A nonzero a1 also pauses the scene
        // object, if there is one. The first argument is raised to at least 1, so 0 and negative
        // values are passed on as 1.
        run(42, [](BattleChara& c, const NativeArgs& a) {
            c.setFlag(BattleChara::kInvulnerableFlag);
            if (a.a1 != 0 && c.sceneObjectHandle >= 0) scene::api::PauseObject(c.sceneObjectHandle, 0);
            if (BattleMain* battle = BattleMain::instance())
                battle->requestCharaLeave(c.getHandle(), a.a0 < 1 ? 1 : a.a0, a.a1 != 0, a.a2 != 0);
            return 0;
        });
        run(53, [](BattleChara& c, const NativeArgs& a) {
            return onScene(c, [&](std::int32_t o) {
                if (a.a0 != 0) scene::api::PauseObject(o, 0);
                else scene::api::ResumeObject(o, 0);
            });
        });
        // The three arguments are thousandths of a unit, so 1500 becomes 1.5; w is 1. The work is
        // queued as command 78 with the character's handle, so it has not happened yet when the
        // script gets its 0.
        run(98, [](BattleChara& c, const NativeArgs& a) {
            const auto m = [](std::int32_t x) { return float(x) * 0.001f; };
            QueueBattleCommand(78, BattleCommandValue::integer(c.getHandle()),
                               BattleCommandValue::vector(m(a.a0), m(a.a1), m(a.a2), 1.0f));
            return 0;
        });
        // Bind effects: a0 is the effect's argument; a1 the user value on creation, the part on removal.
        run(86, [](BattleChara& c, const NativeArgs& a) { return c.createBindEffect(a.name, a.a0, a.a1), 0; });
        run(87, [](BattleChara& c, const NativeArgs& a) { return c.removeBindEffect(a.name, a.a0, a.a1), 0; });
        run(125, [](BattleChara& c, const NativeArgs&) { return c.testFlag(17); });
        run(126, [](BattleChara& c, const NativeArgs&) { return c.minHp; });
    }
};

const NativeTable& nativeTable() {
    // Built on first use, which the language makes safe between threads, and constant from then
    // on. One table serves all characters, because the entries receive the character as an
    // argument and keep no state.
    static const NativeTable table;
    return table;
}

}  // namespace

// Looks the id up, lets entryRuns decide whether the entry may run, and calls its function with
// this character. The entry is copied, so an id outside the table can use a default one without
// indexing the array.
std::int32_t BattleChara::nativeCall(std::int32_t id, std::int32_t a0, std::int32_t a1, std::int32_t a2,
                                     std::int32_t a3, const FixedName& name) {
    const NativeEntry entry = id >= 0 && id <= kLastId ? nativeTable().entries[id] : NativeEntry{};
    // This test must stay ahead of the call below, because only entries of kind Run have a
    // function; the others hold null.
    if (!nativecall::entryRuns(entry.kind, id, "character", __FILE__, __LINE__)) return 0;
    // The argument bundle is a temporary that ends with this call, so an entry must not keep a
    // pointer or reference to it.
    return entry.run(*this, NativeArgs{a0, a1, a2, a3, name});
}

}  // namespace vireo::battle
