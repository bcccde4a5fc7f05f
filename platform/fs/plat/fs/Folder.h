// Folders: listing, creation, free space and the user's own folders.
// Paths as in File.h (engine form, drive letters through the drive map).
#pragma once
#include <cstddef>
#include <cstdint>

namespace plat::fs {

struct FolderEntry {
    const char* name;  // valid only during the visit
    bool isFolder;
    std::uint64_t size;          // 0 for folders
    std::int64_t lastWriteTime;  // seconds since 1970 UTC
};

// Called once per entry; return false to stop the listing.
using FolderVisitor = bool (*)(const FolderEntry& entry, void* context);

// Visits the entries of a folder ("." and ".." left out) in byte order of their names.
// Returns the number of entries visited, or -1 when the folder cannot be listed.
int listFolder(const char* path, FolderVisitor visitor, void* context);

enum class CreateResult { Created, AlreadyExisted, Failed };

// Creates one folder; its parent must exist. A file of that name is a failure.
CreateResult createFolder(const char* path);
// Creates the folder and every missing parent; true when the folder exists afterwards.
bool createFolders(const char* path);

// Makes the folder's entries durable: after replaceFile, a crash of the system can no longer
// bring back the old file or lose the new name. False when the folder cannot be opened or
// synced.
bool flushFolder(const char* path);

// Bytes available to this user on the volume holding path, or -1.
std::int64_t freeSpace(const char* path);

enum class UserFolder {
    Documents,        // XDG_DOCUMENTS_DIR, else ~/Documents
    ApplicationData,  // XDG_DATA_HOME, else ~/.local/share
};

// Writes the folder's host path (no trailing slash) into out; false when it cannot be
// determined or does not fit. The folder need not exist yet.
bool userFolder(UserFolder which, char* out, std::size_t capacity);

}  // namespace plat::fs
