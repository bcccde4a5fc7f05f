#pragma once

// What the benchmarks that run the game inside them share. Such a benchmark gives it a folder of its own, as a second user would have:
// the runtime folder (mode 0700: the game runs once per user) and HOME under a new scratch
// folder in /tmp. Returns the scratch folder, or "" (with a line on standard error) when
// none could be made. The caller removes it when done.
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include <Kiva/Engine/Fw/Framework.h>
#include <Kiva/Engine/Fw/FrameworkWindow.h>
#include <plat/window/Window.h>

namespace bench {

inline std::string MakeScratchHome(const char* benchmark) {
    std::string pattern = std::string("/tmp/") + benchmark + "_XXXXXX";
    if (!mkdtemp(pattern.data())) {
        std::fprintf(stderr, "%s: no scratch folder\n", benchmark);
        return "";
    }
    const std::string runtime = pattern + "/run", home = pattern + "/home";
    std::filesystem::create_directories(home);
    std::filesystem::create_directories(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_DATA_HOME", home.c_str(), 1);
    return pattern;
}

// The game takes keys only while its window is the foreground one; a headless run has no
// window system to make it so.
inline void TakeGameFocus() {
    namespace pw = plat::window;
    const pw::Window window = pw::findWindow(Varn::Kiva::Engine::Fw::Framework::kFrameworkWindowClass);
    if (window && pw::getForegroundWindow() != window) pw::setForegroundWindow(window);
}

}  // namespace bench
