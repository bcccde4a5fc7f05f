// The effect screens: items by id and the current one, removal, the modifier slots with their
// bounds, camera modes against an engine world's cameras, and the context's per-screen root
// steps.
#include "TestEffects.h"

#include <Kiva/Engine/Common/ISceneObject/IWorld.h>
#include <Kiva/Engine/Vfx/Common/Camera/DrawCamera.h>
#include <Kiva/Engine/Vfx/Kax/Context.h>
#include <Kiva/Engine/Vfx/Kax/Draw/ScreenManager.h>
#include <Kiva/Engine/Vfx/Kax/Manager.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

namespace Kax = ::Varn::Kiva::Engine::Vfx::Kax;
namespace Draw = ::Varn::Kiva::Engine::Vfx::Kax::Draw;
namespace Cam = ::Varn::Kiva::Engine::Vfx::Common::Camera;
namespace Scene = ::Varn::Kiva::Engine::Common::ISceneObject;
namespace Math = ::Varn::Kiva::Engine::Math;

// Runs a real context and its screen manager against a fake engine world with two cameras. The
// fixture creates the manager, takes its default context, binds the world and fetches the screen
// manager; tests then add screens and read the results back through screen items, cameras or
// recorded ids. Matrices are told apart by the x of their translation row, which this helper sets:
// engine cameras start with 7 in the view and 9 in the projection, and tests write other small
// numbers to see which way a matrix travelled.
Math::Matrix44 Translation(float x) {
    Math::Matrix44 m;
    m.setIdentity();
    m[3] = Math::Vector(x, 0, 0, 1);
    return m;
}

class EngineCamera final : public Scene::ICamera {
public:
    // No container is linked back, so an index has to be looked up through
    // Cameras::GetCameraIndex; GetIndex answers 0 for both cameras.
    Scene::ICameraContainer* GetContainer() override { return nullptr; }
    const char* GetName() const override { return "camera"; }
    void SetPriority(std::int32_t) override {}
    std::int32_t GetPriority() const override { return 0; }
    void SetViewMatrix(const Math::Matrix44& m) override { view = m; }
    const Math::Matrix44& GetViewMatrix() const override { return view; }
    void SetProjectionMatrix(const Math::Matrix44& m) override { projection = m; }
    const Math::Matrix44& GetProjectionMatrix() const override { return projection; }
    std::int32_t GetIndex() override { return 0; }
    float GetValue() const override { return 0; }
    void SetValue(float) override {}
    Math::Matrix44 view = Translation(7), projection = Translation(9);
};

class Cameras final : public Scene::ICameraContainer {
public:
    Scene::ICamera* CreateCamera(const char*) override { return nullptr; }
    void DestroyCamera(Scene::ICamera*) override {}
    Scene::ICamera* CreateSlaveCamera() override { return nullptr; }
    void DestroySlaveCamera() override {}
    Scene::ICamera* FindCamera(const char*) override { return nullptr; }
    std::int32_t GetActiveCameraCount() override { return 2; }
    // Compares addresses, the inverse of GetActiveCamera: &list[1] gives 1, and a camera outside
    // the list, or null, gives -1.
    std::int32_t GetCameraIndex(const Scene::ICamera* c) override { return c == &list[0] ? 0 : c == &list[1] ? 1 : -1; }
    Scene::ICamera* GetActiveCamera(std::int32_t i) override { return i >= 0 && i < 2 ? &list[i] : nullptr; }
    void SelectActiveCamera() override {}
    Scene::ICamera* GetMainCamera() override { return &list[0]; }
    Scene::ICamera* GetSlaveCamera() override { return nullptr; }
    EngineCamera list[2];
};

class World final : public Scene::IWorld {
public:
    Scene::IActorContainer* GetActorContainer() override { return nullptr; }
    Scene::IResourceSceneGraph* GetResourceSceneGraph() override { return nullptr; }
    // The one engine service this world offers; the other getters return null, so code run under
    // these tests has to manage without them.
    Scene::ICameraContainer* GetCameraContainer() override { return &cameras; }
    Scene::IApplicationConfiguration* GetConfiguration() override { return nullptr; }
    Scene::IPhysicsSystem* GetPhysicsSystem() override { return nullptr; }
    Scene::IDrawManager* GetDrawManager() override { return nullptr; }
    Scene::IDrawLayerManager* GetDrawLayerManager() override { return nullptr; }
    Scene::IBGLayoutController* GetBGLayoutController() override { return nullptr; }
    std::int32_t Unused() override { return 0; }
    ::Varn::Kiva::Engine::Kinet::Controller::PhysicsHost* GetPhysicsHost() override { return nullptr; }
    Cameras cameras;
};

// A context bound to the world above, with its screen manager.
class Screens : public ::testing::Test {
protected:
    void SetUp() override {
        manager = std::make_unique<Kax::Manager>(&settings);
        manager->CreateDefaultContext();
        context = manager->GetDefaultContext();
        context->SetWorld(static_cast<Scene::IWorld*>(&world));
        screens = context->GetScreenManager();
        // A fatal failure in SetUp keeps the test body from running, so tests may use screens
        // without a null check.
        ASSERT_NE(screens, nullptr);
    }
    // Members are destroyed in reverse order, which would end world before manager. Resetting here
    // ends the manager while the world its context points to still exists.
    void TearDown() override { manager.reset(); }
    std::vector<std::int32_t> Ids() {
        std::vector<std::int32_t> ids;
        for (std::int32_t i = 0; i < screens->GetScreenCount(); ++i) ids.push_back(screens->GetScreenItemAt(i)->GetScreenId());
        return ids;
    }
    std::int32_t CurrentId() {
        Draw::ScreenItem* item = screens->GetCurrentScreenItem();
        return item ? item->GetScreenId() : -100;
    }
    Kax::ManagerSettings settings;
    std::unique_ptr<Kax::Manager> manager;
    Kax::Context* context = nullptr;
    Draw::ScreenManager* screens = nullptr;
    World world;
};

TEST_F(Screens, ItemsKeepIdOrderAndTheFirstAddedIsCurrent) {
    EXPECT_TRUE(screens->AddScreen(1));
    EXPECT_TRUE(screens->AddScreen(0));
    // Being current does not depend on sort position: screen 1 came first and stays current
    // although screen 0 now sits ahead of it in the list.
    EXPECT_EQ(CurrentId(), 1);
    EXPECT_EQ(Ids(), (std::vector<std::int32_t>{0, 1}));
    EXPECT_TRUE(screens->SelectScreen(0, false));
    EXPECT_EQ(CurrentId(), 0);
    EXPECT_FALSE(screens->SelectScreen(5, false));
    // Positions are zero-based, so with two screens 2 is the first one past the end and gives
    // null.
    EXPECT_EQ(screens->GetScreenItemAt(2), nullptr);
    EXPECT_EQ(screens->GetDummyScreenItem()->GetScreenId(), -1);
    Draw::ScreenItem* item = screens->GetScreenItem(1);
    EXPECT_EQ(item->GetCamera(0), item->GetOtherCamera(0)) << "each camera sits in both buffers";
    EXPECT_NE(item->GetCamera(0), item->GetCamera(1));
    EXPECT_EQ(item->GetCamera(2), nullptr);
}

TEST_F(Screens, RemovingTheCurrentScreenSelectsScreenZeroWhenItRemains) {
    screens->AddScreen(1);
    screens->AddScreen(0);
    screens->RemoveScreen(1);
    EXPECT_EQ(CurrentId(), 0);
    // Adding a screen while another is current does not move the selection, so screen 0 is still
    // current for the next removal.
    screens->AddScreen(1);
    screens->RemoveScreen(0);  // current, and only screen 1 remains
    // The fallback looks for id 0 and not for any remaining screen. With screen 0 gone there is no
    // current item although screen 1 is still listed, so callers must expect null.
    EXPECT_EQ(CurrentId(), -100);
    EXPECT_EQ(Ids(), (std::vector<std::int32_t>{1}));
    screens->RemoveScreen(42);  // unknown: nothing
    EXPECT_EQ(screens->GetScreenCount(), 1);
}

TEST_F(Screens, ModifierSlotsAreClaimedOnEveryScreenAndRunOut) {
    screens->AddScreen(0);
    screens->AddScreen(1);
    // Slots are handed out from 0 upwards; after 0 to 15 the table is full and the next request
    // gets kNoSlot instead of a slot.
    for (std::uint32_t s = 0; s < 16; ++s) EXPECT_EQ(screens->AllocModifierSlot(), s);
    EXPECT_EQ(screens->AllocModifierSlot(), Draw::ScreenManager::kNoSlot);
    screens->FreeModifierSlot(3);
    EXPECT_FALSE(screens->IsModifierSlotClaimed(3));
    EXPECT_EQ(screens->GetModifier(3, 0), nullptr);
    // The modifier objects stay in the cameras after a free. They are marked unclaimed on both
    // screens, while the manager's own lookup already returns null for the slot.
    for (std::int32_t p = 0; p < 2; ++p)
        EXPECT_EQ(screens->GetScreenItemAt(p)->GetBaseCamera(0)->GetModifier(3)->disableMask,
                  Cam::CameraModifier::kUnclaimed);
    // Slot 3 is the sole free one, so it is reused, and claiming it again clears the disable mask.
    EXPECT_EQ(screens->AllocModifierSlot(), 3);
    Cam::CameraModifier* m = screens->GetModifier(3, 1);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->disableMask, 0);
    EXPECT_EQ(m, screens->GetScreenItemAt(1)->GetBaseCamera(0)->GetModifier(3));
    // A screen added later follows the table.
    screens->AddScreen(2);
    EXPECT_EQ(screens->GetModifier(3, 2)->disableMask, 0);
}

TEST_F(Screens, SlotsPastTheTableReadUnclaimedAndLockNothing) {
    screens->AddScreen(0);
    for (std::uint32_t slot : {16u, 20u, 254u, 255u}) {
        EXPECT_FALSE(screens->IsModifierSlotClaimed(slot)) << slot;
        EXPECT_EQ(screens->GetModifier(slot, 0), nullptr) << slot;
        screens->LockModifier(slot);
        screens->UnlockModifier(slot);
        screens->FreeModifierSlot(slot);
    }
    // The out-of-range calls must leave the camera's 16 real slots unlocked; locking slot 4
    // afterwards shows that a valid index does reach this same field.
    Cam::BaseCamera* camera = screens->GetScreenItemAt(0)->GetBaseCamera(0);
    for (std::uint32_t s = 0; s < 16; ++s) EXPECT_EQ(camera->GetModifier(s)->locked, 0) << s;
    screens->LockModifier(4);
    EXPECT_EQ(camera->GetModifier(4)->locked, 1);
}

TEST_F(Screens, CameraModesFollowAndFeedTheEngineCamera) {
    screens->AddScreen(1);
    Draw::ScreenItem* item = screens->GetScreenItem(1);
    // The mode is a bit set: bit 0 makes BeginFrame pull from the engine camera, bit 1 makes
    // PushToEngine write back. So 2 is push alone, 1 is pull alone and 3 is both.
    screens->SetCameraMode(2);  // bit 0 clear: the screen keeps its own matrices
    screens->BeginFrame();
    EXPECT_NE((*item->GetCamera(0)->GetViewMatrix())[3].x, 7.0f);
    screens->SetCameraMode(1);
    screens->BeginFrame();
    EXPECT_EQ((*item->GetCamera(0)->GetViewMatrix())[3].x, 7.0f);
    EXPECT_EQ((*item->GetCamera(0)->GetProjectionMatrix())[3].x, 9.0f);
    EXPECT_EQ((*item->GetCamera(1)->GetViewMatrix())[3].x, 7.0f);
    EXPECT_NE((*item->GetCamera(1)->GetProjectionMatrix())[3].x, 9.0f) << "camera 1 keeps its projection";
    // The item's camera holds 7 from the last pull, so putting 1 in the engine camera makes an
    // unwanted push visible as 7.
    world.cameras.list[1].view = Translation(1);
    item->PushToEngine();  // bit 1 clear: nothing goes back
    EXPECT_EQ(world.cameras.list[1].view[3].x, 1.0f);
    screens->SetCameraMode(3);
    // No BeginFrame runs between this and the push, because with bit 0 set it would pull the
    // engine view over the 4.
    item->GetBaseCamera(0)->SetViewMatrix(Translation(4));
    item->GetBaseCamera(0)->Update();
    item->PushToEngine();
    EXPECT_EQ(world.cameras.list[1].view[3].x, 4.0f);
    EXPECT_EQ(screens->FindCameraOfWorldCamera(&world.cameras.list[0]), item->GetCamera(0))
        << "position 0 in id order";
    // Lookup goes by list position, not by id: engine camera 1 would need a second screen, even
    // though the single screen has id 1. The push above, in contrast, paired screen id 1 with
    // engine camera 1.
    EXPECT_EQ(screens->FindCameraOfWorldCamera(&world.cameras.list[1]), nullptr);
}

TEST_F(Screens, FullSelectionHandsTheCameraToTheRenderer) {
    screens->AddScreen(0);
    Draw::ScreenItem* item = screens->GetScreenItem(0);
    item->GetBaseCamera(0)->SetViewMatrix(Translation(3));
    item->GetBaseCamera(0)->Update();
    // The draw camera is shared state outside the fixture. Clearing the mask first proves that the
    // full selection sets all 32 bits.
    Cam::CurrentDrawCamera().dirty = 0;
    EXPECT_TRUE(screens->SelectScreen(0, true));
    EXPECT_EQ(Cam::CurrentDrawCamera().view[3].x, 3.0f);
    EXPECT_EQ(Cam::CurrentDrawCamera().dirty, 0xFFFFFFFFu);
    EXPECT_EQ(Cam::CurrentDrawCamera().camera, item->GetOtherCamera(0));
    screens->CopyScreenCameras(0, 9);  // unknown source: nothing
    screens->AddScreen(1);
    // The destination id comes first, then the source: screen 1 receives the view with x 3 from
    // screen 0.
    screens->CopyScreenCameras(1, 0);
    EXPECT_EQ((*screens->GetScreenItem(1)->GetCamera(0)->GetBaseViewMatrix())[3].x, 3.0f);
}

// Records which screen was current each time the context asked for the calc-after-root step.
class ScreenRecordingEffect final : public vfxtest::TestEffect {
public:
    using TestEffect::TestEffect;
    // Samples the current screen during the step, so seen lists the screens in the order the
    // context selected them, with -100 for none.
    void CalcAfterRoot_(std::int32_t) override {
        Draw::ScreenItem* item = GetContext()->GetScreenManager()->GetCurrentScreenItem();
        seen.push_back(item ? item->GetScreenId() : -100);
    }
    std::vector<std::int32_t> seen;
};

TEST_F(Screens, RootStepsRunPerActiveScreenLastToFirst) {
    screens->AddScreen(0);
    screens->AddScreen(1);
    screens->AddScreen(2);
    auto* effect = new ScreenRecordingEffect(context);
    effect->state = Kax::kStatePlaying;
    context->InsertIntoList(Kax::kListAll, effect);
    context->InsertIntoList(Kax::kListException, effect);
    context->UpdateRoot(5000);  // it starts and joins "Root"
    // The first update also brings the effect into "Root", so its records are dropped and the next
    // pass is measured alone.
    effect->seen.clear();
    context->UpdateRoot(5000);
    EXPECT_EQ(effect->seen, (std::vector<std::int32_t>{2, 1})) << "screen 0 only when forced";
    context->SetScreenForce(1);
    effect->seen.clear();
    context->UpdateRoot(5000);
    EXPECT_EQ(effect->seen, (std::vector<std::int32_t>{2, 1, 0}));
    screens->GetScreenItem(1)->SetActive(false);
    screens->GetScreenItem(0)->SetActive(false);
    effect->seen.clear();
    context->UpdateRoot(5000);
    // Forcing is still on from above, yet inactive screen 0 is skipped along with screen 1, which
    // leaves 2.
    EXPECT_EQ(effect->seen, (std::vector<std::int32_t>{2}));
    EXPECT_EQ(CurrentId(), -1) << "an inactive screen 0 leaves the stand-in item";
}

TEST(ScreensDeathTest, ASecondScreenOfOneIdStops) {
    // The block runs in a child process, so stopping there does not end the test run. The text is
    // a regular expression matched against the child's error output, hence the escaped brackets
    // and dot.
    EXPECT_DEATH(
        {
            Draw::ScreenManager screens(nullptr);
            screens.AddScreen(4);
            screens.AddScreen(4);
        },
        "\\[ScreenManager\\] add same id error\\.");
}

}  // namespace
