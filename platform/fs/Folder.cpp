/*
 * Lists, creates and flushes folders, measures free space and finds the user's own folders.
 * Functions that take a path resolve it with detail::toHost, give the test rig a chance to fail
 * the call, and then go to the system, leaving the reason of a failure in the thread's error.
 * createFolders is built on createFolder, one prefix at a time. userFolder stands apart: it takes
 * no path, asks the environment and the home folder, and records no error.
 */
#include <plat/fs/Folder.h>

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "FsLocal.h"

namespace plat::fs {

using detail::setError;
using detail::setErrorFromErrno;
using testing::Operation;

namespace {

// Names of one listing, kept in malloc memory: this layer never uses the global
// operator new, which the program routes into memory spaces that come and go.
struct NameList {
    // The first count slots hold strings owned by the list; slots from count to capacity are
    // uninitialised and must not be read or freed.
    char** names = nullptr;
    std::size_t count = 0;
    std::size_t capacity = 0;

    ~NameList() {
        for (std::size_t i = 0; i < count; ++i) std::free(names[i]);
        std::free(names);
    }
    // Copies the name, since readdir may reuse its entry on the next call. Room grows 64, 128, 256
    // and so on. If realloc fails the old block is still valid and still held in names, so the
    // destructor frees it as usual.
    bool add(const char* name) {
        if (count == capacity) {
            std::size_t grown = capacity ? capacity * 2 : 64;
            auto** more = static_cast<char**>(std::realloc(names, grown * sizeof(char*)));
            if (!more) return false;
            names = more;
            capacity = grown;
        }
        char* copy = strdup(name);
        if (!copy) return false;
        names[count++] = copy;
        return true;
    }
};

// qsort hands over pointers to the array slots, hence the extra level of indirection. The order is
// by byte value, so "B" sorts before "a".
int compareNames(const void* a, const void* b) {
    return std::strcmp(*static_cast<char* const*>(a), *static_cast<char* const*>(b));
}

}  // namespace

// Reads the whole folder before the first visit, so the visitor may create or delete entries
// without disturbing the walk. Returns the number of entries visited, or -1 on failure. A null
// visitor just counts.
int listFolder(const char* path, FolderVisitor visitor, void* context) {
    char host[kMaxPath];
    if (!detail::toHost(path, host)) return -1;
    if (detail::injectedFailure(Operation::ListFolder, host)) {
        setError(Error::Other);
        return -1;
    }
    DIR* dir = opendir(host);
    if (!dir) {
        setErrorFromErrno(errno);
        return -1;
    }
    NameList list;
    while (dirent* entry = readdir(dir)) {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
        if (!list.add(name)) {
            closedir(dir);
            setError(Error::Other);
            return -1;
        }
    }
    // Sorted so that every run sees the same order, whatever the file system keeps.
    if (list.count > 1) std::qsort(list.names, list.count, sizeof(char*), compareNames);
    // The descriptor belongs to dir, so dir must stay open until the last fstatat. Looking names
    // up relative to it needs no joined path and no length check.
    int fd = dirfd(dir);
    int visited = 0;
    for (std::size_t i = 0; i < list.count; ++i) {
        struct stat st;
        // An entry that vanished or a dangling link is left out, as a listing taken a
        // moment later would.
        if (fstatat(fd, list.names[i], &st, 0) != 0) continue;
        // The name points into the list, which is freed on return, so a visitor that keeps it must
        // copy it. Links are followed: a link to a folder is reported as a folder, with size 0.
        FolderEntry entry{list.names[i], S_ISDIR(st.st_mode),
                          S_ISDIR(st.st_mode) ? 0u : std::uint64_t(st.st_size), std::int64_t(st.st_mtim.tv_sec)};
        // Counted before the visitor is asked, so the entry at which it stops is part of the
        // result.
        ++visited;
        if (visitor && !visitor(entry, context)) break;
    }
    closedir(dir);
    return visited;
}

CreateResult createFolder(const char* path) {
    char host[kMaxPath];
    if (!detail::toHost(path, host)) return CreateResult::Failed;
    if (detail::injectedFailure(Operation::CreateFolder, host)) {
        setError(Error::Other);
        return CreateResult::Failed;
    }
    if (::mkdir(host, 0755) == 0) return CreateResult::Created;
    // Saved at once, because the stat calls below may overwrite errno.
    int err = errno;
    struct stat st;
    // Checked after mkdir has failed and not before it, so a folder made by another process in
    // between still ends as AlreadyExisted.
    if (err == EEXIST && ::stat(host, &st) == 0 && S_ISDIR(st.st_mode)) return CreateResult::AlreadyExisted;
    // A file in the way is no folder that "already exists"; neither is a path through a file.
    if ((err == EEXIST && ::stat(host, &st) == 0) || err == ENOTDIR) {
        setError(Error::NotAFolder);
        return CreateResult::Failed;
    }
    setErrorFromErrno(err);
    return CreateResult::Failed;
}

// Succeeds when the folders were there already. After a failure, the prefixes made so far stay in
// place.
bool createFolders(const char* path) {
    char host[kMaxPath];
    if (!detail::toHost(path, host)) return false;
    std::size_t length = std::strlen(host);
    while (length > 1 && host[length - 1] == '/') host[--length] = '\0';
    // Create each prefix ending before a separator, then the whole path.
    for (std::size_t i = 1; i <= length; ++i) {
        // For "/a/b/c" the cuts come at i = 2, 4 and 6, giving "/a", "/a/b" and "/a/b/c". The loop
        // starts at 1 so that a leading slash does not produce an empty prefix.
        if (i < length && host[i] != '/') continue;
        char saved = host[i];
        host[i] = '\0';
        // The prefix passes through toHost a second time; one that starts with '/' comes back
        // unchanged. Each prefix also counts as a CreateFolder call for the rig.
        CreateResult result = createFolder(host);
        host[i] = saved;
        if (result == CreateResult::Failed) return false;
    }
    return true;
}

// Makes changes to the folder's entries durable, such as a file just created or put in place by
// replaceFile. Flushing the file itself does not cover its name.
bool flushFolder(const char* path) {
    char host[kMaxPath];
    if (!detail::toHost(path, host)) return false;
    if (detail::injectedFailure(Operation::FlushFolder, host)) {
        setError(Error::Other);
        return false;
    }
    const int fd = ::open(host, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        setErrorFromErrno(errno);
        return false;
    }
    const bool synced = ::fsync(fd) == 0;
    // Must come before the close below, which may change errno.
    if (!synced) setErrorFromErrno(errno);
    ::close(fd);
    return synced;
}

std::int64_t freeSpace(const char* path) {
    char host[kMaxPath];
    if (!detail::toHost(path, host)) return -1;
    if (detail::injectedFailure(Operation::FreeSpace, host)) {
        setError(Error::Other);
        return -1;
    }
    // Zero is a valid forced value, a full volume, so only negative values mean that no override
    // is set.
    if (std::int64_t forced = detail::freeSpaceOverride(); forced >= 0) return forced;
    struct statvfs vs;
    if (statvfs(host, &vs) != 0) {
        setErrorFromErrno(errno);
        return -1;
    }
    // f_bavail counts the blocks open to ordinary users, without the share reserved for root, in
    // units of f_frsize: 1000 blocks of 4096 bytes give 4096000.
    return std::int64_t(vs.f_bavail) * std::int64_t(vs.f_frsize);
}

namespace {

// Writes a followed by b, or an empty string when they do not fit. Trailing slashes are cut, but a
// lone "/" stays. capacity must be at least 1, as the failure path writes a terminator.
bool copyOut(char* out, std::size_t capacity, const char* a, const char* b) {
    int n = std::snprintf(out, capacity, "%s%s", a, b);
    if (n < 0 || std::size_t(n) >= capacity) {
        out[0] = '\0';
        return false;
    }
    std::size_t length = std::size_t(n);
    while (length > 1 && out[length - 1] == '/') out[--length] = '\0';
    return true;
}

// HOME wins when it is an absolute path; otherwise the password database is asked. The strings in
// pw point into the local buffer, so the result has to be copied out before returning.
bool homeFolder(char* out, std::size_t capacity) {
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return copyOut(out, capacity, home, "");
    char buffer[4096];
    struct passwd pw;
    struct passwd* found = nullptr;
    if (getpwuid_r(getuid(), &pw, buffer, sizeof buffer, &found) != 0 || !found || !found->pw_dir) return false;
    return copyOut(out, capacity, found->pw_dir, "");
}

// XDG_DOCUMENTS_DIR from user-dirs.dirs: lines such as XDG_DOCUMENTS_DIR="$HOME/Docs".
bool documentsFromUserDirs(const char* home, char* out, std::size_t capacity) {
    char file[kMaxPath];
    const char* config = std::getenv("XDG_CONFIG_HOME");
    int n = config && config[0] == '/' ? std::snprintf(file, sizeof file, "%s/user-dirs.dirs", config)
                                       : std::snprintf(file, sizeof file, "%s/.config/user-dirs.dirs", home);
    if (n < 0 || std::size_t(n) >= sizeof file) return false;
    FILE* f = std::fopen(file, "re");
    if (!f) return false;
    char line[kMaxPath];
    bool found = false;
    while (!found && std::fgets(line, sizeof line, f)) {
        const char* key = "XDG_DOCUMENTS_DIR=\"";
        const char* p = line;
        while (*p == ' ' || *p == '\t') ++p;
        // Commented lines begin with '#' and so fail this comparison.
        if (std::strncmp(p, key, std::strlen(key)) != 0) continue;
        p += std::strlen(key);
        const char* end = std::strchr(p, '"');
        if (!end) continue;
        char value[kMaxPath];
        std::size_t length = std::size_t(end - p);
        if (length >= sizeof value) continue;
        std::memcpy(value, p, length);
        value[length] = '\0';
        // The character after "$HOME" is checked so that "$HOMEWORK/x" is not taken for it. With
        // home "/home/u", "$HOME/Docs" becomes "/home/u/Docs". Values that are neither of this
        // form nor absolute are ignored and the search goes on.
        if (std::strncmp(value, "$HOME", 5) == 0 && (value[5] == '/' || value[5] == '\0')) {
            found = copyOut(out, capacity, home, value + 5);
        } else if (value[0] == '/') {
            found = copyOut(out, capacity, value, "");
        }
    }
    std::fclose(f);
    return found;
}

}  // namespace

// Sources in order: the rig's override, an absolute path in the environment, then for Documents
// the user-dirs file, and last a default below the home folder. The result is not checked to
// exist, nor created. On failure out is an empty string, unless out itself was unusable.
bool userFolder(UserFolder which, char* out, std::size_t capacity) {
    if (!out || capacity == 0) return false;
    out[0] = '\0';
    if (detail::userFolderOverride(which, out, capacity)) return true;
    char home[kMaxPath];
    if (which == UserFolder::Documents) {
        const char* env = std::getenv("XDG_DOCUMENTS_DIR");
        if (env && env[0] == '/') return copyOut(out, capacity, env, "");
        if (!homeFolder(home, sizeof home)) return false;
        if (documentsFromUserDirs(home, out, capacity)) return true;
        return copyOut(out, capacity, home, "/Documents");
    }
    const char* env = std::getenv("XDG_DATA_HOME");
    if (env && env[0] == '/') return copyOut(out, capacity, env, "");
    if (!homeFolder(home, sizeof home)) return false;
    return copyOut(out, capacity, home, "/.local/share");
}

}  // namespace plat::fs
