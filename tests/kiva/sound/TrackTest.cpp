// Tracks and their command streams: streams assembled from text, a test owner standing in
// for the sound, voices from the pool on the null output (run one quantum at a time through
// the rig's gate, time-bounded), and the scans.
#include <Kiva/Engine/Sd/Driver/Bank.h>
#include <Kiva/Engine/Sd/Driver/SoundDriver.h>
#include <Kiva/Engine/Sd/Driver/Track.h>
#include <Kiva/Engine/Sd/Driver/TrackData.h>
#include <Kiva/Engine/Sd/Driver/VoicePool.h>
#include <Kiva/Engine/Sd/Driver/XA2/AudioXA2.h>
#include <Kiva/Engine/Sd/Driver/XA2/VoiceXA2.h>
#include <Kiva/Engine/Sd/Layout/LayoutManager.h>
#include <Kiva/Engine/Sd/SoundSystem.h>
#include <gtest/gtest.h>
#include <plat/audio/Audio.h>
#include <plat/audio/AudioTesting.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "../memory/LogCapture.h"
#include <writers/QzbWriter.h>
#include <writers/TrackAssembler.h>

namespace Driver = Varn::Kiva::Engine::Sd::Driver;
namespace SoundSystem = Varn::Kiva::Engine::Sd::SoundSystem;
namespace TrackData = Varn::Kiva::Engine::Sd::Driver::TrackData;
namespace VoicePool = Varn::Kiva::Engine::Sd::Driver::VoicePool;
namespace rig = plat::audio::testing;
using Driver::Track;
using Driver::TrackState;
using qzbtest::Bytes;

namespace {

const char kConfig[] = "MAX_SOUND 4\nOUTPUT_CHANNELS 2\nBUS A 4 2D\nEND\n";

// Stands in for the sound that owns a track. Tests set the fields to steer the track. control goes
// both ways, as the track reads it and writes it back, and stops counts the calls to Stop.
struct Owner : Driver::ITrackOwner {
    Driver::Bank* bank = nullptr;
    bool looping = false;
    bool panFlag = false;
    std::uint32_t requestMark = 0;
    std::uint8_t type = 1;
    float control = 0.0f;
    int stops = 0;
    std::int32_t GetLabelNumber() const override { return 1007; }
    std::int32_t GetBusNumber() const override { return 1; }
    std::uint8_t GetSoundType() const override { return type; }
    Driver::Bank* GetBank() const override { return bank; }
    bool IsLooping() const override { return looping; }
    bool CentresUnderProLogic() const override { return false; }
    bool HasPanFlag() const override { return panFlag; }
    bool UsesVolumeCurve() const override { return false; }
    bool FollowsGlobalPitch() const override { return false; }
    bool IsReverbSendEnabled() const override { return false; }
    bool GetRequestOption() const override { return false; }
    std::uint32_t GetRequestMark() const override { return requestMark; }
    float GetControlValue() const override { return control; }
    void SetControlValue(float value) override { control = value; }
    void Stop(std::uint32_t) override { ++stops; }
};

// Interleaved 440 Hz sine at 48000 Hz, the same in each channel. 48000 frames hold exactly 440
// periods, so a loop over one second joins without a step.
std::vector<std::int16_t> Tone(std::size_t frames, std::uint32_t channels, double amplitude) {
    std::vector<std::int16_t> s(frames * channels);
    for (std::size_t i = 0; i < frames; ++i)
        for (std::uint32_t c = 0; c < channels; ++c)
            s[i * channels + c] = std::int16_t(std::lround(amplitude * std::sin(2 * M_PI * 440.0 * double(i) / 48000.0)));
    return s;
}

class TrackTest : public ::testing::Test {
protected:
    void SetUp() override {
        rig::reset();
        plat::audio::setOutput(plat::audio::Output::Null);
        rig::setGate(true);
        // Runs after the rig's reset, which would undo a device list set earlier, and before
        // Initialize, which is where a fixture's own devices have to be in place.
        BeforeInitialize();
        SoundSystem::Initialize(0, Config());
        ASSERT_FALSE(SoundSystem::IsSilentMode());
        Driver::XA2::AudioXA2::SetDownmixVoice(nullptr);  // unresampled capture
        track_.reset(new (Varn::Kiva::Engine::Sd::kLabelSoundDriver) Track);
        track_->Initialize(0, false);
    }
    virtual const char* Config() const { return kConfig; }
    virtual void BeforeInitialize() {}
    void TearDown() override {
        // The track holds a voice from the pool, so it is detached and destroyed while the sound
        // system still runs.
        if (track_->GetOwner()) track_->Detach();
        track_.reset();
        SoundSystem::Shutdown(false);
        SoundSystem::testing::Reset();
        rig::reset();
    }
    // A fresh attached track over the stream, exactly as long as its bytes (nothing after).
    Track& Fresh(const Bytes& stream, bool prepare = true) {
        // The order matters. The track keeps raw pointers into stream_, so it is detached before
        // stream_ is overwritten, since the assignment may move or free the old bytes. Pass
        // prepare as false for tests that call Seek, CheckVersion or a scan on a track that has
        // not begun.
        if (track_->GetOwner()) track_->Detach();
        track_->Update(1);  // a detached track still ending settles
        stream_ = stream;
        track_->Attach(&owner_, 0);
        track_->SetTrackData(stream_.data(), stream_.data() + stream_.size(), 0);
        if (prepare) track_->Prepare();
        return *track_;
    }
    Track& Fresh(const std::string& text, bool prepare = true) { return Fresh(tracktest::Assemble(text), prepare); }
    // A bank numbered 1 with audio entries and the stream as its one track; the owner uses it.
    Track& FromBank(const std::string& text, const std::vector<qzbtest::AudioSpec>& audio) {
        qzbtest::BankSpec spec;
        qzbtest::SoundSpec s;
        s.tracks = {0};
        spec.sounds = {s};
        spec.tracks = {tracktest::Assemble(text)};
        spec.audio = audio;
        // Kept in a member because the bank is added by pointer and has to stay valid until the
        // sound system shuts down.
        image_ = qzbtest::Build(spec);
        EXPECT_NE(0u, SoundSystem::AddBank(image_.data(), false));
        owner_.bank = SoundSystem::GetSoundDriver()->FindBankByNumber(1);
        EXPECT_NE(nullptr, owner_.bank);
        track_->Attach(&owner_, 0);
        // The limit is the end of the bank's image, not the end of this track's commands, so in
        // contrast to Fresh a read past the track would not leave the buffer.
        track_->SetTrackData(owner_.bank->GetTrackData(0), owner_.bank->GetImageEnd(), 0);
        track_->Prepare();
        return *track_;
    }
    // Looks for the text anywhere in a line, but at exactly the given level.
    bool Logged(const std::string& text, int level = 2) const {
        for (const auto& l : log_.Lines())
            if (l.first == level && l.second.find(text) != std::string::npos) return true;
        return false;
    }
    Owner owner_;
    std::unique_ptr<Track> track_;
    Bytes stream_, image_;
    memtest::LogCapture log_;
};

TEST_F(TrackTest, TheVersionCheckStartsAfterAVersionAndRefusesANewerOne) {
    // Position 0 means there was no Version command to step over, 4 is the byte after one, and -1
    // marks a track that no longer reads. Version 11 is the newest accepted.
    struct Case {
        const char* text;
        bool passes;
        std::int32_t position;
    } cases[] = {
        {"Nop\nEnd", true, 0},
        {"Version version=11\nEnd", true, 4},
        {"Version version=12\nEnd", false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        log_.Clear();
        Track& t = Fresh(c.text, false);
        EXPECT_EQ(c.passes, t.CheckVersion());
        EXPECT_EQ(c.position, t.GetPosition());
        t.Prepare();
        EXPECT_EQ(c.passes ? TrackState::Ready : TrackState::Ending, t.GetState());
        const char* message = "トラックのバージョンが不正です. (現行バージョン[11]、トラックバージョン[12])";
        // A refused version must be logged at both levels, hence the two lookups of the same text.
        EXPECT_EQ(!c.passes, Logged(message, 2) && Logged(message, 1));
    }
}

TEST_F(TrackTest, ConsecutiveWaitsKeepExactTimeAcrossUpdates) {
    // The first update leaves 3 ms of the first wait. The second spends those and 4 ms of the
    // next, and the third spends the last 1 ms and 6 ms of the long wait, leaving 94. Time beyond
    // a wait is carried into the following one and not lost.
    Track& t = Fresh("Wait ms=10\nWait ms=5\nWait ms=100\nEnd");
    for (int i = 0; i < 3; ++i) t.Update(7);
    // 21 ms have passed; the third wait began at 15 ms.
    EXPECT_EQ(100 - 6, t.GetWait());
}

// Seeking measures a stream's waits: a seek to its whole length succeeds and one a
// millisecond longer runs off the end.
TEST_F(TrackTest, LoopsPerLoopWaitsSkipsAndFloatWaitsLastAsLongAsTheyShould) {
    // WaitPerLoop waits its time multiplied by the passes already made: 0, 10 and 20 ms, plus 1 ms
    // a pass, is 33. Condition 1 skips the long wait on the first pass, giving 1 + 101 + 101 =
    // 203, and condition 2 skips it on the later ones, giving 103. The fractional waits add up to
    // 6.25 and count as 6. Cutting each one down to whole milliseconds would give 5.
    struct Case {
        const char* text;
        std::int32_t length;
    } cases[] = {
        {"LoopBegin min=2 max=5\nWait ms=10\nLoopEnd\nEnd", 20},  // seeking takes the minimum
        {"LoopBegin min=3 max=3\nWaitPerLoop ms=10\nWait ms=1\nLoopEnd\nEnd", 0 + 10 + 20 + 3},
        {"Wait ms=1\nWaitPerLoop ms=10\nWait ms=5\nEnd", 6},  // nothing outside a loop
        {"LoopBegin min=3 max=3\nSkipIf condition=1 distance=@after\nWait ms=100\nafter:\nWait ms=1\nLoopEnd\nEnd",
         1 + 101 + 101},
        {"LoopBegin min=3 max=3\nSkipIf condition=2 distance=@after\nWait ms=100\nafter:\nWait ms=1\nLoopEnd\nEnd",
         101 + 1 + 1},
        {"Option kind=1 value=1\nWait ms=2.5\nWait ms=2.5\nWait ms=1.25\nEnd", 6},
        {"Option kind=2 values=1,2,3\nSkip values=4,5\nReserved59\nWait ms=4\nEnd", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Seeking to exactly the full length still succeeds. One millisecond more makes the track
        // a Zombie, so the pair of calls pins the length from both sides.
        EXPECT_TRUE(Fresh(c.text, false).Seek(c.length, true));
        EXPECT_EQ(TrackState::Seeking, track_->GetState());
        log_.Clear();
        EXPECT_FALSE(Fresh(c.text, false).Seek(c.length + 1, true));
        EXPECT_EQ(TrackState::Zombie, track_->GetState());
        EXPECT_TRUE(Logged("[sd][Driver] This track cannot play.(Seek time > Track length)"));
    }
}

TEST_F(TrackTest, ASeekPastTheEndOfALoopingSoundKeepsTheRemainderAsItsOffset) {
    owner_.looping = true;
    Track& t = Fresh("Wait ms=10\nEnd", false);
    // The stream is over after 10 ms, but a looping owner's audio may go on, so the remaining 1000
    // ms are added to the offset and the seek doesn't fail. Compare the Zombie result for an owner
    // that doesn't loop.
    ASSERT_TRUE(t.Seek(1010, true));
    EXPECT_EQ(1010, t.GetSeekOffset());  // 10 ms of the wait at pitch 1, then the remainder
    t.Prepare();
    EXPECT_EQ(TrackState::Ready, t.GetState());
}

TEST_F(TrackTest, AnEndlessLoopRepeatsForEver) {
    Track& t = Fresh("LoopBegin min=0 max=0\nWait ms=10\nLoopEnd\nEnd");
    for (int i = 0; i < 200; ++i) t.Update(10);
    EXPECT_EQ(TrackState::Ready, t.GetState());
    // With one loop open the depth is 0, so it is an index and not a count.
    EXPECT_EQ(0, t.GetLoopDepth());
    EXPECT_GE(t.GetPosition(), 0);
}

TEST_F(TrackTest, RetriggerJumpsOnlyWhileTheControlValueHoldsAStep) {
    // A jump takes 0.125 from the control value: 0.3 becomes 0.175. On the second round 0.1 is
    // less than one step, so the value stays as it is and the stream runs on to its End.
    owner_.control = 0.3f;
    Track& t = Fresh("top:\nWait ms=10\nRetrigger target=@top\nEnd");
    t.Update(10);
    EXPECT_NEAR(0.175f, owner_.control, 1e-6f);
    EXPECT_EQ(6, t.GetPosition());  // waiting again after the first Wait
    EXPECT_EQ(TrackState::Ready, t.GetState());
    owner_.control = 0.1f;
    t.Update(10);
    EXPECT_FLOAT_EQ(0.1f, owner_.control);
    EXPECT_EQ(TrackState::Ending, t.GetState());
}

TEST_F(TrackTest, TheLengthScanSumsWaitsUpToTheEnd) {
    // Times are summed in milliseconds and given in seconds. The 100 ms of the Volume move run
    // alongside the stream and add nothing, so that row is 0.1 and not 0.2. SelectAudio,
    // Retrigger, an invalid id or a missing end make the answer 0, whatever was summed before.
    struct Case {
        const char* text;
        float seconds;
    } cases[] = {
        {"Wait ms=500\nWait ms=250\nEnd", 0.75f},
        {"Version version=11\nVolume value=0.5 time=100\nWait ms=100\nLoopEnd", 0.1f},
        {"Wait ms=500\nSelectAudio bank=1 index=0\nEnd", 0.0f},
        {"Wait ms=500\nRetrigger target=0\nEnd", 0.0f},
        {"Wait ms=500\nId id=11\nEnd", 0.0f},
        {"Wait ms=500", 0.0f},  // no end before the image ends
        {"VolumeCurve points=0:0,65535:65535\nWait ms=20\nHalt", 0.02f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_FLOAT_EQ(c.seconds, Fresh(c.text, false).ComputeTrackLength());
    }
}

TEST_F(TrackTest, ABanksSoundWithoutALengthBlockLastsAsItsLongestTrack) {
    qzbtest::BankSpec spec;
    qzbtest::SoundSpec s;
    s.tracks = {0, 1, 2};
    spec.sounds = {s};
    spec.tracks = {tracktest::Assemble("Wait ms=500\nEnd"), tracktest::Assemble("Wait ms=750\nKeyOffEnd"),
                   tracktest::Assemble("SelectAudio bank=1 index=0\nEnd")};
    image_ = qzbtest::Build(spec);
    ASSERT_NE(0u, SoundSystem::AddBank(image_.data(), false));
    // The tracks measure 0.5, 0.75 and 0 seconds. The one that selects audio has no length of its
    // own and doesn't spoil the maximum.
    EXPECT_FLOAT_EQ(0.75f, SoundSystem::GetSoundDriver()->FindBankByNumber(1)->GetSoundTimeLength(0));
}

// Streams that break the format end the track as an invalid command: reading stops, the
// state is Ending and the message names the label and the id at both levels. Each stream is
// exactly as long as its bytes, so a read past it is caught by the address sanitizer.
TEST_F(TrackTest, DamagedStreamsEndAsInvalidCommands) {
    // The id is the one the message must name. It is -1 when the bytes run out where the next
    // command should begin, because no id was read. Three loops may be open at once, so the fourth
    // LoopBegin is the one refused.
    struct Case {
        const char* what;
        const char* text;
        std::int32_t id;
    } cases[] = {
        {"id 11", "Nop\nId id=11\nEnd", 11},
        {"a later Version", "Nop\nVersion version=11\nEnd", 47},
        {"an id above 63", "Id id=64", 64},
        {"no End before the image ends", "Nop\nVolume value=1", -1},
        {"an operand past the end", "Raw bytes=03,00,01", 3},
        {"a SkipIf outside the stream", "LoopBegin min=2 max=2\nSkipIf condition=1 distance=1000\nEnd", 37},
        {"a fourth open loop", "LoopBegin\nLoopBegin\nLoopBegin\nLoopBegin\nEnd", 13},
        {"a LoopEnd with no loop open", "LoopEnd\nEnd", 14},
        {"a BankRef table past the end", "Raw bytes=2c,00,01,00,fb,ff,00,00", 44},
        {"a curve without points", "Raw bytes=3d,00,00,00,06,00,00,00\nEnd", 61},
        {"a curve running past the end", "Raw bytes=3d,00,00,00,06,00,03,00,00,00,00,00", 61},
        {"a curve set running past the end", "Raw bytes=3f,00,00,00,06,00,02,00,00,00,06,00,01,00,00,00,ff,ff", 63},
        {"a Retrigger target outside", "Retrigger target=5000\nEnd", 62},
    };
    // Large enough for a Retrigger step. With a value below 0.125 the row with the outside target
    // would not jump and would end normally.
    owner_.control = 1.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log_.Clear();
        Track& t = Fresh(c.text);
        t.Update(1);
        EXPECT_EQ(TrackState::Ending, t.GetState());
        EXPECT_EQ(-1, t.GetPosition());
        const std::string message = "トラックコマンドが不正です. (サウンドラベル番号[1007]、コマンドID[" + std::to_string(c.id) + "])";
        EXPECT_TRUE(Logged(message, 2) && Logged(message, 1));
        // The length scan and the note scan walk the same bytes, so each damaged stream is put to
        // them too: the answers are a length of 0 and no note.
        EXPECT_EQ(0.0f, t.ComputeTrackLength());
        TrackData::NoteSpan span;
        EXPECT_FALSE(t.NextNoteSpan(span, true));
    }
}

TEST_F(TrackTest, OnlyTheFirstEightSpeakerCurvesAreUsed) {
    std::string text = "SpeakerCurves";
    // Nine curves: the ninth is not used but still has to be stepped over, or its bytes would be
    // read as commands. The Wait behind it being reached, with 9 of its 10 ms left, shows that
    // reading went on at the right place.
    for (int i = 0; i < 9; ++i) text += " curve=0:0,65535:65535";
    Track& t = Fresh(text + "\nWait ms=10\nEnd");
    t.Update(1);
    EXPECT_EQ(TrackState::Ready, t.GetState());
    EXPECT_EQ(9, t.GetWait());
    EXPECT_FALSE(Logged("トラックコマンドが不正です"));
}

TEST_F(TrackTest, CurvesInterpolateBetweenTheirPoints) {
    // x is scaled to 0..65535, so 0.75 is taken as 49151. Between the points at 32768 and 65535
    // that is (49151 - 32768) / 32767, just under half of the way from 65535 down to 0, giving
    // about 0.5. One point gives its own value for any x, and past the last point the last value
    // holds.
    struct Case {
        std::vector<std::uint16_t> points;  // x, y pairs
        float x;
        float value;
    } cases[] = {
        {{0, 0, 65535, 65535}, 0.5f, 32767.0f / 65535.0f},
        {{0, 0, 32768, 65535, 65535, 0}, 0.75f, (65535.0f - (49151.0f - 32768.0f) / 32767.0f * 65535.0f) / 65535.0f},
        {{1000, 30000}, 0.9f, 30000.0f / 65535.0f},
        {{1000, 0, 2000, 65535}, 1.0f, 1.0f},   // past the last point
        {{0, 100, 0, 200, 65535, 65535}, 0.0f, 100.0f / 65535.0f},  // equal x: the first point, not 0/0
        {{0, 100, 0, 200}, 0.0f, 100.0f / 65535.0f},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> bytes(c.points.size() * 2);
        std::memcpy(bytes.data(), c.points.data(), bytes.size());
        // Four bytes a point, x before y, so the count is half the number of 16-bit values. The
        // curve refers to the bytes and doesn't own them.
        const TrackData::Curve curve{bytes.data(), std::int32_t(c.points.size() / 2)};
        const float v = TrackData::EvaluateCurve(curve, c.x);
        EXPECT_TRUE(std::isfinite(v));
        EXPECT_NEAR(c.value, v, 1e-5f) << c.points.size() << " points at " << c.x;
    }
}

TEST_F(TrackTest, ARandomTableSlotStaysInsideTheTableForEveryWord) {
    // The word is taken as signed, its magnitude divided by the table size, and the remainder is
    // the slot. 2^31 has no positive counterpart in 32 signed bits, so negating it as an int would
    // overflow. Its remainder by 3 is 2.
    EXPECT_EQ(2u, TrackData::RandomTableSlot(0x80000000u, 3));  // |-2^31| mod 3
    EXPECT_EQ(1u, TrackData::RandomTableSlot(0xFFFFFFFFu, 5));  // |-1|
    EXPECT_EQ(2u, TrackData::RandomTableSlot(7u, 5));
    EXPECT_EQ(0u, TrackData::RandomTableSlot(0x80000000u, 1));
}

TEST_F(TrackTest, TheNoteScanFindsEachNotesSpanAndItsAudioFormat) {
    Track& t = FromBank(
        "SelectAudio bank=1 index=0\nNoteOn\nWait ms=100\nKeyOff\nWait ms=50\nNoteOn\nWait ms=30\nNoteOn\nWait ms=20\nEnd",
        {qzbtest::PcmAudio(Tone(480, 1, 1000.0), 1, 48000)});
    // true starts the scan at the beginning and false goes on from the last note. Times are
    // milliseconds from the start of the stream: the second note starts at 100 + 50 and is closed
    // at 180 by the next NoteOn, as there is no KeyOff between them.
    TrackData::NoteSpan span;
    ASSERT_TRUE(t.NextNoteSpan(span, true));
    EXPECT_EQ(0, span.start);
    EXPECT_EQ(100, span.end);
    EXPECT_EQ(1, span.format);
    ASSERT_TRUE(t.NextNoteSpan(span, false));
    EXPECT_EQ(150, span.start);
    EXPECT_EQ(180, span.end);
    ASSERT_TRUE(t.NextNoteSpan(span, false));
    EXPECT_EQ(180, span.start);
    EXPECT_EQ(-1, span.end);  // open at the End
    EXPECT_FALSE(t.NextNoteSpan(span, false));
    log_.Clear();
    // Two ways for the scan to fail: an external bank that isn't registered, and a command it
    // doesn't know. Each has its own message.
    EXPECT_FALSE(Fresh("ExternalAudio bank=9 index=0\nNoteOn\nEnd", false).NextNoteSpan(span, true));
    EXPECT_TRUE(Logged("外部バンク取得失敗"));
    EXPECT_FALSE(Fresh("NoteOn\nEnvelopeReset\nEnd", false).NextNoteSpan(span, true));
    EXPECT_TRUE(Logged("存在しないコマンドに到達しました"));
}

TEST_F(TrackTest, ARandomSelectAudioLogsTheIndexItChose) {
    // Both table entries are 1, so the choice is random but the logged index is certain. The bank
    // has two audio entries to make index 1 valid.
    Track& t = FromBank("SelectAudio bank=1 table=1,1\nNoteOn\nWait ms=10\nEnd",
                        {qzbtest::PcmAudio(Tone(480, 1, 1000.0), 1, 48000), qzbtest::PcmAudio(Tone(480, 1, 1000.0), 1, 48000)});
    t.Update(1);
    EXPECT_TRUE(Logged("external index 1"));
    EXPECT_EQ(TrackState::Playing, t.GetState());
}

TEST_F(TrackTest, AMissingExternalBankIsLoggedAndTheNotePlaysOn) {
    Track& t = FromBank("ExternalAudio bank=7 index=0\nKeyOn\nWait ms=10\nEnd", {qzbtest::PcmAudio(Tone(480, 1, 1000.0), 1, 48000)});
    t.Update(1);
    // Only bank 1 was added, so the lookup of bank 7 fails. The note still counts as playing,
    // which keeps the stream's timing as it would be with the audio.
    EXPECT_TRUE(Logged("登録されていないバンクが外部バンクとして参照されています!! [EXT-BANK: 7]"));
    EXPECT_EQ(TrackState::Playing, t.GetState());
}

// One second that loops over its full length, from frame 0 to the last frame 47999. Notes on it
// end only when something keys them off or stops them.
qzbtest::AudioSpec LoopedTone() {
    qzbtest::AudioSpec a = qzbtest::PcmAudio(Tone(48000, 1, 16000.0), 1, 48000);
    a.loopStart = 0, a.loopEnd = 47999;
    return a;
}

// A long volume move of the stream's own must not hold an immediate stop open.
TEST_F(TrackTest, AnImmediateStopEndsDuringTheStreamsOwnVolumeMove) {
    Track& t = FromBank("Volume value=0.5 time=100000\nSelectAudio bank=1 index=0\nNoteOn\nWait ms=100000\nEnd",
                        {LoopedTone()});
    for (int i = 0; i < 5; ++i) t.Update(10);
    ASSERT_EQ(TrackState::Playing, t.GetState());
    // The stream's own move still has almost 100 seconds to run. If the stop waited for the volume
    // to arrive, the five updates below would not be enough.
    t.Stop(0);
    for (int i = 0; i < 5 && !t.IsDone(); ++i) t.Update(10);
    EXPECT_EQ(TrackState::Stopped, t.GetState());
    // The same before any note has started.
    Track& quiet = Fresh("Volume value=0.5 time=100000\nWait ms=100000\nEnd");
    for (int i = 0; i < 5; ++i) quiet.Update(10);
    ASSERT_EQ(TrackState::Ready, quiet.GetState());
    quiet.Stop(0);
    for (int i = 0; i < 5 && !quiet.IsDone(); ++i) quiet.Update(10);
    EXPECT_EQ(TrackState::Stopped, quiet.GetState());
}

TEST_F(TrackTest, StopWithAFadeKeepsTheVoiceUntilTheVolumeReachesZero) {
    Track& t = FromBank("SelectAudio bank=1 index=0\nNoteOn\nWait ms=100000\nEnd", {LoopedTone()});
    t.Update(1);
    ASSERT_EQ(TrackState::Playing, t.GetState());
    // Remembered here because the track exchanges its voice when it keys off, and GetVoice would
    // then give the replacement.
    auto* voice = static_cast<Driver::XA2::VoiceXA2*>(t.GetVoice());
    // A fade of 100 ms. After 50 ms the volume is near 0.5 and the voice still plays. The next 60
    // ms go past the end of the fade, and the volume stops at 0.
    t.Stop(Driver::DynamicValue::MakeTimeWord(0, 100));
    EXPECT_EQ(TrackState::Ending, t.GetState());
    t.Update(50);
    EXPECT_EQ(voice, t.GetVoice());
    EXPECT_EQ(Driver::VoiceState::Playing, voice->GetState());
    EXPECT_NEAR(0.5f, t.GetVolumeValue(), 0.02f);
    t.Update(60);  // at 0: keyed off (release 0 stops it) and swapped for a clean voice
    EXPECT_TRUE(voice->IsStopped());
    EXPECT_EQ(Driver::VoiceState::Idle, static_cast<Driver::XA2::VoiceXA2*>(t.GetVoice())->GetState());
    // The key off and the change to Stopped fall in different updates, so one more is needed.
    t.Update(1);
    EXPECT_EQ(TrackState::Stopped, t.GetState());
}

TEST_F(TrackTest, StopWithoutAFadeKeysOffAtOnceAndEndingHoldsWhileThePoolReleases) {
    // The release time of 100 ms is what separates this from a plain stop: the keyed-off voice
    // moves to the pool's releasing list, and the track stays Ending while its voice is still
    // there.
    Track& t = FromBank("Envelope sustain=1 release=100\nSelectAudio bank=1 index=0\nNoteOn\nWait ms=100000\nEnd", {LoopedTone()});
    t.Update(1);
    auto* voice = static_cast<Driver::XA2::VoiceXA2*>(t.GetVoice());
    ASSERT_EQ(Driver::VoiceState::Playing, voice->GetState());
    t.Stop(0);
    EXPECT_EQ(Driver::VoiceState::KeyOff, voice->GetState());
    EXPECT_NE(voice, t.GetVoice());
    EXPECT_TRUE(VoicePool::IsReleasing(&t));
    // The releasing list has its own clock and is driven by hand here. Five steps of 10 ms are
    // half of the release. The loop further down has a limit of ten steps so that it can't run on.
    for (int i = 0; i < 5; ++i) {
        t.Update(10);
        VoicePool::UpdateReleasing(10);
    }
    EXPECT_EQ(TrackState::Ending, t.GetState());  // half way through the release
    for (int i = 0; i < 10 && VoicePool::IsReleasing(&t); ++i) VoicePool::UpdateReleasing(20);
    ASSERT_FALSE(VoicePool::IsReleasing(&t));
    t.Update(1);
    EXPECT_EQ(TrackState::Stopped, t.GetState());
}

TEST_F(TrackTest, DetachLeavesAnIdleTrackWithDefaultsAndNoVoice) {
    Track& t = Fresh("Wait ms=10\nEnd", false);
    ASSERT_NE(nullptr, t.GetVoice());
    // Values away from the defaults, so that the checks after Detach show a reset and not just
    // values that were never changed.
    t.SetVolume(0.25f);
    t.SetPan(0.5f, 0);
    t.SetVolumeScale(0.5f);
    t.Detach();
    EXPECT_EQ(TrackState::Idle, t.GetState());
    EXPECT_TRUE(t.IsFree());
    EXPECT_EQ(nullptr, t.GetVoice());
    EXPECT_EQ(-1, t.GetPosition());
    EXPECT_EQ(1.0f, t.GetVolumeValue());
    EXPECT_EQ(0.0f, t.GetPanXValue());
    EXPECT_EQ(1.0f, t.GetVolumeScale());
    EXPECT_EQ(-1, t.GetLabelNumber());
}

TEST_F(TrackTest, ANaNVolumeIsLoggedAndTakenAsOne) {
    Track& t = Fresh("End", false);
    // Set to 0.5 first: a result of 1 then shows that the NaN was replaced, and not that the call
    // was ignored.
    t.SetVolume(0.5f);
    t.SetVolume(std::numeric_limits<float>::quiet_NaN());
    EXPECT_TRUE(Logged("[SD][DRIVER][XA2] ボリューム値が異常です!!"));
    EXPECT_EQ(1.0f, t.GetVolumeValue());
}

TEST_F(TrackTest, CallsOutOfTheirStateAreAssertedAndChangeNothing) {
    // State 1 in the messages is Ready, the state of a track that is reading its stream. Reserve,
    // SetTrackData and Seek belong before that point. Here each logs an assertion at level 1 and
    // returns.
    Track& t = Fresh("Wait ms=10\nEnd");
    t.Update(1);
    log_.Clear();
    t.Reserve();
    EXPECT_TRUE(Logged("[Sd][Track] assertion: Reserve called in state 1 (track 0)", 1));
    const std::int32_t position = t.GetPosition();
    // Null data would end the stream if it were taken, so the unchanged position shows that the
    // call had no effect.
    t.SetTrackData(nullptr, nullptr, 5);  // while reading
    EXPECT_TRUE(Logged("[Sd][Track] assertion: SetTrackData called in state 1 (track 0)", 1));
    EXPECT_EQ(position, t.GetPosition());
    EXPECT_FALSE(t.Seek(10, false));
    EXPECT_TRUE(Logged("[Sd][Track] assertion: Seek called in state 1 (track 0)", 1));
    EXPECT_EQ(TrackState::Ready, t.GetState());
    log_.Clear();
    t.Dump();
    EXPECT_TRUE(Logged("[SD][DRIVER] Track num:0 sdindex:0 state:1 voice:0x"));
}

TEST_F(TrackTest, ASeekOfATrackWithoutDataOrAZombieFails) {
    EXPECT_FALSE(Fresh(Bytes{}, false).Seek(10, false));
    EXPECT_TRUE(Logged("please call Track#SetTrackData before call Track#Seek"));
    EXPECT_EQ(TrackState::Zombie, track_->GetState());
    EXPECT_FALSE(Fresh("Wait ms=10\nEnd", false).Seek(11, false));
    ASSERT_EQ(TrackState::Zombie, track_->GetState());
    // 10 ms would fit the stream. It is the Zombie state left by the seek to 11 that refuses the
    // call, and a new attach is needed to leave it.
    EXPECT_FALSE(track_->Seek(10, false));
    EXPECT_TRUE(Logged("[Sd][Track#Seek] state is zombie."));
}

class TrackOutputTest : public TrackTest {
protected:
    // Runs the track, the pool's release and the mixer in 1 ms steps for ms milliseconds and
    // gives each captured quantum's peak with the time it was mixed.
    std::vector<std::pair<int, float>> Play(Track& t, int ms) {
        std::vector<std::pair<int, float>> peaks;
        rig::clearCapture();
        // Milliseconds of audio captured so far: frames divided by 48, so 480 frames are 10 ms. A
        // quantum is run as soon as the audio no longer reaches past now, which puts the first at
        // 0 and the next at 10, each after the track's update for that millisecond.
        double mixed = 0.0;
        for (int now = 0; now < ms; ++now) {
            t.Update(1);
            VoicePool::UpdateReleasing(1);
            while (mixed <= now) {
                EXPECT_TRUE(rig::runQuantum());
                const auto quanta = rig::capturedQuanta();
                rig::clearCapture();
                for (const rig::Quantum& q : quanta) {
                    float p = 0.0f;
                    // Steps by the channel count and so looks at the first output alone.
                    for (std::size_t i = 0; i < q.samples.size(); i += q.channels) p = std::max(p, std::fabs(q.samples[i]));
                    peaks.emplace_back(now, p);
                    mixed += double(q.samples.size() / q.channels) / 48.0;
                }
            }
        }
        return peaks;
    }
    // from is included and to is not. A range without quanta gives 0, the same as silence.
    static float PeakBetween(const std::vector<std::pair<int, float>>& peaks, int from, int to) {
        float p = 0.0f;
        for (const auto& q : peaks)
            if (q.first >= from && q.first < to) p = std::max(p, q.second);
        return p;
    }
};

TEST_F(TrackOutputTest, ANoteSoundsForItsWaitThenFadesOverItsReleaseTime) {
    Track& t = FromBank("Envelope sustain=1 release=100\nSelectAudio bank=1 index=0\nNoteOn\nWait ms=500\nKeyOff\nEnd",
                        {LoopedTone()});
    const auto peaks = Play(t, 800);
    // Front left of the listener's pan straight ahead on speaker layout 2.
    const float full = 16000.0f / 32768.0f * 0.70710678f;
    // full is about 0.345. The window ends at 490, before the KeyOff at 500 can reach a quantum.
    // The release runs to about 600, and the later limits are wide because a peak is stamped with
    // the start of a whole quantum.
    EXPECT_NEAR(full, PeakBetween(peaks, 50, 490), 0.01f);
    const float fading = PeakBetween(peaks, 560, 590);
    EXPECT_GT(fading, 0.05f * full);
    EXPECT_LT(fading, 0.7f * full);
    EXPECT_EQ(0.0f, PeakBetween(peaks, 650, 800));
    EXPECT_EQ(TrackState::Stopped, t.GetState());
}

// Six channels in three stereo pairs of different levels: the layer mode picks the pairs.
TEST_F(TrackOutputTest, ALayerChangePlaysTheTransitionPairUntilTheNextMarkerBuffer) {
    // Constant levels instead of a tone, so the output level tells directly which pairs are heard
    // and sums can be read off. Samples are interleaved, so i % 6 is the channel.
    std::vector<std::int16_t> six(48000 * 6);
    const std::int16_t level[6] = {1000, 1000, 2000, 2000, 4000, 4000};
    for (std::size_t i = 0; i < six.size(); ++i) six[i] = level[i % 6];
    qzbtest::AudioSpec a = qzbtest::PcmAudio(six, 6, 48000);
    a.loopStart = 0, a.loopEnd = 47999;
    Track& t = FromBank("SelectAudio bank=1 index=0\nNoteOn\nWait ms=100000\nEnd", {a});
    // Skips the quantum at time 0, where a change of gains may not have settled, and scales the
    // peak back to 16-bit sample units.
    auto level_ = [&](int ms) { return PeakBetween(Play(t, ms), 10, ms) * 32768.0f; };
    // The range from 10 to 2 is empty, so this measures nothing and just lets the track key the
    // note on.
    level_(2);  // the note has started
    t.SetLayerMode(1);
    t.ApplyLayerMode(true);  // as the sound starts playing: pair 2 alone
    EXPECT_NEAR(2000.0f, level_(40), 2.0f);
    t.SetLayerMode(0);
    t.ApplyLayerMode(true);
    EXPECT_NEAR(1000.0f, level_(40), 2.0f);
    t.SetLayerMode(1);
    // With false the change is not finished at once: the new pair at 2000 and the transition pair
    // at 4000 sound together and add up to 6000. With true, as above, the new pair is heard alone
    // straight away.
    t.ApplyLayerMode(false);  // pair 2 and the transition pair 3
    EXPECT_NEAR(6000.0f, level_(40), 2.0f);
    // Called through the interface the voice uses. It ends the transition, so the 4000 of pair 3
    // drops out and 2000 remains.
    static_cast<Driver::IVoiceOwner&>(t).ApplyLayerMode();  // a marker buffer started
    EXPECT_NEAR(2000.0f, level_(40), 2.0f);
}

// The rear-pan bit goes with the listener pan mode and the bus surround encoder; bit 2 and the
// second word follow the owner as before.
TEST_F(TrackTest, TheRearPanBitFollowsTheListenerPanModeAndTheBusSurroundEncoder) {
    // None stands for no sound driver at all, and the table shows it behaving as if the surround
    // encoder were off.
    enum class Drv { None, SurroundOff, SurroundOn };
    // Of these modes just 2 sets the bit, and not while the encoder is on. Values outside the
    // usual ones, such as -1 and 3, leave it clear.
    struct Case {
        std::int32_t mode;
        Drv driver;
        bool rear;
    } cases[] = {
        {0, Drv::None, false},  {0, Drv::SurroundOff, false}, {0, Drv::SurroundOn, false},
        {2, Drv::None, true},   {2, Drv::SurroundOff, true},  {2, Drv::SurroundOn, false},
        {1, Drv::None, false},  {3, Drv::SurroundOff, false}, {-1, Drv::SurroundOff, false},
    };
    Driver::SoundDriver* driver = SoundSystem::GetSoundDriver();
    ASSERT_NE(nullptr, driver);
    for (const Case& c : cases) {
        for (int owner = 0; owner < 2; ++owner) {
            SCOPED_TRACE(::testing::Message() << "mode " << c.mode << " driver " << int(c.driver) << " owner " << owner);
            owner_.panFlag = owner == 1;
            owner_.requestMark = owner == 1 ? 7u : 0u;
            Track& t = Fresh("Wait ms=1000\nEnd");
            ASSERT_NE(nullptr, t.GetVoice());
            // A bit 4 left from an earlier pan must be cleared.
            if (!c.rear) {
                // Mode 2 with the encoder off sets the bit for certain. A clear bit after the
                // second SetPan then shows that it was removed and not merely never set.
                SoundSystem::GetLayoutManager()->SetListenerPanMode(2);
                driver->SetBusProLogicEnabled(false);
                t.SetPan(0.0f, 0);
                ASSERT_EQ(16u, t.GetParameterRecord()[3] & 16u);
            }
            SoundSystem::GetLayoutManager()->SetListenerPanMode(c.mode);
            driver->SetBusProLogicEnabled(c.driver == Drv::SurroundOn);
            if (c.driver == Drv::None) {
                // The driver is taken out for the one SetPan call and put back right after it,
                // because the following cases and the teardown need it.
                ASSERT_EQ(driver, SoundSystem::testing::SwapSoundDriver(nullptr));
            }
            // The bit is worked out when the pan is set, so a change of mode or encoder shows up
            // after this call.
            t.SetPan(0.25f, 0);
            if (c.driver == Drv::None) SoundSystem::testing::SwapSoundDriver(driver);
            const std::uint32_t* record = t.GetParameterRecord();
            EXPECT_EQ(c.rear ? 16u : 0u, record[3] & 16u);
            EXPECT_EQ(owner == 1 ? 4u : 0u, record[3] & 4u);
            // The record is made of 32-bit words, and this one holds a float. Copying the bytes
            // reads it without breaking the aliasing rules. It is 1 for the owner with a request
            // mark of 7 and 0 for a mark of 0.
            float second;
            std::memcpy(&second, &record[1], 4);
            EXPECT_EQ(owner == 1 ? 1.0f : 0.0f, second);
        }
    }
    driver->SetBusProLogicEnabled(false);
}

// An eight-output device: a four-channel note lands on the front and back pairs, and the rear
// pan bit also feeds the side pair from the front and rear channels of its side.
class SideOutputTest : public TrackTest {
protected:
    const char* Config() const override { return "MAX_SOUND 4\nOUTPUT_CHANNELS 8\nBUS A 4 2D\nEND\n"; }
    // Offers a single device with eight channels at 48000 Hz. The configuration's OUTPUT_CHANNELS
    // 8 alone would not give the test eight outputs to look at.
    void BeforeInitialize() override {
        plat::audio::DeviceDetails d;
        d.role = plat::audio::kRoleGame;
        d.channels = 8;
        d.sampleRate = 48000;
        rig::setDevices({d});
    }
    // Plays for ms milliseconds and gives each output's peak over the last quanta, in samples.
    std::vector<float> Peaks(Track& t, int ms) {
        std::vector<float> peak(8, 0.0f);
        for (int now = 0; now < ms; ++now) {
            t.Update(1);
            // One quantum for ten updates of 1 ms keeps the mixer in step with the track. The
            // capture is cleared before each, so the peaks come from the last quantum and show the
            // settled state. Use at least 10 ms, or no quantum is run.
            if (now % 10 == 9) {
                rig::clearCapture();
                EXPECT_TRUE(rig::runQuantum());
            }
        }
        for (const rig::Quantum& q : rig::capturedQuanta()) {
            EXPECT_EQ(8u, q.channels);
            for (std::size_t i = 0; i < q.samples.size(); ++i)
                peak[i % 8] = std::max(peak[i % 8], std::fabs(q.samples[i]) * 32768.0f);
        }
        return peak;
    }
};

TEST_F(SideOutputTest, TheRearPanBitSendsTheSidePairPartsOfItsFrontAndRearChannels) {
    // Stops here if the device was not taken up with eight channels, since the expected outputs
    // below would make no sense.
    ASSERT_EQ(8, SoundSystem::GetDeviceChannelCount());
    std::vector<std::int16_t> four(48000 * 4);
    const std::int16_t level[4] = {1000, 2000, 3000, 4000};  // front left, front right, rear left, rear right
    for (std::size_t i = 0; i < four.size(); ++i) four[i] = level[i % 4];
    qzbtest::AudioSpec a = qzbtest::PcmAudio(four, 4, 48000);
    a.loopStart = 0, a.loopEnd = 47999;
    Track& t = FromBank("SelectAudio bank=1 index=0\nNoteOn\nWait ms=100000\nEnd", {a});
    SoundSystem::GetSoundDriver()->SetBusProLogicEnabled(false);
    // The side outputs take 0.32 of the front and 0.48 of the rear channel on their side: 320 +
    // 1440 = 1760 on the left and 640 + 1920 = 2560 on the right. Going back to mode 0 checks that
    // the side pair falls silent again.
    struct Case {
        std::int32_t mode;
        float left, right;  // outputs 6 and 7
    } cases[] = {
        {0, 0.0f, 0.0f},
        {2, 0.32f * 1000 + 0.48f * 3000, 0.32f * 2000 + 0.48f * 4000},
        {0, 0.0f, 0.0f},
    };
    Peaks(t, 20);  // the note has started
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        SoundSystem::GetLayoutManager()->SetListenerPanMode(c.mode);
        // The pan value doesn't change. The call is needed for the track to take up the new
        // listener pan mode.
        t.SetPan(0.0f, 0);
        const std::vector<float> p = Peaks(t, 40);
        // Front channels go to outputs 0 and 1 and rear channels to 4 and 5 at full level in each
        // mode. Feeding the side pair takes nothing from them, and outputs 2 and 3 stay silent.
        const float expected[8] = {1000, 2000, 0, 0, 3000, 4000, c.left, c.right};
        for (int o = 0; o < 8; ++o) EXPECT_NEAR(expected[o], p[o], 2.0f) << "output " << o;
    }
}

}  // namespace
