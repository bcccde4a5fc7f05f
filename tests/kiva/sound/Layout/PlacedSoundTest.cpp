// Placed sounds through the driver: a play request on a 3-D bus places a point sound on the
// driver's page 0, its controller reaches the page object, and the frame starts and drops it.
#include <Kiva/Engine/Sd/Layout/BoxObstruction.h>
#include <Kiva/Engine/Sd/Layout/LayoutManager.h>
#include <Kiva/Engine/Sd/Layout/ListenerManager.h>
#include <Kiva/Engine/Sd/Layout/PointSound.h>
#include <Kiva/Engine/Sd/Layout/SoundPage.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "../support/SoundFixture.h"
#include "LayoutTestSupport.h"

namespace {

using namespace soundtest;
namespace Layout = Varn::Kiva::Engine::Sd::Layout;
using Driver::SoundController;

class PlacedSoundTest : public SoundFixture {
protected:
    const char* Config() const override {
        return "MAX_SOUND 4\nOUTPUT_CHANNELS 2\nBUS A 2 3D\nBUS B 2 2D\nMAX_LAY_SOUNDPAGE 4\n"
               "MAX_LAY_SOUNDOBJECT 8\nMAX_LAY_OBSTRUCTION 4\nEND\n";
    }
    void SetUp() override {
        SoundFixture::SetUp();
        Driver::testing::ResetPlacedSerial();
        // Sound 0 on the 3-D bus with its layout block (range 10 .. 20), sound 1 on the 2-D bus.
        qzbtest::BankSpec spec;
        spec.sounds = {Sound(1, {0}, 1, 4), Sound(1, {0}, 2, 4, 1)};
        spec.tracks = {tracktest::Assemble("Wait ms=100000\nEnd")};
        spec.audio = {qzbtest::PcmAudio(Tone(4800, 16000.0), 1, 48000)};
        Layout::PointSoundRecord r;
        Layout::PointSound::FillDefaults(r);
        r.maxRange = 10.0f;
        r.minRange = 20.0f;
        spec.params.resize(2);
        std::memcpy(spec.params[0].data(), &r, sizeof r);
        bank_ = AddSpec(spec);
    }
    void TearDown() override {
        Driver::testing::ResetPlacedSerial();
        SoundFixture::TearDown();
    }
    void Frame(float listenerX) {
        Layout::ListenerManager* l = SoundSystem::GetListenerManager();
        ASSERT_NE(nullptr, l);
        ASSERT_TRUE(l->SetMatrix(1, sdlayouttest::ViewAt(listenerX, 0, 0)));
        SoundSystem::UpdateVSYNC(16);
        sounds_->UpdateMsec(16);
    }
    std::uint32_t bank_ = 0;
};

TEST_F(PlacedSoundTest, PlayOnA3DBusPlacesAPointSoundOnPageZero) {
    Layout::LayoutManager* m = SoundSystem::GetLayoutManager();
    ASSERT_NE(nullptr, m);
    Layout::SoundPage* page = m->FindPage(0);
    ASSERT_NE(nullptr, page);
    const float at[4] = {3.0f, 0.0f, 4.0f, 1.0f};
    SoundController c;
    driver_->PlaySound(c, bank_, 0, at, 0, 0, 0, 0);
    EXPECT_EQ(std::int32_t(0x80000001u), c.GetId());
    EXPECT_EQ(page, c.page);
    EXPECT_EQ(1, page->GetSoundCount());
    EXPECT_EQ(0, sounds_->GetSoundCount());
    // The controller reaches the page object.
    EXPECT_TRUE(c.IsValid());
    float p[4];
    c.GetPosition(p);
    EXPECT_EQ(3.0f, p[0]);
    EXPECT_EQ(4.0f, p[2]);
    EXPECT_EQ(1, c.GetBus());
    EXPECT_EQ(bank_, c.GetBankId());
    EXPECT_TRUE(c.SetRange(30.0f, 40.0f));
    float maxRange = 0, minRange = 0;
    EXPECT_TRUE(c.GetRange(&maxRange, &minRange, nullptr, nullptr));
    EXPECT_EQ(30.0f, maxRange);
    EXPECT_EQ(40.0f, minRange);
    // Placed from the bank it starts disabled; Start enables it once.
    EXPECT_EQ(0, c.Start(0, 0));
    EXPECT_EQ(7, c.Start(0, 0));
    c.SetSendVolume(0, 0.5f, 0);
    EXPECT_TRUE(Logged("[sd][Driver] Err: SetSendVolume(SoundObject)"));
    // Stop removes it from its page.
    c.Stop(0);
    EXPECT_FALSE(c.IsValid());
    EXPECT_EQ(0, page->GetSoundCount());
    EXPECT_EQ(8u, c.GetStatus());

    // The unplaced plays and a 2-D bus still make driver sounds; the next placed serial follows.
    SoundController u;
    driver_->PlaySoundUnplaced(u, bank_, 0, nullptr, 0, 0, 0);
    EXPECT_GT(u.GetId(), 0);
    SoundController two;
    driver_->PlaySound(two, bank_, 1, nullptr, 0, 0, 0, 0);
    EXPECT_GT(two.GetId(), 0);
    SoundController next;
    driver_->PlaySound(next, bank_, 0, nullptr, 0, 0, 0, 0);
    EXPECT_EQ(std::int32_t(0x80000002u), next.GetId());
}

TEST_F(PlacedSoundTest, StopPageSoundsEmptiesTheDriversPage) {
    SoundController a, b;
    driver_->PlaySound(a, bank_, 0, nullptr, 0, 0, 0, 0);
    driver_->PlaySound(b, bank_, 0, nullptr, 0, 0, 0, 0);
    ASSERT_TRUE(a.IsValid() && b.IsValid());
    const std::uint32_t ticks = 0;
    driver_->StopPageSounds(&ticks);
    EXPECT_FALSE(a.IsValid());
    EXPECT_FALSE(b.IsValid());
}

TEST_F(PlacedSoundTest, TheFrameStartsAPlacedSoundAndDropsItPastItsRange) {
    const float at[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    SoundController c;
    driver_->PlaySound(c, bank_, 0, at, 0, 0, 0, 0);
    ASSERT_EQ(0, c.Start(0, 0));
    for (int i = 0; i < 12; ++i) Frame(1.0f);
    EXPECT_TRUE(c.IsPlaying());
    EXPECT_EQ(1, sounds_->GetSoundCount());
    // Past MinRange it falls silent and, without the keep flag, leaves its page.
    for (int i = 0; i < 12; ++i) Frame(25.0f);
    EXPECT_FALSE(c.IsValid());
}

// The peak of the last of a few mixed quanta, after the voices have settled.
float CapturedPeak() {
    rig::clearCapture();
    for (int i = 0; i < 4; ++i)
        if (!rig::runQuantum()) return -1.0f;
    const auto quanta = rig::capturedQuanta();
    if (quanta.empty()) return -1.0f;
    float peak = 0.0f;
    for (float v : quanta.back().samples) peak = std::max(peak, std::fabs(v));
    return peak;
}

TEST_F(PlacedSoundTest, TheLevelFollowsTheRangeCurveAsTheListenerWalksAway) {
    // A long tone; range 10 .. 20 at RangeVolume 0.5; no interior amount to lift the level.
    qzbtest::BankSpec spec;
    spec.sounds = {Sound(1, {0}, 1, 4)};
    spec.tracks = {tracktest::Assemble("SelectAudio bank=1 index=0\nNoteOn\nWait ms=100000\nEnd")};
    spec.audio = {qzbtest::PcmAudio(Tone(48000 * 4, 16000.0), 1, 48000)};
    Layout::PointSoundRecord r;
    Layout::PointSound::FillDefaults(r);
    r.rangeVolume = 0.5f;
    r.interiorFac = 0.0f;
    spec.params.resize(1);
    std::memcpy(spec.params[0].data(), &r, sizeof r);
    const std::uint32_t bank = AddSpec(spec);

    const float at[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    SoundController c;
    driver_->PlaySound(c, bank, 0, at, 0, 0, 0, 0);
    ASSERT_LT(c.GetId(), 0);
    ASSERT_EQ(0, c.Start(0, 0));
    // The layout volume along the range curve, heard through the driver's volume curve.
    const auto curve = [](float d) {
        const float v = d < 10.0f ? 0.5f * (1.0f - d / 10.0f) + 0.5f : 0.5f * (1.0f - (d - 10.0f) / 10.0f);
        return SoundSystem::ApplyVolumeCurve(v, false, SoundSystem::kCurveAuto);
    };
    float reference = 0.0f;
    for (float d : {2.0f, 5.0f, 10.0f, 14.0f, 18.0f}) {
        for (int i = 0; i < 12; ++i) Frame(d);
        ASSERT_TRUE(c.IsPlaying()) << d;
        const float peak = CapturedPeak();
        ASSERT_GT(peak, 0.0f) << d;
        if (d == 2.0f) reference = peak / curve(d);
        EXPECT_NEAR(curve(d), peak / reference, 0.01f) << d;
    }
    // At MinRange it is silent and, without the keep flag, leaves the driver's page.
    for (int i = 0; i < 12; ++i) Frame(20.0f);
    EXPECT_FALSE(c.IsValid());
    EXPECT_EQ(0, SoundSystem::GetLayoutManager()->FindPage(0)->GetSoundCount());
    CapturedPeak();
    EXPECT_EQ(0.0f, CapturedPeak());
}

TEST_F(PlacedSoundTest, ABoxBetweenMufflesTheHeardLevel) {
    qzbtest::BankSpec spec;
    spec.sounds = {Sound(1, {0}, 1, 4)};
    spec.tracks = {tracktest::Assemble("SelectAudio bank=1 index=0\nNoteOn\nWait ms=100000\nEnd")};
    spec.audio = {qzbtest::PcmAudio(Tone(48000 * 4, 16000.0), 1, 48000)};
    Layout::PointSoundRecord r;
    Layout::PointSound::FillDefaults(r);
    r.rangeVolume = 0.5f;
    r.interiorFac = 0.0f;
    spec.params.resize(1);
    std::memcpy(spec.params[0].data(), &r, sizeof r);
    const std::uint32_t bank = AddSpec(spec);

    const float at[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    SoundController c;
    driver_->PlaySound(c, bank, 0, at, 0, 0, 0, 0);
    ASSERT_LT(c.GetId(), 0);
    ASSERT_EQ(0, c.Start(0, 0));
    Layout::SoundPage* page = SoundSystem::GetLayoutManager()->FindPage(0);
    Layout::SoundObject* sound = page->FindObject(c.GetId());
    ASSERT_NE(nullptr, sound);
    const float open = [&] {
        for (int i = 0; i < 12; ++i) Frame(6.0f);
        return CapturedPeak();
    }();
    ASSERT_GT(open, 0.0f);

    // A closed box from x 2 to 4 stands between the sound and the listener at x 6.
    Layout::BoxObstructionRecord b;
    Layout::BoxObstruction::FillDefaults(b);
    b.position[0] = Layout::Vector(2, -5, -5, 1);
    b.position[1] = Layout::Vector(4, -5, -5, 1);
    b.position[2] = Layout::Vector(4, -5, 5, 1);
    b.position[3] = Layout::Vector(2, -5, 5, 1);
    b.obstacleFac = 0.5f;
    b.hicutFac = 0.0f;
    b.flags = 0x0F | Layout::kUseHicutFac;
    ASSERT_GT(page->RegisterObject(&b, 100, true, 0, 0, 0), 0);
    const float v = 0.5f * (1.0f - 6.0f / 10.0f) + 0.5f;
    const float expected = SoundSystem::ApplyVolumeCurve(0.5f * v, false, SoundSystem::kCurveAuto) /
                           SoundSystem::ApplyVolumeCurve(v, false, SoundSystem::kCurveAuto);
    for (int i = 0; i < 12; ++i) Frame(6.0f);
    ASSERT_TRUE(c.IsPlaying());
    EXPECT_NEAR(expected, CapturedPeak() / open, 0.01f);
    EXPECT_FLOAT_EQ(1.0f, sound->GetFilterIfPlaying());

    // With its high-cut the box also closes the filter.
    b.hicutFac = 0.6f;
    ASSERT_GT(page->RegisterObject(&b, 100, true, 0, 0, 0), 0);
    for (int i = 0; i < 12; ++i) Frame(6.0f);
    EXPECT_FLOAT_EQ(0.4f, sound->GetFilterIfPlaying());

    // Taken away, the level comes back.
    page->RemoveObjectNow(100, true);
    for (int i = 0; i < 12; ++i) Frame(6.0f);
    EXPECT_NEAR(1.0f, CapturedPeak() / open, 0.01f);
}

}  // namespace
