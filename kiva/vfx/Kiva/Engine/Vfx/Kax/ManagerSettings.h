// What the host gives the effects manager at construction. A group whose mask bit is clear
// takes the defaults below; the manager's stored copy always has all three bits set.
#pragma once
#include <cstdint>

namespace Varn::Kiva::Engine::Vfx::Kax {

struct ManagerSettings {
    static constexpr std::uint32_t kThreadsGiven = 1;   // group 1
    static constexpr std::uint32_t kTemporalGiven = 2;  // group 2
    static constexpr std::uint32_t kResourceGiven = 4;  // group 3
    static constexpr std::uint32_t kAllGiven = 7;
    static constexpr std::uint32_t kMinTemporalSize = 0x20000;

    struct Threads {
        std::int32_t priority = 1;         // a Win32 thread priority, recorded
        std::uint32_t mask = 0xFFFFFFFFu;  // one effect thread per set bit (AND the processor mask)
        std::uint32_t stackSize = 0x8000;
    };
    struct Temporal {
        void* buffer = nullptr;  // a host buffer, or null for one the manager allocates
        std::uint32_t size = kMinTemporalSize;
    };
    struct Resource {
        std::uint8_t flags = 1;  // kept and passed on
        std::uint32_t memorySize = 0x40000;
    };

    std::uint32_t mask = 0;
    Threads threads;
    Temporal temporal;
    Resource resource;
};

}  // namespace Varn::Kiva::Engine::Vfx::Kax
