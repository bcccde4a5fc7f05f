// Installing game data to local storage: two data sets, each a folder of the data folder (the
// first "sys", the archives every start reads; the second "zone", the zone packages), copied
// file by file into the same folders under the install folder. Sub-code 0 measures (free
// space of the install folder, the sets' sizes, what is already there), 1 copies the first
// set, 2 both, 3 removes the copies. The loader thread runs the commands; any thread reads the
// status, which moves while a copy runs. A copied file counts once its whole size is there;
// the copy writes under a temporary name and renames it, so a cut-off copy is never counted.
#pragma once
#include <cstdint>
#include <mutex>
#include <string>

namespace vireo::loader {

struct InstallStatus {
    std::int64_t freeBytes = 0;
    std::int64_t firstSize = 0;
    std::int64_t secondSize = 0;
    std::int64_t firstDone = 0;
    std::int64_t secondDone = 0;
    std::uint32_t firstInstalled = 0;
    std::uint32_t secondInstalled = 0;
    std::int32_t statusCode = 0;  // 1: installing is possible
};

class InstallService {
public:
    static constexpr std::int32_t kSetCount = 2;
    static constexpr const char* kSetFolders[kSetCount] = {"sys", "zone"};
    static constexpr std::int64_t kCopyChunk = 1 << 20;

    // Both host folders, without a trailing separator; empty ones leave installing impossible.
    void setFolders(const char* dataFolder, const char* installFolder);
    // Loader thread: 0 measure, 1 first set, 2 both sets, 3 remove; other codes do nothing.
    void run(std::uint32_t subCode);
    InstallStatus status() const;

    // A file name of a listing that may be copied: no separator, not "." or "..", no leading
    // dot (the copy's temporary names), printable ASCII.
    static bool isPlainName(const char* name);

private:
    void measure();
    bool copySet(std::int32_t set);
    void removeSet(std::int32_t set);
    void addDone(std::int32_t set, std::int64_t bytes);

    mutable std::mutex lock_;
    InstallStatus status_;
    std::string data_, install_;
};

}  // namespace vireo::loader
