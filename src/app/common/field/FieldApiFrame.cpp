/*
 * Looks up field objects, throws the encounter switch, steps the field's start-up and holds the
 * host hooks that other field code reads. TryEncount turns the switch on and EncountEnd turns it
 * off and resets the gauge; EncountFail does the same with a log line. InitializeField is called
 * until it answers true, and its listener undoes the pause of a pending load. The hook table sits
 * behind a lock, with three hooks also kept as atomics for use without it.
 */
#include <app/common/field/FieldApi.h>
#include <app/common/field/FieldApiFrame.h>
#include <app/common/field/FieldObjectManager.h>
#include <app/common/field/MessageManager.h>
#include <app/common/field/PlayerController.h>
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/api/SceneApi.h>
#include <app/common/scene/datasheet/SceneDataSheet.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DelegateQueue.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <set>
#include <string>

namespace vireo::field::api {
namespace {

constexpr std::int32_t kSceneFlagEncount = 6;
constexpr std::uint32_t kResumePauseFlags = 0x100;

// Compares every byte, including those after the end of the text, so two names match only if they
// are padded alike.
bool sameName(const FixedName& a, const FixedName& b) { return std::memcmp(&a, &b, sizeof(FixedName)) == 0; }

// Work for the main thread, run through callMainWork. The scene API's switch is set even when no
// scene exists to take the flag.
DelegateQueue::Word applyEncountSwitch(DelegateQueue::Word on, DelegateQueue::Word, DelegateQueue::Word) {
    if (scene::Scene* s = scene::Scene::getInstance()) s->setFlag(kSceneFlagEncount, on ? 1 : 0);
    scene::api::SetEncountSwitch(on ? 1 : 0);
    return 0;
}

// Copies of three hooks, so that the code below can call them without taking gHooksLock or copying
// the whole table.
std::atomic<void (*)(bool, std::uint32_t)> gSetPause{nullptr};
std::atomic<void (*)()> gLowerDenyCounter{nullptr};
std::atomic<std::int32_t (*)()> gCurrentZone{nullptr};

DelegateQueue::Word resumeApplication(DelegateQueue::Word flags, DelegateQueue::Word, DelegateQueue::Word) {
    if (auto setPause = gSetPause.load()) setPause(false, static_cast<std::uint32_t>(flags));
    return 0;
}

// Undoes the pause a field load request set, once the field is ready. A start-up without a
// load request pending raised nothing: lowering the deny counter then would leave it below 0.
class InitializeListener : public FieldInterface::IInitializeListener {
public:
    void onInitialized() override {
        const FieldInterface* root = FieldInterface::getInstance();
        // InitializeField clears this flag only after runStartup has succeeded. Cleared earlier,
        // it would end this call here and leave the pause and the deny counter raised.
        if (!root || !root->getFlag(FieldInterface::kFlagLoadPending)) return;
        // callMainWork returns once the work has run, so the pause is lifted before the deny
        // counter goes down.
        scene::SceneDataSheet::callMainWork(resumeApplication, kResumePauseFlags, 0, 0);
        if (auto lower = gLowerDenyCounter.load()) lower();
    }
};

}  // namespace

namespace {
std::mutex gHooksLock;
FieldHostHooks gHooks;
std::mutex gAbsentLock;
std::set<std::string> gAbsentSaid;
}  // namespace

// Replaces the whole table rather than merging it: a hook left null in the new one is gone
// afterwards.
void setFieldHostHooks(const FieldHostHooks& hooks) {
    gSetPause.store(hooks.setPause);
    gLowerDenyCounter.store(hooks.lowerDenyCounter);
    gCurrentZone.store(hooks.currentZone);
    std::lock_guard<std::mutex> guard(gHooksLock);
    gHooks = hooks;
}

// Returns a copy so that hooks are called with the lock released; a hook may then call this
// function itself without blocking on the mutex.
FieldHostHooks fieldHostHooks() {
    std::lock_guard<std::mutex> guard(gHooksLock);
    return gHooks;
}

void sayAbsentOnce(const char* what) {
    // The text is the key, so callers passing the same words share one line, as globalInt and
    // globalFloat do. The lock is free again before printing.
    if (firstNote(what)) debugPrintf("[Field] %s is absent\n", what);
}

bool firstNote(const char* key) {
    std::lock_guard<std::mutex> guard(gAbsentLock);
    // insert reports true only for a new key, and the set holds its own copy of the text.
    return gAbsentSaid.insert(key).second;
}

namespace testing {
// InitializeField's once-only line has its own flag and is not reset by this.
void forgetOnceNotes() {
    std::lock_guard<std::mutex> guard(gAbsentLock);
    gAbsentSaid.clear();
}
}  // namespace testing

std::int32_t currentZoneId() {
    auto zone = gCurrentZone.load();
    return zone ? zone() : -1;
}

std::int32_t FindObjectIdByName(const FixedName& name) {
    static const FixedName kPlayer = FixedName::fromText("pc1");
    static const FixedName kMount = FixedName::fromText("gloon");
    if (sameName(name, kPlayer)) {
        const PlayerController* player = PlayerController::getInstance();
        return player ? player->playerObjectId() : -1;
    }
    FixedName key = name;
    // Cycle 1 looks up "en_npc_1998", cycle 2 and later "en_npc_1999".
    if (sameName(name, kMount)) key = FixedName::fromText(GetGameCycle() > 1 ? "en_npc_1999" : "en_npc_1998");
    const FieldObjectManager* objects = FieldObjectManager::getInstance();
    return objects ? objects->findObjectId(key) : -1;
}

std::int32_t FindObjectIdBySceneObject(std::int32_t sceneHandle) {
    const FixedName name = scene::api::GetObjectName(sceneHandle);
    // A stale handle gives the zero name, which names no object.
    if (name.isEmpty()) return -1;
    return FindObjectIdByName(name);
}

std::int32_t GetObjectLayoutInstance(std::int32_t id, std::int32_t markPlayer) {
    FieldObjectManager* objects = FieldObjectManager::getInstance();
    const FieldObject* record = objects ? objects->getObject(id) : nullptr;
    std::int32_t handle = record ? record->sceneHandle : -1;
    // An object without a handle must stay -1: compared with a held slot that also reads -1, it
    // would pass for the player's. Callers should test for -1 exactly, since the markers are
    // negative too.
    if (markPlayer && handle != -1) {
        if (const PlayerController* player = PlayerController::getInstance()) {
            for (std::int32_t i = 0; i < 3; ++i)
                if (player->heldHandle(i) == handle) return -2 - i;
        }
    }
    return handle;
}

void TryEncount() { scene::SceneDataSheet::callMainWork(applyEncountSwitch, 1, 0, 0); }

float* GetEncountPosition() {
    FieldInterface* root = FieldInterface::getInstance();
    // Points at the gauge's live record, not a copy, so later changes show through it.
    return root ? root->messageManager().encountGauge().encountRecord : nullptr;
}

void EncountFail() {
    debugPrintf("[Encount] field::api::EncountFail\n");
    EncountEnd();
}

void AddReceivedItemNotice(const FixedName& item) {
    if (FieldInterface* root = FieldInterface::getInstance()) root->messageManager().receivedNotices().addItem(item);
}

void EncountEnd() {
    // The switch goes off before the root is checked, so it is released even without a field root.
    scene::SceneDataSheet::callMainWork(applyEncountSwitch, 0, 0, 0);
    FieldInterface* root = FieldInterface::getInstance();
    if (!root) return;
    EncountGauge& gauge = root->messageManager().encountGauge();
    gauge.flags &= ~EncountGauge::kFlagEncountBusy;
    gauge.reset();
}

void ClearTouchedObject() {
    FieldInterface* root = FieldInterface::getInstance();
    if (!root) return;
    EncountGauge& gauge = root->messageManager().encountGauge();
    gauge.touchedObject = -1;
    // Only this bit is added; the other gauge bits and the encounter switch stay as they are.
    gauge.flags |= EncountGauge::kFlagBattleStart;
}

bool InitializeField(FieldInterface::StartupContext* context) {
    // Static because the context keeps a pointer to it between steps.
    static InitializeListener listener;
    FieldInterface* root = FieldInterface::getInstance();
    if (!root || !context) {
        static std::atomic<bool> logged{false};
        // The step is repeated, so the flag keeps this to one line.
        if (!logged.exchange(true)) debugPrintf("[Field] InitializeField: no field root or no context\n");
        return false;
    }
    context->listener = &listener;
    // False also means not finished yet: the caller steps again with the same context.
    if (!root->runStartup(*context)) return false;
    root->setLoadPending(false);
    // The field runs from here: its run counter is above 0 until a pause, menu or event of the
    // zone lowers it (and their ends raise it again, never past 1).
    root->setOperationCounter(1);
    return true;
}

}  // namespace vireo::field::api
