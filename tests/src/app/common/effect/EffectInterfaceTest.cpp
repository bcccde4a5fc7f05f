// The effect interface: the singletons it owns, the pause applied by the next update, the
// debug line and a terminate that frees pending commands unrun.
#include <gtest/gtest.h>

#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceNode.h>
#include <Kiva/Engine/KivaVfx/Kax/EffectCreator.h>
#include <app/common/debug_draw/DebugDraw.h>
#include <app/common/effect/EffectInterface.h>
#include <app/common/effect/EffectManager.h>
#include <app/common/effect/ScreenFilterParamMixer.h>
#include <app/common/effect/object/EffectStageHeight.h>
#include <app/common/io/ExeConfig.h>
#include <util/lib_gf/Config.h>
#include <util/lib_sys/DebugOptions.h>

#include "EffectDoubles.h"

#include <deque>
#include <memory>
#include <string>

namespace {

namespace fx = vireo::effect;
namespace Res = Varn::Kiva::Engine::Dw::SceneGraph::Resource;
using IEffect = Varn::Kiva::Engine::Common::ISceneObject::IEffect;

// Keeps every engine effect it makes, in a deque so that their addresses stay fixed as more are
// added. There is no lock, since these tests create effects from one thread.
class Factory final : public fx::IEngineEffectFactory {
public:
    IEffect* createFromResource(void*, std::uint32_t) override { return &made.emplace_back(); }
    std::int32_t createFromLeaf(void*, std::int32_t, IEffect** out) override {
        *out = &made.emplace_back();
        return 0;
    }
    std::deque<effect_test::RecordingEffect> made;
};

// Puts one key of the executable's configuration in force for as long as the object lives.
class ExeSection {
public:
    ExeSection(const char* key, const char* value) {
        auto* section = new Gf::ConfigElement("tarka.exe");
        section->addDetail(new Gf::ConfigDetail(key, value));
        tree_.addElement(section);
        // Attached last, when the tree already holds the section and its value.
        vireo::io::getExeConfig().attach(&tree_);
    }
    // The destructor's body runs before the members are destroyed, so the configuration lets go of
    // the tree while it still exists.
    ~ExeSection() { vireo::io::getExeConfig().attach(nullptr); }

private:
    Gf::ConfigRoot tree_;
};

// Passes the fixture's node to the finder, which is a plain function pointer without state of its
// own.
Res::ResourceNode* gNode = nullptr;
void* findNode(const FixedName&, std::int32_t, std::int32_t) { return gNode; }
std::uint32_t plentyFree() { return 64u << 20; }

// The interface builds the manager itself, so the test's factory and memory query can only be put
// in afterwards. They have to be there before the first update, which is when engine effects get
// made.
class EffectInterfaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        node_.SetResourceType(Res::MakeTypeCode("veff"));
        gNode = &node_;
        fx::setEffectResourceNodeFinder(&findNode);
        iface_ = std::make_unique<fx::EffectInterface>();
        ASSERT_TRUE(iface_->hasManager());
        iface_->onInitialize();
        manager()->setEngineEffectFactory(&factory_);
        manager()->setFreeBytesQuery(&plentyFree);
    }
    // Starts with a terminate, so a test that has terminated or dropped the interface must set it
    // up again before it ends. The enable state, the debug switch and the drawn texts outlive the
    // interface and are put back here for the next test.
    void TearDown() override {
        iface_->onTerminate();
        iface_.reset();
        fx::setEffectResourceNodeFinder(nullptr);
        gNode = nullptr;
        fx::setEffectEnableState(0);
        vireo::setDebugOptionBits(0, fx::kEffectDebugViewSwitch, false);
        vireo::debug::testing::takeDrawnTexts();
    }
    // Asked for anew on each call, because a test may replace the interface and the manager with
    // it.
    static fx::EffectManager* manager() { return fx::EffectManager::getInstance(); }

    Res::ResourceNode node_;
    Factory factory_;
    std::unique_ptr<fx::EffectInterface> iface_;
};

TEST_F(EffectInterfaceTest, TheInterfaceOwnsTheManagerTheMixerAndTheStageHeight) {
    EXPECT_NE(manager(), nullptr);
    EXPECT_NE(fx::getScreenFilterMixer(), nullptr);
    EXPECT_NE(fx::getEffectStageHeight(), nullptr);
    iface_->onTerminate();
    // The singletons go with the interface object. Terminating alone leaves the manager in place,
    // as the tests that use it after onTerminate show.
    iface_.reset();
    EXPECT_EQ(fx::EffectManager::getInstance(), nullptr);
    EXPECT_EQ(fx::getScreenFilterMixer(), nullptr);
    EXPECT_EQ(fx::getEffectStageHeight(), nullptr);
    iface_ = std::make_unique<fx::EffectInterface>();  // for TearDown
}

TEST_F(EffectInterfaceTest, PauseAndResumeInOneFrameAreAppliedOnceFromTheStateAtTheUpdate) {
    EXPECT_FALSE(manager()->isPauseChangePending());
    iface_->onPause(0);
    EXPECT_EQ(manager()->getPauseHold(0), 0u) << "not before the update";
    // The resume cancels the pause, but the change stays marked as pending: the update looks at
    // the final state and does not replay the two calls.
    iface_->onResume(0);
    EXPECT_TRUE(manager()->isPauseChangePending());
    std::int32_t step = 10000;
    iface_->onUpdate(&step);
    EXPECT_FALSE(manager()->isPauseChangePending());
    EXPECT_EQ(manager()->getPauseHold(0), 0u);
    // The same pause without a resume now lasts until the update and holds the paused categories.
    // The zero above was therefore not due to a pause that never works.
    iface_->onPause(0);
    iface_->onUpdate(&step);
    EXPECT_EQ(manager()->getPauseHold(0), fx::EffectManager::kPausedCategories);
}

TEST_F(EffectInterfaceTest, UpdateRunsTheQueueAndPostUpdateReachesEveryEffect) {
    const std::int32_t h = manager()->addSimpleEffect(FixedName::fromText("fx_fire"), 1, 6, nullptr, 0);
    ASSERT_NE(h, -1);
    std::int32_t step = 10000;
    iface_->onUpdate(&step);
    // One effect was added, so the update made exactly one engine effect.
    EXPECT_EQ(factory_.made.size(), 1u);
    EXPECT_TRUE(manager()->hasEngineEffect(h));
    iface_->onUpdateEnd(&step);
    // The end of the frame may come without a step; the effect must survive that too.
    iface_->onUpdateEnd(nullptr);
    EXPECT_NE(manager()->findEffect(h), nullptr);
}

TEST_F(EffectInterfaceTest, TheDebugLineJoinsTheTwoNamesOnlyWhileItsSwitchIsOn) {
    // The debug text list collects only while debug drawing is on.
    struct DebugDrawingOn {
        // Saves the whole word, not just the one switch. The destructor restores it even when an
        // ASSERT leaves the test early.
        std::uint32_t was = ::vireo::debugOptionWord(::vireo::kDebugDrawWord);
        DebugDrawingOn() { ::vireo::setDebugOptionBits(::vireo::kDebugDrawWord, ::vireo::kDebugDrawSwitch, true); }
        ~DebugDrawingOn() { ::vireo::setDebugOptionWord(::vireo::kDebugDrawWord, was); }
    } drawingOn;
    // The first half of the line follows the enable state and the second half the configured mode,
    // put in upper case: "6ver" becomes FIELD_EFFECT__6VER.
    struct Case {
        std::int32_t enable;
        const char* mode;
        const char* expected;
    } const cases[] = {
        {2, "6ver", "EFFECT_DISABLE_VIREOCONFIG : FIELD_EFFECT__6VER"},
        {0, "on", "EFFECT_ENABLE : FIELD_EFFECT__ON"},
        {1, "off", "EFFECT_DISABLE : FIELD_EFFECT__OFF"},
    };
    for (const Case& c : cases) {
        ExeSection section("field_effect_mode", c.mode);
        // Run again for each case, after its section is attached, so that the mode of this case is
        // the one in force.
        iface_->onInitialize();
        fx::setEffectEnableState(c.enable);
        // Discards what was drawn earlier, so the next two checks see only this case's line.
        vireo::debug::testing::takeDrawnTexts();
        iface_->onDebugDraw();
        EXPECT_TRUE(vireo::debug::testing::takeDrawnTexts().empty()) << "switch off";
        vireo::setDebugOptionBits(0, fx::kEffectDebugViewSwitch, true);
        iface_->onDebugDraw();
        // Switched off before the checks, so the next case starts with the switch off again.
        vireo::setDebugOptionBits(0, fx::kEffectDebugViewSwitch, false);
        const auto texts = vireo::debug::testing::takeDrawnTexts();
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0], c.expected);
    }
}

TEST_F(EffectInterfaceTest, TerminateWithPendingCommandsFreesThemAndCreatesNoEngineEffect) {
    // No update follows, so the three creations are still waiting when the terminate comes.
    for (int i = 0; i < 3; ++i) manager()->addSimpleEffect(FixedName::fromText("fx_fire"), 1, 6, nullptr, 0);
    EXPECT_EQ(manager()->countQueued(), 3);
    iface_->onTerminate();
    EXPECT_EQ(manager()->countQueued(), 0);
    EXPECT_EQ(manager()->countSimpleEffects(), 0);
    std::int32_t step = 0;
    // An update after the terminate must find nothing to run. A creation that had survived would
    // show up in the factory.
    iface_->onUpdate(&step);
    EXPECT_TRUE(factory_.made.empty());
    iface_->onInitialize();  // TearDown terminates again
}

TEST_F(EffectInterfaceTest, TheLayoutHookGivesCategoryTwoUntilTerminate) {
    namespace Kax = Varn::Kiva::Engine::KivaVfx::Kax;
    // The hook is there because the fixture has already initialised the interface.
    const Kax::EffectCreationHook hook = Kax::GetEffectCreationHook();
    ASSERT_NE(hook, nullptr);
    effect_test::RecordingEffect placed;
    // Called directly, as layout code would do for an effect the manager did not create. The
    // effect gets 1u << 2, which is 4, the bit of category 2.
    hook(&placed);
    EXPECT_EQ(placed.userData, 1u << 2);
    iface_->onTerminate();
    EXPECT_EQ(Kax::GetEffectCreationHook(), nullptr);
    iface_->onInitialize();  // TearDown terminates again
}

TEST_F(EffectInterfaceTest, WithoutTheEffectsEngineTheBridgesListFallsBackToTheManagersOwnEffects) {
    // The interface installs the bridge's list; with no effects manager it has nothing to list,
    // so a category switch still reaches the engine effects of the registered effects.
    const std::int32_t h = manager()->addSimpleEffect(FixedName::fromText("fx_fire"), 1, 6, nullptr, 0);
    ASSERT_NE(h, -1);
    std::int32_t step = 10000;
    iface_->onUpdate(&step);
    ASSERT_EQ(factory_.made.size(), 1u);
    effect_test::RecordingEffect& engine = factory_.made.front();
    // Read from the effect instead of written as a constant, so the test does not depend on which
    // category the add call leads to.
    const std::uint32_t category = engine.userData;  // the category bits it was given
    // A zero mask would select no category, and the switch below would then test nothing.
    ASSERT_NE(category, 0u);
    manager()->setCategoryVisible(category, false);
    // The double counts as visible until told otherwise, so this can only be false if the switch
    // reached it.
    EXPECT_FALSE(engine.visible());
    manager()->setCategoryVisible(category, true);
    EXPECT_TRUE(engine.visible());
}

}  // namespace
