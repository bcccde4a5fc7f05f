// The battle cameras over a running scene: the five slots made at the battle's preparation and
// gone when its objects close, and the camera commands of the battle reaching the controls the
// scene runs, which then move the scene cameras.
#include <app/common/battle/camera/BattleCameraArtsControl.h>
#include <app/common/battle/camera/BattleCameras.h>
#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/main/BattleMain.h>
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/api/SceneApi.h>
#include <app/common/scene/object/SceneObjects.h>
#include <util/lib_sys/ThreadUtil.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "../BattleFixture.h"

namespace vireo::battle::test {
namespace {

using Varn::Kiva::Engine::Math::Vector;

// Runs the battle's camera code against a real scene and checks both ends: the handles and marks
// the battle keeps, and the scene cameras and controls that result. Preparing the battle creates
// the cameras, battle calls then send them commands, and a scene frame delivers those commands and
// runs the controls. The services class here stands in for the sequence data, so that an arts
// request can start without any loaded files. Handles in the battle and objects in the scene must
// agree throughout, up to the close that removes both.
class SequenceServices : public RecordingServices {
public:
    bool cameraSequence(const char* name, std::uint32_t* flagWord, FixedName* alternate) override {
        // One sequence name is known; a request for any other name fails the lookup.
        if (std::string(name) != "ca_test") return false;
        *flagWord = 0xff;
        *alternate = FixedName{};
        return true;
    }
};

class BattleCameraObjectsTest : public BattleTest {
protected:
    void SetUp() override {
        ThreadUtil::initialize();
        BattleTest::SetUp();
        setBattleServices(&sequences_);
        // The scene has to exist before prepareBattle, which creates the cameras as objects in it.
        // The frame afterwards settles what the preparation sent.
        scene_ = new scene::Scene;
        battle_->prepareBattle();
        sceneFrame();
    }
    void TearDown() override {
        // The battle goes before the scene, because its cameras and controls live in that scene.
        // The check covers a test that has already destroyed the battle.
        if (BattleMain::instance() != nullptr) destroyBattleMain();
        delete scene_;
        BattleTest::TearDown();
    }
    // The scene's commands (messages, deletes), then its camera controls.
    void sceneFrame() {
        // Messages must arrive before group 8 runs, or a command would move the cameras one frame
        // late and the checks after a single sceneFrame would fail.
        scene_->postStep();
        scene_->runControlGroup(8, 0);
    }
    scene::SceneCamera* camera(std::int32_t slot) {
        scene::SceneObject* o = scene_->findObject(battle_->cameraHandles[slot]);
        return o != nullptr ? o->asCamera() : nullptr;
    }
    static std::int32_t currentCamera() {
        std::int32_t handle = -1;
        scene::api::GetCurrentCameraHandle(&handle);
        return handle;
    }
    // Gives the character a scene object of its own, so that the cameras have a position to aim
    // at. Group 0 is used for the party and group 1 for the enemy.
    BattleChara* joinAt(std::int32_t group, float x, float z) {
        BattleChara* c = BattleMain::getBattleChara(battle_->createBattleChara());
        c->setGroup(group);
        c->sceneObjectHandle = scene_->createObject(scene::kSceneObjectNull);
        scene::api::SetObjectPosition(c->sceneObjectHandle, Vector(x, 0.0f, z, 1.0f), 1);
        return c;
    }
    static void expectNear(const Vector& v, float x, float y, float z) {
        EXPECT_NEAR(v.x, x, 1e-4f);
        EXPECT_NEAR(v.y, y, 1e-4f);
        EXPECT_NEAR(v.z, z, 1e-4f);
    }

    SequenceServices sequences_;
    scene::Scene* scene_ = nullptr;
};

TEST_F(BattleCameraObjectsTest, PreparationMakesTheFourCamerasInTheirSlots) {
    const char* names[5] = {"btl-maincam", "btl-artscam", "", "btl-cbtmodecam", "btl-sklcam"};
    // The handle array holds three runs of five: scene cameras from 0, their controls from 5 and
    // the battle's camera objects from 10. Slot 3, for example, has its camera at 3, its control
    // at 8 and its battle object at 13.
    for (std::int32_t t = 0; t < kBattleCameraCount; ++t) {
        SCOPED_TRACE(t);
        if (t == 2) {
            // Slot 2 is deliberately empty in all three runs, which is why five slots give a
            // camera count of 4.
            EXPECT_EQ(battle_->cameraHandles[t], -1);
            EXPECT_EQ(battle_->cameraHandles[5 + t], -1);
            EXPECT_EQ(battle_->cameraHandles[10 + t], -1);
            continue;
        }
        scene::SceneObject* o = scene_->findObjectByName(FixedName::fromText(names[t]));
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->handle(), battle_->cameraHandles[t]);
        EXPECT_NE(o->asCamera(), nullptr);
        ASSERT_NE(scene_->findControlSlot(battle_->cameraHandles[5 + t]), nullptr);
        const BattleObject* b = battle_->getCamera(battle_->cameraHandles[10 + t]);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->sceneObjectHandle, battle_->cameraHandles[t]);
        EXPECT_NE(b->objectHandle, -1);
    }
    EXPECT_EQ(battle_->cameraList.count, 4);
    EXPECT_EQ(battle_->createBattleCamera(2), -1);
    ASSERT_NE(battle_->cameraControl, nullptr);
    ASSERT_NE(battle_->cameraArtsControl, nullptr);
    ASSERT_NE(battle_->skillCinemaControl, nullptr);
    // The arts control was told the main camera's scene object.
    EXPECT_EQ(battle_->cameraArtsControl->mainCameraObject, battle_->cameraHandles[0]);
    // The cinematic battle mode control belongs to the scene.
    EXPECT_NE(scene_->findControlSlot(battle_->cameraHandles[8])->flags & scene::SceneObjectControlBase::kFlagOwnedByScene,
              0u);
}

// The cases form one sequence on shared state, so their order matters: the main mode is entered
// first, and the arts mode comes last, when a subject and a running sequence are already in place.
TEST_F(BattleCameraObjectsTest, CommandsReachTheControlsTheSceneRuns) {
    BattleChara* leader = joinAt(0, 0.0f, 0.0f);
    BattleChara* enemy = joinAt(1, 4.0f, 10.0f);
    battle_->leaderHandle = leader->handle();
    BattleCameraControl& main = *battle_->cameraControl;
    camarts::BattleCameraArtsControl& arts = *battle_->cameraArtsControl;
    const std::int32_t e = enemy->handle();
    const std::int32_t l = leader->handle();
    struct Case {
        const char* what;
        std::function<void()> command;
        std::function<bool()> state;
    } cases[] = {
        {"main mode entered", [&] { battle_->switchCameraMode(0, 0.0f); },
         [&] { return main.active && currentCamera() == battle_->cameraHandles[0]; }},
        {"look at the enemy", [&] { battle_->setMainCameraTarget(e, false); }, [&] { return main.lookAtChara == e; }},
        {"party position 1", [&] { battle_->setPartyPositionMember(l, 1); },
         [&] { return main.partyMembers[1] == l; }},
        {"leader re-sent on a new scene object", [&] { battle_->notifyCharaSceneObjectChange(l, 1, 2); },
         [&] { return main.leader == l; }},
        {"arts subject", [&] { battle_->setArtsCameraSubject(l, 0); }, [&] { return arts.owner == l; }},
        {"arts requested",
         [&] {
             // The priority given here is the one the later cancelCamArts call names.
             CameraArtsRequest r;
             r.sequenceId = FixedName::fromText("ca_test");
             r.priority = 3;
             r.owner = l;
             r.target = e;
             battle_->requestCamArts(r);
         },
         [&] { return arts.playing && arts.currentSequence() == FixedName::fromText("ca_test") && arts.target == e; }},
        {"arts mode entered with a subject", [&] { battle_->switchCameraMode(1, 0.0f); },
         [&] { return !main.active && arts.entries == 1 && currentCamera() == battle_->cameraHandles[1]; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.command();
        // The state is read after a frame, since the controls take up a command when the scene
        // delivers it.
        sceneFrame();
        EXPECT_TRUE(c.state());
    }
    // The arts camera frames its target; the main camera followed its look-at from behind.
    expectNear(camera(1)->lookAtPoint, 4.0f, 1.2f, 10.0f);
    Vector p, l2, unused;
    float angle = 0.0f;
    ASSERT_TRUE(arts.currentCameraState(&p, &l2, &angle));
    // The enemy stands at (4, 0, 10), so the arts eye is 2.5 in front of it along z and 1.6 up.
    // The arts view looks at height 1.2 and the main view at 1.0; that difference tells below
    // which view the main camera is showing.
    expectNear(p, 4.0f, 1.6f, 7.5f);
    expectNear(camera(0)->lookAtPoint, 4.0f, 1.0f, 10.0f);

    // A cancel with return hands the arts view over: the main camera shows it next.
    ASSERT_TRUE(battle_->cancelCamArts(-1, 3, true));
    sceneFrame();
    EXPECT_TRUE(main.handedOver);
    expectNear(main.handedEye, 4.0f, 1.6f, 7.5f);
    // The look-at height has gone from 1.0 to 1.2, so the main camera now shows the arts view and
    // not its own.
    expectNear(camera(0)->lookAtPoint, 4.0f, 1.2f, 10.0f);
    // A reset starts the empty sequence: the arts stop playing.
    battle_->resetCamArts();
    sceneFrame();
    EXPECT_FALSE(arts.playing);
    // A new look-at ends the handed-over view.
    battle_->setMainCameraTarget(l, false);
    sceneFrame();
    EXPECT_FALSE(main.handedOver);
    (void)unused;
}

// No scene frame runs in this test: the marks sit on the characters and change within the battle
// call itself.
TEST_F(BattleCameraObjectsTest, SubjectAndArtsOwnerMarksMoveWithTheCamera) {
    BattleChara* a = joinAt(0, 0.0f, 0.0f);
    BattleChara* b = joinAt(0, 1.0f, 0.0f);
    auto request = [&](BattleChara* owner, std::int32_t priority) {
        CameraArtsRequest r;
        r.sequenceId = FixedName::fromText("ca_test");
        r.priority = priority;
        r.owner = owner != nullptr ? owner->handle() : -1;
        return battle_->requestCamArts(r);
    };
    const std::uint8_t subject = BattleChara::kCameraSubject, closeUp = BattleChara::kCameraCloseUp,
                       owner = BattleChara::kCameraArtsOwner, strong = BattleChara::kCameraArtsPriority2;
    // The expected values are the whole mark bytes after each step, and the steps build on each
    // other. Subject and arts owner move independently: b keeps its subject marks while ownership
    // passes from a to b, is cancelled, and returns to a. A second request at priority 2 replaces
    // the first, so equal priority is enough to take over. The mark in the second byte goes with
    // priority 2 alone; at priority 3 it stays clear.
    struct Case {
        const char* what;
        std::function<void()> command;
        std::uint8_t aMarks, aMarks2, bMarks, bMarks2;
    } cases[] = {
        {"subject a, mode 0", [&] { battle_->setArtsCameraSubject(a->handle(), 0); }, subject, 0, 0, 0},
        {"subject b, mode 2", [&] { battle_->setArtsCameraSubject(b->handle(), 2); }, 0, 0,
         std::uint8_t(subject | closeUp), 0},
        {"arts of a at priority 2", [&] { EXPECT_TRUE(request(a, 2)); }, owner, strong, subject | closeUp, 0},
        {"arts of b at priority 2 again", [&] { EXPECT_TRUE(request(b, 2)); }, 0, 0,
         std::uint8_t(subject | closeUp | owner), strong},
        {"a cancel clears the owner", [&] { EXPECT_TRUE(battle_->cancelCamArts(-1, 2, false)); }, 0, 0,
         subject | closeUp, 0},
        {"arts of a at priority 3", [&] { EXPECT_TRUE(request(a, 3)); }, owner, 0, subject | closeUp, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.command();
        EXPECT_EQ(a->cameraMarks, c.aMarks);
        EXPECT_EQ(a->cameraMarks2, c.aMarks2);
        EXPECT_EQ(b->cameraMarks, c.bMarks);
        EXPECT_EQ(b->cameraMarks2, c.bMarks2);
    }
}

TEST_F(BattleCameraObjectsTest, ClosingTheObjectsReleasesEveryCamera) {
    // The count and handles are saved first, because closing resets the battle's own copies to -1.
    const std::int32_t objects = scene_->objectCount();
    const std::int32_t main = battle_->cameraHandles[0];
    const std::int32_t control = battle_->cameraHandles[5];
    battle_->closeBattleObjects(true);
    // The scene carries out deletes in its frame, so the lookups below have to wait for it.
    sceneFrame();
    for (std::int32_t w = 0; w < kBattleCameraHandleCount; ++w) EXPECT_EQ(battle_->cameraHandles[w], -1) << w;
    EXPECT_EQ(scene_->findObject(main), nullptr);
    EXPECT_EQ(scene_->findControlSlot(control), nullptr);
    // One scene object goes for each filled slot; the controls are not part of this difference.
    EXPECT_EQ(scene_->objectCount(), objects - 4);
    EXPECT_EQ(battle_->cameraList.count, 0);
    EXPECT_EQ(battle_->cameraControl, nullptr);
    EXPECT_EQ(battle_->cameraArtsControl, nullptr);
    EXPECT_EQ(battle_->skillCinemaControl, nullptr);
    // The next battle makes them again.
    for (std::int32_t t = 0; t < kBattleCameraCount; ++t) battle_->createBattleCamera(t);
    // The loop also asked for slot 2, which adds nothing, so the count is 4 again.
    EXPECT_EQ(battle_->cameraList.count, 4);
    EXPECT_NE(battle_->cameraHandles[0], -1);
}

}  // namespace
}  // namespace vireo::battle::test
