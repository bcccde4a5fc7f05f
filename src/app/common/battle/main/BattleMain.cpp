/*
 * Owns the life of the one resident battle object and the small state changes the rest of the
 * battle builds on. createBattleMain constructs it, publishes it through two pointers and adds its
 * UI manager; destroyBattleMain undoes this, and the destructor empties the tables before it
 * destroys the locks. In between, static look-ups reach the object through ownBattle and take its
 * lock, while members such as flag and objectOf take none. setStep records each change in a ring
 * that belongs to the program rather than to the object.
 */
#include <app/common/battle/ai/BattleAi.h>
#include <app/common/battle/camera/BattleCameraArtsControl.h>
#include <app/common/battle/camera/BattleCameras.h>
#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/damage/BattleDamageSource.h>
#include <app/common/battle/damage/BattleMagicControl.h>
#include <app/common/battle/chara/BattleCharaSceneCallback.h>
#include <app/common/battle/chara/BattleCharaParam.h>
#include <app/common/battle/hit/BattleCharaStatusEffect.h>
#include <app/common/battle/camera/BattleCinematicBattleModeControl.h>
#include <app/common/battle/ai/BattleEnemyAi.h>
#include <app/common/battle/ai/BattleAggressiveAction.h>
#include <app/common/battle/result/BattleExpression.h>
#include <app/common/battle/main/BattleMain.h>
#include <app/common/effect/EffectApi.h>
#include <app/common/battle/damage/BattleDamageSourceSweep.h>
#include <app/common/battle/main/BattleMainLocal.h>
#include <app/common/battle/main/BattleServices.h>
#include <app/common/battle/main/BattleUiManager.h>
#include <app/common/scene/api/SceneApi.h>
#include <util/lib_gf/GfIdNodeList.h>
#include <util/lib_sys/DebugLog.h>

#include <plat/os/Process.h>

namespace vireo::battle {

namespace {

BattleServices gAbsentServices;
// Starts at the absent services, so battleServices() has something to refer to before a game
// installs its own.
BattleServices* gServices = &gAbsentServices;

// The history of steps: each setStep writes the old step and clears the next slot.
std::int32_t gStepHistory[kStepHistorySize] = {};
// The slot that receives the old step at the next setStep.
std::int32_t gStepHistoryPosition = 0;

// Bounds the word index used by flag and setFlag: bit 95 is word 2, bit 31, while 96 would index a
// fourth word that does not exist.
void checkBit(std::int32_t bit) {
    if (bit < 0 || bit >= kBattleFlagBits) plat::os::fatal("BattleMain: flag bit %d outside 0..95", bit);
}

}  // namespace

// Set once the constructor has returned and cleared before the delete, so its readers see neither
// a half-built nor a half-destroyed battle. ownBattle covers a longer span: it is set inside the
// constructor and cleared late in destroy().
BattleMain*& facadeBattle() {
    static BattleMain* battle = nullptr;
    return battle;
}

BattleMain*& ownBattle() {
    static BattleMain* battle = nullptr;
    return battle;
}

// Null puts the absent services back. The pointer is only stored, so the installed object must
// outlive its use here.
void setBattleServices(BattleServices* services) { gServices = services != nullptr ? services : &gAbsentServices; }
BattleServices& battleServices() { return *gServices; }

BattleMain* BattleMain::instance() { return ownBattle(); }

bool BattleMain::flag(std::int32_t bit) const {
    checkBit(bit);
    // The shift binds tighter than the &, so the bit is moved down first and then isolated. Bit 71
    // is read from word 2 (71 / 32), position 7 (71 % 32).
    return (flags[bit / 32].load(std::memory_order_relaxed) >> (bit % 32) & 1u) != 0;
}

// The atomic or/and keeps two threads that change different bits of one word from losing each
// other's change. Relaxed order publishes no other data; anything that must be seen together with
// a bit needs the lock.
void BattleMain::setFlag(std::int32_t bit, bool on) {
    checkBit(bit);
    const std::uint32_t mask = 1u << (bit % 32);
    if (on)
        flags[bit / 32].fetch_or(mask, std::memory_order_relaxed);
    else
        flags[bit / 32].fetch_and(~mask, std::memory_order_relaxed);
}

BattleObject* BattleMain::objectOf(std::int32_t battleHandle) const {
    if (battleHandle == -1) return nullptr;
    // The low 16 bits are the slot and the whole handle is compared later: 0x00020003 names slot 3
    // and resolves only while the object there reports exactly 0x00020003. A low half of 19 or
    // more is fatal.
    const std::uint32_t slot = std::uint32_t(battleHandle) & 0xffffu;
    if (slot >= std::uint32_t(kBattleObjectCount))
        plat::os::fatal("BattleMain::getBattleObject: handle 0x%08x names slot %u of %d (a handle of another table?)",
                        unsigned(battleHandle), unsigned(slot), kBattleObjectCount);
    BattleObject* object = objects[slot];
    // The slot may hold a newer object than the handle's: only its own handle reaches it.
    return object != nullptr && object->handle() == battleHandle ? object : nullptr;
}

// The lock covers the look-up alone and is released before the caller gets the pointer, so it does
// not keep the object alive afterwards.
BattleObject* BattleMain::getBattleObject(std::int32_t battleHandle) {
    BattleMain* battle = ownBattle();
    if (battle == nullptr || battleHandle == -1) return nullptr;
    ThreadUtil::MutexExLock guard(&battle->lock);
    return battle->objectOf(battleHandle);
}

BattleChara* BattleMain::getBattleChara(std::int32_t battleHandle) {
    BattleObject* object = getBattleObject(battleHandle);
    return object != nullptr ? object->asBattleChara() : nullptr;
}

bool BattleMain::isIdle() {
    BattleMain* battle = ownBattle();
    if (battle == nullptr) return true;
    ThreadUtil::MutexExLock guard(&battle->lock);
    return battle->currentStep() == 0;
}

bool BattleMain::isSuspended() {
    BattleMain* battle = ownBattle();
    if (battle == nullptr) return false;
    ThreadUtil::MutexExLock guard(&battle->lock);
    return battle->held();
}

namespace {

// What the scene's actors ask of the running battle for their sounds and voices.
std::int32_t scenePlayerHandle() {
    BattleMain* battle = BattleMain::instance();
    if (battle == nullptr) return -1;
    ThreadUtil::MutexExLock guard(&battle->lock);
    return battle->playerHandle;
}

bool sceneVoicesMuted() {
    return BattleMain::testFlag(6);
}

}  // namespace

// Without a battle the answer comes before the range check, so a bad bit number is fatal only once
// a battle exists.
bool BattleMain::testFlag(std::int32_t bit) {
    BattleMain* battle = ownBattle();
    if (battle == nullptr) return false;
    ThreadUtil::MutexExLock guard(&battle->lock);
    return battle->flag(bit);
}

// The order matters: locks and flags first, then id lists and pools, and only then the own pointer
// that opens the object to the static look-ups.
BattleMain::BattleMain() {
    // 1: the locks, flags, limit timer, queues and stopwatches.
    for (ThreadUtil::MutexEx* m : {&lock, &timedCommandLock, &immediateCommandLock, &deferredCommandLock}) {
        ThreadUtil::MutexEx::prepare(m);
        ThreadUtil::MutexEx::create(m);
    }
    // The flag words have no member initialiser, so they are zeroed here.
    for (auto& word : flags) word.store(0, std::memory_order_relaxed);
    timeLimit = BattleLimitTimer{};
    // 2: every handle starts as none (the member initialisers); the camera handles too.
    for (std::int32_t& h : cameraHandles) h = -1;
    // 4: the tables and their id lists, each zero-filled.
    objectHandleIds = std::make_unique<Gf::GfIdNodeList>(kBattleObjectHandleCount);
    objectIds = std::make_unique<Gf::GfIdNodeList>(kBattleObjectCount);
    damageSourceIds = std::make_unique<Gf::GfIdNodeList>(kBattleDamageSourceCount);
    cameraIds = std::make_unique<Gf::GfIdNodeList>(kBattleCameraCount);
    aggressiveActionIds = std::make_unique<Gf::GfIdNodeList>(kBattleAggressiveActionCount);
    statusItemIds = std::make_unique<Gf::GfIdNodeList>(kBattleStatusItemCount);
    // Raw aligned storage for 55 x 19 = 1,045 records. The blocks start zeroed, and no record is
    // constructed in them yet.
    statusBlocks = std::make_unique<StatusBlock[]>(kBattleStatusItemCount);
    // The character pool is made once and kept for the run.
    createBattleCharaPool();
    createBattleDamageSourcePool();
    createBattleAggressiveActionPool();
    installSweepDebugDraw();
    createProgramRegistry();
    stageMatrix.setIdentity();
    scriptCallerMatrix.setIdentity();
    createBattleScriptContext();
    // 5: the battle's own pointer, so the clocks read this object from here on.
    ownBattle() = this;
    // The hooks and both sources come after the own pointer is set, because the sources find the
    // battle through it; earlier they would answer -1 and false.
    registerBattleSceneHooks();
    scene::api::setBattlePlayerHandleSource(&scenePlayerHandle);
    scene::api::setBattleVoiceMuteSource(&sceneVoicesMuted);
    stepWatch.reset();
    subStepWatch.reset();
    // 6: the cinematic battle mode control, once.
    if (cinematicControl != nullptr) plat::os::fatal("BattleMain: the cinematic battle mode control already exists");
    // A plain owning pointer: destroy() deletes it.
    cinematicControl = new BattleCinematicBattleModeControl();
    cinematicControl->start();
    // 7: the sizes of the battle's records as they stand.
    debugPrintf("--------------- battle class size dump ---------------\n");
    debugPrintf("BattleChara = %d\n", int(sizeof(BattleChara)));
    debugPrintf("BattleDamageSource = %d\n", int(sizeof(BattleDamageSource)));
    debugPrintf("BattleCharaStatusModifyInfoItem = %d\n", int(sizeof(BattleCharaStatusEffect)));
    debugPrintf("BattleCharaParam = %d\n", int(sizeof(BattleCharaParam)));
    debugPrintf("BattleAi = %d\n", int(sizeof(BattleAi)));
    // 8: the battle characters' scene callback.
    if ((battleServices().applicationFlags() & 0x200u) == 0) sceneCallback = std::make_unique<BattleCharaSceneCallback>();
    highlightHandle = -1;
    partCharaCount = 0;
}

// Runs under the lock from start to end. It is separate from the destructor so that its guard is
// gone before the destructor checks the lock count.
void BattleMain::destroy() {
    ThreadUtil::MutexExLock guard(&lock);
    scriptBridge.clear();
    eventLog.clear();
    // False because the battle lock is already held here.
    clearCommandQueues(false);
    // Damage sources go first: they hold references on the characters.
    releaseAllDamageSources();
    releaseAllAggressiveActions();
    releaseBattleCameras(false);
    destroyBattleAggressiveActionPool();
    for (PendingDamageSource& p : pendingDamageSources) p = PendingDamageSource{};
    // Each pool is destroyed only after its objects were released above, since their blocks live
    // in it.
    destroyBattleDamageSourcePool();
    destroyProgramRegistry();
    // Every character goes back to its pool; the other kinds come with their subsystems.
    // Every character gives up its holds first, so that none is still held when it goes.
    for (BattleObject* object : objects)
        if (object != nullptr) static_cast<BattleChara*>(object)->releaseFromBattle();
    for (const BattleObject* object : objects)
        if (object != nullptr) releaseBattleChara(object->handle());
    for (BattleObject*& object : objects) object = nullptr;
    charas = BattleObjectList{};
    destroyBattleCharaPool();
    for (BattleObject*& p : damageSources) p = nullptr;
    for (BattleObject*& p : cameras) p = nullptr;
    for (BattleObject*& p : aggressiveActions) p = nullptr;
    objectHandleIds.reset();
    objectIds.reset();
    damageSourceIds.reset();
    cameraIds.reset();
    aggressiveActionIds.reset();
    // The characters gave their records back when they were released; one left is a leak.
    if (statusItemIds != nullptr && statusItemIds->usedCount() != 0)
        plat::os::fatal("BattleMain: %u status records were not given back", unsigned(statusItemIds->usedCount()));
    // The pointers are cleared before statusBlocks, the storage behind them, is freed.
    for (BattleCharaStatusEffect*& item : statusItems) item = nullptr;
    statusItemIds.reset();
    statusBlocks.reset();
    sceneCallback.reset();
    delete cinematicControl;
    cinematicControl = nullptr;
    stopEnemyAi();
    longVoiceUpdates = longVoiceStops = 0;
    // From here the static look-ups answer as if no battle existed: null, idle, not suspended,
    // flag false.
    ownBattle() = nullptr;
    effect::setEffectManagerMode(0, 0);
    releaseBattleSceneHooks();
    scene::api::setBattleVoiceMuteSource(nullptr);
    scene::api::setBattlePlayerHandleSource(nullptr);
}

BattleMain::~BattleMain() {
    destroy();
    // A lock still held here means a thread is inside the battle while it goes away.
    if (lock.lockCount != 0) plat::os::fatal("destroyBattleMain: the battle lock is still held (a facade call in progress?)");
    if (timedCommandLock.lockCount != 0)
        plat::os::fatal("destroyBattleMain: timedCommandLock is still held (a timed command post in progress?)");
    // Destroyed in the reverse of the order of creation.
    for (ThreadUtil::MutexEx* m : {&deferredCommandLock, &immediateCommandLock, &timedCommandLock, &lock})
        ThreadUtil::MutexEx::destroy(m);
    destroyBattleScriptContext();
}

BattleMain* createBattleMain() {
    // Both pointers are tested because they are set at different moments; either one alone shows
    // an object that is alive or still under construction.
    if (facadeBattle() != nullptr || ownBattle() != nullptr)
        plat::os::fatal("createBattleMain: the battle main object already exists");
    BattleMain* battle = new BattleMain();
    facadeBattle() = battle;
    createBattleCommandPool();
    buildChainBonusIndex();
    // Made after both pointers are set, so the battle can already be reached while the UI manager
    // is constructed.
    battle->uiManager = new BattleUiManager();
    installDatabaseLink(true);
    return battle;
}

void destroyBattleMain() {
    BattleMain* battle = facadeBattle();
    if (battle == nullptr) plat::os::fatal("destroyBattleMain: there is no battle main object");
    installDatabaseLink(false);
    // The UI manager goes while the battle is still whole and reachable.
    delete battle->uiManager;
    battle->uiManager = nullptr;
    facadeBattle() = nullptr;
    // Copied out because the member cannot be read after the delete, and the viewer is destroyed
    // last.
    const bool viewer = battle->motionViewerMade;
    delete battle;
    destroyBattleCommandPool();
    freeChainBonusIndex();
    if (viewer) battleServices().destroyMotionViewer();
}

// With the position at 0, going from step 0 to 3 and then to 4 leaves 0 in slot 0, 3 in slot 1 and
// a cleared slot 2 as the next position. After slot 31 the position wraps to 0, so the ring holds
// at most 31 old steps beside the cleared slot. Pass lockIt false only when the lock is already
// held.
void BattleMain::setStep(std::int32_t newStep, bool lockIt) {
    if (lockIt) ThreadUtil::MutexEx::lock(&lock);
    gStepHistory[gStepHistoryPosition] = currentStep();
    gStepHistoryPosition = (gStepHistoryPosition + 1) % kStepHistorySize;
    gStepHistory[gStepHistoryPosition] = 0;
    step.store(newStep, std::memory_order_relaxed);
    stepWatch.restart();
    subStep = 0;
    subStepWatch.restart();
    if (lockIt) ThreadUtil::MutexEx::unlock(&lock);
}

// Restarts only the sub-step watch; the time spent in the step keeps running.
void BattleMain::setSubStep(std::int32_t newSubStep, bool lockIt) {
    if (lockIt) ThreadUtil::MutexEx::lock(&lock);
    subStep = newSubStep;
    subStepWatch.restart();
    if (lockIt) ThreadUtil::MutexEx::unlock(&lock);
}

std::int32_t BattleMain::shownResultTimeMs() const {
    std::int32_t shown = resultTimeMs - pausedTotalMs;
    // Bit 25 marks a pause still open, whose span is not yet in pausedTotalMs. With a result time
    // of 90,000, a paused total of 20,000, the mark at 70,000 and the battle time at 75,000, the
    // shown time is 65,000.
    if (flag(25)) shown -= battleTimeMs - pauseMarkMs;
    return shown;
}

void BattleMain::addResultTime(std::int32_t scaledMs) {
    constexpr std::int64_t kCap = 359999000;  // 99:59:59.000 shown
    // The paused total is added because shownResultTimeMs subtracts it again: with 5,000 ms paused
    // the raw limit is 360,004,000, which shows as 359,999,000. The 64-bit sums cannot overflow
    // before the limit is applied.
    const std::int64_t cap = std::int64_t(pausedTotalMs) + kCap;
    std::int64_t next = std::int64_t(resultTimeMs) + scaledMs;
    if (next > cap) next = cap;
    resultTimeMs = std::int32_t(next);
}

bool BattleMain::logEvent(const BattleEventEntry& entry) {
    ThreadUtil::MutexExLock guard(&lock);
    return eventLog.add(entry);
}

void BattleMain::drawEventLog(bool shown) {
    ThreadUtil::MutexExLock guard(&lock);
    // Advances even when nothing is drawn, so entries keep moving while the log is hidden or the
    // step is not 4.
    eventLog.advance();
    if (shown && currentStep() == 4) eventLog.draw();
}

namespace testing {
// The mask works as a modulo because the size, 32, is a power of two: slot 33 reads slot 1 and -1
// reads slot 31.
std::int32_t stepHistory(std::int32_t slot) { return gStepHistory[slot & (kStepHistorySize - 1)]; }
std::int32_t stepHistoryPosition() { return gStepHistoryPosition; }
}  // namespace testing

}  // namespace vireo::battle
