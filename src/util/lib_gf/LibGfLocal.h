// Implementation-only helpers of the Gf library. Not for other libraries.
#pragma once

namespace Gf::detail {

// The Gf utilities' debug print and report line. Until the program's debug log exists this
// writes to the platform's debugger output; one place to redirect later.
void debugPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace Gf::detail
