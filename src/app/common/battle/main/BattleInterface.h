// The battle's frame object: made once by the resident initialiser, it creates the resident
// battle main object and turns the application's frame hooks into battle updates; destroying
// it destroys the battle main object. Main thread.
#pragma once
#include <util/lib_sys/AppGameFrame.h>

#include <cstdint>

namespace vireo::battle {

class BattleInterface final : public AppGameFrameInterface<BattleInterface> {
public:
    BattleInterface();
    ~BattleInterface() override;
    BattleInterface(const BattleInterface&) = delete;
    BattleInterface& operator=(const BattleInterface&) = delete;

    void onInitialize() override;
    // The battle's debug view; its last stage moves the event log on and draws it.
    void onDebugDraw() override;
    // The battle's frame synchronisation: the UI manager's pending request, then, unless the
    // battle is paused or held (bits 28, 35, 71), one take and release of `lock` as a barrier.
    void onDrawEnd() override;
    // One battle frame: ticks are 300,000 to the second.
    void onUpdate(std::int32_t* ticks) override;
    // The deferred commands' phase (unless bits 28, 35, 71).
    void updateScene(std::int32_t* ticks) override;
    void onPause(std::uint32_t flags) override;
    void onResume(std::uint32_t flags) override;
    // Flag bit 28: the application paused the battle.
    bool isPaused() const;

    // The frame's time step in whole ms: (float)(ticks / 300,000.0) x 1,000.0, truncated.
    static std::int32_t ticksToMs(std::int32_t ticks);
};

}  // namespace vireo::battle
