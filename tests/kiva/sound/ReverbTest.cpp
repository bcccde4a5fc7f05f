// The reverb of the environment on the rig's null output: parameters and their clamps, the
// presets and the alternate set with their fades, the send level and its override, the send
// matrix and the dry volume, bypass, and a processor that cannot be made.
#include <Kiva/Engine/Sd/Driver/Controller.h>
#include <Kiva/Engine/Sd/Driver/Reverb.h>
#include <Kiva/Engine/Sd/Driver/TextBuilder.h>
#include <Kiva/Engine/Sd/Driver/XA2/MasterBusXA2.h>
#include <Kiva/Engine/Sd/Driver/XA2/ReverbXA2.h>

#include <algorithm>
#include <array>
#include <string>
#include <cstring>

#include "../../../src/app/common/GameMain/sound/SoundConfigurationText.h"
#include "support/SoundFixture.h"

namespace {

using namespace soundtest;
namespace XA2 = Driver::XA2;
namespace Env = Driver::SoundEnvironment;
namespace audio = plat::audio;

// Six output channels, so the reverb voice sends over the 5.1 layout.
const char kSixChannels[] = "MAX_SOUND 4\nOUTPUT_CHANNELS 6\nBUS A 2 2D\nEND\n";

class ReverbTest : public SoundFixture {
protected:
    const char* Config() const override { return kSixChannels; }
    XA2::ReverbXA2* Reverb() { return static_cast<XA2::ReverbXA2*>(Env::GetReverb(0)); }
    std::vector<float> Matrix() {
        std::vector<float> m(6, -1.0f);
        Reverb()->GetReverbVoice()->getOutputMatrix(Reverb()->GetOutputVoice(), 1, 6, m.data());
        return m;
    }
};

TEST_F(ReverbTest, EnvironmentMakesReverbZeroWithPresetOneEnabledAtFullLevel) {
    ASSERT_NE(nullptr, Reverb());
    EXPECT_EQ(nullptr, Env::GetReverb(1));
    EXPECT_EQ(0, Reverb()->GetNumber());
    EXPECT_TRUE(Reverb()->IsNumber(0));
    EXPECT_EQ(0, Reverb()->GetPreset());
    EXPECT_FALSE(Reverb()->IsBypassed());
    EXPECT_FLOAT_EQ(1.0f, Reverb()->GetLevel());
    EXPECT_EQ(nullptr, Reverb()->GetXAPO());
    EXPECT_EQ(Reverb()->GetReverbVoice(), XA2::AudioXA2::GetReverbVoice(0));
    EXPECT_EQ(Reverb()->GetDryVoice(), XA2::AudioXA2::GetReverbDryVoice(0));
    EXPECT_EQ(1u, Reverb()->GetReverbVoice()->getDetails().inputChannels);
    EXPECT_EQ(6u, Reverb()->GetDryVoice()->getDetails().inputChannels);

    // The record handed to the engine's reverb is the backend's conversion of preset 1.
    unsigned char expected[audio::kReverbNativeBytes];
    unsigned char held[audio::kReverbNativeBytes] = {};
    audio::convertReverbI3DL2(XA2::ReverbXA2::kPresets[0], expected);
    ASSERT_TRUE(rig::runQuantum());  // the engine takes parameters at its next quantum
    ASSERT_EQ(audio::kOk, Reverb()->GetReverbVoice()->getEffectParameters(0, held, sizeof held));
    EXPECT_EQ(0, std::memcmp(expected, held, sizeof held));
}

TEST_F(ReverbTest, SendMatrixAndDryVolumeFollowTheLevelAndTheSendRow) {
    // Level 1: d = 0.5; wet on the four corners only, the dry path halved.
    EXPECT_EQ((std::vector<float>{0.48416f * 0.5f, 0.48416f * 0.5f, 0, 0, 0.48416f * 0.5f, 0.48416f * 0.5f}), Matrix());
    EXPECT_FLOAT_EQ(0.5f, Reverb()->GetDryVoice()->getVolume());

    Reverb()->SelectPreset(3);  // row 2
    EXPECT_FLOAT_EQ(2.0f * 0.5f, Matrix()[0]);
    EXPECT_FLOAT_EQ(0.5623410f * 0.5f, Reverb()->GetDryVoice()->getVolume());

    Reverb()->SelectPreset(4);  // no row of its own: row 0's gains
    EXPECT_FLOAT_EQ(0.48416f * 0.5f, Matrix()[4]);
    EXPECT_FLOAT_EQ(0.5f, Reverb()->GetDryVoice()->getVolume());

    // Level 0: only the dry path.
    Reverb()->SetLevel(0.0f, 0);
    Reverb()->Update(300);
    EXPECT_FLOAT_EQ(0.0f, Matrix()[1]);
    EXPECT_FLOAT_EQ(1.0f, Reverb()->GetDryVoice()->getVolume());
}

TEST_F(ReverbTest, ParametersAreClampedPerId) {
    struct Case {
        float value;
        std::uint32_t id;
        std::function<float(const audio::ReverbI3DL2&)> field;
        float expected;
    };
    const Case cases[] = {
        {-20000, 1, [](const auto& p) { return float(p.room); }, -10000},
        {-123.7f, 1, [](const auto& p) { return float(p.room); }, -123},
        {50, 2, [](const auto& p) { return float(p.roomHF); }, 0},
        {25, 3, [](const auto& p) { return p.decayTime; }, 20},
        {0.05f, 4, [](const auto& p) { return p.decayHFRatio; }, 0.1f},
        {5000, 5, [](const auto& p) { return float(p.reflections); }, 1000},
        {1, 6, [](const auto& p) { return p.reflectionsDelay; }, 0.3f},
        {-20000, 7, [](const auto& p) { return float(p.reverb); }, -10000},
        {-1, 8, [](const auto& p) { return p.reverbDelay; }, 0},
        {150, 9, [](const auto& p) { return p.diffusion; }, 100},
        {42, 10, [](const auto& p) { return p.density; }, 42},
        {5, 11, [](const auto& p) { return p.hfReference; }, 20},
        {5, 12, [](const auto& p) { return p.wetDryMix; }, 5},
        {11, 13, [](const auto& p) { return p.roomRolloffFactor; }, 10},
    };
    for (const Case& c : cases) {
        Reverb()->SetReverbParameter(c.value, c.id);
        EXPECT_FLOAT_EQ(c.expected, c.field(Reverb()->GetParameters())) << "id " << c.id << " value " << c.value;
    }
    const audio::ReverbI3DL2 before = Reverb()->GetParameters();
    Reverb()->SetReverbParameter(1.0f, 14);
    EXPECT_TRUE(Logged("[sd][Driver][XA2] Unknown Reverb Parameter: 14"));
    EXPECT_EQ(0, std::memcmp(&before, &Reverb()->GetParameters(), sizeof before));
    // Every id ends with the set handed over.
    unsigned char expected[audio::kReverbNativeBytes];
    unsigned char held[audio::kReverbNativeBytes] = {};
    audio::convertReverbI3DL2(before, expected);
    ASSERT_TRUE(rig::runQuantum());
    Reverb()->GetReverbVoice()->getEffectParameters(0, held, sizeof held);
    EXPECT_EQ(0, std::memcmp(expected, held, sizeof held));
}

TEST_F(ReverbTest, SelectPresetOutsideOneToFourChangesNothing) {
    Reverb()->SelectPreset(2);
    Reverb()->SetReverbParameter(-700, 1);
    for (int n : {0, 5, -1}) {
        Reverb()->SelectPreset(n);
        EXPECT_EQ(1, Reverb()->GetPreset());
        EXPECT_EQ(-700, Reverb()->GetParameters().room);
    }
    Reverb()->SelectPreset(3);
    EXPECT_EQ(2, Reverb()->GetPreset());
    EXPECT_EQ(0, std::memcmp(&XA2::ReverbXA2::kPresets[2], &Reverb()->GetParameters(), sizeof(audio::ReverbI3DL2)));
}

TEST_F(ReverbTest, LevelMovesAtMostOnePer300MsTowardTheWeighedTarget) {
    Reverb()->SetLevelOverride(0.5f, 1.0f);
    for (float level : {0.0f, 1.0f}) {
        Reverb()->SetLevel(1.0f, 0);
        Reverb()->Update(300);  // back at 1.0 (override of 1.0 weight 0 below)
        Reverb()->SetLevelOverride(1.0f, 0.0f);
        Reverb()->Update(300);
        ASSERT_FLOAT_EQ(1.0f, Reverb()->GetLevel());
        Reverb()->SetLevel(level, 0);
        Reverb()->SetLevelOverride(0.5f, 1.0f);
        Reverb()->Update(30);
        EXPECT_FLOAT_EQ(0.9f, Reverb()->GetLevel()) << level;
        Reverb()->Update(60);
        EXPECT_FLOAT_EQ(0.7f, Reverb()->GetLevel()) << level;
        Reverb()->Update(300);
        EXPECT_FLOAT_EQ(0.5f, Reverb()->GetLevel()) << level;
    }
    // Half weight: the mean of the value and the override.
    Reverb()->SetLevel(0.0f, 0);
    Reverb()->SetLevelOverride(1.0f, 0.5f);
    Reverb()->Update(1000);
    EXPECT_FLOAT_EQ(0.5f, Reverb()->GetLevel());
}

TEST_F(ReverbTest, UpdateOfZeroDoesNothingEvenWhileFading) {
    Reverb()->SetLevel(0.0f, 100);
    Reverb()->FadeToAlternate(1000);
    const audio::ReverbI3DL2 before = Reverb()->GetParameters();
    Reverb()->Update(0);
    EXPECT_FLOAT_EQ(1.0f, Reverb()->GetLevel());
    EXPECT_EQ(0, std::memcmp(&before, &Reverb()->GetParameters(), sizeof before));
    Reverb()->Update(500);
    EXPECT_LT(Reverb()->GetLevel(), 1.0f);
    EXPECT_NE(before.room, Reverb()->GetParameters().room);
}

TEST_F(ReverbTest, FadesMoveEightFieldsAndKeepTheOtherFive) {
    Reverb()->SetReverbParameter(-100, 5);  // Reflections
    Reverb()->SetReverbParameter(-400, 2);  // RoomHF
    Reverb()->FadeToAlternate(1000);
    Reverb()->Update(500);
    const audio::ReverbI3DL2& p = Reverb()->GetParameters();
    const audio::ReverbI3DL2& a = XA2::ReverbXA2::kAlternate;
    const audio::ReverbI3DL2& p1 = XA2::ReverbXA2::kPresets[0];
    EXPECT_NEAR((p1.wetDryMix + a.wetDryMix) / 2, p.wetDryMix, 0.01);
    EXPECT_NEAR((p1.room + a.room) / 2, p.room, 1);
    Reverb()->Update(600);
    EXPECT_FLOAT_EQ(a.wetDryMix, p.wetDryMix);
    EXPECT_EQ(a.room, p.room);
    EXPECT_FLOAT_EQ(a.decayTime, p.decayTime);
    EXPECT_FLOAT_EQ(a.decayHFRatio, p.decayHFRatio);
    EXPECT_FLOAT_EQ(a.reflectionsDelay, p.reflectionsDelay);
    EXPECT_FLOAT_EQ(a.reverbDelay, p.reverbDelay);
    EXPECT_FLOAT_EQ(a.diffusion, p.diffusion);
    EXPECT_FLOAT_EQ(a.density, p.density);
    EXPECT_EQ(-100, p.reflections);
    EXPECT_EQ(-400, p.roomHF);
    EXPECT_EQ(2, Reverb()->GetSendRow());

    Reverb()->FadeToPreset(200);
    Reverb()->Update(250);
    EXPECT_EQ(p1.room, p.room);
    EXPECT_EQ(-100, p.reflections);
    EXPECT_EQ(0, Reverb()->GetSendRow());

    // Without a time the whole set is copied.
    Reverb()->FadeToAlternate(0);
    EXPECT_EQ(0, std::memcmp(&a, &p, sizeof a));
}

TEST_F(ReverbTest, BypassDisablesTheEffectAndSilencesTheReverbVoice) {
    Reverb()->SetBypass(true);
    EXPECT_TRUE(Reverb()->IsBypassed());
    EXPECT_FALSE(Reverb()->GetReverbVoice()->getEffectEnabled(0));
    EXPECT_FLOAT_EQ(0.0f, Reverb()->GetReverbVoice()->getVolume());
    Reverb()->SetBypass(false);
    EXPECT_FALSE(Reverb()->IsBypassed());
    EXPECT_FLOAT_EQ(1.0f, Reverb()->GetReverbVoice()->getVolume());
}

TEST_F(ReverbTest, ControllerSteersTheReverb) {
    Driver::ReverbController c;
    driver_->GetReverbController(c, 0);
    ASSERT_FALSE(c.IsEmpty());
    EXPECT_EQ(0, c.GetNumber());
    EXPECT_FALSE(c.IsBypassed());
    EXPECT_EQ(1, c.GetPreset());
    c.SelectPreset(3);
    EXPECT_EQ(3, c.GetPreset());
    c.SetLevelOverride(0.0f, 1.0f);
    Reverb()->Update(300);
    EXPECT_FLOAT_EQ(0.0f, c.GetLevel());
    const std::uint32_t none = 0;
    c.FadeToAlternate(&none);
    EXPECT_EQ(XA2::ReverbXA2::kAlternate.room, Reverb()->GetParameters().room);
    c.FadeToPreset(&none);
    EXPECT_EQ(XA2::ReverbXA2::kPresets[2].room, Reverb()->GetParameters().room);

    Driver::ReverbController missing;
    driver_->GetReverbController(missing, 1);
    EXPECT_TRUE(missing.IsEmpty());
    EXPECT_EQ(-1, missing.GetNumber());
    EXPECT_EQ(0, missing.GetPreset());
}

// A sound's parameter record names a reverb preset (byte 13, 1..4); starting the sound selects
// it on reverb 0 when it differs, and 0 or a number past 4 leaves the preset alone.
TEST_F(ReverbTest, StartingASoundSelectsThePresetItsParameterRecordNames) {
    qzbtest::BankSpec spec;
    const std::uint8_t presets[] = {3, 0, 5, 1, 4};
    for (std::uint8_t p : presets) {
        spec.sounds.push_back(Sound(1, {0}, 1, 0, std::uint16_t(spec.sounds.size() + 1)));
        std::array<std::uint8_t, 128> param{};
        param[13] = p;
        spec.params.push_back(param);
    }
    spec.tracks.push_back(tracktest::Assemble("Wait ms=50\nEnd"));
    spec.audio = {qzbtest::PcmAudio(soundtest::Tone(480, 1000.0), 1, 48000)};
    const std::uint32_t bank = AddSpec(spec);
    const std::int32_t expected[] = {2, 2, 2, 0, 3};  // 0-based, as the reverb answers
    for (std::int32_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        Create(bank, i);
        EXPECT_EQ(expected[i], Reverb()->GetPreset());
        EXPECT_EQ(XA2::ReverbXA2::kPresets[expected[i]].room, Reverb()->GetParameters().room);
        Run(100);
    }
    // By label number the same record is found: the first sound's preset 3.
    Driver::SoundController byLabel;
    driver_->PlaySoundByLabelUnplaced(byLabel, 1001, nullptr, 0, 0, 0);
    EXPECT_EQ(2, Reverb()->GetPreset());
    std::vector<char> buffer(16384);
    Driver::TextBuilder text(buffer.data(), buffer.size());
    Reverb()->SetBypass(true);
    driver_->WriteStatusReport(text);
    EXPECT_NE(std::string::npos, std::string(text.Text()).find("\nReverb No= 0 TempNo= 2 Bypass= 1 Level= 1.000\nSoundCount = "));
}

class ReverbCreationTest : public ReverbTest {
protected:
    void BeforeInitialize() override { rig::failCall(rig::Call::CreateReverb, audio::kFail, failures); }
    int failures = 1;
};

TEST_F(ReverbCreationTest, FirstCreationFailingRetriesAndSucceeds) {
    EXPECT_TRUE(Logged("[sd][Driver][XA2]Error: XAudio2CreateReverb debug mode. Error code 0x80004005. Retry no debug mode..."));
    EXPECT_TRUE(Logged("success"));
    ASSERT_NE(nullptr, Reverb()->GetReverbVoice());
    EXPECT_FALSE(Reverb()->IsBypassed());
}

class ReverbWithoutProcessorTest : public ReverbCreationTest {
protected:
    void BeforeInitialize() override { rig::failCall(rig::Call::CreateReverb, audio::kFail, 2); }
};

TEST_F(ReverbWithoutProcessorTest, AnswersWithoutEffect) {
    EXPECT_TRUE(Logged("failed"));
    ASSERT_NE(nullptr, Reverb());
    EXPECT_EQ(nullptr, Reverb()->GetReverbVoice());
    EXPECT_EQ(nullptr, XA2::AudioXA2::GetReverbVoice(0));
    EXPECT_FALSE(Reverb()->IsBypassed());
    Reverb()->SetBypass(true);
    Reverb()->SelectPreset(2);
    Reverb()->SetReverbParameter(-1000, 1);
    Reverb()->Update(100);
    EXPECT_EQ(1, Reverb()->GetPreset());
    EXPECT_EQ(-1000, Reverb()->GetParameters().room);
}

}  // namespace

namespace {
class StereoReverbTest : public soundtest::SoundFixture {};

TEST_F(StereoReverbTest, MixesOnAStereoOutput) {
    ASSERT_NE(nullptr, Driver::SoundEnvironment::GetReverb(0));
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(rig::runQuantum());
}
}  // namespace

// The default configuration on the stereo device: voices send through the downmix voice, as
// in the product, and a sound marked for the reverb must be heard through the reverb voice.
namespace {
class ReverbMixTest : public soundtest::SoundFixture {
protected:
    const char* Config() const override { return vireo::kDefaultSoundConfigurationText; }
    void SetUp() override {
        soundtest::SoundFixture::SetUp();
        if (HasFatalFailure()) return;
        auto* master = static_cast<Driver::XA2::MasterBusXA2*>(Driver::SoundEnvironment::GetMasterBus());
        ASSERT_NE(nullptr, master->GetDownmixVoice());
        Driver::XA2::AudioXA2::SetDownmixVoice(master->GetDownmixVoice());  // the fixture took it away
    }
    // Plays a 100 ms tone marked for the reverb until it ends, then 400 ms more of mix; the
    // peaks while it played and of the last 300 ms.
    void PlayAndListen(float& playing, float& tail) {
        if (!bank_) {
            qzbtest::SoundSpec s = Sound(1, {0});
            s.extraFlags = 2;  // the sound's reverb send
            bank_ = AddBank({s}, {"SelectAudio bank=1 index=0\nNoteOn\nWait ms=60\nKeyOff\nEnd"});
        }
        const std::uint32_t bank = bank_;
        const std::int32_t id = SoundSystem::PlaySoundForId(bank, 0, 1.0f, nullptr);
        ASSERT_GT(id, 0);
        ASSERT_TRUE(sounds_->FindSound(id)->IsReverbSendEnabled());
        playing = tail = 0.0f;
        double mixed = 0.0;
        int ended = -1;
        for (int now = 0; now < 3000 && (ended < 0 || now < ended + 400); ++now) {
            sounds_->UpdateMsec(1);
            driver_->UpdateVSYNC(1);
            if (ended < 0 && sounds_->GetSoundCount() == 0) ended = now;
            while (mixed <= now) {
                ASSERT_TRUE(rig::runQuantum());
                for (const rig::Quantum& q : rig::capturedQuanta()) {
                    float peak = 0.0f;
                    for (float v : q.samples) peak = std::max(peak, std::fabs(v));
                    float* into = ended < 0 ? &playing : now >= ended + 100 ? &tail : nullptr;
                    if (into) *into = std::max(*into, peak);
                    mixed += double(q.samples.size() / q.channels) / 48.0;
                }
                rig::clearCapture();
            }
        }
        ASSERT_GE(ended, 0) << "the sound never ended";
    }
    std::uint32_t bank_ = 0;
};

// 100 ms after the dry path fell silent only the wet one can sound. Preset 1's room level of
// -50 dB leaves its tail far down but present; preset 3 (room -2 dB, send row 2) is loud.
TEST_F(ReverbMixTest, TheReverbTailReachesTheMixAfterTheDrySoundHasEnded) {
    auto* reverb = static_cast<Driver::XA2::ReverbXA2*>(Driver::SoundEnvironment::GetReverb(0));
    ASSERT_NE(nullptr, reverb);
    EXPECT_EQ(Driver::XA2::AudioXA2::GetOutputVoice(), reverb->GetOutputVoice());
    struct Case {
        std::int32_t preset;
        bool bypass;
        float tailAbove;
    };
    for (const Case c : {Case{1, false, 0.0f}, Case{3, false, 0.01f}, Case{3, true, -1.0f}}) {
        SCOPED_TRACE(::testing::Message() << c.preset << (c.bypass ? " bypassed" : ""));
        reverb->SelectPreset(c.preset);
        reverb->SetBypass(c.bypass);
        float playing = 0.0f, tail = 0.0f;
        PlayAndListen(playing, tail);
        EXPECT_GT(playing, 0.05f);
        if (c.bypass)
            EXPECT_EQ(0.0f, tail);
        else
            EXPECT_GT(tail, c.tailAbove);
        // The tail dies away before the next case.
        reverb->SetBypass(true);
        for (int i = 0; i < 20; ++i) ASSERT_TRUE(rig::runQuantum());
    }
}

}  // namespace
