// Files: open, read, write, seek, size, close, delete, with 64-bit offsets.
// Paths are in the engine's form: '\' and '/' both separate, and a drive-letter path
// ("C:\x") goes through the drive map of Path.h. Failures return -1 / false and set
// lastError() for the calling thread. Every call is thread-safe; one handle is not
// meant to be used by two threads at once.
#pragma once
#include <cstdint>

namespace plat::fs {

using Handle = std::int32_t;
constexpr Handle kInvalidHandle = -1;

// Open flags. Without kCreate a missing file fails; kTruncate (with kOpenWrite) empties an
// existing file. Files are created with mode 0644 less the umask.
enum OpenFlags : std::uint32_t {
    kOpenRead = 1,
    kOpenWrite = 2,
    kOpenCreate = 4,
    kOpenTruncate = 8,
};

enum class Whence : int { Begin = 0, Current = 1, End = 2 };

enum class Error : int {
    None = 0,
    NotFound,     // file, folder or drive mapping missing
    Exists,       // the thing to create is already there
    Denied,       // permissions, or a folder where a file was expected
    NoSpace,
    InvalidPath,  // a refused data name, an unmapped drive, or a path too long
    BadHandle,
    NotAFolder,   // a file stands where a folder is needed
    Other,
};

// The error of the calling thread's last failed call (calls that succeed leave it).
Error lastError();
const char* errorName(Error error);

// A folder never opens as a file. Returns kInvalidHandle on failure.
Handle open(const char* path, std::uint32_t flags);
bool close(Handle handle);

// Reads up to length bytes; fewer only at the end of the file. Returns the count (0 at the
// end) or -1.
std::int64_t read(Handle handle, void* buffer, std::int64_t length);
// Writes all bytes unless the device fails; returns the bytes written (fewer than length
// when it failed part way), or -1 when nothing could be written.
std::int64_t write(Handle handle, const void* buffer, std::int64_t length);
// Returns the new position from the start, or -1 (a negative target position fails).
std::int64_t seek(Handle handle, std::int64_t offset, Whence whence);
// Size of the open file, or -1.
std::int64_t size(Handle handle);

// Makes the bytes written so far durable (they survive a crash of the system).
bool flush(Handle handle);
// Renames file `from` to `to`, replacing a file of that name in one step: a reader sees the
// old file or the new one, never a mix. Both must be on one volume (same folder is safe).
bool replaceFile(const char* from, const char* to);

// Deletes a file (not a folder).
bool remove(const char* path);
bool isFile(const char* path);
bool isFolder(const char* path);
// Size of a file by path, or -1.
std::int64_t fileSize(const char* path);
// Seconds since 1970-01-01 UTC of the last write of a file or folder, or -1.
std::int64_t lastWriteTime(const char* path);

}  // namespace plat::fs
