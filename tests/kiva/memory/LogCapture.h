// Test helpers: captures what the memory library sends to engineLogCallback, and owns
// aligned memory for spaces made over caller memory.
#pragma once
#include <Kiva/Engine/Memory/EngineLog.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace memtest {

class LogCapture {
public:
    LogCapture() : previous_(Varn::Kiva::Engine::engineLogCallback) {
        Current() = this;
        Varn::Kiva::Engine::engineLogCallback = &Sink;
    }
    ~LogCapture() {
        Varn::Kiva::Engine::engineLogCallback = previous_;
        Current() = nullptr;
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<std::pair<int, std::string>>& Lines() const { return lines_; }
    std::string Text() const {
        std::string all;
        for (const auto& l : lines_) all += l.second;
        return all;
    }
    void Clear() { lines_.clear(); }

private:
    static LogCapture*& Current() {
        static LogCapture* current = nullptr;
        return current;
    }
    static int Sink(const char* text, int level) {
        if (Current()) Current()->lines_.emplace_back(level, text);
        return 0;
    }
    Varn::Kiva::Engine::EngineLogFunction previous_;
    std::vector<std::pair<int, std::string>> lines_;
};

// Memory aligned to 4,096 bytes, so the position of the first data block is known.
class AlignedMemory {
public:
    explicit AlignedMemory(std::size_t size, std::size_t offset = 0)
        : base_(static_cast<unsigned char*>(std::aligned_alloc(4096, (size + offset + 4095) / 4096 * 4096))),
          offset_(offset) {}
    ~AlignedMemory() { std::free(base_); }
    AlignedMemory(const AlignedMemory&) = delete;
    AlignedMemory& operator=(const AlignedMemory&) = delete;
    void* Get() const { return base_ + offset_; }

private:
    unsigned char* base_;
    std::size_t offset_;
};

}  // namespace memtest
