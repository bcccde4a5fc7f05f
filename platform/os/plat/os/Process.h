// Process-level services: debugger output, fatal stop, termination requests,
// reserved memory.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace plat::os {

// Debugger output: to stderr, or to the capture sink while one is installed.
void debugOutput(const char* text);

// Stops the program at once: writes "fatal: <message>" to stderr and aborts.
[[noreturn]] void fatal(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Stops the program over bad input (a missing or damaged data file), which is no fault of
// the program: writes "error: <message>" to stderr and exits with status 1 at once, without
// destructors (other threads may still be running).
[[noreturn]] void dataError(const char* format, ...) __attribute__((format(printf, 1, 2)));

// SIGINT, SIGTERM and SIGHUP set a flag (and call the hook, from a helper thread) instead of
// killing.
using TerminationHook = void (*)();
void installTerminationHandler(TerminationHook hook);
bool terminationRequested();

// One block of address space, reserved and committed together; null on failure.
void* reserveAndCommit(std::size_t bytes);
void releaseReserved(void* base, std::size_t bytes);

// Physical memory not in use now, in bytes (0 when the system cannot say).
std::uint64_t availablePhysicalMemory();

// The login name of the account the program runs under, at most 63 bytes of it kept, into
// out (size bytes, always terminated when size > 0); the bytes written. The empty name when
// the system has none for the account.
std::size_t userName(char* out, std::size_t size);

// Ends the process at once without running destructors or atexit handlers.
[[noreturn]] void exitImmediately(int code);

namespace testing {

// Captures debugOutput text while alive. Thread-safe.
class DebugOutputCapture {
public:
    DebugOutputCapture();
    ~DebugOutputCapture();
    DebugOutputCapture(const DebugOutputCapture&) = delete;
    DebugOutputCapture& operator=(const DebugOutputCapture&) = delete;
    // Everything captured so far, joined.
    std::string Text() const;
    void Clear();
};

}  // namespace testing
}  // namespace plat::os
