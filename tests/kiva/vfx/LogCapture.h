// Captures what the effects printer sends to the engine's log sink, and restores the sink.
#pragma once
#include <Kiva/Engine/Memory/EngineLog.h>

#include <string>
#include <vector>

namespace vfxtest {

struct LoggedLine {
    std::string text;
    int kind;
};

class LogCapture {
public:
    // The old callback is saved before the body replaces it. Lines of an earlier capture are
    // dropped, because the store outlives each object.
    LogCapture() : saved_(::Varn::Kiva::Engine::engineLogCallback) {
        Lines().clear();
        ::Varn::Kiva::Engine::engineLogCallback = &Capture;
    }
    ~LogCapture() { ::Varn::Kiva::Engine::engineLogCallback = saved_; }
    // A copy would restore the sink a second time when destroyed.
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Shared static storage, since the callback gets only text and kind and has no object to write
    // to.
    static std::vector<LoggedLine>& Lines() {
        static std::vector<LoggedLine> lines;
        return lines;
    }
    bool Contains(const std::string& part) const {
        for (const LoggedLine& line : Lines())
            if (line.text.find(part) != std::string::npos) return true;
        return false;
    }

private:
    static int Capture(const char* text, int kind) {
        Lines().push_back({text, kind});
        return 0;
    }
    ::Varn::Kiva::Engine::EngineLogFunction saved_;
};

}  // namespace vfxtest
