// Camera arts: short camera sequences that take over from the main camera, arbitrated by
// priority (the smaller, the stronger) and sub-priority; their cancel and reset. The arts
// control is steered with scene messages to its control object: 0 starts a sequence (name and
// value), 1 the owner, 2 the target. The caller holds `lock`.
#include <app/common/battle/camera/BattleCameraArtsControl.h>
#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/main/BattleMain.h>
#include <app/common/battle/main/BattleServices.h>
#include <util/lib_sys/DebugLog.h>

#include <app/common/db/battle/DatabaseBattleAbility.h>
#include <app/common/scene/api/SceneApi.h>

#include <Kiva/Engine/Common/Math/Angle.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace vireo::battle {

namespace {

constexpr std::uint32_t kRoleProgrammer = 14;
constexpr std::uint32_t kRolePlanner = 19;
// Slot 1 of cameraHandles: entry 1 is the arts camera's scene object, entry 5 + 1 the control that
// receives its messages.
constexpr std::int32_t kArtsSlot = 1;
// Bit 13 of a sequence's flag word: while that sequence plays, a request for the same one is
// refused.
constexpr std::uint32_t kNoRestartBit = 1u << 13;

// A name may fill all 16 characters and leave no room for a terminator, so the text needs a 17th
// byte.
void text16(const FixedName& name, char (&out)[17]) {
    std::memcpy(out, name.chars, 16);
    out[16] = '\0';
}

// Copies the float bits unchanged into the message words; no conversion to integer takes place.
scene::SceneValue16 vectorValue(const Varn::Kiva::Engine::Math::Vector& v) {
    scene::SceneValue16 out;
    const float f[4] = {v.x, v.y, v.z, v.w};
    std::memcpy(out.words, f, sizeof f);
    return out;
}

}  // namespace

// Marks are taken from the previous owner before the new one gets his, so a character that stays
// owner but no longer has priority 2 loses the priority mark. Owner -1 only clears and tells the
// control that nobody owns the arts.
void BattleMain::setCamArtsOwner(std::int32_t owner, std::int32_t priority) {
    if (BattleChara* previous = getBattleChara(cameraArtsOwner)) {
        previous->cameraMarks &= std::uint8_t(~BattleChara::kCameraArtsOwner);
        previous->cameraMarks2 &= std::uint8_t(~BattleChara::kCameraArtsPriority2);
    }
    cameraArtsOwner = owner;
    if (BattleChara* next = owner != -1 ? getBattleChara(owner) : nullptr) {
        next->cameraMarks |= BattleChara::kCameraArtsOwner;
        if (priority == 2) next->cameraMarks2 |= BattleChara::kCameraArtsPriority2;
    }
    sendCameraMessage(kArtsSlot, 1, owner);
}

// Uses one text both as sequence id and as arts name; priority, sub-priority and owner keep the
// defaults of CameraArtsRequest.
bool BattleMain::requestCamArts(const char* name, std::int32_t target) {
    CameraArtsRequest request;
    request.sequenceId = FixedName::fromText(name);
    request.artsName = FixedName::fromText(name);
    request.target = target;
    return requestCamArts(request);
}

// Every refusal comes before the first change of state, so a refused request leaves the running
// arts untouched. Once past the checks it sets owner and target, records the priorities, posts the
// start and activates the arts camera.
bool BattleMain::requestCamArts(const CameraArtsRequest& request) {
    if (cameraMode != -1 && cameraMode != 0 && cameraMode != 1) return false;
    BattleServices& s = battleServices();
    char id[17];
    text16(request.sequenceId, id);
    std::uint32_t flagWord = 0;
    FixedName alternate{};
    bool found = s.cameraSequence(id, &flagWord, &alternate);
    // A target that wants the alternate camera swaps the id for the alternate the sequence names,
    // if there is one. The second lookup also replaces flagWord, and its own alternate is not
    // followed any further.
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
    // Priority -1 means no arts hold the camera. With 5 and sub-priority 100 running, a request of
    // priority 6 is refused and one of 4 passes; at priority 5, sub-priority 120 is refused while
    // 100 or less passes, so equals replace each other.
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
    // Owner and target are posted ahead of the start message below, so they precede the sequence
    // they belong to.
    setCamArtsOwner(request.owner, request.priority);
    sendCameraMessage(kArtsSlot, 2, request.target);
    if (cameraArtsControl != nullptr) {
        const BattleChara* framed = getBattleChara(request.target);
        cameraArtsControl->targetObject.store(framed != nullptr ? framed->sceneObjectHandle : -1,
                                              std::memory_order_relaxed);
    }
    // The arts name can differ from the sequence: default ability arts put the ability label here.
    std::memcpy(cameraArtsName, request.artsName.chars, sizeof cameraArtsName);
    cameraArtsPriority = request.priority;
    // Only the low byte is kept, which is why the comparison above masks the request's
    // sub-priority in the same way.
    cameraArtsState = std::uint8_t(request.subPriority);
    scene::SceneValue16 start;
    // Built from id and not from the request, because id may by now be the alternate sequence.
    const FixedName startId = FixedName::fromText(id);
    std::memcpy(start.words, startId.chars, sizeof start.words);
    scene::SceneValue16 value;
    value.words[0] = 1;
    scene::api::PostCommand24(cameraHandles[5 + kArtsSlot], 0, start, value);
    if (cameraArtsControl != nullptr) {
        cameraArtsControl->sequence = startId;
        cameraArtsControl->playing = true;
    }
    // The second argument is a blend time in milliseconds, so the arts camera takes over without a
    // blend. cameraMode is not changed here.
    if (cameraHandles[kArtsSlot] != -1) s.activateCamera(cameraHandles[kArtsSlot], 0);
    setFlag(15, false);
    if (cameraArtsControl != nullptr) cameraArtsControl->setFlagBit(26);
    // Kind 66 is what cancelCamArts posts when it hands the view back; one left over from an
    // earlier cancel would otherwise act on the sequence just started.
    removeQueuedCommands(66, -1);
    return true;
}

// Owner -1 cancels whoever owns the arts; another value must match the owner. Running arts
// stronger than the given priority stay: with 2 running, a cancel at 5 is refused, while with 5
// running a cancel at 2 goes through. With no arts running the priority test is skipped.
bool BattleMain::cancelCamArts(std::int32_t owner, std::int32_t priority, bool returnToMain) {
    debugPrintf("[battle(%d)] cancelCamArts prev_prio = %d prio =%d\n", battleTimeMs, cameraArtsPriority, priority);
    if (owner != -1 && owner != cameraArtsOwner) return false;
    if (cameraArtsPriority != -1 && cameraArtsPriority < priority) return false;
    setCamArtsOwner(-1, -1);
    using Varn::Kiva::Engine::Math::Vector;
    Vector position{}, lookAt{};
    float angle = 0.0f;
    // If the arts control can give its present view, the main camera's control receives position,
    // look-at and angle before command 66 is posted. This path returns ahead of resetCamArts, so
    // the arts priority and sequence still stand when the caller gets true.
    if (returnToMain && cameraArtsControl != nullptr && cameraArtsControl->currentCameraState(&position, &lookAt, &angle)) {
        const std::int32_t main = cameraHandles[5];
        scene::api::PostCommand24(main, 5, vectorValue(position), scene::SceneValue16{});
        scene::api::PostCommand24(main, 6, vectorValue(lookAt), scene::SceneValue16{});
        scene::SceneValue16 a;
        // The angle travels as raw float bits in word 0, like the vectors.
        std::memcpy(&a.words[0], &angle, sizeof angle);
        scene::api::PostCommand24(main, 7, a, scene::SceneValue16{});
        BattleCommandOperands ops;
        ops.op[0] = BattleCommandValue::integer(1);
        postTimedCommand(66, 0, ops, false);
        return true;
    }
    // With no view to hand over, the arts end at once and the main camera is switched in directly.
    resetCamArts();
    switchToMainCamera(0.0f);
    return true;
}

// Drops the running sequence and its priority but leaves the owner alone; cancelCamArts clears
// that before calling here.
void BattleMain::resetCamArts() {
    debugPrintf("[battle(%d)] resetCamArts\n", battleTimeMs);
    if (cameraArtsControl != nullptr) cameraArtsControl->setFlagBit(25);
    {
        ThreadUtil::MutexExLock main(&lock);
        // Timed commands of kind 65 still waiting are dropped so that none runs after the reset,
        // and each dropped one is reported.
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
    // With -1 here the next request skips the priority comparison altogether, whatever the
    // sub-priority says.
    cameraArtsPriority = -1;
    cameraArtsState = 255;
}

// Gathers the selection kind and the four patterns from the ability's row and leaves the choice to
// the other overload; false when the label cannot be assigned.
bool BattleMain::requestDefaultCamArts(const FixedName& abilityLabel, std::int32_t chara) {
    db::BattleAbilityInfo info;
    if (!info.assign(abilityLabel)) return false;
    AbilityCameraPatterns ability;
    ability.ability = abilityLabel;
    ability.selectionKind = info.getCamArtsSelType();
    for (std::int32_t i = 0; i < 4; ++i) ability.patterns[i] = info.getCamArtsSequence(i);
    return requestDefaultCamArts(ability, chara);
}

// Default arts play only while at most one enemy is alive, unless the debug service lifts that.
// One of four patterns is picked by the selection kind, then requested at priority 5 with the
// character as owner and its target as the thing framed.
bool BattleMain::requestDefaultCamArts(const AbilityCameraPatterns& ability, std::int32_t chara) {
    BattleServices& s = battleServices();
    if (enemyAlive() > 1 && !s.debugDefaultCamArtsAlways()) return false;
    const BattleChara* self = getBattleChara(chara);
    const std::int32_t targetHandle = self != nullptr ? self->getTargetHandle() : -1;
    const BattleChara* target = getBattleChara(targetHandle);
    std::int32_t pick = 0;
    switch (ability.selectionKind) {
    // Draws among the filled patterns only: with 0 and 2 filled, filled is {0, 2} and a draw of 1
    // picks pattern 2. With none filled, pick stays 0 and the empty name is refused further down.
    case 1: {
        std::int32_t filled[4];
        std::int32_t count = 0;
        for (std::int32_t i = 0; i < 4; ++i)
            if (!ability.patterns[i].isEmpty()) filled[count++] = i;
        if (count > 1) pick = filled[s.randomIndex(count)];
        else if (count == 1) pick = filled[0];
        break;
    }
    // Chooses by the target's height above the stage against three rising borders. With borders 1,
    // 2 and 3 a height of exactly 1 gives pattern 1 and a height of 3 gives pattern 3. Without a
    // target in the scene pattern 0 stays.
    case 7:
        if (target != nullptr && target->sceneObjectHandle >= 0) {
            Varn::Kiva::Engine::Math::Matrix44 m;
            m.setIdentity();
            s.sceneMatrix(target->sceneObjectHandle, -1, &m);
            const float height = m.row[3].y - stageMatrix.row[3].y;
            if (s.battleConstantFloat("fCamArtsTghBdr0", 0.0f) > height) pick = 0;
            else if (height < s.battleConstantFloat("fCamArtsTghBdr1", 0.0f)) pick = 1;
            else if (height < s.battleConstantFloat("fCamArtsTghBdr2", 0.0f)) pick = 2;
            else pick = 3;
        }
        break;
    // Kinds 0 and 2 to 6 also end here and keep pattern 0 without a report.
    default:
        // A kind past the last one comes from the ability's row: reported, then the first pattern.
        if (ability.selectionKind > 7) {
            char label[17];
            text16(ability.ability, label);
            reportDebugError(nullptr, __FILE__, __LINE__, kRolePlanner, "camera selection kind %u of ability <%s> is past 7: pattern 0 taken",
                             unsigned(ability.selectionKind), label);
        }
        break;
    }
    const FixedName& chosen = ability.patterns[pick];
    char id[17];
    text16(chosen, id);
    // These three sequences are refused while the target is in a state other than 23; with no
    // target at all they may pass.
    if (std::strcmp(id, "default_jpat") == 0 || std::strcmp(id, "ca_m232_ac120") == 0 ||
        std::strcmp(id, "ca_m097_ac400") == 0) {
        if (target != nullptr && target->getBattleState() != 23) return false;
    }
    if (chosen.isEmpty()) return false;
    std::uint32_t flagWord = 0;
    FixedName alternate{};
    if (!s.cameraSequence(id, &flagWord, &alternate)) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRolePlanner, "演出カメラシーケンスID<%s>がありません", id);
        return false;
    }
    CameraArtsRequest request;
    request.sequenceId = chosen;
    request.artsName = ability.ability;
    request.priority = 5;
    // The low byte of the flag word is the sub-priority: 0x2040 gives 64, and its bit 13 also
    // forbids a restart. It is read from the chosen sequence, even if requestCamArts later swaps
    // in the alternate.
    request.subPriority = flagWord & 0xff;
    request.owner = chara;
    request.target = targetHandle;
    return requestCamArts(request);
}

// Picks one of four break sequences from the distance between leader and broken character and from
// the main camera's heading. Break kind 4 gets no camera.
bool BattleMain::requestBreakCamArts(std::int32_t chara, std::int32_t breakKind) {
    BattleServices& s = battleServices();
    if (breakKind == 4 || !s.debugBreakCamArts()) return false;
    const BattleChara* broken = getBattleChara(chara);
    const BattleChara* leader = getBattleChara(leaderHandle);
    bool far = false;
    if (broken != nullptr && leader != nullptr) {
        Varn::Kiva::Engine::Math::Matrix44 a, b;
        a.setIdentity();
        b.setIdentity();
        s.sceneMatrix(leader->sceneObjectHandle, -1, &a);
        s.sceneMatrix(broken->sceneObjectHandle, -1, &b);
        const float dx = a.row[3].x - b.row[3].x, dy = a.row[3].y - b.row[3].y, dz = a.row[3].z - b.row[3].z;
        // The gap runs between the two radii, not the centres: 5 apart with radii 0.5 and 1 leaves
        // 3.5, which counts as far. Overlapping bodies give 0, and a missing character counts as
        // near.
        const float gap = std::max(0.0f, std::sqrt(dx * dx + dy * dy + dz * dz) - leader->getRadius() - broken->getRadius());
        far = gap > 3.0f;
    }
    constexpr float kPi = 3.14159265358979f;
    float heading = Varn::Kiva::Engine::Math::wrapAngle(s.mainCameraHeading());
    // Brings the heading to zero or above before it is cut into quarter turns: -45 degrees becomes
    // 315, which is quadrant 3.
    if (heading < 0.0f) heading += 2.0f * kPi;
    std::int32_t quadrant = std::int32_t(heading / (kPi / 2.0f));
    // A tiny negative heading plus a full turn can round to the full turn itself, giving 4, one
    // past the end of kNear.
    if (quadrant >= 4) quadrant = 0;
    std::int32_t pattern;
    if (far) {
        pattern = quadrant == 1 || quadrant == 3 ? 0 : 1;
    } else {
        // Per quadrant: the sequence on a draw of 1, then on 0.
        static constexpr std::int32_t kNear[4][2] = {{1, 3}, {2, 0}, {3, 1}, {0, 2}};
        // Quadrants 0 and 2 draw between patterns 1 and 3, quadrants 1 and 3 between 0 and 2. In
        // quadrant 2 a draw of 1 gives pattern 3.
        pattern = kNear[quadrant][s.randomIndex(2) == 1 ? 0 : 1];
    }
    char id[16];
    std::snprintf(id, sizeof id, "sys_break%d", int(pattern));
    CameraArtsRequest request;
    request.sequenceId = FixedName::fromText(id);
    request.priority = 5;
    // At equal priority 255 is the weakest sub-priority: default arts running at 5 with
    // sub-priority 64 refuse a break, while a running break gives way to them.
    request.subPriority = 255;
    request.owner = leaderHandle;
    request.target = chara;
    return requestCamArts(request);
}

// Clears the three queues one after another, each with its own lock, and returns the sum; they are
// not locked together as a whole.
std::int32_t BattleMain::removeQueuedCommands(std::int32_t kind, std::int32_t firstOperand) {
    std::int32_t removed = removeCommandsOfKind(timedCommands, timedCommandLock, kind, firstOperand);
    removed += removeCommandsOfKind(immediateCommands, immediateCommandLock, kind, firstOperand);
    removed += removeCommandsOfKind(deferredCommands, deferredCommandLock, kind, firstOperand);
    return removed;
}

}  // namespace vireo::battle
