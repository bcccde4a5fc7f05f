// Implementation-only helpers of the GENP reader.
#pragma once

namespace genp_detail {

// One report line of the reader, through the engine's log sink (a warning): the game's
// debug print once the framework has installed it, the debugger output before that.
void report(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Our own broken invariant: prints "[genp]assert: <expression>" and stops the program.
[[noreturn]] void assertFailed(const char* expression);

}  // namespace genp_detail

#define GP_ASSERT(cond)                                             \
    do {                                                            \
        if (!(cond)) ::genp_detail::assertFailed(#cond);            \
    } while (0)
