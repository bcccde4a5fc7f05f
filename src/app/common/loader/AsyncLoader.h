// The asynchronous loaders: seven "Loader" threads, each draining its own ring of 64-byte
// commands in order, owned by one AsyncLoaderManager. Callers queue a request from any
// thread and learn that it is done by polling isIdle with a mask of command numbers, by an
// AsyncLoadListener attached to the command, or by the command's task id (kind 4), which
// stays valid until the command has run. A loader's ring lock is never held while a command
// or a listener runs. Needs ThreadUtil::initialize and initScriptTaskIds.
#pragma once
#include <atomic>
#include <new>
#include <cstdint>

#include <app/common/loader/AppGameFrame.h>
#include <app/common/loader/AsyncLoadCommand.h>
#include <app/common/main/ScriptTaskIdServer.h>
#include <util/lib_sys/ThreadUtil.h>

namespace vireo {
class AppThread;
class LockedHeap;
}  // namespace vireo

namespace vireo::sound::caption {
class CaptionStorage;
}

namespace vireo::loader {

class AsyncLoaderManager;
class DatasheetLoader;
class SoundLoader;
class TextResourceLoader;
class GuiResourceLoader;
class CutSceneDataLoader;
class SceneDataLoader;
class BattleDataLoader;
class FieldDataLoader;
class EffectLoader;
class BgLoader;
class ChrLoader;
class LipSyncResourceLoader;
class ActionLoader;

constexpr std::int32_t kAsyncLoaderCount = 7;
constexpr std::uint32_t kAsyncRingSize = 128;  // at most 127 commands wait
constexpr std::uint32_t kAsyncRingMask = kAsyncRingSize - 1;
constexpr std::int32_t kAsyncLoaderStackSize = 0x8000;
constexpr std::uint32_t kAsyncLoaderTaskKind = 4;
constexpr std::uint32_t kListenerHeapSize = 1536;
constexpr std::uint32_t kWaitIdlePollMs = 100;

// Command-number masks the game passes to isIdle and isExecuting.
constexpr std::uint64_t commandBit(std::uint32_t n) { return std::uint64_t{1} << n; }
constexpr std::uint64_t kMaskCharaset = 0x180;         // 7, 8
constexpr std::uint64_t kMaskCutscene = 0xc0600;       // 9, 10, 18, 19
constexpr std::uint64_t kMaskCutsceneSound = 0x42200;  // 9, 13, 18
constexpr std::uint64_t kMaskNavimap = 0x6000000;      // 25, 26
constexpr std::uint64_t kMaskBackground = commandBit(5) | commandBit(60) | commandBit(62);

// A one-shot observer of one command, made in the manager's listener heap with
// AsyncLoaderManager::newListener. On the loader thread: onStart just before the command
// runs, onComplete right after it (with failed() set when the command's service is missing),
// then the listener is destroyed and its memory returned.
class AsyncLoadListener {
public:
    virtual std::int32_t kind() { return 0; }
    virtual void onStart() {}
    virtual void onComplete() = 0;
    virtual ~AsyncLoadListener() = default;

    // Destroys the listener and gives its memory back to the heap it came from.
    void destroy();
    // Read in onComplete: the command could not run because its service is missing.
    bool failed() const { return failed_; }

private:
    friend class AsyncLoaderManager;
    friend class AsyncLoader;
    AsyncLoaderManager* owner_ = nullptr;
    bool failed_ = false;
};

// The object of command 35: run is called on the loader thread.
class AsyncLoadJob {
public:
    virtual void run() = 0;
    virtual ~AsyncLoadJob() = default;
};

class AsyncLoader : public main::ScriptTaskIdServer {
public:
    // Starts the thread "Loader" (32,768 bytes of stack, normal priority).
    AsyncLoader(AsyncLoaderManager* manager, std::int32_t index);
    // Asks the thread to end, wakes it and waits for it; queued commands are dropped.
    ~AsyncLoader() override;

    std::uint32_t getKind() const override { return kAsyncLoaderTaskKind; }
    // The system sound bank that command 32 releases when it releases everything.
    static const FixedName systemStreamPrefix;
    // Asks the thread to end, wakes it and waits for it (the command it runs finishes first).
    void stopThread();

    // Issues a task id and queues a copy of command. A full ring stops the program with
    // "AsyncLoader Que Size Over", or with mayFail releases the id again and returns 0.
    std::uint32_t push(AsyncLoadCommand& command, bool mayFail);

    // mask 0: nothing queued and nothing executing. Otherwise: no queued command's number has
    // its bit in mask; the executing command is not considered (ask isExecuting).
    bool isIdle(std::uint64_t mask);
    // Polls isIdle every 100 ms.
    void waitIdle(std::uint64_t mask);
    // mask 0: a command executes; otherwise the executing command's bit is in mask.
    bool isExecuting(std::uint64_t mask);
    std::uint16_t queuedCount();
    // The larger of the queued background loads (5, 60, 62) and character-set loads (7, 8).
    std::int32_t countPendingHeavyLoads();
    // Removes the first queued command with this id (the others keep their order) and
    // releases the id. False when no queued command has it (a running one included).
    bool cancel(std::uint32_t taskId);
    void removePendingBgSet();
    // A copy of the queued command at position (0 = next to run); false past the last.
    bool copyQueued(std::uint16_t position, AsyncLoadCommand* out);

    // Request operations; each returns the command's task id.
    std::uint32_t requestNotify(AsyncLoadListener* listener);
    std::uint32_t requestDatasheetLoad(const FixedName& name, const FixedName& parentName);
    std::uint32_t requestSceneDataLoad(std::int16_t id, AsyncLoadListener* listener);
    std::uint32_t requestSceneDataUnload(std::int16_t id, AsyncLoadListener* listener);
    std::uint32_t requestBgSet(const FixedName& setName, AsyncLoadListener* listener);
    std::uint32_t requestCharasetLoad(const FixedName& setName, AsyncLoadListener* listener);
    std::uint32_t requestCharasetReload(AsyncLoadListener* listener);
    std::uint32_t requestCharasetReloadFull(AsyncLoadListener* listener);
    // packName: three characters or null.
    std::uint32_t requestCutsceneData(const FixedName& name, const char* packName, AsyncLoadListener* listener,
                                      bool load, std::uint32_t scheduleArgument);
    std::uint32_t requestChrLoad(const FixedName& specName, AsyncLoadListener* listener, std::uint32_t userType);
    std::uint32_t requestQuestPackLoad(std::uint32_t id);
    std::uint32_t requestQuestPackUnload(std::uint32_t id);
    std::uint32_t requestSoundBank(const FixedName& group, const FixedName& bankFile, std::uint32_t load,
                                   std::uint32_t flag, std::uint32_t rebuild);
    std::uint32_t requestSoundBankPair(const FixedName& group, const FixedName& first, const FixedName& second);
    std::uint32_t requestCaptionLoad(const FixedName& name);
    std::uint32_t requestPopulationBudgetDefault();
    std::uint32_t requestPopulationBudgetReduced(std::uint32_t value);
    std::uint32_t requestPopulationBudgetExtended(AsyncLoadListener* listener);
    std::uint32_t requestPopulationBudgetNormal();
    std::uint32_t requestUnloadNonResident(std::uint32_t flags);
    std::uint32_t requestChrSpecLoad(const FixedName& name, std::uint32_t dispatchType);
    std::uint32_t requestChrSpecUnload(const FixedName& name, std::uint32_t dispatchType);
    std::uint32_t requestGuiNotify(const FixedName& name, AsyncLoadListener* listener);
    // One command per id; the number queued (0 for count 0).
    std::int32_t requestNavimaps(std::uint32_t mapNumber, const std::uint32_t* ids, const float* x, const float* z,
                                 std::int32_t count, std::uint32_t blockSize, std::uint32_t textureSize, bool load,
                                 std::uint32_t categoryFlag);
    std::uint32_t requestGuiEffectPack(const FixedName& name, std::uint32_t load);
    std::uint32_t requestCommand28(std::uint32_t a, std::uint32_t b);
    std::uint32_t requestObsidiaEffectPack(bool load, std::uint32_t value);
    std::uint32_t requestSaveIcon(std::uint64_t fileId, std::uint32_t dataIndex, bool load);
    std::uint32_t requestNumberedScreen(const FixedName& name, bool load);
    std::uint32_t requestJob(AsyncLoadJob* job);
    std::uint32_t requestCommand36(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d);
    std::uint32_t requestReviewPack(bool load, std::uint32_t value);
    std::uint32_t requestText(const FixedName& packName, bool load);
    std::uint32_t requestChrSpareSlot(const FixedName& name, std::uint32_t word);
    std::uint32_t requestFieldData(std::uint32_t load);
    std::uint32_t requestBgBlocks(std::uint32_t a, std::uint32_t b, std::uint32_t c);
    // form: 0, 1, 2, 3 or 5.
    std::uint32_t requestCommand45(std::uint32_t form);
    std::uint32_t requestLocationTitleLoad(std::int16_t id);
    std::uint32_t requestLocationTitleUnload(std::int16_t id);
    // Group 0-7; group 5 takes a name pointer (faceName), the others value.
    std::uint32_t requestGuiGroup(std::uint32_t group, std::uint32_t value, const char* faceName, bool load);
    std::uint32_t requestChrRelease(const FixedName& specName, std::uint32_t userType);
    std::uint32_t requestCharasetUnload(const FixedName& setName);
    std::uint32_t requestDatasheetUnload(const FixedName& name);
    std::uint32_t requestLipSync(const FixedName& name, std::uint32_t queryOnly, std::uint32_t value,
                                 std::uint32_t load);
    std::uint32_t requestBattleDataReset(std::uint32_t a, std::uint32_t b);
    std::uint32_t requestJavaCode(std::uint32_t group);

    std::int32_t index() const { return index_; }
    AppThread* thread() const { return thread_; }

private:
    static void threadEntry(std::uint32_t low, std::uint32_t high);
    void run();
    // False when the command's service is missing (the load failed).
    bool execute(const AsyncLoadCommand& command);
    std::uint32_t pushNew(AsyncLoadCommand& command) { return push(command, false); }
    // Takes the first waiting command that matches out of the ring, releases its id and
    // destroys its listener untold; false when none matches.
    bool removeQueued(bool (*matches)(const AsyncLoadCommand&, std::uint32_t), std::uint32_t key);

    AsyncLoaderManager* manager_;
    std::int32_t index_;
    AppThread* thread_ = nullptr;
    ThreadUtil::MutexEx lock_;
    AsyncLoadCommand executing_;
    std::uint16_t head_ = 0;
    std::uint16_t tail_ = 0;
    std::uint16_t count_ = 0;
    AsyncLoadCommand ring_[kAsyncRingSize];
    std::uint32_t busyBits_ = 0;
};

// What the commands call whose owners live in other modules; a null hook means the service
// does not exist yet, and its commands log one line and complete.
struct AsyncLoadServices {
    DatasheetLoader* datasheetLoader = nullptr;  // 2, 56, 59
    SoundLoader* soundLoader = nullptr;          // 13, 14
    TextResourceLoader* textLoader = nullptr;    // 39, 40 (and 37, 38's text pack)
    CutSceneDataLoader* cutsceneLoader = nullptr;  // 9, 10, 18, 19
    BattleDataLoader* battleLoader = nullptr;      // 42, 58
    FieldDataLoader* fieldLoader = nullptr;        // 12, 43
    GuiResourceLoader* guiLoader = nullptr;      // 25-27, 29-34, 37, 38, 51
    EffectLoader* effectLoader = nullptr;        // 50
    BgLoader* bgLoader = nullptr;                // 5, 6, 44, 60, 62
    ChrLoader* chrLoader = nullptr;              // 7, 8, 11, 21, 22, 41, 52, 53
    LipSyncResourceLoader* lipSyncLoader = nullptr;  // 57
    SceneDataLoader* sceneDataLoader = nullptr;      // 3, 4, 20
    ActionLoader* actionLoader = nullptr;            // 61
    sound::caption::CaptionStorage* captionStorage = nullptr;  // 15
};

class AsyncLoaderManager : public AppGameFrameInterface<AsyncLoaderManager> {
public:
    // Creates the seven loaders and their threads.
    AsyncLoaderManager();
    // Destroys the loaders in index order (their queued commands are dropped).
    ~AsyncLoaderManager() override;
    AsyncLoaderManager(const AsyncLoaderManager&) = delete;
    AsyncLoaderManager& operator=(const AsyncLoaderManager&) = delete;

    AsyncLoader* loader(std::int32_t index) { return loaders_[index]; }
    // The install command (45) on the first loader: sub-code 0 measures, 1 copies the first
    // data set, 2 both, 3 removes the copies (the field data loader's install service does
    // the work). The id is pending until the command has run.
    std::uint32_t requestInstall(std::uint32_t subCode);
    // Every loader's isIdle (mask).
    bool isIdle(std::uint64_t mask);
    // True at the first loader, in index order, whose isExecuting (mask) is true.
    bool anyExecuting(std::uint64_t mask);
    std::int32_t countPendingHeavyLoads();

    // 16-byte aligned memory of the 1,536-byte listener heap; null when it is full.
    void* allocListener(std::uint32_t size);
    void freeListener(void* memory);
    // Makes a listener in the listener heap; null when the heap is full.
    template <class T, class... Args>
    T* newListener(Args&&... args) {
        void* memory = allocListener(sizeof(T));
        if (!memory) return nullptr;
        T* listener = new (memory) T(static_cast<Args&&>(args)...);
        static_cast<AsyncLoadListener*>(listener)->owner_ = this;
        return listener;
    }
    std::uint32_t listenerHeapFreeBytes() const;

    void onThreadWake();
    void onThreadSleep();
    std::int32_t busyThreads() const { return busyThreads_.load(); }

    // Taken by the typed loaders around file work that must not run on two loader threads
    // at once; always before a typed loader's table lock.
    ThreadUtil::MutexEx* registrationLock() { return &registrationLock_; }

    void setServices(const AsyncLoadServices& services) { services_ = services; }
    const AsyncLoadServices& services() const { return services_; }

    // Cleared by the cinema controller while it streams; nothing in the loaders reads it.
    std::uint32_t streamingAllowed = 1;

private:
    std::atomic<std::int32_t> busyThreads_{0};
    AsyncLoader* loaders_[kAsyncLoaderCount] = {};
    alignas(16) unsigned char listenerBuffer_[kListenerHeapSize];
    LockedHeap* listenerHeap_ = nullptr;
    ThreadUtil::MutexEx listenerLock_;
    ThreadUtil::MutexEx registrationLock_;
    AsyncLoadServices services_;
};

}  // namespace vireo::loader
