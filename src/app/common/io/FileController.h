// The single gateway for reading and writing game files. One instance, made by the game's
// initialisation and reached through instance(). It loads whole files by 64-bit file id or
// by path into caller-supplied memory, streams files in 65,536-byte buffers to listeners,
// opens and closes file objects on its "FileRead" thread, keeps the table of registered
// file lists (105 slots searched by group 0-14) and chooses among five access methods:
// 0 file system, 1 packed images, 2 debug, 3 patch, 4 USB (the last three read other
// data folders). Requires ThreadUtil::initialize. Names from lists are joined to the data
// folder only when they cannot leave it.
#pragma once
#include <cstddef>
#include <cstdint>

#include <app/common/io/FileList.h>
#include <app/common/io/FileStreamListener.h>
#include <app/common/io/SignalSet.h>
#include <util/lib_sys/ThreadUtil.h>

namespace vireo {
class AppThread;
class DelegateQueue;
class LockedHeap;
}  // namespace vireo

namespace vireo::io {

class FileControllerMethod;
class FileObject;
struct DirectoryEntry;

constexpr std::int32_t kFileListSlotCount = 105;
constexpr std::int32_t kFileListGroupCount = 15;  // groups 0-14 are searched
constexpr std::int32_t kFileObjectCount = 32;
constexpr std::int32_t kMethodCount = 5;
constexpr std::int32_t kMethodFileSystem = 0;
constexpr std::int32_t kMethodImage = 1;
constexpr std::int32_t kMethodDebug = 2;
constexpr std::int32_t kMethodPatch = 3;
constexpr std::int32_t kMethodUsb = 4;
constexpr std::uint32_t kStreamChunkSize = 65536;
constexpr std::uint32_t kFileCacheSize = 7340032;
constexpr std::uint32_t kFileCacheAlignment = 2048;
constexpr std::uint32_t kFileReadQueueHeapSize = 8192;
constexpr std::int32_t kFileReadStackSize = 16384;
constexpr std::int32_t kWriteRetryLimit = 8;  // repetitions of a failing write in writeFileRetrying
constexpr std::uint32_t kWriteRetrySleepMs = 100;

// addFileList results.
constexpr std::int32_t kAddListOk = 1;
constexpr std::int32_t kAddListImageNotOpened = 0;  // registered; reads of its entries fail
constexpr std::int32_t kAddListRefused = -1;        // damaged or enciphered list, not registered

// resolveId results.
constexpr std::int32_t kResolveFound = 1;
constexpr std::int32_t kResolveProbed = 0;  // the path comes from the file-id path builder
constexpr std::int32_t kResolveNotFound = -1;
constexpr std::int32_t kResolveBadBuffer = -1000;

// List slot flag bits.
enum FileListSlotFlags : std::uint32_t {
    kSlotRetry = 1u << 1,          // image reads are retried (set from the retry argument)
    kSlotShared = 1u << 2,
    kSlotNoImage = 1u << 3,
    kSlotRetryArgument = 1u << 4,
    kSlotEnciphered = 1u << 5,
};

// Builds the path of an id that no list knows (the file-id probe installs it). Writes a
// terminated path of at most capacity - 1 characters; false when it cannot.
using FileIdPathBuilder = bool (*)(std::uint32_t idLow, std::uint32_t idHigh, char* name, std::int32_t capacity);
// True while group 2 (voice content) is to be searched: the effective voice language
// differs from the selected one. Until the application installs it, group 2 is skipped.
using VoiceLanguageCheck = bool (*)();

class FileController : public IFileStreamBufferAllocator {
public:
    // Pool 0 (raw read chunks) and pool 1 (decompressed stream output) over memory the
    // caller owns for the controller's life. Starts "FileRead" and, with the image
    // method, "ZDecode". A second live controller stops the program.
    FileController(void* streamBase0, std::uint32_t streamSize0, void* streamBase1, std::uint32_t streamSize1);
    // Stops both threads and frees the cache. Registered lists are dropped, not freed.
    ~FileController() override;
    FileController(const FileController&) = delete;
    FileController& operator=(const FileController&) = delete;

    // Null while no controller exists.
    static FileController* instance();

    // 7,340,032 bytes aligned to 2,048 under "Vireo.Resource.FileCache"; a second call does
    // nothing. Blocks are 16-byte aligned; null when no cache exists or it is full.
    void createFileCache();
    void destroyFileCache();
    void* allocateCacheBlock(std::uint32_t size);
    void freeCacheBlock(void* pointer);

    // Waits until the pool has room; never null. size at most the pool's size.
    void* allocateStreamBuffer(std::int32_t pool, std::uint32_t size);
    void freeStreamBuffer(std::int32_t pool, void* pointer);
    // Finds the pool holding the buffer; a buffer in neither stops the program.
    void releaseStreamBuffer(void* buffer) override;
    // Free bytes of a pool now; with no stream running, every buffer must be back.
    std::uint32_t streamPoolFreeBytes(std::int32_t pool);

    FileControllerMethod* getMethod(std::int32_t index);
    std::int32_t resolveMethodIndex(std::int32_t index) const;
    void setDefaultMethodIndex(std::int32_t index);
    std::int32_t defaultMethodIndex() const { return defaultMethod_; }

    void beginUse();
    void endUse();
    std::int32_t activeUsers() const { return activeUsers_; }
    void doNothingWithArg(std::int32_t flag);

    // keepAsIs 1: every data folder becomes "<folder>/tarka_data"; 0: the folder is the data
    // folder itself. Backslashes become slashes; at most 255 characters.
    void setDataFolders(const char* folder, std::int32_t keepAsIs);
    // 0 base, 1 debug, 2 patch, 3 USB.
    const char* dataFolder(std::int32_t index) const;
    // The folder a method reads from: USB 3, else debug 1, else base 0.
    const char* methodDataFolder(std::int32_t methodIndex);
    // The part of path after the data folder it lies in ("sys/filelist.win32.bin"), for the
    // log, which names no folder of the machine; a path in no data folder as it is. Points
    // into path; "" for null.
    const char* pathInDataFolder(const char* path) const;

    // --- File lists ---
    // Registers a list of listSize bytes (checked first, in full) in group 0-14 (other
    // groups are kept but never searched). With an image path (relative to the base or,
    // with useDebugFolder, the debug data folder) the archive is opened and kept open.
    // The list memory stays the caller's and must not change until removeFileList.
    // kAddListOk, kAddListImageNotOpened, or kAddListRefused (with a report) for a damaged
    // or enciphered list. A full slot table stops the program.
    std::int32_t addFileList(std::int32_t group, const void* list, std::uint32_t listSize, const char* imagePath,
                             std::int32_t shared, std::int32_t retryArgument, std::int32_t useDebugFolder);
    // Unregisters the first slot holding list and closes its archive.
    void removeFileList(const void* list);
    void setGroupEnabled(std::int32_t group, std::int32_t enabled);
    // Name of at most capacity - 1 characters; info (optional) gets the archive place.
    // kResolveFound, kResolveProbed, kResolveNotFound (also for an entry whose path could
    // leave the data folder or whose chunk is damaged), kResolveBadBuffer. An id of 0
    // stops the program.
    std::int32_t resolveId(std::uint32_t idLow, std::uint32_t idHigh, char* name, std::int32_t capacity,
                           FileImageInfo* info);
    // The archive handle of a slot; *retry gets the slot's retry flag.
    std::int32_t getImageHandle(std::int32_t slot, std::int32_t* retry);
    // The archive path of a slot (joined with its data folder); "" for a slot without one.
    const char* imagePathOfSlot(std::int32_t slot) const;
    // While on, an archive entry that cannot be read (damaged, or past the end of a short
    // archive) is named in one line on standard error as well as in the report: the game
    // turns it on; tools that name damage in their own words leave it off.
    void setDamageNotices(bool on) { damageNotices_ = on; }
    // The line for object (a file-id object of an archive), when notices are on.
    void noteUnreadableEntry(const FileObject& object, const char* how) const;
    // Where the entry of id lies, for a line that names it: "sys/voice.lst (file
    // 0x4000000801) in <data>/sys/vireo_img.win32.bin", "<path> (file 0x...)" for a list
    // without archive, "(file 0x...)" when no list has it; without withPath (for a line
    // that named the path already) "file 0x4000000801 in <archive>". Terminated within capacity.
    void describeEntry(std::uint64_t id, char* out, std::size_t capacity, bool withPath = true);
    // The same words for an entry that a load needs and did not get, saying why after the
    // entry's name: "<path> in <archive> is damaged", "<path> lies past the end of
    // <archive>, which is short (4096 of 9000 bytes)", or "(file 0x...) is missing from the
    // archives". Reads nothing but the lists and the archive's size.
    void describeUnusableEntry(std::uint64_t id, char* out, std::size_t capacity);
    void setIdPathBuilder(FileIdPathBuilder builder) { pathBuilder_ = builder; }
    void setVoiceLanguageCheck(VoiceLanguageCheck check) { voiceCheck_ = check; }

    // --- Whole files and queries (method -1: the default method) ---
    // The file from offset to its end in memory from allocator (or the default allocator),
    // *outSize its length; null when the file cannot be bound or opened, nothing is left
    // (*outSize untouched), or the read failed (nothing stays allocated).
    static void* loadById(std::uint64_t id, std::int32_t* outSize, IFileMemoryAllocator* allocator,
                          std::int32_t offset, std::int32_t method);
    // Into buffer when it is not null, else into default-allocator memory.
    static void* loadByIdInto(std::uint64_t id, std::int32_t* outSize, void* buffer, std::int32_t offset,
                              std::int32_t method);
    static void* loadByName(const char* path, std::int32_t* outSize, void* buffer, std::int32_t offset,
                            std::int32_t method);
    static void* loadByNameWithAllocator(const char* path, IFileMemoryAllocator* allocator, std::int32_t* outSize,
                                         void* buffer, std::int32_t offset, std::int32_t method);
    // Bytes; -1 when the file cannot be opened; 0 when the id cannot be bound or no file
    // object is free.
    static std::int64_t sizeById(std::uint64_t id);
    static std::int64_t sizeByName(const char* path);
    static std::int32_t existsById(std::uint64_t id, std::int32_t method);
    static std::int32_t existsByName(const char* path, std::int32_t method);
    static std::int32_t listDirectory(const char* path, DirectoryEntry* entries, std::int32_t maxCount,
                                      std::int32_t method);
    // The method's stream result; -1 when the id cannot be bound or opened.
    static std::int32_t readStreamById(std::uint32_t idLow, std::uint32_t idHigh, FileStreamListener* listener,
                                       std::int32_t method);
    // offset < 0 appends, else the file is replaced and writing starts at offset. Bytes
    // written (less than length when a write failed), -1 when no file object is free or
    // the file cannot be opened.
    static std::int32_t writeFile(const char* path, const void* data, std::int32_t length, std::int32_t offset,
                                  std::int32_t method);
    // The same; a failing write is repeated up to kWriteRetryLimit times, 100 ms apart.
    static std::int32_t writeFileRetrying(const char* path, const void* data, std::int32_t length,
                                          std::int32_t offset, std::int32_t method);

    // --- File objects ---
    // Null when the id cannot be bound or no object is free (preload: nonzero to keep the
    // whole file in the file cache at open).
    FileObject* createFileObjectById(std::uint32_t idLow, std::uint32_t idHigh, std::int32_t method,
                                     std::int32_t preload);
    // Null when no object is free or the name could leave the data folder.
    FileObject* createFileObjectByName(const char* path, std::int32_t method, std::int32_t preload);
    // The id is bound later, on "FileRead" (openAsync) or by open.
    FileObject* createDeferredFileObject(std::uint32_t idLow, std::uint32_t idHigh, std::int32_t method,
                                         std::int32_t preload);
    // Closes it when open. Null and pointers outside the pool are ignored.
    void releaseFileObject(FileObject* object);
    // Posts the open to "FileRead"; poll object->asyncStatus. An object whose open is in
    // progress stops the program.
    void openAsync(FileObject* object, std::int32_t mode);
    // Posts a call that closes and releases the object.
    void closeAsync(FileObject* object);
    // Returns once "FileRead" has run everything posted so far.
    void waitFileReadIdle();
    std::int32_t fileObjectsInUse();

    // Binds an id to an object (resolution, path). False when it cannot be resolved.
    bool bindId(FileObject* object);
    // Sets the object's path from the method's data folder and name; false (path empty)
    // when the name could leave the folder or the joined path passes 255 characters.
    bool setPath(FileObject* object, std::int32_t method, const char* name);

    // The process-wide file access lock.
    void lockFileAccess();
    void unlockFileAccess();

private:
    struct StreamPool {
        unsigned char* base = nullptr;
        std::uint32_t size = 0;
        LockedHeap* heap = nullptr;
        ThreadUtil::MutexEx lock;
        SignalSet waiters;
    };
    struct ListSlot {
        const std::uint8_t* list = nullptr;
        FileListView view;
        std::int32_t imageHandle = -1;
        std::int32_t alternateHandle = -1;
        std::uint32_t flags = 0;
        std::int32_t enabled = 1;
        std::int32_t group = 0;
        char imagePath[256] = {};
    };
    struct ChunkCacheBuffer {
        const std::uint8_t* list = nullptr;  // tag: the list and its chunk index
        std::uint32_t chunk = 0;
        std::uint32_t stamp = 0;
        char text[kFileListMaxChunkSize];
    };

    static void fileReadThreadEntry(std::uint32_t argLow, std::uint32_t argHigh);
    void rebuildSearchOrder();
    const char* chunkText(const ListSlot& slot, std::uint32_t chunkIndex);
    FileObject* takeFileObject();
    static std::int32_t writeFileImpl(const char* path, const void* data, std::int32_t length, std::int32_t offset,
                                      std::int32_t method, bool retrying);
    static void* loadObject(FileObject* object, std::int32_t* outSize, IFileMemoryAllocator* allocator, void* buffer,
                            std::int32_t offset);

    ThreadUtil::MutexEx listLock_;
    ListSlot slots_[kFileListSlotCount];
    std::int32_t searchOrder_[kFileListSlotCount];
    ThreadUtil::MutexEx cacheLock_;
    ThreadUtil::MutexEx poolLock_;
    ThreadUtil::MutexEx accessLock_;
    AppThread* fileReadThread_ = nullptr;
    DelegateQueue* fileReadQueue_ = nullptr;
    volatile std::int32_t activeUsers_ = 0;
    void* cacheMemory_ = nullptr;
    LockedHeap* cacheHeap_ = nullptr;
    StreamPool pools_[2];
    FileControllerMethod* methods_[kMethodCount] = {};
    std::int32_t defaultMethod_ = 0;
    char dataFolders_[4][256] = {};
    FileObject* objects_ = nullptr;  // kFileObjectCount
    std::uint32_t objectBits_ = 0;
    std::int32_t objectCount_ = 0;
    ChunkCacheBuffer* chunkCache_ = nullptr;  // two buffers
    std::uint32_t chunkUseCounter_ = 0;
    FileIdPathBuilder pathBuilder_ = nullptr;
    VoiceLanguageCheck voiceCheck_ = nullptr;
    bool damageNotices_ = false;
};

}  // namespace vireo::io
