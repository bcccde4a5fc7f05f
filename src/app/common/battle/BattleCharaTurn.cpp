// Turning, the linked character and placement for abilities: here the stop of a character's
// move and the end of a knock-down.
#include <app/common/battle/BattleChara.h>
#include <app/common/battle/BattleServices.h>
#include <app/common/scene/SceneApi.h>

namespace vireo::battle {

namespace {
constexpr const char* kCall = "BattleChara::finishLanding";
}

void BattleChara::stopMoveAndHold() {
    if (sceneObjectHandle == -1) return;
    scene::api::StopObjectMove(sceneObjectHandle);
    if (isDead())
        scene::api::SetActorMode(sceneObjectHandle, 1, 1);
    else
        movementHeld = true;
}

void BattleChara::finishLanding() {
    const bool slamRow = getBattleState() == 24 && specHandle.isBound() && specHandle.getFlagRsv3();
    if (sceneObjectHandle != -1 && battleServices().actorActionCode(sceneObjectHandle) != 0 && !isDead() &&
        !slamRow)
        ++slamSourceRequests;  // the slam damage source comes with the runtime damage sources
    const std::int32_t launcher = reactionSource != -1 ? reactionSource : overkillAttacker;
    const BattleChara* c = launcher == -1 ? nullptr : BattleMain::getBattleChara(launcher);
    if (c != nullptr && c->testFlag(23) != 0) {
        if (BattleMain* battle = BattleMain::instance()) battle->cameraEvent(17, launcher);
    }
    if (sceneObjectHandle != -1) {
        scene::api::PostCommand(sceneObjectHandle, 43, kCall, 1, 1);
        scene::api::PostCommand(sceneObjectHandle, 44, kCall, 0);
    }
    setReactionSource(-1);
}

}  // namespace vireo::battle
