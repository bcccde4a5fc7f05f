// The scene actor's pending action requests, its masks, rigid bodies, action lock, timed
// values, ground-offset override and low posture.
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/action/SceneActorActionPlayer.h>
#include <app/common/scene/actor/SceneActorFsm.h>
#include <app/common/scene/api/SceneApi.h>
#include <app/common/scene/object/SceneObjects.h>
#include <util/lib_sys/DebugLog.h>

namespace vireo::scene {

namespace {
constexpr const char* kReportFile = "src/app/common/scene/SceneActor";
constexpr std::uint32_t kRolePlanner = 21;
SceneActorGuiHooks gGuiHooks;

// The request count lives in bits 2 to 7 of requestFlags, so a count of 3 is stored as 0x0C. The
// other bits have their own uses (setCarrier clears bit 31) and must survive, hence the mask.
void setCount(std::uint32_t& requestFlags, std::int32_t count) {
    requestFlags = (requestFlags & ~0xFCu) | ((static_cast<std::uint32_t>(count) & 0x3F) << 2);
}

// Scaled scene time used to stamp the timed values; 0 without a scene.
std::int64_t sceneTime() {
    const Scene* scene = Scene::getInstance();
    return scene ? scene->totalMsScaled() : 0;
}

void sendEvent(ActorFsmContext* context, std::int32_t event, std::int32_t value) {
    if (context) context->sendEvent(event, value);
}

// A request that will never be played gives its wait record back, so its poster stops
// waiting.
void releaseListener(void* listener) {
    // The release goes through a service hook, and nothing happens while that hook is unset or the
    // listener is null.
    if (listener && actionPlayerServices().releaseCompletion) actionPlayerServices().releaseCompletion(listener);
}
}  // namespace

// Turns the wait record back into its task id and lets the scene release that id; without a scene
// nothing is released.
void releaseSceneTaskCompletion(void* record) {
    if (Scene* scene = Scene::getInstance()) scene->releaseTaskId(completionRecordTaskId(record));
}

void setSceneActorGuiHooks(const SceneActorGuiHooks& hooks) {
    // One copy serves all actors; lockActions reads the screen fade from it and copes with an
    // unset hook.
    gGuiHooks = hooks;
}

const SceneActorGuiHooks& sceneActorGuiHooks() {
    return gGuiHooks;
}

// ---- The request queue ----

std::int32_t SceneActor::pushActionRequest(const FixedName& actionId, std::int32_t targetHandle,
                                           std::uint32_t value, const ActionRequest* parameters, void* listener) {
    // Returns how many requests wait after the call. A refused request leaves that number as it
    // was, and its listener is released here because no queue place will carry it.
    const std::int32_t count = actionRequestCount();
    if (count >= kActionRequestPlaces) {
        // The queue has four places: a fifth request is refused, never written past them.
        reportDebugError(nullptr, kReportFile, __LINE__, kRolePlanner,
                         "action request queue full (%d) -<%s> %s", count, name().c_str(), actionId.c_str());
        releaseListener(listener);
        return count;
    }
    PendingActionRequest& r = actionRequests[count];
    // Clears the place first, so no field of an earlier request shows through when just the flags
    // are filled in below.
    r = PendingActionRequest{};
    r.actionId = actionId;
    r.targetHandle = targetHandle;
    r.listener = listener;
    // A given parameter block is copied whole and value is then ignored; value matters just when
    // there is no block, as the flags.
    if (parameters)
        r.parameters = *parameters;
    else
        r.parameters.flags = value;
    setCount(requestFlags, count + 1);
    return count + 1;
}

// Points into the queue itself. After popActionRequest the same address holds the next request, so
// copy what is needed before popping.
PendingActionRequest* SceneActor::frontActionRequest() {
    return actionRequestCount() > 0 ? &actionRequests[0] : nullptr;
}

PendingActionRequest* SceneActor::actionRequestAt(std::int32_t i) {
    return i >= 0 && i < actionRequestCount() ? &actionRequests[i] : nullptr;
}

// Shifts the rest down one place and blanks the last: A, B, C becomes B, C, empty. The popped
// listener is not released here; it belongs to whoever took the request out. Returns 0 on an empty
// queue, else 1.
std::int32_t SceneActor::popActionRequest() {
    const std::int32_t count = actionRequestCount();
    if (count == 0) return 0;
    for (std::int32_t i = 1; i < count; ++i) actionRequests[i - 1] = actionRequests[i];
    actionRequests[count - 1] = PendingActionRequest{};
    setCount(requestFlags, count - 1);
    return 1;
}

// Drops each waiting request and gives its wait record back. The count goes to 0 only after the
// loop, and the other bits of requestFlags stay.
void SceneActor::clearActionRequests() {
    const std::int32_t count = actionRequestCount();
    for (std::int32_t i = 0; i < count; ++i) {
        // A record the controller already plays with is the controller's to release.
        if (!actionController || actionController->waitingTask != actionRequests[i].listener)
            releaseListener(actionRequests[i].listener);
        actionRequests[i] = PendingActionRequest{};
    }
    setCount(requestFlags, 0);
}

std::int32_t SceneActor::runFrontActionRequest() {
    PendingActionRequest* front = frontActionRequest();
    if (!front || !actionController) return 0;
    // A copy, because front points at the first place, which the pop overwrites. Popping before
    // playing also means the queue no longer holds this request while playAction runs. Without a
    // controller the method has already returned 0 and the request still waits.
    const PendingActionRequest request = *front;
    popActionRequest();
    return actionController->playAction(request.actionId, 0, request.parameters, request.listener);
}

// ---- Requests through the slots ----

std::int32_t SceneActor::requestAction(const FixedName& actionId, std::uint32_t flags, void* listener) {
    // Clearing before pushing means a new request replaces whatever waited, so at most one is
    // left, always in the first place.
    clearActionRequests();
    pushActionRequest(actionId, -1, flags, nullptr, listener);
    if (fsmContext) {
        // With a state machine the request just waits in the queue and event 4 announces it; the
        // event's value is 1 when kFlagEventValue is set in the flags, else 0.
        fsmContext->sendEvent(4, (flags & ActionRequest::kFlagEventValue) ? 1 : 0);
    } else if ((objectFlagWord2 & (1u << 29)) != 0 && actionController) {
        ActionRequest parameters;
        parameters.flags = flags;
        actionController->playAction(actionId, 0, parameters, listener);
    }
    return 1;
}

std::int32_t SceneActor::requestActionWithParameters(const FixedName& actionId, const ActionRequest& parameters,
                                                     void* listener) {
    const bool bit29 = (objectFlagWord2 & (1u << 29)) != 0;
    // Two routes. Without any of the kFlagsPlayAtOnce bits the request goes through the queue, as
    // in requestAction, but with its whole parameter block. With one of them set it skips queue
    // and machine and goes to the controller below, leaving waiting requests untouched. The result
    // is 1 on each path, so it does not tell whether anything played.
    if ((parameters.flags & ActionRequest::kFlagsPlayAtOnce) == 0) {
        clearActionRequests();
        pushActionRequest(actionId, -1, 0, &parameters, listener);
        if (fsmContext) {
            fsmContext->sendEvent(4, (parameters.flags & ActionRequest::kFlagEventValue) ? 1 : 0);
            return 1;
        }
        if (!bit29) return 1;
        if (actionController) actionController->playAction(actionId, 0, parameters, listener);
        return 1;
    }
    if (actionController) actionController->playAction(actionId, -1, parameters, listener);
    return 1;
}

std::int32_t SceneActor::requestActionWithParametersQueued(const FixedName& actionId,
                                                           const ActionRequest& parameters, void* listener) {
    clearActionRequests();
    pushActionRequest(actionId, -1, 0, &parameters, listener);
    // Event 7 instead of 4, and no direct play as a fallback: without a machine the request stays
    // in the queue until something runs or clears it.
    sendEvent(fsmContext, 7, 0);
    return 1;
}

// Hands one listener to every waiting request and then tells the machine with event 6. Without a
// machine it returns 0 before touching anything, so the caller still holds the listener.
std::int32_t SceneActor::setRequestListener(void* listener) {
    if (!fsmContext) return 0;
    for (std::int32_t i = 0; i < actionRequestCount(); ++i) {
        // A record being replaced is given back, unless it is the very one being set, which has to
        // stay alive.
        if (actionRequests[i].listener != listener) releaseListener(actionRequests[i].listener);
        actionRequests[i].listener = listener;
    }
    fsmContext->sendEvent(6, 0);
    return 1;
}

std::int32_t SceneActor::playActionDirect(const FixedName& actionId, std::uint32_t flags, std::int32_t /*target*/) {
    // Code -1 selects the plain play; the target argument is not used.
    return playCodedActionDirect(actionId, flags, -1);
}

std::int32_t SceneActor::playCodedActionDirect(const FixedName& actionId, std::uint32_t flags, std::int32_t code,
                                              std::int32_t cutIn, std::int32_t reactionCutIn,
                                              std::int32_t cutInOffset, bool replace) {
    if (!actionController) return 0;
    FixedName before;
    // The last action id is read before and after playing, and the difference decides whether an
    // event is posted. It must be read before the stop below, or the comparison would not start
    // from the action that was running.
    actionController->getMainPartLastActionId(before);
    ActionRequest parameters;
    parameters.enhanceByteA = parameters.enhanceByteB = 0xF6;
    parameters.flags = flags;
    // The two cut-in numbers travel apart: reactionCutIn inside the parameters, cutIn as an
    // argument of the play call.
    parameters.cutInId = reactionCutIn;
    parameters.cutInOffset = cutInOffset;
    // Replacing: the running action stops, so that the same action starts again (in battle
    // actions otherwise play over each other and a running one goes on).
    if (replace && actionController->mainPart) actionController->mainPart->stopCurrentAction();
    // -1: a plain play, which leaves the actor's action code as it is.
    const std::int32_t result = code < 0 ? actionController->playAction(actionId, cutIn, parameters, nullptr)
                                         : actionController->playCodedAction(actionId, code, parameters, cutIn);
    // A nonzero result goes straight back to the caller, with no change event.
    if (result != 0) return result;
    FixedName after;
    actionController->getMainPartLastActionId(after);
    // Event 0x10000 is posted just for a real change from one action to another. A first action,
    // where before is empty, posts nothing, nor does the same action again or a call with one of
    // the kFlagsNoChangeEvent bits.
    if (after != before && !before.isEmpty() && (flags & ActionRequest::kFlagsNoChangeEvent) == 0)
        api::PostCommand145(handle(), 0x10000, 0);
    return 0;
}

// ---- Masks ----

void SceneActor::setActivationBit(std::int32_t bit, bool enable) {
    if (bit < 0 || bit > 15) return;
    const auto b = static_cast<std::uint16_t>(1u << bit);
    // The mask is inverted: a set bit means switched off. The parts are active only while no bit
    // is set, so each user of a bit can hold them off alone. With bits 2 and 3 off, enabling 2
    // leaves the mask at 8 and the parts stay inactive until 3 is enabled as well.
    activationMask = enable ? static_cast<std::uint16_t>(activationMask & ~b) : static_cast<std::uint16_t>(activationMask | b);
    if (actionController) actionController->setPartsActive(activationMask == 0);
}

bool SceneActor::isActivationBitClear(std::int32_t bit) const {
    // Numbers outside 0 to 15 count as clear, which matches setActivationBit ignoring them.
    return bit < 0 || bit > 15 || (activationMask & (1u << bit)) == 0;
}

void SceneActor::setDisableBit(std::int32_t bit, bool enable) {
    // Bit 0 is refused here, unlike in setActivationBit; otherwise the same inverted sense holds,
    // with enable clearing the bit.
    if (bit <= 0 || bit > 15) return;
    const auto b = static_cast<std::uint16_t>(1u << bit);
    updateDisableMask =
        enable ? static_cast<std::uint16_t>(updateDisableMask & ~b) : static_cast<std::uint16_t>(updateDisableMask | b);
    // The parts keep no visibility of their own yet: nothing to hand the mask to.
}

void SceneActor::setObjectBit(std::int32_t bit, bool value) {
    if (bit < 0 || bit > 63) return;
    // Treats the two words as one row of 64 bits. Bit 44 is bit 12 of the second word, since 44 &
    // 31 is 12; the same mask keeps the shift below 32.
    std::uint32_t& word = bit < 32 ? objectFlagWord1 : objectFlagWord2;
    const std::uint32_t b = 1u << (bit & 31);
    word = value ? word | b : word & ~b;
}

// ---- Rigid bodies ----

bool SceneActor::addRigidBody(void* body) {
    const std::int32_t count = rigidBodyCount();
    if (count >= kRigidBodyPlaces) {
        // The body is not kept: the table has three places.
        reportDebugError(nullptr, kReportFile, __LINE__, kRolePlanner, "リジッドボディ多過ぎ -<%s>", name().c_str());
        return false;
    }
    rigidBodies[count] = body;
    // The low three bits of stateFlags hold the number of bodies, so table and count must change
    // together. The bits above them, among them the action lock, are kept.
    stateFlags = (stateFlags & ~0x7u) | static_cast<std::uint32_t>(count + 1);
    return true;
}

// ---- Action lock and party-AI group ----

void SceneActor::lockActions(bool withTarget) {
    // Bit 18 is the lock itself and makes a second call do nothing, so command and fade are not
    // started again. Bit 19 lets the lock be set but suppresses both.
    if ((stateFlags & (1u << 18)) != 0) return;
    stateFlags |= 1u << 18;
    if ((stateFlags & (1u << 19)) != 0) return;
    if (Scene* scene = Scene::getInstance()) scene->post(0, false, 215, SceneValue16::ofInt(handle()));
    if (!actionController) return;
    // An unset hook counts as no screen fade, so the normal durations apply.
    const float fade = gGuiHooks.screenFadeAmount ? gGuiHooks.screenFadeAmount() : 0.0f;
    const bool faded = fade >= 0.9f;
    float seconds = 0.0f, delay = 0.0f;
    // An NPC without a target ignores the screen fade: it takes 0.1334668 s after a delay of 0.4
    // s. In the other cases a screen faded by 0.9 or more cuts the duration to 0. With the screen
    // at 0.5, an NPC with a target takes 0.1334668 s and any other role 0.2669336 s, both without
    // delay.
    if (role() == kRoleNpc && !withTarget) {
        seconds = 0.1334668f;
        delay = 0.4f;
    } else if (role() == kRoleNpc) {
        seconds = faded ? 0.0f : 0.1334668f;
    } else {
        seconds = faded ? 0.0f : 0.2669336f;
    }
    actionController->setPartsFade(1.0f, seconds, delay, 1);
}

void SceneActor::setPartyAiGroupBits0(std::int32_t bits) {
    // Accepted just while the action lock, bit 18, is set; otherwise the bits are dropped without
    // notice, so lockActions has to come first.
    if ((stateFlags & (1u << 18)) != 0) partyAiGroupBits[0] = bits;
}

void SceneActor::setPartyAiGroupBits1(std::int32_t bits) {
    if ((stateFlags & (1u << 18)) != 0) partyAiGroupBits[1] = bits;
}

// The party AI's group records are the field's: no actor has one here, so every actor
// answers with its own bits, as an actor without a record does.
std::int32_t SceneActor::getPartyAiGroupBits0() const {
    return partyAiGroupBits[0];
}

std::int32_t SceneActor::getPartyAiGroupBits1() const {
    return partyAiGroupBits[1];
}

// ---- Timed values and the ground-offset override ----

void SceneActor::setTimedValueA(std::int32_t id, float value) {
    // Value, id and time stamp are replaced as a whole, so a repeated call starts the time anew.
    // Bits 2 and 3 of the second flag word mark the value as present.
    timedValueA = {value, id, sceneTime(), true};
    objectFlagWord2 |= 0xCu;
}
void SceneActor::clearTimedValueA() {
    // Just the flag bits go; the record keeps its last value, id and time.
    objectFlagWord2 &= ~0xCu;
}
void SceneActor::setTimedValueB(std::int32_t id, float value) {
    timedValueB = {value, id, sceneTime(), true};
    objectFlagWord2 |= 0x30u;
}
void SceneActor::clearTimedValueB() {
    objectFlagWord2 &= ~0x30u;
    // Clears the record's own mark along with bits 4 and 5, which clearTimedValueA does not do for
    // its record.
    timedValueB.set = false;
}
void SceneActor::setTimedId(std::int32_t id) {
    timedId.id = id;
    timedId.time = sceneTime();
    // Bits 17 and 18 mark the timed id; they are separate from the bits of the two timed values,
    // so each can be set and cleared alone.
    objectFlagWord2 |= 0x60000u;
}
void SceneActor::clearTimedId() {
    objectFlagWord2 &= ~0x60000u;
}
void SceneActor::setGroundOffsetOverride(float value) {
    groundOffsetOverride = value;
    // Presence is a flag of its own, so 0 is a valid override and differs from having none.
    objectFlagWord2 |= 0x2u;
}
void SceneActor::clearGroundOffsetOverride() {
    objectFlagWord2 &= ~0x2u;
}

// ---- Low posture ----

void SceneActor::setLowPosture(bool on, const Varn::Kiva::Engine::Math::Vector& position) {
    // Stored before the early return, so a repeated "on" still moves the position.
    lowPosturePosition = position;
    const bool current = (modelFlags & (1u << 11)) != 0;
    // Just a repeated "on" is skipped. A repeated "off" runs through and puts postureHeight back
    // to 1, which matters after resetPosture: that sets the height to 0 without touching bit 11.
    if (current == on && on) return;
    modelFlags = on ? modelFlags | (1u << 11) : modelFlags & ~(1u << 11);
    // The controller's transform and the proxy's capsule belong to the main part: none yet.
    postureHeight = on ? 0.0f : 1.0f;
}

void SceneActor::resetPosture() {
    actorFlags |= 1u << 4;
    postureHeight = 0.0f;
}

// ---- Edge fades ----

namespace {
float toSeconds(std::int32_t milliseconds) {
    // Divides as double and rounds to float once at the end; 250 ms becomes 0.25.
    return static_cast<float>(static_cast<double>(milliseconds) / 1000.0);
}
}  // namespace

std::int32_t SceneActor::fadeEdgeIn(std::uint32_t partMask, std::int32_t group, std::int32_t milliseconds) {
    // Fades towards 1 for edges of every kind, limited to the parts in the mask.
    return edgeAnimations.addFade(EdgeAnimationManager::kEveryKind, group, partMask, 1.0f, toSeconds(milliseconds));
}

std::int32_t SceneActor::fadeEdgeOut(std::int32_t group, std::int32_t milliseconds) {
    // Fades towards 0, with a full mask so that no part is left out, whichever parts were faded in
    // before.
    return edgeAnimations.addFade(EdgeAnimationManager::kEveryKind, group, 0xFFFFFFFFu, 0.0f, toSeconds(milliseconds));
}

std::int32_t SceneActor::fadeEdgeKindIn(std::uint8_t kind, std::uint32_t partMask, std::int32_t group,
                                        std::int32_t milliseconds) {
    // Like fadeEdgeIn, but just for the one edge kind.
    return edgeAnimations.addFade(kind, group, partMask, 1.0f, toSeconds(milliseconds));
}

}  // namespace vireo::scene
