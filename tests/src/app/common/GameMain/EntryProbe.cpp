// The program entry with a probe application, for the tests that run it as real processes.
// The probe is steered by environment variables (a restarted process gets no arguments, but
// keeps the environment):
//   PROBE_REPORT   file that gets one line per event: "start <generation> <pid>",
//                  "ready", "checked <ids>", "foreground", "exit <generation>"
//   PROBE_QUIT_AFTER        frames until it posts File_Quit (WM_COMMAND 2) to its window
//   PROBE_QUIT_ON_FOREGROUND  "1": posts File_Quit once another process brought it to the front
//   PROBE_REBOOTS           restarts through File_Reboot (WM_COMMAND 1) this many times in
//                           all, counted in PROBE_REPORT's "start" lines, then quits
//   PROBE_EFFECT_FRAMES     runs the game's resident start and frame walk with the debug print
//                           on; at the debug hub, marks a pause change on the effect manager at the
//                           end of each of this many frames and counts the frames whose effect
//                           update took the mark; reports "effect frames <taken>/<frames>" and
//                           "node build slice <loaders' slice> <engine's build budget>", quits
//   PROBE_TEARDOWN_MARKER   file a global object's destructor writes "destroyed" to: present
//                           only when the static objects were torn down
//   PROBE_HOLD_STATIC_LOCK  "1": takes a static lock before the entry and never lets it go
//   PROBE_NO_APPLICATION    "1": the factory makes no application (the spaces exist by then);
//                           a static object keeps a block of DefaultSpace it frees at teardown
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include <Kiva/Engine/Dw/SceneGraph/ResourceAsyncManager.h>
#include <Kiva/Engine/Fw/Framework.h>
#include <Kiva/Engine/Fw/InitialConfiguration.h>
#include <Kiva/Engine/Memory/EngineLog.h>
#include <Kiva/Engine/Memory/Object.h>
#include <Kiva/Engine/Memory/Space.h>
#include <Kiva/Engine/Memory/Spaces.h>
#include <util/lib_gf/GfStaticLock.h>
#include <util/lib_sys/ThreadUtil.h>
#include <plat/window/Menu.h>
#include <plat/window/Testing.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DebugOptions.h>

#include "app/common/GameMain/startup/AppGame.h"
#include "app/common/GameMain/startup/WinMain.h"
#include "app/common/effect/EffectManager.h"
#include "app/common/loader/LoaderBase.h"
#include "app/common/main/MainStateMachine.h"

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

    void OnUpdateFrameworkEnd(std::int32_t* step) override {
        if (EnvNumber("PROBE_EFFECT_FRAMES", 0) > 0) vireo::AppGame::OnUpdateFrameworkEnd(step);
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
        const int effectFrames = EnvNumber("PROBE_EFFECT_FRAMES", 0);
        if (effectFrames > 0 && CheckEffectFrame(effectFrames)) {
            Report("effect frames " + std::to_string(effectTaken_) + "/" + std::to_string(effectFrames));
            const auto* builds = Varn::Kiva::Engine::Dw::SceneGraph::GetResourceAsyncManager();
            Report("node build slice " + std::to_string(vireo::loader::getModelInitTimeSlice()) + " " +
                   std::to_string(builds ? builds->GetBudget() : -1));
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

    // The effect manager's update, run by the frame's effect task, takes a pending pause change;
    // marking one at each frame's end (the state kept as it is) shows whether the next frame ran
    // it. Counted from the debug hub on, which the road leaves within a frame or two. True once
    // the frames are counted.
    bool CheckEffectFrame(int frames) {
        vireo::main::MainStateMachine* machine = GetMainStateMachine();
        if (!machine || machine->getStateValue() < vireo::main::STATE_DEBUG_MENU || !Services().effect) return false;
        vireo::effect::EffectManager* effects = vireo::effect::EffectManager::getInstance();
        if (!effects) return false;
        if (effectMarked_) {
            ++effectChecked_;
            if (!effects->isPauseChangePending()) ++effectTaken_;
        }
        if (effectChecked_ >= frames) return true;
        effects->setPaused(effects->isPaused());
        effectMarked_ = true;
        return false;
    }

    int generation_;
    int effectChecked_ = 0;
    int effectTaken_ = 0;
    bool effectMarked_ = false;
    int frames_ = 0;
    bool posted_ = false;
};

// Made at start-up; its destructor is a teardown step like any static object's.
struct TeardownMarker {
    ~TeardownMarker() {
        if (const char* path = std::getenv("PROBE_TEARDOWN_MARKER")) std::ofstream(path) << "destroyed\n";
    }
} gTeardownMarker;

// A static object holding a block of a memory space, as the store layer's do.
struct SpaceBlockHolder {
    void* block = nullptr;
    ~SpaceBlockHolder() {
        if (block) Varn::Kiva::Engine::Memory::FreeBlock(block);
    }
};

struct ProbeLockOwner {};
using ProbeLock = Gf::GfStaticLock<ProbeLockOwner, vireo::ThreadUtil::MutexEx>;

Fw::Framework* CreateProbeGame(std::string* failure) {
    if (EnvNumber("PROBE_NO_APPLICATION", 0)) {
        static SpaceBlockHolder holder;
        holder.block = Varn::Kiva::Engine::Memory::GetDefaultSpace()->Allocate(4096, "Vireo.Probe");
        *failure = "the probe makes no application";
        return nullptr;
    }
    if (EnvNumber("PROBE_EFFECT_FRAMES", 0) > 0) vireo::initDebugLog();
    return new (Varn::Kiva::Engine::Memory::MakeTag("Vireo.GameMain")) ProbeGame();
}

}  // namespace

int main(int argc, char** argv) {
    Varn::Kiva::Engine::engineLogCallback = &vireo::vireoEngineLog;
    Fw::Framework::SetGameLogFunction(&vireo::vireoEngineLog);
    if (EnvNumber("PROBE_EFFECT_FRAMES", 0) > 0) {
        vireo::setDebugOptionBits(vireo::kDebugLogWord, vireo::kDebugLogSwitch, true);
        vireo::AppGame::SetResidentInitializer([](vireo::AppGame* game) { game->ResidentInitialize(); });
    }
    if (EnvNumber("PROBE_HOLD_STATIC_LOCK", 0)) vireo::ThreadUtil::MutexEx::lock(ProbeLock::record());
    return vireo::WinMain(argc, argv, &CreateProbeGame);
}
