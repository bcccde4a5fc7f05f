// Simple effects made through the effects bridge from effect resource nodes of writer-built
// "veff" blocks: the whole-resource road with and without the game's resolver, the leaf road
// whose "Caster" and "Target" are the VFX actors of the effect's objects, and the failures.
#include "../../../../kiva/vfx/EffectNodeScope.h"
#include "../../../../kiva/vfx/LogCapture.h"

#include <app/common/effect/EffectServices.h>
#include <app/common/effect/ISimpleEffectListener.h>
#include <app/common/effect/object/SimpleEffect.h>
#include <app/common/effect/object/SimpleEffectLeaf.h>

#include <Kiva/Engine/Common/ISceneObject/IEffect.h>
#include <Kiva/Engine/Fw/SceneObject/Actor.h>
#include <Kiva/Engine/Fw/SceneObject/VfxActor.h>
#include <Kiva/Engine/Fw/SceneObject/VfxContainer.h>
#include <Kiva/Engine/KivaVfx/Kax/EffectCreator.h>
#include <Kiva/Engine/KivaVfx/Kax/KivaEffect.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

namespace fx = vireo::effect;
namespace KV = Varn::Kiva::Engine::KivaVfx::Kax;
namespace SO = Varn::Kiva::Engine::Common::ISceneObject;
namespace FwSO = Varn::Kiva::Engine::Fw::SceneObject;
namespace IV = Varn::Kiva::Engine::Vfx::IVfxObject;
using namespace vfxtest::nodes;

// Objects by handle: part 0 of each is its engine actor.
struct Objects : fx::IEffectServices {
    std::map<std::int32_t, FwSO::Actor*> actors;
    FwSO::Actor* getActorPartKivaActor(std::int32_t handle, std::int32_t part) override {
        auto it = actors.find(handle);
        return part == 0 && it != actors.end() ? it->second : nullptr;
    }
};

struct Heard : fx::ISimpleEffectListener {
    void onEffectStarted(SO::IEffect*, std::int32_t) override { lines.push_back("started"); }
    void onEffectEnded(SO::IEffect*, std::int32_t) override { lines.push_back("ended"); }
    void onEffectFinished(SO::IEffect*, std::int32_t) override { lines.push_back("finished"); }
    std::vector<std::string> lines;
};

class SimpleEffectCreationTest : public ::testing::Test {
protected:
    void SetUp() override { fx::setEffectServices(&objects); }
    void TearDown() override { fx::setEffectServices(nullptr); }
    Objects objects;
};

TEST_F(SimpleEffectCreationTest, AWholeResourceEffectPlaysToItsEndAndTellsTheGame) {
    NodeScope scope;
    Sg::EffectResourceSgnode* node = scope.Make("spark");
    Heard heard;
    {
        fx::SimpleEffect e;
        e.setListener(&heard);
        ASSERT_EQ(e.createFromResource(node, 0), 0);
        ASSERT_NE(e.getEffect(), nullptr);
        EXPECT_EQ(KV::FromSceneEffect(e.getEffect())->memoryCategory, 11u) << "no resolver: the engine's own";
        e.getEffect()->Play();
        scope.Frame();
        vfxtest::scope::root.lifeRunning = false;
        scope.Frame();
        scope.Frame();
        // The game hands an ended effect back at once; the engine deletes it at its next pass.
        EXPECT_EQ(e.getEffect(), nullptr);
        scope.Frame();
        EXPECT_EQ(heard.lines, (std::vector<std::string>{"started", "ended", "finished"}));
    }
    EXPECT_TRUE(scope.effects.context->GetList(vfxtest::scope::Kax::kListAll).IsEmpty());
}

// An icon whose object has gone hands its effect back to the engine, which deletes it at its
// next pass and tells its listeners then; a simple effect destroyed before that pass (a destroy
// request, a map change) must have stopped listening.
TEST_F(SimpleEffectCreationTest, AnEffectDestroyedBeforeTheEngineDeletesWhatItHandedBackIsNotToldLater) {
    NodeScope scope;
    Sg::EffectResourceSgnode* node = scope.Make("spark");
    Heard heard;
    auto* e = new fx::SimpleEffect();
    e->setListener(&heard);
    ASSERT_EQ(e->createFromResource(node, 0), 0);
    auto* engine = dynamic_cast<KV::SceneEffect*>(e->getEffect());
    ASSERT_NE(engine, nullptr);
    e->bindWithText(-1, "icon_name");
    e->onUpdateOriginalBind();
    ASSERT_EQ(e->getEffect(), nullptr) << "handed back";
    EXPECT_EQ(engine->GetSceneListenerCount(), 1u) << "still listened to, for its deletion";
    delete e;
    EXPECT_EQ(engine->GetSceneListenerCount(), 0u);
    scope.Frame();
    EXPECT_EQ(heard.lines, std::vector<std::string>{"finished"}) << "told once, by the destruction";
    EXPECT_TRUE(scope.effects.context->GetList(vfxtest::scope::Kax::kListAll).IsEmpty());
}

// Without a destruction in between, the deletion's news still arrives and queues the
// effect's own destruction.
TEST_F(SimpleEffectCreationTest, WhatAnEffectHandedBackIsDeletedByTheEngineAndTheEffectHearsIt) {
    NodeScope scope;
    Sg::EffectResourceSgnode* node = scope.Make("spark");
    Heard heard;
    fx::SimpleEffect e;
    e.setListener(&heard);
    ASSERT_EQ(e.createFromResource(node, 0), 0);
    e.bindWithText(-1, "icon_name");
    e.onUpdateOriginalBind();
    scope.Frame();
    EXPECT_EQ(heard.lines, std::vector<std::string>{"finished"});
    EXPECT_TRUE(scope.effects.context->GetList(vfxtest::scope::Kax::kListAll).IsEmpty());
}

TEST_F(SimpleEffectCreationTest, TheResolverGivesTheCreationWordAsTheMemoryCategory) {
    NodeScope scope;
    Sg::EffectResourceSgnode* node = scope.Make("spark");
    fx::SimpleEffect e;
    e.setFlags(fx::SimpleEffect::kResolverOptionA);
    ASSERT_EQ(e.createFromResource(node, 128, true), 0);
    EXPECT_EQ(KV::FromSceneEffect(e.getEffect())->memoryCategory, 128u);

    const fx::SimpleEffectResolver resolver(128, true, false);
    EXPECT_EQ(resolver.GetMemoryCategory(), 128u);
    EXPECT_EQ(resolver.GetKind(), 8u);
    EXPECT_EQ(resolver.GetQuery3(), 8u);
    EXPECT_EQ(resolver.GetQuery4(), 128u);
    EXPECT_FALSE(resolver.GetQuery5());
    EXPECT_TRUE(resolver.GetQuery7());
    EXPECT_FALSE(resolver.GetQuery8());
}

TEST_F(SimpleEffectCreationTest, ALeafEffectNamesItsCasterAndTarget) {
    NodeScope scope;
    fixtures::VeffDescription d = vfxtest::scope::Plain();
    d.leaf.actorNames = {"Caster", "Target", "Other"};
    d.leaf.actorIndices = {0, 1, 2};
    Sg::EffectResourceSgnode* node = scope.Make("duel", d);
    FwSO::Actor caster("caster", 1, nullptr), target("target", 2, nullptr);
    objects.actors = {{10, &caster}, {20, &target}};
    fx::SimpleEffect e;
    e.setCasterTarget(10, 20);
    ASSERT_EQ(e.createFromLeaf(node, 3), 0);
    Varn::Kiva::Engine::Vfx::Kax::BaseUpdatableEffect* engine = KV::FromSceneEffect(e.getEffect());
    ASSERT_EQ(engine->GetActorCount(), 3u);
    EXPECT_EQ(engine->GetActor(0), static_cast<IV::IActor*>(caster.CreateVfxActor()));
    EXPECT_EQ(engine->GetActor(1), static_cast<IV::IActor*>(target.CreateVfxActor()));
    EXPECT_EQ(engine->GetActor(2), scope.effects.effects.GetDefaultActor()) << "a name the leaf does not know";
    e.stopAndRelease();
    scope.Frame();
}

// What the cutscene listener does with its effects: hand them to the actor's container, which
// deletes an effect that has finished.
TEST_F(SimpleEffectCreationTest, ABridgeEffectHandedToAnActorsContainerPlaysToItsEnd) {
    NodeScope scope;
    Sg::EffectResourceSgnode* node = scope.Make("spark");
    FwSO::Actor actor("hero", 1, nullptr);
    FwSO::VfxContainer box(&actor);
    SO::IEffect* effect = KV::CreateDefaultEffect(node, nullptr);
    ASSERT_NE(effect, nullptr);
    box.AddEffect(effect);
    effect->Play();
    EXPECT_EQ(box.GetEffectCount(), 1);
    scope.Frame();
    EXPECT_TRUE(effect->IsPlaying()) << "the container does not hold it back";
    scope.Frame();
    vfxtest::scope::root.lifeRunning = false;
    scope.Frame();
    scope.Frame();
    EXPECT_EQ(box.GetEffectCount(), 0) << "finished and deleted by the container";
    EXPECT_TRUE(scope.effects.context->GetList(vfxtest::scope::Kax::kListAll).IsEmpty());
}

TEST_F(SimpleEffectCreationTest, TheLeafResolvesExactlyCasterAndTarget) {
    FwSO::Actor caster("caster", 1, nullptr), target("target", 2, nullptr);
    fx::SimpleEffectLeaf leaf(caster.CreateVfxActor(), target.CreateVfxActor());
    EXPECT_EQ(leaf.GetKind(), 32u);
    EXPECT_EQ(leaf.GetQuery4(), 128u);
    struct Case {
        const char* name;
        std::int32_t length;
        IV::IActor* expected;
    };
    const Case cases[] = {
        {"Caster", 6, caster.CreateVfxActor()}, {"Target", 6, target.CreateVfxActor()},
        {"caster", 6, nullptr},                 {"Cast", 4, nullptr},
        {"CasterX", 7, nullptr},                {nullptr, 0, nullptr},
    };
    for (const Case& c : cases) EXPECT_EQ(leaf.GetActor(c.name, c.length), c.expected) << (c.name ? c.name : "null");
}

TEST_F(SimpleEffectCreationTest, FailuresAnswerAnErrorNeverSuccess) {
    NodeScope scope;
    fx::SimpleEffect e;
    EXPECT_EQ(e.createFromResource(nullptr, 0), -1);
    EXPECT_EQ(e.createFromLeaf(nullptr, 0), -1);
    // A node that makes no effect and has no error of its own: -1, and the leaf road says so.
    SG::ReferencePtr<R::ResourceNode> root(new (mem::MakeTag("test")) Sg::RootResourceSgnode());
    EXPECT_EQ(e.createFromResource(root.Get(), 0), -1);
    vfxtest::LogCapture log;
    EXPECT_EQ(e.createFromLeaf(root.Get(), 2), -1);
    EXPECT_TRUE(log.Contains("SimpleEffect::createFromLeaf: error(0) "));
    EXPECT_EQ(e.getEffect(), nullptr);
}

}  // namespace
