/*
 * Gives processes of one user shared memory and a lock, both found by name through files in the
 * user's runtime folder. NamedSharedBlock maps its file, while NamedMutex uses its file only to
 * carry an flock. Each Open first drops what the object held, and closing leaves the file in place
 * for others.
 */
#include <errno.h>
#include <fcntl.h>
#include <plat/os/Instance.h>
#include <plat/os/Process.h>
#include <plat/os/Shared.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace plat::os {
namespace {

void Log(const char* what, const std::string& path, int error) {
    char text[512];
    std::snprintf(text, sizeof text, "[os] cannot %s %s: %s\n", what, path.c_str(), std::strerror(error));
    debugOutput(text);
}

// The file of a named object, or "" (with a log line) when the name or folder is unusable.
std::string PathOf(const char* name, const char* suffix) {
    if (!name || !name[0] || std::strchr(name, '/')) {
        debugOutput("[os] shared object name empty or holding '/'\n");
        return std::string();
    }
    const std::string folder = userRuntimeFolder();
    if (folder.empty()) return std::string();
    return folder + "/" + name + suffix;
}

}  // namespace

bool NamedSharedBlock::Open(const char* name, std::size_t size) {
    Close();
    const std::string path = PathOf(name, ".shm");
    if (path.empty() || size == 0) return false;
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        Log("open the shared block", path, errno);
        return false;
    }
    struct stat st;
    // The file only grows: a 4096-byte file opened with size 1024 stays 4096, because cutting it
    // would pull pages from under a process that has them mapped. Added bytes read as zero.
    if (fstat(fd, &st) != 0 || (std::size_t(st.st_size) < size && ftruncate(fd, off_t(size)) != 0)) {
        Log("size the shared block", path, errno);
        close(fd);
        return false;
    }
    void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    // Kept before close, which may overwrite errno.
    const int error = errno;
    close(fd);  // the mapping keeps the file
    if (p == MAP_FAILED) {
        Log("map the shared block", path, error);
        return false;
    }
    data_ = p;
    size_ = size;
    return true;
}

void NamedSharedBlock::Close() {
    if (data_) munmap(data_, size_);
    data_ = nullptr;
    size_ = 0;
}

bool NamedMutex::Open(const char* name) {
    Close();
    const std::string path = PathOf(name, ".mutex");
    if (path.empty()) return false;
    fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ < 0) Log("open the mutex file", path, errno);
    return fd_ >= 0;
}

bool NamedMutex::Lock() {
    if (fd_ < 0) return false;
    // flock belongs to the open file, so a second thread using the same fd_ would be granted it
    // too; local_ keeps this object's threads apart.
    local_.lock();
    while (flock(fd_, LOCK_EX) != 0) {
        if (errno != EINTR) {
            local_.unlock();
            return false;
        }
    }
    return true;
}

void NamedMutex::Unlock() {
    if (fd_ < 0) return;
    // The file lock goes first. If local_ were released before it, another thread could enter and
    // then lose its file lock to this LOCK_UN.
    flock(fd_, LOCK_UN);
    local_.unlock();
}

void NamedMutex::Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
}

}  // namespace plat::os
