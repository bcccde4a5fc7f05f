// The automatic camera's sixteen keys, in pairs. Each pair's angle of view comes from its
// lens once, while the program starts.
#include <app/common/cinema/CinemaAutomaticCameraGenerator.h>

#include <app/common/cinema/CinemaAutomaticScheduler.h>

namespace vireo::cinema {

namespace {

const float kConversationAngle = fieldOfViewOfFocalLength(0.03f);  // 30 mm
const float kCloseUpAngle = fieldOfViewOfFocalLength(0.05f);       // 50 mm

}  // namespace

#define KEY2(fov, px, py, pz, tx, ty, tz) \
    {fov, {px, py, pz}, {tx, ty, tz}, {0, 1, 0}}, {fov, {px, py, pz}, {tx, ty, tz}, {0, 1, 0}}
#define DOLLY_END {kCloseUpAngle, {-0.23f, 1.477f, 2.1525f}, {-0.009f, 1.468f, -0.135f}, {-0.091f, 2.477f, 0.853f}}

const CameraPresetKey autoCameraKeys[kAutoCameraKeyCount] = {
    KEY2(kConversationAngle, -0.313f, 1.5f, 1.531f, -0.256f, 1.48f, 1.237f),   // near, eye height
    KEY2(kConversationAngle, -0.313f, 1.25f, 1.531f, -0.256f, 1.3f, 1.237f),   // near, low
    KEY2(kConversationAngle, -0.313f, 1.62f, 1.531f, -0.256f, 1.55f, 1.237f),  // near, high
    KEY2(kConversationAngle, -0.626f, 1.5f, 3.062f, -0.512f, 1.49f, 2.473f),   // far, eye height
    KEY2(kConversationAngle, -0.626f, 1.3f, 3.062f, -0.512f, 1.47f, 2.473f),   // far, low
    KEY2(kConversationAngle, -0.626f, 2.2f, 3.062f, -0.512f, 2.07f, 2.473f),   // far, high
    // The dolly, then the orbit, which ends where the dolly does.
    {kCloseUpAngle, {-1.0375f, 1.477f, 1.6775f}, {0.092f, 1.468f, -0.19f}, {-0.411f, 2.477f, 0.664f}},
    DOLLY_END,
    {kCloseUpAngle, {-1.349f, 1.477f, 2.181f}, {0.12f, 1.468f, -0.247f}, {-0.411f, 2.477f, 0.664f}},
    DOLLY_END,
};

#undef DOLLY_END
#undef KEY2

}  // namespace vireo::cinema
