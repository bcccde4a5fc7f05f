// Implementation-only helpers of the GENP reader.
#pragma once

namespace genp_detail {

// One report line of the reader. Goes to the platform's debugger output until the engine
// log sink can take it; the one place to redirect.
void report(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Our own broken invariant: prints "[genp]assert: <expression>" and stops the program.
[[noreturn]] void assertFailed(const char* expression);

}  // namespace genp_detail

#define GP_ASSERT(cond)                                             \
    do {                                                            \
        if (!(cond)) ::genp_detail::assertFailed(#cond);            \
    } while (0)
