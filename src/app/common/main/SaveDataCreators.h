// The game's three save-data creators over the save-image machines: the slot saves and
// loads of the save screen (SaveDataCreator), the quick-save family with its fixed key and
// held image (QuickSaveDataCreator, DebugSaveDataCreator) and the automatic save
// (AutoSaveDataCreator), plus the save digest whose first 8 bytes key the slot and
// automatic images. The machines are stepped on the main thread; their file work is posted
// to the save worker through the ISaveDataHost. The application builds one creator of each
// kind and keeps them for the whole run.
#pragma once
#include <atomic>
#include <cstdint>

#include <app/common/main/SaveFiles.h>
#include <app/common/main/SaveSlotManager.h>
#include <util/lib_gf/SaveCipher.h>
#include <util/lib_gf/SaveData.h>
#include <util/lib_sys/ThreadUtil.h>

namespace vireo {
class LockedHeap;
}

namespace vireo::main {

// What the creators need of the application. Without a host the work runs at once on the
// stepping thread, nothing pauses, and a frame wait is a 16 ms sleep.
class ISaveDataHost {
public:
    virtual ~ISaveDataHost() = default;
    // Runs work(argument) on the save worker thread ("GameInitializer"); false when it could
    // not be posted (the step then fails).
    virtual bool postSaveWork(void (*work)(void* argument), void* argument) = 0;
    virtual void setPause(bool paused) {}
    virtual bool isPaused() { return false; }
    virtual void pushFrameRateMode(std::int32_t mode) {}
    virtual void popFrameRateMode() {}
    // Returns after the application's next frame (called on the worker).
    virtual void waitFrame();
    virtual bool isQuitting() { return false; }
    // Wakes the "Trophy" thread before a slot check; false when it does not exist.
    virtual bool wakeTrophyThread() { return true; }
    // The title menu's storage state: 1 when slot files exist, 2 when none.
    virtual void setTitleStorageState(std::int32_t state) {}
    // Queues the load (or the release) of a slot's icon picture, file fileId, for the save
    // screen's entry index; false when it could not be queued (nothing was asked). Any thread.
    virtual bool requestSaveIcon(std::uint64_t fileId, std::uint32_t index, bool load) { return false; }
};

// Null: no host (see above). The host must outlive every creator's running machine.
void setSaveDataHost(ISaveDataHost* host);
ISaveDataHost* getSaveDataHost();

// Sleeps in 10 ms steps, counting only steps that began while the application was not
// paused, until more than milliseconds have passed.
void waitUnpaused(std::uint32_t milliseconds);

// The key of slot and automatic images: the digest seed (zero before buildDigest).
Gf::SaveCipherKey buildSaveKey();

// One file operation handed to the worker and polled by the machine's step.
struct SaveJob {
    std::atomic<std::int32_t> state{0};  // 0 idle, 1 posted, 2 done
    std::int32_t result = 0;
    std::int32_t kind = 0;
    std::uint8_t* image = nullptr;
    std::int32_t size = 0;
    void* owner = nullptr;
};

struct AutoSaveIconRequest {
    std::atomic<std::int32_t> state{0};  // 1 show, -1 hide, 0 none
    std::atomic<std::uint32_t> dueTime{0};
};

// The auto-save icon of the main creator (nothing before one exists): shown at the next
// update, hidden at the first update 3,000 ms after the call. Any thread.
void showAutoSaveIcon();
void hideAutoSaveIcon();

class AutoSaveDataCreator;

// Shared work memory of a creator: a 1 MiB block with a heap inside.
class SaveWorkMemory {
public:
    static constexpr std::int32_t kSize = 1 << 20;
    SaveWorkMemory() = default;
    ~SaveWorkMemory();
    SaveWorkMemory(const SaveWorkMemory&) = delete;
    SaveWorkMemory& operator=(const SaveWorkMemory&) = delete;
    bool allocate(const char* label);
    void release();
    // 16-byte aligned; null when the block is absent or full.
    void* allocate(std::int32_t size);
    void free(void* block);
    bool isAllocated() const { return block_ != nullptr; }

private:
    void* block_ = nullptr;
    LockedHeap* heap_ = nullptr;
    ThreadUtil::MutexEx lock_;
    bool lockMade_ = false;
};

class SaveDataCreator : public Gf::SaveDataCreator, public SaveSlotManager {
public:
    enum RequestCode : std::uint8_t { kRequestNone = 0, kRequestSaveNew = 1, kRequestSaveOver = 2, kRequestLoad = 3 };

    SaveDataCreator();
    ~SaveDataCreator() override;

    // The creator whose onImageBuilt this one forwards to (the world state it holds).
    void setAutoCreator(AutoSaveDataCreator* creator) { autoCreator_ = creator; }

    // Walks the sections and the resident data file into the digest; call once after every
    // section has registered. residentFileId 0 adds no file.
    void buildDigest(std::uint64_t residentFileId);
    static void setSkipWorldStateOnLoad(SaveDataCreator* creator);

    // The request word of the save screen.
    bool request(std::uint8_t code);
    bool requestSaveNew() { return request(kRequestSaveNew); }
    bool requestSaveOver(std::uint8_t position);
    bool requestLoad(std::uint8_t position);
    void unlockRequests() { requestLocked_.store(0); }
    bool isRequestIdle() const { return request_.load() == kRequestNone; }
    bool isRequestLocked() const { return requestLocked_.load() != 0; }
    // Deletes the slot file at the position and tells the screen; true on success.
    bool deleteSlot(std::uint8_t position);
    void setSlotCursor(std::uint8_t position);
    // Position of the entry with that slot number, or 255.
    std::int32_t findSlotPosition(std::int32_t slot);

    std::int32_t getCheckResult() const { return checkCount_; }
    std::int32_t getLoadStatus() const { return loadStatus_; }
    void clearLoadStatus() { loadStatus_ = 0; }
    void setLoadStatus(std::int32_t status) { loadStatus_ = status; }
    void setQuietSave(bool quiet) { quietSave_ = quiet; }
    bool autoSaveRunning = false;
    // Set by the GUI while its pause save or main menu runs from the pause.
    void setBusy(bool busy) { busy_.store(busy); }
    bool isBusy() const { return busy_.load(); }

    // The slot check the scripts request: request() through the base, then stepped once per
    // frame by the application with updateRequest.
    std::int32_t requestSlotCheck() { return Gf::SaveDataCreator::request(); }

    // The auto-save icon: show at once, hide 3,000 ms later; update once per frame.
    void showAutoSaveIcon();
    void hideAutoSaveIcon();
    void updateAutoSaveIcon();

    // Screen side (SaveSlotManager): positions are the slot list's.
    std::int32_t lastUsedSlot(std::int32_t currentSlot) override;
    void prepareThumbnail(std::int32_t slot) override;
    bool slotRecord(std::int32_t slot, SaveSlotRecord* out) override;
    bool newSlotRecord(SaveSlotRecord* out) override;
    bool saveNew() override { return requestSaveNew(); }
    bool saveOver(std::int32_t slot) override { return slot >= 0 && slot < 256 && requestSaveOver(std::uint8_t(slot)); }
    bool load(std::int32_t slot) override { return slot >= 0 && slot < 256 && requestLoad(std::uint8_t(slot)); }
    bool isMachineDone() override { return served_.load(); }
    bool deleteSlot(std::int32_t slot, bool) override { return slot >= 0 && slot < 256 && deleteSlot(std::uint8_t(slot)); }
    std::int32_t slotCount() override;
    bool isSpaceShort() override;
    std::uint32_t bytesNeeded() override;
    std::int32_t currentGameSlot() override;

    // The worker side (save worker thread).
    std::int32_t runSlotFlow(bool save, std::uint8_t* image, std::int32_t size);
    std::int32_t runCheck();

protected:
    std::int32_t waitWrite(std::uint8_t* buffer, std::int32_t size) override;
    std::int32_t readData(std::uint8_t* buffer, std::int32_t size) override;
    void beginWrite(std::uint8_t* buffer, std::int32_t size) override;
    void onSerialized(std::uint8_t* buffer, std::int32_t size) override;
    std::int32_t verifyData(std::uint8_t* buffer, std::int32_t length) override;
    void lock() override;
    void unlock() override;
    void log(const char* text) override;
    void onBegin() override;
    void onEnd() override;
    void onBeforeLoad() override;
    std::int32_t pollRequest() override;
    void* allocateBuffer(std::int32_t size) override;
    void freeBuffer(void* pointer) override;
    std::int32_t acceptRequest() override;
    // The load's buffer and the sections' areas share the 1 MiB work memory: the room for
    // larger older images is what is left of it beside the areas.
    std::int32_t getLoadCapacity(std::int32_t totalSize) override;

private:
    // The slot a failed load asked for, and whether it was damaged.
    struct RequestOutcome {
        std::int32_t slot = -1;
        bool damaged = false;
    };
    bool serveRequest(std::uint8_t code, std::uint8_t argument, bool save, std::uint8_t* image, std::int32_t size,
                      std::int32_t* bytesRead, RequestOutcome* outcome);
    std::int32_t serveScreen(SaveSlotList* list, bool save, std::uint8_t* image, std::int32_t size);
    void keepHeadersNear(std::int32_t cursor);

    ThreadUtil::MutexEx creatorLock_;
    SaveWorkMemory work_;
    std::int32_t checkCount_ = 0;
    bool quietSave_ = false;
    bool pausedHere_ = false;  // the application was paused by this creator's work
    std::int32_t loadStatus_ = 0;
    AutoSaveIconRequest autoSaveIcon_;
    std::atomic<std::uint8_t> request_{0};
    std::atomic<std::uint32_t> requestLocked_{0};
    std::atomic<bool> busy_{false};
    std::atomic<std::uint8_t> requestArgument_{0};
    std::atomic<bool> served_{false};
    SaveSlotList* slotList_ = nullptr;  // attached while the screen is open
    ThreadUtil::MutexEx slotListLock_;
    SaveJob job_;
    AutoSaveDataCreator* autoCreator_ = nullptr;
};

// The quick-save family: a fixed key (a setting) and a copy of the last image that a load
// decoded, whose world-state areas later saves restore while the keep-world-state flag is set.
class QuickSaveDataCreator : public Gf::SaveDataCreator {
public:
    static constexpr Gf::SaveCipherKey kDefaultKey{{0x51564B31u, 0x6E0A93D7u}};

    ~QuickSaveDataCreator() override;

    // "Q%02X%02X%02X%c.DAT" of bytes 1, 3 and 5 of the MD5 of the 16-byte name.
    static void makeQuickName(char letter, char* buffer, std::int32_t size, const FixedName& name);
    virtual void makeFileName(char* buffer, std::int32_t size, const FixedName& name, bool flag) = 0;

    // One flag for the whole family; main thread.
    static void setKeepWorldState(bool keep);
    static bool getKeepWorldState();
    static void setKey(const Gf::SaveCipherKey& key);
    static Gf::SaveCipherKey getKey();

    // The held copy of the last decoded image (null when none) and its length.
    const std::uint8_t* getHeldImage() const { return held_; }
    std::int32_t getHeldSize() const { return heldSize_; }
    std::int32_t getCheckResult() const { return checkCount_; }
    // Restores the world-state areas of the held image into a freshly built plain image.
    void restoreWorldState(std::uint8_t* image, std::int32_t size);

protected:
    void beginWrite(std::uint8_t* buffer, std::int32_t size) override;
    void onSerialized(std::uint8_t* buffer, std::int32_t size) override { restoreWorldState(buffer, size); }
    std::int32_t verifyData(std::uint8_t* buffer, std::int32_t length) override;
    void onVerified(std::uint8_t* buffer, std::int32_t length) override;
    void onBegin() override;
    void onEnd() override;
    void* allocateBuffer(std::int32_t size) override;
    void freeBuffer(void* pointer) override;
    virtual Gf::SaveCipherKey cipherKey() { return getKey(); }
    void holdImage(const std::uint8_t* image, std::int32_t length);
    void dropHeldImage();

    SaveWorkMemory work_;
    std::int32_t checkCount_ = 0;
    SaveJob job_;

private:
    std::uint8_t* held_ = nullptr;
    std::int32_t heldSize_ = 0;
};

class DebugSaveDataCreator : public QuickSaveDataCreator {
public:
    void makeFileName(char* buffer, std::int32_t size, const FixedName& name, bool flag) override {
        makeQuickName('D', buffer, size, name);
    }

protected:
    std::int32_t waitWrite(std::uint8_t* buffer, std::int32_t size) override;
    std::int32_t readData(std::uint8_t* buffer, std::int32_t size) override;
    std::int32_t pollRequest() override;
    void log(const char* text) override;
};

class AutoSaveDataCreator : public DebugSaveDataCreator {
public:
    void makeFileName(char* buffer, std::int32_t size, const FixedName& name, bool flag) override;
    using QuickSaveDataCreator::restoreWorldState;

    // Worker side: the automatic save's write, read and check.
    static std::int32_t writeAutomatic(std::uint8_t* image, std::int32_t size);
    static std::int32_t readAutomatic(std::uint8_t* image, std::int32_t capacity);
    static std::int32_t checkAutomatic();

protected:
    Gf::SaveCipherKey cipherKey() override { return buildSaveKey(); }
    void log(const char* text) override;
};

}  // namespace vireo::main
