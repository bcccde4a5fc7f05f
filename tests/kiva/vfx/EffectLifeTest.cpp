// The life of an effect through the context's passes: start delays, play, suspend, loop,
// restart, release, and what its listeners hear.
#include <Kiva/Engine/Vfx/Kax/Context.h>
#include <Kiva/Engine/Vfx/Kax/Effect/BaseUpdatableEffect.h>
#include <Kiva/Engine/Vfx/Kax/Manager.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace Kax = Varn::Kiva::Engine::Vfx::Kax;
namespace IVfx = Varn::Kiva::Engine::Vfx::IVfxObject;

// The base effect with a life of lifeLength ticks, ended as the effect instance ends it; time
// advances by the step.
class LifeEffect : public Kax::BaseUpdatableEffect {
public:
    // The effect puts itself into both lists. Alive() finds it through kListAll, and
    // kListException is where it waits until a frame moves it to the root list.
    explicit LifeEffect(Kax::Context* context) : BaseUpdatableEffect(context) {
        context->InsertIntoList(Kax::kListAll, this);
        context->InsertIntoList(Kax::kListException, this);
    }
    // The life ends when the elapsed time reaches lifeLength, not when it passes it: with
    // lifeLength 5000, a sum of 5000 already fails the comparison. Stop() and the life-ended bit
    // come before the return, so both are in place when the caller receives kStepLifeOver.
    std::int32_t UpdateTime_(std::int32_t step) override {
        elapsedTime += step;
        ++updates;
        if (elapsedTime < lifeLength) return Kax::kStepFine;
        Stop();
        SetBoth(Kax::kStateLifeEnded);
        return Kax::kStepLifeOver;
    }
    // The largest 32-bit value, so a test that leaves it alone can run its few frames of 5000
    // without reaching the end of life.
    std::int32_t lifeLength = 0x7FFFFFFF;
    int updates = 0;
};

// Records what it hears; can act on the effect while told it ended.
struct CountingListener : IVfx::IEffectListener {
    void OnEffectReleased(Kax::BaseUpdatableEffect*, std::uint32_t c) override { ++released, code = c; }
    void OnEffectStarted(Kax::BaseUpdatableEffect*) override { ++started; }
    // Counts before calling onEnded, so the call is recorded even when the callback releases the
    // effect or changes its listener list.
    void OnEffectEnded(Kax::BaseUpdatableEffect* effect) override {
        ++ended;
        if (onEnded) onEnded(effect);
    }
    int released = 0, started = 0, ended = 0;
    // Starts as neither of the codes the release test expects (0 and 0x10002), so a reported 0 can
    // be told from no report.
    std::uint32_t code = 0xFFFFFFFF;
    std::function<void(Kax::BaseUpdatableEffect*)> onEnded;
};

class EffectLifeTest : public ::testing::Test {
protected:
    // Each step needs the one before it: the manager makes the context, and the effect registers
    // with that context when it is built. The effect is a raw pointer because either TearDown or
    // the context's Settle pass may be the one to delete it.
    void SetUp() override {
        manager = std::make_unique<Kax::Manager>(&settings);
        manager->CreateDefaultContext();
        context = manager->GetDefaultContext();
        effect = new LifeEffect(context);
        effect->AddListener(&listener);
    }
    void TearDown() override {
        // After a Release and a Settle the pointer dangles. Alive() is then false and a second
        // delete is avoided. An effect that is still listed must go before the manager whose
        // context lists it.
        if (Alive()) delete effect;
        manager.reset();
    }
    // By address only: the effect may be gone already.
    bool Alive() const {
        for (auto* node = context->GetList(Kax::kListAll).Head(); node; node = node->next)
            if (node->owner == effect) return true;
        return false;
    }
    // One frame of the passes that move effects between lists.
    void Frame(std::int32_t step = 5000) {
        // UpdateRoot starts and steps effects, and Settle deletes the released ones. After a
        // Release, a test must not touch the effect once this returns, except through Alive().
        context->UpdateRoot(step);
        context->Settle();
    }
    bool InRoot() const { return context->IsInList(Kax::kListRoot, effect); }
    bool InException() const { return context->IsInList(Kax::kListException, effect); }

    Kax::ManagerSettings settings;
    std::unique_ptr<Kax::Manager> manager;
    Kax::Context* context = nullptr;
    LifeEffect* effect = nullptr;
    CountingListener listener;
};

// Without Play, three frames leave the effect in the exception list: it gets no start, no call to
// UpdateTime_ and no change to the root list.
TEST_F(EffectLifeTest, ANewEffectHasTheStartingStateAndNeverStartsWithoutPlay) {
    EXPECT_EQ(effect->state, 0x1020201u);
    EXPECT_EQ(effect->state2, 0x1020201u);
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_TRUE(InException());
    EXPECT_FALSE(InRoot());
    EXPECT_EQ(listener.started, 0);
    EXPECT_EQ(effect->updates, 0);
    EXPECT_FALSE(effect->IsPlaying());
}

TEST_F(EffectLifeTest, PlayStartsOnTheNextFrameOnceAndShowsTheEffect) {
    effect->Play();
    EXPECT_TRUE(effect->IsPlaying());
    // Play only marks the effect as waiting. It stays hidden until the next root pass starts it
    // and clears the word.
    EXPECT_EQ(effect->invisibility[0], Kax::kInvisibleWaiting);
    Frame();
    EXPECT_TRUE(InRoot());
    EXPECT_EQ(listener.started, 1);
    EXPECT_EQ(effect->invisibility[0], 0);
    // The start sets the time to -5000 and the same frame adds 5000, so the first frame shows time
    // 0 and the second 5000.
    EXPECT_EQ(effect->elapsedTime, 0) << "-step at the start, then the frame's step";
    EXPECT_TRUE(effect->IsPlayingNow());
    Frame();
    EXPECT_EQ(listener.started, 1);
    EXPECT_EQ(effect->elapsedTime, 5000);
}

TEST_F(EffectLifeTest, AStartDelayStartsInTheFrameItIsSpent) {
    effect->AddStartDelay(7000);
    EXPECT_TRUE(effect->HasStartDelay());
    effect->Play();
    Frame();
    EXPECT_TRUE(InException());
    // The first frame takes 5000 off the delay of 7000. The 2000 left is less than the next step,
    // so the effect starts within that second frame at -2000 and is stepped to 3000.
    EXPECT_EQ(effect->startDelay, 2000);
    Frame();
    EXPECT_TRUE(InRoot());
    EXPECT_FALSE(effect->HasStartDelay());
    EXPECT_EQ(effect->elapsedTime, 3000) << "-2,000 at the start, then 5,000";
}

TEST_F(EffectLifeTest, AStartDelayOnARunningEffectHidesItUntilSpent) {
    effect->Play();
    Frame();
    ASSERT_TRUE(InRoot());
    // The negative amount is kept in the sum although it hides nothing: -100 and the later 6100
    // make 6000, which is why 1000 remains after one frame of 5000.
    effect->AddStartDelay(-100);
    EXPECT_TRUE(InRoot()) << "a sum of zero or less leaves it running";
    effect->AddStartDelay(6100);
    // The move to the exception list happens inside AddStartDelay, without waiting for a frame.
    EXPECT_TRUE(InException());
    EXPECT_EQ(effect->invisibility[1] & Kax::kInvisibleWaiting, Kax::kInvisibleWaiting);
    Frame();
    EXPECT_TRUE(InException());
    EXPECT_EQ(effect->startDelay, 1000);
    Frame();
    EXPECT_TRUE(InRoot());
    EXPECT_EQ(effect->elapsedTime, -1000 + 5000);
    EXPECT_EQ(listener.started, 1) << "started once only";
    // One more frame runs before the visibility check, since the test looks for the cleared word
    // only in the frame after the return to the root list.
    Frame();
    EXPECT_EQ(effect->invisibility[0], 0) << "shown again once the delay is spent";
}

// Suspend takes the effect out of the root list at once, while Resume shows its result after the
// next frame. The saved update count proves that the two frames between them did not step the
// effect.
TEST_F(EffectLifeTest, SuspendHoldsARunningEffectUntilResumed) {
    effect->Play();
    Frame();
    effect->Suspend();
    EXPECT_TRUE(InException());
    const int updates = effect->updates;
    Frame();
    Frame();
    EXPECT_EQ(effect->updates, updates);
    effect->Resume();
    Frame();
    EXPECT_TRUE(InRoot());
    EXPECT_GT(effect->updates, updates);
}

TEST_F(EffectLifeTest, ARefusedSuspendChangesNothing) {
    effect->Play();
    Frame();
    // The bit is written straight into state2, so the test depends on no setter for it.
    effect->state2 |= Kax::kStateSuspendRefused;
    effect->Suspend();
    EXPECT_TRUE(InRoot());
    EXPECT_FALSE(effect->HasState(Kax::kStateSuspended));
}

// The effect is stopped between Play and the frame that would have started it, so the start pass
// must leave it where it is and the listener hears nothing.
TEST_F(EffectLifeTest, StopHoldsAWaitingEffect) {
    effect->Play();
    effect->Stop();
    Frame();
    EXPECT_TRUE(InException());
    EXPECT_EQ(listener.started, 0);
}

TEST_F(EffectLifeTest, TheEndOfLifeEndsTheEffectAndTellsTheListenersOnce) {
    effect->Play();
    Frame();
    // The first frame left the time at 0, so the next one brings it to exactly 5000 and
    // UpdateTime_ reports the end. The third frame checks that the end is not announced again.
    effect->lifeLength = 5000;
    Frame();
    EXPECT_TRUE(effect->IsEnded());
    EXPECT_TRUE(InException());
    EXPECT_EQ(listener.ended, 1);
    Frame();
    EXPECT_EQ(listener.ended, 1);
    EXPECT_TRUE(Alive()) << "an ended effect waits for its owner's Release";
}

TEST_F(EffectLifeTest, ALoopingEffectRewindsInsteadOfEnding) {
    effect->Play();
    // The loop bit turns the same end of life into a rewind: the listener hears a second start in
    // place of an end, and the effect does not leave the root list.
    effect->state2 |= Kax::kStateLoop;
    Frame();
    effect->lifeLength = 5000;
    Frame();
    EXPECT_TRUE(InRoot());
    EXPECT_FALSE(effect->IsEnded());
    EXPECT_EQ(listener.ended, 0);
    EXPECT_EQ(listener.started, 2) << "a loop starts the effect again at once";
    EXPECT_TRUE(effect->IsPlaying());
}

TEST_F(EffectLifeTest, PlayOnAnEndedEffectDoesNothingWhileRestartPlaysItAgain) {
    effect->Play();
    Frame();
    effect->lifeLength = 5000;
    Frame();
    ASSERT_TRUE(effect->IsEnded());
    // The playing bit is cleared by hand so that a Play which took effect on the ended effect
    // would show in the check after it.
    effect->ClearBoth(Kax::kStatePlaying);
    effect->Play();
    EXPECT_FALSE(effect->IsPlaying());
    effect->Restart();
    EXPECT_TRUE(effect->IsPlaying());
    EXPECT_EQ(effect->elapsedTime, 0);
    // Restart goes through the normal start again, so this frame ends at time 0, below the
    // lifeLength of 5000. The following frame reaches 5000 and gives the second end.
    Frame();
    EXPECT_TRUE(InRoot());
    EXPECT_FALSE(effect->IsEnded());
    EXPECT_EQ(listener.started, 2);
    Frame();
    EXPECT_EQ(listener.ended, 2);
}

// The first pass uses the effect from SetUp and the second a new one, as Settle has deleted the
// first by then. A kill reason of 0 reaches the listener as code 0, and a reason of 2 as 0x10002.
TEST_F(EffectLifeTest, ReleaseQueuesTheEffectAndTheSettlePassDeletesIt) {
    for (std::uint8_t reason : {0, 2}) {
        if (reason) {
            effect = new LifeEffect(context);
            effect->AddListener(&listener);
        }
        effect->Play();
        Frame();
        effect->killReason = reason;
        effect->Release(false);
        // Release does not delete: the effect moves to the exception list and can still be read
        // until Settle runs.
        EXPECT_FALSE(effect->IsAlive());
        EXPECT_TRUE(InException());
        effect->Release(false);  // a second release changes nothing
        effect->Play();
        EXPECT_FALSE(effect->HasState(Kax::kStatePlaying) && !effect->HasState(Kax::kStateReleased));
        context->Settle();
        EXPECT_EQ(context->GetList(Kax::kListAll).Head(), nullptr);
        EXPECT_EQ(listener.code, reason ? 0x10002u : 0u);
    }
    // One report for each effect, though Release was called twice on both.
    EXPECT_EQ(listener.released, 2);
}

TEST_F(EffectLifeTest, AllListenersUpTo255AreToldTheEnd) {
    std::vector<CountingListener> many(254);
    for (CountingListener& l : many) effect->AddListener(&l);
    effect->AddListener(&listener);  // already there: not added twice
    EXPECT_EQ(effect->GetListenerCount(), 255u);
    // Called directly, so the round of listeners is tested without running the effect to its end
    // of life.
    effect->OnEnded_();
    for (const CountingListener& l : many) EXPECT_EQ(l.ended, 1);
    EXPECT_EQ(listener.ended, 1);
    // The vector goes when the test body ends, before TearDown deletes the effect, so its
    // listeners must be taken off here.
    for (CountingListener& l : many) effect->RemoveListener(&l);
}

// The fixture's listener was added first and is told first. Its Release stops the round before
// second is reached. No Settle runs here, so the effect still exists for RemoveListener and for
// TearDown.
TEST_F(EffectLifeTest, AListenerThatReleasesTheEffectEndsTheRound) {
    CountingListener second;
    listener.onEnded = [](Kax::BaseUpdatableEffect* e) { e->Release(false); };
    effect->AddListener(&second);
    effect->OnEnded_();
    EXPECT_EQ(listener.ended, 1);
    EXPECT_EQ(second.ended, 0);
    effect->RemoveListener(&second);
}

// A removal during the round affects the listeners not yet told: second is passed over, but third
// after it is still reached. The second round shows that the fixture's listener can be removed as
// well, with its count staying at 1 while third goes to 2.
TEST_F(EffectLifeTest, AListenerRemovedByAnEarlierOneIsSkipped) {
    CountingListener second, third;
    effect->AddListener(&second);
    effect->AddListener(&third);
    listener.onEnded = [&](Kax::BaseUpdatableEffect* e) { e->RemoveListener(&second); };
    effect->OnEnded_();
    EXPECT_EQ(second.ended, 0);
    EXPECT_EQ(third.ended, 1);
    effect->RemoveListener(&listener);
    effect->OnEnded_();
    EXPECT_EQ(listener.ended, 1);
    EXPECT_EQ(third.ended, 2);
    effect->RemoveListener(&third);
    effect->AddListener(&listener);
}

// Adding 256 listeners is accepted; it is the round in OnEnded_ that stops the program, one past
// the 255 of the test above. The statement runs in a child process, so nothing it leaves behind
// reaches the other tests. The brackets and dots are escaped because the message is matched as a
// regular expression.
TEST(EffectLifeDeathTest, The256thListenerStopsTheEndRound) {
    EXPECT_DEATH(
        {
            Kax::Manager manager(nullptr);
            manager.CreateDefaultContext();
            auto* effect = new LifeEffect(manager.GetDefaultContext());
            std::vector<CountingListener> many(256);
            for (CountingListener& l : many) effect->AddListener(&l);
            effect->OnEnded_();
        },
        "\\[BaseUpdatableEffect::OnEnded_\\] tmp buffer over\\.");
}

// An actor that counts its listeners and answers capabilities 0 and 2.
struct TestActor : IVfx::IActor {
    bool AddListener(IVfx::IActorListener*) override { return ++listeners, true; }
    bool RemoveListener(IVfx::IActorListener*) override { return --listeners, true; }
    // Kinds 0, 1 and 2 answer true, false and true, which gives the 0b101 expected for an actor in
    // slot 0.
    bool QueryFlag(std::uint32_t kind, void*) override { return kind != 1; }
    int listeners = 0;
};

// Each case gets a new effect, so no setting carries over to the next. The act function changes
// the effect, the check function reads it back, and the name shows in the trace of a failure.
TEST_F(EffectLifeTest, Settings) {
    struct Case {
        const char* name;
        std::function<void(LifeEffect*)> act;
        std::function<void(LifeEffect*)> check;
    };
    // Static, so the lambdas can use the actors without capturing them. Their counts would survive
    // a repeated run in the same process, hence the reset below.
    static TestActor a, b, gone;
    a.listeners = b.listeners = gone.listeners = 0;
    const std::vector<Case> cases = {
        {"speed 1.0 clears bit 11", [](LifeEffect* e) { e->SetSpeedScale(0.5f), e->SetSpeedScale(1.0f); },
         [](LifeEffect* e) { EXPECT_FALSE(e->HasState(Kax::kStateSpeedScaled)); }},
        {"speed 0.5 sets bit 11", [](LifeEffect* e) { e->SetSpeedScale(0.5f); },
         [](LifeEffect* e) {
             EXPECT_TRUE(e->HasState(Kax::kStateSpeedScaled));
             EXPECT_EQ(e->GetSpeedScale(), 0.5f);
         }},
        {"culling 3 then 8 removes it", [](LifeEffect* e) { e->SetCullingMode(3), e->SetCullingMode(8); },
         [](LifeEffect* e) { EXPECT_EQ(e->GetCullingMode(), 0); }},
        {"actor 5 grows a table of 2 to 6",
         [](LifeEffect* e) { e->SetActorByIndex(1, &b), e->SetActorByIndex(5, &a); },
         [](LifeEffect* e) {
             EXPECT_EQ(e->GetActorCount(), 6u);
             EXPECT_EQ(e->GetActor(1), &b);
             // Empty slots answer the manager's default actor.
             for (std::uint32_t i : {0u, 2u, 3u, 4u}) EXPECT_EQ(e->GetActor(i), Kax::Manager::GetInstance()->GetDefaultActor());
             EXPECT_EQ(e->GetActor(5), &a);
         }},
        {"actor 255 is refused", [](LifeEffect* e) { EXPECT_FALSE(e->SetActorByIndex(255, &a)); },
         [](LifeEffect* e) { EXPECT_EQ(e->GetActorCount(), 0u); }},
        {"actor 254 is the last", [](LifeEffect* e) { EXPECT_TRUE(e->SetActorByIndex(254, &a)); },
         [](LifeEffect* e) {
             // Index 254 gives a table of 255 entries, the largest accepted; the case before shows
             // that index 255 leaves the table empty.
             EXPECT_EQ(e->GetActorCount(), 255u);
             EXPECT_EQ(e->GetActor(254), &a);
         }},
        {"actor 0 gives the capability bits", [](LifeEffect* e) { e->SetActorByIndex(0, &a); },
         [](LifeEffect* e) { EXPECT_EQ(e->GetActorCapabilities(), 0b101); }},
        {"a released actor leaves the table",
         [](LifeEffect* e) {
             // The same actor sits in two slots, so a release that cleared only the first match
             // would fail the check.
             e->SetActorByIndex(2, &gone), e->SetActorByIndex(0, &gone), e->OnActorReleased(&gone);
         },
         [](LifeEffect* e) {
             IVfx::IActor* fallback = Kax::Manager::GetInstance()->GetDefaultActor();
             ASSERT_NE(fallback, nullptr);
             EXPECT_EQ(e->GetActor(0), fallback);
             EXPECT_EQ(e->GetActor(2), fallback);
             EXPECT_EQ(e->GetActor(200), fallback) << "past the table";
         }},
        {"finish request restarts the elapsed time",
         [](LifeEffect* e) { e->elapsedTime = 9000, e->AddUpdateFlags(1); },
         [](LifeEffect* e) {
             EXPECT_EQ(e->elapsedTime, 0);
             EXPECT_TRUE(e->HasState(Kax::kStateFinishing));
             EXPECT_TRUE(e->TestUpdateFlags(1));
         }},
        {"time control from now sets no update flag",
         [](LifeEffect* e) { e->elapsedTime = 9000, e->SetTimeControlFromNow(100); },
         [](LifeEffect* e) {
             EXPECT_EQ(e->elapsedTime, 0);
             EXPECT_TRUE(e->HasState(Kax::kStateFinishing));
             // This is the difference from the case before: the time restarts and the finishing
             // bit is set in both, but the update flag only there.
             EXPECT_FALSE(e->TestUpdateFlags(1));
         }},
        {"hidden at the next frame start", [](LifeEffect* e) { e->SetVisible(false), e->BeginFrame_(); },
         [](LifeEffect* e) {
             EXPECT_FALSE(e->IsVisible());
             EXPECT_EQ(e->invisibility[0] & Kax::kInvisibleHidden, Kax::kInvisibleHidden);
         }},
        {"released: setters do nothing",
         [](LifeEffect* e) { e->Release(false), e->SetSpeedScale(2), e->AddFrameTime(5), e->SetVisible(false); },
         [](LifeEffect* e) {
             // The values are still the defaults, since Release came before the setters. The
             // refused actor also leaves the listener count of a at 0 for the check after the
             // loop.
             EXPECT_EQ(e->GetSpeedScale(), 1.0f);
             EXPECT_EQ(e->frameTimeOffset, 0);
             EXPECT_TRUE(e->IsVisible());
             EXPECT_FALSE(e->SetActorByIndex(0, &a));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* e = new LifeEffect(context);
        c.act(e);
        c.check(e);
        // Deleting the effect undoes its actor bindings, which the counts below rely on. No Settle
        // runs in this loop, so the released effect is still there to delete.
        delete e;
    }
    EXPECT_EQ(a.listeners, 0) << "every binding was undone";
    EXPECT_EQ(b.listeners, 0);
}

TEST_F(EffectLifeTest, TheFrameStartKeepsTheInterfaceStateUnderTheMask) {
    effect->state2 = 0xFFFFFFFFu;
    effect->BeginFrame_();
    // All bits of state2 are set, so what arrives in state shows the mask itself: bits 16, 21, 22,
    // 28 and 29 are clear and the others pass. In state2 only the restarted bit is lost.
    EXPECT_EQ(effect->state, 0xCF9EFFFFu);
    EXPECT_EQ(effect->state2, 0xFFFFFFFFu & ~Kax::kStateRestarted);
    // Puts the starting bits back so that TearDown does not delete an effect with every state bit
    // set.
    effect->state2 = Kax::kStateInitial;
}

// Mode 4 is binary 100 and has bit 2 set. Modes 3 (0011) and 8 (1000), used in the settings test,
// have it clear and are accepted.
TEST(EffectLifeDeathTest, CullingModesWithBit2Stop) {
    EXPECT_DEATH(
        {
            Kax::Manager manager(nullptr);
            manager.CreateDefaultContext();
            (new LifeEffect(manager.GetDefaultContext()))->SetCullingMode(4);
        },
        "unknow type\\.");
}

}  // namespace
