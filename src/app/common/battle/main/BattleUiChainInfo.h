// The battle HUD's chain info: the name of the battle's target (with her letter) at the top
// right. Made with the HUD and opened, told the target with values 0 whenever she changes
// (no target keeps the shown name), destroyed with the HUD. Owned by the battle UI manager;
// main thread.
#pragma once
#include <cstdint>

namespace vireo::battle {

class BattleUiChainInfo {
public:
    BattleUiChainInfo() = default;
    ~BattleUiChainInfo() { end(); }
    BattleUiChainInfo(const BattleUiChainInfo&) = delete;
    BattleUiChainInfo& operator=(const BattleUiChainInfo&) = delete;
    // Makes and opens the screen once; the next update tells it the target.
    void show();
    // The target now: sent when it differs from the one last sent.
    void update(std::int32_t target);
    void end();
    std::int32_t screen() const { return screen_; }
    std::int32_t sentTarget() const { return sentTarget_; }

private:
    std::int32_t screen_ = -1;
    std::int32_t sentTarget_ = -1;
    bool sent_ = false;
};

}  // namespace vireo::battle
