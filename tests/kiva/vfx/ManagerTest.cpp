/*
 * Exercises the effects manager from construction to shutdown, then KivaManager, which ties it to
 * an engine world. Each test builds its manager on the stack, because construction registers the
 * single instance, destruction clears it, and a second live manager stops the program. The plain
 * manager is driven through settings, frame phases and effect queues with a recording context or
 * test effects. The KivaManager tests hand stub worlds, or none, to InitializeAfterWorld and
 * inspect what it creates and what Terminate takes back. Log output is read through LogCapture,
 * and misuse runs in death tests.
 */
#include "LogCapture.h"
#include "TestEffects.h"

#include <Kiva/Engine/Common/ISceneObject/IWorld.h>
#include <Kiva/Engine/KivaVfx/Kax/Factory/EffectFactory.h>
#include <Kiva/Engine/KivaVfx/Kax/KivaContext.h>
#include <Kiva/Engine/KivaVfx/Kax/KivaManager.h>
#include <Kiva/Engine/Vfx/Kax/ExResource/ExModelResource.h>
#include <Kiva/Engine/Vfx/Kax/ExResource/ExTextureResource.h>
#include <Kiva/Engine/KivaVfx/Kax/KivaResourceReference.h>
#include <Kiva/Engine/KivaVfx/Kax/KivaWorld.h>
#include <Kiva/Engine/Vfx/Common/Memory.h>
#include <Kiva/Engine/Vfx/Kax/Context.h>
#include <Kiva/Engine/Vfx/Kax/DrawLayer/DrawLayerManager.h>
#include <Kiva/Engine/Vfx/Kax/Manager.h>
#include <Kiva/Engine/Vfx/VfxResourceModel/VfxResourceModel/VfxResourceModelManager.h>

#include <gtest/gtest.h>
#include <Kiva/Engine/Vfx/RenderInterface/ICore.h>

#include <memory>
#include <string>
#include <vector>

#include "ScreenLayers.h"

namespace {

namespace Kax = Varn::Kiva::Engine::Vfx::Kax;
namespace VfxMemory = Varn::Kiva::Engine::Vfx::Common::Memory;
namespace KV = Varn::Kiva::Engine::KivaVfx::Kax;
using Varn::Kiva::Engine::KivaVfx::Kax::KivaContext;
using Varn::Kiva::Engine::KivaVfx::Kax::KivaManager;
using vfxtest::LogCapture;
using vfxtest::TestEffect;

// A world that answers nothing (no resource scene graph).
class EmptyWorld final : public KivaManager::IWorld {
public:
    // Null for each service: the tests that bind this world require InitializeAfterWorld to get
    // through without any of them.
    Varn::Kiva::Engine::Common::ISceneObject::IActorContainer* GetActorContainer() override { return nullptr; }
    Varn::Kiva::Engine::Common::ISceneObject::IResourceSceneGraph* GetResourceSceneGraph() override { return nullptr; }
    Varn::Kiva::Engine::Common::ISceneObject::ICameraContainer* GetCameraContainer() override { return nullptr; }
    Varn::Kiva::Engine::Common::ISceneObject::IApplicationConfiguration* GetConfiguration() override { return nullptr; }
    Varn::Kiva::Engine::Common::ISceneObject::IPhysicsSystem* GetPhysicsSystem() override { return nullptr; }
    Varn::Kiva::Engine::Common::ISceneObject::IDrawManager* GetDrawManager() override { return nullptr; }
    Varn::Kiva::Engine::Common::ISceneObject::IDrawLayerManager* GetDrawLayerManager() override { return nullptr; }
    Varn::Kiva::Engine::Common::ISceneObject::IBGLayoutController* GetBGLayoutController() override { return nullptr; }
    std::int32_t Unused() override { return 0; }
    Varn::Kiva::Engine::Kinet::Controller::PhysicsHost* GetPhysicsHost() override { return nullptr; }
};

TEST(Manager, MissingSettingsGroupsTakeTheDefaults) {
    Kax::ManagerSettings given;
    // With no group bit set, the values given below must be ignored: thread mask 3 becomes
    // 0xFFFFFFFF and memory size 0x79000 becomes 0x40000.
    given.mask = 0;
    given.threads.mask = 3;
    given.resource.memorySize = 0x79000;
    Kax::Manager manager(&given);
    const Kax::ManagerSettings& s = manager.GetSettings();
    // The stored mask has all three group bits set once the defaults are filled in, although the
    // given mask was 0.
    EXPECT_EQ(s.mask, 7u);
    EXPECT_EQ(s.threads.priority, 1);
    EXPECT_EQ(s.threads.mask, 0xFFFFFFFFu);
    EXPECT_EQ(s.threads.stackSize, 0x8000u);
    EXPECT_EQ(s.temporal.buffer, nullptr);
    EXPECT_EQ(s.temporal.size, 0x20000u);
    EXPECT_EQ(s.resource.flags, 1);
    EXPECT_EQ(s.resource.memorySize, 0x40000u);
    EXPECT_EQ(manager.GetMovableData(), 1);
    EXPECT_EQ(manager.GetResourceUpdateLimit(), 5000);
    EXPECT_EQ(Kax::Manager::GetInstance(), &manager);
}

TEST(Manager, GivenGroupsAreKeptAndASmallTemporalBufferIsRaised) {
    Kax::ManagerSettings given;
    given.mask = 7;
    given.threads = {1, 3, 0x8000};
    // A null buffer asks the manager to allocate one. The requested 0x1000 bytes lie below the
    // minimum, so the size is raised to 0x20000.
    given.temporal = {nullptr, 0x1000};
    given.resource = {1, 0x79000};
    {
        Kax::Manager manager(&given);
        EXPECT_EQ(manager.GetSettings().threads.mask, 3u);
        EXPECT_EQ(manager.GetSettings().resource.memorySize, 0x79000u);
        EXPECT_EQ(manager.GetTemporalBufferSize(), 0x20000u);
        EXPECT_NE(manager.GetTemporalBuffer(), nullptr);
        // The ownership flag marks a buffer the manager allocated itself; the host buffer test
        // below expects it clear.
        EXPECT_NE(manager.GetFlags() & Kax::Manager::kFlagOwnsTemporal, 0u);
        // The same buffer is published through the Memory functions, which must return null again
        // once the manager is gone.
        EXPECT_EQ(VfxMemory::GetTemporalBuffer(), manager.GetTemporalBuffer());
        EXPECT_EQ(VfxMemory::GetTemporalBufferSize(), 0x20000u);
    }
    EXPECT_EQ(VfxMemory::GetTemporalBuffer(), nullptr) << "released with the manager";
    EXPECT_EQ(Kax::Manager::GetInstance(), nullptr);
}

TEST(Manager, AHostBufferIsRecordedNotOwned) {
    // Static, so the storage outlives the manager that only records its address.
    alignas(16) static unsigned char buffer[0x100];
    Kax::ManagerSettings given;
    // Only the temporal group is marked as given; the other groups take their defaults.
    given.mask = Kax::ManagerSettings::kTemporalGiven;
    given.temporal = {buffer, sizeof buffer};
    Kax::Manager manager(&given);
    EXPECT_EQ(manager.GetTemporalBuffer(), buffer);
    EXPECT_EQ(manager.GetFlags() & Kax::Manager::kFlagOwnsTemporal, 0u);
}

// A context that counts which phase reached it.
class CountingContext : public Kax::Context {
public:
    // The overrides only record and do not call the base passes. Those that receive a step append
    // it, as in "root 5000", so a test can compare both the order and the step.
    explicit CountingContext(Kax::Manager* manager) : Context(manager) {}
    void UpdateRoot(std::int32_t step) override { calls.push_back("root " + std::to_string(step)); }
    void UpdateGraph(std::int32_t step) override { calls.push_back("graph " + std::to_string(step)); }
    void UpdateCalc(std::int32_t step) override { calls.push_back("calc " + std::to_string(step)); }
    void UpdateDrawConstruct() override { calls.push_back("draw"); }
    void Settle() override { calls.push_back("settle"); }
    void UpdateExResource() override { calls.push_back("resource"); }
    void CollectEnded() override { calls.push_back("ended"); }
    std::vector<std::string> calls;
};

// Runs one frame in the order the tests expect. Only the root phase is given the time; the graph
// and calc passes must receive the same step from the manager. The two debug phases add nothing to
// the recorded calls.
void RunFrame(Kax::Manager& manager, std::int32_t time) {
    manager.DebugDrawPhase();
    manager.DebugCompositePhase();
    manager.UpdateRootPhase(time);
    manager.UpdateGraphLowPhase();
    manager.UpdateKaxLowPhase();
    manager.UpdateDrawConstructPhase();
    manager.SettlePhase();
    manager.ExResourcePhase();
    manager.EndedGcPhase();
}

TEST(Manager, PhasesRunTheirContextPassWithTheRootStep) {
    Kax::Manager manager(nullptr);
    RunFrame(manager, 5000);  // no current context: nothing
    // Without a current context the root phase does not even store the time.
    EXPECT_EQ(manager.GetFrameTime(), 0);
    // Declared after the manager, so it is destroyed first, while the manager it was built with
    // still exists.
    CountingContext context(&manager);
    manager.SetCurrentContext(&context);
    RunFrame(manager, 5000);
    const std::vector<std::string> withoutResources = {"root 5000", "graph 5000", "calc 5000", "draw", "settle",
                                                       "ended"};
    EXPECT_EQ(context.calls, withoutResources) << "flag 8 clear: no resource phase";
    context.calls.clear();
    // ORs the bit in so that the other manager flags stay as they were.
    manager.SetFlags(manager.GetFlags() | Kax::Manager::kFlagExResource);
    // A different time shows that the step is taken anew each frame: all three stepped passes must
    // now say 2500.
    RunFrame(manager, 2500);
    const std::vector<std::string> withResources = {"root 2500", "graph 2500", "calc 2500", "draw", "settle",
                                                    "resource", "ended"};
    EXPECT_EQ(context.calls, withResources);
    EXPECT_EQ(manager.GetFrameTime(), 2500);
    // The call goes to the manager, but the flag is checked on the current context.
    manager.SetDrawingFlag();
    EXPECT_NE(context.GetFlags() & Kax::Context::kFlagDrawing, 0u);
    manager.ClearDrawingFlag();
    EXPECT_EQ(context.GetFlags() & Kax::Context::kFlagDrawing, 0u);
}

TEST(Manager, DestructionWhileDrawingWarnsAndGoesOn) {
    // Outside the inner block, so the sink is still redirected when the manager's destructor
    // writes its lines.
    LogCapture capture;
    {
        Kax::Manager manager(nullptr);
        manager.SetFlags(manager.GetFlags() | Kax::Manager::kFlagDrawing);
    }
    EXPECT_TRUE(capture.Contains("[vfx.w0] [Manager] destruct warning. on drawing time.\n"));
    EXPECT_TRUE(capture.Contains("[vfx.w4] shutdown vfx manager.\n"));
    // The warning does not cut destruction short: the instance is unregistered all the same.
    EXPECT_EQ(Kax::Manager::GetInstance(), nullptr);
}

TEST(Manager, QueuesRefuseDoublesAndFollowRemovals) {
    Kax::Manager manager(nullptr);
    // Also makes the new context current and provides the effect random source, as the checks
    // below show.
    manager.CreateDefaultContext();
    Kax::Context* context = manager.GetDefaultContext();
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(manager.GetCurrentContext(), context);
    EXPECT_NE(Kax::GetEffectRandom(), nullptr);
    TestEffect* a = TestEffect::Playing(context);
    TestEffect* b = TestEffect::Playing(context);
    // One effect may wait in both queues at once. Doubles are refused per queue, so the NotifyEnd
    // that follows is legal.
    manager.QueueDelete(a);
    manager.NotifyEnd(a);
    // The walk cursor now stands on a's node in the list of all effects.
    EXPECT_EQ(manager.GetWalkCursor(), a->Node(Kax::kListAll));
    manager.QueueDelete(b);
    EXPECT_EQ(manager.GetDeleteQueue().Size(), 2u);
    // One call takes a out of both queues: the delete queue drops from 2 to 1 and the ended queue
    // becomes empty.
    manager.OnDeletedEffect_(a);
    EXPECT_EQ(manager.GetDeleteQueue().Size(), 1u);
    EXPECT_EQ(manager.GetEndedQueue().Size(), 0u) << "also left the ended queue";
    manager.NotifyEnd(b);
    // Reporting b's end as handled leaves the walk cursor null.
    manager.OnNotifiedEnd_(b);
    EXPECT_EQ(manager.GetWalkCursor(), nullptr);
    // The effects' own destructors record them again when the context deletes them.
    manager.OnDeletedEffect_(b);
    // Each round needs a fresh effect, because notifying the same one twice stops. The check
    // accepts any capacity from 40 up, so it does not fix how the queue grows.
    for (int i = 0; i < 40; ++i) manager.NotifyEnd(TestEffect::Playing(context));
    EXPECT_GE(manager.GetEndedQueue().Capacity(), 40u) << "grows past its first 16";
}

TEST(ManagerDeathTest, MisuseStops) {
    EXPECT_DEATH(
        {
            Kax::Manager manager(nullptr);
            manager.SetCurrentContext(nullptr);
        },
        "NULL で初期化はできない");
    EXPECT_DEATH(
        {
            Kax::Manager manager(nullptr);
            manager.CreateDefaultContext();
            TestEffect* effect = TestEffect::Playing(manager.GetDefaultContext());
            manager.QueueDelete(effect);
            manager.QueueDelete(effect);
        },
        "multi delete");
    EXPECT_DEATH(
        {
            Kax::Manager manager(nullptr);
            manager.CreateDefaultContext();
            TestEffect* effect = TestEffect::Playing(manager.GetDefaultContext());
            manager.NotifyEnd(effect);
            manager.NotifyEnd(effect);
        },
        "\\[vfx\\] 重複 notify end effect");
    // The effect was put in neither queue, so there is no entry to take out and the call stops.
    EXPECT_DEATH(
        {
            Kax::Manager manager(nullptr);
            manager.CreateDefaultContext();
            TestEffect* effect = TestEffect::Playing(manager.GetDefaultContext());
            manager.OnDeletedEffect_(effect);
        },
        "\\[vfx\\] Manager::OnDeletedEffect_ miss");
    // Both managers are alive in one scope, which the single registered instance does not allow.
    EXPECT_DEATH(
        {
            Kax::Manager first(nullptr);
            Kax::Manager second(nullptr);
        },
        "a second effects manager");
}

TEST(KivaManager, InitializeAfterWorldCreatesTheDefaultContextBoundToTheWorld) {
    LogCapture capture;
    KivaManager manager(nullptr);
    // Constructing the manager creates no context; that waits for InitializeAfterWorld.
    EXPECT_EQ(manager.GetCurrentContext(), nullptr);
    EmptyWorld world;
    // Held as the interface type, so the checks below compare pointers of the type the getters are
    // expected to return.
    KivaManager::IWorld* commonWorld = &world;
    manager.InitializeAfterWorld(commonWorld);
    ASSERT_NE(manager.GetDefaultContext(), nullptr);
    EXPECT_EQ(manager.GetCurrentContext(), manager.GetDefaultContext());
    EXPECT_EQ(manager.GetDefaultContext()->GetWorld(), commonWorld);
    EXPECT_EQ(manager.GetCommonWorld(), commonWorld);
    ASSERT_NE(manager.GetKivaWorld(), nullptr);
    EXPECT_EQ(manager.GetKivaWorld()->GetCommonWorld(), commonWorld);
    // The resource-model manager made with the bridge manager keeps the world's adapter.
    using Varn::Kiva::Engine::Vfx::VfxResourceModel::VfxResourceModelManager;
    ASSERT_NE(VfxResourceModelManager::GetGlobalInstance(), nullptr);
    // Checked before the comparison below, where two nulls would otherwise match.
    ASSERT_NE(manager.GetKivaWorld()->GetHandleAdapter(), nullptr);
    // The resource-model manager stores the adapter as an integer, so the pointer is converted
    // before comparing.
    EXPECT_EQ(VfxResourceModelManager::GetGlobalInstance()->word,
              reinterpret_cast<std::uintptr_t>(manager.GetKivaWorld()->GetHandleAdapter()));
    EXPECT_EQ(manager.GetDefaultContext()->GetEffectFactory(), KV::Factory::EffectFactory::Get())
        << "the bridge context makes bridge effects";
    // The dummies exist from here to the manager's end.
    ASSERT_NE(Kax::ExResource::ExModelResource::GetDummy(), nullptr);
    EXPECT_EQ(Kax::ExResource::ExModelResource::GetDummy()->GetModel()->GetModelKind(), 3u);
    ASSERT_NE(Kax::ExResource::ExTextureResource::GetDummy(), nullptr);
    EXPECT_EQ(Kax::ExResource::ExTextureResource::GetDummy()->GetTexture()->GetTextureKind(), 1u);
    // The engine's control modules are installed, bases resolved.
    Kax::Context* context = manager.GetDefaultContext();
    // An exact count: installing one more or one fewer control module in InitializeAfterWorld
    // changes it.
    EXPECT_EQ(context->GetControlModuleCount(), 58u);
    // Modules are looked up by their full path. The base is a pointer to another module by the
    // time initialization ends, so its name can be read straight from it.
    const auto* life = context->FindControlModule("Varn/Kiva/Engine/Vfx/KaxControl/Controls/LeafLife");
    ASSERT_NE(life, nullptr);
    ASSERT_NE(life->base, nullptr);
    EXPECT_STREQ(life->base->name, "Varn/Kiva/Engine/Vfx/KaxControl/Controls/AbstractLeafLife");
    EXPECT_NE(context->GetDefaultLeafControl(), nullptr);
    ASSERT_NE(context->GetRootEffect(), nullptr) << "the root controls exist: so does the root effect";
    EXPECT_TRUE(context->GetRootEffect()->IsPlaying());
    namespace VRI = ::Varn::Kiva::Engine::Vfx::RenderInterface;
    const VRI::Interfaces& published = VRI::GetInterfaces();
    EXPECT_NE(published.core, nullptr);
    EXPECT_NE(published.texture, nullptr);
    EXPECT_NE(published.shaderPatch, nullptr);
    // Called explicitly so that the withdrawn interfaces can be checked while the manager object
    // still exists.
    manager.Terminate();
    EXPECT_EQ(VRI::GetCore(), nullptr) << "Terminate withdraws the singletons";
}

TEST(KivaManager, TheDefaultContextIsTheBridgeContextBoundThroughAFixedReference) {
    KivaManager manager(nullptr);
    EmptyWorld world;
    manager.InitializeAfterWorld(&world);
    // The cast gives null for any other context type, so it proves that the bridge context was
    // made.
    auto* context = dynamic_cast<KivaContext*>(manager.GetDefaultContext());
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(context->GetCommonWorld(), &world);
    ASSERT_NE(manager.GetResourceReference(), nullptr);
    EXPECT_TRUE(manager.GetResourceReference()->IsFixed());
    EXPECT_EQ(manager.GetResourceReference()->GetRootNode(), nullptr) << "a world without a graph";
    // The cast to the interface makes both sides the same pointer type; an interface base need not
    // share the address of the whole object.
    EXPECT_EQ(context->GetResourceReference(),
              static_cast<Varn::Kiva::Engine::Vfx::IVfxObject::IResourceReference*>(manager.GetResourceReference()));
    manager.Terminate();
    EXPECT_EQ(manager.GetResourceReference(), nullptr);
    // Reads the context after Terminate, so Terminate has to leave the object alive and only clear
    // its reference.
    EXPECT_EQ(context->GetResourceReference(), nullptr);
}

// A world that answers only its draw layers; unresolved: a layer table whose names the world
// cannot look up (no renderer behind it yet).
class LayerWorld final : public KivaManager::IWorld {
public:
    // Keeps the table of ScreenLayers but finds no name in it, which separates a table that cannot
    // be resolved from a missing one.
    struct Unresolved final : vfxtest::ScreenLayers {
        std::int32_t FindLayer(const char*) override { return -1; }
    };
    explicit LayerWorld(Varn::Kiva::Engine::Common::ISceneObject::IDrawLayerManager* layers) : layers_(layers) {}
    Varn::Kiva::Engine::Common::ISceneObject::IActorContainer* GetActorContainer() override { return nullptr; }
    Varn::Kiva::Engine::Common::ISceneObject::IResourceSceneGraph* GetResourceSceneGraph() override { return nullptr; }
    Varn::Kiva::Engine::Common::ISceneObject::ICameraContainer* GetCameraContainer() override { return nullptr; }
    Varn::Kiva::Engine::Common::ISceneObject::IApplicationConfiguration* GetConfiguration() override { return nullptr; }
    Varn::Kiva::Engine::Common::ISceneObject::IPhysicsSystem* GetPhysicsSystem() override { return nullptr; }
    Varn::Kiva::Engine::Common::ISceneObject::IDrawManager* GetDrawManager() override { return nullptr; }
    Varn::Kiva::Engine::Common::ISceneObject::IDrawLayerManager* GetDrawLayerManager() override { return layers_; }
    Varn::Kiva::Engine::Common::ISceneObject::IBGLayoutController* GetBGLayoutController() override { return nullptr; }
    std::int32_t Unused() override { return 0; }
    Varn::Kiva::Engine::Kinet::Controller::PhysicsHost* GetPhysicsHost() override { return nullptr; }

private:
    // Borrowed and possibly null; the caller keeps the table alive.
    Varn::Kiva::Engine::Common::ISceneObject::IDrawLayerManager* layers_;
};

TEST(KivaManager, BindingTheWorldMirrorsItsDrawLayersWithTheTwoAliases) {
    vfxtest::ScreenLayers table;
    LayerWorld::Unresolved unresolved;
    // A table whose names do not resolve must give the same empty mirror as no table at all.
    struct Case {
        Varn::Kiva::Engine::Common::ISceneObject::IDrawLayerManager* layers;
        std::int32_t count;
    } cases[] = {{&table, 4}, {&unresolved, 0}, {nullptr, 0}};
    for (const Case& c : cases) {
        // Built anew for each case and destroyed at the end of the round, since two managers may
        // not exist together.
        KivaManager manager(nullptr);
        LayerWorld world(c.layers);
        manager.InitializeAfterWorld(&world);
        const Kax::DrawLayer::DrawLayerManager* layers = manager.GetDefaultContext()->GetDrawLayerManager();
        ASSERT_EQ(layers->GetLayerCount(), c.count);
        if (c.count == 0) {
            // With nothing mirrored, even an alias index gives null.
            EXPECT_EQ(layers->GetLayer(-1), nullptr);
            continue;
        }
        ASSERT_NE(layers->GetLayer(-1), nullptr);
        // Negative indexes are the aliases: -1 reaches the layer with value 1 and -2 the one with
        // value 3. Ordinary layers count from 0.
        EXPECT_EQ(layers->GetLayer(-1)->value, 1u) << "\"EFF\"";
        EXPECT_EQ(layers->GetLayer(-2)->value, 3u) << "\"3DMENU\"";
        EXPECT_EQ(layers->GetLayer(2)->options[0], 1u) << "the screen-space layer";
    }
}

TEST(KivaManagerDeathTest, TheCommonWorldIsSetOnceAndOnlyAfterTheWorld) {
    // InitializeAfterWorld has already set the common world on the context, so even the same world
    // is refused a second time.
    EXPECT_DEATH(
        {
            KivaManager manager(nullptr);
            EmptyWorld world;
            manager.InitializeAfterWorld(&world);
            static_cast<KivaContext*>(manager.GetDefaultContext())->SetCommonWorld(&world);
        },
        "\\[KivaContext\\] multiple initialization SetWorld\\(\\)");
    // CreateDefaultContext binds no world, and the common world may be set only after that has
    // happened.
    EXPECT_DEATH(
        {
            KivaManager manager(nullptr);
            manager.CreateDefaultContext();
            EmptyWorld world;
            static_cast<KivaContext*>(manager.GetDefaultContext())->SetCommonWorld(&world);
        },
        "\\[KivaContext\\] call SetWorld\\(\\) ahead of call this");
}

TEST(KivaManager, GetAllEffectsListsTopLevelEffectsAfterTheSkip) {
    KivaManager manager(nullptr);
    // A null world is accepted and still yields a current context.
    manager.InitializeAfterWorld(nullptr);
    Kax::Context* context = manager.GetCurrentContext();
    TestEffect* a = TestEffect::Playing(context);
    TestEffect::Playing(context, a);  // a child: not listed
    TestEffect* b = TestEffect::Playing(context);
    // 1023 slots is the largest size these tests pass successfully; 1024 stops, as the death test
    // below shows.
    KivaManager::Effect* out[1023] = {};
    // Returns the number written, here in creation order. The last argument skips that many
    // top-level effects, so with 1 only b is left and moves to out[0].
    EXPECT_EQ(manager.GetAllEffects(out, 1023, 0), 2);
    EXPECT_EQ(out[0], a);
    EXPECT_EQ(out[1], b);
    EXPECT_EQ(manager.GetAllEffects(out, 1023, 1), 1);
    EXPECT_EQ(out[0], b);
    manager.Terminate();
    EXPECT_EQ(manager.GetAllEffects(out, 10, 0), 0) << "Terminate destroyed them";
}

TEST(KivaManagerDeathTest, MisuseStops) {
    // The second call stops even though both pass a null world, so the check cannot rest on the
    // stored world alone.
    EXPECT_DEATH(
        {
            KivaManager manager(nullptr);
            manager.InitializeAfterWorld(nullptr);
            manager.InitializeAfterWorld(nullptr);
        },
        "multiple initialization");
    EXPECT_DEATH(
        {
            KivaManager manager(nullptr);
            manager.InitializeAfterWorld(nullptr);
            KivaManager::Effect* out[1] = {};
            manager.GetAllEffects(out, 1024, 0);
        },
        "GetAllEffects buffer error\\.");
}

}  // namespace
