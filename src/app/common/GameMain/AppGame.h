// The game's application object over the engine framework. For now it registers no tasks of
// its own and has no world: it runs the framework's frames until a close request arrives.
#pragma once
#include <cstdint>

#include <Kiva/Engine/Fw/Framework.h>

namespace vireo {

class AppGame : public Varn::Kiva::Engine::Fw::Framework::Framework {
public:
    AppGame() = default;
    ~AppGame() override = default;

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

private:
    void startInput();
    void updateInput();
    void stopInput();
    // Reads "DirectInput.ini" from the user's settings folder; nothing when it is absent.
    void loadDirectInputSettings();
};

// Sets up the debug log, then allocates the application object from the current space under
// "Vireo.GameMain"; null when the allocation fails. Called once by program entry.
Varn::Kiva::Engine::Fw::Framework::Framework* createAppGame();

// The game's engine log function: silent in this build (the debug print is off), except
// that level 4 stops the program with the text on standard error.
int vireoEngineLog(const char* text, int level);

}  // namespace vireo
