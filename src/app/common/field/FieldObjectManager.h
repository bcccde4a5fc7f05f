// The field object manager: the table of 564 field object records with its in-use bitmap. A
// field object id is the index 0..563 of a record, -1 none. This least form keeps the records,
// their names and lookups, creation into the first free record and deletion, and hands a
// touched encounter symbol to the field API's encounter switch; the population, AI and managers
// that fill the records live above it. One manager, made by create and freed by destroy
// (records are not locked: the field update and the script natives use them).
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <plat/os/Sync.h>
#include <app/common/field/FieldBGMBattleManager.h>
#include <app/common/field/FieldBGMPriorityManager.h>
#include <app/common/field/FieldColorCorrectManager.h>
#include <app/common/field/FieldBGMScheduleManager.h>
#include <app/common/field/FieldGalloonManager.h>
#include <app/common/field/FieldHalcyraDownEffectManager.h>
#include <app/common/field/FieldLifeDurationManager.h>
#include <app/common/field/FieldNpcSeManager.h>
#include <app/common/field/FieldObjectActivator.h>
#include <app/common/field/FieldPlayerStatusManager.h>
#include <app/common/field/FieldRelativeTimerManager.h>
#include <app/common/field/FieldItemDropManager.h>
#include <app/common/field/FieldQuestManager.h>
#include <app/common/field/FieldShutterManager.h>
#include <app/common/field/FieldDeathZoneManager.h>
#include <app/common/field/FieldStreamManager.h>
#include <app/common/field/FieldSimpleEffectGenerator.h>
#include <app/common/field/FieldTypeBookshelf.h>
#include <app/common/field/train/FieldStationManager.h>
#include <app/common/field/FieldWorldTimerScheduler.h>
#include <app/common/field/ai/FieldAiFactorManager.h>
#include <app/common/field/ai/GoalWalk.h>
#include <app/common/field/ai/MissionNpcManager.h>

#include <atomic>
#include <cstdint>

namespace vireo::field {

namespace ai {
class FieldAi;
}
struct PlayerActionTarget;

constexpr std::int32_t kFieldObjectCount = 564;

struct FieldObject {
    FixedName name{};       // the key of findObjectId
    FixedName charaName{};  // the character name the talk and scene code read
    FixedName talkNames[3] = {};
    std::int32_t databaseChara = -1;
    std::int32_t sceneHandle = -1;  // generation << 16 | slot, -1 none
    ai::FieldAi* ai = nullptr;      // the object's AI (borrowed), null without one
    // Bits 0-3 talk counter (0..15), 12-15 kind, 16-26 background index.
    std::uint32_t packed = 0;
    std::int32_t entryRef = -1;  // negative: no mission entry
    std::uint32_t flagsA = 0, flagsB = 0;
    std::int32_t attachHandle = -1;  // the second scene handle, -1 none
    std::uint8_t stateValue = 0;     // used by kind-2 objects
    bool visible = false;
    // Hidden and made inactive by the objects' suspension, with what it had before (its scene
    // object's visible and active flags) to give back at the resume.
    bool suspended = false, visibleBeforeSuspend = false, activeBeforeSuspend = false;
    std::int32_t mapIcon = -1;             // the navigation-map icon, -1 none
    bool missionRequestPending = false;   // a mission request waits (entries of the first extra table)

    static constexpr std::uint32_t kKindShift = 12, kKindMask = 0xFu << kKindShift;
    static constexpr std::uint32_t kTalkMask = 0xFu;
    std::uint32_t kindBits() const { return (packed & kKindMask) >> kKindShift; }
    void setKindBits(std::uint32_t kind) { packed = (packed & ~kKindMask) | ((kind & 0xFu) << kKindShift); }
};

class FieldObjectManager {
public:
    static constexpr std::uint32_t kKindPlayer = 1;  // the party leader the player moves
    static constexpr std::uint32_t kKindSymbol = 4;  // touching it starts an encounter

    // Null while no manager exists (logged once).
    static FieldObjectManager* getInstance();
    static FieldObjectManager* create();
    static void destroy();

    // The record, or null when the id is not below 564 (unsigned: negative ids fail too) or
    // its record is not in use.
    FieldObject* getObject(std::int32_t id);
    // The index of the in-use record with that whole 16-byte name, or -1 (no special names).
    std::int32_t findObjectId(const FixedName& name) const;
    // A fresh record with the name in the first free place: its id, or -1 with a report when
    // all 564 are used.
    std::int32_t createObject(const FixedName& name, const FixedName& specName, std::uint32_t flags);
    // Frees the record; nothing for an id that names no object.
    void deleteObject(std::int32_t id);
    std::int32_t objectCount() const;
    // The touch handler's encounter road: a kind-4 symbol throws the encounter switch (on the
    // main thread, waiting for it) and is then recorded as the gauge's touched object.
    void onSymbolTouched(std::int32_t id);
    // The encounter road's field side, once a frame after the player: a symbol whose scene
    // object stands within reach of the player (kSymbolReach on the ground, kSymbolHeight up
    // or down) is touched, once until she has left its reach again; no touch while touch
    // events are blocked, the objects are suspended or an encounter is under way. Then the
    // encounter check for a touch of this or an earlier frame: while the deny counter is not
    // 0 it waits; otherwise the database records the touched symbol and the zone is asked for
    // its encounter, and a refusal releases the switch and the gauge (EncountFail).
    // A symbol within kSenseReach on the ground (the same height band) while no encounter is
    // under way gives the gauge its alert input (target 1024), none takes it away (0).
    static constexpr float kSymbolReach = 1.2f, kSymbolHeight = 2.0f, kSenseReach = 6.0f;
    void updateEncount(const float playerPosition[3]);
    // Popped symbols notice her: a symbol within kNoticeReach (on the ground, the same height
    // band) walks to her over the path search, its goal renewed once she has moved kGoalSlack
    // from it, while no encounter is under way and the objects are neither suspended nor
    // blocked; one out of reach, or with no way to her, stands. At most kChaseCount walk at once.
    static constexpr float kNoticeReach = 20.0f, kGoalSlack = 1.0f, kChaseArrive = 0.6f;
    static constexpr std::int32_t kChaseCount = 8;
    void chaseHer(const float playerPosition[3], float seconds);
    // The field's enemies are its symbols: the nearest one with a scene object at the last
    // encounter update (distance in 3-D from the player) and its id through id;
    // kNoEnemyDistance and -1 before any update or without one. Any thread: the heroine's
    // control reads it during the scene's frame.
    static constexpr float kNoEnemyDistance = 100000.0f;
    float nearestEnemy(std::int32_t* id) const;
    // The heroine's action target among the objects with a scene object, while no encounter is
    // under way and touches are not blocked: enemy symbols to strike, shown objects marked
    // talkable (bit 9 of the second flags word) to talk to, closed treasures (isClosedTreasure)
    // to open, chosen by reach and kind
    // (FieldActionChoice.h), aimed at kTargetHeight above the object with the action's text and
    // cursor kind; object -1 when there is none.
    static constexpr float kActionReach = 4.0f, kTargetHeight = 1.0f;
    static constexpr std::uint32_t kFlagTalkable = 1u << 9;
    void findActionTarget(const float playerPosition[3], PlayerActionTarget* out);
    // What the decide button does at record i (a PlayerAction; none for a free record or one
    // without a scene object).
    std::int32_t actionOf(std::int32_t i) const;
    // A shown object NPC holding a treasure cinema whose look is still 0: opening it gives its
    // row look 1, the opened look.
    static bool isClosedTreasure(const ai::ObjectNpc& n);
    // The field returns from the battle of an encounter: the switch and the gauge are free
    // again and the after-battle mark (flag 0x800) is set.
    static constexpr std::uint32_t kFlagAfterBattle = 0x800;
    void returnFromBattle();
    // The battle ended: a won battle's symbol is gone from the field; a lost or fled one stays
    // and is touched again only once she has left its reach.
    void onBattleEnded(bool won);
    // The touched symbol's aggressive action toward the player: the object of that name
    // turns to face her and plays its action "aggressive" (nothing for an unknown name or an
    // object without a scene object; the answer is PlayObjectAction's, -1 none).
    std::int32_t playAggressiveAction(const FixedName& name);
    // An enemy symbol of that name standing at the matrix: a kind-4 object of the character
    // spec with its scene object made from its database character, active. The object's id, or -1
    // (no room, no character, no scene object) with nothing left behind.
    std::int32_t placeSymbol(const FixedName& name, const FixedName& spec, const Varn::Kiva::Engine::Math::Matrix44& at);
    // The object id (made by createObject) becomes an enemy symbol shown at the matrix: its
    // scene object is made when it has none. False (the record left as it was, but for its
    // kind) when it names no object or no scene object can be made.
    bool showSymbol(std::int32_t id, const Varn::Kiva::Engine::Math::Matrix44& at);
    // The object leaves the field with its scene object (nothing for an id that names none).
    void removeObject(std::int32_t id);
    std::uint32_t flagWord = 0;
    // The state word: bit 0 objects suspended, 1 object update on, 3 touch events blocked,
    // 5 a field-entry mark; a second state byte whose bit 1 says the objects are ready; the
    // last touched record (-1 none) and the cinema requests still pending.
    static constexpr std::uint32_t kStateSuspended = 1u << 0, kStateUpdate = 1u << 1, kStateTouchBlocked = 1u << 3,
                                   kStateFlag5 = 1u << 5, kReadyBit = 1u << 1;
    std::uint32_t stateWord = 0;
    std::uint8_t readyState = 0;
    std::int32_t lastTouched = -1;
    std::int32_t pendingCinemaRequests = 0;
    // Suspends the in-use objects that have a scene object (the heroine's field object, the
    // symbols, the NPCs: hidden and inactive, so nothing of the field stands on a battle's
    // stage) and sets bit 0; resumeObjects gives each suspended object back the visible and
    // active flags it had and clears the bit. An object made while suspended is left as made.
    void suspendObjects(std::int32_t argument);
    // A cutscene ended (argument 1).
    void onCutsceneEnded(std::int32_t argument);
    void resumeObjects(std::int32_t argument);
    // The field starts: each manager hears of it (the music layers are reset, the placed
    // characters' sounds start empty, the population starts again from its reset and the
    // bookshelf finds its books' rows again; the others are not built yet).
    void enterField();
    FieldLifeDurationManager& lifeDuration() { return lifeDuration_; }
    FieldPlayerStatusManager& playerStatus() { return playerStatus_; }
    ai::MissionNpcManager& missionNpcs() { return missionNpcs_; }
    // The NPC population's frame: nothing once released; while stopped it runs frozen, with
    // no tick and no spawning or retiring, whatever the caller asks.
    void updatePopulation(bool frozen, bool skipRoundRobin, bool holdStreaming);
    // The zone's population counter: its first increment stops the population, its last
    // decrement lets it run again.
    void stopPopulation(bool on) { populationStopped_ = on; }
    bool isPopulationStopped() const { return populationStopped_; }
    // The zone's teardown: every NPC back to free and unbound, every entry dormant, and the
    // population stays released (no update) until the field starts again; the consumed-days
    // effects are stopped.
    void releasePopulation();
    // True once released with no mission NPC left pending or shown.
    bool isPopulationReleased();
    ai::FieldAiFactorManager& aiFactors() { return aiFactors_; }
    FieldObjectActivator& activator() { return activator_; }
    FieldTimerScheduleContainer& timerSchedules() { return timerSchedules_; }
    FieldRelativeTimerManager& relativeTimers() { return relativeTimers_; }
    FieldBGMPriorityManager& bgmPriority() { return bgmPriority_; }
    FieldNpcSeManager& npcSounds() { return npcSounds_; }
    FieldBGMBattleManager& bgmBattle() { return bgmBattle_; }
    FieldBGMScheduleManager& bgmSchedule() { return bgmSchedule_; }
    FieldGalloonManager& galloon() { return galloon_; }
    FieldHalcyraDownEffectManager& downEffect() { return downEffect_; }
    FieldTypeBookshelf& bookshelf() { return bookshelf_; }
    FieldSimpleEffectGenerator& consumedDaysEffects() { return consumedDays_; }
    FieldColorCorrectManager& colorCorrect() { return colorCorrect_; }
    train::FieldStationManager& stations() { return stations_; }
    train::FieldTrainManager& trains() { return trains_; }
    FieldStreamManager& streams() { return streams_; }
    FieldQuestManager& quests() { return quests_; }
    FieldItemDropManager& itemDrops() { return itemDrops_; }
    FieldShutterManager& shutters() { return shutters_; }
    FieldDeathZoneManager& deathZones() { return deathZones_; }
    // The field is set up: the world-clock schedulers are made anew against the clock's time,
    // every relative timer is stopped, the down effect and recovery orbs are cleared, the
    // outfit colour table is checked, the stations, the trains and the quest table are built anew, the
    // item-drop searches are freed, the shutters forgotten and the light streams are released
    // and hear the clock's time jumps again.
    void setUpManagers();
    // The field global parameters from the resident sheet "r_field_global", when it exists
    // (the table is the field's, not one manager's).
    static void loadGlobalParams();
    // One frame of the managers that run every frame (frame ticks of 1/300,000 s).
    void updateManagers(std::int64_t frameTicks);

    // Scripts' requests that wait for a safe moment of the field: cinema scripts (three names
    // each, a ring of 8) and field-idle waits (two names each, at most 3). A full queue
    // reports and drops the request. Any thread; the player's input stays blocked while a
    // cinema script is queued.
    static constexpr std::int32_t kSafeActionCinemaScriptCount = 8;
    static constexpr std::int32_t kScriptWaitFieldIdleCount = 3;
    void pushSafeActionCinemaScript(const FixedName& first, const FixedName& second, const FixedName& third);
    // True when a queued entry's first name equals name.
    bool isSafeActionCinemaScriptQueued(const FixedName& name);
    std::int32_t getSafeActionCinemaScriptCount();
    // The oldest entry, taken out of the ring; false when none is queued.
    bool popSafeActionCinemaScript(FixedName out[3]);
    // Once a field frame: while the zone stands in its idle field state, no event and no
    // cinema runs, the oldest queued entry starts as the script cinema (name, succession, end)
    // and leaves the queue, which gives the player's input back once the queue is empty.
    // True when one was started.
    bool runSafeActionCinemaScript(bool eventRunning);
    void pushScriptWaitFieldIdle(const FixedName& first, const FixedName& second);
    std::int32_t getScriptWaitFieldIdleCount();
    // The oldest wait, taken out of the list; false when none.
    bool popScriptWaitFieldIdle(FixedName out[2]);
    // Both queues emptied (the field's set-up).
    void clearScriptQueues();

    // The appearance object the database rebinds (kept with or without a manager); any thread.
    static void rebindAppearanceObject(std::int32_t sceneObject);
    static std::int32_t getAppearanceObject();  // -1 when none

private:
    FieldObjectManager() = default;
    bool encounterUnderWay() const;
    struct SymbolChase {
        std::int32_t id = -1;
        ai::GoalWalk walk;
        float goal[3] = {};
    };
    SymbolChase chases_[kChaseCount];
    struct CinemaScriptEntry {
        FixedName names[3];
    };
    struct FieldIdleWait {
        FixedName names[2];
    };
    plat::os::CriticalSection scriptQueueLock_;
    CinemaScriptEntry cinemaScripts_[kSafeActionCinemaScriptCount] = {};
    std::int32_t cinemaScriptHead_ = 0, cinemaScriptCount_ = 0;
    FieldIdleWait idleWaits_[kScriptWaitFieldIdleCount] = {};
    std::int32_t idleWaitCount_ = 0;
    bool inUse(std::int32_t i) const { return (used_[i / 32] >> (i % 32)) & 1u; }
    // Record i is an in-use symbol with a scene object, standing at *at.
    bool symbolPosition(std::int32_t i, Varn::Kiva::Engine::Math::Vector* at) const;
    void measureNearestEnemy(const float playerPosition[3]);
    // The distance's bits in the high word and the id in the low one, so a reader gets a pair.
    std::atomic<std::uint64_t> nearestEnemy_{packNearestEnemy(kNoEnemyDistance, -1)};
    static std::uint64_t packNearestEnemy(float distance, std::int32_t id);
    FieldObject records_[kFieldObjectCount];
    std::uint32_t used_[(kFieldObjectCount + 31) / 32] = {};
    ai::MissionNpcManager missionNpcs_;
    bool populationStopped_ = false, populationReleased_ = false;
    ai::FieldAiFactorManager aiFactors_;
    FieldObjectActivator activator_;
    FieldLifeDurationManager lifeDuration_;
    FieldPlayerStatusManager playerStatus_;
    FieldTimerScheduleContainer timerSchedules_;
    FieldRelativeTimerManager relativeTimers_;
    FieldBGMPriorityManager bgmPriority_;
    FieldNpcSeManager npcSounds_;
    FieldBGMBattleManager bgmBattle_{bgmPriority_};
    FieldBGMScheduleManager bgmSchedule_{bgmPriority_};
    FieldGalloonManager galloon_;
    FieldHalcyraDownEffectManager downEffect_;
    FieldTypeBookshelf bookshelf_;
    FieldSimpleEffectGenerator consumedDays_;
    FieldColorCorrectManager colorCorrect_;
    train::FieldStationManager stations_;
    train::FieldTrainManager trains_;
    FieldStreamManager streams_;
    FieldQuestManager quests_;
    FieldItemDropManager itemDrops_;
    FieldShutterManager shutters_;
    FieldDeathZoneManager deathZones_;
};

}  // namespace vireo::field
