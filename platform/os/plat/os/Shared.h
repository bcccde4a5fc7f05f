// Named shared memory blocks and named mutexes that another process of the same user can open
// by name. Both live as files in the user's runtime folder (see Instance.h): a block is a file
// of the asked size mapped shared, a mutex is an exclusive lock on a file there.
#pragma once
#include <cstddef>
#include <mutex>

namespace plat::os {

class NamedSharedBlock {
public:
    NamedSharedBlock() = default;
    ~NamedSharedBlock() { Close(); }
    NamedSharedBlock(const NamedSharedBlock&) = delete;
    NamedSharedBlock& operator=(const NamedSharedBlock&) = delete;

    // Opens the block of this name, making it (zero-filled) when missing and growing it to
    // size; false with a log line when there is no runtime folder or the file cannot be
    // mapped. Names may not contain '/'.
    bool Open(const char* name, std::size_t size);
    void* Data() const { return data_; }
    std::size_t Size() const { return size_; }
    void Close();

private:
    void* data_ = nullptr;
    std::size_t size_ = 0;
};

// Serialises the threads of this process and other processes holding the same name. Waits
// without a time-out.
class NamedMutex {
public:
    NamedMutex() = default;
    ~NamedMutex() { Close(); }
    NamedMutex(const NamedMutex&) = delete;
    NamedMutex& operator=(const NamedMutex&) = delete;

    // False with a log line when the lock file cannot be had.
    bool Open(const char* name);
    bool IsOpen() const { return fd_ >= 0; }
    // False when the mutex is not open (nothing is held then).
    bool Lock();
    void Unlock();
    void Close();

private:
    int fd_ = -1;
    // The file lock belongs to the open file, which all threads here share.
    std::mutex local_;
};

}  // namespace plat::os
