// The process entry of the game.
#include <Kiva/Engine/Fw/Framework.h>
#include <Kiva/Engine/Memory/EngineLog.h>

#include "AppGame.h"
#include "WinMain.h"

int main(int argc, char** argv) {
    // Before anything logs: the game's log function is silent in this build.
    Varn::Kiva::Engine::engineLogCallback = &vireo::vireoEngineLog;
    Varn::Kiva::Engine::Fw::Framework::Framework::SetGameLogFunction(&vireo::vireoEngineLog);
    return vireo::WinMain(argc, argv, &vireo::createAppGame);
}
