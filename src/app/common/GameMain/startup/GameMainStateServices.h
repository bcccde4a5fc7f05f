// The main state machine's services over the game's subsystems: each call forwards to the
// service that exists, or says once that its owner is not built yet.
#pragma once
#include <app/common/main/MainStateServices.h>

namespace vireo {

class AppGame;

// No subsystem pointer is kept: every call looks its owner up again, so a subsystem built later is
// picked up and one that is gone is skipped.
class GameMainStateServices final : public main::MainStateServices {
public:
    explicit GameMainStateServices(AppGame* game) : game_(game) {}

    void setBusVolume(std::int32_t layer, std::int32_t bus, float volume, float fadeSeconds) override;

    std::uint32_t optionFlags() override;
    void setApplicationFlags(std::uint32_t mask, bool on) override;
    void setOptionFlags(std::uint32_t mask, bool on) override;
    // True as soon as either the shutdown flag or the shutdown request flag is set.
    bool shuttingDown() override;
    void releaseApplicationPause() override;
    void pushFrameRateMode(std::int32_t mode) override;
    void popFrameRateMode() override;
    void resetInput() override;
    void gameBegins() override;
    void gameEnds() override;

    void clearLoadStatus() override;
    void setLoadStatus(std::int32_t status) override;
    void setSkipWorldStateOnLoad() override;
    // Gives -1 without a save creator, otherwise the creator's own result; a negative one also
    // hides the loading mark.
    std::int32_t loadStep() override;

    void clearZonePending() override;
    // The field script is released before the dispose trigger fires, and the trigger fires even
    // when there is no zone interface.
    void runZoneShutdownStep() override;
    void requestZoneDisposal() override;
    bool zoneDisposalPending() override;

    void resetFieldRoot() override;
    void resetShutters() override;
    void runYarisugiSetUp() override;

    void setCinemaEnabled(bool on) override;
    void setCinemaDebug(bool on) override;

    void clearGuiFilters() override;
    void clearGuiState() override;
    void cancelDebugMenus() override;
    void releaseGuiScreens() override;
    void setGuiMenuTestMode() override;
    void queueTitleLoad() override;
    void drainMainQueue() override;

    bool hasFileListLoader() override;
    void queueFileList() override;
    bool fileListIdle() override;
    void removeFileList() override;

    void setMemoryBudgetState(std::int32_t state) override;

private:
    // Borrowed and used without a null check, so it must be valid whenever a service is called.
    AppGame* game_;
};

}  // namespace vireo
