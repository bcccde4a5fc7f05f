/*
 * Turns mouse releases on the game picture into debug windows. A right release opens the menu,
 * whose choice creates one of three tool windows. A left press takes the capture, and the matching
 * release runs Pick, which builds a world-space ray with ComputePickRay, casts it into the physics
 * world and follows the hit body's user data to an engine actor for an ActorWindow. Menu and
 * background share no state beyond the menu pointer. Each new window passes to the toolkit through
 * AddWindow and is deleted here when that is refused.
 */
#include <app/common/debug/window/BackgroundScreenWindow.h>
#include <app/common/debug_draw/ShiftJisText.h>

#include <app/common/debug/window/ActorWindow.h>
#include <app/common/debug/window/CheatPadWindow.h>
#include <app/common/debug/window/OutlinerWindow.h>
#include <app/common/debug/window/SnsCameraWindow.h>
#include <app/common/debug/window/DebugWindowWorld.h>
#include <Kiva/Engine/Fw/SceneObject/Actor.h>
#include <Kiva/Engine/Kinet/RigidDynamics/Raycast.h>
#include <Kiva/Engine/Kinet/RigidDynamics/RigidBody.h>
#include <Kiva/Engine/Kinet/RigidDynamics/World.h>
#include <app/common/scene/action/SceneActorActionPlayer.h>
#include <app/common/scene/action/SceneActorParts.h>
#include <app/common/scene/core/Scene.h>
#include <kiva/util/chervil/Desktop.h>

#include <cfloat>

namespace vireo::debug {

namespace Chervil = ::Varn::Kiva::Util::Chervil;

BackgroundScreenWindow::ContextMenu::ContextMenu() {
    SetVertical(1);
    AddItem(shiftJis("アウトライナー"), kOutliner, false);
    AddItem(shiftJis("デバッグパッド"), kDebugPad, false);
    AddItem(shiftJis("SNSカメラ設定"), kSnsCamera, false);
    AddItemListener(this);
}

void BackgroundScreenWindow::ContextMenu::Hide() {
    if (parent) parent->Remove(this);
}

void BackgroundScreenWindow::ContextMenu::Show(std::int32_t sx, std::int32_t sy) {
    // Taking the menu off first lets one that is already showing be added again at the new place.
    // The position changes only once the desktop has accepted it.
    Hide();
    if (!Chervil::desktop || !Chervil::desktop->Add(this)) return;
    x = sx;
    y = sy;
}

void BackgroundScreenWindow::ContextMenu::OnAction(Chervil::Component*, std::int32_t value) {
    Chervil::Window* window = nullptr;
    switch (value) {
    case kOutliner: window = new OutlinerWindow(); break;
    case kDebugPad: window = new CheatPadWindow(); break;
    case kSnsCamera: window = new SnsCameraWindow(); break;
    default: return;
    }
    if (!window) return;  // no memory: nothing opens
    if (!Chervil::AddWindow(window)) {
        // A refused window has no owner yet, so it is deleted here, and the menu stays open
        // because Hide is not reached.
        delete window;
        return;
    }
    window->x = x;
    window->y = y;
    Hide();
}

BackgroundScreenWindow::BackgroundScreenWindow() : menu(new ContextMenu()) {}

BackgroundScreenWindow::~BackgroundScreenWindow() { delete menu; }

void BackgroundScreenWindow::Update() {
    Component::Update();
    // Pick passes this width and height to ComputePickRay as the screen size, so they must follow
    // the parent's size or the ray would miss the cursor.
    if (parent) SetSize(parent->width, parent->height);
}

bool BackgroundScreenWindow::OnLeftButtonDown(std::int32_t, std::int32_t) {
    if (menu) menu->Hide();
    Chervil::capture = this;
    return true;
}

bool BackgroundScreenWindow::OnRightButtonDown(std::int32_t, std::int32_t) {
    if (menu) menu->Hide();
    return false;
}

bool BackgroundScreenWindow::OnLeftButtonUp(std::int32_t x, std::int32_t y) {
    // A release whose press was not captured here picks nothing and is left to others.
    if (Chervil::capture != this) return false;
    Pick(x, y);
    Chervil::capture = nullptr;
    return true;
}

bool BackgroundScreenWindow::OnRightButtonUp(std::int32_t x, std::int32_t y) {
    // The event's position is relative to this component while the menu is placed on the desktop,
    // so the absolute origin is added.
    if (menu) menu->Show(GetAbsoluteX() + x, GetAbsoluteY() + y);
    return false;
}

namespace Math = ::Varn::Kiva::Engine::Math;
namespace RD = ::Varn::Kiva::Engine::Kinet::RigidDynamics;
namespace CS = ::Varn::Kiva::Engine::Common::ISceneObject;

bool BackgroundScreenWindow::ComputePickRay(const Math::Matrix44& view, const Math::Matrix44& projection,
                                            std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                                            PickRay* out) {
    if (w <= 0 || h <= 0 || !out) return false;
    // Pixels become -1..1: with w = 1920, x = 0 gives -1 and x = 960 gives 0. The y result is
    // negated because pixels count downwards, so y = 0 gives +1, the top.
    const double ndcX = 2.0 * x / w - 1.0;
    const double ndcY = -(2.0 * y / h - 1.0);
    Math::Matrix44 unproject;
    if (!projection.inverseGeneral(unproject)) return false;
    Math::Vector p;
    unproject.transformVector(p, Math::Vector(float(ndcX), float(ndcY), -1.0f, 1.0f));
    // Unprojecting leaves a homogeneous point; dividing by w gives the near-plane point in view
    // space.
    p = Math::Vector(p.x / p.w, p.y / p.w, p.z / p.w, 0.0f);
    Math::Vector d;
    // The camera sits at the view-space origin, so the point itself, normalized, is already the
    // ray's direction.
    p.normalize4Aligned(d);
    Math::Matrix44 camera;
    view.inverseAffine(camera);
    out->origin = camera.row[3];
    // Only the three rotation rows apply: a direction must not pick up the camera's translation,
    // which is row 3 and serves as the origin above.
    out->direction = Math::Vector(d.x * camera.row[0].x + d.y * camera.row[1].x + d.z * camera.row[2].x,
                                  d.x * camera.row[0].y + d.y * camera.row[1].y + d.z * camera.row[2].y,
                                  d.x * camera.row[0].z + d.y * camera.row[1].z + d.z * camera.row[2].z, 0.0f);
    return true;
}

void BackgroundScreenWindow::Pick(std::int32_t x, std::int32_t y) {
    CS::IWorld* world = debugWindowWorld();
    CS::ICameraContainer* cameras = world ? world->GetCameraContainer() : nullptr;
    CS::ICamera* camera = cameras ? cameras->GetActiveCamera(0) : nullptr;
    PickRay ray;
    if (!camera || !ComputePickRay(camera->GetViewMatrix(), camera->GetProjectionMatrix(), x, y, width, height, &ray))
        return;
    RD::World* physics = scene::Scene::physicsWorld();
    if (!physics) return;
    RD::Ray cast{ray.origin, ray.direction};
    RD::RaycastHit hit;
    if (!physics->Raycast(&hit, &cast, 0x1C0u, FLT_MAX, nullptr, 0, nullptr) || !hit.body) return;
    // A scene actor's bodies carry its part's user data; the main part's engine actor is the pick.
    const auto* data = static_cast<const scene::ActorUserData*>(hit.body->GetUserData());
    // Any body may be hit, also one without user data or a player, so each link is tested and a
    // missing one ends the pick with no window.
    scene::SceneActorActionController* controller = data && data->player ? data->player->actionController() : nullptr;
    scene::SceneActorActionPlayer* main = controller ? controller->getPart(0) : nullptr;
    EngineActor* actor = main ? main->getEngineActor() : nullptr;
    if (!actor) return;
    auto* window = new dw::ActorWindow(actor);
    if (window && !Chervil::AddWindow(window)) delete window;
}

}  // namespace vireo::debug
