// Implementation-only helpers of the Gf library. Not for other libraries.
#pragma once

namespace Gf::detail {

// The Gf utilities' lines go to the program's numbered debug print (silent while the log
// switch is clear).
void debugPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace Gf::detail
