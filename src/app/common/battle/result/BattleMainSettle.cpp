// The battle's settlement: the decided outcome turned into the current result record (time,
// GP, score points and rank, best record), the battle count and the trophies it reaches, and
// the record committed so the next battle of a run writes the next one.
#include <Kiva/Engine/Memory/SaidOnce.h>
#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/result/BattleExpression.h>
#include <app/common/battle/main/BattleMain.h>
#include <app/common/battle/main/BattleServices.h>
#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/battle/DatabaseBattleResult.h>
#include <app/common/db/battle/DatabaseBattleScene.h>
#include <app/common/db/menu/DatabaseConfig.h>
#include <app/common/db/battle/DatabaseTotalBattleScore.h>
#include <util/lib_sys/DebugLog.h>

#include <plat/os/Process.h>

namespace vireo::battle {

namespace {
// Paired with a nonzero resultMark, this ending kind makes a settlement partial, which costs it
// the scene drop and the death-zone GP but not its score.
constexpr std::int32_t kEndKindPartial = 5;
constexpr std::uint32_t kFieldBattleNoRewards = 1u << 15;
// The largest std::int32_t. The count stops here because one more increment would be signed
// overflow.
constexpr std::int32_t kBattleCountMax = 2147483647;

::Varn::Kiva::Engine::SaidOnce gNoResultsSaid, gNoTrophySaid, gNoFieldDropSaid, gNoRecordsSaid;

// Scenes whose won items stay out of the field's drops.
bool keepsFieldDrops(std::int32_t scene) {
    switch (scene) {
    case 1800: case 1801: case 5900: case 5901: case 5902: case 6800: case 7800: case 7801:
        return false;
    default:
        return true;
    }
}
}  // namespace

// The neighbours' parts of the settlement that are not built yet answer absent, said once.
bool BattleServices::sceneDropItem(std::int32_t scene, db::BattleSceneDrop* out) {
    db::BattleSceneInfo info;
    // getDrop runs only after load has answered 0, its success value, so out is never filled from
    // a row that was not loaded.
    return info.load(scene, 0) == 0 && info.getDrop(out, 0);
}
std::int32_t BattleServices::battleCount() { return db::getBattleCount(); }
void BattleServices::setBattleCount(std::int32_t count) { db::setBattleCount(count); }
void BattleServices::unlockTrophy(std::int32_t index) {
    if (gNoTrophySaid.First()) debugPrintf("[battle] no trophy service: trophy %d not unlocked\n", index);
}
void BattleServices::sendFieldDrop(const FixedName& item, std::int32_t, const float*) {
    if (gNoFieldDropSaid.First()) debugPrintf("[battle] no field item drops: <%s> not dropped\n", item.c_str());
}
void BattleServices::addInventoryItem(const FixedName& item, std::int32_t count) {
    db::addItem(&item, count, 0);
}

void BattleMain::noteFieldDropPlace(const FixedName& item, const Varn::Kiva::Engine::Math::Vector& position) {
    // A second note for the same item overwrites its position and takes no new slot, so the latest
    // place wins even when the table is full.
    for (std::int32_t i = 0; i < fieldDropPlaceCount; ++i)
        if (fieldDropPlaces[i].item == item) {
            fieldDropPlaces[i].position = position;
            return;
        }
    // The result keeps at most as many kinds: a further one has no drop to place.
    if (fieldDropPlaceCount >= kFieldDropPlaces) return;
    fieldDropPlaces[fieldDropPlaceCount++] = {item, position};
}

Varn::Kiva::Engine::Math::Vector BattleMain::fieldDropPlace(const FixedName& item) const {
    for (std::int32_t i = 0; i < fieldDropPlaceCount; ++i)
        if (fieldDropPlaces[i].item == item) return fieldDropPlaces[i].position;
    // An item without a noted place falls back to the translation row of the stage matrix, with w
    // set to 1 so that it is a point.
    Varn::Kiva::Engine::Math::Vector centre = stageMatrix.row[3];
    centre.w = 1.0f;
    return centre;
}

void BattleMain::settleBattle() {
    // The decision has usually named the outcome already; an outcome set from outside is kept.
    if (battleResult == 0) battleResult = decideEnding();
    if (battleResult < 1 || battleResult > 3)
        plat::os::fatal("BattleMain::settleBattle: the battle has no outcome (result %d)", battleResult);
    // Returns before anything is written or advanced, so after result 2 the current record stays
    // the current one.
    if (battleResult == 2) return;
    if (db::DatabaseBattleResultManager::instance() == nullptr) {
        if (gNoResultsSaid.First()) debugPrintf("[battle] no battle result manager: the battle is not settled\n");
        return;
    }
    // Kind 5 with a resultMark of 1 gives false; kind 5 with 0, or any other kind, gives true.
    const bool full = battleServices().sceneEndingKind(sceneId) != kEndKindPartial || resultMark == 0;
    // This path returns before settleScore, so it touches neither the score, the battle count, the
    // trophies nor the item hand-out.
    if (flag(53)) {
        // A debug-decided battle keeps only its difficulty.
        db::setBattleResultDifficulty(std::uint8_t(db::getDifficulty()));
        db::advanceBattleResult();
        return;
    }
    settleScore(full);
}

std::int32_t BattleMain::rollSceneDropItem(const db::BattleSceneDrop& drop) {
    // The chance is in ten-thousandths. At 2500 a roll of 2499 wins and 2500 loses; at 10000 or
    // more the item drops without drawing a random number, and at 0 or below it never drops.
    if (drop.item.isEmpty() || drop.chance <= 0) return 0;
    if (drop.chance < 10000) {
        const std::int32_t r = battleServices().randomIndex(10000);
        debugPrintf("----- scene drop item check -----\n");
        debugPrintf("%d=%s | rand(%d) : prob(%d)\n", 0, r < drop.chance ? "OK" : "NG", r, drop.chance);
        debugPrintf("  %d\n", drop.count);
        debugPrintf("---------------------------------\n");
        if (r >= drop.chance) return 0;
    }
    db::addBattleResultItem(drop.item, std::uint8_t(drop.count), 0, 0);
    return 1;
}

void BattleMain::settleScore(bool full) {
    BattleServices& s = battleServices();
    // Paused time does not count against the player. The division drops the remainder: 62500 ms
    // with 600 ms paused leaves 61900 ms, scored as 61 seconds.
    const std::int32_t timeMs = resultTimeMs - pausedTotalMs;
    const std::int32_t seconds = timeMs / 1000;
    const bool noRewards = (s.fieldBattleFlags() & kFieldBattleNoRewards) != 0;

    // This has to run before the percentage below, because the death-zone bonus raises gpGained,
    // from which that percentage is taken.
    if (full && !noRewards) {
        db::BattleSceneDrop drop{};
        if (s.sceneDropItem(sceneId, &drop)) rollSceneDropItem(drop);
        if (s.isDeathZoneBattle()) {
            const std::int32_t gp = s.battleConstant("iDZGpAdd", 2000);
            db::addGp(gp, 0);
            gpGained += gp;
        }
    }

    const std::int32_t difficulty = db::getDifficulty();
    db::addBattleResultTime(timeMs);
    db::setBattleResultOutcome(battleResult);
    db::setBattleResultDifficulty(std::uint8_t(difficulty));
    const std::int32_t gpUnit = s.battleConstant("iGpUnit", 2000);
    // Widened to 64 bits because gpGained times 100 leaves the 32-bit range above 21474836. With a
    // unit of 2000, 3000 GP gives 150 percent; a unit of 0 would divide by zero, so the percentage
    // is then not set.
    if (gpUnit != 0) db::setBattleResultPercent(std::int32_t(std::int64_t(gpGained) * 100 / gpUnit));

    FixedName scoreName{};
    // Only scenes with a score result name are scored. The others get an empty name in the record,
    // and no points, rank or best score are written for them here.
    if (db::findScoreResultName(sceneId, &scoreName) && !scoreName.isEmpty()) {
        const BattleChara* player = getBattleChara(playerHandle);
        const std::int32_t hpPercent = player != nullptr ? player->getHpPercentCeil() : 0;
        const std::int32_t points =
            calcBattleScore(hpPercent, gpInUse, usedItemCount, highestEnemyRank, difficulty, seconds);
        const std::int32_t grade = calcScoreRank(points, difficulty);
        // Read before updateBattleBestScore, and the points are copied out, so the comparison is
        // with the best from before this battle.
        const db::BattleScore* stored = db::findBattleBestScore(sceneId, difficulty);
        const std::int32_t storedPoints = stored != nullptr ? stored->value : 0;
        // A first result is a new best whatever its points, while equalling a stored best is not:
        // 500 against 500 keeps the old entry.
        const bool newBest = stored == nullptr || points > storedPoints;
        db::setBattleResultScoreName(scoreName);
        db::setBattleResultScore(points);
        db::setBattleResultGrade(std::uint8_t(grade));
        db::setBattleResultBestScore(newBest ? points : storedPoints);
        db::setBattleResultNewRecord(newBest ? 1 : 0);
        if (newBest) {
            db::updateBattleBestScore(sceneId, points, seconds, std::uint8_t(grade), difficulty);
            db::recordBossTime(difficulty, sceneId);
        }
        db::countBossDefeat(difficulty, sceneId);
        if (!flag(21)) db::addTotalBattleScore(sceneId, points);
        // Both thresholds are tested each time, so at 10 scenes trophy 42 is requested again along
        // with 43.
        const std::int32_t scored = db::countScoredBattleScenes();
        if (scored >= 1) s.unlockTrophy(42);
        if (scored >= 10) s.unlockTrophy(43);
    } else {
        db::setBattleResultScoreName(FixedName{});
    }

    std::int32_t count = s.battleCount();
    // A negative count is left as it is, with no increment and no trophy. Otherwise each threshold
    // already passed is requested again: a stored 299 becomes 300 and asks for trophies 34 and 35.
    if (count >= 0) {
        if (count < kBattleCountMax) ++count;
        s.setBattleCount(count);
        if (count >= 100) s.unlockTrophy(34);
        if (count >= 300) s.unlockTrophy(35);
        if (count >= 500) s.unlockTrophy(36);
    }
    if (sceneId == 11900) s.unlockTrophy(32);
    if (sceneId == 4990) s.unlockTrophy(33);

    db::sortBattleResultItems();
    if (!flag(21)) {
        // Works on a copy taken after the sort, so the loop's list stays fixed while the inventory
        // and field calls run.
        const db::DatabaseBattleResult result = db::copyBattleResult();
        for (std::int32_t i = 0; i < result.getDropCount(); ++i) {
            const db::BattleDrop& d = result.getDrop(i);
            // Bit 0x20 sends an item to the field, unless the scene is excluded, and it then skips
            // the inventory. Without that bit an item goes to the inventory unless its ability bit
            // is set; such an entry stays in the record only.
            if ((d.kind & 0x20u) != 0) {
                if (keepsFieldDrops(sceneId)) {
                    const Varn::Kiva::Engine::Math::Vector at = fieldDropPlace(d.item);
                    const float position[4] = {at.x, at.y, at.z, 1.0f};
                    s.sendFieldDrop(d.item, d.count, position);
                }
            } else if ((d.kind & db::kDropKindAbilityBit) == 0) {
                s.addInventoryItem(d.item, d.count);
            }
        }
    }
    // The enemy-information records, the play statistics and the party's experience have no
    // owner yet.
    if (gNoRecordsSaid.First())
        debugPrintf("[battle] no enemy information, statistics or experience yet: not settled\n");
    // Must stay last: the setters above name no record and write to the current one, so advancing
    // earlier would send the remaining values to the next battle's record.
    db::advanceBattleResult();
}

}  // namespace vireo::battle
