// The cinema controller's flag byte. Bit 1 is set while a cutscene is being skipped; nothing
// sets it in this build, so isSkipping answers false unless a test sets the byte.
#pragma once
#include <atomic>
#include <cstdint>

namespace vireo::cinema {

class CinemaController {
public:
    static constexpr std::uint8_t kFlagSkip = 0x02;

    // The process-wide controller's flag byte; any thread.
    static std::uint8_t getFlags();
    static bool isSkipping() { return (getFlags() & kFlagSkip) != 0; }
};

namespace testing {
void setFlags(std::uint8_t flags);
}  // namespace testing

}  // namespace vireo::cinema
