#include <plat/net/Socket.h>
#include <plat/os/Process.h>
#include <plat/os/Sync.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DebugLogPorts.h>
#include <util/lib_sys/DebugOptions.h>
#include <util/lib_sys/LockedHeap.h>
#include <util/lib_sys/ScreenMessages.h>
#include <util/lib_sys/ThreadUtil.h>

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace vireo {

std::uint32_t DebugOptionFlags[kDebugOptionWordCount] = {};
std::int32_t DebugOptionValues[kDebugOptionValueCount] = {};
std::int32_t DebugSettings[kDebugSettingCount] = {};
std::int32_t DebugScoreRankValue = 0;
std::int32_t DebugBattleDayValue = 0;

namespace {
// Set by the debug tools' thread, read by any; a plain lock, usable before start-up.
std::mutex debugPageLock;
char debugOpenPage[32] = {};
}  // namespace

void setDebugOpenPage(const char* name) {
    std::lock_guard<std::mutex> guard(debugPageLock);
    std::snprintf(debugOpenPage, sizeof debugOpenPage, "%s", name != nullptr ? name : "");
}

bool isDebugPageOpen(const char* name) {
    if (name == nullptr) return false;
    std::lock_guard<std::mutex> guard(debugPageLock);
    return std::strncmp(debugOpenPage, name, sizeof debugOpenPage) == 0;
}

namespace {

using ThreadUtil::MutexEx;

// Code page 932 bytes; the comments say whom each role names.
const char* const kRoleNames[kReportRoleCount] = {
    // 0: nobody in particular
    "\x96\xbc\x96\xb3\x82\xb5\x82\xb3\x82\xf1",
    // 1: framework programmer (engine layer)
    "\x83t\x83\x8c\x81[\x83\x80\x83\x8f\x81[\x83N\x83v\x83\x8d\x83O\x83\x89\x83}("
    "\x83G\x83\x93\x83W\x83\x93\x91w)",
    // 2: rendering programmer (engine layer)
    "\x95`\x89\xe6\x83v\x83\x8d\x83O\x83\x89\x83}(\x83G\x83\x93\x83W\x83\x93\x91w)",
    // 3: cutscene programmer (engine layer)
    "\x83J\x83"
    "b\x83g\x83v\x83\x8d\x83O\x83\x89\x83}(\x83G\x83\x93\x83W\x83\x93\x91w)",
    // 4: layout programmer (engine layer)
    "\x83\x8c\x83"
    "C\x83"
    "A\x83"
    "E\x83g\x83v\x83\x8d\x83O\x83\x89\x83}(\x83G\x83\x93\x83W\x83\x93\x91w)",
    // 5: physics programmer (engine layer)
    "\x95\xa8\x97\x9d\x83v\x83\x8d\x83O\x83\x89\x83}(\x83G\x83\x93\x83W\x83\x93\x91w)",
    // 6: effects programmer (engine layer)
    "\x83G\x83t\x83"
    "F\x83N\x83g\x83v\x83\x8d\x83O\x83\x89\x83}(\x83G\x83\x93\x83W\x83\x93\x91w)",
    // 7: sound programmer (engine layer)
    "\x83T\x83"
    "E\x83\x93\x83h\x83v\x83\x8d\x83O\x83\x89\x83}(\x83G\x83\x93\x83W\x83\x93\x91w)",
    // 8: system programmer (application layer)
    "\x83V\x83X\x83"
    "e\x83\x80\x83v\x83\x8d\x83O\x83\x89\x83}(\x83"
    "A\x83v\x83\x8a\x91w)",
    // 9: scene programmer (application layer)
    "\x83V\x81[\x83\x93\x83v\x83\x8d\x83O\x83\x89\x83}(\x83"
    "A\x83v\x83\x8a\x91w)",
    // 10: menu programmer (application layer)
    "\x83\x81\x83j\x83\x85\x81[\x83v\x83\x8d\x83O\x83\x89\x83}(\x83"
    "A\x83v\x83\x8a\x91w)",
    // 11: effects programmer (application layer)
    "\x83G\x83t\x83"
    "F\x83N\x83g\x83v\x83\x8d\x83O\x83\x89\x83}(\x83"
    "A\x83v\x83\x8a\x91w)",
    // 12: field programmer (application layer)
    "\x83t\x83"
    "B\x81[\x83\x8b\x83h\x83v\x83\x8d\x83O\x83\x89\x83}(\x83"
    "A\x83v\x83\x8a\x91w)",
    // 13: field AI programmer (application layer)
    "\x83t\x83"
    "B\x81[\x83\x8b\x83hAI\x83v\x83\x8d\x83O\x83\x89\x83}(\x83"
    "A\x83v\x83\x8a\x91w)",
    // 14: battle programmer (application layer)
    "\x83o\x83g\x83\x8b\x83v\x83\x8d\x83O\x83\x89\x83}(\x83"
    "A\x83v\x83\x8a\x91w)",
    // 15: cinema programmer (application layer)
    "\x83V\x83l\x83}\x83v\x83\x8d\x83O\x83\x89\x83}(\x83"
    "A\x83v\x83\x8a\x91w)",
    // 16: sound programmer (application layer)
    "\x83T\x83"
    "E\x83\x93\x83h\x83v\x83\x8d\x83O\x83\x89\x83}(\x83"
    "A\x83v\x83\x8a\x91w)",
    // 17: movie programmer
    "\x83\x80\x81[\x83r\x81[\x83v\x83\x8d\x83O\x83\x89\x83}",
    // 18: field planner
    "\x83t\x83"
    "B\x81[\x83\x8b\x83h\x83v\x83\x89\x83\x93\x83i",
    // 19: battle planner
    "\x83o\x83g\x83\x8b\x83v\x83\x89\x83\x93\x83i",
    // 20: event planner
    "\x83"
    "C\x83x\x83\x93\x83g\x83v\x83\x89\x83\x93\x83i",
    // 21: some planner
    "\x83v\x83\x89\x83\x93\x83i\x82\xcc\x92N\x82\xa9",
    // 22: some programmer
    "\x83v\x83\x8d\x83O\x83\x89\x83}\x82\xcc\x92N\x82\xa9",
    // 23: a planner or a programmer
    "\x83v\x83\x89\x83\x93\x83i\x82\xa9\x83v\x83\x8d\x83O\x83\x89\x83}",
    // 24: a planner or a character designer
    "\x83v\x83\x89\x83\x93\x83i\x82\xa9\x83L\x83\x83\x83\x89\x83"
    "f\x83U\x83"
    "C\x83i",
    // 25: a planner or a designer
    "\x83v\x83\x89\x83\x93\x83i\x82\xa9\x83"
    "f\x83U\x83"
    "C\x83i",
    // 26: some designer
    "\x83"
    "f\x83U\x83"
    "C\x83i\x82\xcc\x92N\x82\xa9",
    // 27: background designer
    "BG\x83"
    "f\x83U\x83"
    "C\x83i",
    // 28: background location lead
    "BG\x83\x8d\x83P\x83\x8a\x81[",
    // 29: motion designer
    "\x83\x82\x81[\x83V\x83\x87\x83\x93\x83"
    "f\x83U\x83"
    "C\x83i",
    // 30: character model designer
    "\x83L\x83\x83\x83\x89\x83\x82\x83"
    "f\x83\x8b\x83"
    "f\x83U\x83"
    "C\x83i",
    // 31: character texture designer
    "\x83L\x83\x83\x83\x89\x83"
    "e\x83N\x83X\x83`\x83\x83\x83"
    "f\x83U\x83"
    "C\x83i",
    // 32: character designer
    "\x83L\x83\x83\x83\x89\x83"
    "f\x83U\x83"
    "C\x83i",
    // 33: effects designer
    "\x83G\x83t\x83"
    "F\x83N\x83g\x83"
    "f\x83U\x83"
    "C\x83i",
    // 34: menu designer
    "\x83\x81\x83j\x83\x85\x81[\x83"
    "f\x83U\x83"
    "C\x83i",
    // 35: sound editor
    "\x83T\x83"
    "E\x83\x93\x83h\x83G\x83"
    "f\x83"
    "B\x83^",
    // 36: someone from sound
    "\x83T\x83"
    "E\x83\x93\x83h\x8cn\x82\xcc\x92N\x82\xa9",
    // 37: sound planner
    "\x83T\x83"
    "E\x83\x93\x83h\x83v\x83\x89\x83\x93\x83i",
    // 38: whoever is looking at this now
    "\x8d\xa1\x82\xb1\x82\xea\x8c\xa9\x82\xc4\x82\xe9\x90l",
};

const std::uint32_t kReportColors[2] = {kReportColorRed, kReportColorYellow};

MutexEx gPrintLock;
MutexEx gWarningLock;
LockedHeap* gPrintHeap = nullptr;
LockedHeap* gWarningHeap = nullptr;
alignas(16) unsigned char gPrintHeapBuffer[kPrintHeapSize];
alignas(16) unsigned char gWarningHeapBuffer[kWarningHeapSize];
std::atomic<bool> gInitialised{false};

std::atomic<std::uint32_t> gPrintSequence{0};
std::atomic<std::uint32_t> gAppFrameCounter{0};

// Warning ring: gWarningRead is the slot before the oldest line. Guarded by gWarningLock.
char* gWarningRing[kWarningRingSize] = {};
std::uint16_t gWarningRead = 0;
std::uint16_t gWarningWrite = 0;
std::uint16_t gWarningCount = 0;
std::atomic<WarningFileWriter> gWarningWriter{nullptr};

// The log socket is made on first use and kept; the lock keeps two first prints from
// making two sockets.
plat::os::CriticalSection& socketLock() {
    static plat::os::CriticalSection lock;
    return lock;
}
std::atomic<plat::net::Socket> gLogSocket{plat::net::kInvalidSocket};
// The two destinations; only tests move them, so that runs on one machine do not meet.
std::atomic<std::uint16_t> gLogPortA{kDebugLogPortA};
std::atomic<std::uint16_t> gLogPortB{kDebugLogPortB};

void* takeBuffer() {
    if (!gInitialised.load(std::memory_order_acquire)) return nullptr;
    MutexEx::lock(&gPrintLock);
    void* buffer = gPrintHeap->allocate(kDebugTextBufferSize, false, 16);
    MutexEx::unlock(&gPrintLock);
    return buffer;
}

// A report that found no buffer has nothing to give back.
void returnBuffer(void* buffer) {
    if (!buffer) return;
    MutexEx::lock(&gPrintLock);
    gPrintHeap->free(buffer);
    MutexEx::unlock(&gPrintLock);
}

// Appends to a text of kDebugTextBufferSize bytes; the result is always terminated.
struct TextBuilder {
    char* buffer;
    std::size_t used = 0;

    void append(const char* text) {
        while (*text && used + 1 < kDebugTextBufferSize) buffer[used++] = *text++;
        buffer[used] = 0;
    }
    void appendFormatted(const char* format, va_list args) {
        std::size_t room = kDebugTextBufferSize - used;
        int n = std::vsnprintf(buffer + used, room, format, args);
        if (n > 0) used += std::size_t(n) < room ? std::size_t(n) : room - 1;
    }
};

const char* baseName(const char* path) {
    if (!path) return "";
    const char* base = path;
    for (const char* p = path; *p; ++p) {
        if (*p == '/' || *p == '\\') base = p + 1;
    }
    return base;
}

plat::net::Socket logSocket() {
    plat::net::Socket s = gLogSocket.load(std::memory_order_acquire);
    if (s != plat::net::kInvalidSocket) return s;
    plat::os::ScopedCriticalSection guard(socketLock());
    s = gLogSocket.load(std::memory_order_acquire);
    if (s != plat::net::kInvalidSocket) return s;
    s = plat::net::createUdpSocket();
    if (s == plat::net::kInvalidSocket) return s;
    // Only the viewer on this machine listens: bind to loopback, never to every address.
    if (!plat::net::bindSocket(s, plat::net::loopback(0))) {
        plat::net::closeSocket(s);
        return plat::net::kInvalidSocket;
    }
    gLogSocket.store(s, std::memory_order_release);
    return s;
}

}  // namespace

void initDebugLog() {
    if (gInitialised.load(std::memory_order_acquire)) return;
    MutexEx::prepare(&gPrintLock);
    MutexEx::create(&gPrintLock);
    gPrintHeap = LockedHeap::create(gPrintHeapBuffer, kPrintHeapSize, -1, false);
    MutexEx::prepare(&gWarningLock);
    MutexEx::create(&gWarningLock);
    gWarningHeap = LockedHeap::create(gWarningHeapBuffer, kWarningHeapSize, -1, false);
    gInitialised.store(true, std::memory_order_release);
}

const char* getReportRoleName(std::uint32_t code) {
    std::uint32_t role = code & 0x7fff;
    return kRoleNames[role < kReportRoleCount ? role : 0];
}

std::uint32_t getReportColor(std::uint32_t code) {
    return kReportColors[(code >> 15) & 1];
}

void reportDebugError(const void* quiet, const char* file, int line, std::uint32_t code, const char* format,
                      ...) {
    char* buffer = static_cast<char*>(takeBuffer());
    if (buffer) {
        TextBuilder text{buffer};
        text.append("(");
        text.append(getReportRoleName(code));
        text.append(")");
        // The print leaves the role out unless the verbose level asks for it; the list and
        // "warning.txt" keep it.
        const std::size_t place = text.used;
        text.append("[");
        text.append(baseName(file));
        char number[16];
        std::snprintf(number, sizeof number, "/%d]", line);
        text.append(number);
        va_list args;
        va_start(args, format);
        text.appendFormatted(format ? format : "", args);
        va_end(args);
        addScreenMessage(buffer, getReportColor(code), kReportDisplayMs, quiet,
                         debugLogVerbose() ? nullptr : buffer + place);
    }
    returnBuffer(buffer);
}

void reportDataProblem(const char* format, ...) {
    char line[kDebugTextBufferSize];
    va_list args;
    va_start(args, format);
    // A missing format writes an empty line (an empty literal format trips -Wformat-zero-length).
    const int n = format ? std::vsnprintf(line, sizeof line - 1, format, args) : 0;
    va_end(args);
    if (n < 0) return;
    const std::size_t length = std::min(std::size_t(n), sizeof line - 2);
    line[length] = '\n';
    line[length + 1] = 0;
    plat::os::debugOutput(line);
}

void showDebugMessage(const char* text) {
    addScreenMessage(text, kReportColorRed, kReportDisplayMs, nullptr);
}

int debugPrintf(const char* format, ...) {
    // A development run sends every print to the log ports; the debugger output (standard
    // error) has it only with the log switch.
    const bool toDebugger = (debugOptionWord(kDebugLogWord) & kDebugLogSwitch) != 0;
    if (!toDebugger && !isDevelopmentRun()) return 0;
    std::uint32_t sequence = gPrintSequence.fetch_add(1);
    char* buffer = static_cast<char*>(takeBuffer());
    if (!buffer) return 0;
    TextBuilder text{buffer};
    char prefix[32];
    std::snprintf(prefix, sizeof prefix, "%X:%X> ", sequence,
                  gAppFrameCounter.load(std::memory_order_relaxed));
    text.append(prefix);
    va_list args;
    va_start(args, format);
    text.appendFormatted(format ? format : "", args);
    va_end(args);
    if (toDebugger)
        sendDebugLog(buffer);
    else
        sendToLogPorts(buffer);
    returnBuffer(buffer);
    return 0;
}

DebugAddress::DebugAddress(const void* object, const char* before, const char* after) {
    text_[0] = 0;
    if (debugLogVerbose())
        std::snprintf(text_, sizeof text_, "%.3s0x%016llx%.3s", before ? before : "",
                      static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(object)),
                      after ? after : "");
}

void sendDebugLog(const char* text) {
    if (!text) return;
    plat::os::debugOutput(text);
    sendToLogPorts(text);
}

void sendToLogPorts(const char* text) {
    if (!text) return;
    plat::net::Socket s = logSocket();
    if (s == plat::net::kInvalidSocket) return;
    std::size_t size = std::strlen(text);
    // Send errors are ignored: nobody may be listening.
    plat::net::sendTo(s, text, size, plat::net::loopback(gLogPortA.load(std::memory_order_relaxed)));
    plat::net::sendTo(s, text, size, plat::net::loopback(gLogPortB.load(std::memory_order_relaxed)));
}

void queueWarningLine(const char* text) {
    if (!text || !gInitialised.load(std::memory_order_acquire)) return;
    std::size_t length = std::strlen(text);
    MutexEx::lock(&gWarningLock);
    std::uint16_t next = std::uint16_t((gWarningWrite + 1) % kWarningRingSize);
    if (next != gWarningRead) {
        char* line = static_cast<char*>(gWarningHeap->allocate(std::int32_t(length + 3), false, 16));
        if (line) {
            std::snprintf(line, length + 3, "%s\n", text);
            gWarningRing[next] = line;
            gWarningWrite = next;
            ++gWarningCount;
        }
    }
    MutexEx::unlock(&gWarningLock);
}

void flushWarningFile() {
    if (!gInitialised.load(std::memory_order_acquire)) return;
    int dropped = 0;
    for (;;) {
        MutexEx::lock(&gWarningLock);
        if (gWarningCount == 0) {
            MutexEx::unlock(&gWarningLock);
            break;
        }
        gWarningRead = std::uint16_t((gWarningRead + 1) % kWarningRingSize);
        char* line = gWarningRing[gWarningRead];
        gWarningRing[gWarningRead] = nullptr;
        --gWarningCount;
        MutexEx::unlock(&gWarningLock);

        // The write runs outside the lock, on the flushing thread.
        WarningFileWriter writer = gWarningWriter.load();
        if (!writer || !writer(kWarningFileName, line, std::uint32_t(std::strlen(line)))) ++dropped;

        MutexEx::lock(&gWarningLock);
        gWarningHeap->free(line);
        MutexEx::unlock(&gWarningLock);
    }
    if (dropped) {
        char message[96];
        std::snprintf(message, sizeof message, "[DebugLog] %d lines not written to %s\n", dropped,
                      kWarningFileName);
        plat::os::debugOutput(message);
    }
}

void setWarningFileWriter(WarningFileWriter writer) {
    gWarningWriter.store(writer);
}

std::uint32_t appFrameCounter() {
    return gAppFrameCounter.load(std::memory_order_relaxed);
}
void advanceAppFrameCounter() {
    gAppFrameCounter.fetch_add(1, std::memory_order_relaxed);
}
void setAppFrameCounter(std::uint32_t value) {
    gAppFrameCounter.store(value, std::memory_order_relaxed);
}

namespace testing {

std::uint32_t printSequence() {
    return gPrintSequence.load();
}
void* takePrintBuffer() {
    return takeBuffer();
}
void returnPrintBuffer(void* buffer) {
    returnBuffer(buffer);
}
std::uint32_t queuedWarningLines() {
    if (!gInitialised.load()) return 0;
    MutexEx::lock(&gWarningLock);
    std::uint32_t count = gWarningCount;
    MutexEx::unlock(&gWarningLock);
    return count;
}

void resetDebugLog() {
    gPrintSequence.store(0);
    gAppFrameCounter.store(0);
    gWarningWriter.store(nullptr);
    if (gInitialised.load()) {
        MutexEx::lock(&gWarningLock);
        while (gWarningCount != 0) {
            gWarningRead = std::uint16_t((gWarningRead + 1) % kWarningRingSize);
            gWarningHeap->free(gWarningRing[gWarningRead]);
            gWarningRing[gWarningRead] = nullptr;
            --gWarningCount;
        }
        MutexEx::unlock(&gWarningLock);
    }
    plat::os::ScopedCriticalSection guard(socketLock());
    const plat::net::Socket s = gLogSocket.exchange(plat::net::kInvalidSocket);
    if (s != plat::net::kInvalidSocket) plat::net::closeSocket(s);
}

bool logSocketAddress(std::uint32_t* ip, std::uint16_t* port) {
    plat::net::Address address;
    if (!plat::net::localAddress(gLogSocket.load(), &address)) return false;
    *ip = address.ip;
    *port = address.port;
    return true;
}

void setLogPorts(std::uint16_t portA, std::uint16_t portB) {
    gLogPortA.store(portA);
    gLogPortB.store(portB);
}

void logPorts(std::uint16_t* portA, std::uint16_t* portB) {
    *portA = gLogPortA.load();
    *portB = gLogPortB.load();
}

}  // namespace testing
}  // namespace vireo
