// Camera arts: short camera sequences that take over from the main camera, arbitrated by
// priority (the smaller, the stronger) and sub-priority; their cancel and reset. The arts
// control is steered with scene messages to its control object: 0 starts a sequence (name and
// value), 1 the owner, 2 the target. The caller holds `lock`.
#include <app/common/battle/BattleCameraArtsControl.h>
#include <app/common/battle/BattleChara.h>
#include <app/common/battle/BattleMain.h>
#include <app/common/battle/BattleServices.h>
#include <util/lib_sys/DebugLog.h>

#include <app/common/scene/SceneApi.h>

#include <cstring>

namespace vireo::battle {

namespace {

constexpr std::uint32_t kRoleProgrammer = 14;
constexpr std::uint32_t kRolePlanner = 19;
// The slot indexes cameraHandles twice: entry 1 is the camera that gets activated, and entry 5 + 1
// = 6 is the control object that receives the scene messages.
constexpr std::int32_t kArtsSlot = 1;
// Tested against the flag word that cameraSequence returns for the sequence now playing. When it
// is set, a request for that same sequence is refused instead of restarting it.
constexpr std::uint32_t kNoRestartBit = 1u << 13;

// A name may fill its 16 characters with no room for a zero, so the copy gets a 17th byte that
// ends it. Without that byte the lookups, strcmp and %s would read past the name.
void text16(const FixedName& name, char (&out)[17]) {
    std::memcpy(out, name.chars, 16);
    out[16] = '\0';
}

// The four floats go into the message words as raw bits. Converting them to integers would lose
// their fractions.
scene::SceneValue16 vectorValue(const Varn::Kiva::Engine::Math::Vector& v) {
    scene::SceneValue16 out;
    const float f[4] = {v.x, v.y, v.z, v.w};
    std::memcpy(out.words, f, sizeof f);
    return out;
}

}  // namespace

void BattleMain::setCamArtsOwner(std::int32_t owner, std::int32_t priority) {
    // The characters keep no camera-arts marks yet; only the owner is recorded and sent.
    (void)priority;
    cameraArtsOwner = owner;
    sendCameraMessage(kArtsSlot, 1, owner);
}

// The same text serves as sequence id and arts name. Owner, priority and sub-priority keep the
// defaults of CameraArtsRequest.
bool BattleMain::requestCamArts(const char* name, std::int32_t target) {
    CameraArtsRequest request;
    request.sequenceId = FixedName::fromText(name);
    request.artsName = FixedName::fromText(name);
    request.target = target;
    return requestCamArts(request);
}

// The checks down to the restart test change no state, so a refused request leaves the running
// arts, their owner and their priority as they were.
bool BattleMain::requestCamArts(const CameraArtsRequest& request) {
    if (cameraMode != -1 && cameraMode != 0 && cameraMode != 1) return false;
    BattleServices& s = battleServices();
    char id[17];
    text16(request.sequenceId, id);
    std::uint32_t flagWord = 0;
    FixedName alternate{};
    bool found = s.cameraSequence(id, &flagWord, &alternate);
    // The second lookup overwrites id, flag word and result. If the alternate sequence does not
    // exist, the request therefore fails with the alternate's id in the message, and the first
    // sequence is not used as a fallback.
    if (found && getBattleChara(request.target) != nullptr && s.charaWantsAlternateCamera(request.target) &&
        !alternate.isEmpty()) {
        text16(alternate, id);
        found = s.cameraSequence(id, &flagWord, &alternate);
    }
    if (!found) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRolePlanner, "演出カメラシーケンスID<%s>がありません", id);
        return false;
    }
    debugPrintf("[battle(%d)] requestCamArts <%s> prev_prio = %d prio =%d\n", battleTimeMs, id, cameraArtsPriority,
                request.priority);
    // -1 means no arts hold the camera. With priority 5 held, a request of 6 is refused and one of
    // 4 goes on. At an equal 5 the low bytes of the sub-priorities decide: with 10 held, 11 is
    // refused, while 10 or less takes over.
    if (cameraArtsPriority != -1) {
        if (request.priority > cameraArtsPriority) return false;
        if (request.priority == cameraArtsPriority && cameraArtsState < (request.subPriority & 0xff)) return false;
    }
    if (cameraArtsControl != nullptr && cameraArtsControl->isPlaying()) {
        char playing[17];
        text16(cameraArtsControl->currentSequence(), playing);
        std::uint32_t playingFlags = 0;
        FixedName ignored{};
        if (s.cameraSequence(playing, &playingFlags, &ignored) && (playingFlags & kNoRestartBit) != 0 &&
            std::strcmp(playing, id) == 0)
            return false;
    }
    // Owner and target are posted ahead of the start message 0, so they precede the sequence they
    // belong to.
    setCamArtsOwner(request.owner, request.priority);
    sendCameraMessage(kArtsSlot, 2, request.target);
    std::memcpy(cameraArtsName, request.artsName.chars, sizeof cameraArtsName);
    cameraArtsPriority = request.priority;
    cameraArtsState = std::uint8_t(request.subPriority);
    scene::SceneValue16 start;
    // The start message is built from id and not from request.sequenceId, because id may have been
    // replaced by the alternate.
    const FixedName startId = FixedName::fromText(id);
    std::memcpy(start.words, startId.chars, sizeof start.words);
    scene::SceneValue16 value;
    value.words[0] = 1;
    scene::api::PostCommand24(cameraHandles[5 + kArtsSlot], 0, start, value);
    if (cameraArtsControl != nullptr) {
        cameraArtsControl->sequence = startId;
        cameraArtsControl->playing = true;
    }
    if (cameraHandles[kArtsSlot] != -1) s.activateCamera(cameraHandles[kArtsSlot], 0);
    setFlag(15, false);
    if (cameraArtsControl != nullptr) cameraArtsControl->setFlagBit(26);
    // cancelCamArts queues command 66 when it returns to the main camera. Dropping it here keeps
    // an earlier cancel's pending return from acting on the arts that have just started.
    removeQueuedCommands(66, -1);
    return true;
}

// An owner of -1 cancels whoever owns the arts; another handle must match the recorded owner. With
// priority 3 held, a cancel of 5 is refused, while 3 or less goes through. True means the cancel
// was accepted, though the return may still be queued.
bool BattleMain::cancelCamArts(std::int32_t owner, std::int32_t priority, bool returnToMain) {
    debugPrintf("[battle(%d)] cancelCamArts prev_prio = %d prio =%d\n", battleTimeMs, cameraArtsPriority, priority);
    if (owner != -1 && owner != cameraArtsOwner) return false;
    if (cameraArtsPriority != -1 && cameraArtsPriority < priority) return false;
    setCamArtsOwner(-1, -1);
    using Varn::Kiva::Engine::Math::Vector;
    Vector position{}, lookAt{};
    float angle = 0.0f;
    // The arts camera's present position, look-at point and angle are handed to the main control
    // as messages 5, 6 and 7 before command 66 is queued. If no state can be read, the code falls
    // through to the immediate reset and switch.
    if (returnToMain && cameraArtsControl != nullptr && cameraArtsControl->currentCameraState(&position, &lookAt, &angle)) {
        const std::int32_t main = cameraHandles[5];
        scene::api::PostCommand24(main, 5, vectorValue(position), scene::SceneValue16{});
        scene::api::PostCommand24(main, 6, vectorValue(lookAt), scene::SceneValue16{});
        scene::SceneValue16 a;
        std::memcpy(&a.words[0], &angle, sizeof angle);
        scene::api::PostCommand24(main, 7, a, scene::SceneValue16{});
        BattleCommandOperands ops;
        ops.op[0] = BattleCommandValue::integer(1);
        postTimedCommand(66, 0, ops, false);
        return true;
    }
    resetCamArts();
    switchToMainCamera(0.0f);
    return true;
}

void BattleMain::resetCamArts() {
    debugPrintf("[battle(%d)] resetCamArts\n", battleTimeMs);
    if (cameraArtsControl != nullptr) cameraArtsControl->setFlagBit(25);
    {
        ThreadUtil::MutexExLock main(&lock);
        // Command 65 is not expected in the timed queue at this point, so each one removed is
        // reported.
        const std::int32_t removed = removeCommandsOfKind(timedCommands, timedCommandLock, 65, -1);
        for (std::int32_t i = 0; i < removed; ++i)
            reportDebugError(nullptr, __FILE__, __LINE__, kRoleProgrammer | 0x8000u,
                             "演出カメラがキャンセルされないバグの原因はこれだった(0)\n");
    }
    scene::SceneValue16 value;
    value.words[0] = 1;
    scene::api::PostCommand24(cameraHandles[5 + kArtsSlot], 0, scene::SceneValue16{}, value);
    if (cameraArtsControl != nullptr) {
        cameraArtsControl->sequence = FixedName{};
        cameraArtsControl->playing = false;
    }
    // With -1 the next request passes whatever its priority. The 255 is the weakest sub-priority,
    // since no low byte is greater than it.
    cameraArtsPriority = -1;
    cameraArtsState = 255;
}

// Each queue is searched under its own lock, one after the other, and the result is the sum of the
// three counts.
std::int32_t BattleMain::removeQueuedCommands(std::int32_t kind, std::int32_t firstOperand) {
    std::int32_t removed = removeCommandsOfKind(timedCommands, timedCommandLock, kind, firstOperand);
    removed += removeCommandsOfKind(immediateCommands, immediateCommandLock, kind, firstOperand);
    removed += removeCommandsOfKind(deferredCommands, deferredCommandLock, kind, firstOperand);
    return removed;
}

}  // namespace vireo::battle
