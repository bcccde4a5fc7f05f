// The command executor: selects the due commands of a queue under its lock, then runs them by
// kind without it, so a running command may post more (they run in a later pass). Kinds whose
// operations come with later subsystems (the characters' own commands, the GUI) answer with
// one log line per kind.
#include <app/common/battle/camera/BattleCameras.h>
#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/damage/BattleDamageSource.h>
#include <app/common/battle/main/BattleMain.h>
#include <app/common/battle/main/BattleServices.h>
#include <app/common/battle/main/BattleUiManager.h>
#include <util/lib_sys/DebugLog.h>

#include <app/common/scene/api/SceneApi.h>

#include <Kiva/Engine/Common/Math/Matrix44.h>

#include <atomic>
#include <cstring>

namespace vireo::battle {

namespace {

// Runs queued battle commands: a pass marks those whose time has come, moves them to a list of its
// own and sends each through one switch on its kind. The kind decides how the four operands are
// read: as handle, integer, float, name or raw words. Commands that must wait post a copy of
// themselves to the timed queue instead of blocking. The counters and the once-per-kind log bits
// are process-wide atomics, shared by the timed and the deferred queue.
constexpr std::uint32_t kRoleBattle = 14;
constexpr std::uint32_t kRoleData = 19;
std::atomic<std::int32_t> gCommandHighWater{0};
std::atomic<std::int64_t> gCommandsRun{0};
// One bit per kind, 32 to a word, which covers kinds 0 to 95: kind 84 is bit 20 of word 2.
std::atomic<std::uint32_t> gAbsentReported[3] = {};

// The operand's four payload words (an owned text gives zeros: its pointer is no value).
scene::SceneValue16 sceneValueOf(const BattleCommandValue& v) {
    scene::SceneValue16 out;
    for (int i = 0; i < 4; ++i) out.words[i] = std::uint32_t(v.word(i));
    return out;
}

// Copies the operands for posting again, since the executed command is freed as soon as its case
// returns.
BattleCommandOperands operandsOf(const BattleCommand& c) {
    BattleCommandOperands ops;
    for (int i = 0; i < 4; ++i) ops.op[i] = c.operands[i];
    return ops;
}

}  // namespace

void BattleMain::absentOperation(std::int32_t kind, const char* what) {
    const std::uint32_t bit = 1u << (kind % 32);
    // fetch_or hands back the earlier bits, so of several threads only the one that set the bit
    // logs. The kind must lie in 0..95 to stay inside the array.
    if ((gAbsentReported[kind / 32].fetch_or(bit) & bit) == 0)
        debugPrintf("[BattleMain] command %d: %s is not built yet; the command does nothing\n", kind, what);
}

// Kinds 5, 6 and 7: a source from the label of op1 for owner and target (a child of parent,
// which gives its owner, creation byte and kind, when parent is not -1), then the settings of op3:
// its no-collision flag, user word and factor.
std::int32_t BattleMain::createDamageSourceOfCommand(const BattleCommand& c, std::int32_t owner, std::int32_t target,
                                                     std::int32_t parent) {
    const BattleCommandValue* op = c.operands;
    // Default from the low 8 bits of op0's third word; a live parent's own byte replaces it.
    std::uint8_t creationByte = std::uint8_t(op[0].word(2));
    std::int32_t kind = -1;
    FixedName abilityLabel{};
    if (BattleObject* p = getDamageSource(parent); p != nullptr && p->asBattleDamageSource() != nullptr) {
        const BattleDamageSource& from = *p->asBattleDamageSource();
        owner = from.owner;
        creationByte = from.creationByte;
        kind = from.kind;
        abilityLabel = from.abilityLabel;
    } else {
        // A parent that is gone or is no damage source is dropped, so creation is never handed a
        // stale handle and the caller's owner stands.
        parent = -1;
    }
    const std::int32_t handle =
        createDamageSource(owner, target, -1, op[1].asName(), abilityLabel, creationByte, kind, nullptr, parent);
    // Looked up again because creation may have failed; the settings below need the real object.
    BattleObject* made = getDamageSource(handle);
    if (made == nullptr || made->asBattleDamageSource() == nullptr) return -1;
    BattleDamageSource& source = *made->asBattleDamageSource();
    // Only ever sets the flag; a zero word leaves it as creation made it.
    if (op[3].word(0) != 0) source.flags |= BattleDamageSource::kCarriedToFollowUps;
    source.releaseUserData = op[3].word(1);
    // The word holds the float's bit pattern, not a number to convert: 0x3f800000 is 1.0. Copying
    // the bytes avoids reading an integer through a float pointer.
    const std::int32_t factorWord = op[3].word(2);
    float factor = 0.0f;
    std::memcpy(&factor, &factorWord, sizeof factor);
    source.powerScale = factor;
    return handle;
}

void BattleMain::executeCommands(BattleCommandList& queue, ThreadUtil::MutexEx& queueLock) {
    BattleCommandList run;
    {
        ThreadUtil::MutexExLock guard(&queueLock);
        std::int32_t high = gCommandHighWater.load();
        // A failed exchange reloads high, so the loop ends once this queue's length is stored or
        // another thread has stored one at least as large.
        while (queue.count > high && !gCommandHighWater.compare_exchange_weak(high, queue.count)) {
        }
        for (BattleCommand* c = queue.first; c != nullptr; c = c->next) {
            if (c->isDelayed != 0) {
                // A hold freezes the countdown and also skips the readiness test, so even a delay
                // of 0 waits until the hold ends.
                if (held()) continue;
                if (c->delayStarted == 0) {
                    // The first pass only starts the countdown, so time from before the command
                    // was seen is not charged to it. With a delay of 100 and 33 ms per pass, the
                    // values are 100, 67, 34, 1, -32, and it runs on the fifth pass.
                    c->delayStarted = 1;
                } else {
                    const float factor = flag(78) ? battleServices().slowedEffectFactor() : 1.0f;
                    // The scaled step is cut to whole milliseconds: 33 ms at a factor of 0.5 takes
                    // off 16.
                    c->delayMs -= std::int32_t(float(battleTimeDeltaMs) * factor);
                }
                if (c->delayMs <= 0) c->ready = 1;
            } else if (c->dueTimeMs - battleTimeMs <= 0) {
                c->ready = 1;
            }
        }
        // A second walk moves the ready commands in queue order, so those due at the same time
        // still run in posting order.
        BattleCommand* c = queue.first;
        while (c != nullptr) {
            // Taken before the move, because joining the other list changes the command's links.
            BattleCommand* next = c->next;
            if (c->ready != 0) {
                queue.unlink(c);
                run.append(c);
            }
            c = next;
        }
    }
    // From here the commands belong to this pass alone: removing by kind or clearing the queues no
    // longer reaches them, and each is freed after it has run.
    while (BattleCommand* c = run.first) {
        run.unlink(c);
        {
            // The deferred queue runs outside the battle's lock, and the kinds reach its tables
            // and characters; the timed queue holds it already (the lock is recursive).
            ThreadUtil::MutexExLock guard(&lock);
            executeCommand(*c);
        }
        // Relaxed is enough, as the number orders no other data.
        gCommandsRun.fetch_add(1, std::memory_order_relaxed);
        freeBattleCommand(c);
    }
}

// Expects the battle lock to be held. The character lookup is a lambda, so op0 is read as a handle
// only in the cases that call it; in others it may be a name, a float or raw words.
void BattleMain::executeCommand(BattleCommand& c) {
    BattleServices& s = battleServices();
    const BattleCommandValue* op = c.operands;
    // A handle operand that went stale makes the command do nothing.
    auto character = [&]() { return objectOf(op[0].asInt()); };
    switch (c.kind) {
    case 1:
        // A negative scene handle means the object has nothing in the scene to act on.
        if (const BattleObject* o = character(); o != nullptr && o->sceneObjectHandle >= 0) {
            // Nonzero pauses, zero resumes.
            if (op[1].asInt() != 0) scene::api::PauseObject(o->sceneObjectHandle, 0);
            else scene::api::ResumeObject(o->sceneObjectHandle, 0);
        }
        break;
    case 2:
        if (const BattleObject* o = character(); o != nullptr && o->sceneObjectHandle >= 0)
            scene::api::PostCommand45(o->sceneObjectHandle, op[1].asInt());
        break;
    // Resumes only, and only when op1 is 1; other values do nothing.
    case 82:
        if (const BattleObject* o = character(); o != nullptr && o->sceneObjectHandle >= 0 && op[1].asInt() == 1)
            scene::api::ResumeObject(o->sceneObjectHandle, 0);
        break;
    case 78:
        if (const BattleObject* o = character(); o != nullptr && o->sceneObjectHandle >= 0) {
            // op1 carries the point's four float words.
            const auto f = [&](int i) {
                const std::int32_t w = op[1].word(i);
                float v = 0.0f;
                std::memcpy(&v, &w, sizeof v);
                return v;
            };
            Varn::Kiva::Engine::Math::Matrix44 m;
            // Only the first three words are used. The matrix is a plain translation, so it also
            // replaces any rotation the object had.
            Varn::Kiva::Engine::Math::Matrix44::makeTranslation(m, Varn::Kiva::Engine::Math::Vector(f(0), f(1), f(2), 1.0f));
            scene::api::SetObjectMatrix(o->sceneObjectHandle, m, 0);
        }
        break;
    case 84:
        if (const BattleObject* o = character(); o != nullptr && o->sceneObjectHandle >= 0) {
            // The stage's orientation turned about the vertical axis; the object keeps its place.
            using Varn::Kiva::Engine::Math::Matrix44;
            Matrix44 turn;
            turn.makeRotationY(op[1].asFloat());
            Matrix44 placed;
            stageMatrix.multiply(placed, turn);
            Matrix44 now;
            // Starts as identity so the translation read below is defined, at the origin, even if
            // the scene writes nothing.
            now.setIdentity();
            s.sceneMatrix(o->sceneObjectHandle, -1, &now);
            // The fourth row is the object's present position; without this it would jump to the
            // place held in the stage matrix.
            placed.setTranslation(now.row[3]);
            s.setSceneMatrix(o->sceneObjectHandle, placed);
        }
        break;
    case 5: {
        const FixedName label = op[1].asName();
        const std::int32_t frames = s.damageSourceStartDelay(label);
        if (frames < 0) {
            reportDebugError(nullptr, __FILE__, __LINE__, kRoleData, "ダメージそーすラベル<%s>が見つかりません",
                             label.c_str());
        } else if (frames > 0) {
            // Posted as kind 6, which creates at once; posting kind 5 again would look up the
            // delay and wait anew. Frames become milliseconds at 60 per second, rounded down: 30
            // frames give 500, 1 gives 16.
            postTimedCommand(6, frames * 1000 / 60, operandsOf(c), false);
        } else {
            createDamageSourceOfCommand(c, op[0].word(0), op[0].word(1), -1);
        }
        break;
    }
    case 6:
        createDamageSourceOfCommand(c, op[0].word(0), op[0].word(1), -1);
        break;
    case 7: {
        // op0 packs the parent in word 0, the owner to fall back on in word 2 and the target in
        // word 3.
        const std::int32_t parent = op[0].word(0);
        if (getDamageSource(parent) != nullptr) {
            // The owner is left at -1 because the parent supplies it.
            createDamageSourceOfCommand(c, -1, op[0].word(3), parent);
        } else {
            reportDebugError(nullptr, __FILE__, __LINE__, kRoleBattle,
                             "サブダメージそース生成時に親ダメージそースが参照できませんでした<%s>",
                             op[1].asName().c_str());
            // Without the parent the source is still made, on its own, under the owner packed in
            // the command.
            createDamageSourceOfCommand(c, op[0].word(2), op[0].word(3), -1);
        }
        break;
    }
    case 8:
        removeDamageSource(op[0].asInt(), false, op[1].asInt() != 0);
        break;
    case 9:
        releaseDamageSourceLocked(op[0].asInt(), false);
        break;
    case 14:
        fireDamageSource(op[0].asInt());
        break;
    case 63:
        endTimeScaleTransition();
        break;
    case 65:
        switchCameraMode(1, 0.0f);
        break;
    case 80:
        cancelCamArts(op[0].asInt(), op[1].asInt(), op[2].asInt() != 0);
        break;
    case 10:
        setFlag(17, true);
        break;
    case 11:
        setFlag(18, true);
        break;
    case 12:
        lightScale[0] = op[0].asFloat();
        break;
    case 13:
        holdCharacters(op[0].asInt() != 0);
        break;
    case 20:
    case 21:
        // Two kinds share one body here, and the comparison tells them apart; 42 to 45, 30, 31, 40
        // and 41 do the same.
        debugKill(c.kind == 20, op[0].asInt() != 0);
        break;
    case 22:
        postToCharacters(op[0].asInt(), op[1].asInt());
        break;
    case 75:
        // The characters keep no scene switch yet.
        absentOperation(c.kind, "the characters' scene switch");
        break;
    case 16:
        if (character() != nullptr) requestCharaLeave(op[0].asInt(), 0, op[1].asInt() != 0, op[2].asInt() != 0);
        break;
    case 51:
        setLockedTarget(op[0].asInt());
        break;
    case 15:
        // With flag 26 up the request is dropped, not kept for later.
        if (!flag(26) && character() != nullptr) revealHiddenChara(op[0].asInt());
        break;
    case 17:
        if (character() != nullptr) reviveSectionPart(op[0].asInt(), op[1].asInt());
        break;
    case 73:
        // The scene objects stand still before the character is taken out.
        if (const BattleObject* o = character(); o != nullptr) {
            if (o->sceneObjectHandle >= 0) scene::api::PauseObject(o->sceneObjectHandle, 0);
            removeChara(op[0].asInt(), true);
        }
        break;
    case 74:
        if (character() != nullptr) removeChara(op[0].asInt(), false);
        break;
    case 85:
        if (character() != nullptr) handOverStandBy(op[0].asInt());
        break;
    case 26:
        if (character() != nullptr) {
            if (BattleObject* leader = objectOf(leaderHandle); leader != nullptr && leader->asBattleChara() != nullptr)
                leader->asBattleChara()->setLockTargetHandle(op[0].asInt());
            // These run even when there is no leader whose lock could be set, and the push comes
            // before the refresh.
            pushBattleTarget();
            refreshTarget();
        }
        break;
    case 27:
        switchLeader(op[0].asInt());
        break;
    case 28: {
        // The first three words of op0 go over as 12 raw bytes in the machine's own byte order,
        // with no conversion.
        std::uint8_t bytes[12];
        for (int i = 0; i < 3; ++i) {
            const std::int32_t w = op[0].word(i);
            std::memcpy(bytes + 4 * i, &w, sizeof w);
        }
        setReserveValue(bytes);
        break;
    }
    case 35:
        leaderCancel();
        break;
    case 39:
        retarget(op[0].asInt() != 0, op[1].asInt() != 0);
        break;
    case 42:
    case 43:
        selectScreenEnemy(c.kind == 43);
        break;
    case 44:
    case 45:
        stepScreenEnemy(c.kind == 45);
        break;
    case 50:
        cycleLockedTarget(op[0].asInt());
        break;
    case 23:
    case 46:
    case 72:
    case 79:
    case 81:
        // Checked first so that a stale handle does not use up the kind's only log line.
        if (character() != nullptr) absentOperation(c.kind, "the character");
        break;
    case 71:
        // op1's three words: the killer, whether the death motion plays, the drop argument.
        if (BattleObject* o = character(); o != nullptr && o->asBattleChara() != nullptr)
            o->asBattleChara()->die(op[1].word(0), op[1].word(1) != 0, op[1].word(2));
        break;
    case 18:
        if (flag(58)) {
            // Clearing the flag makes it good for one message; a second command of this kind finds
            // it down.
            setFlag(58, false);
            absentOperation(c.kind, "the GUI's after-battle message");
        }
        break;
    case 19:
        releaseAggressiveAction(op[0].asInt(), false);
        break;
    case 24:
        // Flag 16 is raised only while flag 0 is up.
        if (flag(0)) setFlag(16, true);
        break;
    case 25:
        openLeaderSwitch(op[0].asInt() != 0, false);
        break;
    case 29:
        // Like kind 25, but with the first argument fixed to false whatever the operands hold.
        openLeaderSwitch(false, false);
        break;
    case 30:
    case 31:
        if (flag(20) && uiManager != nullptr) uiManager->sendEvent(c.kind == 30 ? 5 : 6);
        break;
    case 32: {
        const FixedName label = op[0].asName();
        // An unknown label is reported and never reaches the ability command.
        if (!s.abilityExists(label))
            reportDebugError(nullptr, __FILE__, __LINE__, kRoleData, "アビリティラベル<%s>がみつかりません", label.c_str());
        else useAbilityCommand(label);
        break;
    }
    case 33:
        leaderUseAbilityByName(op[0].asName(), op[1].asInt());
        break;
    case 34:
        // The stocked ability is taken by the reservation itself.
        leaderConfirm();
        endPauseMark();
        break;
    case 36:
        guardOnly();
        s.playGuiSe(26);
        break;
    case 38:
        // The leader's abilities that have not started; nothing without a leader.
        if (BattleObject* o = objectOf(leaderHandle); o != nullptr && o->asBattleChara() != nullptr)
            o->asBattleChara()->cancelAllNoExecuteAbility(1);
        break;
    case 40:
    case 41:
        if (!flag(54)) cycleTarget(c.kind == 41, true);
        // Sent even when flag 54 kept the target from cycling.
        if (flag(20) && uiManager != nullptr) uiManager->sendEvent(6);
        break;
    case 47:
        setTargetMarkerShown(op[0].asInt() != 0);
        break;
    case 48:
        openAugurMenu();
        break;
    case 49:
        closeAugurMenu();
        break;
    case 64:
        refreshTarget();
        break;
    case 52:
        // Flag 77 marks a request that is waiting, so it is taken down for each attempt and raised
        // again only if this one has to wait.
        setFlag(77, false);
        // Refused while the enemy-information pause holds the battle: asked for again.
        if (!requestCinematicBattle(op[0].asName(), op[1].asInt() != 0) && flag(35)) {
            setFlag(77, true);
            // Due 1 ms later, so a later pass tries again. A refusal while flag 35 is down is
            // final.
            postTimedCommand(52, 1, operandsOf(c), false);
        }
        break;
    // Listed so that they pass silently; the default branch would log them as absent.
    case 56:
    case 57:
        break;
    case 58:
        // op0 counts the attempts. Posted with 0, the command asks for a normal end; if that is
        // refused it returns with 1, and this branch forces the end.
        if (op[0].asInt() >= 1) {
            reportDebugError(nullptr, __FILE__, __LINE__, kRoleBattle,
                             "[battle]（エラーじゃないけど要報告)CINEMA_END_REQUESTのリトライ回数がMAXを超えたため強制終了");
            cinemaPlayer.end(true);
        } else if (!cinemaPlayer.end(false)) {
            BattleCommandOperands ops = operandsOf(c);
            ops.op[0] = BattleCommandValue::integer(op[0].asInt() + 1);
            // A delay of 0 does not loop within this pass, since its commands were already picked;
            // the copy waits for the next one.
            postTimedCommand(58, 0, ops, false);
        }
        break;
    case 59:
        // Polls once per pass until the player lets go. Flags 6 and 7 stay up until then.
        if (cinemaPlayer.resetIfReleased()) {
            setFlag(6, false);
            setFlag(7, false);
        } else {
            postTimedCommand(59, 0, operandsOf(c), false);
        }
        break;
    case 60:
        setFlag(19, true);
        break;
    case 61:
        setFlag(8, true);
        break;
    case 62:
        setFlag(10, true);
        break;
    case 66:
        // Sub-command 7 takes no values, so both are sent as zeros.
        scene::api::PostCommand24(cameraHandles[5], 7, scene::SceneValue16{}, scene::SceneValue16{});
        setFlag(15, true);
        break;
    case 67:
        // Sub-command 5 carries op0 and op1, sub-command 6 op2 and op3.
        scene::api::PostCommand24(cameraHandles[5], 5, sceneValueOf(op[0]), sceneValueOf(op[1]));
        scene::api::PostCommand24(cameraHandles[5], 6, sceneValueOf(op[2]), sceneValueOf(op[3]));
        break;
    case 68:
        // Without a skill cinema control the whole command is dropped, the script request
        // included.
        if (skillCinemaControl != nullptr) {
            skillCinemaControl->skillName = op[0].asName();
            skillCinemaControl->skillValue = op[1].asInt();
            ScriptCinemaRequest skill;
            skill.kind = 5;
            passScriptValues(skill);
        }
        break;
    case 69:
        // A second command while flag 25 is up changes nothing, so the mark keeps the time of the
        // first and the counter rises once per pause.
        if (!flag(25)) {
            setFlag(25, true);
            pauseMarkMs = battleTimeMs;
            s.raiseDenyCounter();
        }
        break;
    case 70:
        endPauseMark();
        break;
    case 76:
        if (uiManager != nullptr) uiManager->sendEvent(10);
        break;
    default:
        // Kinds 3 and 4 and everything outside 1..85 do nothing; the rest wait for their owners.
        if (c.kind >= 1 && c.kind <= 85 && c.kind != 3 && c.kind != 4) absentOperation(c.kind, "its operation");
        break;
    }
}

// The longest queue met at the start of a pass, waiting commands included. Nothing here resets it
// between battles.
std::int32_t battleCommandHighWater() { return gCommandHighWater.load(); }
// Counts each command taken through the switch, even those that found a stale handle and did
// nothing.
std::int64_t battleCommandsRun() { return gCommandsRun.load(); }

}  // namespace vireo::battle
