// The placed-sound cycle of a point sound over a running driver: the frame update (six-frame
// throttle, short path, reverb offers, start delay, volume sets, AB factors, MinVolume, fixed
// volume, the parameter-record flags) and the sound update (creation, panning, pitch, filter
// and the first-start replay).
#include <Kiva/Engine/Sd/Layout/ListenerManager.h>
#include <Kiva/Engine/Sd/Layout/PointSound.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "../support/SoundFixture.h"
#include "LayoutTestSupport.h"

namespace {

using namespace soundtest;
namespace Layout = Varn::Kiva::Engine::Sd::Layout;
using Layout::PointSound;
using Layout::PointSoundRecord;
using Layout::Vector;

// The manager's side of a frame: records every candidate and answers as told.
struct FrameDouble : Layout::ILayoutFrame {
    // One RegisterCandidate call as received. Entries keep call order, so a test that updates
    // objects in a known order may index them directly.
    struct Entry {
        Layout::SoundObject* object;
        std::uint8_t bus;
        std::int32_t priority;
        float volume;
    };
    std::vector<Entry> entries;
    // The answer given to every candidate. A false here makes UpdateFrame return false as well,
    // which is the object's request to leave its page.
    bool accept = true;
    float factorA = 1.0f;
    std::uint16_t groupA = 0;
    // The call is recorded before it is answered, so a refused candidate still appears in entries.
    bool RegisterCandidate(Layout::SoundObject* object, std::uint8_t bus, std::int32_t priority, float volume) override {
        entries.push_back({object, bus, priority, volume});
        return accept;
    }
    // Just groupA is scaled. With the initial groupA 0 and factorA 1.0 every group gets 1.0, so
    // tests that set neither see unscaled volumes.
    float GetAbGroupFactor(std::uint16_t group) const override { return group == groupA ? factorA : 1.0f; }
    void PushObstructionCandidate(Layout::SoundObject*) override {}
    // Returns the first match, not the latest. A test that updates the same object again must
    // clear entries first or it reads the older volume.
    const Entry* Find(const Layout::SoundObject* o) const {
        for (const Entry& e : entries)
            if (e.object == o) return &e;
        return nullptr;
    }
};

// tuning_ holds bare pointers to listeners_ and frame_. The sound objects are locals of each test
// body, so they are gone before these members are destroyed.
class PointCycleTest : public SoundFixture {
protected:
    void SetUp() override {
        SoundFixture::SetUp();
        qzbtest::BankSpec spec;
        spec.sounds = {Sound(1, {0}, 2, 4)};
        // The track waits 100 s, so a sound does not end by itself within a test.
        spec.tracks = {tracktest::Assemble("Wait ms=100000\nEnd")};
        spec.audio = {qzbtest::PcmAudio(Tone(4800, 16000.0), 1, 48000)};
        // The block has the layout of a PointSoundRecord: byte 3 is header.version, byte 108
        // bankFlags and byte 109 flags109.
        spec.params.resize(1);
        spec.params[0][3] = 1;       // version 1: the flag bytes count
        spec.params[0][108] = 0x00;  // no environment
        spec.params[0][109] = 0x00;
        bank_ = AddSpec(spec);
        tuning_.listeners = &listeners_;
        tuning_.frame = &frame_;
        tuning_.obstructionMode = 2;
        tuning_.panMode = 0;
        ListenAt(0, 0, 0);
    }
    // The matrix counts for the sounds once Update has taken it, so both calls belong together.
    // Each call also advances the listener by one 16 ms frame.
    void ListenAt(float x, float y, float z) {
        ASSERT_TRUE(listeners_.SetMatrix(1, sdlayouttest::ViewAt(x, y, z)));
        ASSERT_TRUE(listeners_.Update(16));
    }
    // maxRange is the nearer distance, where the volume has fallen to rangeVolume, and minRange
    // the farther one, where it reaches zero. With 10, 20 and 0.5, a distance of 5 gives 0.5 x (1
    // - 5/10) + 0.5 = 0.75, 10 gives 0.5 and 15 gives 0.5 x (1 - 5/10) = 0.25.
    PointSoundRecord Record(float maxRange = 10.0f, float minRange = 20.0f) const {
        PointSoundRecord r;
        PointSound::FillDefaults(r);
        r.header.bankId = bank_;
        r.header.localId = 0;
        r.maxRange = maxRange;
        r.minRange = minRange;
        r.rangeVolume = 0.5f;
        return r;
    }
    RootSound* SoundOf(const PointSound& p) const { return sounds_->FindSound(p.GetController().GetId()); }

    std::uint32_t bank_ = 0;
    Layout::ListenerManager listeners_{4};
    FrameDouble frame_;
    Layout::LayoutTuning tuning_;
};

TEST_F(PointCycleTest, FullUpdatesEverySixthFrameByObjectId) {
    PointSoundRecord r = Record();
    r.position = Vector(5.0f, 0.0f, 0.0f, 1.0f);  // v = 0.5 x 0.5 + 0.5 = 0.75
    PointSound a(&r, true, &tuning_, 0, 7), b(&r, true, &tuning_, 0, 13), c(&r, true, &tuning_, 0, 8);
    // The phase is still 0, which matches none of the ids 7, 13 and 8. The volumes are computed
    // all the same because an object's first update ignores the phase.
    for (PointSound* p : {&a, &b, &c}) EXPECT_TRUE(p->UpdateFrame(16));  // first update is full
    ASSERT_EQ(3u, frame_.entries.size());
    EXPECT_FLOAT_EQ(0.75f, frame_.entries[0].volume);
    EXPECT_EQ(2, frame_.entries[0].bus);
    EXPECT_EQ(0, frame_.entries[0].priority);  // bank priorities off

    ListenAt(-5.0f, 0.0f, 0.0f);  // 10 away: RangeVolume
    tuning_.updatePhase = 1;      // 7 % 6 == 13 % 6 == 1
    // Find returns the first entry of an object, so the candidates of the first round have to go.
    frame_.entries.clear();
    for (PointSound* p : {&a, &b, &c}) EXPECT_TRUE(p->UpdateFrame(16));
    EXPECT_FLOAT_EQ(0.5f, frame_.Find(&a)->volume);
    EXPECT_FLOAT_EQ(0.5f, frame_.Find(&b)->volume);
    EXPECT_FLOAT_EQ(0.75f, frame_.Find(&c)->volume);  // short path: the last volume

    // 8 % 6 == 2, so now c does its full update and catches up with the moved listener.
    tuning_.updatePhase = 2;
    frame_.entries.clear();
    c.UpdateFrame(16);
    EXPECT_FLOAT_EQ(0.5f, frame_.Find(&c)->volume);
}

TEST_F(PointCycleTest, InaudibleObjectsAskToLeaveUnlessKeptAlive) {
    PointSoundRecord r = Record();
    // 30 away is past minRange 20, so the range curve gives zero for all three records; only the
    // keep-alive flag and the volume floor tell them apart.
    r.position = Vector(30.0f, 0.0f, 0.0f, 1.0f);
    PointSoundRecord alive = r;
    alive.header.flags |= Layout::kPointKeepAlive;
    PointSoundRecord floor = r;
    floor.minVolume = 0.2f;
    PointSound gone(&r, true, &tuning_, 0, 1), kept(&alive, true, &tuning_, 0, 2), low(&floor, true, &tuning_, 0, 3);
    EXPECT_FALSE(gone.UpdateFrame(16));
    EXPECT_TRUE(kept.UpdateFrame(16));
    EXPECT_TRUE(low.UpdateFrame(16));
    // The object that asked to leave offered no candidate. The kept one did, at volume 0.
    ASSERT_EQ(2u, frame_.entries.size());
    EXPECT_FLOAT_EQ(0.0f, frame_.Find(&kept)->volume);
    EXPECT_FLOAT_EQ(0.2f, frame_.Find(&low)->volume);
    // 1.0 is the open filter: the floor raises the volume without muffling the sound.
    EXPECT_FLOAT_EQ(1.0f, low.GetFilterFactor());

    // Short path: not audible at the last full update.
    tuning_.updatePhase = 5;
    // Ids 1, 2 and 3 do not fall in phase 5, so these answers come from what the last full update
    // stored.
    EXPECT_FALSE(gone.UpdateFrame(16));
    EXPECT_TRUE(kept.UpdateFrame(16));

    // A refused candidate is a request to leave too.
    frame_.accept = false;
    EXPECT_FALSE(low.UpdateFrame(16));
}

TEST_F(PointCycleTest, VolumeSetAbFactorAndFixedVolume) {
    PointSoundRecord r = Record();  // at the listener: v = 1
    r.header.volumeScales[2] = 0.5f;
    r.header.abGroupNo = 3;
    PointSoundRecord fixed = Record();
    fixed.header.flags2 |= Layout::kFixedVolume;
    fixed.volume = 0.3f;
    // At 15 the range curve would give 0.25. The expected 0.3 is the record's own volume, so the
    // distance has no part in it.
    fixed.position = Vector(15.0f, 0.0f, 0.0f, 1.0f);
    tuning_.volumeSet = 2;
    frame_.groupA = 3;
    frame_.factorA = 0.4f;
    PointSound a(&r, true, &tuning_, 0, 1), f(&fixed, true, &tuning_, 0, 2);
    a.UpdateFrame(16);
    f.UpdateFrame(16);
    // Range volume 1 x volume set 0.5 x group factor 0.4 = 0.2. Both factors are already in the
    // candidate's volume and in the stored layout volume.
    EXPECT_FLOAT_EQ(0.2f, frame_.Find(&a)->volume);
    EXPECT_FLOAT_EQ(0.2f, a.GetLayoutVolume());
    EXPECT_FLOAT_EQ(0.3f, frame_.Find(&f)->volume);
}

TEST_F(PointCycleTest, ReverbObjectsOfferEveryFrameAndNeverRegister) {
    PointSoundRecord r = Record();
    r.flags109 = Layout::kPointReverbObject;
    // For a reverb object Volume is the offered value, while the range curve at distance 5 gives
    // the weight, 0.75.
    r.volume = 0.6f;
    r.position = Vector(5.0f, 0.0f, 0.0f, 1.0f);
    PointSound o(&r, true, &tuning_, 0, 1);
    // For id 1 frame 0 is full as the first update and frame 1 by its phase; the other four take
    // the short path. The offer is expected in all six.
    for (int frame = 0; frame < 6; ++frame) {
        tuning_.updatePhase = frame;
        listeners_.ApplyReverbOffer();
        EXPECT_TRUE(o.UpdateFrame(16));
        float value = 0.0f, weight = 0.0f;
        listeners_.GetReverbOffer(value, weight);
        EXPECT_FLOAT_EQ(0.6f, value) << frame;
        EXPECT_FLOAT_EQ(0.75f, weight) << frame;
    }
    EXPECT_TRUE(frame_.entries.empty());
    EXPECT_TRUE(o.GetController().IsEmpty());
}

TEST_F(PointCycleTest, DelayByDistanceHoldsTheFirstStartOnly) {
    // The wider range keeps a sound 34 away audible; with the default 10 and 20 it would be silent
    // and the delay would never matter.
    PointSoundRecord r = Record(50.0f, 100.0f);
    r.delayFac = 1.0f;
    r.position = Vector(34.0f, 0.0f, 0.0f, 1.0f);  // 34 / 340 s = 100 ms
    PointSound o(&r, true, &tuning_, 0, 1);
    // Four steps of 20 ms make 80 ms, short of the 100 ms. The object stays in its page while it
    // waits but offers no candidate, so no driver sound can be made for it.
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(o.UpdateFrame(20)) << i;
        EXPECT_TRUE(frame_.entries.empty()) << i;
    }
    EXPECT_TRUE(o.UpdateFrame(20));  // 100 ms
    ASSERT_EQ(1u, frame_.entries.size());
    ASSERT_TRUE(o.UpdateSound());
    EXPECT_FALSE(o.GetController().IsEmpty());
    // The accumulator is not reset: once stopped, the next start has no delay.
    o.StopSound(0);
    frame_.entries.clear();
    EXPECT_TRUE(o.UpdateFrame(20));
    EXPECT_EQ(1u, frame_.entries.size());
}

TEST_F(PointCycleTest, ADelayThatIsNoNumberDoesNotHold) {
    PointSoundRecord r = Record(50.0f, 100.0f);
    r.position = Vector(34.0f, 0.0f, 0.0f, 1.0f);
    r.delayFac = std::nanf("");
    PointSound o(&r, true, &tuning_, 0, 1);
    EXPECT_TRUE(o.UpdateFrame(20));
    EXPECT_EQ(1u, frame_.entries.size());
    // The first object works on its own copy, so changing r here affects just the second one.
    r.delayFac = 1.0e30f;  // longer than any game: waits
    PointSound p(&r, true, &tuning_, 0, 2);
    // The steps add up to 3000000000 ms, more than a signed 32-bit count can hold, yet far below
    // the delay. The single entry is still the first object's.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(p.UpdateFrame(1000000000));
    EXPECT_EQ(1u, frame_.entries.size());
}

TEST_F(PointCycleTest, ParameterRecordFlagsAreCopiedAtEachRegistration) {
    PointSoundRecord r = Record();
    // Both flag fields start set, so the zeros expected below can only come from the bank's
    // parameter record, taken over when the candidate is registered.
    r.bankFlags = 0x03;
    r.flags109 = Layout::kPointZibbetFlag;
    PointSound o(&r, true, &tuning_, 0, 1);
    EXPECT_TRUE(o.UpdateFrame(16));
    EXPECT_EQ(0, o.Record().bankFlags);  // the bank's version-1 record says none
    EXPECT_EQ(0, o.Record().flags109 & Layout::kPointZibbetFlag);
}

TEST_F(PointCycleTest, UpdateSoundCreatesPansAndReplaysTheGameSettings) {
    PointSoundRecord r = Record();
    r.position = Vector(5.0f, 0.0f, 0.0f, 1.0f);
    PointSound o(&r, true, &tuning_, 0, 1);
    // No driver sound exists yet, so volume 0.5 and the pitch set next are kept in the object and
    // applied when UpdateSound creates the sound.
    EXPECT_EQ(0, o.Play(0, 0.5f, 0.0f));
    o.SetPitch(2.0f, 0);
    ASSERT_TRUE(o.UpdateFrame(16));
    ASSERT_TRUE(o.UpdateSound());
    RootSound* s = SoundOf(o);
    ASSERT_NE(nullptr, s);
    EXPECT_TRUE(s->IsPlaying() || s->IsWaitingForBus());
    EXPECT_FLOAT_EQ(0.5f * 0.75f, s->GetEffectiveVolume());
    EXPECT_FLOAT_EQ(2.0f, s->GetEffectivePitch());
    EXPECT_FALSE(o.GetStateFlags() & Layout::kStateFadeInPending);
    EXPECT_TRUE(o.GetStateFlags() & Layout::kStateActive);
    // 7 is the answer to a start request for a sound that has already been started.
    EXPECT_EQ(7, o.Play(0, 1.0f, 0.0f));

    // Not this object's phase: the sound keeps its values.
    ListenAt(-5.0f, 0.0f, 0.0f);
    tuning_.updatePhase = 1;
    // In phase 1 the full update works out 0.5 for distance 10, but only in the object.
    // UpdateSound passes it to the driver sound, and is held to the same phase: nothing changes in
    // phase 2, and phase 1 brings 0.5 x 0.5.
    o.UpdateFrame(16);
    tuning_.updatePhase = 2;
    ASSERT_TRUE(o.UpdateSound());
    EXPECT_FLOAT_EQ(0.5f * 0.75f, s->GetEffectiveVolume());
    tuning_.updatePhase = 1;
    ASSERT_TRUE(o.UpdateSound());
    EXPECT_FLOAT_EQ(0.5f * 0.5f, s->GetEffectiveVolume());
}

TEST_F(PointCycleTest, CenterFacOneInAngleModePassesFullVolume) {
    PointSoundRecord r = Record();
    r.centerFac = 1.0f;
    r.position = Vector(15.0f, 0.0f, 0.0f, 1.0f);
    PointSound o(&r, true, &tuning_, 0, 1);
    ASSERT_TRUE(o.UpdateFrame(16));
    ASSERT_TRUE(o.UpdateSound());
    ASSERT_NE(nullptr, SoundOf(o));
    EXPECT_FLOAT_EQ(1.0f, SoundOf(o)->GetEffectiveVolume());
    // The range curve alone gives 0.25 at 15. Angle panning replaces the stored layout volume as
    // well as the volume sent to the driver.
    EXPECT_FLOAT_EQ(1.0f, o.GetLayoutVolume());

    tuning_.panMode = 1;  // rotation panning keeps the range volume
    PointSound p(&r, true, &tuning_, 0, 2);
    ASSERT_TRUE(p.UpdateFrame(16));
    ASSERT_TRUE(p.UpdateSound());
    ASSERT_NE(nullptr, SoundOf(p));
    EXPECT_FLOAT_EQ(0.25f, SoundOf(p)->GetEffectiveVolume());
}

TEST_F(PointCycleTest, AnUnknownBankFailsForGood) {
    PointSoundRecord r = Record();
    r.header.bankId = bank_ + 1;
    PointSound o(&r, true, &tuning_, 0, 1);
    EXPECT_TRUE(o.UpdateFrame(16));  // unresolved: stays, no candidate
    EXPECT_TRUE(frame_.entries.empty());
    // The failed state is set by UpdateSound, not by the frame update. From then on UpdateFrame
    // returns false, so the object leaves its page instead of trying again.
    EXPECT_FALSE(o.UpdateSound());
    EXPECT_TRUE(o.GetStateFlags() & Layout::kStateFailed);
    EXPECT_FALSE(o.UpdateFrame(16));
    EXPECT_FALSE(o.IsPlaying());
}

TEST_F(PointCycleTest, ADeadSoundFailsTheObject) {
    PointSoundRecord r = Record();
    PointSound o(&r, true, &tuning_, 0, 1);
    ASSERT_TRUE(o.UpdateFrame(16));
    ASSERT_TRUE(o.UpdateSound());
    ASSERT_NE(nullptr, SoundOf(o));
    o.GetController().StopNow();
    // Lets the driver run on so that the stopped sound is gone before the object looks for it.
    Run(20);
    // The phase is 0 and the id is 1, so a dead sound is noticed outside the object's own phase
    // too.
    EXPECT_FALSE(o.UpdateSound());
    EXPECT_TRUE(o.GetStateFlags() & Layout::kStateFailed);
}

TEST_F(PointCycleTest, DopplerPitchFollowsTheMoveUnlessJumped) {
    PointSoundRecord r = Record(50.0f, 100.0f);
    r.dopplerFac = 1.0f;
    r.position = Vector(20.0f, 0.0f, 0.0f, 1.0f);
    tuning_.panMode = 1;
    // The phase stays 0 throughout, so every update of this object is full and each move reaches
    // the pitch at once.
    PointSound o(&r, true, &tuning_, 0, 6);  // 6 % 6 == phase 0
    ASSERT_TRUE(listeners_.Update(16));      // the listener stands still: no listener jump
    ASSERT_TRUE(o.UpdateFrame(16));
    ASSERT_TRUE(o.UpdateSound());
    RootSound* s = SoundOf(o);
    ASSERT_NE(nullptr, s);
    o.MovePos(Vector(15.0f, 0.0f, 0.0f, 1.0f));  // 5 closer: (5 / 5 + 34/3) / (34/3)
    ASSERT_TRUE(o.UpdateFrame(16));
    ASSERT_TRUE(o.UpdateSound());
    EXPECT_NEAR(float((1.0 + 34.0 / 3.0) / (34.0 / 3.0)), s->GetEffectivePitch(), 1e-5f);
    // SetPos marks the position as jumped, MovePos does not. Without that mark the 10 units moved
    // here would give (10 / 5 + 34/3) / (34/3), about 1.18, instead of the held 1.09.
    o.SetPos(Vector(5.0f, 0.0f, 0.0f, 1.0f));  // a jump: the pitch stays
    ASSERT_TRUE(o.UpdateFrame(16));
    ASSERT_TRUE(o.UpdateSound());
    EXPECT_NEAR(float((1.0 + 34.0 / 3.0) / (34.0 / 3.0)), s->GetEffectivePitch(), 1e-5f);
}

}  // namespace
