/*
 * Hands out and stores special-movement controls; the factory returns null for every kind, and a
 * slot records its new kind even when the control it receives is null.
 */
#include <app/common/battle/chara/BattleCharaExMoveControl.h>

#include <Kiva/Engine/Memory/SaidOnce.h>
#include <util/lib_sys/DebugLog.h>

namespace vireo::battle {

namespace {
::Varn::Kiva::Engine::SaidOnce gSaidNoControl;
}  // namespace

std::unique_ptr<BattleCharaExMoveControl> makeExMoveControl(std::int32_t kind) {
    if (kind == 1 || kind == 2) {
        if (gSaidNoControl.First())
            debugPrintf("[battle] no special-movement control of kind %d yet: the character holds its facing\n",
                        int(kind));
    }
    return nullptr;
}

void BattleCharaExMoveSlot::setKind(std::int32_t newKind, std::unique_ptr<BattleCharaExMoveControl> newControl) {
    // For an unchanged kind the passed control is destroyed when the call returns.
    if (newKind == kind) return;
    control = std::move(newControl);
    kind = newKind;
}

}  // namespace vireo::battle
