#include <plat/store/Store.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include <plat/fs/File.h>
#include <plat/fs/Folder.h>
#include <plat/fs/Path.h>
#include <plat/os/Clock.h>
#include <plat/os/Process.h>

namespace plat::store {
namespace {

using testing::Call;

constexpr std::uint64_t kDefaultQuota = 100ull << 20;
constexpr const char* kTempSuffix = ".tmp~";

struct Pending {
    int callbackId;
    UserStatsEvent event;
};

struct Registration {
    int handle;
    int callbackId;
    CallbackFn fn;
    void* context;
};

struct CloudFile {
    std::string name;
    std::int64_t size;
    std::int64_t time;
};

struct State {
    std::mutex mutex;
    bool started = false;
    std::uint32_t appId = 0;
    std::string folder;
    std::string language;
    std::string startFailure;
    bool statsLoaded = false;
    std::map<std::string, bool> achievements;  // the live statistics, unsent changes included
    std::vector<std::string> refusedFiles;      // too large: said once each
    std::deque<Pending> pending;
    std::vector<Registration> registrations;
    int nextHandle = 1;
    // rig
    int failCounts[int(Call::kCount)] = {};
    int callCounts[int(Call::kCount)] = {};
    std::int32_t statsResult = 1;
    bool hold = false;
    std::uint64_t quota = kDefaultQuota;
    bool cloudAccount = true;
    bool cloudApp = true;
};

// Never destroyed: its containers may hold memory of the program's memory spaces, which are
// gone by the time static destructors would run at exit.
State& state() {
    alignas(State) static unsigned char storage[sizeof(State)];
    static State* s = new (storage) State();
    return *s;
}

thread_local std::string tName;
thread_local FileFailure tFailure = FileFailure::kNone;
thread_local std::string tFailureText;

// Records why this thread's file call failed; returns false for the caller's return.
bool failFile(FileFailure kind, std::string text) {
    tFailure = kind;
    tFailureText = std::move(text);
    return false;
}

void clearFailure() {
    tFailure = FileFailure::kNone;
    tFailureText.clear();
}

// The failure a file-system error stands for.
FileFailure failureOf(fs::Error error) {
    switch (error) {
    case fs::Error::NoSpace: return FileFailure::kNoSpace;
    case fs::Error::Denied: return FileFailure::kDenied;
    case fs::Error::NotAFolder: return FileFailure::kDenied;
    default: return FileFailure::kDevice;
    }
}

// "<what> (<the system's reason>)".
std::string withReason(const std::string& what) {
    return what + " (" + fs::errorName(fs::lastError()) + ")";
}

// Counts the call; true when the rig makes it fail.
bool injected(State& s, Call call) {
    ++s.callCounts[int(call)];
    int& n = s.failCounts[int(call)];
    if (n == 0) return false;
    if (n > 0) --n;
    return true;
}

std::string achievementsPath(const State& s) { return s.folder + "/achievements.txt"; }
std::string cloudRoot(const State& s) { return s.folder + "/cloud"; }

// The store's own files are small texts (a language name, a line per achievement). Their
// strings and maps live in the game's memory space, which a file of megabytes would exhaust
// (a map node per line): larger ones are refused with one line, once per file.
constexpr std::int64_t kMaxStoreFileBytes = 256 << 10;

bool readWhole(State& s, const std::string& path, std::string* out, const char* without) {
    std::int64_t size = fs::fileSize(path.c_str());
    if (size > kMaxStoreFileBytes) {
        if (std::find(s.refusedFiles.begin(), s.refusedFiles.end(), path) == s.refusedFiles.end()) {
            s.refusedFiles.push_back(path);
            char line[1200];
            std::snprintf(line, sizeof line, "[store] %s is refused: %lld bytes, more than the %lld the store reads; %s\n",
                          path.c_str(), static_cast<long long>(size), static_cast<long long>(kMaxStoreFileBytes),
                          without);
            plat::os::debugOutput(line);
        }
        return false;
    }
    if (size < 0) return false;
    fs::Handle h = fs::open(path.c_str(), fs::kOpenRead);
    if (h == fs::kInvalidHandle) return false;
    out->assign(std::size_t(size), '\0');
    std::int64_t got = size ? fs::read(h, out->data(), size) : 0;
    fs::close(h);
    if (got != size) return false;
    return true;
}

// Writes beside the target and renames over it, so the old file survives a failed write. A
// failure says why (failFile).
bool writeWhole(const std::string& path, const void* data, std::int64_t length) {
    std::string folder = path.substr(0, path.find_last_of('/'));
    // Nothing is written beside a folder that no rename could replace.
    if (fs::isFolder(path.c_str()))
        return failFile(FileFailure::kFolderInPlace, "a folder stands where " + path + " goes");
    if (!fs::createFolders(folder.c_str()))
        return failFile(failureOf(fs::lastError()), withReason("the folder " + folder + " cannot be made"));
    std::string temp = path + kTempSuffix;
    fs::Handle h = fs::open(temp.c_str(), fs::kOpenWrite | fs::kOpenCreate | fs::kOpenTruncate);
    if (h == fs::kInvalidHandle)
        return failFile(failureOf(fs::lastError()), withReason(temp + " cannot be written"));
    const std::int64_t done = length == 0 ? 0 : fs::write(h, data, length);
    bool ok = done == length;
    FileFailure kind = FileFailure::kNone;
    std::string why;
    if (!ok) {
        kind = failureOf(fs::lastError());
        why = withReason(temp + " took " + std::to_string(done < 0 ? 0 : done) + " of its " + std::to_string(length) +
                         " bytes");
    }
    if (!fs::flush(h) && ok) {
        ok = false;
        kind = failureOf(fs::lastError());
        why = withReason(temp + " cannot be made durable");
    }
    fs::close(h);
    if (ok && !fs::replaceFile(temp.c_str(), path.c_str())) {
        ok = false;
        kind = fs::isFolder(path.c_str()) ? FileFailure::kFolderInPlace : failureOf(fs::lastError());
        why = withReason(temp + " cannot replace " + path);
    }
    if (!ok) {
        fs::remove(temp.c_str());
        return failFile(kind, why);
    }
    // Without this a power cut can bring the previous file back.
    if (!fs::flushFolder(folder.c_str()))
        return failFile(failureOf(fs::lastError()), withReason("the folder " + folder + " cannot be made durable"));
    return true;
}

// *readable (when given) is false when the file is there but refused: it must not be written over.
std::map<std::string, bool> loadAchievements(State& s, bool* readable = nullptr) {
    std::map<std::string, bool> result;
    std::string text;
    if (readable) *readable = true;
    if (!readWhole(s, achievementsPath(s), &text, "the achievements start empty and are not saved")) {
        if (readable) *readable = !fs::isFile(achievementsPath(s).c_str());
        return result;
    }
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::size_t eq = line.find('=');
        if (eq == std::string::npos || eq == 0) continue;
        result[line.substr(0, eq)] = line.substr(eq + 1) == "1";
    }
    return result;
}

bool saveAchievements(const State& s, const std::map<std::string, bool>& values) {
    std::string text;
    for (const auto& [name, on] : values) text += name + (on ? "=1\n" : "=0\n");
    return writeWhole(achievementsPath(s), text.data(), std::int64_t(text.size()));
}

// A cloud name must stay inside the cloud folder.
bool cloudPath(const State& s, const char* name, std::string* out) {
    if (!name || !fs::isSafeDataName(name)) return false;
    std::string n = name;
    std::replace(n.begin(), n.end(), '\\', '/');
    if (n.size() >= std::strlen(kTempSuffix) && n.compare(n.size() - std::strlen(kTempSuffix), std::string::npos, kTempSuffix) == 0)
        return false;
    *out = cloudRoot(s) + "/" + n;
    return true;
}

struct ListContext {
    std::string prefix;
    std::string host;
    std::vector<CloudFile>* files;
    std::vector<std::string>* stale;  // host paths of temporary files
};

bool visitEntry(const fs::FolderEntry& e, void* context);

void listCloud(const std::string& host, const std::string& prefix, std::vector<CloudFile>* files,
               std::vector<std::string>* stale) {
    ListContext c{prefix, host, files, stale};
    fs::listFolder(host.c_str(), visitEntry, &c);
}

bool endsWithTempSuffix(const std::string& name) {
    const std::size_t n = std::strlen(kTempSuffix);
    return name.size() >= n && name.compare(name.size() - n, n, kTempSuffix) == 0;
}

bool visitEntry(const fs::FolderEntry& e, void* context) {
    auto* c = static_cast<ListContext*>(context);
    std::string name = c->prefix + e.name;
    if (e.isFolder) {
        listCloud(c->host + "/" + e.name, name + "/", c->files, c->stale);
    } else if (endsWithTempSuffix(name)) {
        c->stale->push_back(c->host + "/" + e.name);
    } else {
        c->files->push_back({name, std::int64_t(e.size), e.lastWriteTime});
    }
    return true;
}

// Every listing runs under the store's lock, as every write does: a temporary file it finds
// belongs to no write in progress (a kill cut its write off) and goes.
std::vector<CloudFile> cloudFiles(const State& s) {
    std::vector<CloudFile> files;
    std::vector<std::string> stale;
    listCloud(cloudRoot(s), "", &files, &stale);
    for (const std::string& path : stale)
        if (!fs::remove(path.c_str())) {
            char line[1200];
            std::snprintf(line, sizeof line, "[store] the stale temporary file %s cannot be removed (%s)\n",
                          path.c_str(), fs::errorName(fs::lastError()));
            plat::os::debugOutput(line);
        }
    std::sort(files.begin(), files.end(), [](const CloudFile& a, const CloudFile& b) { return a.name < b.name; });
    return files;
}

void queue(State& s, int callbackId, std::int32_t result) {
    s.pending.push_back({callbackId, {std::uint64_t(s.appId), result}});
}

}  // namespace

bool start(const StartOptions& options) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.started) return true;
    s.startFailure.clear();
    if (injected(s, Call::Start)) return s.startFailure = "the test rig refused the start", false;
    std::string folder;
    if (options.folder) {
        folder = options.folder;
    } else {
        char base[fs::kMaxPath];
        if (!fs::userFolder(fs::UserFolder::ApplicationData, base, sizeof base))
            return s.startFailure = "no application data folder (set HOME or XDG_DATA_HOME)", false;
        folder = std::string(base) + "/VireoStore/" + std::to_string(options.appId);
    }
    while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
    if (!fs::createFolders(folder.c_str())) {
        const fs::Error error = fs::lastError();
        s.startFailure = "cannot create the folder " + folder + " (" + fs::errorName(error) + ")";
        // A file in the folder's way is what to name, not only the folder it keeps out.
        if (error == fs::Error::NotAFolder)
            for (std::size_t end = folder.find('/', 1); end != std::string::npos; end = folder.find('/', end + 1))
                if (fs::isFile(folder.substr(0, end).c_str())) {
                    s.startFailure += ": " + folder.substr(0, end) + " is a file";
                    break;
                }
        return false;
    }
    s.folder = folder;
    s.appId = options.appId;
    s.language = "english";
    if (options.language) {
        s.language = options.language;
    } else {
        std::string text;
        if (readWhole(s, folder + "/language.txt", &text, "the game language stays english")) {
            std::size_t end = text.find_first_of("\r\n \t");
            if (end != 0) s.language = text.substr(0, end);
        }
    }
    s.statsLoaded = false;
    s.achievements.clear();
    s.pending.clear();
    s.started = true;
    return true;
}

const char* startFailure() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.startFailure.c_str();
}

void shutdown() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.started = false;
    s.statsLoaded = false;
    s.achievements.clear();
    s.pending.clear();
    s.folder.clear();
    s.language.clear();
}

bool isStarted() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.started;
}

void runCallbacks() {
    State& s = state();
    std::vector<std::pair<Registration, UserStatsEvent>> due;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        if (!s.started || s.hold) return;
        while (!s.pending.empty()) {
            Pending p = s.pending.front();
            s.pending.pop_front();
            if (p.callbackId == kUserStatsReceived && p.event.result == 1) s.statsLoaded = true;
            for (const Registration& r : s.registrations)
                if (r.callbackId == p.callbackId) due.push_back({r, p.event});
        }
    }
    for (auto& [r, event] : due) r.fn(r.context, r.callbackId, event);
}

std::uint32_t appId() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.started ? s.appId : 0;
}

const char* currentGameLanguage() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.started ? s.language.c_str() : "";
}

int registerCallback(int callbackId, CallbackFn fn, void* context) {
    if (!fn) return -1;
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    int handle = s.nextHandle++;
    s.registrations.push_back({handle, callbackId, fn, context});
    return handle;
}

void unregisterCallback(int handle) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    auto& r = s.registrations;
    r.erase(std::remove_if(r.begin(), r.end(), [&](const Registration& x) { return x.handle == handle; }), r.end());
}

bool userStatsAvailable() { return isStarted(); }

bool requestCurrentStats() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.started || injected(s, Call::RequestStats)) return false;
    if (s.statsResult == 1) s.achievements = loadAchievements(s);
    queue(s, kUserStatsReceived, s.statsResult);
    return true;
}

bool getAchievement(const char* name, bool* achieved) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.started || injected(s, Call::GetAchievement) || !s.statsLoaded || !name || !*name) return false;
    auto it = s.achievements.find(name);
    if (achieved) *achieved = it != s.achievements.end() && it->second;
    return true;
}

bool setAchievement(const char* name) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.started || injected(s, Call::SetAchievement) || !s.statsLoaded || !name || !*name) return false;
    s.achievements[name] = true;
    return true;
}

bool storeStats() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.started || injected(s, Call::StoreStats) || !s.statsLoaded) return false;
    // Keep what another session stored, add what this one achieved; a stored file that cannot
    // be read is never written over.
    bool readable = true;
    std::map<std::string, bool> merged = loadAchievements(s, &readable);
    for (const auto& [name, on] : s.achievements) merged[name] = merged[name] || on;
    bool ok = readable && saveAchievements(s, merged);
    queue(s, kUserStatsStored, ok ? 1 : 2);
    return true;
}

bool getQuota(std::uint64_t* total, std::uint64_t* available) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.started || injected(s, Call::GetQuota)) return false;
    std::uint64_t used = 0;
    for (const CloudFile& f : cloudFiles(s)) used += std::uint64_t(f.size);
    if (total) *total = s.quota;
    if (available) *available = used >= s.quota ? 0 : s.quota - used;
    return true;
}

bool isCloudEnabledForAccount() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.started && s.cloudAccount;
}

bool isCloudEnabledForApp() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.started && s.cloudApp;
}

bool fileWrite(const char* name, const void* data, std::int32_t length) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    clearFailure();
    const std::string shown = name ? name : "(no name)";
    std::string path;
    if (!s.started) return failFile(FileFailure::kUnavailable, "the store is not started");
    if (injected(s, Call::FileWrite))
        return failFile(FileFailure::kUnavailable, "the test rig refused the write of " + shown);
    if (length < 0 || (length > 0 && !data))
        return failFile(FileFailure::kUnavailable, "no bytes were given for " + shown);
    if (!cloudPath(s, name, &path))
        return failFile(FileFailure::kUnavailable, shown + " is not a name inside the cloud folder");
    std::uint64_t used = 0;
    for (const CloudFile& f : cloudFiles(s))
        if (f.name != name) used += std::uint64_t(f.size);
    if (used + std::uint64_t(length) > s.quota)
        return failFile(FileFailure::kQuota, shown + " needs " + std::to_string(length) + " bytes and the quota leaves " +
                                                 std::to_string(used >= s.quota ? 0 : s.quota - used) + " of its " +
                                                 std::to_string(s.quota));
    return writeWhole(path, data, length);
}

std::int32_t fileRead(const char* name, void* buffer, std::int32_t length) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    std::string path;
    if (!s.started || injected(s, Call::FileRead) || length <= 0 || !buffer || !cloudPath(s, name, &path)) return 0;
    fs::Handle h = fs::open(path.c_str(), fs::kOpenRead);
    if (h == fs::kInvalidHandle) return 0;
    std::int64_t got = fs::read(h, buffer, length);
    fs::close(h);
    return got < 0 ? 0 : std::int32_t(got);
}

bool fileDelete(const char* name) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    std::string path;
    return s.started && cloudPath(s, name, &path) && fs::remove(path.c_str());
}

std::int32_t fileSize(const char* name) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    clearFailure();
    std::string path;
    if (!s.started) return failFile(FileFailure::kUnavailable, "the store is not started"), -1;
    if (!cloudPath(s, name, &path))
        return failFile(FileFailure::kUnavailable, std::string(name ? name : "(no name)") + " is not a name inside the cloud folder"), -1;
    const std::int64_t size = fs::fileSize(path.c_str());
    // Whatever stands there that is no file one can read is not "missing": its reader says so.
    if (size < 0) {
        if (fs::lastError() == fs::Error::NotFound) return failFile(FileFailure::kMissing, "there is no file " + path), -1;
        return failFile(FileFailure::kNotAFile, path + " is not a regular file"), kNotAFile;
    }
    if (size > 0x7FFFFFFF)
        return failFile(FileFailure::kTooLarge, path + " holds " + std::to_string(size) +
                                                    " bytes, more than the 2147483647 the store reads"), kTooLarge;
    return std::int32_t(size);
}

std::int64_t fileTimestamp(const char* name) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    std::string path;
    if (!s.started || !cloudPath(s, name, &path) || !fs::isFile(path.c_str())) return 0;
    std::int64_t t = fs::lastWriteTime(path.c_str());
    return t < 0 ? 0 : t;
}

std::int32_t fileCount() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.started ? std::int32_t(cloudFiles(s).size()) : 0;
}

const char* fileNameAndSize(std::int32_t index, std::int32_t* size) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.started || index < 0) return nullptr;
    std::vector<CloudFile> files = cloudFiles(s);
    if (std::size_t(index) >= files.size()) return nullptr;
    tName = files[std::size_t(index)].name;
    if (size) *size = std::int32_t(std::min<std::int64_t>(files[std::size_t(index)].size, 0x7FFFFFFF));
    return tName.c_str();
}

FileFailure lastFileFailure() { return tFailure; }

const char* lastFileFailureText() { return tFailureText.c_str(); }

namespace testing {

void reset() {
    shutdown();
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    std::fill(std::begin(s.failCounts), std::end(s.failCounts), 0);
    std::fill(std::begin(s.callCounts), std::end(s.callCounts), 0);
    s.statsResult = 1;
    s.hold = false;
    s.quota = kDefaultQuota;
    s.cloudAccount = s.cloudApp = true;
    s.registrations.clear();
}

void fail(Call call, int count) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.failCounts[int(call)] = count;
}

int calls(Call call) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.callCounts[int(call)];
}

void setStatsResult(std::int32_t result) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.statsResult = result;
}

void holdCallbacks(bool on) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.hold = on;
}

int pendingCallbacks() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return int(s.pending.size());
}

void setQuota(std::uint64_t total) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.quota = total;
}

void setCloudEnabled(bool account, bool app) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.cloudAccount = account;
    s.cloudApp = app;
}

bool storedAchievement(const char* name) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    auto values = loadAchievements(s);
    auto it = values.find(name);
    return it != values.end() && it->second;
}

void setStoredAchievement(const char* name, bool achieved) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    auto values = loadAchievements(s);
    values[name] = achieved;
    saveAchievements(s, values);
}

const char* folder() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.folder.c_str();
}

}  // namespace testing
}  // namespace plat::store
