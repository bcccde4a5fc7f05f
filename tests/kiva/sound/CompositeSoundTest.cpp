// The composite kinds: random and order choices over the candidate table (with the thread's
// generator reseeded, the expected draw taken from the same sequence), cycle spawns with
// manual updates, the engine crossfade and the fixed placements of stereo sounds.
#include <Kiva/Engine/Common/ThreadRandom.h>
#include <Kiva/Engine/Sd/Driver/BankContainer.h>
#include <Kiva/Engine/Sd/Driver/Sound/EngineSound.h>
#include <Kiva/Engine/Sd/Driver/Sound/RandomSound.h>

#include <functional>

#include "support/SoundFixture.h"

namespace {

using namespace soundtest;
namespace Common = Varn::Kiva::Engine::Common;

const char kLong[] = "Wait ms=100000\nEnd";

// Bound word of an entry: the threshold in the low half, the group in the high half.
std::uint32_t Entry(std::int32_t threshold, std::int32_t group = 0) {
    return std::uint32_t(std::uint16_t(threshold)) | std::uint32_t(std::uint16_t(group)) << 16;
}

class CompositeSoundTest : public SoundFixture {
protected:
    const char* Config() const override { return "MAX_SOUND 12\nOUTPUT_CHANNELS 2\nBUS A 12 2D\nBUS B 12 2D\nEND\n"; }
    void TearDown() override {
        SoundFixture::TearDown();
        Common::SeedThreadRandom();
    }
    // Seeds the generator and skips draws until the next RandomRangeShort(0, 100) satisfies
    // wanted; returns that draw, which the next sound creation on this thread takes.
    static std::int32_t NextDraw(const std::function<bool(std::int32_t)>& wanted) {
        for (int skip = 0; skip < 1000; ++skip) {
            Common::SeedThreadRandom();
            for (int i = 0; i < skip; ++i) Common::RandomRangeShort(0, 100);
            const std::int32_t r = Common::RandomRangeShort(0, 100);
            if (!wanted(r)) continue;
            Common::SeedThreadRandom();
            for (int i = 0; i < skip; ++i) Common::RandomRangeShort(0, 100);
            return r;
        }
        ADD_FAILURE() << "no such draw";
        return -1;
    }
    // A bank of one sound of the type over tracks 0.. (each Long) with the given entry words.
    std::uint32_t Bank1(std::uint8_t type, const std::vector<std::uint16_t>& tracks,
                        const std::vector<std::uint32_t>& words, qzbtest::Bytes after = {},
                        const std::vector<std::string>& data = {}) {
        qzbtest::SoundSpec s = Sound(type, tracks);
        s.entryWords = words;
        s.afterList = std::move(after);
        std::vector<std::string> texts = data;
        while (texts.size() < 6) texts.push_back(kLong);
        return AddBank({s}, texts);
    }
    std::vector<std::uint32_t> TrackNumbers(const RootSound* s) const {
        std::vector<std::uint32_t> n;
        for (std::int32_t i = 0; i < s->GetTrackCount(); ++i) n.push_back(s->GetTrack(i)->GetNumber());
        return n;
    }
    Driver::Bank* BankOf(std::uint32_t id) const { return driver_->GetBankContainer()->GetBank(id); }
};

TEST_F(CompositeSoundTest, RandomChoiceFollowsTheDrawAndAvoidsTheLastChoice) {
    struct Case {
        const char* name;
        std::function<bool(std::int32_t)> draw;
        std::int32_t last;  // track index played last, -1 none
        std::int32_t expected;
    } cases[] = {
        {"low draw", [](std::int32_t r) { return r <= 50; }, -1, 0},
        {"draw of exactly the bound", [](std::int32_t r) { return r == 50; }, -1, 0},
        {"high draw", [](std::int32_t r) { return r > 50; }, -1, 1},
        {"low draw, candidate 0 played last", [](std::int32_t r) { return r <= 50; }, 0, 1},
        {"high draw, candidate 1 played last", [](std::int32_t r) { return r > 50; }, 1, 0},
    };
    const std::uint32_t bank = Bank1(2, {0, 1}, {Entry(50), Entry(100)});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BankOf(bank)->SetSoundUserValue(0, c.last < 0 ? 255 : c.last);
        NextDraw(c.draw);
        RootSound* s = Create(bank, 0);
        ASSERT_NE(nullptr, s);
        EXPECT_EQ(1, s->GetTrackCount());
        EXPECT_EQ(c.expected, s->GetSelectedIndex());
        EXPECT_EQ(c.expected, s->GetSelectedCandidate());
        EXPECT_EQ(std::uint32_t(c.expected), s->GetTrack(0)->GetNumber());
        EXPECT_EQ(c.expected, BankOf(bank)->GetSoundUserValue(0));
        s->Stop(0);
        Run(10);
    }
}

TEST_F(CompositeSoundTest, AnInvalidCandidateBeforeTheDrawStopsTheRandomSound) {
    const std::uint32_t bank = Bank1(2, {0, 1}, {0xFFFFFFFFu, Entry(100)});
    RootSound* s = Create(bank, 0);
    ASSERT_NE(nullptr, s);
    EXPECT_TRUE(Logged("[KIVA][SD][DRIVER] INVALID RANDOM CANDIDATE (RondomSound)"));
    EXPECT_EQ(-1, s->GetSelectedIndex());
    s->Play();
    EXPECT_EQ(Driver::kSoundStopping, s->GetState());
    EXPECT_FALSE(Logged("start failed because this sound is stopping"));
    Run(20);
    EXPECT_EQ(0, sounds_->GetSoundCount());
    EXPECT_EQ(0, sounds_->GetTracksInUse());
}

TEST_F(CompositeSoundTest, GroupedRandomSoundsPlayTheirAlwaysGroupAndOneDrawnGroup) {
    // Groups A (bound 0, always), B (60) and C (100), on tracks 0, 1 and 2; B holds two entries.
    const std::uint32_t bank = Bank1(12, {0, 1, 3, 2}, {Entry(0, 0), Entry(60, 1), Entry(60, 1), Entry(100, 2)});
    struct Case {
        std::function<bool(std::int32_t)> draw;
        std::vector<std::uint32_t> tracks;
    } cases[] = {
        {[](std::int32_t r) { return r <= 60; }, {1, 3, 0}},
        {[](std::int32_t r) { return r > 60; }, {2, 0}},
    };
    for (const Case& c : cases) {
        BankOf(bank)->SetSoundUserValue(0, 255);
        NextDraw(c.draw);
        RootSound* s = Create(bank, 0);
        ASSERT_NE(nullptr, s);
        EXPECT_EQ(c.tracks, TrackNumbers(s));
        EXPECT_EQ(std::int32_t(c.tracks[0]), s->GetSelectedIndex());
        EXPECT_EQ(std::int32_t(c.tracks.size()), sounds_->GetTracksInUse());
        s->Stop(0);
        Run(10);
    }
    // Five entries take one track for type 2 and five for type 12 (all always played here).
    const std::uint32_t five2 = Bank1(2, {0, 1, 2, 3, 4}, {Entry(20), Entry(40), Entry(60), Entry(80), Entry(100)});
    const std::uint32_t five12 = Bank1(12, {0, 1, 2, 3, 4}, {Entry(0, 0), Entry(0, 1), Entry(0, 2), Entry(0, 3), Entry(0, 4)});
    ASSERT_NE(nullptr, Create(five2, 0));
    EXPECT_EQ(1, sounds_->GetTracksInUse());
    RootSound* s = Create(five12, 0);
    ASSERT_NE(nullptr, s);
    EXPECT_EQ(5, s->GetTrackCount());
    EXPECT_EQ(6, sounds_->GetTracksInUse());
}

TEST_F(CompositeSoundTest, OrderSoundsTakeTheNextCandidateOnEveryPlay) {
    const std::uint32_t order5 = Bank1(5, {0, 1, 2}, {});
    for (std::int32_t expected : {0, 1, 2, 0}) {
        RootSound* s = Create(order5, 0);
        ASSERT_NE(nullptr, s);
        EXPECT_EQ(1, s->GetTrackCount());
        EXPECT_EQ(expected, s->GetSelectedIndex());
        EXPECT_EQ(std::uint32_t(expected), s->GetTrack(0)->GetNumber());
        s->Stop(0);
        Run(10);
    }
    // Type 13: groups 0 (two entries) and 1 take turns; group 2 is flagged to always play.
    const std::uint32_t order13 = Bank1(13, {0, 1, 2, 3}, {Entry(0, 0), Entry(0, 0), Entry(0, 1), Entry(1, 2)});
    const std::vector<std::vector<std::uint32_t>> plays = {{0, 1, 3}, {2, 3}, {0, 1, 3}};
    for (const auto& expected : plays) {
        RootSound* s = Create(order13, 0);
        ASSERT_NE(nullptr, s);
        EXPECT_EQ(expected, TrackNumbers(s));
        s->Stop(0);
        Run(10);
    }
    EXPECT_EQ(0, sounds_->GetTracksInUse());
}

TEST_F(CompositeSoundTest, ACycleSoundSpawnsEveryIntervalWhileFewerWeightedTracksPlay) {
    qzbtest::Bytes block(8, 0);
    qzbtest::Put32(block, 0, 1000);  // interval
    qzbtest::Put16(block, 4, 2);     // at most 2 weighted tracks
    qzbtest::Put16(block, 6, 0);     // no spread
    // Candidate 0 weighted (track 0), candidate 1 of width 0 (track 1): both start.
    const std::uint32_t bank = Bank1(4, {0, 1}, {Entry(100), Entry(100)}, block);
    RootSound* s = Create(bank, 0);
    ASSERT_NE(nullptr, s);
    EXPECT_EQ((std::vector<std::uint32_t>{0, 1}), TrackNumbers(s));
    ASSERT_EQ(Driver::kStarted, s->Play());
    Run(990);
    EXPECT_EQ(2, s->GetTrackCount());
    Run(10);
    EXPECT_EQ((std::vector<std::uint32_t>{0, 1, 0}), TrackNumbers(s));
    // Two weighted tracks play: no more spawns.
    Run(3000);
    EXPECT_EQ(3, s->GetTrackCount());
    // It lives until stopped, then ends.
    s->Stop(0);
    Run(20);
    EXPECT_EQ(0, sounds_->GetSoundCount());
    EXPECT_EQ(0, sounds_->GetTracksInUse());
}

TEST_F(CompositeSoundTest, ACycleSoundWithoutTracksWaitsUntilStopped) {
    qzbtest::Bytes block(8, 0);
    qzbtest::Put32(block, 0, 100);
    qzbtest::Put16(block, 4, 1);
    // One short weighted candidate: it spawns a new one 100 ms after each start.
    const std::uint32_t bank = Bank1(4, {0}, {Entry(100)}, block, {"Wait ms=30\nEnd"});
    RootSound* s = Create(bank, 0);
    ASSERT_NE(nullptr, s);
    s->Play();
    Run(60);
    EXPECT_EQ(0, s->GetTrackCount());
    EXPECT_EQ(1, sounds_->GetSoundCount());  // no track, still alive
    Run(100);
    EXPECT_EQ(1, s->GetTrackCount());
    s->Stop(0);
    Run(20);
    EXPECT_EQ(0, sounds_->GetSoundCount());
}

TEST_F(CompositeSoundTest, EngineLayersCrossfadeByTheControlValue) {
    const std::uint32_t bank = Bank1(7, {0, 1, 2, 3, 4, 5}, {});
    RootSound* s = Create(bank, 0);
    ASSERT_NE(nullptr, s);
    ASSERT_EQ(6, s->GetTrackCount());
    s->Play();
    struct Case {
        float x;
        float volume[4], pitch[4];
    } cases[] = {
        {0.5f, {0.0f, 0.75f, 0.75f, 0.0f}, {1.0f, 1.2071068f, 0.8535534f, 1.0f}},
        {1.0f, {0.0f, 0.0f, 0.0f, 1.0f}, {1.0f, 1.2071068f, 1.4142135f, 1.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        s->SetControlValue(c.x, 0);
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(c.volume[i], s->GetTrack(i)->GetVolumeScale(), 1e-6f) << i;
            EXPECT_NEAR(c.pitch[i], s->GetTrack(i)->GetPitchScale(), 1e-6f) << i;
        }
    }
    // The retrigger tracks are left alone by the crossfade.
    EXPECT_FLOAT_EQ(1.0f, s->GetTrack(4)->GetVolumeScale());
    EXPECT_FLOAT_EQ(1.0f, s->GetTrack(5)->GetVolumeScale());
}

TEST_F(CompositeSoundTest, EngineRampsAdvanceTwiceAndRetriggerTracksRestart) {
    // Retrigger track 5 ends after 20 ms; the others play on.
    const std::uint32_t bank = Bank1(7, {0, 1, 2, 3, 4, 5}, {}, {}, {kLong, kLong, kLong, kLong, kLong, "Wait ms=20\nEnd"});
    auto* s = static_cast<Driver::EngineSound*>(Create(bank, 0));
    ASSERT_NE(nullptr, s);
    s->Play();
    s->SetControlValue(1.0f, 200);
    Run(50);  // a 200 ms ramp moved 100 ms worth
    EXPECT_NEAR(0.5f, s->GetControlValue(), 1e-3f);
    // Track 5 ended and was restarted at the control value of that update.
    EXPECT_EQ(6, s->GetTrackCount());
    EXPECT_GT(s->GetRetriggerCountdown(), 0);
    EXPECT_NE(Driver::TrackState::Stopped, s->GetTrack(5)->GetState());
}

TEST_F(CompositeSoundTest, AnEngineRecordOfThreeEntriesIsRefused) {
    const std::uint32_t bank = Bank1(7, {0, 1, 2}, {});
    EXPECT_EQ(nullptr, Create(bank, 0));
    EXPECT_TRUE(Logged("engine sound of label 1000 lists 3 tracks, fewer than 4: not created", 1));
    EXPECT_EQ(0, sounds_->GetTracksInUse());
    EXPECT_EQ(0, sounds_->GetSoundCount());
}

TEST_F(CompositeSoundTest, StereoSoundsPanTheirPairApart) {
    const std::uint32_t bank = Bank1(3, {0, 1}, {});
    RootSound* s = Create(bank, 0);
    ASSERT_NE(nullptr, s);
    EXPECT_FLOAT_EQ(-1.0f, s->GetTrack(0)->GetPanXValue());
    EXPECT_FLOAT_EQ(1.0f, s->GetTrack(1)->GetPanXValue());
}

}  // namespace

namespace {

TEST_F(CompositeSoundTest, TheGorsegearValueReachesOnlyGorsegearSounds) {
    const std::uint32_t bank = AddBank({Sound(14, {0}), Sound(1, {0}, 1, 0, 1)}, {kLong});
    RootSound* gear = Create(bank, 0);
    RootSound* plain = Create(bank, 1);
    ASSERT_NE(nullptr, gear);
    ASSERT_NE(nullptr, plain);
    const float value = 0.7f;
    SoundSystem::SetGorsegearSendVolume(&value);
    EXPECT_FLOAT_EQ(0.7f, gear->GetControlValue());
    EXPECT_FLOAT_EQ(0.0f, plain->GetControlValue());
    SoundSystem::SetGorsegearSendVolume(nullptr);  // nothing to read: nothing changes
    EXPECT_FLOAT_EQ(0.7f, gear->GetControlValue());
}

}  // namespace

namespace {

class SurroundTest : public CompositeSoundTest {
protected:
    const char* Config() const override { return "MAX_SOUND 8\nOUTPUT_CHANNELS 8\nBUS A 8 2D\nBUS B 8 2D\nEND\n"; }
    void BeforeInitialize() override {
        plat::audio::DeviceDetails d;
        d.role = plat::audio::kRoleGame;
        d.channels = 8;
        d.sampleRate = 48000;
        rig::setDevices({d});
    }
};

TEST_F(SurroundTest, FourTracksLandOnTheFrontAndBackPairs) {
    const std::string note = "SelectAudio bank=1 index=0\nNoteOn\nWait ms=100000\nEnd";
    const std::uint32_t bank = AddBank({Sound(6, {0, 0, 0, 0})}, {note});
    RootSound* s = Create(bank, 0);
    ASSERT_NE(nullptr, s);
    ASSERT_EQ(4, s->GetTrackCount());
    ASSERT_EQ(Driver::kStarted, s->Play());
    float peak[8] = {};
    rig::clearCapture();
    for (int ms = 0; ms < 60; ++ms) {
        sounds_->UpdateMsec(1);
        driver_->UpdateVSYNC(1);
        if (ms % 10 == 9) {
            ASSERT_TRUE(rig::runQuantum());
        }
    }
    for (const rig::Quantum& q : rig::capturedQuanta()) {
        ASSERT_EQ(8u, q.channels);
        for (std::size_t i = 0; i < q.samples.size(); ++i) peak[i % 8] = std::max(peak[i % 8], std::fabs(q.samples[i]));
    }
    // Front left, front right, back left, back right sound; the centre, bass and sides do not.
    for (int c : {0, 1, 4, 5}) EXPECT_GT(peak[c], 0.05f) << c;
    for (int c : {2, 3, 6, 7}) EXPECT_LT(peak[c], 1e-4f) << c;
}

}  // namespace
