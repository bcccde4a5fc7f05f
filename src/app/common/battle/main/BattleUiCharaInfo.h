// The battle HUD's character information numbers: one screen per character whose death
// countdown runs (at most one per battle object), showing the countdown over her every frame.
// The screens open and close together with the HUD; a character's screen goes when her
// countdown ends or she leaves the battle, and all go with the HUD. Owned by the battle UI
// manager; main thread.
#pragma once
#include <cstdint>

namespace vireo::battle {

class BattleUiCharaInfo {
public:
    static constexpr std::int32_t kMax = 19;
    BattleUiCharaInfo() = default;
    ~BattleUiCharaInfo() { end(); }
    BattleUiCharaInfo(const BattleUiCharaInfo&) = delete;
    BattleUiCharaInfo& operator=(const BattleUiCharaInfo&) = delete;
    // Her countdown shows: her screen is made (opened when the others are open); again for a
    // character who has one changes nothing.
    void add(std::int32_t chara);
    void remove(std::int32_t chara);
    // Every screen opened or closed; screens made later follow.
    void setOpen(bool open);
    bool isOpen() const { return open_; }
    // Each character's countdown at her place; a character the battle no longer resolves
    // loses her screen.
    void update();
    void end();
    // The screen of a character (-1 none) and how many there are.
    std::int32_t screenOf(std::int32_t chara) const;
    std::int32_t count() const;

private:
    struct Entry {
        std::int32_t chara = -1;
        std::int32_t screen = -1;
    };
    Entry entries_[kMax];
    bool open_ = false;
};

}  // namespace vireo::battle
