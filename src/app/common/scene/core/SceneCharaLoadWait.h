// A screen's wait for the characters the scene is loading: 0 while they load, 2 once they
// stand (the screen then sets up what shows them), 3 when the wait ended with nothing to set
// up. Whoever loads characters for the screen sets it; the scene counts no character loads of
// its own, so a new wait stands at 2. Main thread.
#pragma once
#include <cstdint>

namespace vireo::scene {

class SceneCharaLoadWait {
public:
    static constexpr std::int32_t kWaiting = 0, kLoaded = 2, kEnded = 3;

    std::int32_t state() const { return state_; }
    void setState(std::int32_t state) { state_ = state; }

private:
    std::int32_t state_ = kLoaded;
};

// A new wait (released by releaseCharaLoadWait); null never.
SceneCharaLoadWait* createCharaLoadWait();
void releaseCharaLoadWait(SceneCharaLoadWait* wait);

}  // namespace vireo::scene
