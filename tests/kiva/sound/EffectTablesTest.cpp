// The environment's effect tables as an environment record would fill them: the driver's
// lookups and controllers reach the placed effects, the frame update advances them, and the
// stringendo level drives the named pitch shift and the global pitch.
#include <Kiva/Engine/Sd/Driver/Controller.h>
#include <Kiva/Engine/Sd/Driver/XA2/CompressorXA2.h>
#include <Kiva/Engine/Sd/Driver/XA2/GranularPitchShiftXA2.h>
#include <Kiva/Engine/Sd/Driver/XA2/GranularSynthesizerXA2.h>

#include "support/SoundFixture.h"

namespace {

using namespace soundtest;
namespace XA2 = Driver::XA2;
namespace Env = Driver::SoundEnvironment;
namespace audio = plat::audio;
using Env::testing::Table;

constexpr auto kLabel = Varn::Kiva::Engine::Sd::kLabelSoundDriver;

class EffectTablesTest : public SoundFixture {
protected:
    const char* Config() const override {
        return "MAX_SOUND 4\nOUTPUT_CHANNELS 2\nBUS A 2 2D\nBUS B 2 2D\n"
               "STRINGENDO_SETTING 1 0\nSTRINGENDO_VOLUMES 0.9 0.125 0.75 0.5\nSTRINGENDO_FADE_TIMES 0 100 0 "
               "0\nEND\n";
    }
    void TearDown() override {
        if (voice_) voice_->destroy();
        SoundFixture::TearDown();
    }
    audio::Voice* voice_ = nullptr;
};

TEST_F(EffectTablesTest, PlacedEffectsAreReachedThroughTheDriverAndUpdated) {
    auto* compressor = new (kLabel) XA2::CompressorXA2();
    auto* synthesizer = new (kLabel) XA2::GranularSynthesizerXA2();
    auto* busCompressor = new (kLabel) XA2::CompressorXA2();
    ASSERT_TRUE(Env::testing::PlaceEffect(Table::kCompressor, 0, compressor));
    ASSERT_TRUE(Env::testing::PlaceEffect(Table::kGranularSynthesizer, 3, synthesizer));
    ASSERT_TRUE(Env::testing::PlaceBusEffect(2, 3, busCompressor));  // the highest bus's row
    // Refused places leave the effect to the caller.
    XA2::CompressorXA2 spare;
    EXPECT_FALSE(Env::testing::PlaceEffect(Table::kCompressor, 0, &spare));  // taken
    EXPECT_FALSE(Env::testing::PlaceEffect(Table::kCompressor, 4, &spare));
    EXPECT_FALSE(Env::testing::PlaceEffect(Table::kGranularPitchShift, -1, &spare));
    EXPECT_FALSE(Env::testing::PlaceBusEffect(3, 0, &spare));
    EXPECT_FALSE(Env::testing::PlaceBusEffect(0, 4, &spare));

    Driver::EffectController c;
    EXPECT_EQ(compressor, driver_->GetCompressorController(c, 0).effect);
    EXPECT_TRUE(driver_->GetCompressorController(c, 1).IsEmpty());
    EXPECT_EQ(synthesizer, driver_->GetGranularSynthesizerController(c, 3).effect);
    EXPECT_TRUE(driver_->GetGranularPitchShiftController(c, 0).IsEmpty());
    EXPECT_EQ(busCompressor, driver_->GetBusEffectController(c, 2, 3).effect);
    struct Missing {
        std::int32_t bus, position;
    };
    for (const Missing m : {Missing{2, 4}, Missing{3, 0}, Missing{-1, 0}, Missing{2, -1}, Missing{1, 3}}) {
        SCOPED_TRACE(::testing::Message() << m.bus << "," << m.position);
        EXPECT_TRUE(driver_->GetBusEffectController(c, m.bus, m.position).IsEmpty());
    }
    EXPECT_TRUE(driver_->GetSpareEffectControllerA(c, 0).IsEmpty());
    EXPECT_TRUE(driver_->GetSpareEffectControllerB(c, 0).IsEmpty());

    // A fade started through the controller moves with the frame update; the bus effect
    // row is left out of it.
    driver_->GetCompressorController(c, 0).SetParameter(1.0f, 0, 100);  // threshold position 1: 0 dB
    driver_->GetBusEffectController(c, 2, 3).SetParameter(1.0f, 0, 100);
    driver_->UpdateVSYNC(50);
    EXPECT_NEAR(-3.0f, compressor->Threshold().GetValue(), 0.01f);
    EXPECT_FLOAT_EQ(-6.0f, busCompressor->Threshold().GetValue());
    driver_->UpdateVSYNC(50);
    EXPECT_FLOAT_EQ(0.0f, compressor->Threshold().GetValue());
    // The synthesizer's speed reaches the global pitch through the same update.
    driver_->GetGranularSynthesizerController(c, 3).SetParameter(0.5f, 0, 0);
    EXPECT_FLOAT_EQ(0.5f, driver_->GetGlobalPitch());
}

TEST_F(EffectTablesTest, WithoutTheNamedPitchShiftTheStringendoLevelChangesNothing) {
    driver_->SetStringendoLevel(1);
    driver_->SetStringendoLevel(0);
    EXPECT_FLOAT_EQ(1.0f, driver_->GetGlobalPitch());
    int said = 0;
    for (const auto& l : log_.Lines())
        said +=
            l.second.find("[SD][DRIVER] SetStringendoLevel: no granular pitch shift 1; nothing changes") !=
            std::string::npos;
    EXPECT_EQ(1, said);
    // A pitch shift at another index is not the named one.
    ASSERT_TRUE(
        Env::testing::PlaceEffect(Table::kGranularPitchShift, 0, new (kLabel) XA2::GranularPitchShiftXA2()));
    driver_->SetStringendoLevel(0);
    EXPECT_FLOAT_EQ(1.0f, driver_->GetGlobalPitch());
}

TEST_F(EffectTablesTest, TheStringendoLevelDrivesTheNamedPitchShiftAndTheGlobalPitch) {
    auto* shift = new (kLabel) XA2::GranularPitchShiftXA2();
    ASSERT_TRUE(Env::testing::PlaceEffect(Table::kGranularPitchShift, 1, shift));
    // In a voice's chain, disabled, so that the level's enabling shows.
    const audio::EffectDescriptor d{shift->GetXAPO(), false, 2};
    ASSERT_EQ(audio::kOk, XA2::AudioXA2::GetEngine()->createSubmixVoice(&voice_, 2, 48000, 1, {}, {&d, 1}));
    shift->Attach(voice_, 0);
    ASSERT_TRUE(shift->IsBypassed());

    // Level 1: 0.125 over 100 ms, below SetGlobalPitch's floor of 0.25.
    driver_->SetStringendoLevel(1);
    EXPECT_FALSE(shift->IsBypassed());
    EXPECT_FLOAT_EQ(1.0f, driver_->GetGlobalPitch());
    driver_->UpdateVSYNC(50);
    EXPECT_NEAR(0.5625f, driver_->GetGlobalPitch(), 1e-4f);
    EXPECT_NEAR(0.5625f, shift->ShiftFactor().GetValue(), 1e-4f);
    driver_->UpdateVSYNC(50);
    EXPECT_FLOAT_EQ(0.125f, driver_->GetGlobalPitch());
    EXPECT_FLOAT_EQ(0.125f, shift->ShiftFactor().GetValue());
    // Level 0 at once; a level past the tables takes the last entry.
    driver_->SetStringendoLevel(0);
    EXPECT_FLOAT_EQ(0.9f, driver_->GetGlobalPitch());
    EXPECT_FLOAT_EQ(0.9f, shift->ShiftFactor().GetValue());
    driver_->SetStringendoLevel(7);  // the last entries: 0.5 at once
    EXPECT_FLOAT_EQ(0.5f, driver_->GetGlobalPitch());
    EXPECT_FLOAT_EQ(0.5f, shift->ShiftFactor().GetValue());
}

}  // namespace
