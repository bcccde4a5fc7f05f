// The GUI's battle port as the running game answers it: whether a battle runs, the battle
// item bag's items usable while it fights, and the pause menu's answers (resume, leave),
// which the battle takes on its own next frame, never from inside the GUI's update. Main
// thread (the GUI's update and the battle's frame).
#pragma once
#include <app/common/gui/GuiBattlePort.h>

#include <atomic>
#include <cstdint>

namespace vireo {

class GameGuiBattlePort final : public gui::GuiBattlePort {
public:
    enum Request : std::int32_t { kNoRequest = 0, kResume = 1, kLeave = 2 };

    bool battleRunning() override;
    bool canUseItem(const FixedName& item) override;
    // The battle has no item or ability use from a menu yet: refused, said once each.
    bool useItem(const FixedName& item, std::int32_t slot) override;
    bool useAbility(const FixedName& ability) override;
    void endPause() override;
    void requestRestart() override;
    // The pause menu's last answer, once (kNoRequest when none is waiting).
    std::int32_t takeRequest() { return request_.exchange(kNoRequest); }

private:
    std::atomic<std::int32_t> request_{kNoRequest};
};

GameGuiBattlePort& gameGuiBattlePort();

}  // namespace vireo
