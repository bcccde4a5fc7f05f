// The bounded formatter the physics library shares with the layout engine: printf-style into
// a 256-byte buffer, cut to fit and always terminated.
#pragma once
#include <cstddef>

namespace Varn::Kiva::Engine::Kinet::Base::Misc {

constexpr std::size_t kFormatStringSize = 256;

void FormatString(char (&buffer)[kFormatStringSize], const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace Varn::Kiva::Engine::Kinet::Base::Misc
