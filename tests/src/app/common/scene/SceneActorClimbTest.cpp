// The climbing checks of a scene actor: with the data sheet's layout present, the steering of a
// non-player actor on a ladder tells its climb which way it goes; on foot the faces the
// character proxy reported start the player's slide or its untouchable reaction.
#include <app/common/scene/Scene.h>
#include <app/common/scene/SceneActorFsm.h>
#include <app/common/scene/SceneObjectMoveControl.h>
#include <app/common/scene/SceneObjects.h>

#include <cmath>

#include "SceneMapServicesFixture.h"

namespace vireo::scene::test {
namespace {

bool nativeMachine(const FixedName&, const char** text) {
    *text = "fsm_pc_default";
    return true;
}

void noScript(const char*, const char*, const FsmScriptValue*, std::int32_t, FsmScriptValue* result) {
    *result = {};
}

class ClimbTest : public MapServicesTest {
protected:
    void SetUp() override {
        MapServicesTest::SetUp();
        setFsmScriptInvoker(&noScript);
        setFsmClassTextSource(&nativeMachine);
        setCurrentDataSheet(sheet_.get());
        actor_ = scene_->findActor(scene_->createObject(kSceneObjectActor));
        if (!actor_->fsmContext) actor_->createFsmContext();
        actor_->fsmContext->bindScript(FixedName::fromText("chara"), actor_->handle());
        moveHandle_ = scene_->addControlSlot(new SceneObjectControlBase(&move_));
        actor_->setMoveControlHandle(moveHandle_);
    }
    void TearDown() override {
        sheet_->layoutManager = nullptr;
        actor_->setMoveControlHandle(-1);
        scene_->lock(Scene::kObjectTableLock);
        scene_->removeObject(actor_->handle());
        scene_->unlock(Scene::kObjectTableLock);
        scene_->removeControlSlot(moveHandle_);
        takePosted();
        setCurrentDataSheet(nullptr);
        setFsmScriptInvoker(nullptr);
        setFsmClassTextSource(nullptr);
        MapServicesTest::TearDown();
    }
    // Only its presence is read.
    void withLayoutManager() { sheet_->layoutManager = reinterpret_cast<SceneDataSheet::LayoutManager*>(&doubles_); }

    // The state requests (command 140) and the move-control commands 107 posted: (command,
    // first value, second value).
    std::vector<std::vector<std::int32_t>> requests() {
        std::vector<std::vector<std::int32_t>> out;
        for (const SceneApiCall& c : takePosted())
            if ((c.number == 140 || c.number == 107) && c.object == actor_->handle())
                out.push_back(c.number == 140 ? std::vector<std::int32_t>{140, c.values[0], c.values[1]}
                                              : std::vector<std::int32_t>{107});
        return out;
    }
    SceneActor* actor_ = nullptr;
    SceneObjectMoveControl move_;
    std::int32_t moveHandle_ = -1;
};

// The climb (state 35) keeps in its integer register 1 whether it goes on: up, 0x10501 stops
// it at the top, 0x10502 and 0x10503 go on; down, 0x10501 and 0x10503 go on, 0x10502 leaves
// the register.
TEST_F(ClimbTest, OnALadderTheSteeringAlongOrAgainstTheFacingChoosesTheClimbEvent) {
    struct Case {
        const char* what;
        std::int32_t argument;  // 0 up, 1 down
        std::int32_t before;
        float steerZ, magnitude;
        bool player, layout;
        std::int32_t after;
    } cases[] = {
        {"up, steering forward: the top", 0, 1, 1.0f, 0.31f, false, true, 0},
        {"up, exactly 0.3: more ladder", 0, 0, 1.0f, 0.3f, false, true, 1},
        {"down, steering backward", 1, 0, -1.0f, 0.31f, false, true, 0},
        {"down, steering forward", 1, 0, 1.0f, 0.31f, false, true, 1},
        {"down, too little steering", 1, 0, -1.0f, 0.2f, false, true, 1},
        {"the player's controller decides", 0, 1, 1.0f, 0.31f, true, true, 1},
        {"no layout: no checks", 0, 1, 1.0f, 0.31f, false, false, 1},
    };
    for (const Case& c : cases) {
        sheet_->layoutManager = nullptr;
        if (c.layout) withLayoutManager();
        actor_->setRole(c.player ? SceneObject::kRolePlayer : 0, false);
        actor_->fsmContext->changeState(35, c.argument, false);
        actor_->fsmContext->setIntA(1, c.before);
        move_.steerVector = Varn::Kiva::Engine::Math::Vector(0.0f, 0.0f, c.steerZ, c.magnitude);
        actor_->runClimbChecks();
        EXPECT_EQ(actor_->fsmContext->getIntA(1), c.after) << c.what;
        takePosted();
    }
}

TEST_F(ClimbTest, APlayerMovingOntoASlideFaceSlidesDownItOrFacesAwayFromIt) {
    using Vector = Varn::Kiva::Engine::Math::Vector;
    constexpr float kPi = 3.14159265f;
    struct Case {
        const char* what;
        bool player;
        std::int32_t kind;
        float normalZ;  // the face's direction: against the way to the point when negative
        float facingYaw;
        std::int32_t stance;
        std::int32_t argument;  // -1: no slide
        float yaw;
    } cases[] = {
        {"kind 1 slides towards the point", true, 1, -1.0f, 0.0f, 0, 0, 0.0f},
        {"kind 2 looking against the face", true, 2, -1.0f, 0.0f, 0, 1, 0.0f},
        {"kind 2 looking along the face faces away", true, 2, -1.0f, kPi, 0, 2, kPi},
        {"a face turned the same way as the move", true, 1, 1.0f, 0.0f, 0, -1, 0.0f},
        {"a non-player", false, 1, -1.0f, 0.0f, 0, -1, 0.0f},
        {"an unknown kind", true, 3, -1.0f, 0.0f, 0, -1, 0.0f},
        {"a drawn weapon refuses", true, 1, -1.0f, 0.0f, 1, -1, 0.0f},
    };
    for (const Case& c : cases) {
        actor_->setRole(c.player ? SceneObject::kRolePlayer : 0, false);
        actor_->fsmContext->setStance(c.stance, false, 0);
        Varn::Kiva::Engine::Math::Matrix44 facing;
        facing.setIdentity();
        facing.makeRotationY(c.facingYaw);
        actor_->setMatrix(facing, 0, 1);
        takePosted();
        actor_->reportSlideFace(c.kind, Vector(0.0f, -1.0f, 2.0f, 1.0f), Vector(0.0f, 0.5f, c.normalZ, 0.0f));
        const bool slid = actor_->tryStartSlide(Vector(0.0f, 0.0f, 0.0f, 1.0f));
        EXPECT_EQ(slid, c.argument >= 0) << c.what;
        const auto posted = requests();
        if (c.argument < 0) {
            EXPECT_TRUE(posted.empty()) << c.what;
            continue;
        }
        EXPECT_EQ(posted, (std::vector<std::vector<std::int32_t>>{{140, 40, c.argument}, {107}})) << c.what;
        Varn::Kiva::Engine::Math::Matrix44 m;
        actor_->getPendingMatrix(&m);
        // 0.6 short of the point, at the lower of the two heights.
        EXPECT_NEAR(m[3].z, 1.4f, 1e-6f) << c.what;
        EXPECT_EQ(m[3].y, -1.0f) << c.what;
        EXPECT_NEAR(m[2].x, std::sin(c.yaw), 1e-5f) << c.what;
        EXPECT_NEAR(m[2].z, std::cos(c.yaw), 1e-5f) << c.what;
    }
}

TEST_F(ClimbTest, TheChecksReactToWhatTheProxyReportedOnceAndTheFrameForgetsIt) {
    using Vector = Varn::Kiva::Engine::Math::Vector;
    withLayoutManager();
    actor_->setRole(SceneObject::kRolePlayer, false);
    actor_->fsmContext->setStance(0, false, 0);
    actor_->fsmContext->changeState(0, 0, false);
    takePosted();

    actor_->reportUntouchableFace(Vector(1.0f, 0.0f, 0.0f, 1.0f));
    actor_->runClimbChecks();
    EXPECT_EQ(requests(), (std::vector<std::vector<std::int32_t>>{{140, 48, 0}}));

    // A slide comes first.
    actor_->reportSlideFace(1, Vector(0.0f, 0.0f, 2.0f, 1.0f), Vector(0.0f, 0.5f, -1.0f, 0.0f));
    actor_->runClimbChecks();
    EXPECT_EQ(requests(), (std::vector<std::vector<std::int32_t>>{{140, 40, 0}, {107}}));

    actor_->runFrame(0.03f, 0.03f);
    EXPECT_EQ(actor_->slideKind, 0);
    EXPECT_FALSE(actor_->untouchableHit);
    takePosted();
    actor_->runClimbChecks();
    EXPECT_TRUE(requests().empty());

    // A non-player touching the face does not react.
    actor_->setRole(0, false);
    actor_->reportUntouchableFace(Vector(1.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_FALSE(actor_->tryUntouchableReaction());
    EXPECT_TRUE(requests().empty());
}

}  // namespace
}  // namespace vireo::scene::test
