// Simple effects over a recording scene-side effect: hide and hold reasons, the timer, fades,
// movement under a paused manager, object matches, binding and icons, the listener relay.
#include <gtest/gtest.h>

#include <app/common/effect/EffectManager.h>
#include <app/common/effect/EffectMoveControl.h>
#include <app/common/effect/ISimpleEffectListener.h>
#include <app/common/effect/VireoVfxActor.h>
#include <app/common/effect/object/SimpleEffect.h>

#include "EffectDoubles.h"

#include <Kiva/Engine/Fw/SceneObject/Actor.h>

#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace {

namespace fx = vireo::effect;
namespace SO = Varn::Kiva::Engine::Fw::SceneObject;
using effect_test::Matrix44;
using effect_test::RecordingEffect;
using effect_test::translation;
using effect_test::Vector;
using fx::SimpleEffect;

// The one object handle the fake scene knows; flags, actors and head height are answered for it
// alone.
constexpr std::int32_t kHero = 0x30001;

// An engine actor whose effect actor is the game's.
class HeroActor final : public SO::Actor {
public:
    // The effect actor is a member, so it lives exactly as long as this actor; SetTarget points it
    // back here. CreateVfxActor returns its address on each call and makes nothing new.
    HeroActor() : Actor("hero", 1, nullptr), vfx("hero") { vfx.SetTarget(this); }
    SO::VfxActor* CreateVfxActor() override { return &vfx; }
    // One joint exists, j_head at index 12; other names give -1. Attach point 3 in the scene below
    // leads to this name.
    std::int32_t FindJoint(const char* name) override { return std::string(name) == "j_head" ? 12 : -1; }
    bool IsVisible() override { return shown; }
    fx::VireoVfxActor vfx;
    bool shown = true;
};

class Scene : public effect_test::SceneServices {
public:
    bool testObjectFlag(std::int32_t handle, std::int32_t flag) override {
        return handle == kHero && flags.count(flag) != 0;
    }
    Actor* getActorPartKivaActor(std::int32_t handle, std::int32_t part) override {
        // A part with no entry also comes back null, because the map's operator[] inserts an empty
        // pointer. Tests clear actorPresent to make the object's actor disappear.
        return handle == kHero && actorPresent ? actors[part] : nullptr;
    }
    const char* getAttachPointName(const Actor*, std::int32_t index) override { return index == 3 ? "j_head" : nullptr; }
    bool isHudShown() override { return hud; }
    std::int32_t getCurrentCameraHandle() override { return camera; }
    void getGlobalMatrix(std::int32_t handle, Matrix44& out) override {
        auto it = globals.find(handle);
        // A handle without a stored matrix gets the identity, so out is written on both paths.
        if (it == globals.end()) {
            out.setIdentity();
        } else {
            out = it->second;
        }
    }
    std::int32_t getActorHeadHeight(std::int32_t handle) override { return handle == kHero ? headHeight : 0; }

    std::set<std::int32_t> flags;
    std::map<std::int32_t, Actor*> actors;
    bool actorPresent = true;
    bool hud = true;
    std::int32_t camera = -1;
    std::map<std::int32_t, Matrix44> globals;
    std::int32_t headHeight = 0;
};

// Writes the event and the uid into one line, so a single comparison checks which events came, in
// what order and for which effect.
struct Listener : fx::ISimpleEffectListener {
    void onEffectStarted(IEffect*, std::int32_t uid) override { calls.push_back("started " + std::to_string(uid)); }
    void onEffectEnded(IEffect*, std::int32_t uid) override { calls.push_back("ended " + std::to_string(uid)); }
    void onEffectFinished(IEffect*, std::int32_t uid) override { calls.push_back("finished " + std::to_string(uid)); }
    std::vector<std::string> calls;
};

class SimpleEffectTest : public ::testing::Test {
protected:
    // The services must be in place before a test binds, since binding looks up the actor through
    // them. The pause flag and the command queue outlast a single effect, so both are put back to
    // a known state; the commands taken here are thrown away.
    void SetUp() override {
        manager_ = std::make_unique<fx::EffectManager>();  // holds the queue and the pause flag
        fx::createEffectObjectRegistry();
        fx::setEffectServices(&scene_);
        // Parts 0 and 2 lead to the same actor, so tests can bind to either and tell them apart by
        // the part index.
        scene_.actors[0] = &hero_;
        scene_.actors[2] = &hero_;
        fx::setEffectManagerPaused(false);
        fx::takeEffectObjectCommands();
        effect_ = std::make_unique<SimpleEffect>();
        // The recording effect belongs to the fixture; a release is merely noted in it, so tests
        // can still read engine_ after the simple effect has let go.
        effect_->adoptEffect(&engine_);
    }
    void TearDown() override {
        // The effect goes first, while the services, the manager and the registry still exist,
        // because its destruction reports to the listener and releases the engine effect. Commands
        // left in the queue are dropped afterwards.
        effect_.reset();
        fx::setEffectServices(nullptr);
        fx::setEffectManagerPaused(false);
        fx::takeEffectObjectCommands();
        manager_.reset();
        fx::destroyEffectObjectRegistry();
    }

    std::unique_ptr<fx::EffectManager> manager_;
    Scene scene_;
    HeroActor hero_;
    RecordingEffect engine_;
    std::unique_ptr<SimpleEffect> effect_;
};

TEST_F(SimpleEffectTest, ItIsNamedAndCarriesAUid) {
    EXPECT_STREQ(effect_->getName(), "SimpleEffect");
    EXPECT_NE(effect_->getUid(), -1);
    EXPECT_EQ(effect_->asSimpleEffect(), effect_.get());
    EXPECT_EQ(effect_->asFieldEffect(), nullptr);
    // A timer of -1 means that none is running.
    EXPECT_EQ(effect_->getTimer(), -1);
    EXPECT_EQ(effect_->getEvictionPriority(), 255);
}

TEST_F(SimpleEffectTest, AHideReasonKeepsTheEffectHiddenUntilItIsTheOneRemoved) {
    // The first argument shows or hides, the third makes the call count for the switch, and the
    // fourth is a mask of reasons to add on hiding or remove on showing. The second is 0
    // throughout these tests.
    effect_->setActive(0, 0, 0, 1);
    EXPECT_FALSE(engine_.visible());
    EXPECT_EQ(effect_->isActive(), 0);
    // Removing bit 2 from a mask of 1 leaves 1, so this show has no visible effect.
    effect_->setActive(1, 0, 0, 2);
    EXPECT_FALSE(engine_.visible()) << "reason bit 1 remains";
    EXPECT_EQ(effect_->getHideReasons(), 1);
    effect_->setActive(1, 0, 0, 1);
    EXPECT_TRUE(engine_.visible());
    EXPECT_EQ(effect_->isActive(), 1);
}

TEST_F(SimpleEffectTest, TheSwitchAndSceneFlag39AlsoKeepItHidden) {
    // The switch is kept apart from the reason mask: the reasons are 0 here, and the effect still
    // stays hidden after a show that does not name the switch.
    effect_->setActive(0, 0, 1, 0);
    effect_->setActive(1, 0, 0, 0);
    EXPECT_FALSE(engine_.visible()) << "the switch flag stays until a show by switch";
    // Scene flags are asked for the bound object, so flag 39 can have no effect before this bind.
    // The last argument, false, binds without attaching to the actor.
    effect_->bind(kHero, 0, false);
    scene_.flags.insert(39);
    effect_->setActive(1, 0, 1, 0);
    EXPECT_FALSE(engine_.visible());
    scene_.flags.clear();
    // Clearing the scene flag is followed by another show, which is the call that makes the effect
    // visible.
    effect_->setActive(1, 0, 1, 0);
    EXPECT_TRUE(engine_.visible());
}

TEST_F(SimpleEffectTest, NeverHiddenRecordsTheReasonButStaysVisible) {
    effect_->setFlags(SimpleEffect::kNeverHidden);
    effect_->setActive(0, 0, 0, 4);
    EXPECT_EQ(effect_->getHideReasons(), 4);
    // The engine effect was sent no visibility call at all, and isActive answers 1 although a
    // reason is recorded.
    EXPECT_TRUE(engine_.visibility.empty());
    EXPECT_EQ(effect_->isActive(), 1);
}

TEST_F(SimpleEffectTest, TheMillisecondTimerFinishesTheEffect) {
    effect_->setTimer(10);
    // 0.0166 seconds are cut to 16 whole milliseconds. 10 - 16 is below 0, so the effect is asked
    // to end and the timer goes to -1, which keeps the next update from asking again.
    effect_->update(0.0166f);  // 10 - 16 < 0
    EXPECT_EQ(effect_->getTimer(), -1);
    EXPECT_EQ(engine_.endRequests, std::vector<std::int32_t>{1});
    effect_->update(0.0166f);
    EXPECT_EQ(engine_.endRequests.size(), 1u) << "a timer of -1 is off";
    effect_->setTimer(20);
    effect_->update(0.0166f);
    // 20 - 16 leaves 4; rounding 16.6 up to 17 would have left 3.
    EXPECT_EQ(effect_->getTimer(), 4);
}

TEST_F(SimpleEffectTest, APausedManagerGivesTheMovementNoTime) {
    fx::HomingMoveParams p{kHero, 0, kHero, 1, 2.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0};
    effect_->setMoveControl(fx::kMoveControlHoming, &p);
    ASSERT_NE(effect_->getMoveControl(), nullptr);
    EXPECT_EQ(effect_->getMoveControl()->getEffect(), &engine_);
    // The first update only places the effect and adds nothing to the elapsed time. Of the three
    // half-second updates, the paused one adds nothing either, so 0.5 is the total at the end.
    effect_->update(0.5f);  // placed at the start
    fx::setEffectManagerPaused(true);
    effect_->update(0.5f);
    EXPECT_EQ(effect_->getMoveControl()->getElapsed(), 0.0f);
    fx::setEffectManagerPaused(false);
    effect_->update(0.5f);
    EXPECT_EQ(effect_->getMoveControl()->getElapsed(), 0.5f);
    // A kind that is not known does not leave the old control in place: the homing one is gone
    // afterwards.
    effect_->setMoveControl(2, &p);
    EXPECT_EQ(effect_->getMoveControl(), nullptr) << "no control of kind 2";
}

TEST_F(SimpleEffectTest, FadeOutSetsTicksAndTheMarkUnlessKept) {
    effect_->fadeOut(false, 500.0f);
    // The time is given in milliseconds and handed on at 300 ticks each: 500 becomes 150000 and
    // 1000 becomes 300000.
    EXPECT_EQ(engine_.endTimes, std::vector<std::int32_t>{150000});
    EXPECT_EQ(engine_.userData & SimpleEffect::kUserFadeMark, SimpleEffect::kUserFadeMark);
    // Cleared by hand so that the second fade, which asks for no mark, can be seen to set none.
    engine_.userData = 0;
    effect_->fadeOut(true, 1000.0f);
    EXPECT_EQ(engine_.endTimes.back(), 300000);
    EXPECT_EQ(engine_.userData, 0u);
}

TEST_F(SimpleEffectTest, ObjectMatchesHonourTheExclusionWhenAsked) {
    // Handle and part must both match, so part 1 fails below. The third argument decides whether
    // kExcluded counts: with it the excluded effect does not match, without it it does.
    effect_->bind(kHero, 0, false);
    EXPECT_TRUE(effect_->matchesObject(kHero, 0, true));
    EXPECT_FALSE(effect_->matchesObject(kHero, 1, false));
    effect_->setFlags(SimpleEffect::kExcluded);
    EXPECT_FALSE(effect_->matchesObject(kHero, 0, true));
    EXPECT_TRUE(effect_->matchesObject(kHero, 0, false));
}

TEST_F(SimpleEffectTest, BindingToAnInvisibleActorHidesAndHoldsUnlessSkipped) {
    // Attaching to an actor that is not visible adds reason 1 to both masks, hidden and held, and
    // the engine effect is held once.
    hero_.shown = false;
    effect_->bind(kHero, 2, true);
    EXPECT_FALSE(engine_.visible());
    EXPECT_EQ(effect_->getHideReasons(), 1);
    EXPECT_EQ(effect_->getHoldReasons(), 1);
    EXPECT_EQ(engine_.holds, 1);

    // Declared before the simple effect that adopts it, so it is destroyed after it.
    RecordingEffect other;
    SimpleEffect skipped;
    skipped.adoptEffect(&other);
    // The skip is good for one bind: the flag is gone afterwards, and a later bind would need it
    // set again.
    skipped.setSkipBindHold(true);
    skipped.bind(kHero, 2, true);
    EXPECT_TRUE(other.visibility.empty());
    EXPECT_EQ(skipped.getHoldReasons(), 0);
    EXPECT_EQ(skipped.getFlags() & SimpleEffect::kSkipBindHold, 0u) << "cleared by the bind";
    skipped.stopAndRelease();
}

TEST_F(SimpleEffectTest, BindingPreparesTheActorsEffectActorAndAttachesTheEffect) {
    // Point 3 is named j_head, joint 12 of the actor. That index is held by the effect actor only
    // while the attachment is made, so it reads -1 once the bind is over.
    effect_->setAttachPoint(3);
    effect_->setFlags(SimpleEffect::kAttachOption | SimpleEffect::kNoActorSuppression);
    effect_->bind(kHero, 2, true);
    EXPECT_EQ(effect_->getBoundHandle(), kHero);
    EXPECT_EQ(effect_->getPartIndex(), 2);
    EXPECT_EQ(engine_.boundActor, static_cast<Varn::Kiva::Engine::Common::ISceneObject::IVfxActor*>(&hero_.vfx));
    EXPECT_EQ(engine_.boundSlot, 0);
    EXPECT_EQ(hero_.vfx.getCachedJointIndex(), -1) << "the attach point is cached only around the attachment";
    // Parameters are plain integers, so the owner actor is stored as its address and compared as
    // one.
    EXPECT_EQ(hero_.vfx.getParameter(fx::kVfxParamOwnerActor, 0), reinterpret_cast<std::uintptr_t>(&hero_));
    EXPECT_EQ(hero_.vfx.getParameter(fx::kVfxParamActorPart, 0), 2u);
    EXPECT_EQ(hero_.vfx.getParameter(fx::kVfxParamAttachOption, 0), 1u);
    EXPECT_EQ(engine_.userData & SimpleEffect::kUserNoSuppression, SimpleEffect::kUserNoSuppression);
    EXPECT_TRUE(engine_.visibility.empty()) << "a visible actor: neither hidden nor held";
    EXPECT_EQ(engine_.holds, 0);
}

TEST_F(SimpleEffectTest, BindingWithoutAnActorLeavesTheEffectUnattached) {
    scene_.actorPresent = false;
    effect_->bind(kHero, 0, true);
    EXPECT_EQ(engine_.boundActor, nullptr);
    // Handle -1 is turned away before the part is taken over: the index stays at 0 from the bind
    // above and does not become 5.
    effect_->bind(-1, 5, true);
    EXPECT_EQ(effect_->getPartIndex(), 0) << "handle -1 changes nothing";
}

TEST_F(SimpleEffectTest, HoldReasonsFollowTheSceneFlags) {
    effect_->bind(kHero, 0, false);
    // Under flag 40, reason 2 leaves the engine effect running; reason 8 is the one that brings
    // the first hold.
    scene_.flags.insert(40);
    effect_->addHoldReason(2);
    EXPECT_EQ(engine_.holds, 0) << "flag 40: only reason 8 holds";
    effect_->addHoldReason(8);
    EXPECT_EQ(engine_.holds, 1);
    // Flag 41 replaces 40. The next reason brings a second hold and also marks the effect's user
    // data.
    scene_.flags = {41};
    effect_->addHoldReason(4);
    EXPECT_EQ(engine_.holds, 2);
    EXPECT_EQ(engine_.userData & SimpleEffect::kUserHeldOnFlag41, SimpleEffect::kUserHeldOnFlag41);
    // This takes away the three reasons added so far, yet the effect is not set running while the
    // scene still has flag 41.
    effect_->removeHoldReason(2 | 4 | 8);
    EXPECT_EQ(engine_.runs, 0) << "flag 41 keeps it held";
    scene_.flags.clear();
    // With the flag gone, adding a reason and removing it again gives exactly one run and drops
    // the mark.
    effect_->addHoldReason(1);
    effect_->removeHoldReason(1);
    EXPECT_EQ(engine_.runs, 1);
    EXPECT_EQ(engine_.userData & SimpleEffect::kUserHeldOnFlag41, 0u);
}

TEST_F(SimpleEffectTest, AnIconWhoseObjectHasGoneIsReportedOnceAndLosesItsEffect) {
    // This text makes the effect an icon, which is watched for its object and placed over it; the
    // plain text icon, used further down, gets neither.
    effect_->bindWithText(kHero, "icon_name");
    EXPECT_EQ(effect_->getFlags() & (SimpleEffect::kBoundWithText | SimpleEffect::kTextBound),
              SimpleEffect::kBoundWithText | SimpleEffect::kTextBound);
    scene_.actorPresent = false;
    effect_->onUpdateOriginalBind();
    EXPECT_EQ(engine_.releases, std::vector<std::int32_t>{0});
    EXPECT_EQ(effect_->getEffect(), nullptr);
    // Dropping kBoundWithText along with the effect is what makes the second call below do
    // nothing.
    EXPECT_EQ(effect_->getFlags() & SimpleEffect::kBoundWithText, 0u);
    effect_->onUpdateOriginalBind();
    EXPECT_EQ(engine_.releases.size(), 1u) << "once";
}

TEST_F(SimpleEffectTest, AFinishedIconIsNotReported) {
    effect_->bindWithText(kHero, "icon_name");
    // Finishing sets a flag that stops the report: the actor is gone just as in the test above,
    // but the effect is neither released nor lost.
    effect_->finish();
    EXPECT_NE(effect_->getFlags() & SimpleEffect::kFinishedWithText, 0u);
    scene_.actorPresent = false;
    effect_->onUpdateOriginalBind();
    EXPECT_TRUE(engine_.releases.empty());
    EXPECT_EQ(effect_->getEffect(), &engine_);
}

TEST_F(SimpleEffectTest, OtherTextsOnlyRefreshTheVisibility) {
    effect_->bindWithText(kHero, "icon");
    // The bind itself may write a matrix, so the count is taken after it and compared at the end.
    const int writes = engine_.matrixWrites;
    scene_.hud = false;
    effect_->onUpdateOriginalBind();
    EXPECT_FALSE(engine_.visible());
    scene_.hud = true;
    effect_->onUpdateOriginalBind();
    EXPECT_TRUE(engine_.visible());
    EXPECT_EQ(engine_.matrixWrites, writes) << "not placed";
}

TEST_F(SimpleEffectTest, AnIconStandsOverTheHeadFacingTheCamera) {
    effect_->bindWithText(kHero, "icon_name");
    scene_.globals[kHero] = translation(1, 2, 3);
    // Head heights are in sixteenths of a unit: 32 gives 2, and 2 on top of the object's height of
    // 2 gives the 4 expected in row 3, the position.
    scene_.headHeight = 32;  // 2 units
    effect_->onUpdateOriginalBind();
    EXPECT_EQ(engine_.world.row[3].x, 1.0f);
    EXPECT_EQ(engine_.world.row[3].y, 4.0f);
    EXPECT_EQ(engine_.world.row[3].z, 3.0f);
    EXPECT_EQ(engine_.world.row[0].x, 1.0f) << "no camera: no turn";
    // A camera looking along +z (its z row): turned by pi.
    scene_.camera = 0x40001;
    // A pure translation keeps the z row at (0, 0, 1). Turning the icon by pi takes its x axis
    // from 1 to -1, which is what row 0 shows.
    scene_.globals[scene_.camera] = translation(0, 0, -10);
    // With no head height the icon takes its place from node 49. Its 1.5 is relative to the
    // object, which stands at height 2, hence 3.5.
    scene_.headHeight = 0;
    scene_.nodes[{kHero, 49}] = translation(0, 1.5f, 0);
    effect_->onUpdateOriginalBind();
    EXPECT_NEAR(engine_.world.row[0].x, -1.0f, 1e-6f);
    EXPECT_NEAR(engine_.world.row[3].y, 3.5f, 1e-6f) << "node 49 through the object's matrix";
}

TEST_F(SimpleEffectTest, EngineEventsReachTheListenerAndTheLastQueuesTheDestruction) {
    Listener listener;
    effect_->setListener(&listener);
    // Read in advance, because the uid is needed for the comparisons after the effect has gone
    // through its end.
    const std::int32_t uid = effect_->getUid();
    // The engine's calls are made by hand, in the order started, finished, destroyed. The finish
    // is passed on as ended and releases the effect; the destruction is passed on as finished,
    // drops the listener and the binding, and queues command 7 with the uid.
    effect_->OnEffectEvent(&engine_, SimpleEffect::kEffectEventStarted);
    effect_->OnEffectFinished(&engine_);
    EXPECT_EQ(engine_.releases, std::vector<std::int32_t>{0});
    EXPECT_EQ(effect_->getEffect(), nullptr);
    effect_->OnEffectDestroyed(&engine_, 0);
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"started " + std::to_string(uid), "ended " + std::to_string(uid),
                                                        "finished " + std::to_string(uid)}));
    EXPECT_EQ(effect_->getListener(), nullptr);
    EXPECT_EQ(effect_->getBoundHandle(), -1);
    // Taking the commands empties the queue. SetUp has already emptied it once, so the single
    // entry comes from this effect.
    const auto commands = fx::takeEffectObjectCommands();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].command, 7);
    EXPECT_EQ(commands[0].uid, uid);
}

TEST_F(SimpleEffectTest, DestructionTellsTheListenerAndReleasesTheEffect) {
    Listener listener;
    effect_->setListener(&listener);
    const std::int32_t uid = effect_->getUid();
    effect_.reset();
    // Destruction without an earlier end tells the listener finished alone, with no ended before
    // it.
    EXPECT_EQ(listener.calls, std::vector<std::string>{"finished " + std::to_string(uid)});
    EXPECT_EQ(engine_.releases, std::vector<std::int32_t>{0});
}

TEST_F(SimpleEffectTest, WithoutAnEngineEffectNothingHappens) {
    // No engine effect is adopted, so reasons are not even recorded, and a full second of update
    // leaves the 5 millisecond timer as it was. finish and fadeOut only have to return.
    SimpleEffect bare;
    bare.setActive(0, 0, 0, 1);
    EXPECT_EQ(bare.getHideReasons(), 0);
    bare.addHoldReason(1);
    EXPECT_EQ(bare.getHoldReasons(), 0);
    bare.setTimer(5);
    bare.update(1.0f);
    EXPECT_EQ(bare.getTimer(), 5);
    bare.finish();
    bare.fadeOut(false, 10.0f);
    EXPECT_EQ(bare.createFromResource(nullptr, 0), -1);
}

TEST_F(SimpleEffectTest, TheEngineSwitchIsOnForZero) {
    // The sense is inverted: 0 reaches the engine as true, and 5 as false.
    effect_->setEngineSwitch(0);
    effect_->setEngineSwitch(5);
    EXPECT_EQ(engine_.switches, (std::vector<bool>{true, false}));
}

}  // namespace
