#include <errno.h>
#include <fcntl.h>
#include <plat/os/Instance.h>
#include <plat/os/Process.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <atomic>
#include <cstring>
#include <mutex>
#include <string>

extern char** environ;

namespace plat::os {
namespace {

std::mutex gFolderLock;
std::string gFolderOverride;  // guarded by gFolderLock

void Log(const char* format, const char* a, int error) {
    char text[512];
    std::snprintf(text, sizeof text, format, a, std::strerror(error));
    debugOutput(text);
}

// True when path is a real folder (not a link) of this user that nobody else may enter.
bool IsPrivateFolder(const std::string& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return false;
    return S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 077) == 0;
}

// The first folder on path (path itself included) that is there but no folder, or "": what
// stands in the way when a folder cannot be made.
std::string blockerOnPath(const std::string& path) {
    for (std::size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
        const std::string prefix = path.substr(0, end);
        struct stat st;
        if (stat(prefix.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) return prefix;
        if (end == std::string::npos) return std::string();
    }
}

}  // namespace

namespace {

std::atomic<bool> gNoFolderSaid{false};

// The runtime folder and, when there is none, why (no line is written here).
std::string chooseRuntimeFolder(std::string* why) {
    {
        std::lock_guard<std::mutex> g(gFolderLock);
        if (!gFolderOverride.empty()) return gFolderOverride;
    }
    const char* xdg = std::getenv("XDG_RUNTIME_DIR");
    if (xdg && xdg[0] == '/' && IsPrivateFolder(xdg)) return xdg;
    // The fallback lives in the temporary folder, TMPDIR when it names one.
    const char* tmp = std::getenv("TMPDIR");
    const std::string base = tmp && tmp[0] == '/' ? tmp : "/tmp";
    const std::string folder = base + "/plat-" + std::to_string(geteuid());
    const std::string given = xdg && xdg[0] ? "XDG_RUNTIME_DIR \"" + std::string(xdg) + "\" is not a private folder of this user"
                                            : std::string("XDG_RUNTIME_DIR is not set");
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        const int error = errno;
        // A file in the folder's way is what to name, not only the folder it keeps out.
        const std::string blocker = error == ENOTDIR ? blockerOnPath(folder) : std::string();
        *why = given + ", and the runtime folder " + folder + " cannot be made: " + std::strerror(error) +
               (blocker.empty() ? "" : " (" + blocker + " is a file, not a folder)");
        return std::string();
    }
    if (!IsPrivateFolder(folder)) {
        // Someone else made it, or it is open to others: it cannot carry per-user guards.
        *why = given + ", and the runtime folder " + folder + " is not a private folder of this user";
        return std::string();
    }
    return folder;
}

// The runtime folder, or "" with one line (the first time only: every guard, shared block and
// window publication asks, and the reason does not change).
std::string runtimeFolderOrSay() {
    std::string why;
    const std::string folder = chooseRuntimeFolder(&why);
    if (folder.empty() && !gNoFolderSaid.exchange(true))
        debugOutput(("[os] no private runtime folder: " + why + "\n").c_str());
    return folder;
}

}  // namespace

std::string userRuntimeFolder() { return runtimeFolderOrSay(); }

bool shareRuntimeFolder() {
    const std::string folder = runtimeFolderOrSay();
    if (folder.empty()) return false;
    const char* xdg = std::getenv("XDG_RUNTIME_DIR");
    if ((!xdg || folder != xdg) && setenv("XDG_RUNTIME_DIR", folder.c_str(), 1) != 0) {
        Log("[os] cannot set XDG_RUNTIME_DIR to %s: %s\n", folder.c_str(), errno);
        return false;
    }
    return true;
}

NamedGuard::Result NamedGuard::Create(const char* name) {
    Close();
    if (!name || !name[0] || std::strchr(name, '/')) {
        debugOutput("[os] guard name empty or holding '/'\n");
        return Result::Failed;
    }
    const std::string folder = userRuntimeFolder();
    if (folder.empty()) return Result::Failed;
    const std::string path = folder + "/" + name + ".lock";
    // O_CLOEXEC: a started program must not inherit the lock, or it would wait for itself.
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        Log("[os] cannot open the guard file %s: %s\n", path.c_str(), errno);
        return Result::Failed;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        close(fd);
        if (error == EWOULDBLOCK) return Result::AlreadyExisted;
        Log("[os] cannot lock the guard file %s: %s\n", path.c_str(), error);
        return Result::Failed;
    }
    fd_ = fd;
    return Result::Created;
}

void NamedGuard::Close() {
    if (fd_ >= 0) close(fd_);  // the lock goes with the last descriptor
    fd_ = -1;
}

bool programFolder(char* out, std::size_t capacity) {
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return false;
    path[length] = 0;
    char* slash = std::strrchr(path, '/');
    if (!slash) return false;
    *slash = 0;
    if (slash == path) std::strcpy(path, "/");
    if (std::strlen(path) + 1 > capacity) return false;
    std::strcpy(out, path);
    return true;
}

int startOwnExecutable(char* const* arguments) {
    static char fallback0[] = "/proc/self/exe";
    char* fallback[] = {fallback0, nullptr};
    char* const* argv = arguments && arguments[0] ? arguments : fallback;
    pid_t pid = -1;
    const int error = posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv, environ);
    if (error != 0) {
        Log("[os] cannot start %s again: %s\n", argv[0], error);
        return -1;
    }
    return int(pid);
}

namespace testing {

void setRuntimeFolder(const std::string& folder) {
    std::lock_guard<std::mutex> g(gFolderLock);
    gFolderOverride = folder;
    gNoFolderSaid = false;
}

}  // namespace testing
}  // namespace plat::os
