// The process entry of the game.
#include <Kiva/Engine/Fw/Framework.h>
#include <Kiva/Engine/Memory/EngineLog.h>

#include <cstdlib>
#include <string>

#include <util/lib_sys/DebugOptions.h>

#include <app/common/GameMain/startup/AppGame.h>
#include <app/common/GameMain/startup/WinMain.h>

int main(int argc, char** argv) {
    // Before anything logs: the game's log function is silent in this build.
    Varn::Kiva::Engine::engineLogCallback = &vireo::vireoEngineLog;
    Varn::Kiva::Engine::Fw::Framework::Framework::SetGameLogFunction(&vireo::vireoEngineLog);
    // The run harness's log option: the debug print, silent in this build, goes to the
    // debugger output (standard error).
    if (const char* log = std::getenv("VIREO_DEBUG_LOG"); log && log[0] == '1')
        vireo::setDebugOptionBits(vireo::kDebugLogWord, vireo::kDebugLogSwitch, true);
    // Its hub option: "zone" is the debug hub's direct jump into the demo's zone.
    if (const char* hub = std::getenv("VIREO_HUB"); hub && std::string(hub) == "zone")
        vireo::setDebugOptionBits(vireo::kDebugHubJumpWord, vireo::kDebugHubJumpSwitch, true);
    // Its title option: "viewer" opens the chapter viewer, "credits" the credit roll, "dlc" the
    // downloaded-content list, "install" the main menu's install page at the title before the
    // menu.
    if (const char* title = std::getenv("VIREO_TITLE"); title && std::string(title) == "viewer")
        vireo::setDebugOptionBits(vireo::kDebugTitleViewerWord, vireo::kDebugTitleViewerSwitch, true);
    if (const char* title = std::getenv("VIREO_TITLE"); title && std::string(title) == "credits")
        vireo::setDebugOptionBits(vireo::kDebugTitleViewerWord, vireo::kDebugTitleCreditsSwitch, true);
    if (const char* title = std::getenv("VIREO_TITLE"); title && std::string(title) == "dlc")
        vireo::setDebugOptionBits(vireo::kDebugTitleViewerWord, vireo::kDebugTitleContentSwitch, true);
    if (const char* title = std::getenv("VIREO_TITLE"); title && std::string(title) == "install")
        vireo::setDebugOptionBits(vireo::kDebugTitleViewerWord, vireo::kDebugTitleInstallSwitch, true);
    // Its menus option: "prototype" runs the prototype debug menus.
    if (const char* menus = std::getenv("VIREO_MENUS"); menus && std::string(menus) == "prototype")
        vireo::setDebugOptionBits(vireo::kDebugPrototypeMenusWord, vireo::kDebugPrototypeMenusSwitch, true);
    vireo::AppGame::SetResidentInitializer([](vireo::AppGame* game) { game->ResidentInitialize(); });
    // WinMain returns only when the game never ran (a second instance, a failed start); the
    // quit and the restart end the process inside it. Returning runs the static objects'
    // destructors, last made first, over spaces that WinMain leaves in place.
    return vireo::WinMain(argc, argv, &vireo::createAppGame);
}
