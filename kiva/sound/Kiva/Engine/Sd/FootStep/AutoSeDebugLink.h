// The foot-sound debug link: the analysers append their frames as records to one named shared
// block that an outside tuning tool reads. The program only writes there.
#pragma once
#include <plat/os/Shared.h>

#include <cstddef>
#include <cstdint>

namespace Varn::Kiva::Engine::Sd::FootStep {

inline constexpr const char* kDebugMappingName = "KivaSd::AutoSeDebug::FileMapping";
inline constexpr const char* kDebugMutexName = "KivaSd::AutoSeDebug::KivaMutex";

enum AutoSeRecordKind : std::uint32_t {
    kRecordCreated = 0,
    kRecordReleased = 1,
    kRecordConfig = 2,
    kRecordControl = 3,
    kRecordHeader = 4,
    kRecordFeet = 5,
    kRecordArms = 6,
    kRecordWings = 7,
};

class AutoSeDebugLink {
public:
    static constexpr std::size_t kBlockSize = 65540;
    static constexpr std::uint32_t kRecordSpace = 65536;
    static constexpr std::uint32_t kHeadSize = 16;
    static constexpr std::uint32_t kMaxPayload = kRecordSpace - kHeadSize;

    AutoSeDebugLink() = default;
    ~AutoSeDebugLink() { Close(); }
    AutoSeDebugLink(const AutoSeDebugLink&) = delete;
    AutoSeDebugLink& operator=(const AutoSeDebugLink&) = delete;

    // Opens (or reopens) the mutex and the block and zeroes the block. Without a block every
    // post writes nothing; without the mutex posts run unguarded.
    void Open(const char* mappingName = kDebugMappingName, const char* mutexName = kDebugMutexName);
    void Close();
    void PostEvent(std::uint32_t kind, std::uint32_t object, std::uint32_t time);
    // False (with a log line for an oversized payload) when nothing was written.
    bool PostData(std::uint32_t kind, std::uint32_t object, std::uint32_t time, const void* payload,
                  std::uint32_t length);
    // The mapped block, or null.
    std::uint8_t* View() const { return static_cast<std::uint8_t*>(block_.Data()); }

    // The program's link, opened before main.
    static AutoSeDebugLink& Global();

private:
    plat::os::NamedSharedBlock block_;
    plat::os::NamedMutex mutex_;
};

}  // namespace Varn::Kiva::Engine::Sd::FootStep
