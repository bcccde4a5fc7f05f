// The engine's millisecond clock: the performance counter scaled to milliseconds. It follows
// the manual test clock of plat::os. Callable from any thread.
#pragma once
#include <cstdint>

namespace Varn::Kiva::Engine::Common {

// Counter x 1000 / frequency; the frequency is read once, on the first call.
std::uint64_t GetTimeMilliseconds();

}  // namespace Varn::Kiva::Engine::Common
