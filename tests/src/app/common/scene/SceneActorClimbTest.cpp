// The climbing checks of a scene actor on a ladder: with the data sheet's layout present, the
// steering of a non-player actor tells its ladder climb which way it goes.
#include <app/common/scene/Scene.h>
#include <app/common/scene/SceneActorFsm.h>
#include <app/common/scene/SceneObjectMoveControl.h>
#include <app/common/scene/SceneObjects.h>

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

}  // namespace
}  // namespace vireo::scene::test
