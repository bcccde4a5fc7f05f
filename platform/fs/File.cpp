/*
 * Wraps POSIX file descriptors in handle-based calls that report failure through the return value
 * and keep the reason in a per-thread error. Calls that take a path turn it into a host path with
 * detail::toHost before any system call; calls that take a handle turn away a negative one first.
 * Several of them then ask the test rig whether to fail on purpose. A handle is the raw descriptor
 * from open() and belongs to the caller until close().
 */
#include <plat/fs/File.h>

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "FsLocal.h"

namespace plat::fs {
namespace {

// One slot per thread, so a failure on one thread never hides the reason of another. Nothing here
// sets it back to None on success, so it is worth reading only after a call has reported failure.
thread_local Error tError = Error::None;

// One system call moves at most this much; larger requests loop.
constexpr std::int64_t kMaxTransfer = std::int64_t(1) << 30;

}  // namespace

namespace detail {

void setError(Error error) { tError = error; }

// Takes the errno value as an argument so that a caller can save it before further system calls
// overwrite it. Codes without a case fall to Other, such as EXDEV from a rename across file
// systems.
void setErrorFromErrno(int err) {
    switch (err) {
    case ENOENT:
    case ENOTDIR:
        tError = Error::NotFound;
        break;
    case EEXIST:
    case ENOTEMPTY:
        tError = Error::Exists;
        break;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
        tError = Error::Denied;
        break;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:  // past the file-size limit: the file can grow no further, as on a full volume
        tError = Error::NoSpace;
        break;
    case ENAMETOOLONG:
        tError = Error::InvalidPath;
        break;
    case EBADF:
        tError = Error::BadHandle;
        break;
    default:
        tError = Error::Other;
        break;
    }
}

}  // namespace detail

using detail::setError;
using detail::setErrorFromErrno;
using testing::Operation;

Error lastError() { return tError; }

const char* errorName(Error error) {
    switch (error) {
    case Error::None: return "none";
    case Error::NotFound: return "not found";
    case Error::Exists: return "already exists";
    case Error::Denied: return "access denied";
    case Error::NoSpace: return "no space";
    case Error::InvalidPath: return "invalid path";
    case Error::BadHandle: return "bad handle";
    case Error::NotAFolder: return "not a folder";
    case Error::Other: return "i/o error";
    }
    // Reached by a value that none of the cases names, such as a number cast to Error.
    return "unknown";
}

// Returns a descriptor for a regular file, or kInvalidHandle with the reason recorded. New files
// get mode 0644, reduced by the process umask.
Handle open(const char* path, std::uint32_t flags) {
    char host[kMaxPath];
    if (!detail::toHost(path, host)) return kInvalidHandle;
    if (detail::injectedFailure(Operation::Open, host)) {
        setError(Error::Other);
        return kInvalidHandle;
    }
    const bool reading = (flags & kOpenRead) != 0;
    const bool writing = (flags & kOpenWrite) != 0;
    // Non-blocking: a FIFO or a device in a file's place must not hold the caller in open();
    // it is refused below, and a regular file reads and writes as ever.
    int oflags = O_CLOEXEC | O_NONBLOCK;
    // Flags with neither read nor write open the file read-only.
    oflags |= writing ? (reading ? O_RDWR : O_WRONLY) : O_RDONLY;
    if (flags & kOpenCreate) oflags |= O_CREAT;
    // Truncation needs write access: POSIX leaves O_TRUNC with O_RDONLY undefined, so the flag is
    // dropped for a read-only open.
    if ((flags & kOpenTruncate) && writing) oflags |= O_TRUNC;
    int fd;
    do {
        fd = ::open(host, oflags, 0644);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        setErrorFromErrno(errno);
        return kInvalidHandle;
    }
    struct stat st;
    // The type is taken from the open descriptor, not from the path, so it is that of the very
    // file opened. A folder can be opened read-only by the system call and is turned away here.
    // Clearing O_NONBLOCK keeps the other status flags, as they are read back first.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        ::close(fd);
        setError(Error::Denied);
        return kInvalidHandle;
    }
    return fd;
}

bool close(Handle handle) {
    if (handle < 0) {
        setError(Error::BadHandle);
        return false;
    }
    // Linux closes the descriptor even when close reports EINTR; never retry.
    if (::close(handle) != 0 && errno != EINTR) {
        setErrorFromErrno(errno);
        return false;
    }
    return true;
}

// A transfer needs an open handle and, for any bytes at all, a buffer.
static bool transferArgumentsValid(Handle handle, const void* buffer, std::int64_t length) {
    if (handle < 0) {
        setError(Error::BadHandle);
        return false;
    }
    if (length < 0 || (!buffer && length > 0)) {
        setError(Error::Other);
        return false;
    }
    return true;
}

// Loops until length bytes have arrived, so a count below length means the end of the file, an
// error after some bytes, or the rig's read limit. A request of 2.5 GiB takes at least three
// system calls: 1 GiB, 1 GiB and 0.5 GiB.
std::int64_t read(Handle handle, void* buffer, std::int64_t length) {
    if (!transferArgumentsValid(handle, buffer, length)) return -1;
    if (detail::injectedFailure(Operation::Read, nullptr)) {
        setError(Error::Other);
        return -1;
    }
    if (std::int64_t limit = detail::readLimit(); limit > 0) length = std::min(length, limit);
    auto* bytes = static_cast<unsigned char*>(buffer);
    std::int64_t done = 0;
    while (done < length) {
        ssize_t n = ::read(handle, bytes + done, std::size_t(std::min(length - done, kMaxTransfer)));
        if (n < 0) {
            if (errno == EINTR) continue;
            setErrorFromErrno(errno);
            // Bytes already delivered are reported before the error: if 4096 bytes arrived and the
            // next call fails, the answer is 4096 and the reason is already in lastError().
            return done > 0 ? done : -1;
        }
        // End of file. Without this break the loop would spin, as done would no longer grow.
        if (n == 0) break;
        done += n;
    }
    return done;
}

std::int64_t write(Handle handle, const void* buffer, std::int64_t length) {
    if (!transferArgumentsValid(handle, buffer, length)) return -1;
    if (detail::injectedFailure(Operation::Write, nullptr)) {
        setError(Error::NoSpace);
        return -1;
    }
    bool limited = false;
    // The rig's limit imitates a volume that fills up midway: with a limit of 10, a write of 25
    // bytes stores 10, returns 10 and leaves NoSpace as the error.
    if (std::int64_t limit = detail::writeLimit(); limit > 0 && limit < length) {
        length = limit;
        limited = true;
    }
    auto* bytes = static_cast<const unsigned char*>(buffer);
    std::int64_t done = 0;
    while (done < length) {
        ssize_t n = ::write(handle, bytes + done, std::size_t(std::min(length - done, kMaxTransfer)));
        if (n < 0) {
            if (errno == EINTR) continue;
            setErrorFromErrno(errno);
            // A short count tells the caller that the write stopped early, so compare the result
            // with length and not just with -1.
            return done > 0 ? done : -1;
        }
        done += n;
    }
    if (limited) setError(Error::NoSpace);
    return done;
}

// Returns the new position from the start of the file. Whence values other than Begin and Current
// count from the end. A position past the end is accepted by lseek and does not grow the file
// until something is written there.
std::int64_t seek(Handle handle, std::int64_t offset, Whence whence) {
    if (handle < 0) {
        setError(Error::BadHandle);
        return -1;
    }
    if (detail::injectedFailure(Operation::Seek, nullptr)) {
        setError(Error::Other);
        return -1;
    }
    int how = whence == Whence::Begin ? SEEK_SET : whence == Whence::Current ? SEEK_CUR : SEEK_END;
    off_t position = ::lseek(handle, off_t(offset), how);
    if (position < 0) {
        setErrorFromErrno(errno);
        return -1;
    }
    return std::int64_t(position);
}

std::int64_t size(Handle handle) {
    struct stat st;
    if (handle < 0 || fstat(handle, &st) != 0) {
        setError(Error::BadHandle);
        return -1;
    }
    return std::int64_t(st.st_size);
}

// Waits until the file's data has reached the device. A new or renamed name also needs flushFolder
// on the folder that holds it.
bool flush(Handle handle) {
    if (handle < 0) {
        setError(Error::BadHandle);
        return false;
    }
    if (::fsync(handle) != 0) {
        setErrorFromErrno(errno);
        return false;
    }
    return true;
}

// rename puts the new file under the target name in one step, so others opening that name find
// either the old file or the new one. Both paths must lie on the same file system. The rig matches
// its path rule against the target, not the source.
bool replaceFile(const char* from, const char* to) {
    char hostFrom[kMaxPath];
    char hostTo[kMaxPath];
    if (!detail::toHost(from, hostFrom) || !detail::toHost(to, hostTo)) return false;
    if (detail::injectedFailure(Operation::Rename, hostTo)) {
        setError(Error::Other);
        return false;
    }
    if (::rename(hostFrom, hostTo) != 0) {
        setErrorFromErrno(errno);
        return false;
    }
    return true;
}

// unlink takes away the name; a handle still open on the file keeps working until it is closed.
// Folders are refused by the system call.
bool remove(const char* path) {
    char host[kMaxPath];
    if (!detail::toHost(path, host)) return false;
    if (detail::injectedFailure(Operation::Remove, host)) {
        setError(Error::Other);
        return false;
    }
    if (::unlink(host) != 0) {
        setErrorFromErrno(errno);
        return false;
    }
    return true;
}

namespace {

// Follows symbolic links, so the answers below describe the target of a link, and a dangling link
// counts as not found.
bool statPath(const char* path, struct stat* st) {
    char host[kMaxPath];
    if (!detail::toHost(path, host)) return false;
    if (::stat(host, st) != 0) {
        setErrorFromErrno(errno);
        return false;
    }
    return true;
}

}  // namespace

// False covers two cases: the path could not be examined, which records an error, or it names
// something else, which leaves the earlier error in place.
bool isFile(const char* path) {
    struct stat st;
    return statPath(path, &st) && S_ISREG(st.st_mode);
}

bool isFolder(const char* path) {
    struct stat st;
    return statPath(path, &st) && S_ISDIR(st.st_mode);
}

std::int64_t fileSize(const char* path) {
    struct stat st;
    if (!statPath(path, &st)) return -1;
    if (!S_ISREG(st.st_mode)) {
        setError(Error::Denied);
        return -1;
    }
    return std::int64_t(st.st_size);
}

// Whole seconds since 1970; the fraction is dropped, so two writes within one second can look the
// same. Works for folders too.
std::int64_t lastWriteTime(const char* path) {
    struct stat st;
    if (!statPath(path, &st)) return -1;
    return std::int64_t(st.st_mtim.tv_sec);
}

}  // namespace plat::fs
