// Long voices and the battle's sound cues over a recording double of the sound side: the
// opening-line filter, full buffers, cuts in single and dual mode, the motion counts, the
// game-over voices, the ready action and the end-of-battle fade.
#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/main/BattleMain.h>
#include <app/common/scene/api/SceneApi.h>
#include <app/common/sound/BusManager.h>
#include <app/common/sound/GeneralSe.h>
#include <gtest/gtest.h>
#include <util/lib_sys/GameHeapService.h>
#include <util/lib_sys/LockedHeap.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "../BattleFixture.h"

namespace vireo::battle::test {
namespace {

// The tests put the battle's long-voice buffers or characters into a chosen state, call a
// BattleMain method and read what arrived on the sound side. The first double logs stops, released
// banks, played voices, bus volumes and GUI sounds. The second, further down, also answers for the
// loader and keeps posted work until it is run, so a voice can be followed from request through
// loading and creation to its end. The last test runs that work on a second thread, where the
// battle lock and the double's own mutex keep the two sides apart.
class SoundServices : public RecordingServices {
public:
    void stopSound(std::int32_t sound) override { stopped.push_back(sound); }
    void releaseVoiceBank(const FixedName& resource) override { banks.push_back(resource.c_str()); }
    void stopSoundBusGroup(std::int32_t group, float fade) override { groups.push_back({group, fade}); }
    void play2d(const char* set, const char* name, float, std::uint32_t flags) override {
        voices.push_back(std::string(set) + "/" + name + "/" + std::to_string(flags));
    }
    void setBusVolume(std::int32_t layer, std::int32_t bus, float volume, float seconds) override {
        // Layer 2, bus 2 is logged as 22, and the second number is the sum of target volume and
        // seconds, so 0 over 1 s is logged as 1.0.
        volumes.push_back({layer * 10 + bus, volume + seconds});
    }
    void playGuiSe(std::int32_t id) override { ses.push_back(id); }
    std::vector<std::int32_t> stopped;
    std::vector<std::string> banks;
    std::vector<std::pair<std::int32_t, float>> groups;
    std::vector<std::string> voices;
    std::vector<std::pair<std::int32_t, float>> volumes;
    std::vector<std::int32_t> ses;
};

class BattleVoiceTest : public BattleTest {
protected:
    void SetUp() override {
        BattleTest::SetUp();
        setBattleServices(&sound_);
        battle_->setStep(4, true);
        battle_->setFlag(5, true);
    }
    static FixedName n(const char* text) { return FixedName::fromText(text); }
    // Buffer i playing resource with sound handle h.
    void playing(std::int32_t i, const char* resource, std::int32_t h) {
        // State 3 is a voice being played, the state a cut looks for. The buffer is filled
        // directly, without loading, and its loaded flag is left as it was.
        battle_->longVoices[i].state = 3;
        battle_->longVoices[i].resourceName = n(resource);
        battle_->longVoices[i].sound = h;
    }
    SoundServices sound_;
};

TEST_F(BattleVoiceTest, TheFilterTakesOnlyOpeningLinesAndFullBuffersLogTheSkip) {
    battle_->longVoiceDual = 1;
    battle_->longVoiceFilter = 1;
    // With the filter on, this line is refused and buffer 0 stays free. The next one is let
    // through and switches the filter off, which is why the very same line is accepted into buffer
    // 1 afterwards.
    battle_->setLongVoice(n("bt999hyzz1"), n("hyzz"), 1);
    EXPECT_FALSE(battle_->longVoices[0].inUse());
    battle_->setLongVoice(n("bt131bvza1"), n("bvza"), 2);
    EXPECT_EQ(battle_->longVoiceFilter, 0);
    EXPECT_EQ(battle_->longVoices[0].state, 1);
    EXPECT_EQ(battle_->longVoices[0].tag, 2);
    battle_->setLongVoice(n("bt999hyzz1"), n("hyzz"), 3);
    EXPECT_EQ(battle_->longVoices[1].state, 1);
    EXPECT_TRUE(battle_->areLongVoicesBusy());
    // Drops the text reported so far, so that the searches below look at the skip entry alone.
    reports();
    battle_->setLongVoice(n("bt200xxxx1"), n("xx"), 4);
    const std::string text = reports();
    EXPECT_NE(text.find("\n***** BattleLongVoice Skip SetBattleLongVoice Log *****\n"), std::string::npos);
    EXPECT_NE(text.find("Buff[0] Stete[1] Resouce[bt131bvza1] Chara[bvza]\n"), std::string::npos);
    EXPECT_NE(text.find("Buff[1] Stete[1] Resouce[bt999hyzz1] Chara[hyzz]\n"), std::string::npos);
    // Single mode uses the first buffer only.
    battle_->longVoiceDual = 0;
    battle_->longVoices[1].state = 0;
    EXPECT_TRUE(battle_->areLongVoicesBusy());
    battle_->longVoices[0].state = 0;
    EXPECT_TRUE(battle_->areLongVoicesFree());
}

TEST_F(BattleVoiceTest, DualCutsChooseTheLineAndSetTheFilter) {
    battle_->longVoiceDual = 1;
    struct Case {
        const char* a;
        const char* b;
        std::int32_t stopped;  // -1 none
    };
    // Buffer 0 plays with sound 1 and buffer 1 with sound 2, so the last column names the buffer
    // that is cut. The bt061 line survives beside bt999 in either order, but is the one cut beside
    // bt200. In the last row, with neither bt061 nor bt999, buffer 0 is cut.
    const Case cases[] = {
        {"bt061bvza1", "bt999hyzz1", 2}, {"bt999hyzz1", "bt061bvza1", 1},
        {"bt200xxxx1", "bt061bvza1", 2}, {"bt200xxxx1", "bt300yyyy1", 1},
    };
    for (const Case& c : cases) {
        sound_.stopped.clear();
        battle_->longVoiceFilter = 0;
        playing(0, c.a, 1);
        playing(1, c.b, 2);
        EXPECT_TRUE(battle_->cutLongVoice(false)) << c.a << " " << c.b;
        EXPECT_EQ(sound_.stopped, std::vector<std::int32_t>{c.stopped}) << c.a << " " << c.b;
        EXPECT_EQ(battle_->longVoiceFilter, 1);
    }
    // Both in use but neither playing: nothing to cut.
    battle_->longVoices[0].state = battle_->longVoices[1].state = 1;
    EXPECT_FALSE(battle_->cutLongVoice(false));
    // One buffer free: only the filter.
    sound_.stopped.clear();
    battle_->longVoiceFilter = 0;
    battle_->longVoices[1].state = 0;
    // The return value does not mean that a sound was stopped: here it is true with an empty stop
    // log.
    EXPECT_TRUE(battle_->cutLongVoice(false));
    EXPECT_TRUE(sound_.stopped.empty());
    EXPECT_EQ(battle_->longVoiceFilter, 1);
}

TEST_F(BattleVoiceTest, SingleAndForcedCutsAndStoppingEverything) {
    playing(0, "bt061bvza1", 5);
    EXPECT_TRUE(battle_->cutLongVoice(false));
    EXPECT_EQ(sound_.stopped, std::vector<std::int32_t>{5});
    EXPECT_EQ(battle_->longVoices[0].state, 3);  // the playback side frees it
    // The cut without force stopped the sound and left the buffer in state 3. With force it also
    // releases the bank and resets state and loaded, so the flag is raised first to make its reset
    // visible.
    battle_->longVoices[0].loaded = 1;
    EXPECT_TRUE(battle_->cutLongVoice(true));
    EXPECT_EQ(sound_.banks, std::vector<std::string>{"bt061bvza1"});
    EXPECT_EQ(battle_->longVoices[0].state, 0);
    EXPECT_EQ(battle_->longVoices[0].loaded, 0);
    // The finish stops every started sound and then cuts with force.
    sound_.stopped.clear();
    sound_.banks.clear();
    battle_->longVoiceDual = 1;
    playing(0, "bt061bvza1", 7);
    playing(1, "bt131bvza1", 8);
    // Buffer 0 has had loaded at 0 since the forced cut above, yet two banks are released, so the
    // release does not depend on that flag. The stop log holds 7 and 8 once each: the forced cut
    // adds no second stop.
    battle_->stopAllLongVoices();
    EXPECT_EQ(sound_.stopped, (std::vector<std::int32_t>{7, 8}));
    EXPECT_EQ(sound_.banks.size(), 2u);
    EXPECT_TRUE(battle_->areLongVoicesFree());
}

TEST_F(BattleVoiceTest, MotionCountsOnlyTheirFourNames) {
    // The result is the number of earlier uses, so a first use gives 0. Names are counted apart, a
    // name outside the set gives -1, and prepareBattle starts the counts again.
    EXPECT_EQ(battle_->countMotionUse(n("m291")), 0);
    EXPECT_EQ(battle_->countMotionUse(n("m291")), 1);
    EXPECT_EQ(battle_->countMotionUse(n("m291")), 2);
    EXPECT_EQ(battle_->countMotionUse(n("m290")), 0);
    EXPECT_EQ(battle_->countMotionUse(n("m299")), -1);
    battle_->prepareBattle();
    EXPECT_EQ(battle_->countMotionUse(n("m291")), 0);
}

TEST_F(BattleVoiceTest, GameOverVoiceByTheLeadersType) {
    const std::int32_t h = battle_->createBattleChara();
    BattleChara* leader = BattleMain::getBattleChara(h);
    battle_->leaderHandle = h;
    const std::pair<std::int32_t, const char*> cases[] = {
        {16, "general/Tlw_g_over/1"}, {17, "general//1"}, {18, "general/Brq_g_over/1"}, {3, nullptr}};
    for (const auto& [type, voice] : cases) {
        sound_.voices.clear();
        sound_.groups.clear();
        leader->charaType = std::uint8_t(type);
        battle_->playGameOverVoice();
        if (voice == nullptr) {
            EXPECT_TRUE(sound_.voices.empty()) << type;
            EXPECT_TRUE(sound_.groups.empty()) << type;
            continue;
        }
        EXPECT_EQ(sound_.voices, std::vector<std::string>{voice}) << type;
        ASSERT_EQ(sound_.groups.size(), 1u);
        EXPECT_EQ(sound_.groups[0].first, 3);
        EXPECT_FLOAT_EQ(sound_.groups[0].second, 0.25f);
    }
}

TEST_F(BattleVoiceTest, TheReadyActionGoesToAWinningM891OrTheLeader) {
    const std::int32_t lead = battle_->createBattleChara();
    BattleChara* leader = BattleMain::getBattleChara(lead);
    leader->sceneObjectHandle = 60;
    const std::int32_t m = battle_->createBattleChara();
    BattleChara* member = BattleMain::getBattleChara(m);
    member->currentSpecName = n("m891");
    member->sceneObjectHandle = 61;
    battle_->leaderHandle = lead;
    struct Case {
        std::int32_t pick;  // the draw is pick + 1
        bool bit34;
        std::int32_t object;
        std::int32_t state;
    };
    // The m891 member wins with a draw of 60 but not with 61: pick 59 draws 60 and goes to object
    // 61, pick 60 draws 61 and goes to the leader's object 60. With flag 34 set the posted value
    // is 22 instead of 21. The object handles 60 and 61 have nothing to do with the draws.
    const Case cases[] = {{59, false, 61, 21}, {60, false, 60, 21}, {10, true, 61, 22}};
    for (const Case& c : cases) {
        services_.randomPick = c.pick;
        sound_.randomPick = c.pick;
        battle_->setFlag(34, c.bit34);
        // Empties the command list, so the size check counts this call's command alone.
        scene::testing::takeCommands();
        battle_->playReadyAction();
        const std::vector<scene::SceneApiCall> posted = scene::testing::takeCommands();
        ASSERT_EQ(posted.size(), 1u) << c.pick;
        EXPECT_EQ(posted[0].number, 146);
        EXPECT_EQ(posted[0].object, c.object) << c.pick;
        EXPECT_EQ(posted[0].values[0], c.state);
    }
    // An enemy "m891" is passed over.
    member->setGroup(1);
    sound_.randomPick = 0;
    scene::testing::takeCommands();
    battle_->playReadyAction();
    const std::vector<scene::SceneApiCall> posted = scene::testing::takeCommands();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].object, 60);
}

TEST_F(BattleVoiceTest, TheEndFadeAndTheOutcomeSounds) {
    battle_->fadeOutBattleSound();
    ASSERT_EQ(battle_->immediateCommands.count, 1);
    EXPECT_EQ(battle_->immediateCommands.first->kind, 47);
    EXPECT_EQ(battle_->immediateCommands.first->operands[0].asInt(), 0);
    // No frame runs here to consume the command, so the test frees the list itself.
    BattleMain::freeCommandList(battle_->immediateCommands);
    ASSERT_EQ(sound_.volumes.size(), 1u);
    EXPECT_EQ(sound_.volumes[0].first, 22);  // layer 2, bus 2
    EXPECT_FLOAT_EQ(sound_.volumes[0].second, 1.0f);  // to 0 over 1 s
    for (std::int32_t r : {1, 2, 3, -1, 0, 9}) battle_->playRequestResultSound(r);
    EXPECT_EQ(sound_.ses, (std::vector<std::int32_t>{7, 35, 36, 26, 37, 37}));
}

// Without a double the voices and the end fade reach the game sound itself.
TEST_F(BattleTest, GameOverVoiceAndEndFadeReachTheGameSound) {
    const std::int32_t h = battle_->createBattleChara();
    BattleMain::getBattleChara(h)->charaType = 18;
    battle_->leaderHandle = h;
    sound::testing::takeSound2dCalls();
    battle_->playGameOverVoice();
    const std::vector<sound::Sound2dCall> calls = sound::testing::takeSound2dCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_STREQ(calls[0].set.c_str(), "general");
    EXPECT_STREQ(calls[0].key.c_str(), "Brq_g_over");
    EXPECT_FLOAT_EQ(calls[0].fadeIn, 0.0f);
    EXPECT_EQ(calls[0].option, 1);

    // The bus manager over the sound heap, as the game has it.
    alignas(16) static unsigned char debugBuffer[0x4000];
    alignas(16) static unsigned char soundBuffer[0x50000];
    // The buffers are static and aligned because the heaps live inside them. The heaps are in
    // place before the fade, which reaches the bus manager that uses the sound heap.
    setDebugHeap(LockedHeap::create(debugBuffer, sizeof debugBuffer, 1, false));
    setSoundHeap(LockedHeap::create(soundBuffer, sizeof soundBuffer, 2, false));
    battle_->fadeOutBattleSound();
    BattleMain::freeCommandList(battle_->immediateCommands);
    EXPECT_FLOAT_EQ(sound::getBusLayerVolume(2, 2), 0.0f);
    EXPECT_FLOAT_EQ(sound::getBusLayerVolume(2, 1), 1.0f);
    // The manager is dropped first, because it works on the sound heap; after that the heap
    // service and the two heap pointers can go.
    sound::BusManager::setInstance(nullptr);
    destroyGameHeapService(nullptr);
    setDebugHeap(nullptr);
    setSoundHeap(nullptr);
}

// The long voices' loader and game-update sides: loads answer as told, posted creations wait
// in a list until the test (or a thread standing in for the game-update thread) runs them.
class LongVoiceServices : public RecordingServices {
public:
    std::int32_t loadLongVoice(const FixedName& resource) override {
        loads.push_back(resource.c_str());
        // isLongVoiceLoaded accepts this number and no other, so a request number that was lost or
        // mixed up would keep the voice in loading.
        return 5;
    }
    bool isLongVoiceLoaded(std::int32_t request, const FixedName&) override { return request == 5 && loaded; }
    bool postGameUpdate(void (*work)(void*), void* argument) override {
        if (!queue) return false;
        std::lock_guard<std::mutex> guard(mutex);
        posted.push_back({work, argument});
        return true;
    }
    bool createLongVoiceSound(const FixedName&, std::uint8_t parameter, std::int32_t* sound,
                              std::uint32_t (&words)[3]) override {
        if (!makes) return false;
        parameters.push_back(parameter);
        *sound = 42;
        words[0] = 1, words[1] = 2, words[2] = 3;
        return true;
    }
    bool isSoundEnded(std::int32_t) override { return ended; }
    void releaseVoiceBank(const FixedName& resource) override { unloads.push_back(resource.c_str()); }
    // Runs what was posted; the count run.
    std::size_t runPosted() {
        std::vector<std::pair<void (*)(void*), void*>> work;
        {
            std::lock_guard<std::mutex> guard(mutex);
            // The list is taken out under the mutex and run after it is released. Work that waits
            // for the battle lock therefore does not hold the mutex that a posting battle thread
            // needs, and work may post again without locking itself out.
            work.swap(posted);
        }
        for (auto& w : work) w.first(w.second);
        return work.size();
    }
    bool loaded = false, queue = true, makes = true, ended = false;
    std::vector<std::string> loads, unloads;
    std::vector<std::uint8_t> parameters;
    std::mutex mutex;
    std::vector<std::pair<void (*)(void*), void*>> posted;
};

class LongVoiceTest : public BattleTest {
protected:
    void SetUp() override {
        BattleTest::SetUp();
        setBattleServices(&voices_);
    }
    BattleLongVoiceBuffer& slot() { return battle_->longVoices[0]; }
    LongVoiceServices voices_;
};

TEST_F(LongVoiceTest, AVoiceIsLoadedCreatedOnTheUpdateSideAndUnloadedWhenItEnds) {
    battle_->setLongVoice(FixedName::fromText("bt100abc1"), FixedName::fromText("c001"), 7);
    // A request starts in state 1. This update asks for the load and moves it to 2; the first
    // update that finds it loaded moves it to 3 and posts the creation; once the sound exists and
    // has ended, an update frees the buffer and unloads the resource.
    battle_->updateLongVoices();
    EXPECT_EQ(2, slot().state);
    EXPECT_EQ(std::vector<std::string>{"bt100abc1"}, voices_.loads);
    battle_->updateLongVoices();  // not loaded yet
    EXPECT_EQ(2, slot().state);
    voices_.loaded = true;
    battle_->updateLongVoices();
    EXPECT_EQ(3, slot().state);
    battle_->updateLongVoices();  // the sound is not made yet: still playing
    EXPECT_EQ(3, slot().state);
    EXPECT_EQ(1u, voices_.runPosted());
    EXPECT_EQ(42, slot().sound);
    EXPECT_EQ(1, slot().loaded);
    EXPECT_EQ(3u, slot().words[2]);
    EXPECT_EQ(std::vector<std::uint8_t>{7}, voices_.parameters);
    battle_->updateLongVoices();
    EXPECT_EQ(3, slot().state);
    voices_.ended = true;
    battle_->updateLongVoices();
    EXPECT_EQ(0, slot().state);
    EXPECT_EQ(0, slot().loaded);
    EXPECT_EQ(std::vector<std::string>{"bt100abc1"}, voices_.unloads);
}

TEST_F(LongVoiceTest, ASoundThatIsNotMadeEndsTheVoiceAndNoQueueLeavesItWaiting) {
    voices_.loaded = true;
    voices_.makes = false;
    battle_->setLongVoice(FixedName::fromText("bt200abc1"), FixedName::fromText("c001"), 0);
    // The resource counts as loaded from the start, so two updates are enough: 1 to 2, then 2 to 3
    // with the creation posted.
    for (int i = 0; i < 2; ++i) battle_->updateLongVoices();
    EXPECT_EQ(1u, voices_.runPosted());
    battle_->updateLongVoices();
    EXPECT_EQ(0, slot().state);

    voices_.queue = false;
    battle_->setLongVoice(FixedName::fromText("bt300abc1"), FixedName::fromText("c001"), 0);
    // With the post refused a creation can neither fail nor succeed, so the voice reaches state 3
    // and stays there through the remaining updates.
    for (int i = 0; i < 5; ++i) battle_->updateLongVoices();
    EXPECT_EQ(3, slot().state);
    EXPECT_EQ(0, slot().loaded);
}

// The game-update thread makes the sounds while the battle runs its frames; the two sides meet
// only under the battle lock.
TEST_F(LongVoiceTest, TheUpdateThreadCreatesVoicesWhileTheBattleRuns) {
    // Set before the thread starts and not changed afterwards, so both threads can read these
    // plain flags. With ended true a voice is over as soon as its sound has been made, which keeps
    // new requests coming.
    voices_.loaded = true;
    voices_.ended = true;
    battle_->longVoiceDual = 1;
    std::atomic<bool> stop{false};
    std::thread update([&] {
        while (!stop.load()) {
            if (voices_.runPosted() == 0) std::this_thread::yield();
        }
        voices_.runPosted();
    });
    std::int32_t played = 0;
    // A thousand frames at least, and on a loaded machine on until the update thread has had its
    // turn (bounded: a thread that never runs still fails the test).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The count passes 1 only if an earlier voice was created and freed, and creation happens on
    // the other thread, so it proves that the thread took part.
    for (int frame = 0; frame < 1000 || (played <= 1 && std::chrono::steady_clock::now() < deadline); ++frame) {
        {
            // The free check and the request form one step under the lock; the block ends before
            // updateLongVoices, so this guard is not held across that call.
            ThreadUtil::MutexExLock guard(&battle_->lock);
            if (battle_->areLongVoicesFree()) {
                battle_->setLongVoice(FixedName::fromText("bt400abc1"), FixedName::fromText("c001"), 1);
                ++played;
            }
        }
        battle_->updateLongVoices();
        if (frame % 50 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    stop = true;
    // The parameters log is written by the update thread without a lock, so it may be read only
    // after the join.
    update.join();
    EXPECT_GT(played, 1);
    EXPECT_GT(voices_.parameters.size(), 0u);
}

}  // namespace
}  // namespace vireo::battle::test
