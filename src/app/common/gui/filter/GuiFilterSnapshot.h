// What the cross-fade and the encounter ask of the screen snapshots: a capture at a capture
// point, the end of a capture loop, whether the last capture is ready or still waiting, and
// drawing it over the frame. Until the snapshot manager installs itself no snapshot is ever
// ready and nothing waits, so the filters stand still rather than draw an empty frame.
#pragma once
#include <cstdint>

namespace vireo::gui::filter {

class GuiFilterSnapshot {
public:
    virtual ~GuiFilterSnapshot() = default;
    // Unlocked, never waits for the capture.
    virtual void request(std::int32_t capturePoint, bool loop) = 0;
    virtual void endLoop() = 0;
    virtual bool isReady() = 0;
    virtual bool isWaiting() = 0;
    virtual void draw(float alpha) = 0;

    // The installed snapshots, null when none.
    static GuiFilterSnapshot* installed();
    static void install(GuiFilterSnapshot* snapshot);
};

}  // namespace vireo::gui::filter
