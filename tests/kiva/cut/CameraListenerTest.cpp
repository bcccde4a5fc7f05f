/*
 * Checks a camera listener with gtest: naming, creation and lookup of cameras in a world
 * container, look-at views, switch logging, relative placement and the switch value hook. Fake
 * cameras and a fake container stand in for the world, and small listener subclasses supply that
 * container or record what the listener passes on. Log text travels from the engine callback
 * through Record into the fixture's line list, so the fixture installs both before a test body
 * runs.
 */
#include <Kiva/Engine/Common/ISceneObject/IWorld.h>
#include <Kiva/Engine/Cut/Listeners/CutCameraListener.h>
#include <Kiva/Engine/Cut/Plugins/CameraObject.h>
#include <Kiva/Engine/Memory/EngineLog.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace Eng = ::Varn::Kiva::Engine;
namespace S = Eng::Cut::Scheduler;
namespace L = Eng::Cut::Listeners;
namespace Pl = Eng::Cut::Plugins;
namespace SO = Eng::Common::ISceneObject;
namespace Math = Eng::Math;

std::vector<std::pair<std::string, int>>* gLines = nullptr;
int Record(const char* text, int level) {
    if (gLines) gLines->emplace_back(text, level);
    return 0;
}

// Builds a clip pointer from a plain number. Nothing stands at that address, so it suits only
// calls that use the pointer's value, as MakeCameraName does, and must not be dereferenced.
S::IClip* ClipAt(std::uintptr_t address) {
    return reinterpret_cast<S::IClip*>(address);
}

struct Cameras;

// Stores what the listener sets so a test can read it back. Priority starts at 5, which makes the
// change to 0 on activation visible.
struct Camera : SO::ICamera {
    SO::ICameraContainer* GetContainer() override { return container; }
    const char* GetName() const override { return name.c_str(); }
    void SetPriority(std::int32_t p) override { priority = p; }
    std::int32_t GetPriority() const override { return priority; }
    void SetViewMatrix(const Math::Matrix44& m) override { view = m; }
    const Math::Matrix44& GetViewMatrix() const override { return view; }
    void SetProjectionMatrix(const Math::Matrix44& m) override { projection = m; }
    const Math::Matrix44& GetProjectionMatrix() const override { return projection; }
    std::int32_t GetIndex() override { return -1; }
    float GetValue() const override { return 0; }
    void SetValue(float) override {}
    SO::ICameraContainer* container = nullptr;
    std::string name;
    std::int32_t priority = 5;
    Math::Matrix44 view, projection;
};

struct Cameras : SO::ICameraContainer {
    // The map owns the cameras and callers borrow them. Creating a name that exists replaces its
    // Camera and destroys the old one, so earlier pointers to it dangle.
    SO::ICamera* CreateCamera(const char* name) override {
        auto& c = cameras[name];
        c = std::make_unique<Camera>();
        c->name = name;
        c->container = this;
        return c.get();
    }
    // The name is copied into a temporary std::string key before the erase, so the key stays valid
    // while the Camera that owns the characters is destroyed.
    void DestroyCamera(SO::ICamera* camera) override { cameras.erase(camera->GetName()); }
    SO::ICamera* CreateSlaveCamera() override { return nullptr; }
    void DestroySlaveCamera() override {}
    SO::ICamera* FindCamera(const char* name) override {
        auto it = cameras.find(name);
        return it != cameras.end() ? it->second.get() : nullptr;
    }
    std::int32_t GetActiveCameraCount() override { return 0; }
    std::int32_t GetCameraIndex(const SO::ICamera*) override { return -1; }
    SO::ICamera* GetActiveCamera(std::int32_t) override { return nullptr; }
    void SelectActiveCamera() override { ++selections; }
    SO::ICamera* GetMainCamera() override { return nullptr; }
    SO::ICamera* GetSlaveCamera() override { return nullptr; }
    std::map<std::string, std::unique_ptr<Camera>> cameras;
    int selections = 0;
};

// A listener whose schedules see one camera container.
struct WorldListener : L::CutCameraListener {
    ICameraContainer* GetCameraContainer(ResourceReference*) override { return &world; }
    Cameras world;
};

// Redirects the process-wide log callback into lines_ for one test and restores the earlier
// callback afterwards, before lines_ is destroyed.
class CameraListenerTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = Eng::engineLogCallback;
        Eng::engineLogCallback = &Record;
        gLines = &lines_;
    }
    void TearDown() override {
        Eng::engineLogCallback = saved_;
        gLines = nullptr;
    }
    std::vector<std::pair<std::string, int>> lines_;
    Eng::EngineLogFunction saved_ = nullptr;
};

// A name is the 11-character prefix plus 16 zero-padded hex digits, 27 characters, so it fits 32
// bytes with its terminator. With size 12 only the prefix and terminator fit; with size 1 only the
// terminator. The return value is the length written, not the length wanted.
TEST_F(CameraListenerTest, CameraNamesCarryTheWholeClipAddressAndFitTheirBuffer) {
    static_assert(sizeof(void*) == 8, "names below are written for 64-bit pointers");
    L::CutCameraListener listener;
    struct Case {
        std::uintptr_t clip;
        std::size_t size;
        std::string expected;
    };
    const Case cases[] = {
        {0x1234, 32, "Cut_Camera_0000000000001234"},
        {0x7fff12345678abcdu, 32, "Cut_Camera_7fff12345678abcd"},
        {0x123456789abcdef0u, 32, "Cut_Camera_123456789abcdef0"},
        {0x1234, 12, "Cut_Camera_"},  // truncated to size - 1
        {0x1234, 1, ""},
    };
    for (const Case& c : cases) {
        char buffer[32];
        // Filling with 'x' first proves that the zeros checked below were written by the call, up
        // to the given size and not just one terminator.
        std::memset(buffer, 'x', sizeof buffer);
        const std::int32_t n = listener.MakeCameraName(ClipAt(c.clip), nullptr, nullptr, buffer, c.size);
        EXPECT_EQ(std::string(buffer), c.expected);
        EXPECT_EQ(n, static_cast<std::int32_t>(c.expected.size()));
        for (std::size_t i = c.expected.size(); i < c.size; ++i) EXPECT_EQ(buffer[i], '\0') << i;
    }
    // Clips 4 GiB apart once shared a name when only the low 32 bits were written.
    char a[32], b[32];
    // Both addresses have 0x00001000 as their low 32 bits and differ only above them.
    listener.MakeCameraName(ClipAt(0x100001000u), nullptr, nullptr, a, sizeof a);
    listener.MakeCameraName(ClipAt(0x200001000u), nullptr, nullptr, b, sizeof b);
    EXPECT_STRNE(a, b);
    EXPECT_EQ(listener.MakeCameraName(ClipAt(1), nullptr, nullptr, nullptr, 32), 0);
}

TEST_F(CameraListenerTest, CamerasLiveInTheWorldsContainerAndAreAbsentWithoutOne) {
    WorldListener listener;
    SO::ICamera* made = listener.CreateCamera(nullptr, nullptr, nullptr, "Cut_Camera_a", 0, 0);
    ASSERT_NE(made, nullptr);
    SO::ICamera* simple = listener.CreateCameraSimple(nullptr, nullptr, nullptr, "Cut_Camera_b", 0);
    EXPECT_EQ(listener.FindCamera(nullptr, nullptr, nullptr, "Cut_Camera_b"), simple);
    EXPECT_EQ(listener.FindCamera(nullptr, nullptr, nullptr, "Cut_Camera_a"), made);
    listener.DeleteCamera(nullptr, nullptr, nullptr, "Cut_Camera_a");
    EXPECT_EQ(listener.FindCamera(nullptr, nullptr, nullptr, "Cut_Camera_a"), nullptr);
    EXPECT_EQ(listener.world.cameras.size(), 1u);

    // Activation logs the name and puts that camera first.
    SO::ICamera* b = listener.FindCamera(nullptr, nullptr, nullptr, "Cut_Camera_b");
    listener.OnCameraActive(nullptr, nullptr, b, "Cut_Camera_b", 1);
    EXPECT_EQ(b->GetPriority(), 0);
    EXPECT_EQ(listener.world.selections, 1);
    listener.OnCameraDeactive(nullptr, nullptr, b, "Cut_Camera_b");
    // Comparing the whole list also shows that the creating, finding and deleting above logged
    // nothing.
    EXPECT_EQ(lines_, (std::vector<std::pair<std::string, int>>{{"[CAMERA ACTIVE] Cut_Camera_b\n", 2},
                                                                {"[CAMERA DEACTIVE] Cut_Camera_b\n", 2}}));

    // Without the world: no camera, said once; deleting does nothing.
    lines_.clear();
    L::CutCameraListener alone;
    EXPECT_EQ(alone.CreateCamera(nullptr, nullptr, nullptr, "c", 0, 0), nullptr);
    EXPECT_EQ(alone.FindCamera(nullptr, nullptr, nullptr, "c"), nullptr);
    alone.DeleteCamera(nullptr, nullptr, nullptr, "c");
    EXPECT_LE(lines_.size(), 1u);  // the first test of the process to ask says it
}

TEST_F(CameraListenerTest, DeletingACameraTheWorldDoesNotKnowStops) {
    WorldListener listener;
    // EXPECT_DEATH runs the statement in a child process and matches its stderr, so the message
    // has to contain the missing name. Deleting without any world, by contrast, returns normally.
    EXPECT_DEATH(listener.DeleteCamera(nullptr, nullptr, nullptr, "Cut_Camera_none"), "Cut_Camera_none");
}

// The eye at (1, 2, 3) must land on the origin and the aim, 10 units further along +Z, at (0, 0,
// 10), so targets lie at positive Z in view space. Up goes through transformDirection, which
// leaves the translation out.
TEST_F(CameraListenerTest, LookAtMakesAViewWithTheEyeAtTheOriginLookingDownZ) {
    WorldListener listener;
    Camera camera;
    const Math::Vector eye{1, 2, 3, 1}, aim{1, 2, 13, 1}, up{0, 1, 0, 0};
    listener.SetCameraLookAt(nullptr, nullptr, &camera, "c", eye, aim, up);
    Math::Vector e, a, u;
    camera.view.transformPoint(e, eye);
    camera.view.transformPoint(a, aim);
    camera.view.transformDirection(u, up);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(e[i], 0.0f, 1e-5f) << i;
    EXPECT_NEAR(a.x, 0.0f, 1e-5f);
    EXPECT_NEAR(a.y, 0.0f, 1e-5f);
    EXPECT_NEAR(a.z, 10.0f, 1e-4f);
    EXPECT_NEAR(u.y, 1.0f, 1e-5f);
    // Lens: the clip sets the projection itself.
    EXPECT_FALSE(listener.SetCameraLens(nullptr, nullptr, &camera, "c", 1, 100, 1.5f, 0.7f));
    Math::Matrix44 p;
    p[0].x = 7;
    listener.SetCameraProjection(nullptr, nullptr, &camera, "c", p);
    EXPECT_EQ(camera.projection[0].x, 7);
    Pl::BoundCameraRecord record;
    EXPECT_FALSE(listener.ApplyBoundCamera(nullptr, nullptr, record));
}

TEST_F(CameraListenerTest, SwitchesAreLoggedWithTheFrameAtThirtyPerSecond) {
    L::CutCameraListener listener;
    Pl::CutCameraParameter now, before;
    // 309999 / 10000 is 30.9999, which must print as 30 and not round to 31.
    const std::int64_t ticks = 300000 + 9999;  // frame 30, truncated
    listener.OnCameraSwitching(nullptr, nullptr, nullptr, nullptr, "cam", &ticks, &now, nullptr);
    listener.OnCameraSwitching(nullptr, nullptr, nullptr, nullptr, "cam", &ticks, &now, &before);
    ASSERT_EQ(lines_.size(), 2u);
    // rfind with start 0 can match only at the beginning, so this is a prefix test; the parameter
    // text after the prefix is left open.
    EXPECT_EQ(lines_[0].first.rfind("[CAMERA SWITHING] 30 cam : ", 0), 0u) << lines_[0].first;
    EXPECT_EQ(lines_[0].first.find("->"), std::string::npos);
    EXPECT_EQ(lines_[1].first.rfind("[CAMERA SWITHING] 30 cam : ", 0), 0u) << lines_[1].first;
    EXPECT_NE(lines_[1].first.find(" -> "), std::string::npos);
    EXPECT_EQ(lines_[1].second, 2);
}

// Records where a relative look-at ends up.
struct PointsListener : L::CutCameraListener {
    void SetCameraLookAt(IClip*, IScheduleActor*, ICamera*, const char*, const Vector& p, const Vector& t,
                         const Vector& u) override {
        calls.push_back({p, t, u});
    }
    struct Call {
        Vector position, target, up;
    };
    std::vector<Call> calls;
};

// Matrix rows are the axes, with the translation in row 3. Mode 1 applies the full matrix: eye (0,
// 0, -5) turns to (0, 0, 5) and moves to (10, 0, 5). Mode 0 adds only the translation, giving (10,
// 0, -5). Mode 2 translates the eye and leaves the aim; mode 3 does the reverse.
TEST_F(CameraListenerTest, RelativeLookAtMovesThePointsByThePlacementMode) {
    Math::Matrix44 origin;  // a half turn about Y, then (10, 0, 0)
    origin[0] = {-1, 0, 0, 0};
    origin[1] = {0, 1, 0, 0};
    origin[2] = {0, 0, -1, 0};
    origin[3] = {10, 0, 0, 1};
    // Up comes in as a point one unit above the eye; subtracting the eye gives the direction (0,
    // 1, 0, 0) expected below.
    const Math::Vector eye{0, 0, -5, 1}, aim{0, 0, 5, 1}, up{0, 1, -5, 1};
    struct Case {
        std::uint8_t mode;
        Math::Vector eye, aim;
    };
    const Case cases[] = {
        {0, {10, 0, -5, 1}, {10, 0, 5, 1}},
        {1, {10, 0, 5, 1}, {10, 0, -5, 1}},
        {2, {10, 0, -5, 1}, {0, 0, 5, 1}},
        {3, {0, 0, -5, 1}, {10, 0, 5, 1}},
    };
    int anchor = 0;
    for (const Case& c : cases) {
        PointsListener listener;
        Pl::CameraBindState bind;
        // A non-null address is enough to mark the state as bound; the int behind it is no actor
        // and must not be used as one.
        bind.actor = reinterpret_cast<S::IScheduleActor*>(&anchor);
        bind.placementMode = c.mode;
        listener.SetCameraLookAtRelative(nullptr, nullptr, nullptr, "c", eye, aim, up, 0.0f, origin, bind);
        ASSERT_EQ(listener.calls.size(), 1u) << int(c.mode);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(listener.calls[0].position[i], c.eye[i], 1e-5f) << int(c.mode) << " " << i;
            EXPECT_NEAR(listener.calls[0].target[i], c.aim[i], 1e-5f) << int(c.mode) << " " << i;
        }
        // Up stays one unit above the eye (no roll): a direction, not a point.
        EXPECT_NEAR(listener.calls[0].up.y, 1.0f, 1e-5f);
        EXPECT_NEAR(listener.calls[0].up.w, 0.0f, 1e-6f);
    }
    PointsListener unbound;
    unbound.SetCameraLookAtRelative(nullptr, nullptr, nullptr, "c", eye, aim, up, 0.0f, origin,
                                    Pl::CameraBindState{});
    EXPECT_TRUE(unbound.calls.empty());
}

TEST_F(CameraListenerTest, SwitchValuesGoToTheGamesHook) {
    // Static, so the lambda can write it without a capture. Starting at -1 keeps it apart from
    // both values sent.
    static float seen = -1.0f;
    L::CutCameraListener listener;
    listener.SetCameraSwitchValue(nullptr, nullptr, nullptr, 0.25f);  // no hook: nothing
    L::SetCameraSwitchValueHook([](float v) { seen = v; });
    listener.SetCameraSwitchValue(nullptr, nullptr, nullptr, 0.5f);
    // The hook is shared by listeners rather than held by one, so it is taken out again before
    // later tests run.
    L::SetCameraSwitchValueHook(nullptr);
    EXPECT_EQ(seen, 0.5f);
}

}  // namespace
