// The moving shots around one subject: the slow wide orbit, the dolly (a high sweep over a
// tall subject) and the pull-back used when the participants stand on one spot.
#include <app/common/cinema/CinemaAutomaticCameraGenerator.h>

#include <app/common/cinema/CinemaAutomaticCameraMath.h>
#include <app/common/cinema/CinemaAutomaticScheduler.h>
#include <util/lib_gf/Geometry.h>

namespace vireo::cinema {

using namespace autocam;

namespace {

// The third point of a key is a point above the camera, not a direction. Here it lies about
// (0.061, 0.989, -0.131) from the position, and keysToWorld takes that difference after the move
// into the world.
const CameraPresetKey kFallbackKeys[2] = {
    {61.883f, {-2.265f, 2.269f, 4.253f}, {-1.848f, 2.124f, 3.356f}, {-2.204f, 3.258f, 4.122f}},
    {61.883f, {-2.922f, 2.498f, 5.67f}, {-2.506f, 2.353f, 4.772f}, {-2.861f, 3.487f, 5.538f}},
};
const CameraPresetKey kHighSweepKeys[2] = {
    {59.44f, {-0.268f, 2.49f, 1.932f}, {-0.133f, 2.493f, 1.04f}, {-0.001f, 3.49f, -0.047f}},
    {59.44f, {0.156f, 2.49f, -0.04f}, {0.02f, 2.547f, -1.029f}, {0.164f, 3.489f, 0.016f}},
};
const CameraPreset kFallback = {kFallbackKeys, 2, 10000, 10.0f, 0};
const CameraPreset kHighSweepDolly = {kHighSweepKeys, 2, 10000, 10.0f, 0};
const CameraPreset kHighSweepOrbit = {kHighSweepKeys, 2, 88000, -80.0f, 0};
// This preset and the next point into the shared key table by index, so a key inserted ahead of
// them there would change both shots.
const CameraPreset kDolly = {&autoCameraKeys[12], 2, 22000, -40.0f, 0};
const CameraPreset kOrbit = {&autoCameraKeys[14], 2, 88000, -80.0f, 0};

// The height the normal keys are drawn for. A head 1.62 above the ground gives an eyeOffset of
// 0.2, which lifts position and target alike and so keeps the view angle.
constexpr float kEyeHeight = 1.42f;
constexpr float kTallEyeHeight = 2.49f;
constexpr float kDollySideOffset = 0.7f;
constexpr float kDollyTallSideOffset = 1.5f;
constexpr float kDollyTargetShift = 0.35f;
constexpr float kOrbitFrameShift = 0.15f;
constexpr float kOrbitArcStart = 5.0f;
// The distance keeping backs off 0.1 m a step; a view line that never gains horizontal
// distance (a vertical one) stops after 20 m.
constexpr std::int32_t kDistanceSteps = 200;

struct Subject {
    std::int32_t handle = -1;
    AutoMatrix look;
    AutoVector ground, facing, head;
};

// Whether the shot is mirrored: key 0's world position on the far side of `side`.
bool isMirrored(const AutoMatrix& frame, const CameraPreset& preset, const AutoVector& ground,
                const AutoVector& side) {
    // The key is tried unmirrored. If it lands on the far side of the subject from `side`, all
    // keys are then taken mirrored, which keeps the camera on the chosen side.
    return dot(sub(transformPoint(frame, presetPoint(preset.keys[0].position, false)), ground), side) < 0.0f;
}

}  // namespace

namespace autocam {

// Keys of the preset into the result in the frame (local, not yet in the world).
void copyPresetKeys(CameraResult* result, const CameraPreset& preset, bool mirrored, float fovScale,
                    AutoVector* pos, AutoVector* tgt, AutoVector* upPoint) {
    // The caller's arrays hold CameraResult::MAXCOUNT points, so a preset must not have more keys
    // than that. The field of view is scaled on the way: the fallback's 61.883 at 0.5 becomes
    // about 30.9.
    for (std::int32_t i = 0; i < preset.keyCount; ++i) {
        pos[i] = presetPoint(preset.keys[i].position, mirrored);
        tgt[i] = presetPoint(preset.keys[i].target, mirrored);
        upPoint[i] = presetPoint(preset.keys[i].up, mirrored);
        result->fieldOfView[i] = fovScale * preset.keys[i].fieldOfView;
    }
    result->fovCount = result->positionCount = result->targetCount = result->upCount =
        static_cast<std::int16_t>(preset.keyCount);
}

void keysToWorld(CameraResult* result, const AutoMatrix& frame, std::int32_t n, const AutoVector* pos,
                 const AutoVector* tgt, const AutoVector* upPoint) {
    for (std::int32_t i = 0; i < n; ++i) {
        result->position[i] = transformPoint(frame, pos[i]);
        result->target[i] = transformPoint(frame, tgt[i]);
        // Needs the world position written just above, since up is stored as a direction from the
        // camera. Both points must be in the same space before they are subtracted.
        result->up[i] = sub(transformPoint(frame, upPoint[i]), result->position[i]);
    }
}

// Moves each position back along its own view line until it is at least size away from the ground
// point, measured horizontally. The target stays, so the view direction does too. On a level line
// leading straight away from the subject, a camera at 1.0 with size 1.25 takes three steps and
// stops at 1.3.
void keepDistance(CameraResult* result, const AutoVector& ground, float size) {
    for (std::int32_t i = 0; i < result->positionCount; ++i) {
        AutoVector& p = result->position[i];
        const AutoVector& t = result->target[i];
        for (std::int32_t step = 0; step < kDistanceSteps && length(flat(sub(p, ground))) < size; ++step) {
            const AutoVector back = sub(p, t);
            p = add(t, mul(normalize(back), length(back) + 0.1f));
        }
    }
}

}  // namespace autocam

namespace {

// Completes a two-key move: progress runs from 0 to 1, and eye and target follow the same subject.
// The look matrix records where the subject was when the shot was built, which moveCamera later
// passes on as the reference point.
void finishMove(CameraResult* result, const FixedName& name, const AutoMatrix& look) {
    result->progress[0] = 0.0f;
    result->progress[1] = 1.0f;
    result->progressCount = 2;
    result->activationValue = 0;
    result->eyeFollow.name = name;
    result->eyeFollow.matrix = look;
    result->targetFollow = result->eyeFollow;
}

}  // namespace

// Builds a shot from the first participant's position and facing alone, so it also works when no
// usable line to a partner exists. If the object isn't found it returns before flag 1 is set, and
// the camera task then leaves the running camera as it is.
void CinemaAutomaticCameraGenerator::buildFallbackMove(CameraResult* result, const AutomaticCameraRequest& request) {
    const FixedName& name0 = request.participants[0];
    const std::int32_t h1 = world_->findObject(name0);
    if (h1 == -1) return;
    AutoMatrix camera;
    camera.setIdentity();
    world_->cameraMatrix(&camera);
    const SubjectMeasures m1 = measureSubject(h1);
    const AutoMatrix& look1 = m1.look;
    const AutoVector b1 = m1.base, f1 = m1.forward, head1 = m1.head;

    AutoMatrix frame;
    Gf::buildLookAtFrame(frame, b1, add(b1, f1), AutoVector(0, 1, 0, 0));
    const AutoVector look = pt(b1.x + f1.x, head1.y, b1.z + f1.z);
    // The axis is twice the facing and look lies one facing ahead of the subject, so the near end
    // of the axis falls on the subject itself and the side rays start there.
    chooseSide(mul(f1, 2.0f), look, sub(translation(camera), look));

    AutoVector pos[CameraResult::MAXCOUNT], tgt[CameraResult::MAXCOUNT], upPoint[CameraResult::MAXCOUNT];
    const bool mirrored = isMirrored(frame, kFallback, b1, side);
    copyPresetKeys(result, kFallback, mirrored, 0.5f, pos, tgt, upPoint);
    keysToWorld(result, frame, kFallback.keyCount, pos, tgt, upPoint);
    for (std::int32_t i = 0; i < kFallback.keyCount; ++i) {
        AutoVector& p = result->position[i];
        // Slides the target along its view line until it is as far from the camera as the look
        // point is. This must come before p is changed below, because both the direction and the
        // distance are taken from the unmoved position.
        result->target[i] = add(p, mul(normalize(sub(result->target[i], p)), length(sub(p, look))));
        p = pullInFront(p, result->target[i]);
    }
    finishMove(result, name0, look1);
    // Flag 8 marks the fallback: the camera task then activates the shot without delay. Flag 1
    // says that the result can be used at all.
    result->flags = static_cast<std::int16_t>(result->flags | 1 | 2 | 8);
    result->duration = 11000;
}

void CinemaAutomaticCameraGenerator::buildDollyShot(CameraResult* result, const AutomaticCameraRequest& request) {
    const FixedName& name0 = request.participants[0];
    const std::int32_t h1 = world_->findObject(name0);
    if (h1 == -1) return;
    AutoMatrix camera;
    camera.setIdentity();
    world_->cameraMatrix(&camera);
    const SubjectMeasures m1 = measureSubject(h1);
    const AutoMatrix& look1 = m1.look;
    const AutoVector b1 = m1.base, f1 = m1.forward, head1 = m1.head;
    const bool tall = isTallSubject(name0);
    float size = world_->radius(h1);
    AutoVector bmin, bmax;
    // Half the box diagonal plus a margin. A box of 0.6 by 1.8 by 0.6 gives about 1.09; the radius
    // above stays in use when there are no bounds.
    if (placedWorldBounds(h1, &bmin, &bmax)) size = 0.5f * length(sub(bmax, bmin)) + 0.1f;
    float eyeOffset = head1.y - b1.y - kEyeHeight;
    if (tall) {
        // The high keys already carry their own height, so the head offset is dropped and a fixed
        // distance of 2 replaces the measured size.
        eyeOffset = 0.0f;
        size = 2.0f;
    }

    AutoVector axis, look;
    if (request.participantCount >= 2 && !(request.participants[1] == name0)) {
        const std::int32_t h2 = world_->findObject(request.participants[1]);
        // A named partner that can't be found ends the dolly without a result. The orbit differs
        // here and goes on with the first subject alone.
        if (h2 == -1) return;
        const AutoVector b2 = translation(subjectMatrix(h2));
        AutoMatrix joint;
        placedJointMatrix(h2, 26, &joint);
        const AutoVector head2 = translation(joint);
        axis = sub(b2, b1);
        const AutoVector mid = mul(add(b1, b2), 0.5f);
        look = pt(mid.x, (head1.y + head2.y) * 0.5f, mid.z);
    } else {
        axis = mul(f1, 2.0f);
        look = pt(b1.x + f1.x, head1.y, b1.z + f1.z);
    }
    // One spot, or a partner straight above: no line to film across.
    if (dot(axis, axis) <= 0.01f || length(flat(axis)) <= 0.1f) {
        // chooseSide hasn't run yet at this point, so the fallback can still choose a side from
        // the subject's facing instead of from a degenerate axis.
        buildFallbackMove(result, request);
        return;
    }
    // Height is taken out of the axis, so a partner standing higher or lower doesn't tilt the
    // frame.
    const AutoVector v = flat(axis);
    AutoMatrix frame;
    Gf::buildLookAtFrame(frame, b1, add(b1, v), AutoVector(0, 1, 0, 0));
    chooseSide(v, look, sub(translation(camera), look));

    const CameraPreset& preset = tall ? kHighSweepDolly : kDolly;
    AutoVector pos[CameraResult::MAXCOUNT], tgt[CameraResult::MAXCOUNT], upPoint[CameraResult::MAXCOUNT];
    copyPresetKeys(result, preset, isMirrored(frame, preset, b1, side), 1.0f, pos, tgt, upPoint);
    keysToWorld(result, frame, preset.keyCount, pos, tgt, upPoint);
    // The extra sideways push goes the same way as the mirroring, away from the axis on the chosen
    // side, so it widens the shot in both cases.
    const AutoVector push = mul(pt(side.x, side.y, side.z), tall ? kDollyTallSideOffset : kDollySideOffset);
    const AutoVector shift = mul(normalize(v), kDollyTargetShift);
    for (std::int32_t i = 0; i < preset.keyCount; ++i) {
        result->position[i] = add(result->position[i], push);
        result->target[i] = add(result->target[i], shift);
        result->position[i].y += eyeOffset;
        result->target[i].y += eyeOffset;
    }
    keepDistance(result, b1, size);
    for (std::int32_t i = 0; i < preset.keyCount; ++i) {
        // Runs after keepDistance, because backing off moves the camera and the check against the
        // target has to see its final place.
        result->position[i] = pullInFront(result->position[i], result->target[i]);
    }
    finishMove(result, name0, look1);
    result->flags = static_cast<std::int16_t>(result->flags | 2 | (tall ? 4 : 0) | 1);
    result->duration = 22000;
}

void CinemaAutomaticCameraGenerator::buildOrbitShot(CameraResult* result, const AutomaticCameraRequest& request) {
    const FixedName& name0 = request.participants[0];
    const std::int32_t h1 = world_->findObject(name0);
    if (h1 == -1) return;
    AutoMatrix camera;
    camera.setIdentity();
    world_->cameraMatrix(&camera);
    const SubjectMeasures m1 = measureSubject(h1);
    const AutoMatrix& look1 = m1.look;
    const AutoVector b1 = m1.base, f1 = m1.forward, head1 = m1.head;
    const bool tall = isTallSubject(name0);
    const bool riding = world_->isRiding(h1);
    float eyeOffset = head1.y - b1.y - kEyeHeight;
    std::int32_t sizeObject = h1;
    if (tall) {
        eyeOffset = 0.0f;
        // For a rider the distance is taken from the ridden object, so the camera stays clear of
        // the mount and not just of the person on it.
        if (riding && world_->riddenObject(h1) != -1) sizeObject = world_->riddenObject(h1);
    }
    float size = world_->radius(sizeObject);
    AutoVector bmin, bmax;
    if (placedWorldBounds(sizeObject, &bmin, &bmax)) size = 0.5f * length(sub(bmax, bmin)) + 0.2f;

    std::int32_t h2 = -1;
    AutoVector axis, look;
    bool pair = false;
    if (request.participantCount >= 2 && !(request.participants[1] == name0)) {
        h2 = world_->findObject(request.participants[1]);
        if (h2 != -1) {
            const AutoVector b2 = translation(subjectMatrix(h2));
            // A partner at exactly the same position gives no axis. The shot then goes on as for
            // one subject, with the facing as its line.
            if (!(b2.x == b1.x && b2.y == b1.y && b2.z == b1.z)) {
                AutoMatrix joint;
                placedJointMatrix(h2, 26, &joint);
                const AutoVector head2 = translation(joint);
                axis = sub(b2, b1);
                const AutoVector mid = mul(add(b1, b2), 0.5f);
                look = pt(mid.x, (head1.y + head2.y) * 0.5f, mid.z);
                pair = true;
            }
        }
    }
    if (!pair) {
        axis = mul(f1, 2.0f);
        look = pt(b1.x + f1.x, head1.y, b1.z + f1.z);
    }
    if (dot(axis, axis) <= 0.01f || length(flat(axis)) <= 0.1f) {
        buildFallbackMove(result, request);
        return;
    }
    const AutoVector v = flat(axis);
    const AutoVector n = normalize(v);
    AutoMatrix frame;
    // The frame's origin, and with it the centre of the orbit, lies 0.15 ahead of the subject on
    // the line. Distances are still checked against b1, the ground point itself.
    Gf::buildLookAtFrame(frame, add(b1, mul(n, kOrbitFrameShift)), add(b1, v), AutoVector(0, 1, 0, 0));
    chooseSide(v, look, sub(translation(camera), look));

    const CameraPreset& preset = tall ? kHighSweepOrbit : kOrbit;
    const bool mirrored = isMirrored(frame, preset, b1, side);
    AutoVector pos[CameraResult::MAXCOUNT], tgt[CameraResult::MAXCOUNT], upPoint[CameraResult::MAXCOUNT];
    copyPresetKeys(result, preset, mirrored, 1.0f, pos, tgt, upPoint);
    const std::int32_t count = preset.keyCount;

    // The starting angle before the sweep. A rider filmed from the side it faces is turned
    // furthest, by 70 degrees; mirrored shots turn the other way.
    float yaw = tall ? (riding && dot(side, f1) > 0.0f ? -70.0f : -30.0f) : -20.0f;
    if (mirrored) yaw = -yaw;
    for (std::int32_t i = 0; i < count; ++i) {
        pos[i] = turnY(pos[i], yaw);
        tgt[i] = turnY(tgt[i], yaw);
    }
    float g = 0.0f;
    // When the previous shot was also a moving one of this subject, the orbit starts from the
    // current camera direction instead of the preset angle, so the view carries on. This replaces
    // the turned key 0 from above.
    if (lastWasMoving == 1 && lastSubject == name0) {
        AutoMatrix inverse;
        frame.inverseRigid(inverse);
        const AutoVector c = normalize(transformDirection(inverse, camera[2]));
        const AutoVector key0p = presetPoint(preset.keys[0].position, false);
        const AutoVector key0t = presetPoint(preset.keys[0].target, false);
        const float dp = length(flat(key0p)), dt = length(flat(key0t));
        const float h = tall ? kTallEyeHeight : kEyeHeight;
        // The camera direction in the frame, reversed, puts both points back along the view line
        // at the horizontal radii of key 0. For the high sweep that is about 1.95 for the position
        // and 1.05 for the target.
        pos[0] = mul(c, -dp);
        pos[0].y += h;
        tgt[0] = mul(c, -dt);
        tgt[0].y += h;
        g = mirrored ? kOrbitArcStart : -kOrbitArcStart;
    }
    const float o = mirrored ? -preset.orbitDegrees : preset.orbitDegrees;
    for (std::int32_t i = 0; i < count; ++i) {
        // Spreads the sweep evenly over the keys: with two keys, -80 degrees and no carried-over
        // start, they get 0 and -80. A single key would divide by zero, hence the test.
        const float a = g + (count > 1 ? static_cast<float>(i) * o / static_cast<float>(count - 1) : 0.0f);
        // Later keys are made by turning key 0, so they keep its radius and height; their own
        // preset positions and targets aren't used.
        pos[i] = turnY(pos[0], a);
        tgt[i] = turnY(tgt[0], a);
    }
    keysToWorld(result, frame, count, pos, tgt, upPoint);
    for (std::int32_t i = 0; i < count; ++i) {
        result->position[i].y += eyeOffset;
        result->target[i].y += eyeOffset;
    }
    keepDistance(result, b1, size);
    for (std::int32_t i = 0; i < count; ++i) {
        result->position[i] = pullInFront(result->position[i], result->target[i]);
    }
    const std::int32_t actors[2] = {h1, h2};
    // Makes both participants visible again, and what they ride as well. h2 can be set here even
    // when the shot was built for one subject.
    for (std::int32_t handle : actors) {
        if (handle == -1 || !world_->isActor(handle)) continue;
        world_->restoreVisible(handle);
        if (world_->isRiding(handle) && world_->riddenObject(handle) != -1) {
            world_->restoreVisible(world_->riddenObject(handle));
        }
    }
    finishMove(result, name0, look1);
    result->flags = static_cast<std::int16_t>(result->flags | 2 | (tall ? 4 : 0) | 1);
    result->duration = static_cast<std::uint32_t>(preset.duration);
}

}  // namespace vireo::cinema
