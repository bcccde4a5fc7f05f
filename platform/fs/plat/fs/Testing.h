// Test rig of the fs module: temporary folders, user-folder and drive-map overrides,
// and injected failures (failing calls, short reads and writes, a fixed free space).
#pragma once
#include <cstdint>

namespace plat::fs::testing {

// A fresh folder under $TMPDIR (or /tmp), removed with everything in it on destruction.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const char* Path() const { return path_; }

private:
    char path_[512];
};

// While alive, userFolder reports these folders (null keeps the real one). Not nestable.
class UserFolderOverride {
public:
    UserFolderOverride(const char* documents, const char* applicationData);
    ~UserFolderOverride();
    UserFolderOverride(const UserFolderOverride&) = delete;
    UserFolderOverride& operator=(const UserFolderOverride&) = delete;
};

// Saves the drive map, clears it, and puts the saved map back on destruction.
class ScopedDriveMap {
public:
    ScopedDriveMap();
    ~ScopedDriveMap();
    ScopedDriveMap(const ScopedDriveMap&) = delete;
    ScopedDriveMap& operator=(const ScopedDriveMap&) = delete;

private:
    void* saved_;
};

enum class Operation { Open, Read, Write, Seek, Remove, CreateFolder, ListFolder, FreeSpace, Rename, FlushFolder, kCount };

// While alive, chosen calls fail as the device would (the call returns its failure value
// and lastError() reports Error::Other, or Error::NoSpace for writes). Not nestable.
class FailureInjection {
public:
    FailureInjection();
    ~FailureInjection();
    FailureInjection(const FailureInjection&) = delete;
    FailureInjection& operator=(const FailureInjection&) = delete;

    // The next `count` calls of op fail (-1: every call), after `skip` calls that succeed.
    // For path operations, only calls whose host path contains pathPart count (null: all).
    void Fail(Operation op, int count = 1, int skip = 0, const char* pathPart = nullptr);
    // Each read (write) transfers at most this many bytes; 0 lifts the limit.
    void LimitRead(std::int64_t bytes);
    void LimitWrite(std::int64_t bytes);
    // freeSpace reports this value; -1 goes back to the real volume.
    void SetFreeSpace(std::int64_t bytes);
    // Calls of op seen while alive (failed ones included).
    int Calls(Operation op) const;
};

}  // namespace plat::fs::testing
