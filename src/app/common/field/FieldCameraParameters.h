// The field camera's tuning: the values of one "r_fldcam" record as the sheet holds them
// (FieldCameraRecord, read field by field from the 156-byte record: 29 f32, then fixed-point
// fields packed in ten little-endian words, each a signed value / 16) and the copy the
// controller keeps after its setters (FieldCameraParameters, angles in radians).
#pragma once
#include <cstdint>

namespace vireo::field {

constexpr std::uint32_t kFieldCameraRecordSize = 156;
constexpr const char* kFieldCameraCommonSet = "fc_pc_common";
constexpr const char* kFieldCameraMountSet = "fc_pc_gln";

struct FieldCameraRecord {
    // The plain fields in record order.
    float rotationInterpolationSpeedAdjustMode, runStopMoveSpeed, aimRotationSpeedAtMoving, compositionAimRate,
        aimHeight, aimHeightWatchingFoot, collisionRateX, collisionRateY, collisionRateZ, rateAtForward, rateAtBack,
        rateAtForwardRunning, rateAtBackRunning, yawAttenuationRunning, pitchAttenuationRunning, yawAttenuation,
        pitchAttenuation, yawSpeedRate, yawSpeedRateAtIdle, pitchSpeedRate, pitchSpeedRateAtIdle, followingSpeedRate,
        characterAlphaTime, railFollowingDistance, railFollowingRate, railYOffset, nearClip, farClip, aspect;
    // The packed fields (value / 16; angles still in degrees).
    float eyeHeight, distanceAtMoving, distanceWatchingFoot, distanceAtStop, fieldOfView, compositionChangeAngle,
        delayFrames, alphaDistanceMax, pitchLimitAngle, alphaDistanceMaxPc, railSwitchAngle, alphaDistanceMin,
        cameraRadius, alphaDistanceMinPc, pullupLimitAngle, interpolationTime, alphaLosen, pullupTimeAtJump;
};

// One packed field: word 1..10 after the plain fields, its low bit and its width.
struct FieldCameraPackedField {
    std::int32_t word;
    std::int32_t bit;
    std::int32_t width;
};
constexpr std::int32_t kFieldCameraPlainCount = 29;
constexpr std::int32_t kFieldCameraPackedCount = 18;
// In the order of the packed members of FieldCameraRecord.
extern const FieldCameraPackedField kFieldCameraPackedFields[kFieldCameraPackedCount];

// Reads a record of at least kFieldCameraRecordSize bytes.
void readFieldCameraRecord(const std::uint8_t* record, FieldCameraRecord* out);
// The signed value of width bits at bit of the word, / 16.
float unpackFieldCameraFixed(std::uint32_t word, std::int32_t bit, std::int32_t width);

struct FieldCameraParameters {
    float runStopMoveSpeed = 0.0f;
    float pullupTime = 0.0f, pullupAngle = 0.0f;
    float fieldOfView = 84.0f;  // degrees
    float nearClip = 0.1f, farClip = 2000.0f;
    float aspect = 16.0f / 9.0f;
    float interpolationTime = 1.0f;  // seconds
    float railSwitchThreshold = 0.0f;
    float railYOffset = 0.0f;
    float railFollowingDistance = 10.0f, railFollowingRate = 0.5f;
    float followingRate = 0.0f;
    std::int32_t followingDelay = 0;
    float aimHeight = 0.0f, aimHeightWatchingFoot = 0.0f;
    float distanceAtStop = 3.0f, distanceAtMoving = 7.0f, distanceWatchingFoot = 0.0f;
    float compositionAimRate = 0.0f, compositionChangeAngle = 0.0f, aimRotationSpeed = 0.0f;
    float pitchSpeedRate = 0.0f, yawSpeedRate = 0.0f, pitchSpeedRateAtIdle = 0.0f, yawSpeedRateAtIdle = 0.0f;
    float pitchLimit = 6.2831855f;
    float yawAttenuation = 0.0f, yawAttenuationRunning = 0.0f;
    float pitchAttenuation = 0.0f, pitchAttenuationRunning = 0.0f;
    float cameraRadius = 1.0f;
    float rateAtForward = 1.0f, rateAtBack = 1.0f, rateAtForwardRunning = 1.0f, rateAtBackRunning = 1.0f;
    float collisionRateX = 1.0f, collisionRateY = 1.0f, collisionRateZ = 1.0f;
    float characterAlphaTime = 0.0f;
    float alphaDistanceMin = 0.0f, alphaDistanceMax = 0.0f, alphaDistanceMinPc = 0.0f, alphaDistanceMaxPc = 0.0f;
};

}  // namespace vireo::field
