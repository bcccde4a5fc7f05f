/*
 * Formats messages of the effects engine and passes them to the engine log, an in-memory history,
 * an optional log file and the current warning callback. The public print calls format into a
 * local buffer and hand it to Output_, which adds the prefix and spreads the line. A lower level
 * is more urgent: a line passes while its level is at most the limit on top of the limit stack.
 * Plain debug lines skip the history and the file. Assertions ignore both the enabled flag and the
 * limit, and end the program.
 */
#include <Kiva/Engine/Memory/EngineLog.h>
#include <Kiva/Engine/Vfx/Common/EffectFile.h>
#include <Kiva/Engine/Vfx/Common/Io/Printer.h>
#include <Kiva/Engine/Vfx/Common/Memory.h>
#include <Kiva/Engine/Vfx/Common/ResultCode.h>

#include <plat/os/Process.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

namespace Varn::Kiva::Engine::Vfx::Common::Io {

namespace {

constexpr std::uint32_t kDefaultLineSize = 128;
constexpr std::uint32_t kDefaultLineCount = 512;
constexpr std::uint32_t kLimitDefault = 100;
// Kinds and code of Output_.
constexpr std::int32_t kKindPlain = 0, kKindWarning = 1, kKindAssert = 2;
constexpr std::uint32_t kCodePlain = 1;
// Kind numbers of the engine's log sink.
constexpr int kSinkPlain = 2, kSinkWarning = 3;
// A warning or assertion line is cut to this many characters before its line feed.
constexpr std::size_t kWarningCut = 1022;

// Ring r takes kRingLines[r] x (lineCount / 16) lines starting at kRingFirst[r] x that.
constexpr std::uint32_t kRingLines[Printer::kRingCount] = {1, 2, 3, 4, 6};
constexpr std::uint32_t kRingFirst[Printer::kRingCount] = {0, 1, 3, 6, 10};

alignas(Printer) unsigned char gPrinterStorage[sizeof(Printer)];
Printer* gPrinter = nullptr;

// Levels 0 to 3 have a ring each; those from 4 up, such as the 100 of PrintWarning, share the
// last.
std::uint32_t RingOf(std::uint32_t level) { return level < Printer::kRingCount ? level : Printer::kRingCount - 1; }

void Format(char* buffer, const char* format, va_list args) {
    if (!format) {
        buffer[0] = '\0';
        return;
    }
    std::vsnprintf(buffer, Printer::kFormatBufferSize, format, args);
}

}  // namespace

Printer* Printer::GetInstance() {
    // Built once and never destroyed: effects threads may print during process exit.
    static Printer* const instance = new (gPrinterStorage) Printer(kDefaultLineSize, kDefaultLineCount);
    gPrinter = instance;
    return instance;
}

// Frees the history and lets go of the log file without closing it. The printer itself stays
// usable: later lines still reach the engine log, while Record_ finds no capacity and keeps
// nothing.
void Printer::Terminate() {
    Printer* printer = GetInstance();
    printer->ReleaseStorage();
    printer->logFile_ = nullptr;
}

Printer::Printer(std::uint32_t lineSize, std::uint32_t lineCount) {
    limits_[0] = kLimitDefault;
    SetLimit(lineSize, lineCount);
}

Printer::~Printer() { ReleaseStorage(); }

void Printer::ReleaseStorage() {
    if (lineBuffer_) Memory::Free(lineBuffer_);
    if (slotArray_) Memory::Free(slotArray_);
    lineBuffer_ = nullptr;
    slotArray_ = nullptr;
    lineSize_ = 0;
    for (Ring& ring : rings_) ring = Ring{};
}

bool Printer::SetLimit(std::uint32_t lineSize, std::uint32_t lineCount) {
    // Below 16 lines a share would be 0 and the rings empty. A count that is no multiple of 16
    // leaves a rest unused: 100 gives shares of 6 and uses 96 lines.
    if (lineSize == 0 || lineCount == 0 || lineCount < 16) return false;
    const std::uint32_t b = lineCount / 16;
    const std::size_t lineBytes = std::size_t(lineSize) * lineCount;
    char* lines = static_cast<char*>(Memory::Malloc(lineBytes, Memory::kCategoryCommon, 16,
                                                    "Varn::Kiva::Engine::Vfx::Common::Io::Printer::SetLimit",
                                                    __FILE__, __LINE__));
    auto* slots = static_cast<std::uint32_t*>(
        Memory::Malloc(std::size_t(lineCount) * 2 * sizeof(std::uint32_t), Memory::kCategoryCommon, 16,
                       "Varn::Kiva::Engine::Vfx::Common::Io::Printer::SetLimit", __FILE__, __LINE__));
    if (!lines || !slots) {
        if (lines) Memory::Free(lines);
        if (slots) Memory::Free(slots);
        return false;
    }
    // The old history goes only once both new blocks exist, so a failed call changes nothing.
    ReleaseStorage();
    std::memset(lines, 0, lineBytes);
    std::memset(slots, 0, std::size_t(lineCount) * 2 * sizeof(std::uint32_t));
    lineBuffer_ = lines;
    slotArray_ = slots;
    lineSize_ = lineSize;
    for (std::uint32_t r = 0; r < kRingCount; ++r) {
        rings_[r].lines = lines + std::size_t(kRingFirst[r]) * b * lineSize;
        // Two words for each line: its level and its stored length.
        rings_[r].slots = slots + std::size_t(kRingFirst[r]) * b * 2;
        rings_[r].start = 0;
        rings_[r].count = 0;
        rings_[r].capacity = static_cast<std::int32_t>(kRingLines[r] * b);
    }
    return true;
}

void Printer::Print(std::uint32_t level, const char* format, ...) {
    if (!enabled_ || limits_[limitDepth_] < level) return;
    char buffer[kFormatBufferSize];
    va_list args;
    va_start(args, format);
    Format(buffer, format, args);
    va_end(args);
    Output_(kKindWarning, nullptr, kCodePlain, level, buffer, false);
}

void Printer::PrintWarning(const char* format, ...) {
    if (!enabled_ || limits_[limitDepth_] < kLimitDefault) return;
    char buffer[kFormatBufferSize];
    va_list args;
    va_start(args, format);
    Format(buffer, format, args);
    va_end(args);
    Output_(kKindWarning, nullptr, kCodePlain, kLimitDefault, buffer, false);
}

void Printer::PrintDebug(const char* format, ...) {
    if (!enabled_) return;
    char buffer[kFormatBufferSize];
    va_list args;
    va_start(args, format);
    Format(buffer, format, args);
    va_end(args);
    Output_(kKindPlain, nullptr, kCodePlain, 0, buffer, true);
}

void Printer::PrintResult(const void* object, std::uint32_t code, const char* format, ...) {
    if (!enabled_) return;
    const std::uint32_t level = GetResultLevel(code);
    if (limits_[limitDepth_] < level) return;
    char buffer[kFormatBufferSize];
    va_list args;
    va_start(args, format);
    Format(buffer, format, args);
    va_end(args);
    Output_(kKindWarning, object, code, level, buffer, false);
}

void Printer::PrintAssert(const char* format, ...) {
    char buffer[kFormatBufferSize];
    va_list args;
    va_start(args, format);
    Format(buffer, format, args);
    va_end(args);
    Output_(kKindAssert, nullptr, kCodePlain, 0, buffer, false);
    plat::os::fatal("%s", buffer);  // Output_ stops first; this keeps the promise of [[noreturn]]
}

void Printer::Output_(std::int32_t kind, const void* object, std::uint32_t code, std::uint32_t level,
                      const char* message, bool newline) {
    if (kind == kKindWarning && limits_[limitDepth_] < level) return;
    char line[kFormatBufferSize];
    char indent[2 * kMaxIndent + 1];
    std::memset(indent, ' ', 2u * indent_);
    indent[2u * indent_] = '\0';
    switch (kind) {
    case kKindPlain: std::snprintf(line, sizeof line, "%s[vfx] %s", indent, message); break;
    case kKindWarning: std::snprintf(line, sizeof line, "%s[vfx.w%u] %s", indent, level, message); break;
    case kKindAssert: std::snprintf(line, sizeof line, "%s[vfx.assert] %s", indent, message); break;
    default: plat::os::fatal("[vfx] unknown output kind %d", kind);
    }
    if (kind == kKindPlain) {
        if (newline) {
            std::size_t n = std::strlen(line);
            if (n == 0 || line[n - 1] != '\n') {
                // A line that fills the buffer gives up its last character for the line feed.
                if (n > sizeof line - 2) n = sizeof line - 2;
                line[n] = '\n';
                line[n + 1] = '\0';
            }
        }
        EngineLog(line, kSinkPlain);
    } else {
        std::size_t n = std::strlen(line);
        if (n > kWarningCut) n = kWarningCut;
        line[n] = '\n';
        line[n + 1] = '\0';
        EngineLog(line, kSinkWarning);
        Record_(level, line);
        // An assertion counts as level 0, so a log file takes it at every threshold. The write
        // comes before the stop below, which does not return.
        const std::uint32_t threshold = kind == kKindAssert ? 0 : level;
        if (logFile_ && logFileThreshold_ >= threshold)
            logFile_->Write(line, static_cast<std::uint32_t>(n + 1));
        if (kind == kKindAssert) {
            PrintAll(kLimitDefault);
            plat::os::fatal("%s", message);
        }
    }
    if (WarningCallback callback = callbacks_[callbackDepth_]) {
        // The next line overwrites this member, so the callback must take what it needs before it
        // returns.
        warning_ = WarningRecord{code, object, line, level, 0};
        callback(&warning_);
    }
}

void Printer::Record_(std::uint32_t level, const char* line) {
    Ring& ring = rings_[RingOf(level)];
    if (ring.capacity <= 0 || !ring.lines) return;
    // In a full ring this is the oldest line: capacity 32, start 5 and count 32 give 37 % 32 = 5.
    // That line is overwritten and start moves on to 6.
    std::int32_t position = (ring.start + ring.count) % ring.capacity;
    if (ring.count == ring.capacity) {
        ring.start = (ring.start + 1) % ring.capacity;
    } else {
        ++ring.count;
    }
    char* slot = ring.lines + std::size_t(position) * lineSize_;
    std::size_t n = std::strlen(line);
    // Leaves room for the terminator: 127 characters at the default line size. A line cut here
    // loses its line feed, which WriteRaw_ puts back when the history is printed.
    if (n > lineSize_ - 1) n = lineSize_ - 1;
    std::memcpy(slot, line, n);
    slot[n] = '\0';
    ring.slots[position * 2] = level;
    ring.slots[position * 2 + 1] = static_cast<std::uint32_t>(n);
}

void Printer::WriteRaw_(const char* text) {
    char line[kFormatBufferSize];
    std::size_t n = std::strlen(text);
    if (n > kWarningCut) n = kWarningCut;
    std::memcpy(line, text, n);
    if (n == 0 || line[n - 1] != '\n') line[n++] = '\n';
    line[n] = '\0';
    EngineLog(line, kSinkPlain);
}

// Writes through WriteRaw_ and not Output_, so that printing the history neither adds to the ring
// being read nor calls the callback.
void Printer::PrintAll(std::uint32_t level) {
    char banner[kFormatBufferSize];
    std::snprintf(banner, sizeof banner, "[vfx] print all level(0 - %u) start. --------------------------------\n",
                  level);
    WriteRaw_(banner);
    const std::uint32_t r = RingOf(level);
    // A ring number maps to itself in RingOf, so r can stand in for a level here.
    for (std::int32_t n = 0; n < rings_[r].count; ++n) WriteRaw_(GetHistoryLine(r, n));
    WriteRaw_("[vfx] print all end. -------------------------------------------------\n");
}

void Printer::IncreaseIndent() {
    if (indent_ < kMaxIndent) ++indent_;
}

void Printer::DecreaseIndent() {
    if (indent_ > 0) --indent_;
}

void Printer::SetLevelLimit(std::uint32_t level) {
    // The cap of 100 also makes the value fit its byte. With a limit of 2, Print at level 3 is
    // dropped, and so is PrintWarning, which needs 100.
    limits_[limitDepth_] = static_cast<std::uint8_t>(level < kLimitDefault ? level : kLimitDefault);
}

bool Printer::PushLevelLimit() {
    if (limitDepth_ + 1 >= static_cast<std::int32_t>(kLevelLimitDepth)) return false;
    // The new entry starts fully open, whatever the one below allows.
    limits_[++limitDepth_] = kLimitDefault;
    return true;
}

void Printer::SetWarningCallback(WarningCallback callback) { callbacks_[callbackDepth_] = callback; }

// The new entry has no callback until SetWarningCallback fills it, and the one below is not called
// meanwhile. Going past the last entry ends the program, where PushLevelLimit returns false.
void Printer::PushWarningCallback() {
    if (callbackDepth_ + 1u >= kCallbackDepth) PrintAssert("PushWarningCallback limit over.");
    callbacks_[++callbackDepth_] = nullptr;
}

void Printer::PopWarningCallback() {
    if (callbackDepth_ == 0) PrintAssert("PopWarningCallback limit under.");
    callbacks_[callbackDepth_--] = nullptr;
}

// The file is borrowed and must stay alive until it is replaced here or dropped by Terminate; null
// turns file output off. Lines with a level up to the threshold are written.
void Printer::SetLogFile(EffectFile* file, std::uint32_t threshold) {
    logFile_ = file;
    logFileThreshold_ = static_cast<std::uint8_t>(threshold > 255 ? 255 : threshold);
}

std::int32_t Printer::GetHistoryCount(std::uint32_t level) const { return rings_[RingOf(level)].count; }

std::int32_t Printer::GetHistoryCapacity(std::uint32_t level) const { return rings_[RingOf(level)].capacity; }

// Counts n from the oldest line and gives null outside the history. The pointer leads into the
// ring, so later prints may overwrite the text, and SetLimit or Terminate frees it.
const char* Printer::GetHistoryLine(std::uint32_t level, std::int32_t n) const {
    const Ring& ring = rings_[RingOf(level)];
    if (n < 0 || n >= ring.count || !ring.lines) return nullptr;
    const std::int32_t position = (ring.start + n) % ring.capacity;
    return ring.lines + std::size_t(position) * lineSize_;
}

// Level 0 passes every limit, so only a disabled printer holds the message back; the history is
// printed either way. The message goes in as an argument of "%s", so percent signs in it are not
// expanded.
void StopProgram(const char* message, bool print) {
    Printer* printer = Printer::GetInstance();
    if (message && print) printer->Print(0, "%s", message);
    printer->PrintAll(100);
    plat::os::fatal("%s", message ? message : "[vfx] stop");
}

}  // namespace Varn::Kiva::Engine::Vfx::Common::Io
