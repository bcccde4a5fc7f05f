// The player's slide start on a face the character proxy reported (the checks that cast
// against a layout are tested over a real one beside the layout tests).
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/actor/SceneActorDatabase.h>
#include <app/common/scene/actor/SceneActorFsm.h>
#include <app/common/scene/object/SceneObjectMoveControl.h>
#include <app/common/scene/object/SceneObjects.h>

#include <cmath>
#include <utility>
#include <vector>

#include "../SceneMapServicesFixture.h"

namespace vireo::scene::test {
namespace {

// Checks when an actor's slide start is taken and what it leaves behind: a face goes in through
// reportSlideFace, tryStartSlide decides on it, and the posted commands and the pending matrix are
// read back. The fixture gives each test one actor with a state machine context and a move control
// held by the fixture itself. The script invoker and the machine text source are process-wide
// settings, so set-up installs them and teardown takes them away again. The posted queue has to be
// emptied before a step whose commands are compared.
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
        // The slot's wrapper points at the member move_, so the slot has to be removed before the
        // fixture object goes.
        moveHandle_ = scene_->addControlSlot(new SceneObjectControlBase(&move_));
        actor_->setMoveControlHandle(moveHandle_);
    }
    void TearDown() override {
        sheet_->layoutManager = nullptr;
        // The actor lets go of the handle first, so that it does not refer to a slot that is
        // already removed.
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
    // The state requests (command 140) and the move-control commands 107 posted: (command,
    // first value, second value).
    std::vector<std::vector<std::int32_t>> requests() {
        std::vector<std::vector<std::int32_t>> out;
        // Taking the queue also empties it, so a second call reports only what was posted since.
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

// The way from the origin to the point runs along +z. With yaw 0 the actor's forward axis is (0,
// 0, 1), against the face's z of -1, and kind 2 gives argument 1; with yaw pi it is (0, 0, -1),
// along the face, and kind 2 gives argument 2.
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
        // The rows share one actor, so each writes the pose anew over what an earlier slide left
        // pending.
        actor_->setMatrix(facing, 0, 1);
        // Drops whatever the set-up of the row posted, so the list below holds the slide's
        // commands alone.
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
        // The heights are 0 at the actor and -1 at the point; along z the place is 2 - 0.6 = 1.4.
        EXPECT_EQ(m[3].y, -1.0f) << c.what;
        EXPECT_NEAR(m[2].x, std::sin(c.yaw), 1e-5f) << c.what;
        EXPECT_NEAR(m[2].z, std::cos(c.yaw), 1e-5f) << c.what;
    }
}

struct ClimbRefusalGui {
    bool shown = false;
    std::vector<std::pair<std::int32_t, std::int32_t>> shows;
};
// The hook lambdas capture nothing and reach the test's local record through this pointer.
ClimbRefusalGui* gClimbRefusals = nullptr;

// A slide refused for her drawn weapon shows the GUI's refusal notice of kind 1 for a second,
// and none more while one of that kind stands.
TEST_F(ClimbTest, ARefusedSlideShowsTheRefusalNoticeOnceWhileItStands) {
    using Vector = Varn::Kiva::Engine::Math::Vector;
    ClimbRefusalGui gui;
    gClimbRefusals = &gui;
    const SceneActorGuiHooks saved = sceneActorGuiHooks();
    SceneActorGuiHooks hooks = saved;
    hooks.isActionRefusalShown = [](std::int32_t kind) { return kind == 1 && gClimbRefusals->shown; };
    hooks.showActionRefusal = [](std::int32_t kind, std::int32_t ms) {
        gClimbRefusals->shows.emplace_back(kind, ms);
        // Marks the notice as standing, so the second frame's query answers true and nothing more
        // is recorded.
        gClimbRefusals->shown = true;
    };
    setSceneActorGuiHooks(hooks);
    actor_->setRole(SceneObject::kRolePlayer, false);
    actor_->fsmContext->setStance(1, false, 0);
    for (int frame = 0; frame < 2; ++frame) {
        actor_->reportSlideFace(1, Vector(0.0f, -1.0f, 2.0f, 1.0f), Vector(0.0f, 0.5f, -1.0f, 0.0f));
        EXPECT_FALSE(actor_->tryStartSlide(Vector(0.0f, 0.0f, 0.0f, 1.0f)));
    }
    EXPECT_EQ(gui.shows, (std::vector<std::pair<std::int32_t, std::int32_t>>{{1, 1000}}));
    // Gone: the next refusal shows it again.
    gui.shown = false;
    actor_->reportSlideFace(1, Vector(0.0f, -1.0f, 2.0f, 1.0f), Vector(0.0f, 0.5f, -1.0f, 0.0f));
    actor_->tryStartSlide(Vector(0.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(gui.shows.size(), 2u);
    // The hooks go back before the pointer is cleared, since they read through it.
    setSceneActorGuiHooks(saved);
    gClimbRefusals = nullptr;
}

}  // namespace
}  // namespace vireo::scene::test
