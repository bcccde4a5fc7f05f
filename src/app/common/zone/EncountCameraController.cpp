/*
 * Moves a camera from its view at the start of an encounter to an end view chosen by the block's
 * camera kind. reset gets that view from place_, moves its path points in front of background
 * geometry and builds splines for position, up and target; update evaluates them by scene time and
 * writes a matrix and half angle to the camera. Both read the same EncountCameraBlock, so its
 * kind, positions and start matrix must be filled in before reset, and update reports the end
 * through moveFinished. createEncountCamera wraps the controller in a control that the scene
 * updates and deletes.
 */
#include <app/common/zone/EncountCameraController.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include <app/common/loader/BgInterface.h>
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/core/SceneObjectControl.h>
#include <app/common/scene/object/SceneObjects.h>
#include <util/lib_gf/Ease.h>
#include <util/lib_sys/DebugLog.h>

namespace vireo::zone {

namespace {

constexpr float kPi = 3.14159265358979f;

Vector add(const Vector& a, const Vector& b) { return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w}; }
Vector sub(const Vector& a, const Vector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w}; }
Vector scaled(const Vector& a, float s) { return {a.x * s, a.y * s, a.z * s, a.w * s}; }
Vector point(const Vector& a) { return {a.x, a.y, a.z, 1.0f}; }
float dot3(const Vector& a, const Vector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
float length3(const Vector& a) { return std::sqrt(dot3(a, a)); }
// A vector of length 0 gives the zero vector instead of a division by zero, so callers that need a
// real direction test the length themselves.
Vector unit3(const Vector& a) {
    const float len = length3(a);
    return len > 0.0f ? Vector{a.x / len, a.y / len, a.z / len, 0.0f} : Vector{};
}
float groundDistance(const Vector& a, const Vector& b) {
    const float dx = a.x - b.x, dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}
// A positive angle turns +z towards +x: (0, 0, 1) turned by a quarter circle becomes (1, 0, 0).
Vector turnedAboutY(const Vector& v, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    return {v.x * c + v.z * s, v.y, -v.x * s + v.z * c, v.w};
}

// Leaves hit untouched when it returns false, which covers both a free path and an absent
// background manager. The order of the ends matters: callers start at the subject and cast towards
// the camera.
bool castBg(const Vector& from, const Vector& to, Vector* hit) {
    bg::BgManager* manager = bg::getBgManager();
    if (!manager) return false;
    bg::GfCollisionResultRaycast result{};
    if (!manager->raycast(from, to, &result, EncountCameraController::kRayFilter)) return false;
    *hit = point(result.position);
    return true;
}

// Copies the bytes because a row is plain byte data and the offset need not be aligned for a
// float.
float readFloat(const std::uint8_t* row, std::size_t offset) {
    float value;
    std::memcpy(&value, row + offset, sizeof value);
    return value;
}

std::int32_t readInt(const std::uint8_t* row, std::size_t offset) {
    std::int32_t value;
    std::memcpy(&value, row + offset, sizeof value);
    return value;
}

}  // namespace

// Encounter kind 0 gives camera kind 2, kinds 5 and 6 give 0, and the rest give 1. Positions
// within 0.1 on the ground override this with kind 1 and put the enemy at the midpoint, for
// example from x 0.08 to 0.04 with the player at 0. If the positions stay so, update ends the move
// at once.
void chooseEncountCameraKind(EncountCameraBlock* block, std::int32_t encountKind) {
    block->cameraKind = encountKind == 0 ? 2 : (encountKind == 5 || encountKind == 6) ? 0 : 1;
    const Vector& p = block->playerPosition;
    const Vector& e = block->enemyPosition;
    if (groundDistance(p, e) <= 0.1f) {
        block->cameraKind = 1;
        block->enemyPosition = {(p.x + e.x) * 0.5f, (p.y + e.y) * 0.5f, (p.z + e.z) * 0.5f, 1.0f};
    }
}

EncountCameraController::EncountCameraController(EncountCameraBlock* block, const EncountCameraPorts& ports)
    : block_(block), ports_(ports) {
    // A record that is not found leaves its member at its initial value. The time is an integer at
    // byte 4 of its row, unlike the two floats at byte 0.
    if (ports_.systemRecord) {
        if (const std::uint8_t* row = ports_.systemRecord("fld_enc_dist")) moveDistance_ = readFloat(row, 0);
        if (const std::uint8_t* row = ports_.systemRecord("fld_enc_time")) moveTime_ = readInt(row, 4);
        if (const std::uint8_t* row = ports_.systemRecord("fld_enc_fov")) defaultFov_ = readFloat(row, 0);
    }
}

EncountCameraController::~EncountCameraController() {
    delete position_;
    delete up_;
    delete target_;
}

std::int32_t EncountCameraController::now_() const { return ports_.sceneTime ? ports_.sceneTime() : 0; }

// Expects side as a unit vector on the ground, square to the line from player to enemy. A false
// result leaves both outputs unwritten, and reset then holds the start view.
bool EncountCameraController::place_(IEncountCamera* camera, const Vector& side, Vector* cameraEnd, Vector* target) {
    const EncountCameraBlock& b = *block_;
    const Vector& p = b.playerPosition;
    const Vector& e = b.enemyPosition;
    const bool mounted = b.mounted != 0;
    switch (b.cameraKind) {
    case 0: {
        const float h = mounted ? 1.5f : 0.7f;
        const float lift = mounted ? 3.0f : 1.4f;
        const float forward = mounted ? 0.5f : 0.0f;
        const float r = std::max(b.enemyWidth, b.enemyBoxWidth);
        const Vector q = point(add(p, scaled(b.playerForward, forward)));
        const Vector middle = scaled(add(q, e), 0.5f);
        // The camera stands h away from q, towards a point beside the middle of the two. With q at
        // the origin, the enemy at z 4, side +x and r 0.5, that point is (1, 0, 2), so unmounted
        // the camera goes to about (0.31, 1.4, 0.63) and looks back at (0.2, 1.4, 0).
        const Vector d = sub(q, add(middle, scaled(side, 2.0f * r)));
        if (length3(d) < 0.0001f) return false;
        *cameraEnd = point(sub(q, scaled(unit3(d), h)));
        cameraEnd->y += lift;
        *target = point(add(q, scaled(side, 0.2f)));
        target->y += lift;
        return true;
    }
    case 1: {
        // Subjects larger than 10 in height or width do not suit this close view, so the camera
        // stays where it started.
        const float largest = std::max({b.leaderHeight, b.enemyHeight, b.leaderWidth, b.enemyWidth});
        if (largest > 10.0f) return false;
        const Vector toEnemy = sub(e, p);
        if (length3(toEnemy) < 0.00001f) return false;
        *target = point(scaled(add(p, e), 0.5f));
        target->y = (p.y + e.y + b.leaderHeight + b.enemyHeight) * 0.5f + (mounted ? 0.85f : 0.0f);
        // Places the camera behind the player and away from side. With the player at the origin,
        // the enemy at z 4 and side +x, it stands at x -1, z -2, and twice as far when mounted.
        const float k = mounted ? 2.0f : 1.0f;
        *cameraEnd = point(sub(sub(p, scaled(unit3(toEnemy), 2.0f * k)), scaled(side, k)));
        cameraEnd->y = p.y + (b.enemyHeight + b.leaderHeight) * 0.5f + (mounted ? 1.7f : 0.0f);
        Vector from = point(p);
        from.y += (b.leaderHeight + b.enemyHeight) * 0.5f;
        Vector hit;
        // The ray starts above the player at the mean of half heights taken together, so a wall
        // behind the player stops the camera at the wall.
        if (castBg(from, *cameraEnd, &hit)) *cameraEnd = hit;
        return true;
    }
    case 2: {
        if (camera) camera->setFocusParameters(true, 0.0f, 0.0f, 2.0f, 3.0f, 0.1f, 0);
        *target = point(e);
        target->y += b.enemyHeight;
        // Looks at the enemy from the front, 18 degrees off its forward direction. The turn is
        // tried one way first and mirrored when that lands on the far side from side, which keeps
        // the camera on the start camera's side.
        Vector dir = turnedAboutY(b.enemyForward, 0.1f * kPi);
        if (dot3(dir, side) < 0.0f) dir = turnedAboutY(b.enemyForward, -0.1f * kPi);
        *cameraEnd = point(add(*target, scaled(dir, 2.0f * std::max(b.enemyWidth, b.enemyBoxWidth))));
        return true;
    }
    default:
        return false;
    }
}

void EncountCameraController::reset(IEncountCamera* camera) {
    // Allows a repeated reset. The pointers must be null before the early return below, because a
    // null position_ is how update knows that there is no path.
    delete position_;
    delete up_;
    delete target_;
    position_ = up_ = target_ = nullptr;
    pathPoints_ = 0;

    const EncountCameraBlock& b = *block_;
    const Vector& p = b.playerPosition;
    const Vector& e = b.enemyPosition;
    // Swapping the ground components and negating one gives a vector square to the line from
    // player to enemy.
    Vector side{-(e.z - p.z), 0.0f, e.x - p.x, 1.0f};
    const float sideSq = side.x * side.x + side.z * side.z;
    // The negated comparison also catches NaN. Subjects closer than about 0.032 on the ground give
    // no usable direction, so no splines are built.
    if (!(sideSq >= 0.001f) || !std::isfinite(side.x) || !std::isfinite(side.z)) return;
    const float inv = 1.0f / std::sqrt(sideSq);
    side.x *= inv;
    side.z *= inv;
    // Of the two possible sides, takes the one that agrees with the start matrix's negated third
    // row.
    const Vector back = scaled(b.startMatrix[2], -1.0f);
    if (dot3(side, back) < 0.0f) {
        side.x = -side.x;
        side.z = -side.z;
    }

    const Vector start = point(b.startMatrix[3]);
    const Vector startTarget = point(b.startTarget);
    Vector cameraEnd, endTarget;
    const bool placed = place_(camera, side, &cameraEnd, &endTarget);
    if (!placed) {
        // The camera keeps its place and view: every point is the start camera's.
        pathPoints_ = 3;
        for (std::int32_t i = 0; i < 3; ++i) {
            positions_[i] = start;
            targets_[i] = startTarget;
        }
    } else {
        pathPoints_ = b.cameraKind == 0 ? 3 : 4;
        positions_[0] = start;
        targets_[0] = startTarget;
        for (std::int32_t i = 1; i < pathPoints_; ++i) targets_[i] = endTarget;
        if (pathPoints_ == 3) {
            positions_[2] = cameraEnd;
        } else {
            // Four-point paths pass a spot one unit further out along side and 0.2 higher before
            // they settle on the end position.
            positions_[2] = {cameraEnd.x + side.x, cameraEnd.y + 0.2f, cameraEnd.z + side.z, 1.0f};
            positions_[3] = cameraEnd;
        }
        // Bends the path: the point halfway to positions_[2] is pushed along side and raised by
        // the leader's height. It needs positions_[2], so it is set after it. With moveDistance_
        // 1, start (4, 2, 0), third point (0, 2, 0), side +z and leader height 1.8, it is (2, 3.8,
        // 1).
        positions_[1] = point(add(scaled(add(start, positions_[2]), 0.5f), scaled(side, moveDistance_)));
        positions_[1].y += b.leaderHeight;
    }

    const float reach = length3(sub(positions_[2], targets_[2]));
    endFov_ = std::min(2.0f * std::fabs(std::atan2(reach, b.leaderWidth)) * 180.0f / kPi, kMaxEndFov);

    // Done before the splines are built, so that they use the corrected points. The stretches
    // between the points are not tested here; update casts again for the position it has
    // evaluated.
    for (std::int32_t i = 0; i < pathPoints_; ++i) {
        Vector hit;
        if (castBg(targets_[i], positions_[i], &hit)) positions_[i] = hit;
    }
    Vector ups[4];
    for (Vector& u : ups) u = point(b.startMatrix[1]);
    position_ = new Gf::CurveSpline3D(positions_, pathPoints_);
    up_ = new Gf::CurveSpline3D(ups, pathPoints_);
    target_ = new Gf::CurveSpline3D(targets_, pathPoints_);

    startFov_ = b.startFov;
    // Shows the start view at once. The block holds the full angle in degrees and the camera takes
    // half of it in radians, so 60 becomes about 0.524.
    if (camera) {
        camera->setMatrix(b.startMatrix);
        camera->setHalfFov(startFov_ * kPi / 180.0f * 0.5f);
    }
    startTime_ = now_();
    endTime_ = startTime_ + moveTime_;
}

void EncountCameraController::update(IEncountCamera* camera) {
    EncountCameraBlock& b = *block_;
    // Without a path or without distance between the two, the move counts as finished and the
    // camera is not touched.
    if (!position_ || groundDistance(b.playerPosition, b.enemyPosition) <= 0.1f) {
        b.moveFinished = 1;
        return;
    }
    const std::int32_t t = now_();
    const float rate = ports_.frameRate ? ports_.frameRate() : 30.0f;
    const float frame = rate > 0.0f ? 1000.0f / rate : 0.0f;
    float progress;
    // Ends up to one frame early so that the last step lands exactly on the end view. At 30 frames
    // a second a frame is 33.3 ms, so with an end time of 1000 a time of 967 already gives
    // progress 1.
    if (float(t) >= float(endTime_) - frame) {
        b.moveFinished = 1;
        progress = 1.0f;
    } else if (t < startTime_ || endTime_ <= startTime_) {
        progress = 0.0f;
    } else {
        progress = float(t - startTime_) / float(endTime_ - startTime_);
    }
    const float eased = b.cameraKind == 1 ? Gf::easeCosineOut(progress) : Gf::easeSineIn(progress);

    const float fov = startFov_ + (endFov_ - startFov_) * eased;
    Vector pos, up, target;
    position_->evaluate(eased, &pos);
    up_->evaluate(eased, &up);
    target_->evaluate(eased, &target);
    pos.w = 1.0f;
    target.w = 1.0f;

    Vector head;
    switch (b.cameraKind) {
    case 0:
        // Blends camera and target towards one height just below the head node, so the view is
        // level when eased reaches 1. With a head at 1.6 unmounted, h is 1.5, and a camera at 1.9
        // is at 1.7 when eased is 0.5.
        if (ports_.headNode && ports_.headNode(false, b.mounted != 0, &head)) {
            const float h = head.y - (b.mounted ? 0.2f : 0.1f);
            pos.y += (h - pos.y) * eased;
            target.y += (h - target.y) * eased;
        }
        break;
    case 1:
        // Coinciding points give the look-at matrix no direction, so the target is moved 0.1
        // towards the enemy, or down when the two stand on one spot.
        if (length3(sub(pos, target)) == 0.0f) {
            const Vector toEnemy = sub(b.enemyPosition, b.playerPosition);
            if (length3(toEnemy) > 0.0f) {
                target = point(add(target, scaled(unit3(toEnemy), 0.1f)));
            } else {
                target.y -= 0.1f;
            }
        }
        break;
    case 2:
        if (ports_.headNode && ports_.headNode(true, false, &head)) {
            head.y -= 0.2f;
            // Follows the node as it moves: the path's own target counts fully at the start and
            // not at all at the end.
            target = point(add(target, scaled(sub(head, target), eased)));
        }
        break;
    default:
        break;
    }

    Vector hit;
    // Pulls the camera to 0.1 in front of what blocks its view: with the camera 3 from the target
    // and a wall at 2, it goes to 1.9. Hits within 0.2 of the target are ignored, as they would
    // put the camera almost on it.
    if (castBg(target, pos, &hit) && length3(sub(hit, target)) > 0.2f) {
        pos = point(sub(hit, scaled(unit3(sub(pos, target)), 0.1f)));
    }
    Matrix44 frameMatrix;
    Gf::buildLookAtFrame(frameMatrix, pos, target, up);
    if (camera) {
        camera->setMatrix(frameMatrix);
        camera->setHalfFov(fov * kPi / 180.0f * 0.5f);
    }
}

EncountCameraController* makeEncountCameraController(EncountCameraBlock* block, const EncountCameraPorts& ports) {
    if (!block) return nullptr;
    return new EncountCameraController(block, ports);
}

namespace {

// The scene camera as the controller drives it: its matrix and its field of view (twice the
// half angle). The first values come from the controller's reset, before the control has run
// on its camera: they wait until it does. The focus parameters have no reader in the scene's
// camera (its depth of field is the screen filters'): they are dropped.
class SceneEncountCamera final : public IEncountCamera {
public:
    // Called before each update of the controller; the first call also delivers the values that
    // reset left waiting.
    void bind(scene::SceneObject* camera) {
        camera_ = camera;
        flush();
    }
    void setMatrix(const Matrix44& matrix) override {
        matrix_ = matrix;
        hasMatrix_ = true;
        flush();
    }
    void setHalfFov(float radians) override {
        halfFov_ = radians;
        hasFov_ = true;
        flush();
    }
    void setFocusParameters(bool, float, float, float, float, float, std::int32_t) override {}

private:
    void flush() {
        // The flags stay set while no camera is bound, so the latest matrix and angle are kept for
        // bind.
        if (camera_ == nullptr) return;
        if (hasMatrix_) camera_->setMatrix(matrix_, 0, 1);
        if (scene::SceneCamera* c = camera_->asCamera(); c != nullptr && hasFov_) c->setFov(2.0f * halfFov_, 0, true);
        hasMatrix_ = hasFov_ = false;
    }
    scene::SceneObject* camera_ = nullptr;
    Matrix44 matrix_{};
    float halfFov_ = 0.0f;
    bool hasMatrix_ = false, hasFov_ = false;
};

std::int32_t sceneTimeMs() {
    scene::Scene* s = scene::Scene::getInstance();
    return s ? static_cast<std::int32_t>(s->totalMsScaled()) : 0;
}

// The control record and its update in one: the scene owns it and deletes it with its slot.
class EncountCameraSceneControl final : public scene::SceneObjectControlBase, public scene::ISceneObjectControl {
public:
    explicit EncountCameraSceneControl(EncountCameraController* controller)
        : scene::SceneObjectControlBase(this), controller_(controller) {
        flags |= kFlagOwnedByScene;
        // Runs in the constructor body because camera_ is declared after controller_ and has to be
        // constructed before reset writes to it.
        controller_->reset(&camera_);
    }
    ~EncountCameraSceneControl() override { delete controller_; }
    void update(scene::SceneObject* object, std::int32_t, std::int32_t) override {
        camera_.bind(object);
        controller_->update(&camera_);
    }

private:
    EncountCameraController* controller_;
    SceneEncountCamera camera_;
};

}  // namespace

// Returns the control's slot, or -1 with nothing created when the block, the scene or a camera
// object is missing. A camera of -1 stands for the scene's current one. The block is used by
// pointer in each update, so it must outlive the control.
std::int32_t createEncountCamera(EncountCameraBlock* block, std::int32_t camera) {
    scene::Scene* s = scene::Scene::getInstance();
    if (!block || !s) return -1;
    const std::int32_t owner = camera == -1 ? s->currentCameraHandle() : camera;
    scene::SceneObject* object = s->findObject(owner);
    if (!object || !object->asCamera()) return -1;
    EncountCameraPorts ports;
    ports.sceneTime = &sceneTimeMs;
    // Not deleted here: the control carries the flag that makes the scene its owner, and its
    // destructor deletes the controller.
    auto* control = new EncountCameraSceneControl(makeEncountCameraController(block, ports));
    const std::int32_t slot = s->addControlSlot(control);
    s->setControlOwner(slot, owner, true);
    s->registerControl(slot, kEncountCameraControlGroup, -1, true);
    return slot;
}

}  // namespace vireo::zone
