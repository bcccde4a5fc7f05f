/*
 * Moves data files from the file controller to their owners and holds back finished load records
 * for release in batches. The sheet loads all end in one helper that gives the file's block to the
 * data-sheet manager, so their results share the same codes. Script class files take another path:
 * each is read, prepared by the sink, freed, and then registered. The release batch is separate
 * from both; it keeps its lock only while its table changes and calls the release function after
 * unlocking.
 */
#include <app/common/loader/DatasheetLoader.h>

#include <cstdint>

#include <app/common/ds/Datasheet.h>
#include <app/common/ds/DatasheetRegistry.h>
#include <app/common/io/FileController.h>
#include <app/common/loader/BattleDataLoader.h>
#include <app/common/loader/JavaResourceAllocator.h>
#include <app/common/loader/LoaderBase.h>
#include <util/lib_sys/DelegateQueue.h>
#include <util/lib_gf/FileIdProbe.h>
#include <util/lib_sys/DebugLog.h>

namespace vireo::loader {

namespace {

constexpr std::uint32_t kRoleProgrammer = 22;
constexpr std::int32_t kFileKindSheet = 3;
constexpr std::int32_t kFileKindScriptClass = 5;

// Takes ownership of data on every path: freed here without a manager, otherwise the manager's
// concern. Callers must not use the block after this call.
std::int32_t registerSheet(const FixedName& name, const FixedName& parentName, void* data, std::int32_t size,
                           const ds::DatasheetSchema& schema) {
    ds::DatasheetManager* manager = ds::DatasheetManager::instance();
    if (!manager) {
        ::operator delete(data);
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleProgrammer, "[Loader] no data-sheet manager: %s",
                         name.c_str());
        return -1;
    }
    // On failure the manager frees the package it was given; nothing here frees it again.
    const std::int32_t result = manager->addSheet(name, parentName, static_cast<std::uint8_t*>(data),
                                                  static_cast<std::uint32_t>(size), schema, false);
    // A changed size is only reported; the code still goes back to the caller like any other
    // result.
    if (result == ds::kSheetSizeChanged)
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleProgrammer, "データシートのサイズが増えました。");
    return result;
}

}  // namespace

DeferredReleaseBatch::DeferredReleaseBatch(ReleaseRecord release, QueueOf queue) : release_(release), queue_(queue) {
    ThreadUtil::MutexEx::prepare(&lock_);
    ThreadUtil::MutexEx::create(&lock_);
}

DeferredReleaseBatch::~DeferredReleaseBatch() {
    // Nothing may be held at exit; a record left here is released rather than lost.
    flush();
    ThreadUtil::MutexEx::destroy(&lock_);
}

// The decision is made under the lock and acted on after it: the record is released at once,
// stored, or stored after a full table has been moved to a local array.
void DeferredReleaseBatch::handIn(StaticPackRecord* record) {
    if (!record) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleProgrammer, "[Loader] release batch: null record handed in");
        return;
    }
    StaticPackRecord* full[kCapacity];
    std::uint16_t fullCount = 0;
    ThreadUtil::MutexEx::lock(&lock_);
    const bool deferred = deferral_ != 0;
    if (deferred) {
        // The table is emptied before the new record is stored, so the write below stays in range:
        // at count 64 the old entries move to full, count drops to 0, and the new record becomes
        // entry 0 with count 1.
        if (count_ == kCapacity) {
            for (std::uint16_t i = 0; i < kCapacity; ++i) full[i] = records_[i];
            fullCount = kCapacity;
            for (StaticPackRecord*& r : records_) r = nullptr;
            count_ = 0;
        }
        records_[count_++] = record;
    }
    ThreadUtil::MutexEx::unlock(&lock_);
    if (!deferred) {
        release_(record);
        return;
    }
    if (fullCount == 0) return;
    // The job and the array it points to live on this stack frame, which works only because the
    // queue call waits until the job has run.
    struct Job {
        DeferredReleaseBatch* batch;
        StaticPackRecord** records;
        std::uint16_t count;
    } job{this, full, fullCount};
    DelegateQueue* queue = queue_ ? queue_() : nullptr;
    if (queue) {
        auto run = [](DelegateQueue::Word j, DelegateQueue::Word, DelegateQueue::Word) -> DelegateQueue::Word {
            auto* work = reinterpret_cast<Job*>(j);
            work->batch->releaseAll(work->records, work->count);
            // The 1 tells a finished run from a queue that refused the call; on any other answer
            // the caller releases the records itself.
            return 1;
        };
        // A queue that no longer runs calls answers 0 without running this one.
        if (queue->call(run, nullptr, reinterpret_cast<DelegateQueue::Word>(&job)) == 1) return;
    }
    releaseAll(full, fullCount);
}

void DeferredReleaseBatch::releaseAll(StaticPackRecord* const* records, std::uint16_t count) {
    for (std::uint16_t i = 0; i < count; ++i) release_(records[i]);
}

// The flag is cleared before the flush. A hand-in that still saw deferral on has already stored
// its record and the flush takes it; a later one releases directly, so no record stays behind.
void DeferredReleaseBatch::setDeferral(bool on) {
    ThreadUtil::MutexEx::lock(&lock_);
    deferral_ = on ? 1 : 0;
    ThreadUtil::MutexEx::unlock(&lock_);
    if (!on) flush();
}

bool DeferredReleaseBatch::deferral() {
    ThreadUtil::MutexEx::lock(&lock_);
    const bool on = deferral_ != 0;
    ThreadUtil::MutexEx::unlock(&lock_);
    return on;
}

// A snapshot: other threads may hand in or flush as soon as the lock is dropped.
std::uint16_t DeferredReleaseBatch::count() {
    ThreadUtil::MutexEx::lock(&lock_);
    const std::uint16_t n = count_;
    ThreadUtil::MutexEx::unlock(&lock_);
    return n;
}

// Records are moved out and the count reset under one lock, so two flushes at the same time never
// release the same record. An empty table releases nothing.
void DeferredReleaseBatch::flush() {
    StaticPackRecord* held[kCapacity];
    ThreadUtil::MutexEx::lock(&lock_);
    const std::uint16_t n = count_;
    for (std::uint16_t i = 0; i < n; ++i) {
        held[i] = records_[i];
        records_[i] = nullptr;
    }
    count_ = 0;
    ThreadUtil::MutexEx::unlock(&lock_);
    releaseAll(held, n);
}

// Built on the first call. The queue is passed as a function and asked for at each full batch, so
// it need not exist when the batch is built.
DeferredReleaseBatch& deferredReleaseBatch() {
    static DeferredReleaseBatch batch(&releaseStaticPackRecord, &loaderMainQueue);
    return batch;
}

std::int32_t DatasheetLoader::load(const FixedName& name) {
    return loadSheet(name, FixedName{}, ds::DatasheetSchema{});
}

std::uint64_t DatasheetLoader::fileIdOf(const FixedName& name) {
    return FileIdProbe::makeFileId(kFileKindSheet, name, 0, nullptr);
}

std::int32_t DatasheetLoader::loadSheet(const FixedName& name, const FixedName& parentName,
                                        const ds::DatasheetSchema& schema) {
    return loadSheetById(name, parentName, fileIdOf(name), schema);
}

// The loader passes itself as the allocator for the file's block. A null block ends the load
// before the manager is involved, so a sheet already registered under the name stays as it was.
std::int32_t DatasheetLoader::loadSheetById(const FixedName& name, const FixedName& parentName, std::uint64_t fileId,
                                            const ds::DatasheetSchema& schema) {
    std::int32_t size = 0;
    void* data = io::FileController::loadById(fileId, &size, this, 0, -1);
    if (!data) return kSheetFileMissing;
    return registerSheet(name, parentName, data, size, schema);
}

void DatasheetLoader::unload(const FixedName& name) {
    if (ds::DatasheetManager* manager = ds::DatasheetManager::instance()) manager->removeSheet(name);
}

// When the parent is not found its name is dropped as well, so the manager is never given a parent
// name together with an empty schema.
std::int32_t DatasheetLoader::loadUnderParent(const FixedName& name, const FixedName& parentName) {
    const ds::ResidentSchema* parent = parentName.isEmpty() ? nullptr : ds::findResidentSchema(parentName.c_str());
    if (!parent) return loadSheet(name, FixedName{}, ds::DatasheetSchema{});
    return loadSheet(name, parentName, parent->schema());
}

// Walks all 256 indices and skips over gaps and failures, so one bad file does not stop the group.
// Class numbers count successes, not file indices: if only files 0, 2 and 5 register, they get
// numbers 0, 1 and 2, and the result is 3.
std::int32_t DatasheetLoader::loadScriptClassGroup(std::uint32_t group) {
    if (!classSink_) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleProgrammer,
                         "[Loader] script class group %07x: nothing prepares class files", group);
        return 0;
    }
    std::int32_t registered = 0;
    for (std::uint32_t index = 0; index < kScriptClassGroupSize; ++index) {
        const FixedName fileName = FixedName::formatHexIdPair(group, index);
        const std::uint64_t id = FileIdProbe::makeFileId(kFileKindScriptClass, fileName, 0, nullptr);
        std::int32_t size = 0;
        void* data = io::FileController::loadById(id, &size, JavaResourceAllocator::instance(), 0, -1);
        if (!data) {
            // An empty or unreadable file reads as nothing, like a missing one; say which.
            if (io::FileController::existsById(id, -1) > 0)
                reportDebugError(nullptr, __FILE__, __LINE__, kRoleProgrammer,
                                 "[Loader] script class %07x_%07x is empty or could not be read", group, index);
            continue;
        }
        // The verbose log names the block by its address.
        debugPrintf("javacode%s  size %d\n", DebugAddress(data, " [", "]").c_str(), size);
        // A size of zero or less skips the sink and leaves image null, so it is reported as
        // refused below.
        void* image = size > 0 ? classSink_->prepareClassImage(static_cast<const std::uint8_t*>(data),
                                                                static_cast<std::uint32_t>(size))
                               : nullptr;
        ::operator delete(data);
        if (!image) {
            reportDebugError(nullptr, __FILE__, __LINE__, kRoleProgrammer,
                             "[Loader] script class %07x_%07x (%d bytes) was refused", group, index, size);
            continue;
        }
        if (!classSink_->registerClassImage(registered, image)) {
            reportDebugError(nullptr, __FILE__, __LINE__, kRoleProgrammer,
                             "[Loader] script class %07x_%07x: no zone class list takes it", group, index);
            // The list owns an image only once it has accepted it, so a rejected one is given back
            // here.
            classSink_->releaseClassImage(image);
            continue;
        }
        ++registered;
    }
    return registered;
}

// Static, so it works without a loader object; the caller therefore supplies the allocator. The
// table is registered without a parent, under the schema passed in.
std::int32_t DatasheetLoader::loadRegistryTable(io::IFileMemoryAllocator* allocator, const FixedName& name,
                                                const ds::DatasheetSchema& schema) {
    // Without a file controller (tools and tests of the package pass alone) no file exists.
    if (!io::FileController::instance()) return kSheetFileMissing;
    std::int32_t size = 0;
    void* data = io::FileController::loadById(FileIdProbe::makeFileId(kFileKindSheet, name, 0, nullptr), &size,
                                              allocator, 0, -1);
    if (!data) return kSheetFileMissing;
    return registerSheet(name, FixedName{}, data, size, schema);
}

}  // namespace vireo::loader
