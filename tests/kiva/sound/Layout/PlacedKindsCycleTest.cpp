// The placed kinds over a running driver: a polyline keeps its pitch for the update in which
// its source moves to another segment; a cone sound that turns inaudible stops its driver
// sound and stays; a direction sound makes and starts its sound at the origin.
#include <Kiva/Engine/Sd/Layout/DirectionSound.h>
#include <Kiva/Engine/Sd/Layout/ListenerManager.h>
#include <Kiva/Engine/Sd/Layout/PointDirSound.h>
#include <Kiva/Engine/Sd/Layout/PolyLineSound.h>

#include "../support/SoundFixture.h"
#include "LayoutTestSupport.h"

namespace {

using namespace soundtest;
namespace Layout = Varn::Kiva::Engine::Sd::Layout;
using Layout::Vector;

class PlacedKindsCycleTest : public SoundFixture {
protected:
    void SetUp() override {
        SoundFixture::SetUp();
        qzbtest::BankSpec spec;
        spec.sounds = {Sound(1, {0}, 2, 4)};
        spec.tracks = {tracktest::Assemble("Wait ms=100000\nEnd")};
        spec.audio = {qzbtest::PcmAudio(Tone(4800, 16000.0), 1, 48000)};
        bank_ = AddSpec(spec);
        tuning_.listeners = &listeners_;
        tuning_.frame = &frame_;
        tuning_.obstructionMode = 2;
        tuning_.panMode = 1;
        ASSERT_TRUE(listeners_.SetMatrix(1, sdlayouttest::ViewAt(0, 0, 0)));
        ASSERT_TRUE(listeners_.Update(16));
    }
    void Step(Layout::SoundObject& o) {
        ASSERT_TRUE(listeners_.Update(16));
        ASSERT_TRUE(o.UpdateFrame(16));
        ASSERT_TRUE(o.UpdateSound());
    }
    template <class R>
    void Bind(R& r) {
        r.header.bankId = bank_;
        r.header.localId = 0;
    }
    RootSound* SoundOf(const Layout::SoundObject& o) const { return sounds_->FindSound(o.GetController().GetId()); }

    std::uint32_t bank_ = 0;
    Layout::ListenerManager listeners_{4};
    sdlayouttest::FrameRecorder frame_;
    Layout::LayoutTuning tuning_;
};

TEST_F(PlacedKindsCycleTest, PolylinePitchHoldsWhenTheSegmentChanges) {
    Layout::PolyLineSoundRecord r;
    Layout::PolyLineSound::FillDefaults(r);
    Bind(r);
    r.position[0] = Vector(-10, 0, 8, 1);
    r.position[1] = Vector(10, 0, 8, 1);
    r.position[2] = Vector(10, 0, -8, 1);
    r.vertexCount = 3;
    r.maxRange = 50.0f;
    r.minRange = 100.0f;
    r.dopplerFac = 1.0f;
    Layout::PolyLineSound o(&r, true, &tuning_, 0, 6);  // 6 % 6 == phase 0
    Step(o);
    RootSound* s = SoundOf(o);
    ASSERT_NE(nullptr, s);
    constexpr double c = 34.0 / 3.0;
    o.AddPos(Vector(0, 0, -1, 0), false);  // segment 0 comes 1 closer
    Step(o);
    EXPECT_EQ(0, o.GetSegment());
    const float closer = float((1.0 / 5.0 + c) / c);
    EXPECT_NEAR(closer, s->GetEffectivePitch(), 1e-5f);
    o.AddPos(Vector(0, 0, 20, 0), false);  // now segment 1 is the nearer
    Step(o);
    EXPECT_EQ(1, o.GetSegment());
    EXPECT_NEAR(closer, s->GetEffectivePitch(), 1e-5f);  // held for this update
    o.AddPos(Vector(0, 0, -1, 0), false);
    Step(o);
    EXPECT_GT(std::fabs(s->GetEffectivePitch() - closer), 1e-3f);  // follows again
}

TEST_F(PlacedKindsCycleTest, InaudibleConeStopsItsSoundAndStays) {
    Layout::PointDirSoundRecord r;
    Layout::PointDirSound::FillDefaults(r);
    Bind(r);
    r.position = Vector(-5, 0, 0, 1);  // the listener at the origin is on its +x side
    Layout::PointDirSound o(&r, true, &tuning_, 0, 6);
    Step(o);
    ASSERT_NE(nullptr, SoundOf(o));
    ASSERT_EQ(1u, frame_.entries.size());
    o.AddPos(Vector(10, 0, 0, 0), false);  // now behind the cone
    ASSERT_TRUE(listeners_.Update(16));
    EXPECT_TRUE(o.UpdateFrame(16));  // stays in its page
    EXPECT_TRUE(o.GetController().IsEmpty());
    EXPECT_EQ(1u, frame_.entries.size());
    o.AddPos(Vector(-10, 0, 0, 0), false);
    Step(o);  // chosen again: a new sound
    EXPECT_NE(nullptr, SoundOf(o));
}

TEST_F(PlacedKindsCycleTest, DirectionSoundPlaysFromTheOrigin) {
    Layout::DirectionSoundRecord r;
    Layout::DirectionSound::FillDefaults(r);
    Bind(r);
    r.volume = 0.5f;
    Layout::DirectionSound o(&r, true, &tuning_, 0, 6);
    Step(o);
    RootSound* s = SoundOf(o);
    ASSERT_NE(nullptr, s);
    ASSERT_EQ(1u, frame_.entries.size());
    EXPECT_FLOAT_EQ(0.5f, frame_.entries[0].volume);
    EXPECT_TRUE(o.GetStateFlags() & Layout::kStateActive);
}

}  // namespace
