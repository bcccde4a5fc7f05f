/*
 * Owns what file access shares: the five access methods, the pool of file objects, the file cache,
 * two stream pools and the read thread. A file object is taken from the pool, bound to a path by
 * name or by id, opened directly or through the read queue, and given back with releaseFileObject
 * or closeAsync. Each shared resource has its own lock. Only one controller can exist at a time,
 * and queued calls reach it through instance().
 */
#include <app/common/io/FileController.h>

#include <cstdio>
#include <cstring>
#include <new>

#include <app/common/io/FileControllerMethod.h>
#include <app/common/io/FileControllerMethodImage.h>
#include <app/common/io/FileObject.h>
#include <app/common/io/IoLocal.h>
#include <plat/fs/Path.h>
#include <plat/os/Process.h>
#include <plat/os/Thread.h>
#include <util/lib_sys/AppThread.h>
#include <util/lib_sys/DelegateQueue.h>
#include <util/lib_sys/GlobalNew.h>
#include <util/lib_sys/LockedHeap.h>

namespace vireo::io {
namespace {

using ThreadUtil::MutexEx;

FileController* gController = nullptr;

void createLock(MutexEx* lock) {
    MutexEx::prepare(lock);
    MutexEx::create(lock);
}

// The debug log's "warning.txt" lines go to the end of the file in the debug data folder.
bool writeWarningFile(const char* fileName, const void* bytes, std::uint32_t size) {
    // Warnings can come when no controller exists, so that is a quiet failure. The size limit is
    // there because writeFile takes a signed 32-bit length.
    if (!FileController::instance() || size > 0x7FFFFFFF) return false;
    return FileController::writeFile(fileName, bytes, std::int32_t(size), -1, kMethodDebug) == std::int32_t(size);
}

}  // namespace

void* FileMemoryAllocatorDefault::allocate(std::size_t size) { return allocateTagged(size, "Vireo.Global"); }

// Memory from allocateTagged goes back through the global operator delete, as in destroyFileCache.
void FileMemoryAllocatorDefault::release(void* pointer) { ::operator delete(pointer); }

FileMemoryAllocatorDefault* FileMemoryAllocatorDefault::instance() {
    static FileMemoryAllocatorDefault allocator;
    return &allocator;
}

FileStreamListener::~FileStreamListener() {
    // Takes the listener out of the image method so that it keeps no pointer to a destroyed
    // object. The method may already be gone when a listener outlives the controller.
    if (FileControllerMethodImage* image = FileControllerMethodImage::instance()) image->removeListener(this);
}

FileController* FileController::instance() { return gController; }

FileController::FileController(void* streamBase0, std::uint32_t streamSize0, void* streamBase1,
                               std::uint32_t streamSize1) {
    if (gController) plat::os::fatal("FileController: a second controller (the first was not destroyed)");
    createLock(&listLock_);
    createLock(&cacheLock_);
    createLock(&poolLock_);
    createLock(&accessLock_);
    for (std::int32_t& entry : searchOrder_) entry = -1;
    objects_ = new FileObject[kFileObjectCount];
    chunkCache_ = new ChunkCacheBuffer[2];

    // The methods are built before gController is set, so they are handed this; instance() still
    // answers null in their constructors.
    methods_[kMethodFileSystem] = new FileControllerMethodFileSystem(this);
    methods_[kMethodImage] = new FileControllerMethodImage(this);
    methods_[kMethodDebug] = new FileControllerMethodDebugFileSystem(this);
    methods_[kMethodPatch] = new FileControllerMethodPatchFileSystem(this);
    methods_[kMethodUsb] = new FileControllerMethodDebugUSBFileSystem(this);

    void* bases[2] = {streamBase0, streamBase1};
    std::uint32_t sizes[2] = {streamSize0, streamSize1};
    for (int i = 0; i < 2; ++i) {
        StreamPool& pool = pools_[i];
        pool.base = static_cast<unsigned char*>(bases[i]);
        pool.size = sizes[i];
        pool.heap = LockedHeap::create(bases[i], sizes[i], -1, false);
        createLock(&pool.lock);
    }
    // Must be set before the read thread starts, because openAsyncCall and closeAsyncCall find the
    // controller through instance().
    gController = this;

    fileReadThread_ = new AppThread;
    fileReadQueue_ = new DelegateQueue(fileReadThread_, kFileReadQueueHeapSize);
    fileReadQueue_->setAlive(true);
    fileReadThread_->start(fileReadThreadEntry, kFileReadStackSize, reinterpret_cast<std::uintptr_t>(this), nullptr,
                           "FileRead", false, plat::os::kPriorityNormal);
    // Installed last, when the methods that writeWarningFile needs exist; the destructor removes
    // it first for the same reason.
    setWarningFileWriter(writeWarningFile);
}

FileController::~FileController() {
    setWarningFileWriter(nullptr);
    // The exit request must come before the semaphore release: a thread woken first could miss the
    // request, run the queue and go back to sleep.
    fileReadThread_->requestExit(false);
    ThreadUtil::releaseSemaphore(fileReadThread_->wakeSemaphore, 1);
    fileReadThread_->release();
    delete fileReadThread_;
    fileReadThread_ = nullptr;
    for (int i = 0; i < kFileListSlotCount; ++i) {
        if (slots_[i].list) removeFileList(slots_[i].list);
    }
    for (FileControllerMethod*& method : methods_) {
        delete method;
        method = nullptr;
    }
    fileReadQueue_->setAlive(false);
    delete fileReadQueue_;
    // Takes cacheLock_, so it has to run before the locks are destroyed below.
    destroyFileCache();
    delete[] chunkCache_;
    delete[] objects_;
    // Stays set until here, so code run while lists and methods are torn down can still use
    // instance().
    gController = nullptr;
    for (StreamPool& pool : pools_) MutexEx::destroy(&pool.lock);
    MutexEx::destroy(&accessLock_);
    MutexEx::destroy(&poolLock_);
    MutexEx::destroy(&cacheLock_);
    MutexEx::destroy(&listLock_);
}

void FileController::fileReadThreadEntry(std::uint32_t argLow, std::uint32_t argHigh) {
    // The controller's address arrives as two 32-bit halves and is joined again here.
    auto* self = reinterpret_cast<FileController*>(std::uintptr_t(argLow) | std::uintptr_t(argHigh) << 32);
    AppThread* thread = AppThread::current();
    for (;;) {
        ThreadUtil::waitHandle(thread->wakeSemaphore);
        // Checked before the queue is run, so an exit request wins over calls still waiting at
        // this wake-up.
        if (thread->isExitRequested()) return;
        self->fileReadQueue_->run();
    }
}

// --- File cache ---

void FileController::createFileCache() {
    MutexEx::lock(&cacheLock_);
    // A second call finds the memory and changes nothing; after a failed allocation a later call
    // tries again.
    if (!cacheMemory_) {
        // A fixed block for the process's life; it moves into the movable-memory space's
        // pinned blocks once that space exists.
        cacheMemory_ = allocateTagged(kFileCacheSize + kFileCacheAlignment, "Vireo.Resource.FileCache");
        if (cacheMemory_) {
            // Rounds up to the next multiple of the alignment, which must be a power of two. With
            // 16 as an example, 0x1009 + 15 = 0x1018, and clearing the low four bits gives 0x1010.
            // The extra bytes allocated above make room for this shift, and cacheMemory_ keeps the
            // unrounded address for freeing.
            auto aligned = (reinterpret_cast<std::uintptr_t>(cacheMemory_) + kFileCacheAlignment - 1) &
                           ~std::uintptr_t(kFileCacheAlignment - 1);
            cacheHeap_ = LockedHeap::create(reinterpret_cast<void*>(aligned), kFileCacheSize, -1, false);
        } else {
            VIREO_IO_REPORT("[File] no memory for the file cache\n");
        }
    }
    MutexEx::unlock(&cacheLock_);
}

void FileController::destroyFileCache() {
    MutexEx::lock(&cacheLock_);
    // Blocks still handed out lose their memory here. With the heap pointer null, a late
    // freeCacheBlock does nothing and allocateCacheBlock answers null.
    cacheHeap_ = nullptr;
    ::operator delete(cacheMemory_);
    cacheMemory_ = nullptr;
    MutexEx::unlock(&cacheLock_);
}

void* FileController::allocateCacheBlock(std::uint32_t size) {
    MutexEx::lock(&cacheLock_);
    // The heap takes a signed size, so anything above 0x7FFFFFFF would turn negative. Null covers
    // a missing cache, a bad size and a full heap alike, and callers must expect it.
    void* block = (cacheHeap_ && size > 0 && size <= 0x7FFFFFFF) ? cacheHeap_->allocate(std::int32_t(size)) : nullptr;
    MutexEx::unlock(&cacheLock_);
    return block;
}

void FileController::freeCacheBlock(void* pointer) {
    MutexEx::lock(&cacheLock_);
    if (cacheHeap_ && pointer) cacheHeap_->free(pointer);
    MutexEx::unlock(&cacheLock_);
}

// --- Stream pools ---

void* FileController::allocateStreamBuffer(std::int32_t poolIndex, std::uint32_t size) {
    if (poolIndex < 0 || poolIndex > 1) plat::os::fatal("FileController: stream pool %d does not exist", poolIndex);
    StreamPool& pool = pools_[poolIndex];
    // A request larger than the whole pool would wait below for ever, so it stops the program
    // instead.
    if (size == 0 || size > pool.heap->usableBytes())
        plat::os::fatal("FileController: %u bytes can never come from stream pool %d", size, poolIndex);
    MutexEx::lock(&pool.lock);
    void* buffer = pool.heap->allocate(std::int32_t(size), true, 128);
    while (!buffer) {
        // The ticket is taken while the pool lock is still held. freeStreamBuffer frees and
        // signals under that lock, so a buffer freed after the failed attempt already finds this
        // waiter registered.
        int ticket = pool.waiters.acquire();
        MutexEx::unlock(&pool.lock);
        if (ticket < 0) {
            plat::os::yieldThread();  // four readers already sleep; look again at once
        } else {
            pool.waiters.wait(ticket);
            pool.waiters.release(ticket);
        }
        MutexEx::lock(&pool.lock);
        // A wake-up only means that something was freed. It may be too small, or another reader
        // may have been faster, so the loop tries again and waits once more if needed.
        buffer = pool.heap->allocate(std::int32_t(size), false, 16);
    }
    MutexEx::unlock(&pool.lock);
    return buffer;
}

void FileController::freeStreamBuffer(std::int32_t poolIndex, void* pointer) {
    StreamPool& pool = pools_[poolIndex];
    MutexEx::lock(&pool.lock);
    pool.heap->free(pointer);
    // Wakes all waiters because they may want different sizes; waking a single one could pick a
    // reader whose request still does not fit.
    pool.waiters.signalAll();
    MutexEx::unlock(&pool.lock);
}

std::uint32_t FileController::streamPoolFreeBytes(std::int32_t poolIndex) {
    if (poolIndex < 0 || poolIndex > 1) return 0;
    StreamPool& pool = pools_[poolIndex];
    MutexEx::lock(&pool.lock);
    // A snapshot: other threads can change it as soon as the lock is gone, and a single buffer of
    // this size may not fit if the free space is split.
    std::uint32_t free = pool.heap->freeBytes();
    MutexEx::unlock(&pool.lock);
    return free;
}

void FileController::releaseStreamBuffer(void* buffer) {
    auto* p = static_cast<unsigned char*>(buffer);
    for (int i = 0; i < 2; ++i) {
        // The pool is found by address. The end is exclusive, so a pointer just past the first
        // pool is not taken for one of its buffers.
        if (p >= pools_[i].base && p < pools_[i].base + pools_[i].size) {
            freeStreamBuffer(i, buffer);
            return;
        }
    }
    plat::os::fatal("FileController: stream buffer %p is in neither pool (freed twice or not a stream buffer?)", buffer);
}

// --- Methods, users, data folders ---

FileControllerMethod* FileController::getMethod(std::int32_t index) { return methods_[resolveMethodIndex(index)]; }

std::int32_t FileController::resolveMethodIndex(std::int32_t index) const {
    // A negative index means the default at the moment of the call, so the same -1 can lead to
    // another method after setDefaultMethodIndex.
    if (index < 0) return defaultMethod_;
    if (index >= kMethodCount) plat::os::fatal("FileController: method %d does not exist", index);
    return index;
}

void FileController::setDefaultMethodIndex(std::int32_t index) {
    if (index < 0 || index >= kMethodCount) plat::os::fatal("FileController: method %d does not exist", index);
    defaultMethod_ = index;
}

void FileController::beginUse() { ThreadUtil::atomicIncrement(&activeUsers_); }

void FileController::endUse() { ThreadUtil::atomicDecrement(&activeUsers_); }

void FileController::doNothingWithArg(std::int32_t) {}

void FileController::setDataFolders(const char* folder, std::int32_t keepAsIs) {
    char text[256];
    // A nonzero keepAsIs appends the subfolder: "D:\game" becomes "D:/game/tarka_data" with 1 and
    // "D:/game" with 0. Text beyond 255 characters is cut.
    std::snprintf(text, sizeof text, keepAsIs ? "%s/tarka_data" : "%s", folder ? folder : "");
    for (char* c = text; *c; ++c) {
        if (*c == '\\') *c = '/';
    }
    // All four folders get the same text. The copy takes the whole 256-byte buffer, so each folder
    // array must be at least that long.
    for (auto& f : dataFolders_) std::memcpy(f, text, sizeof text);
}

const char* FileController::dataFolder(std::int32_t index) const {
    return (index >= 0 && index < 4) ? dataFolders_[index] : dataFolders_[0];
}

const char* FileController::pathInDataFolder(const char* path) const {
    if (!path) return "";
    for (const auto& folder : dataFolders_) {
        const std::size_t length = std::strlen(folder);
        // "/" alone is no data folder: every absolute path would lose its first slash.
        if (length > 1 && std::strncmp(path, folder, length) == 0 && path[length] == '/')
            return path + length + 1;
    }
    return path;
}

const char* FileController::methodDataFolder(std::int32_t methodIndex) {
    FileControllerMethod* method = getMethod(methodIndex);
    // USB is asked first, so a method that answers yes to both questions gets folder 3.
    if (method->isUsb()) return dataFolders_[3];
    if (method->isDebug()) return dataFolders_[1];
    return dataFolders_[0];
}

void FileController::lockFileAccess() { MutexEx::lock(&accessLock_); }

void FileController::unlockFileAccess() { MutexEx::unlock(&accessLock_); }

// --- File objects ---

FileObject* FileController::takeFileObject() {
    MutexEx::lock(&poolLock_);
    FileObject* object = nullptr;
    for (int i = 0; i < kFileObjectCount; ++i) {
        // One bit stands for each object, so objectBits_ limits the pool to 32 objects.
        if (!(objectBits_ & (1u << i))) {
            objectBits_ |= 1u << i;
            ++objectCount_;
            object = &objects_[i];
            break;
        }
    }
    MutexEx::unlock(&poolLock_);
    // Done outside the lock: the bit set above already keeps other threads away from this object.
    // A null result means that every object is in use.
    if (object) object->reset();
    return object;
}

std::int32_t FileController::fileObjectsInUse() {
    MutexEx::lock(&poolLock_);
    std::int32_t count = objectCount_;
    MutexEx::unlock(&poolLock_);
    return count;
}

void FileController::releaseFileObject(FileObject* object) {
    // Null and pointers from outside the pool are ignored, so failed creations can be passed in
    // without a check.
    if (!object || object < objects_ || object >= objects_ + kFileObjectCount) return;
    // The file and the cache block go before the bit is cleared. Once the bit is clear, another
    // thread may take the object, and a later cleanup would hit its new user.
    if (object->handle != -1) object->close();
    if (object->cacheBlock) {
        freeCacheBlock(object->cacheBlock);
        object->cacheBlock = nullptr;
    }
    int index = int(object - objects_);
    MutexEx::lock(&poolLock_);
    if (objectBits_ & (1u << index)) {
        objectBits_ &= ~(1u << index);
        --objectCount_;
    }
    MutexEx::unlock(&poolLock_);
}

bool FileController::setPath(FileObject* object, std::int32_t method, const char* name) {
    // Set before the name is checked, so that releaseFileObject finds no handle to close when the
    // name is refused.
    object->handle = -1;
    object->size = -1;
    object->method = method;
    object->allocator = nullptr;
    object->path[0] = '\0';
    if (!name || !plat::fs::isSafeDataName(name)) {
        VIREO_IO_REPORT("[File] refused name <%s>: it could leave the data folder\n", name ? name : "(null)");
        return false;
    }
    // A cut path would name another file (a cut after ".." even the folder above), so a
    // path that does not fit is refused rather than cut.
    if (!plat::fs::joinDataPath(object->path, sizeof object->path, methodDataFolder(method), name)) {
        VIREO_IO_REPORT("[File] refused name <%s>: the joined path passes %u characters\n", name, kFilePathSize - 1);
        return false;
    }
    return true;
}

bool FileController::bindId(FileObject* object) {
    char name[kFilePathSize];
    object->info = FileImageInfo{};
    // Turns the id into a name and fills info on the way; a negative answer means the id is
    // unknown. createFileObjectById comes here at once, a deferred object only on the read thread.
    if (resolveId(object->idLow, object->idHigh, name, sizeof name, &object->info) < 0) return false;
    debugPrintf("[File] get info <%s>\n", name);
    object->deferredBind = 0;
    return setPath(object, object->method, name);
}

FileObject* FileController::createFileObjectById(std::uint32_t idLow, std::uint32_t idHigh, std::int32_t method,
                                                 std::int32_t preload) {
    FileObject* object = takeFileObject();
    if (!object) return nullptr;
    object->preloadState = preload ? kPreloadWanted : kPreloadNone;
    object->idLow = idLow;
    object->idHigh = idHigh;
    object->method = method;
    debugPrintf("[File] create fileobj id = <0x%02x%08x>\n", idHigh, idLow);
    // Binding happens at once, so an unknown id or a refused name shows as null here and the
    // object goes straight back to the pool.
    if (!bindId(object)) {
        releaseFileObject(object);
        return nullptr;
    }
    return object;
}

FileObject* FileController::createFileObjectByName(const char* path, std::int32_t method, std::int32_t preload) {
    FileObject* object = takeFileObject();
    if (!object) return nullptr;
    object->preloadState = preload ? kPreloadWanted : kPreloadNone;
    if (!setPath(object, method, path)) {
        releaseFileObject(object);
        return nullptr;
    }
    return object;
}

FileObject* FileController::createDeferredFileObject(std::uint32_t idLow, std::uint32_t idHigh, std::int32_t method,
                                                     std::int32_t preload) {
    FileObject* object = takeFileObject();
    if (!object) return nullptr;
    object->preloadState = preload ? kPreloadWanted : kPreloadNone;
    object->idLow = idLow;
    object->idHigh = idHigh;
    object->method = method;
    // Nothing is looked up yet, so a non-null result does not prove that the id exists.
    // openAsyncCall does the lookup, and an unknown id then shows as kAsyncUnresolved.
    object->deferredBind = 1;
    return object;
}

namespace {

DelegateQueue::Word openAsyncCall(DelegateQueue::Word objectWord, DelegateQueue::Word mode, DelegateQueue::Word) {
    auto* object = reinterpret_cast<FileObject*>(objectWord);
    FileController* controller = FileController::instance();
    if (object->deferredBind && !controller->bindId(object)) {
        object->asyncStatus.store(kAsyncUnresolved);
        return 0;
    }
    std::int32_t result = object->open(std::int32_t(mode));
    // Written last, because a caller watching asyncStatus may use the object as soon as it
    // changes. A result of 0 becomes kAsyncOpened; any other result is passed on as it is.
    object->asyncStatus.store(result == 0 ? kAsyncOpened : result);
    return 0;
}

DelegateQueue::Word closeAsyncCall(DelegateQueue::Word objectWord, DelegateQueue::Word, DelegateQueue::Word) {
    FileController::instance()->releaseFileObject(reinterpret_cast<FileObject*>(objectWord));
    return 0;
}

}  // namespace

void FileController::openAsync(FileObject* object, std::int32_t mode) {
    if (object->asyncStatus.load() == kAsyncInProgress)
        plat::os::fatal("FileController::openAsync: the object's open is still in progress");
    // Set before the call is queued. The other way round, the read thread could finish first and
    // its result would be overwritten with "in progress".
    object->asyncStatus.store(kAsyncInProgress);
    fileReadQueue_->invoke(DelegateQueue::kAlwaysQueue | DelegateQueue::kNoWait, openAsyncCall, fileReadThread_,
                           reinterpret_cast<std::uintptr_t>(object), std::uintptr_t(mode), 0,
                           reinterpret_cast<std::uintptr_t>(__builtin_return_address(0)));
    // Comes after the queueing: a thread woken earlier could find the queue empty and sleep again
    // with this call left waiting.
    ThreadUtil::releaseSemaphore(fileReadThread_->wakeSemaphore, 1);
}

void FileController::closeAsync(FileObject* object) {
    // The caller gives up the object here. The read thread releases it at some later time, after
    // which the pool may hand it to someone else, so it must not be touched again.
    fileReadQueue_->invoke(DelegateQueue::kAlwaysQueue | DelegateQueue::kNoWait, closeAsyncCall, fileReadThread_,
                           reinterpret_cast<std::uintptr_t>(object), 0, 0,
                           reinterpret_cast<std::uintptr_t>(__builtin_return_address(0)));
    ThreadUtil::releaseSemaphore(fileReadThread_->wakeSemaphore, 1);
}

void FileController::waitFileReadIdle() { fileReadQueue_->waitIdle(); }

}  // namespace vireo::io
