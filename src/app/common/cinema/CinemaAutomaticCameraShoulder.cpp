// The shot from behind the subject toward its partner, past the subject's shoulder (or high
// behind a tall subject), looking at the head's distance and height.
#include <app/common/cinema/CinemaAutomaticCameraGenerator.h>

#include <app/common/cinema/CinemaAutomaticCameraMath.h>
#include <util/lib_gf/Ease.h>
#include <util/lib_gf/Geometry.h>

namespace vireo::cinema {

using namespace autocam;

namespace {

// Both presets have negative z, which in this frame is behind the subject, since the frame faces
// the partner.
const CameraPresetKey kShoulderKeys[2] = {
    {53.403f, {0.364f, 1.509f, -1.02f}, {0.1f, 1.433f, -0.058f}, {0.344f, 2.506f, -0.947f}},
    {53.403f, {0.546f, 1.509f, -0.97f}, {0.185f, 1.433f, -0.041f}, {0.519f, 2.506f, -0.9f}},
};
const CameraPresetKey kHighBehindKeys[2] = {
    {59.495f, {0.98f, 3.356f, -1.805f}, {0.667f, 2.979f, -0.933f}, {0.852f, 4.282f, -1.45f}},
    {59.495f, {1.401f, 3.344f, -1.62f}, {1.098f, 2.867f, -0.795f}, {1.236f, 4.223f, -1.172f}},
};
const CameraPreset kShoulder = {kShoulderKeys, 2, 10000, 10.0f, 0};
const CameraPreset kHighBehind = {kHighBehindKeys, 2, 10000, 10.0f, 0};

constexpr float kMaxForwardY = 0.9f;

float ease(std::int32_t easing, float t) {
    // The cosine ease is applied twice, which makes start and end softer than a single pass; other
    // easing values give linear progress.
    if (easing == 1) return Gf::easeCosineInOut(Gf::easeCosineInOut(t));
    return Gf::easeLinear(t);
}

struct Party {
    bool found = false;
    AutoVector ground{0, 0, 0, 1};
    AutoMatrix look;
    AutoVector head{0, 0, 0, 1};
};

}  // namespace

// Frames the subject from behind along the line to its partner. It hands over to another builder
// when that line is missing: to the dolly for a single participant, to the fallback for one spot,
// and to a conversation shot in a narrow place.
void CinemaAutomaticCameraGenerator::buildShoulderShot(CameraResult* result, const AutomaticCameraRequest& request) {
    AutoMatrix camera;
    camera.setIdentity();
    world_->cameraMatrix(&camera);
    const FixedName& name0 = request.participants[0];
    const FixedName& name1 = request.participants[1];
    if (request.participantCount < 2 || name1 == name0) {
        buildDollyShot(result, request);
        return;
    }
    Party party[2];
    for (int k = 0; k < 2; ++k) {
        party[k].look.setIdentity();
        const std::int32_t handle = world_->findObject(request.participants[k]);
        if (handle == -1) continue;
        party[k].found = true;
        party[k].ground = translation(subjectMatrix(handle));
        placedObjectMatrix(handle, &party[k].look);
        party[k].look.row[3] = lookPoint(handle);
        AutoMatrix joint;
        placedJointMatrix(handle, 26, &joint);
        party[k].head = translation(joint);
    }
    if (!party[0].found) return;
    const bool tall = isTallSubject(name0);
    const AutoVector b1 = party[0].ground, b2 = party[1].ground;
    const AutoVector head1 = party[0].head;
    const AutoVector axis = sub(b2, b1);
    // One spot, or a partner straight above: no line to look along.
    if (dot(axis, axis) <= 0.01f || length(flat(axis)) <= 0.1f) {
        buildFallbackMove(result, request);
        return;
    }
    AutoMatrix frame;
    Gf::buildLookAtFrame(frame, b1, pt(b2.x, b1.y, b2.z), AutoVector(0, 1, 0, 0));
    const AutoVector mid = mul(add(b1, b2), 0.5f);
    const AutoVector look = pt(mid.x, (head1.y + party[1].head.y) * 0.5f, mid.z);
    chooseSide(axis, look, sub(translation(camera), look));
    // Tested only after chooseSide, which sets the flag when both sides are blocked. The flag may
    // also come from an earlier call that chose the side.
    if (narrowPlace) {
        buildConversationShot(result, request, 2);
        return;
    }

    const CameraPreset& preset = tall ? kHighBehind : kShoulder;
    const bool mirrored =
        dot(sub(transformPoint(frame, presetPoint(preset.keys[0].position, false)), b1), side) < 0.0f;
    AutoVector pos[CameraResult::MAXCOUNT], tgt[CameraResult::MAXCOUNT], upPoint[CameraResult::MAXCOUNT];
    // The scale of 0.5 halves the field of view: the shoulder keys' 53.403 becomes about 26.7.
    copyPresetKeys(result, preset, mirrored, 0.5f, pos, tgt, upPoint);
    const AutoVector q = pt(look.x, head1.y, look.z);
    for (std::int32_t i = 0; i < preset.keyCount; ++i) {
        AutoVector p = transformPoint(frame, pos[i]);
        AutoVector t = transformPoint(frame, tgt[i]);
        // The target is first put as far along the view line as the head is from the camera, then
        // set to head height. Focus distance therefore fits the head while the key's horizontal
        // aim is kept.
        t = add(p, mul(normalize(sub(t, p)), length(sub(head1, p))));
        t.y = head1.y;
        // The pull is measured toward the midpoint at head height, not toward the target. It must
        // precede the forward vector below, which needs the final position.
        p = pullInFront(p, q);
        AutoVector forward = normalize(sub(t, p));
        // Lowers a steep view before the basis is built, since a forward close to the up vector
        // leaves buildLookAtFrame little to take a sideways axis from. Only the basis sees this;
        // the stored target stays where it was.
        if (forward.y > kMaxForwardY) forward = normalize(pt(forward.x, kMaxForwardY, forward.z));
        if (forward.y < -kMaxForwardY) forward = normalize(pt(forward.x, -kMaxForwardY, forward.z));
        AutoMatrix basis;
        Gf::buildLookAtFrame(basis, p, add(p, forward), AutoVector(0, 1, 0, 0));
        result->position[i] = p;
        result->target[i] = t;
        // Up comes from the basis built for the final position, not from the key's up point,
        // because the position and target have both been changed since.
        result->up[i] = pt(basis[1].x, basis[1].y, basis[1].z);
    }
    for (std::int32_t i = 0; i < CameraResult::MAXCOUNT; ++i) {
        // Reaches 1 at index 6; index 3 gives 0.5 with linear easing.
        result->progress[i] = ease(preset.easing, static_cast<float>(i) / 6.0f);
    }
    result->progressCount = CameraResult::MAXCOUNT;
    result->activationValue = 0;
    // The eye follows the partner and the target follows the subject. The camera task reads the
    // target's name as the scheduler's primary subject, so these must not be swapped.
    result->eyeFollow.name = party[1].found ? name1 : FixedName{};
    result->eyeFollow.matrix = party[1].look;
    result->targetFollow.name = name0;
    result->targetFollow.matrix = party[0].look;
    result->flags = static_cast<std::int16_t>(result->flags | 2 | 1);
    result->duration = static_cast<std::uint32_t>(preset.duration);
}

}  // namespace vireo::cinema
