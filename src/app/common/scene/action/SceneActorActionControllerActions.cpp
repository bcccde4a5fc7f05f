// The action controller's actions: the main entry playAction, stops and part plays, the
// motion names a request is turned into, and the parts' per-frame step.
#include <Kiva/Engine/Common/ISceneObject/IScheduleController.h>
#include <app/common/scene/actor/SceneActorDatabase.h>
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/action/SceneActorActionControllerLocal.h>
#include <app/common/scene/action/SceneActorActionPlayer.h>
#include <app/common/scene/object/SceneObjects.h>
#include <util/lib_gf/FormatString.h>

#include <cstring>

namespace vireo::scene {

using namespace action_controller;

namespace {

// Flag positions count from 0, so bit(7) is 0x80. n must stay within 0 to 31, since a wider shift
// of a 32-bit value is undefined.
constexpr std::uint32_t bit(int n) {
    return 1u << n;
}

// Formed in a 32-byte buffer, then cut to the 15 characters a name holds.
FixedName formatName(const char* format, const char* a, const char* b) {
    char text[32];
    formatString(text, sizeof text, format, a, b);
    return FixedName::fromText(
        text, std::strlen(text) > FixedName::kMaxLength ? FixedName::kMaxLength : std::strlen(text));
}

// movementMode 1 gives "idle1"; any other mode, or no owner, gives "z_idle1". playAction hands
// this name straight to a part, so resolveMotionName does not put a prefix on it.
FixedName idleName(const SceneActor* owner) {
    return FixedName::fromText(owner && owner->movementMode == 1 ? "idle1" : "z_idle1");
}

ActionRequest loopRequest() {
    ActionRequest r;
    r.flags = bit(7);
    return r;
}

}  // namespace

// Plays a motion on the linked part and the main part, and on the other active parts when bit 11
// is set. Bits 13, 14 and 21 choose the layered route through requestAction; everything else takes
// the cut-in route, which also replaces the waiting task. A live rider on the owner refuses the
// request before anything is touched, so the completion record is then neither stored nor released
// here.
std::int32_t SceneActorActionController::playAction(const FixedName& requested, std::int32_t cutInId,
                                                    const ActionRequest& request, void* completion) {
    // A rider that is gone (deleted without getting off) no longer holds the carrier back.
    if (owner && owner->liveRider()) return 0;
    // Resolved on a copy, because resolveMotionName rewrites its argument in place.
    FixedName name = requested;
    resolveMotionName(name);
    std::int32_t result = 0;
    if (request.flags & (bit(13) | bit(14) | bit(21))) {
        // Layered plays keep no wait record: a caller's record is given back at once rather
        // than left waiting for an end nobody reports.
        if (completion && completion != waitingTask && actionPlayerServices().releaseCompletion)
            actionPlayerServices().releaseCompletion(completion);
        // The linked part gets the same resolved name here; convertNameForLinkedPart is applied on
        // the cut-in route alone.
        if (linkedPart) linkedPart->requestAction(name, request, nullptr);
        result = mainPart && mainPart->requestAction(name, request, nullptr) ? 1 : 0;
    } else {
        // The older task is released before its pointer is overwritten, or nothing would hold it
        // any more. When the caller passes the same record again it is kept, as it must still be
        // valid for the new action.
        if (waitingTask && waitingTask != completion) releaseWaitingTask();
        waitingTask = completion;
        if (linkedPart) {
            // Converted on a separate copy so that the main part below still plays the unconverted
            // name.
            FixedName linked = name;
            convertNameForLinkedPart(linked);
            linkedPart->requestActionAtCutIn(linked, cutInId, request, completion);
        }
        result = mainPart && mainPart->requestActionAtCutIn(name, cutInId, request, completion) ? 1 : 0;
        // A started action drops the element overrides of the one before, except those marked to
        // keep. A refused request leaves them all in place, since the old action's setup still
        // applies.
        if (result && overrideCount > 0) rebuildElementOverrides(false);
    }
    if (result == 0 && !(request.flags & (bit(11) | bit(14)))) return 0;
    // Bit 11 is what spreads the request to the other parts. With it set they are asked even when
    // the main part refused.
    if (!(request.flags & bit(11))) return result;
    // Starts at entry 1, as the main part has had its request above.
    for (std::int32_t i = 1; i < activeCount_; ++i) {
        SceneActorActionPlayer* part = activeParts_[i];
        if (request.flags & bit(13)) {
            part->requestAction(name, request, nullptr);
        } else if (request.flags & bit(14)) {
            result = part->requestAction(name, request, nullptr) ? 1 : 0;
        } else if (!part->requestActionAtCutIn(name, cutInId, request, nullptr) && !part->hasPlainAction()) {
            // A part that cannot play the name and has no plain action running is given the
            // looping idle, so it is not left without a motion. A part that still has a plain
            // action keeps it.
            part->requestActionAtCutIn(idleName(owner), cutInId, loopRequest(), nullptr);
        }
    }
    return result;
}

// Sets a code that is not tied to an action: with codeWithAction_ off, the end of a running action
// does not clear it. Negative input is stored as 0, so -5 gives 0 and 3 gives 3.
void SceneActorActionController::setStateCode(std::int32_t state) {
    codeWithAction_ = false;
    actionCode = state < 0 ? 0 : state;
}

std::int32_t SceneActorActionController::playCodedAction(const FixedName& name, std::int32_t code,
                                                         const ActionRequest& request, std::int32_t cutIn) {
    // The code is taken first: the action it replaces reports its end while the new one
    // starts, and that end must not clear the new code.
    codeWithAction_ = false;
    // Stored as given, without the clamp to 0 that setStateCode applies.
    actionCode = code;
    const std::int32_t result = playAction(name, cutIn, request, nullptr);
    const ActionSlot* slot = mainPart ? mainPart->currentSlot() : nullptr;
    // An action that did not start leaves nothing to wait for.
    if (result == 0 || !slot || (slot->flags & ActionSlot::kEnded) != 0) {
        // The result is still passed on, so a caller can get 1 with actionCode at 0 when the
        // action started but had already ended.
        actionCode = 0;
        return result;
    }
    // Set last, once the slot is known to be running; from here on the code belongs to the action
    // and goes with its end.
    codeWithAction_ = true;
    return result;
}

// Resolves the name exactly as playAction does, so the answer is about the motion that would
// really be played. The main part alone is asked; without one the answer is false.
bool SceneActorActionController::hasMotion(const FixedName& requested, bool modelSpecific) {
    FixedName name = requested;
    resolveMotionName(name);
    return mainPart && mainPart->isActionAvailable(name, modelSpecific);
}

void SceneActorActionController::stopAllActions() {
    if (linkedPart) linkedPart->stopCurrentAction();
    for (std::int32_t i = 0; i < activeCount_; ++i) activeParts_[i]->stopCurrentAction();
    // Comes after the stops, so that whatever task is still waiting once the parts have stopped is
    // given back.
    releaseWaitingTask();
}

// An index above 0 stops that one part. Zero or a negative index stands for parts 1 to 29, so the
// main part is not stopped from here.
void SceneActorActionController::stopPartAction(std::int32_t index) {
    if (index > 0) {
        if (SceneActorActionPlayer* part = getPart(index)) part->stopCurrentAction();
        return;
    }
    for (std::int32_t i = 1; i < kParts; ++i)
        if (partsByIndex_[i]) partsByIndex_[i]->stopCurrentAction();
}

// Chooses its parts like stopPartAction. The name is compared as given, without resolveMotionName,
// so pass the name the part was really asked to play.
void SceneActorActionController::stopPartActionByName(std::int32_t index, const FixedName& name) {
    if (index > 0) {
        if (SceneActorActionPlayer* part = getPart(index)) part->stopAction(name, 0, false);
        return;
    }
    for (std::int32_t i = 1; i < kParts; ++i)
        if (partsByIndex_[i]) partsByIndex_[i]->stopAction(name, 0, false);
}

// Plays on one part for an index above 0, or on parts 1 to 29 for zero and below, and does not ask
// the main part. The name is not resolved, there is no cut-in (-1) and no completion. For the
// group the result is 1 as soon as one part accepted.
std::int32_t SceneActorActionController::playPartAction(std::int32_t index, const FixedName& name,
                                                        const ActionRequest& request) {
    if (index > 0) {
        SceneActorActionPlayer* part = getPart(index);
        return part && part->requestActionAtCutIn(name, -1, request, nullptr) ? 1 : 0;
    }
    std::int32_t result = 0;
    for (std::int32_t i = 1; i < kParts; ++i)
        if (partsByIndex_[i])
            result |= partsByIndex_[i]->requestActionAtCutIn(name, -1, request, nullptr) ? 1 : 0;
    return result;
}

// Swaps a short prefix for another or adds one. An underscore at position 0 to 2 ends the old
// prefix: with "d", "z_idle1" and "c2_idle1" both become "d_idle1". With no underscore or a later
// one the whole name is kept: "idle1" gives "d_idle1" and "run_fast" gives "d_run_fast".
// formatName's length limit applies to the result.
FixedName SceneActorActionController::composeMotionName(const FixedName& name, const char* prefix) {
    const char* text = name.c_str();
    const char* underscore = std::strchr(text, '_');
    if (underscore && underscore - text <= 2) return formatName("%s%s", prefix, underscore);
    return formatName("%s_%s", prefix, text);
}

// Turns a requested name into the variant for the owner's riding state or prefix, writing it back
// through the reference. The return value is 0 on each path and tells nothing. Without an owner
// the name stays as it is.
std::int32_t SceneActorActionController::resolveMotionName(FixedName& name) {
    if (!owner) return 0;
    const Scene* scene = Scene::getInstance();
    const bool isPlayer = scene && scene->findObject(-2) == owner;
    // The field's player controller state is only asked once the field says it rides.
    const auto riddenBy = sceneActorFieldHooks().playerRiding;
    const bool ridingPlayer = isPlayer && riddenBy && riddenBy();
    const bool riding = owner->ridingTarget != -1 || ridingPlayer;
    const char* prefix = owner->motionPrefix;
    if (!riding) {
        // The flag takes precedence over motionPrefix. Each variant is used only if the main part
        // has it, so a missing "d_idle1" leaves "z_idle1" to be played.
        if (owner->motionPrefixFlag) {
            const FixedName candidate = composeMotionName(name, "d");
            if (mainPart && mainPart->isActionAvailable(candidate, false)) name = candidate;
        } else if (name.c_str()[0] == 'z' && prefix[0] != '\0') {
            // Limited to names starting with z: prefix "ab" turns "z_idle1" into "ab_idle1", while
            // "idle1" is left alone.
            const FixedName candidate = composeMotionName(name, prefix);
            if (mainPart && mainPart->isActionAvailable(candidate, false)) name = candidate;
        }
        return 0;
    }
    // 'c' is for a player whose riding is known from the field hook alone. Once ridingTarget is
    // set, carryMode decides, for the player too.
    const char mode = owner->ridingTarget == -1 && ridingPlayer ? 'c' : static_cast<char>(owner->carryMode);
    const char one[2] = {mode, '\0'};
    if (prefix[0] != '\0') {
        if (prefix[1] == '\0') {
            // The prefix comes from the spec's data: a one-character prefix has no second
            // character to pair with the mode, so only the one-character form is used.
            reportDebugError(nullptr, kReportFile, __LINE__, kRolePlanner,
                             "motion prefix <%s> of <%s> has one character: riding names use <%s>", prefix,
                             owner->name().c_str(), one);
        } else {
            // Mode 'c' with prefix "m2" gives "c2", so "z_idle1" is tried as "c2_idle1" before the
            // one-character form.
            const char two[3] = {mode, prefix[1], '\0'};
            const FixedName candidate = composeMotionName(name, two);
            if (mainPart && mainPart->isActionAvailable(candidate, false)) {
                name = candidate;
                return 0;
            }
        }
    }
    // The last resort is taken without asking whether it exists, unlike the variants above:
    // "z_idle1" becomes "c_idle1" even if the main part lacks it.
    name = composeMotionName(name, one);
    return 0;
}

// Works in two steps: the digit of a riding prefix is dropped, then, in the first game cycle, a
// "d_" variant is preferred if the linked part has it.
void SceneActorActionController::convertNameForLinkedPart(FixedName& name) {
    if (!owner) return;
    const char* text = name.c_str();
    const std::size_t length = std::strlen(text);
    // "c2_idle1" becomes "c_idle1". The length test makes sure something follows the underscore.
    if (length > 3 && text[0] == 'c' && text[1] >= '0' && text[1] <= '9' && text[2] == '_')
        name = formatName("c_%s%s", text + 3, "");
    const auto cycle = sceneActorFieldHooks().gameCycle;
    // Without the hook the cycle counts as 1, so the "d_" variant is still tried. From cycle 2 on
    // the name stays as the first step left it.
    if ((cycle ? cycle() : 1) >= 2) return;
    // Read again because the step above may have replaced the name. Both "c_idle1" and "idle1"
    // lead to "d_idle1".
    text = name.c_str();
    const bool shortPrefix = std::strlen(text) > 2 && text[1] == '_';
    const FixedName candidate = formatName("d_%s%s", shortPrefix ? text + 2 : text, "");
    if (linkedPart && linkedPart->isActionAvailable(candidate, false)) name = candidate;
}

void SceneActorActionController::updateParts(std::uint32_t actorMs, std::uint32_t sceneMs) {
    // While the controller is adopted its parts are not stepped from here.
    if (stateFlags & kStateAdopted) return;
    if (linkedPart) linkedPart->update(actorMs, sceneMs);
    for (std::int32_t i = 0; i < activeCount_; ++i) activeParts_[i]->update(actorMs, sceneMs);
    SceneActorActionPlayer* main = partsByIndex_[0];
    // Bit 29 of the main part's current request turns on time following. The check comes after the
    // updates, so it sees the action and clip time of this frame.
    if (!main || !(main->currentRequestFlags() & bit(29))) return;
    const ActionSlot* slot = main->currentSlot();
    if (!slot || !slot->clip || !slot->scheduleController) return;
    // Weapons follow the body's clip time frame by frame.
    auto follow = [main](SceneActorActionPlayer* part) {
        const ActionSlot* own = part->currentSlot();
        if (!own || !own->clip) return;
        std::int32_t time = 0;
        // Looked up again for each follower. If the main clip is gone, the time stays 0 and the
        // follower is set to its start.
        const ActionSlot* mainSlot = main->currentSlot();
        if (mainSlot && mainSlot->clip) mainSlot->clip->GetCurrentTime(&time);
        own->clip->SetStartOffset(&time);
    };
    for (std::int32_t i = 1; i < kParts; ++i)
        if (partsByIndex_[i]) follow(partsByIndex_[i]);
    if (linkedPart) follow(linkedPart);
}

}  // namespace vireo::scene
