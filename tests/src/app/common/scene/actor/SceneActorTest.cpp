// The scene actor: pool and lifetime, defaults, slots on a fresh actor, the request queue,
// masks, rigid bodies, the lock, posture, edge fades, the model-update control and the rider
// mend, the state-machine context and the direction sectors.
#include <Kiva/Engine/Common/Math/Angle.h>
#include <app/common/scene/action/SceneActorActionPlayer.h>
#include <app/common/scene/actor/SceneActorControlUpdateModel.h>
#include <app/common/scene/actor/SceneActorDatabase.h>
#include <app/common/scene/actor/SceneActorFsm.h>
#include <app/common/scene/api/SceneApi.h>
#include <app/common/scene/actor/SceneGeometry.h>
#include <app/common/scene/core/SceneObjectControl.h>
#include <app/common/scene/object/SceneObjectHiMoveControl.h>
#include <app/common/scene/core/SceneSingletons.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <thread>

#include "../SceneFixture.h"

namespace vireo::scene::test {
namespace {

using Varn::Kiva::Engine::Math::kPi;

// Actors made here are left to the scene's teardown unless a test destroys them itself.
class SceneActorTest : public SceneTest {
protected:
    // Answers null when the scene has no block left, which the pool tests rely on; elsewhere the
    // result is used unchecked.
    SceneActor* make() {
        const std::int32_t h = scene_->createObject(kSceneObjectActor);
        return h == -1 ? nullptr : scene_->findActor(h);
    }
    // Takes the object table lock around the removal. The pointer is dead afterwards and may be
    // compared but not followed.
    void destroy(SceneActor* a) {
        scene_->lock(Scene::kObjectTableLock);
        scene_->removeObject(a->handle());
        scene_->unlock(Scene::kObjectTableLock);
    }
};

TEST_F(SceneActorTest, ThePoolHolds144ActorsAndAFreedBlockServesTheNext) {
    std::vector<SceneActor*> actors;
    for (int i = 0; i < 144; ++i) {
        SceneActor* a = make();
        ASSERT_NE(a, nullptr) << i;
        actors.push_back(a);
    }
    // All 144 blocks are taken, so the next creation fails with -1 instead of growing the pool.
    EXPECT_EQ(scene_->createObject(kSceneObjectActor), -1);
    SceneActor* gone = actors.back();
    // The mark is read as the pool's bytes: once destroyed, the block holds no SceneActor.
    const void* markPlace = &gone->liveMark;
    destroy(gone);
    std::uint32_t mark = 0;
    // Copies the bytes out with memcpy, because reading the member through the old pointer would
    // touch an object whose lifetime has ended.
    std::memcpy(&mark, markPlace, sizeof mark);
    EXPECT_EQ(mark, SceneActor::kDeadMark);  // the block is kept by the pool
    EXPECT_EQ(Scene::actorPoolLiveCount(), 143);
    SceneActor* again = make();
    ASSERT_NE(again, nullptr);
    // The block freed last is handed out next, so an old pointer to it now points at a different
    // actor. The handle is what tells the two apart.
    EXPECT_EQ(again, gone);
    EXPECT_EQ(again->liveMark, SceneActor::kLiveMark);
    const std::string text = printed();
    EXPECT_EQ(count(text, "delete SceneActor "), 1u);
    EXPECT_NE(text.find(" < - >\n"), std::string::npos) << text;  // never set up: empty names
}

TEST_F(SceneActorTest, TearingTheSceneDownDestroysEveryActorAndItsPool) {
    for (int i = 0; i < 3; ++i) ASSERT_NE(make(), nullptr);
    // Takes the output printed so far, so that the count below covers the teardown alone.
    printed();
    // Each actor holds one state sound from a shared stock. Read while three actors are alive, the
    // number must be 3 higher once they are gone.
    const std::int32_t freeSounds = sound::SoundModule::freeStateSounds();
    EXPECT_EQ(Scene::actorPoolLiveCount(), 3);
    delete scene_;
    // The fixture still holds this pointer. It is nulled here and given a new scene further down,
    // so that teardown has a live one to work on.
    scene_ = nullptr;
    EXPECT_EQ(count(printed(), "delete SceneActor "), 3u);
    EXPECT_EQ(screenText().find("actor blocks still live"), std::string::npos);
    EXPECT_EQ(Scene::actorPoolLiveCount(), 0);
    EXPECT_EQ(sound::SoundModule::freeStateSounds(), freeSounds + 3);
    scene_ = new Scene;
    // A fresh pool: all 144 blocks again.
    for (int i = 0; i < 144; ++i) ASSERT_NE(make(), nullptr) << i;
    EXPECT_EQ(scene_->createObject(kSceneObjectActor), -1);
}

TEST_F(SceneActorTest, ConstructionSetsTheDefaultsOfTheMemberTable) {
    // Peeked before creation, since making an actor uses up one number. The counter is a byte, so
    // the expected next value is cast to wrap from 255 to 0.
    const std::uint8_t serial = SceneActor::peekSerialCounter();
    SceneActor* a = make();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->serialNumber, serial);
    EXPECT_EQ(SceneActor::peekSerialCounter(), static_cast<std::uint8_t>(serial + 1));
    EXPECT_EQ(a->role(), 3);
    // Bits 6 and 7 must both be set, which comparing the masked value checks and a plain non-zero
    // test would not.
    EXPECT_EQ(a->flags() & 0xC0u, 0xC0u);
    EXPECT_FLOAT_EQ(a->objectSize.y, 0.9f);
    EXPECT_FLOAT_EQ(a->objectSize.w, 1.0f);
    EXPECT_EQ(a->fieldWindWord, 0x00032064u);
    EXPECT_EQ(a->stateFlags, 1u << 20);
    EXPECT_EQ(a->actionRequestCount(), 0);
    // A fresh actor uses the controller built into it, and that controller points back to its
    // owner.
    EXPECT_EQ(a->actionController, &a->embeddedController);
    EXPECT_EQ(a->embeddedController.owner, a);
    EXPECT_FLOAT_EQ(a->groundOffset, 50.0f);
    EXPECT_EQ(a->guiIconIds[2], -1);
    EXPECT_NE(a->fsmContext, nullptr);  // made when the scene registered it
    EXPECT_EQ(a->liveMark, SceneActor::kLiveMark);
}

TEST_F(SceneActorTest, SlotsOfAFreshActor) {
    SceneActor* a = make();
    SceneActor* b = make();
    EXPECT_EQ(a->getCarrierActor(), nullptr);
    a->ridingTarget = b->handle();
    EXPECT_EQ(a->getCarrierActor(), b);
    // Keeps the low 16 bits of b's handle but changes the upper half, so it no longer names a live
    // object and the lookup answers null.
    a->ridingTarget = b->handle() + 0x10000;  // stale
    EXPECT_EQ(a->getCarrierActor(), nullptr);

    // A time of 0 applies the factor at once. With 2.0 the factor stays at 1 for now and the rate
    // becomes (0.5 - 1.0) / 2.0 = -0.25.
    a->setSpeedFactor(0.5f, 0.0f);
    EXPECT_FLOAT_EQ(a->speedFactor, 0.5f);
    EXPECT_FLOAT_EQ(a->speedFactorRate, 0.0f);
    b->setSpeedFactor(0.5f, 2.0f);
    EXPECT_FLOAT_EQ(b->speedFactorRate, -0.25f);
    EXPECT_FLOAT_EQ(b->speedFactor, 1.0f);
    // The getter multiplies factor and scale: 0.5 * 2.0 = 1.0.
    a->speedScale = 2.0f;
    EXPECT_FLOAT_EQ(a->getSpeedFactor(), 1.0f);

    a->setGroundOffset(3.0f);
    // The override hides the ordinary offset without replacing it: 7 is answered while it is set,
    // and 3 comes back once it is cleared.
    a->setGroundOffsetOverride(7.0f);
    EXPECT_FLOAT_EQ(a->getGroundOffset(), 7.0f);
    a->clearGroundOffsetOverride();
    EXPECT_FLOAT_EQ(a->getGroundOffset(), 3.0f);

    Varn::Kiva::Engine::Math::Matrix44 stored;
    a->storedMatrix[3].y = 4.0f;
    a->getStoredMatrix(stored);
    EXPECT_FLOAT_EQ(stored[3].y, 4.0f);
    EXPECT_FLOAT_EQ(stored[0].x, 1.0f);

    // The state getters have to cope with a missing context and answer -1 then.
    a->deleteFsmContext();
    EXPECT_EQ(a->getRootState(), -1);
    EXPECT_EQ(a->getPreviousState(), -1);

    a->setPaused(true);
    // Pausing uses bit 2 of the mask. Resuming clears that bit alone, so 0x40, set in between by
    // another holder, survives.
    EXPECT_EQ(a->updateDisableMask, 0x4);
    a->updateDisableMask |= 0x40;
    a->setPaused(false);
    EXPECT_EQ(a->updateDisableMask, 0x40);
}

TEST_F(SceneActorTest, SyncTransformPostsTheDetachEventExceptForM740AndClearsTheFrameBits) {
    // Bit 22 of word 1 posts the event and sets the wind jump bit. Bit 30 together with the
    // resource m740 holds back the post but not the wind jump; m740 without bit 30 posts as usual.
    struct Case {
        const char* resource;
        std::uint32_t word1;
        bool posts;
        bool windJump;
    } cases[] = {
        {"c001", 1u << 22, true, true},
        {"m740", (1u << 22) | (1u << 30), false, true},
        {"m740", 1u << 22, true, true},
        {"c001", 0, false, false},
    };
    for (const Case& c : cases) {
        SceneActor* a = make();
        a->resourceName = name(c.resource);
        a->objectFlagWord1 = c.word1;
        // Bits 0, 5 and 6 are set here. The sync clears 5 and 6 and leaves bit 0, giving 0x01.
        a->objectFlagWord2 = 0x61;
        // Commands posted by earlier rows are still in the list, so each row checks the
        // difference.
        const std::int32_t before = scene_->commandListCount(0);
        a->syncTransform(0);
        EXPECT_EQ(scene_->commandListCount(0) - before, c.posts ? 1 : 0) << c.resource << " " << c.word1;
        EXPECT_EQ((a->fieldWindWord >> 31) != 0, c.windJump);
        // Bit 31 is the one part of the wind word that may change; the rest keeps its default.
        EXPECT_EQ(a->fieldWindWord & 0x7FFFFFFFu, 0x00032064u);
        EXPECT_EQ(a->objectFlagWord2, 0x01u);
    }
}

TEST_F(SceneActorTest, PartSlotsAnswerTheirNeutralValues) {
    SceneActor* a = make();
    Varn::Kiva::Engine::Math::Matrix44 offset = SceneActorActionController::identity();
    offset[3].x = 5.0f;
    a->embeddedController.modelOffset = offset;
    // Flag value 1 is not enough for the stored offset to be used, and the answer stays the
    // identity. With 3 the offset of 5 comes through.
    a->embeddedController.offsetFlags = 0x1;
    EXPECT_FLOAT_EQ(a->getModelOffset()[3].x, 0.0f);
    a->embeddedController.offsetFlags = 0x3;
    EXPECT_FLOAT_EQ(a->getModelOffset()[3].x, 5.0f);
    // The inverse still reads 0 and not -5: it isn't worked out from modelOffset when asked for.
    EXPECT_FLOAT_EQ(a->getModelOffsetInverse()[3].x, 0.0f);
    EXPECT_EQ(a->getOverlapController(), nullptr);
    EXPECT_EQ(a->findNodeIndex("body_hip"), -1);
    EXPECT_EQ(a->asActor(), a);
    // The cast gives the address of the base part inside the actor, which need not equal the
    // actor's own address.
    EXPECT_EQ(a->asTriggerSource(), static_cast<SceneTriggerSource*>(a));
    EXPECT_EQ(a->asCamera(), nullptr);
    EXPECT_EQ(a->asObstacle(), nullptr);
    EXPECT_EQ(a->asNull(), nullptr);
    EXPECT_EQ(a->asBgRuntimeObject(), nullptr);
    EXPECT_EQ(a->asWorld(), nullptr);

    a->rename(name("hero"));
    a->stopBoundSe(1, 2.0f);
    // printed() hands over the text since its last call, so the count of 0 below covers the second
    // stop alone. That one is silent because the actor is marked as not expecting a body.
    EXPECT_EQ(count(printed(), "Actorが実体化されていません <hero>"), 1u);
    a->setBodyNotExpected(true);
    a->stopBoundSe(1, 2.0f);
    EXPECT_EQ(count(printed(), "Actorが実体化されていません"), 0u);
}

TEST_F(SceneActorTest, TheRequestQueueKeepsFourPlacesAndRefusesAFifth) {
    SceneActor* a = make();
    // Popping an empty queue answers 0, and a successful pop answers 1 however many requests are
    // left. A push answers the new count.
    EXPECT_EQ(a->popActionRequest(), 0);
    EXPECT_EQ(a->pushActionRequest(name("a0"), 5, 0x11, nullptr, a), 1);
    EXPECT_EQ(a->actionRequestAt(1), nullptr);
    EXPECT_EQ(a->actionRequestAt(-1), nullptr);
    // Without a parameter block, the flags come from the call's own argument.
    EXPECT_EQ(a->frontActionRequest()->parameters.flags, 0x11u);
    EXPECT_EQ(a->popActionRequest(), 1);
    EXPECT_EQ(a->frontActionRequest(), nullptr);
    // A popped place is reset in full, target -1, no listener and an empty id, so nothing of the
    // old request leaks into the next one.
    EXPECT_EQ(a->actionRequests[0].targetHandle, -1);
    EXPECT_EQ(a->actionRequests[0].listener, nullptr);
    EXPECT_TRUE(a->actionRequests[0].actionId.isEmpty());

    ActionRequest p;
    p.speed = 2.0f;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(a->pushActionRequest(name("r"), i, 0, &p, nullptr), i + 1);
    // The fifth push changes nothing: it answers the unchanged count of 4, the last place keeps
    // target 3, and a message goes to the screen. A caller can't tell this from a successful
    // fourth push by the return value.
    EXPECT_EQ(a->pushActionRequest(name("fifth"), 9, 0, &p, nullptr), 4);
    EXPECT_EQ(a->actionRequestCount(), 4);
    EXPECT_EQ(a->actionRequests[3].targetHandle, 3);
    EXPECT_NE(screenText().find("action request queue full"), std::string::npos);
    EXPECT_EQ(a->popActionRequest(), 1);
    // A pop moves the others down one place: target 1 is now in front and the last place is empty
    // again.
    EXPECT_EQ(a->actionRequests[0].targetHandle, 1);
    EXPECT_EQ(a->actionRequests[3].targetHandle, -1);
    a->clearActionRequests();
    EXPECT_EQ(a->actionRequestCount(), 0);
    EXPECT_EQ(a->runFrontActionRequest(), 0);
}

TEST_F(SceneActorTest, SlotRequestsQueueWithoutAContextAndListenersNeedOne) {
    SceneActor* a = make();
    a->deleteFsmContext();
    // With no context to run it, the request is kept in the queue.
    EXPECT_EQ(a->requestAction(name("idle"), 0x40000, nullptr), 1);
    EXPECT_EQ(a->actionRequestCount(), 1);
    ActionRequest atOnce;
    // Bit 13 of the flags skips the queue, so the count stays at the 1 request from before.
    atOnce.flags = 1u << 13;
    EXPECT_EQ(a->requestActionWithParameters(name("x"), atOnce, nullptr), 1);
    EXPECT_EQ(a->actionRequestCount(), 1);  // played at once, not queued
    // Refused without a context, even though a request is waiting. Once the context exists, the
    // listener is put on that queued request.
    EXPECT_EQ(a->setRequestListener(a), 0);
    a->createFsmContext();
    EXPECT_EQ(a->setRequestListener(a), 1);
    EXPECT_EQ(a->actionRequests[0].listener, a);
}

TEST_F(SceneActorTest, MasksRigidBodiesLockAndPosture) {
    SceneActor* a = make();
    // False sets a bit and true clears it. Bits 0, 16 and -1 are refused and leave the mask at 0,
    // while bit 6 is accepted as 0x40.
    a->setDisableBit(0, false);
    a->setDisableBit(16, false);
    a->setDisableBit(-1, false);
    EXPECT_EQ(a->updateDisableMask, 0);
    EXPECT_TRUE(a->isReady());
    a->setDisableBit(6, false);
    EXPECT_EQ(a->updateDisableMask, 0x40);
    EXPECT_EQ(a->disableBits(), 0x40u);
    EXPECT_FALSE(a->isReady());
    a->setDisableBit(6, true);
    EXPECT_EQ(a->updateDisableMask, 0);
    // Bit 6 of the update mask stays set through the activation checks below. isFullyActive still
    // turns true, so the update mask and the activation mask are separate.
    a->setDisableBit(6, false);
    a->setActive(false);
    EXPECT_FALSE(a->isFullyActive());
    EXPECT_FALSE(a->isActivationBitClear(0));
    a->setActive(true);
    EXPECT_TRUE(a->isFullyActive());

    int bodies[4];
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(a->addRigidBody(&bodies[i]));
    // There is room for three bodies. A fourth is refused with a message, and the stored three are
    // kept.
    EXPECT_FALSE(a->addRigidBody(&bodies[3]));
    EXPECT_EQ(a->rigidBodyCount(), 3);
    EXPECT_EQ(a->rigidBodies[2], &bodies[2]);
    EXPECT_NE(screenText().find("リジッドボディ多過ぎ"), std::string::npos);

    a->setPartyAiGroupBits0(5);
    // The group bits can't be written before the actions are locked, so the 5 is dropped. The same
    // call works after lockActions.
    EXPECT_EQ(a->getPartyAiGroupBits0(), 0);
    a->lockActions(false);
    const std::int32_t queued = scene_->commandListCount(0);
    // Locking twice must not post again, hence the list length taken between the two calls.
    a->lockActions(false);
    EXPECT_EQ(scene_->commandListCount(0), queued);
    a->setPartyAiGroupBits0(5);
    a->setPartyAiGroupBits1(6);
    EXPECT_EQ(a->getPartyAiGroupBits0(), 5);
    EXPECT_EQ(a->getPartyAiGroupBits1(), 6);

    a->setLowPosture(true, {1.0f, 2.0f, 3.0f, 1.0f});
    // Low posture sets the height to 0 and bit 11 of modelFlags. Leaving it restores 1 and clears
    // the bit, and the position passed then doesn't matter to either.
    EXPECT_FLOAT_EQ(a->postureHeight, 0.0f);
    EXPECT_NE(a->modelFlags & (1u << 11), 0u);
    a->setLowPosture(false, {});
    EXPECT_FLOAT_EQ(a->postureHeight, 1.0f);
    EXPECT_EQ(a->modelFlags & (1u << 11), 0u);

    EXPECT_FALSE(a->hasBody());
    // An actor not expected to have a body counts as having one, so code waiting for a body
    // doesn't wait on it.
    a->setBodyNotExpected(true);
    EXPECT_TRUE(a->hasBody());

    // The two words form one range of 64 bits: 33 lands in word 2 as bit 1 (0x2), and 3 in word 1
    // as 0x8. Numbers 64 and -1 fall outside and are ignored.
    a->setObjectBit(33, true);
    a->setObjectBit(3, true);
    a->setObjectBit(64, true);
    a->setObjectBit(-1, true);
    EXPECT_EQ(a->objectFlagWord1, 0x8u);
    EXPECT_EQ(a->objectFlagWord2, 0x2u);
    a->setObjectBit(33, false);
    EXPECT_EQ(a->objectFlagWord2, 0u);
    // Sets bit 2 and answers its value, 4. Together with bit 3 from above, word 1 becomes 0xC.
    EXPECT_EQ(a->setObjectBit2(), 4);
    EXPECT_EQ(a->objectFlagWord1, 0xCu);
    a->setControllerSwitch(true);
    EXPECT_NE(a->stateFlags & (1u << 10), 0u);
    a->setControllerSwitch(false);
    EXPECT_EQ(a->stateFlags & (1u << 10), 0u);
}

TEST(SceneActorEdgeFades, FadesTakeOverBitsAndPlaceEntries) {
    using M = SceneActorEdgeAnimationManager;
    M m;
    // A fade to 0 with nothing showing has no work to do: it answers place 0 but leaves that entry
    // inactive.
    EXPECT_EQ(m.addFade(M::kEveryKind, 0, 0xFFFFFFFFu, 0.0f, 0.0f), 0);
    EXPECT_EQ(m.entry(0).active, 0);  // nothing to fade out

    ASSERT_EQ(m.addFade(M::kEveryKind, 0, 0x16, 1.0f, 1.0f), 0);
    m.entry(0).elapsed = 0.25f;
    // The new fade takes bits 0x6 away from the running one, whose mask drops from 0x16 to 0x10.
    // It starts at the level those parts had reached, 0.25 of a 1.0 fade, so they don't jump.
    ASSERT_EQ(m.addFade(M::kEveryKind, 0, 0x6, 1.0f, 0.3f), 1);
    EXPECT_EQ(m.entry(0).partMask, 0x10u);
    EXPECT_FLOAT_EQ(m.entry(1).from, 0.25f);
    EXPECT_EQ(m.entry(1).partMask, 0x6u);
    EXPECT_FLOAT_EQ(m.entry(1).duration, 0.3f);

    M z;
    // A duration of 0 is raised to the minimum, so progress is never divided by zero.
    ASSERT_EQ(z.addFade(3, 0, 1, 1.0f, 0.0f), 0);
    EXPECT_EQ(z.entry(0).duration, M::kMinDuration);

    M g2;
    for (int i = 0; i < 8; ++i) ASSERT_EQ(g2.addFade(M::kEveryKind, 2, 1u << i, 1.0f, 1.0f), i);
    // Bit 9 belongs to none of the eight running fades, so taking over bits can't empty an entry,
    // and in group 2 the request is refused with -1.
    EXPECT_EQ(g2.addFade(M::kEveryKind, 2, 1u << 9, 1.0f, 1.0f), -1);

    M g0;
    for (int i = 0; i < 8; ++i) ASSERT_EQ(g0.addFade(M::kEveryKind, 0, 1u << i, 1.0f, 1.0f), i);
    // All eight entries are running. 2 and 6 are equally far along and ahead of the rest, so the
    // choice lies between these two.
    g0.entry(2).elapsed = 0.5f;
    g0.entry(6).elapsed = 0.5f;
    EXPECT_EQ(g0.findFreeEntry(), 6);  // a later entry wins a tie
}

TEST_F(SceneActorTest, EdgeFadeRequestsConvertMilliseconds) {
    SceneActor* a = make();
    EXPECT_EQ(a->fadeEdgeIn(0x3, 2, 300), 0);
    // Written as the same double division narrowed to float. The 300 milliseconds become 0.3
    // seconds.
    EXPECT_FLOAT_EQ(a->edgeAnimations.entry(0).duration, static_cast<float>(300 / 1000.0));
    EXPECT_EQ(a->edgeAnimations.entry(0).group, 2);
    EXPECT_EQ(a->fadeEdgeKindIn(4, 0x1, 0, 0), 1);
    EXPECT_EQ(a->edgeAnimations.entry(1).kind, 4);
}

TEST_F(SceneActorTest, ControlSkipsARiderAndADeletedRiderNoLongerFreezesItsCarrier) {
    SceneActor* carrier = make();
    SceneActor* rider = make();
    SceneActorControlUpdateModel control;
    // Sets the carrier's side of the link alone, which is enough for the control to leave its
    // frame and model updates to the rider.
    carrier->rider = rider->handle();
    control.update(carrier, 0, 0);
    control.postUpdate(carrier, 0, 0);
    EXPECT_EQ(carrier->frameUpdateRuns + carrier->modelUpdateRuns, 0);
    rider->fsmContext->changeState(7, 0, false);
    // While the rider lives, the carrier reports the rider's state, here 7.
    EXPECT_EQ(carrier->getRootState(), 7);

    // The carrier keeps the dead rider's handle. It must count as no rider, or the carrier would
    // stay without updates for good. The four calls below then run each kind of update once, and
    // the carrier reports its own state 3 again.
    destroy(rider);  // deleted without getting off
    control.update(carrier, 0, 0);
    control.update(carrier, 9, 0);
    control.postUpdate(carrier, 9, 0);
    control.postUpdate(carrier, 0, 0);
    EXPECT_EQ(carrier->frameUpdateRuns, 1);
    EXPECT_EQ(carrier->modelMatrixRuns, 1);
    EXPECT_EQ(carrier->modelUpdateRuns, 1);
    carrier->fsmContext->changeState(3, 0, false);
    EXPECT_EQ(carrier->getRootState(), 3);

    const std::int32_t before = scene_->controlCount();
    const std::int32_t id = createUpdateModelControl(*scene_);
    EXPECT_NE(id, -1);
    EXPECT_EQ(scene_->controlCount(), before + 1);
    // The flag hands the control to the scene, so nothing here has to delete it.
    EXPECT_NE(scene_->findControlSlot(id)->flags & SceneObjectControlBase::kFlagOwnedByScene, 0u);
}

TEST_F(SceneActorTest, RegistrationAddsTheTwoControlsInGroupsZeroAndNine) {
    // The scene may already hold other controls, so the counts are compared with what was there
    // before.
    const std::int32_t g0 = scene_->controlGroupCount(0), g9 = scene_->controlGroupCount(9);
    SceneActor* a = make();
    EXPECT_EQ(a->controls().size(), 2u);
    EXPECT_EQ(scene_->controlGroupCount(0), g0 + 1);
    EXPECT_EQ(scene_->controlGroupCount(9), g9 + 1);
    // Runs groups 0 and 9 through both passes in nested order: 0 first, 9 twice, then 0 again.
    // Over one such frame each kind of update must happen once and not twice, though two controls
    // serve the actor.
    scene_->runControlGroup(0, 0);
    scene_->runControlGroup(9, 0);
    scene_->runControlGroup(9, 1);
    scene_->runControlGroup(0, 1);
    EXPECT_EQ(a->frameUpdateRuns, 1);
    EXPECT_EQ(a->modelMatrixRuns, 1);
    EXPECT_EQ(a->modelUpdateRuns, 1);
}

// ---- The state-machine context ----

struct ScriptCall {
    // Kept as strings, since the pointers given to the invoker need not outlive the call. Of each
    // argument the value is kept and the tag dropped.
    std::string cls, method;
    std::vector<std::int32_t> args;
};
// The invoker is a plain function and has no access to the fixture, so it finds the running test's
// list here. Null between tests.
std::vector<ScriptCall>* gCalls = nullptr;
// What the script answers to apiInitStateWork; -1 plays a failure. Other methods are answered with
// 0.
std::int32_t gInitResult = 0;
// The class text handed out for any resource name. Null means that no class is found, while an
// empty text is found but names none.
const char* gClassText = nullptr;

// Stands in for the script engine: notes the call, then always fills in the result, because the
// context reads it back.
void recordScript(const char* cls, const char* method, const FsmScriptValue* args, std::int32_t count,
                  FsmScriptValue* result) {
    ScriptCall c{cls, method, {}};
    for (std::int32_t i = 0; i < count; ++i) c.args.push_back(args[i].value);
    if (gCalls) gCalls->push_back(c);
    *result = {0, std::strcmp(method, "apiInitStateWork") == 0 ? gInitResult : 0};
}

bool classText(const FixedName&, const char** text) {
    if (!gClassText) return false;
    *text = gClassText;
    return true;
}

// Puts a recorder in place of the script engine, so that the tests can check which calls a context
// makes, in what order and with which arguments.
class ActorFsmTest : public SceneTest {
protected:
    // The hooks are set after the base set-up and before a test creates its contexts.
    void SetUp() override {
        SceneTest::SetUp();
        gCalls = &calls_;
        gInitResult = 0;
        setFsmScriptInvoker(&recordScript);
        setFsmClassTextSource(&classText);
    }
    // The hooks are taken out before the scene is torn down, so actors destroyed there can't call
    // into this test's list.
    void TearDown() override {
        setFsmScriptInvoker(nullptr);
        setFsmClassTextSource(nullptr);
        gCalls = nullptr;
        gClassText = nullptr;
        SceneTest::TearDown();
    }
    std::vector<ScriptCall> calls_;
};

TEST_F(ActorFsmTest, BindScriptChoosesTheClassAndTheMachine) {
    // The class name is taken from the text, and an empty text falls back to the base class. In
    // "btl/pcx" the letters pc in fifth place pick machine 0, but "abcdpc", which ends with them,
    // gets none (-1). Frame updates are off for the treasure box and the gimmic.
    struct Case {
        const char* text;
        const char* cls;
        std::int32_t machine;
        bool noFrame;
    } cases[] = {
        {"btl/pcx", "btl/pcx", 0, false},          {"abcdtrxy", "abcdtrxy", 3, false},
        {"abcdpc", "abcdpc", -1, false},           {"", "btl/fsm/FsmBase", -1, false},
        {"fsm_em_fly", "fsm_em_fly", 2, false},    {"fsm_treasure_box", "fsm_treasure_box", 3, true},
        {"fsm_gimmic", "fsm_gimmic", -1, true},
    };
    for (const Case& c : cases) {
        gClassText = c.text;
        ActorFsmContext ctx;
        ctx.bindScript(name("chara"), 5);
        EXPECT_STREQ(ctx.className(), c.cls) << c.text;
        EXPECT_EQ(ctx.nativeIndex(), c.machine) << c.text;
        EXPECT_EQ(ctx.noFrameUpdate(), c.noFrame) << c.text;
    }
    // With no class text the context still remembers its actor, but has no class to call: an event
    // answers 0 and the script hears nothing.
    gClassText = nullptr;
    ActorFsmContext missing;
    missing.bindScript(name("none"), 3);
    EXPECT_STREQ(missing.className(), "");
    EXPECT_EQ(missing.actorHandle(), 3);
    EXPECT_EQ(missing.sendEvent(0x10000, 0), 0);
    EXPECT_TRUE(calls_.empty());
}

TEST_F(ActorFsmTest, PostedEventAndStateChangeCommandsReachTheContext) {
    gClassText = "fsm_xx_plain";
    scene_->enableApi();
    const std::int32_t handle = scene_->createObject(kSceneObjectActor);
    SceneActor* a = scene_->findActor(handle);
    a->fsmContext->bindScript(name("c"), handle);
    // Both calls only post. The state change and the event take place, in this order, when the
    // lists are run, so the event already meets state 300.
    api::PlayActorMotionSimple(handle, 300, 2);
    api::PostCommand145(handle, 0x10501, 8);
    scene_->runMainCommandLists();
    EXPECT_EQ(a->fsmContext->currentState(), 300);
    EXPECT_EQ(a->fsmContext->stateArgument(), 2);
    ASSERT_FALSE(calls_.empty());
    // The script knows the actor by its index among the scene's actors.
    EXPECT_EQ(a->fsmContext->scriptId, a->typeIndex());
    // The arguments are script id, current state, event and value.
    EXPECT_EQ(calls_.back().args, (std::vector<std::int32_t>{a->typeIndex(), 300, 0x10501, 8}));
    a->deleteFsmContext();
    api::PostCommand145(handle, 0x10501, 9);  // no context: nothing
    scene_->runMainCommandLists();
    // The last recorded value is still 8, so the event with 9 reached no script.
    EXPECT_EQ(calls_.back().args[3], 8);
    scene_->disableApi();
    ::vireo::scene::testing::takeCommands();
}

TEST_F(ActorFsmTest, HistoryKeepsTheLast32NewestFirst) {
    ActorFsmContext ctx;
    // 33 changes go into 32 places. State 0 drops out, the newest, 32, is answered for index 0 and
    // the oldest kept, 1, for index 31.
    for (int s = 0; s < 33; ++s) ctx.changeState(s, 0, false);
    for (int i = 0; i < 32; ++i) EXPECT_EQ(ctx.historyAt(i), 32 - i) << i;
    EXPECT_EQ(ctx.historyWriteIndex(), 30);
}

TEST_F(ActorFsmTest, ChangeStateCallsTheScriptAndForgetKeepsTheEntryTime) {
    gClassText = "fsm_xx_plain";
    ActorFsmContext ctx;
    ctx.scriptId = 42;
    ctx.bindScript(name("c"), 1);
    ctx.changeState(100, 9, false);
    ASSERT_GE(calls_.size(), 3u);
    // Entering a state first has the script set up its work data, then sends events 0 and 1 to the
    // new state. All of them carry the script id 42, not the actor handle 1.
    EXPECT_EQ(calls_[0].cls, "btl/fsm/FsmContext");
    EXPECT_EQ(calls_[0].method, "apiInitStateWork");
    EXPECT_EQ(calls_[0].args, std::vector<std::int32_t>{42});
    EXPECT_EQ(calls_[1].method, "procTrg");
    EXPECT_EQ(calls_[1].args, (std::vector<std::int32_t>{42, 100, 0, 0}));
    EXPECT_EQ(calls_[2].args, (std::vector<std::int32_t>{42, 100, 1, 0}));
    // Read before the next change, which turns the current record into the previous one.
    const std::int32_t entry = ctx.current().values23[1];
    calls_.clear();
    gInitResult = -1;
    // The last argument asks for the old state to be forgotten. Its number becomes -1 and its
    // argument 0, but its entry time stays, and event 3 is still sent to state 100 before anything
    // else.
    ctx.changeState(101, 4, true);
    EXPECT_EQ(calls_[0].args, (std::vector<std::int32_t>{42, 100, 3, 0}));  // exit first
    EXPECT_EQ(ctx.previousState(), -1);
    EXPECT_EQ(ctx.previous().argument, 0);
    EXPECT_EQ(ctx.previous().values23[1], entry);
    EXPECT_EQ(ctx.currentState(), 101);  // entered despite the failure
    EXPECT_NE(screenText().find("apiInitStateWork failed"), std::string::npos);
}

TEST_F(ActorFsmTest, DirectionSettersSendPresenceEveryCallAndChangeOnce) {
    gClassText = "fsm_xx_plain";
    ActorFsmContext ctx;
    ctx.bindScript(name("c"), 1);
    ctx.changeState(200, 0, false);  // a script state: every event goes to procTrg
    calls_.clear();
    ctx.setDirectionOctant(2, true);
    ctx.setDirectionOctant(2, true);
    ctx.setDirectionOctant(-1, true);
    std::vector<std::int32_t> events;
    for (const ScriptCall& c : calls_) events.push_back(c.args[2]);
    // The first call sends a change (0x10400) and presence (0x10200), the repeat presence alone.
    // Going to -1 is a change again, followed by absence (0x10201).
    EXPECT_EQ(events, (std::vector<std::int32_t>{0x10400, 0x10200, 0x10200, 0x10400, 0x10201}));
}

TEST_F(ActorFsmTest, NativePairsNeverReachTheScriptAndB7IsCapped) {
    gClassText = "fsm_xx_plain";
    ActorFsmContext ctx;
    ctx.bindScript(name("c"), 1);
    ctx.changeState(0, 0, false);
    calls_.clear();
    // One 33 ms step adds 0.032 * 33 = 1.056. From 127.9 that would give 128.956, so the cap holds
    // it at 128; from 1.0 it gives 2.056.
    ctx.setFloatB(7, 127.9f);
    scene_->updateActors(10000);  // a step of 33 ms
    // The expected sums depend on this step length, so the test stops here if the frame gave
    // another one.
    ASSERT_EQ(scene_->frameMsScaled(), 33);
    EXPECT_EQ(ctx.sendEvent(2, 0), 0);
    EXPECT_TRUE(calls_.empty());
    EXPECT_FLOAT_EQ(ctx.getFloatB(7), 128.0f);
    ctx.setFloatB(7, 1.0f);
    ctx.sendEvent(2, 0);
    EXPECT_FLOAT_EQ(ctx.getFloatB(7), 1.0f + 0.032f * 33.0f);
    EXPECT_EQ(ctx.runNativeHandler(0, 2), 0);
    // State 0 handles event 2 natively but not event 5, which goes to the script as one call.
    EXPECT_EQ(ctx.sendEvent(5, 7), 0);  // not native for state 0
    ASSERT_EQ(calls_.size(), 1u);

    // While suspended, a context drops events and refuses state changes too, so the state stays 0.
    ctx.setSuspended(true);
    calls_.clear();
    ctx.sendEvent(5, 0);
    ctx.changeState(3, 0, false);
    EXPECT_TRUE(calls_.empty());
    EXPECT_EQ(ctx.currentState(), 0);
}

TEST_F(ActorFsmTest, TreasureBoxesGetNoFrameEventsAndRegistersStayInTheirBanks) {
    gClassText = "fsm_treasure_box";
    ActorFsmContext ctx;
    ctx.bindScript(name("box"), 1);
    ctx.changeState(500, 0, false);
    calls_.clear();
    // The tick ends early for this class: the script is not called, and the general timer doesn't
    // advance by the 33 either.
    EXPECT_EQ(ctx.tick(33), 0);
    EXPECT_TRUE(calls_.empty());
    EXPECT_EQ(ctx.current().generalTimer, 0);

    // Indexes outside a bank are ignored when written, so they can't spill into a neighbouring
    // register. Reading index 8 answers 0.
    ctx.setIntA(8, 5);
    ctx.setIntA(-1, 5);
    ctx.setFloatB(99, 1.0f);
    EXPECT_EQ(ctx.getIntA(8), 0);
    EXPECT_FLOAT_EQ(ctx.getVectorA(4).w, 1.0f);
    // A name can be kept in a vector register and read back unchanged.
    ctx.setVectorAName(1, name("abc"));
    EXPECT_EQ(ctx.getVectorAName(1), name("abc"));
}

TEST_F(ActorFsmTest, TwoThreadsSendingEventsNeverOverlapInTheScript) {
    // Static atomics, since the invoker can't capture and both threads touch them.
    static std::atomic<int> inside{0};
    static std::atomic<bool> overlapped{false};
    setFsmScriptInvoker([](const char*, const char*, const FsmScriptValue*, std::int32_t, FsmScriptValue* r) {
        // A count that isn't 0 on entry means the other thread is still in the script. The yield
        // gives up the processor inside the call, which makes an overlap far more likely to show.
        if (inside.fetch_add(1) != 0) overlapped = true;
        std::this_thread::yield();
        inside.fetch_sub(1);
        *r = {};
    });
    gClassText = "fsm_xx_plain";
    // Two separate contexts on purpose of the check: a lock held per context would not keep them
    // apart, so the script calls have to share one.
    ActorFsmContext a, b;
    a.bindScript(name("a"), 1);
    b.bindScript(name("b"), 2);
    auto run = [](ActorFsmContext* c) {
        for (int i = 0; i < 2000; ++i) c->sendEvent(0x10501, i);
    };
    std::thread t1(run, &a), t2(run, &b);
    t1.join();
    t2.join();
    EXPECT_FALSE(overlapped.load());
}

TEST_F(ActorFsmTest, AnInvokeWithoutAMachineOrWithFewerThanFourArgumentsAnswersZero) {
    ActorFsmContext ctx;
    const FsmScriptValue args[4] = {{0, 1}, {0, 0}, {0, 0x10200}, {0, 0}};
    struct Case {
        std::int32_t index;
        std::int32_t count;
    } cases[] = {{-1, 4}, {4, 4}, {0, 3}, {1, 0}, {3, 2}};
    // Indexes -1 and 4 have no machine; the other rows name an index from 0 to 3 but pass 3, 0 or
    // 2 arguments.
    for (const Case& c : cases) {
        // Starts at 5, 5 so that an invoke which left the result alone would be noticed.
        FsmScriptValue result{5, 5};
        NativeFsmRegistry::invoke(ctx, c.index, args, c.count, &result);
        EXPECT_EQ(result.tag, 0) << c.index << " " << c.count;
        EXPECT_EQ(result.value, 0) << c.index << " " << c.count;
    }
    EXPECT_EQ(NativeFsmRegistry::machine(4), nullptr);
    EXPECT_STREQ(NativeFsmRegistry::machine(3)->name(), "fsm_treasure_box");
    EXPECT_TRUE(calls_.empty());
}

// ---- Geometry ----

TEST(SceneGeometry, SectorsAndTurnWrap) {
    // An edge belongs to the sector it opens. Octants are pi/4 wide and octant 0 is centred on 0,
    // so -pi/8 is its first angle and 3 pi/8 the first of octant 2.
    EXPECT_EQ(directionHalf(kPi / 2.0f), 1);
    EXPECT_EQ(directionHalf(-kPi / 2.0f), 0);
    EXPECT_EQ(directionOctant(-kPi / 8.0f), 0);
    EXPECT_EQ(directionOctant(3.0f * kPi / 8.0f), 2);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Angles that are not finite fall in sector 0, so the result can still be used as an index.
    EXPECT_EQ(directionHalf(nan), 0);
    EXPECT_EQ(directionOctant(inf), 0);
    using Varn::Kiva::Engine::Math::wrapToTurn;
    for (float x : {3.0f * kPi, -3.0f * kPi, 1e30f, -1e30f, 0.5f}) {
        const float w = wrapToTurn(x);
        // Allows a little over pi, as the wrap of a large float is rounded. 1e30 is there because
        // removing one turn at a time would never finish.
        EXPECT_LE(std::fabs(w), kPi * 1.0001f) << x;
    }
    EXPECT_TRUE(std::isnan(wrapToTurn(nan)));
    // Infinity has no place within a turn and comes back as it is, as NaN does.
    EXPECT_EQ(wrapToTurn(inf), inf);
}

// Global, so that the captureless lambdas given as the player source can read it. -1 is no actor.
std::int32_t gPlayer = -1;

// The player handle source for one test, put back to none afterwards.
struct PlayerSourceGuard {
    explicit PlayerSourceGuard(PlayerHandleSource source) { setPlayerHandleSource(source); }
    ~PlayerSourceGuard() { setPlayerHandleSource(nullptr); }
};

TEST_F(SceneActorTest, ThePlayersLastUpdateFillsAnEmptySavedStateOnce) {
    SceneActor* a = make();
    SceneActor* other = make();
    gPlayer = a->handle();
    PlayerSourceGuard guard([] { return gPlayer; });
    a->setPosition({1.0f, 2.0f, 3.0f, 1.0f}, false);
    a->fsmContext->changeState(34, 0, false);
    other->fsmContext->changeState(50, 0, false);
    // This actor's handle is not the player's, so the record stays empty, which savedStateAt
    // answers with 0.
    other->postUpdate();  // not the player
    EXPECT_EQ(scene_->savedStateAt(0.0f, 0.0f, 0.0f), 0);
    a->postUpdate();
    // The last update also drops the context, so the actor needs a new one before its state can be
    // changed again.
    EXPECT_EQ(a->fsmContext, nullptr);
    EXPECT_EQ(scene_->savedStateAt(1.0f, 2.0f, 3.0f), 34);
    EXPECT_EQ(scene_->savedStateAt(1.0f, 2.4f, 3.0f), 34);  // 0.16 is within
    EXPECT_EQ(scene_->savedStateAt(1.0f, 2.5f, 3.0f), 0);   // 0.25 is not
    a->createFsmContext();
    a->fsmContext->changeState(50, 0, false);
    a->postUpdate();  // the record is not empty: kept
    EXPECT_EQ(scene_->savedStateAt(1.0f, 2.0f, 3.0f), 34);
    // The record has to be cleared by hand; until then it refuses later states, such as the 50
    // above.
    scene_->clearSavedState();
    EXPECT_EQ(scene_->savedStateAt(1.0f, 2.0f, 3.0f), 0);
}

TEST_F(SceneActorTest, ASavedStateAtASquaredDistanceOfExactlyPointTwoIsStillAnswered) {
    ASSERT_TRUE(scene_->storeSavedStateIfEmpty(35, {0.0f, 0.0f, 0.0f, 1.0f}));
    // Offsets whose squares add up to exactly 0.2 in single precision.
    const float dx = 0.1f;
    // The square root is rounded, so the sum may miss 0.2 by a little. The loop moves dy one float
    // at a time towards it, and the assertion below stops the test if it was not hit.
    float dy = std::sqrt(0.2f - dx * dx);
    for (int i = 0; i < 2000 && dx * dx + dy * dy != 0.2f; ++i)
        dy = std::nextafter(dy, dx * dx + dy * dy < 0.2f ? 1.0f : 0.0f);
    ASSERT_EQ(dx * dx + dy * dy + 0.0f, 0.2f);
    EXPECT_EQ(scene_->savedStateAt(-dx, -dy, 0.0f), 35);
    // One float step farther puts the sum above 0.2 and the state is no longer answered, so the
    // limit itself is included.
    EXPECT_EQ(scene_->savedStateAt(-dx, -std::nextafter(dy, 1.0f), 0.0f), 0);
    scene_->clearSavedState();
}

TEST_F(SceneActorTest, TheLedgeState49IsSavedAsFiftyOnlyAboveTheAutoValueTen) {
    // With state 49, an auto value of 11 saves 50 and exactly 10 keeps 49. State 33 is saved as it
    // is even at 20.
    struct Case {
        std::int32_t state;
        float autoValue;
        std::int32_t saved;
    } cases[] = {{49, 11.0f, 50}, {49, 10.0f, 49}, {33, 20.0f, 33}};
    for (const Case& c : cases) {
        SceneActor* a = make();
        gPlayer = a->handle();
        PlayerSourceGuard guard([] { return gPlayer; });
        a->namedValues = {{name("z_auto8_0"), c.autoValue}};
        a->fsmContext->changeState(c.state, 0, false);
        a->postUpdate();
        EXPECT_EQ(scene_->savedStateAt(0.0f, 0.0f, 0.0f), c.saved) << c.state << " " << c.autoValue;
        // Needed on each round, because a filled record would keep the first row's state for all
        // the others.
        scene_->clearSavedState();
        destroy(a);
    }
}

// Filled by the hooks below, which capture nothing. Each test empties it, so the next starts
// clean.
std::vector<std::int32_t> gReleasedIcons;

TEST_F(SceneActorTest, ADestroyedActorHandsItsIconsToTheGuiOnce) {
    SceneActorGuiHooks hooks;
    // The ids arrive as a reference to an array of three, so they are copied here before the
    // actor's memory goes away.
    hooks.releaseIcons = [](std::int32_t, const std::int32_t (&ids)[3]) { gReleasedIcons.assign(ids, ids + 3); };
    setSceneActorGuiHooks(hooks);
    SceneActor* a = make();
    a->guiIconIds[1] = 12;
    destroy(a);
    // Unhooked after the destruction, which is the call under test, so that later actors don't
    // report here.
    setSceneActorGuiHooks({});
    // All three places are handed over, with -1 for those that hold no icon.
    EXPECT_EQ(gReleasedIcons, (std::vector<std::int32_t>{-1, 12, -1}));
    gReleasedIcons.clear();
}

TEST_F(SceneActorTest, AModelReleaseResetsTheGuiIconsAndTheirBits) {
    SceneActorGuiHooks hooks;
    hooks.releaseIcons = [](std::int32_t, const std::int32_t (&ids)[3]) { gReleasedIcons.assign(ids, ids + 3); };
    setSceneActorGuiHooks(hooks);
    SceneActor* a = make();
    a->guiIconIds[0] = 4;
    // Sets bits 0, 1, 15 and 16 (0x18003) and bit 6, which the release clears, and bit 3, which it
    // must leave alone.
    a->modelFlags = 0x18003u | (1u << 6) | (1u << 3);
    a->actorFlags = 0x4u;
    a->releaseModel();
    EXPECT_EQ(gReleasedIcons, (std::vector<std::int32_t>{4, -1, -1}));
    EXPECT_EQ(a->guiIconIds[0], -1);
    EXPECT_EQ(a->modelFlags, 1u << 3);  // bits 0, 1, 6, 15 and 16 cleared
    EXPECT_EQ(a->actorFlags, 0u);
    // Emptied so that a second report, on destruction, would show up in the last check.
    gReleasedIcons.clear();
    a->setGuiToggle16(true);
    EXPECT_NE(a->modelFlags & (1u << 16), 0u);
    destroy(a);  // nothing held: the GUI is not told again
    setSceneActorGuiHooks({});
    EXPECT_TRUE(gReleasedIcons.empty());
}

TEST_F(SceneActorTest, VisibilityMakesTheMainPartPhysicsDriven) {
    SceneActor* a = make();
    scene_->enableApi();
    api::SetObjectVisible(a->handle(), false);
    // Bit 3 of the part's behaviour flags follows the visibility directly; no command list has to
    // be run in between.
    EXPECT_EQ(a->embeddedController.mainPart->behaviourFlags() & 0x8u, 0u);
    api::SetObjectVisible(a->handle(), true);
    EXPECT_NE(a->embeddedController.mainPart->behaviourFlags() & 0x8u, 0u);
    scene_->disableApi();
}

TEST_F(SceneActorTest, APartsAllowanceTakesEffectAtOnceUnderTheActivationMask) {
    SceneActor* a = make();
    ASSERT_TRUE(a->embeddedController.createPart(1));
    SceneActorActionPlayer* part = a->embeddedController.getPart(1);
    // The allowance and the actor's activation mask are both needed for a part to be active.
    // Giving the allowance back under a set mask therefore doesn't switch the part on.
    a->setPartActivationAllowedAt(1, false);
    EXPECT_FALSE(part->isActive());
    a->setPartActivationAllowedAt(1, true);
    EXPECT_TRUE(part->isActive());
    a->setActive(false);
    a->setPartActivationAllowedAt(1, true);
    EXPECT_FALSE(part->isActive());  // the mask still holds the parts
}

TEST_F(SceneActorTest, TheActivationMaskSwitchesThePartsWhileAnyBitIsSet) {
    SceneActor* a = make();
    SceneActorActionPlayer* main = a->embeddedController.mainPart;
    ASSERT_NE(main, nullptr);
    a->setActive(false);
    EXPECT_FALSE(main->isActive());
    // False holds the parts through bit 7 in addition to the bit of setActive. Each holder gives
    // back its own bit, and the parts come on when the last one is gone.
    a->setActivationBit(7, false);
    a->setActive(true);
    EXPECT_FALSE(main->isActive());  // bit 7 still holds it
    a->setActivationBit(7, true);
    EXPECT_TRUE(main->isActive());
}

float gFadeAmount = 0.0f;

TEST_F(SceneActorTest, TheActionLockFadesTheModelsInOnChannelOneByRoleAndScreenFade) {
    // Role 2 is shown at once with a target and a screen fade of 0.9, but not at 0.5, nor without
    // a target even at 1.0. Role 1 needs no target at 0.95. Role 4 with a clear screen fades in.
    struct Case {
        std::int32_t role;
        bool withTarget;
        float screenFade;
        bool atOnce;
    } cases[] = {
        {2, true, 0.9f, true},  {2, true, 0.5f, false}, {2, false, 1.0f, false},
        {1, false, 0.95f, true}, {4, true, 0.0f, false},
    };
    SceneActorGuiHooks hooks;
    hooks.screenFadeAmount = [] { return gFadeAmount; };
    setSceneActorGuiHooks(hooks);
    for (const Case& c : cases) {
        gFadeAmount = c.screenFade;
        SceneActor* a = make();
        a->setRole(c.role);
        SceneActorActionPlayer* main = a->embeddedController.mainPart;
        // Starts from weight 0 on channel 1. Right after the lock it reads 1 if shown at once, or
        // still 0 if a fade has just begun.
        main->setFade(0.0f, 0.0f, 0.0f, 1);
        a->lockActions(c.withTarget);
        EXPECT_FLOAT_EQ(main->getFadeWeight(1), c.atOnce ? 1.0f : 0.0f) << c.role << " " << c.screenFade;
        destroy(a);
    }
    setSceneActorGuiHooks({});
}

// A high-level move control whose probes answer what the test sets.
struct ProbingControl final : SceneObjectHiMoveControl {
    ContactProbe contact;
    SideProbe side;
    // Answers a copy of what the test last set, so the probes can be changed between two syncs
    // without making a new control.
    ContactProbe contactProbe() const override { return contact; }
    SideProbe sideProbe() const override { return side; }
};

// Commands 145 (event, value) and 202 (value, event 0x10005) reach the state machine as the
// actor's motion values; a stale handle or another kind of object sends nothing.
TEST_F(ActorFsmTest, MotionValueCommandsSendTheirEventToTheStateMachine) {
    gClassText = "fsm_xx_plain";
    const std::int32_t handle = scene_->createObject(kSceneObjectActor);
    SceneActor* a = scene_->findActor(handle);
    a->fsmContext->bindScript(name("c"), handle);
    a->fsmContext->changeState(200, 0, false);  // a script state: every event reaches procTrg
    const std::int32_t camera = scene_->createObject(kSceneObjectCamera);
    const std::int32_t stale = scene_->createObject(kSceneObjectActor);
    // Destroyed before its handle is used, so the handle is well formed but names nothing.
    scene_->destroyObjectFinal(stale);
    // For 145, a is the event and b the value. For 202, a is the value, the event is fixed at
    // 0x10005 and b has no effect, as the 5 in the second row shows.
    struct Case {
        std::int32_t id, target, a, b;
        std::vector<std::int32_t> sent;  // event, value
    } cases[] = {
        {145, handle, 0x80000, 7, {0x80000, 7}},
        {202, handle, 9, 5, {0x10005, 9}},
        {202, handle, -1, 0, {0x10005, -1}},
        {145, camera, 1, 1, {}},
        {202, stale, 1, 1, {}},
    };
    for (const Case& c : cases) {
        calls_.clear();
        scene_->post(0, false, c.id, SceneValue16::ofInt(c.target), SceneValue16::ofInt(c.a),
                     SceneValue16::ofInt(c.b));
        scene_->runMainCommandLists();
        // Keeps the event and value of the last procTrg call. It stays empty if none was made,
        // which is what the camera and stale rows expect.
        std::vector<std::int32_t> sent;
        for (const ScriptCall& call : calls_)
            if (call.method == "procTrg") sent = {call.args[2], call.args[3]};
        EXPECT_EQ(sent, c.sent) << c.id << " " << c.a;
    }
}

TEST_F(ActorFsmTest, SyncTransformTurnsTheMoveControlsProbesIntoDirectionSectors) {
    gClassText = "fsm_xx_plain";
    const std::int32_t handle = scene_->createObject(kSceneObjectActor);
    SceneActor* a = scene_->findActor(handle);
    a->fsmContext->bindScript(name("c"), handle);
    a->fsmContext->changeState(200, 0, false);  // a script state: every event reaches procTrg
    ProbingControl probing;  // the scene's teardown frees the record, never the control
    ProbingControl* control = &probing;
    auto* record = new SceneObjectControlBase(control);
    record->flags |= SceneObjectControlBase::kFlagOwnedByScene;
    const std::int32_t id = scene_->addControlSlot(record);
    a->setHiMoveControlHandle(id);
    // Answers the events sent since its last call and empties the list, so each row sees its own.
    auto events = [&] {
        std::vector<std::int32_t> out;
        for (const ScriptCall& c : calls_) out.push_back(c.args[2]);
        calls_.clear();
        return out;
    };
    // 0x10400 reports a change, 0x10200 or 0x10201 a contact found or not, and 0x10202 or 0x10203
    // the same for the side. In the last row the quadrant stays the same and the octant goes from
    // 3 to 5, which counts as a change with bit 30 of word 1 set.
    struct Case {
        std::uint32_t word1;
        SceneObjectHiMoveControl::ContactProbe contact;
        SceneObjectHiMoveControl::SideProbe side;
        std::vector<std::int32_t> sent;
    } cases[] = {
        // Nothing found: the quadrant goes quietly from 0 to -1 but notifies, the side too.
        {0, {}, {}, {0x10400, 0x10201, 0x10203}},
        {0, {0.5f, 1, 2, 3}, {0.25f, 4}, {0x10400, 0x10200, 0x10202}},
        {0, {0.5f, 1, 2, 3}, {0.25f, 4}, {0x10200, 0x10202}},  // unchanged: presence only
        {1u << 30, {0.5f, 1, 2, 5}, {0.25f, 4}, {0x10400, 0x10200, 0x10202}},  // the octant notifies
    };
    // Drops the calls made by entering state 200, which would otherwise be counted in the first
    // row.
    calls_.clear();
    for (const Case& c : cases) {
        control->contact = c.contact;
        control->side = c.side;
        a->objectFlagWord1 = c.word1;
        // The sync sets bit 25 when it has used the probes, so it is cleared before each round to
        // show that this sync set it.
        a->requestFlags &= ~(1u << 25);
        a->syncTransform(0);
        EXPECT_EQ(events(), c.sent) << c.contact.octant;
        EXPECT_EQ(a->fsmContext->current().directionQuadrant, c.contact.quadrant);
        EXPECT_EQ(a->fsmContext->current().directionOctant, c.contact.octant);
        EXPECT_EQ(a->fsmContext->current().turnSector, c.side.sector);
        EXPECT_FLOAT_EQ(a->fsmContext->current().directionAngle, c.contact.angle);
        EXPECT_NE(a->requestFlags & (1u << 25), 0u);
    }
    // A detached or handed-over matrix takes the place of the probes.
    a->objectFlagWord1 = 1u << 27;
    a->requestFlags &= ~(1u << 25);
    a->syncTransform(0);
    EXPECT_TRUE(events().empty());
    // Still clear: with bit 27 of word 1 set, the probes were not consulted at all.
    EXPECT_EQ(a->requestFlags & (1u << 25), 0u);
}

}  // namespace
}  // namespace vireo::scene::test
