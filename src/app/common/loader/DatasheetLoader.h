// The data-sheet loader: reads kvq sheet files by name (file-id kind 3) or id into the
// data-sheet manager, which owns them from then on, unloads them by name, loads a registry
// table that the resident package lacks from its own file, and loads a group of script
// class files (kind 5, "%07x_%07x" names) for the zone's class list. Loader threads and the
// resident initialiser call it; the manager locks its own lists.
#pragma once
#include <cstdint>

#include <Kiva/Engine/Common/FixedName.h>
#include <app/common/loader/AppGameFrame.h>
#include <app/common/loader/LoaderFileMemoryAllocators.h>
#include <util/lib_sys/ThreadUtil.h>

namespace vireo {
class DelegateQueue;
}

namespace vireo::ds {
struct DatasheetSchema;
}

namespace vireo::loader {

struct StaticPackRecord;

// Finished data-sheet load records on their way out. With deferral off (the start state) a
// record handed in is released at once on the caller. With it on, records gather; the 65th
// hand-in takes the 64 held out, keeps the new one as entry 0 and releases the 64 in one
// waited call on the main queue. With no main queue, or one that no longer runs calls
// (shutdown), the 64 are released on the caller instead of being dropped. Records are
// released outside the batch lock: a release may itself wait for the main thread.
class DeferredReleaseBatch {
public:
    static constexpr std::uint16_t kCapacity = 64;
    using ReleaseRecord = void (*)(StaticPackRecord* record);
    using QueueOf = DelegateQueue* (*)();

    // queue: where a full batch is released (null function or null answer: the caller).
    explicit DeferredReleaseBatch(ReleaseRecord release, QueueOf queue);
    ~DeferredReleaseBatch();
    DeferredReleaseBatch(const DeferredReleaseBatch&) = delete;
    DeferredReleaseBatch& operator=(const DeferredReleaseBatch&) = delete;

    // A null record is refused with one report.
    void handIn(StaticPackRecord* record);
    // Turning deferral off releases what is held, on the caller.
    void setDeferral(bool on);
    bool deferral();
    std::uint16_t count();
    // Releases every held record on the caller (an owner going away).
    void flush();

private:
    void releaseAll(StaticPackRecord* const* records, std::uint16_t count);

    ThreadUtil::MutexEx lock_;
    StaticPackRecord* records_[kCapacity] = {};
    std::uint16_t count_ = 0;
    std::uint16_t deferral_ = 0;
    ReleaseRecord release_;
    QueueOf queue_;
};

// The loader's batch: its records go back through their static-pack loader, full batches
// through the loader's main queue.
DeferredReleaseBatch& deferredReleaseBatch();

constexpr std::int32_t kSheetFileMissing = -3;
constexpr std::int32_t kScriptClassGroupSize = 256;

// What loadScriptClassGroup hands each class file to: the script machine prepares the
// image, the zone manager's class list keeps it.
class IScriptClassSink {
public:
    // The class image of a file's bytes (the bytes stay the caller's), or null when refused.
    virtual void* prepareClassImage(const std::uint8_t* data, std::uint32_t size) = 0;
    // Registers image under number, the list owning it from then on; false when there is no
    // list to take it.
    virtual bool registerClassImage(std::int32_t number, void* image) = 0;
    // Gives back an image that no list took.
    virtual void releaseClassImage(void* image) = 0;
    virtual ~IScriptClassSink() = default;
};

class DatasheetLoader : public AppGameFrameInterface<DatasheetLoader>, public DatasheetAllocator {
public:
    // A sheet without parent and schema.
    std::int32_t load(const FixedName& name);
    // The file id a sheet of that name is read from (file-id kind 3).
    static std::uint64_t fileIdOf(const FixedName& name);
    // loadSheetById with the sheet's file id.
    std::int32_t loadSheet(const FixedName& name, const FixedName& parentName, const ds::DatasheetSchema& schema);
    // 0 when registered (a loaded name is updated); -3 for a missing file; otherwise the
    // manager's error. On every failure the file data is freed exactly once.
    std::int32_t loadSheetById(const FixedName& name, const FixedName& parentName, std::uint64_t fileId,
                               const ds::DatasheetSchema& schema);
    // Unregisters the sheet of that name.
    void unload(const FixedName& name);

    // Command 2: the sheet under a parent named in the resident registry, with the parent's
    // schema; an empty or unknown parent gives no parent and a zero schema.
    std::int32_t loadUnderParent(const FixedName& name, const FixedName& parentName);

    // Files 0-255 of the group, each that exists prepared and registered under the next
    // number from 0; a file that is empty, refused or not taken is reported and gets no
    // number. The count registered.
    std::int32_t loadScriptClassGroup(std::uint32_t group);
    void setScriptClassSink(IScriptClassSink* sink) { classSink_ = sink; }

    // A registry table from its own file with the given allocator. -3 when the file is
    // missing (nothing registered), else the manager's result.
    static std::int32_t loadRegistryTable(io::IFileMemoryAllocator* allocator, const FixedName& name,
                                          const ds::DatasheetSchema& schema);

private:
    IScriptClassSink* classSink_ = nullptr;
};

}  // namespace vireo::loader
