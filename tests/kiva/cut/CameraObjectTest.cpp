/*
 * Drives camera objects from binary images built in memory and checks what they report: time,
 * chosen camera, eye, aim, up, lens, roll, switch events and the refusal of damaged data. The
 * writer turns a camera description into bytes, the node factory copies or adopts them as a
 * resource node on a movable heap, and a CameraObject made from that node evaluates the curves on
 * Update. Results are read from the getters after Update, and a node has to outlive the objects
 * that read it.
 */
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Cut/Plugins/CameraObject.h>
#include <Kiva/Engine/Cut/Plugins/CameraResourceNode.h>
#include <Kiva/Engine/Memory/Alternative/ResourceHeaps.h>
#include <Kiva/Engine/Memory/EngineLog.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "../memory/MovableTestSupport.h"
#include <writers/CameraWriter.h>

namespace {

namespace Eng = ::Varn::Kiva::Engine;
namespace P = Eng::Cut::Plugins;
namespace Alt = Eng::Memory::Alternative;
namespace SG = Eng::Dw::SceneGraph;
using Eng::Math::Matrix44;
using Eng::Math::Vector;
using cameratest::Camera;
using cameratest::CameraRecord;
using cameratest::Linear;
using cameratest::Track;

std::vector<std::pair<std::string, int>>* gLines = nullptr;
int Record(const char* text, int level) {
    if (gLines) gLines->emplace_back(text, level);
    return 0;
}

constexpr std::int64_t kFrame = 10000;  // camera curves run at 30 frames a second

// The record pointers are taken during the callback, because the parameter objects may hold other
// values by the time a test looks.
struct Switch {
    std::int64_t time;
    const P::CutCameraParameter* current;
    const P::CutCameraParameter* previous;
    const std::uint8_t* currentRecord;
    const std::uint8_t* previousRecord;
};

class Recorder : public P::ICameraSwitchListener {
public:
    void OnCameraSwitched(const std::int64_t* time, const P::CutCameraParameter* current,
                          const P::CutCameraParameter* previous) override {
        calls.push_back({*time, current, previous, current->record, previous ? previous->record : nullptr});
    }
    std::vector<Switch> calls;
};

struct ObjectDeleter {
    void operator()(P::CameraObject* object) const { delete object; }
};
using ObjectPtr = std::unique_ptr<P::CameraObject, ObjectDeleter>;

class CameraObjectTest : public ::testing::Test {
protected:
    void SetUp() override {
        Alt::SetResourceSeparateHeap(heap_.Get());
        saved_ = Eng::engineLogCallback;
        Eng::engineLogCallback = &Record;
        gLines = &lines_;
    }
    // Objects go first, then the nodes whose data they read, then the filler blocks. The heap
    // stays registered until all of these are released.
    void TearDown() override {
        objects_.clear();
        nodes_.clear();
        for (Alt::IHandle* filler : fillers_) heap_->FreeHandle(filler);
        Eng::engineLogCallback = saved_;
        gLines = nullptr;
        Alt::SetResourceSeparateHeap(nullptr);
    }
    // The node's block is allocated after a filler, so a test can free the filler and compact the
    // heap to make the block move. The result is null when the factory refuses the bytes;
    // otherwise nodes_ holds a reference and the returned pointer is borrowed.
    P::CameraResourceNode* MakeNode(const std::vector<std::uint8_t>& bytes) {
        fillers_.push_back(heap_->AllocateHandle(4096, 128, "filler"));
        SG::ReferencePtr<SG::Resource::ResourceNode> out;
        factory_.CreateNodeFromMemory(out, &P::kTypeCamera, "cam", bytes.data(), std::uint32_t(bytes.size()), 0);
        nodes_.push_back(out);
        return static_cast<P::CameraResourceNode*>(out.Get());
    }
    P::CameraObject* Make(const Camera& camera) {
        P::CameraResourceNode* node = MakeNode(cameratest::WriteCamera(camera).bytes);
        if (!node) return nullptr;
        objects_.emplace_back(P::CameraObjectFactory(node).Create());
        return objects_.back().get();
    }
    bool Logged(const std::string& text, int level) const {
        for (const auto& [line, lv] : lines_)
            if (line == text && lv == level) return true;
        return false;
    }

    memtest::SeparateHeap heap_{1 << 20};
    P::CameraResourceNodeFactory factory_;
    std::vector<Alt::IHandle*> fillers_;
    std::vector<SG::ReferencePtr<SG::Resource::ResourceNode>> nodes_;
    std::vector<ObjectPtr> objects_;
    std::vector<std::pair<std::string, int>> lines_;
    Eng::EngineLogFunction saved_ = nullptr;
};

void ExpectVector(const Vector& v, float x, float y, float z, float w, float tolerance = 1e-4f) {
    EXPECT_NEAR(v.x, x, tolerance);
    EXPECT_NEAR(v.y, y, tolerance);
    EXPECT_NEAR(v.z, z, tolerance);
    EXPECT_NEAR(v.w, w, tolerance);
}

// One camera whose single eye node moves along X by one unit a frame.
Camera MovingEye(float offset) {
    // Track 0 stays at 0 and serves as the switcher, which selects camera 0. Track 1 grows by 1 a
    // frame, so the eye's X reads back the frame that was evaluated.
    Camera c;
    c.timeOffset = offset;
    c.curves = cameratest::WriteCurves({Track{{"tx", Linear{0, 0}}}, Track{{"tx", Linear{0, 1}}}});
    CameraRecord r;
    r.eye = {1};
    c.cameras = {r};
    return c;
}

// 150000 ticks with an offset of 2.5 give 15 + 2.5 = 17.5. Fractions of a frame are kept: 5000
// ticks read the curve at 0.5.
TEST_F(CameraObjectTest, TimeIsTicksOverTenThousandPlusTheOffset) {
    struct Case {
        std::int64_t ticks;
        float offset;
        float frame;
    } cases[] = {{0, 12.5f, 12.5f}, {300000, 0.0f, 30.0f}, {150000, 2.5f, 17.5f}, {5000, 0.0f, 0.5f}};
    for (const Case& c : cases) {
        P::CameraObject* camera = Make(MovingEye(c.offset));
        ASSERT_NE(camera, nullptr);
        camera->Update(&c.ticks);
        EXPECT_NEAR(camera->GetEyePosition().x, c.frame, 1e-3f) << c.ticks << " " << c.offset;
    }
}

// 1.9 chooses camera 1 because the fraction is dropped; 7.0 with three cameras is held at 2, and
// -4.0 at 0. A record's near clip is its index plus one, so GetNearClip shows that the chosen
// record was really read.
TEST_F(CameraObjectTest, TheSwitcherPicksTheCameraTruncatedAndHeldInRange) {
    struct Case {
        float value;
        int cameras;
        int index;
    } cases[] = {{1.9f, 3, 1}, {-0.5f, 3, 0}, {7.0f, 3, 2}, {-4.0f, 3, 0}, {0.99f, 2, 0}, {2.0f, 3, 2}};
    for (const Case& c : cases) {
        Camera cam;
        cam.curves = cameratest::WriteCurves({Track{{"tx", Linear{c.value, 0}}}});
        for (int i = 0; i < c.cameras; ++i) {
            CameraRecord r;
            r.nearClip = float(i + 1);
            cam.cameras.push_back(r);
        }
        P::CameraObject* camera = Make(cam);
        ASSERT_NE(camera, nullptr);
        const std::int64_t t = 0;
        camera->Update(&t);
        EXPECT_EQ(camera->GetCameraIndex(), c.index) << c.value;
        EXPECT_EQ(camera->GetNearClip(), float(c.index + 1)) << c.value;
    }
}

TEST_F(CameraObjectTest, ARecordWithoutNodesPutsEverythingAtTheOrigin) {
    Camera cam;
    cam.curves = cameratest::WriteCurves({Track{{"tx", Linear{0, 0}}}});
    cam.cameras = {CameraRecord{}};
    P::CameraObject* camera = Make(cam);
    const std::int64_t t = 123456;
    camera->Update(&t);
    ExpectVector(camera->GetEyePosition(), 0, 0, 0, 1);
    ExpectVector(camera->GetAimPosition(), 0, 0, 0, 1);
    ExpectVector(camera->GetUpPoint(), 0, 0, 0, 1);
}

TEST_F(CameraObjectTest, ListenersHearEachChangeOfCameraOnce) {
    Camera cam;
    // Camera 0 for frames 0..9, camera 1 from frame 10.
    cam.curves = cameratest::WriteCurves({Track{{"tx", Linear{0, 0.1f}}}});
    cam.cameras = {CameraRecord{}, CameraRecord{}};
    P::CameraObject* camera = Make(cam);
    Recorder a, b;
    camera->AddSwitchListener(&a);
    camera->AddSwitchListener(&b);
    // Had this second registration been kept, a would hear 6 calls instead of 3.
    camera->AddSwitchListener(&a);  // already there
    for (std::int64_t frame : {0, 1, 15, 16, 5}) {
        const std::int64_t t = frame * kFrame;
        camera->Update(&t);
    }
    ASSERT_EQ(a.calls.size(), 3u);
    EXPECT_EQ(b.calls.size(), 3u);
    EXPECT_EQ(a.calls[0].time, 0);
    EXPECT_EQ(a.calls[0].previous, nullptr);
    EXPECT_EQ(a.calls[1].time, 15 * kFrame);
    ASSERT_NE(a.calls[1].previous, nullptr);
    // The previous parameters are those of the last update, on camera 0.
    EXPECT_EQ(a.calls[1].previousRecord, a.calls[0].currentRecord);
    EXPECT_EQ(a.calls[1].currentRecord, a.calls[0].currentRecord + 80);
    EXPECT_EQ(a.calls[2].time, 5 * kFrame);
    EXPECT_EQ(a.calls[2].currentRecord, a.calls[0].currentRecord);
    EXPECT_EQ(camera->GetCameraIndex(), 0);
}

TEST_F(CameraObjectTest, LensValuesAndProjection) {
    Camera cam;
    cam.curves = cameratest::WriteCurves({Track{{"tx", Linear{0, 0}}}, Track{{"ty", Linear{35, 0}}}});
    CameraRecord withFocal;
    withFocal.verticalAperture = 24, withFocal.horizontalAperture = 36, withFocal.nearClip = 2,
    withFocal.farClip = 500, withFocal.focalTrack = 1;
    cam.cameras = {withFocal};
    P::CameraObject* camera = Make(cam);
    const std::int64_t t = 0;
    camera->Update(&t);
    EXPECT_FLOAT_EQ(camera->GetFocalLength(), 35.0f);
    EXPECT_NEAR(camera->GetFieldOfView(), 37.85f, 0.01f);
    EXPECT_FLOAT_EQ(camera->GetAspect(), 1.5f);
    Matrix44 projection;
    camera->GetProjection(projection);
    for (auto [depth, expected] : {std::pair{2.0f, 0.0f}, std::pair{500.0f, 1.0f}}) {
        Vector clip;
        // The camera looks down -Z, so a point at depth d sits at z = -d. After the divide by w
        // the near plane gives 0 and the far plane 1.
        projection.transformVector(clip, Vector(0, 0, -depth, 1));
        EXPECT_NEAR(clip.z / clip.w, expected, 1e-5f) << depth;
    }
    // A focal track without "ty" and a track the curves lack read as 35 and roll 0.
    for (std::uint16_t track : {std::uint16_t(0), std::uint16_t(77)}) {
        Camera other = cam;
        // The 45 in "rx" of track 0 would show up as roll if the missing roll track 77 fell back
        // to track 0.
        other.curves = cameratest::WriteCurves({Track{{"tx", Linear{0, 0}}, {"rx", Linear{45, 0}}}});
        other.cameras[0].focalTrack = track;
        other.cameras[0].rollTrack = 77;
        P::CameraObject* plain = Make(other);
        plain->Update(&t);
        EXPECT_FLOAT_EQ(plain->GetFocalLength(), 35.0f);
        EXPECT_FLOAT_EQ(plain->GetRoll(), 0.0f);
    }
}

// The aim and up chains continue from the end of the eye chain. In the first case the child's (0,
// 1, 0) turns 90 degrees about Z to (-1, 0, 0) and moves by 10 to x = 9; the up offset of 2
// becomes -2 and gives 7. Scale comes before rotation: applied after it, sx = 2 would put the eye
// at 8.
TEST_F(CameraObjectTest, EyeAimAndUpChains) {
    // Track 1: the root (moved, turned, scaled); track 2: a child; 3: aim; 4: up.
    struct Case {
        Track root;
        Vector eye, aim, up;
    } cases[] = {
        {Track{{"tx", {10, 0}}, {"rz", {90, 0}}, {"sx", {2, 0}}, {"sy", {1, 0}}, {"sz", {1, 0}}},
         {9, 0, 0, 1}, {9, 0, -5, 1}, {7, 0, 0, 1}},
        // Rows scale with the node's axes: the child's Y step doubles.
        {Track{{"sy", {2, 0}}}, {0, 2, 0, 1}, {0, 2, -5, 1}, {0, 6, 0, 1}},
        // X first, then Y: Y turns to Z about X, and Z to X about Y.
        {Track{{"rx", {90, 0}}, {"ry", {90, 0}}}, {1, 0, 0, 1}, {1, 5, 0, 1}, {3, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        Camera cam;
        cam.curves = cameratest::WriteCurves({Track{{"tx", {0, 0}}}, c.root, Track{{"ty", {1, 0}}},
                                              Track{{"tz", {-5, 0}}}, Track{{"ty", {2, 0}}}});
        CameraRecord r;
        r.eye = {1, 2};
        r.aim = {3};
        r.up = {4};
        cam.cameras = {r};
        P::CameraObject* camera = Make(cam);
        const std::int64_t t = 0;
        camera->Update(&t);
        const Vector& e = camera->GetEyePosition();
        ExpectVector(e, c.eye.x, c.eye.y, c.eye.z, 1);
        ExpectVector(camera->GetAimPosition(), c.aim.x, c.aim.y, c.aim.z, 1);
        ExpectVector(camera->GetUpPoint(), c.up.x, c.up.y, c.up.z, 1);
    }
}

// The turn is right-handed about the axis from aim to eye, +Z here, so a quarter turn takes +Y to
// -X. The result is a unit direction with w 0 even when the up point is 5 units away.
TEST_F(CameraObjectTest, RollTurnsTheUpVectorAboutTheViewAxis) {
    const Vector eye(0, 0, 0, 1), aim(0, 0, -1, 1), up(0, 1, 0, 1);
    ExpectVector(P::computeCameraUpVector(up, eye, aim, 0.0f), 0, 1, 0, 0);
    ExpectVector(P::computeCameraUpVector(up, eye, aim, 1.5707964f), -1, 0, 0, 0);
    ExpectVector(P::computeCameraUpVector(Vector(0, 5, 0, 1), eye, Vector(0, 0, -9, 1), 3.1415927f), 0, -1, 0, 0);

    // The camera's own roll comes from the record's roll track in degrees.
    Camera cam;
    // Track 0 serves both as switcher, with "tx" at 0, and as roll track, with "rx" at 90 degrees.
    // Aim and up repeat the geometry of the direct calls, so the quarter turn gives the same
    // vector.
    cam.curves = cameratest::WriteCurves({Track{{"tx", {0, 0}}, {"rx", {90, 0}}}, Track{{"tz", {-1, 0}}},
                                          Track{{"ty", {1, 0}}}});
    CameraRecord r;
    r.aim = {1};
    r.up = {2};
    r.rollTrack = 0;
    cam.cameras = {r};
    P::CameraObject* camera = Make(cam);
    const std::int64_t t = 0;
    camera->Update(&t);
    EXPECT_NEAR(camera->GetRoll(), 1.5707964f, 1e-6f);
    ExpectVector(camera->GetUpVector(), -1, 0, 0, 0);
}

TEST_F(CameraObjectTest, AxisRotationMatchesRodrigues) {
    Vector axis;
    Vector(1, -2, 3, 0).normalize3(axis);
    const Vector v(0.3f, 0.7f, -1.1f, 0);
    for (float angle : {0.0f, 0.4f, -2.5f}) {
        Matrix44 r;
        P::makeAxisRotation(r, axis, angle);
        Vector turned;
        r.transformDirection(turned, v);
        Vector cross;
        axis.cross3(cross, v);
        const float dot = axis.x * v.x + axis.y * v.y + axis.z * v.z;
        const float c = std::cos(angle), s = std::sin(angle);
        // Computed from cross and dot products without a matrix, so it checks makeAxisRotation
        // independently. At angle 0 the sum reduces to v itself, and the negative angle checks the
        // turning sense.
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(turned[i], v[i] * c + cross[i] * s + axis[i] * dot * (1 - c), 1e-5f) << angle << " " << i;
    }
}

// The curves hold tracks 0 and 1 only, so switcher track 9 is absent and no camera is chosen. An
// update that went ahead would put the eye at x = 50; instead the object keeps its starting
// values, index -1 among them, and calls no listener.
TEST_F(CameraObjectTest, AMissingSwitcherChangesNothing) {
    Camera cam = MovingEye(0);
    cam.switcherTrack = 9;
    P::CameraObject* camera = Make(cam);
    Recorder listener;
    camera->AddSwitchListener(&listener);
    const std::int64_t t = 50 * kFrame;
    camera->Update(&t);
    EXPECT_TRUE(Logged("[ERROR] Camera:Switcherデータがありません\n", 3));
    EXPECT_TRUE(listener.calls.empty());
    EXPECT_EQ(camera->GetCameraIndex(), -1);
    ExpectVector(camera->GetEyePosition(), 0, 0, 0, 1);
    EXPECT_FLOAT_EQ(camera->GetNearClip(), 0.5f);
    EXPECT_FLOAT_EQ(camera->GetFocalLength(), 35.0f);
    EXPECT_FLOAT_EQ(camera->GetAspect(), 1.0f);
}

// The switcher can be read here, but there is no record to hold its index to, so the starting
// values stay.
TEST_F(CameraObjectTest, NoCameraRecordsChangeNothing) {
    Camera cam = MovingEye(0);
    cam.cameras.clear();
    P::CameraObject* camera = Make(cam);
    Recorder listener;
    camera->AddSwitchListener(&listener);
    const std::int64_t t = 0;
    camera->Update(&t);
    EXPECT_TRUE(listener.calls.empty());
    EXPECT_EQ(camera->GetCameraIndex(), -1);
    EXPECT_FLOAT_EQ(camera->GetNearClip(), 0.5f);
}

// The object is made before the block moves and updated after it, so the update has to work from
// the node's current address and not from one kept since creation.
TEST_F(CameraObjectTest, ResultsFollowTheBlockWhenItMoves) {
    Camera cam = MovingEye(0);
    cam.cameras[0].nearClip = 3.0f;
    P::CameraObject* camera = Make(cam);
    P::CameraResourceNode* node = static_cast<P::CameraResourceNode*>(nodes_.back().Get());
    const std::uint8_t* before = node->GetData();
    heap_->FreeHandle(fillers_.back());
    // Dropped from the list so that TearDown does not free it a second time.
    fillers_.pop_back();
    heap_->CompactLow();
    ASSERT_NE(node->GetData(), before);
    EXPECT_EQ(node->GetData(), node->GetBlock()->GetAddress());
    const std::int64_t t = 7 * kFrame;
    camera->Update(&t);
    EXPECT_NEAR(camera->GetEyePosition().x, 7.0f, 1e-4f);
    EXPECT_FLOAT_EQ(camera->GetNearClip(), 3.0f);
    EXPECT_EQ(camera->GetParameter().record, node->GetData() + cameratest::WriteCamera(cam).records);
}

TEST_F(CameraObjectTest, NodesOwnCopiesButNotBlocksTheyAreHanded) {
    const auto bytes = cameratest::WriteCamera(MovingEye(0)).bytes;
    P::CameraResourceNode* copy = MakeNode(bytes);
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->OwnsBlock());
    EXPECT_EQ(copy->GetResourceType(), P::kTypeCamera);
    EXPECT_STREQ(copy->GetName(), "cam");

    Alt::IHandle* block = heap_->AllocateHandle(bytes.size(), 16, "caller");
    std::memcpy(block->GetAddress(), bytes.data(), bytes.size());
    {
        // CreateNode works on the caller's block without owning it. At the end of the scope the
        // object, declared later, is destroyed before the node it reads.
        SG::ReferencePtr<P::CameraResourceNode> adopted(
            static_cast<P::CameraResourceNode*>(factory_.CreateNode(&P::kTypeCamera, "adopted", block, 0)));
        ASSERT_TRUE(adopted);
        EXPECT_FALSE(adopted->OwnsBlock());
        ObjectPtr object(P::CameraObjectFactory(adopted.Get()).Create());
        const std::int64_t t = 4 * kFrame;
        object->Update(&t);
        EXPECT_NEAR(object->GetEyePosition().x, 4.0f, 1e-4f);
    }
    // The caller's block outlives the node and is the caller's to free.
    EXPECT_EQ(std::memcmp(block->GetAddress(), bytes.data(), bytes.size()), 0);
    heap_->FreeHandle(block);
    EXPECT_FALSE(factory_.TakesHandle());
}

// Each defect damages one spot in an otherwise valid image, so a failing case points to the check
// involved. The second camera has a two-node aim list, which gives the defects in its record a
// real list to break.
TEST_F(CameraObjectTest, DamagedBinariesAreRefused) {
    Camera cam = MovingEye(0);
    cam.cameras.push_back(cam.cameras[0]);
    cam.cameras[1].aim = {1, 1};
    const cameratest::Written good = cameratest::WriteCamera(cam);
    using Bytes = std::vector<std::uint8_t>;
    // Start of the second 80-byte record. The counts damaged below are signed bytes: 0x80 reads as
    // -128 and 0xFF as -1, while 100 cameras would need 8000 bytes of records.
    const std::size_t second = good.records + 80;
    struct Defect {
        const char* what;
        std::function<void(Bytes&)> damage;
    } defects[] = {
        {"shorter than the header", [](Bytes& b) { b.resize(15); }},
        {"chunk past the end", [](Bytes& b) { b[14] = 0xF0, b[15] = 0xFF; }},
        {"curve size past the end", [&](Bytes& b) { b[good.curveBlock + 11] = 0x7F; }},
        {"table past the end", [&](Bytes& b) { b[good.curveBlock + 15] = 0x10; }},
        {"negative camera count", [&](Bytes& b) { b[good.table + 6] = 0x80; }},
        {"records past the end", [&](Bytes& b) { b[good.table + 6] = 100; }},
        {"eye list past the end", [&](Bytes& b) { b[good.records + 55] = 0x40; }},
        {"negative node count", [&](Bytes& b) { b[second + 50] = 0xFF; }},
        {"aim list longer than the image", [&](Bytes& b) { b[second + 50] = 120; }},
        {"cut inside the records", [&](Bytes& b) { b.resize(second + 40); }},
    };
    // The undamaged image has to load, or the refusals below would prove nothing.
    ASSERT_NE(MakeNode(good.bytes), nullptr);
    for (const Defect& d : defects) {
        Bytes bytes = good.bytes;
        d.damage(bytes);
        lines_.clear();
        EXPECT_EQ(MakeNode(bytes), nullptr) << d.what;
        EXPECT_TRUE(Logged("[ERROR] Camera:カメラバイナリが壊れています。name=cam\n", 3)) << d.what;
        EXPECT_FALSE(P::CheckCameraBinary(bytes.data(), std::uint32_t(bytes.size()))) << d.what;
    }
}

// A missing track in a chain adds no movement. Eye {1, 500} moves by track 1 alone, to x = 3 at
// frame 3, and aim {60000} adds nothing to that, so it coincides with the eye.
TEST_F(CameraObjectTest, TrackIndicesTheCurvesLackReadAsMissing) {
    Camera cam = MovingEye(0);
    cam.cameras[0].eye = {1, 500};
    cam.cameras[0].aim = {60000};
    P::CameraObject* camera = Make(cam);
    const std::int64_t t = 3 * kFrame;
    camera->Update(&t);
    ExpectVector(camera->GetEyePosition(), 3, 0, 0, 1);
    ExpectVector(camera->GetAimPosition(), 3, 0, 0, 1);
}

}  // namespace
