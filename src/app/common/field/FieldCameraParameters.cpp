/*
 * Decodes one record's raw bytes into a FieldCameraRecord. readFieldCameraRecord copies the plain
 * floats bit for bit, then walks kFieldCameraPackedFields, cutting each fixed-point value out of
 * its word. Position alone ties a record entry to its member, so the two pointer lists, the table
 * and the counts must change together.
 */
#include <app/common/field/FieldCameraParameters.h>

#include <bit>
#include <cstring>

namespace vireo::field {
namespace {

std::uint32_t word(const std::uint8_t* record, std::int32_t index) {
    const std::uint8_t* p = record + 4 * index;
    // Built bytewise, so the record needs no alignment and the host's byte order does not matter.
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

}  // namespace

// Row i describes the target packed[i] in readFieldCameraRecord; swapping two rows silently swaps
// two members.
const FieldCameraPackedField kFieldCameraPackedFields[kFieldCameraPackedCount] = {
    {1, 0, 9},   {1, 9, 10},  {1, 19, 10},  // eye height, distance at moving, watching foot
    {2, 0, 10},  {2, 10, 14},               // distance at stop, field of view
    {3, 0, 14},  {3, 14, 16},               // composition change angle, delay
    {4, 0, 18},  {4, 18, 14},               // alpha max, pitch limit
    {5, 0, 18},  {5, 18, 14},               // alpha max (player), rail switch angle
    {6, 0, 18},  {6, 18, 14},               // alpha min, camera radius
    {7, 0, 18},  {7, 18, 14},               // alpha min (player), pull-up limit angle
    {8, 0, 19},                             // interpolation time
    {9, 0, 18},                             // alpha losen
    {10, 0, 18},                            // pull-up time at jump
};

float unpackFieldCameraFixed(std::uint32_t w, std::int32_t bit, std::int32_t width) {
    // Shifting a 32-bit 1 by 32 is undefined, hence the separate full mask.
    std::uint32_t v = (w >> bit) & ((width >= 32) ? 0xFFFFFFFFu : ((1u << width) - 1u));
    std::int64_t s = v;
    // A set top bit means negative: with width 9, raw 496 becomes 496 - 512 = -16, which returns
    // -1.0.
    if (width < 32 && (v >> (width - 1)) != 0) s -= std::int64_t(1) << width;
    return float(s) / 16.0f;
}

void readFieldCameraRecord(const std::uint8_t* record, FieldCameraRecord* out) {
    // Must follow the record's word order, since entry i receives word i.
    float* plain[kFieldCameraPlainCount] = {
        &out->rotationInterpolationSpeedAdjustMode, &out->runStopMoveSpeed, &out->aimRotationSpeedAtMoving,
        &out->compositionAimRate, &out->aimHeight, &out->aimHeightWatchingFoot, &out->collisionRateX,
        &out->collisionRateY, &out->collisionRateZ, &out->rateAtForward, &out->rateAtBack,
        &out->rateAtForwardRunning, &out->rateAtBackRunning, &out->yawAttenuationRunning,
        &out->pitchAttenuationRunning, &out->yawAttenuation, &out->pitchAttenuation, &out->yawSpeedRate,
        &out->yawSpeedRateAtIdle, &out->pitchSpeedRate, &out->pitchSpeedRateAtIdle, &out->followingSpeedRate,
        &out->characterAlphaTime, &out->railFollowingDistance, &out->railFollowingRate, &out->railYOffset,
        &out->nearClip, &out->farClip, &out->aspect};
    for (std::int32_t i = 0; i < kFieldCameraPlainCount; ++i) *plain[i] = std::bit_cast<float>(word(record, i));
    float* packed[kFieldCameraPackedCount] = {
        &out->eyeHeight, &out->distanceAtMoving, &out->distanceWatchingFoot, &out->distanceAtStop,
        &out->fieldOfView, &out->compositionChangeAngle, &out->delayFrames, &out->alphaDistanceMax,
        &out->pitchLimitAngle, &out->alphaDistanceMaxPc, &out->railSwitchAngle, &out->alphaDistanceMin,
        &out->cameraRadius, &out->alphaDistanceMinPc, &out->pullupLimitAngle, &out->interpolationTime,
        &out->alphaLosen, &out->pullupTimeAtJump};
    for (std::int32_t i = 0; i < kFieldCameraPackedCount; ++i) {
        // Table words count from 1, so word 1 is record word 29 (byte 116) and word 10 is record
        // word 38, ending at byte 156.
        const FieldCameraPackedField& f = kFieldCameraPackedFields[i];
        *packed[i] = unpackFieldCameraFixed(word(record, kFieldCameraPlainCount - 1 + f.word), f.bit, f.width);
    }
}

}  // namespace vireo::field
