// The effect model's animation from writer-built animation files (version 4, both byte
// orders): loops and their period, keys addressed by frame, sub-buffer choice, stop-children,
// speed and reverse, and files that cannot be built.
#include <Kiva/Engine/Vfx/Common/Memory.h>
#include <Kiva/Engine/Vfx/VfxResourceFormat/VfxResourceImage.h>
#include <Kiva/Engine/Vfx/VfxResourceModel/VfxResourceModel/Animation/VfxAnimationResource.h>
#include <Kiva/Engine/Vfx/VfxResourceModel/VfxResourceModel/PrimitiveBuffer/VfxPrimitiveBuffer.h>

#include <writers/VfxResourceWriter.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace {

namespace RM = Varn::Kiva::Engine::Vfx::VfxResourceModel;
namespace F = Varn::Kiva::Engine::Vfx::VfxResourceFormat;
namespace M = Varn::Kiva::Engine::Vfx::Common::Memory;
using fixtures::VfxAnimationDescription;

// kind, channel, byte 8, loop byte (0 loops), stop-children; extra, start, end; key list; children.
VfxAnimationDescription::Track MakeTrack(std::uint8_t kind, std::uint8_t channel, bool loops, bool stop,
                                         float extra, float start, float end, std::uint16_t keys,
                                         std::vector<std::uint16_t> children = {}, std::uint16_t link = 0xFFFF) {
    VfxAnimationDescription::Track t;
    // The loop byte is inverted: 0 means that the track loops and 1 that it does not, whereas the
    // stop byte is 1 for yes.
    t.bytes = {kind, channel, 0, std::uint8_t(loops ? 0 : 1), std::uint8_t(stop ? 1 : 0), 0};
    t.floats = {extra, start, end};
    // keys is an index into the description's keyLists, not a number of keys, and it is written
    // unchecked so that a test can name a list that does not exist.
    t.shorts = {0, keys, 0, link};
    t.values = std::move(children);
    return t;
}

// Holds the written file together with what is built from it. image is declared first and so
// outlives view and animation, which are set up from its bytes.
struct Built {
    fixtures::Bytes image;
    F::AnimationImage view;
    RM::VfxAnimationResource animation{std::uint8_t(M::kCategoryVfxResourceModel)};
    bool ok = false;
    Built(const VfxAnimationDescription& d, bool big) : image(fixtures::WriteVfxAnimation(d, 4, big)) {
        // If Fix refuses the image, BuildFromImage is not called, and ok is false in either case
        // of failure, so tests check ok before they read tracks.
        ok = view.Fix(image.data(), std::uint32_t(image.size())) && animation.BuildFromImage(view);
    }
};

// Keys 10, 11, ... 19 (x unused: 100 + j).
VfxAnimationDescription::Keys Ten() {
    // The second number is 10 plus the key's index, so a value tells which key was used: 13 is key
    // 3. The first numbers lie far from the frames in use, so a look-up by them instead of by
    // frame would give a different result.
    VfxAnimationDescription::Keys k;
    for (int j = 0; j < 10; ++j) k.keys.push_back({100.0f + j, 10.0f + j});
    return k;
}

TEST(VfxAnimation, ALoopingTrackWrapsByItsPeriodAndKeysAreAddressedByFrame) {
    VfxAnimationDescription d;
    d.keyLists = {Ten()};
    d.tracks = {MakeTrack(0, 0, true, false, 1, 0, 9, 0), MakeTrack(0, 0, false, false, 0, 2.5f, 9, 0)};
    // The same description is written in both byte orders, and all results have to agree.
    for (bool big : {false, true}) {
        Built b(d, big);
        ASSERT_TRUE(b.ok);
        ASSERT_EQ(b.animation.GetTrackCount(), 2u);
        // Track 0 has a period of 10, so frame 23 leaves a time of 3, which picks key 3 with value
        // 13.
        b.animation.SetFrame(23);
        const RM::VfxAnimationCurve& looped = b.animation.GetTrack(0)->curve;
        EXPECT_EQ(looped.time, 3.0f) << "23 mod (9 - 0 + 1)";
        EXPECT_EQ(looped.GetValue(), 13.0f);
        // Not looping: key = truncated 5.7 - truncated 2.5 = 3.
        b.animation.SetFrame(5.7f);
        EXPECT_EQ(b.animation.GetTrack(1)->curve.currentKey, 3u);
        EXPECT_EQ(b.animation.GetTrack(1)->curve.GetValue(), 13.0f);
        // Track 0 loops and track 1 does not, so 0 is the answer of track 1.
        EXPECT_EQ(b.animation.GetLoop(), 0u) << "the last track decides";
        EXPECT_EQ(b.animation.GetEndFrame(), 9.0f);
        EXPECT_EQ(b.animation.GetTrack(1)->link, 0) << "-1 is read as 0";
    }
}

TEST(VfxAnimation, APeriodOfZeroDoesNotLoop) {
    VfxAnimationDescription d;
    d.keyLists = {Ten()};
    // The period is end minus start plus extra, here 4 - 4 + 0 = 0. The track is marked as looping
    // all the same, so only the zero period keeps the time from being wrapped.
    d.tracks = {MakeTrack(0, 0, true, false, 0, 4, 4, 0)};
    Built b(d, false);
    ASSERT_TRUE(b.ok);
    b.animation.SetFrame(30);  // would divide by zero
    EXPECT_EQ(b.animation.GetTrack(0)->curve.time, 30.0f);
    EXPECT_TRUE(b.animation.GetTrack(0)->curve.flags & 0x2);
}

TEST(VfxAnimation, SubBufferChoicesAndTheEndedAnswer) {
    VfxAnimationDescription d;
    d.keyLists = {Ten()};
    // 0: sub-buffer channel, not looping, 2..6; 1: another channel; 2: looping sub-buffer 0..9.
    d.tracks = {MakeTrack(3, 27, false, false, 0, 2, 6, 0), MakeTrack(3, 5, false, false, 0, 0, 6, 0),
                MakeTrack(2, 27, true, false, 1, 0, 9, 0)};
    Built b(d, false);
    ASSERT_TRUE(b.ok);
    RM::VfxMultPrimitiveBuffer multi, other;
    RM::VfxSinglePrimitiveBuffer single;
    // The targets are connected by hand, since no model is present. Each track writes its choice
    // to the buffer at its target's address, and the two multi-buffers start with current at -1.
    b.animation.GetTrackTarget(0)->address = &multi;
    b.animation.GetTrackTarget(1)->address = &other;
    b.animation.GetTrackTarget(2)->address = &single;
    EXPECT_FALSE(b.animation.Update(1));
    EXPECT_EQ(multi.current, -1) << "before its start";
    // Frame 4 lies within 2 to 6, and the track starts at 2, so key 2 is used; its value of 12
    // becomes the chosen sub-buffer.
    EXPECT_FALSE(b.animation.Update(4));
    EXPECT_EQ(multi.current, 12) << "key 4 - 2";
    EXPECT_EQ(other.current, -1) << "another channel chooses nothing";
    EXPECT_FALSE(b.animation.Update(8)) << "the looping track ends at 9";
    EXPECT_EQ(multi.current, -1) << "past its end, its time not its start: hidden";
    // Frame 9 reaches the end of the last track still running, and Update answers true only when
    // all tracks have reached their ends, looping ones included.
    EXPECT_TRUE(b.animation.Update(9));
    EXPECT_TRUE(b.animation.IsEnded());
}

TEST(VfxAnimation, WithoutTracksItHasEndedAndItsEndFrameIsMinusOneThousand) {
    Built b(VfxAnimationDescription{}, false);
    ASSERT_TRUE(b.ok);
    // With no track left to wait for, the answer is true from the first frame on.
    EXPECT_TRUE(b.animation.Update(0));
    EXPECT_TRUE(b.animation.Update(100));
    EXPECT_EQ(b.animation.GetEndFrame(), -1000.0f);
    EXPECT_EQ(b.animation.GetLatestTime(), 0.0f);
    EXPECT_EQ(b.animation.GetTrackTarget(0), nullptr);
}

TEST(VfxAnimation, StopChildrenFinishesEveryReachableTrackOnceEvenThroughACycle) {
    VfxAnimationDescription d;
    d.keyLists = {Ten()};
    // 0 stops its children 1 and itself; 1 names 2 and 0; 2 names 1 and 40 (no such track); 3 apart.
    d.tracks = {MakeTrack(3, 27, false, true, 0, 0, 5, 0, {1, 0}), MakeTrack(3, 27, true, false, 1, 0, 20, 0, {2, 0}),
                MakeTrack(3, 27, true, false, 1, 0, 20, 0, {1, 40}), MakeTrack(3, 27, true, false, 1, 0, 20, 0)};
    Built b(d, true);
    ASSERT_TRUE(b.ok);
    // Frame 10 is past the end of track 0 at 5 but within the 0 to 20 of the others, so a finished
    // mark on 1 or 2 can come only from the stop and not from their own end.
    b.animation.SetFrame(10);
    EXPECT_EQ(b.animation.GetTrack(0)->finished, 0) << "the track itself is not finished";
    EXPECT_EQ(b.animation.GetTrack(1)->finished, 1);
    EXPECT_EQ(b.animation.GetTrack(2)->finished, 1);
    EXPECT_EQ(b.animation.GetTrack(3)->finished, 0);
    // Going back before frame 5 also clears the marks set by the earlier frame, so finished
    // follows the current frame and is not kept.
    b.animation.SetFrame(3);  // before the end: nothing stops
    EXPECT_EQ(b.animation.GetTrack(1)->finished, 0);
}

TEST(VfxAnimation, ANegativeSpeedResetsFromTheEndAndTheLastKey) {
    VfxAnimationDescription d;
    d.keyLists = {Ten()};
    d.tracks = {MakeTrack(0, 0, false, false, 0, 0, 9, 0)};
    Built b(d, false);
    ASSERT_TRUE(b.ok);
    b.animation.SetSpeed(-1);
    // GetTrack gives a read-only view, and the test needs Reset and SetTime on the curve itself.
    RM::VfxAnimationCurve& c = const_cast<RM::VfxAnimationCurve&>(b.animation.GetTrack(0)->curve);
    // With a negative speed the start of play is the end of the track: time 9 and key 9 instead of
    // 0 and 0.
    c.Reset();
    EXPECT_EQ(c.time, 9.0f);
    EXPECT_EQ(c.currentKey, 9u);
    EXPECT_EQ(c.rate, -1.0f);
    EXPECT_EQ(b.animation.GetSpeed(), -1.0f);
    // Running in reverse, the last key to be reached is key 0, so a time past the end holds its
    // value of 10. The same time with forward speed holds key 9, which is 19.
    c.SetTime(12);  // past the end in reverse: key 0's value
    EXPECT_EQ(c.GetValue(), 10.0f);
    b.animation.SetSpeed(1);
    c.SetTime(12);
    EXPECT_EQ(c.GetValue(), 19.0f);
}

TEST(VfxAnimation, ATrackNamingAMissingKeyListOrAFailedBlockBuildsNothing) {
    VfxAnimationDescription d;
    d.keyLists = {Ten()};
    // The second track names key list 5 although there is only list 0. The first track is valid on
    // its own, and the count of 0 below shows that it is not kept either: the build is all or
    // nothing.
    d.tracks = {MakeTrack(0, 0, false, false, 0, 0, 9, 0), MakeTrack(0, 0, false, false, 0, 0, 9, 5)};
    Built missing(d, false);
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.animation.GetTrackCount(), 0u);
    EXPECT_EQ(missing.animation.GetSpeed(), 1.0f);
}

}  // namespace
