// The battle side of a character's action clips: each event type sets or clears a flag the
// frame update reads, or asks the battle for a reinforcement, a part's revival, a timed event
// or a model scale.
#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/main/BattleCommand.h>
#include <app/common/battle/main/BattleTime.h>
#include <util/lib_sys/DebugLog.h>

namespace vireo::battle {

namespace {
constexpr std::uint32_t kRolePlanner = 19;
constexpr std::int32_t kClipFramesPerSecond = 30;

// For these kinds the clip's b, c and d are hundredths handed on as three floats; for the others
// the values stay at zero.
bool reinforcementTakesValues(std::int32_t kind) {
    return (kind >= 5 && kind <= 7) || (kind >= 9 && kind <= 15) || kind == 18;
}
}  // namespace

// Events that carry an owner are ignored, and an unlisted type does nothing. The result is 0 on
// every path, so a caller can't tell an ignored event from a handled one.
std::int32_t BattleChara::onClipEvent(const void* owner, std::int32_t type, const BattleClipData& clip) {
    if (owner != nullptr) return 0;
    switch (type) {
    case 0:
        // Narrowed to 16 bits. getKeepValue reads it only while flag 168 is set, so type 11 ends
        // its effect by clearing the flag and leaves the number in place.
        clipValue = std::int16_t(clip.a);
        setFlag(168);
        break;
    case 1: setFlag(172); break;
    case 4:
        callScriptEvent11(clip.a, clip.b, clip.c, clip.d);
        if (BattleMain* battle = BattleMain::instance())
            battle->postCharacterEvent(handle(), clip.a, clip.b, clip.c, clip.d);
        break;
    case 7: setFlag(169); break;
    case 8: setFlag(170); break;
    case 9:
        reportDebugError(nullptr, __FILE__, __LINE__, kRolePlanner, "フォーメーショントリガーは廃止です");
        break;
    case 10: clearFlag(172); break;
    case 11: clearFlag(168); break;
    case 12: clearFlag(169); break;
    case 13: clearFlag(170); break;
    case 14: setFlag(171); break;
    case 15: clearFlag(171); break;
    case 16: changeSpec(clip.name, 0, clip.a == 0 ? 1 : 0); break;
    case 17: setFlag(173); break;
    case 18: clearFlag(173); break;
    case 19: {
        const std::int32_t kind = clip.a;
        if (kind > 18) {
            reportDebugError(nullptr, __FILE__, __LINE__, kRolePlanner, "増援クリップのタイプNoが不正です");
            break;
        }
        // b can serve twice: with kind 5 and b = 150, entry falls back to 0 while values[0]
        // becomes 1.5.
        const std::int32_t entry = clip.b == 0 || clip.b == 1 ? clip.b : 0;
        float values[3] = {0.0f, 0.0f, 0.0f};
        if (reinforcementTakesValues(kind)) {
            values[0] = float(clip.b) / 100.0f;
            values[1] = float(clip.c) / 100.0f;
            values[2] = float(clip.d) / 100.0f;
        }
        if (BattleMain* battle = BattleMain::instance())
            battle->requestClipReinforcement(handle(), clip.name, kind, entry, values);
        break;
    }
    case 20: {
        const float target = float(clip.a) / 100.0f;
        // b counts frames. Multiplying before dividing keeps part-seconds: 10 frames give 333 ms,
        // where dividing first would give 0.
        const std::int32_t ms = clip.b * 1000 / kClipFramesPerSecond;
        startScaleTween(target, ms > 0 ? ms : 0, 0);
        break;
    }
    case 21:
        if (clip.a < 1 || clip.a > 7) {
            reportDebugError(nullptr, __FILE__, __LINE__, kRolePlanner, "復活部位番号が不正です(%d)", int(clip.a));
        } else if (BattleMain* battle = BattleMain::instance()) {
            BattleCommandOperands ops;
            // The command names the body and the part number, not the part's own handle.
            ops.op[0] = BattleCommandValue::integer(handle());
            ops.op[1] = BattleCommandValue::integer(clip.a);
            battle->postTimedCommand(17, 0, ops, false);
        }
        break;
    case 23: setFlag(90); break;
    case 28: autoTarget(true); break;
    // While the shared overkill window is open (flag 113) the clip closes it.
    case 37:
        // Closing reaches actionTarget first and then this character. Either one can die inside
        // this call if its nesting count drops to zero while its flags 83 and 84 are set.
        if (testFlag(113) != 0) setSharedOverkillWindow(false, actionTarget);
        break;
    case 32: setFlag(175); break;
    case 33: clearFlag(175); break;
    case 38:
        if (BattleMain* battle = BattleMain::instance()) {
            BattleCommandOperands ops;
            ops.op[0] = BattleCommandValue::integer(handle());
            // a is a delay in frames, so 45 becomes 1500 ms.
            battle->postTimedCommand(72, clip.a * 1000 / kClipFramesPerSecond, ops, false);
        }
        break;
    case 39: chainStamp = battleTimeNow(); break;
    default: break;
    }
    return 0;
}

}  // namespace vireo::battle
