// The process entry of the game.
#include <Kiva/Engine/Fw/Framework.h>
#include <Kiva/Engine/Memory/EngineLog.h>

#include <cstdint>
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
    // debugger output (standard error); level 2 adds what only a close look needs (the roles
    // of developer reports, script call stacks, addresses).
    if (const char* log = std::getenv("VIREO_DEBUG_LOG");
        log && (std::string(log) == "1" || std::string(log) == "2")) {
        vireo::setDebugOptionBits(vireo::kDebugLogWord, vireo::kDebugLogSwitch, true);
        if (log[0] == '2')
            vireo::setDebugOptionBits(vireo::kDebugVerboseLogWord, vireo::kDebugVerboseLogSwitch, true);
    }
    // Its run options, each a variable's value that sets one switch: VIREO_TOUR=1 runs the
    // demo's scripted GUI tour in the field (without it the demo shows only what the player
    // opens); VIREO_HUB=zone is the debug hub's direct jump into the demo's zone; VIREO_TITLE
    // opens, at the title before its menu, the chapter viewer, the credit roll, the
    // downloaded-content list, the main menu's install page or the demo's received post;
    // VIREO_FIELD=photo opens the photo camera in the demo's field (never with the tour);
    // VIREO_FIELD=board starts the tour at the quest board, VIREO_FIELD=party at the party
    // change, VIREO_FIELD=story at its story texts, VIREO_FIELD=scores at the main menu's score
    // page (each of these four sets the tour's switch too);
    // VIREO_MENUS=prototype runs the prototype debug menus, VIREO_MENUS=windows the debug tool
    // windows.
    struct RunOption {
        const char* variable;
        const char* value;
        int word;
        std::uint32_t bits;
    };
    static constexpr RunOption kRunOptions[] = {
        {"VIREO_TOUR", "1", vireo::kDebugTourWord, vireo::kDebugTourSwitch},
        {"VIREO_HUB", "zone", vireo::kDebugHubJumpWord, vireo::kDebugHubJumpSwitch},
        {"VIREO_TITLE", "viewer", vireo::kDebugTitleViewerWord, vireo::kDebugTitleViewerSwitch},
        {"VIREO_TITLE", "credits", vireo::kDebugTitleViewerWord, vireo::kDebugTitleCreditsSwitch},
        {"VIREO_TITLE", "dlc", vireo::kDebugTitleViewerWord, vireo::kDebugTitleContentSwitch},
        {"VIREO_TITLE", "install", vireo::kDebugTitleViewerWord, vireo::kDebugTitleInstallSwitch},
        {"VIREO_TITLE", "snspost", vireo::kDebugTitleViewerWord, vireo::kDebugTitleSnsPostSwitch},
        {"VIREO_FIELD", "photo", vireo::kDebugFieldPhotoWord, vireo::kDebugFieldPhotoSwitch},
        {"VIREO_FIELD", "board", vireo::kDebugFieldBoardWord,
         vireo::kDebugFieldBoardSwitch | vireo::kDebugTourSwitch},
        {"VIREO_FIELD", "party", vireo::kDebugFieldPartyWord,
         vireo::kDebugFieldPartySwitch | vireo::kDebugTourSwitch},
        {"VIREO_FIELD", "story", vireo::kDebugFieldStoryWord,
         vireo::kDebugFieldStorySwitch | vireo::kDebugTourSwitch},
        {"VIREO_FIELD", "scores", vireo::kDebugFieldScoresWord,
         vireo::kDebugFieldScoresSwitch | vireo::kDebugTourSwitch},
        {"VIREO_MENUS", "prototype", vireo::kDebugPrototypeMenusWord, vireo::kDebugPrototypeMenusSwitch},
        {"VIREO_MENUS", "windows", vireo::kDebugToolWindowsWord, vireo::kDebugToolWindowsSwitch},
    };
    for (const RunOption& option : kRunOptions) {
        const char* value = std::getenv(option.variable);
        if (value && std::string(value) == option.value) vireo::setDebugOptionBits(option.word, option.bits, true);
    }
    vireo::AppGame::SetResidentInitializer([](vireo::AppGame* game) { game->ResidentInitialize(); });
    // WinMain returns only when the game never ran (a second instance, a failed start); the
    // quit and the restart end the process inside it. Returning runs the static objects'
    // destructors, last made first, over spaces that WinMain leaves in place.
    return vireo::WinMain(argc, argv, &vireo::createAppGame);
}
