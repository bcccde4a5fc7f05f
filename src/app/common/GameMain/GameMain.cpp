// Program entry until the window and the message loop arrive: reserve the memory, set up the
// spaces, create the application and run frames until SIGINT or SIGTERM asks it to close.
// Like the real entry, quitting ends the process at once with exit code 0.
#include <cstddef>
#include <cstdio>

#include <Kiva/Engine/Common/Thread.h>
#include <Kiva/Engine/Fw/InitialConfiguration.h>
#include <Kiva/Engine/Memory/EngineLog.h>
#include <Kiva/Engine/Memory/Spaces.h>
#include <plat/os/Process.h>

#include "AppGame.h"

namespace {

namespace Fw = Varn::Kiva::Engine::Fw::Framework;
namespace Mem = Varn::Kiva::Engine::Memory;

constexpr std::size_t kMiB = 1024 * 1024;
// The default space is the sum of four configured sizes: 3 + 50 + 13 + 24 MiB.
constexpr std::size_t kDefaultSpaceSize = (3 + 50 + 13 + 24) * kMiB;
constexpr std::size_t kDebugSpaceSize = 4 * kMiB;

[[noreturn]] void Fail(const char* reason) {
    std::fprintf(stderr, "hollinfall: %s\n", reason);
    plat::os::exitImmediately(1);
}

}  // namespace

int main(int argc, char** argv) {
    // Before anything logs: the game's log function is silent in this build.
    Varn::Kiva::Engine::engineLogCallback = &vireo::vireoEngineLog;
    Fw::Framework::SetGameLogFunction(&vireo::vireoEngineLog);
    // SIGINT and SIGTERM only set a flag; the loop below turns it into the close request on
    // the main thread.
    plat::os::installTerminationHandler(nullptr);

    Varn::Kiva::Engine::Common::TaskThreadCountSetting::Set(4);

    static Fw::InitialConfiguration startup(argc, argv);
    Fw::SetInitialConfiguration(&startup);

    unsigned char* block = static_cast<unsigned char*>(plat::os::reserveAndCommit(kDefaultSpaceSize + kDebugSpaceSize));
    if (!block) Fail("cannot reserve the memory regions");
    Mem::SetDefaultSpaceRegion(kDefaultSpaceSize, block);
    Mem::SetDebugSpaceRegion(kDebugSpaceSize, block + kDefaultSpaceSize);
    Mem::InitializeSpaces();

    vireo::AppGame* app = new (Mem::MakeTag("Vireo.GameMain")) vireo::AppGame();
    if (!app) Fail("cannot create the application object");
    app->Initialize();
    while (!app->IsQuitRequested()) {
        if (plat::os::terminationRequested()) {
            app->OnCloseRequest(0);
            continue;
        }
        app->Frame();
    }
    plat::os::exitImmediately(0);
}
