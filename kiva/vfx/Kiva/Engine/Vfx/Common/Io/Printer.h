// The effects log printer: one process-wide instance (GetInstance) that formats lines with
// an indent and a level tag and hands them to the engine's log sink (kind number 2 for plain
// lines, 3 for warnings and assertions). Levels: 0 error, 2 warning, 3 notice, 4 information;
// a line prints when the top of the level-limit stack (100 by default) is at least its level.
// Every kind-1 and kind-2 line is also kept in the history ring of its level (levels above 4
// share ring 4), which PrintAll replays. No lock: the indent and the two stacks are shared by
// every thread that prints.
//
// StopProgram is the engine's one way to stop on broken data or misuse: the cause at level 0,
// the history of PrintAll (100), then plat::os::fatal with the cause.
#pragma once
#include <Kiva/Engine/Vfx/Common/Object.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Vfx::Common::Io {

class EffectFile;

struct WarningRecord {
    std::uint32_t code = 0;
    const void* object = nullptr;
    const char* message = nullptr;
    std::uint32_t level = 100;
    std::uint32_t reserved = 0;
};

using WarningCallback = void (*)(WarningRecord* record);

class Printer : public Object {
public:
    static constexpr std::uint32_t kRingCount = 5;
    static constexpr std::uint32_t kLevelLimitDepth = 16;
    static constexpr std::uint32_t kCallbackDepth = 8;
    static constexpr std::uint32_t kMaxIndent = 15;
    static constexpr std::uint32_t kFormatBufferSize = 1024;

    // The singleton, built with (128, 512) on the first call.
    static Printer* GetInstance();
    // Frees the singleton's history storage and forgets its log file; it still prints.
    static void Terminate();

    // A private printer (tests); storage from Malloc, category 9.
    Printer(std::uint32_t lineSize, std::uint32_t lineCount);
    ~Printer() override;
    Printer(const Printer&) = delete;
    Printer& operator=(const Printer&) = delete;

    // False (storage kept) when a size is 0 or lineCount < 16.
    bool SetLimit(std::uint32_t lineSize, std::uint32_t lineCount);
    void ReleaseStorage();

    void Print(std::uint32_t level, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void PrintWarning(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void PrintDebug(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void PrintResult(const void* object, std::uint32_t code, const char* format, ...)
        __attribute__((format(printf, 4, 5)));
    // Prints even while disabled, then stops the program.
    [[noreturn]] void PrintAssert(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // The history of ring min(level, 4), oldest first, between two banner lines.
    void PrintAll(std::uint32_t level);

    void IncreaseIndent();
    void DecreaseIndent();
    std::uint32_t GetIndent() const { return indent_; }

    void SetLevelLimit(std::uint32_t level);  // the top limit becomes min(level, 100)
    bool PushLevelLimit();                    // false when 16 limits are stacked
    std::uint32_t GetLevelLimit() const { return limits_[limitDepth_]; }

    void SetWarningCallback(WarningCallback callback);  // the top slot
    void PushWarningCallback();                         // stops when all 8 slots are in use
    void PopWarningCallback();                          // stops at depth 0

    void SetEnabled(bool enabled) { enabled_ = enabled ? 1 : 0; }
    bool IsEnabled() const { return enabled_ != 0; }

    // A borrowed log file for warning and assertion lines up to the threshold level.
    void SetLogFile(EffectFile* file, std::uint32_t threshold);

    std::int32_t GetHistoryCount(std::uint32_t level) const;
    // Null when n is not below the count.
    const char* GetHistoryLine(std::uint32_t level, std::int32_t n) const;
    std::int32_t GetHistoryCapacity(std::uint32_t level) const;
    std::uint32_t GetLineSize() const { return lineSize_; }

private:
    struct Ring {
        char* lines = nullptr;
        std::uint32_t* slots = nullptr;
        std::int32_t start = 0;
        std::int32_t count = 0;
        std::int32_t capacity = 0;
    };

    void Output_(std::int32_t kind, const void* object, std::uint32_t code, std::uint32_t level,
                 const char* message, bool newline);
    void WriteRaw_(const char* text);
    void Record_(std::uint32_t level, const char* line);

    WarningRecord warning_{};
    std::uint8_t enabled_ = 1;
    char* lineBuffer_ = nullptr;
    std::uint32_t* slotArray_ = nullptr;
    std::uint32_t lineSize_ = 0;
    Ring rings_[kRingCount]{};
    std::int32_t limitDepth_ = 0;
    EffectFile* logFile_ = nullptr;
    WarningCallback callbacks_[kCallbackDepth]{};
    std::uint8_t indent_ = 0;
    std::uint8_t limits_[kLevelLimitDepth]{};
    std::uint8_t logFileThreshold_ = 0;
    std::uint8_t callbackDepth_ = 0;
};

// Prints message at level 0 (none when null or when print is false), replays PrintAll (100)
// and stops the program with message as the stop's cause.
[[noreturn]] void StopProgram(const char* message, bool print = true);

}  // namespace Varn::Kiva::Engine::Vfx::Common::Io
