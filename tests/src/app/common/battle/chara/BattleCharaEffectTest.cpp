// A battle character's effects and sounds read back from the effect layer's and the sound
// layer's stand-ins (the effect stand-in hands out handles): kinds on parts, the end notice,
// the kind-4/5 rule, the timers and throttles, the event operations, destruction, and the end
// notice from another thread while the battle thread plays.
#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/chara/BattleCharaEffect.h>
#include <app/common/effect/EffectPlay.h>
#include <app/common/sound/GeneralSe.h>
#include <util/lib_sys/ThreadUtil.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "../DamageSourceFixture.h"

namespace vireo::battle::test {
namespace {

namespace fx = vireo::effect;
using Calls = std::vector<fx::testing::StandInCall>;

// Reads at most 16 characters, so a name that fills its field without a closing zero still
// converts.
std::string str(const FixedName& n) { return std::string(n.chars, strnlen(n.chars, 16)); }

// A handle of -2 counts the call for every handle. It cannot be -1, because that is the value an
// empty entry holds.
std::int32_t count(const Calls& calls, const char* call, std::int32_t handle = -2) {
    std::int32_t n = 0;
    for (const auto& c : calls)
        if (std::strcmp(c.call, call) == 0 && (handle == -2 || c.handle == handle)) ++n;
    return n;
}

// Taking the calls empties the recorder, so each use returns the sounds played since the last one.
// The tests rely on this to tell the sound of switching off from the sound of switching on.
std::vector<std::string> sounds2d() {
    std::vector<std::string> out;
    for (const auto& c : sound::testing::takeSound2dCalls()) out.push_back(str(c.key));
    return out;
}

class CharaEffectTest : public DamageSourceTest {
protected:
    // The base fixture comes first because chara() and scene_ need it. Three parts are set on the
    // scene object so that a kind played on parts gives three effects, the number most tests below
    // count on.
    void SetUp() override {
        DamageSourceTest::SetUp();
        fx::testing::setStandInHandles(true);
        drain();
        // The hit throttle belongs to the class and not to one character. Without the reset, hits
        // played by an earlier test could use up the six that the throttle test expects.
        BattleCharaEffect::resetHitThrottle();
        h_ = chara(1);
        c_ = get(h_);
        scene_.partCounts[c_->sceneObjectHandle] = 3;
    }
    void TearDown() override {
        drain();
        fx::testing::setStandInHandles(false);
        DamageSourceTest::TearDown();
    }
    // Each take call hands over its record and leaves it empty. Dropping the results means that
    // later counts cover just what a test does from here on.
    static void drain() {
        fx::testing::takePlayedEffects();
        fx::testing::takeStandInCalls();
        sound::testing::takeSound2dCalls();
        sound::testing::takeGeneralSe3dCalls();
    }
    BattleCharaEffect& fx() { return c_->effect; }
    std::int32_t h_ = -1;
    BattleChara* c_ = nullptr;
};

TEST_F(CharaEffectTest, DeathPlaysBothKindsAndTheEndOfPartZeroClearsTheWholeKind) {
    scene_.matrices[c_->sceneObjectHandle] = at(1.0f, 0.0f, 2.0f);
    fx().playDeath();
    const auto played = fx::testing::takePlayedEffects();
    // The size is asserted, not just expected, because the lines below index up to played[3].
    ASSERT_EQ(played.size(), 4u) << "kind 0 on part 0, kind 1 on each of three parts";
    EXPECT_EQ(played[0].leafId, kSystemEffect + 43);
    for (std::size_t i = 1; i < 4; ++i) {
        EXPECT_EQ(played[i].leafId, kSystemEffect + 44);
        // Entry 0 is the kind 0 effect, so the parts are shifted by one: played[1] sits on part 0
        // and played[3] on part 2.
        EXPECT_EQ(played[i].slot, std::int32_t(i - 1));
        EXPECT_EQ(played[i].category, 778);
        EXPECT_EQ(played[i].listener != nullptr, i == 1) << "only part 0 carries the listener";
    }
    const auto se = sound::testing::takeGeneralSe3dCalls();
    ASSERT_EQ(se.size(), 1u);
    EXPECT_EQ(str(se[0].key), "system_m_dead");
    EXPECT_FLOAT_EQ(se[0].position[2], 2.0f);

    const BattleCharaEffect::Kind& k1 = fx().kinds[1];
    ASSERT_NE(k1.ids[2], -1);
    // The notice names part 0's id alone, yet all three ids must go back to -1. Parts 1 and 2
    // carry no listener, so no notice of their own would free their entries.
    fx().onEffectEnded(nullptr, k1.ids[0]);
    for (std::int32_t id : k1.ids) EXPECT_EQ(id, -1);
    EXPECT_EQ(count(fx::testing::takeStandInCalls(), "destroyEffect"), 0) << "the part effects fade by themselves";
    // Clearing the ids does not drop the active mark. That falls in updateTimers, and here not
    // before kind 0 has ended as well: the first timer step leaves it at 1, the step after kind
    // 0's notice brings it to 0.
    EXPECT_EQ(fx().kinds[1].active, 1);
    fx().updateTimers(16.0f);
    EXPECT_EQ(fx().kinds[1].active, 1) << "kind 0 still plays";
    fx().onEffectEnded(nullptr, fx().kinds[0].ids[0]);
    // An id of -1 equals what empty entries hold, so this notice must pass without matching them
    // as if they were playing.
    fx().onEffectEnded(nullptr, -1);
    fx().updateTimers(16.0f);
    EXPECT_EQ(fx().kinds[0].active, 0);
    EXPECT_EQ(fx().kinds[1].active, 0);
}

TEST_F(CharaEffectTest, KindFourHidesKindFiveUntilItEnds) {
    // Adopting takes over a handle made elsewhere: 900 goes into entry 0 of kind 5 and gets the
    // listener, so its end is noticed like that of an effect the character started itself.
    fx().adoptEffect(true, 900);
    EXPECT_EQ(fx().kinds[5].ids[0], 900);
    EXPECT_EQ(count(fx::testing::takeStandInCalls(), "setEffectListener", 900), 1);
    fx().playAbilityStart();
    ASSERT_NE(fx().kinds[4].ids[0], -1);
    EXPECT_EQ(fx().kind5Hidden, 1);
    Calls calls = fx::testing::takeStandInCalls();
    ASSERT_EQ(count(calls, "setEffectActive", 900), 1);
    for (const auto& c : calls) {
        if (c.handle != 900) continue;
        // The first value is 0 when the effect is hidden and 1 when it is shown again further
        // down.
        EXPECT_EQ((std::vector<int>{c.values[0], c.values[1], c.values[2]}), (std::vector<int>{0, 0, 1}));
    }
    // A timer step alone must not bring kind 5 back. It needs kind 4's end notice first and then a
    // step.
    fx().updateTimers(16.0f);
    EXPECT_EQ(fx().kind5Hidden, 1) << "kind 4 still plays";
    fx().onEffectEnded(nullptr, fx().kinds[4].ids[0]);
    fx().updateTimers(16.0f);
    EXPECT_EQ(fx().kind5Hidden, 0);
    calls = fx::testing::takeStandInCalls();
    ASSERT_EQ(count(calls, "setEffectActive", 900), 1);
    EXPECT_EQ(calls.back().values[0], 1);
    // Kind 5 played stops kind 4.
    fx().playAbilityStart();
    // The id is copied before kind 5 plays, because stopping kind 4 at once sets its entries to -1
    // and the handle to look for would be lost.
    const std::int32_t four = fx().kinds[4].ids[1];
    fx().playKindOnMain(5, c_->sceneObjectHandle, FixedName{}, 3, true, 255, -1, 6);
    EXPECT_EQ(fx().kinds[4].ids[0], -1);
    EXPECT_EQ(count(fx::testing::takeStandInCalls(), "destroyEffect", four), 1);
}

TEST_F(CharaEffectTest, StopWithFadeAsksToFinishAndWithoutDestroysAtOnce) {
    fx().setDurask(true);
    const std::int32_t id0 = fx().kinds[14].ids[0];
    ASSERT_NE(id0, -1);
    // Drops the calls made while starting the kind, so the counts below belong to stopKind.
    fx::testing::takeStandInCalls();
    fx().stopKind(14, true);
    Calls calls = fx::testing::takeStandInCalls();
    EXPECT_EQ(count(calls, "finishEffect"), 3);
    EXPECT_EQ(fx().kinds[14].ids[0], id0) << "the ids wait for the end notice";
    // The second stop works on the ids the fading one left in place. Three effects are destroyed
    // but one listener is cleared, since part 0 alone has one.
    fx().stopKind(14, false);
    calls = fx::testing::takeStandInCalls();
    EXPECT_EQ(count(calls, "clearEffectListener", id0), 1);
    EXPECT_EQ(count(calls, "destroyEffect"), 3);
    EXPECT_EQ(fx().kinds[14].ids[0], -1);
}

TEST_F(CharaEffectTest, StyleChangesWithinTheWindowPlayTheEffectsOnceAndTheSoundEachTime) {
    fx().playStyleChange();
    // The window is 500 ms long: at 499 the second change is still held back, and one more
    // millisecond below opens it again. The held change does not restart the window, or that last
    // step would not be enough.
    fx().updateTimers(499.0f);
    fx().playStyleChange();
    auto played = fx::testing::takePlayedEffects();
    ASSERT_EQ(played.size(), 4u) << "the loose effect and one per part, once";
    EXPECT_EQ(played[0].leafId, kSystemEffect + 75);
    EXPECT_NE(played[0].flags & 0x10000u, 0u);
    EXPECT_EQ(played[1].leafId, kSystemEffect + 76);
    EXPECT_EQ(sounds2d(), (std::vector<std::string>{"magic_s_change", "magic_s_change"}));
    fx().updateTimers(1.0f);
    // With flag 162 set, one effect with another number replaces the loose effect and the three on
    // the parts.
    c_->setFlag(162);
    fx().playStyleChange();
    played = fx::testing::takePlayedEffects();
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0].leafId, kSystemEffect + 67);
}

TEST_F(CharaEffectTest, ThrottledHitEffectsPlaySixInTwoSecondsOfBattleTime) {
    // Both rows use the argument 5 but different effect names, so the argument alone cannot be
    // what holds an effect back. The slash row also has a second effect, which is why its hits are
    // counted by resource name.
    rows({{"slash",
           {{"sHitEffectId", "v1b85efbfd425f2"}, {"iHitEffectArg", "5"}, {"sEffId1", "flash"}, {"iEffArg1", "2"}}},
          {"plain", {{"sHitEffectId", "other"}, {"iHitEffectArg", "5"}}}});
    db::BattleDamageSourceInfo slash, plain;
    ASSERT_TRUE(slash.assign(name("slash")));
    ASSERT_TRUE(plain.assign(name("plain")));
    BattleHitResult hit;
    hit.detailFlags = BattleHitResult::kCharaContact;
    hit.hitDirection = Vector{128.0f, 0.0f, 0.0f, 0.0f};
    // Counts the throttled effect and skips the flash that comes with it. Each call empties the
    // record, so the next count starts from zero.
    auto mains = [&]() {
        std::int32_t n = 0;
        for (const auto& e : fx::testing::takePlayedEffects()) n += str(e.resourceName) == "v1b85efbfd425f2" ? 1 : 0;
        return n;
    };
    // The seven hits fall 0 to 600 ms after the first, all inside the two seconds, so the seventh
    // is the one held back. Adding 2000 ms later puts the next hit 2700 ms after the first, in a
    // new window.
    for (int i = 0; i < 7; ++i) {
        fx().playHitEffects(slash, hit, 0.0f);
        battle_->battleTimeMs += 100;
    }
    EXPECT_EQ(mains(), 6);
    for (int i = 0; i < 3; ++i) fx().playHitEffects(plain, hit, 0.0f);
    EXPECT_EQ(fx::testing::takePlayedEffects().size(), 3u) << "other effects are not held";
    battle_->battleTimeMs += 2000;
    fx().playHitEffects(slash, hit, 0.0f);
    EXPECT_EQ(mains(), 1) << "a new window";
    // The new window has room for five more hits, so the empty record comes from the missing
    // contact flag and not from the throttle.
    hit.detailFlags = 0;
    fx().playHitEffects(slash, hit, 0.0f);
    EXPECT_TRUE(fx::testing::takePlayedEffects().empty()) << "no contact, nothing";
}

TEST_F(CharaEffectTest, DuraskSoundsFollowTheBattleStateAndItsLoopStops) {
    fx().setDurask(true);
    EXPECT_EQ(sounds2d(), (std::vector<std::string>{"magic_d_rask_s", "magic_d_rask_l"}));
    EXPECT_EQ(fx::testing::takePlayedEffects().size(), 3u);
    fx().setDurask(false);
    EXPECT_EQ(sounds2d(), (std::vector<std::string>{"magic_d_rask_e"}));
    // The action state is changed before the effect is switched on again, and then neither
    // switching on nor switching off makes a 2D sound.
    c_->setActionState(2, true);
    fx().setDurask(true);
    fx().setDurask(false);
    EXPECT_TRUE(sounds2d().empty()) << "state " << c_->getBattleState();
}

TEST_F(CharaEffectTest, StatusVisualsTable) {
    struct Case {
        std::int32_t type;
        std::int32_t kind;
        std::int32_t number;
        std::int32_t visual;
    };
    // Each row gives the status type, the kind it plays in, the effect number added to
    // kSystemEffect and the expected statusVisual. Types 3, 4 and 5 share kind 12 and visual 2 and
    // differ in the effect alone; types 6 and 7 play but leave statusVisual at -1.
    const Case cases[] = {{2, 12, 12, 1}, {3, 12, 0, 2}, {4, 12, 1, 2}, {5, 12, 58, 2}, {6, 9, 91, -1}, {7, 10, 90, -1}};
    for (const Case& k : cases) {
        drain();
        fx().setStatusVisual(k.type, true);
        EXPECT_NE(fx().kinds[k.kind].ids[0], -1) << k.type;
        EXPECT_EQ(fx().statusVisual, k.visual) << k.type;
        bool found = false;
        for (const auto& e : fx::testing::takePlayedEffects()) found = found || e.leafId == kSystemEffect + k.number;
        EXPECT_TRUE(found) << k.type;
        fx().setStatusVisual(k.type, false);
        EXPECT_EQ(fx().statusVisual, -1) << k.type;
    }
    // The leader's own visuals only.
    drain();
    // The same call is made without and then with flag 1. The first must leave kind 18 empty, so
    // the one effect counted afterwards comes from the second.
    fx().setStatusVisual(23, true);
    EXPECT_EQ(fx().kinds[18].ids[0], -1);
    c_->setFlag(1);
    fx().setStatusVisual(23, true);
    auto played = fx::testing::takePlayedEffects();
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0].leafId, kSystemEffect + 2);
    EXPECT_NE(fx().kinds[18].ids[0], -1);
}

TEST_F(CharaEffectTest, WeaknessStatusesTurnTheirEffectsOn) {
    db::test::addSheet("r_status_eff", {{"sys26", {{"i16SysIdx", "26"}, {"i16GroupNo", "26"}}},
                                        {"sys52", {{"i16SysIdx", "52"}, {"i16GroupNo", "52"}}}});
    c_->refreshWeaknessEffects();
    EXPECT_EQ(fx().kinds[8].ids[0], -1) << "no status, no effect";
    for (const char* status : {"sys26", "sys52"}) {
        // A new character for each status keeps sys26 from still being there when sys52 is tested.
        BattleChara* c = get(chara(1));
        scene_.partCounts[c->sceneObjectHandle] = 3;
        std::int32_t id = -1;
        ASSERT_GE(c->applyStatusEffectByName(&id, db::test::name(status), -1, -1, FixedName{}, 1, false, 1.0f), 0);
        fx().stopKind(8, false);
        // Applying the status may already have started kind 8. Stopping it and draining the
        // records makes sure that what is found below was started by refreshWeaknessEffects.
        c->effect.stopKind(8, false);
        drain();
        c->refreshWeaknessEffects();
        EXPECT_NE(c->effect.kinds[8].ids[0], -1) << status;
        bool found = false;
        for (const auto& e : fx::testing::takePlayedEffects()) found = found || e.leafId == kSystemEffect + 9;
        EXPECT_TRUE(found) << status;
    }
}

TEST_F(CharaEffectTest, WithoutAnOwnerNothingHappens) {
    // Built without setOwner, so each call must return before it reaches the effect, sound or
    // scene layer. SetUp has emptied the effect and sound records, so one stray call would show.
    BattleCharaEffect lone;
    lone.playDeath();
    lone.playAbilityStart();
    lone.playStyleChange();
    lone.playBreak(true, false);
    lone.playTechnique();
    lone.setDurask(true);
    lone.setChant(true);
    lone.setAura(4, true);
    lone.setStatusVisual(3, true);
    lone.adoptEffect(true, 5);
    lone.stopAll(true);
    lone.updateTimers(10.0f);
    lone.setHighlight(true);
    EXPECT_TRUE(fx::testing::takePlayedEffects().empty());
    EXPECT_TRUE(fx::testing::takeStandInCalls().empty());
    EXPECT_TRUE(sound::testing::takeSound2dCalls().empty());
    EXPECT_TRUE(scene_.highlights.empty());
}

TEST_F(CharaEffectTest, DestructionUnbindsAndDestroysWhatStillPlays) {
    {
        // The inner block ends the object's life before the calls are read, so its destructor's
        // work is in the record.
        BattleCharaEffect e;
        e.setOwner(c_);
        e.playKindOnParts(6, c_->sceneObjectHandle, FixedName{}, 3, true, 255, -1, 6);
        const std::int32_t id0 = e.kinds[6].ids[0];
        drain();
        e.stopKind(6, true);  // left to fade: the listener is still attached
        // Throws away the finish requests of the fading stop. What is counted after the block is
        // the destructor's: one listener cleared, for entry 0, and three effects destroyed.
        fx::testing::takeStandInCalls();
        (void)id0;
    }
    const Calls calls = fx::testing::takeStandInCalls();
    EXPECT_EQ(count(calls, "clearEffectListener"), 1);
    EXPECT_EQ(count(calls, "destroyEffect"), 3);
}

TEST_F(CharaEffectTest, BreakAndHighlightAndAura) {
    fx().playBreak(true, true);
    EXPECT_TRUE(fx::testing::takePlayedEffects().empty());
    const std::int32_t leader = chara(0);
    get(leader)->setFlag(1);
    c_->setLastAttacker(leader);
    fx().playBreak(true, false);
    EXPECT_EQ(fx::testing::takePlayedEffects().size(), 3u);
    // The sounds were not taken after the first playBreak, so a single name here also shows that
    // the first call was silent.
    EXPECT_EQ(sounds2d(), (std::vector<std::string>{"magic_kuzu_1"}));

    fx().setHighlight(true);
    fx().setHighlight(false);
    ASSERT_EQ(scene_.highlights.size(), 2u);
    EXPECT_EQ(scene_.highlights[0].kind, 0);
    EXPECT_EQ(scene_.highlights[0].ms, 300);
    EXPECT_EQ(scene_.highlights[1].on, 0);

    // The aura takes the first allowed part from 1 as entry 0.
    scene_.partCounts[c_->sceneObjectHandle] = 8;
    // With eight parts, 0, 5 and 6 are left out. Part 1 stands in as entry 0 because that entry
    // carries the listener whose notice ends the kind; part 7 keeps its own index, so ids[7] is
    // filled while ids[5] stays -1.
    fx().setAura(5, true);
    const auto played = fx::testing::takePlayedEffects();
    ASSERT_FALSE(played.empty());
    EXPECT_EQ(played[0].slot, 1);
    EXPECT_EQ(played[0].leafId, kSystemEffect + 12);
    EXPECT_NE(played[0].listener, nullptr);
    for (const auto& e : played) {
        EXPECT_TRUE(e.slot != 5 && e.slot != 6 && e.slot != 0) << e.slot;
    }
    EXPECT_EQ(fx().kinds[6].ids[5], -1);
    EXPECT_NE(fx().kinds[6].ids[7], -1);
}

// The effect manager's thread ends effects while the battle thread, under the battle lock,
// plays and stops them; both touch the same kind records.
TEST_F(CharaEffectTest, EndNoticesFromAnotherThreadWhileTheBattlePlays) {
    std::atomic<bool> stop{false};
    std::atomic<std::int32_t> seen{0};
    BattleCharaEffect& e = fx();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    // This thread does not take the battle lock, so holding that lock on the other side does not
    // protect the kind records from its notices.
    std::thread manager([&]() {
        std::int32_t id = 1;
        while (!stop.load()) {
            e.onEffectEnded(nullptr, id);
            // Runs through 1 to 400 and starts over (400 % 400 + 1 = 1), so -1 is not sent and low
            // handles come up again and again.
            id = id % 400 + 1;
            seen.fetch_add(1);
        }
    });
    // Both sides run a while at once, within the time bound.
    for (int i = 0; (i < 300 || seen.load() < 300) && std::chrono::steady_clock::now() < deadline; ++i) {
        // Taken anew in each round and released at its end, as a battle step would hold it.
        ThreadUtil::MutexExLock hold(&battle_->lock);
        e.playAbilityStart();
        e.setDurask(i % 2 == 0);
        e.updateTimers(16.0f);
        if (i % 50 == 0) fx::testing::setStandInHandles(true);  // ids start again, so notices match
    }
    // The thread uses e and the two atomics by reference, so it must be joined before they go.
    // Destroying a std::thread that is still joinable would also end the program, so no ASSERT may
    // return between its start and the join.
    stop.store(true);
    manager.join();
    EXPECT_GT(seen.load(), 0);
    ThreadUtil::MutexExLock hold(&battle_->lock);
    // Stopping without fade clears the ids at once. With fade they would wait for end notices, and
    // the thread that sent them is gone.
    e.stopAll(false);
    for (const auto& k : e.kinds)
        for (std::int32_t id : k.ids) EXPECT_EQ(id, -1);
}

}  // namespace
}  // namespace vireo::battle::test
