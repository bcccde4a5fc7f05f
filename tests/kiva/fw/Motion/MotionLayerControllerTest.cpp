// The motion layer facade over real layers bound to fixture motions: the range rule through
// SetFrame, track indexes at the count, weight clamps, the header queries and FindCurve.
#include <gtest/gtest.h>

#include <Kiva/Engine/Fw/SceneObject/Controllers/MotionLayerController.h>
#include <Kiva/Engine/Memory/EngineLog.h>

#include <memory>
#include <string>
#include <vector>

#include "../../dw/Animation/AnimationTestSupport.h"

namespace {

using namespace animtest;
namespace SO = ::Varn::Kiva::Engine::Fw::SceneObject;

// Each test gets its facade from Facade(), which binds a fixture motion to a real layer and wraps
// that layer. The facade works on the layer through a pointer, so tests can also look at or change
// layer_ directly to check both sides.
class MotionLayerControllerTest : public AnimationRuntimeTest {
protected:
    // 30 frames; one track over j1 and j2, or one named track per joint record (four).
    SO::MotionLayerController& Facade(std::uint32_t flags = 0, bool perTrack = false) {
        Motion m = M({T("j1", 0x1, {Const(1)}), T("j2", 0x1, {Const(2)})}, 30.0f, flags);
        if (perTrack) {
            m.targets.clear();
            // Replaces the two default targets by four on j1, with constant values 0 to 3. Each
            // target carries the name of its own track in type, which gives the layer four tracks.
            for (int i = 0; i < 4; ++i) {
                m.tracks.push_back("T" + std::to_string(i));
                Target t = T("j1", 0x1, {Const(float(i))});
                t.type = m.tracks.back();
                m.targets.push_back(t);
            }
        }
        layer_ = Play(m);
        // A second call replaces the facade of the first, so a reference returned earlier must not
        // be used after it.
        facade_ = std::make_unique<SO::MotionLayerController>(layer_);
        return *facade_;
    }
    void TearDown() override {
        // The facade goes first, since it points at a layer that the base fixture set up.
        facade_.reset();
        AnimationRuntimeTest::TearDown();
    }
    A::MotionControlLayer* layer_ = nullptr;
    std::unique_ptr<SO::MotionLayerController> facade_;
};

TEST_F(MotionLayerControllerTest, SetFrameWrapsOrClamps) {
    struct Case {
        float frame;
        bool loop;
        float want;
        bool ended;
    };
    // The range is 0 to 30. With looping, 95 wraps to 95 - 3 * 30 = 5 and -5 to 25, and 30 itself
    // already counts as past the end and becomes 0. Without looping, 31 stops at 30 and -1 at 0.
    // Ended is reported for reaching or passing the upper end, not for going below the start.
    const Case cases[] = {{95, true, 5, true}, {-5, true, 25, false}, {31, false, 30, true},
                          {-1, false, 0, false}, {12, true, 12, false}, {30, true, 0, true}};
    SO::MotionLayerController& f = Facade();
    ASSERT_EQ(f.GetStartFrame(), 0.0f);
    ASSERT_EQ(f.GetEndFrame(), 30.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        // The loop setting has to be in place first, because SetFrame applies the range rule at
        // the moment it is called.
        f.SetLoop(c.loop);
        EXPECT_EQ(f.IsLoop(), c.loop);
        f.SetFrame(c.frame);
        EXPECT_FLOAT_EQ(f.GetFrame(), c.want);
        // Cases with and without ended alternate on one facade, so the flag has to be cleared as
        // well as set by each SetFrame.
        EXPECT_EQ(f.IsEnded(), c.ended);
    }
}

TEST_F(MotionLayerControllerTest, AdvanceStepsBySpeedAndSpeedsAgree) {
    SO::MotionLayerController& f = Facade();
    EXPECT_EQ(f.GetSpeed(), 1.0f);
    EXPECT_EQ(f.GetCurrentSpeed(), 1.0f);
    f.SetSpeed(2.5f);
    EXPECT_EQ(f.GetSpeed(), 2.5f);
    EXPECT_EQ(f.GetCurrentSpeed(), 2.5f);
    f.SetFrame(28);
    f.Advance();
    // 28 + 2.5 = 30.5, which wraps to 0.5 and raises ended. The next step goes to 3.0 without
    // crossing the end, so ended drops again after one step.
    EXPECT_FLOAT_EQ(f.GetFrame(), 0.5f);
    EXPECT_TRUE(f.IsEnded());
    f.Advance();
    EXPECT_FALSE(f.IsEnded());
}

TEST_F(MotionLayerControllerTest, SetEndedCountsOneLoop) {
    SO::MotionLayerController& f = Facade();
    EXPECT_EQ(f.SetEnded(), 1);
    EXPECT_TRUE(f.IsEnded());
    // Forcing the end is booked on the layer like a finished pass, so its loop counter goes up by
    // one.
    EXPECT_EQ(layer_->loopCount, 1u);
}

TEST_F(MotionLayerControllerTest, SetTimePlacesTheFrameAndRestartRaisesACountedFlag) {
    SO::MotionLayerController& f = Facade();
    f.SetTime(12.5f);
    EXPECT_FLOAT_EQ(f.GetFrame(), 12.5f);
    EXPECT_FALSE(f.IsRestartRaised());
    f.Restart();
    // Two requests raise the same flag but are counted separately. Clearing lowers the flag and
    // leaves the count at 2, so the count tells about restarts even after the flag was handled.
    f.Restart();
    EXPECT_TRUE(f.IsRestartRaised());
    EXPECT_EQ(f.GetRestartCount(), 2u);
    f.ClearRestart();
    EXPECT_FALSE(f.IsRestartRaised());
    EXPECT_EQ(f.GetRestartCount(), 2u);
    EXPECT_TRUE(f.IsEnabled());  // the flag word's other bits are untouched
}

// The callback is a free function without access to the test object, so it collects its lines in a
// static list.
static std::vector<std::string> gBlendLines;
static int BlendLine(const char* text, int) {
    gBlendLines.emplace_back(text);
    return 0;
}

// The layers have no blended play: a blend request is refused, leaves the track as it was and
// says so once for the program.
TEST_F(MotionLayerControllerTest, BlendRequestsAreRefusedWithOneLine) {
    SO::MotionLayerController& f = Facade();
    // A weight and a frame that differ from the defaults, so a refused blend that reset either of
    // them would be noticed.
    f.SetTrackWeight(0, 0.25f);
    f.SetTime(7.0f);
    // The callback is global. It is put back before the ASSERT below, since a failing ASSERT
    // leaves the test and would otherwise leave the collector installed.
    const auto saved = ::Varn::Kiva::Engine::engineLogCallback;
    ::Varn::Kiva::Engine::engineLogCallback = &BlendLine;
    EXPECT_FALSE(f.Blend(4, 0, 3, 15, 1));
    EXPECT_FALSE(f.Blend(4, 0, 3, 15, 1));
    ::Varn::Kiva::Engine::engineLogCallback = saved;
    // Two refusals, one line. The message appears once per process, so a Blend call made earlier
    // in the same run would use it up and leave this list empty.
    ASSERT_EQ(gBlendLines.size(), 1u);
    EXPECT_NE(gBlendLines[0].find("[MotionLayerController] Blend"), std::string::npos);
    EXPECT_FLOAT_EQ(f.GetTrackWeight(0), 0.25f);
    EXPECT_FLOAT_EQ(f.GetFrame(), 7.0f);
}

TEST_F(MotionLayerControllerTest, TracksAtTheCountAreIgnored) {
    SO::MotionLayerController& f = Facade(0, true);
    const std::uint32_t n = f.GetTrackCount();
    ASSERT_EQ(n, 4u);
    // Index 4 is one past the last track, 3. Reading there gives neutral answers, weight 1 and not
    // enabled, and the setters that follow must not change them.
    EXPECT_EQ(f.GetTrackWeight(n), 1.0f);
    EXPECT_FALSE(f.IsTrackEnabled(n));
    f.SetTrackEnabled(n, true);
    f.SetTrackWeight(n, 0.5f);
    f.SetTrackBlendWeight(n, 0.5f);
    EXPECT_FALSE(f.IsTrackEnabled(n));
    EXPECT_EQ(f.GetTrackWeight(n), 1.0f);
    EXPECT_FALSE(f.IsTrackBlending(n));

    // Weights are clamped to 0 through 1, so 1.5 is stored as 1 and -2 as 0.
    f.SetTrackWeight(0, 1.5f);
    EXPECT_EQ(f.GetTrackWeight(0), 1.0f);
    f.SetTrackWeight(0, -2.0f);
    EXPECT_EQ(f.GetTrackWeight(0), 0.0f);
    f.SetTrackWeight(1, 0.5f);
    // GetTrackWeight returns the product of the two weights. The blend weight is clamped as well,
    // so 2.0 counts as 1 and gives 0.5 * 1 = 0.5; with 0.5 the result is 0.5 * 0.5 = 0.25.
    f.SetTrackBlendWeight(1, 2.0f);
    EXPECT_FLOAT_EQ(f.GetTrackWeight(1), 0.5f);
    f.SetTrackBlendWeight(1, 0.5f);
    EXPECT_FLOAT_EQ(f.GetTrackWeight(1), 0.25f);

    f.SetTrackWeight(0, 0.9995f);
    // A weight very near 1 counts as full and not as blending. The limit lies between 0.998 and
    // 0.9995.
    EXPECT_FALSE(f.IsTrackBlending(0));
    f.SetTrackWeight(0, 0.998f);
    EXPECT_TRUE(f.IsTrackBlending(0));

    f.SetTrackEnabled(0, false);
    EXPECT_FALSE(f.IsTrackEnabled(0));
    f.ResetTrackEnabled();
    EXPECT_TRUE(f.IsTrackEnabled(0));
}

TEST_F(MotionLayerControllerTest, FlagsAndMotionQueries) {
    struct Case {
        std::uint32_t header;
        bool visible, any3, has2;
    };
    // Header bit 0x20 hides the model. HasMotionFlags30000 answers for either of the bits 0x10000
    // and 0x20000, HasMotionFlag20000 for the upper one alone.
    const Case cases[] = {{0, true, false, false},
                          {0x20, false, false, false},
                          {0x10000, true, true, false},
                          {0x20000, true, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        // Builds a new layer and facade for each header, which ends the life of the previous
        // facade. The reference after the loop is therefore taken afresh from facade_.
        SO::MotionLayerController& f = Facade(c.header);
        EXPECT_EQ(f.GetModelVisibility(), c.visible);
        EXPECT_EQ(f.HasMotionFlags30000(), c.any3);
        EXPECT_EQ(f.HasMotionFlag20000(), c.has2);
        EXPECT_EQ(f.GetMotionResource(), layer_->GetResource());
    }
    SO::MotionLayerController& f = *facade_;
    EXPECT_TRUE(f.IsEnabled());
    f.SetEnabled(false);
    EXPECT_FALSE(f.IsEnabled());
    f.SetEnabled(true);
    EXPECT_TRUE(f.IsEnabled());
    EXPECT_FALSE(f.GetUserFlag());
    f.SetUserFlag(true);
    EXPECT_TRUE(f.GetUserFlag());
    EXPECT_FALSE(f.IsPlaying());
    // Activity is set on the layer itself, and the facade reports it without having been told.
    layer_->SetActive(1);
    EXPECT_TRUE(f.IsPlaying());
    EXPECT_FALSE(f.IsPartial());
}

TEST_F(MotionLayerControllerTest, WithoutAMotion) {
    // Declared before the facade, so that it is destroyed after it.
    std::unique_ptr<A::MotionControlLayer> bare = MakeLayer();
    SO::MotionLayerController f(bare.get());
    // A layer without a motion has no header to ask. The model then counts as visible, the flag
    // queries answer false and the lookups return null or zero.
    EXPECT_TRUE(f.GetModelVisibility());
    EXPECT_FALSE(f.HasMotionFlags30000());
    EXPECT_FALSE(f.HasMotionFlag20000());
    EXPECT_EQ(f.GetMotionResource(), nullptr);
    EXPECT_EQ(f.GetTrackCount(), 0u);
    EXPECT_EQ(f.FindCurve("j1", "tx"), nullptr);
}

TEST_F(MotionLayerControllerTest, FindCurveByNodeThenCurveName) {
    SO::MotionLayerController& f = Facade();
    A::ICurve* curve = f.FindCurve("j2", "tx");
    ASSERT_NE(curve, nullptr);
    // The fixture gives j1 the constant 1 and j2 the constant 2, so a value of 2 proves that the
    // curve came from the right node.
    EXPECT_FLOAT_EQ(curve->Evaluate(0.0f), 2.0f);
    // A known node with a curve name it has no channel for gives null, the same answer as for an
    // unknown node or a null name.
    EXPECT_EQ(f.FindCurve("j2", "ty"), nullptr);
    EXPECT_EQ(f.FindCurve("nobody", "tx"), nullptr);
    EXPECT_EQ(f.FindCurve(nullptr, "tx"), nullptr);
}

}  // namespace
