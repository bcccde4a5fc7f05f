// The file controller's access methods behind one interface: the plain file system, three
// variants of it that differ only in the data folder they read from (debug, patch, USB),
// and the packed image method (FileControllerMethodImage.h). Handles are the method's own
// small integers, -1 for none. Paths reach the file system as given; callers join them to
// a data folder first (FileObject does).
#pragma once
#include <cstdint>

#include <app/common/io/FileList.h>

namespace vireo::io {

class FileController;
class FileStreamListener;

struct DirectoryEntry {
    char name[256];
    char extension[16];     // empty
    std::int32_t reserved;  // -1
    std::uint32_t size;
};

// Open mode bits. 16 and 32 only mark shared and asynchronous opens.
enum OpenMode : std::int32_t {
    kModeRead = 1,
    kModeWrite = 2,
    kModeCreate = 4,
    kModeReplace = 8,
    kModeShared = 16,
    kModeAsync = 32,
};

enum Whence : std::int32_t { kSeekBegin = 0, kSeekCurrent = 1, kSeekEnd = 2 };

class FileControllerMethod {
public:
    explicit FileControllerMethod(FileController* controller) : controller_(controller) {}
    virtual ~FileControllerMethod() = default;
    FileControllerMethod(const FileControllerMethod&) = delete;
    FileControllerMethod& operator=(const FileControllerMethod&) = delete;

    // Number of entries written (at most maxCount), 0 when the folder cannot be listed.
    virtual std::int32_t listDirectory(const char* path, DirectoryEntry* entries, std::int32_t maxCount,
                                       const FileImageInfo* info) = 0;
    // 1 when the stored selector changed, else 0.
    virtual std::int32_t selectSystemFolder(std::int32_t selector) = 0;
    virtual std::int32_t control(std::int32_t value) { return 0; }
    // 1 when the path was rewritten in place.
    virtual std::int32_t translatePath(char* path, std::int32_t capacity, std::int32_t selector) = 0;
    // A handle, or -1.
    virtual std::int32_t open(const char* path, std::int32_t mode, const FileImageInfo* info) = 0;
    // Bytes placed in buffer (0 at the end), or negative.
    virtual std::int32_t read(std::int32_t handle, void* buffer, std::int32_t length) = 0;
    // Bytes delivered to the listener, or negative (after onError when the listener was
    // involved); onEnd is always the last listener call.
    virtual std::int32_t readStream(std::int32_t handle, FileStreamListener* listener, std::int32_t length) = 0;
    // Bytes written, or -1.
    virtual std::int32_t write(std::int32_t handle, const void* buffer, std::int32_t length) = 0;
    // The new position, or negative.
    virtual std::int64_t seek(std::int32_t handle, std::int64_t offset, std::int32_t whence) = 0;
    // 0, or -1 for an empty or unreadable file.
    virtual std::int32_t checkSize(std::int32_t handle) = 0;
    // 1 or 0.
    virtual std::int32_t exists(const char* path, const FileImageInfo* info) = 0;
    virtual bool remove(const char* path) = 0;
    virtual void close(std::int32_t handle) = 0;
    virtual void lock() = 0;
    virtual void unlock() = 0;
    // 1 when taken.
    virtual std::int32_t tryLock() = 0;
    virtual std::int32_t isDebug() const = 0;
    virtual std::int32_t isPatch() const = 0;
    virtual std::int32_t isUsb() const = 0;

    FileController* controller() const { return controller_; }

private:
    FileController* controller_;
};

// The plain file system. readStream delivers 65,536-byte chunks from stream pool 0.
class FileControllerMethodFileSystem : public FileControllerMethod {
public:
    using FileControllerMethod::FileControllerMethod;
    std::int32_t listDirectory(const char* path, DirectoryEntry* entries, std::int32_t maxCount,
                               const FileImageInfo* info) override;
    std::int32_t selectSystemFolder(std::int32_t) override { return 0; }
    std::int32_t translatePath(char*, std::int32_t, std::int32_t) override { return 0; }
    std::int32_t open(const char* path, std::int32_t mode, const FileImageInfo* info) override;
    std::int32_t read(std::int32_t handle, void* buffer, std::int32_t length) override;
    std::int32_t readStream(std::int32_t handle, FileStreamListener* listener, std::int32_t length) override;
    std::int32_t write(std::int32_t handle, const void* buffer, std::int32_t length) override;
    std::int64_t seek(std::int32_t handle, std::int64_t offset, std::int32_t whence) override;
    std::int32_t checkSize(std::int32_t handle) override;
    std::int32_t exists(const char* path, const FileImageInfo* info) override;
    bool remove(const char* path) override;
    void close(std::int32_t handle) override;
    void lock() override {}
    void unlock() override {}
    std::int32_t tryLock() override { return 1; }
    std::int32_t isDebug() const override { return 0; }
    std::int32_t isPatch() const override { return 0; }
    std::int32_t isUsb() const override { return 0; }
};

class FileControllerMethodDebugFileSystem : public FileControllerMethodFileSystem {
public:
    using FileControllerMethodFileSystem::FileControllerMethodFileSystem;
    std::int32_t isDebug() const override { return 1; }
};

class FileControllerMethodPatchFileSystem : public FileControllerMethodFileSystem {
public:
    using FileControllerMethodFileSystem::FileControllerMethodFileSystem;
    std::int32_t isPatch() const override { return 1; }
};

class FileControllerMethodDebugUSBFileSystem : public FileControllerMethodFileSystem {
public:
    using FileControllerMethodFileSystem::FileControllerMethodFileSystem;
    std::int32_t isDebug() const override { return 1; }
    std::int32_t isUsb() const override { return 1; }
};

}  // namespace vireo::io
