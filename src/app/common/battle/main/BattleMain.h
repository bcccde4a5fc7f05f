// The resident battle main object: the whole state of a battle (locks, flag bits, step, clocks,
// object tables, handles) from start-up to exit, reused by every battle. createBattleMain makes
// the one object (the battle interface does), destroyBattleMain ends it; a battle only moves it
// from idle (step 0) through its steps and back. Flag bits are numbered 0..95 across three
// words. The step machine runs on the update thread; the zone and the scripts call the set-up,
// finish and suspend operations from their own threads, which take `lock`. Neighbours are
// reached through BattleServices (absent answers until the game installs its own).
#pragma once
#include <app/common/battle/hit/BattleCharaStatusEffect.h>
#include <app/common/battle/camera/BattleCinemaPlayer.h>
#include <app/common/battle/main/BattleCommand.h>
#include <app/common/battle/main/BattleEventLog.h>
#include <app/common/battle/main/BattleLongVoice.h>
#include <app/common/battle/main/BattleObject.h>
#include <app/common/battle/chara/BattleAngelControl.h>
#include <app/common/battle/chara/BattleAugurRegistry.h>
#include <app/common/battle/script/BattleScriptBridge.h>
#include <app/common/battle/script/BattleScriptValue.h>
#include <app/common/battle/main/BattleTime.h>
#include <app/common/battle/main/BattleTimeScale.h>
#include <app/common/db/battle/DatabaseBattleAggressive.h>
#include <util/lib_sys/ThreadUtil.h>

#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Common/Math/Matrix44.h>

#include <atomic>
#include <cstdint>
#include <memory>

namespace Gf {
class GfIdNodeList;
}

namespace vireo::db {
struct BattleSceneDrop;
class BattleAbilityInfo;
}

namespace vireo::battle {

class BattleServices;
class BattleChara;
class BattleUiManager;
class BattleCinematicBattleModeControl;
class BattleCharaSceneCallback;
class BattleCharaStatusEffect;
struct BattleDamageSourceClip;
struct BattleHitResult;
class BattleMagicProgramRegistry;
class BattleCameraControl;
class BattleCameraSkillCinemaControl;
namespace camarts {
class BattleCameraArtsControl;
}
struct BattleCastEntry;
}  // namespace vireo::battle
namespace vireo::db {
class StatusEffectInfo;
}
namespace vireo::battle {

// The two battle-ability rows the main object handles by routines of their own: slow time,
// and the second special ability, whose cost is taken while time is slowed (bit 78).
inline constexpr FixedName AbilityNameTi900 = FixedName::fromText("ti900_00");
inline constexpr FixedName AbilityNameAt900 = FixedName::fromText("at900_00");
constexpr const FixedName* getAbilityNameAt900() { return &AbilityNameAt900; }

constexpr std::int32_t kBattleObjectCount = 19;
constexpr std::int32_t kBattleObjectHandleCount = 76;
constexpr std::int32_t kBattleDamageSourceCount = 48;
constexpr std::int32_t kBattleCameraCount = 5;
constexpr std::int32_t kBattleAggressiveActionCount = 4;
// Status effects and endurance records: enough for every status kind on 19 characters.
constexpr std::int32_t kBattleStatusItemCount = 55 * kBattleObjectCount;
constexpr std::int32_t kBattleCameraHandleCount = 15;
constexpr std::int32_t kBattleFlagBits = 96;
constexpr std::int32_t kStepHistorySize = 32;
constexpr std::int32_t kWaitReportMs = 5000;

// A chain of live battle objects of one kind, in order of creation. No locking: the battle's
// `lock` guards it.
struct BattleObjectList {
    BattleObject* first = nullptr;
    BattleObject* last = nullptr;
    std::int32_t count = 0;
    // Appends the object and whatever is chained behind it; null is ignored.
    void append(BattleObject* object);
    void remove(BattleObject* object);
    // Inserts the chain that begins at object between anchor and its follower.
    void insertChainAfter(BattleObject* anchor, BattleObject* object);
};

// A request for camera arts: the camera sequence, the asking ability's name, the priority (the
// smaller, the stronger; -1 unset) and the sub-priority that breaks a tie (255 unset), the
// character whose arts these are and the one the camera frames, and a carried value.
struct CameraArtsRequest {
    FixedName sequenceId{};
    FixedName artsName{};
    std::int32_t priority = -1;
    std::uint32_t subPriority = 255;
    std::int32_t owner = -1;
    std::int32_t target = -1;
    std::int32_t param = 0;
    std::int32_t spare = 0;
};

// The argument of set-up: the "btsc%05d" record and its sub-number.
struct BattleSceneRequest {
    std::int32_t scene = -1;
    std::uint8_t subNumber = 0;
};

class BattleMain {
public:
    // The battle object of a handle: null for -1, for a free slot and for a handle whose
    // generation no longer matches the slot's object. A slot index of 19 or more stops the
    // program. Takes `lock` for callers outside the battle; null without a battle main object.
    static BattleObject* getBattleObject(std::int32_t battleHandle);
    // The same look-up narrowed to a battle character: null for any other object.
    static BattleChara* getBattleChara(std::int32_t battleHandle);
    // The same lookup for battle code, which holds `lock`: one array index.
    BattleObject* objectOf(std::int32_t battleHandle) const;
    // Whether no battle runs (step 0); true without a battle main object. Takes `lock`.
    static bool isIdle();
    // Whether the battle is held (one of the suspend bits 35, 71, 79); false without a battle
    // main object. Takes `lock`.
    static bool isSuspended();
    // Flag bit 0..95 of the resident object under `lock`; false without one. A bit outside
    // 0..95 stops the program.
    static bool testFlag(std::int32_t bit);
    // The resident object, null before createBattleMain and after destroyBattleMain.
    static BattleMain* instance();

    // ---- Flag bits (the caller holds `lock` where a member says so). ----
    bool flag(std::int32_t bit) const;
    void setFlag(std::int32_t bit, bool on);
    // Bits 35, 71 and 79: the battle is held and its steps do not run (except step 25).
    bool held() const { return flag(35) || flag(71) || flag(79); }

    // ---- Steps (BattleMainSteps.cpp). ----
    // Records the old step in the program-wide ring of 32, sets `step`, sub-step 0, and
    // restarts both stopwatches. lockIt: take `lock` for the change.
    void setStep(std::int32_t step, bool lockIt);
    void setSubStep(std::int32_t subStep, bool lockIt);
    std::int32_t currentStep() const { return step.load(std::memory_order_relaxed); }
    // One frame of the step machine; then, when advance, the clock advance. Returns 0.
    std::int32_t runStep(bool advance, std::int32_t frameMs);
    void advanceTime(std::int32_t frameMs);
    // The pause button and the pause menu's answers (the first step of advanceTime): true
    // when an answer ended the pause this frame (the press that gave it was the menu's).
    bool runPauseMenuInput();
    // The fight's per-frame pass, run by the clock advance under `lock` with the scaled frame:
    // the arts camera handed back in step 4, every joined character's update in creation order
    // (gauge time 0 while bit 37 freezes it), their spec swaps, the HUD step (outside steps 18
    // to 21, while the HUD is up), the enemy AI's frame, the Durask gauge lowered by the frame.
    void updateFight(std::int32_t frameMs);
    // The fight's HUD step of each frame: the party's rows and the command abilities.
    void updateFightHud();
    // From step 3 on the characters of the stage ground are handed the scaled frame as well;
    // the operation of theirs that takes it is not built (said once).
    void passTimeToGroundCharas(std::int32_t frameMs);

    // ---- Set-up, finish and suspension (BattleMainSetup.cpp); any thread but the update one. ----
    // 0 while set-up is in progress (call again), 1 when done; later calls answer 1 until
    // finishBattle. Only the low byte of flags counts (1 entries, 2 motion viewer, 0x40 no database).
    std::int32_t setupBattle(const BattleSceneRequest& request, std::int32_t flags, bool noEntry);
    void finishBattle();
    void suspendBattle();
    // Closes the battle's objects once (bit 52): cameras, commands, damage sources, aggressive
    // actions and the player; unless keepField, the members' states go back to the database
    // (BattleMainEnd.cpp).
    void closeBattleObjects(bool keepField);
    // Puts every character's scene object on hold (or releases it).
    void holdCharacterScenes(bool on);
    // The commands' hold: every live character, its abilities that have not started cancelled
    // first; no release once the battle is decided (bit 26).
    void holdCharacters(bool on);

    // ---- Operations the steps call whose full work comes with later subsystems
    // (BattleMainOperations.cpp): each has the least effect the steps rely on. ----
    // Per-battle reset at the start of step 3: handles, clocks, counters, the result.
    void prepareBattle();
    // Whether the battle has an outcome (battleResult set by a battle operation) or the cast
    // says nothing is left to fight (checkBattleDecided); the caller holds `lock`.
    bool isBattleDecided() { return battleResult != 0 || checkBattleDecided(false); }
    // Bit 26 (decided already) or isBattleDecided, read under `lock`.
    bool decidedLocked();
    // The outcome becomes battleResult (none is an orderly stop); a win or the scene's own
    // ending is settled into the current result record, which is then committed; a loss is
    // not (BattleMainSettle.cpp).
    void settleBattle();
    // Time, GP, score, best record, battle count, trophies and items into the result record;
    // full: the scene's drop item and the death-zone GP too.
    void settleScore(bool full);
    // The scene's drop item into the result: 1 when added (a chance in 1/10,000 drawn below
    // 10,000, printed), else 0.
    std::int32_t rollSceneDropItem(const db::BattleSceneDrop& drop);
    // Where the field's drops fell: each item dropped for the field keeps the place of the
    // last character that dropped it (its ground under the character), so the settlement
    // lays it there; an item without a place lies at the stage's centre. Emptied by
    // prepareBattle; at most one place per kind the result can hold.
    static constexpr std::int32_t kFieldDropPlaces = 16;
    struct FieldDropPlace {
        FixedName item{};
        Varn::Kiva::Engine::Math::Vector position{};
    };
    void noteFieldDropPlace(const FixedName& item, const Varn::Kiva::Engine::Math::Vector& position);
    Varn::Kiva::Engine::Math::Vector fieldDropPlace(const FixedName& item) const;
    FieldDropPlace fieldDropPlaces[kFieldDropPlaces];
    std::int32_t fieldDropPlaceCount = 0;
    // GP received in this battle.
    std::int32_t gpGained = 0;
    // Closes the fight once (bit 46): the enemy AI stops, an open pause mark ends
    // (BattleMainEnd.cpp).
    void closeFight();
    // Back to the field: the objects closed, every character released, every flag bit but 73
    // cleared, the deny counter lowered again when the decision raised it. Bit 80 takes the
    // pause menu's quit path; retry: the battle is torn down to start again (BattleMainEnd.cpp).
    void returnToField(bool retry);
    // A scripted scene inside the fight: camera mode 4 for kind 5, else 2; bit 6 at the start,
    // bit 7 at the end with the main camera back; scene events 9 and 10 after the lock.
    void startEventPhase(std::int32_t kind);
    void endEventPhase(std::int32_t kind);
    // The cinematic battle mode (bit 61): a character down is brought back for it with a tenth of
    // its maximum HP plus 1 and goes down again when the mode ends.
    void startCinematicMode();
    void endCinematicMode();
    // ---- Camera arts (BattleMainCamArts.cpp); the caller holds `lock`. ----
    // Accepted unless the camera mode is other than -1, 0 or 1, the sequence has no row (reported),
    // stronger arts run, or the same no-restart sequence plays.
    bool requestCamArts(const CameraArtsRequest& request);
    // The short form: a sequence by name aimed at a character (-1 none), unset priorities.
    bool requestCamArts(const char* name, std::int32_t target);
    // Ends the running arts of that owner (-1 any) unless they are stronger than priority; with
    // returnToMain and a camera state to hand over, the main camera takes it and command 66 ends
    // the arts later (they keep their priority until then).
    bool cancelCamArts(std::int32_t owner, std::int32_t priority, bool returnToMain);
    // Stops any arts at once; queued kind-65 commands are removed, each reported.
    void resetCamArts();
    // Every queued command of the kind (first operand equal, or any with -1) from the timed,
    // immediate and deferred queues, each under its own lock; the number removed.
    std::int32_t removeQueuedCommands(std::int32_t kind, std::int32_t firstOperand);
    // The camera pattern of an ability for the character (its selection kind and four patterns);
    // only while at most one enemy is alive, unless the debug switch asks for them anyway.
    struct AbilityCameraPatterns {
        FixedName ability{};
        std::uint32_t selectionKind = 0;
        FixedName patterns[4] = {};
    };
    bool requestDefaultCamArts(const AbilityCameraPatterns& ability, std::int32_t chara);
    bool requestDefaultCamArts(const FixedName& abilityLabel, std::int32_t chara);
    // The camera of a broken character from the leader's side ("sys_break0".."3"), with the
    // debug switch only; a break of kind 4 has none.
    bool requestBreakCamArts(std::int32_t chara, std::int32_t breakKind);
    char cameraArtsName[16] = {};
    // The arts camera's control; null until the battle cameras are made.
    std::unique_ptr<camarts::BattleCameraArtsControl> cameraArtsControl;

    // ---- Camera mode and camera messages (BattleMainCamera.cpp); the caller holds `lock`. ----
    // Mode -1 (or outside 0..4) stops the program. The current mode again does nothing, except 1.
    void switchCameraMode(std::int32_t mode, float blendSeconds);
    void switchToMainCamera(float blendSeconds) { switchCameraMode(0, blendSeconds); }
    // The main camera looks at the character (or the leader's target, or the leader); the
    // answer of the character's camera notice (0 while characters take none).
    std::int32_t setMainCameraTarget(std::int32_t chara, bool skipInStep8);
    void setArtsCameraSubject(std::int32_t chara, std::int32_t mode);
    void artsCameraFollowDamageSource(std::int32_t source, bool keepArtsState, bool lockIt);
    // The member of party position slot 0..2 (kept in memberSlots[3 + slot]), told to the main
    // camera when its control exists; another slot changes nothing.
    void setPartyPositionMember(std::int32_t chara, std::int32_t slot);
    // A character's scene object was replaced: the look-at is set again, the leader re-sent
    // (main message 0), and the arts camera told (message 7).
    void notifyCharaSceneObjectChange(std::int32_t chara, std::int32_t oldObject, std::int32_t newObject);
    static float getDefaultFieldOfView() { return 45.0f; }
    // Battle camera 0..4 ("btl-maincam", "btl-artscam", none, "btl-cbtmodecam", "btl-sklcam"):
    // its control, its scene camera with the control attached, and its battle object; the
    // object's handle, -1 for type 2 or without a scene (said once). Another type stops.
    std::int32_t createBattleCamera(std::int32_t type);
    // The cinematic battle mode camera's control, owned by the scene (flag bit 3); -1 without one.
    std::int32_t createCinematicCameraControl();
    // A slot's battle object, control record and scene camera gone; its words back to -1.
    void releaseBattleCamera(std::int32_t slot);
    void releaseBattleCameras(bool lockIt);
    // The main and skill-cinema cameras' controls; null until the battle cameras are made.
    std::unique_ptr<BattleCameraControl> cameraControl;
    std::unique_ptr<BattleCameraSkillCinemaControl> skillCinemaControl;
    BattleObjectList cameraList;
    // Control message kind with three words to camera slot 0..4's control (dropped when empty).
    // Whether the battle camera shows the point with a margin (pixels) on each side; the camera
    // sees nothing until its projection is built (said once).
    bool cameraSeesPoint(const Varn::Kiva::Engine::Math::Vector& point, float marginX, float marginY) const;
    void sendCameraMessage(std::int32_t slot, std::int32_t kind, std::int32_t a = 0, std::int32_t b = 0,
                           std::int32_t c = 0);
    // ---- Long voices and sound cues (BattleMainVoice.cpp); the caller holds `lock`. ----
    // A line into the first free buffer (both with dual); while the filter is set only the five
    // opening lines are taken (and clear it); with none free the request is logged and dropped.
    void setLongVoice(const FixedName& resource, const FixedName& chara, std::uint8_t tag);
    // Stops the running lines (forced: frees them and releases their banks); in dual mode one
    // line is chosen and the filter set. False when dual finds none to cut.
    bool cutLongVoice(bool force);
    bool areLongVoicesBusy() const;
    bool areLongVoicesFree() const;
    // The count of "m290".."m293" before this use; -1 for another name.
    std::int32_t countMotionUse(const FixedName& motion);
    void resetMotionUse();
    // The actor state 21 (22 with bit 34) on a party "m891" that wins the ready roll, else on
    // the leader.
    void playReadyAction();
    // Command 47 with 0 and sound bus 2 of layer 2 faded out over a second.
    void fadeOutBattleSound();
    // The GUI's sound of a request's outcome (7, 35, 36, 26 or 37).
    void playRequestResultSound(std::int32_t result);
    BattleLongVoiceBuffer longVoices[2];
    std::uint8_t longVoiceDual = 0;
    std::uint8_t longVoiceFilter = 0;
    std::int32_t motionUseCounts[4] = {};
    // The steps update the long voices every frame (their playback side is the sound layer's:
    // counted only), the finish stops them; the game-over voice of a loss.
    void updateLongVoices();
    void stopAllLongVoices();
    void playGameOverVoice();
    std::int32_t gameOverVoices = 0;
    std::int32_t longVoiceUpdates = 0;
    std::int32_t longVoiceStops = 0;
    // Releases every live damage source, forced, as the battle's finish does.
    void releaseAllDamageSources();

    // ---- Tables and handles (BattleMainTables.cpp); the caller holds `lock`. ----
    // Each answers null for -1, for a free slot and for a handle whose slot now holds another
    // object; a slot outside the table stops the program.
    BattleObject* getDamageSource(std::int32_t handle) const;
    BattleObject* getAggressiveAction(std::int32_t handle) const;
    BattleObject* getCamera(std::int32_t handle) const;
    // A status record by id: null for -1, for a slot outside 0..1,044 and for an id that is
    // not the slot's record's own.
    BattleCharaStatusEffect* getStatusEffect(std::int32_t id) const;
    BattleCharaStatusEffect* getStatusItem(std::int32_t handle) const { return getStatusEffect(handle); }
    // A status record from the pool, built from its row, with its id entered in the table;
    // null with a report when the pool is empty.
    BattleCharaStatusEffect* allocStatusEffect(const db::StatusEffectInfo& row, std::int32_t time,
                                               std::int32_t duration, std::int32_t owner, std::int32_t source,
                                               const FixedName& sourceAbility);
    // The same for an endurance record of a status kind.
    BattleCharaStatusEffect* allocEnduranceRecord(std::int32_t kind, std::int32_t time, std::int32_t value,
                                                  std::int32_t rate, std::int32_t owner, std::int32_t source,
                                                  const FixedName& name);
    // Back to the pool (null is ignored); a record from outside the pool stops the program.
    void freeStatusEffect(BattleCharaStatusEffect* record);
    std::int32_t statusPoolFree() const;
    // The damage source a status row names (the full creation with no related character,
    // kind -1, no clip, no parent); -1 when it was refused.
    std::int32_t createDamageSource(std::int32_t owner, std::int32_t target, const FixedName& name,
                                    const FixedName& sourceAbility);
    void releaseDamageSource(std::int32_t handle) { removeDamageSource(handle, true, false); }
    // Command 9: a source the battle's camera follows tells the camera it has ended; under `lock`
    // when lockIt. Nothing for a handle that resolves to nothing.
    void releaseDamageSourceLocked(std::int32_t handle, bool lockIt);
    // The cinema end request: once (bit 58), command 18 with the operand after the delay.
    void requestCinemaEnd(float operand, std::int32_t delayMs);
    // Command 14: the queued shot of the source runs now; nothing once it has shot. A source
    // whose scene object cannot be made is released.
    void fireDamageSource(std::int32_t handle);

    // ---- Damage sources (BattleMainDamageSources.cpp); the caller holds `lock`. ----
    // A new damage source: refused (-1, reported) when the owner is gone or dead, a given
    // target is gone, the label has no row, or no block, id or obstacle is left. Queued for
    // its shot next frame.
    std::int32_t createDamageSource(std::int32_t owner, std::int32_t target, std::int32_t related,
                                    const FixedName& label, const FixedName& abilityLabel, std::uint8_t creationByte,
                                    std::int32_t kind, const BattleDamageSourceClip* clip, std::int32_t parent);
    // By label: the row's script may name another label; the row's copy count makes that many
    // (the user data goes to the first), then its chain of follow-ups with the first as parent,
    // at most 16 links, a link that waits handed over as a follow-up. The first handle or -1.
    std::int32_t createDamageSourceByLabel(std::int32_t owner, std::int32_t target, std::uint8_t mode,
                                           const FixedName& label, const FixedName& emitter, std::int32_t kind,
                                           std::int32_t userData, std::int32_t parent);
    // A child of a live source by label, with its owner, mode, emitter and kind; -1 (reported)
    // when the parent is gone.
    std::int32_t createSubDamageSource(std::int32_t parent, std::int32_t target, const FixedName& label);
    // Removal: release() the first time; unless forced, a source with live or reserved
    // children waits (releasePending) and the removal is retried every frame; then the
    // source is destroyed. hit: whether it hit something (kept for the AI).
    void removeDamageSource(std::int32_t handle, bool forced, bool hit);
    // Links a child source to its parent at the parent's matrix (the stage's without a scene
    // object), with the parent's owner-state event kinds and inherited settings; 1 when linked,
    // 0 when the child is -1 or either is gone.
    std::int32_t linkChildDamageSource(std::int32_t child, std::int32_t parent);
    // A follow-up by label from a parent source, reserving a link on it while its
    // "i16Delay" runs; -1 when refused.
    std::int32_t queueFollowUpDamageSource(std::int32_t parent, std::int32_t target, const FixedName& label);
    void onDamageSourceFinished(std::int32_t handle);
    // The speed scale of a damage source's motion program: the battle's time scale, except 1
    // when that scale is not 1 and target and owner both name characters of the player side
    // (groups 0 and 3) or of group 2.
    float getMagicSpeedScale(std::int32_t target, std::int32_t owner) const;
    // Removes the owner's sources whose record matches (1 a flag mask or the row's u1RsvFlag1,
    // 2-3 ability name, 4 label,
    // any other kind all), and the creations queued for the owner (kinds 5, 6 and 7) whose label
    // has no row or matches (rule 4 or the catch-all).
    void endDamageSourcesOf(std::int32_t owner, std::int32_t match, const FixedName& name, std::uint32_t mask);
    // Releases (not forced) the source character's damage sources that match: 1 rows marked to
    // end with their source, 3 label equal to `name`, 2 and 4 by row columns the sheet lacks,
    // any other kind all; then the creations queued for it (kinds 5, 6, 7) by the same rule, a
    // label without a row always matching. Takes `lock` and each queue's lock.
    void releaseDamageSourcesOf(std::int32_t source, std::int32_t match, const FixedName& name);
    // requestEndOnCrack on each running source the character owns.
    void requestEndOnCrack(std::int32_t chara);
    // The shots, retries and delayed follow-ups that are due, then phase 7 and 11 of every
    // source's control (the scene's control slots run them once the scene has them).
    void updateDamageSources();
    BattleObjectList damageSourceList;
    // Per role 0..15, the character slots that have emitted a source of that role this battle.
    std::uint32_t roleEmitMasks[16] = {};
    Varn::Kiva::Engine::Math::Matrix44 stageMatrix{};
    // The ability and member the battle's camera follows (damage sources tell the camera).
    FixedName followedAbilityName{};
    std::int32_t followedMemberIndex = -1;
    // The Durask time slow and its second flag (damage sources and their programs slow down).
    bool duraskSlow = false;
    bool duraskSecondSlow = false;
    static constexpr std::int32_t kPendingDamageSourceCount = 64;
    struct PendingDamageSource {
        std::int32_t handle = -1;     // shot or retry of this source
        std::int32_t parent = -1;     // follow-up: its parent, target, label and due time
        std::int32_t target = -1;
        FixedName label{};
        std::int32_t dueMs = 0;
        std::int32_t what = 0;        // 0 free, 1 shot, 2 removal retry, 3 follow-up
        bool hit = false;
    };
    PendingDamageSource pendingDamageSources[kPendingDamageSourceCount];
    std::int32_t isBattleObjectAlive(std::int32_t handle) const { return objectOf(handle) != nullptr ? 1 : 0; }
    // A second handle for controls and scripts; -1 with a report when all 76 are taken.
    std::int32_t createObjectHandle(BattleObject* object);
    void releaseObjectHandle(BattleObject* object);
    // A new battle character from the pool of 19 in the object table; -1 with a report when
    // the pool is empty, when 16 characters besides the party exist, or when no slot is free.
    std::int32_t createBattleChara();
    // Releases the character of a handle (nothing for a stale one): out of its chain, tables
    // and handles, its block back to the pool. Refused with a report while another
    // character's related slot holds it.
    void releaseBattleChara(std::int32_t handle);

    // ---- Character operations of the commands (BattleMainCharaCommands.cpp); the caller
    // holds `lock` unless lockIt. "Live" there: joined, not down and not retired. ----
    // The nearest live character other than reference whose group bit (1 << group) is in
    // groupMask (3-D distance from the scene objects, the first met winning a tie); -1 when
    // none or reference is -1 or not a character.
    std::int32_t nearestOfKinds(std::int32_t reference, std::uint32_t groupMask, bool lockIt);
    // The single-of-its-species mark for a party-side character, or for a body (part 0) whose
    // species record holds it alone; nothing for a handle that names no character.
    void markLastOfSpec(std::int32_t handle);
    // markLastOfSpec for every character.
    void markAllForAugur();
    // The HUD's three party rows cleared, each party member bound to its row again, and every
    // character's handle (kBattleObjectCount places, -1 filled) in HUD order into hudOrder.
    void resetHudSlots();
    void refreshHudSlots() { resetHudSlots(); }
    void refreshLeaderHud() { resetHudSlots(); }
    std::int32_t hudOrder[kBattleObjectCount] = {};
    // The cinema player asked to play a cinema of the kind; accepted, flags 6 and 7 clear.
    bool finishCinemaRequest(std::int32_t kind);
    // A cinema request from a script: the kind and two values, whose texts the request frees.
    struct ScriptCinemaRequest {
        std::int32_t kind = 0;
        BattleScriptValue values[2];
    };
    bool passScriptValues(ScriptCinemaRequest& request);
    // The first live character of group 2 in chain order; null when none.
    BattleChara* firstActiveOfClass();
    // The first live, selectable character of group 0 or 2 in chain order; -1 when none.
    std::int32_t firstSelectable();
    // The debug deaths: every live enemy-side character (enemySide) or every live one of group 0
    // loses its hit points, the nearest live character of the other side (group 0, or group 1)
    // becomes its last attacker, and it dies (an enemy only when its hit points fell below 1);
    // the invincible are skipped with a report. spare: group 0 spares those with flag 0; the
    // enemies' stay bit is kept nowhere yet, so sparing enemies does nothing (said once).
    void debugKill(bool enemySide, bool spare);
    // The character's leave (its two flags) now, or as command 16 after a positive delay (or
    // 1 ms while a character waits hidden).
    void requestCharaLeave(std::int32_t handle, std::int32_t delayMs, bool first, bool second);
    // A handle other than -1 becomes lockedTargetHandle, and the UI shows it.
    void setLockedTarget(std::int32_t handle);
    // Command 23 {character, value} for each live character of a selection: 1 the enemy the
    // player targets, 2 the other enemies, 3 debugWatchHandle (when valid), else party slot 0.
    void postToCharacters(std::int32_t selection, std::int32_t value);

    // ---- The cast (BattleMainCast.cpp; party slots in BattleMainParty.cpp); the caller holds
    // `lock` unless lockIt. ----
    // stateBytes holds the party members with a slot (byte 0), the living enemies of groups 1
    // and 5 (byte 4, signed) and each of the two groups (bytes 6 and 7).
    static constexpr std::int32_t kPartySlotCountByte = 0;
    static constexpr std::int32_t kEnemyAliveByte = 4;
    static constexpr std::int32_t kGroup1AliveByte = 6;
    static constexpr std::int32_t kGroup5AliveByte = 7;
    std::int32_t partySlotCount() const { return stateBytes[kPartySlotCountByte]; }
    std::int32_t enemyAlive() const { return std::int8_t(stateBytes[kEnemyAliveByte]); }
    std::int32_t group1Alive() const { return stateBytes[kGroup1AliveByte]; }
    std::int32_t group5Alive() const { return stateBytes[kGroup5AliveByte]; }
    std::uint8_t enemyEntryCount = 0;
    std::uint8_t neutralEntryCount = 0;
    std::uint8_t partyAlive = 0;
    std::uint8_t enemyPartsAlive = 0;
    std::uint8_t hiddenCount = 0;
    std::uint8_t openingPartyAlive = 0;
    std::uint8_t openingEnemyAlive = 0;
    std::uint8_t partyDead = 0;
    std::uint8_t countedKills = 0;
    // Clears the counters a new cast starts from.
    void resetCastCounters();
    // Counts a new character in by group: a party member takes the party slot of its party
    // index (a party index outside 0..2 is reported and leaves the slots alone; a fourth
    // member stops the program), enemies and neutrals their entry counters.
    void countNewChara(std::int32_t handle, std::int32_t group);
    // Into partyHandles[slot] (taken: the program stops), with asRegistered also the slot's
    // registered member, and into the member word of the character's standing position.
    void registerPartyMember(std::int32_t slot, std::int32_t handle, bool asRegistered);
    // The first member word of the three party positions that is not -1, else -1.
    std::int32_t getFirstSlotMember(bool lockIt);
    // A character became active or inactive: the living counters, bit 42 and the target.
    void updateAliveCounts(bool active, std::int32_t handle);
    // Bit 42: both enemy groups 1 and 5 have living characters.
    void refreshBothEnemyGroupsBit() { setFlag(42, group1Alive() > 0 && group5Alive() > 0); }
    void onCharaRevived(std::int32_t handle);
    // The death bookkeeping: counters, whether the death decides the battle, the winner and
    // last hit, the "battle.dead" count for the player, the target's loss.
    void onCharaDead(std::int32_t dead, std::int32_t killer, bool lockIt);
    // Busy: held by another character's slot, named by live damage sources, or a body whose
    // part byte holds breakable parts (its high half).
    bool isCharaBusy(const BattleChara& chara) const;
    // Deactivates (with deactivate) and releases a free character with flag 76 or the removal
    // debug switch; a busy one is asked again through command 74. 1 when released now.
    std::int32_t removeChara(std::int32_t handle, bool deactivate);
    // Every character in chain order, then every single handle to -1.
    void releaseAllCharas(bool lockIt);
    // A hidden character appears (nothing once the battle is decided).
    void revealHiddenChara(std::int32_t handle);
    // Part index 1..7 of a body: a part being released comes back with full hit points; a
    // living part, a bad parent or an empty slot is reported. The part's handle or -1.
    std::int32_t reviveSectionPart(std::int32_t parent, std::int32_t index);
    // Moves a character between groups with their counters; members and summons never move.
    void changeGroup(std::int32_t handle, std::int32_t group);
    // The freeze mark on every character (not while the cinematic control holds them);
    // clearing also releases every damage source.
    // A cinematic battle with the clip: refused (reported) under bits 61, 62, 47, 39 or 26,
    // while the enemy-information pause holds the battle, while the cinema player is busy and
    // without a cinematic control; otherwise bit 62 is set, bit 77 cleared, every character
    // held and frozen, and the control told the clip. The caller holds `lock`.
    bool requestCinematicBattle(const FixedName& clip, bool value);
    // A clip of the cinematic mode with its data, run by the cinematic control under `lock`
    // (taken here); 0 without a control or once the battle is decided (bit 26).
    std::int32_t executeCinematicClip(const void* clip, const void* data);
    void setAllCharasFrozen();
    void clearAllCharasFrozen();
    // Command 85: a character marked for release keeps its stand-by until another enemy-side
    // character stands by.
    void handOverStandBy(std::int32_t handle);
    // The battle is decided: while the fight runs, a debug kill or loss (bits 66, 67, 53);
    // with enemies alive, hidden or deaths pending, bit 18; else unless bit 63 or a hold.
    bool checkBattleDecided(bool lockIt);
    // The outcome of a decided battle: bit 66 (the debug kill of every enemy) and any other
    // case a win, bit 67 a loss.
    std::int32_t decideEnding();
    // Decides the battle once (bit 26): the outcome from decideEnding, the winning side frozen in
    // its status 26, the deny counter raised (or bit 50 when the application is paused)
    // (BattleMainEnd.cpp).
    void decideBattle();
    std::int32_t pendingDeaths = 0;
    // The cast from the battle's entries: specs checked (and their parts) first, then each
    // entry made; the player and leader, and the finish condition's character (protectedHandle,
    // bit 44).
    void createCast();
    // A character from an entry, counted, its parts made for a parent section; -1 when refused.
    std::int32_t createCharaFromEntry(const BattleCastEntry& entry);
    // Part index 1..7 of a parent from the parent spec's part entry; -1 when none was made.
    std::int32_t regeneratePart(std::int32_t parent, std::int32_t index);
    void regenerateAllParts(std::int32_t parent) {
        for (std::int32_t i = 1; i <= 7; ++i) regeneratePart(parent, i);
    }
    // A reinforcement of a spec named "<spec>.<n>" (n: the characters of that spec so far; the
    // spec part is cut so the number always fits), in the anchor's group unless one is given
    // (-1; kind 14 makes neutral group leaders), hidden until command 15 while the fight runs.
    std::int32_t createReinforcementBySpec(const FixedName& spec, std::int32_t anchor, std::uint32_t entryFlags,
                                           std::int32_t kind, std::int32_t subtype, std::int32_t group);
    // "<spec>.<n>" within a name of 15 characters.
    static FixedName reinforcementName(const FixedName& spec, std::int32_t n);
    // Activation: on needs the character's model loaded (reported otherwise).
    void activateChara(std::int32_t handle, bool on);
    std::int32_t timeMarks[4] = {};

    // ---- Targets (BattleMainTargets.cpp) and the steered character (BattleMainParty.cpp);
    // the caller holds `lock` unless lockIt. ----
    struct TargetQuery {
        std::int32_t searcher = -1;
        std::int32_t reference = -1;
        bool preferReferenceName = false;
        bool lockIt = false;
    };
    struct ScreenTargetQuery {
        std::uint32_t groupMask = 0;
        std::int32_t direction = 3;  // 1 left or previous, 3 right or next
        std::int32_t asker = -1;     // hostility is judged from it; -1 any living character
        std::int32_t current = -1;
        bool lockIt = false;
    };
    void setTarget(std::int32_t target, bool give, bool marker, bool camera);
    void updateTargetMarker(bool show);
    void setTargetMarkerShown(bool shown);
    void refreshTarget();
    void retarget(bool lost, bool second);
    std::int32_t findNearestTarget(const TargetQuery& query);
    std::int32_t findScreenTarget(const ScreenTargetQuery& query);
    void selectNearestTarget(bool keep);
    void selectNextScreenTarget(std::uint32_t groupMask, std::int32_t direction);
    void cycleTarget(bool forward, bool hostileOnly);
    void selectScreenEnemy(bool forward);
    std::int32_t stepScreenEnemy(bool forward);
    void onTargetGone(std::int32_t handle, bool byDeath, bool lockIt);
    // A character that is no longer shown is let go like a gone one (no death); the UI redraws.
    void onTargetHidden(std::int32_t handle);
    void switchLeader(std::int32_t handle);
    std::int32_t openLeaderSwitch(bool open, bool force);
    void pushBattleTarget();
    void setReserveValue(const std::uint8_t (&bytes)[12]);
    std::int32_t leaderCancel();
    std::int32_t leaderCancelPendingAbilities();
    std::int32_t nextTarget(std::int32_t from, bool backward);
    void cycleLockedTarget(std::int32_t direction);
    std::int32_t chooseTarget(std::int32_t chara);
    bool isTargetSwitching() const { return targetSwitchKind >= 3 && targetSwitchKind <= 6; }
    // True while the battle is held (bit 35) or, reported, while the UI is in mode 3.
    bool isStepGuarded();
    void setFocusCharacter(std::int32_t handle);
    // The UI's switch state (5 the steered character, 6 the target of the leader).
    std::int32_t uiSwitchState = 0;

    // ---- Reinforcements and placement (BattleMainReinforce.cpp); the caller holds `lock`. ----
    // The stage as far as placement needs it: stageMatrix and the radius of its circle of
    // arrivals.
    float stageRadius = 0.0f;
    // The stage volume (BattleStage.cpp): area, wall and ceiling objects (-1 none), made by
    // placeStage while the volume setting is on (the ceiling, raised by its height, only with
    // its own setting) and deleted at the battle's end.
    std::int32_t stageVolumes[3] = {-1, -1, -1};
    static bool stageVolumeEnabled;
    static bool ceilingVolumeEnabled;
    static float ceilingHeight;
    void createStageVolume(bool lockIt);
    void releaseStageVolume();
    // Inside the area volume (true without one); atCentreHeight puts the point at the stage
    // centre's height + 0.01 first.
    bool isInsideStage(const Varn::Kiva::Engine::Math::Vector& point, bool atCentreHeight) const;
    // The point moved into the area volume so that a sphere of margin stays inside; the point
    // itself without a volume.
    Varn::Kiva::Engine::Math::Vector clampToStage(const Varn::Kiva::Engine::Math::Vector& point, float margin,
                                                  bool atCentreHeight = false) const;
    // ---- The stage's questions (BattleStage.cpp); lockIt takes `lock`, else the caller holds it. ----
    // Shape 1 is a box (stageSize x half-width along the stage's x axis, z half-depth along
    // its z axis), any other a cylinder of radius stageSize x.
    static constexpr std::int32_t kStageBox = 1;
    // Stage placement before a battle's set-up: results cleared, constants re-read, the
    // application's bits 2, 3 and 4 as flag bits 21, 22 and 23 (23 clear for a caller with
    // flags), the result run restarted unless bit 22, the scene bound, and bit 31 for scene
    // 9901. Flag bit 0 stays as the set-up wrote it. Answers 1.
    std::int32_t placeStage(const BattleSceneRequest& request, std::int32_t callerFlags);
    Varn::Kiva::Engine::Math::Vector stageSize{};
    std::int32_t stageShape = 0;
    void setStageMatrix(const Varn::Kiva::Engine::Math::Matrix44& matrix, bool lockIt);
    Varn::Kiva::Engine::Math::Matrix44 getStageMatrix(bool lockIt);
    void setStageSize(const Varn::Kiva::Engine::Math::Vector& size, bool lockIt);
    Varn::Kiva::Engine::Math::Vector getStageSize(bool lockIt);
    void setStageShape(std::int32_t shape, bool lockIt);
    // The scene's camera when the stage was placed, and its field of view (twice the half angle).
    Varn::Kiva::Engine::Math::Matrix44 initialCamera{};
    float initialFov = 0.0f;
    Varn::Kiva::Engine::Math::Matrix44 getInitialCamera(bool lockIt, float* fov);
    // Whether the position a thirtieth of a second on is past a wall (a box's half sizes plus
    // margin, a cylinder's radius less margin) while the movement points out of it within the
    // angle limit (radians); no movement never leaves.
    bool isLeavingStage(const Varn::Kiva::Engine::Math::Vector& position,
                        const Varn::Kiva::Engine::Math::Vector& velocity, float margin, float angleLimit) const;
    // Joined characters other than the player and the highlighted one that reach into the
    // radius round the centre go to the first free spot on the circle just outside it, else
    // straight out.
    void clearStageCentre(float radius);
    // The average position and facing of the live characters of the groups in the mask
    // (bit 1 << group) as an upright frame; the stage matrix without one.
    Varn::Kiva::Engine::Math::Matrix44 getGroupFrame(std::uint32_t groupMask, bool lockIt);
    // A ray from start to end against the level's collision (kinds 1 and 2 ground rays, which
    // fall back to the stage's plane: true with hit 0). Without a hit the end point and the
    // backward direction; a point that is not finite gives a finite one of them, else the
    // stage centre, and false.
    bool raycastCollision(const Varn::Kiva::Engine::Math::Vector& start, const Varn::Kiva::Engine::Math::Vector& end,
                          std::int32_t kind, Varn::Kiva::Engine::Math::Vector* position,
                          Varn::Kiva::Engine::Math::Vector* normal, std::int32_t* hit);
    // The distance between two characters less both radii; 0 when either names none.
    float getSurfaceDistance(std::int32_t a, std::int32_t b);
    // The object whose battle script is running and its matrix (none, the identity, until the
    // battle scripts run).
    std::int32_t scriptCallerHandle = -1;
    // The battle scene's script class and its events.
    BattleScriptBridge scriptBridge;
    Varn::Kiva::Engine::Math::Matrix44 scriptCallerMatrix{};
    // Kept as the finish condition reads it (kind 2 names the protected character).
    std::int32_t finishConditionKind = 0;
    // A placement by rule 3..18 relative to the stage, a reference character (-1 the caller)
    // or the caller, turned by yaw and (all but rules 3, 4, 7 and 13) kept on the stage.
    Varn::Kiva::Engine::Math::Matrix44 computePlacement(std::int32_t rule, std::int32_t reference,
                                                        const Varn::Kiva::Engine::Math::Vector& offset, float yaw);
    // The first character whose entry name / spec name (part -1 on either side matches any)
    // is the given one; -1 when none.
    std::int32_t findCharaByEntryName(const FixedName& name);
    // With byLabel, when no spec name matched, a second pass takes the name (first field) or the
    // label (base spec, else the row's name) of the character's spec record.
    std::int32_t findCharaBySpecName(const FixedName& spec, std::int32_t part, bool byLabel = false);
    // The character's scene body at the placement, hidden until command 15 shows it.
    std::int32_t joinReinforcement(std::int32_t handle, const Varn::Kiva::Engine::Math::Matrix44& placement);
    std::int32_t reinforceByEntryName(const FixedName& name, std::int32_t rule, std::int32_t reference,
                                      const Varn::Kiva::Engine::Math::Vector& offset, float yaw);

    // ---- Queries and guards (BattleMainQueries.cpp); the caller holds `lock`. ----
    // Whether the battle may be interrupted now (menu: by the pause or enemy-information menu).
    bool canInterrupt(bool menu) const;
    // The scene's protection rule for a character: kind - 2 for a rule other than 2;
    // protectedHandle for another character; its HP percentage above the threshold (0 for a
    // maximum of 0), or without one its HP when not 0; otherwise it has fallen (bits 45 and
    // 18, resultMark 0) and the answer is 0.
    std::int32_t checkProtectedCharacter(std::int32_t handle);
    // ---- Script native calls (BattleMainNativeCall.cpp); the caller holds `lock`. ----
    // A battle script's call by id with four integers (fractions in thousandths, angles in
    // thousandths of a degree) and a name; the result is 0 unless the call gives one. An id
    // without an entry is reported; a few ids do nothing.
    std::int32_t nativeCall(std::int32_t id, std::int32_t a0, std::int32_t a1, std::int32_t a2, std::int32_t a3,
                            const FixedName& name);
    // At most four vectors from a native call of a battle script; a fifth is reported.
    void pushScriptVector(const Varn::Kiva::Engine::Math::Vector& v);
    void clearScriptVectors() { scriptVectorCount = 0; }
    std::int32_t scriptVectorCount = 0;
    Varn::Kiva::Engine::Math::Vector scriptVectors[4];
    // A script's call forwarded to the character of a handle, to camera slot 0..4, or to the
    // cinematic control; 0 when the handle or slot names nothing (script handles never stop
    // the program) or the receiver takes no native calls.
    std::int32_t charaNativeCall(std::int32_t id, std::int32_t handle, std::int32_t a0, std::int32_t a1,
                                 std::int32_t a2, std::int32_t a3, const FixedName& name);
    std::int32_t cameraNativeCall(std::int32_t id, std::int32_t camera, std::int32_t a0, std::int32_t a1,
                                  std::int32_t a2, std::int32_t a3, const FixedName& name);
    std::int32_t cinematicNativeCall(std::int32_t id, std::int32_t a0, std::int32_t a1, std::int32_t a2,
                                     std::int32_t a3, const FixedName& name);
    // The object or character of a script-given handle: null for -1, for a slot outside the
    // table, for a handle that no longer resolves (and for an object that is not a character).
    BattleObject* objectOfScript(std::int32_t handle) const;
    BattleChara* scriptChara(std::int32_t handle) const;
    // The camera a script builds from three vectors (rows s2 x s1, s2, s1, s0) and its half view
    // angle in radians, kept for the main camera control, which is not built yet.
    Varn::Kiva::Engine::Math::Matrix44 scriptCameraMatrix{};
    float scriptCameraHalfAngle = 0.0f;
    std::int32_t scriptCameraExtra = 0;
    float scriptTint[4] = {};
    FixedName scriptName{};
    // The armed pre-UI mask's kind (flag bit 76 marks it armed).
    std::int32_t preUiMaskKind = 0;
    // The angel pair the scripts start on a character; made by the first start request.
    std::unique_ptr<BattleAngelControl> attachedControl;
    // The last aggressive action triggered: its name (four words) and the row bound by it.
    std::uint32_t styleWork[4] = {};
    db::BattleAggressiveInfo aggressiveInfo;
    // The enemy-information menu on the focused, pinned or next target (step 4, input free).
    void openAugurMenu();
    void closeAugurMenu();
    bool augurPaused = false;
    bool augurArrows = false;
    // ---- Enemy information by species (BattleMainCast.cpp). ----
    // The cast's specs get their records as the cast is made; a character is counted in its
    // spec's record while it takes part and counted out when it leaves or goes. At the end the
    // knowledge and the counted encounters go to the monster book and the records go.
    BattleAugurRegistry augurRegistry;
    // The record of a spec, made when there is none (null when the pool is full).
    BattleAugurRecord* registerAugurSpec(const FixedName& spec);
    // Without a record for the character's spec: reported, nothing counted.
    void addToAugurRecord(BattleChara* chara, std::int32_t letter, bool notCounted);
    void removeFromAugurRecord(BattleChara* chara);
    void storeAugurKnowledge();

    // ---- Aggressive actions (BattleMainRecords.cpp); the caller holds `lock` unless lockIt. ----
    // A new, started action of the owner in one of the four slots; -1 with a report when all
    // are taken (the slot goes back when no block is left).
    std::int32_t createAggressiveAction(std::int32_t owner, std::int32_t parameter);
    // The owner's oldest live action, -1 when it has none.
    std::int32_t findAggressiveActionByOwner(std::int32_t owner, bool lockIt);
    // Stops and frees the action; nothing for a handle that names none.
    void releaseAggressiveAction(std::int32_t handle, bool lockIt);
    void releaseAggressiveActionOfOwner(std::int32_t owner, bool lockIt) {
        releaseAggressiveAction(findAggressiveActionByOwner(owner, lockIt), lockIt);
    }
    void releaseAllAggressiveActions();
    BattleObjectList aggressiveActionList;

    // ---- Command queues (BattleMainCommands.cpp); any thread posts. ----
    // Into the inbox, moved into the timed queue once a frame (dropped unless the fight runs).
    std::int32_t postImmediateCommand(std::int32_t kind, std::int32_t delayMs, const BattleCommandOperands& ops);
    // Into the timed queue, due at battleTimeMs + delay; 0 and nothing queued unless bit 5.
    // delayed: the delay counts down only while the battle is not held.
    std::int32_t postTimedCommand(std::int32_t kind, std::int32_t delayMs, const BattleCommandOperands& ops,
                                  bool delayed);
    std::int32_t postDeferredCommand(std::int32_t kind, const BattleCommandOperands& ops);
    std::int32_t postCommand(std::int32_t kind, const BattleCommandOperands& ops) {
        return postImmediateCommand(kind, 0, ops);
    }
    std::int32_t postTimedCommandNow(std::int32_t kind, const BattleCommandOperands& ops) {
        return postTimedCommand(kind, 0, ops, false);
    }
    std::int32_t postCommand20() { return postCommand(20, BattleCommandOperands{}); }
    std::int32_t postCommand21() { return postCommand(21, BattleCommandOperands{}); }
    bool moveImmediateCommands();
    void runTimedCommands();
    void runDeferredCommands();
    // Frees every command of that kind (with firstOperand other than -1, only those whose
    // first operand is that integer; a non-integer first operand stops the program).
    std::int32_t removeCommandsOfKind(BattleCommandList& queue, ThreadUtil::MutexEx& queueLock, std::int32_t kind,
                              std::int32_t firstOperand);
    // The caller holds the queue's lock.
    static void freeCommandList(BattleCommandList& queue);
    void clearCommandQueues(bool lockIt);
    // Runs every due command of one queue (BattleMainExecutor.cpp).
    void executeCommands(BattleCommandList& queue, ThreadUtil::MutexEx& queueLock);
    BattleCommandList timedCommands;
    BattleCommandList immediateCommands;
    BattleCommandList deferredCommands;

    // ---- Clocks. ----
    // The shown result time in ms (capped at 99:59:59.000).
    std::int32_t shownResultTimeMs() const;
    void addResultTime(std::int32_t scaledMs);

    // ---- Fields. Integers are 32-bit; handles -1 none. ----
    ThreadUtil::MutexEx lock;
    ThreadUtil::MutexEx timedCommandLock;
    ThreadUtil::MutexEx immediateCommandLock;
    ThreadUtil::MutexEx deferredCommandLock;
    std::atomic<std::uint32_t> flags[3];
    std::atomic<std::int32_t> step{0};
    std::int32_t subStep = 0;
    std::int32_t battleTimeMs = 0;
    std::int32_t battleTimeDeltaMs = 0;
    std::int32_t clockMs = 0;
    std::int32_t fightStartTimeMs = 0;
    std::int32_t pauseMarkMs = 0;
    std::int32_t pausedTotalMs = 0;
    std::int32_t heldSceneTimeMs = 0;
    std::int32_t menuMarkMs = 0;
    std::int32_t resultTimeMs = 0;
    // ---- Pauses (BattleMainPause.cpp); the caller holds `lock`. ----
    // The enemy-information pause (bit 35) and the pause (bit 79): refused, reported with
    // the request, under bits 47, 26 or 70, and when turning on under bit 62; false when the
    // bit already has that value. Turning on writes the characters back to the database first.
    bool setAugurPause(bool on);
    bool setPause(bool on);
    // The menu pause (bits 70 and 72; 71 when it holds the GUI): its span counts as paused
    // time when it ends. data is the caller's record; turning on while decided needs one.
    bool setMenuPause(std::int32_t on, bool holdGui, const void* data);
    // The pause mark (bit 25) ends: the deny counter lowered, its span counted as paused time
    // and the held characters let go.
    void endPauseMark();
    std::uint32_t menuPauseWork[4] = {};
    // The pause menu: opened only in step 4, with bits 39 and 47 clear, the step not guarded
    // and the battle interruptible; closing it quits when bit 80 asks for that. Quitting (once)
    // pauses everything, fades the screen out and goes to step 22.
    bool openPauseMenu();
    void closePauseMenu();
    void quitFromPause();
    BattleLimitTimer timeLimit;
    float timeScale = 1.0f;
    // ---- Time scale (BattleMainTimeScale.cpp); the caller holds `lock`. ----
    // A speed transition to `to` thousandths; the short form waits for nothing.
    void startTimeScaleTransition(std::int32_t to, std::int32_t fadeInMs, std::int32_t delayMs, std::int32_t holdMs,
                                  std::int32_t fadeOutMs);
    void startTimeScaleTransition(std::int32_t to, std::int32_t fadeInMs, std::int32_t holdMs, std::int32_t fadeOutMs) {
        startTimeScaleTransition(to, fadeInMs, 0, holdMs, fadeOutMs);
    }
    // Command 63: back to the normal speed at once.
    void endTimeScaleTransition();
    // Once a frame: every rate 0 while held, the transition's rates while one runs, else (when
    // applyNormal) the normal rates.
    void updateTimeScale(bool applyNormal);
    BattleTimeScaleTransition timeScaleTransition;
    // The slow-time gauge (never below 0): adding counts amount x the gauge rate / 100 unless the
    // gauge is frozen; spending counts only in the slow-time state (bit 78) outside a GP ability's
    // start (bit 83), and an empty gauge ends the state unless the player carries status 6.
    void addSlowTimeGauge(std::int32_t amount);
    bool canSpendSlowTimeGauge(std::int32_t cost) const;
    bool isSlowTimeGaugeEmpty() const { return slowTimeGauge <= 0; }
    void spendSlowTimeGauge(std::int32_t amount);
    // Leaves the slow-time state: the slowed clocks back at 1.0, bit 78 cleared. True.
    bool endSlowTime();
    // The second special ability "at900_00" (bit 60 lets it start): its cost spent, a part
    // refunded by the player's parameter 188, the characters held (bit 83) until the start is
    // finished, which also ends the slow-time state. 0.
    std::int32_t startGpAbility();
    void finishGpAbilityStart();
    std::int32_t slowTimeGauge = 0;
    // Whether the characters' scene objects follow the scene's time (off while held): scene
    // command 170 sets flag 12 of every character's scene object to not paused.
    void setCharaSceneUpdate(bool paused);
    bool charaSceneUpdate = true;
    BattleStopwatch stepWatch;
    BattleStopwatch subStepWatch;
    std::int32_t constantsRecord = 0;
    std::int32_t battleResult = 0;
    std::int32_t battleResultDetail = 0;
    std::int32_t resultMark = -1;

    std::unique_ptr<Gf::GfIdNodeList> objectHandleIds;
    BattleObject* objectHandles[kBattleObjectHandleCount] = {};
    std::unique_ptr<Gf::GfIdNodeList> objectIds;
    BattleObject* objects[kBattleObjectCount] = {};
    BattleObjectList charas;  // firstChara, lastChara, charaCount
    std::int32_t leaderHandle = -1;
    std::int32_t reserveHandle = -1;
    std::int32_t playerHandle = -1;
    std::int32_t winnerHandle = -1;
    std::int32_t lastHitHandle = -1;
    std::int32_t spareHandle = -1;
    std::int32_t partyHandles[3] = {-1, -1, -1};
    std::int32_t memberSlots[6] = {-1, -1, -1, -1, -1, -1};
    std::int32_t targetHandle = -1;
    std::int32_t previousTargetHandle = -1;
    std::int32_t focusHandle = -1;
    std::int32_t lockedTargetHandle = -1;
    std::int32_t spareTargetHandle = -1;
    std::int32_t protectedHandle = -1;
    std::int32_t targetSwitchKind = 0;
    std::uint8_t stateBytes[8] = {};
    float cameraZoom = 0.15f;
    std::unique_ptr<Gf::GfIdNodeList> damageSourceIds;
    BattleObject* damageSources[kBattleDamageSourceCount] = {};
    std::int32_t damageSourceCount = 0;
    std::unique_ptr<Gf::GfIdNodeList> statusItemIds;
    BattleCharaStatusEffect* statusItems[kBattleStatusItemCount] = {};
    // The blocks of the status pool; slot i of statusItemIds uses block i.
    struct StatusBlock {
        alignas(BattleCharaStatusEffect) unsigned char bytes[sizeof(BattleCharaStatusEffect)];
    };
    std::unique_ptr<StatusBlock[]> statusBlocks;
    std::int32_t debugHandle = -1;
    std::int32_t debugWord = 0;
    BattleCinematicBattleModeControl* cinematicControl = nullptr;
    std::int32_t cinematicWords[2] = {};
    BattleCinemaPlayer cinemaPlayer;
    std::unique_ptr<Gf::GfIdNodeList> cameraIds;
    BattleObject* cameras[kBattleCameraCount] = {};
    std::int32_t cameraMode = -1;
    std::int32_t cameraArtsOwner = -1;
    std::int32_t cameraHandles[kBattleCameraHandleCount] = {};
    std::unique_ptr<Gf::GfIdNodeList> aggressiveActionIds;
    BattleObject* aggressiveActions[kBattleAggressiveActionCount] = {};
    std::int32_t highlightHandle = -1;
    std::int32_t sceneId = -1;
    // The current battle repeat number, handed to a battle started again by script.
    std::uint8_t repeatNumber = 0;
    std::int32_t stageObjects[3] = {-1, -1, -1};
    float stageScales[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float stageWeights[2] = {1.0f, 1.0f};
    float stageAngle = 1.2217f;
    std::int32_t debugWatchHandle = -1;
    char cameraSequenceName[16] = {};
    char scriptRequestName[16] = {};
    std::int32_t cameraArtsPriority = -1;
    std::uint8_t cameraArtsState = 255;
    float lightScale[2] = {1.0f, 1.0f};
    std::int32_t partCharaCount = 0;
    // Characters' bookkeeping (BattleMainCharaServices.cpp): the highest spec rank of the
    // enemies that joined, and how many characters are joined now.
    std::int32_t highestEnemyRank = 0;
    std::int32_t joinedCharaCount = 0;
    void raiseHighestEnemyRank(std::int32_t rank);
    void notifyJoined(bool joined, std::int32_t handle);
    // The living enemy side's hit points over their sum when the fight started (0 when that
    // sum is 0), and the taking of that sum.
    float getEnemyHpRatio() const;
    void storeEnemyHpTotal();
    std::int64_t enemyHpTotalAtStart = 0;
    // A character's clip asks for a reinforcement of a kind and entry with three values. No
    // reinforcement of this kind is made yet: the request is kept (the last eight) and
    // refused with -1 and a report.
    struct ClipReinforcementRequest {
        std::int32_t chara = -1;
        FixedName name{};
        std::int32_t kind = 0;
        std::int32_t entry = 0;
        float values[3] = {0.0f, 0.0f, 0.0f};
    };
    std::int32_t requestClipReinforcement(std::int32_t chara, const FixedName& name, std::int32_t kind,
                                          std::int32_t entry, const float values[3]);
    ClipReinforcementRequest clipReinforcements[8];
    std::int32_t clipReinforcementCount = 0;
    // Characters by their spec name: one entry per name with the characters bearing it, whose letters
    // (A, B, ...) tell them apart. Change types 0, 3 and 4 only; other types change nothing.
    // A missing entry is made, and then the character takes a new letter; so does one asking
    // for letter -1. A new letter is the lowest no other character of the entry holds.
    void addToSpecList(std::int32_t chara, std::int32_t type, std::int32_t letter);
    // Takes the character out of the entry of its current spec name; a name without an entry
    // is reported.
    void removeFromSpecList(std::int32_t chara);
    struct SpecListEntry {
        FixedName spec{};
        std::int32_t members[kBattleObjectCount] = {};
        std::int32_t memberCount = 0;
    };
    SpecListEntry specList[kBattleObjectCount];
    std::int32_t specListCount = 0;
    // A character's scene object was replaced: every character is told (the cinematic and camera
    // owners name characters by handle, so nothing of the battle's own needs to follow).
    void onSceneObjectReplaced(std::int32_t chara, std::int32_t newScene, std::int32_t oldScene);
    // One step of the spec swap of every joined character that has one running; the frame's
    // character pass calls it once a frame.
    void stepSpecSwaps();
    // What lets the pad steer a character: input-off bits (any set: the pad steers nobody)
    // and the AI-pad mode (a forced-AI character follows the pad too). Nothing sets them yet.
    std::uint32_t inputOffBits = 0;
    bool aiPadMode = false;
    // The leader's current style 0..2 (-1 before the leader has one); -1 without a battle.
    static std::int32_t getCurrentStyleIndex();
    std::int32_t currentStyle = -1;
    // ---- Command abilities, GP abilities and styles (BattleMainAbility.cpp); the caller holds
    // `lock`. ----
    // The style the model shows by default (weapon set 0); both start at the database's style.
    std::int32_t baseStyle = 0;
    // What the command menu last showed per slot, and the lock bits: 16, 32, 64 and 128 lock
    // slots 2, 1, 3 and 0; the others lock without a slot.
    FixedName commandSlotNames[4] = {};
    std::uint8_t commandSlotStates[4] = {};
    std::uint32_t commandLockMask = 0;
    // The four slots of the current style: 0 without an ability or when the player may not use
    // or pay it now (statuses 26 and 52 and its lock bit block it), else 1; sent to the menu
    // when changed or forced.
    void refreshCommandAbilities(bool force);
    // Bits within 0x9f0 go through setCommandSlotLock one by one; the rest only change the mask.
    void setCommandLock(std::uint32_t bits, bool on);
    void setCommandSlotLock(std::uint32_t bit, bool on);
    // Whether an ability can be used now in battle or, for kind 1, from the field menu; an
    // ability without a row is reported and answers false.
    bool checkAbilityUsable(const FixedName& ability, bool fromField);
    // What an ability's effect rows would restore, and how full each value is now.
    struct RestoreValues {
        std::int64_t hp = 0, hpMax = 0;
        std::int64_t gauge = 0, gaugeMax = 0;
        std::int64_t gp = 0, gpMax = 0;
    };
    // Whether one of the ability's (at most four) chained effect rows restores a value that is
    // not full: types 6 and 7 HP, 8 the gauge, 10 GP; rows of other types are skipped.
    static bool effectRowsRestore(const db::BattleAbilityInfo& row, const RestoreValues& values);
    // Whether one of those rows hits its user or the user's side.
    static bool effectRowsActOnUser(const db::BattleAbilityInfo& row);
    // The field menu's test, which needs no battle: kind 1 only, its cost within the party's
    // GP, and an effect row that restores something of the party leader's that is not full.
    static bool checkFieldAbilityUsable(const FixedName& ability);
    // The GP abilities by name: kind 2 sets bit 80, kind 3 acts on the player (scaled down to
    // the GP left), kinds 1 and 4 start slow time ("ti900_00") or the second special ability
    // ("at900_00"); the cost is paid through the GP display. A name without a row is reported.
    void useGodAbility(const FixedName& ability);
    // An item's use ability from the battle menu (the GUI has taken the item from the bag):
    // kind 3 acts on the player at once and counts as an item used; the other kinds go to
    // the leader by name and are confirmed. Clears bit 81 either way; false for a name
    // without a row (reported) or a use nobody took.
    bool useItem(const FixedName& ability, std::int32_t value);
    // Slow time from the menu's button: the second special ability while slow time runs, else
    // slow time itself, each when the GP reach its cost.
    bool tryDurask();
    // Slow time starts: every other character at "fDrskRateEnm", the gauge at "fDrskTime" (+
    // the player's parameter 100), bit 78, the cost of "ti900_00" paid (part given back by
    // parameter 188), the play log's "battle.durask" and scene event 38.
    bool startDurask();
    std::int32_t slowTimeFilter = -1;
    // The next defined style forward or backward (styles without a name are skipped): true
    // when it changed. Counted in "battle.styleChange" either way.
    bool changeStyle(bool forward);
    // A command button of the battle menu pressed or released (slot 0..3): a press hands the
    // slot's ability of the current style to the leader when the player may use and pay it (a
    // shortage fires scene event 42); the queue flag counts a press the player cannot take
    // into counter instead. A release cancels a charge of that slot (no charge exists yet).
    // Always false. The caller holds `lock`.
    bool useCommandSlot(std::int32_t slot, bool pressed, bool queue, std::int32_t* counter);
    // The per-frame command buttons of the pad while the fight runs (step 4): bit i of each
    // mask is slot i pressed or released this frame.
    void runCommandButtons(std::uint32_t pressed, std::uint32_t released);
    // The style change buttons while the fight runs (step 4): bit 0 changes to the previous
    // available style, bit 1 to the next.
    void runStyleButtons(std::uint32_t pressed);
    // An ability handed to the leader: its name, the target (-1: the leader's own), the
    // command button (-1 none), the style (-1 none), whether it was queued and its cost.
    struct LeaderAbilityRequest {
        FixedName name{};
        std::int32_t target = -1;
        std::int32_t slot = -1;
        std::int32_t style = -1;
        bool queue = false;
        std::int32_t cost = 0;
    };
    // The leader takes the ability into its queue; false without a leader, with a target that
    // names no character, or when the queue refuses it.
    bool leaderUseAbility(const LeaderAbilityRequest& request);
    // The leader's queue reserves what it holds (its action starts): the number reserved.
    std::int32_t leaderConfirm();
    // leaderUseAbility, then leaderConfirm: whether both took it. Nothing while guarded.
    bool leaderRequest(const LeaderAbilityRequest& request);
    // An ability by name for the leader with the outcome's sound: 1 taken, -1 refused, 0 guarded.
    std::int32_t leaderUseAbilityByName(const FixedName& name, std::int32_t value);
    // The menu's ability command by name (command 32): handed to the leader, guarded by the
    // leader's state; the request-result sound tells the outcome.
    void useAbilityCommand(const FixedName& name);
    // The guard-only request: nothing is built behind it; 0.
    std::int32_t guardOnly() { return 0; }
    // 0 while a time stop holds the player (bit 54), else whether the battle is undecided.
    std::int32_t canPlayerAct() const { return flag(54) ? 0 : (flag(26) ? 0 : 1); }
    // The ability's cost for the character at its level in a style and slot (the cost bonus of
    // auto ability 291 is not kept by the characters yet).
    std::int32_t abilityCostWithBonus(const BattleChara& chara, const FixedName& ability) const;
    void refreshStyleUi();
    // The weapons of the styles other than baseStyle on the player's model at slots 10, 20
    // (their elements at + 1 and + 2), then the fight's opening: weapon set 0, the main enemies
    // activated, the camera on spareHandle, the enemy-information marks, the opening counters.
    void attachStyleWeapons();
    // What ability payments and the queue touch: GP committed by paid GP abilities, items used,
    // the cost-return setting (non-zero: executed item and GP abilities give back what they
    // took), the shared gauge in hundredths, the battle's Qvt recovery factor and the Qvt
    // freeze (the gauges stand still).
    std::int32_t gpInUse = 0;
    std::uint8_t usedItemCount = 0;
    std::int32_t costReturnMode = 0;
    std::int32_t sharedGauge = 0;
    float qvtRecoveryScale = 1.0f;
    // The per-battle count that scales the attack bonus of auto ability 67.
    std::int8_t attackBonusFactor = 0;
    bool qvtFrozen = false;
    std::int32_t getCostReturnMode() const { return costReturnMode; }
    float getQvtRecoveryScale() const { return qvtRecoveryScale; }
    // Signed hundredths; the gauge stays at least 0.
    void addSharedGauge(std::int32_t amount);
    // One piece of the item at the battle's item-table slot back into the bag; 0 while the
    // battle has no item table (said once).
    std::int32_t returnItem(std::int32_t slot);
    // The characters a numbered query finds for a source character, up to capacity into out
    // (out null: only counted): 0 the hostile ones it may target, 1 those it may not, 2 the
    // hostile ones targeting it (in character order), 3 those targeting or acting on it, 5 its
    // own side (for a party member the living of group 7); 4, the AI's damage-source shapes,
    // finds the source's target alone until the shapes are read. The number found.
    std::int32_t queryCharacters(std::int32_t query, std::int32_t handle, std::int32_t* out, std::int32_t capacity);
    // The battle's two special characters (-1 none); what makes a character special is not
    // given to the battle yet, so nothing sets them. Those set and other than own into out.
    std::int32_t specialMembers[2] = {-1, -1};
    std::int32_t getSpecialMembers(std::int32_t own, std::int32_t* out) const;
    // Orders two handles: party members by party index, others by enemy-information id and
    // part number; a handle naming no character after every character.
    std::int32_t compareCharaOrder(std::int32_t a, std::int32_t b) const;
    // Sorts count handles into out by comparator 0 (compareCharaOrder); the count.
    std::int32_t sortHandles(std::int32_t comparator, const std::int32_t* handles, std::int32_t* out, std::int32_t count);
    // ---- Hit and death services (BattleMainCharaServices.cpp). ----
    // The character debug damage is put down to: the nearest live character of the groups in
    // groupMask (2 the enemies of a player-side character, 1 the player's side); -1 when none
    // (making one is not built: said once).
    std::int32_t getDebugAttacker(std::int32_t chara, std::uint32_t groupMask);
    // Whether the shared (Durask) gauge can carry an ability of cost whole points; false while
    // the shared gauge's accounting is not built (said once).
    bool allowsDuraskCost(std::int32_t cost) const;
    // The battle's damage expression over its seven arguments (row id, attacker, character,
    // attack, magic, power, 0); 0 while the expression's class is not loaded (said once).
    std::int32_t calcDamage(const std::int32_t (&args)[7]);
    // The status duration expression in milliseconds over (attacker, seconds, coefficient, 0,
    // character); 0 while the class is not loaded (said once).
    std::int32_t calcEnchantTime(const std::int32_t (&args)[5]);
    // "apiCheckVoiceStatus" with (character, damage taken, trigger): the script decides whether it speaks.
    void checkVoiceStatus(const std::int32_t (&args)[3]);
    // Deaths and revivals of characters, counted for the battle's end check and result; any
    // thread (each takes the lock).
    void notifyDeath(std::int32_t chara, std::int32_t lastAttacker, std::int32_t killer);
    void notifyRevival(std::int32_t chara, std::int32_t notice);
    // A notice to the battle's script (kind 3 a landed hit); kept as the last one and a count
    // until the battle script takes them.
    void postScriptNotice(std::int32_t kind, std::int32_t chara, std::int32_t value, const FixedName& ability);
    // A battle event for the event list (2 an ability started, 6 an enemy died, 7 a player-side
    // character died; key: the ability name it sorts by); kept as the last one and a count until
    // the event list is built.
    void postBattleEvent(std::int32_t event, std::int32_t chara, std::int32_t a, std::int32_t b,
                         const FixedName& key = FixedName{});
    // A character's clip event with four values (clip event 4); kept as the last one and a count
    // until the battle's event bridge takes them.
    struct CharacterEventRecord {
        std::int32_t count = 0;
        std::int32_t chara = -1;
        std::int32_t values[4] = {};
    };
    void postCharacterEvent(std::int32_t chara, std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d);
    CharacterEventRecord characterEvents;
    // The break camera for a hit; whether a camera cut started (never, until the battle cameras).
    bool requestBreakCamera(std::int32_t chara, const BattleHitResult& result);
    // Whether the label is the ability the battle's camera follows (an empty label never is).
    bool isWatchedAbility(const FixedName& label) const {
        return !label.isEmpty() && followedAbilityName == label;
    }
    // Whether a held death may not be carried out now (the no-death mode; the cinematic and
    // finish checks come with the battle's end).
    bool deathsForbidden() const { return noDeathMode; }
    struct PostedRecord {
        std::int32_t count = 0;
        std::int32_t kind = -1, chara = -1, a = 0, b = 0;
        FixedName ability{};
    };
    // ---- What the characters' frame update asks of the battle. The stage, the battle's end
    // and the cameras answer these once they land; until then: no stage ground (level 0), the
    // closing steps never reached, no way blocked, the party defeat declined, the result -1,
    // and camera events, camera-arts cancels and defeats kept as the last one and a count. ----
    float groundLevel() const { return 0.0f; }
    // The battle field's placement; the identity until the stage gives one.
    static void getFieldMatrix(Varn::Kiva::Engine::Math::Matrix44* out) { out->setIdentity(); }
    bool hasReachedClosingSteps() const { return false; }
    bool isWayBlocked(const Varn::Kiva::Engine::Math::Vector& from, const Varn::Kiva::Engine::Math::Vector& to,
                      float distance, float angle) const;
    void startImmediateDefeat() { ++immediateDefeats; }
    // A character whose hit points entered the danger band; the battle's reactions to it come
    // with its targeting: the last one and a count are kept.
    void onCharaDanger(std::int32_t chara) {
        lastDangerChara = chara;
        ++dangerNotices;
    }
    std::int32_t lastDangerChara = -1;
    std::int32_t dangerNotices = 0;
    // Moves point into the battle area for a radius; without a battle area it stays.
    void fitToBattleArea(Varn::Kiva::Engine::Math::Vector* point, float radius) const {
        (void)point, (void)radius;
    }
    bool requestPartyMemberDefeat(std::int32_t chara);
    // The time stop of a character's technique holds battle flag 54; the HUD's part of it comes
    // with the HUD. None starts while one runs or the battle is ending.
    bool canStartTimeStop() const { return !flag(54) && !flag(26); }
    void startTimeStop() { setFlag(54, true); }
    void endTimeStop() { setFlag(54, false); }
    // An ability's execution against the character's action target; until the battle keeps
    // execution records the last one and a count are kept and it is always taken (1).
    std::int32_t registerExecution(const FixedName& ability, std::int32_t chara) {
        ++executions.count;
        executions.chara = chara, executions.ability = ability;
        return 1;
    }
    PostedRecord executions;
    // The pad-steered character's new target for the battle's target display; kept as the last
    // one and a count until the display takes it.
    void announceTarget(std::int32_t target) {
        ++targetAnnouncements.count;
        targetAnnouncements.chara = target;
    }
    PostedRecord targetAnnouncements;
    // The style exchange slot is free until the style exchange is built.
    bool isExchangeSlotEmpty() const { return true; }
    std::int32_t getResultValue() const { return resultValue; }
    void cameraEvent(std::int32_t event, std::int32_t chara);
    void cancelCharaCamArts(std::int32_t chara, std::int32_t priority);
    // A retiring character that the player targets: the player takes its fallback target.
    void onCharacterRetiring(std::int32_t chara);
    void setCharaActive(std::int32_t chara, bool active);
    std::int32_t immediateDefeats = 0;
    // The ability name that replacement rows of type 10 must match (none until set).
    FixedName replaceAbilityName{};
    std::int32_t resultValue = -1;
    PostedRecord cameraEvents;
    PostedRecord camArtsCancels;
    PostedRecord partyDefeatRequests;
    PostedRecord inactiveCharas;
    // The controller feedback of this frame keeps the highest level of each of its two motors.
    void requestControllerFeedback(std::int32_t low, std::int32_t high);
    // The scaling table's attack and magic factors for enemy level scaling (1 and 1 without a
    // table) and the scaling level (0 without one).
    float scalingFactor(std::int32_t column) const { (void)column; return 1.0f; }
    std::int32_t scalingLevel() const { return 0; }
    bool noDamageMode = false;
    bool noDeathMode = false;
    bool ignoreMinHp = false;
    std::int32_t deathNotices = 0;
    std::int32_t revivalNotices = 0;
    PostedRecord scriptNotices;
    PostedRecord battleEvents;
    std::int32_t feedbackLevels[2] = {};
    std::int32_t gpTotal = 0;
    std::int32_t moneyTotal = 0;
    BattleUiManager* uiManager = nullptr;
    BattleEventLog eventLog;
    // Adds an entry to the debug event log under `lock`; dropped when 64 wait.
    bool logEvent(const BattleEventEntry& entry);
    // The debug view's last stage: one entry moves on; the log is drawn in step 4 when shown.
    void drawEventLog(bool shown);
    std::unique_ptr<BattleCharaSceneCallback> sceneCallback;

    // Set-up progress 0..9: the stage setupBattle has reached; finishBattle resets it.
    std::atomic<std::int32_t> setupStage{0};
    // Whether step 26 made the motion viewer and step 28 has not destroyed it yet.
    bool motionViewerMade = false;
    // The thread that runs the step machine (0 before its first frame).
    std::atomic<std::uint64_t> updateThread{0};

    BattleMain();
    ~BattleMain();
    BattleMain(const BattleMain&) = delete;
    BattleMain& operator=(const BattleMain&) = delete;

private:
    void destroy();
    void stepStart();
    void stepRetry();
    void stepPrepare();
    void stepFight(std::int32_t frameMs);
    void stepHold();
    void stepDecided(std::int32_t frameMs);
    void stepResult(std::int32_t frameMs);
    // The character of winnerHandle; null when it is stale or not a character.
    const BattleChara* winnerChara() const;
    void stepReturnToField();
    void stepFinishing();
    void decideAndClose();
    void sendOpeningSignal();
    bool waitReport(BattleStopwatch& watch, const char* message);
    void executeCommand(BattleCommand& command);
    std::int32_t createDamageSourceOfCommand(const BattleCommand& command, std::int32_t owner, std::int32_t target,
                                             std::int32_t parent);
    void runDebugPadShortcuts();
    void absentOperation(std::int32_t kind, const char* what);
    void chooseOpeningCamera();
    void setCamArtsOwner(std::int32_t owner, std::int32_t priority);
    void applyRates(std::int32_t sceneRate, float rate, bool rendererToo, float rendererRate);

    std::int32_t waitMark_ = 0;
};

// Creates the resident object and its helpers (the battle UI manager); a second call stops the
// program. Destroy with destroyBattleMain, which stops the program without an object or when
// `lock` or `timedCommandLock` is still held.
BattleMain* createBattleMain();
void destroyBattleMain();

namespace testing {
// The program-wide step history ring and its write position.
std::int32_t stepHistory(std::int32_t slot);
std::int32_t stepHistoryPosition();
}  // namespace testing

}  // namespace vireo::battle
