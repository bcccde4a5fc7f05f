/*
 * Translates between engine paths such as "D:/a.txt" and host paths, using a table that maps drive
 * letters to host folders, and joins data names below a root folder. resolvePath goes from engine
 * to host and toDrivePath goes back; both read the table that mapDrive fills, under one lock. The
 * work is on text alone: the file system is not consulted, so links are not resolved and paths
 * need not exist. The other files of the module enter through detail::toHost.
 */
#include <plat/fs/Path.h>

#include <cctype>
#include <cstring>
#include <mutex>

#include "FsLocal.h"

namespace plat::fs {
namespace {

constexpr int kDriveCount = 26;

// One host folder per letter; an empty string means the letter is unmapped. copyDriveMap copies
// the struct as raw bytes, so it must hold no pointers or other members that need a constructor.
struct DriveMap {
    char folders[kDriveCount][kMaxPath];
};

// Guards the contents of the map. driveMap() hands out a reference without locking, so callers
// take this first. It is not recursive: code that holds it must not call mapDrive or resolvePath.
std::mutex gDriveLock;

// Built on first use so that static initialisation order never matters.
DriveMap& driveMap() {
    static DriveMap* map = [] {
        static DriveMap m{};
        // Drive C starts at the host root, so "C:/usr" resolves to "/usr" before any mapDrive
        // call.
        std::strcpy(m.folders['C' - 'A'], "/");
        return &m;
    }();
    return *map;
}

bool isSeparator(char c) { return c == '/' || c == '\\'; }

// The cast matters: toupper is undefined for negative values, which a plain char above 127 can
// have.
int driveIndex(char letter) {
    char upper = char(std::toupper(static_cast<unsigned char>(letter)));
    return upper >= 'A' && upper <= 'Z' ? upper - 'A' : -1;
}

// Appends text to out at *length; false when it does not fit.
bool append(char* out, std::size_t capacity, std::size_t* length, const char* text, std::size_t count) {
    // The extra 1 is for the terminator. On refusal neither out nor *length changes.
    if (*length + count + 1 > capacity) return false;
    std::memcpy(out + *length, text, count);
    *length += count;
    out[*length] = '\0';
    return true;
}

// Joins the components of rest below folder; ".." stops at the folder itself.
bool resolveBelow(const char* folder, const char* rest, char* out, std::size_t capacity) {
    std::size_t length = 0;
    out[0] = '\0';
    std::size_t folderLength = std::strlen(folder);
    while (folderLength > 1 && folder[folderLength - 1] == '/') --folderLength;
    if (!append(out, capacity, &length, folder, folderLength)) return false;
    // The part of out that ".." may not remove. With folder "/data", the rest "/a/../../b" grows
    // to "/data/a", drops back to "/data", stays there at the second "..", and ends as "/data/b".
    const std::size_t floor = length;
    const char* p = rest;
    while (*p) {
        while (isSeparator(*p)) ++p;
        const char* start = p;
        while (*p && !isSeparator(*p)) ++p;
        std::size_t count = std::size_t(p - start);
        // Covers empty pieces from trailing separators as well as ".", which names the place
        // already reached.
        if (count == 0 || (count == 1 && start[0] == '.')) continue;
        if (count == 2 && start[0] == '.' && start[1] == '.') {
            while (length > floor && out[length - 1] != '/') --length;
            if (length > floor) --length;  // the separator before the dropped component
            out[length] = '\0';
            continue;
        }
        // With folder "/" the output already ends in a separator, and adding another would give
        // "//usr" in place of "/usr".
        if (!(length == 1 && out[0] == '/') && !append(out, capacity, &length, "/", 1)) return false;
        if (!append(out, capacity, &length, start, count)) return false;
    }
    return true;
}

}  // namespace

bool hasDriveLetter(const char* path) {
    return path && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':';
}

// A null folder unmaps the letter. An empty or overlong folder is refused and leaves the earlier
// mapping as it was. Backslashes are turned round here, so stored folders hold forward slashes
// only.
bool mapDrive(char letter, const char* hostFolder) {
    int index = driveIndex(letter);
    if (index < 0) return false;
    std::lock_guard<std::mutex> guard(gDriveLock);
    char* slot = driveMap().folders[index];
    if (!hostFolder) {
        slot[0] = '\0';
        return true;
    }
    std::size_t length = std::strlen(hostFolder);
    if (length == 0 || length >= kMaxPath) return false;
    std::memcpy(slot, hostFolder, length + 1);
    for (char* c = slot; *c; ++c) {
        if (*c == '\\') *c = '/';
    }
    return true;
}

// Only drive paths are normalised; others are copied with their backslashes turned round, and "."
// and ".." stay as they are. path and out must not overlap, because out is cleared before path is
// read. out is left empty on failure.
bool resolvePath(const char* path, char* out, std::size_t capacity) {
    if (!path || !out || capacity == 0) return false;
    out[0] = '\0';
    if (hasDriveLetter(path)) {
        char folder[kMaxPath];
        {
            std::lock_guard<std::mutex> guard(gDriveLock);
            // Copied under the lock so that the joining below can run without it while another
            // thread remaps the letter.
            std::strcpy(folder, driveMap().folders[driveIndex(path[0])]);
        }
        if (folder[0] == '\0') return false;
        // Skips the letter and the colon. "D:a.txt" and "D:/a.txt" resolve alike, as there is no
        // current folder per drive.
        if (!resolveBelow(folder, path + 2, out, capacity)) {
            out[0] = '\0';
            return false;
        }
        return true;
    }
    std::size_t length = std::strlen(path);
    if (length + 1 > capacity) return false;
    for (std::size_t i = 0; i <= length; ++i) out[i] = path[i] == '\\' ? '/' : path[i];
    return true;
}

// Picks the mapped folder with the longest match. With C at "/" and D at "/games", "/games/a.txt"
// becomes "D:/a.txt" and not "C:/games/a.txt".
bool toDrivePath(const char* hostPath, char* out, std::size_t capacity) {
    if (!hostPath || !out || capacity == 0) return false;
    out[0] = '\0';
    int best = -1;
    std::size_t bestLength = 0;
    char folder[kMaxPath] = {};
    std::lock_guard<std::mutex> guard(gDriveLock);
    for (int i = 0; i < kDriveCount; ++i) {
        const char* f = driveMap().folders[i];
        std::size_t length = std::strlen(f);
        if (length == 0) continue;
        while (length > 1 && f[length - 1] == '/') --length;
        bool root = length == 1 && f[0] == '/';
        if (std::strncmp(hostPath, f, length) != 0) continue;
        // The match must end at a whole component, or "/games" would claim "/games2/x". The root
        // is exempt because its own slash is the boundary.
        if (!root && hostPath[length] != '\0' && !isSeparator(hostPath[length])) continue;
        // The strict comparison lets the earlier letter win when two drives share a folder.
        if (best < 0 || length > bestLength) {
            best = i;
            bestLength = length;
            std::memcpy(folder, f, length);
            folder[length] = '\0';
        }
    }
    if (best < 0) return false;
    const char* rest = hostPath + bestLength;
    while (isSeparator(*rest)) ++rest;
    std::size_t restLength = std::strlen(rest);
    if (3 + restLength + 1 > capacity) return false;
    out[0] = char('A' + best);
    out[1] = ':';
    out[2] = '/';
    for (std::size_t i = 0; i <= restLength; ++i) out[3 + i] = rest[i] == '\\' ? '/' : rest[i];
    return true;
}

// Accepts a non-empty relative name without a ".." component. "a/../b" is refused although it
// would stay inside, while "a..b" passes because dots within a longer component mean nothing
// special.
bool isSafeDataName(const char* name) {
    if (!name || name[0] == '\0') return false;
    if (isSeparator(name[0]) || hasDriveLetter(name)) return false;
    const char* p = name;
    while (*p) {
        const char* start = p;
        while (*p && !isSeparator(*p)) ++p;
        if (p - start == 2 && start[0] == '.' && start[1] == '.') return false;
        while (isSeparator(*p)) ++p;
    }
    return true;
}

// The root may be a drive path, as no resolving happens here: "D:\data\" and "maps\a.bin" give
// "D:/data/maps/a.bin".
bool joinDataPath(char* out, std::size_t capacity, const char* root, const char* name) {
    if (!out || capacity == 0) return false;
    out[0] = '\0';
    if (!root || !isSafeDataName(name)) return false;
    std::size_t rootLength = std::strlen(root);
    // An empty root would otherwise turn the name into an absolute path, "/name".
    if (rootLength == 0) return false;
    while (rootLength > 1 && isSeparator(root[rootLength - 1])) --rootLength;
    std::size_t nameLength = std::strlen(name);
    // Counts the separator even for the root "/", which needs none, so that case asks for one byte
    // more than it uses.
    if (rootLength + 1 + nameLength + 1 > capacity) return false;
    std::size_t at = 0;
    for (std::size_t i = 0; i < rootLength; ++i) out[at++] = root[i] == '\\' ? '/' : root[i];
    if (!(rootLength == 1 && out[0] == '/')) out[at++] = '/';
    for (std::size_t i = 0; i < nameLength; ++i) out[at++] = name[i] == '\\' ? '/' : name[i];
    out[at] = '\0';
    return true;
}

namespace detail {

bool toHost(const char* path, char (&host)[kMaxPath]) {
    if (!path || !resolvePath(path, host, kMaxPath)) {
        setError(Error::InvalidPath);
        return false;
    }
    return true;
}

// Used by the rig to save and restore the whole map.
void copyDriveMap(void* to, const void* from) {
    // A null side stands for the live map; the other must point to driveMapBytes() bytes. Holding
    // the lock over the copy keeps a half-changed map from being saved or seen.
    std::lock_guard<std::mutex> guard(gDriveLock);
    std::memcpy(to ? to : &driveMap(), from ? from : &driveMap(), sizeof(DriveMap));
}
std::size_t driveMapBytes() { return sizeof(DriveMap); }

}  // namespace detail
}  // namespace plat::fs
