#include "AppGame.h"

#include <util/lib_sys/DebugLog.h>
#include <Kiva/Engine/Memory/Object.h>
#include <plat/os/Process.h>

namespace vireo {

void AppGame::OnCloseRequest(std::uint64_t wParam) {
    quitRequested = true;
    if (wParam == Varn::Kiva::Engine::Fw::Framework::kCloseRequestRestart) restartRequested = true;
}

Varn::Kiva::Engine::Fw::Framework::Framework* createAppGame() {
    initDebugLog();
    return new (Varn::Kiva::Engine::Memory::MakeTag("Vireo.GameMain")) AppGame();
}

int vireoEngineLog(const char* text, int level) {
    if (level == 4) plat::os::fatal("%s", text ? text : "engine log: fatal");
    return 0;
}

}  // namespace vireo
