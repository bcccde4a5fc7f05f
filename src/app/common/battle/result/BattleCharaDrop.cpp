// Item drops of a defeated character: the condition bonuses gathered during the battle, the
// roll of the spec's five entries and the additions to the current battle result.
#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/result/BattleCharaDrop.h>
#include <app/common/battle/main/BattleMain.h>
#include <app/common/battle/main/BattleServices.h>
#include <app/common/db/battle/DatabaseBattleConstants.h>
#include <app/common/db/battle/DatabaseBattleResult.h>
#include <app/common/db/menu/DatabaseConfig.h>
#include <app/common/db/battle/DatabaseDatasheetInfo.h>
#include <plat/os/Process.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/ThreadUtil.h>
#include <Kiva/Engine/Memory/SaidOnce.h>

namespace vireo::battle {
namespace {

constexpr std::uint32_t kRolePlanner = 19;
constexpr std::int32_t kDropEntries = 5;
constexpr std::uint8_t kFieldDropFlag = 0x20;
constexpr std::int32_t kItemCategoryRare = -2;  // raw "u8ItemCategory" 5
constexpr std::int32_t kDropInfoItem = 56;

// Holds the result store's lock; a second hold by the same thread is a fault of the caller.
class CountedResultLock {
public:
    // The count is read after the lock is taken, so it covers this thread's holds only: 1 is the
    // first hold, and 2 or more is a nested one, which is fatal.
    explicit CountedResultLock(ThreadUtil::MutexEx* lock) : lock_(lock) {
        ThreadUtil::MutexEx::lock(lock_);
        if (lock_->lockCount > 1) plat::os::fatal("battle result store: the lock is already held by this thread");
    }
    ~CountedResultLock() { ThreadUtil::MutexEx::unlock(lock_); }
    CountedResultLock(const CountedResultLock&) = delete;
    CountedResultLock& operator=(const CountedResultLock&) = delete;

private:
    ThreadUtil::MutexEx* lock_;
};

bool isEmptyName(const FixedName& name) { return name.isEmpty(); }

}  // namespace

bool addDropToBattleResult(const db::BattleCharaSpecDrop& entry, std::int32_t count, std::int32_t rankMargin,
                           std::uint8_t flags) {
    db::DatabaseBattleResultManager* store = db::DatabaseBattleResultManager::instance();
    if (store == nullptr) {
        static ::Varn::Kiva::Engine::SaidOnce said;
        if (said.First()) debugPrintf("battle result store: absent, drop not recorded\n");
        return false;
    }
    // Held from reading the slot until the drop is added, so the slot that was checked cannot
    // change under the lock in between. The guard ends with this function, before the caller notes
    // a field drop's place.
    CountedResultLock guard(store->lock());
    const std::int32_t slot = store->getCurrentIndex();
    if (slot < 0 || slot >= db::kBattleResultRecords) plat::os::fatal("battle result store: slot %d", int(slot));
    store->currentResult().addDrop(entry.item, std::uint8_t(count), std::uint8_t(rankMargin), flags);
    return true;
}

// A slot without a spec name is unused and does not count, even though its HP may be 0. At most
// eight slots are read, whatever breakableCount says.
std::int32_t BattleChara::countDestroyedBreakableParts() const {
    std::int32_t n = 0;
    const std::uint32_t slots = breakableCount < 8 ? breakableCount : 8;
    for (std::uint32_t i = 0; i < slots; ++i)
        if (!breakableParts[i].spec.isEmpty() && breakableParts[i].hp <= 0) ++n;
    return n;
}

namespace {

// Which operation evaluates a kind: 0 defeat, 1 break, 2 status, 3 hit; -1 none.
std::int32_t operationOf(std::int32_t kind) {
    // Each kind belongs to one operation, so it is tested only at its own event. Kinds 7 and 9
    // make the same element test, but 7 on a hit and 9 at the defeat.
    switch (kind) {
    case 1: case 2: case 5: case 6: case 8: case 9: case 10: case 11: return 0;
    case 3: return 1;
    case 4: return 2;
    case 7: return 3;
    default: return -1;
    }
}

// Reports an argument outside its range; whether it was inside.
bool checkArgument(const char* spec, std::int32_t kind, std::int32_t arg, std::int32_t index) {
    bool ok = true;
    const char* what = nullptr;
    // Kinds 1, 2, 10 and 11 have no range here and pass. The result matters only to the cases that
    // ask for inRange; for the others an argument outside its range is just reported.
    switch (kind) {
    case 3: ok = arg >= 2 && arg <= 5, what = "崩し指定"; break;
    case 4: ok = arg >= 30 && arg <= 64, what = "バッドエンチャント指定"; break;
    case 5: case 6: ok = arg >= 10 && arg <= 44, what = "ステータス指定"; break;
    case 7: case 8: case 9: ok = arg >= 80 && arg <= 87, what = "攻撃属性指定"; break;
    default: return true;
    }
    if (!ok)
        reportDebugError(nullptr, __FILE__, __LINE__, kRolePlanner, "<%s>の条件ドロップアイテム<%d>の%sの引数がおかしいです",
                         spec, int(index + 1), what);
    return ok;
}

}  // namespace

// One pass over the five conditions for the operation; value is the event's (break level,
// status number, element bits).
static void addDropBonus(BattleChara& c, std::int32_t operation, std::uint32_t value) {
    if (!c.specHandle.isBound()) return;
    const FixedName specName = c.specHandle.getStoredName();
    for (std::int32_t i = 0; i < kDropEntries; ++i) {
        db::BattleCharaSpecDropCondition cond{};
        c.specHandle.getDropCondition(i, &cond);
        const std::int32_t kind = cond.kind;
        // Comes before the argument check, so a bad argument is reported only when its own
        // operation runs.
        if (operationOf(kind) != operation) continue;
        const std::int32_t arg = cond.argument;
        const bool inRange = checkArgument(specName.c_str(), kind, arg, i);
        bool met = false;
        switch (kind) {
        // Whole seconds are compared: at 60999 ms the time is 60, so an argument of 60 meets both
        // this kind and kind 2.
        case 1: met = battleTimeNow() / 1000 <= arg; break;
        case 2: met = battleTimeNow() / 1000 >= arg; break;
        // Arguments 2 to 5 stand for break levels 1 to 4.
        case 3: met = std::int32_t(value) == arg - 1; break;
        case 4: met = std::int32_t(value) == arg - 30; break;
        // Arguments 10 to 44 read bits 0 to 34 of the history. Kind 6 asks for the same status by
        // its number, 20 to 54, and looks at the present state instead of the history.
        case 5: met = inRange && ((c.statusHistory >> (arg + 10 - 20)) & 1) != 0; break;
        case 6: met = inRange && c.param.checkStatusEffect(arg + 10); break;
        // Argument 83 tests bit 3 of the event's elements. The mask keeps the shift within 32 bits
        // for an argument outside 80..87.
        case 7: case 9: met = ((value >> ((arg - 80) & 31)) & 1) != 0; break;
        // Met when the element's bit is still clear in the hit history. The range check comes
        // first because a negative shift is undefined.
        case 8: met = inRange && ((c.hitElementHistory >> (arg - 80)) & 1) == 0; break;
        // Argument 90 is met from drop rank 0 on, and 93 from rank 3 on.
        case 10: met = arg >= 90 && arg - 90 <= battleServices().dropRank(); break;
        case 11: met = c.countDestroyedBreakableParts() > 0; break;
        default: break;
        }
        // Adds up over calls: a kind 7 condition worth 100 that is met by three hits gives 300.
        // The sum is kept in 16 bits.
        if (met) c.dropConditionBonus[i] = std::uint16_t(c.dropConditionBonus[i] + cond.addedProbability);
    }
}

// Has to run before rollItemDrops, which reads the sums; a bonus added after the roll has no
// effect on it.
void BattleChara::addDropBonusOnDefeat(std::uint32_t elements) { addDropBonus(*this, 0, elements); }
void BattleChara::addDropBonusOnBreak(std::int32_t level) { addDropBonus(*this, 1, std::uint32_t(level)); }
void BattleChara::addDropBonusOnStatus(std::int32_t status) { addDropBonus(*this, 2, std::uint32_t(status)); }
void BattleChara::addDropBonusOnHit(std::uint32_t elements) { addDropBonus(*this, 3, elements); }

// The five entries are rolled independently, so several can drop. firstRare is shared by the
// rolls, so the rare effect plays once at most per call.
bool BattleChara::rollItemDrops() {
    debugPrintf("----- drop item check -----\n");
    bool firstRare = true;
    bool any = false;
    for (std::int32_t i = 0; i < kDropEntries; ++i) {
        db::BattleCharaSpecDrop entry{};
        if (specHandle.isBound()) specHandle.getDrop(i, &entry);
        if (rollItemDrop(entry, i, firstRare)) any = true;
    }
    debugPrintf("---------------------------\n");
    return any;
}

// An entry passes the rank gate, then the probability roll, then the count roll. Each refusal
// returns false before anything is recorded or shown.
bool BattleChara::rollItemDrop(const db::BattleCharaSpecDrop& entry, std::int32_t index, bool& firstRare) {
    if (isEmptyName(entry.item)) return false;
    BattleServices& services = battleServices();
    const std::int32_t nowRank = services.dropRank();
    if (std::int32_t(entry.unlockTiming) > nowRank) {
        debugPrintf("%d=NG | DropRank(%d) : NowRank(%d)\n", int(index), int(entry.unlockTiming), int(nowRank));
        return false;
    }
    const std::int32_t rankMargin = nowRank - std::int32_t(entry.unlockTiming);

    const std::int32_t elapsed = battleTimeNow();
    const std::int32_t difficulty = db::getDifficulty();
    const std::int32_t startMs = std::int32_t(entry.probabilityStartTime) * 1000;
    const std::int32_t endMs = std::int32_t(entry.probabilityEndTime) * 1000;
    std::int32_t base;
    // The end probability also holds when no times are set and on difficulty 0. Testing the end
    // time before the start time means the last branch has startMs < elapsed < endMs, so its
    // division never meets a zero span.
    if ((entry.probabilityStartTime == 0 && entry.probabilityEndTime == 0) || difficulty == 0 || elapsed >= endMs) {
        base = entry.probabilityEnd;
    } else if (elapsed <= startMs) {
        base = entry.probability;
    } else {
        const float sinceStart = float(elapsed - startMs);
        const float probSpan = float(std::int32_t(entry.probabilityEnd) - std::int32_t(entry.probability));
        const float timeSpan = float(endMs - startMs);
        // Linear between the two probabilities: from 1000 at 60 s to 500 at 120 s, 90 s gives 1000
        // + 30000 * -500 / 60000 = 750.
        base = entry.probability + std::int32_t(double(sinceStart) * double(probSpan) / double(timeSpan));
    }
    const std::int32_t cond = dropConditionBonus[index];
    // The condition bonus joins the base before the factors, so they scale it too.
    const std::int32_t p0 = base + cond;

    const db::BattleConstants constants;
    // The monster-book factor needs the book's open item; it stays 0 until the book says so.
    const float augur = 0.0f;
    // Rates are multipliers, so 1 is taken off to leave the extra share. The shares are added, not
    // multiplied: a hard rate of 1.5 and an auto ability of 25 turn 1500 into (1 + 0.5 + 0.25) *
    // 1500 = 2625.
    const float hard = difficulty == 2 ? constants.getHdItDrPrbRate() - 1.0f : 0.0f;
    float autoAb = 0.0f;
    BattleMain* battle = BattleMain::instance();
    if (const BattleChara* player = battle != nullptr ? BattleMain::getBattleChara(battle->playerHandle) : nullptr)
        autoAb = float(player->getAutoAbilityValue(98, -1)) * 0.01f;
    const float dZone = services.isDeathZoneBattle() && isEnemyGroup() ? constants.getDZItmDrpRate() - 1.0f : 0.0f;
    const std::int32_t prob =
        std::int32_t((1.0 + double(augur) + double(hard) + double(autoAb) + double(dZone)) * double(p0));

    std::int32_t r = -1;
    bool ok = false;
    // A probability of 0 cannot be won, not even by a forced entry. From 10000 on the drop is
    // certain and no random number is drawn, which the log shows as rand -1.
    if (prob != 0) {
        if (prob >= 10000 || services.dropEntryForced(index)) {
            ok = true;
        } else {
            r = services.randomIndex(10000);
            ok = r < prob;
        }
    }
    debugPrintf("%d=%s | rand(%5d) : prob(%5d)[ (base(%5d) + cond(%5d)) * (1.f + augur(%.2f) + hard(%.2f) + "
                "autoAb(%.2f) + dZone(%.2f)) ]\n",
                int(index), ok ? "OK" : "NG", int(r), int(prob), int(base), int(cond), double(augur), double(hard),
                double(autoAb), double(dZone));
    if (!ok) return false;

    std::int32_t count;
    std::int32_t lo = entry.count;
    std::int32_t hi = 0;
    if (difficulty == 0 || entry.maxCount == 0) {
        count = entry.count;
    } else {
        hi = entry.maxCount;
        // Only reported: the roll goes on with the reversed range.
        if (entry.maxCount < entry.count)
            reportDebugError(nullptr, __FILE__, __LINE__, kRolePlanner,
                             "<%s>のアイテムドロップ<%s>の最大入手数が最小入手数よりも小さいです",
                             specHandle.getStoredName().c_str(), entry.item.c_str());
        if (difficulty == 2) {
            const float rate = constants.getHdItDrRndNumRt();
            // Adding 0.9999 before the cut rounds a fraction up: 3 at a rate of 1.5 is 4.5 and
            // becomes 5.
            lo = std::int32_t(double(float(lo)) * double(rate) + 0.9999);
            hi = std::int32_t(double(float(hi)) * double(rate) + 0.9999);
        }
        // Inclusive of both ends; a reversed range counts from lo toward hi.
        const std::int32_t span = hi >= lo ? hi - lo + 1 : lo - hi + 1;
        const std::int32_t step = services.randomIndex(span);
        count = hi >= lo ? lo + step : lo - step;
    }
    std::uint8_t flags = 0;
    // Only the first entry can be a field drop. It is recorded with the flag and a count of 0,
    // which replaces the count rolled above.
    if (index == 0 && specHandle.isBound() && specHandle.isDropField()) {
        flags |= kFieldDropFlag;
        count = 0;
    }
    debugPrintf("  %2d | min(%2d)[base %2d] - max(%2d)[base %2d]\n", int(count), int(lo), int(entry.count), int(hi),
                int(entry.maxCount));

    const db::ItemInfo item(entry.item);
    // The place is noted only once the result has taken the drop. Without a result store the entry
    // still counts as won: the effect, the reveal and the return value below do not depend on it.
    if (addDropToBattleResult(entry, count, rankMargin, flags) && (flags & kFieldDropFlag) != 0 && battle != nullptr) {
        Varn::Kiva::Engine::Math::Vector at;
        getPosition(&at);
        battle->noteFieldDropPlace(entry.item, at);
    }
    if (item.isBound() && item.getCategory() == kItemCategoryRare && firstRare) {
        services.playRareDropEffect(handle());
        firstRare = false;
    }
    // Entry 0 reveals item 56 and entry 4 item 60.
    services.revealEnemyInfoItem(handle(), kDropInfoItem + index);
    return true;
}

}  // namespace vireo::battle
