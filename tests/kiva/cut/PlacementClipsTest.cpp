/*
 * Runs small schedules, assembled byte by byte in memory, through the real scheduler and checks
 * what their placement, movement, binding, physics and IK clips tell the character listener. A
 * test builds a clip record, hands it to its fixture's Build, which starts the schedule with that
 * one clip, then calls Frames to execute updates. The clips reach RecordingCharacters through
 * Holder, and the recorder both logs their calls and serves as the actor's state, so a clip reads
 * back the transform it set before. The expectations compare that log, the captured log lines and
 * the clip's own state. Registration and the listener must be in place before Build, and the
 * scheduler is released before the objects it works with.
 */
#include <Kiva/Engine/Cut/CutScenePlayer/CutSceneObject.h>
#include <Kiva/Engine/Cut/Plugins/IClipListenerHolder.h>
#include <Kiva/Engine/Cut/Plugins/ActorClips.h>
#include <Kiva/Engine/Cut/Plugins/ICutCharacterListener.h>
#include <Kiva/Engine/Cut/Plugins/PlacementClips.h>
#include <Kiva/Engine/Cut/Plugins/SwitchClips.h>
#include <Kiva/Engine/Cut/Registry.h>
#include <Kiva/Engine/Cut/Scheduler/ProxyActor.h>
#include <Kiva/Engine/Cut/Scheduler/ClipListenerHolderContainer.h>
#include <Kiva/Engine/Cut/Scheduler/CutSceneResourceNode.h>
#include <Kiva/Engine/Cut/Scheduler/SchedulerFactory.h>
#include <Kiva/Engine/Memory/Alternative/ResourceHeaps.h>
#include <Kiva/Engine/Memory/EngineLog.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../common/NullActor.h"
#include "../memory/MovableTestSupport.h"
#include <writers/ClipCurvesWriter.h>
#include "CutTestClips.h"
#include "ScheduleStart.h"
#include <writers/ScheduleWriter.h>

namespace {

namespace Eng = ::Varn::Kiva::Engine;
namespace S = Eng::Cut::Scheduler;
namespace Pl = Eng::Cut::Plugins;
namespace P = Eng::Cut::CutScenePlayer;
using cuttest::Bytes;
using cuttest::Put32;
using Eng::Math::Quaternion;
using Eng::Math::Vector;

// Time unit of the tests: at speed 1 one Execute moves a clip on by one F. A clip ending at 10 * F
// is thus a tenth further along at each update and reaches its end on the eleventh, as the first
// update runs at time 0.
constexpr std::int32_t F = 10010;

// Keeps the actor's transform and logs every placement call; the relative transform adds the
// origin position it is given, so the test sees which origin components were passed.
class RecordingCharacters : public Pl::ICutCharacterListener {
public:
    // The starting components differ from one another and from the record values of 100 and up, so
    // a component that was kept, replaced or swapped can be told apart.
    Vector position{1, 2, 3, 1};
    Quaternion rotation{0.1f, 0.2f, 0.3f, 0.9f};
    Vector scale{4, 5, 6, 1};
    std::vector<std::string> ops;
    std::vector<Vector> origins;
    // Holds the flag of the latest SetPosition only. After several updates it says nothing about
    // the first placement.
    bool immediate = false;
    // The start values of these two fields differ from the null group and 0 ticks that a SetPos
    // reset passes, so a reset that never came cannot look like one that did.
    const char* resetGroup = "unset";
    std::int32_t resetTicks = -1;

    ResourceNode* FindActorResource(IClip*, IScheduleActor*, ResourceReference*, const ::FixedName&,
                                    std::uint32_t) override { return nullptr; }
    bool ConstrainActor(IClip*, IScheduleActor*, IScheduleActor*, std::int32_t, const Vector&, const Vector&,
                        std::int32_t) override { return false; }
    void UnconstrainActor(IClip*, IScheduleActor*) override {}
    bool BindProxyActor(IClip*, IScheduleActor*) override {
        ops.push_back("bind");
        return true;
    }
    bool UnbindProxyActor(IClip*, IScheduleActor*) override {
        ops.push_back("unbind");
        return true;
    }
    void CreateModel(IClip*, IScheduleActor*) override {}
    void DeleteModel(IClip*, IScheduleActor*) override {}
    bool IsVisible(IClip*, IScheduleActor*) override { return false; }
    void SetVisible(IClip*, IScheduleActor*, bool on) override { ops.push_back(on ? "show" : "hide"); }
    // The suffix tells whether the clip passed its scheduler: " all" with one, " all?" with null.
    void SetVisibleWithAttached(IClip*, IScheduleActor*, Scheduler* s, bool on) override {
        ops.push_back(std::string(on ? "show" : "hide") + (s ? " all" : " all?"));
    }
    bool IsDrawEnabled(IClip*, IScheduleActor*) override { return false; }
    void SetDrawEnabled(IClip*, IScheduleActor*, bool) override {}
    // Returns what the last SetPosition stored. Movers that step from the current place add up
    // over updates because of this.
    Vector GetPosition(IClip*, IScheduleActor*) override { return position; }
    std::vector<Vector> positions;
    std::vector<Quaternion> rotations;
    void SetPosition(IClip*, IScheduleActor*, const Vector& p, bool now) override {
        ops.push_back("position");
        positions.push_back(p);
        position = p;
        immediate = now;
    }
    Quaternion GetRotation(IClip*, IScheduleActor*) override { return rotation; }
    void SetRotation(IClip*, IScheduleActor*, const Quaternion& r) override {
        ops.push_back("rotation");
        rotations.push_back(r);
        rotation = r;
    }
    Vector GetScale(IClip*, IScheduleActor*) override { return scale; }
    void SetScale(IClip*, IScheduleActor*, const Vector& s) override {
        ops.push_back("scale");
        scale = s;
    }
    void SetModelActive(IClip*, IScheduleActor*, bool on) override { ops.push_back(on ? "active" : "inactive"); }
    // Works in place on p and leaves the rotation alone. A record y of 101 with an origin y of 20
    // comes out as 121, and an origin component passed as 0 leaves its coordinate untouched.
    void ComputeRelativeTransform(IClip*, IScheduleActor*, const Quaternion&, const Vector& originPosition,
                                  const Vector&, Quaternion&, Vector& p) override {
        ops.push_back("relative");
        origins.push_back(originPosition);
        p.x += originPosition.x;
        p.y += originPosition.y;
        p.z += originPosition.z;
    }
    bool IsActorReady(IClip*, IScheduleActor*) override { return true; }
    void SetFootSoundEnabled(IClip*, IScheduleActor*, bool) override {}
    void CheckConstrainJoint(IClip*, IScheduleActor*, const char*, const Eng::Sd::Driver::SoundController*,
                             ResourceNode*) override {}
    void CharacterHook23(IClip*, IScheduleActor*, const char*, float) override {}
    std::int32_t CharacterHook24(IClip*, IScheduleActor*) override { return 0; }
    void CharacterHook25(IClip*, IScheduleActor*, std::int32_t) override {}
    void CharacterHook26(IClip*, IScheduleActor*, std::int32_t) override {}
    void CharacterHook27(IClip*, IScheduleActor*, std::int32_t) override {}
    void SetShadowFlagA(IClip*, IScheduleActor*, bool) override {}
    void SetShadowFlagB(IClip*, IScheduleActor*, bool) override {}
    void EnablePhysicsGroup(IClip*, IScheduleActor*, const char*, std::int32_t) override {}
    void DisablePhysicsGroup(IClip*, IScheduleActor*, const char*, std::int32_t) override {}
    std::vector<std::string> physics;
    // The logged line holds the group, enable, ticks, count and second flag in that order, so
    // "enable arm 1 300 4 1" means enable 1, 300 ticks, count 4, second flag 1.
    void SetPhysicsEnable(IClip*, IScheduleActor*, const char* group, std::int32_t enable, std::int32_t ticks,
                          std::int32_t count, std::int32_t second) override {
        physics.push_back(std::string("enable ") + group + " " + std::to_string(enable) + " " +
                          std::to_string(ticks) + " " + std::to_string(count) + " " + std::to_string(second));
    }
    void SetPhysicsEnableByPrefix(IClip*, IScheduleActor*, const char*, std::int32_t, std::int32_t, std::int32_t,
                                  std::int32_t) override {}
    void SetPhysicsDrawEnable(IClip*, IScheduleActor*, const char*, std::int32_t, std::int32_t, std::int32_t,
                              std::int32_t) override {}
    void SetPhysicsPause(IClip*, IScheduleActor*, const char*, std::int32_t, std::int32_t) override {}
    // A null group is legal here and must not be appended to a string, so only named resets go
    // into the physics log while the ops log gets both kinds. resetGroup keeps the caller's
    // pointer without copying the text, which is why tests only compare it with null.
    void ResetPhysics(IClip*, IScheduleActor*, const char* group, std::int32_t ticks) override {
        ops.push_back("reset");
        if (group) physics.push_back(std::string("reset ") + group + " " + std::to_string(ticks));
        resetGroup = group;
        resetTicks = ticks;
    }
    std::vector<std::string> ik;
    std::vector<Matrix44> ikMatrices;
    Pl::PhysicsIKTargetRecord lastIK{};
    const IScheduleActor* ikTarget = nullptr;
    std::int32_t knownJoint = -1;
    // The record is copied so it can be inspected after the call. The target stays a plain pointer
    // that is good for comparison while the scheduler owning the actor lives.
    void SetPhysicsIKTarget(IClip*, IScheduleActor*, IScheduleActor* target, const Pl::PhysicsIKTargetRecord& r,
                            const Matrix44& m) override {
        ik.push_back("set");
        ikMatrices.push_back(m);
        lastIK = r;
        ikTarget = target;
    }
    void UpdatePhysicsIKTarget(IClip*, IScheduleActor*, IScheduleActor*, const Pl::PhysicsIKTargetRecord&,
                               const Matrix44& m) override {
        ik.push_back("update");
        ikMatrices.push_back(m);
    }
    void ReleasePhysicsIKTarget(IClip*, IScheduleActor*, const Pl::PhysicsIKTargetRecord&) override {
        ik.push_back("release");
    }
    void SetIKTargets(IClip*, IScheduleActor*, const void*, std::int32_t, const void*) override {}
    // The fixed answer 7 must turn up again as objectIndex in the target record, which proves that
    // the clip used the looked-up group.
    std::int32_t GetPhysicsGroupIndex(IClip*, IScheduleActor*, const char* group) override {
        ik.push_back(std::string("group ") + group);
        return 7;
    }
    // Answers with knownJoint whatever the name. Its default of -1 stands for an unknown joint, so
    // a test that needs the lookup to succeed has to set it first.
    std::int32_t GetJointIndex(IClip*, IScheduleActor*, const char* joint) override {
        ik.push_back(std::string("joint ") + joint);
        return knownJoint;
    }
    bool GetJointMatrix(IClip*, IScheduleActor*, std::int32_t, Matrix44&) override { return false; }
};

// Hands the clips whichever listener the test has put in. It does not own the listener, and null
// is a valid setting that plays the case of a schedule without character support.
class Holder : public cuttest::EmptyHolder {
public:
    Pl::ICutCharacterListener* listener = nullptr;
    Pl::ICutCharacterListener* GetCharacterListener() override { return listener; }
};

// Copies the bits of the float instead of converting its value, then lets Put32 store them like
// any other 32-bit field.
void PutF(Bytes& b, std::size_t at, float v) {
    std::uint32_t bits;
    std::memcpy(&bits, &v, 4);
    Put32(b, at, bits);
}

// A SetPos record (68 bytes) for actor 0; `given` lists the record offsets of given-bytes set.
Bytes SetPos(const std::vector<std::size_t>& given, std::uint8_t byte64 = 0) {
    // The 68-byte record less the 16 bytes that come before the body gives 52.
    Bytes body(52, 0);
    // Record offsets 16 to 51 become 100 to 108: position 100 to 102, rotation 103 to 105, scale
    // 106 to 108. A value seen in the listener therefore names the field it came from.
    for (int i = 0; i < 9; ++i) PutF(body, 4 * i, 100.0f + float(i));
    // The offsets count from the record's start, so 53 lands at body[37]. They must lie between 16
    // and 67 to stay inside the body.
    for (std::size_t at : given) body[at - 16] = 1;
    body[64 - 16] = byte64;
    return cuttest::ClipRecord(0, 0, 0, 0, body);
}

// Fixture for SetPosClip alone: a proxy as the moved actor, a second actor flagged unusable, and
// an origin of (10, 20, 30). Build may be called repeatedly in one test to compare records,
// versions or reference actors.
class SetPosClipTest : public ::testing::Test {
protected:
    // The clip factory must know the type before Build, which creates the clip through it.
    void SetUp() override {
        Pl::RegistPlacementClips(clips_);
        holder_.listener = &listener_;
    }
    // Left to themselves the members would go in reverse order of declaration, object_ before
    // scheduler_. Releasing by hand lets the scheduler go while the object and the listener still
    // exist.
    void TearDown() override {
        scheduler_.reset();
        object_.reset();
    }
    // Actor 0 is moved; its byte 3 names `reference`. Actor 1 is unusable (flag bit 0).
    S::Scheduler* Build(Bytes clip, std::uint8_t version, std::uint8_t reference, bool sceneActor = true) {
        cuttest::ScheduleSpec s;
        // Types refer to these names by index: actor type 0 is "CommonActor", actor type 1 is
        // "ProxyActor" through index 2, and the clip type uses index 1. Reordering the strings
        // means changing those indices too.
        s.strings = {"CommonActor", "SetPosClip", "ProxyActor"};
        s.actorTypes = {{0, 1}, {2, 1}};
        Bytes moved = cuttest::ActorRecord(1, 5, 0, Bytes(16, 0));  // a proxy keyed by id
        moved[3] = reference;
        // The second actor's flag 1 makes it unusable. It exists only so that a clip can name it
        // as the reference.
        s.actors = {moved, cuttest::ActorRecord(0, 6, 1)};
        s.clipTypes = {{1, version}};
        cuttest::BlockSpec b;
        b.length = 10 * F;
        b.clips = {clip};
        s.clipGids = {1000};
        s.blocks = {b};
        image_ = cuttest::WriteSchedule(s);
        if (!cuttest::StartSchedule(
                image_, cuttest::ScheduleSlots{binary_, actors_, clips_, scheduler_, object_}, &holders_))
            return nullptr;
        // Set after the start but before the first Execute, so the clip's only placement already
        // uses this origin.
        scheduler_->SetOriginPosition(Vector{10, 20, 30, 1});
        // The cast is unchecked and relies on actor 0 having been written with the proxy type
        // above. Without the bind the proxy has no engine actor, which is a case of its own in the
        // tests.
        if (sceneActor) static_cast<S::ProxyActor*>(scheduler_->GetActor(0))->BindEngineActor(&engineActor_);
        return scheduler_.get();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) scheduler_->Execute();
    }

    // Tests assign a fresh recorder to this member to clear it. The object stays at the same
    // address, so the pointer in holder_ remains valid.
    RecordingCharacters listener_;
    Holder holder_;
    S::ClipListenerHolderContainer holders_{&holder_};
    kivatest::NullActor engineActor_;
    S::RegistClassFactory<S::IClip> clips_;
    S::ActorFactory actors_;
    Bytes image_;
    S::ScheduleBinary binary_;
    std::unique_ptr<S::Scheduler> scheduler_;
    std::unique_ptr<P::CutSceneObject> object_;
};

// Offset 53 marks only y as given. The record supplies 101 and the origin is passed as (0, 20, 0),
// giving y = 121, while x and z stay at 1 and 3. The rotation and scale setters are still called,
// with the values read from the actor, and the two updates produce just one placement.
TEST_F(SetPosClipTest, OnlyGivenYIsReplacedAndPlacedFromTheOriginY) {
    ASSERT_NE(Build(SetPos({53}), 3, 0), nullptr);
    Frames(2);
    ASSERT_EQ(listener_.ops, (std::vector<std::string>{"relative", "position", "rotation", "scale"}));
    ASSERT_EQ(listener_.origins.size(), 1u);
    EXPECT_EQ(listener_.origins[0].x, 0.0f);
    EXPECT_EQ(listener_.origins[0].y, 20.0f);
    EXPECT_EQ(listener_.origins[0].z, 0.0f);
    EXPECT_EQ(listener_.position.x, 1.0f);
    EXPECT_EQ(listener_.position.y, 101.0f + 20.0f);
    EXPECT_EQ(listener_.position.z, 3.0f);
    EXPECT_EQ(listener_.rotation.x, 0.1f);
    EXPECT_EQ(listener_.rotation.y, 0.2f);
    EXPECT_EQ(listener_.rotation.z, 0.3f);
    EXPECT_EQ(listener_.rotation.w, 0.9f);
    EXPECT_EQ(listener_.scale.x, 4.0f);
    EXPECT_EQ(listener_.scale.y, 5.0f);
    EXPECT_EQ(listener_.scale.z, 6.0f);
}

// The given bytes come in groups of three, 52 to 54 for position, 56 to 58 for rotation and 60 to
// 62 for scale, skipping 55 and 59. The position ends at 100 + 10, 101 + 20 and 102 + 30. Rotation
// values arrive unnormalised, so 103 to 105 can be compared exactly.
TEST_F(SetPosClipTest, EveryGivenComponentIsTakenFromTheRecord) {
    ASSERT_NE(Build(SetPos({52, 53, 54, 56, 57, 58, 60, 61, 62}), 3, 0), nullptr);
    Frames(2);
    EXPECT_EQ(listener_.origins.at(0).x, 10.0f);
    EXPECT_EQ(listener_.origins.at(0).z, 30.0f);
    EXPECT_EQ(listener_.position.x, 110.0f);
    EXPECT_EQ(listener_.position.y, 121.0f);
    EXPECT_EQ(listener_.position.z, 132.0f);
    EXPECT_EQ(listener_.rotation.x, 103.0f);
    EXPECT_EQ(listener_.rotation.y, 104.0f);
    EXPECT_EQ(listener_.rotation.z, 105.0f);
    EXPECT_EQ(listener_.rotation.w, 0.9f);  // only components 0-2 are in the record
    EXPECT_EQ(listener_.scale.x, 106.0f);
    EXPECT_EQ(listener_.scale.y, 107.0f);
    EXPECT_EQ(listener_.scale.z, 108.0f);
}

// Versions 0 and 1 place at once even with byte 64 at 0, version 2 follows that byte, and version
// 3 stays non-immediate even when it is 1. An immediate placement ends with a physics reset that
// has a null group and 0 ticks; otherwise the scale call is the last one.
TEST_F(SetPosClipTest, DataVersionDecidesImmediatePlacementAndPhysicsReset) {
    struct Case {
        std::uint8_t version, byte64;
        bool immediate;
    };
    for (const Case& c : {Case{0, 0, true}, Case{1, 0, true}, Case{2, 0, false}, Case{2, 1, true},
                          Case{3, 0, false}, Case{3, 1, false}}) {
        // Clears the flags as well as the logs. Without this an immediate placement from the
        // previous case would leak into the next.
        listener_ = RecordingCharacters{};
        ASSERT_NE(Build(SetPos({52}, c.byte64), c.version, 0), nullptr);
        Frames(2);
        SCOPED_TRACE(testing::Message() << "version " << int(c.version) << " byte64 " << int(c.byte64));
        EXPECT_EQ(listener_.immediate, c.immediate);
        if (c.immediate) {
            // A failed check must stop here, because resetGroup and resetTicks mean nothing until
            // a reset has been logged.
            ASSERT_EQ(listener_.ops.back(), "reset");
            EXPECT_EQ(listener_.resetGroup, nullptr);
            EXPECT_EQ(listener_.resetTicks, 0);
        } else {
            EXPECT_EQ(listener_.ops.back(), "scale");
        }
        scheduler_.reset();
        object_.reset();
    }
}

// Reference 1 exists but is unusable, so no relative call is made and x is the bare 100. Reference
// 9 names no actor at all, which counts as no objection: the origin is added and x becomes 110.
TEST_F(SetPosClipTest, OriginIsSkippedOnlyWhenTheReferencedActorIsUnusable) {
    ASSERT_NE(Build(SetPos({52}), 3, 1), nullptr);  // actor 1 carries the unusable flag
    Frames(2);
    EXPECT_EQ(listener_.ops, (std::vector<std::string>{"position", "rotation", "scale"}));
    EXPECT_EQ(listener_.position.x, 100.0f);
    scheduler_.reset();
    object_.reset();
    listener_ = RecordingCharacters{};
    ASSERT_NE(Build(SetPos({52}), 3, 9), nullptr);  // no actor 9: the origin applies
    Frames(2);
    EXPECT_EQ(listener_.ops.front(), "relative");
    EXPECT_EQ(listener_.position.x, 110.0f);
}

// Version 1 would log a placement and a reset if it ran, so an empty log proves the clip did
// nothing. The clip must still reach state 3 or later without a listener.
TEST_F(SetPosClipTest, NothingHappensWithoutSceneActorOrListener) {
    ASSERT_NE(Build(SetPos({52}), 1, 0, false), nullptr);
    Frames(2);
    EXPECT_TRUE(listener_.ops.empty());
    scheduler_.reset();
    object_.reset();
    holder_.listener = nullptr;
    ASSERT_NE(Build(SetPos({52}), 1, 0), nullptr);
    Frames(2);
    EXPECT_TRUE(listener_.ops.empty());
    EXPECT_GE(scheduler_->GetClip(0)->GetState(), 3);
}

// The body of 48 bytes makes a 64-byte record, 4 short of the 68 needed. The schedule still starts
// and only the clip is missing, so callers of GetClip have to expect null.
TEST_F(SetPosClipTest, ShortRecordIsLeftOut) {
    Bytes shorter(64 - 16, 0);
    ASSERT_NE(Build(cuttest::ClipRecord(0, 0, 0, 0, shorter), 1, 0), nullptr);
    EXPECT_EQ(scheduler_->GetClip(0), nullptr);
    ASSERT_NE(Build(SetPos({52}), 1, 0), nullptr);
    EXPECT_NE(scheduler_->GetClip(0), nullptr);
}

// ---- Movers: AutoMoveClip and TransformClip over curve data in the schedule's "@FCURVE" table

namespace Alt = Eng::Memory::Alternative;
namespace SG = Eng::Dw::SceneGraph;
using cuttest::CurveGroup;

// The engine's log callback is a plain function with no argument for context, so the current
// fixture's list is reached through this pointer. It is set in SetUp and cleared in TearDown; a
// line logged while it is null is dropped.
std::vector<std::pair<std::string, int>>* gLines = nullptr;
int Record(const char* text, int level) {
    if (gLines) gLines->emplace_back(text, level);
    return 0;
}

// Row 2 of the matrix is where the +Z axis ends up, which is the direction an actor faces. The
// identity gives (0, 0, 1).
Vector FacingOf(const Quaternion& q) {
    Eng::Math::Matrix44 m;
    m.makeRotationQuaternion(q);
    return m.row[2];
}

// Fixture for the clips that need curve data, and for the bind, visibility, physics and IK clips
// that share its loading path. It goes through a resource node and the scheduler factory, and also
// captures the engine log so that warnings can be counted. The actor starts at the zero position
// with no rotation and unit scale, which makes a clip's result readable directly.
class MoverClipTest : public ::testing::Test {
protected:
    void SetUp() override {
        Pl::RegistPlacementClips(clips_);
        Pl::RegistActorClips(clips_);
        Pl::RegistSwitchClips(clips_);
        holder_.listener = &listener_;
        listener_.position = Vector{0, 0, 0, 1};
        listener_.rotation = Quaternion{0, 0, 0, 1};
        listener_.scale = Vector{1, 1, 1, 1};
        // Must precede Build, whose resource node is created while this heap is the current one.
        Alt::SetResourceSeparateHeap(heap_.Get());
        saved_ = Eng::engineLogCallback;
        Eng::engineLogCallback = &Record;
        gLines = &lines_;
    }
    // Goes from user to provider: the scheduler first, then the object and the node, and only then
    // is the resource heap withdrawn. The callback saved in SetUp is put back so later tests do
    // not log into this fixture.
    void TearDown() override {
        scheduler_.reset();
        object_.reset();
        node_.Reset();
        Alt::SetResourceSeparateHeap(nullptr);
        Eng::engineLogCallback = saved_;
        gLines = nullptr;
    }
    // One clip of `type` ("AutoMoveClip" or "TransformClip") on a bound proxy, the curve data
    // as "@FCURVE" entry 0; the schedule's origin is the identity.
    // Actor 1 is a plain actor.
    S::Scheduler* Build(const char* type, Bytes body, const Bytes& curves, std::uint8_t version = 1,
                        std::uint8_t actor = 0, bool bind = true) {
        cuttest::ScheduleSpec s;
        // The IK test for version 2 names its joint and group by index into this list, so the
        // order matters beyond the type tables.
        s.strings = {"CommonActor", type, "ProxyActor"};
        s.actorTypes = {{0, 1}, {2, 1}};
        s.actors = {cuttest::ActorRecord(1, 5, 0, Bytes(16, 0)), cuttest::ActorRecord(0, 6)};
        s.actors[0][3] = 9;  // no actor 9: the origin applies
        s.clipTypes = {{1, version}};
        cuttest::BlockSpec b;
        // Ten times the usual clip end of 10 * F, so tests can run past a clip's end without
        // leaving the block.
        b.length = 100 * F;
        b.clips = {cuttest::ClipRecord(0, actor, 0, 0, body)};
        s.clipGids = {1000};
        s.blocks = {b};
        s.extraResources = {{"@FCURVE", cuttest::CurveTable({curves})}};
        image_ = cuttest::WriteSchedule(s);
        node_ = S::CutSceneResourceNode::CreateCopy(SG::Resource::MakeTypeCode("scb"), image_.data(),
                                                    std::uint32_t(image_.size()), "cut");
        // A node can exist without a usable schedule inside, so both are checked before the
        // factory reads it.
        if (!node_ || !node_->GetBinary()) return nullptr;
        S::SchedulerFactory factory(node_.Get(), actors_, clips_);
        scheduler_.reset(factory.Create(-1));
        if (!scheduler_) return nullptr;
        // Owner, listener holders and playing status are all set before the first Execute, as the
        // clip looks for its listener when it enters.
        object_ = std::make_unique<P::CutSceneObject>(scheduler_.get());
        scheduler_->SetOwner(object_.get());
        scheduler_->SetClipListenerHolders(&holders_);
        scheduler_->SetStatus(S::kPlaying);
        if (bind) static_cast<S::ProxyActor*>(scheduler_->GetActor(0))->BindEngineActor(&engineActor_);
        return scheduler_.get();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) scheduler_->Execute();
    }
    // rfind with position 0 is a starts-with test: it matches only at the front of the line. The
    // level must be equal too. Lines add up over the whole test, including earlier Builds.
    int Said(const std::string& prefix, int level) const {
        int n = 0;
        for (const auto& l : lines_)
            if (l.first.rfind(prefix, 0) == 0 && l.second == level) ++n;
        return n;
    }

    RecordingCharacters listener_;
    Holder holder_;
    S::ClipListenerHolderContainer holders_{&holder_};
    kivatest::NullActor engineActor_;
    S::RegistClassFactory<S::IClip> clips_;
    S::ActorFactory actors_;
    Bytes image_;
    memtest::SeparateHeap heap_{1 << 20};
    SG::ReferencePtr<S::CutSceneResourceNode> node_;
    std::unique_ptr<S::Scheduler> scheduler_;
    std::unique_ptr<P::CutSceneObject> object_;
    std::vector<std::pair<std::string, int>> lines_;
    Eng::EngineLogFunction saved_ = nullptr;
};

// TRANSFORM record body from offset 16: end, mode, flags, curve index 0, path length.
Bytes Transform(std::int32_t end, std::uint8_t mode, std::uint8_t flags, float length) {
    // Body offsets: end at 0, mode at 4, flags at 8, path length in frames at 12. Bytes not
    // written stay 0, and that includes the curve index.
    Bytes b(16, 0);
    Put32(b, 0, std::uint32_t(end));
    b[4] = mode;
    b[8] = flags;
    PutF(b, 12, length);
    return b;
}

// A path along +X at 2 units a frame; "MoveRatio" rises by `ratioSlope` a frame.
Bytes StraightPath(float ratioSlope, float dx = 2.0f) {
    // Each pair is a start value and a change per frame. With a path length of 10 the path ends at
    // x = 20, and a ratio slope of 0.1 reaches 1 at frame 10.
    return cuttest::WriteClipCurves({CurveGroup{"TransForm", {{"tx", {0, dx}}, {"ty", {0, 0}}, {"tz", {0, 0}}}},
                                     CurveGroup{"MoveRatio", {{"tx", {0, ratioSlope}}}}});
}

// The place on the path is the ratio times its length. With slope 0.1 update k is at 20 * 0.1 * k,
// so 0, 2, 4 and so on. With slope 0.3 the ratios 0, 0.3, 0.6 and 0.9 give 0, 6, 12 and 18, and
// from 1.2 on the clip holds at 20.
TEST_F(MoverClipTest, TransformFollowsTheRatioOverNormalisedTimeAndStopsAtThePathEnd) {
    struct Case {
        float ratioSlope;
        std::vector<float> x;  // per update
    } cases[] = {{0.1f, {0, 2, 4, 6, 8}},      // ratio = normalised time: 2 units an update
                 {0.3f, {0, 6, 12, 18, 20, 20}}};  // the ratio passes 1: the path's end (x 20)
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ratioSlope);
        listener_.positions.clear();
        ASSERT_NE(Build("TransformClip", Transform(10 * F, 0, 0, 10.0f), StraightPath(c.ratioSlope)), nullptr);
        Frames(int(c.x.size()));
        ASSERT_EQ(listener_.positions.size(), c.x.size());
        for (std::size_t k = 0; k < c.x.size(); ++k) EXPECT_NEAR(listener_.positions[k].x, c.x[k], 1e-3) << k;
        EXPECT_TRUE(listener_.immediate == false);  // absolute mode without bit 7 never places at once
        // The scheduler was made from the node and has to go before it.
        scheduler_.reset();
        node_.Reset();
    }
}

// An end of 0 leaves no duration to divide by. The clip has to count as finished and place the
// actor at the path's end, x = 20. The hooks are called by hand in their usual order, so the test
// does not depend on how the scheduler steps a clip of no length.
TEST_F(MoverClipTest, TransformThatEndsWhereItStartsIsAtThePathEndWithoutNaN) {
    ASSERT_NE(Build("TransformClip", Transform(0, 0, 0, 10.0f), StraightPath(0.1f)), nullptr);
    S::ClipBase* clip = scheduler_->GetClip(0);
    ASSERT_NE(clip, nullptr);
    S::ClipParameter parameter(scheduler_.get());
    clip->OnEnter(parameter);
    clip->OnUpdate(parameter);
    ASSERT_EQ(listener_.positions.size(), 1u);
    EXPECT_TRUE(std::isfinite(listener_.positions[0].x));
    EXPECT_NEAR(listener_.positions[0].x, 20.0f, 1e-3);
    // Execute never ran, so the OnEnter above has to be matched by hand.
    clip->OnRelease(parameter);
}

// The path runs along +X while an unturned actor faces +Z, so facing the path is a quarter turn
// about Y: the quaternion (0, 0.7071, 0, 0.7071).
TEST_F(MoverClipTest, TransformFacingAlongTheStraightPathTurnsAQuarterAboutUp) {
    ASSERT_NE(Build("TransformClip", Transform(10 * F, 1, 0x80, 10.0f), StraightPath(0.1f)), nullptr);
    Frames(4);
    ASSERT_GE(listener_.rotations.size(), 4u);
    const float h = std::sqrt(0.5f);
    for (const Quaternion& q : listener_.rotations) {
        // q and -q are the same rotation. Flipping by the sign of w compares both forms with one
        // set of expected values.
        const float sign = q.w < 0 ? -1.0f : 1.0f;
        EXPECT_NEAR(q.x * sign, 0.0f, 1e-4);
        EXPECT_NEAR(q.y * sign, h, 1e-4);
        EXPECT_NEAR(q.z * sign, 0.0f, 1e-4);
        EXPECT_NEAR(q.w * sign, h, 1e-4);
        const Vector f = FacingOf(q);
        EXPECT_NEAR(f.x, 1.0f, 1e-4);
        EXPECT_NEAR(f.z, 0.0f, 1e-4);
    }
    // Relative mode (and bit 7) places at once the first time only.
    EXPECT_FALSE(listener_.immediate);
}

// The direction is found by stepping along the path, and at speed 0 the step is 0, so both samples
// coincide. The clip must then send no turn at all, seen as |w| = 1, instead of a direction made
// from a zero vector.
TEST_F(MoverClipTest, TransformFacingSearchWithoutSpeedFindsNoDirectionAndTurnsNothing) {
    ASSERT_NE(Build("TransformClip", Transform(10 * F, 1, 0x80, 10.0f), StraightPath(0.1f)), nullptr);
    scheduler_->SetSpeed(0.0f);  // the search would step by 0
    Frames(3);
    ASSERT_FALSE(listener_.rotations.empty());
    for (const Quaternion& q : listener_.rotations) EXPECT_NEAR(std::fabs(q.w), 1.0f, 1e-5);
}

// The rotation setter is called on each update even though no rotation flag is set, so the value
// read at enter has to be passed through unchanged. An oblique starting rotation would expose a
// lost or mixed-up axis.
TEST_F(MoverClipTest, TransformWithoutRotationBitsKeepsTheRotationAtEnter) {
    listener_.rotation = Quaternion::fromEuler(0.1f, 0.4f, -0.2f);
    const Quaternion atEnter = listener_.rotation;
    ASSERT_NE(Build("TransformClip", Transform(10 * F, 0, 0, 10.0f), StraightPath(0.1f)), nullptr);
    Frames(3);
    ASSERT_EQ(listener_.rotations.size(), 3u);
    for (const Quaternion& q : listener_.rotations) {
        // Picks the sign that puts q on the same side as the starting rotation, since either sign
        // is a correct result.
        const float sign = (q.w * atEnter.w < 0) ? -1.0f : 1.0f;
        EXPECT_NEAR(q.x * sign, atEnter.x, 1e-4);
        EXPECT_NEAR(q.y * sign, atEnter.y, 1e-4);
        EXPECT_NEAR(q.z * sign, atEnter.z, 1e-4);
    }
}

// The second update has moved 2 along the path's +X. Turned by the actor's quarter yaw this
// becomes (0, 0, -2), and added to the start (5, 0, 7) it gives (5, 0, 5). Without the turn x
// would be 7.
TEST_F(MoverClipTest, RelativeTransformTurnsTheOffsetByTheRotationAtEnter) {
    listener_.position = Vector{5, 0, 7, 1};
    listener_.rotation = Quaternion::fromEuler(0, 3.1415927f / 2, 0);  // +Z turned to +X
    ASSERT_NE(Build("TransformClip", Transform(10 * F, 1, 0x10, 10.0f), StraightPath(0.1f)), nullptr);
    Frames(2);
    ASSERT_EQ(listener_.positions.size(), 2u);
    EXPECT_TRUE(listener_.immediate == false);
    // +X turned by a quarter about up is -Z: 2 units along -Z from the start.
    EXPECT_NEAR(listener_.positions[1].x, 5.0f, 1e-3);
    EXPECT_NEAR(listener_.positions[1].z, 5.0f, 1e-3);
}

// The path is there but "MoveRatio" is not, so a single missing group is enough to disable the
// clip. Five updates must yield one warning, not five.
TEST_F(MoverClipTest, TransformWithoutItsCurveGroupsMovesNothingAndSaysSoOnce) {
    const Bytes noRatio = cuttest::WriteClipCurves({CurveGroup{"TransForm", {{"tx", {0, 1}}}}});
    ASSERT_NE(Build("TransformClip", Transform(10 * F, 0, 0, 10.0f), noRatio), nullptr);
    Frames(5);
    EXPECT_TRUE(listener_.ops.empty());
    EXPECT_EQ(Said("[WARNING][TransformClip]", 2), 1);
}

// AUTOMOVE record body from offset 16: 4 unused, last point, speed, turn, start byte, level
// byte, curve index 0.
Bytes AutoMove(std::int32_t last, float speed, float turn, std::uint8_t fromCurrent, std::uint8_t level) {
    // Body offsets: last point at 4, speed at 8, turn at 12, start byte at 16, level byte at 17.
    Bytes b(20, 0);
    Put32(b, 4, std::uint32_t(last));
    PutF(b, 8, speed);
    PutF(b, 12, turn);
    b[16] = fromCurrent;
    b[17] = level;
    return b;
}

// Point k of the trace lies at z = k * step, as the curve is sampled once per point.
Bytes TraceAlongZ(float step) {
    return cuttest::WriteClipCurves({CurveGroup{"TracePoint", {{"tx", {0, 0}}, {"ty", {0, 0}}, {"tz", {0, step}}}}});
}

// With a last point of 1 the walk is over at point 0, although point 1 would be 10 units away. The
// clip still jumps to point 0 and takes one step of 0.15 at speed 1, but waiting is already 0, so
// the schedule is free to go on.
TEST_F(MoverClipTest, AutoMoveWhoseLastPointIsItsStartStopsWaitingAtOnce) {
    ASSERT_NE(Build("AutoMoveClip", AutoMove(1, 1.0f, 1.0f, 0, 0), TraceAlongZ(10.0f)), nullptr);
    Frames(1);
    EXPECT_EQ(scheduler_->GetClip(0)->GetWaiting(), 0);
    ASSERT_EQ(listener_.positions.size(), 1u);
    EXPECT_NEAR(listener_.positions[0].z, 0.15f, 1e-5);  // jumped to point 0, then one step
    EXPECT_TRUE(listener_.immediate);
}

TEST_F(MoverClipTest, AutoMoveCountsDownNearTheTargetAndTakesTheNextPoint) {
    // Point 1 lies 2.97 ahead: within 3 (20 x 0.15) the counter is 19, decreased at once.
    ASSERT_NE(Build("AutoMoveClip", AutoMove(2, 1.0f, 1.0f, 0, 0), TraceAlongZ(2.97f)), nullptr);
    int updates = 0;
    // The first pass is forced because the clip has not entered yet and its waiting value says
    // nothing. The cap of 40 turns a clip that never arrives into a failed count instead of an
    // endless loop.
    while (updates < 40 && (updates == 0 || scheduler_->GetClip(0)->GetWaiting() == 2)) {
        Frames(1);
        ++updates;
    }
    EXPECT_EQ(updates, 19);
    ASSERT_EQ(listener_.positions.size(), 19u);
    // The counter decides the arrival, not the distance: 19 steps of 0.15 end at 2.85, a little
    // short of 2.97.
    EXPECT_NEAR(listener_.positions.back().z, 19 * 0.15f, 1e-4);
    EXPECT_EQ(scheduler_->GetClip(0)->GetWaiting(), 0);
}

// A turn value of 1 allows 0.07 radians an update, so the yaw reads 0.07, 0.14 and 0.21. The
// target is 50 units away and nearly a quarter turn off, so the limit stays in force during these
// three updates.
TEST_F(MoverClipTest, AutoMoveTurnsTowardTheTargetNoFasterThanItsLimit) {
    // Point 1 lies along +X, the actor faces +Z: each update turns by 0.07 radians at most.
    const Bytes trace =
        cuttest::WriteClipCurves({CurveGroup{"TracePoint", {{"tx", {0, 50}}, {"ty", {0, 0}}, {"tz", {0, 0}}}}});
    ASSERT_NE(Build("AutoMoveClip", AutoMove(5, 1.0f, 1.0f, 0, 1), trace), nullptr);
    Frames(3);
    ASSERT_EQ(listener_.rotations.size(), 3u);
    for (std::size_t k = 0; k < 3; ++k) {
        const Vector f = FacingOf(listener_.rotations[k]);
        // The yaw is measured from +Z towards +X, hence x as the first argument.
        EXPECT_NEAR(std::atan2(f.x, f.z), 0.07f * float(k + 1), 1e-4) << k;
        EXPECT_NEAR(f.y, 0.0f, 1e-5);
    }
}

// A clip that waits for an arrival could block the schedule forever if it has no points. It must
// give up waiting, warn once and leave the actor alone.
TEST_F(MoverClipTest, AutoMoveWithoutTracePointsDoesNotHoldTheSchedule) {
    const Bytes other = cuttest::WriteClipCurves({CurveGroup{"Other", {{"tx", {0, 1}}}}});
    ASSERT_NE(Build("AutoMoveClip", AutoMove(3, 1.0f, 1.0f, 0, 0), other), nullptr);
    Frames(3);
    EXPECT_EQ(scheduler_->GetClip(0)->GetWaiting(), 0);
    EXPECT_TRUE(listener_.ops.empty());
    EXPECT_EQ(Said("[WARNING][AutoMoveClip]", 2), 1);
}

// ---- MovePosClip, BindActorClip, UnbindActorClip, ShowHideClip

// MOVEPOS body from offset 16: end, curve 0, position/rotation/scale values, nine enables,
// absolute, own-orientation, facing, keep-pitch.
Bytes MovePos(const std::vector<float>& values, const std::vector<int>& enabled, std::uint8_t absolute,
              std::uint8_t own = 0, std::uint8_t facing = 0, std::uint8_t keepPitch = 0) {
    // Body offsets: end at 0, curve index at 4, nine floats from 8, nine enable bytes from 44,
    // then the four mode bytes from 53 to 56.
    Bytes b(60, 0);
    Put32(b, 0, 10 * F);
    // Fewer than nine values are fine and leave the rest at 0. A tenth would overwrite the first
    // enable bytes.
    for (std::size_t i = 0; i < values.size(); ++i) PutF(b, 8 + 4 * i, values[i]);
    // Indices 0 to 2 enable position, 3 to 5 rotation and 6 to 8 scale. They must stay below 9,
    // where the absolute byte begins.
    for (int e : enabled) b[44 + e] = 1;
    b[53] = absolute;
    b[54] = own;
    b[55] = facing;
    b[56] = keepPitch;
    return b;
}

// Also serves as filler for clips that read no curve, since Build always writes a curve table.
Bytes Ratio(float slope) { return cuttest::WriteClipCurves({CurveGroup{"MoveRatio", {{"tx", {0, slope}}}}}); }

// Each position component has 10 to go and the ratio grows by 0.1 an update, so x runs 1, 2, 3 up
// to 11. Eleven updates are needed to see both ends. Scale x is enabled and ends at 2, while y is
// not and keeps 1 although the record says 2.
TEST_F(MoverClipTest, MovePosFollowsTheRatioFromStartToTarget) {
    listener_.position = Vector{1, 2, 3, 1};
    ASSERT_NE(Build("MovePosClip", MovePos({11, 12, 13, 0, 0, 0, 2, 2, 2}, {0, 1, 2, 6}, 1), Ratio(0.1f)), nullptr);
    Frames(11);
    ASSERT_EQ(listener_.positions.size(), 11u);
    for (std::size_t k = 0; k < listener_.positions.size(); ++k) {
        EXPECT_NEAR(listener_.positions[k].x, 1 + float(k), 1e-3) << k;
        EXPECT_NEAR(listener_.positions[k].z, 3 + float(k), 1e-3) << k;
    }
    EXPECT_FALSE(listener_.immediate);
    EXPECT_TRUE(listener_.rotations.empty());  // no rotation component enabled
    EXPECT_NEAR(listener_.scale.x, 2.0f, 1e-3);
    EXPECT_NEAR(listener_.scale.y, 1.0f, 1e-6);  // not enabled: kept
}

// The facing byte is set, yet with no component enabled nothing may be written. Relative calls are
// tolerated because they only compute a value, and the loop also accepts an empty log.
TEST_F(MoverClipTest, MovePosWithNothingEnabledCallsNoSetter) {
    ASSERT_NE(Build("MovePosClip", MovePos({11, 12, 13, 1, 1, 1, 2, 2, 2}, {}, 1, 0, 1), Ratio(0.1f)), nullptr);
    Frames(5);
    for (const std::string& op : listener_.ops) EXPECT_EQ(op, "relative");
}

// With the own-orientation byte set the offset is taken in the actor's axes: (4, 0, 0) under a
// quarter yaw becomes (0, 0, -4), reached when the ratio is 1 at the eleventh update.
TEST_F(MoverClipTest, MovePosRelativeOffsetTurnsByTheActorsRotation) {
    listener_.rotation = Quaternion::fromEuler(0, 3.1415927f / 2, 0);
    ASSERT_NE(Build("MovePosClip", MovePos({4, 0, 0}, {0, 1, 2}, 0, 1), Ratio(0.1f)), nullptr);
    Frames(11);
    // +X by a quarter about up is -Z.
    EXPECT_NEAR(listener_.positions.back().x, 0.0f, 5e-3);
    EXPECT_NEAR(listener_.positions.back().z, -4.0f, 5e-3);
}

// The offset is zero, so there is no direction to face. The enabled angles must become 0, neither
// the 0.5 from the record nor the actor's present 0.5, which leaves the identity rotation.
TEST_F(MoverClipTest, MovePosFacingAZeroDeltaSendsZeroYawAndPitch) {
    listener_.rotation = Quaternion::fromEuler(0.5f, 0.5f, 0);
    ASSERT_NE(Build("MovePosClip", MovePos({0, 0, 0, 0.5f, 0.5f, 0}, {0, 3, 4}, 0, 0, 1), Ratio(0.1f)), nullptr);
    Frames(2);
    ASSERT_FALSE(listener_.rotations.empty());
    const Quaternion& q = listener_.rotations.back();
    EXPECT_NEAR(std::fabs(q.w), 1.0f, 1e-4);  // yaw 0, pitch 0, roll 0
}

TEST_F(MoverClipTest, MovePosWithoutItsRatioCurveMovesNothingAndSaysSoOnce) {
    const Bytes none = cuttest::WriteClipCurves({CurveGroup{"Other", {{"tx", {0, 1}}}}});
    ASSERT_NE(Build("MovePosClip", MovePos({11, 12, 13}, {0, 1, 2}, 1), none), nullptr);
    Frames(5);
    EXPECT_TRUE(listener_.ops.empty());
    EXPECT_EQ(Said("[WARNING][MovePosClip]", 2), 1);
}

TEST_F(MoverClipTest, MovePosOnAnUnboundActorWarns) {
    ASSERT_NE(Build("MovePosClip", MovePos({11, 12, 13}, {0, 1, 2}, 1), Ratio(0.1f), 1, 0, false), nullptr);
    Frames(3);
    EXPECT_TRUE(listener_.ops.empty());
    // The prefix is matched byte for byte, so this literal has to keep the same encoding as the
    // logged text.
    EXPECT_EQ(Said("[WARNING]対応するアクターではありません。ProxyActor", 2), 1);
}

// A table of records with the exact calls expected in order. The binding clips act on the proxy
// and do nothing on actor 1, which is a plain actor. ShowHideClip chooses by its first byte, 1
// giving "show" and 2 "hide all", and stays silent when no engine actor is bound.
TEST_F(MoverClipTest, BindUnbindAndShowHideActOnTheRightActors) {
    const Bytes none = Ratio(0);
    struct Case {
        const char* type;
        Bytes body;
        std::uint8_t version, actor;
        bool bound;
        std::vector<std::string> ops;
    } cases[] = {
        {"BindActorClip", {1, 0, 1, 0}, 2, 0, true, {"bind", "hide", "inactive"}},
        {"BindActorClip", {1, 1, 0, 0}, 1, 0, true, {"bind"}},  // visibility from version 2 on
        {"BindActorClip", {1, 1, 1, 0}, 2, 1, true, {}},        // not a proxy
        {"UnbindActorClip", {}, 1, 0, true, {"unbind", "active"}},
        {"UnbindActorClip", {}, 1, 1, true, {}},
        {"ShowHideClip", {1, 0, 0, 0}, 1, 0, true, {"show"}},
        {"ShowHideClip", {2, 0, 0, 0}, 1, 0, true, {"hide all"}},
        {"ShowHideClip", {3, 0, 0, 0}, 1, 0, false, {}},  // nothing bound
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.ops.size()));
        listener_.ops.clear();
        ASSERT_NE(Build(c.type, c.body, none, c.version, c.actor, c.bound), nullptr);
        // Two updates with the action expected once show that a clip does not repeat it on the
        // second.
        Frames(2);
        EXPECT_EQ(listener_.ops, c.ops);
        scheduler_.reset();
        node_.Reset();
    }
}

// ---- PhysicsEnableClip and PhysicsResetClip

// One physics entry: blend ticks, flags byte 5, byte 6, and the name padded to n bytes.
Bytes PhysicsEntry(std::uint32_t ticks, std::uint8_t b5, std::uint8_t b6, const std::string& name, std::size_t n) {
    // The buffer is made large enough for the longer of n and the name, so the copy never
    // overruns, and is then cut to 7 + n bytes. n counts the terminator: "arm" with n = 5 is
    // followed by two zeros, while a name of n or more letters ends up without one.
    Bytes e(7 + std::max(n, name.size()), 0);
    Put32(e, 0, ticks);
    e[4] = std::uint8_t(n);
    e[5] = b5;
    e[6] = b6;
    std::copy(name.begin(), name.end(), e.begin() + 7);
    e.resize(7 + n);
    return e;
}
Bytes Physics(const std::vector<Bytes>& entries, std::size_t pad = 0) {
    // Four leading bytes with the number of entries in the first, then the entries end to end
    // without alignment between them. The padding comes only at the very end.
    Bytes b(4, 0);
    b[0] = std::uint8_t(entries.size());
    for (const Bytes& e : entries) b.insert(b.end(), e.begin(), e.end());
    b.resize(b.size() + pad, 0);
    return b;
}

TEST_F(MoverClipTest, PhysicsEnableReadsOldAndNewEntriesAndItsTailIsAligned) {
    const Bytes body = Physics({PhysicsEntry(300, 3, 4, "arm", 5), PhysicsEntry(600, 0, 0, "tail2", 6)}, 3);
    ASSERT_NE(Build("PhysicsEnableClip", body, Ratio(0), 2), nullptr);
    // 16 bytes before the body, 4 for the count, 7 + 5 and 7 + 6 for the entries and 3 of padding
    // make 48. The tail has to lie on a multiple of 4, which the bare 45 would not.
    EXPECT_EQ(scheduler_->GetClip(0)->GetDataTail() - scheduler_->GetClip(0)->GetRecord(), 48);
    Frames(1);
    // A flags byte of 3 turns on both enable and the second flag, and 0 clears both. Byte 6
    // arrives as the count, 4 for the first entry.
    EXPECT_EQ(listener_.physics, (std::vector<std::string>{"enable arm 1 300 4 1", "enable tail2 0 600 0 0"}));
    scheduler_.reset();
    node_.Reset();
    // Version 1: the name starts at 6, every group gets second flag true and count 0.
    listener_.physics.clear();
    // In the older layout byte 6 is already the first letter, so 'l' there followed by "eg" reads
    // as "leg".
    Bytes old = Physics({PhysicsEntry(300, 1, 'l', "eg", 3)});
    ASSERT_NE(Build("PhysicsEnableClip", old, Ratio(0), 1), nullptr);
    Frames(1);
    EXPECT_EQ(listener_.physics, (std::vector<std::string>{"enable leg 1 300 0 1"}));
}

// Unlike the enable clip, the reset clip has one layout for the versions tried. The values 9 in
// bytes 5 and 6 would show up in the name or the call if either byte were used.
TEST_F(MoverClipTest, PhysicsResetReadsNamesAtSevenForEveryVersion) {
    for (std::uint8_t version : {0, 1, 3}) {
        SCOPED_TRACE(int(version));
        listener_.physics.clear();
        ASSERT_NE(Build("PhysicsResetClip", Physics({PhysicsEntry(90, 9, 9, "hair", 5)}), Ratio(0), version), nullptr);
        Frames(1);
        EXPECT_EQ(listener_.physics, (std::vector<std::string>{"reset hair 90"}));
        scheduler_.reset();
        node_.Reset();
    }
    // Nothing bound: nothing reset, nothing said.
    listener_.physics.clear();
    ASSERT_NE(Build("PhysicsResetClip", Physics({PhysicsEntry(90, 0, 0, "hair", 5)}), Ratio(0), 1, 0, false),
              nullptr);
    Frames(1);
    EXPECT_TRUE(listener_.physics.empty());
}

// A bad entry count or name makes the whole record invalid, so the clip is not created at all and
// no entry of it takes effect. The schedule itself still loads.
TEST_F(MoverClipTest, PhysicsRecordsWhoseEntriesRunPastTheRecordAreRefused) {
    struct Case {
        const char* name;
        Bytes body;
    } cases[] = {
        {"entry past the end", [] {
             Bytes b = Physics({PhysicsEntry(1, 1, 0, "abc", 4)});
             b[0] = 2;  // a second entry that is not there
             return b;
         }()},
        {"name past its entry", [] {
             Bytes e = PhysicsEntry(1, 1, 0, "abc", 4);
             // Index 10 is the last byte of the 11-byte entry. The 8 zeros added after it would
             // end the string if it were read on, so this checks that the terminator must lie
             // inside the entry itself.
             e[10] = 'd';  // all four name bytes used: no terminator inside the entry
             return Physics({e}, 8);
         }()},
        {"empty name part", Physics({PhysicsEntry(1, 1, 0, "", 0)}, 4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(Build("PhysicsEnableClip", c.body, Ratio(0), 2), nullptr);
        EXPECT_EQ(scheduler_->GetClip(0), nullptr);
        scheduler_.reset();
        node_.Reset();
    }
}

// ---- IKTargetClip

// IKTARGET body from offset 16: end, offset, weight, target actor, mode, hold, then `names`.
Bytes IKTarget(std::uint8_t mode, std::uint8_t target, std::uint8_t hold, const Bytes& names) {
    // Body offsets: end at 0, three offset floats from 4, weight at 16, target actor at 20, mode
    // at 24, hold at 25. The names start at 28.
    Bytes b(28, 0);
    Put32(b, 0, 10 * F);
    PutF(b, 4, 1.5f);
    PutF(b, 8, 2.5f);
    PutF(b, 12, 3.5f);
    PutF(b, 16, 0.75f);
    b[20] = target;
    b[24] = mode;
    b[25] = hold;
    b.insert(b.end(), names.begin(), names.end());
    // Rounds up to a multiple of 4: the names "hand" and "arm" take 9 bytes, which makes 37 and
    // then 40.
    b.resize((b.size() + 3) / 4 * 4, 0);
    if (b.size() < 32) b.resize(32, 0);
    return b;
}
// Each name is a length byte followed by its letters, with no terminator, so a reader must rely on
// the length to find the next one.
Bytes Names(const std::vector<std::string>& names) {
    Bytes b;
    for (const std::string& n : names) {
        b.push_back(std::uint8_t(n.size()));
        b.insert(b.end(), n.begin(), n.end());
    }
    return b;
}

// Mode 0 ignores the target byte although it names actor 1, so the listener gets a null target.
// The first frame both sets and updates. The hold byte keeps waiting at 2 until the clip is forced
// to end, and that end must release the target.
TEST_F(MoverClipTest, IKTargetOfAPointNeverAsksForATargetAndFollowsTheOriginEachUpdate) {
    ASSERT_NE(Build("IKTargetClip", IKTarget(0, 1, 1, Names({"spine"})), Ratio(0), 1), nullptr);
    Frames(1);
    EXPECT_EQ(listener_.ik, (std::vector<std::string>{"group spine", "set", "update"}));
    EXPECT_EQ(listener_.ikTarget, nullptr);
    EXPECT_EQ(listener_.lastIK.objectIndex, 7);
    EXPECT_EQ(listener_.lastIK.weight, 0.75f);
    EXPECT_EQ(listener_.lastIK.z, 3.5f);
    EXPECT_EQ(scheduler_->GetClip(0)->GetWaiting(), 2);
    scheduler_->SetOriginPosition(Vector{4, 5, 6, 1});
    Frames(1);
    // Row 3 holds the translation, so the origin moved between the frames appears there as 4. The
    // matrix has to be computed anew on each update for this to work.
    EXPECT_EQ(listener_.ikMatrices.back().row[3].x, 4.0f);
    scheduler_->GetClip(0)->SetForceEnd(true);
    Frames(2);
    EXPECT_EQ(listener_.ik.back(), "release");
}

// Both layouts must lead to the same calls: joint lookup, group lookup, set, update. Only the
// source of the names differs, being inline text in version 1 and indices into the schedule's
// strings in version 2.
TEST_F(MoverClipTest, IKTargetOnAJointReadsBothNameLayoutsAndEndsOnAnUnknownJoint) {
    // Version 1: length-prefixed joint and group names; the target is actor 1.
    listener_.knownJoint = 4;
    ASSERT_NE(Build("IKTargetClip", IKTarget(1, 1, 0, Names({"hand", "arm"})), Ratio(0), 1), nullptr);
    Frames(1);
    EXPECT_EQ(listener_.ik, (std::vector<std::string>{"joint hand", "group arm", "set", "update"}));
    EXPECT_EQ(listener_.ikTarget, scheduler_->GetActor(1));
    EXPECT_EQ(listener_.lastIK.jointIndex, 4);
    scheduler_.reset();
    node_.Reset();
    // Version 2: string indices (2 "ProxyActor" as the joint, 0 "CommonActor" as the group).
    listener_.ik.clear();
    ASSERT_NE(Build("IKTargetClip", IKTarget(2, 1, 0, {2, 0, 0, 0}), Ratio(0), 2), nullptr);
    Frames(1);
    EXPECT_EQ(listener_.ik, (std::vector<std::string>{"joint ProxyActor", "group CommonActor", "set", "update"}));
    scheduler_.reset();
    node_.Reset();
    // An unknown joint: warned, ended, never set.
    listener_.ik.clear();
    listener_.knownJoint = -1;
    ASSERT_NE(Build("IKTargetClip", IKTarget(1, 1, 1, Names({"tail", "arm"})), Ratio(0), 1), nullptr);
    Frames(2);
    // Counts only "set" because the failed joint lookup is itself in the log. The hold byte is 1
    // here, so the clip must end despite being asked to hold.
    EXPECT_EQ(std::count(listener_.ik.begin(), listener_.ik.end(), "set"), 0);
    EXPECT_EQ(Said("[WARNING] IKTargetClip:ターゲット対象にエラーがあります。", 2), 1);
    EXPECT_GE(scheduler_->GetClip(0)->GetState(), 3);
}

}  // namespace
