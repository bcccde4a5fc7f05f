// The background screen and its context menu through the input rig.
#include "DebugWindowFixture.h"

#include <Kiva/Engine/Kinet/RigidDynamics/RigidBody.h>
#include <Kiva/Engine/Kinet/RigidDynamics/Shape.h>
#include <Kiva/Engine/Kinet/RigidDynamics/World.h>
#include <app/common/debug_draw/ShiftJisText.h>
#include <app/common/debug/window/ActorWindow.h>
#include <app/common/debug/window/BackgroundScreenWindow.h>
#include <app/common/scene/action/SceneActorActionPlayer.h>
#include <app/common/scene/action/SceneActorParts.h>
#include <app/common/scene/core/Scene.h>
#include <app/common/debug/window/CheatPadWindow.h>
#include <app/common/debug/window/OutlinerWindow.h>
#include <app/common/debug/window/SnsCameraWindow.h>

#include <cmath>
#include <functional>
#include <optional>

namespace debug_window_test {
namespace {

using vireo::debug::BackgroundScreenWindow;

// Puts a real background window on the desktop before each test and drives it through the rig's
// mouse. Button 0 is the left one and button 1 the right one. Each helper runs Step after changing
// the mouse, so the toolkit handles the change before the test looks at the result.
class BackgroundTest : public DebugWindowTest {
protected:
    void SetUp() override {
        DebugWindowTest::SetUp();
        background_ = new BackgroundScreenWindow();
        // The fixture keeps only a plain pointer and never deletes the window; the desktop holds
        // it until ch::Shutdown in TearDown.
        ASSERT_TRUE(ch::desktop->AddOwned(background_));
        ASSERT_NE(nullptr, background_->menu);
        Step();
    }
    // One update per button change, so a press and its release reach the toolkit in separate
    // updates.
    static void Press(int button, bool down) {
        rig::setMouseButton(button, down);
        Step();
    }
    // The move gets an update of its own, so the cursor is already at x, y when the button goes
    // down.
    static void ClickAt(std::int32_t x, std::int32_t y, int button) {
        PointAt(x, y);
        Step();
        Press(button, true);
        Press(button, false);
    }
    BackgroundScreenWindow* background_ = nullptr;
};

TEST_F(BackgroundTest, TheBackgroundCoversTheDesktop) {
    EXPECT_EQ(1024, background_->width);
    EXPECT_EQ(768, background_->height);
}

TEST_F(BackgroundTest, ARightReleaseShowsTheMenuAtTheCursorAndAnyPressHidesIt) {
    auto* menu = background_->menu;
    EXPECT_FALSE(OnDesktop(menu));
    ASSERT_EQ(3, menu->GetItemCount());
    // The debug font draws Shift_JIS: "アウトライナー" in its bytes.
    EXPECT_STREQ("\x83\x41\x83\x45\x83\x67\x83\x89\x83\x43\x83\x69\x81\x5B", menu->GetItem(0)->label.GetText());
    // These two labels go through shiftJis, while the first is compared with bytes written out by
    // hand.
    EXPECT_STREQ(vireo::debug::shiftJis("デバッグパッド"), menu->GetItem(1)->label.GetText());
    EXPECT_STREQ(vireo::debug::shiftJis("SNSカメラ設定"), menu->GetItem(2)->label.GetText());
    // Both buttons hide the menu on the press, but only the right one brings it back on its
    // release. The left round therefore ends with the menu gone, and the right round needs one
    // more left click to clear it.
    for (int button : {0, 1}) {
        SCOPED_TRACE(button);
        ClickAt(300, 200, 1);
        ASSERT_TRUE(OnDesktop(menu));
        EXPECT_EQ(300, menu->x);
        EXPECT_EQ(200, menu->y);
        EXPECT_EQ(menu, ch::desktop->GetChild(ch::desktop->GetChildCount() - 1));  // in front
        PointAt(700, 500);
        Step();
        Press(button, true);
        EXPECT_FALSE(OnDesktop(menu));
        Press(button, false);
        if (button == 1) {
            EXPECT_TRUE(OnDesktop(menu));  // the release shows it again, at the new place
            EXPECT_EQ(700, menu->x);
            Press(0, true);
            Press(0, false);
        }
        EXPECT_FALSE(OnDesktop(menu));
    }
}

TEST_F(BackgroundTest, EachEntryOpensItsWindowAtTheMenusPlace) {
    struct Case {
        int item;
        std::function<bool(ch::Component*)> is;
    } cases[] = {
        {0, [](ch::Component* c) { return dynamic_cast<vireo::debug::OutlinerWindow*>(c) != nullptr; }},
        {1, [](ch::Component* c) { return dynamic_cast<vireo::debug::CheatPadWindow*>(c) != nullptr; }},
        {2, [](ch::Component* c) { return dynamic_cast<vireo::debug::SnsCameraWindow*>(c) != nullptr; }},
    };
    // Takes the values 100, 250 and 400, so a window opened at the place of an earlier menu would
    // fail the position checks.
    std::int32_t at = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        // Counted while the menu is hidden, because a shown menu is itself a child of the desktop.
        // Once the entry is chosen the menu is gone and one window has come, so the new window
        // sits at index before.
        const std::int32_t before = ch::desktop->GetChildCount();
        ClickAt(at, at, 1);
        ASSERT_TRUE(OnDesktop(background_->menu));
        const ch::Button& entry = *background_->menu->GetItem(c.item);
        // Two pixels inside the entry's top left corner, which needs no knowledge of the entry's
        // size.
        ClickAt(entry.GetAbsoluteX() + 2, entry.GetAbsoluteY() + 2, 0);
        EXPECT_FALSE(OnDesktop(background_->menu));
        ASSERT_EQ(before + 1, ch::desktop->GetChildCount());
        ch::Component* opened = ch::desktop->GetChild(before);
        EXPECT_TRUE(c.is(opened));
        EXPECT_EQ(at, opened->x);
        EXPECT_EQ(at, opened->y);
        // An open window could cover the next round's click point, and the right click has to land
        // on the background.
        static_cast<ch::Window*>(opened)->Close();
        Step();
        at += 150;
    }
}

TEST_F(BackgroundTest, ALeftPressOnThePictureHoldsTheCaptureUntilTheReleaseAnywhere) {
    auto* window = Open(new vireo::debug::CheatPadWindow());
    PointAt(900, 700);
    Step();
    Press(0, true);
    EXPECT_EQ(background_, ch::capture);
    // Released over the window: the background still takes it.
    PointAt(window->GetAbsoluteX() + window->width / 2, window->GetAbsoluteY() + 40);
    Step();
    EXPECT_EQ(background_, ch::capture);
    Press(0, false);
    EXPECT_EQ(nullptr, ch::capture);
    // A release while something else holds the capture is not the background's.
    EXPECT_FALSE(background_->OnLeftButtonUp(1, 1));
}

}  // namespace
}  // namespace debug_window_test

namespace debug_window_test {
namespace {

namespace Math = ::Varn::Kiva::Engine::Math;

// A right-handed perspective in row-vector form: the camera looks down its -z, the near plane
// at NDC z -1.
Math::Matrix44 Perspective(float verticalFov, float aspect, float nearZ, float farZ) {
    // The cotangent of half the vertical field. For a field of 1 radian f is about 1.83, and a
    // point on the top edge, where y / -z is tan(0.5), lands on NDC y 1.
    const float f = 1.0f / std::tan(verticalFov / 2.0f);
    Math::Matrix44 m{};
    m.row[0] = Math::Vector(f / aspect, 0, 0, 0);
    m.row[1] = Math::Vector(0, f, 0, 0);
    // The -1 makes clip w equal to -z, the depth in front of the camera. At z = -nearZ the clip z
    // comes to -nearZ over w nearZ, so NDC -1; at z = -farZ it comes to +1.
    m.row[2] = Math::Vector(0, 0, (farZ + nearZ) / (nearZ - farZ), -1);
    m.row[3] = Math::Vector(0, 0, 2 * farZ * nearZ / (nearZ - farZ), 0);
    return m;
}

float Dot(const Math::Vector& a, const Math::Vector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

TEST(BackgroundPick, TheRayLeavesTheCameraThroughTheCursor) {
    // The camera at (1, 2, 3), turned a quarter about y: it looks down the world's -x.
    Math::Matrix44 camera;
    camera.makeRotationY(1.5707964f);
    camera.row[3] = Math::Vector(1, 2, 3, 1);
    Math::Matrix44 view;
    // ComputePickRay takes the view, world to camera, so the camera's own placement is inverted
    // first. The expected axes below are read from the uninverted rows.
    camera.inverseAffine(view);
    const Math::Vector forward(-camera.row[2].x, -camera.row[2].y, -camera.row[2].z, 0);
    const Math::Vector right = camera.row[0];
    const Math::Vector up = camera.row[1];
    const float aspect = 1280.0f / 720.0f, verticalFov = 1.0f;
    // The aspect scales the tangent, not the angle: tan(0.5) * 1.778 is about 0.971, which gives
    // about 0.771 radians, or 44 degrees, to either side.
    const float halfHorizontal = std::atan(std::tan(verticalFov / 2) * aspect);
    const Math::Matrix44 projection = Perspective(verticalFov, aspect, 0.1f, 1000.0f);
    struct Case {
        const char* name;
        std::int32_t x, y;
        float forward, right, up;  // the direction's cosines along the camera's axes
    } cases[] = {
        {"centre: the view axis", 640, 360, 1, 0, 0},
        {"right edge: half the horizontal field off the axis", 1280, 360, std::cos(halfHorizontal),
         std::sin(halfHorizontal), 0},
        {"left edge", 0, 360, std::cos(halfHorizontal), -std::sin(halfHorizontal), 0},
        {"top edge: up is screen y 0", 640, 0, std::cos(verticalFov / 2), 0, std::sin(verticalFov / 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BackgroundScreenWindow::PickRay ray;
        ASSERT_TRUE(BackgroundScreenWindow::ComputePickRay(view, projection, c.x, c.y, 1280, 720, &ray));
        EXPECT_NEAR(1.0f, ray.origin.x, 1e-4f);
        EXPECT_NEAR(2.0f, ray.origin.y, 1e-4f);
        EXPECT_NEAR(3.0f, ray.origin.z, 1e-4f);
        // With w 0 the direction is a vector, so a translation does not move it.
        EXPECT_EQ(0.0f, ray.direction.w);
        // The camera's axes are unit length and at right angles, and the squares of each case's
        // three cosines add up to 1, so these checks also pin the direction to unit length.
        EXPECT_NEAR(c.forward, Dot(ray.direction, forward), 1e-4f);
        EXPECT_NEAR(c.right, Dot(ray.direction, right), 1e-4f);
        EXPECT_NEAR(c.up, Dot(ray.direction, up), 1e-4f);
    }
    // Filled with 7 to show that a failed call leaves the result alone. The two failures are a
    // projection that was never filled in and a screen of width 0.
    BackgroundScreenWindow::PickRay untouched{{7, 7, 7, 7}, {7, 7, 7, 7}};
    EXPECT_FALSE(BackgroundScreenWindow::ComputePickRay(view, Math::Matrix44{}, 1, 1, 1280, 720, &untouched));
    EXPECT_FALSE(BackgroundScreenWindow::ComputePickRay(view, projection, 1, 1, 0, 720, &untouched));
    EXPECT_EQ(7.0f, untouched.origin.x);
}

}  // namespace
}  // namespace debug_window_test

namespace debug_window_test {
namespace {

namespace RD = ::Varn::Kiva::Engine::Kinet::RigidDynamics;

// The pick over a physics world of one box in front of the camera, owned by the main part of
// a scene actor playing on "hero".
class PickTest : public BackgroundTest {
protected:
    void SetUp() override {
        BackgroundTest::SetUp();
        ASSERT_TRUE(world_.Initialize());
        vireo::scene::Scene::setPhysicsWorld(&world_);
        hero_ = AddActor("hero");
        controller_.emplace();
        part_ = controller_->getPart(0);
        // The links a pick follows are laid here: the part is bound to the actor, and further down
        // the body's user data points at the part's, so a hit body leads back to hero_.
        part_->bindEngineActor(hero_);
        part_->setEngineActorUserData(true);
        body_ = world_.CreateRigidBody();
        ASSERT_NE(nullptr, body_);
        RD::Shape* shape = body_->AddBoxShape(Math::Vector(1, 1, 1, 0));
        // Group 6 is bit 0x40, the lowest of the three bits in 0x1C0.
        shape->SetCollisionGroup(6);  // answers the pick's mask 0x1C0
        body_->SetCollisionGroup(6);
        body_->SetPosition(Math::Vector(0, 0, -10, 1));
        body_->SetUserData(&part_->userData());
        world_.Simulate(1.0f / 60);
        world_.FetchResults();
        // The camera at the origin looking down -z.
        auto* camera = app_->world->cameras.CreateCamera("main");
        ASSERT_NE(nullptr, camera);
        Math::Matrix44 view;
        view.setIdentity();
        camera->SetViewMatrix(view);
        // The aspect is that of the 1024 by 768 desktop, so cursor positions and the projection
        // agree.
        camera->SetProjectionMatrix(Perspective(1.0f, 1024.0f / 768.0f, 0.1f, 1000.0f));
        camera->SetPriority(0);
        ASSERT_EQ(camera, app_->world->cameras.GetActiveCamera(0));
    }
    // The order matters. Windows go first, since an actor window points at the actor. The scene
    // lets go of the world before it is finalized, and the body is deleted while its world still
    // stands. The part is unbound while the actor still exists, as the base destroys the actor
    // with app_.
    void TearDown() override {
        ch::Shutdown();
        vireo::scene::Scene::setPhysicsWorld(nullptr);
        delete body_;
        world_.Finalize();
        part_->bindEngineActor(nullptr);
        controller_.reset();
        BackgroundTest::TearDown();
    }
    RD::World world_;
    RD::RigidBody* body_ = nullptr;
    SO::Actor* hero_ = nullptr;
    // Optional so that TearDown can end it at a chosen point; part_ points into it and is dead
    // after the reset.
    std::optional<vireo::scene::SceneActorActionController> controller_;
    vireo::scene::SceneActorActionPlayer* part_ = nullptr;
};

TEST_F(PickTest, AHitOpensTheActorWindowOfItsOwnerAndAMissOpensNothing) {
    const std::int32_t before = ch::desktop->GetChildCount();
    // At depth 10 this ray is about 5.5 to the right and 4.9 up, well clear of a box around the
    // axis.
    ClickAt(900, 40, 0);  // past the box
    EXPECT_EQ(before, ch::desktop->GetChildCount());
    EXPECT_EQ(nullptr, ch::capture);
    ClickAt(512, 384, 0);  // the centre: along the view axis into the box
    ASSERT_EQ(before + 1, ch::desktop->GetChildCount());
    auto* window = dynamic_cast<vireo::debug::dw::ActorWindow*>(ch::desktop->GetChild(before));
    ASSERT_NE(nullptr, window);
    EXPECT_EQ(hero_, window->actor);
    EXPECT_EQ(nullptr, ch::capture);
}

}  // namespace
}  // namespace debug_window_test
