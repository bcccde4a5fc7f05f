// What the save-data creators and the slot list need of the application: the save worker
// thread ("GameInitializer"), the pause, the frame wait, the title menu's storage state and
// the GUI loader's save icons (loader 1). Made by the application at start-up; it must outlive
// every creator's running machine.
#pragma once
#include <app/common/main/SaveDataCreators.h>

namespace vireo {

class AppGame;

class GameSaveHost : public main::ISaveDataHost {
public:
    // game: borrowed for the host's life.
    explicit GameSaveHost(AppGame* game) : game_(game) {}

    bool postSaveWork(void (*work)(void*), void* argument) override;
    void setPause(bool paused) override;
    bool isPaused() override;
    void pushFrameRateMode(std::int32_t mode) override;
    void popFrameRateMode() override;
    void waitFrame() override;
    bool isQuitting() override;
    bool wakeTrophyThread() override;
    void setTitleStorageState(std::int32_t state) override;
    // Commands 30 and 31 on the GUI loader; false without the loaders or with its queue full.
    bool requestSaveIcon(std::uint64_t fileId, std::uint32_t index, bool load) override;

private:
    AppGame* game_;
};

}  // namespace vireo
