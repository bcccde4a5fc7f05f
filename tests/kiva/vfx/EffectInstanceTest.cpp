// Effects made from the leaf of a writer-built "veff" block: the unit tree they start, the
// life their life control decides, the finish kill rule, speed, and failed constructions.
#include "EffectScope.h"
#include "LogCapture.h"
#include "ScreenLayers.h"

#include <Kiva/Engine/Vfx/Common/Memory.h>
#include <Kiva/Engine/Vfx/Common/Memory/Handle.h>
#include <Kiva/Engine/Vfx/Kax/Context.h>
#include <Kiva/Engine/Vfx/Kax/Data/Effect.h>
#include <Kiva/Engine/Vfx/Kax/Data/Leaf.h>
#include <Kiva/Engine/Vfx/Kax/Data/UnitData.h>
#include <Kiva/Engine/Vfx/Kax/Draw/DrawControllerItem.h>
#include <Kiva/Engine/Vfx/Kax/Effect/Effect.h>
#include <Kiva/Engine/Vfx/Kax/Effect/UnconformableEffect.h>
#include <Kiva/Engine/Vfx/Kax/EffectFactory.h>
#include <Kiva/Engine/Vfx/Kax/ExResource/ExEffectResource.h>
#include <Kiva/Engine/Vfx/Kax/ExResource/ExResourceManager.h>
#include <Kiva/Engine/Vfx/Kax/Manager.h>
#include <Kiva/Engine/Vfx/Kax/Unit/UnitDrawDestructor.h>
#include <Kiva/Engine/Vfx/Kax/Unit/UnitBounds.h>
#include <Kiva/Engine/Vfx/Kax/Unit/UnitNode.h>
#include <Kiva/Engine/Vfx/VfxResourceModel/Material/DataTableMap.h>

#include <Kiva/Engine/Vfx/Common/Thread/Thread.h>
#include <Kiva/Engine/Vfx/Kax/Thread/ThreadManager.h>

#include <writers/VeffWriter.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace {

namespace Kax = Varn::Kiva::Engine::Vfx::Kax;
namespace Control = Varn::Kiva::Engine::Vfx::Kax::Control;
namespace Material = Varn::Kiva::Engine::Vfx::VfxResourceModel::Material;
namespace X = Varn::Kiva::Engine::Vfx::Kax::ExResource;
namespace D = Varn::Kiva::Engine::Vfx::Kax::Data;
namespace M = Varn::Kiva::Engine::Vfx::Common::Memory;
using fixtures::VeffDescription;
using fixtures::VeffWriter;

using namespace vfxtest::scope;

// Gives each test its own scope and one plain block loaded into that scope's context. `leaf` is
// borrowed from the loaded resource, so it is valid only while `loaded` lives.
class EffectInstanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        scope = std::make_unique<Scope>();
        loaded = std::make_unique<Loaded>(VeffWriter(Plain()).Build(1), scope->context);
        leaf = loaded->resource->GetLeaf();
        ASSERT_NE(leaf, nullptr);
    }
    // The order matters. Living effects hold a use of the leaf's data, and the resource was loaded
    // into the scope's context, so the effects go first, then the resource, then the scope. Tests
    // that leave an effect of the fixture's leaf behind rely on this. Tests with a `Loaded` of
    // their own must get rid of its effects themselves, because that local is gone before this
    // runs.
    void TearDown() override {
        scope->context->DestroyAllEffects();
        loaded.reset();
        scope.reset();
    }
    // One frame of the context's passes, in the order root, calc, draw construction, settling. A
    // released effect has been deleted once it returns. The kill limit of 54,000,000 for 180
    // seconds makes 300,000 time units a second, so the default step of 5000 is a sixtieth of a
    // second.
    void Frame(std::int32_t step = 5000) {
        scope->context->UpdateRoot(step);
        scope->context->UpdateCalc(step);
        scope->context->UpdateDrawConstruct();
        scope->context->Settle();
    }
    std::unique_ptr<Scope> scope;
    std::unique_ptr<Loaded> loaded;
    const D::Leaf* leaf = nullptr;
};

TEST_F(EffectInstanceTest, AnEffectFromALeafPlaysUntilItsLifeControlEndsItAndIsReleased) {
    // Only the change is compared: one use more while the effect lives, and this starting count
    // again after it is gone.
    const std::uint32_t uses = leaf->GetEffectData()->GetUseCount();
    Kax::Effect* effect = Kax::Effect::CreateEffect_Static_(nullptr, 7, leaf);
    ASSERT_NE(effect, nullptr);
    Listener listener;
    effect->AddListener(&listener);
    EXPECT_EQ(effect->GetEffectKind(), 1);
    EXPECT_EQ(leaf->GetEffectData()->GetUseCount(), uses + 1);
    ASSERT_NE(effect->GetRootUnit(), nullptr);
    EXPECT_EQ(effect->GetUnitCount(), 1);
    EXPECT_EQ(effect->GetControlCount(), 3);
    EXPECT_EQ(root.constructed, 3);
    // An effect that was not played yet waits in the exception list; the first frame after Play
    // finds it in the root list.
    EXPECT_TRUE(scope->context->IsInList(Kax::kListException, effect));
    const Varn::Kiva::Engine::Math::Vector start = effect->Get2DPosition();
    EXPECT_EQ(start.z, 1.0f);
    EXPECT_EQ(effect->GetGenesisInfo()[0], -1);

    effect->Play();
    Frame();
    EXPECT_TRUE(scope->context->IsInList(Kax::kListRoot, effect));
    EXPECT_EQ(listener.started, 1);
    // The frame before this one only started the effect. After two frames the elapsed time is
    // therefore 5000 and not 10,000.
    Frame();
    EXPECT_EQ(effect->elapsedTime, 5000);
    EXPECT_EQ(effect->lastStep, 5000);
    // Clearing this makes the life control end the effect in the next frame. The effect then stops
    // playing and tells its listener, but it still exists: deleting it takes the Release below and
    // one more frame.
    root.lifeRunning = false;
    Frame();
    EXPECT_TRUE(effect->IsEnded());
    EXPECT_FALSE(effect->IsPlaying());
    EXPECT_EQ(listener.ended, 1);
    effect->Release(false);
    Frame();
    EXPECT_EQ(listener.released, 1);
    EXPECT_EQ(listener.code, 0u);
    EXPECT_EQ(root.destructed, 3);
    EXPECT_EQ(leaf->GetEffectData()->GetUseCount(), uses);
    EXPECT_TRUE(scope->context->GetList(Kax::kListAll).IsEmpty());
}

TEST_F(EffectInstanceTest, ChildEffectsFollowTheirParentAndGoWithIt) {
    Kax::Effect* parent = Kax::Effect::CreateEffect_Static_(nullptr, 0, leaf);
    ASSERT_NE(parent, nullptr);
    Kax::Effect* child = Kax::Effect::CreateEffect_Static_(parent, 0, leaf);
    Kax::Effect* second = Kax::Effect::CreateEffect_Static_(parent, 0, leaf);
    ASSERT_NE(child, nullptr);
    ASSERT_NE(second, nullptr);
    Listener listener;
    // One listener serves all three effects, so its counts are sums: three starts and, at the end,
    // three releases.
    for (Kax::Effect* e : {parent, child, second}) e->AddListener(&listener);
    EXPECT_EQ(child->GetParent(), parent);
    parent->Play();
    EXPECT_TRUE(child->IsPlaying());
    EXPECT_TRUE(second->IsPlaying());
    Frame();
    EXPECT_EQ(listener.started, 3);
    // Suspending goes down to the children, which move to the exception list as well; Resume on
    // the parent takes the state off them again.
    parent->Suspend();
    EXPECT_TRUE(child->HasState(Kax::kStateSuspended));
    EXPECT_TRUE(scope->context->IsInList(Kax::kListException, second));
    parent->Resume();
    EXPECT_FALSE(second->HasState(Kax::kStateSuspended));
    // A direct delete needs no frame and counts as one release. The parent's own release then
    // takes the remaining child with it, which brings the listener's count from 1 to 3.
    delete second;  // leaves its parent's children
    ASSERT_EQ(parent->GetChildren().Head()->owner, child);
    EXPECT_EQ(parent->GetChildren().Head()->next, nullptr);
    parent->Release(false);
    Frame();
    EXPECT_EQ(listener.released, 3);
    EXPECT_TRUE(scope->context->GetList(Kax::kListAll).IsEmpty());
    EXPECT_EQ(root.constructed, root.destructed);
}

TEST_F(EffectInstanceTest, AFinishedEffectThatStillLivesIsKilledPast180Seconds) {
    Kax::Effect* effect = Kax::Effect::CreateEffect_Static_(nullptr, 0, leaf);
    ASSERT_NE(effect, nullptr);
    effect->Play();
    Frame();
    // Already beyond the limit of 54,000,000, yet the step is fine, because nobody has asked the
    // effect to finish.
    effect->elapsedTime = 60000000;
    EXPECT_EQ(effect->UpdateTime_(5000), Kax::kStepFine) << "without a finish request it runs for ever";
    // Flag 1 is the finish request. Setting it puts the elapsed time back to 0, so the 180 seconds
    // are counted from the request and not from the start of the effect.
    effect->AddUpdateFlags(1);
    EXPECT_EQ(effect->elapsedTime, 0);
    // 53,995,000 and a step of 5000 land exactly on the limit, which is still allowed. The step of
    // 1 after it gives 54,000,001, the first value that kills the effect and writes the log line.
    effect->elapsedTime = Kax::Effect::kFinishKillTime - 5000;
    EXPECT_EQ(effect->UpdateTime_(5000), Kax::kStepFine) << "exactly 54,000,000 still runs";
    vfxtest::LogCapture log;
    EXPECT_EQ(effect->UpdateTime_(1), Kax::kStepLifeOver);
    EXPECT_TRUE(log.Contains("] kax engine killed this effect."));
    EXPECT_TRUE(effect->Has(Kax::kStateLifeEnded));
}

TEST_F(EffectInstanceTest, ColourMatrixAndTimeControlGoToTheRootControls) {
    Kax::Effect* effect = Kax::Effect::CreateEffect_Static_(nullptr, 0, leaf);
    ASSERT_NE(effect, nullptr);
    const Varn::Kiva::Engine::Math::Vector colour = effect->GetColor();
    EXPECT_EQ(colour.x, 1.0f);
    EXPECT_EQ(colour.w, 1.0f) << "a colour control answering null gives (1, 1, 1, 1)";
    const Varn::Kiva::Engine::Math::Matrix44 m = effect->GetResultMatrix();
    EXPECT_EQ(m[0].x, 1.0f);
    EXPECT_EQ(m[3].x, 0.0f);
    EXPECT_EQ(m[3].w, 1.0f) << "a matrix control answering null gives the identity";
    // A recognisable time that must not turn up in the commands: the life control is handed the
    // 9000 as it was given, not 9777. The three commands are compared with their order, and the
    // finish request stays clear.
    effect->elapsedTime = 777;
    effect->SetTimeControlFromNow(9000);
    using Command = std::pair<std::uint32_t, std::uintptr_t>;
    EXPECT_EQ(root.lifeCommands, (std::vector<Command>{{2, 0}, {3, 9000}, {1, 2}}));
    EXPECT_FALSE(effect->TestUpdateFlags(1));
}

TEST_F(EffectInstanceTest, UnitParametersByNameReachTheNamedControl) {
    Kax::Effect* effect = Kax::Effect::CreateEffect_Static_(nullptr, 0, leaf);
    ASSERT_NE(effect, nullptr);
    // Two different names lead to controls that take parameters. Both calls end in the one record
    // `root.parameters`, so the four values also show the order of the calls.
    EXPECT_TRUE(effect->SetUnitParameterByName("life", 4, 5));
    EXPECT_TRUE(effect->SetUnitParameterByName("life entry", 6, 7));
    EXPECT_EQ(root.parameters, (std::vector<std::uintptr_t>{4, 5, 6, 7}));
    for (const char* name : {"matrix", "odd", "nobody"}) EXPECT_FALSE(effect->SetUnitParameterByName(name, 1, 1)) << name;
    // No frame follows, so the effect is marked as released but not yet deleted. That is why it
    // can still be called, and it has to refuse the parameters from this moment on.
    effect->Release(false);
    EXPECT_FALSE(effect->SetUnitParameterByName("life", 1, 1)) << "released";
}

TEST_F(EffectInstanceTest, APendingRootOncePassWaitsForATimeStep) {
    Kax::Effect* effect = Kax::Effect::CreateEffect_Static_(nullptr, 0, leaf);
    ASSERT_NE(effect, nullptr);
    // The flag is looked up through HasState and through Has, and a step with time in it must
    // clear it for both. A step of 0 leaves it pending, so a frame without time does not use the
    // pass up.
    effect->SetBoth(Kax::kStateRootOncePending);
    effect->UpdateTime_(0);
    EXPECT_TRUE(effect->HasState(Kax::kStateRootOncePending));
    effect->UpdateTime_(5000);
    EXPECT_FALSE(effect->HasState(Kax::kStateRootOncePending));
    EXPECT_FALSE(effect->Has(Kax::kStateRootOncePending));
}

TEST_F(EffectInstanceTest, HalfSpeedAdvancesByHalfTheStepTruncated) {
    Kax::Effect* effect = Kax::Effect::CreateEffect_Static_(nullptr, 0, leaf);
    ASSERT_NE(effect, nullptr);
    effect->SetSpeedScale(0.5f);
    effect->BeginFrame_();
    effect->elapsedTime = 0;
    // 5001 times 0.5 is 2500.5, and the fraction is dropped. The odd step is needed: 5000 would
    // halve exactly and could not tell truncation from rounding.
    effect->UpdateTime_(5001);
    EXPECT_EQ(effect->elapsedTime, 2500);
    EXPECT_EQ(effect->lastStep, 2500);
}

TEST_F(EffectInstanceTest, TheElapsedTimeStopsAtItsLargestValue) {
    Kax::Effect* effect = Kax::Effect::CreateEffect_Static_(nullptr, 0, leaf);
    ASSERT_NE(effect, nullptr);
    effect->BeginFrame_();
    // Only 100 of the 5000 still fit, so the elapsed time stops at INT32_MAX. The last step is
    // nevertheless reported as the full 5000, not as the 100 that fitted.
    effect->elapsedTime = INT32_MAX - 100;
    effect->UpdateTime_(5000);  // wrapped past the largest value before: undefined, then negative
    EXPECT_EQ(effect->elapsedTime, INT32_MAX);
    EXPECT_EQ(effect->lastStep, 5000);
}

TEST_F(EffectInstanceTest, Set2DPositionOnlyStoresItWithoutACamera) {
    Kax::Effect* effect = Kax::Effect::CreateEffect_Static_(nullptr, 0, leaf);
    ASSERT_NE(effect, nullptr);
    // There is no 2-D camera to move here. The effect still keeps the vector for Get2DPosition and
    // is marked as positioned.
    effect->Set2DPosition({3, 4, 5, 6});
    EXPECT_TRUE(effect->HasState(Kax::kStatePositioned2D));
    EXPECT_EQ(effect->Get2DPosition().y, 4.0f);
}

TEST_F(EffectInstanceTest, AChildUnitBornAtTheStartCatchesUpOnTheFirstFrame) {
    Loaded child(VeffWriter(WithChild()).Build(1), scope->context);
    ASSERT_NE(child.resource->GetLeaf(), nullptr);
    Kax::Effect* effect = Kax::Effect::CreateEffect_Static_(nullptr, 0, child.resource->GetLeaf());
    ASSERT_NE(effect, nullptr);
    // The child unit exists from the construction on, before Play: the root and one child make two
    // units, and the root's three controls and one of the child's make four.
    EXPECT_EQ(effect->GetUnitCount(), 2);
    EXPECT_EQ(effect->GetControlCount(), 4);
    const auto* tag = effect->GetRootUnit()->GetChildren().Head();
    ASSERT_NE(tag, nullptr);
    // The list holds tags, and a tag's owner is the unit. The pointer stays good over the frame
    // below, because an ended unit remains in its tree; only its flags and its process lists
    // change.
    const Kax::Unit::UnitNode* unit = tag->owner;
    EXPECT_TRUE(unit->GetFlags() & Kax::Unit::UnitNode::kNew);
    effect->Play();
    Frame();
    // Its data gives it no time to live: it caught up, ended at once and waits in the list of
    // new and ended units.
    EXPECT_FALSE(unit->GetFlags() & Kax::Unit::UnitNode::kNew);
    EXPECT_TRUE(unit->GetFlags() & Kax::Unit::UnitNode::kEnded);
    EXPECT_TRUE(unit->processTags[1].IsListed());
    EXPECT_FALSE(unit->processTags[3].IsListed());
    // Deleted here because the local `child` resource ends with this test, before TearDown
    // destroys the effects that are left.
    delete effect;
}

TEST_F(EffectInstanceTest, AFailedConstructionAnswersNullAndLeavesNothing) {
    Loaded child(VeffWriter(WithChild()).Build(1), scope->context);
    ASSERT_NE(child.resource->GetLeaf(), nullptr);
    // The child unit fails when the root unit with its three controls is already up, so the
    // failing path has finished work to undo. Afterwards three controls are destructed, the data
    // has its old use count and no effect is listed.
    root.childConstructs = false;
    const std::uint32_t uses = child.resource->GetLeaf()->GetEffectData()->GetUseCount();
    vfxtest::LogCapture log;
    EXPECT_EQ(Kax::Effect::CreateEffect_Static_(nullptr, 0, child.resource->GetLeaf()), nullptr);
    EXPECT_TRUE(log.Contains("[CreateEffect_Static_] construct error."));
    EXPECT_TRUE(scope->context->GetList(Kax::kListAll).IsEmpty());
    EXPECT_EQ(root.destructed, 3) << "the root's controls were torn down again";
    EXPECT_EQ(child.resource->GetLeaf()->GetEffectData()->GetUseCount(), uses);
}

// Counts what it is asked for and hands on to the engine's own factory.
struct CountingFactory : Kax::EffectFactory {
    Kax::BaseUpdatableEffect* Create(std::uint32_t kind, const D::BaseLeaf* leaf, Kax::Leaf* resolver,
                                     std::uint32_t word) override {
        // Noted before the engine's factory runs, so a creation that answers null is counted too.
        kinds.push_back(kind);
        return EffectFactory::Create(kind, leaf, resolver, word);
    }
    std::vector<std::uint32_t> kinds;
};

TEST_F(EffectInstanceTest, ALeafCreatesThroughItsContextsFactoryUnlessItWasInvalidated) {
    CountingFactory factory;
    // The context now refers to a local object. It has to be taken away again before the end of
    // the test, since TearDown still works with the context after the factory is gone.
    scope->context->SetEffectFactory(&factory);
    // The 3 is the caller's word and comes back from GetCallerWord. It is not the kind: the leaf
    // itself asks the factory for kKindEffect.
    Kax::BaseUpdatableEffect* effect = leaf->CreateEffect(3, nullptr);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->GetEffectKind(), 1);
    EXPECT_EQ(effect->GetCallerWord(), 3u);
    EXPECT_EQ(factory.kinds, std::vector<std::uint32_t>{Kax::EffectFactory::kKindEffect});
    delete effect;

    // Invalidating changes the leaf, and the fixture's own pointer is const, hence the way through
    // the resource. It does not reach other tests, as each one loads a leaf of its own.
    loaded->resource->GetLeaf()->Invalidate();
    vfxtest::LogCapture log;
    EXPECT_EQ(leaf->CreateEffect(3, nullptr), nullptr);
    EXPECT_TRUE(log.Contains("] invalid"));
    EXPECT_EQ(factory.kinds.size(), 1u) << "the factory is not asked";
    scope->context->SetEffectFactory(nullptr);
}

TEST_F(EffectInstanceTest, AnUnconformableEffectLivesByItsLifeControlOnlyWhilePlaying) {
    // Asks the engine's own factory directly, past the leaf, whose CreateEffect asks for the
    // ordinary kind.
    Kax::BaseUpdatableEffect* made =
        Kax::EffectFactory::GetBase()->Create(Kax::EffectFactory::kKindUnconformable, leaf, nullptr, 0);
    ASSERT_NE(made, nullptr);
    // The kind passed to the factory decides the type of what it makes, and that is what makes
    // this downcast valid.
    auto* effect = static_cast<Kax::UnconformableEffect*>(made);
    EXPECT_EQ(effect->GetEffectKind(), 0);
    // This kind of effect does not take a 2-D position. Of the vector (5, 6, 7, 8) nothing comes
    // back: x answers 0 and w answers 1, whereas an ordinary effect returns what was set.
    effect->Set2DPosition({5, 6, 7, 8});
    EXPECT_EQ(effect->Get2DPosition().x, 0.0f);
    EXPECT_EQ(effect->Get2DPosition().w, 1.0f);
    effect->AddStartDelay(5000);
    EXPECT_FALSE(effect->HasStartDelay());
    effect->AddStartDelay(-5000);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(effect->UpdateTime_(5000), Kax::kStepFine);
    EXPECT_EQ(effect->elapsedTime, 0) << "not played: time stands still";
    root.lifeRunning = false;
    EXPECT_EQ(effect->UpdateTime_(5000), Kax::kStepFine) << "its life is asked only while it plays";
    effect->Play();
    // Its life was over before Play was called, so this one frame is enough to end it.
    Frame();
    EXPECT_TRUE(effect->IsEnded());
    EXPECT_EQ(effect->elapsedTime, 0) << "-5,000 at the start, then the step that ended it";
    EXPECT_FALSE(effect->IsPlaying());
    delete effect;
}

TEST(EffectInstanceDeathTest, TreesStayWithinOneContextAndUnconformableEffectsHaveNoDrawPreparation) {
    // EXPECT_DEATH runs its block in a child process, so each block builds the whole scope for
    // itself and nothing of it reaches this process. Here the parent belongs to `other`, a second
    // context over the same effects object, while the leaf was loaded into the scope's context.
    // The expected message says that effects can form a tree only within the same context.
    EXPECT_DEATH(
        {
            Scope scope;
            Kax::Context other(&scope.effects);
            Kax::BaseUpdatableEffect parent(&other);
            VeffDescription d = Plain();
            Loaded l(VeffWriter(d).Build(1), scope.context);
            Kax::Effect::CreateEffect_Static_(&parent, 0, l.resource->GetLeaf());
        },
        "エフェクトは同じコンテキスト内でのみツリー可");
    // The effect is created normally and dies only in PreDraw_. The message is three question
    // marks, escaped because a bare one is an operator in a regular expression.
    EXPECT_DEATH(
        {
            Scope scope;
            Loaded l(VeffWriter(Plain()).Build(1), scope.context);
            Kax::UnconformableEffect::CreateEffect_Static_(nullptr, 0, l.resource->GetLeaf())->PreDraw_();
        },
        "\\?\\?\\?");
}

TEST(EffectInstanceDeathTest, DestructionChecksItsUnitCountsAndThatDrawingIsOver) {
    // `spoil` damages a freshly made effect, or attaches something harmful to it, and the delete
    // that follows has to die with `message`. The message is a regular expression, hence the
    // escaped brackets and dots.
    struct Case {
        const char* message;
        std::function<void(Kax::Effect*, Kax::Context*)> spoil;
    };
    // The numbers in the first two messages are what is left over once the tree is torn down. A
    // plain effect has 1 unit and 3 controls: one unit too many leaves 2 - 1 = 1, and two controls
    // too many leave 5 - 3 = 2.
    const std::vector<Case> cases = {
        {"\\[~BaseUpdatableEffect\\] unit node count\\(1\\) error\\.",
         [](Kax::Effect* e, Kax::Context*) { e->AddUnitCount(); }},
        {"\\[~BaseUpdatableEffect\\] control node count\\(2\\) error\\.",
         [](Kax::Effect* e, Kax::Context*) { e->AddControlCount(2); }},
        {"\\] destruct error\\. now duration of drawing\\.",
         [](Kax::Effect* e, Kax::Context* c) {
             // Both marks are needed, the effect's drawing state and the drawing flag of its
             // context. With the effect's state alone the delete goes through, as
             // ADrawingEffectMayGoOnceTheDrawingIsOver shows.
             e->SetBoth(Kax::kStateDrawing);
             c->SetFlags(c->GetFlags() | Kax::Context::kFlagDrawing);
         }},
        // A listener that deletes the effect it is told of, while it is being deleted.
        {"multi delete",
         [](Kax::Effect* e, Kax::Context*) {
             struct Deleting : Varn::Kiva::Engine::Vfx::IVfxObject::IEffectListener {
                 void OnEffectReleased(Kax::BaseUpdatableEffect* effect, std::uint32_t) override { delete effect; }
                 void OnEffectStarted(Kax::BaseUpdatableEffect*) override {}
                 void OnEffectEnded(Kax::BaseUpdatableEffect*) override {}
             };
             // Static because the effect calls the listener from its destructor, long after this
             // lambda has returned.
             static Deleting deleting;
             e->AddListener(&deleting);
         }},
    };
    for (const Case& c : cases) {
        EXPECT_DEATH(
            {
                Scope scope;
                Loaded l(VeffWriter(Plain()).Build(1), scope.context);
                Kax::Effect* effect = Kax::Effect::CreateEffect_Static_(nullptr, 0, l.resource->GetLeaf());
                c.spoil(effect, scope.context);
                delete effect;
            },
            c.message);
    }
}

TEST_F(EffectInstanceTest, ADrawingEffectMayGoOnceTheDrawingIsOver) {
    Kax::Effect* effect = Kax::Effect::CreateEffect_Static_(nullptr, 0, leaf);
    ASSERT_NE(effect, nullptr);
    // Only the effect is marked as drawing; its context is not in a drawing phase, so the delete
    // is allowed and the listener hears of it once.
    effect->SetBoth(Kax::kStateDrawing);
    Listener listener;
    effect->AddListener(&listener);
    delete effect;
    EXPECT_EQ(listener.released, 1);
}

// Counts releases from any thread.
struct ReleaseCounter : Varn::Kiva::Engine::Vfx::IVfxObject::IEffectListener {
    void OnEffectReleased(Kax::BaseUpdatableEffect*, std::uint32_t) override { released.fetch_add(1); }
    void OnEffectStarted(Kax::BaseUpdatableEffect*) override { started.fetch_add(1); }
    void OnEffectEnded(Kax::BaseUpdatableEffect*) override {}
    std::atomic<int> released{0}, started{0};
};

// Plays 300 effects through 12 frames, does something to a twelfth of them after each frame, then
// releases the rest and runs a last frame. The outcome has to be the same with and without effect
// threads: 300 starts, 300 releases, every list empty and as many controls destructed as
// constructed.
void PlayThreeHundredEffects(bool threads) {
    namespace CT = Varn::Kiva::Engine::Vfx::Common::Thread;
    Kax::ManagerSettings settings;
    if (threads) {
        // Fixes the processor count that the thread code sees, so that the run does not depend on
        // the machine. It is set before the scope builds its context.
        CT::SetProcessorCountForTesting(4);
        settings.mask = Kax::ManagerSettings::kThreadsGiven;
        // Binary 11, two bits set; the thread count checked below is 2.
        settings.threads.mask = 3;
    }
    {
        Scope scope(&settings);
        Kax::Context* context = scope.context;
        if (threads) {
            // Switched before the first effect exists. The check after it keeps the threaded run
            // from passing unnoticed without its two threads.
            context->GetThreadManager()->SetThreadModeByIndex(1);
            ASSERT_EQ(context->GetThreadManager()->GetThreadCount(), 2u);
        }
        Loaded loaded(VeffWriter(Plain()).Build(1), context);
        ASSERT_NE(loaded.resource->GetLeaf(), nullptr);
        ReleaseCounter counter;
        std::vector<Kax::BaseUpdatableEffect*> effects;
        for (int i = 0; i < 300; ++i) {
            Kax::BaseUpdatableEffect* effect = loaded.resource->GetLeaf()->CreateEffect(0, nullptr);
            ASSERT_NE(effect, nullptr);
            effect->AddListener(&counter);
            effect->Play();
            effects.push_back(effect);
        }
        // Ends the loop early on a very slow machine. It is looked at between frames only, so it
        // cannot break off a frame that hangs, and the checks after the loop hold for fewer frames
        // too.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // A fuller frame than the fixture's: it adds the graph pass before calc and the pass after
        // calc.
        auto frame = [&] {
            context->UpdateRoot(5000);
            context->UpdateGraph(5000);
            context->UpdateCalc(5000);
            context->UpdateCalcAfter();
            context->UpdateDrawConstruct();
            context->Settle();
        };
        for (int f = 0; f < 12 && std::chrono::steady_clock::now() < deadline; ++f) {
            frame();
            // Frame f takes the effects f, f + 12, f + 24 and so on, 25 of the 300. The twelve
            // slices do not overlap, so in twelve frames each effect is touched once. Each of the
            // four operations gets three frames, that is 75 effects.
            for (std::size_t i = f; i < effects.size(); i += 12) {
                Kax::BaseUpdatableEffect* effect = effects[i];
                if (!effect) continue;
                // Frames 3, 7 and 11 release their slice. The slot is cleared at once, because the
                // next frame deletes the effect and the pointer must not be used again.
                switch (f % 4) {
                case 0: effect->Suspend(); break;
                case 1: effect->Resume(); break;
                case 2: effect->AddStartDelay(2500); break;
                default: effect->Release(i % 2 == 0); effects[i] = nullptr; break;
                }
            }
        }
        // Play came before the first frame, and nothing is suspended or released until that frame
        // has run, so all 300 have started.
        EXPECT_EQ(counter.started.load(), 300);
        // The effects suspended in frames 0, 4 and 8 are still suspended here, since Resume went
        // to other slices. This loop therefore also covers the release of suspended effects, along
        // with delayed and running ones. The reference lets it clear the slots themselves.
        for (Kax::BaseUpdatableEffect*& effect : effects)
            if (effect) effect->Release(false), effect = nullptr;
        frame();
        EXPECT_EQ(counter.released.load(), 300) << "every effect deleted exactly once";
        // Goes through every list of the context, because an effect that changed its state may
        // have moved from one list to another and must not be left in the old one.
        for (std::uint32_t list = 0; list < Kax::kListCount; ++list)
            EXPECT_TRUE(context->GetList(list).IsEmpty()) << "list " << list;
        EXPECT_EQ(root.constructed, root.destructed);
    }
    // Put back only after the block above has closed and taken the context with it, so that later
    // tests do not run with the pretended four processors.
    CT::SetProcessorCountForTesting(0);
}

TEST(EffectThreadsTest, ThreeHundredEffectsPlaySuspendResumeAndAreReleasedOnTheMainThread) {
    PlayThreeHundredEffects(false);
}

// Same schedule and same expected counts as the run on the main thread, so a failure in this test
// alone points at the threads.
TEST(EffectThreadsTest, ThreeHundredEffectsPlayWhileTwoEffectThreadsRunThePasses) { PlayThreeHundredEffects(true); }

}  // namespace

namespace {

TEST_F(EffectInstanceTest, EmptyingDropsTheChildUnitsAndStopsGenerationOnceUnlessKept) {
    Loaded child(VeffWriter(WithChild()).Build(1), scope->context);
    Kax::Effect* effect = Kax::Effect::CreateEffect_Static_(nullptr, 0, child.resource->GetLeaf());
    ASSERT_NE(effect, nullptr);
    ASSERT_EQ(effect->GetUnitCount(), 2) << "the child unit is born at time 0";
    // The child leaves at once and takes its control along, which turns 2 units into 1 and 4
    // controls into 3. The root unit stays, but its next key of -1 means that it will not generate
    // another child.
    effect->Empty_(true);
    EXPECT_EQ(effect->GetUnitCount(), 1);
    EXPECT_EQ(effect->GetControlCount(), 3);
    EXPECT_EQ(effect->GetRootUnit()->GetNextKey(), -1) << "the root generates no more";
    EXPECT_FALSE(effect->HasState(Kax::kStateEmptiedPending)) << "a kept emptying may come again";
    EXPECT_EQ(effect->GetDrawDestructor(), nullptr);

    Kax::Effect* other = Kax::Effect::CreateEffect_Static_(nullptr, 0, child.resource->GetLeaf());
    ASSERT_NE(other, nullptr);
    // Without the keep argument the emptying is remembered in the pending state and a draw
    // destructor is made for it, even when no unit has draw data to keep. A second call then
    // changes nothing.
    other->Empty_(false);
    EXPECT_TRUE(other->HasState(Kax::kStateEmptiedPending));
    ASSERT_NE(other->GetDrawDestructor(), nullptr) << "kept from the temporal buffer";
    EXPECT_EQ(other->GetDrawDestructor()->count, 0u) << "no unit of this data keeps draw data";
    const std::uint16_t units = other->GetUnitCount();
    other->Empty_(false);
    EXPECT_EQ(other->GetUnitCount(), units) << "once only";
    Listener listener;
    for (Kax::Effect* e : {effect, other}) e->AddListener(&listener), e->Release(false);
    // Carries out both releases while the local `child` resource, whose data the two effects use,
    // is still there.
    Frame();
    EXPECT_EQ(listener.released, 2);
    EXPECT_EQ(root.constructed, root.destructed) << "every control of the emptied trees was torn down";
}

// A child that counts its debug drawing.
struct DrawnChild : Kax::BaseUpdatableEffect {
    using BaseUpdatableEffect::BaseUpdatableEffect;
    // The call that a debug drawing pass makes on an effect; it only counts here, so nothing has
    // to be drawn.
    void DrawConstruct_() override { ++draws; }
    int draws = 0;
};

TEST_F(EffectInstanceTest, DebugDrawingReachesEveryChildOncePerStepOfItsParent) {
    auto* parent = Kax::UnconformableEffect::CreateEffect_Static_(nullptr, 0, leaf);
    ASSERT_NE(parent, nullptr);
    // Each of the two siblings has its own count. A walk that stops at the first child, or that
    // comes to one of them twice, would show: after two passes both must read exactly 2.
    auto* a = new DrawnChild(leaf, parent, 11, 0);
    auto* b = new DrawnChild(leaf, parent, 11, 0);
    vfxtest::LogCapture log;
    scope->context->DebugDrawRoot();
    scope->context->DebugDrawRoot();
    EXPECT_EQ(a->draws, 2);
    EXPECT_EQ(b->draws, 2);
    delete parent;  // and its children
}

}  // namespace

namespace {

TEST_F(EffectInstanceTest, TheDebugViewOfTheUnitTreeAndTheSmallOperations) {
    // One secondary name, tied to index 0, is added to the description with a child unit. Index 1
    // has no name and has to answer null.
    VeffDescription d = WithChild();
    d.leaf.secondaryNames = {"spark"};
    d.leaf.secondaryIndices = {0};
    Loaded child(VeffWriter(d).Build(1), scope->context);
    Kax::Effect* effect = Kax::Effect::CreateEffect_Static_(nullptr, 0, child.resource->GetLeaf());
    ASSERT_NE(effect, nullptr);
    // Inside this test `root` is the effect's root unit and hides the record of the same name that
    // the other tests read.
    Varn::Kiva::Engine::Vfx::Kax::Unit::UnitNode* root = effect->GetRootUnit();
    ASSERT_EQ(effect->CountUnits(), 2u);
    // Units are numbered from the root at 0, with its child at 1. An index past the last unit
    // answers null, and asking for the index of a null unit answers -1.
    EXPECT_EQ(effect->GetUnitAt(0), root);
    ASSERT_NE(effect->GetUnitAt(1), nullptr);
    EXPECT_EQ(effect->GetUnitAt(1)->GetParent(), root);
    EXPECT_EQ(effect->GetUnitAt(2), nullptr);
    EXPECT_EQ(effect->GetUnitIndex(effect->GetUnitAt(1)), 1);
    EXPECT_EQ(effect->GetUnitIndex(nullptr), -1);
    // The size is that of the base class, not of Kax::Effect, plus the data block of each of the
    // two units.
    EXPECT_EQ(effect->GetMemorySize(), sizeof(Kax::BaseUpdatableEffect) + root->GetUnitData()->GetBlockSize() +
                                           effect->GetUnitAt(1)->GetUnitData()->GetBlockSize());
    ASSERT_NE(effect->GetSecondaryName(0), nullptr);
    // The length is given as 5, so the comparison does not count on a terminator after the name.
    EXPECT_EQ(std::string(effect->GetSecondaryName(0), 5), "spark");
    EXPECT_EQ(effect->GetSecondaryName(1), nullptr);

    // Bit 0 of a draw state means not drawn, so it is set when drawing is disabled and cleared
    // when it is enabled. Both entries have to carry it.
    effect->SetDrawEnabled(false);
    EXPECT_EQ(effect->drawState[0] & 1, 1);
    EXPECT_EQ(effect->drawState[1] & 1, 1);
    effect->SetDrawEnabled(true);
    EXPECT_EQ(effect->drawState[0] & 1, 0);
    effect->Set(Kax::kStateOutsideDuration);
    effect->MarkSeen();
    EXPECT_FALSE(effect->Has(Kax::kStateOutsideDuration));
    effect->Release(false);
    // Enabling cleared the bit before the release. A released effect ignores the switch, so the
    // bit is still clear although drawing is disabled here.
    effect->SetDrawEnabled(false);
    EXPECT_EQ(effect->drawState[1] & 1, 0) << "released: nothing";
    Frame();
}

}  // namespace

#include <Kiva/Engine/Dw/Renderer/DrawManager.h>
#include <Kiva/Engine/Vfx/Common/Camera/Camera.h>
#include <Kiva/Engine/Vfx/Common/Camera/DrawCamera.h>
#include <Kiva/Engine/Vfx/Kax/DrawLayer/DrawLayerManager.h>
#include <Kiva/Engine/Vfx/Kax/Draw/EffectDrawable.h>
#include <Kiva/Engine/Vfx/Kax/Draw/ScreenManager.h>

namespace {

namespace Draw = Varn::Kiva::Engine::Vfx::Kax::Draw;

// The root and its child both drawn through a shared effect drawable.
VeffDescription SharedDrawables(std::uint8_t childRenderState, std::uint8_t headerFlags = 0) {
    VeffDescription d = WithChild();
    d.flags = headerFlags;
    d.units[0].flags |= 2;
    d.units[1].flags |= 2;
    for (auto& instance : d.instances) {
        // Flag 8 sends an instance to the effect's shared drawable. Without it the unit gets a
        // drawable of its own, and the effect counts none.
        instance.flags |= 8;
        // These three values make up the first word of the sort key, 0x02040009: the ordering 2 in
        // the top byte, the layer 4 in the next one and the order 9 in the low half.
        instance.layer = 4;
        instance.ordering = 2;
        instance.order = 9;
        const std::uint8_t settings[7] = {3, 1, 0, 0, 1, 0, 0};
        std::memcpy(instance.drawSettings, settings, 7);
    }
    // The child has the smaller priority and so comes first in the shared drawable, although the
    // root unit was there before it.
    d.instances[0].priority = 5;
    d.instances[1].priority = 1;
    // Has to come after the loop, which writes the same seven settings into both instances. A
    // value other than the root's 0 gives the child another draw setting, and the two units no
    // longer share a drawable.
    d.instances[1].drawSettings[2] = childRenderState;
    return d;
}

TEST_F(EffectInstanceTest, UnitsOfOneDrawSettingAndSortKeyShareAnEffectDrawableUntilTheLastLeaves) {
    Loaded shared(VeffWriter(SharedDrawables(0)).Build(1), scope->context);
    Kax::Effect* effect = Kax::Effect::CreateEffect_Static_(nullptr, 0, shared.resource->GetLeaf());
    ASSERT_NE(effect, nullptr);
    ASSERT_EQ(effect->GetUnitCount(), 2);
    ASSERT_EQ(effect->CountEffectDrawables(), 1u);
    Draw::EffectDrawableObject* drawable = effect->GetEffectDrawables();
    ASSERT_EQ(drawable->GetUnitCount(), 2);
    EXPECT_NE(drawable->GetUnit(0), effect->GetRootUnit()) << "the child's priority 1 comes first";
    EXPECT_EQ(drawable->GetUnit(1), effect->GetRootUnit());
    EXPECT_EQ(drawable->GetSortKey().words[0], 0x02040009u);
    EXPECT_EQ(drawable->GetSortKey().words[1], 3u);
    // This state shows who draws the object. While it is set the renderer does, and
    // GetDrawObjects_ hands out nothing. DetachDraw_ clears it, and the owner then collects the
    // object itself. The checks below go back and forth between the two, because an object in both
    // places would be drawn twice.
    EXPECT_TRUE(drawable->GetState() & Draw::EffectDrawableObject::kCullingListed);
    EXPECT_FALSE(drawable->rendererFlags & Draw::RendererFlag::kSortClass);
    EXPECT_TRUE(effect->GetRootUnit()->GetFlags() & Kax::Unit::UnitNode::kEffectDrawable);
    void* listed[4] = {};
    EXPECT_EQ(effect->GetDrawObjects_(listed, 4, 0), 0) << "the renderer draws it";
    effect->DetachDraw_();
    EXPECT_FALSE(drawable->GetState() & Draw::EffectDrawableObject::kCullingListed) << "its owner draws it now";
    ASSERT_EQ(effect->GetDrawObjects_(listed, 4, 0), 1);
    EXPECT_EQ(listed[0], drawable);
    // The last argument is the number of objects to pass over. There is one drawable, so passing
    // over one leaves nothing to list.
    EXPECT_EQ(effect->GetDrawObjects_(listed, 4, 1), 0) << "skipped";
    EXPECT_EQ(effect->GetDrawObjectsUnitsFirst_(listed, 4, 0), 1);
    effect->AttachDraw_();
    EXPECT_TRUE(drawable->GetState() & Draw::EffectDrawableObject::kCullingListed);
    // An owner drawing it through a draw controller item takes it from the renderer and gets
    // the shared drawable's own tag.
    Draw::DrawEffectControllerItem item(*effect);
    EXPECT_FALSE(drawable->GetState() & Draw::EffectDrawableObject::kCullingListed);
    Varn::Kiva::Engine::Dw::Renderer::DrawTag* tags[5] = {};
    ASSERT_EQ(item.collectTags(tags, 0, 5), 1);
    EXPECT_EQ(tags[0], &drawable->GetDrawTag());
    // Attaching takes the drawable back from the item. The item still exists, but it has no tag to
    // hand out any more.
    effect->AttachDraw_();
    EXPECT_EQ(item.collectTags(tags, 0, 5), 0);
    EXPECT_TRUE(drawable->GetState() & Draw::EffectDrawableObject::kCullingListed);
    effect->Empty_(true);  // the child leaves; the root keeps the drawable
    ASSERT_EQ(effect->CountEffectDrawables(), 1u);
    EXPECT_EQ(effect->GetEffectDrawables()->GetUnitCount(), 1);
    delete effect;  // the root leaves last and releases it
}

TEST_F(EffectInstanceTest, OtherDrawSettingsMakeASecondDrawableAndTheHeaderFlagSetsTheSortClass) {
    // The child's settings byte 2 is 1 against the root's 0, which gives two drawables with one
    // unit each. The header flag 8 belongs to the whole effect, so both of them carry the sort
    // class.
    Loaded split(VeffWriter(SharedDrawables(1, 8)).Build(1), scope->context);
    Kax::Effect* effect = Kax::Effect::CreateEffect_Static_(nullptr, 0, split.resource->GetLeaf());
    ASSERT_NE(effect, nullptr);
    ASSERT_EQ(effect->CountEffectDrawables(), 2u);
    for (Draw::EffectDrawableObject* d = effect->GetEffectDrawables(); d; d = d->nextInEffect) {
        EXPECT_EQ(d->GetUnitCount(), 1);
        EXPECT_TRUE(d->rendererFlags & Draw::RendererFlag::kSortClass) << "the effect's flag alone sets it";
        EXPECT_TRUE(d->drawableFlags & Draw::BaseDrawableObject::kSortClassSet);
    }
    effect->Empty_(true);
    EXPECT_EQ(effect->CountEffectDrawables(), 1u) << "the child's drawable left with it";
    delete effect;
}

// The renderer's side of a frame: its clip step, its gather over the draw layers (culling by
// the view's frustum), then the queue's render. The unit's bounds handler places its box.
int gUnitDraws = 0;
// The x position that the bounds handler reports. It is a global, as the handler lambdas capture
// nothing.
float gUnitX = 0.0f;

// Through the effect drawable its instance shares, or through a drawable of its own.
TEST_F(EffectInstanceTest, AnEffectsDrawnUnitReachesTheRenderersPassOncePerFrameInsideTheView) {
    using Varn::Kiva::Engine::Math::Matrix44;
    using Varn::Kiva::Engine::Math::Vector;
    // Only counts, so that a draw call that reaches the unit's control can be seen from outside.
    scope->modules[1].handlers.draw = [](void*, void*) { ++gUnitDraws; };
    scope->modules[1].handlers.bounds = [](void*, void* out) {
        auto* report = static_cast<Kax::Unit::BoundsReport*>(out);
        report->matrix.setIdentity();
        // The view and the frustum are set from identity matrices, so x runs from -1 to 1 in view.
        // At x = 0 the box covers -0.25 to 0.25 and is inside; at x = 100 it covers 99.75 to
        // 100.25 and is far outside. In z it lies between 0.25 and 0.75.
        report->matrix[3] = Vector(gUnitX, 0, 0.5f, 1);
        report->box.set(Vector(-0.25f, -0.25f, -0.25f, 1), Vector(0.25f, 0.25f, 0.25f, 1));
        return true;
    };
    for (const bool shared : {true, false}) {
        SCOPED_TRACE(shared ? "shared effect drawable" : "the unit's own drawable");
        gUnitDraws = 0;
        gUnitX = 0.0f;
        // The renderer has to exist before the effect, whose drawable enters a layer during
        // construction, before Play. It also has to outlast the effect, which is deleted at the
        // end of each round while the layers can still be looked at.
        Varn::Kiva::Engine::Dw::Renderer::DrawManager renderer;
        const std::int32_t set = renderer.AddBucketSet(1, 1, 2);
        // This layer takes index 0. The effect's settings byte 1 is 1, so it has to pick the
        // second layer, and an index that was ignored would show in the size of layer 1.
        renderer.AddDrawLayer("other", set);
        renderer.AddDrawLayer("effects", set);
        Matrix44 identity;
        identity.setIdentity();
        renderer.context.SetViewProjection(identity);
        renderer.context.SetFrustum(identity);
        VeffDescription d = Plain();
        d.units[0].flags |= 2;
        if (shared) d.instances[0].flags |= 8;
        const std::uint8_t settings[7] = {0, 1, 0, 0, 1, 0, 0};
        std::memcpy(d.instances[0].drawSettings, settings, 7);
        Loaded drawn(VeffWriter(d).Build(1), scope->context);
        Kax::Effect* effect = Kax::Effect::CreateEffect_Static_(nullptr, 0, drawn.resource->GetLeaf());
        ASSERT_NE(effect, nullptr);
        EXPECT_EQ(effect->CountEffectDrawables(), shared ? 1u : 0u);
        ASSERT_EQ(renderer.Layer(1)->objects.size(), 1u) << "listed in the layer of draw-settings byte 1";
        effect->Play();
        std::vector<int> perFrame;
        for (int frame = 0; frame < 10; ++frame) {
            gUnitX = frame >= 4 && frame < 7 ? 100.0f : 0.0f;  // out of the view in frames 4-6
            const int before = gUnitDraws;
            Frame();
            // The renderer's steps follow the effect passes: clip, gather, render, end. EndFrame
            // belongs to each round, because it marks the unit as drawn, which is checked after
            // the loop.
            renderer.UpdateClip();
            renderer.Schedule();
            renderer.queue.Render();
            renderer.EndFrame();
            perFrame.push_back(gUnitDraws - before);
        }
        // The position takes effect in the frame that sets it: nothing is drawn in frames 4, 5 and
        // 6, and frame 7 draws again without delay.
        EXPECT_EQ(perFrame, (std::vector<int>{1, 1, 1, 1, 0, 0, 0, 1, 1, 1}));
        EXPECT_TRUE(effect->GetRootUnit()->GetFlags() & Kax::Unit::UnitNode::kMayDrop)
            << "the frame's end marked it drawn";
        if (shared) {
            EXPECT_TRUE(effect->GetEffectDrawables()->drawableFlags & Draw::BaseDrawableObject::kFinished);
        }
        // A detached drawable leaves the layer's list at once. It is attached again before the
        // delete, so that the last check is about the deletion and not about the detaching.
        effect->DetachDraw_();
        EXPECT_TRUE(renderer.Layer(1)->objects.empty()) << "detached: its owner draws it";
        effect->AttachDraw_();
        delete effect;
        EXPECT_TRUE(renderer.Layer(1)->objects.empty()) << "the drawable left the renderer with its effect";
    }
}

// An endless effect with culling: past its duration, a frame in which no screen's view meets
// its bounds culls it, and a culled effect's drawable is not drawn.
TEST_F(EffectInstanceTest, AnEffectPastItsDurationThatNoScreenSeesIsCulledAndNotDrawn) {
    using Varn::Kiva::Engine::Math::Vector;
    gUnitDraws = 0;
    scope->modules[1].handlers.draw = [](void*, void*) { ++gUnitDraws; };
    Varn::Kiva::Engine::Dw::Renderer::DrawManager renderer;
    renderer.AddDrawLayer("effects", renderer.AddBucketSet(1, 1, 2));
    // The renderer's own culling is off, so a frame without a draw must come from the culled state
    // of the effect.
    renderer.context.cullingEnabled = 0;
    scope->context->SetWorld(nullptr);
    scope->context->RecreateRootEffect();  // effects under a parent get their culling object
    ASSERT_TRUE(scope->context->GetScreenManager()->AddScreen(0));  // its own camera, at (0, 0, 10)
    VeffDescription d = Plain();
    d.culling = 1;
    d.units[0].flags |= 2;
    // The repeat starts at 10,000, which becomes the duration, and the count of 255 makes it
    // endless, as the checks below confirm. The effect thus plays on past its duration, the state
    // in which culling may act.
    d.units[0].repeatLength = 5000;
    d.units[0].repeatStart = 10000;
    d.units[0].repeatCount = 255;
    d.instances[0].flags |= 2 | 8;
    const std::uint8_t settings[7] = {0, 0, 0, 0, 1, 0, 0};
    std::memcpy(d.instances[0].drawSettings, settings, 7);
    Loaded endless(VeffWriter(d).Build(1), scope->context);
    ASSERT_EQ(endless.resource->GetEffectData()->GetDuration(), 10000);
    ASSERT_TRUE(endless.resource->GetEffectData()->IsEndless());
    ASSERT_EQ(endless.resource->GetEffectData()->GetCullingMode(), 1);
    Kax::Effect* effect = Kax::Effect::CreateEffect_Static_(nullptr, 0, endless.resource->GetLeaf());
    ASSERT_NE(effect, nullptr);
    ASSERT_NE(effect->GetCullingObject(), nullptr);
    effect->Play();
    std::vector<int> perFrame;
    std::vector<bool> culled;
    Varn::Kiva::Engine::Vfx::IVfxObject::ICamera* camera =
        scope->context->GetScreenManager()->GetScreenItem(0)->GetCamera(0);
    for (int frame = 0; frame < 10; ++frame) {
        // The screen looks away from the effect in frames 0-1 (inside its duration) and from
        // frame 6 on.
        const bool away = frame < 2 || frame >= 6;
        // The camera stays at (0, 0, 10) and only turns. A target at z = 0 makes it look towards
        // the origin, and one at z = 20 makes it look the opposite way.
        camera->SetTarget(Vector(0, 0, away ? 20.0f : 0.0f, 1));
        camera->Update();
        const int before = gUnitDraws;
        Frame();
        renderer.UpdateClip();
        renderer.Schedule();
        renderer.queue.Render();
        renderer.EndFrame();
        perFrame.push_back(gUnitDraws - before);
        culled.push_back(effect->Has(Kax::kStateCulled));
    }
    EXPECT_TRUE(effect->HasState(Kax::kStateCullingRegistered));
    // Looking away in frames 0 and 1 does not cull, because two steps of 5000 cannot pass the
    // duration of 10,000. Frames 2 to 5 see the effect. In frame 6 the duration is over and no
    // screen sees it, so it is culled and already goes undrawn in that same frame.
    EXPECT_EQ(culled, (std::vector<bool>{false, false, false, false, false, false, true, true, true, true}));
    EXPECT_EQ(perFrame, (std::vector<int>{1, 1, 1, 1, 1, 1, 0, 0, 0, 0}));
    // Mode 0 drops the culling object and its registration at once, here on an effect that is
    // culled at the time.
    effect->SetCullingMode(0);
    EXPECT_EQ(effect->GetCullingObject(), nullptr);
    EXPECT_FALSE(effect->HasState(Kax::kStateCullingRegistered));
    delete effect;
}

// A unit on the screen-space layer gives its effect a 2-D camera, placed by the effect's 2-D
// position; its draws see that camera's matrices, and the world's come back after the unit.
Varn::Kiva::Engine::Math::Matrix44 gSeenProjection;

TEST_F(EffectInstanceTest, AScreenSpaceEffectDrawsThroughItsTwoDimensionalCamera) {
    namespace Camera = Varn::Kiva::Engine::Vfx::Common::Camera;
    using Varn::Kiva::Engine::Math::Matrix44;
    vfxtest::ScreenLayers framework;
    // The layers have to be known before the effect is made, since its 2-D camera is created
    // during construction.
    scope->context->GetDrawLayerManager()->Initialize(&framework);
    gUnitDraws = 0;
    scope->modules[1].handlers.draw = [](void*, void*) {
        gSeenProjection = Camera::CurrentDrawCamera().projection;
        ++gUnitDraws;
    };
    VeffDescription d = Plain();
    d.units[0].flags |= 2;
    d.instances[0].flags |= 8;
    d.instances[0].layer = 2;  // "HUD"
    const std::uint8_t settings[7] = {0, 0, 0, 1, 1, 0, 0};
    std::memcpy(d.instances[0].drawSettings, settings, 7);
    Loaded screen(VeffWriter(d).Build(1), scope->context);
    Kax::Effect* effect = Kax::Effect::CreateEffect_Static_(nullptr, 0, screen.resource->GetLeaf());
    ASSERT_NE(effect, nullptr) << "the 2-D camera is made, no construction error";
    ASSERT_TRUE(effect->HasState(Kax::kStateHas2DCamera));
    Camera::D2Camera* camera = effect->Get2DCamera();
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ((*camera->GetProjectionMatrix())[2].x, 0.0f) << "at (0, 0) until placed";
    // The camera follows at once, without a frame. Its offsets are the negated position over 640
    // and 360: 64 gives -0.1 and -36 gives 0.1.
    effect->Set2DPosition({64, -36, 0, 1});
    EXPECT_FLOAT_EQ((*camera->GetProjectionMatrix())[2].x, -0.1f);
    EXPECT_FLOAT_EQ((*camera->GetProjectionMatrix())[2].y, 0.1f);
    Matrix44 worldView, worldProjection;
    worldView.setIdentity();
    worldProjection.setIdentity();
    // A value that tells the world's projection from the 2-D camera's. Finding the 3 again after
    // the draw proves that the world's matrices were put back.
    worldProjection[0].x = 3.0f;
    Camera::SetDrawCameraMatrices(Camera::CurrentDrawCamera(), worldView, worldProjection);
    effect->Play();
    Frame();
    ASSERT_EQ(effect->CountEffectDrawables(), 1u);
    // No renderer exists in this test, so the drawable's own tag is called directly.
    effect->GetEffectDrawables()->GetDrawTag().DrawTagged();
    EXPECT_EQ(gUnitDraws, 1);
    EXPECT_FLOAT_EQ(gSeenProjection[2].x, -0.1f) << "drawn with the 2-D camera";
    EXPECT_EQ(gSeenProjection[0].x, (*camera->GetProjectionMatrix())[0].x);
    EXPECT_EQ(Camera::CurrentDrawCamera().projection[0].x, 3.0f) << "the world's camera again";
    delete effect;
    // The draw camera is shared beyond this test, so it goes back to its default for the tests
    // that follow.
    Camera::CurrentDrawCamera() = {};
}

}  // namespace

// What a unit's control sees when it draws: the parameter table's control colour, the view of
// the effects draw camera and the effects context the draw state names.
#include <Kiva/Engine/Dw/Renderer/DrawManager.h>
#include <Kiva/Engine/Vfx/Kax/Debug/PerformanceLog.h>
#include <Kiva/Engine/Vfx/Kax/Node/EffectDrawTag.h>

namespace {

namespace Mat = Varn::Kiva::Engine::Vfx::VfxResourceModel::Material;
namespace KaxNode = Varn::Kiva::Engine::Vfx::Kax::Node;
namespace Camera = Varn::Kiva::Engine::Vfx::Common::Camera;

// What the draw handler found on its latest call; only `draws` adds up over the calls since SetUp.
struct SeenByDraw {
    float colour[4] = {};
    Varn::Kiva::Engine::Math::Matrix44 view;
    Kax::Context* context = nullptr;
    int draws = 0;
};
SeenByDraw gSeen;
// No component is 1, so a tinted colour cannot pass for the untinted one. All four are exact in
// binary, which allows comparing them with EXPECT_EQ.
const float kTint[4] = {0.25f, 0.5f, 0.75f, 0.5f};

// Points into the live parameter table: what is written through it is the colour the next draw
// starts from. It needs the cached slot, so it may be used only after SetUp has registered and
// cached the parameters.
float* ControlColour() {
    return Mat::GetMaterialParameterTable()->GetValue(Mat::GetCachedParameterSlots().controlColor);
}

// Adds one effect with a drawn root unit to the fixture and sends that unit straight through
// DrawUnit. No frame, layer or queue takes part, so what the control sees comes from DrawUnit and
// from the state a test has prepared.
class DrawUnitTest : public EffectInstanceTest {
protected:
    void SetUp() override {
        EffectInstanceTest::SetUp();
        gSeen = {};
        // The control looks, then tints the colour as a tinting control does.
        scope->modules[1].handlers.draw = [](void*, void*) {
            std::memcpy(gSeen.colour, ControlColour(), 16);
            gSeen.view = Camera::CurrentDrawCamera().view;
            gSeen.context = KaxNode::GetEffectDrawState().context;
            ++gSeen.draws;
            std::memcpy(ControlColour(), kTint, 16);
        };
        scope->context->SetWorld(nullptr);
        VeffDescription d = Plain();
        d.units[0].flags |= 2;
        const std::uint8_t settings[7] = {0, 1, 0, 0, 1, 0, 0};
        std::memcpy(d.instances[0].drawSettings, settings, 7);
        drawn = std::make_unique<Loaded>(VeffWriter(d).Build(1), scope->context);
        effect = Kax::Effect::CreateEffect_Static_(nullptr, 0, drawn->resource->GetLeaf());
        ASSERT_NE(effect, nullptr);
        // The defaults a shader manager registers, with their cached slots.
        Mat::RegisterDefaultMaterialParameters();
        // Has to follow the registration, because it looks up the slots of parameters that are
        // already in the table. 255 stands for no slot.
        Mat::CacheMaterialParameterIndices();
        ASSERT_NE(Mat::GetCachedParameterSlots().controlColor, 255);
    }
    void TearDown() override {
        // The effect goes before the resource it was made from, and the base class ends the scope
        // last. If SetUp stopped before it made the effect, the pointer is null and the delete
        // does nothing.
        delete effect;
        drawn.reset();
        KaxNode::GetEffectDrawState() = {};
        Camera::CurrentDrawCamera() = {};
        if (Kax::Debug::PerformanceLog* log = Kax::Debug::PerformanceLog::Find()) log->switches[1] = 0;
        // The cached slots back to none, as the scope's empty table has them.
        Mat::GetMaterialParameterTable()->Clear();
        Mat::CacheMaterialParameterIndices();
        EffectInstanceTest::TearDown();
    }
    // `reported` is the byte in which DrawUnit remembers that it has reported a missing camera.
    // Tests that do not look at the report leave it null.
    void Draw(std::uint8_t* reported = nullptr) {
        KaxNode::DrawUnit(&renderer.context, effect->GetRootUnit(), &settings, nullptr, reported);
    }
    Varn::Kiva::Engine::Dw::Renderer::DrawManager renderer;
    std::unique_ptr<Loaded> drawn;
    Kax::Effect* effect = nullptr;
    Varn::Kiva::Engine::Vfx::IVfxObject::DrawSettings settings{{0, 1, 0, 0, 1, 0, 0}};
};

// Each unit begins untinted, whatever the unit before it left, unless the pass's mode word is
// 2; the debug switch's box is drawn untinted too.
TEST_F(DrawUnitTest, EachUnitStartsWithTheControlColourAtOneUnlessTheModeWordIsTwo) {
    // Mode 0 sets the colour to 1 before the unit, so the control sees 1 and leaves its 0.25. With
    // the box switched on the colour is set to 1 once more for the box, and 1 remains. Mode 2 does
    // neither, so 0.25 is seen and left with the box or without it.
    const struct {
        std::int32_t mode;
        std::uint8_t boundsSwitch;
        float seen, after;  // first component: what the control saw, what the unit leaves
    } cases[] = {{0, 0, 1.0f, kTint[0]}, {2, 0, kTint[0], kTint[0]}, {0, 1, 1.0f, 1.0f}, {2, 1, kTint[0], kTint[0]}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", bounds switch " << int(c.boundsSwitch));
        // Begins each case with the colour a tinting unit would have left behind.
        std::memcpy(ControlColour(), kTint, 16);
        renderer.context.mode = c.mode;
        Kax::Debug::PerformanceLog* log = Kax::Debug::PerformanceLog::Get();
        ASSERT_NE(log, nullptr);
        log->switches[1] = c.boundsSwitch;
        const int before = gSeen.draws;
        Draw();
        ASSERT_EQ(gSeen.draws, before + 1);
        EXPECT_EQ(gSeen.colour[0], c.seen);
        EXPECT_EQ(gSeen.colour[3], c.seen == 1.0f ? 1.0f : kTint[3]);
        EXPECT_EQ(ControlColour()[0], c.after);
        EXPECT_EQ(gSeen.context, scope->context) << "the effect's context draws";
    }
}

// Camera index 1 and 2 are the current screen's cameras 0 and 1; the draw camera is the
// world's again after the unit. An index the screen lacks draws with the view in place,
// reported once per drawable.
TEST_F(DrawUnitTest, TheEffectsCameraIndexNumbersACameraOfItsContextsScreen) {
    using Varn::Kiva::Engine::Math::Vector;
    Kax::Draw::ScreenManager* screens = scope->context->GetScreenManager();
    ASSERT_TRUE(screens->AddScreen(0));
    ASSERT_EQ(screens->GetCurrentScreenItem(), screens->GetScreenItem(0));
    Varn::Kiva::Engine::Vfx::IVfxObject::ICamera* cameras[2] = {screens->GetScreenItem(0)->GetCamera(0),
                                                                screens->GetScreenItem(0)->GetCamera(1)};
    cameras[0]->SetEye(Vector(0, 0, 10, 1));
    cameras[1]->SetEye(Vector(7, 3, -5, 1));
    cameras[1]->SetTarget(Vector(2, 0, 0, 1));
    for (auto* c : cameras) c->Update();
    // The two views have to differ, or drawing with the wrong camera would go unnoticed.
    ASSERT_NE((*cameras[0]->GetViewMatrix())[3].x, (*cameras[1]->GetViewMatrix())[3].x);
    Varn::Kiva::Engine::Math::Matrix44 world;
    world.setIdentity();
    // The shift makes the world's view different from an identity, so that a camera reset to
    // defaults is not taken for the world's being put back.
    world[3] = Vector(1, 2, 3, 1);
    Camera::CurrentDrawCamera().view = world;
    for (std::uint8_t index : {1, 2}) {
        effect->SetCameraIndex(index);
        Draw();
        // Compared byte for byte: the unit has to see exactly the matrix that the camera holds.
        EXPECT_EQ(std::memcmp(&gSeen.view, cameras[index - 1]->GetViewMatrix(), sizeof gSeen.view), 0) << int(index);
        EXPECT_EQ(std::memcmp(&Camera::CurrentDrawCamera().view, &world, sizeof world), 0) << "the world's again";
    }
    effect->SetCameraIndex(0);
    Draw();
    EXPECT_EQ(std::memcmp(&gSeen.view, &world, sizeof world), 0) << "index 0: no camera of its own";
    // Index 3 would be camera 2, and the screen has none with that number.
    effect->SetCameraIndex(3);
    vfxtest::LogCapture log;
    // Both draws get the same byte. The first one reports the missing camera and marks it, so two
    // draws leave a single log line.
    std::uint8_t reported = 0;
    Draw(&reported);
    Draw(&reported);
    // Two draws with the screen's cameras, one with index 0 and two with index 3.
    EXPECT_EQ(gSeen.draws, 5) << "still drawn";
    EXPECT_EQ(std::memcmp(&gSeen.view, &world, sizeof world), 0);
    EXPECT_EQ(std::count_if(vfxtest::LogCapture::Lines().begin(), vfxtest::LogCapture::Lines().end(),
                            [](const vfxtest::LoggedLine& l) {
                                return l.text.find("the effect's camera 3 is not in its context") != std::string::npos;
                            }),
              1);
}

}  // namespace
