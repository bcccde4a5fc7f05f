#include <plat/os/Process.h>

#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include <plat/text/Cp932.h>

#include "MallocAllocator.h"

namespace plat::os {
namespace {

std::mutex& captureLock() {
    static std::mutex* m = new (std::malloc(sizeof(std::mutex))) std::mutex;
    return *m;
}
using MString = std::basic_string<char, std::char_traits<char>, detail::MallocAllocator<char>>;
MString* gCapture = nullptr;  // guarded by captureLock

std::atomic<bool> gTerminate{false};
std::atomic<TerminationHook> gHook{nullptr};
int gWakePipe[2] = {-1, -1};

void onSignal(int) {
    gTerminate.store(true);
    if (gWakePipe[1] >= 0) {
        char c = 1;
        [[maybe_unused]] ssize_t n = write(gWakePipe[1], &c, 1);
    }
}

// The terminal and files it is redirected to read UTF-8: the text is converted on its way
// out, in pieces through a stack buffer (no heap: any thread may print, at any time).
void writeTerminalText(const char* text) {
    std::size_t length = std::strlen(text);
    char buffer[512];
    while (length > 0) {
        std::size_t used = 0;
        const std::size_t written = plat::text::logTextToUtf8(text, length, buffer, sizeof buffer, &used);
        if (used == 0) break;
        std::fwrite(buffer, 1, written, stderr);
        text += used;
        length -= used;
    }
}

}  // namespace

void debugOutput(const char* text) {
    if (!text) return;
    {
        std::lock_guard<std::mutex> g(captureLock());
        if (gCapture) {
            gCapture->append(text);
            return;
        }
    }
    writeTerminalText(text);
}

namespace {

void writeStopMessage(const char* prefix, const char* format, va_list ap) {
    char buffer[1024];
    // A missing message still stops the program with its prefix, not inside vsnprintf.
    buffer[0] = 0;
    if (format) std::vsnprintf(buffer, sizeof buffer, format, ap);
    std::fputs(prefix, stderr);
    std::fputs(": ", stderr);
    writeTerminalText(buffer);
    std::fputs("\n", stderr);
    std::fflush(stderr);
}

}  // namespace

void fatal(const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    writeStopMessage("fatal", format, ap);
    va_end(ap);
    std::abort();
}

void dataError(const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    writeStopMessage("error", format, ap);
    va_end(ap);
    exitImmediately(1);
}

void installTerminationHandler(TerminationHook hook) {
    gHook.store(hook);
    static std::once_flag once;
    std::call_once(once, [] {
        if (pipe(gWakePipe) != 0) gWakePipe[0] = gWakePipe[1] = -1;
        struct sigaction sa = {};
        sa.sa_handler = onSignal;
        sigemptyset(&sa.sa_mask);
        sigaction(SIGINT, &sa, nullptr);
        sigaction(SIGTERM, &sa, nullptr);
        // A closed terminal or a lost login session: the same orderly end.
        sigaction(SIGHUP, &sa, nullptr);
        // The hook runs on an ordinary thread, never inside the signal handler.
        if (gWakePipe[0] >= 0) {
            std::thread([] {
                char c;
                for (;;) {
                    const ssize_t n = read(gWakePipe[0], &c, 1);
                    // The signal itself may land on this thread and cut the read short: the
                    // byte it wrote is still waiting, so read again rather than stop listening.
                    if (n < 0 && errno == EINTR) continue;
                    if (n != 1) break;
                    if (TerminationHook h = gHook.load()) h();
                }
            }).detach();
        }
    });
}

bool terminationRequested() { return gTerminate.load(); }

void* reserveAndCommit(std::size_t bytes) {
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    return p == MAP_FAILED ? nullptr : p;
}

void releaseReserved(void* base, std::size_t bytes) {
    if (base) munmap(base, bytes);
}

namespace {
std::string gInputPending;   // bytes read past the last line end
bool gInputDropping = false;  // inside an over-long line: drop up to its end
bool gInputEnded = false;

// Takes the first whole line out of the pending bytes.
bool takePendingLine(std::string* line) {
    for (;;) {
        const std::size_t end = gInputPending.find('\n');
        if (end == std::string::npos) {
            if (gInputPending.size() > kInputLineLimit) {
                if (!gInputDropping) {
                    *line = gInputPending.substr(0, kInputLineLimit);
                    gInputDropping = true;
                    gInputPending.clear();
                    return true;
                }
                gInputPending.clear();
            }
            return false;
        }
        std::string taken = gInputPending.substr(0, end);
        gInputPending.erase(0, end + 1);
        if (gInputDropping) {
            gInputDropping = false;
            continue;
        }
        if (!taken.empty() && taken.back() == '\r') taken.pop_back();
        if (taken.size() > kInputLineLimit) taken.resize(kInputLineLimit);
        *line = std::move(taken);
        return true;
    }
}
}  // namespace

int readStandardInputLine(std::string* line, std::uint32_t timeoutMs) {
    if (!line) return -1;
    if (takePendingLine(line)) return 1;
    if (gInputEnded) return -1;
    pollfd p{};
    p.fd = 0;
    p.events = POLLIN;
    const int ready = poll(&p, 1, int(std::min<std::uint32_t>(timeoutMs, 1u << 30)));
    if (ready < 0 && errno == EINTR) return 0;
    if (ready == 0) return 0;
    char buffer[512];
    const ssize_t n = ready > 0 ? ::read(0, buffer, sizeof buffer) : -1;
    if (n < 0 && errno == EINTR) return 0;
    if (n <= 0) {
        gInputEnded = true;
        if (!gInputPending.empty() && !gInputDropping) {
            *line = gInputPending.substr(0, kInputLineLimit);
            gInputPending.clear();
            return 1;
        }
        return -1;
    }
    gInputPending.append(buffer, std::size_t(n));
    return takePendingLine(line) ? 1 : 0;
}

void writeStandardOutputLine(const char* text) {
    static std::mutex lock;
    std::lock_guard<std::mutex> g(lock);
    std::fputs(text ? text : "", stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void exitImmediately(int code) {
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(code);
}

namespace testing {

void resetStandardInput() {
    gInputPending.clear();
    gInputDropping = false;
    gInputEnded = false;
}

DebugOutputCapture::DebugOutputCapture() {
    std::lock_guard<std::mutex> g(captureLock());
    if (gCapture) gCapture->~MString(), std::free(gCapture);
    gCapture = new (std::malloc(sizeof(MString))) MString;
}

DebugOutputCapture::~DebugOutputCapture() {
    std::lock_guard<std::mutex> g(captureLock());
    if (gCapture) gCapture->~MString(), std::free(gCapture);
    gCapture = nullptr;
}

std::string DebugOutputCapture::Text() const {
    std::lock_guard<std::mutex> g(captureLock());
    return gCapture ? std::string(gCapture->c_str(), gCapture->size()) : std::string();
}

void DebugOutputCapture::Clear() {
    std::lock_guard<std::mutex> g(captureLock());
    if (gCapture) gCapture->clear();
}

}  // namespace testing
}  // namespace plat::os

namespace plat::os {

std::uint64_t availablePhysicalMemory() {
    const long pages = sysconf(_SC_AVPHYS_PAGES);
    const long size = sysconf(_SC_PAGESIZE);
    return pages > 0 && size > 0 ? std::uint64_t(pages) * std::uint64_t(size) : 0;
}

std::size_t userName(char* out, std::size_t size) {
    if (out == nullptr || size == 0) return 0;
    out[0] = 0;
    // The account's own entry first: LOGNAME and USER are only what the shell was told.
    const char* name = nullptr;
    char buffer[1024];
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr)
        name = found->pw_name;
    if (name == nullptr || *name == 0) name = std::getenv("LOGNAME");
    if (name == nullptr || *name == 0) name = std::getenv("USER");
    if (name == nullptr) return 0;
    constexpr std::size_t kKept = 63;
    const std::size_t n = std::min({std::strlen(name), kKept, size - 1});
    std::memcpy(out, name, n);
    out[n] = 0;
    return n;
}

}  // namespace plat::os
