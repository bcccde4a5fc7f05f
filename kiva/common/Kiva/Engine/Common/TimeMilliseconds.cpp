#include <Kiva/Engine/Common/TimeMilliseconds.h>
#include <plat/os/Clock.h>

namespace Varn::Kiva::Engine::Common {

std::uint64_t GetTimeMilliseconds() {
    static const std::uint64_t frequency = plat::os::performanceFrequency();
    // Wide product: counter x 1000 leaves 64 bits after some months of a fine counter.
    __extension__ using Wide = unsigned __int128;
    return std::uint64_t(Wide(plat::os::performanceCounter()) * 1000u / (frequency ? frequency : 1));
}

}  // namespace Varn::Kiva::Engine::Common
