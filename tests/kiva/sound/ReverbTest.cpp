// The reverb of the environment on the rig's null output: parameters and their clamps, the
// presets and the alternate set with their fades, the send level and its override, the send
// matrix and the dry volume, bypass, and a processor that cannot be made.
#include <Kiva/Engine/Sd/Driver/Controller.h>
#include <Kiva/Engine/Sd/Driver/Reverb.h>
#include <Kiva/Engine/Sd/Driver/XA2/ReverbXA2.h>

#include <cstring>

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
