/*
 * Checks the music manager and the session records through the calls they make. RecordingService
 * and the two proxies turn those calls into lines of text in the order they arrive, and take()
 * empties the list so a check sees just what happened since the last one. Refusals and warnings
 * are read from the captured debug output, which makes the exact message texts part of the tests.
 * SessionRecordTest builds on the music fixture and installs its manager process-wide.
 */
#include <app/common/sound/BgmManager.h>
#include <app/common/sound/driver/SoundService.h>
#include <app/common/sound/java/SessionRecord.h>
#include <plat/os/Process.h>

#include <cstring>
#include <string>
#include <vector>

#include "SoundTestHeaps.h"

using namespace vireo::sound;

namespace {

FixedName N(const std::string& text) { return FixedName::fromText(text.c_str()); }
bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

using Lines = std::vector<std::string>;

// What a handle asks of its sound.
class RecordingProxy final : public driver::ISoundControllerProxy {
public:
    // The list is borrowed and has to outlive the handle. Sharing the service's list puts handle
    // calls and service calls in one sequence.
    explicit RecordingProxy(Lines* lines) : lines_(lines) {}
    void setPos(const float*) override {}
    void movePos(const float*) override {}
    void getPos(float*) override {}
    void setVolume(float, float) override {}
    void pause(float) override { lines_->push_back("handle pause"); }
    void resume(float) override {}
    void stop(float) override { lines_->push_back("handle stop"); }
    void setControlValue(float) override {}
    void setPitch(float, float) override {}
    float getPlayTime() override { return 0.0f; }
    void getBankId(std::uint32_t* out) override { *out = 1; }
    std::int32_t getSoundIndex() override { return 0; }
    bool isPlaying() override { return true; }
    // Along with isPlaying() this keeps the sound alive for good, so a track leaves the manager by
    // its own doing and not because the sound ended.
    bool isValid() override { return true; }
    std::int32_t getSoundId() override { return 5; }
    void setLayoutFlagA(bool) override {}
    void setLayoutFlagB(bool) override {}

private:
    Lines* lines_;
};

SoundHandle startedHandle(Lines* lines, const char* name) {
    auto* proxy = new RecordingProxy(lines);
    proxy->addRef();  // the handle takes this reference
    return SoundHandle(proxy, N(name));
}

// The sound service's music calls as lines; plays start unless told otherwise.
class RecordingService final : public driver::ISoundService {
public:
    void update() override {}
    bool isLoaded(const FixedName& group, const FixedName& name) override {
        // True for a single group and name, so the isLoaded check passes only if the manager asks
        // in group "general".
        return std::string(group.c_str()) == "general" && std::string(name.c_str()) == "music_loaded";
    }
    void play2d(SoundHandle*, const FixedName&, const FixedName&, float, std::uint8_t) override {}
    void play2dFrom(SoundHandle* out, const FixedName& group, const FixedName& name, float, float, std::uint8_t) override {
        // Recorded before refuse is looked at, so a refused play leaves a line too.
        lines.push_back(std::string("play ") + group.c_str() + "/" + name.c_str());
        *out = refuse ? SoundHandle() : startedHandle(&lines, name.c_str());
    }
    void play3d(SoundHandle*, const FixedName&, const FixedName&, const float*, float, std::uint8_t, float, float) override {}
    void play3dBound(SoundHandle*, const FixedName&, const FixedName&, std::uint32_t, std::uint32_t, const float*, float,
                     std::uint8_t) override {}
    void stop(const FixedName&, const FixedName& name, float) override { lines.push_back(std::string("stop ") + name.c_str()); }
    void stopAll(float) override {}
    bool play3dByKey(const FixedName&, const FixedName&, const FixedName&, const float*, float, std::uint8_t) override {
        return false;
    }
    bool stopByKey(const FixedName&, float) override { return false; }
    bool setVolume(const FixedName&, const FixedName& name, float volume, float) override {
        lines.push_back(std::string("volume ") + name.c_str() + " " + std::to_string(volume));
        return true;
    }
    float getValue(const FixedName&, const FixedName&) override { return 0.0f; }
    bool pause(const FixedName&, const FixedName& name, float) override {
        lines.push_back(std::string("pause ") + name.c_str());
        return true;
    }
    bool resume(const FixedName&, const FixedName& name, float) override {
        lines.push_back(std::string("resume ") + name.c_str());
        return true;
    }
    bool setLevel(const FixedName&, const FixedName& name, float value) override {
        // Cut to a whole number, so 1.0 reads "level music_a 1"; volumes keep the six decimals of
        // std::to_string.
        lines.push_back(std::string("level ") + name.c_str() + " " + std::to_string(int(value)));
        return true;
    }
    bool getStreamProgress(const FixedName&, const FixedName& name, std::uint32_t* position, std::uint32_t* total) override {
        // One track reports progress, which lets the debug text show a streamed and an ordinary
        // track side by side.
        if (std::string(name.c_str()) != "music_stream") return false;
        *position = 100, *total = 400;
        return true;
    }
    void stopAllExceptKept(float) override {}
    void selectKeptBank(const FixedName&, const FixedName&) override {}
    void stopEverything(float) override {}

    Lines take() {
        Lines out;
        // The swap hands over the lines and leaves an empty list for the next check.
        out.swap(lines);
        return out;
    }
    Lines lines;
    bool refuse = false;
};

class BgmManagerTest : public SoundHeapsTest {
protected:
    void SetUp() override {
        SoundHeapsTest::SetUp();
        bgm = new BgmManager;
        bgm->setSoundService(&service);
    }
    void TearDown() override {
        // Deleted while the service, a fixture member, still exists. SessionRecordTest sets bgm to
        // null beforehand, and this then does nothing.
        delete bgm;
        SoundHeapsTest::TearDown();
    }
    RecordingService service;
    BgmManager* bgm = nullptr;
};

TEST_F(BgmManagerTest, OnlyMusicPlaysTheCurrentIsNotPlayedAgainAndNineTracksDropTheOldest) {
    plat::os::testing::DebugOutputCapture capture;
    EXPECT_FALSE(bgm->play(N("se_door"), 0, 0, 1).isStarted());
    EXPECT_TRUE(has(capture.Text(), "サウンド: BGM素材ではない [se_door] を、 BGMとしてplayしようとした"));
    EXPECT_TRUE(bgm->play(N("a_fanfa"), 0, 0, 1).isStarted()) << "fanfares count as music";
    // The track is already the current one: the caller gets a handle that is not started, and the
    // service is not asked again.
    EXPECT_FALSE(bgm->play(N("a_fanfa"), 0, 0, 1).isStarted());
    EXPECT_TRUE(has(capture.Text(), "再生中のBGM[a_fanfa]が再度再生リクエストされたので"));
    // One line for three requests: neither the sound effect nor the repeat reached the service.
    EXPECT_EQ(service.take(), (Lines{"play general/a_fanfa"}));
    // With a_fanfa this makes nine tracks for a stack of eight. The eighth of these pushes out
    // a_fanfa, with a message that its stop may have been forgotten.
    for (int i = 1; i <= 8; ++i) bgm->play(N("music_" + std::to_string(i)), 0, 0, 1);
    EXPECT_TRUE(has(capture.Text(), "サウンド: Bgm[a_fanfa] の停止を忘れていませんか。")) << capture.Text();
    EXPECT_EQ(bgm->stackCount(), 8);
    EXPECT_EQ(std::string(bgm->getCurrentBgm().c_str()), "music_8");
    EXPECT_FALSE(bgm->getHandle(N("a_fanfa")).isStarted()) << "its handle went with it";
    EXPECT_TRUE(bgm->getHandle(N("music_1")).isStarted());

    service.refuse = true;
    EXPECT_FALSE(bgm->play(N("music_9"), 0, 0, 1).isStarted());
    EXPECT_TRUE(has(capture.Text(), "サウンド: BGM[music_9]が再生リクエストが失敗"));
    // The failed start added nothing: the stack still has its eight tracks.
    EXPECT_EQ(bgm->stackCount(), 8);
}

TEST_F(BgmManagerTest, StopPauseResumeAndVolumeKeepTheListsInStep) {
    EXPECT_EQ(bgm->getVolume(), 0.0f) << "no music";
    bgm->play(N("music_a"), 0, 0, 1);
    bgm->play(N("music_b"), 0, 0, 1);
    // Applies to the current track, music_b; music_a keeps its 1.0, which shows once music_b is
    // stopped.
    bgm->setVolume(0.5f, 1.0f);
    EXPECT_FLOAT_EQ(bgm->getVolume(), 0.5f);
    bgm->pause(N("music_b"), 0.0f);
    bgm->pause(N("music_b"), 0.0f);
    EXPECT_EQ(bgm->pausedCount(), 1) << "paused once";
    // Drops the lines of the set-up calls, so the next check sees the repause alone.
    service.take();
    bgm->repauseAll();
    // One line although pause was called twice: the paused list holds a name once.
    EXPECT_EQ(service.take(), (Lines{"pause music_b"}));
    bgm->stopCurrent(0.5f);
    // Stopping also puts the track's level back to 0, after the stop itself.
    EXPECT_EQ(service.take(), (Lines{"stop music_b", "level music_b 0"}));
    // The stop took music_b off the paused list too; otherwise a later repauseAll would send a
    // pause for a stopped track.
    EXPECT_EQ(bgm->pausedCount(), 0);
    EXPECT_EQ(std::string(bgm->getCurrentBgm().c_str()), "music_a");
    EXPECT_FLOAT_EQ(bgm->getVolume(), 1.0f);
    // music_a was never paused, yet the resume is still passed on to the service.
    bgm->resume(N("music_a"), 0.0f);
    EXPECT_EQ(service.take(), (Lines{"resume music_a"}));

    plat::os::testing::DebugOutputCapture capture;
    bgm->pause(N(""), 0.0f);
    bgm->resume(N(""), 0.0f);
    EXPECT_EQ(capture.Text(), "") << "empty names are ignored";
    bgm->stop(N("se_x"), 0.0f);
    bgm->pause(N("se_x"), 0.0f);
    bgm->resume(N("se_x"), 0.0f);
    bgm->stop(N(""), 0.0f);  // music plays: the empty name is reported too
    EXPECT_TRUE(has(capture.Text(), "[se_x] を、 BGMとして停止しようとした"));
    EXPECT_TRUE(has(capture.Text(), "[se_x] を、 BGMとしてpauseしようとした"));
    EXPECT_TRUE(has(capture.Text(), "[se_x] を、 BGMとしてpause再開しようとした"));
    EXPECT_TRUE(has(capture.Text(), "[] を、 BGMとして停止しようとした"));
    bgm->clear();
    // A fresh capture, so the messages reported above do not count against the silent stop.
    plat::os::testing::DebugOutputCapture quiet;
    bgm->stop(N(""), 0.0f);
    EXPECT_EQ(quiet.Text(), "") << "nothing plays: the empty stop returns at once";
    EXPECT_TRUE(bgm->isLoaded(N("music_loaded")));
}

TEST_F(BgmManagerTest, LazyStartsOfStoppedOrPausedTracksAreStoppedOrPausedAtOnce) {
    // A lazy play enters the track at once, without a handle. That is why a second request counts
    // as a repeat, and why the track can be paused or stopped before it sounds.
    EXPECT_TRUE(bgm->playLazy(N("music_late"), 0.5f));
    plat::os::testing::DebugOutputCapture capture;
    EXPECT_FALSE(bgm->playLazy(N("music_late"), 0.5f));
    EXPECT_TRUE(has(capture.Text(), "再度遅延再生リクエストされたので"));
    EXPECT_FALSE(bgm->getHandle(N("music_late")).isStarted()) << "no handle until the load";
    bgm->pause(N("music_late"), 0.0f);
    service.take();
    // The test stands in for the loader and reports the start itself. The pause made earlier could
    // not reach a handle, so it is applied to the new one now.
    bgm->lazyListener()->onStarted(startedHandle(&service.lines, "music_late"), N("music_late"));
    EXPECT_EQ(service.take(), (Lines{"handle pause"}));
    EXPECT_TRUE(bgm->getHandle(N("music_late")).isStarted()) << "the record takes the real handle";

    bgm->playLazy(N("music_gone"), 0.0f);
    bgm->stop(N("music_gone"), 0.0f);
    service.take();
    // The track was stopped before it started, so the late sound must be ended through its handle
    // or it would play on unowned.
    bgm->lazyListener()->onStarted(startedHandle(&service.lines, "music_gone"), N("music_gone"));
    EXPECT_EQ(service.take(), (Lines{"handle stop"}));
}

TEST_F(BgmManagerTest, TheAllMusicFlagLevelsEveryTrackOnceAndNewOnesWhileOn) {
    bgm->play(N("music_a"), 0, 0, 1);
    service.take();
    bgm->setAllMusicFlagOn();
    // Switching on twice sends the level once: music_a gets a single line.
    bgm->setAllMusicFlagOn();
    bgm->play(N("music_b"), 0, 0, 1);
    bgm->setAllMusicFlagOff();
    // Traced: music_a is raised at the switch, music_b right after it starts, and both drop to 0
    // in stack order when the flag goes off.
    EXPECT_EQ(service.take(), (Lines{"level music_a 1", "play general/music_b", "level music_b 1", "level music_a 0",
                                     "level music_b 0"}));
    // An empty name is ignored and does not reach the service.
    bgm->setLevel(N(""), 1.0f);
    EXPECT_EQ(service.take(), Lines{});
}

TEST_F(BgmManagerTest, TheDebugTextListsTheStackAndIsCutToItsBuffer) {
    bgm->play(N("music_a"), 0, 0, 1);
    bgm->play(N("music_stream"), 0, 0, 1);
    bgm->setVolume(0.5f, 0.0f);
    bgm->pause(N("music_stream"), 0.0f);
    char text[128];
    bgm->writeDebugText(text, sizeof text);
    // Oldest track first. music_stream alone carries the arrow, after being paused, and its
    // 100/400 comes from the service's progress answer.
    EXPECT_EQ(std::string(text), "BGM [music_a(1.000000) music_stream↓(0.500000)(filled 100/400 bytes) ]");
    char small[12];
    bgm->writeDebugText(small, sizeof small);
    // 11 characters and the terminator fill the 12 bytes; the cut may fall inside a name.
    EXPECT_EQ(std::string(small), "BGM [music_") << "size - 1 characters";
    // Preset, so the zero found afterwards must have been written: a buffer of one byte has room
    // for the terminator alone.
    char one[1] = {'x'};
    bgm->writeDebugText(one, sizeof one);
    EXPECT_EQ(one[0], '\0');
}

// Stops and releases of a session's sounds, as lines.
class RecordingSoundProxy final : public java::ISoundProxy {
public:
    explicit RecordingSoundProxy(Lines* lines) : lines_(lines) {}
    void stop(const FixedName& group, const FixedName& name, float) override {
        // The group in these lines is the session's name, so sounds of different sessions can be
        // told apart.
        lines_->push_back(std::string("stop ") + group.c_str() + "/" + name.c_str());
    }
    void release(const FixedName& group, const FixedName& name) override {
        lines_->push_back(std::string("release ") + group.c_str() + "/" + name.c_str());
    }

private:
    Lines* lines_;
};

// The music manager is the process-wide one here: the session asks it for the current music.
class SessionRecordTest : public BgmManagerTest {
protected:
    void SetUp() override {
        BgmManagerTest::SetUp();
        // Needed before a session is destroyed, because destroySession looks up the current music
        // through this instance.
        BgmManager::setInstance(bgm);
        sessions = new java::SessionRecord;
    }
    void TearDown() override {
        // The sessions go while the music manager is still installed.
        delete sessions;
        BgmManager::setInstance(nullptr);
        // The manager was given up to setInstance, so the base TearDown must not delete it again;
        // deleting null does nothing.
        bgm = nullptr;
        BgmManagerTest::TearDown();
    }
    // A new proxy for each call, handed over to createSession; they write to the one list.
    java::ISoundProxy* proxy() { return new RecordingSoundProxy(&lines); }
    Lines take() {
        Lines out;
        out.swap(lines);
        return out;
    }
    Lines lines;
    java::SessionRecord* sessions = nullptr;
};

TEST_F(SessionRecordTest, DestroyingASessionStopsThenReleasesEveryNameTheCurrentMusicReported) {
    bgm->play(N("music_ev"), 0, 0, 1);
    ASSERT_TRUE(sessions->createSession(N("ev01"), 4, proxy()));
    EXPECT_TRUE(sessions->hasSession(N("ev01")));
    EXPECT_TRUE(sessions->addResourceName(N("ev01"), N("se_a")));
    EXPECT_TRUE(sessions->addResourceName(N("ev01"), N("music_ev")));
    // A name may be added twice and is not merged: se_a is later stopped twice and released twice.
    EXPECT_TRUE(sessions->addResourceName(N("ev01"), N("se_a")));
    plat::os::testing::DebugOutputCapture capture;
    sessions->destroySession(N("ev01"), 0.5f);
    EXPECT_TRUE(has(capture.Text(), "サウンド: SoundSessionで現在再生されているBGMリンース[music_ev]を捨てました。"))
        << capture.Text();
    // The stops for the whole session come before its first release, both in the order the names
    // were added, so no sound loses its data while another of the session still plays.
    EXPECT_EQ(take(), (Lines{"stop ev01/se_a", "stop ev01/music_ev", "stop ev01/se_a", "release ev01/se_a",
                             "release ev01/music_ev", "release ev01/se_a"}));
    EXPECT_FALSE(sessions->hasSession(N("ev01")));
    sessions->destroySession(N("ev01"), 0.0f);
    EXPECT_TRUE(has(capture.Text(), "SoundSession[ev01] is not exist(or not loaded.)"));
}

TEST_F(SessionRecordTest, ScriptMisuseIsReportedAndRefused) {
    plat::os::testing::DebugOutputCapture capture;
    EXPECT_FALSE(sessions->addResourceName(N("none"), N("se_a"))) << "no such session";
    // A capacity of 0 is accepted; it is adding a name that fails.
    ASSERT_TRUE(sessions->createSession(N("empty"), 0, proxy()));
    EXPECT_FALSE(sessions->addResourceName(N("empty"), N("se_a"))) << "capacity 0";
    EXPECT_TRUE(has(capture.Text(), "サウンド: SoundSessionのキャパシティが足りません。capacity=0")) << capture.Text();
    EXPECT_FALSE(sessions->createSession(N("empty"), 2, proxy())) << "a duplicate";
    FixedName sixteen{};
    // Sixteen characters are one more than the 15 a name may have, and they are copied in directly
    // instead of going through fromText.
    std::memcpy(sixteen.chars, "abcdefghijklmnop", 16);  // as a damaged script name may be
    EXPECT_FALSE(sessions->createSession(sixteen, 2, proxy())) << "16 characters";
    EXPECT_FALSE(sessions->addResourceName(N("empty"), sixteen));
    EXPECT_TRUE(has(capture.Text(), "is longer than 15 characters")) << capture.Text();
    EXPECT_TRUE(sessions->createSession(N("big"), 1000, proxy()));
    EXPECT_TRUE(has(capture.Text(), "SoundSessionのキャパシティが大きすぎやしませんか?")) << capture.Text();
    // The 1000 asked for was cut to 256, so se_0 to se_255 fit and the next name is refused.
    for (int i = 0; i < 256; ++i) ASSERT_TRUE(sessions->addResourceName(N("big"), N("se_" + std::to_string(i))));
    EXPECT_FALSE(sessions->addResourceName(N("big"), N("se_x"))) << "clamped to 256";
    // "empty" and "big": the duplicate and the overlong name left no session behind.
    EXPECT_EQ(sessions->count(), 2);
    take();
}

TEST_F(SessionRecordTest, TheThirteenthWarnsSixteenFitAndStopAllEndsThemAll) {
    for (int i = 0; i < 12; ++i) ASSERT_TRUE(sessions->createSession(N("s" + std::to_string(i)), 1, proxy()));
    plat::os::testing::DebugOutputCapture capture;
    ASSERT_TRUE(sessions->createSession(N("s12"), 1, proxy()));
    // 12 of 16 is 75 percent and stays quiet, 13 of 16 is 81 and warns.
    EXPECT_TRUE(has(capture.Text(), "The remainder of the container's capacity is a little. (13/16)")) << capture.Text();
    for (int i = 13; i < 16; ++i) ASSERT_TRUE(sessions->createSession(N("s" + std::to_string(i)), 1, proxy()));
    // s0 to s15 fill the sixteen places, so one more is refused outright.
    EXPECT_FALSE(sessions->createSession(N("s16"), 1, proxy()));
    sessions->addResourceName(N("s3"), N("se_a"));
    sessions->stopAll(0.0f);
    EXPECT_EQ(sessions->count(), 0);
    // Sixteen sessions end but two lines appear, because s3 is the one that was given a name.
    EXPECT_EQ(take(), (Lines{"stop s3/se_a", "release s3/se_a"}));
}

}  // namespace
