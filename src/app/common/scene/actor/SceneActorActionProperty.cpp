// The scene actor's prop clips: the categories the actor handles itself, the ones for its
// move control and the rest for its action controller; and holding the actor for frames.
#include <Kiva/Engine/Fw/SceneObject/Actor.h>
#include <Kiva/Engine/Fw/SceneObject/Controllers/MotionController.h>
#include <Kiva/Engine/Fw/SceneObject/ModelObject.h>
#include <app/common/scene/action/SceneActorActionPlayer.h>
#include <app/common/scene/actor/SceneActorFsm.h>
#include <app/common/scene/api/SceneApi.h>
#include <app/common/scene/object/SceneObjects.h>
#include <util/lib_sys/DebugLog.h>

#include <cstring>

namespace vireo::scene {

namespace {
// Sorts a prop clip by its category number in onActionProperty. Some categories change the actor's
// own flags, speed factor, ground offset or spec, some switch settings on the main part or its
// engine actor, and 14, 15 and the unlisted ones go to the action controller. Only the
// controller's result is ever passed back; the other paths return 0. Many cases first require the
// battle flag that isBattleActor reads, and the helpers above the switch do nothing without a main
// part.
constexpr std::uint32_t bit(int n) {
    return 1u << n;
}
}  // namespace

bool SceneActor::isBattleActor() const {
    return (objectFlagWord1 & bit(30)) != 0;
}

void SceneActor::setProxyActive(bool active) {
    SceneActorActionPlayer* main = actionController ? actionController->mainPart : nullptr;
    if (!main) return;
    // What the proxy body is handed: no part has a character proxy yet, so only collision
    // mode A and the dirty mark change.
    main->setCollisionModeA(active);
}

void SceneActor::onActiveChanged(bool active) {
    setProxyActive(active);
}

void SceneActor::setCollisionModeB(bool on) {
    if (SceneActorActionPlayer* main = actionController ? actionController->mainPart : nullptr)
        main->setCollisionModeB(on);
}

// The controller may be null, so the cases that use it test it themselves; a clip that needs a
// missing controller is dropped with 0.
std::int32_t SceneActor::onActionProperty(std::int32_t partIndex, std::int32_t category,
                                          const ActionPropOperands& clip) {
    SceneActorActionController* c = actionController;
    const bool battle = isBattleActor();
    switch (category) {
        case 0:
        case 1:
        case 2:
        case 4:
        case 23:
        case 24:
        case 25:
        case 26:
        case 27:
        case 28:
        case 49:
        case 50: {
            // Clips for other parts, actors without the battle flag and actors without a move
            // control leave here without a message.
            if (partIndex != 0 || !battle || moveControlHandle() == -1) return 0;
            // The move control's own handling of prop clips comes with the move controls.
            static bool said = false;
            // The flag is static and so shared between actors: the message names only the first
            // category that got here.
            if (!said) {
                said = true;
                debugPrintf("[SceneActor] prop clip category %d: the move control takes no prop clips yet\n",
                            category);
            }
            return 0;
        }
        case 5:
            // getGroundOffset answers with the override while bit 1 of objectFlagWord2 is set,
            // otherwise with the plain offset. Category 30 drops the override under the same two
            // conditions.
            if (partIndex == 0 && battle) setGroundOffsetOverride(static_cast<float>(clip.number));
            return 0;
        case 30:
            if (partIndex == 0 && battle) clearGroundOffsetOverride();
            return 0;
        case 14:
        case 15: {
            // The result is kept while the parts' active state is set again after the handler,
            // from whether activationMask is zero.
            const std::int32_t result = c ? c->handleActionProperty(partIndex, category, clip, battle) : 0;
            if (c) c->setPartsActive(activationMask == 0);
            return result;
        }
        case 40:
            requestFlags &= ~bit(27);
            return 0;
        // The clip's number is a fade length in frames at 30 a second. With 15, setSpeedFactor
        // gets 0.5 seconds, so a factor of 1.0 falls at a rate of -2.0; with 0 the factor drops to
        // zero at once.
        case 44:
            // Condition 1 of the state machine.
            if (battle && fsmContext && (fsmContext->conditionWord & bit(1)) != 0)
                setSpeedFactor(0.0f, static_cast<float>(clip.number) / 30.0f);
            return 0;
        case 46:
            // The battle characters' shared flag 78 (kept by the battle characters) is never set
            // here, so m399 is treated like any other spec.
            if (battle && c && c->mainPart) c->mainPart->setProxySwitch6(true);
            return 0;
        case 47:
            if (battle && c && c->mainPart) c->mainPart->setProxySwitch6(false);
            return 0;
        case 48:
            // Without force, a clip that names the spec already bound changes nothing.
            if (battle && !clip.name.isEmpty()) rebindCharaSpec(clip.name, false);
            return 0;
        case 53: {
            // The name must match exactly. 0 stands for no match, and then no command is posted.
            const char* text = clip.name.c_str();
            const std::int32_t value = std::strcmp(text, "cinema") == 0   ? 6
                                       : std::strcmp(text, "field") == 0  ? 1
                                       : std::strcmp(text, "battle") == 0 ? 3
                                                                          : 0;
            if (value != 0) api::PostCommand133(handle(), value);
            return 0;
        }
        case 55:
            reportDebugError(nullptr, "SceneActor", __LINE__, 19,
                             "MOTION_PACK_PRIORITYプロパティは削除ヨ定です");
            return 0;
        case 56:
            setCollisionModeB(true);
            stateFlags &= ~(bit(15) | bit(28));
            objectFlagWord1 |= bit(10) | bit(7);
            onActiveChanged(true);
            return 0;
        case 57:
            setCollisionModeB(false);
            stateFlags |= bit(15) | bit(28);
            objectFlagWord1 &= ~bit(10);
            // Number 1 is a partial undo of category 56: mode B and bit 10 go off, but bit 7 and
            // collision mode A stay as they were.
            if (clip.number != 1) {
                objectFlagWord1 &= ~bit(7);
                onActiveChanged(false);
            }
            return 0;
        case 58: {
            if (!battle || !c || !c->mainPart) return 0;
            auto* engine = c->mainPart->getEngineActor();
            auto* model = engine ? engine->GetModelObject() : nullptr;
            auto* motion = model ? model->GetMotionController() : nullptr;
            if (motion) motion->SetRootMotionForce(true);
            return 0;
        }
        // Listed so that they end here instead of reaching the controller through the default
        // case.
        case 51:
        case 52:
            return 0;
        default:
            return c ? c->handleActionProperty(partIndex, category, clip, battle) : 0;
    }
}

void SceneActor::holdForFrames(std::int32_t frames) {
    // A negative count means six frames. Multiplying before dividing keeps short holds: 6 frames
    // give 200 and 1 gives 33, while dividing first would turn counts below 30 into 0.
    if (frames < 0) frames = 6;
    setTimedId(frames * 1000 / 30);
}

}  // namespace vireo::scene
