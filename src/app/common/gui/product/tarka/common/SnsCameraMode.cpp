/*
 * Runs the photo camera of the social-network menus and the calculations around it. A
 * PhotoCameraRecord is first placed from the current view; SnsCameraMode then steers its own scene
 * camera from that record through control_. A shot moves through shotState_: takeShot requests it,
 * draw marks it captured, the next update starts the close, and the destructor tells the listener.
 * The constructor changes global drawing, effect, map and background settings that the destructor
 * puts back. A separate visibility test casts rays to characters and returns a bit mask of the
 * kinds that can be seen.
 */
#include <app/common/gui/product/tarka/common/SnsCameraMode.h>

#include <app/common/db/online/DatabaseSns.h>
#include <app/common/effect/EffectManager.h>
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/component/GuiFontLabel.h>
#include <app/common/gui/component/GuiLabel.h>
#include <app/common/gui/load/GuiResourceProvider.h>
#include <app/common/gui/manager/GuiInterface.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/ports/GuiFieldInterface.h>
#include <app/common/gui/product/common/GuiModelViewer.h>
#include <app/common/gui/product/mainmenu/GuiMainMenu.h>
#include <app/common/gui/product/map/GuiNaviMap.h>
#include <app/common/gui/product/tarka/common/SnsListeners.h>
#include <app/common/gui/util/GuiMenuUtil.h>
#include <app/common/io/Hid.h>
#include <app/common/main/MainStateMachine.h>
#include <app/common/scene/api/SceneApi.h>
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/object/SceneObjects.h>

#include <Kiva/Engine/Vfx/Common/Io/Printer.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace vireo::gui::tarka::common {
namespace {

using Printer = Varn::Kiva::Engine::Vfx::Common::Io::Printer;
using Vector = Varn::Kiva::Engine::Math::Vector;
using Matrix44 = Varn::Kiva::Engine::Math::Matrix44;

// Limits of the camera's distance from the hip, used only when the camera is aimed at the hip.
constexpr float kMinHipDistance = 2.0f, kMaxHipDistance = 6.0f;
// Rays start this far in front of the eye, and nodes at this distance or nearer are not tested.
constexpr float kNearSkip = 0.25f;
constexpr float kRayOffset = 0.3f;
constexpr float kMinFade = 1.1920929e-7f;  // 2^-23
constexpr std::uint32_t kVisibilityMask = 0x40002;
const char* const kNodeNames[3] = {"trans", "head", "sk"};

ISnsVisibleWorld* gVisibleWorld = nullptr;

// These helpers return w 0, so callers that need a point set w to 1 themselves.
Vector sub(const Vector& a, const Vector& b) { return Vector(a.x - b.x, a.y - b.y, a.z - b.z, 0.0f); }
Vector add(const Vector& a, const Vector& b) { return Vector(a.x + b.x, a.y + b.y, a.z + b.z, 0.0f); }
Vector scale(const Vector& a, float s) { return Vector(a.x * s, a.y * s, a.z * s, 0.0f); }
float length3(const Vector& a) { return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z); }
Vector cross(const Vector& a, const Vector& b) {
    return Vector(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f);
}
// x, y and z by a reciprocal square root with one Newton step, w kept; zero stays zero.
Vector normalise3(const Vector& a) {
    const float n2 = a.x * a.x + a.y * a.y + a.z * a.z;
    if (!(n2 > 0.0f)) return Vector(0.0f, 0.0f, 0.0f, a.w);
    float r = 1.0f / std::sqrt(n2);
    r = r * (1.5f - 0.5f * n2 * r * r);
    return Vector(a.x * r, a.y * r, a.z * r, a.w);
}

// The row vector p (w 1) times m.
Vector transformRow(const Vector& p, const Matrix44& m) {
    Vector out;
    for (int c = 0; c < 4; ++c) out[c] = p.x * m[0][c] + p.y * m[1][c] + p.z * m[2][c] + 1.0f * m[3][c];
    return out;
}

// Vectors are rows here, so a times b applies a first and then b.
Matrix44 multiply(const Matrix44& a, const Matrix44& b) {
    Matrix44 out;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out[r][c] = a[r][0] * b[0][c] + a[r][1] * b[1][c] + a[r][2] * b[2][c] + a[r][3] * b[3][c];
    return out;
}

// At most 1,022 characters and a line end, through the engine's log at level 2.
void logLine(const char* format, ...) __attribute__((format(printf, 1, 2)));
void logLine(const char* format, ...) {
    char line[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, 1023, format, args);
    va_end(args);
    Printer::GetInstance()->Print(2, "%s\n", line);
}

IGuiFieldInterface* fieldInterface() {
    GuiInterface* frame = getGuiInterface();
    return frame ? frame->fieldInterfaceB : nullptr;
}

std::int32_t playerHandle() {
    IGuiFieldInterface* field = fieldInterface();
    return field ? field->playerHandle() : -1;
}

// The camera the record is placed from: the current one, or the one the menu's model viewer
// replaced while its own camera is current.
std::int32_t placementCamera() {
    // Stays -1 when the scene has no current camera.
    std::int32_t camera = -1;
    scene::api::GetCurrentCameraHandle(&camera);
    GuiModelViewer* viewer = util::getMainMenuModelViewer();
    return photoCameraSource(camera, viewer ? viewer->savedCamera() : -1);
}

GuiMainMenu* mainMenu() {
    GuiManager* manager = getGuiManager();
    return manager ? dynamic_cast<GuiMainMenu*>(manager->getMainMenu()) : nullptr;
}

GuiLabel* labelOf(GuiActionObject* object) {
    GuiComponent* component = object ? object->asComponent() : nullptr;
    return component ? component->asLabel() : nullptr;
}

}  // namespace

// Fills the default half from the view and copies it to the last-shot half. The hip case needs
// both the setting and a hip position; otherwise the pivot lies the field camera's distance ahead
// of the camera. With position (0,2,0), forward (0,0,1) and distance 4, the pivot is (0,2,4) and
// the direction (0,0,-1).
void placePhotoCameraRecord(PhotoCameraRecord* record, const PhotoCameraPlacementInput& in) {
    if (!record) return;
    SnsCameraState& first = record->defaultHalf();
    // Row 3 of the camera matrix is its position and row 2 its forward axis.
    const Vector position = in.camera[3];
    const Vector forward = in.camera[2];
    const float d = in.fieldCameraDistance;
    Vector camera(position.x, position.y, position.z, 1.0f);
    if (in.targetSetting == 1 && in.hip) {
        const Vector& h = *in.hip;
        first.pivot = Vector(h.x, h.y, h.z, 1.0f);
        first.minHeight = h.y;
        // A camera below the hip is lifted to hip height before distance and direction are taken,
        // so the direction does not point downwards from the pivot. With the hip at (0,1,0) and
        // the camera at (0,0.5,1), the lifted camera is 1 away, the distance becomes 2 and the
        // direction (0,0,1).
        if (camera.y < h.y) camera.y = h.y;
        first.distance = std::clamp(length3(sub(camera, first.pivot)), kMinHipDistance, kMaxHipDistance);
    } else {
        first.pivot = Vector(position.x + d * forward.x, position.y + d * forward.y, position.z + d * forward.z, 1.0f);
        first.minHeight = 0.0f;
        first.distance = d;
    }
    first.offset = Vector(0.0f, 0.0f, 0.0f, 0.0f);
    // Points from the pivot to the camera. It has unit length, or is zero when the two coincide,
    // and the clamp on the distance does not change it.
    first.direction = normalise3(sub(camera, first.pivot));
    first.halfFov = in.cameraParameter;
    first.showPlayer = 1;
    // Until a shot is taken, the last-shot half equals the default one.
    record->lastShotHalf() = first;
}

// While the viewer's "gui_cam" is current, the camera it saved is the real view. If either handle
// is -1, or another camera is current, the current handle is returned as it is.
std::int32_t photoCameraSource(std::int32_t current, std::int32_t viewerSaved) {
    if (current == -1 || viewerSaved == -1) return current;
    return std::strcmp(scene::api::GetObjectName(current).c_str(), "gui_cam") == 0 ? viewerSaved : current;
}

// Returns null without a player actor. The caller owns the record and gives it back through
// destroyPhotoCameraRecord.
PhotoCameraRecord* createPhotoCameraRecord() {
    const std::int32_t player = playerHandle();
    scene::SceneActor* actor = player != -1 ? scene::api::FindActor(player) : nullptr;
    if (!actor) return nullptr;
    auto* record = new PhotoCameraRecord();
    PhotoCameraPlacementInput in;
    in.targetSetting = snsCameraTargetSetting;
    const std::int32_t camera = placementCamera();
    scene::api::GetObjectMatrix(camera, &in.camera);
    // When any of these lookups fails, the input keeps its default camera parameter.
    if (scene::Scene* s = scene::Scene::getInstance())
        if (scene::SceneObject* object = s->findObject(camera))
            if (scene::SceneCamera* c = object->asCamera()) in.cameraParameter = c->getFov(0, false);
    Vector eye, target;
    if (IGuiFieldInterface* field = fieldInterface(); field && field->fieldCameraEyeTarget(&eye, &target))
        in.fieldCameraDistance = length3(sub(eye, target));
    // Declared outside the block because in.hip points at it until placePhotoCameraRecord has run.
    Vector hip;
    if (in.targetSetting == 1) {
        Matrix44 node;
        const std::int32_t index = actor->findModelNode("hip");
        if (index >= 0 && actor->getNodeMatrix(index, &node)) {
            hip = node[3];
            in.hip = &hip;
        } else {
            // Data must not end the game: the field camera's target stands in.
            Printer::GetInstance()->Print(2, "[SnsCameraMode] %s has no hip node: the camera looks where the field camera does\n",
                                          scene::api::GetObjectName(player).c_str());
        }
    }
    placePhotoCameraRecord(record, in);
    return record;
}

void destroyPhotoCameraRecord(PhotoCameraRecord* record) { delete record; }

bool isSnsCameraPlayerActor() {
    const std::int32_t player = playerHandle();
    return player != -1 && scene::api::FindActor(player) != nullptr;
}

// The world is borrowed: it is not deleted here, and it must be taken back with null before it
// goes.
void setSnsVisibleWorld(ISnsVisibleWorld* world) { gVisibleWorld = world; }

std::uint32_t computeVisibleSnsCharacters() {
    if (!gVisibleWorld) {
        logLine("-- VisibleObjectList --");
        logLine("result: %08x", 0u);
        return 0;
    }
    return computeVisibleSnsCharacters(*gVisibleWorld);
}

// Returns one bit per character kind with at least one node on screen and reachable by a ray.
// Without matrices, a physics world or an invertible view the result is 0.
std::uint32_t computeVisibleSnsCharacters(ISnsVisibleWorld& world) {
    logLine("-- VisibleObjectList --");
    Matrix44 view, projection;
    if (!world.viewAndProjection(&view, &projection) || !world.hasPhysicsWorld()) {
        logLine("result: %08x", 0u);
        return 0;
    }
    const Matrix44 vp = multiply(view, projection);
    Matrix44 inverse;
    if (!view.inverseGeneral(inverse)) {
        logLine("result: %08x", 0u);
        return 0;
    }
    // The last row of the inverse view matrix is the eye's position in the world.
    const Vector eye(inverse[3].x, inverse[3].y, inverse[3].z, 1.0f);
    const Vector up(0.0f, 1.0f, 0.0f, 0.0f);
    std::uint32_t mask = 0;
    const std::int32_t count = world.drawableCount();
    for (std::int32_t i = 0; i < count; ++i) {
        SnsVisibleDrawable d;
        world.drawable(i, &d);
        // Written as a negated comparison so that a fade that is not a number is skipped too.
        if (!d.hasActor || !d.shown || !(d.fade >= kMinFade)) continue;
        const std::int32_t kind = db::snsGetNpcSpecKind(d.spec);
        if (kind < 0) continue;
        // Only the low five bits of the kind choose the bit, so kinds 0 and 32 would share bit 0.
        const std::uint32_t bit = 1u << (kind & 31);
        // Once a bit is set, further drawables of that kind are logged and cost no rays.
        if (mask & bit) {
            logLine("No.%d %s[%s] exist", i, d.name.c_str(), d.spec.c_str());
            continue;
        }
        bool seen = false;
        // Tries the nodes in the order of kNodeNames and stops at the first one seen.
        for (int n = 0; n < 3 && !seen; ++n) {
            if (!d.hasNode[n]) continue;
            const Vector p(d.node[n].x, d.node[n].y, d.node[n].z, 1.0f);
            const Vector c = transformRow(p, vp);
            // A node at or behind the eye plane has no usable projection, so this check must come
            // before the division.
            if (!(c.w > 0.0f)) continue;
            // Inside the screen means x/w and y/w within -1 to 1: x 3 with w 4 gives 0.75 and
            // passes, x 5 gives 1.25 and fails. Depth is not tested.
            if (!(std::fabs(c.x / c.w) <= 1.0f) || !(std::fabs(c.y / c.w) <= 1.0f)) continue;
            const Vector v = sub(p, eye);
            const float full = length3(v);
            // The ray starts 0.25 along the line and is 0.25 shorter, so it ends at the node: for
            // a node 5 away it runs 4.75.
            const float rayLength = full - kNearSkip;
            if (!(rayLength > 0.0f)) continue;
            const Vector u = scale(v, 1.0f / full);
            const Vector s = cross(u, up);
            const Vector origin = add(eye, scale(u, kNearSkip));
            // Up to nine parallel rays are tried, with the start moved sideways, up and down, so a
            // thin obstacle on the centre line does not hide a character.
            const Vector sides[3] = {Vector(0.0f, 0.0f, 0.0f, 0.0f), scale(s, kRayOffset), scale(s, -kRayOffset)};
            const Vector lifts[3] = {Vector(0.0f, 0.0f, 0.0f, 0.0f), Vector(0.0f, kRayOffset, 0.0f, 0.0f),
                                     Vector(0.0f, -kRayOffset, 0.0f, 0.0f)};
            for (int h = 0; h < 3 && !seen; ++h)
                for (int l = 0; l < 3 && !seen; ++l) {
                    const Vector from = add(add(origin, sides[h]), lifts[l]);
                    // A hit means something blocks this ray; the first ray without a hit settles
                    // the node.
                    if (world.castRay(Vector(from.x, from.y, from.z, 1.0f), u, rayLength, kVisibilityMask)) continue;
                    seen = true;
                    logLine("No.%d Name:%s Spec:%s Joint:%s add", i, d.name.c_str(), d.spec.c_str(), kNodeNames[n]);
                }
        }
        if (seen) mask |= bit;
    }
    logLine("result: %08x", mask);
    return mask;
}

// Reads the first pad through the manager's input mask. Confirm is tested first, so it wins when
// both buttons are pressed together.
void SnsCameraMode::HidListener::onInput(std::uint32_t, GuiProduct* product) {
    auto* mode = dynamic_cast<SnsCameraMode*>(product);
    io::Hid* hid = io::getHid();
    const io::PadState* pad = hid ? hid->pads[0] : nullptr;
    GuiManager* manager = getGuiManager();
    if (!mode || !pad || !manager) return;
    const std::uint32_t pressed = manager->maskInput(pad->pressed);
    if (pressed & io::confirmButtonMask) {
        mode->takeShot();
        manager->playSE(4);
    } else if (pressed & io::cancelButtonMask) {
        mode->leaveWithoutShot();
    }
}

// Order matters: the control must exist before createSnsCamera attaches the camera to it, and the
// old draw layer limit must be read before it is replaced. The product is registered last, when
// its tree and state are complete.
SnsCameraMode::SnsCameraMode(SnsCameraModeListener* listener, PhotoCameraRecord* record)
    : GuiProduct("#SnsCameraMode"), listener_(listener), record_(record) {
    control_ = new GuiSnsCameraControl(record ? record->bytes() : nullptr);
    GuiManager* manager = getGuiManager();
    if (manager) savedLimit_ = manager->getDrawLayerLimit();
    setDrawLayer(kDrawLayer);
    if (GuiMainMenu* menu = mainMenu()) menu->hideBackgroundEffect();
    createSnsCamera();
    // Only layers 0 and 1 draw.
    if (manager) manager->setDrawLayerLimit(kDrawLayer);
    scene::api::SetScreenEnvSuspend(1, kScreenEnvBit, kScreenEnvGroups);
    if (effect::EffectManager* effects = effect::EffectManager::getInstance()) {
        effects->setCategoryVisible(kEffectTags, true);
        effects->setCaptureSwitches(0, 1);
    }
    if (GuiNaviMap* map = manager ? manager->getNaviMap() : nullptr) map->setCameraModeHidden(true);
    if (manager) manager->getRenderContext().popScreenEnvMode();

    setFlags(kFlagKeepsRunning, true);
    auto* root = new GuiFrame();
    setRoot(root);
    buildKeyGuide();
    adoptRootTree();
    setState(kCreatedClosed);
    GuiProduct::close(true);
    update(0.0f);
    root->setOwnerProduct(this);
    if (manager) manager->addProduct(this);
}

// Puts back what the constructor changed, and sets the draw layer limit again even if update or
// leaveWithoutShot already did, which covers destruction while the mode is still running.
SnsCameraMode::~SnsCameraMode() {
    GuiManager* manager = getGuiManager();
    if (effect::EffectManager* effects = effect::EffectManager::getInstance()) {
        effects->setCaptureSwitches(0, 0);
        effects->setCategoryVisible(kEffectTags, false);
    }
    scene::api::SetScreenEnvSuspend(0, kScreenEnvBit, kScreenEnvGroups);
    if (manager) {
        manager->getRenderContext().pushScreenEnvMode(GuiRenderContext::kModeMenu);
        manager->setDrawLayerLimit(savedLimit_);
    }
    // Must come before control_ is deleted, because detaching the camera needs the control's
    // record id.
    deleteSnsCamera();
    camera_ = -1;
    delete control_;
    control_ = nullptr;
    if (GuiNaviMap* map = manager ? manager->getNaviMap() : nullptr) map->setCameraModeHidden(false);
    if (GuiMainMenu* menu = mainMenu()) menu->showBackgroundEffect();
    // Reported last, when the settings are restored, and only after a shot; leaving without one
    // sends no call from here.
    if (shotState_ == kClosingAfterShot && listener_) listener_->onCameraModeClosed();
}

// On failure camera_ keeps its value, and deleteSnsCamera does nothing while that is -1.
void SnsCameraMode::createSnsCamera() {
    if (!scene::Scene::getInstance()) return;
    const std::int32_t camera = scene::api::CreateCamera();
    if (camera == -1) return;
    camera_ = camera;
    scene::api::SetObjectName(camera, FixedName::fromText("sns_cam"));
    // A control without a record id leaves the camera unattached, and deleteSnsCamera makes the
    // same test before detaching.
    if (control_ && control_->recordId() >= 0) scene::api::SetObjectParent(camera, control_->recordId(), kControlSlot, -1);
    scene::api::SetCameraWithParam(camera, 1, 0);
    scene::api::PostCommand174(0, 1);
    scene::api::ResetCameraSway();
}

// The previous camera is restored and the control detached while the handle is still valid; the
// object is deleted last. The destructor, not this method, resets camera_.
void SnsCameraMode::deleteSnsCamera() {
    if (camera_ == -1) return;
    scene::api::PostCommand174(1, 1);
    // While the program ends the previous camera may be gone already.
    if (main::currentMainState() != kMainStateSystemEnd) scene::api::RestoreCamera(camera_, 1);
    if (scene::Scene* s = scene::Scene::getInstance(); s && control_ && control_->recordId() >= 0)
        s->detachObjectControl(camera_, control_->recordId());
    scene::api::DeleteObject(camera_);
}

void SnsCameraMode::buildKeyGuide() {
    GuiManager* manager = getGuiManager();
    GuiResourceProvider* provider = manager ? manager->getProvider(kKeyGuideResource) : nullptr;
    GuiActionObject* guide = provider ? provider->createParts(kKeyGuidePart) : nullptr;
    keyGuide_ = guide ? guide->asComponent() : nullptr;
    // If the resource or part is missing, or is not a component, an empty frame stands in, so the
    // mode still works without its key guide.
    if (!keyGuide_) {
        delete guide;
        keyGuide_ = new GuiFrame();
    }
    getRoot()->appendChild(keyGuide_);
    struct Place {
        std::int32_t part;
        float x, y;
    };
    // Part ids with the positions they are moved to; an id not found under the guide is passed
    // over.
    static constexpr Place kPlaces[] = {
        {3058, 100, 60},   {3059, 540, 340},  {3034, 640, 360},  {3126, 640, 360},  {3044, 896, 534},
        {3091, 880, 558},  {3099, 860, 582},  {3107, 834, 606},  {3115, 810, 630},  {3048, 470, 630},
        {3095, 450, 606},  {3103, 418, 582},  {3052, 0, 72},     {3065, 780, 364},  {3067, 1170, 128},
        {3068, 108, -240}, {3043, 0, 360},    {3066, 640, 360},  {3069, 640, 360},  {3070, 640, -360},
        {3089, -256, 354}, {3090, 620, 80},   {3072, 1180, 64},
    };
    for (const Place& p : kPlaces)
        if (GuiActionObject* part = GuiActionObject::findById(keyGuide_, p.part)) {
            part->position = Vector(p.x, p.y, 0.0f, 1.0f);
            // Marks the part as changed after its position was written directly.
            part->flags |= kObjectDirty;
        }
    // The title may be a font label or a plain text label, so both kinds are tried.
    if (auto* title = util::asFontLabel(labelOf(GuiActionObject::findById(keyGuide_, 3041))))
        title->setText("$sys_ss_00");
    else if (auto* plain = dynamic_cast<GuiTextLabel*>(labelOf(GuiActionObject::findById(keyGuide_, 3041))))
        plain->setText("$sys_ss_00");
    static const char* const kKeys[] = {"$sys_ss_key_00", "$sys_ss_key_01", "$sys_ss_key_02", "$sys_ss_key_03",
                                        "$sys_ss_key_04"};
    static constexpr std::int32_t kKeyParts[] = {3046, 3094, 3102, 3110, 3118};
    for (int i = 0; i < 5; ++i)
        if (auto* label = dynamic_cast<GuiTextLabel*>(labelOf(GuiActionObject::findById(keyGuide_, kKeyParts[i]))))
            label->setText(kKeys[i]);
    static const char* const kRightKeys[] = {"$sys_ss_key_05", "$sys_ss_key_06", "$sys_ss_key_07"};
    static constexpr std::int32_t kRightParts[] = {3051, 3098, 3106};
    for (int i = 0; i < 3; ++i)
        if (auto* label = dynamic_cast<GuiTextLabel*>(labelOf(GuiActionObject::findById(keyGuide_, kRightParts[i])))) {
            // These three labels are aligned within their own box before the text is set.
            label->alignText(4, label->boxWidth, label->boxHeight);
            label->setText(kRightKeys[i]);
        }
}

// Acts on a captured shot before the base update, so the close begins in that same update.
// Changing shotState_ makes this happen once.
void SnsCameraMode::update(float ms) {
    if (shotState_ == kCaptured) {
        if (GuiManager* manager = getGuiManager()) {
            manager->setDrawLayerLimit(savedLimit_);
            }
        close(false);
        shotState_ = kClosingAfterShot;
    }
    const std::uint8_t previous = lastState_;
    GuiProduct::update(ms);
    lastState_ = stateByte();
    // Gets the state from before the base update, so that a change made during it can be noticed.
    onStateChanged(&previous, &hid_);
}

void SnsCameraMode::draw(std::int32_t pass) {
    if (pass != 0) return;
    // The shot counts as captured only once a pass 0 draw follows the request, so the mode is not
    // closed before that draw.
    if (shotState_ == kCaptureRequested) shotState_ = kCaptured;
    GuiProduct::draw(pass);
}

// Only the waiting state accepts a shot, so pressing confirm again during the capture requests
// nothing more.
void SnsCameraMode::takeShot() {
    if (shotState_ != kWaiting) return;
    api::requestSnap(kSnapSortId, 0, 0, -1);
    shotState_ = kCaptureRequested;
    if (GuiManager* manager = getGuiManager()) manager->playSE(4);
    // Stores the framing of this shot in the last-shot half and leaves the default half as it was
    // placed.
    if (record_ && control_) record_->lastShotHalf() = control_->currentState();
}

// Refused once a shot is requested, so a cancel cannot cut the capture short. shotState_ and the
// last-shot half stay unchanged.
void SnsCameraMode::leaveWithoutShot() {
    if (shotState_ != kWaiting) return;
    GuiManager* manager = getGuiManager();
    if (manager) {
        manager->setDrawLayerLimit(savedLimit_);
    }
    close(false);
    if (manager) manager->playSE(3);
}

}  // namespace vireo::gui::tarka::common
