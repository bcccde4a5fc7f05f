// The encounter camera: moves the scene camera in about 1.3 seconds from the field camera's
// view to a framing of the player and the enemy chosen by the encounter's kind, keeps it out
// of the background's walls through the block manager's ray cast, eases the field of view
// toward a value fitted to the characters and raises the block's finished flag one frame
// before the move's end.
#pragma once
#include <cstdint>

#include <util/lib_gf/Curve.h>
#include <util/lib_gf/Geometry.h>

namespace vireo::zone {

using Gf::Matrix44;
using Gf::Vector;

// Filled by the encounter action before the controller is made; the controller writes only
// moveFinished.
struct EncountCameraBlock {
    std::int32_t cameraKind = 1;  // 0 close view, 1 side view, 2 enemy view
    Matrix44 startMatrix{};       // row 3 start position, row 2 forward, row 1 up
    Vector playerPosition{};
    Vector enemyPosition{};
    Vector playerForward{};
    Vector enemyForward{};
    Vector battlePosition{};
    Vector startTarget{};
    float startFov = 0.0f;  // degrees
    std::int32_t moveFinished = 0;
    std::int32_t mounted = 0;
    float leaderHeight = 0.0f;
    float enemyHeight = 0.0f;
    float leaderWidth = 0.0f;
    float enemyWidth = 0.0f;
    float enemyBoxHeight = 0.0f;
    float enemyBoxWidth = 0.0f;
    void* fieldBattle = nullptr;
};

// The camera kind of an encounter kind (0 -> 2, 5 or 6 -> 0, others 1); a player and enemy
// within 0.1 of each other on the ground give 1 and move the enemy to their midpoint.
void chooseEncountCameraKind(EncountCameraBlock* block, std::int32_t encountKind);

// The scene camera the controller drives.
class IEncountCamera {
public:
    virtual ~IEncountCamera() = default;
    virtual void setMatrix(const Matrix44& matrix) = 0;
    // Pair value 0: half the field of view in radians.
    virtual void setHalfFov(float radians) = 0;
    virtual void setFocusParameters(bool on, float a, float b, float c, float d, float e, std::int32_t mode) = 0;
};

// What the controller asks of the scene and the characters. Absent: scene time 0, 30 frames
// per second, no head nodes, no system rows.
struct EncountCameraPorts {
    std::int32_t (*sceneTime)() = nullptr;  // milliseconds
    float (*frameRate)() = nullptr;
    // The head node (node 22) of the enemy, or of the cycle NPC (mounted) or party leader.
    bool (*headNode)(bool enemy, bool mounted, Vector* out) = nullptr;
    // A row of the resident system table; null when it has none.
    const std::uint8_t* (*systemRecord)(const char* name) = nullptr;
};

class EncountCameraController {
public:
    static constexpr std::int32_t kRayFilter = 0x2000802;
    static constexpr float kMaxEndFov = 85.0f;

    EncountCameraController(EncountCameraBlock* block, const EncountCameraPorts& ports);
    ~EncountCameraController();
    EncountCameraController(const EncountCameraController&) = delete;
    EncountCameraController& operator=(const EncountCameraController&) = delete;

    // Builds the path from the start camera and starts the move.
    void reset(IEncountCamera* camera);
    // One frame of the move.
    void update(IEncountCamera* camera);

    float moveDistance() const { return moveDistance_; }
    std::int32_t moveTime() const { return moveTime_; }
    float fovSetting() const { return defaultFov_; }
    float startFov() const { return startFov_; }
    float endFov() const { return endFov_; }
    std::int32_t startTime() const { return startTime_; }
    std::int32_t endTime() const { return endTime_; }
    bool hasPath() const { return position_ != nullptr; }
    std::int32_t pathPoints() const { return pathPoints_; }
    // The path's points as built (after the wall tests); index < pathPoints().
    Vector pathPosition(std::int32_t i) const { return positions_[i]; }
    Vector pathTarget(std::int32_t i) const { return targets_[i]; }

private:
    bool place_(IEncountCamera* camera, const Vector& side, Vector* cameraEnd, Vector* target);
    std::int32_t now_() const;

    EncountCameraBlock* block_;
    EncountCameraPorts ports_;
    Gf::CurveSpline3D* position_ = nullptr;
    Gf::CurveSpline3D* up_ = nullptr;
    Gf::CurveSpline3D* target_ = nullptr;
    std::int32_t startTime_ = 0;
    std::int32_t endTime_ = 0;
    std::int32_t moveTime_ = 1332;
    float startFov_ = 0.0f;
    float endFov_ = 0.0f;
    float moveDistance_ = 5.0f;
    float defaultFov_ = 70.0f;
    std::int32_t pathPoints_ = 0;
    Vector positions_[4]{};
    Vector targets_[4]{};
};

// Makes the controller for a scene camera; null when it cannot be made.
EncountCameraController* makeEncountCameraController(EncountCameraBlock* block, const EncountCameraPorts& ports);
// Registers the controller as a control of the scene camera (-1: the current camera) in the
// late control group (11, just before the camera is evaluated) and answers its control
// slot; the scene's own time is the controller's clock. -1 without a block, a scene or that
// camera. The scene destroys the control with its slot.
constexpr std::int32_t kEncountCameraControlGroup = 11;
std::int32_t createEncountCamera(EncountCameraBlock* block, std::int32_t camera = -1);

}  // namespace vireo::zone
