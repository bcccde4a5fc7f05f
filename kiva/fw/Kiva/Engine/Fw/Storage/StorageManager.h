// Moves whole small files between memory and storage on its own thread,
// "Framework.Storage.CommandHandler", in strict queue order. A name with a drive letter (or,
// on this host, an absolute path) is a local file; any other name is a cloud file of the
// store layer. Writes replace a file in one step (temporary file, then rename), so a failed
// or interrupted write leaves the old file. Waits are bounded by getTimeLimit.
// The framework creates one during its construction and publishes it.
#pragma once
#include <cstdint>

#include <Kiva/Engine/Common/Thread.h>
#include <Kiva/Engine/Memory/Object.h>
#include <plat/os/Sync.h>

namespace Varn::Kiva::Engine::Fw::Framework::Storage {

// Completion record of an asynchronous command, owned by the caller. It must stay alive and
// unused until its event is set. write and read use the low byte of result as a bool.
struct StorageRequest {
    plat::os::Event event{true, false};
    std::int32_t result = 0;
};

class IStorage {
public:
    virtual ~IStorage() = default;
    // Bytes; -1 when nothing is there; kNotAFile when something stands there that is no
    // regular file one can read (a folder, a FIFO, a link loop, a file without read
    // permission); kTooLarge for a file of 2 GiB or more.
    virtual std::int32_t getSize(const char* name) = 0;
    static constexpr std::int32_t kNotAFile = -2;
    static constexpr std::int32_t kTooLarge = 0x7FFFFFFF;
    virtual bool write(const char* name, const void* data, std::uint32_t length) = 0;
    // True only when exactly length bytes were read.
    virtual bool read(const char* name, void* buffer, std::uint32_t length) = 0;
};

namespace Detail {

// Files on the local disk through the platform's file layer.
class StorageWindows : public IStorage {
public:
    std::int32_t getSize(const char* name) override;
    bool write(const char* name, const void* data, std::uint32_t length) override;
    bool read(const char* name, void* buffer, std::uint32_t length) override;
};

// Cloud files of the started store client; -1 / false while cloud storage is unavailable.
class StorageSteam : public IStorage {
public:
    std::int32_t getSize(const char* name) override;
    bool write(const char* name, const void* data, std::uint32_t length) override;
    bool read(const char* name, void* buffer, std::uint32_t length) override;
};

}  // namespace Detail

class StorageManager : public ::Varn::Kiva::Engine::Memory::Object {
public:
    StorageManager();
    ~StorageManager() override;

    // With a null request the call waits for its result (failure after the time limit).
    // With a request it queues and returns at once (-1 / false); the result is in the
    // request once its event is set.
    std::int32_t getSize(StorageRequest* request, const char* name);
    bool write(StorageRequest* request, const char* name, const void* data, std::uint32_t length);
    bool read(StorageRequest* request, const char* name, void* buffer, std::uint32_t length);
    std::int32_t getSize(const char* name) { return getSize(nullptr, name); }
    bool write(const char* name, const void* data, std::uint32_t length) { return write(nullptr, name, data, length); }
    bool read(const char* name, void* buffer, std::uint32_t length) { return read(nullptr, name, buffer, length); }

    // False when the request's event was not set within the time limit.
    bool waitRequest(StorageRequest* request);

    // Starts the command thread; true when it runs.
    bool start();
    // Queues a stop behind every pending command and joins the thread.
    void stop();
    void Finalize() { stop(); }

    IStorage* selectStorage(const char* name);

    // Milliseconds a waiting call gives a command (default 30,000).
    static void setTimeLimit(std::uint32_t milliseconds);
    static std::uint32_t getTimeLimit();

    struct Command;

private:
    void queue(Command* command);
    void commandLoop();

    Detail::StorageWindows local_;
    Detail::StorageSteam cloud_;
    ::Varn::Kiva::Engine::Common::Thread thread_;
    void* queue_;  // the commands, first in first out
    plat::os::CriticalSection queueLock_;
    plat::os::Semaphore queued_{0, 65535};
};

// The published storage manager, or null.
StorageManager* GetStorageManager();
void SetStorageManager(StorageManager* manager);

// True for "X:..." (X a letter) and, on this host, for an absolute path.
bool IsLocalPath(const char* name);

}  // namespace Varn::Kiva::Engine::Fw::Framework::Storage
