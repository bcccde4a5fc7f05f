// The encounter camera on plain values: the system rows, the camera kinds and path points,
// the wall tests through the block manager's ray cast, the eased field of view and the
// finish one frame before the end.
#include <app/common/zone/EncountCameraController.h>
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/object/SceneObjects.h>
#include <util/lib_sys/ThreadUtil.h>

#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include <app/common/loader/BgInterface.h>

namespace {

using vireo::bg::BgInterface;
using vireo::bg::GfCollisionResultRaycast;
using namespace vireo::zone;

constexpr float kPi = 3.14159265358979f;

std::int32_t gNow = 0;
float gRate = 30.0f;
std::int32_t sceneTime() { return gNow; }
float frameRate() { return gRate; }

// A wall: the plane x = gWallX, hit when a cast reaches or crosses it.
bool gWall = false;
float gWallX = 0.0f;
std::vector<std::int32_t> gFilters;
bool wallCast(const Vector& from, const Vector& to, std::int32_t filter, bool, GfCollisionResultRaycast* out) {
    gFilters.push_back(filter);
    if (!gWall) return false;
    const float a = from.x - gWallX, b = to.x - gWallX;
    if ((a < 0.0f) == (b < 0.0f) && b != 0.0f) return false;
    const float t = a == b ? 0.0f : a / (a - b);
    out->position = {from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t, from.z + (to.z - from.z) * t, 1.0f};
    out->normal = {a < 0.0f ? -1.0f : 1.0f, 0.0f, 0.0f, 0.0f};
    return true;
}

struct Camera : IEncountCamera {
    void setMatrix(const Matrix44& m) override { matrix = m; ++matrices; }
    void setHalfFov(float radians) override { fov = radians * 2.0f * 180.0f / kPi; }
    void setFocusParameters(bool on, float, float, float, float, float, std::int32_t) override { focus = on; }
    Matrix44 matrix{};
    float fov = 0.0f;
    std::int32_t matrices = 0;
    bool focus = false;
};

float distance(const Vector& a, const Vector& b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

class EncountCameraTest : public ::testing::Test {
protected:
    void SetUp() override {
        gNow = 1000;
        gRate = 30.0f;
        gWall = false;
        gFilters.clear();
        bg_.onInitialize();
        vireo::bg::setBgPhysicsCast(wallCast);
        ports_.sceneTime = sceneTime;
        ports_.frameRate = frameRate;
        // Field camera 10 back from the origin looking along +Z; player at the origin, enemy 4
        // ahead.
        block_.startMatrix[0] = {1, 0, 0, 0};
        block_.startMatrix[1] = {0, 1, 0, 0};
        block_.startMatrix[2] = {0, 0, 1, 0};
        block_.startMatrix[3] = {0, 2, -10, 1};
        block_.playerPosition = {0, 0, 0, 1};
        block_.enemyPosition = {0, 0, 4, 1};
        block_.playerForward = {0, 0, 1, 0};
        block_.enemyForward = {0, 0, -1, 0};
        block_.startTarget = {0, 1, 0, 1};
        block_.startFov = 60.0f;
        block_.leaderHeight = 1.6f;
        block_.enemyHeight = 1.8f;
        block_.leaderWidth = 0.5f;
        block_.enemyWidth = 0.6f;
        block_.enemyBoxWidth = 0.4f;
    }
    void TearDown() override {
        vireo::bg::setBgPhysicsCast(nullptr);
        bg_.onTerminate();
    }
    BgInterface bg_;
    EncountCameraPorts ports_;
    EncountCameraBlock block_;
    Camera camera_;
};

struct Row {
    const char* name;
    std::uint8_t bytes[8];
};
std::vector<Row> gRows;
const std::uint8_t* systemRecord(const char* name) {
    for (const Row& r : gRows) {
        if (std::strcmp(r.name, name) == 0) return r.bytes;
    }
    return nullptr;
}

TEST_F(EncountCameraTest, SystemRowsGiveTheSettingsAndMissingRowsTheDefaults) {
    gRows.clear();
    EncountCameraController plain(&block_, ports_);
    EXPECT_FLOAT_EQ(plain.moveDistance(), 5.0f);
    EXPECT_EQ(plain.moveTime(), 1332);
    EXPECT_FLOAT_EQ(plain.fovSetting(), 70.0f);

    ports_.systemRecord = systemRecord;
    EncountCameraController noRows(&block_, ports_);
    EXPECT_EQ(noRows.moveTime(), 1332);

    Row dist{"fld_enc_dist", {}}, time{"fld_enc_time", {}}, fov{"fld_enc_fov", {}};
    const float d = 3.5f, f = 55.0f;
    const std::int32_t t = 2000;
    std::memcpy(dist.bytes, &d, 4);
    std::memcpy(time.bytes + 4, &t, 4);  // the time is the row's second word
    std::memcpy(fov.bytes, &f, 4);
    gRows = {dist, time, fov};
    EncountCameraController rows(&block_, ports_);
    EXPECT_FLOAT_EQ(rows.moveDistance(), 3.5f);
    EXPECT_EQ(rows.moveTime(), 2000);
    EXPECT_FLOAT_EQ(rows.fovSetting(), 55.0f);
    gRows.clear();
}

TEST_F(EncountCameraTest, CameraKindsFollowTheEncounterKind) {
    const std::int32_t cases[][2] = {{0, 2}, {5, 0}, {6, 0}, {1, 1}, {3, 1}, {7, 1}};
    for (const auto& c : cases) {
        chooseEncountCameraKind(&block_, c[0]);
        EXPECT_EQ(block_.cameraKind, c[1]) << "encounter kind " << c[0];
    }
}

TEST_F(EncountCameraTest, AClosePairIsASideViewOfTheMidpointThatFinishesAtOnce) {
    block_.enemyPosition = {0.05f, 3.0f, 0.06f, 0.0f};
    chooseEncountCameraKind(&block_, 0);
    EXPECT_EQ(block_.cameraKind, 1);
    EXPECT_FLOAT_EQ(block_.enemyPosition.x, 0.025f);
    EXPECT_FLOAT_EQ(block_.enemyPosition.y, 1.5f);
    EXPECT_FLOAT_EQ(block_.enemyPosition.z, 0.03f);
    EXPECT_FLOAT_EQ(block_.enemyPosition.w, 1.0f);
    EncountCameraController controller(&block_, ports_);
    controller.reset(&camera_);
    controller.update(&camera_);
    EXPECT_EQ(block_.moveFinished, 1);
}

TEST_F(EncountCameraTest, PathPointsPerKind) {
    struct Case {
        std::int32_t kind;
        std::int32_t points;
        bool focus;
    } cases[] = {{0, 3, false}, {1, 4, false}, {2, 4, true}};
    for (const Case& c : cases) {
        block_.cameraKind = c.kind;
        Camera camera;
        EncountCameraController controller(&block_, ports_);
        controller.reset(&camera);
        ASSERT_TRUE(controller.hasPath());
        EXPECT_EQ(controller.pathPoints(), c.points) << "kind " << c.kind;
        EXPECT_EQ(camera.focus, c.focus) << "kind " << c.kind;
        // The path starts at the field camera and its look target.
        EXPECT_FLOAT_EQ(controller.pathPosition(0).z, -10.0f);
        EXPECT_FLOAT_EQ(controller.pathTarget(0).y, 1.0f);
        // Reset shows the start camera and its field of view.
        EXPECT_FLOAT_EQ(camera.matrix[3].z, -10.0f);
        EXPECT_NEAR(camera.fov, 60.0f, 1e-4);
        EXPECT_EQ(controller.endTime() - controller.startTime(), 1332);
        EXPECT_EQ(controller.startTime(), 1000);
        // Every cast goes through the background collision with the encounter's filter.
        for (std::int32_t f : gFilters) EXPECT_EQ(f, 0x2000802);
        gFilters.clear();
    }
    // Side view: the end target is the raised middle of the pair, the camera behind the player.
    block_.cameraKind = 1;
    EncountCameraController side(&block_, ports_);
    side.reset(&camera_);
    EXPECT_FLOAT_EQ(side.pathTarget(3).z, 2.0f);
    EXPECT_FLOAT_EQ(side.pathTarget(3).y, (1.6f + 1.8f) / 2.0f);
    EXPECT_FLOAT_EQ(side.pathPosition(3).z, -2.0f);
    EXPECT_FLOAT_EQ(side.pathPosition(3).y, (1.6f + 1.8f) / 2.0f);
    EXPECT_FLOAT_EQ(std::fabs(side.pathPosition(3).x), 1.0f);
}

TEST_F(EncountCameraTest, TheFlagIsSetOneFrameBeforeTheEnd) {
    for (float rate : {30.0f, 60.0f}) {
        gRate = rate;
        gNow = 1000;
        block_.moveFinished = 0;
        EncountCameraController controller(&block_, ports_);
        controller.reset(&camera_);
        const std::int32_t end = controller.endTime();
        const std::int32_t frame = std::int32_t(std::floor(1000.0f / rate));
        for (std::int32_t t = 1000; t < end - frame; t += 7) {
            gNow = t;
            controller.update(&camera_);
            ASSERT_EQ(block_.moveFinished, 0) << "at " << t << " rate " << rate;
        }
        gNow = end - frame - 1;
        controller.update(&camera_);
        EXPECT_EQ(block_.moveFinished, 0) << rate;
        gNow = end - frame;
        controller.update(&camera_);
        EXPECT_EQ(block_.moveFinished, 1) << rate;
    }
}

TEST_F(EncountCameraTest, TheFieldOfViewEasesPerKind) {
    struct Case {
        std::int32_t kind;
        float (*ease)(float);
    } cases[] = {{0, [](float p) { return std::sin(p * kPi / 2.0f); }},
                 {1, [](float p) { return 1.0f - std::cos(p * kPi / 2.0f); }},
                 {2, [](float p) { return std::sin(p * kPi / 2.0f); }}};
    for (const Case& c : cases) {
        block_.cameraKind = c.kind;
        gNow = 1000;
        EncountCameraController controller(&block_, ports_);
        controller.reset(&camera_);
        for (float p : {0.0f, 0.25f, 0.5f, 0.9f}) {
            gNow = 1000 + std::int32_t(std::lround(p * 1332.0f));
            controller.update(&camera_);
            const float progress = float(gNow - 1000) / 1332.0f;
            const float expected = 60.0f + (controller.endFov() - 60.0f) * c.ease(progress);
            EXPECT_NEAR(camera_.fov, expected, 1e-3) << "kind " << c.kind << " p " << p;
        }
        gNow = 1000 + 1332;
        controller.update(&camera_);
        EXPECT_NEAR(camera_.fov, controller.endFov(), 1e-3);
        // At the end the camera sits on the path's last point.
        const Vector last = controller.pathPosition(controller.pathPoints() - 1);
        EXPECT_NEAR(distance(camera_.matrix[3], last), 0.0f, 1e-3) << "kind " << c.kind;
    }
}

TEST_F(EncountCameraTest, TheEndFieldOfViewIsFittedAndCappedAt85) {
    block_.cameraKind = 1;
    block_.leaderWidth = 9.5f;
    EncountCameraController wide(&block_, ports_);
    wide.reset(&camera_);
    const float reach = distance(wide.pathPosition(2), wide.pathTarget(2));
    EXPECT_NEAR(wide.endFov(), 2.0f * std::atan2(reach, 9.5f) * 180.0f / kPi, 1e-3);
    EXPECT_LT(wide.endFov(), 85.0f);

    // A narrow leader would give well over 85 degrees.
    block_.leaderWidth = 0.01f;
    block_.enemyPosition = {0, 0, 0.5f, 1};
    EncountCameraController close(&block_, ports_);
    close.reset(&camera_);
    EXPECT_FLOAT_EQ(close.endFov(), 85.0f);
}

TEST_F(EncountCameraTest, AFailedSideViewKeepsTheCameraAtItsStart) {
    block_.cameraKind = 1;
    block_.enemyHeight = 12.0f;
    block_.startTarget = {0, 2, 0, 1};  // level with the camera: the view is +Z
    EncountCameraController controller(&block_, ports_);
    controller.reset(&camera_);
    ASSERT_TRUE(controller.hasPath());
    EXPECT_EQ(controller.pathPoints(), 3);
    for (std::int32_t t = 1000; t <= 1000 + 1332; t += 111) {
        gNow = t;
        controller.update(&camera_);
        EXPECT_NEAR(distance(camera_.matrix[3], block_.startMatrix[3]), 0.0f, 1e-4) << "at " << t;
        EXPECT_NEAR(camera_.matrix[2].z, 1.0f, 1e-4) << "at " << t;
    }
    EXPECT_EQ(block_.moveFinished, 1);
}

TEST_F(EncountCameraTest, WallsStopThePathAndTheMovingCamera) {
    block_.cameraKind = 1;
    EncountCameraController open(&block_, ports_);
    open.reset(&camera_);
    const float sideX = open.pathPosition(3).x;  // the side the camera ends on
    ASSERT_NE(sideX, 0.0f);

    // A wall half-way to the end camera's side: reset puts blocked points on it.
    gWall = true;
    gWallX = sideX * 0.5f;
    EncountCameraController walled(&block_, ports_);
    walled.reset(&camera_);
    EXPECT_NEAR(walled.pathPosition(3).x, gWallX, 1e-4);

    // At the end the camera is 0.1 short of the wall along the ray from the target.
    gNow = 1000 + 1332;
    walled.update(&camera_);
    const Vector target = walled.pathTarget(3);
    const Vector onWall = walled.pathPosition(3);
    EXPECT_NEAR(distance(camera_.matrix[3], target), distance(onWall, target) - 0.1f, 1e-3);
    EXPECT_LT(std::fabs(camera_.matrix[3].x), std::fabs(gWallX));

    // A wall that rises after the reset: a hit more than 0.2 along the ray from the target
    // stops the camera 0.1 short of it, a nearer one leaves it where the path puts it.
    const Vector end = open.pathPosition(3);
    const float reach = distance(end, open.pathTarget(3));
    for (float along : {0.15f, 0.19f, 0.3f, 1.5f}) {
        gWall = false;
        gNow = 1000;
        EncountCameraController rising(&block_, ports_);
        rising.reset(&camera_);
        gWall = true;
        gWallX = target.x + (end.x - target.x) * along / reach;
        gNow = 1000 + 1332;
        rising.update(&camera_);
        const float expected = along > 0.2f ? along - 0.1f : reach;
        EXPECT_NEAR(distance(camera_.matrix[3], target), expected, 1e-3) << along;
    }
}

TEST_F(EncountCameraTest, HeadNodesRaiseTheCloseViewAndTurnTheEnemyView) {
    ports_.headNode = [](bool enemy, bool, Vector* out) {
        *out = enemy ? Vector{0, 5.2f, 4, 1} : Vector{0, 3.1f, 0, 1};
        return true;
    };
    block_.cameraKind = 0;
    EncountCameraController close(&block_, ports_);
    close.reset(&camera_);
    gNow = 1000 + 1332;
    close.update(&camera_);
    EXPECT_NEAR(camera_.matrix[3].y, 3.0f, 1e-3);  // head less 0.1

    block_.cameraKind = 2;
    gNow = 1000;
    EncountCameraController enemy(&block_, ports_);
    enemy.reset(&camera_);
    gNow = 1000 + 1332;
    enemy.update(&camera_);
    // The camera looks at the enemy's head lowered by 0.2.
    const Vector pos = camera_.matrix[3];
    const Vector look = {0 - pos.x, 5.0f - pos.y, 4 - pos.z, 0};
    const float len = std::sqrt(look.x * look.x + look.y * look.y + look.z * look.z);
    EXPECT_NEAR(camera_.matrix[2].x, look.x / len, 1e-3);
    EXPECT_NEAR(camera_.matrix[2].y, look.y / len, 1e-3);
    EXPECT_NEAR(camera_.matrix[2].z, look.z / len, 1e-3);
}

TEST(EncountCameraCreate, WithoutASceneThereIsNoControlId) {
    EncountCameraBlock block;
    EXPECT_EQ(createEncountCamera(&block), -1);
}

TEST(EncountCameraCreate, TheControllerRunsAsAControlOfTheSceneCamera) {
    ::vireo::ThreadUtil::initialize();
    auto* s = new ::vireo::scene::Scene;
    EncountCameraBlock block;
    EXPECT_EQ(createEncountCamera(nullptr), -1);
    EXPECT_EQ(createEncountCamera(&block, 0), -1);  // the world is no camera
    const std::int32_t slot = createEncountCamera(&block);
    ASSERT_NE(slot, -1);
    EXPECT_EQ(s->getControlOwner(slot), s->currentCameraHandle());
    EXPECT_EQ(s->controlGroupCount(kEncountCameraControlGroup), 1);
    s->updateActors(300000);  // two seconds of scene time: past the 1,332 ms move
    s->updateActors(300000);
    EXPECT_EQ(block.moveFinished, 0);
    s->runControlGroup(kEncountCameraControlGroup, 0);
    EXPECT_EQ(block.moveFinished, 1);
    delete s;  // the scene owns the control
}

// Run by the scene, the controller moves the scene camera it controls: its matrix and its
// field of view start at the field camera's view and move on with the scene's time, the same
// way the controller drives any camera.
TEST_F(EncountCameraTest, TheSceneCameraTakesTheControllersMatrixAndFieldOfView) {
    ::vireo::ThreadUtil::initialize();
    auto* s = new ::vireo::scene::Scene;
    const std::int32_t slot = createEncountCamera(&block_);
    ASSERT_NE(slot, -1);
    ::vireo::scene::SceneObject* camera = s->findObject(s->currentCameraHandle());
    ASSERT_NE(camera, nullptr);
    s->runControlGroup(kEncountCameraControlGroup, 0);
    Matrix44 m;
    camera->getMatrix(&m);
    EXPECT_FLOAT_EQ(m.row[3].y, 2.0f);
    EXPECT_FLOAT_EQ(m.row[3].z, -10.0f);
    EXPECT_NEAR(camera->asCamera()->getFov(0, true), 60.0f * kPi / 180.0f, 1e-4f);
    s->updateActors(300000);  // two seconds of scene time: past the 1,332 ms move
    s->updateActors(300000);
    s->runControlGroup(kEncountCameraControlGroup, 0);
    EXPECT_EQ(block_.moveFinished, 1);
    camera->getMatrix(&m);
    EXPECT_GT(distance(m.row[3], Vector(0, 2, -10, 1)), 1.0f);
    // It ends framing the two: nearer to them than the field camera was.
    EXPECT_LT(distance(m.row[3], Vector(0, 0, 2, 1)), distance(Vector(0, 2, -10, 1), Vector(0, 0, 2, 1)));
    delete s;
}

}  // namespace
