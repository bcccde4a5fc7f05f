/*
 * Sets up the field camera's state machine from a transition table and computes how far the view
 * is turned sideways to place the player off centre. A requested side becomes a goal of -1 or 1,
 * lead eases towards it, and lead times the field of view gives a yaw shift limited by the room
 * left beside the player. That shift ends up in viewOffset and its inverse, which
 * setAnglesFromDirection uses to take the turn out again.
 */
#include <app/common/field/CameraContext.h>

#include <util/lib_gf/Geometry.h>

#include <cmath>

namespace vireo::field {
namespace {

constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;

// Indexed by state number, so the order must follow the enum's.
const char* const kStateNames[kCameraStateCount] = {
    "STATE_NA", "STATE_INIT", "STATE_FREE", "STATE_POINT", "STATE_RAIL",
    "STATE_FREE_TO_RAIL", "STATE_RAIL_TO_FREE", "STATE_FREE_TO_POINT", "STATE_RAIL_TO_POINT",
    "STATE_POINT_TO_FREE", "STATE_POINT_TO_RAIL", "STATE_FREE_ON_RAIL", "STATE_FREE_ON_RAIL_TO_POINT",
    "STATE_POINT_ON_RAIL", "STATE_POINT_TO_FREE_ON_RAIL", "STATE_ANY_TO_FREE", "STATE_ANY_TO_RAIL",
    "STATE_ANY_TO_POINT", "STATE_RAIL_TO_RAIL", "STATE_INIT_FORCE"};

}  // namespace

// Each row reads: in this state, on this trigger, go to that state. From STATE_FREE, TRG_TO_RAIL
// leads to STATE_FREE_TO_RAIL, where TRG_FINISH goes on to STATE_RAIL and TRG_CANCEL back to
// STATE_FREE. From STATE_INIT the TRG_INIT triggers go straight to a resting state, while the
// TRG_TO ones pass through a STATE_ANY_TO state. A new row needs a larger kCameraTransitionCount.
const CameraTransition kCameraTransitions[kCameraTransitionCount] = {
    {STATE_INIT, TRG_INIT_FREE, STATE_FREE},
    {STATE_INIT, TRG_INIT_RAIL, STATE_RAIL},
    {STATE_INIT, TRG_INIT_POINT, STATE_POINT},
    {STATE_FREE, TRG_TO_RAIL, STATE_FREE_TO_RAIL},
    {STATE_FREE, TRG_FREE_ON_RAIL, STATE_FREE_ON_RAIL},
    {STATE_FREE_TO_RAIL, TRG_FINISH, STATE_RAIL},
    {STATE_FREE_TO_RAIL, TRG_CANCEL, STATE_FREE},
    {STATE_RAIL, TRG_TO_FREE, STATE_RAIL_TO_FREE},
    {STATE_RAIL, TRG_TO_POINT, STATE_RAIL_TO_POINT},
    {STATE_RAIL, TRG_RAIL_TO_RAIL, STATE_RAIL_TO_RAIL},
    {STATE_RAIL_TO_FREE, TRG_FINISH, STATE_FREE},
    {STATE_RAIL_TO_FREE, TRG_CANCEL, STATE_RAIL},
    {STATE_FREE_ON_RAIL, TRG_TO_FREE, STATE_FREE},
    {STATE_RAIL_TO_RAIL, TRG_TO_FREE, STATE_RAIL},
    {STATE_FREE_ON_RAIL, TRG_TO_POINT, STATE_FREE_ON_RAIL_TO_POINT},
    {STATE_POINT_ON_RAIL, TRG_TO_RAIL, STATE_POINT_TO_FREE_ON_RAIL},
    {STATE_FREE, TRG_TO_POINT, STATE_FREE_TO_POINT},
    {STATE_POINT, TRG_TO_RAIL, STATE_POINT_TO_RAIL},
    {STATE_POINT, TRG_TO_FREE, STATE_POINT_TO_FREE},
    {STATE_POINT_TO_FREE_ON_RAIL, TRG_FINISH, STATE_FREE_ON_RAIL},
    {STATE_POINT_TO_FREE_ON_RAIL, TRG_CANCEL, STATE_INIT},
    {STATE_FREE_ON_RAIL_TO_POINT, TRG_FINISH, STATE_POINT_ON_RAIL},
    {STATE_FREE_ON_RAIL_TO_POINT, TRG_CANCEL, STATE_INIT},
    {STATE_RAIL_TO_RAIL, TRG_FINISH, STATE_RAIL},
    {STATE_RAIL_TO_RAIL, TRG_CANCEL, STATE_RAIL},
    {STATE_ANY_TO_RAIL, TRG_FINISH, STATE_RAIL},
    {STATE_ANY_TO_FREE, TRG_FINISH, STATE_FREE},
    {STATE_ANY_TO_POINT, TRG_FINISH, STATE_POINT},
    {STATE_ANY_TO_RAIL, TRG_CANCEL, STATE_INIT},
    {STATE_ANY_TO_FREE, TRG_CANCEL, STATE_INIT},
    {STATE_ANY_TO_POINT, TRG_CANCEL, STATE_INIT},
    {STATE_INIT_FORCE, TRG_RESET, STATE_INIT},
    {STATE_INIT, TRG_RESET, STATE_INIT},
    {STATE_INIT, TRG_TO_FREE, STATE_ANY_TO_FREE},
    {STATE_INIT, TRG_TO_RAIL, STATE_ANY_TO_RAIL},
    {STATE_INIT, TRG_TO_POINT, STATE_ANY_TO_POINT},
    {STATE_RAIL, TRG_RESET, STATE_INIT},
    {STATE_FREE, TRG_RESET, STATE_INIT},
    {STATE_POINT, TRG_RESET, STATE_INIT},
    {STATE_RAIL_TO_FREE, TRG_RESET, STATE_INIT},
    {STATE_FREE_TO_RAIL, TRG_RESET, STATE_INIT},
    {STATE_RAIL_TO_POINT, TRG_RESET, STATE_INIT},
    {STATE_FREE_TO_POINT, TRG_RESET, STATE_INIT},
};

const char* cameraStateName(std::int32_t state) {
    return state >= 0 && state < kCameraStateCount ? kStateNames[state] : "?";
}

CameraContext::CameraContext() {
    camera.setIdentity();
    viewOffset.setIdentity();
    viewOffsetInverse.setIdentity();
    blendStartCamera.setIdentity();
    for (std::int32_t s = 0; s < kCameraStateCount; ++s) addState(CameraState(s));
    for (const CameraTransition& t : kCameraTransitions) addTransition(t.from, t.trigger, t.to);
    enterState(STATE_INIT);
}

// Returns 1 when the trigger was taken and 0 when not; the other two arguments are ignored.
std::int32_t CameraContext::sendTrigger(CameraStateTrigger trigger, std::int32_t, const void*) {
    return fire(trigger) ? 1 : 0;
}

// Both tests are ranges over the enum's order, so moving or inserting a state there changes which
// states clear the flag.
void CameraContext::onEnter(CameraState next, CameraState) {
    // Every blend state starts its blend afresh.
    if ((next >= STATE_FREE_TO_RAIL && next <= STATE_RAIL_TO_POINT) ||
        (next >= STATE_ANY_TO_FREE && next <= STATE_ANY_TO_POINT))
        blendStarted = false;
}

void CameraContext::resetComposition() {
    camera.setIdentity();
    aim = Vector(0.0f, 0.0f, 0.0f, 1.0f);
    nearClip = 0.1f;
    farClip = 2000.0f;
    fieldOfView = 50.0f;
    nearDistance = 3.0f;
    targetDistance = 3.0f;
    farDistance = 7.0f;
    side = 1;
    lead = 0.0f;
    pitch = CameraAngle{};
    yaw = CameraAngle{};
    // Must follow the two assignments above, which replace the whole angle including its limit.
    pitch.limit = yaw.limit = kTwoPi;
    float shift = 0.0f;
    // With lead at 0 the shift is 0, so the view offset becomes no turn at all.
    compositionShift(Vector(0.0f, 0.0f, 0.0f, 1.0f), Vector(0.0f, 0.0f, 1.0f, 1.0f), 1.0f, &shift);
    setViewOffset(shift);
    // Runs last, so the field of view ends at 0 rather than the 50 used for the shift above.
    resetFree(0.0f);
}

void CameraContext::resetFree(float d) {
    fieldOfView = 0.0f;
    camera.setIdentity();
    distance = d;
    clock = 0.0f;
    lead = 0.0f;
}

void CameraContext::setCamera(const Matrix44& m, const Vector& a) {
    camera = m;
    aim = a;
}

void CameraContext::setDistanceFromPoints(const Vector& a, const Vector& b) { distance = a.distance3(b); }

// Bit 0 marks a request and the bits above hold the signed side: 3 shifted right by one gives 1,
// and 255 read as -1 stays -1. A direction of 0 keeps the earlier request.
void CameraContext::setPendingSide(std::int32_t direction) {
    if (direction > 0) pendingSide = 3;
    else if (direction < 0) pendingSide = 255;
}

// Finds the angle left between the player, moved sideways by offset, and the edge of the view, on
// the ground plane. With a field of view of 50, a player 4 away and offset 1, half the view is
// 0.436 rad, the moved player sits at 0.245, and 0.191 remains. Never below 0.
float CameraContext::compositionRoom(const Vector& cam, const Vector& player, float offset) const {
    const Vector toPlayer(player.x - cam.x, 0.0f, player.z - cam.z, 0.0f);
    Vector across(-toPlayer.z, 0.0f, toPlayer.x, 0.0f);
    across.normalize3(across);
    const Vector moved(toPlayer.x + across.x * offset, 0.0f, toPlayer.z + across.z * offset, 0.0f);
    const float s = Gf::signedAngleXZ(toPlayer, moved);
    const float room = fieldOfView * 0.5f * kPi / 180.0f - std::fabs(s);
    return room > 0.0f ? room : 0.0f;
}

float CameraContext::compositionShift(const Vector& cam, const Vector& player, float offset, float* outShift) {
    const float room = compositionRoom(cam, player, offset);
    float shift = compositionAimRate * fieldOfView * kPi / 180.0f * lead;
    if (shift > room) shift = room;
    if (shift < -room) shift = -room;
    // Also true when there is no room, even for a shift of 0.
    compositionLimited = std::fabs(shift) >= room;
    *outShift = shift;
    return room;
}

// The inverse is renewed with the rotation so that the two always match.
void CameraContext::setViewOffset(float shift) {
    viewOffset.makeRotationY(shift);
    viewOffset.inverseRigid(viewOffsetInverse);
}

void CameraContext::advanceComposition(float, const Matrix44& cam, const Vector& player, float lateralOffset) {
    // The request isn't cleared here, so it sets side again on every call.
    if (pendingSide & 1u) side = std::int16_t(std::int8_t(pendingSide) >> 1);
    // A side of 0 counts as -1.
    const float goal = side < 1 ? -1.0f : 1.0f;
    // Closes a fixed share of the gap per call, whatever the time passed: at a rate of 0.1 lead
    // goes from 0 to 0.1, then 0.19.
    lead += (goal - lead) * leadRate;
    if (lead > 1.0f) lead = 1.0f;
    if (lead < -1.0f) lead = -1.0f;
    float shift = 0.0f;
    compositionShift(cam.row[3], player, lateralOffset, &shift);
    setViewOffset(shift);
}

void CameraContext::setAnglesFromDirection(const Vector& direction, bool useViewOffset) {
    // The angles describe the reversed direction: (-1, 0, 0) gives a yaw of half pi and a pitch of
    // 0.
    Vector r(-direction.x, -direction.y, -direction.z, 0.0f);
    if (useViewOffset) {
        Vector turned;
        viewOffsetInverse.transformDirection(turned, r);
        r = turned;
    }
    r.normalize3(r);
    // Rounding may leave y just beyond 1, where asin would return NaN.
    const float y = r.y > 1.0f ? 1.0f : (r.y < -1.0f ? -1.0f : r.y);
    pitch.set(std::asin(y));
    yaw.set(std::atan2(r.x, r.z));
}

}  // namespace vireo::field
