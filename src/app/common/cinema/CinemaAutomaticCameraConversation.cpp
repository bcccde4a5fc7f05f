// The conversation shot: one or two talkers from a height and distance chosen by kind and
// size, on the chosen side, turned off the line of interest and drifting on a slow arc.
#include <app/common/cinema/CinemaAutomaticCameraGenerator.h>

#include <app/common/cinema/CinemaAutomaticCameraMath.h>
#include <app/common/cinema/CinemaAutomaticScheduler.h>
#include <util/lib_gf/Geometry.h>

namespace vireo::cinema {

using namespace autocam;

namespace {

// Near eye, low and high, then far eye, low and high: one pair of keys each.
const CameraPreset kPresets[6] = {
    {&autoCameraKeys[0], 2, 48000, -40.0f, 0}, {&autoCameraKeys[2], 2, 48000, -40.0f, 0},
    {&autoCameraKeys[4], 2, 48000, -40.0f, 0}, {&autoCameraKeys[6], 2, 48000, -40.0f, 0},
    {&autoCameraKeys[8], 2, 48000, -40.0f, 0}, {&autoCameraKeys[10], 2, 48000, -40.0f, 0},
};

// A tall subject uses the preset three places further on: kind 3 gives index 1, or 4 when tall. An
// unlisted kind falls back to index 0 whatever the height.
const CameraPreset& choosePreset(std::int32_t kind, bool tall) {
    switch (kind) {
    case 2: return kPresets[tall ? 3 : 0];
    case 3: return kPresets[tall ? 4 : 1];
    case 4: return kPresets[tall ? 5 : 2];
    default: return kPresets[0];
    }
}

// How far the aim point is drawn back towards the eye when either talker is tall.
constexpr float kTallTargetPull = 0.5f;

}  // namespace

// Builds the keys in a frame set on the talkers, then carries them into the world and fits them
// there. Returns 0, with the result untouched, if the first participant is not found; otherwise
// the answer is the quality from the fit.
std::int32_t CinemaAutomaticCameraGenerator::buildConversationShot(CameraResult* result,
                                                                   const AutomaticCameraRequest& request,
                                                                   std::int32_t kind) {
    AutoMatrix camera;
    camera.setIdentity();
    world_->cameraMatrix(&camera);
    const FixedName& name0 = request.participants[0];
    const std::int32_t h1 = world_->findObject(name0);
    if (h1 == -1) return 0;
    const SubjectMeasures m1 = measureSubject(h1);
    const AutoMatrix& subjectLook = m1.look;
    const AutoVector b1 = m1.base, f1 = m1.forward, head1 = m1.head;
    const bool tall1 = isTallSubject(name0);
    const bool short1 = isShortSubject(name0);
    float eyeHeight = head1.y - b1.y;

    std::int32_t h2 = -1;
    bool tall2 = false, close = false, pair = false;
    AutoMatrix frame;
    AutoVector axis, look;
    const AutoVector up = AutoVector(0, 1, 0, 0);
    // A second participant with the same name as the first is ignored, which leaves a shot of one
    // talker.
    if (request.participantCount >= 2 && !(request.participants[1] == name0)) {
        h2 = world_->findObject(request.participants[1]);
    }
    if (h2 != -1) {
        const AutoVector b2 = translation(subjectMatrix(h2));
        AutoMatrix joint;
        placedJointMatrix(h2, 26, &joint);
        const AutoVector head2 = translation(joint);
        tall2 = isTallSubject(request.participants[1]);
        axis = sub(b2, b1);
        // A partner straight above (a ledge) gives no level line: treated as one spot.
        if (length(axis) > 0.01f && length(flat(axis)) > 0.1f) {
            // Only here does the shot become a pair. When the distance test fails, h2 and tall2
            // stay set, so the partner still affects the yaw, the target pull and the visibility
            // step.
            pair = true;
            const AutoVector mid = mul(add(b1, b2), 0.5f);
            Gf::buildLookAtFrame(frame, mid, b2, up);
            look = pt(mid.x, (head1.y + head2.y) * 0.5f, mid.z);
            // Averages the head heights over each talker's own base. With bases at 0 and 1 and
            // heads at 1.6 and 2.4 this gives 1.5, which over the middle base height of 0.5 is
            // 2.0, the same as look.y.
            eyeHeight = (eyeHeight + head2.y - b2.y) * 0.5f;
            close = length(axis) < 0.6f;
        }
    }
    // Covers both a lone talker and a partner too near or straight above: the first talker's
    // forward direction replaces the line between the two.
    if (!pair) {
        axis = mul(f1, 2.0f);
        Gf::buildLookAtFrame(frame, b1, add(b1, f1), up);
        look = pt(b1.x + f1.x, head1.y, b1.z + f1.z);
    }
    // Comes before the mirror test and the yaw choice, which read side.
    chooseSide(axis, look, sub(translation(camera), look));

    const CameraPreset& preset = choosePreset(short1 ? 4 : kind, tall1);
    const std::int32_t n = preset.keyCount;
    // Places the first key unmirrored and checks which side of the first talker it lands on; if
    // that is against side, the whole set is mirrored.
    const bool mirrored = dot(sub(transformPoint(frame, presetPoint(preset.keys[0].position, false)), b1), side) < 0.0f;
    AutoVector pos[CameraResult::MAXCOUNT], tgt[CameraResult::MAXCOUNT], upe[CameraResult::MAXCOUNT];
    for (std::int32_t i = 0; i < n; ++i) {
        pos[i] = presetPoint(preset.keys[i].position, mirrored);
        tgt[i] = presetPoint(preset.keys[i].target, mirrored);
        upe[i] = presetPoint(preset.keys[i].up, mirrored);
        result->fieldOfView[i] = preset.keys[i].fieldOfView;
    }
    result->fovCount = result->positionCount = result->targetCount = result->upCount = static_cast<std::int16_t>(n);

    // A rider who faces the chosen side gets the wider turn, but only in the tall case below.
    const bool ridingFacing = world_->isRiding(h1) && dot(side, f1) > 0.0f;
    // The first matching case wins, so a tall first talker in a narrow place gets -40 or -80,
    // never -45. Mirrored keys need the opposite turn: -30 becomes 30.
    float yaw = 0.0f;
    if (tall1) {
        yaw = ridingFacing ? -80.0f : -40.0f;
    } else if (narrowPlace) {
        yaw = -45.0f;
    } else if (tall2) {
        yaw = -30.0f;
    } else if (short1 || close) {
        yaw = -15.0f;
    }
    if (mirrored) yaw = -yaw;
    for (std::int32_t i = 0; i < n; ++i) {
        pos[i] = turnY(pos[i], yaw);
        tgt[i] = turnY(tgt[i], yaw);
        upe[i] = turnY(upe[i], yaw);
    }

    // For a repeated subject after a moving shot, key 0 is rebuilt from the stored preset and the
    // current camera direction, both in frame space. The mirror and yaw above do not carry into
    // it.
    if (lastWasMoving == 1 && lastSubject == name0) {
        AutoMatrix inverse;
        frame.inverseRigid(inverse);
        const AutoVector c = normalize(transformDirection(inverse, camera[2]));
        const AutoVector storedPos = presetPoint(preset.keys[0].position, false);
        const AutoVector storedTgt = presetPoint(preset.keys[0].target, false);
        const AutoVector storedUp = presetPoint(preset.keys[0].up, false);
        const AutoVector h = normalize(sub(storedTgt, storedPos));
        // Skipped when the two directions are within about 26 degrees of parallel or of opposite;
        // key 0 then stays as it was.
        if (std::fabs(dot(h, c)) <= 0.9f) {
            pos[0] = turnArc(h, c, storedPos);
            tgt[0] = turnArc(h, c, storedTgt);
            upe[0] = turnArc(h, c, storedUp);
        }
    }

    const float orbit = mirrored ? -preset.orbitDegrees : preset.orbitDegrees;
    // Every key is derived from key 0, which is written last and turned by 0. With two keys and an
    // orbit of -40, key 1 is key 0 turned by -40. The test on n avoids a division by zero.
    for (std::int32_t i = n - 1; i >= 0; --i) {
        const float a = n > 1 ? static_cast<float>(i) * orbit / static_cast<float>(n - 1) : 0.0f;
        pos[i] = turnY(pos[0], a);
        tgt[i] = turnY(tgt[0], a);
        upe[i] = turnY(upe[0], a);
    }
    for (std::int32_t i = 0; i < n; ++i) {
        if (short1) tgt[i].y -= 0.05f;
        const AutoVector p = transformPoint(frame, pos[i]);
        result->position[i] = p;
        result->target[i] = transformPoint(frame, tgt[i]);
        // Up keys are stored as points, so the eye is subtracted to leave a direction; that
        // direction stays valid when the eye is moved below.
        result->up[i] = sub(transformPoint(frame, upe[i]), p);
    }
    // Keeps each eye as far from its target as it was from the first talker's head. Distance and
    // direction are taken before either point moves. With the eye 3 from the head and the target 4
    // ahead, the eye moves 1 forward, or 0.5 with the tall pull.
    for (std::int32_t i = 0; i < n; ++i) {
        const float d = length(sub(result->position[i], head1));
        const AutoVector dir = normalize(sub(result->target[i], result->position[i]));
        if (tall1 || tall2) result->target[i] = sub(result->target[i], mul(dir, kTallTargetPull));
        result->position[i] = sub(result->target[i], mul(dir, d));
    }
    // The fit gets a copy of the frame lifted to head height; the keys were placed with the
    // unlifted one. It takes keys 0 and 1 by name, so a preset needs at least two.
    AutoMatrix raised = frame;
    raised.row[3].y += eyeHeight;
    const std::int32_t quality = fitCameraMove(result->position[0], result->target[0], result->up[0],
                                               result->position[1], result->target[1], result->up[1], raised, head1);

    // A mount is a separate object from its rider, so it is restored on its own.
    const std::int32_t actors[2] = {h1, h2};
    for (std::int32_t handle : actors) {
        if (handle == -1 || !world_->isActor(handle)) continue;
        world_->restoreVisible(handle);
        if (world_->isRiding(handle)) {
            const std::int32_t mount = world_->riddenObject(handle);
            if (mount != -1) world_->restoreVisible(mount);
        }
    }
    result->progress[0] = 0.0f;
    result->progress[1] = 1.0f;
    result->progressCount = 2;
    result->activationValue = 0;
    // Eye and target follow the first talker alone, even in a pair, starting from the matrix
    // measured at the top.
    result->eyeFollow.name = name0;
    result->eyeFollow.matrix = subjectLook;
    result->targetFollow = result->eyeFollow;
    // Adds its bits to whatever flags the result already holds.
    result->flags = static_cast<std::int16_t>(result->flags | 3);
    result->duration = static_cast<std::uint32_t>(preset.duration);
    return quality;
}

}  // namespace vireo::cinema
