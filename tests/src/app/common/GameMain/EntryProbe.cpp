// The program entry with a probe application, for the tests that run it as real processes.
// The probe is steered by environment variables (a restarted process gets no arguments, but
// keeps the environment):
//   PROBE_REPORT   file that gets one line per event: "start <generation> <pid>",
//                  "ready", "checked <ids>", "foreground", "exit <generation>"
//   PROBE_QUIT_AFTER        frames until it posts File_Quit (WM_COMMAND 2) to its window
//   PROBE_QUIT_ON_FOREGROUND  "1": posts File_Quit once another process brought it to the front
//   PROBE_REBOOTS           restarts through File_Reboot (WM_COMMAND 1) this many times in
//                           all, counted in PROBE_REPORT's "start" lines, then quits
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include <Kiva/Engine/Fw/Framework.h>
#include <Kiva/Engine/Fw/InitialConfiguration.h>
#include <Kiva/Engine/Memory/EngineLog.h>
#include <Kiva/Engine/Memory/Object.h>
#include <plat/window/Menu.h>
#include <plat/window/Testing.h>

#include "app/common/GameMain/AppGame.h"
#include "app/common/GameMain/WinMain.h"

namespace {

namespace Fw = Varn::Kiva::Engine::Fw::Framework;
namespace pw = plat::window;

int EnvNumber(const char* name, int fallback) {
    const char* text = std::getenv(name);
    return text && *text ? std::atoi(text) : fallback;
}

void Report(const std::string& line) {
    const char* path = std::getenv("PROBE_REPORT");
    if (!path) return;
    std::ofstream out(path, std::ios::app);
    out << line << "\n";
}

// How many processes of this test started before this one.
int Generation() {
    const char* path = std::getenv("PROBE_REPORT");
    if (!path) return 0;
    std::ifstream in(path);
    std::string line;
    int starts = 0;
    while (std::getline(in, line)) starts += line.rfind("start ", 0) == 0;
    return starts;
}

class ProbeGame : public vireo::AppGame {
public:
    ProbeGame() : generation_(Generation()) {
        Report("start " + std::to_string(generation_) + " " + std::to_string(getpid()));
    }

    void OnUpdateFrameworkEnd(std::int32_t*) override {
        ++frames_;
        const pw::Window window = pw::Window(reinterpret_cast<std::intptr_t>(Fw::GetInitialConfiguration()->window));
        if (frames_ == 1) Report("ready");
        if (posted_) return;
        const int reboots = EnvNumber("PROBE_REBOOTS", 0);
        if (reboots > 0 && frames_ == 10) {
            Post(window, generation_ < reboots ? 1 : 2);
            return;
        }
        if (frames_ == EnvNumber("PROBE_QUIT_AFTER", -1)) {
            ReportCheckMarks();
            Post(window, 2);
            return;
        }
        if (EnvNumber("PROBE_QUIT_ON_FOREGROUND", 0)) {
            pw::testing::WindowState state;
            if (pw::testing::windowState(window, &state) && state.remoteForegroundRequests > 0) {
                Report("foreground");
                Post(window, 2);
            }
        }
    }

    void OnCloseRequest(std::uint64_t wParam) override {
        Report("exit " + std::to_string(generation_));
        vireo::AppGame::OnCloseRequest(wParam);
    }

private:
    void Post(pw::Window window, std::uint64_t command) {
        posted_ = true;
        pw::postMessage(window, pw::msg::kCommand, command, 0);
    }
    void ReportCheckMarks() {
        const pw::Menu bar = pw::Menu(reinterpret_cast<std::intptr_t>(Fw::GetInitialConfiguration()->menuBar));
        std::string line = "checked";
        for (std::uint32_t id = 0; id < 50; ++id) {
            pw::MenuItemInfo info;
            if (pw::getMenuItemInfo(bar, id, false, &info) && !info.submenu && info.checked) line += " " + std::to_string(id);
        }
        Report(line);
    }

    int generation_;
    int frames_ = 0;
    bool posted_ = false;
};

Fw::Framework* CreateProbeGame(std::string*) {
    return new (Varn::Kiva::Engine::Memory::MakeTag("Vireo.GameMain")) ProbeGame();
}

}  // namespace

int main(int argc, char** argv) {
    Varn::Kiva::Engine::engineLogCallback = &vireo::vireoEngineLog;
    Fw::Framework::SetGameLogFunction(&vireo::vireoEngineLog);
    return vireo::WinMain(argc, argv, &CreateProbeGame);
}
