#include "AppGame.h"

#include <atomic>

#include <Kiva/Engine/Fw/Menu/MenuManager.h>
#include <Kiva/Engine/Memory/EngineLog.h>
#include <Kiva/Engine/Memory/Object.h>
#include <app/common/io/Hid.h>
#include <app/common/main/GameFlags.h>
#include <app/common/main/RegionSettings.h>
#include <plat/os/Process.h>
#include <util/lib_sys/DebugLog.h>

namespace vireo {

namespace {
std::atomic<bool> gNoLanguageNoted{false};
}  // namespace

const char* MenuLanguageName(std::int32_t code) {
    switch (code) {
        case 0: return "Japanese";
        case 1: return "English";
        case 3: return "Italian";
        case 4: return "German";
        case 5: return "French";
        case 6: return "Spanish";
        case 8: return "Korean";
        case 10: return "TraditionalChinese";
        default: return nullptr;
    }
}

std::int32_t AppGame::LanguageSettingCode() {
    if (main::isRegionSettingsReady()) return main::getLanguageIndex();
    if (!gNoLanguageNoted.exchange(true))
        Varn::Kiva::Engine::EngineLog("[appGame] language settings not decided yet: the menu keeps its captions \"*\"\n", 5);
    return -1;
}

void AppGame::OnUpdateResourceAsync(std::int32_t* step) {
    Framework::OnUpdateResourceAsync(step);
    // A change made in the window menu reaches the menus of the game here.
    const bool opposite = configuration.IsConfirmLayoutOpposite();
    confirmLayoutOppositeFlag = opposite;
    io::confirmButtonMask = opposite ? io::pad::kRightButtonDown : io::pad::kRightButtonRight;
    io::cancelButtonMask = opposite ? io::pad::kRightButtonRight : io::pad::kRightButtonDown;

    const std::int32_t code = LanguageSettingCode();
    if (code != languageCode_) {
        languageCode_ = code;
        if (const char* name = MenuLanguageName(code)) menuManager->SetLanguage(name);
    }
}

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
