// A walk over the battle's characters with a filter: build it, then while `current` is not
// null use it and call next. Lives on the caller's stack and owns nothing; the caller holds the
// battle's `lock` for the walk.
#pragma once
#include <cstdint>

namespace vireo::battle {

class BattleChara;

class BattleCharaIterator {
public:
    // flags: 1 visit characters that have not joined, 2 skip those that have, 4 visit the dead.
    static constexpr std::uint32_t kWithUnjoined = 1;
    static constexpr std::uint32_t kWithoutJoined = 2;
    static constexpr std::uint32_t kWithDead = 4;

    BattleCharaIterator() { init(0, kWithDead); }
    BattleCharaIterator(std::int32_t kind, std::uint32_t flags) { init(kind, flags); }

    // Kinds: 0 all, 1 not the leader, 2 player side, 3 player side but not the leader, 4 enemy
    // side, 5 none, 6 the leader, 7 the enemy that is the player's target, 8 the other enemies,
    // 9-11 the player side's party slots 0-2, 12 group 0, 13 group 2; any other kind none.
    void init(std::int32_t kind, std::uint32_t flags);
    // The next match (null at the end, and null again after it).
    BattleChara* next();

    std::int32_t kind = 0;
    std::uint32_t flags = 0;
    BattleChara* current = nullptr;

private:
    bool matches(const BattleChara& chara) const;
    void seek();
};

}  // namespace vireo::battle
