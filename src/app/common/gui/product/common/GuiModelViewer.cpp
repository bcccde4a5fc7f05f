/*
 * Moves an orbit camera from pad input, frames models by their bounds, and writes the camera's
 * values out for debugging. In a frame, update gathers the input, step changes angles, distance,
 * zoom or target, and apply turns the result into a look-at for the scene's camera. On the way
 * buildViewMatrix copies the values into gCamera, which the dump and overlay lines read later, so
 * they show the last view built. The loading screen at the end is a separate product that
 * registers itself with the manager.
 */
#include <app/common/gui/product/common/GuiModelViewer.h>

#include <app/common/db/menu/DatabaseConfig.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/core/GuiActionObject.h>
#include <app/common/gui/load/GuiResourceProvider.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/util/GuiColorUtil.h>
#include <app/common/io/Hid.h>
#include <app/common/scene/object/SceneObjects.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DebugOptions.h>

#include <Kiva/Engine/Vfx/Common/Io/Printer.h>
#include <plat/fs/File.h>
#include <plat/fs/Folder.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace vireo::gui {
namespace {

using Varn::Kiva::Engine::Math::Matrix44;
using Varn::Kiva::Engine::Math::Vector;

constexpr float kPi = 3.14159265f;
constexpr float kTwoPi = 6.2831855f;
constexpr float kStickDeadZone = 0.05f;
// Radians a second at full stick: 1.5 / 30 = 0.05 in a default step. The distance rate likewise
// gives 12 / 30 = 0.4.
constexpr float kTurnRate = 1.5f;
constexpr float kDistanceRate = 12.0f;
constexpr std::uint32_t kTargetButton = 0x4000;

// The family's globals (one viewer at a time, the GUI update's thread).
char gDumpName[16] = {};
// Filled by position in buildViewMatrix, so the order of the members there and here must agree.
struct CameraCopy {
    float zoom = 1.0f, yaw = 0.0f, pitch = 0.0f, targetX = 0.0f, targetY = 0.0f, distance = 0.0f, baseScale = 1.0f,
          fieldOfView = 60.0f;
} gCamera;

float degrees(float radians) { return float(radians * 180.0f / kPi); }

}  // namespace

void GuiModelCameraControl::resetParams() {
    distance = 3.8f;
    // Each centre moves with its angle; otherwise the limited mode would pull the camera back to
    // the previous model's centre.
    yaw = yawCentre = kDefaultYaw;
    pitch = pitchCentre = 0.0f;
    target = Vector(0.0f, -0.9f, 0.0f, 0.0f);
    screenX = screenY = 0.0f;
    fieldOfView = 60.0f;
}

void GuiModelCameraControl::applyRecord(const GuiCameraRecord& record) {
    // A record without a zoom leaves the camera untouched, which also keeps a zero out of the
    // divisions by zoom.
    if (!record.valid()) return;
    zoom = record.zoom;
    yaw = yawCentre = record.yawDegrees * kPi / 180.0f;
    pitch = pitchCentre = record.pitchDegrees * kPi / 180.0f;
    target = Vector(record.targetX, record.targetY, 0.0f, target.w);
    // Cleared as well as set, so the limit of an earlier record does not carry over to this one.
    flags = record.limited ? flags | kLimited : flags & ~std::uint32_t(kLimited);
}

// Normal input turns the camera and, in kRotateAndDistance, moves it nearer or farther. Debug
// input drops the limits about the centres and uses the other stick for zoom instead of distance.
void GuiModelCameraControl::step(float dt, const GuiModelCameraInput& in) {
    float nearest = 2.0f, farthest = 5.0f;
    // Stands before the mode test, so a wide camera gets its field of view even when it takes no
    // input.
    if (flags & kWide) {
        fieldOfView = 60.0f;
        nearest = 2.25f;
        farthest = 6.7f;
    }
    if (mode == kNoInput) return;
    // Written as a negation so that a NaN also falls back to the default step.
    if (!(dt > 0.0f)) dt = kDefaultDt;
    float x = in.stickX, y = in.stickY;
    // The stick counts as at rest when both axes are small; a slight x is kept while y is well
    // over the threshold.
    if (std::fabs(x) < kStickDeadZone && std::fabs(y) < kStickDeadZone) x = y = 0.0f;
    if (in.reverseYaw) x = -x;
    if (in.reversePitch) y = -y;
    if (in.debug && in.targetButton) {
        // While the button is held the stick shifts the target up or down instead of turning the
        // view.
        target.y += y * dt;
    } else {
        if (mode == kRotateAndDistance && !in.debug)
            distance = std::clamp(distance - in.other * kDistanceRate * dt, nearest, farthest);
        if ((flags & kLimited) && !in.debug) {
            const float u = x * -kTurnRate * dt;
            yaw += u;
            // Just the bound on the side of the movement is tested, and no movement counts as
            // positive. A yaw over the upper bound is thus brought back even at rest.
            if (u < 0.0f)
                yaw = std::max(yaw, yawCentre - kLimit);
            else
                yaw = std::min(yaw, yawCentre + kLimit);
            const float w = y * kTurnRate * dt;
            pitch += w;
            if (w < 0.0f) {
                // Two lower bounds in turn, so the tighter one holds: with a centre of 0.1 the
                // floor is 0, not 0.1 - 0.196. The upper side works the same way, there giving
                // 0.296 rather than kMaxPitch.
                pitch = std::max(pitch, 0.0f);
                pitch = std::max(pitch, pitchCentre - kLimit);
            } else {
                pitch = std::min(pitch, kMaxPitch);
                pitch = std::min(pitch, pitchCentre + kLimit);
            }
        } else {
            // fmod keeps the sign of its first argument, so the yaw stays between minus and plus
            // one full turn rather than starting from 0.
            yaw = std::fmod(yaw - x * kTurnRate * dt, kTwoPi);
            pitch = std::clamp(pitch + y * kTurnRate * dt, 0.0f, kMaxPitch);
        }
    }
    if (in.debug) {
        const float d = in.other * 0.25f * dt;
        // The threshold acts as a dead zone: at 1/30 s a full stick gives 0.00833, so deflections
        // up to about 0.15 are ignored. The lower clamp keeps zoom away from zero, by which the
        // view divides.
        if (std::fabs(d) > 0.00125f) zoom = std::clamp(zoom + d, 0.025f, 5.0f);
    }
}

void GuiModelCameraControl::buildViewMatrix(Matrix44* out) const {
    // Zoom works by shrinking distances, not by the field of view: base scale 1 and zoom 0.5 give
    // e = 2, so a distance of 3.8 becomes 7.6. Zoom must not be 0.
    const float e = baseScale / zoom;
    Matrix44 toTarget, rotation, back, both;
    Matrix44::makeTranslation(toTarget, Vector(-target.x * e, -target.y * e, -target.z * e, 1.0f));
    rotation.makeRotationEuler(pitch, yaw, 0.0f);
    Matrix44::makeTranslation(back, Vector(screenX, screenY, -distance * e, 1.0f));
    // Row vectors: the target's translation applies first, then the rotation, then the offset.
    rotation.multiply(both, toTarget);
    back.multiply(*out, both);
    gCamera = CameraCopy{zoom, yaw, pitch, target.x, target.y, distance, baseScale, fieldOfView};
}

void GuiModelCameraControl::lookFrom(const Vector& eye, const Vector& at) {
    const float dx = eye.x - at.x, dy = eye.y - at.y, dz = eye.z - at.z;
    const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
    const float e = baseScale / zoom;
    // Leaves the camera as it was when the two points coincide or the scale is unusable; the
    // negated tests catch NaN too.
    if (!(length > 1e-6f) || !(e > 0.0f)) return;
    target = Vector{at.x / e, at.y / e, at.z / e, 0.0f};
    distance = length / e;
    // The view pitches first, then yaws: the pitch lays the eye's offset into the x-z plane
    // (kept within a quarter turn, the far side then reached by the yaw), the yaw turns it onto +z.
    float side = std::sqrt(dy * dy + dz * dz);
    // An eye straight ahead on +z gives pitch 0 and yaw 0. One straight behind gives a pitch of
    // pi, which is folded to 0 with side made negative, so the yaw takes the half turn.
    pitch = std::atan2(dy, dz);
    constexpr float kPi = 3.14159265f;
    if (pitch > kPi / 2.0f || pitch < -kPi / 2.0f) {
        pitch += pitch > 0.0f ? -kPi : kPi;
        side = -side;
    }
    yaw = std::atan2(-dx, side);
    screenX = screenY = 0.0f;
}

void GuiModelCameraControl::update(scene::SceneCamera* camera, std::int32_t, std::int32_t) {
    GuiModelCameraInput in;
    // Without a pad the input stays zero and the camera is still applied below.
    if (io::Hid* hid = io::getHid()) {
        if (const io::PadState* pad = hid->pads[0]) {
            in.stickX = pad->rightStick.x;
            in.stickY = pad->rightStick.y;
            in.other = pad->leftStick.y;
            in.targetButton = (pad->buttons & kTargetButton) != 0;
        }
    }
    if (db::hasDatabaseConfig()) {
        in.reverseYaw = db::getConfigFlag(1);
        in.reversePitch = db::getConfigFlag(0);
    }
    in.debug = isModelCameraDebugOn();
    // A fixed step, so the turning speed follows the number of updates and not the time elapsed.
    step(kDefaultDt, in);
    apply(camera);
}

void GuiModelCameraControl::apply(scene::SceneCamera* camera) const {
    Matrix44 view;
    // Called for the copy it leaves to the debug lines, which is made even when there is no
    // camera.
    buildViewMatrix(&view);
    if (!camera) return;
    // Records and framing give the target as the offset that brings the looked-at point of
    // the model (standing up from its origin) to the centre: the point is minus the target.
    // The view over that point, undone, gives the eye, a point ahead (the view looks down its
    // minus z) and the up; the scene's camera takes them as a look-at.
    const float e = baseScale / zoom;
    Matrix44 toPoint, rotation, back, both, around, placement;
    Matrix44::makeTranslation(toPoint, Vector(target.x * e, target.y * e, target.z * e, 1.0f));
    rotation.makeRotationEuler(pitch, yaw, 0.0f);
    Matrix44::makeTranslation(back, Vector(screenX, screenY, -distance * e, 1.0f));
    rotation.multiply(both, toPoint);
    back.multiply(around, both);
    // The inverse takes view space back to the scene: the view's origin becomes the eye, and the
    // point at -distance * e becomes the looked-at point. With the start target y of -0.9 and e =
    // 1 that point lies 0.9 above the origin.
    around.inverseRigid(placement);
    Vector eye, ahead, above;
    placement.transformPoint(eye, Vector(0.0f, 0.0f, 0.0f, 1.0f));
    placement.transformPoint(ahead, Vector(screenX, screenY, -distance * e, 1.0f));
    placement.transformPoint(above, Vector(0.0f, 1.0f, 0.0f, 1.0f));
    // The transformed up point is a position, so the eye is subtracted to leave a direction.
    camera->setLookAt(eye, ahead, Vector(above.x - eye.x, above.y - eye.y, above.z - eye.z, 0.0f));
    // The scene's camera takes the whole vertical angle, in radians.
    camera->setFov(fieldOfView / 180.0f * kPi, 0, true);
}

void frameModel(GuiModelCameraControl& camera, const Vector& boundsMin, const Vector& boundsMax, float scale,
                const char* name) {
    const float sizeX = boundsMax.x - boundsMin.x, sizeZ = boundsMax.z - boundsMin.z;
    // A model at least 2.5 times as long in z as in x is turned to 247.5 degrees, others to 202.5.
    // kKeepYaw leaves both the yaw and its centre alone.
    if (!(camera.flags & GuiModelCameraControl::kKeepYaw))
        camera.yaw = camera.yawCentre = sizeZ >= 2.5f * sizeX ? 4.3196902f : 3.5342917f;
    const float h = boundsMax.y - boundsMin.y;
    // The scaled height picks the band, but the zoom divides by the unscaled one because the scale
    // enters the view through baseScale. For h = 2 and scale 2, m = 4 gives zoom 1.5 and e = 1.33,
    // so the model stands 4 / 1.33 = 3 units high in the view's measure.
    const float m = h * scale;
    float zoom = 1.0f;
    if (m > 3.0f)
        zoom = 3.0f / h;
    else if (m > 2.5f)
        zoom = 2.45f / h;
    else if (m > 2.0f)
        zoom = 1.75f / h;
    // The zoomed height of the model's lowest point shifts the target: 0.6 gives t = -0.6, 0.3
    // gives -0.25, -0.8 gives 0.4 and -0.3 gives 0.125. Within a quarter unit of the origin
    // nothing is shifted.
    const float b = boundsMin.y * zoom;
    float t = 0.0f;
    if (b > 0.5f)
        t = -b;
    else if (b > 0.25f)
        t = -0.25f;
    else if (b < -0.5f)
        t = -b * 0.5f;
    else if (b < -0.25f)
        t = 0.125f;
    // Names with these first letters ignore the bounds; with the -0.5 below, the target's y
    // becomes -0.9, the value resetParams sets.
    if (name && (name[0] == 'p' || name[0] == 'w' || name[0] == 'e')) t = -0.4f;
    camera.baseScale = scale;
    camera.zoom = zoom;
    camera.target = Vector(0.0f, t - 0.5f, 0.0f, camera.target.w);
    camera.flags &= ~std::uint32_t(GuiModelCameraControl::kLimited);
}

void GuiModelActorListener::onActorReady(scene::SceneActor* actor) {
    if (!actor || !camera_) return;
    Vector low, high;
    if (actor->hasBounds) {
        low = actor->bounds[0];
        high = actor->bounds[1];
    } else {
        // The object's size is its half extents, standing on its origin.
        const Vector& half = actor->objectSize;
        low = Vector(-half.x, 0.0f, -half.z, 1.0f);
        high = Vector(half.x, 2.0f * half.y, half.z, 1.0f);
    }
    // One byte more than the name and cleared first, so the copy ends in a zero even when the name
    // fills its length.
    char name[FixedName::kSize + 1] = {};
    std::memcpy(name, actor->charaSpecName.chars, FixedName::kMaxLength);
    frameModel(*camera_, low, high, actor->scale > 0.0f ? actor->scale : 1.0f, name);
}

// Returns either a string of the static table or the caller's own pointer, null included, so the
// result may live no longer than spec does. The whole name must match, and a result is not looked
// up again.
const char* modelResourceForSpec(const char* spec) {
    static const struct {
        const char* spec;
        const char* resource;
    } kTable[] = {{"w910", "m800"}, {"w912", "m740"}, {"w663", "m179"}, {"m190", "m189"}};
    if (!spec) return spec;
    for (const auto& row : kTable)
        if (std::strncmp(spec, row.spec, 16) == 0) return row.resource;
    return spec;
}

void setGuiCameraDumpName(const char* name) {
    std::memset(gDumpName, 0, sizeof gDumpName);
    // Names are cut to 15 characters; the cleared last byte ends the string. Null leaves the name
    // empty, which turns the dump and the overlay off.
    if (name) std::strncpy(gDumpName, name, sizeof gDumpName - 1);
}

const char* guiCameraDumpName() { return gDumpName; }

bool isModelCameraDebugOn() { return (debugOptionWord(kDebugModelCameraWord) & kDebugModelCameraSwitch) != 0; }

std::string formatGuiCameraLine() {
    if (!gDumpName[0]) return {};
    char line[128];
    // The numbers stand in the order and units of GuiCameraRecord, angles in degrees: a yaw of
    // 2.3212879 is written as 133.00.
    std::snprintf(line, sizeof line, "%s %2.2f %4.2f %4.2f %4.2f %4.2f\r\n", gDumpName, gCamera.zoom,
                  degrees(gCamera.yaw), degrees(gCamera.pitch), gCamera.targetX, gCamera.targetY);
    return line;
}

bool dumpGuiCamera() {
    const std::string line = formatGuiCameraLine();
    if (line.empty()) return false;
    char folder[512];
    if (!plat::fs::userFolder(plat::fs::UserFolder::ApplicationData, folder, sizeof folder)) {
        debugPrintf("[GUI] no application-data folder for \"guicamera.txt\"\n");
        return false;
    }
    const std::string path = std::string(folder) + "/guicamera.txt";
    const plat::fs::Handle file =
        plat::fs::open(path.c_str(), plat::fs::kOpenWrite | plat::fs::kOpenCreate);
    bool written = false;
    if (file != plat::fs::kInvalidHandle) {
        // The file is opened without discarding its content, so the seek to the end is what makes
        // this an append. A short write counts as a failure.
        written = plat::fs::seek(file, 0, plat::fs::Whence::End) >= 0 &&
                  plat::fs::write(file, line.data(), std::int64_t(line.size())) == std::int64_t(line.size());
        plat::fs::close(file);
    }
    if (!written) {
        debugPrintf("[GUI] \"guicamera.txt\" could not be written\n");
        return false;
    }
    // Drops the two characters of the line's \r\n for a single newline; the cut relies on that
    // ending.
    std::string printed = "[GUICAMERA] " + line.substr(0, line.size() - 2) + "\n";
    // Printed through %s so that a percent sign in the name is not taken as a format.
    debugPrintf("%s", printed.c_str());
    debugPrintf("[GUICAMERA] Distance:%0.3f Fov:%0.2f\n", gCamera.distance, gCamera.fieldOfView);
    return true;
}

std::string guiCameraOverlayLine() {
    if (!isModelCameraDebugOn() || !gDumpName[0]) return {};
    char line[96];
    std::snprintf(line, sizeof line, "GUICAM:%2.2f %4.2f %4.2f %4.2f %4.2f\n", gCamera.zoom, degrees(gCamera.yaw),
                  degrees(gCamera.pitch), gCamera.targetX, gCamera.targetY);
    return line;
}

GuiModelLoadingMsg::GuiModelLoadingMsg(std::int32_t drawLayer) : GuiProduct("#ModelLoadingMsg") {
    Varn::Kiva::Engine::Vfx::Common::Io::Printer::GetInstance()->Print(
        3, "GuiModelLoadingMsg() 0x%08llx", static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(this)));
    setDrawLayer(std::uint32_t(drawLayer));
    setFlags(kFlagKeepsRunning, true);
    // It answers no pad: the menu over the model keeps the focus.
    setFlags(kFlagFocusable, false);
    GuiManager* manager = getGuiManager();
    auto* root = new GuiFrame();
    root->position = GuiActionObject::Vector{640.0f, 360.0f, 0.0f, 1.0f};
    // The position is written straight into the field, so the object is marked dirty by hand.
    root->flags |= kObjectDirty;
    GuiResourceProvider* provider = manager ? manager->getProvider(kProviderSlot) : nullptr;
    // A missing manager, provider or part is reported, and the product is still built on its empty
    // root.
    if (GuiActionObject* part = provider ? provider->createParts(kPart) : nullptr) {
        root->appendChild(part);
        if (auto* label = util::asLabel(GuiActionObject::findById(part, kLabel))) label->textId = "$nowloading";
    } else {
        debugPrintf("[GUI] no loading part %d in provider %d: the model's loading screen is empty\n", kPart,
                    kProviderSlot);
    }
    setRoot(root);
    adoptRootTree();
    setState(kCreatedClosed);
    close(true);
    // Comes last, so the manager receives a product whose tree and closed state are already set
    // up.
    if (manager) manager->addProduct(this);
}

GuiModelLoadingMsg::~GuiModelLoadingMsg() {
    Varn::Kiva::Engine::Vfx::Common::Io::Printer::GetInstance()->Print(
        3, "~GuiModelLoadingMsg() 0x%08llx", static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(this)));
}

void GuiModelLoadingMsg::update(float ms) {
    GuiProduct::update(ms);
    // Read after the base update, so a change to active made there starts the action in the same
    // frame. Comparing with the previous state plays it once for each activation instead of
    // restarting it every frame.
    const std::uint8_t state = stateByte();
    if (state == kActive && lastState_ != kActive)
        if (GuiComponent* root = getRoot()) root->playAction(2);
    lastState_ = state;
}

}  // namespace vireo::gui
