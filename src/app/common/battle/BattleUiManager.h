// The battle UI manager as far as the battle spine reaches it: numbered UI events, layer
// refreshes, the pending request of the frame synchronisation and the per-frame update. The
// battle HUD does not exist yet: events are recorded (the last 16) and otherwise ignored.
// Owned by the battle main object's creator; main thread and the facade's callers under `lock`.
#pragma once
#include <cstdint>

namespace vireo::battle {

class BattleUiManager {
public:
    static constexpr std::int32_t kRecorded = 16;
    // The current event again is ignored unless forced.
    void sendEvent(std::int32_t event, bool forced = false);
    void refresh();
    void refreshLayer(std::int32_t layer);
    void runPendingRequest();
    void update(std::int32_t scaledMs);

    // The recorded events, oldest first (at most kRecorded), and how many were sent in all.
    std::int32_t eventCount() const { return sent_; }
    std::int32_t recentEvent(std::int32_t back) const;
    bool sawEvent(std::int32_t event) const;

private:
    std::int32_t events_[kRecorded] = {};
    std::int32_t sent_ = 0;
    bool reported_ = false;
};

}  // namespace vireo::battle
