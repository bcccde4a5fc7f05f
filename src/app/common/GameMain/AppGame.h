// The game's application object over the engine framework. For now it registers no tasks of
// its own and has no world: it runs the framework's frames until a close request arrives,
// turns the confirm-button option into the pad masks and follows the language setting with
// the window menu's language.
#pragma once
#include <cstdint>

#include <Kiva/Engine/Fw/Framework.h>

namespace vireo {

class UserSettingFiles;

class AppGame : public Varn::Kiva::Engine::Fw::Framework::Framework {
public:
    // Looks for the data folder from the program's folder upward; without it the quit byte
    // is set and StartupFailed answers true.
    AppGame();
    explicit AppGame(const char* startFolder);
    ~AppGame() override = default;

    bool StartupFailed() const { return startupFailed_; }
    // The folder that holds "tarka_data", and the folder the search started from.
    const char* GetDataFolder() const { return dataFolder_; }
    const char* GetStartFolder() const { return startFolder_; }

    Varn::Kiva::Engine::Fw::Framework::IWorld* GetWorld() override { return nullptr; }
    void CreateWorld() override {}
    void DestroyWorld() override {}
    // Quit; wParam -1 (kCloseRequestRestart) also asks for a restart.
    void OnCloseRequest(std::uint64_t wParam) override;

    // Input (AppGameInput.cpp): the keyboard device and the input hub are made after the
    // framework's own initialisation and read once per frame in the framework update.
    void OnInitialize() override;
    void OnFinalize() override;
    void OnUpdateFramework(std::int32_t* step) override;
    void OnDeviceChange() override;
    // Every frame: the confirm and cancel masks from the confirm-button option, and the menu
    // language whenever the language setting's code changes.
    void OnUpdateResourceAsync(std::int32_t* step) override;

private:
    // The user setting files (AppGame.cpp): read at start-up, written on each menu change,
    // marked valid on the close request.
    void startSettingFiles();
    void finishSettingFiles();

    void startInput();
    void updateInput();
    void stopInput();
    // Reads "DirectInput.ini" from the user's settings folder; nothing when it is absent.
    void loadDirectInputSettings();

protected:
    // The language setting's code (0-10), -1 until the region settings are ready.
    virtual std::int32_t LanguageSettingCode();

private:
    std::int32_t languageCode_ = -1;
    UserSettingFiles* settingFiles_ = nullptr;
    bool startupFailed_ = false;
    char dataFolder_[256] = {};
    char startFolder_[256] = {};
};

// The window menu's language (its caption section) for a language setting code; null for the
// codes without captions (2, 7, 9 and -1), which leave the menu's language as it is.
const char* MenuLanguageName(std::int32_t code);

// Sets up the debug log, then allocates the application object from the current space under
// "Vireo.GameMain"; null when the allocation fails or no data folder was found (the reason
// goes to standard error). Called once by program entry.
Varn::Kiva::Engine::Fw::Framework::Framework* createAppGame();

// The game's engine log function: silent in this build (the debug print is off), except
// that level 4 stops the program with the text on standard error.
int vireoEngineLog(const char* text, int level);

}  // namespace vireo
