/*
 * Climbs from an absolute start folder through its parents, listing each one, and stops at the
 * first that contains the wanted folder; the listing callback hands its hit back through a bool.
 */
#include <app/common/GameMain/startup/DataFolderSearch.h>

#include <plat/fs/Folder.h>
#include <util/lib_gf/TextUtil.h>

#include <cstring>
#include <string>

namespace vireo {
namespace {

bool holdsDataFolder(const plat::fs::FolderEntry& entry, void* context) {
    if (entry.isFolder && std::strcmp(entry.name, kDataFolderName) == 0) {
        *static_cast<bool*>(context) = true;
        return false;
    }
    return true;
}

}  // namespace

bool findDataFolder(const char* startFolder, char* out, std::size_t capacity) {
    if (!startFolder || startFolder[0] != '/') return false;
    std::string folder(startFolder);
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    for (;;) {
        bool found = false;
        if (plat::fs::listFolder(folder.c_str(), &holdsDataFolder, &found) < 0) return false;
        if (found) {
            // The extra one is the terminating null: "/a/b" needs a capacity of 5.
            if (folder.size() + 1 > capacity) return false;
            copyString(out, folder.c_str(), std::int32_t(capacity));
            return true;
        }
        if (folder == "/") return false;
        // Going up by cutting the last element keeps the path free of ".." segments.
        const std::size_t slash = folder.rfind('/');
        // "/a/b" becomes "/a". A slash at index 0 means the parent is the root, where the plain
        // cut would leave an empty path.
        folder = slash == 0 ? "/" : folder.substr(0, slash);
    }
}

}  // namespace vireo
