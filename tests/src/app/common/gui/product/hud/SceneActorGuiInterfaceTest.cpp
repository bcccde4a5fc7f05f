// The scene actors' markers and name plates over a live scene, a started GUI and the effect
// system's stand-in (no effect manager: plays answer 1, 2, 3 ... and every call is recorded).
#include <app/common/effect/EffectPlay.h>
#include <app/common/gui/core/GuiActionObject.h>
#include <app/common/gui/core/GuiProductIds.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/product/hud/SceneActorGuiInterface.h>
#include <app/common/gui/product/tarka/field/NamePlate.h>
#include <app/common/scene/actor/SceneActorDatabase.h>
#include <app/common/scene/actor/SceneActorSwitchSetters.h>

#include <cstring>
#include <string>
#include <vector>

#include "../../../scene/SceneFixture.h"
#include "../../GuiPackageFixture.h"
#include "../../GuiWindowResources.h"
#include <app/common/scene/api/SceneApi.h>
#include <writers/GuiResourceWriter.h>
#include <app/common/gui/core/GuiMemoryAllocator.h>

namespace vireo::gui::test {
namespace scene_actor_gui_test {

using effect::testing::StandInCall;

// The fixture puts a GUI manager over a live scene with one actor. Tests send requests through the
// scene_actor_gui functions, which write their results into ids_, and then check the companion
// object, the recorded effect calls or the products in the manager.
class SceneActorGuiTest : public scene::test::SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        // The steps build on one another: the heap, then the product ids, then the manager, which
        // is made known globally before it is initialized.
        ASSERT_NE(GuiMemoryAllocator::createHeap(), nullptr);
        ASSERT_TRUE(createProductIds());
        manager_ = new GuiManager();
        setGuiManager(manager_);
        manager_->initialize();
        effect::testing::takeStandInCalls();
        effect::testing::takePlayedEffects();
        effect::testing::setStandInHandles(true);
        actor_ = scene_->createObject(scene::kSceneObjectActor);
        ASSERT_GE(actor_, 0);
        setSceneActorMainThreadPost(nullptr);
    }
    void TearDown() override {
        // Releasing the actor's icons must leave no companion behind. The check runs after every
        // test of the fixture, so a companion kept too long fails even where the test itself does
        // not look.
        scene_actor_gui::releaseIcons(actor_, ids_);
        EXPECT_EQ(scene_actor_gui::companionCount(), 0);
        effect::testing::setStandInHandles(false);
        effect::testing::takeStandInCalls();
        effect::testing::takePlayedEffects();
        // The post function and the debug bit are global and are changed by single tests. They are
        // put back here because TearDown also runs when an ASSERT ended the test early.
        setSceneActorMainThreadPost(nullptr);
        setDebugOptionBits(1, 1u << 18, false);
        // Taken down in the reverse of the SetUp order: manager, product ids, heap, and the scene
        // last.
        delete manager_;
        setGuiManager(nullptr);
        destroyProductIds();
        GuiMemoryAllocator::destroyHeap();
        SceneTest::TearDown();
    }
    void name(const char* text) { scene::SceneActorSwitchSetters::setDisplayName(*scene_->findActor(actor_), text, false); }
    void frame() { manager_->update(0.016f); }
    // Looked up afresh at each use, since a companion that holds nothing is removed and a kept
    // pointer could go stale.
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
    // empty.
    std::int32_t ids_[3] = {-1, -1, -1};
};

// A slot holds one effect, so enabling a filled slot ends the old effect and stores the new
// handle. If the old one were not ended first, its handle would be overwritten and nothing could
// finish it later.
TEST_F(SceneActorGuiTest, EnablingAMarkerTwiceEndsTheFirstBeforePlayingTheSecond) {
    ASSERT_EQ(scene_actor_gui::setEnemyIcon(actor_, true, ids_), 1);
    const std::int32_t first = ids_[0];
    ASSERT_NE(first, -1);
    ASSERT_EQ(scene_actor_gui::setEnemyIcon(actor_, true, ids_), 1);
    const std::int32_t second = ids_[0];
    EXPECT_NE(second, first);
    // The log is taken once after both requests, so it holds the calls of the two in the order
    // they were made.
    const std::vector<StandInCall> log = effect::testing::takeStandInCalls();
    EXPECT_EQ(calls(log, "finishEffect", first), 1);
    EXPECT_EQ(calls(log, "clearEffectListener", first), 1);
    EXPECT_EQ(calls(log, "finishEffect", second), 0);
    // In order: the first play, the first marker's end, the second play.
    std::vector<std::string> order;
    for (const StandInCall& c : log) order.push_back(c.call);
    EXPECT_EQ(order, (std::vector<std::string>{"playEffectAtPosition", "finishEffect", "clearEffectListener",
                                               "playEffectAtPosition"}));
    for (const StandInCall& c : log) {
        if (std::string(c.call) != "playEffectAtPosition") continue;
        EXPECT_EQ(c.resource, FixedName::fromText("m_reenm_icon"));
        EXPECT_EQ(c.values[0], 6);    // category
        EXPECT_EQ(c.values[1], 128);  // creation word
        EXPECT_EQ(c.values[2], 0);    // flags
    }
    ASSERT_EQ(scene_actor_gui::setMissionIcon(actor_, true, 5, ids_), 1);
    EXPECT_EQ(effect::testing::takeStandInCalls().at(0).resource, FixedName::fromText("m_remission"));
    // The mission marker has a slot of its own, so the enemy marker's handle stays as it was.
    EXPECT_EQ(ids_[0], second);
    EXPECT_NE(ids_[1], -1);
}

// Disabling asks the effect to finish and keeps the handle, because the effect still runs for a
// while. The slot is emptied when the end is reported with that same handle.
TEST_F(SceneActorGuiTest, DisablingKeepsTheHandleUntilTheEffectEnds) {
    // The request on an empty slot answers 0 and must not leave the companion made for it behind.
    EXPECT_EQ(scene_actor_gui::setEnemyIcon(actor_, false, ids_), 0) << "empty slot";
    EXPECT_EQ(scene_actor_gui::companionCount(), 0) << "a companion that holds nothing goes";
    ASSERT_EQ(scene_actor_gui::setEnemyIcon(actor_, true, ids_), 1);
    const std::int32_t handle = ids_[0];
    effect::testing::takeStandInCalls();
    EXPECT_EQ(scene_actor_gui::setEnemyIcon(actor_, false, ids_), 1);
    EXPECT_EQ(calls(effect::testing::takeStandInCalls(), "finishEffect", handle), 1);
    EXPECT_EQ(ids_[0], handle) << "kept until the effect ends";
    companion()->onEffectFinished(nullptr, handle + 100);  // not ours: nothing
    EXPECT_EQ(companion()->markerHandle(0), handle);
    companion()->onEffectFinished(nullptr, handle);
    EXPECT_EQ(companion()->markerHandle(0), -1);
    // The destroying form destroys instead of finishing.
    SceneActorGuiInterface direct;
    ASSERT_EQ(direct.setIcon(actor_, true, 1, 0, false), 1);
    const std::int32_t h = direct.markerHandle(1);
    effect::testing::takeStandInCalls();
    EXPECT_EQ(direct.setIcon(actor_, false, 1, 0, true), 1);
    const std::vector<StandInCall> log = effect::testing::takeStandInCalls();
    EXPECT_EQ(calls(log, "destroyEffect", h), 1);
    EXPECT_EQ(calls(log, "finishEffect", h), 0);
    // Gives up the slot before the local goes out of scope.
    direct.releaseMissionIcon();
}

// Follows one plate from refusal to removal: an empty display name gives none, a second request
// keeps the first plate, and the end of a marker on the same actor removes it.
TEST_F(SceneActorGuiTest, ANamePlateNeedsADisplayNameAndGoesWithAMarkersEnd) {
    name("");
    EXPECT_EQ(scene_actor_gui::setNamePlate(actor_, true, 0, ids_), 0) << "no name, no plate";
    EXPECT_EQ(ids_[2], -1);
    name("Wren");
    ASSERT_EQ(scene_actor_gui::setNamePlate(actor_, true, 3, ids_), 1);
    const std::int32_t id = ids_[2];
    ASSERT_NE(id, -1);
    EXPECT_EQ(scene_actor_gui::setNamePlate(actor_, true, 3, ids_), 1) << "already made";
    EXPECT_EQ(ids_[2], id);
    // The plate is registered with the manager in a frame, so it is looked up after one.
    frame();
    auto* plate = companion()->findNamePlate();
    ASSERT_NE(plate, nullptr);
    // The value 3 passed to setNamePlate shows up both as the product's kind and as the plate's
    // value.
    EXPECT_EQ(plate->kind, 3);
    EXPECT_EQ(plate->nameText(), "Wren");
    EXPECT_EQ(plate->actor(), actor_);
    EXPECT_EQ(plate->value(), 3);
    EXPECT_EQ(plate->flags() & GuiProduct::kFlagFocusable, 0u);
    // A new name reaches the plate when asked.
    name("Wren Ashby");
    // Answers 1 when the name differs from the one shown and 0 when there is nothing to change, as
    // the second request shows.
    EXPECT_EQ(companion()->requestUpdateName(), 1);
    EXPECT_EQ(plate->nameText(), "Wren Ashby");
    EXPECT_EQ(companion()->requestUpdateName(), 0);
    // A marker's end takes the plate with it.
    ASSERT_EQ(scene_actor_gui::setEnemyIcon(actor_, true, ids_), 1);
    // The reported handle must be the marker's own, as an unknown handle is ignored. The plate id
    // is cleared within this call, and the product is gone after the next frame.
    companion()->onEffectFinished(nullptr, ids_[0]);
    EXPECT_EQ(companion()->namePlateId(), -1);
    frame();
    EXPECT_EQ(manager_->findProduct(id, true), nullptr);
}

// Unlike a marker, the plate's slot is emptied at once. The product lives on while it closes and
// is then destroyed through its auto-destroy flag, so its id is saved beforehand.
TEST_F(SceneActorGuiTest, DisablingThePlateClosesItForDestruction) {
    name("Wren");
    ASSERT_EQ(scene_actor_gui::setNamePlate(actor_, true, 0, ids_), 1);
    const std::int32_t id = ids_[2];
    frame();
    EXPECT_EQ(scene_actor_gui::setNamePlate(actor_, false, 0, ids_), 1);
    EXPECT_EQ(ids_[2], -1);
    GuiProduct* closing = manager_->findProduct(id, true);
    ASSERT_NE(closing, nullptr);
    EXPECT_NE(closing->flags() & GuiProduct::kFlagAutoDestroy, 0u);
    for (int i = 0; i < 60 && manager_->findProduct(id, true); ++i) frame();
    EXPECT_EQ(manager_->findProduct(id, true), nullptr);
}

TEST_F(SceneActorGuiTest, WithTheGuiSwitchedOffEveryRequestAnswersZero) {
    name("Wren");
    // Bit 18 of option word 1 switches this GUI off. Requests then answer 0, play nothing and
    // leave the slots at -1, so a caller sees the same result as for a request that had nothing to
    // do.
    setDebugOptionBits(1, 1u << 18, true);
    EXPECT_EQ(scene_actor_gui::setEnemyIcon(actor_, true, ids_), 0);
    EXPECT_EQ(scene_actor_gui::setMissionIcon(actor_, true, 0, ids_), 0);
    EXPECT_EQ(scene_actor_gui::setNamePlate(actor_, true, 0, ids_), 0);
    EXPECT_TRUE(effect::testing::takeStandInCalls().empty()) << "nothing played";
    EXPECT_EQ(ids_[0], -1);
    EXPECT_EQ(ids_[2], -1);
}

// Releases an actor that has both markers and a plate through the scene's hook. Each marker is
// finished and detached at once, but its destruction is handed to the posting function, so no
// destroyEffect may appear in the log.
TEST_F(SceneActorGuiTest, AReleasedActorLeavesNoEffectAndNoPlate) {
    std::vector<std::int32_t> posted;
    // The post hook is a plain function pointer, so the lambda cannot capture the local vector and
    // reaches it through this static. The pointer is set again on the next line because a static's
    // initializer runs once per program.
    static std::vector<std::int32_t>* gPosted = nullptr;
    gPosted = &posted;
    // Records the handle and does not run the function it is given, which keeps the posted
    // destruction from happening in this test.
    setSceneActorMainThreadPost([](void (*)(std::int32_t), std::int32_t handle) { gPosted->push_back(handle); });
    name("Wren");
    ASSERT_EQ(scene_actor_gui::setEnemyIcon(actor_, true, ids_), 1);
    ASSERT_EQ(scene_actor_gui::setMissionIcon(actor_, true, 0, ids_), 1);
    ASSERT_EQ(scene_actor_gui::setNamePlate(actor_, true, 0, ids_), 1);
    const std::int32_t enemy = ids_[0], mission = ids_[1], plate = ids_[2];
    effect::testing::takeStandInCalls();
    printed();
    // The scene's release goes through its hook, as the program installs it.
    scene::SceneActorGuiHooks hooks;
    hooks.releaseIcons = &scene_actor_gui::releaseIcons;
    scene::setSceneActorGuiHooks(hooks);
    // The actor itself is given the enemy id alone, yet both markers are released below, so the
    // release goes by what the companion holds.
    scene_->findActor(actor_)->guiIconIds[0] = enemy;
    scene_->findActor(actor_)->resetGui();
    // The hooks are global, so they are emptied as soon as the release is done.
    scene::setSceneActorGuiHooks({});
    EXPECT_EQ(scene_actor_gui::companionCount(), 0);
    const std::vector<StandInCall> log = effect::testing::takeStandInCalls();
    for (std::int32_t h : {enemy, mission}) {
        EXPECT_EQ(calls(log, "finishEffect", h), 1) << h;
        EXPECT_EQ(calls(log, "clearEffectListener", h), 1) << h;
        EXPECT_EQ(calls(log, "destroyEffect", h), 0) << "posted to the main thread";
    }
    EXPECT_EQ(posted, (std::vector<std::int32_t>{enemy, mission}));
    const std::string text = printed();
    EXPECT_EQ(count(text, "SceneActorGuiInterface::_releaseIconNoLock (Uid:" + std::to_string(enemy) + ")\n"), 1u);
    frame();
    EXPECT_EQ(manager_->findProduct(plate, true), nullptr);
    // TearDown releases the icons again while the posting lambda is still installed. With the
    // slots at -1 it has no old handles to work on, and the lambda must not run once gPosted is
    // null.
    for (std::int32_t& id : ids_) id = -1;
    gPosted = nullptr;
}

}  // namespace scene_actor_gui_test
}  // namespace vireo::gui::test

// ---- the name plate's own screen over writer-made plate parts ----
namespace vireo::gui::test::name_plate_test {

namespace grw = guiresource;

// Labels get a text box of 160 by 20 because their type needs a style tail. Other types leave
// without a tail, and the caller adds one where it is needed.
grw::Component plateNode(std::uint32_t type, std::int32_t id, std::int32_t parent) {
    grw::Component c;
    c.type = type;
    c.id = id;
    c.parentId = parent;
    if (type == 5) {
        grw::TextStyle style;
        style.boxWidth = 160;
        style.boxHeight = 20;
        c.tail = grw::textStyle(style);
    }
    return c;
}

// Plate 2195 with its labels, icon group, social mark, five good marks and three stars; the
// mission plate 2966 with its stars.
std::vector<std::uint8_t> plateBytes() {
    grw::Resource r;
    r.components.push_back(plateNode(1, 2195, -1));
    grw::Component backing = plateNode(0, 21950, 2195);
    // The number ties the node to the image part pushed below under the same 921950; the two must
    // stay equal.
    backing.tail = grw::primitiveTail(921950);
    r.components.push_back(backing);
    grw::Image image;
    image.width = 176;
    image.height = 28;
    r.parts.push_back({0, 921950, grw::imagePart(image)});
    r.components.push_back(plateNode(5, 2196, 2195));
    r.components.push_back(plateNode(5, 2197, 2195));
    r.components.push_back(plateNode(1, 2199, 2195));
    r.components.push_back(plateNode(1, 2198, 2199));
    r.components.push_back(plateNode(1, 2200, 2199));
    r.components.push_back(plateNode(1, 2504, 2199));
    for (std::int32_t i = 0; i < 5; ++i) r.components.push_back(plateNode(1, 2506 + i, 2504));
    for (std::int32_t i = 0; i < 3; ++i) r.components.push_back(plateNode(1, 2201 + i, 2195));
    // The mission plate reuses ids of the ordinary one, such as 2197 and 2201, so a child has to
    // be searched for from its own plate and not across the whole resource.
    r.components.push_back(plateNode(1, 2966, -1));
    r.components.push_back(plateNode(5, 2197, 2966));
    r.components.push_back(plateNode(1, 2199, 2966));
    r.components.push_back(plateNode(1, 2198, 2199));
    for (std::int32_t i = 0; i < 3; ++i) r.components.push_back(plateNode(1, 2201 + i, 2966));
    return grw::writeResource(r).bytes;
}

// Adds real plate parts and scripted character answers to the marker fixture. Tests create a plate
// directly, change answers_, and ask the plate to update.
class NamePlateTest : public scene_actor_gui_test::SceneActorGuiTest {
protected:
    void SetUp() override {
        // The packages and their source are set before the base SetUp, which creates and
        // initializes the manager that loads from them.
        packages()["font"] = package({{"wfnt18t", testFontMetrics()}});
        packages()["system"] = package({{"gr103", systemWindowBytes()}, {"gr_btlparts01", plateBytes()}});
        GuiPackageSource source;
        source.find = &findPackage;
        setGuiPackageSource(source);
        SceneActorGuiTest::SetUp();
        scene::SceneActorSwitchSetters::setDisplayName(*scene_->findActor(actor_), "Wren", false);
        frame();  // the resident parts load
    }
    void TearDown() override {
        // The answers are reached through a pointer to a member of this test, so the pointer is
        // withdrawn before anything is torn down.
        scene::testing::setCharacterAnswers(nullptr);
        SceneActorGuiTest::TearDown();
        // The source is taken away after the manager is gone and before the packages it looks in
        // are cleared.
        setGuiPackageSource(GuiPackageSource{});
        packages().clear();
    }
    // The answers are copied into the member first, so the pointer stays good after this call and
    // a test can change answers_ later. A plate whose create answers a negative value is deleted
    // here; otherwise the test ends it through the manager.
    tarka::field::NamePlate* plate(const scene::testing::CharacterAnswers& answers) {
        answers_ = answers;
        scene::testing::setCharacterAnswers(&answers_);
        auto* p = new tarka::field::NamePlate();
        const tarka::field::NamePlate::CreateArgs args{actor_, 0, 0};
        if (p->create(&args, "icon_name") < 0) {
            delete p;
            return nullptr;
        }
        return p;
    }
    // A missing node counts as hidden here, so a false answer proves that the node exists and
    // shows, while a true one also fits a node that was taken away.
    static bool hidden(const GuiActionObject* o) { return o == nullptr || (o->flags & kObjectHidden) != 0; }
    scene::testing::CharacterAnswers answers_;
};

// An ordinary character's plate: the name in both labels, its width from the text, the good
// marks and social mark taken away, the stars hidden from the level on, the marker hidden.
TEST_F(NamePlateTest, AnOrdinaryPlateShowsTheNameAndItsStarsByLevel) {
    scene::testing::CharacterAnswers a;
    // Level 2 leaves stars 0 and 1 visible and hides star 2.
    a.star = 2;
    ASSERT_NE(manager_->getProvider(tarka::field::NamePlate::kResource), nullptr);
    tarka::field::NamePlate* p = plate(a);
    ASSERT_NE(p, nullptr);
    ASSERT_NE(p->plateParts(), nullptr) << printed();
    EXPECT_EQ(p->plateParts()->partsId, 2195);
    EXPECT_EQ(p->nameText(), "Wren");
    // The name given to create is kept apart from the actor's display name, which is what the
    // plate shows.
    EXPECT_EQ(p->givenName(), "icon_name");
    EXPECT_EQ(p->getDrawLayer(), 11u);
    EXPECT_EQ(p->goodMark(0), nullptr) << "no good marks for an ordinary character";
    EXPECT_TRUE(hidden(p->marker()));
    EXPECT_FALSE(hidden(p->star(0)));
    EXPECT_FALSE(hidden(p->star(1)));
    EXPECT_TRUE(hidden(p->star(2)));
    EXPECT_EQ(p->plateFlags() & tarka::field::NamePlate::kMission, 0u);
    manager_->destroyProduct(p->getId(), true);
}

// A social character shows as many good marks as its level; a level that is already shown
// changes nothing.
TEST_F(NamePlateTest, ASocialCharacterShowsItsGoodLevel) {
    scene::testing::CharacterAnswers a;
    a.social = true;
    a.good = 3;
    tarka::field::NamePlate* p = plate(a);
    ASSERT_NE(p, nullptr);
    for (std::int32_t i = 0; i < 5; ++i) {
        ASSERT_NE(p->goodMark(i), nullptr) << i;
        // With level 3 the marks 0, 1 and 2 show, and 3 and 4 are hidden.
        EXPECT_EQ(hidden(p->goodMark(i)), i >= 3) << i;
    }
    answers_.good = 5;
    // The request reads the level again and answers the new one, after which the last mark shows
    // as well.
    EXPECT_EQ(p->requestUpdateSnsGoodLevel(), 5);
    EXPECT_FALSE(hidden(p->goodMark(4)));
    manager_->destroyProduct(p->getId(), true);
}

// Stars taken away (-1) stay away: a later level touches none of the freed marks.
TEST_F(NamePlateTest, StarsTakenAwayAreNeverTouchedAgain) {
    scene::testing::CharacterAnswers a;
    a.star = 3;
    tarka::field::NamePlate* p = plate(a);
    ASSERT_NE(p, nullptr);
    answers_.star = -1;
    p->requestUpdateMissionLevel();
    // The pointers are null and not merely flagged as hidden, and the search on the next line
    // confirms that the node has left the tree.
    for (std::int32_t i = 0; i < 3; ++i) EXPECT_EQ(p->star(i), nullptr);
    EXPECT_EQ(GuiActionObject::findById(p->plateParts(), 2201), nullptr);
    // A valid level arrives after the stars were freed. The plate must keep its null pointers,
    // since writing a flag through an old one would touch freed memory.
    answers_.star = 2;
    p->requestUpdateMissionLevel();
    for (std::int32_t i = 0; i < 3; ++i) EXPECT_EQ(p->star(i), nullptr);
    manager_->destroyProduct(p->getId(), true);
}

// A mission character's plate is the mission plate, centred by its small width, and stays
// hidden while its talk test fails.
TEST_F(NamePlateTest, AMissionPlateStaysHiddenWhileItsTalkTestFails) {
    scene::testing::CharacterAnswers a;
    a.mission = true;
    tarka::field::NamePlate* p = plate(a);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->plateParts()->partsId, 2966);
    EXPECT_FLOAT_EQ(p->width(), 0.01f);
    // Several updates are run because the talk test is asked for again as time passes, and the
    // plate must not appear in any of them.
    for (int i = 0; i < 5; ++i) p->update(16.0f);
    EXPECT_TRUE(hidden(p->plateParts()));
    manager_->destroyProduct(p->getId(), true);
}

// The plate follows the HUD's plate switch: open while it is on, closing once it goes off (a
// mission plate, whose width never depends on a font).
TEST_F(NamePlateTest, ThePlateFollowsTheHudsPlateSwitch) {
    scene::testing::CharacterAnswers a;
    a.mission = true;
    tarka::field::NamePlate* p = plate(a);
    ASSERT_NE(p, nullptr);
    // Bit 0x08 of the HUD flags is the plate switch. It is set and later cleared by itself, so the
    // other HUD flags stay as they were.
    manager_->setHudFlags(manager_->getHudFlags() | 0x08);
    p->update(16.0f);
    // Either state is accepted, because the opening may already be over after one update.
    EXPECT_TRUE(p->stateByte() == GuiProduct::kOpening || p->isActive());
    for (int i = 0; i < 60 && !p->isActive(); ++i) p->update(16.0f);
    ASSERT_TRUE(p->isActive());
    manager_->setHudFlags(manager_->getHudFlags() & ~0x08u);
    p->update(16.0f);
    // One update after the switch goes off is enough for the plate to leave the active state.
    EXPECT_FALSE(p->isActive());
    manager_->destroyProduct(p->getId(), true);
}

}  // namespace vireo::gui::test::name_plate_test
