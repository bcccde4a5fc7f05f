// The field data loader: the field's two sheet packages and three character size tables, and
// the quest packs (per-NPC packages of a talk sheet and texts) with their references, their
// small cache of released packs and the lookup over the scene's talk sheet and the active
// packs. Request number n below 3000 is file n + 1001 (slot n); files 3000-3499 use slots
// 1500-1999, and files 3001-3099 are area-talk packs read into one shared buffer; 9999 is
// the zone's area talk pack, kept apart from the numbered slots. Loader threads read;
// registration runs on the main thread while they wait.
#pragma once
#include <cstdint>
#include <vector>

#include <Kiva/Engine/Common/FixedName.h>
#include <app/common/loader/AppGameFrame.h>
#include <app/common/loader/InstallService.h>
#include <app/common/loader/LoaderFileMemoryAllocators.h>
#include <util/lib_sys/ThreadUtil.h>

namespace vireo::ds {
class Datasheet;
struct DatasheetSchema;
}  // namespace vireo::ds

namespace vireo::loader {

constexpr std::uint64_t kFieldPackAFileId = 0x4800000000ull;
constexpr std::uint64_t kFieldPackBFileId = 0x4800000001ull;
constexpr std::uint64_t kCharaSizeFileId = 0x4800000002ull;
constexpr std::uint64_t kCharaMotSizeFileId = 0x4800000003ull;
constexpr std::uint64_t kCharaVfxSizeFileId = 0x4800000004ull;
constexpr std::int32_t kQuestSlotCount = 2000;
constexpr std::int32_t kAreaTalkPackNumber = 9999;
constexpr std::uint32_t kAreaTalkBufferSize = 0x40000;
constexpr std::uint32_t kQuestCacheBytes = 0x40000;
constexpr std::uint32_t kQuestCacheablePackBytes = 32768;

// The file number of a request number, or -1 (with no report) when it has no slot.
std::int32_t questFileNumber(std::int32_t request);
// The slot of a file number, or -1 outside the 2,000 slots (9999 has none: it is kept apart).
std::int32_t questSlotOfFile(std::int32_t fileNumber);

class FieldDataLoader : public AppGameFrameInterface<FieldDataLoader>, public LoaderFileMemoryAllocatorDefault {
public:
    // The spaces of quest-pack reads (null: the global heap).
    FieldDataLoader(Varn::Kiva::Engine::Memory::Space* volatileSpace = nullptr,
                    Varn::Kiva::Engine::Memory::Space* talkSpace = nullptr);
    // Everything loaded is unloaded.
    ~FieldDataLoader() override;
    FieldDataLoader(const FieldDataLoader&) = delete;
    FieldDataLoader& operator=(const FieldDataLoader&) = delete;

    void loadFieldData();
    void unloadFieldData();

    // The install service and its status (free space, the data sets' sizes and progress).
    InstallService& install() { return install_; }
    InstallStatus getInstallStatus() const { return install_.status(); }
    bool isFieldDataLoaded() const { return fieldPackA_.data || fieldPackB_.data; }

    // A number without a slot is refused with a report: nothing is read or released.
    void loadQuestPack(std::int32_t number, bool lockRegistration);
    void unloadQuestPack(std::int32_t number);
    // A quest-pack load made once at start-up, logged as such.
    void requestResident(std::int32_t number);
    bool isQuestPackSettled(std::int32_t number);
    // Unloads up to count cached packs, oldest first; the number freed.
    std::int32_t freeCachedQuestPacks(std::int32_t count);
    const std::uint8_t* findRecord(const FixedName& key);
    void refreshTalkSheet();
    void formatQuestReport(char* buffer, std::uint32_t size);

    // For tests and the debug report: the references of a number's pack (-1: no record),
    // and the byte totals.
    std::int32_t questReferences(std::int32_t number);
    std::uint32_t activeBytes();
    std::uint32_t cachedBytes();
    std::int32_t cachedCount();

    // Makes the registration lock that lockRegistration takes (null: none).
    void setRegistrationLock(ThreadUtil::MutexEx* lock) { registrationLock_ = lock; }

private:
    InstallService install_;
    struct Package {
        std::uint8_t* data = nullptr;
        std::uint32_t size = 0;
        std::vector<FixedName> sheets;
    };
    struct QuestPack {
        std::uint8_t* data;
        ds::Datasheet* talk;
        std::int32_t references;
        std::int32_t fileNumber;
        std::uint32_t size;
        bool inAreaTalkBuffer;
        std::vector<FixedName> sheets;
        std::vector<FixedName> texts;
    };
    struct QuestJob {
        FieldDataLoader* self;
        std::uint8_t* data;
        std::int32_t fileNumber;
        std::uint32_t size;
    };

    QuestPack*& recordOf(std::int32_t fileNumber);
    static std::uintptr_t questDelegate(std::uintptr_t job, std::uintptr_t, std::uintptr_t);
    void attachNoLock(const QuestJob& job);
    void releaseNoLock(std::int32_t fileNumber);
    void refreshTalkSheetNoLock();
    void destroyNoLock(QuestPack* pack);
    void loadSheetFile(std::uint64_t id, const char* name, const ds::DatasheetSchema& schema, Package* out);
    void loadPackageFile(std::uint64_t id, const ds::DatasheetSchema& schema, Package* out);
    void freePackage(Package* package);

    Varn::Kiva::Engine::Memory::Space* volatileSpace_;
    Varn::Kiva::Engine::Memory::Space* talkSpace_;
    ThreadUtil::MutexEx* registrationLock_ = nullptr;
    Package fieldPackA_;
    Package fieldPackB_;
    Package charaSize_;
    Package charaMotSize_;
    Package charaVfxSize_;
    QuestPack* questSlots_[kQuestSlotCount] = {};
    QuestPack* areaTalkPack_ = nullptr;  // number 9999
    std::uint32_t missingBits_[(kQuestSlotCount + 31) / 32] = {};
    bool areaTalkMissing_ = false;
    std::vector<QuestPack*> activeList_;
    std::uint32_t activeBytes_ = 0;
    std::vector<QuestPack*> cacheList_;  // oldest first
    std::uint32_t cachedBytes_ = 0;
    ds::Datasheet* talkSheet_ = nullptr;
    std::uint8_t* areaTalkBuffer_ = nullptr;
    std::int32_t areaTalkReading_ = 0;  // the file number read into the buffer now, else 0
    ThreadUtil::MutexEx questLock_;
};

}  // namespace vireo::loader
