/*
 * Runs the photo camera one frame at a time: the pad is read into an Input, step() turns that into
 * a new eye, look-at point and field of view, and updateWith() hands them to the scene camera and
 * then fades the actors near the lens. The state carried between frames is current_, which step()
 * copies, changes and stores back at its end, while initial_ serves as the reset target and gives
 * the minimum height. Collisions go through probe functions installed with setProbes() and shared
 * by every control. The direction runs from the look-at point to the eye, so eye = look +
 * direction * distance.
 */
#include <app/common/gui/product/sns/GuiSnsCameraControl.h>

#include <app/common/db/menu/DatabaseConfig.h>
#include <app/common/io/Hid.h>
#include <app/common/scene/api/SceneApi.h>
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/object/SceneObjects.h>
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Memory/SaidOnce.h>
#include <util/lib_sys/DebugLog.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vireo::gui {
namespace {
using Vector = GuiSnsCameraControl::Vector;
using Matrix44 = Varn::Kiva::Engine::Math::Matrix44;

// Kind and slot range are walked both by fadeActors() and by the destructor. They must agree, or
// an actor faded out by the first would not be restored by the second.
constexpr std::int32_t kActorKind = 1;
constexpr std::int32_t kActorSlots = 144;
constexpr std::int32_t kFadeChannel = 2;
constexpr std::uint32_t kFadeStepMs = 33;
constexpr float kEpsilon = 1.1920929e-7f;

// A probe that is not installed counts as no hit, so each of the three can be absent without
// stopping the camera from working.
SnsCameraProbes gProbes;
Varn::Kiva::Engine::SaidOnce gNoProbes;

// Results carry w = 0 even when a point goes in, so a position passes through point() again before
// it goes to a probe as a start or end.
Vector add(const Vector& a, const Vector& b) { return Vector(a.x + b.x, a.y + b.y, a.z + b.z, 0.0f); }
Vector sub(const Vector& a, const Vector& b) { return Vector(a.x - b.x, a.y - b.y, a.z - b.z, 0.0f); }
Vector scale(const Vector& a, float s) { return Vector(a.x * s, a.y * s, a.z * s, 0.0f); }
float dot(const Vector& a, const Vector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
float length(const Vector& a) { return std::sqrt(dot(a, a)); }
Vector cross(const Vector& a, const Vector& b) {
    return Vector(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f);
}
// Zero stays zero.
Vector normalize(const Vector& a) {
    const float n = length(a);
    return n > 0.0f ? scale(a, 1.0f / n) : Vector(0.0f, 0.0f, 0.0f, 0.0f);
}
Vector point(const Vector& a) { return Vector(a.x, a.y, a.z, 1.0f); }

// The row vector v turned by angle about the unit axis (Matrix44::makeRotationAxis).
Vector rotate(const Vector& v, const Vector& axis, float angle) {
    Matrix44 m;
    m.makeRotationAxis(angle, axis);
    return Vector(v.x * m[0].x + v.y * m[1].x + v.z * m[2].x, v.x * m[0].y + v.y * m[1].y + v.z * m[2].y,
                  v.x * m[0].z + v.y * m[1].z + v.z * m[2].z, 0.0f);
}

// A hard threshold without rescaling: a value below kDeadZone becomes 0, one at or above it passes
// unchanged. Later steps can therefore test for exactly 0 to see whether a stick axis is in use.
float counted(float axis) {
    return std::fabs(axis) >= GuiSnsCameraControl::kDeadZone ? axis : 0.0f;
}

// The camera frame: right, up2 and world z as rows; w = ox right + oy up2 + oz z.
struct Frame {
    Vector right, up2;
    Vector toWorld(float ox, float oy, float oz) const {
        return add(add(scale(right, ox), scale(up2, oy)), Vector(0.0f, 0.0f, oz, 0.0f));
    }
    // The offset whose world vector is w (the frame's rows inverted); unchanged when singular.
    bool toOffset(const Vector& w, Vector* offset) const {
        // The determinant equals minus the z of the normalized direction. For direction (0,0,1),
        // right is (-1,0,0), up2 is (0,1,0) and the result is -1; for (1,0,0), right coincides
        // with world z and the result is 0, so the offset cannot be recovered and stays as it was.
        const Vector z(0.0f, 0.0f, 1.0f, 0.0f);
        // [ox oy oz] F = w with rows right, up2, z: solve by Cramer's rule on the columns.
        const float det = dot(right, cross(up2, z));
        if (std::fabs(det) < kEpsilon) return false;
        // x is written before w is read for y and z, so w must not be the vector that offset
        // points at.
        offset->x = dot(w, cross(up2, z)) / det;
        offset->y = dot(right, cross(w, z)) / det;
        offset->z = dot(right, cross(up2, w)) / det;
        return true;
    }
};

Frame frameOf(const Vector& direction) {
    const Vector up(0.0f, 1.0f, 0.0f, 0.0f);
    const Vector fwd = normalize(direction);
    Frame f;
    // A vertical direction makes this cross product zero, so right and up2 are both zero vectors
    // and toWorld() keeps only the z part of the offset.
    f.right = normalize(cross(fwd, up));
    f.up2 = normalize(cross(f.right, fwd));
    return f;
}

bool castRay(const Vector& from, const Vector& dir, float len, Vector* hit) {
    return gProbes.castRay && gProbes.castRay(from, dir, len, hit);
}
bool castSphere(const Vector& from, const Vector& dir, float len, float radius, Vector* hit) {
    return gProbes.castSphere && gProbes.castSphere(from, dir, len, radius, hit);
}
bool sweep(const Vector& from, const Vector& to, float radius, Vector* p, Vector* n, bool backOff) {
    return gProbes.sweepSphere && gProbes.sweepSphere(from, to, radius, p, n, backOff);
}
}  // namespace

void GuiSnsCameraControl::setProbes(const SnsCameraProbes& probes) {
    gProbes = probes;
}

// A non-null setup must hold the initial state followed directly by the current state, as raw
// bytes of exactly those sizes. The control then registers itself with the scene through a record;
// a negative slot id means refusal, and the record is deleted and cleared so that the destructor
// has nothing to remove.
GuiSnsCameraControl::GuiSnsCameraControl(const std::uint8_t* setup) : params_(setup) {
    if (setup) {
        std::memcpy(static_cast<void*>(&initial_), setup, sizeof initial_);
        std::memcpy(static_cast<void*>(&current_), setup + sizeof initial_, sizeof current_);
    }
    if (scene::Scene* s = scene::Scene::getInstance()) {
        record_ = new scene::SceneObjectControlBase(this);
        recordId_ = s->addControlSlot(record_);
        if (recordId_ < 0) {
            delete record_;
            record_ = nullptr;
        }
    }
}

GuiSnsCameraControl::~GuiSnsCameraControl() {
    scene::Scene* s = scene::Scene::getInstance();
    // Every actor that fades near the lens is fully visible again at once.
    for (std::int32_t i = 0; s && i < kActorSlots; ++i) {
        scene::SceneObject* object = s->getTypeObject(kActorKind, i);
        if (object && (object->flags() & scene::SceneActor::kFlagFadeNearCamera))
            scene::api::PostCommand212(object->handle(), kFadeChannel, 1.0f, 0.0f);
    }
    if (record_) {
        // Cleared before the removal, so a record that outlives this object no longer points at
        // it.
        record_->control = nullptr;
        // The scene frees a record it holds; one it no longer holds is ours.
        if (!s || !s->removeControlSlot(recordId_)) delete record_;
    }
}

// Works on a copy of the state in a fixed order: stick input first, then minimum height, then
// walls, so that each later stage corrects what the earlier ones produced. Steps are per call and
// not scaled by elapsed time.
GuiSnsCameraControl::Output GuiSnsCameraControl::step(const Input& in) {
    if (!gProbes.castRay && !gProbes.castSphere && !gProbes.sweepSphere && gNoProbes.First())
        debugPrintf("[GUI] the photo camera has no probes into the world: nothing stops it\n");
    const Vector up(0.0f, 1.0f, 0.0f, 0.0f);
    SnsCameraState s = current_;
    const float lx = counted(in.leftX), ly = counted(in.leftY), rx = counted(in.rightX), ry = counted(in.rightY);

    // 1. Back to the start while held.
    if (in.held & kButtonReset) s = initial_;

    // 2. Turning: about the vertical by the right stick's x, about the side by its y.
    const float yaw = in.configFlag1 ? rx : -rx;
    // Both turns are combined into one axis whose length sets the angle. With yaw and ry both 1
    // the axis is about 1.41 long, so the direction turns by 1.41 times kTurnPerFrame.
    Vector axis(0.0f, yaw, 0.0f, 0.0f);
    if (ry != 0.0f) {
        const Vector side = normalize(cross(s.direction, up));
        axis = in.configFlag0 ? sub(axis, scale(side, ry)) : add(axis, scale(side, ry));
    }
    const float axisLength2 = dot(axis, axis);
    if (axisLength2 >= kEpsilon)
        s.direction = rotate(s.direction, normalize(axis), kTurnPerFrame * std::sqrt(axisLength2));

    // 3. The pitch limits, in a frame the stick tilted.
    if (ry != 0.0f) {
        // The angle from straight up: 0 is a camera directly overhead. The clamp keeps a rounding
        // result such as 1.0000001 from making acos return NaN.
        const float theta = std::acos(std::clamp(dot(s.direction, up), -1.0f, 1.0f));
        const Vector h = normalize(Vector(axis.x, 0.0f, axis.z, 0.0f));
        if (theta < kMinAngle) {
            // Past a limit the direction is rebuilt from the up vector instead of being turned
            // back. A tilt about h that shrinks the angle came down from the -h side, hence the
            // negated axis here and plain h for the upper limit. The yaw of this frame is then
            // applied again, because the rebuild drops it.
            s.direction = rotate(rotate(up, scale(h, -1.0f), kMinAngle), up, yaw * kTurnPerFrame);
        } else if (theta > maxAngle_) {
            s.direction = rotate(rotate(up, h, maxAngle_), up, yaw * kTurnPerFrame);
        }
    }

    // 4. Distance.
    const std::int32_t pull = ((in.held & kButtonFarther) ? 1 : 0) - ((in.held & kButtonCloser) ? 1 : 0);
    // Holding both buttons gives a pull of 0. The clamp below catches the last step: 5.98 becomes
    // 6.03 and ends at 6.
    if (pull > 0 && s.distance < 6.0f) s.distance += 0.05f;
    if (pull < 0 && s.distance > 2.0f) s.distance -= 0.05f;
    s.distance = std::clamp(s.distance, 2.0f, 6.0f);

    // 5. The look-at offset.
    if (lx != 0.0f) s.offset.x = std::clamp(s.offset.x - 0.05f * lx, -0.5f, 0.5f);
    if (ly != 0.0f) s.offset.y = std::clamp(s.offset.y + 0.05f * ly, 0.0f, 1.0f);
    // The length of this frame's stick step, taken before the clamps; stage 8 uses it to take the
    // step back when the look-at point touches a wall.
    const float move = std::sqrt((0.05f * lx) * (0.05f * lx) + (0.05f * ly) * (0.05f * ly));

    // 6. The player shown or not.
    if (in.pressed & kButtonShowPlayer) s.showPlayer = s.showPlayer ? 0 : 1;

    // 7. Frame and minimum height.
    const float minHeight = initial_.minHeight;
    Frame frame = frameOf(s.direction);
    Vector w, look;
    // Raising the eye changes the direction, which tilts the frame and moves the look-at point
    // again, so the correction is repeated. The raised oy is local: the stored offset keeps the
    // value the player chose.
    for (int pass = 0; pass < 4; ++pass) {
        frame = frameOf(s.direction);
        float oy = s.offset.y;
        w = frame.toWorld(s.offset.x, oy, s.offset.z);
        look = add(s.pivot, w);
        if (minHeight > look.y) {
            oy = minHeight - s.pivot.y;
            w = frame.toWorld(s.offset.x, oy, s.offset.z);
            look = add(s.pivot, w);
        }
        const Vector eye = add(look, scale(s.direction, s.distance));
        if (minHeight > eye.y) {
            // Negative when the look-at point is above the minimum height. With a minimum of 0,
            // look.y of 3 and a distance of 5, hgt is -3 and the horizontal part is 4, so the eye
            // lands at height 0 with the distance unchanged.
            const float hgt = minHeight - look.y;
            Vector dh = normalize(Vector(s.direction.x, 0.0f, s.direction.z, 0.0f));
            // A vertical direction has no horizontal part: the frame's right gives one.
            if (dot(dh, dh) == 0.0f) {
                dh = normalize(cross(up, Vector(frame.right.x, 0.0f, frame.right.z, 0.0f)));
                if (dot(dh, dh) == 0.0f) dh = Vector(0.0f, 0.0f, 1.0f, 0.0f);
            }
            // Below the look-at point by more than the distance: straight above it.
            const float radicand = std::max(0.0f, s.distance * s.distance - hgt * hgt);
            s.direction = rotate(dh, normalize(cross(dh, up)), std::atan2(hgt, std::sqrt(radicand)));
        }
    }
    // The last pass may have turned the direction after its frame was built, and toOffset() below
    // needs the frame of the final direction.
    frame = frameOf(s.direction);

    // 8. The look-at point kept out of walls.
    const float wLength = length(w);
    if (wLength > 0.0f) {
        const Vector dir = scale(w, 1.0f / wLength);
        Vector hit;
        if (castRay(point(s.pivot), dir, wLength + 0.2f, &hit)) {
            const Vector end = add(s.pivot, scale(dir, wLength + 0.2f));
            // How far the hit lies before the end of the lengthened ray. With wLength 1.0 and a
            // wall at 0.9, the end is at 1.2, t is 0.3 and w shrinks to 0.7, which leaves 0.2 to
            // the wall. A wall within 0.2 of the pivot puts the look-at point on the pivot.
            const float t = dot(scale(dir, -1.0f), sub(hit, end));
            w = wLength > t ? scale(dir, wLength - t) : Vector(0.0f, 0.0f, 0.0f, 0.0f);
            frame.toOffset(w, &s.offset);
        }
        const float shortened = length(w);
        if (shortened > 0.0f && castSphere(point(s.pivot), scale(w, 1.0f / shortened), shortened, 0.2f, &hit)) {
            w = scale(normalize(w), shortened - move);
            frame.toOffset(w, &s.offset);
        }
    }

    // 9. The camera kept out of walls; the distance itself stays.
    look = point(add(s.pivot, w));
    Vector eye = point(add(look, scale(s.direction, s.distance)));
    bool anyHit = false;
    // Moving the eye off one surface can push it into another, so the tests repeat until a pass
    // finds nothing, at most eight times.
    for (int pass = 0; pass < 8; ++pass) {
        bool hit = false;
        Vector p, n;
        if (sweep(look, eye, 0.1f, &p, &n, true)) {
            eye = point(add(p, Vector(0.0f, 0.1f, 0.0f, 0.0f)));
            hit = true;
        } else if (sweep(eye, point(sub(eye, Vector(0.0f, 0.2f, 0.0f, 0.0f))), 0.1f, &p, &n, true)) {
            eye = point(add(p, Vector(0.0f, 0.1f, 0.0f, 0.0f)));
            hit = true;
        }
        if (sweep(look, eye, 0.2f, &p, &n, false)) {
            const Vector toLook = sub(look, eye);
            const float span = length(toLook);
            const Vector dir = normalize(toLook);
            // Stops this pull 0.01 short of the look-at point, because an eye exactly on it would
            // leave no direction to derive afterwards.
            const float limit = span > 0.0f ? span - 0.01f : 1.0f;
            const float k = std::min(dot(dir, sub(add(p, scale(n, 0.2f)), eye)), limit);
            eye = point(add(eye, scale(dir, k)));
            hit = true;
        }
        if (!hit) break;
        anyHit = true;
    }
    // The corrected direction is kept for the next frame but s.distance is not shortened, so the
    // camera moves out again by itself once the obstacle is gone.
    if (anyHit) s.direction = normalize(sub(eye, look));

    current_ = s;
    return Output{eye, look, s.halfFov};
}

// Without a pad or a configuration the input keeps its defaults and the frame still runs, so
// collisions and fades go on.
void GuiSnsCameraControl::update(scene::SceneCamera* camera, std::int32_t, std::int32_t) {
    Input in;
    io::Hid* hid = io::getHid();
    if (const io::PadState* pad = hid ? hid->pads[0] : nullptr) {
        in.held = pad->buttons;
        in.pressed = pad->pressed;
        in.leftX = pad->leftStick.x;
        in.leftY = pad->leftStick.y;
        in.rightX = pad->rightStick.x;
        in.rightY = pad->rightStick.y;
    }
    if (db::hasDatabaseConfig()) {
        in.configFlag0 = db::getConfigFlag(0);
        in.configFlag1 = db::getConfigFlag(1);
    }
    updateWith(camera, in);
}

void GuiSnsCameraControl::updateWith(scene::SceneCamera* camera, const Input& in) {
    // Read before step(), which may toggle the flag; fadeActors() needs both values to notice the
    // frame in which the player reappears.
    const bool wasShown = current_.showPlayer != 0;
    const Output out = step(in);
    if (!camera) return;
    camera->setLookAt(out.eye, out.target, Vector(0.0f, 1.0f, 0.0f, 0.0f));
    camera->setFov(out.halfFov, 0, true);
    fadeActors(camera, out.eye, current_.showPlayer != 0, wasShown);
}

void GuiSnsCameraControl::fadeActors(scene::SceneCamera* camera, const Vector& eye, bool showPlayer, bool wasShown) {
    scene::Scene* s = scene::Scene::getInstance();
    if (!s) return;
    bool enabled = false, byBounds = false;
    float v1 = 0.0f, v2 = 0.0f, v3 = 0.0f, v4 = 0.0f, v5 = 0.0f;
    camera->getActorFadeParams(enabled, v1, v2, v3, v4, v5, byBounds);
    for (std::int32_t i = 0; i < kActorSlots; ++i) {
        scene::SceneObject* object = s->getTypeObject(kActorKind, i);
        scene::SceneActor* actor = object ? object->asActor() : nullptr;
        // An actor attached to another object (a rider on its carrier, or hung on an attach
        // point) fades with that object.
        if (!actor || actor->attachHandle() != -1 || object->attachPoint().kind != 0) continue;
        // The object it carries fades with it, and it is kept like the player.
        scene::SceneActor* linked = actor->liveRider();
        const std::uint32_t flags = object->flags();
        if (flags & scene::SceneActor::kFlagFadeNearCamera) {
            const bool player = object->isPlayer(true);
            const bool kept = player || linked != nullptr;
            const float r = actor->getRadius() * (player ? 2.0f : 1.0f);
            // Inside r an actor fades out, from t outward it fades in, and between them no command
            // is sent, so its last fade stands and it does not flicker at one border. With v1 = 1,
            // v2 = 2 and a radius of 0.5, r is 0.5 and t is 1.5; for the player the doubled radius
            // gives 1.0 and 2.0.
            const float t = v2 - v1 + r;
            const Vector at = object->getWorldPosition();
            // Horizontal distance only: a camera high above an actor counts as close to it.
            const float d = std::hypot(at.x - eye.x, at.z - eye.z);
            // A negative alpha means that no command is posted.
            float alpha = -1.0f, time = 0.0f;
            if (!(t > r)) {
                // The lens values leave no fading band.
            } else if (flags & scene::SceneActor::kFlagShowAtOnce) {
                alpha = 1.0f;
                time = kFadeTime;
            } else if (r > d) {
                alpha = 0.0f;
                time = kFadeTime;
            } else if (kept && !showPlayer) {
                alpha = 0.0f;
                time = 0.0f;
            } else if (d >= t) {
                alpha = 1.0f;
                // A player just switched back on appears at once, matching the instant hiding
                // above; other returns take kFadeTime.
                time = kept && showPlayer && !wasShown ? 0.0f : kFadeTime;
            }
            if (alpha >= 0.0f) {
                scene::api::PostCommand212(object->handle(), kFadeChannel, alpha, time);
                if (linked) scene::api::PostCommand212(linked->handle(), kFadeChannel, alpha, time);
            }
        }
        // One 33 ms step of the fades a frame, with or without the flag.
        actor->stepFades(kFadeStepMs);
        // A rider is skipped in its own slot by the attachment test above, so its fades are
        // advanced here, together with its carrier's.
        if (linked) linked->stepFades(kFadeStepMs);
    }
}

}  // namespace vireo::gui
