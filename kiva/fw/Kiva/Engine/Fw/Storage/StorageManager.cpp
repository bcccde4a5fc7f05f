/*
 * Runs size, write and read commands one at a time on a single command thread, in the order they
 * were queued. Each public call packs its arguments into a heap Command, which the thread takes
 * over and deletes. Absolute paths go to the local disk, other names to the store's remote
 * storage. With a StorageRequest a call returns at once and the answer arrives in the request;
 * without one it waits on a shared SyncCall within the time limit. Nothing is carried out until
 * start has run.
 */
#include <Kiva/Engine/Fw/Storage/StorageManager.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include <Kiva/Engine/Memory/EngineLog.h>
#include <Kiva/Engine/Solution/StoreClient.h>
#include <plat/fs/File.h>
#include <plat/fs/Folder.h>
#include <plat/fs/Path.h>
#include <plat/os/Process.h>
#include <plat/store/Store.h>

namespace Varn::Kiva::Engine::Fw::Framework::Storage {
namespace {

StorageManager* gManager = nullptr;
// Milliseconds, shared by all managers. A wait already under way keeps the limit it read.
std::atomic<std::uint32_t> gTimeLimit{30000};

enum Kind : std::int32_t { kStop = 0, kGetSize = 1, kWrite = 2, kRead = 3 };

// A synchronous call's own completion: shared with the command, so a caller that gave up
// waiting leaves nothing behind that the command thread could write into.
struct SyncCall {
    StorageRequest request;
    std::vector<std::uint8_t> bytes;  // the data written, or the bytes read
};

// "C:\save\a.bin" becomes "C:/save/a.bin", so one search for the last slash finds the folder. name
// must not be null.
std::string engineToSlash(const char* name) {
    std::string path = name;
    for (char& c : path)
        if (c == '\\') c = '/';
    return path;
}

// A write cut off by a kill or a power cut leaves "<name>.tmp" behind. Local files are written
// and read only on the command thread, one command at a time, so one found now is stale.
void RemoveStaleTemp(const std::string& path) {
    const std::string temp = path + ".tmp";
    if (plat::fs::isFile(temp.c_str()) && !plat::fs::remove(temp.c_str())) {
        char line[600];
        std::snprintf(line, sizeof line, "[StorageManager] cannot remove the stale %s (%s)\n", temp.c_str(),
                      plat::fs::errorName(plat::fs::lastError()));
        EngineLog(line, 2);
    }
}

}  // namespace

// A file command has one reply path: request for a caller that goes on, sync for one that waits.
// With request, data points into the caller's memory, which must stay valid until the event is
// set.
struct StorageManager::Command {
    std::int32_t kind;
    StorageRequest* request;
    std::string name;
    const void* data;  // write source or read target
    std::uint32_t length;
    std::shared_ptr<SyncCall> sync;
};

using CommandQueue = std::deque<StorageManager::Command*>;

// "/data/a" and "D:a" are local; "save.dat" and a null name are not. name[1] is read only after a
// letter at name[0], so the test cannot run past the terminator.
bool IsLocalPath(const char* name) {
    if (!name) return false;
    if (name[0] == '/') return true;
    const char c = name[0];
    return ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) && name[1] == ':';
}

// ---- local disk ----

namespace Detail {

std::int32_t StorageWindows::getSize(const char* name) {
    RemoveStaleTemp(engineToSlash(name));
    plat::fs::Handle h = plat::fs::open(name, plat::fs::kOpenRead);
    if (h == plat::fs::kInvalidHandle) return plat::fs::lastError() == plat::fs::Error::NotFound ? -1 : kNotAFile;
    std::int64_t size = plat::fs::size(h);
    plat::fs::close(h);
    if (size < 0) return kNotAFile;
    // A file of 0x80000000 bytes would turn negative in the cast, so it gets its own code.
    return size > 0x7FFFFFFF ? kTooLarge : std::int32_t(size);
}

// False normally means the old file still stands, but if only the last step, the folder flush,
// fails, the new file is already in place.
bool StorageWindows::write(const char* name, const void* data, std::uint32_t length) {
    std::string path = engineToSlash(name);
    std::size_t slash = path.find_last_of('/');
    // slash > 0 leaves out a file directly under the root, such as "/a.bin", whose folder part
    // would be empty.
    if (slash != std::string::npos && slash > 0 && !plat::fs::createFolders(path.substr(0, slash).c_str())) return false;
    // The old file stays in place until the new one is complete on disk.
    RemoveStaleTemp(path);
    std::string temp = path + ".tmp";
    plat::fs::Handle h = plat::fs::open(temp.c_str(), plat::fs::kOpenWrite | plat::fs::kOpenCreate | plat::fs::kOpenTruncate);
    if (h == plat::fs::kInvalidHandle) return false;
    bool ok = length == 0 || plat::fs::write(h, data, length) == std::int64_t(length);
    // flush stands first so that it runs even after a short write.
    ok = plat::fs::flush(h) && ok;
    plat::fs::close(h);
    if (!ok || !plat::fs::replaceFile(temp.c_str(), path.c_str())) {
        plat::fs::remove(temp.c_str());
        return false;
    }
    // Without this a power cut can bring the previous file back.
    return plat::fs::flushFolder(slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash).c_str());
}

bool StorageWindows::read(const char* name, void* buffer, std::uint32_t length) {
    RemoveStaleTemp(engineToSlash(name));
    plat::fs::Handle h = plat::fs::open(name, plat::fs::kOpenRead);
    if (h == plat::fs::kInvalidHandle) return false;
    // A file shorter than length fails; a longer one succeeds with its first length bytes. Length
    // 0 only tests that the file opens.
    std::int64_t got = length ? plat::fs::read(h, buffer, length) : 0;
    plat::fs::close(h);
    return got == std::int64_t(length);
}

// StorageSteam::getSize passes the remote answer on unchanged, so both sets of codes must match.
static_assert(IStorage::kNotAFile == plat::store::kNotAFile && IStorage::kTooLarge == plat::store::kTooLarge,
              "the cloud's answers are the storage's own");

std::int32_t StorageSteam::getSize(const char* name) {
    auto* client = Solution::GetStartedStoreClient();
    auto* remote = client ? client->getRemoteStorage() : nullptr;
    return remote ? remote->getFileSize(name) : -1;
}

bool StorageSteam::write(const char* name, const void* data, std::uint32_t length) {
    auto* client = Solution::GetStartedStoreClient();
    auto* remote = client ? client->getRemoteStorage() : nullptr;
    // The remote call takes a signed 32-bit count, so larger lengths are refused before the cast.
    return remote && length <= 0x7FFFFFFF && remote->writeFile(name, data, std::int32_t(length));
}

bool StorageSteam::read(const char* name, void* buffer, std::uint32_t length) {
    auto* client = Solution::GetStartedStoreClient();
    auto* remote = client ? client->getRemoteStorage() : nullptr;
    return remote && length <= 0x7FFFFFFF && remote->readFile(name, buffer, std::int32_t(length));
}

}  // namespace Detail

// ---- manager ----

StorageManager::StorageManager() : queue_(new CommandQueue()) { gManager = this; }

StorageManager::~StorageManager() {
    // The thread must be joined before the queue is freed. Commands still queued after that are
    // deleted unrun, and their requests get no signal.
    stop();
    if (gManager == this) gManager = nullptr;
    auto* q = static_cast<CommandQueue*>(queue_);
    for (Command* c : *q) delete c;
    delete q;
}

StorageManager* GetStorageManager() { return gManager; }
void SetStorageManager(StorageManager* manager) { gManager = manager; }

void StorageManager::setTimeLimit(std::uint32_t milliseconds) { gTimeLimit.store(milliseconds); }
std::uint32_t StorageManager::getTimeLimit() { return gTimeLimit.load(); }

IStorage* StorageManager::selectStorage(const char* name) {
    return IsLocalPath(name) ? static_cast<IStorage*>(&local_) : static_cast<IStorage*>(&cloud_);
}

void StorageManager::queue(Command* command) {
    {
        plat::os::ScopedCriticalSection hold(queueLock_);
        static_cast<CommandQueue*>(queue_)->push_back(command);
    }
    // Released after the push, so the woken thread finds the command.
    if (!queued_.Release())
        plat::os::fatal("[StorageManager] more than 65,535 storage commands are waiting; the command thread is stuck");
}

// A timeout does not cancel the command: the thread will still write to the request, which must
// live until then.
bool StorageManager::waitRequest(StorageRequest* request) {
    return request && request->event.Wait(getTimeLimit()) == plat::os::WaitResult::Signaled;
}

bool StorageManager::start() {
    if (thread_.IsStarted()) return true;
    ::Varn::Kiva::Engine::Common::ThreadParameters p;
    p.name = "Framework.Storage.CommandHandler";
    p.stackSize = 0x10000;
    thread_.SetMemberEntry<&StorageManager::commandLoop>(this);
    return thread_.Start(p);
}

void StorageManager::stop() {
    if (!thread_.IsStarted()) return;
    // Goes to the back of the queue, so earlier commands are carried out first. Join then waits
    // for them, so stop must not be called on the command thread.
    queue(new Command{kStop, nullptr, {}, nullptr, 0, nullptr});
    thread_.Join();
}

void StorageManager::commandLoop() {
    for (;;) {
        queued_.Wait();
        Command* c = nullptr;
        {
            plat::os::ScopedCriticalSection hold(queueLock_);
            auto* q = static_cast<CommandQueue*>(queue_);
            if (q->empty()) continue;
            c = q->front();
            q->pop_front();
        }
        if (c->kind == kStop) {
            delete c;
            return;
        }
        IStorage* storage = selectStorage(c->name.c_str());
        StorageRequest* request = c->sync ? &c->sync->request : c->request;
        std::int32_t result = 0;
        switch (c->kind) {
        case kGetSize:
            result = storage->getSize(c->name.c_str());
            break;
        case kWrite:
            result = storage->write(c->name.c_str(), c->sync ? c->sync->bytes.data() : c->data, c->length) ? 1 : 0;
            break;
        case kRead:
            result = storage->read(c->name.c_str(), c->sync ? c->sync->bytes.data() : const_cast<void*>(c->data), c->length) ? 1 : 0;
            break;
        default:
            break;
        }
        if (request) {
            // The result is stored before the signal, and request is not touched after it, since a
            // woken caller may free it.
            request->result = result;
            request->event.Set();
        }
        delete c;
    }
}

namespace {

// Queues one command; with no request, waits for it within the time limit.
template <class Queue>
std::int32_t issue(Queue&& queueCommand, StorageManager::Command* c, StorageRequest* request, std::int32_t failure,
                   void* readTarget) {
    if (request) {
        // Reset comes before queueing because the thread may finish at once, and a later Reset
        // would wipe out its signal.
        request->event.Reset();
        request->result = 0;
        c->request = request;
        queueCommand(c);
        // This means queued, not failed: getSize gives -1 and write and read give false here, and
        // the outcome is read from the request.
        return failure;
    }
    // Once queued, c may already be deleted by the command thread, so the shared reply is taken
    // out first.
    std::shared_ptr<SyncCall> sync = c->sync;
    queueCommand(c);
    // After a timeout the command can still run, so a write reported as failed may yet reach the
    // disk.
    if (sync->request.event.Wait(StorageManager::getTimeLimit()) != plat::os::WaitResult::Signaled) return failure;
    if (readTarget && sync->request.result) std::memcpy(readTarget, sync->bytes.data(), sync->bytes.size());
    return sync->request.result;
}

}  // namespace

std::int32_t StorageManager::getSize(StorageRequest* request, const char* name) {
    if (!name) return -1;
    auto* c = new Command{kGetSize, nullptr, name, nullptr, 0, request ? nullptr : std::make_shared<SyncCall>()};
    return issue([this](Command* x) { queue(x); }, c, request, -1, nullptr);
}

bool StorageManager::write(StorageRequest* request, const char* name, const void* data, std::uint32_t length) {
    if (!name || (!data && length)) return false;
    auto* c = new Command{kWrite, nullptr, name, data, length, nullptr};
    if (!request) {
        // The caller may give up waiting and free its data; the command keeps a copy.
        c->sync = std::make_shared<SyncCall>();
        c->sync->bytes.assign(static_cast<const std::uint8_t*>(data), static_cast<const std::uint8_t*>(data) + length);
    }
    return issue([this](Command* x) { queue(x); }, c, request, 0, nullptr) & 0xFF;
}

bool StorageManager::read(StorageRequest* request, const char* name, void* buffer, std::uint32_t length) {
    if (!name || (!buffer && length)) return false;
    auto* c = new Command{kRead, nullptr, name, buffer, length, nullptr};
    if (!request) {
        c->sync = std::make_shared<SyncCall>();
        c->sync->bytes.resize(length);
    }
    // With a request the thread fills buffer directly, so there is no copy to make; otherwise
    // issue copies only after a successful read.
    return issue([this](Command* x) { queue(x); }, c, request, 0, request ? nullptr : buffer) & 0xFF;
}

}  // namespace Varn::Kiva::Engine::Fw::Framework::Storage
