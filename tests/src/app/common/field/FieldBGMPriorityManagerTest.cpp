// The field's music layers on a manual clock, with a recording music sound whose banks load
// when the test says so: priorities, pauses under a higher layer, parked requests, load
// time-outs, cancels, cut bookkeeping and bank release.
#include <app/common/field/FieldBGMPriorityManager.h>
#include <gtest/gtest.h>
#include <plat/os/Process.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DebugOptions.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace vireo::field {
namespace {

using Layer = FieldBGMLayer;
using Manager = FieldBGMPriorityManager;

// Ticks in one second, the unit update() counts in. A frame is kSecond / 30 = 10000 ticks, and
// kSecond / 100 = 3000 is the small step that carries a wait just past its limit.
constexpr std::uint32_t kSecond = 300000;

FixedName n(const char* text) { return FixedName::fromText(text); }
std::string str(const FixedName& name) { return std::string(name.chars, strnlen(name.chars, FixedName::kSize)); }

// Stands in for the sound system. A load request is recorded but never completes by itself: a test
// inserts the name into loaded, and the manager finds it through isLoaded() on its next update().
// This lets a test look at the state between the request and the finished load.
class RecordingSound : public FieldBgmSound {
public:
    bool isLoaded(const FixedName& name) override { return loaded.count(str(name)) != 0; }
    void play(const FixedName& name, float fade, float) override {
        calls.push_back("play " + str(name) + " " + std::to_string(fade).substr(0, 3));
        current = str(name);
    }
    void stop(const FixedName& name, float fade) override {
        calls.push_back("stop " + str(name) + " " + std::to_string(fade).substr(0, 3));
        // A stop clears current only when it names the current music. In a change from one music
        // to another the late stop of the old one therefore leaves the new name in place.
        if (current == str(name)) current.clear();
    }
    void pause(const FixedName& name, float) override { calls.push_back("pause " + str(name)); }
    void resume(const FixedName& name, float) override { calls.push_back("resume " + str(name)); }
    FixedName currentBgm() override { return FixedName::fromText(current.c_str()); }
    float currentVolume() override { return volume; }
    void setCurrentVolume(float v, float fade) override {
        volume = v;
        volumeFade = fade;
    }
    std::int32_t requestBank(const FixedName& group, const FixedName& name, std::int32_t load, bool flag) override {
        EXPECT_EQ(str(group), "_bgm_script");
        // A load entry ends in its flag, as in "load music_a 1", and an unload entry has no flag.
        // An unload also removes the bank from loaded at once, while a load leaves loaded as it
        // is.
        calls.push_back((load ? "load " : "unload ") + str(name) + (load ? (flag ? " 1" : " 0") : ""));
        if (!load) loaded.erase(str(name));
        return 7;
    }
    std::int32_t loadedBanks(const FixedName&, FixedName* out, std::int32_t max) override {
        std::int32_t count = 0;
        for (const std::string& bank : loaded)
            if (count < max) out[count++] = FixedName::fromText(bank.c_str());
        return count;
    }
    bool called(const std::string& call) const { return std::find(calls.begin(), calls.end(), call) != calls.end(); }
    std::int32_t count(const std::string& prefix) const {
        // rfind with position 0 matches just the start of an entry, so count("load") does not
        // include "unload music_a".
        return std::int32_t(std::count_if(calls.begin(), calls.end(), [&](const std::string& c) { return c.rfind(prefix, 0) == 0; }));
    }

    std::set<std::string> loaded;
    std::string current;
    float volume = 1.0f;
    // No fade in these tests is negative, so -1 shows that setCurrentVolume() has not been called
    // since the value was set.
    float volumeFade = -1.0f;
    std::vector<std::string> calls;
};

class FieldBgmTest : public ::testing::Test {
protected:
    void SetUp() override {
        initDebugLog();
        // The switch is read before it is turned on, so that TearDown() can put back what the run
        // had. The tests need it on because they check the text the manager prints.
        logWasOn_ = (debugOptionWord(kDebugLogWord) & kDebugLogSwitch) != 0;
        setDebugOptionBits(kDebugLogWord, kDebugLogSwitch, true);
        setFieldBgmSound(&sound_);
        capture_.Clear();
    }
    void TearDown() override {
        // The layers are released while the sound is still set. The pointer is cleared next, since
        // sound_ ends with the fixture and the global setting would otherwise point at a dead
        // object.
        manager_.releaseAll();
        setFieldBgmSound(nullptr);
        setDebugOptionBits(kDebugLogWord, kDebugLogSwitch, logWasOn_);
    }
    std::string printed() {
        std::string text = capture_.Text();
        capture_.Clear();
        return text;
    }
    // Field music playing on layer 2.
    void playField(const char* name) {
        // With the bank in loaded before the request, requestPlay() starts the music in the same
        // call and no update() is needed. A failed ASSERT in here ends this helper, not the test
        // that called it.
        sound_.loaded.insert(name);
        ASSERT_EQ(manager_.requestPlay(n(name), 1.0f, 1.0f, 2), 0);
        ASSERT_EQ(manager_.m_layers[2].getState(), Layer::PLAYING);
        ASSERT_EQ(sound_.current, name);
    }
    std::uint32_t state(int layer) const { return manager_.m_layers[layer].getState(); }

    RecordingSound sound_;
    Manager manager_;
    bool logWasOn_ = false;
    plat::os::testing::DebugOutputCapture capture_;
};

TEST_F(FieldBgmTest, TheSameMusicOnTheSameLayerIsCurrentAndAPendingLoadStaysPending) {
    ASSERT_EQ(manager_.requestPlay(n("music_a"), 1.0f, 1.0f, 2), 0);
    EXPECT_TRUE(sound_.called("load music_a 1"));  // layer 2 loads with its bank flag
    EXPECT_EQ(manager_.m_step, Manager::STEP_LOAD_WAIT);
    // The result tells what became of the request: 0 when it starts a load or plays, 1 when it is
    // parked or refused, 2 when the layer already has this music. The repeat must leave the step
    // alone, or the wait for the bank would be lost.
    EXPECT_EQ(manager_.requestPlay(n("music_a"), 1.0f, 1.0f, 2), 2);
    EXPECT_EQ(manager_.m_step, Manager::STEP_LOAD_WAIT);
    sound_.loaded.insert("music_a");
    manager_.update(kSecond / 30);
    EXPECT_EQ(sound_.current, "music_a");
    EXPECT_EQ(state(2), Layer::PLAYING);
    EXPECT_EQ(manager_.m_step, Manager::STEP_PLAY);
    EXPECT_NE(printed().find("[BGMLayer]  play request:music_a(2)(update::STEP_LOAD_WAIT)"), std::string::npos);
}

// Back in the field the playing music returns to full volume over the given fade; with no
// layer playing the sound is left alone.
TEST_F(FieldBgmTest, RestoringTheVolumeFadesThePlayingMusicBackAndNeedsAPlayingLayer) {
    sound_.volume = 0.85f;
    manager_.restoreVolume(1.0f, 1.0f);
    EXPECT_EQ(0.85f, sound_.volume);
    EXPECT_EQ(-1.0f, sound_.volumeFade);

    playField("music_f");
    sound_.volume = 0.85f;  // the battle's quit path faded it down
    manager_.restoreVolume(1.0f, 1.0f);
    EXPECT_EQ(1.0f, sound_.volume);
    EXPECT_EQ(1.0f, sound_.volumeFade);
    EXPECT_EQ(1.0f, manager_.m_layers[2].m_volume);
    sound_.volumeFade = -1.0f;
    manager_.restoreVolume(1.0f, 1.0f);  // already there: no new fade
    EXPECT_EQ(-1.0f, sound_.volumeFade);
}

// A layer's state and the sound run apart here. Layer 2 reads PAUSE as soon as layer 1 is
// accepted, but the sound is told to pause in the update() that finds the new bank, so there is no
// silence during the load.
TEST_F(FieldBgmTest, AHigherLayerPausesTheLowerOnlyOnceItsBankHasLoadedAndDuraskNeverPauses) {
    playField("music_field");
    // Layer 1 over layer 2: the field music sounds on while the battle music loads.
    ASSERT_EQ(manager_.requestPlay(n("music_battle"), 0.5f, 0.5f, 1), 0);
    EXPECT_TRUE(sound_.called("load music_battle 0"));
    EXPECT_EQ(state(2), Layer::PAUSE);
    EXPECT_EQ(sound_.count("pause"), 0);
    manager_.update(kSecond);
    EXPECT_EQ(sound_.count("pause"), 0);
    sound_.loaded.insert("music_battle");
    manager_.update(kSecond / 30);
    EXPECT_TRUE(sound_.called("pause music_field"));
    EXPECT_EQ(sound_.current, "music_battle");
    EXPECT_EQ(manager_.m_stopBgmLayer, Manager::kNoLayer);

    // Stopping layer 1 hands back to the paused field music.
    manager_.requestStop(n("music_battle"), 1.0f, 1.0f, 1);
    EXPECT_TRUE(sound_.called("resume music_field"));
    EXPECT_TRUE(sound_.called("stop music_battle 1.0"));
    EXPECT_EQ(state(2), Layer::PLAYING);
    EXPECT_EQ(manager_.m_playBgmLayer, 2);
    manager_.update(kSecond + 1);
    EXPECT_TRUE(sound_.called("unload music_battle"));

    // Layer 0 over layer 2: no pause at all, the field layer stays playing.
    sound_.calls.clear();
    ASSERT_EQ(manager_.requestPlay(n("music_Dhurat"), 1.0f, 1.0f, 0), 0);
    // Layer 0 takes another path than layer 1: it waits in LOAD_WAIT_AND_PLAY and records no layer
    // to stop, so the lower layer's state stays PLAYING.
    EXPECT_EQ(state(2), Layer::PLAYING);
    EXPECT_EQ(state(0), Layer::LOAD_WAIT_AND_PLAY);
    EXPECT_EQ(manager_.m_stopBgmLayer, Manager::kNoLayer);
    sound_.loaded.insert("music_Dhurat");
    manager_.update(kSecond / 30);
    EXPECT_EQ(sound_.count("pause"), 0);
    EXPECT_EQ(sound_.current, "music_Dhurat");
}

TEST_F(FieldBgmTest, RequestsUnderAHeldLayerAreParked) {
    // A hold alone makes the layer read HANDLING, with no music on it. That is enough to rank
    // above layer 2, whose request is kept without a bank load.
    manager_.m_layers[1].m_held = 1;  // a script holds the cinema layer
    EXPECT_EQ(state(1), Layer::HANDLING);
    EXPECT_EQ(manager_.requestPlay(n("music_field"), 1.0f, 1.0f, 2), 1);
    EXPECT_EQ(state(2), Layer::REQUEST);
    EXPECT_EQ(sound_.count("load"), 0);
    // The hold ends: the parked request loads ("serch next") and plays once loaded.
    manager_.releaseCinema();
    EXPECT_TRUE(sound_.called("load music_field 1"));
    EXPECT_NE(printed().find("[BGMLayer]  load request:music_field(2)- serch next"), std::string::npos);
    sound_.loaded.insert("music_field");
    manager_.update(kSecond / 30);
    EXPECT_EQ(sound_.current, "music_field");
    EXPECT_EQ(state(2), Layer::PLAYING);
}

TEST_F(FieldBgmTest, StoppingHandsOverToAParkedRequestAndFadesOnlyOnceItHasLoaded) {
    sound_.loaded.insert("music_battle");
    ASSERT_EQ(manager_.requestPlay(n("music_battle"), 1.0f, 1.0f, 1), 0);
    EXPECT_EQ(manager_.requestPlay(n("music_field"), 1.0f, 1.0f, 2), 1);  // parked under layer 1
    EXPECT_EQ(state(2), Layer::REQUEST);
    sound_.calls.clear();
    // The 2.0 s fade is given now but used later. It has to survive STEP_CHANGE_LOAD_WAIT, because
    // the stop goes out in the update() that finds music_field loaded.
    manager_.requestStop(n("music_battle"), 2.0f, 1.0f, 1);
    EXPECT_TRUE(sound_.called("load music_field 1"));
    EXPECT_EQ(manager_.m_step, Manager::STEP_CHANGE_LOAD_WAIT);
    EXPECT_EQ(sound_.count("stop"), 0);  // the battle music sounds on while the field music loads
    manager_.update(kSecond);
    EXPECT_EQ(sound_.count("stop"), 0);
    sound_.loaded.insert("music_field");
    manager_.update(kSecond / 30);
    EXPECT_TRUE(sound_.called("stop music_battle 2.0"));
    EXPECT_EQ(sound_.current, "music_field");
    EXPECT_EQ(manager_.m_step, Manager::STEP_UNLOAD_REQ);
    manager_.update(2 * kSecond);
    EXPECT_TRUE(sound_.called("unload music_battle"));
    EXPECT_EQ(manager_.m_step, Manager::STEP_PLAY);
}

TEST_F(FieldBgmTest, MusicBeingFadedOutIsRestartedWithoutALoad) {
    playField("music_field");
    manager_.requestStop(n("music_field"), 1.0f, 1.0f, 2);
    EXPECT_EQ(manager_.m_step, Manager::STEP_UNLOAD_REQ_AND_IDLE);
    sound_.calls.clear();
    capture_.Clear();
    EXPECT_EQ(manager_.requestPlay(n("music_field"), 1.0f, 1.0f, 2), 0);
    EXPECT_EQ(sound_.count("load"), 0);
    EXPECT_TRUE(sound_.called("play music_field 1.0"));
    EXPECT_NE(printed().find("- for cancel"), std::string::npos);
    EXPECT_EQ(manager_.m_step, Manager::STEP_PLAY);
    // Far beyond the 1.0 s fade of the earlier stop. If the restart left that unload pending, the
    // playing music would lose its bank here.
    manager_.update(5 * kSecond);
    EXPECT_EQ(sound_.count("unload"), 0);
}

TEST_F(FieldBgmTest, ALoadThatTimesOutKeepsTheMusicBefore) {
    playField("music_field");
    ASSERT_EQ(manager_.requestPlay(n("music_typo"), 1.0f, 1.0f, 2), 0);  // never loads
    // The music before is kept in m_stopBgm while the new bank loads. After the time-out this is
    // the name found again in m_playBgm and on the layer.
    EXPECT_EQ(manager_.m_stopBgm, n("music_field"));
    capture_.Clear();
    // The limit itself still counts as waiting: 3000000 ticks keep the step, 3003000 end it.
    manager_.update(10 * kSecond);  // exactly 10 s: still waiting
    EXPECT_EQ(manager_.m_step, Manager::STEP_LOAD_WAIT);
    EXPECT_EQ(printed().find("タイムアウト"), std::string::npos);
    manager_.update(kSecond / 100);
    EXPECT_NE(printed().find("リクエストされた曲（music_typo）の読み込みがタイムアウトしました。"), std::string::npos);
    EXPECT_EQ(manager_.m_step, Manager::STEP_PLAY);
    EXPECT_EQ(manager_.m_playBgm, n("music_field"));
    EXPECT_EQ(state(2), Layer::PLAYING);
    EXPECT_EQ(manager_.m_layers[2].m_bgmName, n("music_field"));
    EXPECT_EQ(sound_.current, "music_field");  // never stopped
    EXPECT_EQ(sound_.count("stop"), 0);
}

TEST_F(FieldBgmTest, ACancelledLoadThatNeverCompletesIsGivenUpAndTheWaitingRequestLoads) {
    ASSERT_EQ(manager_.requestPlay(n("music_a"), 1.0f, 1.0f, 2), 0);  // loading
    ASSERT_EQ(manager_.requestPlay(n("music_b"), 1.0f, 1.0f, 2), 0);  // the load of a is cancelled
    EXPECT_EQ(state(2), Layer::LOAD_CANCEL);
    // The layer already has music_b waiting, but the active request is still music_a, since its
    // bank is the one being loaded. music_b gets its load when this one ends.
    EXPECT_EQ(manager_.m_layers[2].getActiveRequest(), n("music_a"));
    EXPECT_FALSE(sound_.called("load music_b 1"));  // issued when the cancel ends
    manager_.update(10 * kSecond + kSecond / 100);
    EXPECT_TRUE(sound_.called("load music_b 1"));
    EXPECT_EQ(state(2), Layer::LOAD_WAIT);
    // A cancelled load that completes is unloaded at once.
    ASSERT_EQ(manager_.requestPlay(n("music_c"), 1.0f, 1.0f, 2), 0);
    sound_.loaded.insert("music_b");
    manager_.update(kSecond / 30);
    EXPECT_TRUE(sound_.called("unload music_b"));
    EXPECT_TRUE(sound_.called("load music_c 1"));
}

TEST_F(FieldBgmTest, SkipNextStopSuppressesOneStop) {
    playField("music_a");
    // The flag lasts for one change. Going from music_a to music_b uses it up without a stop, and
    // going from music_b to music_c stops as usual.
    manager_.m_skipNextStop = 1;
    sound_.loaded.insert("music_b");
    ASSERT_EQ(manager_.requestPlay(n("music_b"), 1.0f, 1.0f, 2), 0);
    manager_.update(kSecond / 30);
    EXPECT_EQ(sound_.count("stop music_a"), 0);
    EXPECT_EQ(manager_.m_skipNextStop, 0u);
    manager_.update(2 * kSecond);
    sound_.loaded.insert("music_c");
    ASSERT_EQ(manager_.requestPlay(n("music_c"), 1.0f, 1.0f, 2), 0);
    manager_.update(kSecond / 30);
    EXPECT_TRUE(sound_.called("stop music_b 1.0"));
}

TEST_F(FieldBgmTest, UnusedBanksAreReleasedSixAtATimeButNeverTheCurrentOnes) {
    playField("music_play");
    manager_.m_stopBgm = n("music_stop");
    // Eight banks are loaded: six have no user, music_play is on the playing layer and music_stop
    // is named in m_stopBgm. An unload erases from loaded while the release is running, which
    // works because loadedBanks() gives out copies of the names.
    sound_.loaded = {"music_a", "music_b", "music_c", "music_d", "music_e", "music_f", "music_play", "music_stop"};
    manager_.releaseResourceNotPlayLayer();
    EXPECT_LE(sound_.count("unload"), 6);
    EXPECT_EQ(sound_.count("unload music_play"), 0);
    EXPECT_EQ(sound_.count("unload music_stop"), 0);
    EXPECT_TRUE(sound_.loaded.count("music_play"));
    EXPECT_TRUE(sound_.loaded.count("music_stop"));
}

TEST_F(FieldBgmTest, LayersOutsideTheThreeAreReportedAndChangeNothing) {
    playField("music_field");
    sound_.calls.clear();
    capture_.Clear();
    // 3 is the first number past the layers, -1 lies below them and 7 well above. Each makes one
    // report in four calls, so 3 x 4 = 12 reports in all, and the pauseLayer() after the loop adds
    // none.
    for (std::int32_t layer : {3, -1, 7}) {
        EXPECT_EQ(manager_.requestPlay(n("music_x"), 1.0f, 1.0f, layer), 1);
        manager_.requestStop(n("music_field"), 1.0f, 1.0f, layer);
        manager_.playFromCut(n("music_x"), layer);
        manager_.setStopData(n("music_field"), layer);
    }
    manager_.pauseLayer(1.0f, 3);  // no layer: nothing, no report
    EXPECT_TRUE(sound_.calls.empty());
    EXPECT_EQ(state(2), Layer::PLAYING);
    EXPECT_EQ(manager_.m_playBgm, n("music_field"));
    const std::string text = printed();
    std::size_t reports = 0;
    for (std::size_t at = text.find("指定されたレイヤー"); at != std::string::npos; at = text.find("指定されたレイヤー", at + 1))
        ++reports;
    EXPECT_EQ(reports, 12u);
}

TEST_F(FieldBgmTest, CutscenesKeepTheBookkeepingAndTheCinemaReleaseResumesTheField) {
    playField("music_field");
    // A cutscene plays its own music on layer 1: the field layer is paused.
    manager_.playFromCut(n("music_cut"), 1);
    EXPECT_EQ(state(1), Layer::PLAYING);
    EXPECT_EQ(state(2), Layer::PAUSE);
    EXPECT_TRUE(sound_.called("pause music_field"));
    EXPECT_EQ(manager_.m_playBgmLayer, 1);
    // Another cut play over it is reported and recorded.
    capture_.Clear();
    manager_.playFromCut(n("music_cut2"), 1);
    EXPECT_NE(printed().find("再生中(music_cut)なのに、違う曲(music_cut2)のPLAYがカットから来ましたよ。"), std::string::npos);
    EXPECT_EQ(manager_.m_playBgm, n("music_cut2"));
    // A cut stop of music that is not playing is reported and ends there.
    manager_.setStopData(n("music_other"), 1);
    EXPECT_NE(printed().find("ではない曲(music_other)のSTOP"), std::string::npos);
    EXPECT_EQ(state(1), Layer::PLAYING);
    // The cut stops its music: the field music comes back.
    manager_.setStopData(n("music_cut2"), 1);
    EXPECT_TRUE(sound_.called("resume music_field"));
    EXPECT_EQ(state(2), Layer::PLAYING);
    EXPECT_EQ(manager_.m_playBgmLayer, 2);

    // A held cinema layer that ends with music left over resumes the paused field layer.
    manager_.m_layers[1].m_held = 1;
    sound_.loaded.insert("music_script");
    ASSERT_EQ(manager_.requestPlay(n("music_script"), 1.0f, 1.0f, 1), 0);
    EXPECT_EQ(state(2), Layer::PAUSE);
    manager_.m_layers[1].m_held = 1;  // the pause of the lower layer does not touch layer 1
    manager_.pauseLayer(0.5f, 1);
    EXPECT_EQ(state(1), Layer::PAUSE);
    sound_.calls.clear();
    manager_.m_layers[1].m_held = 1;
    manager_.m_playBgmLayer = 2;
    manager_.releaseCinema();
    EXPECT_TRUE(sound_.called("resume music_field"));
    EXPECT_EQ(state(2), Layer::PLAYING);
}

TEST_F(FieldBgmTest, ALowerLayersRequestDoesNotEndTheLoadOfTheCurrentLayer) {
    playField("music_field");
    ASSERT_EQ(manager_.requestPlay(n("music_battle"), 1.0f, 1.0f, 1), 0);  // loading on layer 1
    EXPECT_EQ(manager_.m_step, Manager::STEP_LOAD_WAIT);
    // The area changes meanwhile: layer 2 asks for other music, parked under layer 1.
    EXPECT_EQ(manager_.requestPlay(n("music_town"), 1.0f, 1.0f, 2), 1);
    EXPECT_EQ(manager_.m_step, Manager::STEP_LOAD_WAIT);
    sound_.loaded.insert("music_battle");
    manager_.update(kSecond / 30);
    EXPECT_EQ(sound_.current, "music_battle");
    EXPECT_EQ(state(1), Layer::PLAYING);
}

}  // namespace
}  // namespace vireo::field
