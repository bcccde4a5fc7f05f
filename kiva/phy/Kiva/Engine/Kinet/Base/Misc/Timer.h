// The library's microsecond clock (the performance counter; follows the manual clock in tests).
#pragma once
#include <cstdint>

namespace Varn::Kiva::Engine::Kinet::Base::Misc {

std::uint64_t GetMicroseconds();

}  // namespace Varn::Kiva::Engine::Kinet::Base::Misc
