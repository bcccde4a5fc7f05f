// The battle API: neutral answers without a battle, the hit entry's refusals, the player's
// hit-point drain with its carried hundredths, and the locked entries called from a second
// thread while damage sources run.
#include <app/common/battle/script/BattleApi.h>
#include <app/common/battle/ai/BattleAggressiveAction.h>
#include <app/common/battle/camera/BattleCinematicBattleModeControl.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "../DamageSourceFixture.h"

namespace vireo::battle::test {
namespace {

// A plain TEST rather than the fixture, so no battle is made, and the ASSERT stops the test if one
// is left over from elsewhere. Neutral does not mean zero throughout: counts and points answer 0,
// while positions, scene, mode and style answer -1 and two state queries answer true.
TEST(BattleApiWithoutBattleTest, EveryEntryAnswersItsNeutralValue) {
    ASSERT_EQ(BattleMain::instance(), nullptr);
    const Vector zero(0, 0, 0, 1);
    EXPECT_FALSE(BattleApi::canDamageSourceHit(0, 0));
    EXPECT_EQ(BattleApi::hitCharacter(0, 0, 1, 255, zero, zero, nullptr), 0);
    // Entries that return nothing have no answer to compare; reaching the next line without a
    // battle is their whole check.
    BattleApi::setDamageSourceValue(0, 5);
    BattleApi::drainPlayerHp(0.5f);
    EXPECT_EQ(BattleApi::getHp(0), 0);
    EXPECT_EQ(BattleApi::getMaxHp(0), 0);
    EXPECT_EQ(BattleApi::getQvt(0), 0);
    EXPECT_EQ(BattleApi::getMaxQvt(0), 0);
    BattleApi::onShortCutIn(0, 1);
    BattleApi::onShortCutOut(0, 1);
    EXPECT_EQ(BattleApi::getPlayerStandingPosition(), -1);
    std::int32_t handles[19];
    EXPECT_EQ(BattleApi::getPartyHandles(handles, 19), 0);
    EXPECT_EQ(BattleApi::getEnemyHandles(handles, 19), 0);
    EXPECT_EQ(BattleApi::getCharaHandles(handles, 19), 0);
    EXPECT_FALSE(BattleApi::testBattleFlag(3));
    // Ending and idle are the entries that answer true here, so code that waits for either is not
    // held up when the battle is already gone.
    EXPECT_TRUE(BattleApi::isBattleEnding());
    EXPECT_EQ(BattleApi::getBattleSceneId(), -1);
    // The matrix starts away from the origin, so the zero in row 3 shows that the entry wrote to
    // it; the 1 in row 0 rules out a matrix that was merely zeroed.
    Matrix44 m = at(5, 5, 5);
    BattleApi::getFieldMatrix(m);
    EXPECT_EQ(m.row[3].x, 0.0f);
    EXPECT_EQ(m.row[0].x, 1.0f);
    EXPECT_FALSE(BattleApi::isLiveBattleObject(0));
    EXPECT_FALSE(BattleApi::isPlayerHandle(0, false));
    EXPECT_FALSE(BattleApi::isPlayerHandle(0, true));
    EXPECT_TRUE(BattleApi::isBattleIdleOrFlag5());
    BattleApi::setEffectEnemyMark(3, true);
    const FixedName def = BattleApi::getDefaultAbilityName();
    // The length is bounded at 16, so a name that fills its characters without a terminator is not
    // read past its end.
    EXPECT_EQ(std::string(def.chars, strnlen(def.chars, 16)), "at900_00");

    EXPECT_FALSE(BattleApi::isPlayingCinema(FixedName{}));
    // False here although there is no cinema at all: only a battle whose player holds an empty
    // name answers true.
    EXPECT_FALSE(BattleApi::isCinemaLinkEmpty());
    EXPECT_EQ(BattleApi::getCinemaActorFactory(), nullptr);
    BattleApi::addDropItem(def, 1);
    EXPECT_EQ(BattleApi::getBattleTypeValue(), 0);
    EXPECT_EQ(BattleApi::startRuntimeDamageSources(0, BattleRuntimeDamageSourceRequest{}), 0);
    BattleApi::setActionPropSpan(0, 1.0f);
    const std::int32_t record[4] = {};
    EXPECT_EQ(BattleApi::postCinematicRequest(record), 0);
    BattleApi::setAggressiveActionValue(0, 1);
    EXPECT_EQ(BattleApi::getBattleMode(), -1);
    BattleApi::dispatchActionProp(0, 1, 2, record);
    BattleApi::dispatchActionPropSpan(0, 1, 2, record, 3);
    BattleApi::runCinematicModeClip(record, record);
    BattleApi::playBattleSound(def, def, 1);
    EXPECT_EQ(BattleApi::startBattleWithRepeat(12, 0), -1);
    EXPECT_EQ(BattleMain::getCurrentStyleIndex(), -1);
}

// The value is copied into an object that was default-built first, so this runs the assignment
// operator and not the copy constructor.
TEST(BattleApiWithoutBattleTest, AVectorCommandKeepsItsFourComponentsThroughCopies) {
    const BattleCommandValue made = BattleApi::makeVectorCommand(Vector(1.5f, -2.0f, 3.25f, 1.0f));
    BattleCommandValue copy;
    copy = made;
    EXPECT_EQ(copy.tag(), 14u);
    const float expected[4] = {1.5f, -2.0f, 3.25f, 1.0f};
    for (int i = 0; i < 4; ++i) {
        float f = 0;
        const std::int32_t bits = copy.word(i);
        // word() returns the component's bits as an integer. Converting that number would give
        // 1069547520 for 1.5f, so the bytes are copied into a float instead.
        std::memcpy(&f, &bits, sizeof f);
        EXPECT_EQ(f, expected[i]) << i;
    }
    // The scalar readers use the first component: asFloat() gives 1.5, and asInt() converts it to
    // 1 instead of returning its bits.
    EXPECT_EQ(copy.asFloat(), 1.5f);
    EXPECT_EQ(copy.asInt(), 1);
}

class ApiTest : public DamageSourceTest {};

TEST_F(ApiTest, HitsOnlyCharactersInTheBattle) {
    rows({{"hit", {{"i16SustainFrame", "-1"}}}});
    const std::int32_t owner = chara(0);
    const std::int32_t target = chara(1);
    const std::int32_t h = create(owner, target, "hit");
    const Vector p(0, 0, 0, 1);
    EXPECT_EQ(BattleApi::hitCharacter(target, h, 1, 255, p, p, nullptr), 2);
    get(target)->setJoined(0);
    // The handle still names a live character, but one that has not joined the battle is refused
    // with 0.
    EXPECT_EQ(BattleApi::hitCharacter(target, h, 1, 255, p, p, nullptr), 0);
    EXPECT_EQ(BattleApi::hitCharacter(target, 0x7fff0001, 1, 255, p, p, nullptr), 0);
    // Still the one entry from the landed hit: a refused call does not get as far as the hit
    // reception.
    EXPECT_EQ(hitLog().size(), 1u);
    BattleApi::setDamageSourceValue(h, 77);
    EXPECT_EQ(source(h)->clipValue, 77);
    // Without the test's stand-in the character's own reception answers: the hit lands and,
    // with no damage expression loaded, deals nothing.
    testing::setHitReception(nullptr);
    get(target)->setJoined(1);
    // Again 2, now from the character's own reception, so the answer means that the hit landed and
    // says nothing about points lost.
    EXPECT_EQ(BattleApi::hitCharacter(target, h, 1, 255, p, p, nullptr), 2);
    EXPECT_EQ(get(target)->getHp(), 1000);
}

// The number given to chara() decides the side: the characters made with 1 and 5 are listed as
// enemies, those made with 0 and 3 are not.
TEST_F(ApiTest, HandlesQueriesAndThePlayer) {
    const std::int32_t player = chara(0);
    const std::int32_t friendly = chara(3);
    const std::int32_t e1 = chara(1);
    const std::int32_t e5 = chara(5);
    battle_->playerHandle = player;
    battle_->partyHandles[0] = player;
    // Place 1 is left out on purpose. The list is packed on the way out, so the friend in place 2
    // must come back as out[1].
    battle_->partyHandles[2] = friendly;
    get(player)->setStandingPosition(2, false);
    std::int32_t out[19];
    ASSERT_EQ(BattleApi::getPartyHandles(out, 19), 2);
    EXPECT_EQ(out[1], friendly);
    ASSERT_EQ(BattleApi::getEnemyHandles(out, 19), 2);
    EXPECT_EQ(out[0], e1);
    EXPECT_EQ(out[1], e5);
    EXPECT_EQ(BattleApi::getCharaHandles(out, 19), 4);
    // Four characters but room for two: the answer is the number of handles written, not the
    // number that exist, and the array is not overrun.
    EXPECT_EQ(BattleApi::getCharaHandles(out, 2), 2);
    EXPECT_EQ(BattleApi::getPlayerStandingPosition(), 2);
    EXPECT_TRUE(BattleApi::isPlayerHandle(player, false));
    // The second argument turns the question round: with true the player's own handle answers
    // false and an enemy's answers true.
    EXPECT_FALSE(BattleApi::isPlayerHandle(player, true));
    EXPECT_TRUE(BattleApi::isPlayerHandle(e1, true));
    EXPECT_EQ(BattleApi::getHp(e1), 1000);
    EXPECT_EQ(BattleApi::getMaxHp(e1), 1000);
    EXPECT_TRUE(BattleApi::isLiveBattleObject(e1));
}

TEST_F(ApiTest, CinemaEntriesAndRefusedClipValues) {
    FixedName name{};
    // Ten letters go into a zeroed name, so the rest stays zero and ends the text. The other name
    // differs in the tenth letter alone, which a comparison of a shorter prefix would miss.
    std::memcpy(name.chars, "bc_m745_01", 10);
    FixedName other = name;
    other.chars[9] = '2';
    EXPECT_FALSE(BattleApi::isPlayingCinema(name));
    // Holding the name is not enough: state 3 does not count as playing, state 4 does.
    battle_->cinemaPlayer.setPlayingForTesting(3, name);
    EXPECT_FALSE(BattleApi::isPlayingCinema(name));
    battle_->cinemaPlayer.setPlayingForTesting(4, name);
    EXPECT_TRUE(BattleApi::isPlayingCinema(name));
    EXPECT_FALSE(BattleApi::isPlayingCinema(other));
    battle_->cinemaPlayer.setPlayingForTesting(0, FixedName{});
    EXPECT_TRUE(BattleApi::isCinemaLinkEmpty());
    EXPECT_EQ(BattleApi::getCinemaActorFactory(), nullptr);
    // Aggressive-action indices come from clip data: the value reaches the action in that
    // place of the table; -1, an empty place and an index outside 0..3 change nothing.
    const std::int32_t handle = battle_->createAggressiveAction(-1, 0);
    ASSERT_NE(handle, -1);
    auto* action = battle_->aggressiveActions[handle & 0xffff]->asBattleAggressiveAction();
    ASSERT_NE(action, nullptr);
    // The low 16 bits of the handle are the action's index in the table, so a handle of 0x00010002
    // would mean place 2.
    const std::int32_t place = handle & 0xffff;
    // The rows run in order on one action. The first stores 9, the refused ones must leave that 9,
    // and the last stores -3, which shows that the index is checked and the value is not. (place +
    // 1) % 4 stays within 0..3 but names a place with no action.
    const struct {
        std::int32_t index, value, kept;
    } values[] = {{place, 9, 9}, {-1, 5, 9}, {4, 5, 9}, {255, 5, 9}, {-7, 5, 9}, {(place + 1) % 4, 5, 9}, {place, -3, -3}};
    for (const auto& v : values) {
        SCOPED_TRACE(v.index);
        BattleApi::setAggressiveActionValue(v.index, v.value);
        EXPECT_EQ(action->value(), v.kept);
    }
    battle_->releaseAggressiveAction(handle, true);
    const std::int32_t c = chara(1);
    BattleRuntimeDamageSourceRequest request;
    std::memcpy(request.name.chars, "?_01", 4);
    EXPECT_EQ(BattleApi::startRuntimeDamageSources(c, request), 0);
    EXPECT_EQ(BattleApi::startRuntimeDamageSources(0x7fff0001, request), 0);
    // The battle's mode follows its camera-mode switch, whichever camera it made active.
    for (const std::int32_t mode : {0, 1, 3, 4, -1}) {
        // -1 is passed through like the other modes, so a caller cannot tell it from the answer
        // given without a battle.
        battle_->cameraMode = mode;
        EXPECT_EQ(BattleApi::getBattleMode(), mode);
    }
}

TEST_F(ApiTest, CinematicModeClipsReachTheControlUntilTheBattleIsDecided) {
    ASSERT_NE(battle_->cinematicControl, nullptr);
    const std::int32_t record[4] = {1, 2, 3, 4};
    BattleApi::runCinematicModeClip(record, record + 1);
    EXPECT_EQ(battle_->cinematicControl->executedClips, 1);
    // Flag 26 marks the battle as decided. Both ways in are tried, the API entry and the battle's
    // own call, and the counter has to stay at 1.
    battle_->setFlag(26, true);
    BattleApi::runCinematicModeClip(record, record + 1);
    EXPECT_EQ(battle_->executeCinematicClip(record, nullptr), 0);
    EXPECT_EQ(battle_->cinematicControl->executedClips, 1) << "a decided battle runs no clip";
    battle_->setFlag(26, false);
    // The control is kept aside and put back before the end, so the fixture tears down the battle
    // with the control it started with. Flag 26 is already off, which leaves the missing control
    // as the one reason for the 0.
    BattleCinematicBattleModeControl* control = battle_->cinematicControl;
    battle_->cinematicControl = nullptr;
    EXPECT_EQ(battle_->executeCinematicClip(record, nullptr), 0);
    battle_->cinematicControl = control;
    EXPECT_EQ(control->executedClips, 1);
}

TEST_F(ApiTest, DrainCarriesHundredthsAndNeverKills) {
    const std::int32_t player = chara(0);
    battle_->playerHandle = player;
    BattleChara* p = get(player);
    // 0.00025 of 1000 is a quarter of a point: the fourth drain takes one point.
    for (int i = 0; i < 3; ++i) BattleApi::drainPlayerHp(0.00025f);
    // Three drains have gathered 75 hundredths. Nothing is taken until they make a whole point,
    // and without the carry such small drains would never cost anything.
    EXPECT_EQ(p->getHp(), 1000);
    BattleApi::drainPlayerHp(0.00025f);
    EXPECT_EQ(p->getHp(), 999);
    // The fraction is of the maximum, not of what is left: 999 - 0.5 * 1000 = 499.
    BattleApi::drainPlayerHp(0.5f);
    EXPECT_EQ(p->getHp(), 499);
    // This asks for 1000 points from 499; the drain stops at 1, so the player stays alive.
    BattleApi::drainPlayerHp(1.0f);
    EXPECT_EQ(p->getHp(), 1);
    EXPECT_FALSE(p->isDead());
    // With bit 4 set the drain is ignored; otherwise a tenth of 1000 would leave 300.
    p->setFlag(4);
    p->setHp(400);
    BattleApi::drainPlayerHp(0.1f);
    EXPECT_EQ(p->getHp(), 400);
}

TEST_F(ApiTest, LockedEntriesFromAnotherThreadWhileSourcesRun) {
    rows({{"multi",
           {{"u4HitObstacleForm", "2"}, {"u1HitEnemy", "1"}, {"u1HitNonTarget", "1"}, {"u3MultiHitType", "2"},
            {"u16MultiHitInterval", "3"}, {"i12MultiHitLimit", "-1"}, {"i16SustainFrame", "30"}}}});
    const std::int32_t owner = chara(0);
    const std::int32_t target = chara(1);
    // A third character that no source is aimed at; it makes up the count of 3 that the reader
    // expects.
    chara(1);
    std::atomic<bool> stop{false};
    std::atomic<std::int32_t> reads{0};
    std::atomic<std::int32_t> wrong{0};
    // The lambda holds references to this function's locals, so it must be joined before they go.
    // That is why the checks below are EXPECT: a failed ASSERT would return early and destroy a
    // running thread. The reader only counts its mismatches, and they are compared after the join.
    std::thread reader([&] {
        while (!stop.load()) {
            std::int32_t out[19];
            const std::int32_t n = BattleApi::getCharaHandles(out, 19);
            if (n != 3) wrong.fetch_add(1);
            if (BattleApi::getHp(target) != 1000) wrong.fetch_add(1);
            // Any live source of the owner may or may not hit; the answer only has to come.
            BattleApi::canDamageSourceHit(target, -1);
            reads.fetch_add(1);
        }
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Two seconds of battle frames, a new source every half second.
    for (int f = 0; f < 120 && std::chrono::steady_clock::now() < deadline; ++f) {
        if (f % 30 == 0) {
            // The reader is already running, so the new source is made under the battle's lock.
            // The guard ends with this block, before the frame runs. Sources start at frames 0,
            // 30, 60 and 90.
            ThreadUtil::MutexExLock guard(&battle_->lock);
            EXPECT_NE(create(owner, target, "multi"), -1);
        }
        frame(17);
    }
    while (reads.load() < 10 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    stop.store(true);
    reader.join();
    EXPECT_EQ(wrong.load(), 0);
    // The yield loop above waits for ten reads or the deadline, so a reader stuck on the lock is
    // reported here as too few reads.
    EXPECT_GE(reads.load(), 10);
    // Without a landed hit the reader would have raced against idle sources and proved nothing.
    EXPECT_GT(hitLog().size(), 0u);
}

}  // namespace
}  // namespace vireo::battle::test
