/*
 * Keeps one log behind a file-level pointer: Get builds it on the first call, Find only reads the
 * pointer, and Destroy runs the destructor, frees the block and nulls the pointer so that a later
 * Get builds a fresh log.
 */
#include <Kiva/Engine/Vfx/Kax/Debug/PerformanceLog.h>

#include <Kiva/Engine/Vfx/Common/Io/Printer.h>
#include <Kiva/Engine/Vfx/Common/Memory.h>

#include <cstring>
#include <new>

namespace Varn::Kiva::Engine::Vfx::Kax::Debug {

namespace {
PerformanceLog* gLog = nullptr;
}

void PerformanceLog::Reset() {
    static const char* const kTitles[kPages] = {"Performance", "Scene", "DrawInfo"};
    for (std::int32_t p = 0; p < kPages; ++p) {
        pages[p].title = kTitles[p];
        // A zero first byte is enough to make the line an empty string; the rest is left as it
        // was.
        for (auto& line : pages[p].lines) line[0] = 0;
        pages[p].lineCount = 0;
    }
    std::memset(counters, 0, sizeof counters);
    std::memset(switches, 0, sizeof switches);
}

PerformanceLog* PerformanceLog::Get() {
    if (gLog) return gLog;
    void* block = Common::Memory::Malloc(sizeof(PerformanceLog), Common::Memory::kCategoryBridge, 16,
                                 "Varn::Kiva::Engine::Vfx::Kax::Debug::PerformanceLog::Get", __FILE__, __LINE__);
    // The pointer stays null here, so the next Get tries again.
    if (!block) {
        Common::Io::Printer::GetInstance()->Print(2, "[PerformanceLog] no memory; the log stays absent");
        return nullptr;
    }
    gLog = new (block) PerformanceLog();
    return gLog;
}

PerformanceLog* PerformanceLog::Find() { return gLog; }

void PerformanceLog::Destroy() {
    if (!gLog) return;
    gLog->~PerformanceLog();
    Common::Memory::Free(gLog);
    gLog = nullptr;
}

}  // namespace Varn::Kiva::Engine::Vfx::Kax::Debug
