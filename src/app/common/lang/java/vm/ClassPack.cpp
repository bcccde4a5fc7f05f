/*
 * Loads script classes from packs, single files or bytes in memory, and keeps the handles of
 * resident groups. A pack is read whole, split into entries and passed as one job to the pack
 * queue, or run at once when no queue is set. The job hands each entry's bytes to the class table,
 * which takes its own lock per class. File memory is released only after the job has returned,
 * because the entries point into it.
 */
#include "ClassPack.h"

#include <app/common/ds/Xkq.h>
#include <app/common/io/FileController.h>
#include <app/common/io/FileStreamListener.h>
#include <plat/os/Process.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DelegateQueue.h>

#include <atomic>
#include <cstdio>
#include <mutex>

#include "ClassTable.h"

namespace vireo::lang::java {

namespace {

constexpr std::uint32_t kCodeClassFile = 23;

std::atomic<DelegateQueue*> g_packQueue{nullptr};
std::atomic<io::IFileMemoryAllocator*> g_packAllocator{nullptr};

// readById and release each ask for the allocator anew, so the setting must not change while a
// load still holds file memory.
io::IFileMemoryAllocator* packAllocator() {
    io::IFileMemoryAllocator* allocator = g_packAllocator.load();
    return allocator ? allocator : io::FileMemoryAllocatorDefault::instance();
}
std::mutex g_groupLock;
std::vector<LoadedClass*> g_groupHandles;  // of every resident group, in load order

// Jobs live on the caller's stack and travel as an address in one Word. onPackQueue hands back the
// job's result, so the struct must stay alive until that call returns.
struct PackLoad {
    const std::vector<detail::PackEntry>* entries;
    LoadedClass** handles;
    std::uint64_t fileId;
};

struct PackUnload {
    LoadedClass** handles;
    std::int32_t count;
};

DelegateQueue::Word runPackLoad(DelegateQueue::Word job, DelegateQueue::Word, DelegateQueue::Word) {
    const auto* load = reinterpret_cast<const PackLoad*>(job);
    std::int32_t stored = 0;
    for (std::size_t i = 0; i < load->entries->size(); ++i) {
        const detail::PackEntry& e = (*load->entries)[i];
        // stored moves on only for a loaded class, so the handles have no gaps: with the second of
        // three entries refused, handles[0] and handles[1] belong to entries 0 and 2 and the
        // result is 2.
        if (LoadedClass* handle = loadClassFileLocked(e.data, e.size)) {
            load->handles[stored++] = handle;
        } else {
            reportDebugError(nullptr, __FILE__, __LINE__, kCodeClassFile,
                             "class %zu of pack 0x%010llx not loaded\n", i,
                             static_cast<unsigned long long>(load->fileId));
        }
    }
    return static_cast<DelegateQueue::Word>(stored);
}

struct ImageLoad {
    const void* data;
    std::size_t size;
};

DelegateQueue::Word runImageLoad(DelegateQueue::Word job, DelegateQueue::Word, DelegateQueue::Word) {
    const auto* load = reinterpret_cast<const ImageLoad*>(job);
    return reinterpret_cast<DelegateQueue::Word>(loadClassFileLocked(load->data, load->size));
}

DelegateQueue::Word runPackUnload(DelegateQueue::Word job, DelegateQueue::Word, DelegateQueue::Word) {
    const auto* unload = reinterpret_cast<const PackUnload*>(job);
    // Last loaded goes first, so a class leaves before the earlier ones it may build on.
    for (std::int32_t i = unload->count - 1; i >= 0; --i) unloadClassFile(unload->handles[i]);
    return 0;
}

DelegateQueue::Word onPackQueue(DelegateQueue::Function fn, const void* job) {
    const auto word = reinterpret_cast<DelegateQueue::Word>(job);
    DelegateQueue* queue = g_packQueue.load();
    return queue ? queue->call(fn, queue->getOwner(), word) : fn(word, 0, 0);
}

// The whole file in the class files' memory; *size is negative when the read failed.
std::uint8_t* readById(std::uint64_t fileId, std::int32_t* size) {
    *size = 0;
    return static_cast<std::uint8_t*>(
        io::FileController::loadById(fileId, size, packAllocator(), 0, -1));
}

void release(void* data) {
    packAllocator()->release(data);
}

}  // namespace

namespace detail {

// The listed entries point into package, which must outlive them. After a false return the list
// may hold the entries read so far. Offsets 64, 128, 0, 256 give two entries, since the walk ends
// at the first 0.
bool classPackEntries(std::uint8_t* package, std::uint32_t size, std::vector<PackEntry>& entries) {
    entries.clear();
    if (!ds::XkqPackage::relocate(package, size)) return false;
    const std::uint32_t count = ds::XkqPackage::entryCount(package, size);
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t offset = 0;
        std::uint32_t length = 0;
        if (!ds::XkqPackage::entryAt(package, size, i, nullptr, &offset, &length)) return false;
        if (offset == 0) break;  // no data: the end of the list
        entries.push_back({package + offset, length});
    }
    return true;
}

}  // namespace detail

void setClassPackQueue(DelegateQueue* queue) {
    g_packQueue = queue;
}

void setClassPackAllocator(io::IFileMemoryAllocator* allocator) {
    g_packAllocator = allocator;
}

std::int32_t loadClassPack(std::uint64_t fileId, LoadedClass** handles, std::int32_t maxCount) {
    std::int32_t size = 0;
    std::uint8_t* package = readById(fileId, &size);
    // A negative size tells a failed read (-1) from a file that could not be opened (0).
    if (!package) return size < 0 ? -1 : 0;
    std::vector<detail::PackEntry> entries;
    if (size <= 0 || !detail::classPackEntries(package, static_cast<std::uint32_t>(size), entries)) {
        reportDebugError(nullptr, __FILE__, __LINE__, kCodeClassFile, "class pack 0x%010llx is damaged\n",
                         static_cast<unsigned long long>(fileId));
        release(package);
        return -1;
    }
    // Checked before the job starts, so handles is not written past maxCount. Entries that would
    // be refused count too, and a negative maxCount leaves room for none.
    if (entries.size() > static_cast<std::size_t>(maxCount < 0 ? 0 : maxCount))
        plat::os::fatal("[JavaVm] class pack 0x%010llx holds %zu classes, room for %d",
                        static_cast<unsigned long long>(fileId), entries.size(), maxCount);
    const PackLoad job{&entries, handles, fileId};
    const auto stored = static_cast<std::int32_t>(onPackQueue(runPackLoad, &job));
    release(package);
    return stored;
}

void unloadClassPack(LoadedClass** handles, std::int32_t count) {
    if (!handles || count <= 0) return;
    const PackUnload job{handles, count};
    onPackQueue(runPackUnload, &job);
}

// Runs on the calling thread, static initialisation included, not on the pack queue.
LoadedClass* loadClassFileById(std::uint64_t fileId) {
    std::int32_t size = 0;
    std::uint8_t* data = readById(fileId, &size);
    if (!data) return nullptr;
    LoadedClass* handle = size > 0 ? loadClassFileLocked(data, static_cast<std::size_t>(size)) : nullptr;
    release(data);
    return handle;
}

LoadedClass* prepareClassImage(const void* data, std::size_t size) {
    if (!data || size == 0) return nullptr;
    const ImageLoad job{data, size};
    return reinterpret_cast<LoadedClass*>(onPackQueue(runImageLoad, &job));
}

bool loadClassGroup(std::uint64_t fileId) {
    std::vector<LoadedClass*> handles(kMaxClasses);
    const std::int32_t stored = loadClassPack(fileId, handles.data(), kMaxClasses);
    if (stored <= 0) {
        debugPrintf("class group 0x%010llx not loaded (%d)\n", static_cast<unsigned long long>(fileId), stored);
        return false;
    }
    std::lock_guard<std::mutex> hold(g_groupLock);
    g_groupHandles.insert(g_groupHandles.end(), handles.begin(), handles.begin() + stored);
    return true;
}

namespace testing {

void unloadClassGroups() {
    std::vector<LoadedClass*> handles;
    {
        // The list is taken out under the lock and unloaded after it is dropped, so the group lock
        // is not held while the queue works.
        std::lock_guard<std::mutex> hold(g_groupLock);
        handles.swap(g_groupHandles);
    }
    unloadClassPack(handles.data(), static_cast<std::int32_t>(handles.size()));
}

}  // namespace testing

}  // namespace vireo::lang::java
