/*
 * Plays small schedules built in memory through the real scheduler and checks what the camera,
 * local camera, cross-fade and switch clips ask of their listeners. A test encodes a clip record,
 * builds a schedule around it, steps the scheduler frame by frame and then inspects the calls,
 * values and log lines that the recording listeners kept. Those listeners also hold the answers
 * the clips get back, so a test steers a clip by changing a field between frames. The schedule
 * must be dropped before the recorders are reset or destroyed, because clips that are ending still
 * call them.
 */
#include <Kiva/Engine/Cut/CutScenePlayer/CutSceneObject.h>
#include <Kiva/Engine/Cut/Listeners/CutCharacterListener.h>
#include <Kiva/Engine/Cut/Listeners/CutPostEffectListener.h>
#include <Kiva/Engine/Cut/Listeners/CutResourceListener.h>
#include <Kiva/Engine/Cut/Plugins/CameraClips.h>
#include <Kiva/Engine/Cut/Plugins/CameraResourceNode.h>
#include <Kiva/Engine/Cut/Plugins/IClipListenerHolder.h>
#include <Kiva/Engine/Cut/Plugins/LightCameraClips.h>
#include <Kiva/Engine/Cut/Registry.h>
#include <Kiva/Engine/Cut/Scheduler/ClipListenerHolderContainer.h>
#include <Kiva/Engine/Cut/Scheduler/CutSceneResourceNode.h>
#include <Kiva/Engine/Cut/Scheduler/SchedulerFactory.h>
#include <Kiva/Engine/Memory/Alternative/ResourceHeaps.h>
#include <Kiva/Engine/Memory/EngineLog.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "../memory/MovableTestSupport.h"
#include <writers/CameraWriter.h>
#include "CutTestClips.h"
#include "ScheduleStart.h"
#include <writers/ScheduleWriter.h>

namespace {

namespace Eng = ::Varn::Kiva::Engine;
namespace S = Eng::Cut::Scheduler;
namespace Pl = Eng::Cut::Plugins;
namespace L = Eng::Cut::Listeners;
namespace P = Eng::Cut::CutScenePlayer;
namespace Alt = Eng::Memory::Alternative;
namespace SG = Eng::Dw::SceneGraph;
using cuttest::Bytes;
using cuttest::Put16;
using cuttest::Put32;
using Eng::Math::Matrix44;
using Eng::Math::Quaternion;
using Eng::Math::Vector;

// Length of one schedule frame in ticks. A camera frame is 10,000 ticks, so each schedule frame
// advances a camera curve by 10010 / 10000 = 1.001 frames.
constexpr std::int32_t F = 10010;

std::vector<std::pair<std::string, int>>* gLines = nullptr;
int Record(const char* text, int level) {
    if (gLines) gLines->emplace_back(text, level);
    return 0;
}

using ICamera = Pl::ICutCameraListener::ICamera;
// A non-null handle with no object behind it: it can be passed around and compared, but nothing
// may read through it.
ICamera* const kCamera = reinterpret_cast<ICamera*>(std::uintptr_t{0x4000});

// Logs every call by name with the values the clip passes.
class RecordingCameras : public Pl::ICutCameraListener {
public:
    std::vector<std::string> ops;
    // Clearing this makes FindCamera answer null, which stands for a camera that the game removed
    // while its clip was still playing.
    bool exists = true;
    // The clip sends a projection matrix only when SetCameraLens answers false, so this field
    // decides whether "projection" follows "lens" in the log.
    bool lensAnswer = false;
    // False lets the clip place a bound camera itself through SetCameraLookAtRelative; true tells
    // it that the game has taken over the placement.
    bool boundAnswer = false;
    // These start at -1, a value the tests never expect, so a call that did not happen cannot pass
    // for one that sent 0 or 1.
    std::int32_t creation = -1, activeFlag = -1, activation = -1, announced = -1;
    std::vector<Vector> eyes;
    std::vector<Matrix44> origins;
    Pl::CameraBindState lastBind;
    std::vector<const Pl::CutCameraParameter*> switchPrevious;

    std::int32_t MakeCameraName(IClip*, IScheduleActor*, ResourceReference*, char* buffer, std::size_t size) override {
        ops.push_back("name");
        // The name is written into the clip's own buffer. The later "create cam_one" and "delete
        // cam_one" entries therefore show that the clip kept this text and passed it back.
        return std::snprintf(buffer, size, "cam_one");
    }
    ICamera* CreateCamera(IClip*, IScheduleActor*, ResourceReference*, const char* name, std::int32_t v1,
                          std::int32_t v2) override {
        ops.push_back(std::string("create ") + name);
        creation = v1;
        activeFlag = v2;
        return kCamera;
    }
    ICamera* CreateCameraSimple(IClip*, IScheduleActor*, ResourceReference*, const char*, std::int32_t) override {
        ops.push_back("simple");
        return kCamera;
    }
    ICamera* FindCamera(IClip*, IScheduleActor*, ResourceReference*, const char*) override {
        ops.push_back("find");
        return exists ? kCamera : nullptr;
    }
    void DeleteCamera(IClip*, IScheduleActor*, ResourceReference*, const char* name) override {
        ops.push_back(std::string("delete ") + name);
    }
    void SetCameraActive(IClip*, IScheduleActor*, ICamera*, const char*, std::int32_t value) override {
        ops.push_back("active");
        activation = value;
    }
    void SetCameraLookAt(IClip*, IScheduleActor*, ICamera*, const char*, const Vector& eye, const Vector&,
                         const Vector&) override {
        ops.push_back("lookat");
        eyes.push_back(eye);
    }
    void SetCameraMatrix(IClip*, IScheduleActor*, ICamera*, const char*, const Matrix44&) override {
        ops.push_back("matrix");
    }
    bool SetCameraLens(IClip*, IScheduleActor*, ICamera*, const char*, float, float, float, float) override {
        ops.push_back("lens");
        return lensAnswer;
    }
    void SetCameraProjection(IClip*, IScheduleActor*, ICamera*, const char*, const Matrix44&) override {
        ops.push_back("projection");
    }
    void TransformCameraVectors(IClip*, IScheduleActor*, ICamera*, const char*, const Quaternion&,
                                const Vector& origin, Vector& eye, Vector&, Vector&) override {
        ops.push_back("transform");
        // Only the origin's x is added and the rotation is ignored, so a recorded eye x is simply
        // the curve's value plus the origin's 100 that Build sets.
        eye.x += origin.x;
    }
    void SetCameraSwitchValue(IClip*, IScheduleActor*, ICamera*, float) override { ops.push_back("switchvalue"); }
    void OnCameraSwitching(IClip*, IScheduleActor*, ResourceReference*, ICamera*, const char*, const std::int64_t*,
                           const Pl::CutCameraParameter*, const Pl::CutCameraParameter* previous) override {
        ops.push_back("switching");
        switchPrevious.push_back(previous);
    }
    void OnCameraActive(IClip*, IScheduleActor*, ICamera*, const char*, std::int32_t flag) override {
        ops.push_back("onactive");
        announced = flag;
    }
    void OnCameraDeactive(IClip*, IScheduleActor*, ICamera*, const char*) override { ops.push_back("ondeactive"); }
    Pl::BoundCameraRecord offered;
    bool ApplyBoundCamera(IClip*, Scheduler*, const Pl::BoundCameraRecord& record) override {
        ops.push_back("applybound");
        // Kept as a copy, so a test can later cut the hand-over block out of it and give it back
        // to the clip through Apply.
        offered = record;
        return boundAnswer;
    }
    void SetCameraLookAtRelative(IClip*, IScheduleActor*, ICamera*, const char*, const Vector&, const Vector&,
                                 const Vector&, float, const Matrix44& origin,
                                 const Pl::CameraBindState& bind) override {
        ops.push_back("relative");
        // The matrix is copied for each placement, so a test can compare the origin of one frame
        // with that of the next.
        origins.push_back(origin);
        lastBind = bind;
    }
};

// Answers the test's camera node (or nothing) for every resource.
class Resources : public L::CutResourceListener {
public:
    ResourceNode* node = nullptr;
    std::vector<std::string> asked;
    ResourceNode* FindResource(IClip*, IScheduleActor*, ResourceReference*, const ::FixedName& name,
                               std::uint32_t type) override {
        // Name and type are joined as "cam_a/<type>", so one string comparison checks both, and
        // the list's length shows how often the clip asked.
        asked.push_back(std::string(name.chars) + "/" + std::to_string(type));
        return node;
    }
};

// One joint, "head", whose matrix is a translation the test moves.
class Joints : public L::CutCharacterListener {
public:
    float jointX = 0.0f;
    std::int32_t GetJointIndex(IClip*, IScheduleActor*, const char* joint) override {
        // The answer 7 differs from the string index 2 of "head", so a clip that mixed up the two
        // numbers would be noticed. Any other joint gives -1, which the clip reports as a bind
        // error.
        return std::strcmp(joint, "head") == 0 ? 7 : -1;
    }
    bool GetJointMatrix(IClip*, IScheduleActor*, std::int32_t, Matrix44& out) override {
        Matrix44::makeTranslation(out, Vector{jointX, 0, 0, 1});
        return true;
    }
};

// Records the cross-fades asked for.
class RecordingFades : public L::CutPostEffectListener {
public:
    std::vector<std::string> fades;
    void CrossFadeToCamera(IClip*, IScheduleActor*, std::int32_t, const char* camera, std::int32_t ticks) override {
        fades.push_back(std::string("to ") + camera + " " + std::to_string(ticks));
    }
    void CrossFade(IClip*, IScheduleActor*, std::int32_t, std::int32_t ticks) override {
        fades.push_back("plain " + std::to_string(ticks));
    }
};

// Hands out whichever listeners the fixture has set; a field left null or cleared by a test plays
// the part of a game that offers no such listener.
class Holder : public cuttest::EmptyHolder {
public:
    Pl::ICutCameraListener* cameras = nullptr;
    Pl::ICutPostEffectListener* fades = nullptr;
    Pl::ICutResourceListener* resources = nullptr;
    Pl::ICutCharacterListener* characters = nullptr;
    Pl::ICutCameraListener* GetCameraListener() override { return cameras; }
    Pl::ICutPostEffectListener* GetPostEffectListener() override { return fades; }
    Pl::ICutCharacterListener* GetCharacterListener() override { return characters; }
    Pl::ICutResourceListener* GetResourceListener() override { return resources; }
};

void PutF(Bytes& b, std::size_t at, float v) {
    std::uint32_t bits;
    // The float's bits are copied with memcpy and stored through Put32, so floats get the same
    // byte order as the record's integers.
    std::memcpy(&bits, &v, 4);
    Put32(b, at, bits);
}

// Settings for binding a camera to an actor's joint. The defaults give a valid bind to "head" with
// no offset, and tests spoil one field at a time to reach one error each.
struct Bind {
    std::int16_t actor = 1;
    std::int16_t joint = 2;  // string index of "head"
    float position[3] = {0, 0, 0};
    // With 0 the camera tracks the joint on every update; with 1 it keeps the origin worked out at
    // its first placement.
    std::uint8_t follow = 0;
};

// A camera clip record (64 bytes) lasting `frames` frames.
Bytes CameraRecordBytes(std::int32_t resource, std::uint8_t flags = 0, std::int16_t kind = 9, Bind bind = {},
                        std::int32_t frames = 5) {
    // The payload is 48 bytes and ClipRecord puts 16 bytes in front of it, so a payload offset
    // here is 16 less than the offset within the whole record.
    Bytes b(48, 0);
    Put32(b, 0, static_cast<std::uint32_t>(frames * F));
    Put32(b, 4, static_cast<std::uint32_t>(resource));
    Put16(b, 8, 11);   // creation
    Put16(b, 10, 22);  // activation
    b[12] = flags;
    Put16(b, 14, static_cast<std::uint16_t>(kind));
    // The bind record starts at payload offset 18: actor at +0, joint at +2, three position floats
    // from +4 and the follow mode at +29. That last byte lands on 47, the final byte of the
    // payload, so the bind record ends exactly where the clip record does.
    Put16(b, 18, static_cast<std::uint16_t>(bind.actor));
    Put16(b, 20, static_cast<std::uint16_t>(bind.joint));
    for (int i = 0; i < 3; ++i) PutF(b, 22 + 4 * i, bind.position[i]);
    b[18 + 28] = 0;
    b[18 + 29] = bind.follow;
    return cuttest::ClipRecord(0, 0, 0, 0, b);
}

// One camera whose eye moves along X by one unit a camera frame (10,000 ticks).
Bytes CameraBinary() {
    cameratest::Camera c;
    c.curves = cameratest::WriteCurves(
        {cameratest::Track{{"tx", {0, 0}}}, cameratest::Track{{"tx", {0, 1}}}});
    // The eye uses entry 1 of the curves, the one that moves; entry 0 stays still, so a clip that
    // picked the wrong entry would show no motion.
    cameratest::CameraRecord r;
    r.eye = {1};
    c.cameras = {r};
    return cameratest::WriteCamera(c).bytes;
}

class CameraClipTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The heap is installed before any resource node is created, and TearDown removes it only
        // after the schedule and both nodes are gone.
        Alt::SetResourceSeparateHeap(heap_.Get());
        saved_ = Eng::engineLogCallback;
        Eng::engineLogCallback = &Record;
        gLines = &lines_;
        Pl::RegistCameraClips(clips_);
        Pl::RegistLightCameraClips(clips_);
        holder_.cameras = &cameras_;
        holder_.fades = &fades_;
        holder_.resources = &resources_;
        holder_.characters = &joints_;
        const Bytes image = CameraBinary();
        factory_.CreateNodeFromMemory(node_, &Pl::kTypeCamera, "cam_a", image.data(), std::uint32_t(image.size()),
                                      0);
        resources_.node = node_.Get();
    }
    void TearDown() override {
        // The schedule goes first: its clips may still call the listeners and log while ending,
        // and a local camera clip reads its data from the block that cutNode_ owns. The log
        // callback is therefore restored only after everything has been released.
        scheduler_.reset();
        object_.reset();
        node_.Reset();
        cutNode_.Reset();
        Eng::engineLogCallback = saved_;
        gLines = nullptr;
        Alt::SetResourceSeparateHeap(nullptr);
    }
    // Ends the previous schedule before a case resets the recording listeners.
    void Drop() {
        scheduler_.reset();
        object_.reset();
    }
    // Clip types: 0 "CameraClip" of the version, 1 "CrossFadeClip", 2 "SwitchCameraClip".
    S::Scheduler* Build(Bytes clip, std::uint8_t version, Bytes property = {}, std::vector<Bytes> more = {}) {
        Drop();
        cuttest::ScheduleSpec s;
        // The binary reaches strings only up to its last type name: joint names come first.
        s.strings = {"CommonActor", "unused", "head", "CameraClip", "CrossFadeClip", "SwitchCameraClip"};
        s.actorTypes = {{0, 1}};
        s.actors = {cuttest::ActorRecord(0, 5), cuttest::ActorRecord(0, 6)};
        s.clipTypes = {{3, version}, {4, 1}, {5, 1}};
        if (!property.empty()) {
            // The property is stored once and attached to track 0 by its index. Without one the
            // track has no property at all, which is a separate case from a property whose flag
            // byte is 0.
            s.trackProperties = {property};
            s.tracks[0].properties = {0};
        }
        s.blocks[0].length = 10 * F;
        s.blocks[0].clips = {std::move(clip)};
        s.clipGids = {1000};
        for (Bytes& m : more) {
            s.blocks[0].clips.push_back(std::move(m));
            // The size is read before the push, so the extra clips get 1001, 1002 and so on after
            // the first clip's 1000, and no two clips share an id.
            s.clipGids.push_back(1000 + std::uint32_t(s.clipGids.size()));
        }
        // This is resource 0, the index that CameraRecordBytes(0) names, so a camera clip asks the
        // listener for "cam_a".
        s.resourceIds = {{"cam_a", Pl::kTypeCamera}};
        // The image, like the binary and scheduler filled in below, is a member because the
        // schedule goes on playing after this function returns.
        image_ = cuttest::WriteSchedule(s);
        if (!cuttest::StartSchedule(
                image_, cuttest::ScheduleSlots{binary_, actors_, clips_, scheduler_, object_}, &holders_))
            return nullptr;
        // An origin far from 0 makes it plain in the recorded eyes whether it was applied.
        // BuildLocal sets none, so tests of local clips compare only the difference between two
        // eyes.
        scheduler_->SetOriginPosition(Vector{100, 0, 0, 1});
        return scheduler_.get();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) scheduler_->Execute();
    }
    // A schedule in a movable block whose resource 4 is the camera binary; clip type 0 is
    // "LocalCameraClip".
    S::Scheduler* BuildLocal(Bytes clip, std::uint8_t version) {
        Drop();
        cuttest::ScheduleSpec s;
        s.strings = {"CommonActor", "unused", "head", "LocalCameraClip"};
        s.actors = {cuttest::ActorRecord(0, 5), cuttest::ActorRecord(0, 6)};
        s.clipTypes = {{3, version}};
        s.blocks[0].length = 10 * F;
        s.blocks[0].clips = {std::move(clip)};
        s.clipGids = {1000};
        s.extraResources = {{"cam_local", CameraBinary()}};
        const Bytes image = cuttest::WriteSchedule(s);
        const std::uint32_t type = SG::Resource::MakeTypeCode("scb");
        cutNodeFactory_.CreateNodeFromMemory(cutNode_, &type, "cut", image.data(), std::uint32_t(image.size()), 0);
        auto* node = SG::DownCast<S::CutSceneResourceNode>(cutNode_.Get());
        // Null here, as on the other failed steps, lets the test's ASSERT_NE stop it before it
        // steps a scheduler that does not exist.
        if (!node) return nullptr;
        S::SchedulerFactory factory(node, actors_, clips_);
        scheduler_.reset(factory.Create(-1));
        if (!scheduler_) return nullptr;
        object_ = std::make_unique<P::CutSceneObject>(scheduler_.get());
        // Owner and listeners are in place before the status turns to playing, so the clip finds
        // them on its first Execute.
        scheduler_->SetOwner(object_.get());
        scheduler_->SetClipListenerHolders(&holders_);
        scheduler_->SetStatus(S::kPlaying);
        return scheduler_.get();
    }
    // Gives the schedule's first clip, or null if it is of another type. It also serves the local
    // camera clip tests, since that clip derives from CameraClip.
    Pl::CameraClip* Clip() const { return dynamic_cast<Pl::CameraClip*>(scheduler_->GetClip(0)); }
    // Text and level must both match exactly, but other lines may be present; a test that cares
    // about extra lines checks the size of lines_ itself.
    bool Logged(const std::string& text, int level) const {
        for (const auto& l : lines_)
            if (l.first == text && l.second == level) return true;
        return false;
    }
    // Compares whole entries, so creations and deletions must be counted with the camera's name,
    // as in "delete cam_one".
    std::size_t Count(const std::string& op) const {
        std::size_t n = 0;
        for (const auto& o : cameras_.ops) n += o == op;
        return n;
    }

    // Declared first and so destroyed last, after the nodes, factories and scheduler below it.
    memtest::SeparateHeap heap_{1 << 20};
    Pl::CameraResourceNodeFactory factory_;
    SG::ReferencePtr<SG::Resource::ResourceNode> node_;
    S::CutSceneResourceNodeFactory cutNodeFactory_;
    SG::ReferencePtr<SG::Resource::ResourceNode> cutNode_;
    RecordingCameras cameras_;
    RecordingFades fades_;
    Resources resources_;
    Joints joints_;
    Holder holder_;
    S::ClipListenerHolderContainer holders_{&holder_};
    S::RegistClassFactory<S::IClip> clips_;
    S::ActorFactory actors_;
    Bytes image_;
    S::ScheduleBinary binary_;
    std::unique_ptr<S::Scheduler> scheduler_;
    std::unique_ptr<P::CutSceneObject> object_;
    std::vector<std::pair<std::string, int>> lines_;
    Eng::EngineLogFunction saved_ = nullptr;
};

TEST_F(CameraClipTest, VersionOneEndsAtOnceWithoutTouchingAListener) {
    ASSERT_NE(Build(CameraRecordBytes(0), 1), nullptr);
    Frames(3);
    EXPECT_TRUE(cameras_.ops.empty());
    EXPECT_TRUE(resources_.asked.empty());
    // These tests take state 2 as playing and 3 or more as ending or over.
    EXPECT_GE(scheduler_->GetClip(0)->GetState(), 3);
}

TEST_F(CameraClipTest, ABadOrMissingCameraResourceIsReportedAndEndsTheClip) {
    ASSERT_NE(Build(CameraRecordBytes(-1), 4), nullptr);
    Frames(2);
    EXPECT_TRUE(Logged("[WARNING][CameraClip] 不正Resourceです index=-1", 2));
    // The index -1 is rejected before the resource listener is asked; in the second half index 0
    // is valid, and it is the lookup that comes back empty.
    EXPECT_TRUE(resources_.asked.empty());
    EXPECT_GE(scheduler_->GetClip(0)->GetState(), 3);

    Drop();
    resources_.node = nullptr;
    lines_.clear();
    ASSERT_NE(Build(CameraRecordBytes(0), 4), nullptr);
    Frames(2);
    EXPECT_TRUE(Logged("[WARNIGN][CameraClip] カメラResourceがありません index=0", 2));
    // One request after two frames shows that a failed lookup ends the clip instead of being tried
    // again on the next frame.
    ASSERT_EQ(resources_.asked.size(), 1u);
    EXPECT_EQ(resources_.asked[0], "cam_a/" + std::to_string(Pl::kTypeCamera));
    EXPECT_TRUE(cameras_.ops.empty());
    EXPECT_GE(scheduler_->GetClip(0)->GetState(), 3);
}

TEST_F(CameraClipTest, EnterCreatesActivatesAndAnnouncesTheCameraByVersion) {
    struct Case {
        std::uint8_t version;
        std::uint8_t flags;
        std::uint8_t propertyByte;  // 255: no property
        // The version 2 row expects 5 * 10010 = 50050, the low 16 bits of the end time. Record
        // offset 16 is payload offset 0, where CameraRecordBytes stores that time, so an
        // old-version clip reads it in place of the 22.
        std::int32_t activation, activeFlag, announced;
    } cases[] = {
        {2, 4, 255, 5 * F & 0xFFFF, 0, 0},  // before version 3 the activation value sits at 16
        {3, 4, 1, 22, 1, 0},                // flags are not read before version 4
        {4, 0, 0, 22, 0, 0},
        {4, 4, 0, 22, 1, 1},  // bit 2 forces the camera active
        {4, 0, 1, 22, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.version) * 100 + c.flags * 10 + c.propertyByte);
        Drop();
        cameras_ = RecordingCameras{};
        Bytes property;
        // The track property's flag is its byte at offset 2; the leading 9 is there to show that a
        // clip reading the wrong byte would not get 0 or 1.
        if (c.propertyByte != 255) property = {9, 0, c.propertyByte, 0};
        ASSERT_NE(Build(CameraRecordBytes(0, c.flags), c.version, property), nullptr);
        Frames(1);
        // Must stop the test on a short log, because the next check forms begin() + 5 and would
        // run past the end.
        ASSERT_GE(cameras_.ops.size(), 5u);
        EXPECT_EQ((std::vector<std::string>(cameras_.ops.begin(), cameras_.ops.begin() + 5)),
                  (std::vector<std::string>{"name", "create cam_one", "active", "find", "onactive"}));
        EXPECT_EQ(cameras_.creation, 11);
        EXPECT_EQ(cameras_.activation, c.activation);
        // The flag given at creation is 1 if the property byte is set or, from version 4, if flags
        // bit 2 is. The flag announced by OnCameraActive follows bit 2 alone, so the last row
        // expects 1 here and 0 there.
        EXPECT_EQ(cameras_.activeFlag, c.activeFlag);
        EXPECT_EQ(cameras_.announced, c.announced);
        EXPECT_STREQ(Clip()->GetCameraName(), "cam_one");
    }
}

TEST_F(CameraClipTest, AFreeCameraFollowsTheCurvesFromTheOriginAndTheLensDecidesTheProjection) {
    ASSERT_NE(Build(CameraRecordBytes(0), 4), nullptr);
    Frames(1);
    // Drops the entry frame's calls, so the log compared below holds one ordinary update and
    // nothing else.
    cameras_.ops.clear();
    Frames(1);
    EXPECT_EQ(cameras_.ops, (std::vector<std::string>{"find", "transform", "lookat", "lens", "projection"}));
    const float first = cameras_.eyes.back().x;
    cameras_.lensAnswer = true;
    cameras_.ops.clear();
    Frames(1);
    EXPECT_EQ(cameras_.ops, (std::vector<std::string>{"find", "transform", "lookat", "lens"}));
    // One schedule frame is 1.001 camera frames; the origin's 100 is added by the listener.
    EXPECT_NEAR(cameras_.eyes.back().x - first, 1.001f, 1e-3f);
    // The curve starts at 0 and has already advanced by this second frame, so the eye lies beyond
    // the origin's 100.
    EXPECT_GT(first, 100.0f);
}

TEST_F(CameraClipTest, TheFirstUpdateAnnouncesTheSwitchWithoutAPreviousCamera) {
    ASSERT_NE(Build(CameraRecordBytes(0), 4), nullptr);
    Frames(4);
    // Four frames yield a single announcement, so the switch is told once per clip and not on each
    // update. The null shows that no camera clip came before this one.
    ASSERT_EQ(cameras_.switchPrevious.size(), 1u);
    EXPECT_EQ(cameras_.switchPrevious[0], nullptr);
}

TEST_F(CameraClipTest, ExitAnnouncesAndReleaseDeletesTheCamera) {
    ASSERT_NE(Build(CameraRecordBytes(0, 0, 9, {}, 2), 4), nullptr);
    // The clip lasts two frames, so it is still active after two steps. The next three leave room
    // for both the exit and the release, and the counts of 1 show that neither is repeated.
    Frames(2);
    EXPECT_EQ(Count("ondeactive"), 0u);
    Frames(3);
    EXPECT_EQ(Count("ondeactive"), 1u);
    EXPECT_EQ(Count("delete cam_one"), 1u);
    EXPECT_EQ(Clip()->GetCameraObject(), nullptr);
}

TEST_F(CameraClipTest, EndsForAnswersOnlyForItsOwnCameraBinary) {
    ASSERT_NE(Build(CameraRecordBytes(0), 4), nullptr);
    Frames(1);
    char own[16] = "cam_a";
    char other[16] = "cam_b";
    S::ClipParameter parameter(scheduler_.get());
    EXPECT_FALSE(Clip()->EndsFor(other, parameter));
    // EndsFor only answers the question: the clip is still in state 2 below, until the scheduler
    // is told to end it.
    EXPECT_TRUE(Clip()->EndsFor(own, parameter));
    // Through the schedule: another binary's name leaves the clip playing, its own ends it.
    scheduler_->EndClipsFor(other);
    EXPECT_EQ(Clip()->GetState(), 2);
    scheduler_->EndClipsFor(own);
    // No Execute comes between, so EndClipsFor exits the clip and deletes its camera within the
    // call.
    EXPECT_EQ(Clip()->GetState(), 4);
    EXPECT_EQ(Count("ondeactive"), 1u);
    EXPECT_EQ(Count("delete cam_one"), 1u);
}

TEST_F(CameraClipTest, BindErrorsAreReportedAndLeaveTheCameraFree) {
    struct Case {
        Bind bind;
        std::string line;
    };
    Bind noActor;
    noActor.actor = -1;
    Bind noJoint;
    noJoint.joint = -1;
    Bind noText;
    // Past the end of the six-entry string table, so the lookup finds no text and the report says
    // NULL. Index 1 below does find text, and fails one step later when the joint listener answers
    // -1.
    noText.joint = 40;
    Bind unknown;
    unknown.joint = 1;  // "unused"
    const Case cases[] = {
        {noActor, "[ERROR] Bind Camera：バインド先のアクターが不正です = -1"},
        {noJoint, "[ERROR] Bind Camera：バインド先のパーツ名が不正です = -1"},
        {noText, "[ERROR] Bind Camera：バインド先のパーツ名が不正です = NULL"},
        {unknown, "[ERROR] Bind Camera：不正な階層ＩＤ -1 : \"unused\" "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        lines_.clear();
        Drop();
        cameras_ = RecordingCameras{};
        // Flags bit 0 asks for the bind. Although the bind fails, the clip must go on as a free
        // camera, which the two "lookat" calls and the unfinished state confirm.
        ASSERT_NE(Build(CameraRecordBytes(0, 1, 9, c.bind), 4), nullptr);
        Frames(2);
        EXPECT_TRUE(Logged(c.line, 3));
        EXPECT_EQ(Count("relative"), 0u);
        EXPECT_EQ(Count("lookat"), 2u);  // the entry frame places it too
        EXPECT_LT(Clip()->GetState(), 3);
    }
}

TEST_F(CameraClipTest, WithoutACharacterListenerTheBindIsReportedAndTheCameraRunsFree) {
    holder_.characters = nullptr;
    ASSERT_NE(Build(CameraRecordBytes(0, 1), 4), nullptr);
    Frames(2);
    // This report is logged at level 2, while the errors in the bind record itself come at level
    // 3.
    EXPECT_TRUE(Logged("[ERROR] Bind Camera：CharactorListener の取得に失敗しました", 2));
    EXPECT_EQ(Count("lookat"), 2u);
}

TEST_F(CameraClipTest, FollowModeZeroTracksTheJointAndModeOneKeepsTheFirstPlacement) {
    for (std::uint8_t follow : {0, 1}) {
        SCOPED_TRACE(int(follow));
        Drop();
        cameras_ = RecordingCameras{};
        joints_.jointX = 5.0f;
        Bind bind;
        bind.position[0] = 2.0f;
        bind.follow = follow;
        ASSERT_NE(Build(CameraRecordBytes(0, 1, 9, bind), 4), nullptr);
        Frames(1);  // enters and places
        // The joint moves between the two placements: mode 0 gives 2 + 50 = 52 on the second,
        // while mode 1 stays at the first 2 + 5 = 7.
        joints_.jointX = 50.0f;
        Frames(1);
        ASSERT_EQ(cameras_.origins.size(), 2u);
        EXPECT_FLOAT_EQ(cameras_.origins[0][3].x, 7.0f);  // offset, then the joint
        EXPECT_FLOAT_EQ(cameras_.origins[1][3].x, follow == 0 ? 52.0f : 7.0f);
        EXPECT_EQ(cameras_.lastBind.joint, 7);
        EXPECT_EQ(cameras_.lastBind.followMode, follow);
        // The game is offered the camera on each update, even after it has declined. A bound
        // camera takes its place from the joint, so the schedule's origin is not applied through
        // "transform".
        EXPECT_EQ(Count("applybound"), 2u);
        EXPECT_EQ(Count("transform"), 0u);
    }
}

TEST_F(CameraClipTest, ABoundCameraTheGamePlacesIsLeftAlone) {
    cameras_.boundAnswer = true;
    ASSERT_NE(Build(CameraRecordBytes(0, 1), 4), nullptr);
    Frames(3);
    // Three offers in three frames include the entry frame. When the offer is accepted the clip
    // sets neither position nor lens, since the game now owns both.
    EXPECT_EQ(Count("applybound"), 3u);
    EXPECT_EQ(Count("relative"), 0u);
    EXPECT_EQ(Count("lens"), 0u);
}

TEST_F(CameraClipTest, AHandedOverRecordPlacesTheBoundCameraWhenAppliedBack) {
    cameras_.boundAnswer = true;
    joints_.jointX = 5.0f;
    Bind bind;
    bind.position[0] = 2.0f;
    ASSERT_NE(Build(CameraRecordBytes(0, 1, 9, bind), 4), nullptr);
    Frames(2);
    ASSERT_EQ(Count("relative"), 0u);
    // The hand-over block is the record's leading bytes, nothing past the field of view.
    std::vector<std::uint8_t> block(Pl::BoundCameraRecord::kHandOverLength);
    std::memcpy(block.data(), static_cast<const void*>(&cameras_.offered), block.size());
    S::ClipParameter parameter(scheduler_.get());
    // Applying the block makes the clip place the camera itself without offering it to the game
    // again, so boundAnswer can stay true and "relative" still appears.
    Clip()->Apply(parameter, block.data());
    ASSERT_EQ(Count("relative"), 1u);
    EXPECT_FLOAT_EQ(cameras_.origins[0][3].x, 7.0f);  // offset, then the joint
    EXPECT_EQ(Count("lens"), 1u);
    EXPECT_EQ(Count("projection"), 1u);  // the lens answered false
    // A null block is ignored, and the count stays at 1.
    Clip()->Apply(parameter, nullptr);
    EXPECT_EQ(Count("relative"), 1u);
}

TEST_F(CameraClipTest, ApplyingToAFreeOrMissingCameraPlacesNothing) {
    std::vector<std::uint8_t> block(Pl::BoundCameraRecord::kHandOverLength, 0);
    ASSERT_NE(Build(CameraRecordBytes(0), 4), nullptr);  // unbound
    Frames(1);
    S::ClipParameter parameter(scheduler_.get());
    Clip()->Apply(parameter, block.data());
    EXPECT_EQ(Count("relative"), 0u);
    cameras_.boundAnswer = true;
    ASSERT_NE(Build(CameraRecordBytes(0, 1), 4), nullptr);
    Frames(1);
    // The camera is bound this time but gone, so Apply has to look it up again and cannot rely on
    // the one it found at entry.
    cameras_.exists = false;
    Clip()->Apply(parameter, block.data());
    EXPECT_EQ(Count("relative"), 0u);
}

TEST_F(CameraClipTest, ACameraRemovedMidClipIsSkippedWithOneReport) {
    ASSERT_NE(Build(CameraRecordBytes(0), 4), nullptr);
    Frames(2);
    cameras_.exists = false;
    cameras_.ops.clear();
    lines_.clear();
    Frames(2);
    EXPECT_EQ(Count("lookat"), 0u);
    EXPECT_EQ(Count("lens"), 0u);
    // Two frames without the camera give one line, not one per frame. The clip keeps running to
    // its normal end, as the state check below shows.
    EXPECT_EQ(lines_.size(), 1u);
    EXPECT_TRUE(Logged("[WARNING][CameraClip] camera cam_one no longer exists: not placed", 2));
    EXPECT_LT(Clip()->GetState(), 3);
}

TEST_F(CameraClipTest, ABindRecordPastTheRecordsEndIsNeverRead) {
    Bytes record = CameraRecordBytes(0, 1);
    // The bind record starts at record offset 34 and needs 30 bytes, but only 14 are left once the
    // record is cut to 48. Its first 16-bit word, the length, is rewritten to match, since that is
    // what the clip has to check against.
    record.resize(48);
    Put16(record, 0, 48);
    ASSERT_NE(Build(record, 4), nullptr);
    Frames(2);
    EXPECT_TRUE(Logged("[ERROR] Bind Camera：bind record cut short (48 bytes)", 3));
    EXPECT_EQ(Count("relative"), 0u);
    EXPECT_EQ(Count("lookat"), 2u);
}

// A local camera clip record (64 bytes) naming local resource `index`.
Bytes LocalRecordBytes(std::uint16_t index, std::uint8_t flags = 0, Bind bind = {}, std::int32_t frames = 5) {
    Bytes b(48, 0);
    Put32(b, 0, static_cast<std::uint32_t>(frames * F));
    // The resource index takes 16 bits here, not 32, so each later field sits two bytes earlier
    // than in CameraRecordBytes: flags at 10 instead of 12, and the bind record at 16 instead of
    // 18.
    Put16(b, 4, index);
    Put16(b, 6, 11);  // creation
    Put16(b, 8, 22);  // activation
    b[10] = flags;
    Put16(b, 12, 9);
    Put16(b, 16, static_cast<std::uint16_t>(bind.actor));
    Put16(b, 18, static_cast<std::uint16_t>(bind.joint));
    for (int i = 0; i < 3; ++i) PutF(b, 20 + 4 * i, bind.position[i]);
    b[16 + 29] = bind.follow;
    return cuttest::ClipRecord(0, 0, 0, 0, b);
}

TEST_F(CameraClipTest, ALocalCameraClipPlaysTheBinaryEmbeddedInTheSchedule) {
    ASSERT_NE(BuildLocal(LocalRecordBytes(4), 4), nullptr);
    Frames(2);
    ASSERT_GE(cameras_.ops.size(), 5u);
    EXPECT_EQ((std::vector<std::string>(cameras_.ops.begin(), cameras_.ops.begin() + 5)),
              (std::vector<std::string>{"name", "create cam_one", "active", "find", "onactive"}));
    EXPECT_EQ(cameras_.creation, 11);
    EXPECT_EQ(cameras_.activation, 22);
    // The camera data comes from the schedule's own block, so the resource listener is not
    // consulted at all.
    EXPECT_TRUE(resources_.asked.empty());
    ASSERT_EQ(cameras_.eyes.size(), 2u);
    EXPECT_NEAR(cameras_.eyes[1].x - cameras_.eyes[0].x, 1.001f, 1e-3f);
    char own[16] = "cam_local";
    S::ClipParameter parameter(scheduler_.get());
    EXPECT_FALSE(Clip()->EndsFor(own, parameter));  // only camera binaries from the graph end this way
    // With the two frames above this makes seven, enough to pass the clip's five-frame length and
    // reach its release.
    Frames(5);
    EXPECT_EQ(Count("ondeactive"), 1u);
    EXPECT_EQ(Count("delete cam_one"), 1u);
    EXPECT_EQ(Clip()->GetCameraObject(), nullptr);
}

TEST_F(CameraClipTest, ALocalCameraClipFollowsTheScheduleBlockWhenItMoves) {
    // Allocated before the schedule's block so that freeing it later leaves a gap, which
    // CompactLow closes by moving the block down.
    Alt::IHandle* filler = heap_->AllocateHandle(4096, 128, "filler");
    ASSERT_NE(BuildLocal(LocalRecordBytes(4), 4), nullptr);
    const void* before = scheduler_->GetDataBlock()->GetAddress();
    Frames(1);
    heap_->FreeHandle(filler);
    heap_->CompactLow();
    // Without a real move the test would prove nothing, so it stops here if the address is
    // unchanged.
    ASSERT_NE(scheduler_->GetDataBlock()->GetAddress(), before);
    Frames(1);
    ASSERT_EQ(cameras_.eyes.size(), 2u);
    // The eye still advances by one schedule frame, which it could not do reliably if the clip had
    // held on to an address inside the old block.
    EXPECT_NEAR(cameras_.eyes[1].x - cameras_.eyes[0].x, 1.001f, 1e-3f);
}

TEST_F(CameraClipTest, ALocalCameraClipBindsThroughItsOwnRecordLayout) {
    joints_.jointX = 5.0f;
    Bind bind;
    bind.position[0] = 2.0f;
    ASSERT_NE(BuildLocal(LocalRecordBytes(4, 1, bind), 4), nullptr);
    Frames(1);
    ASSERT_EQ(cameras_.origins.size(), 1u);
    EXPECT_FLOAT_EQ(cameras_.origins[0][3].x, 7.0f);
    EXPECT_EQ(cameras_.lastBind.joint, 7);
}

TEST_F(CameraClipTest, ALocalCameraClipWithoutItsResourceIsReportedAndEnds) {
    for (std::uint16_t index : {0, 3, 40}) {  // the body, a resource that is no camera, none
        SCOPED_TRACE(index);
        Drop();
        lines_.clear();
        cameras_ = RecordingCameras{};
        ASSERT_NE(BuildLocal(LocalRecordBytes(index), 4), nullptr);
        Frames(2);
        EXPECT_GE(scheduler_->GetClip(0)->GetState(), 3);
        EXPECT_TRUE(cameras_.ops.empty());
        EXPECT_TRUE(Logged("[WARNIGN][LocalCameraClip] カメラResourceがありません index=" + std::to_string(index), 2));
    }
}

// A cross-fade clip record: end, mode, target.
Bytes CrossFadeBytes(std::int16_t index, std::int32_t start, std::int32_t end, std::uint8_t mode, std::int16_t target) {
    Bytes b(8, 0);
    // Only the end time is in the payload; the start goes into the record's header through
    // ClipRecord. The clip's fade length is the difference between the two.
    Put32(b, 0, static_cast<std::uint32_t>(end));
    b[4] = mode;
    Put16(b, 6, static_cast<std::uint16_t>(target));
    return cuttest::ClipRecord(1, 0, start, index, b);
}

TEST_F(CameraClipTest, CrossFadesPassTheirDurationAndFadeToACameraClipsCamera) {
    struct Case {
        const char* what;
        // Mode 1 asks for a fade to the target clip's camera, and mode 0 for a plain fade. If a
        // mode 1 target is missing or is no camera clip, the clip warns and falls back to the
        // plain fade with the same duration.
        std::uint8_t mode;
        std::int16_t target;
        const char* fade;
        const char* warning;
    } const cases[] = {
        {"to the camera clip", 1, 0, "to cam_one 20020", nullptr},
        {"plain", 0, 0, "plain 20020", nullptr},
        {"target not a camera clip", 1, 2, "plain 20020", "[WARNING] I get fake camera clip for crossfade"},
        {"no target", 1, 9, "plain 20020", "[WARNING] I can't find target camera for crossfade"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Drop();
        fades_.fades.clear();
        lines_.clear();
        // The camera clip enters at frame 0, the fade at frame 1 and lasts two frames.
        Bytes sw(4, 0);
        // The fade runs from F to 3 * F, giving 30030 - 10010 = 20020 ticks. The switch clip at
        // index 2 exists only as a target of the wrong type; it starts at frame 8, so it stays
        // idle during the three frames played.
        ASSERT_NE(Build(CameraRecordBytes(0), 4, {}, {CrossFadeBytes(1, F, 3 * F, c.mode, c.target),
                                                      cuttest::ClipRecord(2, 0, 8 * F, 2, sw)}),
                  nullptr);
        Frames(3);
        ASSERT_EQ(fades_.fades.size(), 1u);
        EXPECT_EQ(fades_.fades[0], c.fade);
        if (c.warning) {
            EXPECT_TRUE(Logged(c.warning, 3));
        }
    }
}

TEST_F(CameraClipTest, ACrossFadeDuringAStopDoesNothingAndEnds) {
    ASSERT_NE(Build(CameraRecordBytes(0), 4, {}, {CrossFadeBytes(1, F, 3 * F, 0, 0)}), nullptr);
    Frames(1);
    S::ClipParameter parameter(scheduler_.get());
    scheduler_->RequestStop();
    S::ClipBase* fade = scheduler_->GetClip(1);
    ASSERT_NE(fade, nullptr);
    // Entered by hand, so the fade's own check for a stopping scheduler is tested without
    // depending on what Execute does after a stop request.
    fade->OnEnter(parameter);
    EXPECT_TRUE(fades_.fades.empty());
    EXPECT_TRUE(fade->IsForceEnd());
}

TEST_F(CameraClipTest, SwitchClipsMakeACameraClipsCameraCurrentAgain) {
    Bytes toCamera(4, 0), toSelf(4, 0);
    Put16(toSelf, 0, 2);  // names a clip that is not a camera clip: nothing happens
    ASSERT_NE(Build(CameraRecordBytes(0, 4), 4, {},
                    {cuttest::ClipRecord(2, 0, 2 * F, 1, toCamera), cuttest::ClipRecord(2, 0, 3 * F, 2, toSelf)}),
              nullptr);
    // Plays frames 0 and 1, so the next step is frame 2, where the first switch clip starts.
    Frames(2);
    // The camera clip has already announced itself on entry, so the test counts from here and
    // resets the recorded flag to be sure the 1 below comes from the switch.
    const std::size_t before = Count("onactive");
    cameras_.announced = -1;
    Frames(1);  // the switch naming the camera clip
    EXPECT_EQ(Count("onactive"), before + 1);
    EXPECT_EQ(cameras_.announced, 1);  // the camera clip's flags bit 2
    Frames(1);  // the switch naming itself
    EXPECT_EQ(Count("onactive"), before + 1);
}

}  // namespace
