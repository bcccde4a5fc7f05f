// The program's error report and numbered debug print. reportDebugError puts
// "(role)[file/line]message" into the on-screen message list (and, unless quiet, prints it,
// without the role unless the verbose level is on);
// debugPrintf numbers each line "%X:%X> " (sequence, application frame) and hands it to
// sendDebugLog, which writes the debugger output and sends one UDP datagram each to
// 127.0.0.1 ports 57777 and 57778. Nothing here stops the program or reports a failure:
// texts that find no buffer are dropped. Any thread may call; initDebugLog must run first.
#pragma once
#include <cstdint>

namespace vireo {

constexpr std::uint16_t kDebugLogPortA = 57777;
constexpr std::uint16_t kDebugLogPortB = 57778;
constexpr std::uint32_t kDebugTextBufferSize = 1024;  // a report or a print, NUL included
constexpr std::uint32_t kPrintHeapSize = 9216;
constexpr std::uint32_t kWarningHeapSize = 4096;
constexpr std::uint32_t kWarningRingSize = 32;  // at most 31 lines wait
constexpr std::uint32_t kReportDisplayMs = 6000;
constexpr std::uint32_t kReportRoleCount = 39;
constexpr std::uint32_t kReportColorRed = 0xff6666ff;     // red in the lowest byte, alpha highest
constexpr std::uint32_t kReportColorYellow = 0xff00ffff;  // reports with bit 15 of the code
constexpr const char* kWarningFileName = "warning.txt";

// Creates the print and warning locks and heaps, once (later calls do nothing).
void initDebugLog();

// quiet null: the report is also printed as "<text>\n" and may be queued for "warning.txt";
// non-null: message list only. code: bits 0-14 the responsible role, bit 15 the yellow colour.
void reportDebugError(const void* quiet, const char* file, int line, std::uint32_t code, const char* format,
                      ...) __attribute__((format(printf, 5, 6)));
// Silent (and no sequence number is used) while the log switch is clear, except in a
// development run, where it still goes to the UDP ports. Always 0.
int debugPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// An object's address for a debug line: before + "0x" and 16 hex digits + after (each of the
// two cut to 3 characters) at the verbose level (debugLogVerbose), "" otherwise, so that the
// plain level prints no heap address. Used as debugPrintf("made%s\n", DebugAddress(this).c_str());
// the text lives as long as the object.
class DebugAddress {
public:
    explicit DebugAddress(const void* object, const char* before = " ", const char* after = "");
    const char* c_str() const { return text_; }

private:
    char text_[32];
};
// Writes text to the debugger output and the two UDP ports; a socket that cannot be made
// now is tried again on the next call.
void sendDebugLog(const char* text);
// The two UDP ports alone. debugPrintf sends there without the debugger output in a
// development run whose log switch is clear.
void sendToLogPorts(const char* text);
// A report without role: the message list in light red for 6,000 ms, not quiet.
void showDebugMessage(const char* text);
// One line the player sees on standard error whatever the debug switches, for data the game
// refuses and goes on without: "[Component] what is wrong: what the player will miss". The
// newline is added. Never stops the program; any thread, also before initDebugLog.
void reportDataProblem(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The role text of the low 15 bits of code, as code page 932 bytes. Codes beyond the table
// (no caller passes one) give role 0.
const char* getReportRoleName(std::uint32_t code);
std::uint32_t getReportColor(std::uint32_t code);

// Queues a copy of text plus "\n" for "warning.txt"; dropped when the ring or heap is full.
void queueWarningLine(const char* text);
// Writes every queued line through the warning-file writer, off the reporting thread.
void flushWarningFile();
// Appends bytes to the end of "warning.txt"; false when the write failed. The file
// controller installs it once it exists; until then flushWarningFile drops the lines and
// says so in the debugger output.
using WarningFileWriter = bool (*)(const char* fileName, const void* bytes, std::uint32_t size);
void setWarningFileWriter(WarningFileWriter writer);

// The application's frame counter, advanced once per frame by the application's frame step.
std::uint32_t appFrameCounter();
void advanceAppFrameCounter();
void setAppFrameCounter(std::uint32_t value);

namespace testing {
// The next print's sequence number.
std::uint32_t printSequence();
// Takes a buffer from the print heap as a report would (null when none is left), so a
// test can exhaust the heap; give each back with returnPrintBuffer.
void* takePrintBuffer();
void returnPrintBuffer(void* buffer);
std::uint32_t queuedWarningLines();
// The log socket's local address (host order); false while there is no socket.
bool logSocketAddress(std::uint32_t* ip, std::uint16_t* port);
// As right after initDebugLog: sequence number and frame counter 0, no queued warning lines,
// no warning-file writer, and no log socket (the next print makes one).
void resetDebugLog();
}  // namespace testing

}  // namespace vireo
