/*
 * Drives a Kax context through its frame passes and checks which list each effect ends up in. New
 * playing effects wait in the exception list; the root pass starts the ready ones, steps them and
 * fills the calc and pre-draw lists, which the graph, calc, calc-after and draw-construct passes
 * work on before Settle clears out ended and released effects. Further tests cover list order, the
 * effect listing, control lookup by name and version, and the same passes shared by two effect
 * threads. The fixture's manager owns the context, and messages are checked through LogCapture's
 * shared line buffer.
 */
#include "LogCapture.h"
#include "TestEffects.h"

#include <Kiva/Engine/Vfx/Common/Thread/Thread.h>
#include <Kiva/Engine/Vfx/Kax/Context.h>
#include <Kiva/Engine/Vfx/Kax/Manager.h>

#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <vector>

namespace {

namespace Kax = Varn::Kiva::Engine::Vfx::Kax;
namespace Control = Varn::Kiva::Engine::Vfx::Kax::Control;
namespace CT = Varn::Kiva::Engine::Vfx::Common::Thread;
using vfxtest::LogCapture;
using vfxtest::TestEffect;

// A manager with its default context, made current.
class ContextTest : public ::testing::Test {
protected:
    // The threaded tests call this a second time after changing the settings, so it has to build
    // everything from the current members.
    void SetUp() override {
        manager = std::make_unique<Kax::Manager>(&settings);
        manager->CreateDefaultContext();
        context = manager->GetDefaultContext();
    }
    // The processor count override is global and would leak into the next test. It is cleared only
    // after the manager built under it is gone.
    void TearDown() override {
        manager.reset();
        CT::SetProcessorCountForTesting(0);
    }
    // Walks the list from its head and keeps the order, so comparing the result with a vector
    // checks position as well as membership.
    std::vector<Kax::BaseUpdatableEffect*> Listed(std::uint32_t list) const {
        std::vector<Kax::BaseUpdatableEffect*> effects;
        for (auto* node = context->GetList(list).Head(); node; node = node->next) effects.push_back(node->owner);
        return effects;
    }
    // Handed to the manager by address. Being declared first, it is also destroyed after the
    // manager.
    Kax::ManagerSettings settings;
    std::unique_ptr<Kax::Manager> manager;
    // Borrowed from the manager: it dangles once the manager is reset, until SetUp fetches it
    // again.
    Kax::Context* context = nullptr;
};

TEST_F(ContextTest, AStartDelayWaitsUntilItIsUsedUpAndSetsTheStartOffset) {
    TestEffect* effect = TestEffect::Playing(context);
    effect->startDelay = 7000;
    effect->state |= Kax::kStateWaitingFirstStart;
    // The first frame uses up 5000 of the 7000, so the effect keeps waiting with 2000 left.
    context->UpdateRoot(5000);
    EXPECT_EQ(Listed(Kax::kListException), std::vector<Kax::BaseUpdatableEffect*>{effect});
    EXPECT_EQ(effect->startDelay, 2000);
    EXPECT_EQ(effect->starts, 0);
    context->UpdateRoot(5000);
    EXPECT_EQ(Listed(Kax::kListRoot), std::vector<Kax::BaseUpdatableEffect*>{effect});
    EXPECT_EQ(effect->startDelay, 0);
    // The second frame is longer than the 2000 still to wait. The delay drops to 0 and the
    // remainder is kept negated as the start offset, while the step itself is still the full 5000.
    EXPECT_EQ(effect->startOffset, -2000);
    EXPECT_EQ(effect->starts, 1);
    EXPECT_TRUE(effect->Has(Kax::kStateStarted));
    EXPECT_TRUE(effect->Has(Kax::kStateRestarted));
    EXPECT_FALSE(effect->Has(Kax::kStateWaitingFirstStart));
    EXPECT_FALSE(effect->Has(Kax::kStateCullingRegistered)) << "no culling object to register";
    EXPECT_EQ(effect->timeSteps, std::vector<std::int32_t>{5000}) << "the root pass stepped it once";
    // The root pass also queues the effect for the later passes, so a start and its first calc
    // fall in the same frame.
    EXPECT_EQ(Listed(Kax::kListCalc), std::vector<Kax::BaseUpdatableEffect*>{effect});
    EXPECT_EQ(Listed(Kax::kListPreDraw), std::vector<Kax::BaseUpdatableEffect*>{effect});
}

TEST_F(ContextTest, WaitingEffectsThatAreNotReadyOnlyBeginTheirFrame) {
    // The first state lacks the playing bit; the others have it, but each with one further bit
    // that holds the effect back.
    const std::uint32_t held[] = {0, Kax::kStatePlaying | Kax::kStateSuspended,
                                  Kax::kStatePlaying | Kax::kStateQueuedForRemoval,
                                  Kax::kStatePlaying | Kax::kStateReleased};
    std::vector<TestEffect*> effects;
    for (std::uint32_t state : held) {
        TestEffect* effect = TestEffect::Playing(context);
        // Overwrites the whole state, so no bit set by Playing can influence the case.
        effect->state = state;
        effects.push_back(effect);
    }
    context->UpdateRoot(5000);
    EXPECT_EQ(Listed(Kax::kListException).size(), effects.size());
    for (TestEffect* effect : effects) {
        // A held effect still gets its begin-frame call in every root pass, so that call must not
        // rely on the effect having started.
        EXPECT_EQ(effect->beginFrames, 1);
        EXPECT_EQ(effect->starts, 0);
    }
}

TEST_F(ContextTest, RootTimeStepResultsRewindRemoveOrEmpty) {
    LogCapture capture;
    TestEffect* looping = TestEffect::Playing(context);
    TestEffect* over = TestEffect::Playing(context);
    TestEffect* drained = TestEffect::Playing(context);
    // The results are set only after this frame, so that all three effects already sit in the root
    // list when they return them.
    context->UpdateRoot(5000);  // all three start
    looping->timeResult = over->timeResult = Kax::kStepLifeOver;
    // This flag alone separates the two life-over cases: the looping effect is rewound and stays
    // in root, the other is queued for removal and goes back to the exception list.
    looping->looping = true;
    drained->timeResult = Kax::kStepMemoryDrain;
    context->UpdateRoot(5000);
    EXPECT_EQ(looping->rewinds, 1);
    EXPECT_EQ(Listed(Kax::kListRoot), std::vector<Kax::BaseUpdatableEffect*>{looping});
    EXPECT_TRUE(over->Has(Kax::kStateQueuedForRemoval));
    // The removal bit has to appear in both state words.
    EXPECT_NE(over->state2 & Kax::kStateQueuedForRemoval, 0u);
    EXPECT_TRUE(context->IsInList(Kax::kListException, over));
    EXPECT_EQ(drained->killReason, 2);
    EXPECT_EQ(drained->empties, 1);
    // A memory drain empties the effect but does not delete it, so the pointer stays valid and the
    // effect is listed under exception again.
    EXPECT_TRUE(context->IsInList(Kax::kListException, drained));
    EXPECT_TRUE(capture.Contains("memory drain error. clear IEffect contents"));
    EXPECT_FALSE(context->IsInList(Kax::kListCalc, drained));
}

TEST_F(ContextTest, ACalcResultOfThreeEmptiesTheEffectAndTheFrameGoesOn) {
    LogCapture capture;
    TestEffect* drained = TestEffect::Playing(context);
    TestEffect* fine = TestEffect::Playing(context);
    // The failure comes from the unit step here, not from the time step as in the root test.
    drained->unitResult = Kax::kStepMemoryDrain;
    context->UpdateRoot(5000);
    context->UpdateGraph(5000);
    context->UpdateCalc(5000);
    // The drained effect is reported from this pass, as the logged prefix shows, so the calc
    // passes before it run to their end for the other effects.
    context->UpdateCalcAfter();
    EXPECT_EQ(drained->empties, 1);
    // The counters are read with load() because effect threads may raise them in other tests.
    EXPECT_EQ(fine->units.load(), 1);
    EXPECT_EQ(fine->calcs.load(), 1) << "graph pass";
    EXPECT_EQ(fine->calcAfter.load(), 1);
    EXPECT_EQ(fine->calcAfterRoots, 1) << "mode byte 1";
    EXPECT_TRUE(capture.Contains("[vfx.w1] [Context::UpdateCalcAfter] effect(x"));
    EXPECT_TRUE(capture.Contains(") memory drain error. clear IEffect contents\n"));
}

TEST_F(ContextTest, CulledEffectsTakeBackTheirStepAndHoldTheirDrawables) {
    TestEffect* culled = TestEffect::Playing(context);
    culled->culling = true;
    // Being unseen has no effect in the first frame, because the culling object is registered only
    // at the start.
    culled->seen = false;
    TestEffect* idle = TestEffect::Playing(context);
    context->UpdateRoot(5000);  // both start; culled has its culling object registered now
    // Starting sets the restarted bit. It is cleared by hand so that the second frame treats both
    // effects as already running.
    idle->state &= ~Kax::kStateRestarted;
    culled->state &= ~Kax::kStateRestarted;
    idle->state &= ~Kax::kStatePlaying;  // stopped: no calc this frame
    context->UpdateRoot(5000);
    EXPECT_TRUE(culled->Has(Kax::kStateCulled));
    EXPECT_FALSE(context->IsInList(Kax::kListPreDraw, culled));
    EXPECT_FALSE(context->IsInList(Kax::kListCalc, culled));
    // The exact comparison also rules out a second detach or a stray attach.
    EXPECT_EQ(culled->attaches, std::vector<bool>{false}) << "detached once when the hold began";
    EXPECT_FALSE(context->IsInList(Kax::kListCalc, idle));
    // The two cases differ here: a stopped effect skips calc but is still drawn, while a culled
    // one leaves both lists.
    EXPECT_TRUE(context->IsInList(Kax::kListPreDraw, idle));
    // Both were stepped by the root pass but get no calc this frame, so the step has to be taken
    // back or their time would run ahead.
    EXPECT_GE(idle->undos, 1);
    EXPECT_GE(culled->undos, 1);
}

TEST_F(ContextTest, DrawConstructCatchesUpInStepsOfAtMost5000) {
    TestEffect* effect = TestEffect::Playing(context);
    context->UpdateRoot(5000);
    // Drops the 5000 recorded by the root pass, so only the catch-up steps remain.
    effect->timeSteps.clear();
    effect->lag = 12000;
    context->InsertIntoList(Kax::kListPreDrawRequest, effect);
    effect->preDrawResult = true;
    context->UpdateDrawConstruct();
    // The lag of 12000 is paid off as 5000, 5000 and the remaining 2000. The last step is cut to
    // what is left, so the lag ends at exactly 0.
    EXPECT_EQ(effect->timeSteps, (std::vector<std::int32_t>{5000, 5000, 2000}));
    EXPECT_EQ(effect->lag, 0);
    EXPECT_EQ(effect->preDraws, 1) << "the request ran once and was emptied";
    EXPECT_TRUE(context->GetList(Kax::kListPreDrawRequest).IsEmpty());
}

TEST_F(ContextTest, SettleEndsLifeEndedEffectsAndDestroysReleasedOnes) {
    int destroyed = 0;
    TestEffect* ending = TestEffect::Playing(context);
    TestEffect* next = TestEffect::Playing(context);
    TestEffect* released = TestEffect::Playing(context);
    // All three count into one integer, so the final 3 covers the deletions made by the callback
    // as well as the one made by Settle.
    ending->destroyed = next->destroyed = released->destroyed = &destroyed;
    ending->state |= Kax::kStateLifeEnded;
    // The end handling deletes this effect and the one after it.
    ending->onEnded = [next](TestEffect* self) {
        // This is the neighbour the walk would visit next. A walk that held a plain pointer to it
        // would read freed memory, so the walk has to notice effects leaving the list while it
        // runs.
        delete next;
        delete self;
    };
    released->state |= Kax::kStateReleased | Kax::kStateUnitEnded;
    context->Settle();
    EXPECT_EQ(destroyed, 3);
    EXPECT_TRUE(context->GetList(Kax::kListAll).IsEmpty());
    // The cursor has to be empty again after the walk, or a later deletion could act on a stale
    // position.
    EXPECT_EQ(manager->GetWalkCursor(), nullptr);
}

TEST_F(ContextTest, ChildrenGoRightAfterTheirNearestListedAncestor) {
    TestEffect* a = TestEffect::Playing(context);
    TestEffect* b = TestEffect::Playing(context);
    TestEffect* child = TestEffect::Playing(context, a);
    TestEffect* grandchild = TestEffect::Playing(context, child);
    // b was created before the children, yet they come ahead of it: an insert goes directly behind
    // the nearest listed ancestor and not to the tail.
    EXPECT_EQ(Listed(Kax::kListAll), (std::vector<Kax::BaseUpdatableEffect*>{a, child, grandchild, b}));
    // Membership is kept per list: a leaves the exception list but is still the parent of the
    // others.
    context->RemoveFromList(Kax::kListException, a);
    auto* orphan = new TestEffect(context);
    orphan->SetParent(a);
    context->InsertIntoList(Kax::kListException, orphan);  // a parent, but no listed ancestor
    // With a parent but no ancestor in this list, the effect goes to the head, ahead of child,
    // grandchild and b.
    EXPECT_EQ(Listed(Kax::kListException).front(), orphan);
    // Returns false because the effect is already in the exception list. The same call further
    // down returns true, as it then really moves the effect out of root.
    EXPECT_FALSE(context->MoveToException(orphan));
    context->MoveIntoRoot(orphan, 0x2, true);  // not every required bit: nothing
    EXPECT_TRUE(context->IsInList(Kax::kListException, orphan));
    context->MoveIntoRoot(orphan, 0xFFFFFFFF, true);
    EXPECT_TRUE(context->IsInList(Kax::kListRoot, orphan));
    EXPECT_TRUE(context->MoveToException(orphan));
    delete orphan;
}

TEST_F(ContextTest, ListingSkipsChildrenAndHiddenEffectsThenGivesTheGroups) {
    TestEffect* a = TestEffect::Playing(context);
    TestEffect::Playing(context, a);
    TestEffect* hidden = TestEffect::Playing(context);
    hidden->state |= Kax::kStateHidden;
    TestEffect* b = TestEffect::Playing(context);
    auto* group = new TestEffect(context);
    context->AddGroup(group);
    // Counts a, b and the group. The child and the hidden effect are left out, and GetEffects has
    // to apply the same filter for the two to agree.
    EXPECT_EQ(context->CountListedEffects(), 3);
    Kax::BaseUpdatableEffect* out[8] = {};
    EXPECT_EQ(context->GetEffects(out, 8, 0), 3);
    EXPECT_EQ(out[0], a);
    EXPECT_EQ(out[1], b);
    EXPECT_EQ(out[2], group);
    // The arguments are capacity and skip. Skipping a with room for one entry gives b alone, and
    // the group is not written.
    EXPECT_EQ(context->GetEffects(out, 1, 1), 1);
    EXPECT_EQ(out[0], b);
    // A skip equal to the length of the listing already yields nothing.
    EXPECT_EQ(context->GetEffects(out, 8, 3), 0);
    EXPECT_EQ(context->GetEffects(out, 8, 10), 0) << "skip past the listing";
    delete group;  // leaves the group list
    EXPECT_EQ(context->GetGroupCount(), 0);
}

// The limit is hit by the group that brings the count to kMaxGroups, so the loop needs no extra
// round. The effects are constructed in one raw block to avoid a separate allocation for each, and
// are never destroyed because the process ends inside the statement.
TEST(ContextDeathTest, TheMillionthGroupStops) {
    EXPECT_DEATH(
        {
            Kax::Manager manager(nullptr);
            manager.CreateDefaultContext();
            Kax::Context* context = manager.GetDefaultContext();
            constexpr int kGroups = Kax::Context::kMaxGroups;
            auto* storage = static_cast<TestEffect*>(::operator new(sizeof(TestEffect) * kGroups));
            for (int i = 0; i < kGroups; ++i) context->AddGroup(::new (&storage[i]) TestEffect(context));
        },
        "\\[vfx\\] group max over\\.");
}

// Even the same pointer may not be set twice: the second call stops the program whatever its
// argument.
TEST(ContextDeathTest, SecondWorldStops) {
    EXPECT_DEATH(
        {
            Kax::Manager manager(nullptr);
            manager.CreateDefaultContext();
            int world = 0;
            manager.GetDefaultContext()->SetWorld(&world);
            manager.GetDefaultContext()->SetWorld(&world);
        },
        "\\[Context\\] multiple initialization SetWorld\\(\\)");
}

// Builds a table entry that names its base only by string. The index and the base pointer are
// filled in when the table is given to the context.
Control::ControlModule Module(const char* name, std::uint16_t version, std::uint32_t end = 0,
                              const char* base = nullptr) {
    Control::ControlModule module;
    module.name = name;
    module.baseName = base;
    module.version.version = version;
    module.parameterTableOffset = end;
    return module;
}

TEST_F(ContextTest, ResolveControlMatchesNamesVersionsAndFormerNames) {
    Control::ControlModule modules[] = {Module("Varn/Kiva/Engine/Vfx/KaxControl/Controls/LeafLife", 1, 48),
                                        Module("vireo/effect/KaxControl/Controls/Glow", 2, 80,
                                               "Varn/Kiva/Engine/Vfx/KaxControl/Controls/LeafLife")};
    Control::FamilyControlInfo family[1];
    // Maps a former name to the module that replaced it; lookups for OldGlow end at Glow.
    family[0].formerName = "vireo/effect/KaxControl/Controls/OldGlow";
    family[0].moduleName = "vireo/effect/KaxControl/Controls/Glow";
    context->SetControlModuleTable({modules, 2, family, 1});
    EXPECT_EQ(context->GetControlModuleCount(), 2u);
    EXPECT_EQ(modules[1].index, 1);
    EXPECT_EQ(modules[1].base, &modules[0]);
    EXPECT_EQ(context->GetControlScratchSize(), 64u);
    ASSERT_NE(context->GetControlScratch(), nullptr);
    // Checks the last of the 64 bytes, so the scratch block has to be zeroed up to its end.
    EXPECT_EQ(static_cast<unsigned char*>(context->GetControlScratch())[63], 0);

    LogCapture capture;
    const struct {
        const char* name;
        std::uint16_t version;
        // Decides whether an index pointer is passed, which changes the rule for former names.
        // With a pointer, version 9 resolves to Glow although Glow has version 2, and a message is
        // logged; with null the version must match, so 9 fails and 2 passes silently.
        bool withIndex;
        bool result;
        // Compared only when withIndex is set. A version mismatch still reports the index that was
        // found, here 1, and an unknown name gives -1.
        std::int32_t index;
        const char* message;
    } cases[] = {
        {"vireo/effect/KaxControl/Controls/Glow", 2, true, true, 1, nullptr},
        {"vireo/effect/KaxControl/Controls/Glow", 3, true, false, 1, "[vfx.w1] [compliance] control version error !!! name(vireo/effect/KaxControl/Controls/Glow)"},
        {"vireo/effect/KaxControl/Controls/OldGlow", 9, true, true, 1, "[vfx.w3] resolve former family control(vireo/effect/KaxControl/Controls/OldGlow)"},
        {"vireo/effect/KaxControl/Controls/OldGlow", 9, false, false, 0, "[vfx.w1] [compliance family] control version error !!! name(vireo/effect/KaxControl/Controls/OldGlow)"},
        {"vireo/effect/KaxControl/Controls/OldGlow", 2, false, true, 0, nullptr},
        {"nobody", 1, true, false, -1, "[vfx.w1] unknown control. name(nobody)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The captured lines are shared, so they are emptied for each case; otherwise an earlier
        // message could satisfy or spoil a later check.
        LogCapture::Lines().clear();
        Control::ControlReference reference;
        reference.name = c.name;
        reference.version.version = c.version;
        // No case expects 77, so a lookup that forgets to write the index shows up, including on
        // the failing paths.
        std::int32_t index = 77;
        EXPECT_EQ(context->ResolveControl(reference, c.withIndex ? &index : nullptr), c.result);
        if (c.withIndex) {
            EXPECT_EQ(index, c.index);
        }
        if (c.message) {
            EXPECT_TRUE(capture.Contains(c.message));
        } else {
            EXPECT_TRUE(LogCapture::Lines().empty());
        }
    }
}

TEST_F(ContextTest, WithoutTheThreeRootControlsThereIsNoRootEffectAndNoMessage) {
    // Only two of the root control names are in the table. Both ways of creating the root effect
    // have to give up without logging an unknown control.
    Control::ControlModule modules[] = {Module(Kax::Context::kRootControlNames[0], 1),
                                        Module(Kax::Context::kRootControlNames[1], 1)};
    context->SetControlModuleTable({modules, 2, nullptr, 0});
    LogCapture capture;
    context->CreateRootEffect_();
    context->RecreateRootEffect();
    EXPECT_EQ(context->GetRootEffect(), nullptr);
    EXPECT_TRUE(LogCapture::Lines().empty());
}

TEST_F(ContextTest, EffectThreadsShareThePassesOfTheContext) {
    // The fixture has already built a manager without these settings. It goes first, then the
    // count and settings change, and SetUp builds a new one from them.
    manager.reset();
    // Fixes the processor count so that the number of threads does not depend on the machine
    // running the test.
    CT::SetProcessorCountForTesting(4);
    settings.mask = Kax::ManagerSettings::kThreadsGiven;
    // The mask has two bits set, which gives the two threads asserted below.
    settings.threads.mask = 3;
    SetUp();
    Kax::Thread::ThreadManager* threads = context->GetThreadManager();
    threads->SetThreadModeByIndex(1);
    ASSERT_EQ(threads->GetThreadCount(), 2u);
    std::vector<TestEffect*> effects;
    for (int i = 0; i < 1000; ++i) effects.push_back(TestEffect::Playing(context));
    for (int frame = 1; frame <= 50; ++frame) {
        // The phases run in frame order, since each one works on lists filled by those before it.
        // Calc-after is called on the context directly, between the manager's phases.
        manager->UpdateRootPhase(5000);
        manager->UpdateGraphLowPhase();
        manager->UpdateKaxLowPhase();
        context->UpdateCalcAfter();
        manager->UpdateDrawConstructPhase();
        manager->SettlePhase();
        std::int32_t sum = 0;
        // Each thread reports its own share of the calc pass. How the work is split is left open;
        // only the total has to be 1000.
        for (std::uint32_t i = 0; i < 2; ++i) sum += threads->GetThread(i)->GetResult(Kax::Thread::kPassCalc);
        ASSERT_EQ(sum, 1000) << "frame " << frame;
    }
    for (TestEffect* effect : effects) {
        // The totals alone could hide one effect skipped and another run twice, so each effect is
        // also checked for exactly one run per frame.
        EXPECT_EQ(effect->units.load(), 50);
        EXPECT_EQ(effect->calcs.load(), 50);
        EXPECT_EQ(effect->calcAfter.load(), 50);
        EXPECT_EQ(effect->timeSteps.size(), 50u);
    }
}

TEST_F(ContextTest, EffectThreadsEndingTheirLifeInTheRootWalkLeaveRootSafely) {
    manager.reset();
    CT::SetProcessorCountForTesting(4);
    settings.mask = Kax::ManagerSettings::kThreadsGiven;
    settings.threads.mask = 3;
    SetUp();
    context->GetThreadManager()->SetThreadModeByIndex(1);
    ASSERT_EQ(context->GetThreadManager()->GetThreadCount(), 2u);
    std::vector<TestEffect*> effects;
    for (int i = 0; i < 400; ++i) effects.push_back(TestEffect::Playing(context));
    manager->UpdateRootPhase(5000);  // all start
    // Even indices end their life and 1, 5, 9 and so on drain: 200 and 100 effects leave root
    // during the shared walk, and the 100 with i % 4 == 3 stay.
    for (int i = 0; i < 400; i += 2) effects[i]->timeResult = Kax::kStepLifeOver;
    for (int i = 1; i < 400; i += 4) effects[i]->timeResult = Kax::kStepMemoryDrain;
    manager->UpdateRootPhase(5000);
    for (int i = 0; i < 400; ++i) {
        // Mirrors the two loops above: 4 and 5 are removed, 7 stays.
        const bool removed = i % 2 == 0 || i % 4 == 1;
        EXPECT_EQ(context->IsInList(Kax::kListRoot, effects[i]), !removed) << i;
        EXPECT_EQ(context->IsInList(Kax::kListException, effects[i]), removed) << i;
        EXPECT_EQ(context->IsInList(Kax::kListCalc, effects[i]), !removed) << i;
        EXPECT_EQ(effects[i]->Has(Kax::kStateQueuedForRemoval), removed) << i;
        // No removal may still be marked as pending once the phase has returned.
        EXPECT_FALSE(effects[i]->removalPending);
    }
}

}  // namespace
