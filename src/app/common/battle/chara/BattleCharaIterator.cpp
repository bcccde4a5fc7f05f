/*
 * Walks the battle's chain of objects, passing over those that are no characters and those the
 * filter turns down. init sets the walk to the first match and next steps on from there; both end
 * in seek, so after either call current is a match or null.
 */
#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/chara/BattleCharaIterator.h>

namespace vireo::battle {

namespace {
BattleChara* charaAfter(BattleObject* object) {
    // The object given is itself tested first, so a step onward must pass its chainNext.
    for (; object != nullptr; object = object->chainNext)
        if (BattleChara* chara = object->asBattleChara()) return chara;
    return nullptr;
}
}  // namespace

void BattleCharaIterator::init(std::int32_t walkKind, std::uint32_t walkFlags) {
    kind = walkKind;
    flags = walkFlags;
    const BattleMain* battle = BattleMain::instance();
    current = battle != nullptr ? charaAfter(battle->charas.first) : nullptr;
    seek();
}

BattleChara* BattleCharaIterator::next() {
    if (current == nullptr) return nullptr;
    current = charaAfter(current->chainNext);
    seek();
    return current;
}

bool BattleCharaIterator::matches(const BattleChara& c) const {
    const bool joined = c.testFlag(2) != 0;
    // Flags 0 visit the joined alone, 1 both sorts, 3 the unjoined alone; 2 by itself matches
    // nobody, as the unjoined still lack their own flag.
    if (joined ? (flags & kWithoutJoined) != 0 : (flags & kWithUnjoined) == 0) return false;
    if ((flags & kWithDead) == 0 && c.testFlag(4) != 0) return false;
    const bool leader = c.testFlag(1) != 0;
    switch (kind) {
        case 0: return true;
        case 1: return !leader;
        case 2: return c.isPlayerGroup();
        case 3: return c.isPlayerGroup() && !leader;
        case 4: return c.isEnemyGroup();
        case 6: return leader;
        case 7: return c.testFlag(34) != 0 && c.isEnemyGroup();
        case 8: return c.isEnemyGroup() && c.testFlag(34) == 0;
        case 9: return c.isPlayerGroup() && c.getPartySlot() == 0;
        case 10: return c.isPlayerGroup() && c.getPartySlot() == 1;
        case 11: return c.isPlayerGroup() && c.getPartySlot() == 2;
        case 12: return c.isGroup0();
        case 13: return c.isGroup2();
        default: return false;
    }
}

void BattleCharaIterator::seek() {
    while (current != nullptr && !matches(*current)) current = charaAfter(current->chainNext);
}

}  // namespace vireo::battle
