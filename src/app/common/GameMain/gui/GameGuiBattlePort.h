// The GUI's battle port as the running game answers it: whether a battle runs, the battle
// item bag's items and the GP abilities usable while it fights, the abilities the field
// ability menu may use, the world clock's stop, and the pause menu's answers (resume, leave),
// which the battle takes on its own next frame, never from inside the GUI's update. Main
// thread (the GUI's update and the battle's frame).
#pragma once
#include <app/common/gui/ports/GuiBattlePort.h>

#include <atomic>
#include <cstdint>

namespace vireo {

class GameGuiBattlePort final : public gui::GuiBattlePort {
public:
    enum Request : std::int32_t { kNoRequest = 0, kResume = 1, kLeave = 2 };

    bool battleRunning() override;
    bool isBattle9900() override;
    bool canUseItem(const FixedName& item) override;
    bool useItem(const FixedName& item, std::int32_t slot) override;
    // While the battle fights: its own test of the ability, and its use as a GP ability.
    // Outside a battle (the field ability menu): a teleport or time-stop ability that the
    // party leader has learned. A time-stop ability's use is the clock stop the menu then
    // starts; the teleport list moves the player itself (no use here).
    bool canUseAbility(const FixedName& ability) override;
    bool useAbility(const FixedName& ability) override;
    // The world clock's GP time stop: the field's "GPTimeStop" minutes.
    bool isClockStopped() override;
    void startClockStop() override;
    void endPause() override;
    void requestRestart() override;
    // The pause menu's last answer, once (kNoRequest when none is waiting).
    std::int32_t takeRequest() { return request_.exchange(kNoRequest); }

private:
    std::atomic<std::int32_t> request_{kNoRequest};
};

GameGuiBattlePort& gameGuiBattlePort();

}  // namespace vireo
