// The game's effect manager and the calls by which the layers beside it reach it. Its
// arrival tells the effects bridges that effects ending on their own are released by their
// holders at once. The free functions below act on the instance and answer "absent" (false,
// -1, nothing queued) while there is none.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <util/lib_gf/GfList.h>
#include <util/lib_sys/ThreadUtil.h>

#include <atomic>
#include <cstdint>
#include <vector>

namespace Varn::Kiva::Engine::Common::ISceneObject {
class IEffect;
}
namespace Varn::Kiva::Engine::Fw::SceneObject {
class Actor;
}

namespace vireo::effect {

// The manager's commands on a background block's effects.
constexpr std::int32_t kBgBlockEffectsOn = 26;
constexpr std::int32_t kBgBlockEffectsOff = 27;

struct BgBlockCommand {
    std::int32_t command;
    std::int32_t location;
    std::int32_t block;
};

// Queues a block command under the manager's lock; any thread (dropped, said, without one).
void queueBgBlockCommand(std::int32_t command, std::int32_t location, std::int32_t block);
// Takes the queued battle-hide block commands (26, 27) out of the manager's queue, oldest
// first, for callers that run them themselves; the others stay queued.
std::vector<BgBlockCommand> takeBgBlockCommands();

// The background loader's block events: each prints its line ("[VIREO EFFECT] onCreateBgBlock
// loc %d block %d \n" and the like) and queues the block's command (0 created, 1 released,
// 2 shown, 3 hidden) for the manager's update. Any thread.
void onCreateBgBlock(std::int32_t location, std::int32_t block, const char* name);
void onReleaseBgBlock(std::int32_t location, std::int32_t block, const char* name);
void onShowBgBlock(std::int32_t location, std::int32_t block, const char* name);
void onHideBgBlock(std::int32_t location, std::int32_t block, const char* name);

// The mesh-group mask of the simple effect that owns this scene-side effect; -1 when no
// simple effect owns it or there is no manager.
std::int32_t getEffectMeshMask(const Varn::Kiva::Engine::Common::ISceneObject::IEffect* effect);

// The manager's pause flag: while it is set, simple effects give their movements 0 seconds.
// Paused while the application's pause or the main menu's hold is on: each has its own flag,
// so that the menu closing under an application pause leaves the effects paused.
bool isEffectManagerPaused();
void setEffectManagerPaused(bool paused);
void setEffectManagerMenuHeld(bool held);
// The battle's hold (its pause and its quit): as the application's pause, on a flag of its own.
void setEffectManagerBattleHeld(bool held);

// Commands on one effect by uid, queued for the manager's frame (command 7 destroys it);
// value is the first argument word and, for command 33, the link value. Any thread, under
// the manager's lock; dropped (said once) without a manager.
constexpr std::int32_t kEffectCommandDestroy = 7;
// Command 33 links a field effect to its background's tag value.
constexpr std::int32_t kEffectCommandLinkFieldEffect = 33;
struct EffectObjectCommand {
    std::int32_t command;
    std::int32_t uid;
    std::int32_t value;
};
void queueEffectObjectCommand(std::int32_t command, std::int32_t uid, std::int32_t value = 0);

// The manager's category-hidden word: while it is set, blocks do not switch field effects
// back on.
bool areFieldEffectsPaused();
void setFieldEffectsPaused(bool paused);
// The effect resource node of that name and resource kind loaded for a map block; null when
// none is. The manager's resource lists answer through the installed finder; without one
// nothing is found (said once).
void* findEffectResourceNode(const FixedName& name, std::int32_t kind, std::int32_t block);
using EffectResourceNodeFinder = void* (*)(const FixedName& name, std::int32_t kind, std::int32_t block);
void setEffectResourceNodeFinder(EffectResourceNodeFinder finder);
// Takes every queued command but the battle-hide block ones out of the manager's queue, as
// (id, handle, first word), oldest first.
std::vector<EffectObjectCommand> takeEffectObjectCommands();

class SimpleEffect;
class FieldEffect;
class ISimpleEffectListener;

// The largest total of generations the many-draw controls may emit for resident effects: 256
// until the manager's setup makes it 512. A negative count is reported and kept all the same.
void setResidentManyDrawCount(std::int32_t count);
std::int32_t getResidentManyDrawCount();

// One pending command: its id and the arguments the command reads (the layout is ours; the
// queue owns the record from append to the end of the update that runs it).
struct EffectCommand : Gf::GfListNode {
    static constexpr std::int32_t kFloatCount = 16;
    std::uint32_t id = 0;
    std::int32_t handle = -1;           // the effect, or the location of a block command
    std::int32_t words[4] = {};         // small integer arguments, in the command's order
    float values[kFloatCount] = {};     // matrix rows, colour, position, seconds, scale
    FixedName name{};                   // resource, block or field-effect name
    char text[32] = {};                 // the bind text of command 13
    ISimpleEffectListener* listener = nullptr;
    std::uintptr_t word = 0;            // creation word, link value
};

// How the manager makes engine effects from a resource node, when one is installed (tests
// do); without one each simple effect makes its own through the effects bridge.
class IEngineEffectFactory {
public:
    using IEffect = Varn::Kiva::Engine::Common::ISceneObject::IEffect;
    virtual ~IEngineEffectFactory() = default;
    // Null when nothing was made.
    virtual IEffect* createFromResource(void* node, std::uint32_t creationWord) = 0;
    // 0 and *out set on success; otherwise the engine's result (4, 8, 14 and 15 are its
    // memory failures) and *out null.
    virtual std::int32_t createFromLeaf(void* node, std::int32_t leafId, IEffect** out) = 0;
};

// The game's single registry of running effects: simple effects by handle (their uid), the
// field effects of the map layout and the queue of commands the frame runs. Created once by
// the effect interface (tests create it themselves) and reached through getInstance; every
// operation takes the manager's recursive lock, so any thread may call. Engine effects are
// created and changed only by update, or at once by the few operations that say so when the
// caller is on the main thread.
class EffectManager {
public:
    using IEffect = Varn::Kiva::Engine::Common::ISceneObject::IEffect;
    using Matrix44 = Varn::Kiva::Engine::Math::Matrix44;

    static constexpr std::int32_t kIdCount = 1024;
    static constexpr std::int32_t kDefaultCategory = 6;
    // Categories whose effects follow the global time scale (0, 1, 2, 5, 6).
    static constexpr std::uint32_t kScaledCategories = 0x67;
    // Categories a game pause holds (0, 1, 2, 5, 6, 7, 11).
    static constexpr std::uint32_t kPausedCategories = 0x8E7;
    // Marks of the manager in an engine effect's user data.
    static constexpr std::uint32_t kMarkSeenByPause = 0x80000000u;
    static constexpr std::uint32_t kMarkHeldByPause = 0x40000000u;
    static constexpr std::uint32_t kMarkHiddenByCategory = 0x20000000u;
    static constexpr std::uint32_t kUserHeldByObject = 0x200;
    static constexpr std::uint32_t kFlagHasListener = 0x8;
    static constexpr std::uint32_t kFlagSlowed = 0x8000;
    static constexpr std::uint32_t kFlagOwnScaleRule = 0x10000;  // keeps the global scale
    static constexpr std::uint32_t kBattleSlowing = 0x4000;
    static constexpr std::uint32_t kBattleOtherSideSlowed = 0x80000;
    static constexpr std::int32_t kSceneFlagBattleTime = 5;
    // Free bytes "GlobalSpace" must keep for an engine effect to be made, and for a leaf
    // effect to be tried before an eviction.
    static constexpr std::uint32_t kMemoryFloor = 1048576;
    static constexpr std::uint32_t kLeafMemoryFloor = 1572864;
    static constexpr std::int32_t kLeafAttemptLimit = 2;
    static constexpr std::int32_t kEvictionsPerUpdate = 6;
    static constexpr std::int32_t kListBatch = 256;

    // Command ids.
    enum : std::uint32_t {
        kCmdActivateBlock = 0, kCmdDeactivateBlock = 1, kCmdBlockOn = 2, kCmdBlockOff = 3,
        kCmdDestroyAllFieldEffects = 4, kCmdCreate = 5, kCmdCreateFromLeaf = 6, kCmdDestroy = 7,
        kCmdDestroyAllSimpleEffects = 8, kCmdMatrix = 9, kCmdScreenPosition = 10, kCmdColor = 11,
        kCmdActive = 12, kCmdBindWithText = 13, kCmdBind = 14, kCmdFadeOut = 15, kCmdFinish = 16,
        kCmdTimer = 17, kCmdHoldReason = 18, kCmdFieldPlay = 19, kCmdFieldFadeOut = 21,
        kCmdFieldExitLoop = 23, kCmdFieldReplay = 24, kCmdPostEffectFade = 25, kCmdBlockBattleOn = 26, kCmdBlockBattleOff = 27,
        kCmdTimeScale = 28, kCmdCulling = 29, kCmdAttachLine = 30, kCmdFrameTime = 32, kCmdLinkValue = 33, kCmdRestoreCinemaHidden = 34,
    };
    // Command 12's switch word that hides or shows the category-1 effects.
    static constexpr std::int32_t kCategorySwitch = 8;

    // Turns the process-wide effect auto-release switch on, installs the effects engine's
    // warning reports (on top of the printer's callback stack, popped by the destructor) and
    // becomes the instance when there is none yet.
    EffectManager();
    // Frees queued records unrun and deletes every effect still registered.
    ~EffectManager();
    EffectManager(const EffectManager&) = delete;
    EffectManager& operator=(const EffectManager&) = delete;

    // The manager of the program; null before it is made and after it is deleted.
    static EffectManager* getInstance();

    // Creates the id registry and reads the configuration keys (absent keys leave defaults).
    void setupFromConfiguration();
    // Frees the queued records unrun, destroys every simple and field effect at once and
    // deletes the id registry.
    void terminate();

    // ---- Registered simple effects (handles are uids; -1 is none) ----
    // -1 on failure (no free id: reported; no memory). The engine effect is made by the
    // queued command on the next update.
    std::int32_t addSimpleEffect(const FixedName& resource, std::int32_t startWord, std::int32_t category,
                                 ISimpleEffectListener* listener, std::uintptr_t creationWord);
    std::int32_t addSimpleEffectFromLeaf(const FixedName& resource, std::int32_t leafId, std::int32_t category,
                                         ISimpleEffectListener* listener, std::uint8_t priority,
                                         std::int32_t meshMask, std::uintptr_t creationWord);
    // Registers an engine effect another subsystem made for an engine actor (the effect
    // listens to it from now on) and, when the actor's scene object and part are known,
    // queues its bind to them. -1 when no id is free (reported); the engine effect is then
    // left to its maker.
    std::int32_t addSimpleEffectForActor(IEffect* engineEffect, Varn::Kiva::Engine::Fw::SceneObject::Actor* actor,
                                         const FixedName& resource);
    // Null for -1 and for handles no longer registered. Borrowed under the lock.
    SimpleEffect* findEffect(std::int32_t handle);
    SimpleEffect* findEffectByResource(const FixedName& resource);
    bool hasEngineEffect(std::int32_t handle);
    // -1 when no registered effect has this engine effect.
    std::int32_t getMeshMaskOfEngineEffect(const IEffect* engineEffect);
    std::int32_t countSimpleEffects();

    // ---- Field effects (the map layout's; owned once added) ----
    void addFieldEffect(FieldEffect* effect);
    FieldEffect* findFieldEffectByUid(std::int32_t uid);
    FieldEffect* findFieldEffectByName(const char* name);
    std::int32_t countFieldEffects();
    // The index-th in the order they were added; null outside the list.
    FieldEffect* getFieldEffect(std::int32_t index);

    // ---- Field effects of map blocks (the block commands run these in the update) ----
    void activateFieldEffects(std::int32_t location, std::int32_t block);
    void deactivateFieldEffects(std::int32_t location, std::int32_t block);
    // Commands 2 and 3: the block's own switch; 26 and 27: the battle hide.
    void switchBlockFieldEffects(std::int32_t location, std::int32_t block, bool on);
    void switchBattleHiddenFieldEffects(std::int32_t location, std::int32_t block, bool on);
    // Whether the field-effect mode keeps activation, deactivation and switching on from
    // acting at this location.
    bool blocksFieldCommands(std::int32_t location) const;
    // By field-effect name (at most 15 characters are kept): queued commands 19, 21, 23, 24.
    void playFieldEffect(const char* name);
    void fadeOutFieldEffect(const char* name);
    void exitLoopFieldEffect(const char* name);
    void exitLoopFieldEffectIfExists(const char* name);
    void replayFieldEffect(const char* name);
    // At once; false when there is no field effect of that name.
    bool isFieldEffectPlaying(const char* name);
    bool isFieldEffectEnded(const char* name);
    void setFieldEffectOffByCinema(const char* name, bool on);
    void destroyFieldEffectByName(const char* name);
    // Over the placed effect instances of a layout container (group: possibly empty). Exit
    // loop queues command 23 for each in the group with a placement word; done is false
    // while one of those still holds an engine effect; exit deletes at once the field effects
    // of the chosen instances (empty group: those without placement id and word; a group:
    // those with either that are in the group or have a word).
    void exitLoopFieldEffectsOfLayout(void* container, const FixedName& group);
    bool areFieldEffectsOfLayoutDone(void* container, const FixedName& group);
    void exitFieldEffectsOfLayout(void* container, const FixedName& group);
    // Queued commands 26, 27 and 34.
    void showFieldEffectsByLayBattleHide(std::int32_t location, std::int32_t block);
    void hideFieldEffectsByLayBattleHide(std::int32_t location, std::int32_t block);
    void restoreCinemaHiddenFieldEffects();
    // At once: force every activated field effect hidden, and apply each one's own visibility.
    void hideFieldEffects();
    void restoreFieldEffects();
    std::int32_t getActivatedFieldEffectCount();
    // Null past the end.
    FieldEffect* getActivatedFieldEffect(std::int32_t index);

    // ---- The queue ----
    // Appends a record (null is ignored); the queue owns it.
    void queue(EffectCommand* record);
    // A zeroed record of that id and handle; null when memory is short.
    static EffectCommand* makeCommand(std::uint32_t id, std::int32_t handle);
    // Runs every queued record in order and frees them; step is not used.
    void update(float step = 0.0f);
    // Every simple effect's own update (step in ticks, 300,000 a second).
    void postUpdate(std::int32_t step);
    std::int32_t countQueued();
    // Takes the queued records whose id passes the filter, oldest first (caller frees them
    // with freeCommand). For tools and tests that drain the queue themselves.
    std::vector<EffectCommand*> takeCommands(bool (*filter)(std::uint32_t id));
    static void freeCommand(EffectCommand* record);

    // ---- Operations applied at once on the main thread, queued from others ----
    void setEffectMatrix(std::int32_t handle, const Matrix44& matrix, bool local);
    void setEffectColor(std::int32_t handle, float red, float green, float blue, float alpha);
    // (x, y) in screen pixels from the top left, y downward.
    void setEffect2DPosition(std::int32_t handle, float x, float y);
    void addEffectFrameTime(std::int32_t handle, float seconds);
    void destroyAllSimpleEffects();
    void destroyAllFieldEffects();
    // At once, on the thread that is about to release these resources' nodes: every simple
    // effect made from one of them (listened or not). The number destroyed.
    std::int32_t destroyEffectsOfResourcesNow(const FixedName* resources, std::int32_t count);

    // ---- Effect-wide switches (at once, from any thread) ----
    void setPauseHold(std::int32_t index, std::uint32_t mask);
    void setCategoryVisible(std::uint32_t mask, bool show);
    // The photo camera's two switches: (0, 1) while it is open, (0, 0) again once it closes.
    // Kept for the effects that look at them; nothing in the effects engine reads them yet.
    void setCaptureSwitches(std::int32_t first, std::int32_t second) {
        captureSwitches_[0].store(first);
        captureSwitches_[1].store(second);
    }
    std::int32_t getCaptureSwitch(std::int32_t index) const {
        return index == 0 || index == 1 ? captureSwitches_[index].load() : 0;
    }
    // The application's pause: simple effects move by 0; the hold is re-applied at the end
    // of the next update.
    void setPaused(bool paused);
    // The time-slowing ability's scale: slowedOnly gives it to the effects flagged slowed,
    // otherwise to all the others; every field effect gets it too.
    void applySpeedScale(float scale, bool slowedOnly);
    bool isPaused() const { return paused_.load(); }
    // The main menu's hold: simple effects move by 0 as under the pause; the pause hold stays
    // the application's (the menu holds its effect kinds on a word of its own).
    void setMenuHeld(bool held) { menuHeld_.store(held); }
    bool isMenuHeld() const { return menuHeld_.load(); }
    // The battle's hold: what the application's pause does, the pause hold included, while
    // either of the two is on.
    void setBattleHeld(bool held);
    bool isBattleHeld() const { return battleHeld_.load(); }
    // Whether a pause or resume waits for the next update; the pause-hold word of an index.
    bool isPauseChangePending();
    std::uint32_t getPauseHold(std::int32_t index);
    bool isCategoryHidden() const { return categoryHidden_.load(); }
    void setCategoryHidden(bool hidden) { categoryHidden_.store(hidden); }
    // Set and cleared directly by the GUI, from its own thread.
    void setTimeScaleOverride(bool on) { timeScaleOverride_.store(on); }
    bool isTimeScaleOverride() const { return timeScaleOverride_.load(); }
    float getTimeScale() const { return timeScale_; }
    std::int32_t getFieldEffectMode() const { return fieldEffectMode_; }
    std::int32_t getRestraintLevel() const { return restraintLevel_; }
    bool isFieldEffectTest() const { return fieldEffectTest_; }
    bool isResolverEnabled() const { return resolverEnabled_; }

    // The manager's recursive lock, for the effect API's functions that do several steps
    // under it.
    ThreadUtil::MutexEx* mutex() { return &lock_; }
    // The slots of the effects only one of which may run (EffectSpecial.h), and the cinema
    // count that switches footstep effects off; under the lock.
    struct SpecialSlots {
        std::int32_t footstep = -1;
        std::int32_t ability = -1;
        std::int32_t zoneJump = -1;
        std::int32_t portal = -1;
        bool portalStopRequested = false;
        bool portalTinted = false;
        bool footstepAllowed = true;
        std::int32_t cinemaCount = 0;
    };
    SpecialSlots& specialSlots() { return special_; }
    // The handle of the effect scene-callback object in the scene, -1 when none (under the lock).
    std::int32_t& sceneCallbackObject() { return sceneCallbackObject_; }
    // The action effect tables (ActionEffectData.h), under the lock.
    Gf::GfList& actionEffectList() { return actionEffects_; }
    // The line effects (LineEffectData.h), under the lock, and the placeholder id the next
    // line effect whose effect was not made takes (-2, -3, ...).
    Gf::GfList& lineEffectList() { return lineEffects_; }
    std::int32_t nextLineId() const { return nextLineId_; }
    std::int32_t takeNextLineId() { return nextLineId_--; }
    // The registered effects in list order (borrowed under the lock).
    Gf::GfListNode* firstEffect() { return effects_.head; }

    // ---- What the manager reaches below it, replaceable for the bridge and tests ----
    // Null restores the bridge's creator.
    void setEngineEffectFactory(IEngineEffectFactory* factory);
    // Free bytes of "GlobalSpace"; null restores the real space.
    using FreeBytesQuery = std::uint32_t (*)();
    void setFreeBytesQuery(FreeBytesQuery query);
    // Lists up to max engine effects after skip; the count, or a negative count while the list
    // has nothing to list from (the manager then visits its own effects' engine effects). Null
    // lists the engine effects of the registered simple effects (the bridge installs its own
    // list through the effect interface).
    using EngineEffectLister = std::int32_t (*)(IEffect** out, std::int32_t max, std::int32_t skip);
    void setEngineEffectLister(EngineEffectLister lister);

private:
    struct Lock;
    void runCommand(EffectCommand& c);
    bool runFieldBlockCommand(EffectCommand& c);
    void queueFieldName(std::uint32_t id, const char* name);
    void deleteFieldEffect(FieldEffect* effect);
    void runCreate(EffectCommand& c);
    void runCreateFromLeaf(EffectCommand& c);
    void runTimeScale(float scale);
    void removeEffect(SimpleEffect* effect);
    // keepListened: effects with a listener stay (the destroy-all rule); teardown takes all.
    void destroyAllSimpleEffectsNow(bool keepListened);
    void destroyAllFieldEffectsNow();
    void freeQueue();
    std::int32_t registerEffect(SimpleEffect* effect, std::int32_t reportLine);
    bool evictOne(const SimpleEffect* creating);
    float leafSpeedScale(std::uint32_t effectFlags) const;
    std::uint32_t freeBytes() const;
    template <class F>
    void forEachEngineEffect(F&& visit);
    void giveCategory(IEffect* engine, std::int32_t category);
    void checkBinds();

    ThreadUtil::MutexEx lock_;
    Gf::GfList effects_;
    Gf::GfList fieldEffects_;
    Gf::GfList commands_;
    Gf::GfList actionEffects_;
    Gf::GfList lineEffects_;
    std::int32_t nextLineId_ = -2;
    SpecialSlots special_;
    std::int32_t sceneCallbackObject_ = -1;
    std::int32_t evictions_ = 0;
    std::int32_t fieldEffectMode_ = 0;
    std::int32_t restraintLevel_ = 0;
    bool fieldEffectTest_ = false;
    bool resolverEnabled_ = true;
    std::atomic<bool> paused_{false};
    std::atomic<bool> menuHeld_{false};
    std::atomic<bool> battleHeld_{false};
    bool pauseChangePending_ = false;
    bool fieldEffectsHidden_ = false;
    std::atomic<bool> categoryHidden_{false};
    std::atomic<std::int32_t> captureSwitches_[2] = {0, 0};
    float timeScale_ = 1.0f;
    std::atomic<bool> timeScaleOverride_{false};
    std::uint32_t pauseHold_[8] = {};
    IEngineEffectFactory* factory_ = nullptr;
    FreeBytesQuery freeBytesQuery_ = nullptr;
    EngineEffectLister lister_ = nullptr;
};

}  // namespace vireo::effect
