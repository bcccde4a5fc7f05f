/*
 * Carries the application object from program entry to the close request. createAppGame builds it,
 * and the constructor either fixes the data folder or marks the start as failed. Each resource
 * update then copies the confirm-button option into the pad masks and hands a changed language to
 * the menu. The setting files are written from the menu's change callback, a plain function that
 * reaches them through gSettingFiles, so that pointer, the callback and settingFiles_ are set up
 * together and cleared together.
 */
#include "AppGame.h"

#include "DataFolderSearch.h"
#include "UserSettingFiles.h"

#include <atomic>
#include <cstdio>
#include <new>

#include <Kiva/Engine/Fw/Menu/MenuManager.h>
#include <Kiva/Engine/Memory/EngineLog.h>
#include <Kiva/Engine/Memory/Object.h>
#include <app/common/io/Hid.h>
#include <app/common/main/GameFlags.h>
#include <app/common/main/RegionSettings.h>
#include <plat/fs/Folder.h>
#include <plat/os/Instance.h>
#include <plat/os/Process.h>
#include <util/lib_gf/TextUtil.h>
#include <util/lib_sys/DebugLog.h>

namespace vireo {

namespace {
// Shared by the whole process: the code is asked for on every resource update, but the missing
// language is logged once.
std::atomic<bool> gNoLanguageNoted{false};
UserSettingFiles* gSettingFiles = nullptr;  // for the menu's plain-function callback

void writeSettingFiles(Varn::Kiva::Engine::Fw::Framework::Menu::MenuManager*) {
    if (gSettingFiles) gSettingFiles->write();
}

// Local application data first, then the documents folder; false when neither is known.
bool getUserFolder(char* out, std::size_t capacity) {
    return plat::fs::userFolder(plat::fs::UserFolder::ApplicationData, out, capacity) ||
           plat::fs::userFolder(plat::fs::UserFolder::Documents, out, capacity);
}
}  // namespace

AppGame::AppGame() : AppGame(nullptr) {}

AppGame::AppGame(const char* startFolder) {
    char programFolder[256] = {};
    if (!startFolder && plat::os::programFolder(programFolder, sizeof programFolder)) startFolder = programFolder;
    // startFolder may point into the local buffer, so the text is copied to the member before the
    // constructor returns. An unknown program folder becomes an empty text, which createAppGame
    // checks for when it reports the failure.
    copyString(startFolder_, startFolder ? startFolder : "", sizeof startFolder_);
    if (!findDataFolder(startFolder_, dataFolder_, sizeof dataFolder_)) {
        // Nothing else is created: program entry deletes the application without a frame.
        startupFailed_ = true;
        quitRequested = true;
    }
}

void AppGame::startSettingFiles() {
    auto* storage = GetStorageManager();
    char folder[256];
    if (!storage || !getUserFolder(folder, sizeof folder)) {
        Varn::Kiva::Engine::EngineLog("[appGame] no user folder: the setting files are not used\n", 5);
        return;
    }
    // A failed allocation leaves settingFiles_ null, which finishSettingFiles takes as nothing to
    // do.
    settingFiles_ = new (std::nothrow) UserSettingFiles(storage, folder);
    if (!settingFiles_) return;
    // Set before the callback is installed, because the callback writes nothing while this is
    // null.
    gSettingFiles = settingFiles_;
    if (menuManager) menuManager->SetChangeCallback(&writeSettingFiles);
    settingFiles_->read();
}

void AppGame::finishSettingFiles() {
    // The pointer is nulled at the end, so a second call stops here.
    if (!settingFiles_) return;
    // The callback is removed first, so that no menu change calls write() on an object being
    // finished and deleted.
    if (menuManager) menuManager->SetChangeCallback(nullptr);
    settingFiles_->finish();
    gSettingFiles = nullptr;
    delete settingFiles_;
    settingFiles_ = nullptr;
}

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
    // exchange returns the old value, so even with several threads here at once just one sees
    // false and logs.
    if (!gNoLanguageNoted.exchange(true))
        Varn::Kiva::Engine::EngineLog("[appGame] language settings not decided yet: the menu keeps its captions \"*\"\n", 5);
    return -1;
}

void AppGame::OnUpdateResourceAsync(std::int32_t* step) {
    Framework::OnUpdateResourceAsync(step);
    // A change made in the window menu reaches the menus of the game here.
    const bool opposite = configuration.IsConfirmLayoutOpposite();
    confirmLayoutOppositeFlag = opposite;
    // The two masks swap together and so never name the same button: with the option set, confirm
    // is the down button and cancel the right one.
    io::confirmButtonMask = opposite ? io::pad::kRightButtonDown : io::pad::kRightButtonRight;
    io::cancelButtonMask = opposite ? io::pad::kRightButtonRight : io::pad::kRightButtonDown;

    const std::int32_t code = LanguageSettingCode();
    // languageCode_ starts at -1, the same as "not ready", so nothing happens until a real code
    // arrives. Going from -1 to 4 sets "German"; a later 7 is stored but has no name, so the menu
    // stays German.
    if (code != languageCode_) {
        languageCode_ = code;
        if (const char* name = MenuLanguageName(code)) menuManager->SetLanguage(name);
    }
}

void AppGame::OnCloseRequest(std::uint64_t wParam) {
    // The process ends right after the loop stops, without destroying the application.
    finishSettingFiles();
    quitRequested = true;
    if (wParam == Varn::Kiva::Engine::Fw::Framework::kCloseRequestRestart) restartRequested = true;
}

Varn::Kiva::Engine::Fw::Framework::Framework* createAppGame() {
    initDebugLog();
    AppGame* game = new (Varn::Kiva::Engine::Memory::MakeTag("Vireo.GameMain")) AppGame();
    if (game && game->StartupFailed()) {
        // The quit byte alone would end the program with 0 and no word.
        std::fprintf(stderr, "hollinfall: no \"%s\" folder in %s or any folder above it\n", kDataFolderName,
                     game->GetStartFolder()[0] ? game->GetStartFolder() : "(program folder unknown)");
        delete game;
        return nullptr;
    }
    return game;
}

int vireoEngineLog(const char* text, int level) {
    // The text goes through "%s" so that a percent sign in it is not read as a format.
    if (level == 4) plat::os::fatal("%s", text ? text : "engine log: fatal");
    return 0;
}

}  // namespace vireo
