/*
 * Calls the post-effect listener directly and checks what its fade and cross-fade methods write
 * into two shared blocks. The listener gets no block as an argument but reaches them through a
 * global registration. The fixture registers its own blocks before a test and clears the
 * registration afterwards, so no pointer to a destroyed fixture stays behind.
 */
#include <Kiva/Engine/Cut/Listeners/CutPostEffectListener.h>
#include <gtest/gtest.h>

namespace {

namespace L = ::Varn::Kiva::Engine::Cut::Listeners;

class PostEffectListenerTest : public ::testing::Test {
protected:
    void SetUp() override { L::SetPostEffectBlocks(&fade_, &transition_); }
    void TearDown() override { L::SetPostEffectBlocks(nullptr, nullptr); }
    L::FadeColorBlock fade_;
    L::TimedTransitionBlock transition_;
    L::CutPostEffectListener listener_;
};

TEST_F(PostEffectListenerTest, CrossFadesStartATimedTransitionOrApplyAtOnce) {
    enum Kind { kToName, kToObject, kPlain };
    struct Case {
        Kind kind;
        // Ticks run at 300000 to the second, so 150000 gives 0.5; zero or negative ticks such as
        // -5 give duration 0 and no running transition.
        std::int32_t ticks;
        float duration;
        bool running;
    };
    const Case cases[] = {
        {kPlain, 150000, 0.5f, true}, {kToName, 300000, 1.0f, true}, {kToObject, 30000, 0.1f, true},
        {kPlain, 0, 0.0f, false},     {kToName, -5, 0.0f, false},    {kToObject, 0, 0.0f, false},
    };
    for (const Case& c : cases) {
        // Start from values the call has to change, so a field it failed to write can't pass.
        transition_ = L::TimedTransitionBlock{9.0f, 3.0f, !c.running, false};
        switch (c.kind) {
            case kToName:
                listener_.CrossFadeToCamera(nullptr, nullptr, 0, "cam", c.ticks);
                break;
            case kToObject:
                listener_.CrossFadeToCameraObject(nullptr, nullptr, nullptr, 0, c.ticks);
                break;
            case kPlain:
                listener_.CrossFade(nullptr, nullptr, 0, c.ticks);
                break;
        }
        EXPECT_FLOAT_EQ(transition_.duration, c.duration) << c.ticks;
        EXPECT_EQ(transition_.elapsed, 0.0f);
        EXPECT_EQ(transition_.running, c.running) << c.ticks;
        EXPECT_TRUE(transition_.changed);
    }
}

TEST_F(PostEffectListenerTest, FadeColourIsCopiedAndNothingIsWrittenWithoutBlocks) {
    const float colour[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    listener_.SetFadeColor(nullptr, nullptr, colour);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(fade_.colour[i], colour[i]);

    // The fixture's blocks still exist after this, so a stray write would show in them.
    L::SetPostEffectBlocks(nullptr, nullptr);
    const float other[4] = {1, 1, 1, 1};
    listener_.SetFadeColor(nullptr, nullptr, other);
    listener_.CrossFade(nullptr, nullptr, 0, 300000);
    EXPECT_EQ(fade_.colour[0], 0.25f);
    EXPECT_FALSE(transition_.changed);
}

}  // namespace
