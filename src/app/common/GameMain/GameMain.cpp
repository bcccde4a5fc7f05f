// The process entry of the game.
#include <Kiva/Engine/Fw/Framework.h>
#include <Kiva/Engine/Memory/EngineLog.h>

#include <cstdio>

#include <app/common/GameMain/startup/AppGame.h>
#include <app/common/GameMain/startup/RunOptions.h>
#include <app/common/GameMain/startup/WinMain.h>

int main(int argc, char** argv) {
    // The help needs nothing of the game: not even the instance guard (it answers while
    // another instance runs).
    if (vireo::AsksForHelp(argc, argv)) {
        vireo::PrintHelp(stdout);
        return 0;
    }
    // Before anything logs: the game's log function is silent in this build.
    Varn::Kiva::Engine::engineLogCallback = &vireo::vireoEngineLog;
    Varn::Kiva::Engine::Fw::Framework::Framework::SetGameLogFunction(&vireo::vireoEngineLog);
    // The run harness's switches from the environment: the debug print (silent in this build)
    // to the debugger output, the demo's tour and the debug entries (RunOptions lists them).
    vireo::ApplyRunSwitches();
    vireo::ApplyDevelopmentOption(argc, argv);
    vireo::AppGame::SetResidentInitializer([](vireo::AppGame* game) { game->ResidentInitialize(); });
    // WinMain returns only when the game never ran (a second instance, a failed start); the
    // quit and the restart end the process inside it. Returning runs the static objects'
    // destructors, last made first, over spaces that WinMain leaves in place.
    return vireo::WinMain(argc, argv, &vireo::createAppGame);
}
