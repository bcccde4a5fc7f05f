// Sounds: the container's creation, ids and refusals, the root sound's start, stop, pause,
// delay, loops and bus room, and one sound played end to end through the captured output.
// Banks are built with the QZB writer and the track assembler; updates are driven by hand.
#include <Kiva/Engine/Sd/Driver/Bank.h>
#include <Kiva/Engine/Sd/Driver/BankContainer.h>
#include <Kiva/Engine/Sd/Driver/Bus.h>
#include <Kiva/Engine/Sd/Driver/Sound/RootSound.h>
#include <Kiva/Engine/Sd/Driver/SoundContainer.h>
#include <Kiva/Engine/Sd/Driver/SoundDriver.h>
#include <Kiva/Engine/Sd/Driver/SoundEnvironment.h>
#include <Kiva/Engine/Sd/Driver/Track.h>
#include <Kiva/Engine/Sd/Driver/VoicePool.h>
#include <Kiva/Engine/Sd/Driver/XA2/AudioXA2.h>
#include <Kiva/Engine/Sd/Layout/SoundLayoutManager.h>
#include <Kiva/Engine/Sd/SoundSystem.h>
#include <gtest/gtest.h>
#include <plat/audio/Audio.h>
#include <plat/audio/AudioTesting.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <writers/QzbWriter.h>
#include "support/SoundFixture.h"
#include <writers/TrackAssembler.h>

namespace Driver = Varn::Kiva::Engine::Sd::Driver;
namespace SoundSystem = Varn::Kiva::Engine::Sd::SoundSystem;
namespace rig = plat::audio::testing;
using Driver::RootSound;
using Driver::SoundContainer;

namespace {

// Runs on the fixture's own configuration. The tests below count on its room: four sounds at once,
// two of them on bus 1, and fewer than six tracks, so that a second sound of three tracks is
// refused.
class SoundTest : public soundtest::SoundFixture {};
using soundtest::EndCallback;
using soundtest::Tone;

// Neither track plays a note; they only take time. A sound on kShort ends by itself after 50 ms,
// while one on kLong outlasts every run in these tests and leaves only when stopped.
const char kShort[] = "Wait ms=50\nEnd";
const char kLong[] = "Wait ms=100000\nEnd";

// An unplaced sound pans to the centre speaker alone: a 6-channel device has one to capture.
class CentredSoundTest : public SoundTest {
protected:
    const char* Config() const override { return "MAX_SOUND 4\nOUTPUT_CHANNELS 6\nBUS A 2 2D\nBUS B 2 2D\nEND\n"; }
    void BeforeInitialize() override {
        plat::audio::DeviceDetails d;
        d.role = plat::audio::kRoleGame;
        d.channels = 6;
        d.sampleRate = 48000;
        // The device must be in place before the system starts and opens one. Its 6 channels match
        // OUTPUT_CHANNELS in the configuration above.
        rig::setDevices({d});
    }
};

TEST_F(CentredSoundTest, ASoundPlaysEndToEndAndLeavesContainerAndBusInTheSameUpdate) {
    // Sound takes the type, the list of track indices, the bus, the priority and the number, with
    // bus 1 when none is given. The track names its own bank as 1, the number AddBank gives the
    // bank it builds.
    const std::uint32_t bank = AddBank({Sound(1, {0})}, {"SelectAudio bank=1 index=0\nNoteOn\nWait ms=60\nKeyOff\nEnd"});
    const std::int32_t id = SoundSystem::PlaySoundForId(bank, 0, 0.5f, nullptr);
    ASSERT_GT(id, 0);
    RootSound* sound = sounds_->FindSound(id);
    ASSERT_NE(nullptr, sound);
    EndCallback callback;
    sound->AddCallback(&callback);
    EXPECT_EQ(Driver::kSoundPlaying, sound->GetState());
    EXPECT_EQ(1, Driver::SoundEnvironment::GetRegisteredCount(1));
    EXPECT_EQ(1, sounds_->GetSoundCount());
    float peak = 0.0f;
    // Milliseconds of audio rendered so far, compared with now, the milliseconds of updates. The
    // two are kept in step by hand because no real device sets the pace.
    double mixed = 0.0;
    int now = 0;
    // Drops whatever was rendered before the loop, so that the peak and the time come from this
    // sound's run alone.
    rig::clearCapture();
    for (; now < 2000 && sounds_->GetSoundCount() > 0; now += 1) {
        sounds_->UpdateMsec(1);
        driver_->UpdateVSYNC(1);
        // Renders only once the updates have caught up with the audio, so the output runs at most
        // about one quantum ahead. With quanta of 10 ms, for example, one is rendered at 0 and the
        // next at 10.
        while (mixed <= now) {
            // Has to end the test on failure: without a new quantum mixed would not grow and this
            // inner loop would never finish.
            ASSERT_TRUE(rig::runQuantum());
            for (const rig::Quantum& q : rig::capturedQuanta()) {
                for (float v : q.samples) peak = std::max(peak, std::fabs(v));
                // Samples divided by channels are frames, and 48 frames last a millisecond at
                // 48000 Hz, so 480 frames add 10 ms.
                mixed += double(q.samples.size() / q.channels) / 48.0;
            }
            // Without this the next turn would count the same quanta again, and mixed would run
            // ahead of the audio really rendered.
            rig::clearCapture();
        }
    }
    // The tone reached the output at the given volume (through the volume curve), and the
    // sound ended on its own.
    EXPECT_NEAR(SoundSystem::ApplyVolumeCurve(0.5f, false, 0) * 16000.0f / 32768.0f, peak, 0.01f);
    // The tolerance above is absolute, so a very small expected peak could be met by silence. This
    // bound demands a sound that can be heard.
    EXPECT_GT(peak, 0.05f);
    EXPECT_LT(now, 2000);
    // The loop ends on the update that empties the container, and no further update runs before
    // the bus is checked, so both must have let go of the sound in that same update.
    EXPECT_EQ(0, sounds_->GetSoundCount());
    EXPECT_EQ(0, Driver::SoundEnvironment::GetRegisteredCount(1));
    // The callback is told exactly once, with the id the caller was given.
    EXPECT_EQ(std::vector<std::int32_t>{id}, callback.ids);
    EXPECT_EQ(nullptr, sounds_->FindSound(id));
}

TEST_F(SoundTest, RefusedRecordsGiveBackEveryUnitAndTrack) {
    // Eight tracks more than the 32 a sound may list. They all name track 0, so it is the length
    // of the list that is refused.
    std::vector<std::uint16_t> forty(40, 0);
    const std::uint32_t bank = AddBank({Sound(0x80, {0}), Sound(16, {0, 0}, 1, 0, 7), Sound(9, {0}), Sound(1, forty)}, {kShort});
    struct Case {
        std::int32_t index;
        const char* message;
        int level;
    } cases[] = {
        {0, "[SD][DRIVER] MIDIサウンドは生成できません。", 2},
        {1, "[sd][Driver] Called EMPTY SOUND! [Bank# 1, Sound# 7]", 2},
        {2, "(オーディオプログラマ) ERROR: サウンドタイプが不正です. (サウンドタイプ[9])", 1},
        {3, "lists 40 tracks, more than 32", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(nullptr, Create(bank, c.index));
        EXPECT_TRUE(Logged(c.message, c.level));
        // Checked after each refusal, since a sound can be refused after a unit or tracks were
        // already set aside for it.
        EXPECT_EQ(0, sounds_->GetSoundCount());
        EXPECT_EQ(0, sounds_->GetTracksInUse());
    }
    // Every unit is still there: four sounds can be made.
    const std::uint32_t good = AddBank({Sound(1, {0}, 2)}, {kLong});
    // Four is all the room there is, so a unit kept by any of the refusals would make one of these
    // come back null.
    for (int i = 0; i < 4; ++i) EXPECT_NE(nullptr, Create(good, 0)) << i;
}

TEST_F(SoundTest, ATrackShortageLeavesTheContainerAsItWas) {
    const std::uint32_t bank = AddBank({Sound(1, {0, 0, 0}, 2)}, {kLong});
    // Takes three tracks, leaving too few for another sound of three.
    ASSERT_NE(nullptr, Create(bank, 0));
    EXPECT_EQ(3, sounds_->GetTracksInUse());
    EXPECT_EQ(nullptr, Create(bank, 0));
    EXPECT_TRUE(Logged("[sd][Driver] Track is empty."));
    EXPECT_EQ(1, sounds_->GetSoundCount());
    // Still 3: the second attempt may not hold on to the tracks it could have got, nor to its
    // unit.
    EXPECT_EQ(3, sounds_->GetTracksInUse());
}

TEST_F(SoundTest, IdsCarryTheUnitAndAStaleIdFindsNothing) {
    const std::uint32_t bank = AddBank({Sound(1, {0}, 2)}, {kLong});
    RootSound* first = Create(bank, 0);
    ASSERT_NE(nullptr, first);
    const std::int32_t old = first->GetId();
    EXPECT_GT(old, 0);
    // Stop does not remove the sound by itself; the unit becomes free in the update that follows.
    first->Stop(0);
    Run(10);
    EXPECT_EQ(0, sounds_->GetSoundCount());
    RootSound* second = Create(bank, 0);
    ASSERT_NE(nullptr, second);
    // The low nine bits, 0 to 511, name the unit and the bits above them the serial. The same unit
    // is used again, but the changed serial lets an old id be told apart from the new sound.
    EXPECT_EQ(old & 0x1FF, second->GetId() & 0x1FF);  // the same unit, another serial
    EXPECT_NE(old, second->GetId());
    EXPECT_EQ(nullptr, sounds_->GetSound(old));
    EXPECT_EQ(second, sounds_->GetSound(second->GetId()));
    // Negative ids are the layout's and are refused with a message. -5 shows up there as
    // 0xFFFFFFFB, its 32-bit pattern.
    EXPECT_EQ(nullptr, sounds_->GetSound(-5));
    EXPECT_TRUE(Logged("[SD][DRIVER] LAYOUT用 IDで GetSound()してはイケナイ (SoundID: 0xFFFFFFFB)"));
}

TEST(SoundContainerTest, MoreThanFiveHundredTwelveSoundsAreClampedSoIdsStayUnique) {
    memtest::LogCapture log;
    // A 513th unit would have number 512, which does not fit in nine bits and would read as unit
    // 0. Two live sounds could then share an id.
    SoundContainer big(513, 0);
    EXPECT_EQ(SoundContainer::kMaxUnits, big.GetUnitCount());
    EXPECT_NE(std::string::npos, log.Text().find("MAX_SOUND 513 is above 512"));
    SoundContainer small(3, 7);
    EXPECT_EQ(3, small.GetUnitCount());
    // Reserved tracks are left to stream sounds.
    Driver::Track* tracks[3] = {};
    EXPECT_FALSE(small.AcquireTracks(1, tracks, false));
    // The last argument tells a stream sound from others: without it not even one track is given,
    // with it three are. The array has room for the largest request.
    EXPECT_TRUE(small.AcquireTracks(3, tracks, true));
}

TEST_F(SoundTest, ACreationOrderWrapSkipsZeroAndIsLogged) {
    const std::uint32_t bank = AddBank({Sound(1, {0}, 2)}, {kLong});
    // Leaves one step before the wrap: the first sound gets the largest 32-bit number and the
    // second would get 0, which is skipped in favour of 1.
    Driver::testing::SetSoundCreateOrder(std::numeric_limits<std::uint32_t>::max() - 1);
    RootSound* a = Create(bank, 0);
    RootSound* b = Create(bank, 0);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(std::numeric_limits<std::uint32_t>::max(), a->GetCreateOrder());
    EXPECT_EQ(1u, b->GetCreateOrder());
    EXPECT_TRUE(Logged("[sd][driver][GenerateSoundCreateOrderNumber] RootSound Creation Order overflow!!"));
}

TEST_F(SoundTest, DelayedStartStopsPausesAndSeeks) {
    const std::uint32_t bank = AddBank({Sound(1, {0}, 2)}, {kLong});
    RootSound* s = Create(bank, 0);
    ASSERT_NE(nullptr, s);
    EXPECT_EQ(0, s->PlayDelayed(100));
    // The delay of 100 is used up in two runs of 50: the sound is still idle after the first and
    // playing after the second.
    Run(50, 50);
    EXPECT_EQ(Driver::kSoundIdle, s->GetState());
    Run(50, 50);
    EXPECT_EQ(Driver::kSoundPlaying, s->GetState());
    // The start offset can be changed only before the sound plays; afterwards the call is refused
    // and says so.
    EXPECT_FALSE(s->SetStartOffset(100));
    EXPECT_TRUE(Logged("Can't seek offset. Please Stop Sound."));

    // Two reasons need two resumes.
    s->PauseWithReason(1, 0);
    s->PauseWithReason(2, 0);
    Run(10);
    // Paused is one bit of the state and can stand beside others, hence the mask where the playing
    // state is compared whole.
    EXPECT_TRUE(s->GetState() & Driver::kSoundPaused);
    s->ResumeWithReason(1, 0);
    Run(10);
    EXPECT_TRUE(s->GetState() & Driver::kSoundPaused);
    s->ResumeWithReason(2, 0);
    Run(10);
    EXPECT_FALSE(s->GetState() & Driver::kSoundPaused);

    // A fading pause cut short by a resume comes back at full fade volume.
    s->Pause(300);
    Run(100);
    EXPECT_LT(s->GetFadeVolume(), 1.0f);
    s->Resume(0);
    Run(10);
    EXPECT_EQ(1.0f, s->GetFadeVolume());
    EXPECT_FALSE(s->GetState() & Driver::kSoundPaused);

    // A stop with a fade while paused ends at once.
    s->Pause(0);
    Run(10);
    s->Stop(500);
    EXPECT_EQ(Driver::kSoundStopping, s->GetState());
    Run(10);
    EXPECT_EQ(0, sounds_->GetSoundCount());
}

// The note's release outlasts the pause fade, so its track is still ending when the fade ends.
TEST_F(SoundTest, AStopDuringAPauseFadeStillEnds) {
    // The release of 400 ms is much longer than the pause fade of 100 ms, so the track is still
    // busy when the pause would take hold.
    const std::uint32_t bank =
        AddBank({Sound(1, {0}, 2)}, {"Envelope sustain=1 release=400\nSelectAudio bank=1 index=0\nNoteOn\nWait ms=100000\nEnd"});
    RootSound* s = Create(bank, 0);
    ASSERT_NE(nullptr, s);
    s->Play();
    Run(20);
    s->Pause(100);
    Run(10);
    // Arrives 10 ms into the pause fade. If the pause still took effect afterwards, the sound
    // would freeze half stopped and keep its unit and track.
    s->Stop(500);
    // Twice the 1000 ms that pause fade, release and stop fade would take one after the other, so
    // a sound left now is stuck and not just slow.
    Run(2000);
    EXPECT_EQ(0, sounds_->GetSoundCount());
    EXPECT_EQ(0, sounds_->GetTracksInUse());
}

// Header flag bit 2 locks the volume; only a set fade mark lets one SetVolume through.
TEST_F(SoundTest, AVolumeLockedSoundTakesOnlyMarkedVolumesAndStillFadesOut) {
    qzbtest::SoundSpec locked = Sound(1, {0}, 2);
    // The value 4 is bit 2 of the header flags, the volume lock.
    locked.extraFlags = 4;
    const std::uint32_t bank = AddBank({locked}, {kLong});
    RootSound* s = Create(bank, 0);
    ASSERT_NE(nullptr, s);
    s->Play();
    s->SetVolume(0.5f, 0);
    EXPECT_EQ(1.0f, s->GetVolume());
    // The mark is good for a single SetVolume: 0.5 gets through, and the 0.25 that follows is
    // refused again.
    s->SetFadeMark(1);
    s->SetVolume(0.5f, 0);
    EXPECT_EQ(0.5f, s->GetVolume());
    s->SetVolume(0.25f, 0);  // the mark was used up
    EXPECT_EQ(0.5f, s->GetVolume());
    // The fade of a stop is not subject to the lock. Otherwise the volume would stay at 0.5 and
    // the sound would not end within the 200 ms.
    s->Stop(100);
    Run(200);
    EXPECT_EQ(0, sounds_->GetSoundCount());
}

TEST_F(SoundTest, AStopFadeRunsItsTimeUnlessTheVolumeIsAlreadyZero) {
    const std::uint32_t bank = AddBank({Sound(1, {0}, 2)}, {kLong});
    RootSound* fading = Create(bank, 0);
    RootSound* silent = Create(bank, 0);
    ASSERT_TRUE(fading && silent);
    fading->Play(), silent->Play();
    silent->SetVolume(0.0f, 0);
    fading->Stop(500);
    // This sound has nothing left to fade, so it is gone after the first 10 ms while the other one
    // goes on fading.
    silent->Stop(500);
    Run(10);
    EXPECT_EQ(1, sounds_->GetSoundCount());
    EXPECT_NE(nullptr, sounds_->FindSound(fading->GetId()));
    // The id is kept apart because the pointer must not be used once the sound has left the
    // container.
    const std::int32_t id = fading->GetId();
    // A volume after the stop is ignored with its message.
    fading->SetVolume(1.0f, 0);
    EXPECT_TRUE(Logged("[SD][DRIVER] 停止命令後のボリュームセットは無視されます"));
    // Only just below 1, as 10 of 500 ms have passed, but the ignored call would have put it back
    // to exactly 1.
    EXPECT_LT(fading->GetVolume(), 1.0f);
    // 410 ms of the 500 have passed after this run, so the sound must still exist. The next run
    // brings it to 610.
    Run(400);
    EXPECT_NE(nullptr, sounds_->FindSound(id));
    Run(200);
    EXPECT_EQ(nullptr, sounds_->FindSound(id));
}

TEST_F(SoundTest, LoopCountsReplayRootSoundsOnly) {
    const std::uint32_t bank = AddBank({Sound(1, {0}, 2), Sound(15, {0}, 2)}, {kShort});
    RootSound* looped = Create(bank, 0);
    ASSERT_NE(nullptr, looped);
    const std::int32_t id = looped->GetId();
    // The count is the total number of plays, not of repeats: three times 50 ms is 150, so the
    // sound lives at 140 and is gone at 180.
    looped->SetLoopCount(3);
    looped->Play();
    Run(140);  // three plays of 50 ms
    EXPECT_NE(nullptr, sounds_->FindSound(id));
    Run(40);
    EXPECT_EQ(nullptr, sounds_->FindSound(id));

    RootSound* other = Create(bank, 1);
    ASSERT_NE(nullptr, other);
    other->SetLoopCount(3);
    other->Play();
    // One play takes 50 ms. The sound is gone by 70, so the count of 3 was ignored for type 15 and
    // the refusal logged.
    Run(70);
    EXPECT_EQ(0, sounds_->GetSoundCount());
    EXPECT_TRUE(Logged("[sd][driver] not support sound loop!!! [type:15]"));
}

TEST_F(SoundTest, AFullBusStopsItsMostInconsequentialSound) {
    // Bus 1 holds two. The starter alone has the lowest priority: it stops itself.
    const std::uint32_t bank = AddBank({Sound(1, {0}, 1, 5), Sound(1, {0}, 1, 1)}, {kLong});
    RootSound* a = Create(bank, 0);
    RootSound* b = Create(bank, 0);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(0, a->Play());
    EXPECT_EQ(0, b->Play());
    RootSound* low = Create(bank, 1);
    ASSERT_NE(nullptr, low);
    // The starter itself is the least important of the three, so it is the one to go and the two
    // already playing are untouched.
    EXPECT_EQ(Driver::kRefusedStopping, low->Play());
    EXPECT_TRUE(Logged("Bus Overflow[1]!! Stop most inconsequential sound[id:" + std::to_string(low->GetId()) + "]"));
    Run(10);
    EXPECT_EQ(2, sounds_->GetSoundCount());

    // Equal lowest priorities: the oldest is stopped and the starter waits for room.
    RootSound* c = Create(bank, 0);
    ASSERT_NE(nullptr, c);
    // Taken while the sound is alive: it is stopped by the next Play and gone after the run, when
    // the pointer is no longer usable.
    const std::int32_t oldest = a->GetId();
    EXPECT_EQ(Driver::kWaitingForBus, c->Play());
    EXPECT_EQ(Driver::kSoundWaiting, c->GetState());
    EXPECT_EQ(Driver::kSoundStopping, a->GetState());
    // The stopped sound leaves its bus in this run. The waiting one is checked after another run,
    // so it need not start in the very update that makes the room.
    Run(10);
    EXPECT_EQ(nullptr, sounds_->FindSound(oldest));
    Run(10);
    EXPECT_EQ(Driver::kSoundPlaying, c->GetState());
}

void PutFloat(qzbtest::Bytes& b, std::size_t at, float v) {
    // Copied byte by byte, since the image is a plain byte vector and its storage may not be
    // written through a float pointer.
    std::memcpy(b.data() + at, &v, 4);
}

TEST_F(SoundTest, ParameterBlocksKeepWhatFitsTheirRoomAndLevelsMoveTheVolume) {
    qzbtest::BankSpec spec;
    qzbtest::SoundSpec three = Sound(1, {0}, 2), ten = Sound(1, {0}, 2), levels = Sound(1, {0}, 2);
    three.parameterEntries = 3;
    ten.parameterEntries = 10;
    levels.levels = 2;
    spec.sounds = {three, ten, levels};
    spec.tracks = {tracktest::Assemble(kLong)};
    // Filled by Build with the position of each sound's record, so that the entries can be written
    // into the finished image.
    qzbtest::Layout layout;
    // The image is kept by the fixture and not by this function, so it still exists when the
    // fixture shuts the system down.
    images_.push_back(std::make_unique<qzbtest::Bytes>(qzbtest::Build(spec, &layout)));
    qzbtest::Bytes& image = *images_.back();
    for (int sound = 0; sound < 2; ++sound)
        for (int i = 0; i < (sound ? 10 : 3); ++i) {
            // Entries follow 32 bytes of record and take 16 bytes each, so entry 2 starts at 32 +
            // 2 x 16 = 64.
            const std::size_t entry = layout.sounds[sound] + 32 + 16 * i;
            // The number is one more than the index and the value half more: entry 2 holds number
            // 3 and value 2.5, which is what the checks below expect.
            image[entry] = std::uint8_t(i + 1);
            PutFloat(image, entry + 4, 0.5f + float(i));
        }
    // Levels lie at the same place as parameter entries, 16 bytes each, with the volume first and
    // the rise time 4 bytes in.
    const std::size_t level = layout.sounds[2] + 32;  // level 0, then level 1
    PutFloat(image, level, 1.0f);
    PutFloat(image, level + 16, 0.25f);
    qzbtest::Put32(image, level + 4, 200);  // level 0's rise time
    // The bank is added by hand, after the image was patched, because creating the sounds reads
    // the values written above.
    const std::uint32_t bank = SoundSystem::AddBank(image.data(), false);
    ASSERT_NE(0u, bank);

    RootSound* a = Create(bank, 0);
    ASSERT_NE(nullptr, a);
    ASSERT_EQ(3, a->GetParameterCount());
    EXPECT_EQ(3, a->GetParameterNumber(2));
    EXPECT_EQ(2.5f, a->GetParameterValue(2));
    EXPECT_FALSE(Logged("parameter block"));
    RootSound* b = Create(bank, 1);
    ASSERT_NE(nullptr, b);
    // Of the ten entries the first eight are kept and the last two dropped. Index 8, one past the
    // end, reads as 0 instead of reaching beyond the block.
    EXPECT_EQ(RootSound::kMaxParameters, b->GetParameterCount());
    EXPECT_EQ(8, b->GetParameterNumber(7));
    EXPECT_EQ(7.5f, b->GetParameterValue(7));
    EXPECT_EQ(0.0f, b->GetParameterValue(8));
    EXPECT_TRUE(Logged("parameter block of label 1000 cut to 8 entries and 0 extra bytes"));
    a->Stop(0), b->Stop(0);
    Run(10);

    RootSound* c = Create(bank, 2);
    ASSERT_NE(nullptr, c);
    c->Play();
    EXPECT_EQ(1.0f, c->GetLevelVolume());
    // Two levels make 0 and 1 the valid indices; 2 is ignored and the current level stays.
    c->SelectLevel(2, true);  // beyond the count
    EXPECT_EQ(0, c->GetLevelIndex());
    c->SelectLevel(1, false);  // rises... to a lower volume over level 0's rise time
    EXPECT_EQ(1, c->GetLevelIndex());
    // Half of the 200 ms: the volume has gone half of the way from 1.0 to 0.25, that is 1 - 0.375
    // = 0.625.
    Run(100);
    EXPECT_NEAR(0.625f, c->GetLevelVolume(), 0.01f);
    Run(100);
    EXPECT_EQ(0.25f, c->GetLevelVolume());
    // true switches at once: no update runs before the check, and the rise time of level 0 plays
    // no part.
    c->SelectLevel(0, true);
    EXPECT_EQ(1.0f, c->GetLevelVolume());
}

}  // namespace

namespace {

class VoiceNeedTest : public soundtest::SoundFixture {
protected:
    const char* Config() const override { return "MAX_SOUND 8\nOUTPUT_CHANNELS 2\nBUS A 8 2D\nBUS B 8 2D\nEND\n"; }
};

TEST_F(VoiceNeedTest, OverlappingNotesOfOneFormatCountTogether) {
    // Bank 2 holds the external audio of track 3.
    qzbtest::BankSpec other;
    // Has to differ from the 1 that AddBank uses, because the tracks name their bank by this
    // number.
    other.bankNumber = 2;
    other.sounds = {Sound(1, {0})};
    other.tracks = {tracktest::Assemble("End")};
    other.audio = {qzbtest::PcmAudio(Tone(480, 1000.0), 1, 48000)};
    const std::uint32_t external = AddSpec(other);
    const std::uint32_t bank = AddBank(
        {Sound(1, {0, 1, 2}), Sound(1, {3})},
        {"SelectAudio bank=1 index=0\nNoteOn\nWait ms=100\nKeyOff\nEnd",
         "Wait ms=50\nSelectAudio bank=1 index=0\nNoteOn\nWait ms=100\nKeyOff\nEnd",
         "Wait ms=500\nSelectAudio bank=1 index=0\nNoteOn\nWait ms=10\nKeyOff\nEnd",
         "ExternalAudio bank=2 index=0\nNoteOn\nWait ms=10\nKeyOff\nEnd"});
    // The notes of its three tracks run from 0 to 100, from 50 to 150 and from 500 to 510 ms.
    RootSound* s = Create(bank, 0);
    ASSERT_NE(nullptr, s);
    RootSound::VoiceRequirement need;
    ASSERT_TRUE(s->GetMaxUseVoice(need, 0));
    // The first two notes overlap between 50 and 100 ms. The third starts long after both have
    // ended and adds nothing.
    EXPECT_EQ(2, need.pcm);
    EXPECT_EQ(0, need.adpcm + need.ogg + need.externalCount);
    // The 400 bridges the gap between the end of the first note at 100 ms and the start of the
    // third at 500 ms, so all three now count together.
    ASSERT_TRUE(s->GetMaxUseVoice(need, 400));  // the third note now meets the first
    EXPECT_EQ(3, need.pcm);

    // The external bank named by a note: the sound uses it once its record holds it, and
    // gives back only the use it took at creation (none here).
    Driver::Bank* ext = driver_->GetBankContainer()->GetBank(external);
    RootSound* e = Create(bank, 1);
    ASSERT_NE(nullptr, e);
    EXPECT_FALSE(e->UsesBank(ext));
    // Writes into the sound's own record, not into a local one as above. UsesBank looks at that
    // record, which is why its answer changes with this call.
    ASSERT_TRUE(e->GetMaxUseVoice(e->GetVoiceRequirement(), 0));
    EXPECT_EQ(1, e->GetVoiceRequirement().externalCount);
    // The record holds the bank's number from the track, not the id that adding the bank returned.
    EXPECT_EQ(2, e->GetVoiceRequirement().externalBanks[0]);
    EXPECT_TRUE(e->UsesBank(ext));
    EXPECT_TRUE(e->UsesBank(e->GetBank()));
    // Read after the record was filled and before the sound ends. An end that gave back every bank
    // in the record would leave one use too few here.
    const std::int32_t uses = ext->GetUseCount();
    e->Stop(0);
    Run(20);
    EXPECT_EQ(uses, ext->GetUseCount());

    // A note of a format the count does not know (13 is PCM to the voices) answers false.
    qzbtest::BankSpec odd;
    odd.bankNumber = 3;
    odd.sounds = {Sound(1, {0})};
    odd.tracks = {tracktest::Assemble("SelectAudio bank=3 index=0\nNoteOn\nWait ms=10\nEnd")};
    odd.audio = {qzbtest::PcmAudio(Tone(480, 1000.0), 1, 48000)};
    // Changed after PcmAudio has filled in the rest, so the samples stay ordinary PCM and only the
    // format number is odd.
    odd.audio[0].format = 13;
    RootSound* o = Create(AddSpec(odd), 0);
    ASSERT_NE(nullptr, o);
    // The count gives up with false and a message instead of leaving the note out, so a caller
    // must look at the result before using the numbers.
    EXPECT_FALSE(o->GetMaxUseVoice(need, 0));
    EXPECT_TRUE(Logged("[sd][driver]GetMaxUseVoice function error unkhown format!!"));
}

}  // namespace

namespace {

class DuckingTest : public soundtest::SoundFixture {
protected:
    const char* Config() const override {
        // Bus 3 gets capacity 0 on purpose; the last test of this group plays a sound on it.
        return "MAX_SOUND 8\nOUTPUT_CHANNELS 2\nBUS A 4 2D\nBUS B 4 2D\nBUS C 0 2D\nEND\n";
    }
    // Bank 4004: sounds 16 and 71 (special labels) on bus 2, sound 1 with a ducking block
    // on bus 2 (it ducks bus 2), sound 2 on the bus of capacity 0.
    std::uint32_t AddDuckingBank(const char* track) {
        qzbtest::BankSpec spec;
        // The special labels go by bank number and sound number together, so this bank must be
        // 4004 for sounds 16 and 71 to duck.
        spec.bankNumber = 4004;
        spec.sounds = {Sound(1, {0}, 2, 0, 16), Sound(1, {0}, 2, 0, 71), Sound(1, {0}, 1, 0, 1), Sound(1, {0}, 3, 0, 2)};
        // Sound 1 sits on bus 1 but lowers bus 2, the reverse of the two special labels, so the
        // tests can tell both kinds of ducking apart by the bus.
        spec.sounds[2].ducking = true;
        spec.tracks = {tracktest::Assemble(track)};
        spec.audio = {qzbtest::PcmAudio(Tone(480, 1000.0), 1, 48000)};
        return AddSpec(spec);
    }
    Driver::Bus* Bus(int n) const { return Driver::SoundEnvironment::GetBus(n); }
};

TEST_F(DuckingTest, SpecialLabelsDuckBusOneToTheFloorAndEndOnce) {
    const std::uint32_t bank = AddDuckingBank("Wait ms=100000\nEnd");
    RootSound* a = Create(bank, 0);
    RootSound* b = Create(bank, 1);
    ASSERT_NE(nullptr, a);
    ASSERT_NE(nullptr, b);
    a->Play();
    b->Play();
    // Both sounds play on bus 2, yet it is bus 1 that they lower, and each counts as a ducker of
    // its own.
    EXPECT_EQ(2, Bus(1)->GetDuckerCount());
    Run(10);
    // The target is checked and not the value, which takes time to get there. Two duckers lower it
    // to the floor once, not twice.
    EXPECT_NEAR(SoundSystem::GetDuckingFloor(), Bus(1)->DuckingValue().GetTarget(), 1e-6f);
    // A second stop of the same sound must not end the other sound's ducking.
    a->Stop(0);
    // The count must not drop again: at 0 the bus would rise to full volume while the other sound
    // still needs it lowered.
    a->Stop(0);
    EXPECT_EQ(1, Bus(1)->GetDuckerCount());
    b->Stop(0);
    EXPECT_EQ(0, Bus(1)->GetDuckerCount());
    EXPECT_FLOAT_EQ(1.0f, Bus(1)->DuckingValue().GetTarget());
    // Long enough for the value itself to climb back to the target of 1.
    Run(1000);
    EXPECT_FLOAT_EQ(1.0f, Bus(1)->DuckingValue().GetValue());
}

TEST_F(DuckingTest, DuckingEndsWhenItsSoundEndsWithoutAStop) {
    const std::uint32_t bank = AddDuckingBank("Wait ms=30\nEnd");
    RootSound* special = Create(bank, 0);
    RootSound* block = Create(bank, 2);
    ASSERT_NE(nullptr, special);
    ASSERT_NE(nullptr, block);
    special->Play();
    block->Play();
    EXPECT_EQ(1, Bus(1)->GetDuckerCount());
    EXPECT_EQ(1, Bus(2)->GetDuckerCount());  // the block names bus 2
    // Neither sound is stopped. Both run out after 30 ms, and that way of ending has to take back
    // the ducking on both buses too.
    Run(100);
    EXPECT_EQ(0, sounds_->GetSoundCount());
    EXPECT_EQ(0, Bus(1)->GetDuckerCount());
    EXPECT_EQ(0, Bus(2)->GetDuckerCount());
}

TEST_F(DuckingTest, ABusOfCapacityZeroPlaysItsSoundUnregistered) {
    const std::uint32_t bank = AddDuckingBank("Wait ms=30\nEnd");
    const std::int32_t id = SoundSystem::PlaySoundForId(bank, 3, 1.0f, nullptr);
    ASSERT_GT(id, 0);
    RootSound* s = sounds_->FindSound(id);
    ASSERT_NE(nullptr, s);
    EXPECT_EQ(Driver::kSoundPlaying, s->GetState());
    // The sound plays although the bus has no room for it, and it is not counted there. Capacity 0
    // keeps a sound off the bus's books instead of refusing it.
    EXPECT_EQ(0, Driver::SoundEnvironment::GetRegisteredCount(3));
    Run(100);
    EXPECT_EQ(0, sounds_->GetSoundCount());
}

// The layout's one-shot sounds reach their sound under the sound lock; a handle of no live
// sound changes nothing.
TEST_F(SoundTest, OneShotSoundsPlaySteerAndStopByHandle) {
    namespace Sd = Varn::Kiva::Engine::Sd;
    const std::uint32_t bank = AddBank({Sound(1, {0})}, {kLong});
    const std::uint32_t handle = Sd::PlayOneShotSound(bank, 0, 0.25f, nullptr);
    ASSERT_NE(0u, handle);
    // The handle is the sound's id as an unsigned number, so the container can look it up
    // directly.
    RootSound* sound = sounds_->FindSound(std::int32_t(handle));
    ASSERT_NE(nullptr, sound);
    EXPECT_TRUE(sound->IsPlaying());
    EXPECT_EQ(0.25f, sound->GetControlValue());
    Sd::SetOneShotSoundValue(handle, 0.75f);
    EXPECT_EQ(0.75f, sound->GetControlValue());
    // Only one sound is alive, so the next number belongs to none. Both calls must pass over it
    // without touching the sound that is playing.
    Sd::SetOneShotSoundValue(handle + 1, 0.5f);  // no such sound
    Sd::StopOneShotSound(handle + 1);
    EXPECT_EQ(0.75f, sound->GetControlValue());
    EXPECT_TRUE(sound->IsPlaying());
    Sd::StopOneShotSound(handle);
    Run(10);
    EXPECT_EQ(0, sounds_->GetSoundCount());
    // An unknown bank gives handle 0, the value the first check above treats as failure.
    EXPECT_EQ(0u, Sd::PlayOneShotSound(bank + 1, 0, 0.0f, nullptr));  // no such bank
}

}  // namespace
