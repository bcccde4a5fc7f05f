// The scene actors' markers and name plates over a live scene, a started GUI and the effect
// system's stand-in (no effect manager: plays answer 1, 2, 3 ... and every call is recorded).
#include <app/common/effect/EffectPlay.h>
#include <app/common/gui/GuiManager.h>
#include <app/common/gui/GuiProductIds.h>
#include <app/common/gui/SceneActorGuiInterface.h>
#include <app/common/gui/product/tarka/field/NamePlate.h>
#include <app/common/scene/actor/SceneActorDatabase.h>
#include <app/common/scene/actor/SceneActorSwitchSetters.h>

#include <cstring>
#include <string>
#include <vector>

#include "../scene/SceneFixture.h"
#include <app/common/gui/GuiMemoryAllocator.h>

namespace vireo::gui::test {
namespace scene_actor_gui_test {

using effect::testing::StandInCall;

class SceneActorGuiTest : public scene::test::SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        // The heap and the product ids come up before the manager, and TearDown takes them down in
        // the opposite order.
        ASSERT_NE(GuiMemoryAllocator::createHeap(), nullptr);
        ASSERT_TRUE(createProductIds());
        manager_ = new GuiManager();
        setGuiManager(manager_);
        manager_->initialize();
        // Taking a log also empties it, so calls recorded by an earlier test cannot reach this
        // one's checks.
        effect::testing::takeStandInCalls();
        effect::testing::takePlayedEffects();
        effect::testing::setStandInHandles(true);
        actor_ = scene_->createObject(scene::kSceneObjectActor);
        ASSERT_GE(actor_, 0);
        setSceneActorMainThreadPost(nullptr);
    }
    void TearDown() override {
        scene_actor_gui::releaseIcons(actor_, ids_);
        EXPECT_EQ(scene_actor_gui::companionCount(), 0);
        effect::testing::setStandInHandles(false);
        effect::testing::takeStandInCalls();
        effect::testing::takePlayedEffects();
        setSceneActorMainThreadPost(nullptr);
        // One test switches the GUI off through this bit; left set, it would make the requests of
        // later tests answer 0.
        setDebugOptionBits(1, 1u << 18, false);
        delete manager_;
        setGuiManager(nullptr);
        destroyProductIds();
        GuiMemoryAllocator::destroyHeap();
        SceneTest::TearDown();
    }
    void name(const char* text) { scene::SceneActorSwitchSetters::setDisplayName(*scene_->findActor(actor_), text, false); }
    // A newly requested plate can be looked up after an update, and a closing one needs updates to
    // go away, so the tests step frames between a request and its check.
    void frame() { manager_->update(0.016f); }
    // Looked up afresh on each call, because a companion goes away once it holds nothing.
    SceneActorGuiInterface* companion() { return scene_actor_gui::find(actor_); }
    // The recorded calls of one function on one handle.
    static std::int32_t calls(const std::vector<StandInCall>& log, const char* call, std::int32_t handle) {
        std::int32_t n = 0;
        for (const StandInCall& c : log) n += std::string(c.call) == call && c.handle == handle;
        return n;
    }

    GuiManager* manager_ = nullptr;
    std::int32_t actor_ = -1;
    // Slot 0 is the enemy marker, slot 1 the mission marker and slot 2 the name plate; -1 means
    // empty. The setters write their handles here.
    std::int32_t ids_[3] = {-1, -1, -1};
};

TEST_F(SceneActorGuiTest, EnablingAMarkerTwiceEndsTheFirstBeforePlayingTheSecond) {
    ASSERT_EQ(scene_actor_gui::setEnemyIcon(actor_, true, ids_), 1);
    const std::int32_t first = ids_[0];
    ASSERT_NE(first, -1);
    ASSERT_EQ(scene_actor_gui::setEnemyIcon(actor_, true, ids_), 1);
    const std::int32_t second = ids_[0];
    EXPECT_NE(second, first);
    // The log covers both enable calls, so it shows the first marker finished once and its
    // listener cleared, with the second left running.
    const std::vector<StandInCall> log = effect::testing::takeStandInCalls();
    EXPECT_EQ(calls(log, "finishEffect", first), 1);
    EXPECT_EQ(calls(log, "clearEffectListener", first), 1);
    EXPECT_EQ(calls(log, "finishEffect", second), 0);
    // In order: the first play, the first marker's end, the second play.
    std::vector<std::string> order;
    for (const StandInCall& c : log) order.push_back(c.call);
    // The old marker must end before the new one plays, otherwise two effects would stand over the
    // actor at once.
    EXPECT_EQ(order, (std::vector<std::string>{"playEffectAtPosition", "finishEffect", "clearEffectListener",
                                               "playEffectAtPosition"}));
    for (const StandInCall& c : log) {
        if (std::string(c.call) != "playEffectAtPosition") continue;
        EXPECT_EQ(c.resource, FixedName::fromText("m_reenm_icon"));
        EXPECT_EQ(c.values[0], 6);    // category
        EXPECT_EQ(c.values[1], 128);  // creation word
        EXPECT_EQ(c.values[2], 0);    // flags
    }
    // The mission marker has a slot of its own, so playing it leaves the enemy marker's handle as
    // it was.
    ASSERT_EQ(scene_actor_gui::setMissionIcon(actor_, true, 5, ids_), 1);
    EXPECT_EQ(effect::testing::takeStandInCalls().at(0).resource, FixedName::fromText("m_remission"));
    EXPECT_EQ(ids_[0], second);
    EXPECT_NE(ids_[1], -1);
}

TEST_F(SceneActorGuiTest, DisablingKeepsTheHandleUntilTheEffectEnds) {
    // Disabling an empty slot answers 0 and plays nothing; the companion made for the request does
    // not stay.
    EXPECT_EQ(scene_actor_gui::setEnemyIcon(actor_, false, ids_), 0) << "empty slot";
    EXPECT_EQ(scene_actor_gui::companionCount(), 0) << "a companion that holds nothing goes";
    ASSERT_EQ(scene_actor_gui::setEnemyIcon(actor_, true, ids_), 1);
    const std::int32_t handle = ids_[0];
    effect::testing::takeStandInCalls();
    EXPECT_EQ(scene_actor_gui::setEnemyIcon(actor_, false, ids_), 1);
    EXPECT_EQ(calls(effect::testing::takeStandInCalls(), "finishEffect", handle), 1);
    // Finishing only asks the effect to end. The handle has to stay so that the later end notice
    // can be matched to its slot.
    EXPECT_EQ(ids_[0], handle) << "kept until the effect ends";
    // The notice is called by hand, as no effect manager runs here. A foreign handle must not
    // clear the slot, while the slot's own handle sets it to -1.
    companion()->onEffectFinished(nullptr, handle + 100);  // not ours: nothing
    EXPECT_EQ(companion()->markerHandle(0), handle);
    companion()->onEffectFinished(nullptr, handle);
    EXPECT_EQ(companion()->markerHandle(0), -1);
    // The destroying form destroys instead of finishing.
    SceneActorGuiInterface direct;
    // This companion is built directly to reach the last argument, which chooses between finishing
    // and destroying and which the icon setters used above do not take.
    ASSERT_EQ(direct.setIcon(actor_, true, 1, 0, false), 1);
    const std::int32_t h = direct.markerHandle(1);
    effect::testing::takeStandInCalls();
    EXPECT_EQ(direct.setIcon(actor_, false, 1, 0, true), 1);
    const std::vector<StandInCall> log = effect::testing::takeStandInCalls();
    EXPECT_EQ(calls(log, "destroyEffect", h), 1);
    EXPECT_EQ(calls(log, "finishEffect", h), 0);
    // It lives on the stack, so its marker is let go by hand before it leaves scope.
    direct.releaseMissionIcon();
}

TEST_F(SceneActorGuiTest, ANamePlateNeedsADisplayNameAndGoesWithAMarkersEnd) {
    name("");
    // The name is checked before anything is made: the request answers 0 and the slot stays at -1.
    EXPECT_EQ(scene_actor_gui::setNamePlate(actor_, true, 0, ids_), 0) << "no name, no plate";
    EXPECT_EQ(ids_[2], -1);
    name("Wren");
    ASSERT_EQ(scene_actor_gui::setNamePlate(actor_, true, 3, ids_), 1);
    const std::int32_t id = ids_[2];
    ASSERT_NE(id, -1);
    // A second request succeeds without making another plate, so the id must stay the same. This
    // differs from the markers, which are replaced.
    EXPECT_EQ(scene_actor_gui::setNamePlate(actor_, true, 3, ids_), 1) << "already made";
    EXPECT_EQ(ids_[2], id);
    frame();
    auto* plate = companion()->findNamePlate();
    ASSERT_NE(plate, nullptr);
    EXPECT_EQ(plate->kind, 3);
    EXPECT_EQ(plate->nameText(), "Wren");
    EXPECT_EQ(plate->actor(), actor_);
    EXPECT_EQ(plate->value(), 3);
    // A plate is only shown over the actor, so it must not be able to take the input focus from a
    // menu.
    EXPECT_EQ(plate->flags() & GuiProduct::kFlagFocusable, 0u);
    // A new name reaches the plate when asked.
    name("Wren Ashby");
    // The plate doesn't follow the actor's name by itself. The request answers 1 when it changes
    // the text and 0 when the plate already shows the current name.
    EXPECT_EQ(companion()->requestUpdateName(), 1);
    EXPECT_EQ(plate->nameText(), "Wren Ashby");
    EXPECT_EQ(companion()->requestUpdateName(), 0);
    // A marker's end takes the plate with it.
    ASSERT_EQ(scene_actor_gui::setEnemyIcon(actor_, true, ids_), 1);
    // The companion drops its plate id at once, but the product itself is gone only after the next
    // frame.
    companion()->onEffectFinished(nullptr, ids_[0]);
    EXPECT_EQ(companion()->namePlateId(), -1);
    frame();
    EXPECT_EQ(manager_->findProduct(id, true), nullptr);
}

TEST_F(SceneActorGuiTest, DisablingThePlateClosesItForDestruction) {
    name("Wren");
    ASSERT_EQ(scene_actor_gui::setNamePlate(actor_, true, 0, ids_), 1);
    const std::int32_t id = ids_[2];
    frame();
    EXPECT_EQ(scene_actor_gui::setNamePlate(actor_, false, 0, ids_), 1);
    // The slot is free at once, while the product is still found under its old id, closing with
    // the auto-destroy flag set.
    EXPECT_EQ(ids_[2], -1);
    GuiProduct* closing = manager_->findProduct(id, true);
    ASSERT_NE(closing, nullptr);
    EXPECT_NE(closing->flags() & GuiProduct::kFlagAutoDestroy, 0u);
    // Closing takes some frames. The limit of 60 keeps a plate that never goes from hanging the
    // test; the check after the loop then fails instead.
    for (int i = 0; i < 60 && manager_->findProduct(id, true); ++i) frame();
    EXPECT_EQ(manager_->findProduct(id, true), nullptr);
}

TEST_F(SceneActorGuiTest, WithTheGuiSwitchedOffEveryRequestAnswersZero) {
    name("Wren");
    // With this bit set, even an actor with a valid display name gets no plate, and no marker
    // reaches the effect system.
    setDebugOptionBits(1, 1u << 18, true);
    EXPECT_EQ(scene_actor_gui::setEnemyIcon(actor_, true, ids_), 0);
    EXPECT_EQ(scene_actor_gui::setMissionIcon(actor_, true, 0, ids_), 0);
    EXPECT_EQ(scene_actor_gui::setNamePlate(actor_, true, 0, ids_), 0);
    EXPECT_TRUE(effect::testing::takeStandInCalls().empty()) << "nothing played";
    EXPECT_EQ(ids_[0], -1);
    EXPECT_EQ(ids_[2], -1);
}

TEST_F(SceneActorGuiTest, AReleasedActorLeavesNoEffectAndNoPlate) {
    std::vector<std::int32_t> posted;
    // The post hook is a plain function pointer, so its lambda cannot capture the local vector and
    // reaches it through this static pointer. The pointer is cleared at the end because the vector
    // dies with the test.
    static std::vector<std::int32_t>* gPosted = nullptr;
    gPosted = &posted;
    // The hook only records the handle and never runs the function it is given, which is why no
    // destroyEffect call is expected below.
    setSceneActorMainThreadPost([](void (*)(std::int32_t), std::int32_t handle) { gPosted->push_back(handle); });
    name("Wren");
    ASSERT_EQ(scene_actor_gui::setEnemyIcon(actor_, true, ids_), 1);
    ASSERT_EQ(scene_actor_gui::setMissionIcon(actor_, true, 0, ids_), 1);
    ASSERT_EQ(scene_actor_gui::setNamePlate(actor_, true, 0, ids_), 1);
    const std::int32_t enemy = ids_[0], mission = ids_[1], plate = ids_[2];
    effect::testing::takeStandInCalls();
    // Drops the output printed so far, so the message counted later can only come from the
    // release.
    printed();
    // The scene's release goes through its hook, as the program installs it.
    scene::SceneActorGuiHooks hooks;
    hooks.releaseIcons = &scene_actor_gui::releaseIcons;
    scene::setSceneActorGuiHooks(hooks);
    // Only the enemy handle is stored in the actor, yet the mission marker and the plate must go
    // as well, since the companion holds all three.
    scene_->findActor(actor_)->guiIconIds[0] = enemy;
    scene_->findActor(actor_)->resetGui();
    // The hooks are global; left in place, they would act on the scenes of later tests.
    scene::setSceneActorGuiHooks({});
    EXPECT_EQ(scene_actor_gui::companionCount(), 0);
    const std::vector<StandInCall> log = effect::testing::takeStandInCalls();
    for (std::int32_t h : {enemy, mission}) {
        EXPECT_EQ(calls(log, "finishEffect", h), 1) << h;
        EXPECT_EQ(calls(log, "clearEffectListener", h), 1) << h;
        EXPECT_EQ(calls(log, "destroyEffect", h), 0) << "posted to the main thread";
    }
    // The order is fixed too: the enemy marker is posted before the mission marker.
    EXPECT_EQ(posted, (std::vector<std::int32_t>{enemy, mission}));
    const std::string text = printed();
    EXPECT_EQ(count(text, "SceneActorGuiInterface::_releaseIconNoLock (Uid:" + std::to_string(enemy) + ")\n"), 1u);
    frame();
    EXPECT_EQ(manager_->findProduct(plate, true), nullptr);
    // The release worked on the actor's own ids, so these still hold ended handles. They are
    // emptied before TearDown releases them again.
    for (std::int32_t& id : ids_) id = -1;
    gPosted = nullptr;
}

}  // namespace scene_actor_gui_test
}  // namespace vireo::gui::test
