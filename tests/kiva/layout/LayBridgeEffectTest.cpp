// The layout's effect manipulator over real bridge effects: the engine tells listeners from the
// thread that drives the effects context (the ended news in its settle pass, the released news
// when it deletes the effect), so a manipulator that is destroyed, or destroys its effect,
// while the effect ends leaves nothing behind that is told afterwards.
#include "../vfx/EffectNodeScope.h"
#include "LayoutTestSupport.h"

#include <Kiva/Engine/Common/ISceneObject/IEffect.h>
#include <Kiva/Engine/KivaVfx/Kax/EffectCreator.h>
#include <Kiva/Engine/Lay/Default/External/Vfx/LayEffectManager.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

namespace KV = Varn::Kiva::Engine::KivaVfx::Kax;
namespace SO = Varn::Kiva::Engine::Common::ISceneObject;
namespace Lay = Varn::Kiva::Engine::Lay::Calyra;
namespace CE = Lay::External;
using Varn::Kiva::Engine::Lay::Default::External::Vfx::LayEffectManipulator;
using namespace vfxtest::nodes;

// Makes every manipulator's effect the default effect of one effect node.
struct NodeEngine : KV::IInnerEffectCreator {
    Sg::EffectResourceSgnode* node = nullptr;
    SO::IEffect* CreateEffect(KV::EffectCreator& creator, void*, const void*) override {
        return KV::CreateDefaultEffect(node, &creator);
    }
};

struct Watcher : SO::IEffectListener {
    void OnEffectEvent(SO::IEffect*, std::int32_t) override {}
    void OnEffectFinished(SO::IEffect* effect) override {
        heard.push_back("ended");
        if (onEnded) onEnded(effect);
    }
    void OnEffectDestroyed(SO::IEffect*, std::int32_t) override { heard.push_back("released"); }
    std::vector<std::string> heard;
    std::function<void(SO::IEffect*)> onEnded;
};

class LayBridgeEffectTest : public laytest::LayMemoryFixture {
protected:
    void SetUp() override {
        LayMemoryFixture::SetUp();
        scope = std::make_unique<NodeScope>();
        engine.node = scope->Make("spark");
        KV::SetInnerEffectCreator(&engine);
        KV::SetEffectAutoRelease(true);
        manipulator = new (Lay::LayTag("Kiva.Lay.Extrn.Vfx")) LayEffectManipulator;
        ASSERT_NE(manipulator, nullptr);
        ASSERT_TRUE(manipulator->Setup(CE::EffectBindRequest{&instance, 7, nullptr}));
    }
    void TearDown() override {
        delete manipulator;
        KV::SetEffectAutoRelease(false);
        KV::SetInnerEffectCreator(nullptr);
        scope.reset();
        LayMemoryFixture::TearDown();
    }
    void PlayToTheEnd() {
        vfxtest::scope::root.lifeRunning = true;
        scope->Frame();
        vfxtest::scope::root.lifeRunning = false;
        for (int i = 0; i < 4; ++i) scope->Frame();
    }
    std::unique_ptr<NodeScope> scope;
    NodeEngine engine;
    LayEffectManipulator* manipulator = nullptr;
    int instance = 0;
};

TEST_F(LayBridgeEffectTest, AnEndingEffectIsDroppedByItsManipulatorOnce) {
    ASSERT_TRUE(manipulator->Create(true, nullptr));
    SO::IEffect* effect = manipulator->GetEffect();
    ASSERT_NE(effect, nullptr);
    EXPECT_TRUE(effect->IsPlaying());
    Watcher later;
    effect->AddListener(&later);
    PlayToTheEnd();
    EXPECT_EQ(manipulator->GetEffect(), nullptr) << "auto-release: the manipulator destroyed its effect";
    EXPECT_EQ(later.heard, (std::vector<std::string>{"released"})) << "the round stopped with the release";
    EXPECT_TRUE(scope->effects.context->GetList(vfxtest::scope::Kax::kListAll).IsEmpty());
}

TEST_F(LayBridgeEffectTest, AManipulatorDestroyedWhileItsEffectEndsIsNeverToldAgain) {
    ASSERT_TRUE(manipulator->Create(true, nullptr));
    SO::IEffect* effect = manipulator->GetEffect();
    ASSERT_NE(effect, nullptr);
    // A listener ahead of the manipulator destroys it during the ended round.
    Watcher first;
    effect->RemoveListener(manipulator);
    effect->AddListener(&first);
    effect->AddListener(manipulator);
    first.onEnded = [this](SO::IEffect*) {
        delete manipulator;
        manipulator = nullptr;
    };
    PlayToTheEnd();
    EXPECT_EQ(manipulator, nullptr);
    EXPECT_EQ(first.heard, (std::vector<std::string>{"ended", "released"}));
    EXPECT_TRUE(scope->effects.context->GetList(vfxtest::scope::Kax::kListAll).IsEmpty());
}

}  // namespace
