/*
 * Orbits a camera around a target object under control of the first pad. Messages choose the
 * target and save, restore or drop a view for each handle; each update then advances the eye and
 * look points and writes them to the scene camera. A step reads the pad, derives goals from the
 * object's matrix and size, and lets both points chase those goals through damped velocities. Two
 * counters shape this: hold makes the next step jump straight to the goals, and settle re-applies
 * the default view for a number of frames.
 */
#include <app/common/io/Hid.h>
#include <app/common/motion_viewer/MotionViewerCameraControl.h>
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/api/SceneApi.h>
#include <app/common/scene/object/SceneObjects.h>
#include <plat/os/Process.h>

#include <Kiva/Engine/Common/Math/Matrix44.h>

#include <algorithm>
#include <cmath>
#include <new>

namespace vireo::motionviewer {

using Varn::Kiva::Engine::Math::Matrix44;
using Vector = MotionViewerCameraControl::Vector;

namespace {

constexpr float kDeadZone = 0.4f;
constexpr float kHeightRate = 3.0f;
constexpr float kStickHeightRate = 15.0f;
constexpr float kDistanceRate = 5.0f;
constexpr float kOrbitRate = 3.14159265f;
constexpr float kLookHeight = 1.2f;
constexpr float kLookHeightShare = 0.15f;
constexpr float kWideFrom = 0.75f;
constexpr float kWideBack = 1.0f;
// The horizontal eye distance is left alone between these two and pulled back towards the band
// outside it. Object width and the distance offset shift both ends.
constexpr float kBandLow = 4.5f;
constexpr float kBandHigh = 5.5f;
constexpr float kBandPull = 5.0f * 1.0f;
constexpr float kEyeGain = 0.5f * 200.0f;
constexpr float kLookGain = 0.5f * 2.0f;
constexpr float kLookFadeFrom = 0.01f;
constexpr float kLookFadeTo = 0.00001f;
constexpr float kStopSpeed = 0.001f;
constexpr float kEyeDivisor = 5.0f;
constexpr float kLookDivisor = 0.1f;
constexpr float kEyeDamping = 12.0f;
constexpr float kLookDamping = 32.0f;
constexpr float kEyeSlack = 0.25f;
constexpr float kLookSlack = 0.5f;
constexpr float kMinDistance = 3.5f;
constexpr float kDefaultLook = 1.3f;
constexpr float kDefaultBack = 8.0f;
constexpr float kFarLimit = 1000000.0f;

const Vector kRest{0.0f, 0.0f, 0.0f, 1.0f};

Vector sub(const Vector& a, const Vector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z, 0.0f}; }
Vector addScaled(const Vector& a, const Vector& b, float s) {
    return {a.x + b.x * s, a.y + b.y * s, a.z + b.z * s, a.w};
}
float length3(const Vector& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
float dot3(const Vector& a, const Vector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vector unit(const Vector& v) {
    Vector n;
    v.normalize3Fast(n);
    return n;
}

// One follower step from previous toward goal; the position it reaches.
Vector follow(const Vector& previous, const Vector& goal, Vector& velocity, float gain, bool fade, float divisor,
              float damping, float dt) {
    // The stored velocity's length s is not the distance covered per second; the point travels
    // sqrt(2 * s / divisor) * dt along its direction.
    const Vector e = sub(goal, previous);
    const float d = length3(e);
    float g = 0.0f;
    if (!fade) {
        if (d > 0.0f) g = gain;
    } else if (d > kLookFadeFrom) {
        g = gain;
    } else if (d > kLookFadeTo) {
        // The pull fades with the cube of f, so halfway between the two limits only an eighth of
        // the gain is left, and the look point comes to rest without jitter.
        const float f = (d - kLookFadeTo) / (kLookFadeFrom - kLookFadeTo);
        g = gain * f * f * f;
    }
    // e already has length d, so the pull grows with the square of the distance: at gain 100 and
    // distance 0.1 it adds 0.1 * 0.1 * 100 = 1.
    if (g != 0.0f) velocity = addScaled(velocity, e, d * g);
    const float s = length3(velocity);
    Vector out = previous;
    // Besides stopping slow drift, this keeps the division by s below away from zero.
    if (s <= kStopSpeed) {
        velocity = kRest;
    } else {
        out = addScaled(previous, velocity, std::sqrt(2.0f * s / divisor) * dt / s);
    }
    // Clamped so that a long frame cannot reverse the velocity. At dt 1/30 a damping of 12 keeps
    // 0.6, while 32 would give about -0.07 and so keeps nothing.
    const float keep = std::max(0.0f, 1.0f - damping * dt);
    velocity = {velocity.x * keep, velocity.y * keep, velocity.z * keep, velocity.w};
    // Written as a negated range test so that a NaN fails it too.
    if (!(out.x > -kFarLimit && out.x < kFarLimit))
        plat::os::fatal("[MotionViewerCameraControl] camera point x %f out of range", double(out.x));
    return out;
}

// p pulled back onto the sphere of radius r around centre when farther.
Vector within(const Vector& p, const Vector& centre, float r) {
    // The division is reached only when len exceeds r, so it cannot be by zero for the positive
    // radii used here.
    const Vector d = sub(p, centre);
    const float len = length3(d);
    if (len <= r) return {p.x, p.y, p.z, 1.0f};
    return {centre.x + d.x / len * r, centre.y + d.y / len * r, centre.z + d.z / len * r, 1.0f};
}

}  // namespace

std::int32_t MotionViewerCameraControl::create() {
    scene::Scene* scene = scene::Scene::getInstance();
    if (!scene) return -1;
    return scene->addOwnedControl(new (std::nothrow) MotionViewerCameraControl);
}

float MotionViewerCameraControl::remapStick(float v) {
    const float a = std::fabs(v);
    if (a <= kDeadZone) return 0.0f;
    const float r = (a - kDeadZone) / (1.0f - kDeadZone);
    return v < 0.0f ? -r : r;
}

// Handle -1 frames the origin. Settle is cleared here, so a caller that wants settling frames must
// set it after this call.
void MotionViewerCameraControl::setDefaultView(std::int32_t handle) {
    target = handle;
    Vector p = kRest;
    if (handle != -1) scene::api::GetObjectPosition(handle, &p);
    look = previousLook = {p.x, p.y + kDefaultLook, p.z, 1.0f};
    eye = previousEye = {look.x, look.y, look.z + kDefaultBack, 1.0f};
    up = {0.0f, 1.0f, 0.0f, 1.0f};
    heightOffset = distanceOffset = 0.0f;
    eyeVelocity = lookVelocity = kRest;
    hold = 1;
    settle = 0;
}

// A slot already holding the handle is reused, else the first free one is taken; with all taken
// the view is dropped. With no target, -1 matches a free slot, which stays free.
void MotionViewerCameraControl::saveView(std::int32_t handle) {
    SavedView* slot = nullptr;
    for (SavedView& v : views)
        if (v.handle == handle) slot = &v;
    for (SavedView& v : views)
        if (!slot && v.handle == -1) slot = &v;
    if (!slot) return;
    *slot = {handle, heightOffset, distanceOffset, eye, look};
}

// A handle without a saved view changes nothing, so the offsets and points of the target before it
// carry on.
void MotionViewerCameraControl::restoreView(std::int32_t handle) {
    for (const SavedView& v : views) {
        if (v.handle != handle) continue;
        heightOffset = v.heightOffset;
        distanceOffset = v.distanceOffset;
        eye = previousEye = v.eye;
        look = previousLook = v.look;
        return;
    }
}

void MotionViewerCameraControl::forgetView(std::int32_t handle) {
    for (SavedView& v : views)
        if (v.handle == handle) v = SavedView{};
}

void MotionViewerCameraControl::reset() {
    heightOffset = 0.0f;
    for (SavedView& v : views) v = SavedView{};
    setDefaultView(-1);
}

void MotionViewerCameraControl::onAttach(scene::SceneCamera*) { reset(); }

void MotionViewerCameraControl::notify(std::int32_t kind, const scene::SceneValue16& first,
                                       const scene::SceneValue16&) {
    // The object handle travels in the first word of the first value; kinds 0 and 4 do not use it.
    const auto argument = static_cast<std::int32_t>(first.words[0]);
    switch (kind) {
    case 0:
        setDefaultView(-1);
        break;
    case 1:
        if (argument == target) break;
        // Saved before the target changes, because saveView stores the live offsets and points
        // under the handle it is given.
        saveView(target);
        setDefaultView(argument);
        settle = kSettleFrames;
        break;
    case 2:
        // Forgetting the object being watched also leaves it, so that later steps do not query its
        // matrix.
        if (argument == target) setDefaultView(-1);
        forgetView(argument);
        break;
    case 3:
        if (argument == target) break;
        saveView(target);
        target = argument;
        restoreView(argument);
        // The next step jumps to the goals and clears both velocities, so no motion from the old
        // target leaks into the new view.
        hold = 1;
        break;
    case 4:
        setDefaultView(target);
        hold = 1;
        settle = kSettleFrames;
        break;
    default:
        break;
    }
}

void MotionViewerCameraControl::step(float dt) {
    std::uint32_t held = 0;
    float rx = 0.0f, ry = 0.0f;
    const io::Hid* hid = io::getHid();
    if (const io::PadState* pad = hid ? hid->pads[0] : nullptr) {
        held = pad->buttons;
        rx = remapStick(pad->rightStick.x);
        ry = remapStick(pad->rightStick.y);
    }
    // The followers start from these copies, while the pad edits to eye below shape the orbit
    // offset and thus the goal.
    previousEye = eye;
    previousLook = look;
    if (target != -1) {
        namespace pad = io::pad;
        const std::uint32_t lockAll = pad::kLeftButton1 | pad::kRightButton1 | pad::kRightButton2;
        // Holding all three buttons only zeroes the stick's turn; its vertical axis still works.
        const bool lockOrbit = (held & lockAll) == lockAll;
        const bool rightHeld = (held & (pad::kRightButton1 | pad::kRightButton2)) != 0;
        float h = 0.0f;
        if (!rightHeld) {
            if (held & pad::kLeftButton1)
                h = kHeightRate * dt;
            else if (held & pad::kLeftButton2)
                h = -kHeightRate * dt;
        }
        heightOffset += h;
        // The button's height change goes to the eye, its previous value and, through
        // heightOffset, the look goal, so the view shifts as a whole. The stick part raises only
        // the eye and so changes the viewing angle.
        previousEye.y += h;
        eye.y += kStickHeightRate * dt * ry + h;

        float z = 0.0f;
        if (held & pad::kRightButton3)
            z = kDistanceRate * dt;
        else if (held & pad::kLeftButton3)
            z = -kDistanceRate * dt;
        distanceOffset += z;
        // Both points slide along their own line of sight, and distanceOffset moves the distance
        // band along with them; otherwise the band would pull the change back.
        if (z != 0.0f) {
            eye = addScaled(eye, unit(sub(eye, look)), z);
            previousEye = addScaled(previousEye, unit(sub(previousEye, previousLook)), z);
        }

        Matrix44 world;
        scene::api::GetObjectGlobalMatrix(target, &world);
        Vector size{0.0f, 0.0f, 0.0f, 0.0f};
        scene::api::GetObjectSize(target, &size);
        // The look point sits above the object's origin in proportion to its height: a size.y of 2
        // gives 1.2 + 0.15 * 2 = 1.5, plus the user's offset.
        const Vector lookGoal{world.row[3].x, world.row[3].y + kLookHeight + kLookHeightShare * size.y + heightOffset,
                              world.row[3].z, 1.0f};
        // Wide objects push the camera back: a size.x of 1.75 gives 1, moving the band from 4.5 to
        // 5.5 up to 5.5 to 6.5.
        const float extra = size.x > kWideFrom ? (size.x - kWideFrom) * kWideBack : 0.0f;

        Matrix44 turn;
        // Full stick turns half a circle a second, about 6 degrees in a frame of 1/30 s.
        turn.makeRotationAxis((lockOrbit ? 0.0f : rx) * kOrbitRate * dt, up);
        Vector d;
        turn.transformDirection(d, sub(eye, look));
        // The offset is split into a part along up and a horizontal rest, so that the distance
        // band leaves the eye's height alone.
        const float along = dot3(d, up);
        Vector v{up.x * along, up.y * along, up.z * along, 0.0f};
        Vector hz = sub(d, v);
        const float hl = length3(hz);
        const Vector n = unit(hz);

        // The floor of 0.5 and the upper limit's floor at lower keep the band valid however far
        // the user moves in: an offset of -6 makes both 0.5.
        const float lower = std::max(0.5f, kBandLow + extra + distanceOffset);
        const float upper = std::max(lower, kBandHigh + extra + distanceOffset);
        // The correction is proportional to the excess: at distance 8, upper limit 5.5 and dt 1/30
        // the eye comes in by 2.5 * 5 / 30, about 0.42.
        if (hl < lower)
            hz = addScaled(hz, n, (lower - hl) * dt * kBandPull);
        else if (hl > upper)
            hz = addScaled(hz, n, -(hl - upper) * dt * kBandPull);

        Vector offset{hz.x + v.x, hz.y + v.y, hz.z + v.z, 0.0f};
        // While settling, the eye goal stays level with the look goal, whatever the stick added
        // above.
        if (settle > 0) offset.y = 0.0f;
        const Vector eyeGoal{lookGoal.x + offset.x, lookGoal.y + offset.y, lookGoal.z + offset.z, 1.0f};

        if (hold) {
            eye = eyeGoal;
            eyeVelocity = kRest;
            look = lookGoal;
            lookVelocity = kRest;
        } else {
            eye = follow(previousEye, eyeGoal, eyeVelocity, kEyeGain, false, kEyeDivisor, kEyeDamping, dt);
            look = follow(previousLook, lookGoal, lookVelocity, kLookGain, true, kLookDivisor, kLookDamping, dt);
        }
        // Limits how far each point may trail its goal, so a fast target cannot outrun the camera.
        eye = within(eye, eyeGoal, kEyeSlack);
        look = within(look, lookGoal, kLookSlack);

        // Final guard after following: only the horizontal part is stretched to m, and the eye's
        // height over the look point is kept.
        const float m = std::max(0.5f, kMinDistance + extra + distanceOffset);
        const Vector e = sub(eye, look);
        const float a2 = dot3(e, up);
        const Vector v2{up.x * a2, up.y * a2, up.z * a2, 0.0f};
        const Vector h2 = sub(e, v2);
        if (length3(h2) < m) {
            const Vector n2 = unit(h2);
            eye = {look.x + v2.x + n2.x * m, look.y + v2.y + n2.y * m, look.z + v2.z + n2.z * m, 1.0f};
        }
    }
    // Must come before the settling block, whose setDefaultView call sets hold again for the next
    // step.
    hold = 0;
    if (settle > 0) {
        // The default view clears the countdown it is re-applied by.
        const std::int32_t left = settle - 1;
        // Re-reads the object's position and replaces the points just computed, so during settling
        // the camera is given the default view itself, with the user's offsets cleared.
        setDefaultView(target);
        settle = left;
    }
}

void MotionViewerCameraControl::update(scene::SceneCamera* camera, std::int32_t, std::int32_t) {
    if (!camera) return;
    // The rates above are per second, so the step needs seconds.
    step(camera->getTimeStepSeconds());
    camera->setLookAt(eye, look, up);
}

}  // namespace vireo::motionviewer
