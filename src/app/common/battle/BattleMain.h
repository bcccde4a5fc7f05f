// The resident battle main object: the whole state of a battle (locks, flag bits, step, clocks,
// object tables, handles) from start-up to exit, reused by every battle. createBattleMain makes
// the one object (the battle interface does), destroyBattleMain ends it; a battle only moves it
// from idle (step 0) through its steps and back. Flag bits are numbered 0..95 across three
// words. The step machine runs on the update thread; the zone and the scripts call the set-up,
// finish and suspend operations from their own threads, which take `lock`. Neighbours are
// reached through BattleServices (absent answers until the game installs its own).
#pragma once
#include <app/common/battle/BattleCharaStatusEffect.h>
#include <app/common/battle/BattleCinemaPlayer.h>
#include <app/common/battle/BattleCommand.h>
#include <app/common/battle/BattleEventLog.h>
#include <app/common/battle/BattleObject.h>
#include <app/common/battle/BattleTime.h>
#include <util/lib_sys/ThreadUtil.h>

#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Common/Math/Matrix44.h>

#include <atomic>
#include <cstdint>
#include <memory>

namespace Gf {
class GfIdNodeList;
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
}  // namespace vireo::battle
namespace vireo::db {
class StatusEffectInfo;
}
namespace vireo::battle {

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

    // ---- Set-up, finish and suspension (BattleMainSetup.cpp); any thread but the update one. ----
    // 0 while set-up is in progress (call again), 1 when done; later calls answer 1 until
    // finishBattle. Only the low byte of flags counts (1 entries, 2 motion viewer, 0x40 no database).
    std::int32_t setupBattle(const BattleSceneRequest& request, std::int32_t flags, bool noEntry);
    void finishBattle();
    void suspendBattle();
    // The closing operation of the zone's result, once (bit 52).
    void closeBattle(bool fromSuspension);
    // Puts every character's scene object on hold (or releases it).
    void holdCharacterScenes(bool on);
    // The commands' hold: every live character, its abilities that have not started cancelled
    // first; no release once the battle is decided (bit 26).
    void holdCharacters(bool on);

    // ---- Operations the steps call whose full work comes with later subsystems
    // (BattleMainOperations.cpp): each has the least effect the steps rely on. ----
    // Per-battle reset at the start of step 3: handles, clocks, counters, the result.
    void prepareBattle();
    // Whether the battle has an outcome (battleResult set by a battle operation).
    bool isBattleDecided() const { return battleResult != 0; }
    // The outcome becomes battleResult; none is an orderly stop.
    void settleBattle();
    // Closes the fight once (bit 46).
    void closeFight();
    // Accepts a camera-arts request: its name and the character it aims at (-1 none).
    void requestCamArts(const char* name, std::int32_t target);
    char cameraArtsName[16] = {};
    // The battle's long voice lines (the steps update them every frame, the finish stops them)
    // and the game-over voice of a loss. No voice is requested until the battle's voices exist,
    // so these only count calls.
    void updateLongVoices();
    void stopAllLongVoices();
    void playGameOverVoice();
    // An aggressive action owned by the character: its handle or -1. The aggressive actions
    // are not built yet, so every request is refused (said once); the last owner asked and
    // the number of requests are kept.
    std::int32_t createAggressiveAction(std::int32_t owner, std::int32_t action);
    std::int32_t lastAggressiveActionOwner = -1;
    std::int32_t aggressiveActionRequests = 0;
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

    // ---- Damage sources (BattleMainDamageSources.cpp); the caller holds `lock`. ----
    // A new damage source: refused (-1, reported) when the owner is gone or dead, a given
    // target is gone, the label has no row, or no block, id or obstacle is left. Queued for
    // its shot next frame.
    std::int32_t createDamageSource(std::int32_t owner, std::int32_t target, std::int32_t related,
                                    const FixedName& label, const FixedName& abilityLabel, std::uint8_t creationByte,
                                    std::int32_t kind, const BattleDamageSourceClip* clip, std::int32_t parent);
    // Removal: release() the first time; unless forced, a source with live or reserved
    // children waits (releasePending) and the removal is retried every frame; then the
    // source is destroyed. hit: whether it hit something (kept for the AI).
    void removeDamageSource(std::int32_t handle, bool forced, bool hit);
    // A follow-up by label from a parent source, reserving a link on it while its
    // "i16Delay" runs; -1 when refused.
    std::int32_t queueFollowUpDamageSource(std::int32_t parent, std::int32_t target, const FixedName& label);
    void onDamageSourceFinished(std::int32_t handle);
    // The speed scale of a damage source's motion program: the battle's time scale, except 1
    // when that scale is not 1 and target and owner both name characters of the player side
    // (groups 0 and 3) or of group 2.
    float getMagicSpeedScale(std::int32_t target, std::int32_t owner) const;
    // Removes the owner's sources whose record matches (1 a flag mask, 2-3 ability name, 4 label).
    void endDamageSourcesOf(std::int32_t owner, std::int32_t match, const FixedName& name, std::uint32_t mask);
    // requestEndOnCrack on each running source the character owns.
    void requestEndOnCrack(std::int32_t chara);
    // The shots, retries and delayed follow-ups that are due, then phase 7 and 11 of every
    // source's control (the scene's control slots run them once the scene has them).
    void updateDamageSources();
    BattleObjectList damageSourceList;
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
    // The debug deaths: every live enemy-side character (enemySide) or every live one of group 0
    // loses its hit points, the nearest live character of the other side (group 0, or group 1)
    // becomes its last attacker, and it dies (an enemy only when its hit points fell below 1);
    // the invincible are skipped with a report. spare: group 0 spares those with flag 0; the
    // enemies' stay bit is kept nowhere yet, so sparing enemies does nothing (said once).
    void debugKill(bool enemySide, bool spare);
    // The character's leave (its two flags) now, or after a positive delay as command 16.
    void requestCharaLeave(std::int32_t handle, std::int32_t delayMs, bool first, bool second);
    // A handle other than -1 becomes lockedTargetHandle, and the UI shows it.
    void setLockedTarget(std::int32_t handle);
    // Command 23 {character, value} for each live character of a selection: 1 the enemy the
    // player targets, 2 the other enemies, 3 debugWatchHandle (when valid), else party slot 0.
    void postToCharacters(std::int32_t selection, std::int32_t value);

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
    void removeCommandsOfKind(BattleCommandList& queue, ThreadUtil::MutexEx& queueLock, std::int32_t kind,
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
    BattleLimitTimer timeLimit;
    float timeScale = 1.0f;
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
    std::int32_t durationDefaults[4] = {1000, 1000, 1000, 1000};
    std::int32_t partCharaCount = 0;
    // Characters' bookkeeping (BattleMainCharaServices.cpp): the highest spec rank of the
    // enemies that joined, and how many characters are joined now.
    std::int32_t highestEnemyRank = 0;
    std::int32_t joinedCharaCount = 0;
    void raiseHighestEnemyRank(std::int32_t rank);
    void notifyJoined(bool joined, std::int32_t handle);
    // The leader's current style 0..2 (-1 before the leader has one); -1 without a battle.
    static std::int32_t getCurrentStyleIndex();
    std::int32_t currentStyle = -1;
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
    // The characters a numbered query finds for a character, up to capacity into out (out may
    // be null to count). The queries come with the battle's targeting; until then none is found.
    std::int32_t queryCharacters(std::int32_t query, std::int32_t handle, std::int32_t* out, std::int32_t capacity);
    // ---- Hit and death services (BattleMainCharaServices.cpp). ----
    // The battle's damage expression over its seven arguments (row id, attacker, character,
    // attack, magic, power, 0); 0 while the expression's class is not loaded (said once).
    std::int32_t calcDamage(const std::int32_t (&args)[7]);
    // The status duration expression in milliseconds over (attacker, seconds, coefficient, 0,
    // character); 0 while the class is not loaded (said once).
    std::int32_t calcEnchantTime(const std::int32_t (&args)[5]);
    // Deaths and revivals of characters, counted for the battle's end check and result.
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
    bool hasReachedClosingSteps() const { return false; }
    bool isWayBlocked(const Varn::Kiva::Engine::Math::Vector& from, const Varn::Kiva::Engine::Math::Vector& to,
                      float distance, float angle) const;
    void startImmediateDefeat() { ++immediateDefeats; }
    // Moves point into the battle area for a radius; without a battle area it stays.
    void fitToBattleArea(Varn::Kiva::Engine::Math::Vector* point, float radius) const {
        (void)point, (void)radius;
    }
    bool requestPartyMemberDefeat(std::int32_t chara);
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
    void returnToField(bool retry);
    bool waitReport(BattleStopwatch& watch, const char* message);
    void executeCommand(BattleCommand& command);
    std::int32_t createDamageSourceOfCommand(const BattleCommand& command, std::int32_t owner, std::int32_t target,
                                             std::int32_t parent);
    void runDebugPadShortcuts();
    void absentOperation(std::int32_t kind, const char* what);
    void chooseOpeningCamera();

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
