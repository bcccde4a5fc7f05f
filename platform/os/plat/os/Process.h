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

// One line of standard input without its line end ("\n" or "\r\n"), waiting at most
// timeoutMs: 1 a line, 0 none yet (a partial line is kept for the next call), -1 at the end
// of the input or on an error (the partial line, if any, comes first as a line). Lines longer
// than kInputLineLimit bytes are cut there, the rest up to the line end dropped. One reader
// thread at a time.
constexpr std::size_t kInputLineLimit = 1024;
int readStandardInputLine(std::string* line, std::uint32_t timeoutMs);
// Text and a line end to standard output, flushed (any thread; lines never interleave).
void writeStandardOutputLine(const char* text);

// Ends the process at once without running destructors or atexit handlers.
[[noreturn]] void exitImmediately(int code);

namespace testing {

// Forgets the standard input's pending bytes and its end, so a test can give fd 0 anew.
void resetStandardInput();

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
