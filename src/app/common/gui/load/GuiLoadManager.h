// The GUI's load manager: every large, non-resident resource a screen needs becomes a load
// request of a fixed type in one of eleven lists. Each list is served strictly one request
// at a time in arrival order: load, report loaded, hold while the screen uses it, unload and
// free once released. The manager also frees and restores the GUI's shared pack memory
// around big loads, counts costume references over the three style slots, keeps a ring of
// four faces, and hands the model viewer's scene object back through the main thread.
// Everything runs under the GuiManager lock; only the model release waits on the main queue.
// The loaders, database, field and scene it drives come through GuiLoadServices, whose base
// answers absent.
#pragma once
#include <atomic>
#include <cstdint>

#include <Kiva/Engine/Common/FixedName.h>

namespace vireo::gui {

// Request types; 15, 21 and 24 also pass through the sub-states 17/18, 22 and 25.
enum GuiLoadType : std::int32_t {
    kLoadFreeMemory = 0,
    kLoadMission = 1,
    kLoadStatus = 2,
    kLoadStoryBg = 3,
    kLoadText = 4,
    kLoadShop = 5,
    kLoadAutoClip = 6,
    kLoadTutorial = 7,
    kLoadAutoClipBg = 8,
    kLoadObsidiaCommon = 9,
    kLoadObsidiaMember = 10,
    kLoadAnnalisCommon = 11,
    kLoadAnnalisArea = 12,
    kLoadRestoreChara = 13,
    kLoadChara = 14,
    kLoadReplaceChara = 15,
    kLoadPack = 16,
    kLoadReplaceCharaWait = 17,
    kLoadReplaceCharaExec = 18,
    kLoadIcon = 19,
    kLoadClearChara = 20,
    kLoadRefreshCharaset = 21,
    kLoadRefreshCharasetWait = 22,
    kLoadReloadCharaset = 23,
    kLoadWorldMap = 24,
    kLoadWorldMapImpl = 25,
    kLoadCalcCosRef = 26,
    kLoadAllocCharaPopMemory = 27,
    kLoadDeallocCharaPopMemory = 28,
    kLoadTypeCount = 29,
};

// "TYPE_..." of a type; "?" outside the table.
const char* guiLoadTypeName(std::int32_t type);

enum GuiLoadState : std::int32_t {
    kLoadQueued = 0,
    kLoadLoading = 1,
    kLoadLoaded = 2,
    kLoadHeld = 3,
    kLoadUnloading = 4,
    kLoadFinished = 5,
};

// The lists A to K.
enum GuiLoadList : std::int32_t { kListA, kListB, kListC, kListD, kListE, kListF, kListG, kListH, kListI, kListJ, kListK, kListCount };

// Icon numbers from here on are resident: nothing to load.
constexpr std::int32_t kResidentIconFirst = 900;
constexpr std::int32_t kFaceSlotCount = 4;
constexpr std::int32_t kStyleSlotCount = 3;
constexpr std::int32_t kCostumeRefCount = 3;
// How long shutdown waits for the lists to drain, in milliseconds of the services' clock.
constexpr std::uint32_t kUninitWaitMs = 10000;

// One command for an asynchronous loader. subKind is command 51's group (-1 for others);
// load is the load flag (1 load, 0 unload, -1 none).
struct GuiLoadCommand {
    std::int32_t number = 0;
    std::int32_t subKind = -1;
    FixedName name{};
    std::int32_t value = 0;
    std::int32_t load = -1;
};

// What the manager drives. The base answers absent: no loader (task 0, which reads as done,
// and one log line at the first command), no database replacement or refresh, the style
// slots empty, no field, no scene object, a main queue that runs the marker at once.
class GuiLoadServices {
public:
    virtual ~GuiLoadServices() = default;

    // The menu loader (every command but 11 and 52), the character loader (11, 52) and the
    // face loader (command 51 group 5); each answers the task id, 0 when nothing was queued.
    virtual std::uint32_t menuCommand(const GuiLoadCommand& command);
    virtual std::uint32_t charaCommand(const GuiLoadCommand& command);
    virtual std::uint32_t faceCommand(std::int32_t faceId, bool load);
    // Whether a loader still knows the task id (not yet run).
    virtual bool isTaskKnown(std::uint32_t task);
    // Removes a still-queued task; false when it is running or gone.
    virtual bool cancelTask(std::uint32_t task);
    virtual void destroyGuiTextures(const char* packageName);
    virtual void setResourceLoaderShutdown();

    // Database: character-spec replacement, refresh, loads by character spec, style names.
    virtual FixedName mapCharaSpec(const FixedName& name) { return name; }
    virtual bool isReplacementPending() { return false; }
    virtual void startRefresh() {}
    virtual bool isRefreshBusy() { return false; }
    virtual bool applyReplacement(const FixedName&, const FixedName&) { return true; }
    virtual void forcePendingRefresh() {}
    virtual std::uint32_t loadCharaSpec(const FixedName&) { return 0; }
    virtual std::uint32_t unloadCharaSpec(const FixedName&) { return 0; }
    // Decoration 1, decoration 2, style name, costume of a style slot; empty when absent.
    virtual void styleNames(std::int32_t slot, FixedName out[4]);

    // Field and scene.
    virtual void clearCharacterPopulation() {}
    // Scene-object flag 2 set or its actor busy.
    virtual bool isModelReady(std::int32_t) { return true; }
    virtual void deleteObject(std::int32_t) {}
    // Posts fn(context) to the main DelegateQueue as an always-queued call.
    virtual void postMainMarker(void (*fn)(void*), void* context) { fn(context); }

    // Log lines, notice-level lines of the effects printer, program stops, and the clock
    // with a yield for shutdown's wait.
    virtual void log(const char* text);
    virtual void notice(const char* text);
    [[noreturn]] virtual void stop(const char* text);
    virtual std::uint64_t nowMs();
    virtual void yield();

private:
    bool toldNoLoader_ = false;
};

// A load request: an in-memory record of this process.
struct GuiLoadRequest {
    GuiLoadRequest* next = nullptr;
    GuiLoadRequest* previous = nullptr;
    std::int32_t type = 0;
    std::int32_t state = kLoadQueued;
    std::int32_t release = 0;
    std::uint32_t task = 0;
    FixedName name{};
    FixedName secondName{};
    std::int32_t argument = 0;
    std::int32_t argument2 = -1;
    std::int32_t autoRelease = 0;
    std::int32_t list = kListA;
};

class GuiLoadManager {
public:
    // services must outlive the manager; null uses a base GuiLoadServices (all absent).
    explicit GuiLoadManager(GuiLoadServices* services = nullptr);
    ~GuiLoadManager();
    // The program's instance: made by the resident start-up with the texture manager, deleted
    // with the GUI. A second create keeps the first.
    static GuiLoadManager* createInstance(GuiLoadServices* services = nullptr);
    static GuiLoadManager* instance();
    static void destroyInstance();
    GuiLoadManager(const GuiLoadManager&) = delete;
    GuiLoadManager& operator=(const GuiLoadManager&) = delete;

    // Creation: each appends a new request to its list and returns it.
    GuiLoadRequest* requestFreeMemory();
    GuiLoadRequest* requestText(const FixedName& name);
    GuiLoadRequest* requestShop(std::int32_t kind);
    GuiLoadRequest* requestAutoClip(std::int32_t number, bool deferred);
    GuiLoadRequest* requestTutorial(std::int32_t number, bool deferred);
    GuiLoadRequest* requestCharacter(const FixedName& name);
    GuiLoadRequest* requestCharacterAlt(const FixedName& name);
    GuiLoadRequest* requestCharacterLayer(std::int32_t layer, const FixedName& name);
    GuiLoadRequest* requestPack(std::int32_t number, bool deferred);
    GuiLoadRequest* requestIcon(std::int32_t number, bool deferred);
    GuiLoadRequest* requestClearChara();
    GuiLoadRequest* requestClearStyle(std::int32_t slot);
    GuiLoadRequest* requestReloadCharaset();
    GuiLoadRequest* requestWorldMap();
    GuiLoadRequest* requestCostumeRefs();
    GuiLoadRequest* requestCostumeModel(bool load);
    GuiLoadRequest* requestAllocCharaPopMemory();
    GuiLoadRequest* requestDeallocCharaPopMemory();
    // The social-network picture "fb%03d" of the number (an icon package; numbers from 900 on
    // are made at run time and start loaded); wait queues it in the deferred list.
    GuiLoadRequest* requestSnsPicture(std::int32_t number, bool wait);
    // Any type into any list, for the callers that make the remaining types.
    GuiLoadRequest* addRequest(std::int32_t list, std::int32_t type);

    // Release: a held request is freed at once, any other is marked for the update.
    void releaseFreeMemory(GuiLoadRequest* request) { releaseRequest(request); }
    void releaseText(GuiLoadRequest* request) { releaseRequest(request); }
    void releaseShop(GuiLoadRequest* request) { releaseRequest(request); }
    void releasePackOrIcon(GuiLoadRequest* request);
    void releaseWorldMap(GuiLoadRequest* request) { releaseRequest(request); }
    void releaseRequest(GuiLoadRequest* request);

    // Queries.
    bool isIdle() const;
    bool hasReloadCharaset() const;
    bool hasPendingCharacterWork() const;
    bool isWorldMapIdle();
    std::int32_t listCount(std::int32_t list) const { return lists_[list].count; }
    GuiLoadRequest* listFirst(std::int32_t list) const { return lists_[list].first; }

    // Face ring. requestFace answers 1, or 0 when all four slots are in use.
    std::int32_t requestFace(std::int32_t faceId);
    bool releaseFace(std::int32_t faceId);
    bool isFaceLoaded(std::int32_t faceId);
    void releaseUnusedFaces();
    std::int32_t faceSlotId(std::int32_t slot) const { return faces_[slot].faceId; }
    std::int32_t faceSlotCount(std::int32_t slot) const { return faces_[slot].count; }

    // Model viewer.
    void setModelObject(std::int32_t handle, const FixedName& name);
    const FixedName& getModelName() const { return modelName_; }
    std::int32_t modelObject() const { return modelObject_; }
    void startModelRelease();
    std::int32_t modelReleaseState() const { return modelReleaseState_; }

    // Costume references (the table type 26 rebuilds).
    void addCostumeRef(const FixedName& name);
    // True when the count reached 0 (the entry is then cleared).
    bool releaseCostumeRef(const FixedName& name);
    std::int32_t costumeRefCount(const FixedName& name) const;
    const FixedName& recordedStyleName(std::int32_t slot, std::int32_t index) const {
        return styleRecord_[slot][index];
    }

    void clearReplaceState();
    void update();
    void procOnUninitBoot();
    bool isShuttingDown() const { return shutdown_; }

private:
    struct List {
        GuiLoadRequest* first = nullptr;
        GuiLoadRequest* last = nullptr;
        std::int32_t count = 0;
    };
    struct FaceSlot {
        std::int32_t faceId = -1;
        std::int32_t count = 0;
        std::uint32_t task = 0;
    };
    struct CostumeRef {
        FixedName name{};
        std::int32_t count = 0;
    };

    GuiLoadRequest* append(std::int32_t list, std::int32_t type);
    void unlinkAndFree(GuiLoadRequest* request);
    void serveList(std::int32_t list, bool deferred);
    void startLoad(GuiLoadRequest* request, bool deferred);
    bool startUnload(GuiLoadRequest* request, bool deferred);
    bool isDone(GuiLoadRequest* request);
    void freePackMemory(bool deferred);
    void restorePackMemory(bool deferred);
    std::uint32_t menu(std::int32_t number, const char* name, std::int32_t value, std::int32_t subKind = -1,
                       std::int32_t load = -1);
    std::uint32_t menuNamed(std::int32_t number, const FixedName& name);
    std::uint32_t group(std::int32_t subKind, std::int32_t value, bool load);
    void destroyTexturesAtShutdown(const char* packageName);
    void startLoadUnloadStyle(GuiLoadRequest* request, bool load);
    void rebuildCostumeTable();
    void releaseFaceSlot(FaceSlot& slot);
    void updateModelRelease();
    void releaseModelObject();
    bool drained() const;
    void logf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    static void markerRan(void* self);

    GuiLoadServices* services_;
    GuiLoadServices* ownServices_ = nullptr;
    List lists_[kListCount];
    FaceSlot faces_[kFaceSlotCount];
    std::int32_t nextFace_ = 0;
    std::uint8_t replaceState_[48] = {};
    std::int32_t modelObject_ = -1;
    FixedName modelName_{};
    std::int32_t modelWord_ = 0;
    std::int32_t modelReleaseState_ = 0;
    std::atomic<bool> markerPending_{false};  // the marker runs on the main thread
    bool shutdown_ = false;
    CostumeRef costumes_[kCostumeRefCount];
    // Empty until the first costume computation: a style cleared before it releases nothing.
    FixedName styleRecord_[kStyleSlotCount][4] = {};
};

}  // namespace vireo::gui
