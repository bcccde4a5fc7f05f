// The store client: the game's language, achievements with their statistics callbacks, and
// cloud files with a quota. This build keeps everything in a local folder: achievements in
// "achievements.txt" (one "NAME=0|1" line each), cloud files under "cloud/", the language in
// StartOptions or "language.txt". Callbacks wait in a queue until runCallbacks, which runs
// them on the caller's thread. Every call is thread-safe; calls made before start (or after
// shutdown) answer their failure values.
#pragma once
#include <cstdint>

namespace plat::store {

struct StartOptions {
    const char* folder = nullptr;    // null: <application data>/VireoStore/<appId>
    std::uint32_t appId = 0;
    const char* language = nullptr;  // null: "language.txt" in the folder, else "english"
};

// False when the folder cannot be made (or the rig refuses); the client stays stopped.
bool start(const StartOptions& options);
// Why the last start failed, naming the folder and the system's reason; "" after a start
// that succeeded. Valid until the next start.
const char* startFailure();
void shutdown();  // pending callbacks are dropped; registrations stay
bool isStarted();
// Runs the queued callbacks in order, without holding the store's lock.
void runCallbacks();

std::uint32_t appId();
// Valid until shutdown; "" when not started.
const char* currentGameLanguage();

// ---- Statistics and achievements ----
enum CallbackId : int { kUserStatsReceived = 1101, kUserStatsStored = 1102 };
struct UserStatsEvent {
    std::uint64_t gameId;  // the application id in the low half
    std::int32_t result;   // 1 success, other values failures
};
using CallbackFn = void (*)(void* context, int callbackId, const UserStatsEvent& event);
// Returns a handle above 0, or -1 for a null function.
int registerCallback(int callbackId, CallbackFn fn, void* context);
void unregisterCallback(int handle);

bool userStatsAvailable();
// Queues kUserStatsReceived once the statistics are loaded; false when it cannot ask.
bool requestCurrentStats();
// False before the statistics arrived or for an empty name; names the file does not list
// count as defined and not achieved.
bool getAchievement(const char* name, bool* achieved);
bool setAchievement(const char* name);
// Writes the achievements file and queues kUserStatsStored.
bool storeStats();

// ---- Cloud files (names relative, '/' separated, never leaving the cloud folder) ----
// A write leaves "<name>.tmp~" beside the file until it replaces it; one that a kill cut off is
// stale, and the next listing (fileCount, fileNameAndSize, getQuota, fileWrite) removes it.
bool getQuota(std::uint64_t* total, std::uint64_t* available);
bool isCloudEnabledForAccount();
bool isCloudEnabledForApp();
// Replaces the whole file in one step (a failure leaves the old file as it was). False when
// it would pass the quota; lastFileFailure says why it failed.
bool fileWrite(const char* name, const void* data, std::int32_t length);
// Reads up to length bytes; returns the count, or 0 for a missing file (or one that is not a
// regular file: a FIFO is never read).
std::int32_t fileRead(const char* name, void* buffer, std::int32_t length);
bool fileDelete(const char* name);
// Bytes; -1 for a missing file, kNotAFile when something else stands in its place (a folder,
// a FIFO, a link loop), kTooLarge for a file of 2 GiB or more; lastFileFailure says which.
constexpr std::int32_t kNotAFile = -2;
constexpr std::int32_t kTooLarge = 0x7FFFFFFF;
std::int32_t fileSize(const char* name);
std::int64_t fileTimestamp(const char* name);  // seconds since 1970 UTC, 0 for a missing file
std::int32_t fileCount();
// The index-th file (in name order) or null; the text stays valid until this thread's next
// call. size gets its byte count (clamped to 0x7FFFFFFF).
const char* fileNameAndSize(std::int32_t index, std::int32_t* size);

// Why the calling thread's last failed fileWrite or fileSize failed; kNone after one that
// succeeded.
enum class FileFailure : int {
    kNone,
    kUnavailable,    // not started, refused by the rig, or arguments the store cannot take
    kQuota,          // the write would pass the quota
    kNoSpace,        // the volume is full (or the file-size limit reached)
    kDenied,         // the folder or the file cannot be written
    kFolderInPlace,  // a folder stands where the file goes
    kNotAFile,       // a FIFO, device or socket stands under the name
    kTooLarge,       // larger than the 2 GiB a size can say
    kMissing,        // no file of that name
    kDevice,         // any other failure of the device
};
FileFailure lastFileFailure();
// The same as a line naming the file and the system's reason ("" after a success); valid until
// this thread's next store call.
const char* lastFileFailureText();

// ---- Rig ----
namespace testing {

enum class Call { Start, RequestStats, GetAchievement, SetAchievement, StoreStats, GetQuota, FileWrite, FileRead, kCount };

// Shuts down and lifts every injection, quota and hold.
void reset();
// The next `count` calls fail (-1: every call).
void fail(Call call, int count = -1);
int calls(Call call);
// Result carried by kUserStatsReceived (1 = valid statistics).
void setStatsResult(std::int32_t result);
// While on, callbacks stay queued even when pumped: a store that never answers.
void holdCallbacks(bool on);
int pendingCallbacks();
// Quota in bytes (default 100 MiB); cloud switches (default on).
void setQuota(std::uint64_t total);
void setCloudEnabled(bool account, bool app);
// The achievement's state as stored in the file (not the unsent changes).
bool storedAchievement(const char* name);
// Writes the state into the file as if another session had stored it.
void setStoredAchievement(const char* name, bool achieved);
// The folder in use, "" when not started.
const char* folder();

}  // namespace testing
}  // namespace plat::store
