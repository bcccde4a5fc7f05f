// The 3-D primitive over the real effect manager, whose engine effects record what they are
// asked: the play (kind, listener), the update's matrix without translation, position and
// colour, hiding through the active command, the started effect joining its screen's draw node
// and the finished one leaving it, and a failed play that sends nothing.
#include "../GuiScreenFixture.h"
#include "../../effect/EffectDoubles.h"

#include <app/common/effect/EffectApi.h>
#include <app/common/effect/EffectManager.h>
#include <app/common/effect/EffectServices.h>
#include <app/common/effect/object/SimpleEffect.h>
#include <app/common/gui/component/GuiPrimitive3D.h>
#include <app/common/gui/render/GuiDrawBridge.h>

#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceNode.h>
#include <Kiva/Engine/Vfx/Common/Io/Printer.h>

#include <deque>
#include <memory>
#include <vector>

namespace vireo::gui::test {
namespace gui_primitive3d_test {

namespace fx = vireo::effect;
namespace Res = Varn::Kiva::Engine::Dw::SceneGraph::Resource;
using IEffect = Varn::Kiva::Engine::Common::ISceneObject::IEffect;
using Printer = Varn::Kiva::Engine::Vfx::Common::Io::Printer;

// Gives the effect manager a RecordingEffect for each engine effect it asks for, by resource or by
// leaf, so a test can read back the matrices, positions and colours that reached the engine.
class Factory final : public fx::IEngineEffectFactory {
public:
    IEffect* createFromResource(void*, std::uint32_t) override { return &made.emplace_back(); }
    std::int32_t createFromLeaf(void*, std::int32_t, IEffect** out) override {
        *out = &made.emplace_back();
        return 0;
    }
    // A deque, because emplace_back leaves earlier elements where they are. The manager holds raw
    // pointers to them, which a growing vector would invalidate. The factory keeps ownership.
    std::deque<effect_test::RecordingEffect> made;
};

// The finder is a plain function pointer without a context argument, so the fixture passes its
// node through this global. findNode ignores the name and returns the same node for any lookup, or
// null once TearDown has cleared it.
Res::ResourceNode* gNode = nullptr;
void* findNode(const FixedName&, std::int32_t, std::int32_t) { return gNode; }
// A constant 64 MiB (64 * 1,048,576 = 67,108,864 bytes), so the answer does not depend on the real
// heap's fill.
std::uint32_t plentyFree() { return 64u << 20; }

class GuiPrimitive3DTest : public GuiScreenTest {
protected:
    void SetUp() override {
        GuiScreenTest::SetUp();
        // The manager's set-up limits the effects printer, which other tests read.
        printLimit_ = Printer::GetInstance()->GetLevelLimit();
        node_.SetResourceType(Res::MakeTypeCode("veff"));
        gNode = &node_;
        // Finder and services are installed before the manager is built and removed only after it
        // is gone, so it does not run without them.
        fx::setEffectResourceNodeFinder(&findNode);
        fx::setEffectServices(&scene_);
        effects_ = std::make_unique<fx::EffectManager>();
        effects_->setupFromConfiguration();
        effects_->setEngineEffectFactory(&factory_);
        effects_->setFreeBytesQuery(&plentyFree);
    }
    void TearDown() override {
        // The GUI manager goes while the effect manager still stands, because a primitive
        // destroyed with a playing effect queues a destroy command for it.
        delete manager;
        manager = nullptr;
        // Null when a test has already shut the effect manager down itself, as the failed-play
        // test does.
        if (effects_) effects_->terminate();
        effects_.reset();
        fx::setEffectServices(nullptr);
        fx::setEffectResourceNodeFinder(nullptr);
        gNode = nullptr;
        Printer::GetInstance()->SetLevelLimit(printLimit_);
        GuiScreenTest::TearDown();
    }
    // The queued commands as (id, handle), oldest first; the queue is emptied.
    std::vector<std::pair<std::uint32_t, std::int32_t>> drain(std::vector<fx::EffectCommand>* kept = nullptr) {
        std::vector<std::pair<std::uint32_t, std::int32_t>> out;
        // The predicate accepts every id, so the queue ends up empty. The commands taken are the
        // caller's to free, and kept receives copies by value, made before freeCommand, that stay
        // readable afterwards.
        for (fx::EffectCommand* c : effects_->takeCommands([](std::uint32_t) { return true; })) {
            out.emplace_back(c->id, c->handle);
            if (kept) kept->push_back(*c);
            fx::EffectManager::freeCommand(c);
        }
        return out;
    }

    // Members are destroyed in reverse order, so the node, factory and services declared before
    // effects_ outlive the manager that points to them.
    Res::ResourceNode node_;
    Factory factory_;
    effect_test::SceneServices scene_;
    std::unique_ptr<fx::EffectManager> effects_;
    std::uint32_t printLimit_ = 0;
};

TEST_F(GuiPrimitive3DTest, PlaysWithKindSevenAndFollowsItsTransformColourAndVisibility) {
    TestScreen* screen = make("#fx3d");
    auto* prim = new GuiPrimitive3D();
    prim->position = {300.0f, 200.0f, 0.0f, 1.0f};
    prim->scaleX = 2.0f;
    // Four different channel values, so that swapped channels would show in the checks below.
    prim->setColor(255, 128, 0, 51);
    screen->getRoot()->appendChild(prim);
    prim->setOwnerProduct(screen);
    const std::int32_t h = prim->playEffect("m_rep_load", GuiPrimitive3D::kResourceEffectKind);
    ASSERT_NE(h, -1);
    EXPECT_EQ(prim->effectHandle, h);
    EXPECT_STREQ(prim->effectName.c_str(), "m_rep_load");
    EXPECT_EQ(effects_->findEffect(h)->getListener(), prim);
    effects_->update();
    // The cast holds because Factory creates nothing but RecordingEffects. The engine effect is
    // looked up after an update of the manager; playEffect itself returns only a handle.
    auto* engine = static_cast<effect_test::RecordingEffect*>(fx::getEngineEffect(h));
    ASSERT_NE(engine, nullptr);
    EXPECT_TRUE(engine->userData & (1u << 7)) << "the kind is the effect's category";
    std::vector<fx::EffectCommand> kept;

    prim->update(16.0f);
    effects_->update();  // whatever was queued rather than sent at once
    EXPECT_EQ(engine->world[3].x, 0.0f) << "the matrix goes without its translation";
    EXPECT_EQ(engine->world[3].y, 0.0f);
    EXPECT_EQ(engine->world[3].w, 1.0f);
    EXPECT_FLOAT_EQ(engine->world[0].x, 2.0f);
    ASSERT_FALSE(engine->positions.empty());
    // The screen position reaches the effect about the screen's centre, y up.
    EXPECT_FLOAT_EQ(engine->positions.back().x, 300.0f - 640.0f);
    // With x 300 and y 200 the effect stands at (-340, 160): left of the centre and above it.
    EXPECT_FLOAT_EQ(engine->positions.back().y, 360.0f - 200.0f);
    ASSERT_FALSE(engine->colours.empty());
    // Channels arrive divided by 255: 255 becomes 1, 128 about 0.502 and the alpha 51 becomes 0.2.
    EXPECT_FLOAT_EQ(engine->colours.back().x, 1.0f);
    EXPECT_FLOAT_EQ(engine->colours.back().y, 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(engine->colours.back().w, 51.0f / 255.0f);

    // Throws away what play and update queued, so the next drain shows the commands of setHidden
    // alone.
    drain();
    prim->setHidden(true);
    kept.clear();
    drain(&kept);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].id, fx::EffectManager::kCmdActive);
    EXPECT_EQ(kept[0].handle, h);
    EXPECT_EQ(kept[0].words[0], 0) << "hidden";
    EXPECT_EQ(kept[0].words[1], 0);
    EXPECT_EQ(kept[0].words[2], 1);
    EXPECT_EQ(prim->effectHandle, h) << "a hidden primitive keeps its effect";
    prim->setHidden(false);
    kept.clear();
    drain(&kept);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].words[0], 1);
}

TEST_F(GuiPrimitive3DTest, AStartedEffectJoinsTheScreensDrawNodeAndTheFinishedOneLeaves) {
    TestScreen* screen = make("#fx3d");
    auto* prim = new GuiPrimitive3D();
    screen->getRoot()->appendChild(prim);
    prim->setOwnerProduct(screen);
    const std::int32_t h = prim->playEffect("m_rep_load", GuiPrimitive3D::kResourceEffectKind);
    ASSERT_NE(h, -1);
    effects_->update();
    IEffect* engine = fx::getEngineEffect(h);
    // Counts are taken before the start and compared as differences, since the screen may already
    // have holders of its own.
    const std::uint32_t own = screen->holderCount();
    const std::int32_t items = screen->getDrawObject()->GetItemCount();
    // The test calls the listener callback directly, so the moment of joining does not depend on
    // when the manager would report the start.
    prim->onEffectStarted(engine, h);
    ASSERT_EQ(screen->holderCount(), own + 1);
    EXPECT_EQ(screen->getDrawObject()->GetItemCount(), items + 1);
    bool keyed = false;
    // The handle and the item type must match on the same holder; a holder with the right value
    // but another kind of item does not count.
    for (DrawControllerItemHolder* holder = screen->firstHolder(); holder;
         holder = static_cast<DrawControllerItemHolder*>(holder->next))
        keyed = keyed || (holder->value == h && dynamic_cast<GuiDrawEffectControllerItem*>(holder->item));
    EXPECT_TRUE(keyed) << "the item is keyed by the handle";
    drain();
    prim->onEffectFinished(engine, h);
    EXPECT_EQ(screen->holderCount(), own);
    EXPECT_EQ(screen->getDrawObject()->GetItemCount(), items);
    EXPECT_EQ(prim->effectHandle, -1);
    // The effect itself is still known to the manager, since its destroy is only queued. Just the
    // link back to the primitive is cut.
    ASSERT_NE(effects_->findEffect(h), nullptr);
    EXPECT_EQ(effects_->findEffect(h)->getListener(), nullptr)
        << "forgotten at once: the queued destroy may run after the primitive is deleted";
    const std::vector<std::pair<std::uint32_t, std::int32_t>> destroyed = {{fx::EffectManager::kCmdDestroy, h}};
    EXPECT_EQ(drain(), destroyed);
    // Gone: the destructor sends nothing more.
    prim->detach();
    // Taken out of the tree first, so that the root keeps no pointer to the deleted child. As
    // effectHandle is already -1, a second destroy for the same handle would be an error.
    delete prim;
    EXPECT_TRUE(drain().empty());
}

TEST_F(GuiPrimitive3DTest, ADestroyedPrimitiveEndsItsPlayingEffectAndAFailedPlaySendsNothing) {
    auto prim = std::make_unique<GuiPrimitive3D>();
    const std::int32_t h = prim->playEffect("m_rep_load", 7);
    ASSERT_NE(h, -1);
    // Empties the queue, so that the destroy command is the only one left to compare after the
    // reset.
    drain();
    prim.reset();
    const std::vector<std::pair<std::uint32_t, std::int32_t>> destroyed = {{fx::EffectManager::kCmdDestroy, h}};
    EXPECT_EQ(drain(), destroyed);
    // Accepts both outcomes: an effect that is already gone, or one that still waits for its
    // destroy but has no listener.
    EXPECT_EQ(effects_->findEffect(h) ? effects_->findEffect(h)->getListener() : nullptr, nullptr)
        << "forgotten before the destroy";

    // Without an effect manager the play fails: handle -1 and no call follows.
    effects_->terminate();
    effects_.reset();
    // Drops calls recorded earlier, so that the list read below starts with the failed play.
    fx::testing::takeStandInCalls();
    GuiPrimitive3D failed;
    EXPECT_EQ(failed.playEffect("m_rep_load", 7), -1);
    failed.update(16.0f);
    failed.setHidden(true);
    // The stand-in records the play itself; nothing may follow it.
    std::vector<fx::testing::StandInCall> calls = fx::testing::takeStandInCalls();
    ASSERT_FALSE(calls.empty());
    EXPECT_STREQ(calls[0].call, "playEffectAtPosition");
    EXPECT_EQ(calls[0].handle, -1);
    EXPECT_EQ(calls.size(), 1u);
}

}  // namespace gui_primitive3d_test
}  // namespace vireo::gui::test
