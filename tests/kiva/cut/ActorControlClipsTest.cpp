/*
 * Drives actor control and IK clips from hand-packed byte records through a running scheduler and
 * checks what reaches the listeners and the log. A test packs clip records and passes them to
 * Build, which writes a schedule image, starts it and normally binds an engine actor to actor 0;
 * Frames then steps it. The recording listeners turn calls into short strings that are compared as
 * whole lists, so arguments and call order are both checked. Log text arrives through a global
 * callback and is counted by Count. Calls and log lines pile up across builds within one test, so
 * a test that needs a fresh list clears it first.
 */
#include <Kiva/Engine/Cut/CutScenePlayer/CutSceneObject.h>
#include <Kiva/Engine/Cut/Listeners/CutBGListener.h>
#include <Kiva/Engine/Cut/Listeners/CutCharacterListener.h>
#include <Kiva/Engine/Cut/Listeners/CutMotionListener.h>
#include <Kiva/Engine/Cut/Listeners/CutScheduleListener.h>
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Cut/Plugins/ActorControlClips.h>
#include <Kiva/Engine/Cut/Plugins/IKClips.h>
#include <Kiva/Engine/Cut/Plugins/IClipListenerHolder.h>
#include <Kiva/Engine/Cut/Registry.h>
#include <Kiva/Engine/Cut/Scheduler/ClipListenerHolderContainer.h>
#include <Kiva/Engine/Cut/Scheduler/ProxyActor.h>
#include <Kiva/Engine/Cut/Scheduler/SchedulerFactory.h>
#include <Kiva/Engine/Memory/EngineLog.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../common/NullActor.h"
#include "CutTestClips.h"
#include "ScheduleStart.h"
#include <writers/ScheduleWriter.h>

namespace {

namespace Eng = ::Varn::Kiva::Engine;
namespace S = Eng::Cut::Scheduler;
namespace Pl = Eng::Cut::Plugins;
namespace P = Eng::Cut::CutScenePlayer;
namespace L = Eng::Cut::Listeners;
using cuttest::Bytes;
using cuttest::Put32;
using Eng::Math::Quaternion;
using Eng::Math::Vector;

// Block and clip times are written as multiples of this value: the test block lasts 10 * F and the
// push/pop clips end at 2 * F.
constexpr std::int32_t F = 10010;

// The log callback is a plain function and cannot carry the fixture with it, so the fixture
// publishes its list here. While this is null, Record drops the text.
std::vector<std::pair<std::string, int>>* gLines = nullptr;
int Record(const char* text, int level) {
    if (gLines) gLines->emplace_back(text, level);
    return 0;
}

// Formats x, y and z with %g, so whole floats print short ("1,2,3") and comparisons hold to six
// significant digits. w is left out; callers that care about it print it themselves.
std::string V(const Vector& v) {
    char b[64];
    std::snprintf(b, sizeof b, "%g,%g,%g", v.x, v.y, v.z);
    return b;
}

// Setters append one line per call, while the plain getters return fixed values and leave no
// trace. Those fixed values (position 1,2,3, rotation z 0.5, scale 2,2,2, visible) are what the
// push/pop test expects to see written back.
class Characters : public L::CutCharacterListener {
public:
    std::vector<std::string> calls;
    // Returned for any joint name that is looked up; a test sets it to -1 to act out a joint that
    // cannot be found.
    std::int32_t joint = 4;
    bool ConstrainActor(IClip*, IScheduleActor*, IScheduleActor* target, std::int32_t index, const Vector& a,
                        const Vector& b, std::int32_t option) override {
        // Shows just whether a target was passed, not which one. The w of the first vector is
        // printed apart because V omits it and the record stores only three floats per vector.
        calls.push_back("constrain " + std::string(target ? "target" : "none") + " " + std::to_string(index) + " " +
                        V(a) + " " + V(b) + " w" + std::to_string(static_cast<int>(a.w)) + " option " +
                        std::to_string(option));
        return true;
    }
    void UnconstrainActor(IClip*, IScheduleActor* actor) override {
        calls.push_back(actor ? "unconstrain" : "unconstrain none");
    }
    std::int32_t GetJointIndex(IClip*, IScheduleActor*, const char* name) override {
        calls.push_back(std::string("joint ") + name);
        return joint;
    }
    bool IsVisible(IClip*, IScheduleActor*) override { return true; }
    void SetVisible(IClip*, IScheduleActor*, bool v) override { calls.push_back("visible " + std::to_string(v)); }
    Vector GetPosition(IClip*, IScheduleActor*) override { return Vector{1, 2, 3, 1}; }
    void SetPosition(IClip*, IScheduleActor*, const Vector& p, bool now) override {
        calls.push_back("position " + V(p) + " " + std::to_string(now));
    }
    Quaternion GetRotation(IClip*, IScheduleActor*) override { return Quaternion{0, 0, 0.5f, 0.5f}; }
    void SetRotation(IClip*, IScheduleActor*, const Quaternion& q) override {
        // Keeps the first three characters of z, so 0.5 is logged as "0.5" and not as "0.500000";
        // the other components are not checked.
        calls.push_back("rotation " + std::to_string(q.z).substr(0, 3));
    }
    Vector GetScale(IClip*, IScheduleActor*) override { return Vector{2, 2, 2, 1}; }
    void SetScale(IClip*, IScheduleActor*, const Vector& s) override { calls.push_back("scale " + V(s)); }
    void SetShadowFlagA(IClip*, IScheduleActor*, bool on) override { calls.push_back("shadowA " + std::to_string(on)); }
    void SetShadowFlagB(IClip*, IScheduleActor*, bool on) override { calls.push_back("shadowB " + std::to_string(on)); }
    void SetFootSoundEnabled(IClip*, IScheduleActor*, bool on) override { calls.push_back("foot " + std::to_string(on)); }
    void SetDrawEnabled(IClip*, IScheduleActor*, bool on) override { calls.push_back("draw " + std::to_string(on)); }
    void SetPhysicsEnableByPrefix(IClip*, IScheduleActor*, const char* name, std::int32_t on, std::int32_t ticks,
                                  std::int32_t count, std::int32_t option) override {
        calls.push_back(std::string("collect ") + name + " " + std::to_string(on) + " " + std::to_string(ticks) + " " +
                        std::to_string(count) + " " + std::to_string(option));
    }
    // Starts with the same word as SetDrawEnabled. The name that follows tells them apart: "draw
    // cloth 1 300 2 1" against "draw 0".
    void SetPhysicsDrawEnable(IClip*, IScheduleActor*, const char* name, std::int32_t on, std::int32_t ticks,
                              std::int32_t count, std::int32_t option) override {
        calls.push_back(std::string("draw ") + name + " " + std::to_string(on) + " " + std::to_string(ticks) + " " +
                        std::to_string(count) + " " + std::to_string(option));
    }
    void SetIKTargets(IClip*, IScheduleActor*, const void* record, std::int32_t count, const void* limits) override {
        // The record and limits arrive as untyped pointers, so these casts must match what the IK
        // clip passes. Printing the first and last of the six words, and the last vector of each
        // joint limit, catches a layout that has slipped at either end.
        const auto* set = static_cast<const Pl::IKTargetSet*>(record);
        std::string line = std::string("ik ") + set->first + " " + set->second + " " + std::to_string(set->words[0]) +
                           " " + std::to_string(set->words[5]) + " " + std::to_string(count);
        const auto* joints = static_cast<const Pl::IKJointLimit*>(limits);
        for (std::int32_t i = 0; i < count; ++i)
            line += std::string(" ") + joints[i].joint + ":" + V(joints[i].vectors[7]) + "," +
                    std::to_string(static_cast<int>(joints[i].vectors[7].w));
        // A null limits pointer is expected together with a count of 0, in which case the loop
        // above has not run and "none" is the only addition.
        if (!limits) line += " none";
        calls.push_back(line);
    }
    void SetPhysicsPause(IClip*, IScheduleActor*, const char* name, std::int32_t pause, std::int32_t option) override {
        calls.push_back(std::string("pause ") + name + " " + std::to_string(pause) + " " + std::to_string(option));
    }
};

class Motions : public L::CutMotionListener {
public:
    std::vector<std::int32_t> values;
    void SetMotionControllerValue(IClip*, IScheduleActor*, std::int32_t value) override { values.push_back(value); }
};

// Stands in for a background layout with one marker. Each lookup is noted before it is answered,
// so a test can also prove that no lookup took place.
class Markers : public L::CutBGListener {
public:
    std::vector<std::string> asked;
    bool found = true;
    void GetLayoutInstanceTransform(IClip* clip, IScheduleActor* actor, const void* group, const char* name,
                                    Vector& position, Vector& rotation, Vector& scale) override {
        asked.push_back(std::string(static_cast<const char*>(group)) + "/" + (name ? name : "NULL"));
        // A lookup that fails goes to the base class, so the test sees the engine's own default
        // result and not one made up here.
        if (!found) {
            L::CutBGListener::GetLayoutInstanceTransform(clip, actor, group, name, position, rotation, scale);
            return;
        }
        position = Vector{7, 8, 9, 1};
        rotation = Vector{0, 0, 0, 1};
        scale = Vector{2, 2, 2, 1};
    }
};

class Origins : public L::CutScheduleListener {
public:
    std::vector<Eng::Math::Matrix44> origins;
    void SetScheduleOrigin(IClip*, IScheduleActor*, Scheduler* schedule, const Eng::Math::Matrix44& m) override {
        // A call without a schedule is not stored, so the tests that count origins also prove that
        // a schedule was passed.
        if (schedule) origins.push_back(m);
    }
};

// Hands out borrowed pointers and owns none of them. A null member means the listener is absent,
// and since the getters read the members on each call, a test can swap or remove a listener
// between two builds.
class Holder : public cuttest::EmptyHolder {
public:
    Pl::ICutScheduleListener* schedules = nullptr;
    Pl::ICutCharacterListener* characters = nullptr;
    Pl::ICutMotionListener* motions = nullptr;
    Pl::ICutBGListener* bg = nullptr;
    Pl::ICutBGListener* GetBGListener() override { return bg; }
    Pl::ICutScheduleListener* GetScheduleListener() override { return schedules; }
    Pl::ICutCharacterListener* GetCharacterListener() override { return characters; }
    Pl::ICutMotionListener* GetMotionListener() override { return motions; }
};

// Positions in the clipTypes list that Build fills, so both orders must stay in step. Up to
// kGlobalPos (12) the value n names string n + 1; kIKTargetLimit (13) names string 15, because
// string 14 is the marker.
enum : std::uint8_t {
    kConstrain, kUnconstrain, kPushPop, kShadow, kFoot, kClipping, kPhysDraw, kPhysCollect, kPhysPause, kWind,
    kRootMove, kBGAction, kGlobalPos, kIKTargetLimit
};

void PutF(Bytes& b, std::size_t at, float v) {
    // Copies the bit pattern through memcpy, which avoids reading a float through an integer
    // pointer.
    std::uint32_t bits;
    std::memcpy(&bits, &v, 4);
    Put32(b, at, bits);
}

// A constrain record for actor 0 with the two joint names.
Bytes Constrain(std::int32_t target, std::uint8_t useFirst, std::uint8_t option, const std::string& first,
                const std::string& second) {
    // Offsets here exclude the 16 bytes that ClipRecord puts in front, so b[40] is record byte 56,
    // b[41] is byte 57 and the first name length at 44 is record byte 60. The six floats at 4 hold
    // 1 to 6, giving the vectors 1,2,3 and 4,5,6. Each name follows its own 32-bit length, with no
    // terminator or padding.
    Bytes b(48, 0);
    Put32(b, 0, static_cast<std::uint32_t>(target));
    for (int i = 0; i < 6; ++i) PutF(b, 4 + 4 * i, static_cast<float>(i + 1));
    b[40] = useFirst;
    b[41] = option;
    Put32(b, 44, static_cast<std::uint32_t>(first.size()));
    b.insert(b.end(), first.begin(), first.end());
    cuttest::Add32(b, static_cast<std::uint32_t>(second.size()));
    b.insert(b.end(), second.begin(), second.end());
    return cuttest::ClipRecord(kConstrain, 0, 0, 0, b);
}

// Source values for one entry of a physics record. The name's length is not stored here; Physics
// derives it and writes it as a single byte, so a name must stay under 256 characters.
struct PhysicsEntry {
    std::int32_t ticks;
    std::uint8_t flags, count;
    std::string name;
};
Bytes Physics(std::uint8_t type, const std::vector<PhysicsEntry>& entries) {
    // The entry count sits in the first of four leading bytes. An entry is 7 fixed bytes (ticks,
    // name length, flags, count) and then the bare name, so "cloth" takes 12 bytes and the next
    // entry begins at payload offset 16.
    Bytes b(4, 0);
    b[0] = static_cast<std::uint8_t>(entries.size());
    for (const PhysicsEntry& e : entries) {
        cuttest::Add32(b, static_cast<std::uint32_t>(e.ticks));
        b.push_back(static_cast<std::uint8_t>(e.name.size()));
        b.push_back(e.flags);
        b.push_back(e.count);
        b.insert(b.end(), e.name.begin(), e.name.end());
    }
    return cuttest::ClipRecord(type, 0, 0, 0, b);
}

// Owns everything a schedule needs and keeps it alive through the test. Both clip families are
// registered once, in SetUp, and Build may then be called repeatedly, each time replacing the
// running schedule.
class ActorControlClipsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Pl::RegistActorControlClips(clips_);
        Pl::RegistIKClips(clips_);
        holder_.characters = &characters_;
        holder_.motions = &motions_;
        // The callback is global to the engine, so the previous one is kept and put back in
        // TearDown; otherwise later tests would log into this fixture.
        saved_ = Eng::engineLogCallback;
        Eng::engineLogCallback = &Record;
        gLines = &lines_;
    }
    // The scheduler goes before the scene object, the reverse of what member destruction would do.
    // The callback is restored after both, so text logged while they are torn down still lands in
    // lines_.
    void TearDown() override {
        scheduler_.reset();
        object_.reset();
        Eng::engineLogCallback = saved_;
        gLines = nullptr;
    }
    // Returns null only when the schedule fails to start. A clip record that does not fit its
    // class does not fail the build: the schedule runs and GetClip returns null for that index,
    // which the malformed-record tests rely on. Pass bound = false to leave actor 0 without an
    // engine actor.
    S::Scheduler* Build(const std::vector<Bytes>& clips, std::uint8_t version = 1, bool bound = true) {
        cuttest::ScheduleSpec s;
        s.strings = {"ProxyActor", "ConstrainClip", "UnconstrainClip", "PushPopClip", "ShadowOnOffClip",
                     "FootSeOnOffClip", "ClippingClip", "PhysicsEnableDrawClip", "PhysicsCollectEnableClip",
                     "PhysicsPauseClip", "WindClip", "RootMoveClip", "BGActionClip", "SetGlobalPosClip",
                     "marker_a", "IKTargetLimitClip"};
        // The binary reads only strings its type tables name: the marker is named by an
        // actor type no actor uses.
        s.actorTypes = {{0, 1}, {14, 1}};
        Bytes proxy = cuttest::ActorRecord(0, 5, 0, Bytes(16, 0));
        // Gives actor 0 the name that the unbound-actor warning must quote.
        std::memcpy(proxy.data() + 4, "hero", 4);
        s.actors = {proxy, cuttest::ActorRecord(0, 6, 0, Bytes(16, 0))};
        s.clipTypes.clear();
        // All clip types share one version, so a test picks the record revision for the whole
        // schedule. Index 14 is skipped because that string is a marker name and not a clip class.
        for (std::uint16_t i = 1; i <= 13; ++i) s.clipTypes.push_back({i, version});
        s.clipTypes.push_back({15, version});
        cuttest::BlockSpec b;
        b.length = 10 * F;
        b.clips = clips;
        for (std::size_t i = 0; i < clips.size(); ++i) s.clipGids.push_back(static_cast<std::uint32_t>(30 + i));
        s.blocks = {b};
        image_ = cuttest::WriteSchedule(s);
        if (!cuttest::StartSchedule(
                image_, cuttest::ScheduleSlots{binary_, actors_, clips_, scheduler_, object_}, &holders_))
            return nullptr;
        // Only actor 0 is ever bound; actor 1 serves as the target of constrain and unconstrain
        // records.
        if (bound) static_cast<S::ProxyActor*>(scheduler_->GetActor(0))->BindEngineActor(&engine_);
        return scheduler_.get();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) scheduler_->Execute();
    }
    // Matches the complete line, to which the engine's trailing newline is added here, and ignores
    // the level. It counts from the start of the test or the last lines_.clear(), not from the
    // last Build.
    int Count(const std::string& line) const {
        int n = 0;
        for (const auto& l : lines_) n += l.first == line + "\n";
        return n;
    }

    Characters characters_;
    Motions motions_;
    Holder holder_;
    // Takes the address of holder_, which is declared earlier and therefore already constructed.
    S::ClipListenerHolderContainer holders_{&holder_};
    kivatest::NullActor engine_;
    S::RegistClassFactory<S::IClip> clips_;
    S::ActorFactory actors_;
    Bytes image_;
    S::ScheduleBinary binary_;
    std::unique_ptr<S::Scheduler> scheduler_;
    std::unique_ptr<P::CutSceneObject> object_;
    std::vector<std::pair<std::string, int>> lines_;
    Eng::EngineLogFunction saved_ = nullptr;
};

TEST_F(ActorControlClipsTest, ConstrainPassesTheOptionOnlyAtRevisionTwo) {
    struct Case {
        std::uint8_t version, byte57;
        int option;
    };
    // Byte 57 holds 1 in three of the four cases, yet the option comes out as 1 only at version 2;
    // versions 1 and 3 must report 0 for the same byte.
    for (const Case& c : {Case{2, 1, 1}, Case{2, 0, 0}, Case{3, 1, 0}, Case{1, 1, 0}}) {
        characters_.calls.clear();
        ASSERT_NE(Build({Constrain(1, 1, c.byte57, "hand", "arm")}, c.version), nullptr);
        Frames(1);
        EXPECT_EQ(characters_.calls,
                  (std::vector<std::string>{"joint hand", "constrain target 4 1,2,3 4,5,6 w1 option " +
                                                              std::to_string(c.option)}))
            << int(c.version);
    }
}

TEST_F(ActorControlClipsTest, ConstrainRefusesABadTargetOrJoint) {
    // The target is checked before the joint is looked up, hence the empty call list after the
    // error.
    ASSERT_NE(Build({Constrain(-1, 0, 0, "hand", "arm")}), nullptr);
    Frames(1);
    EXPECT_EQ(Count("[ERROR]ConstrainClip：コンストレイン対象アクターが存在しません"), 1);
    EXPECT_TRUE(characters_.calls.empty());

    // With a valid target the lookup does happen. The selector byte is 0, so the second name,
    // "arm", is asked for; the -1 answer must stop the clip before it constrains anything.
    characters_.joint = -1;
    ASSERT_NE(Build({Constrain(1, 0, 0, "hand", "arm")}), nullptr);
    Frames(1);
    EXPECT_EQ(characters_.calls, std::vector<std::string>{"joint arm"});
    EXPECT_EQ(Count("[ERROR]ConstrainClip：不正な階層ＩＤ -1 : \"arm\" / \"hand\""), 1);
}

TEST_F(ActorControlClipsTest, ConstrainNamesMustFitTheRecord) {
    Bytes r = Constrain(1, 1, 0, "hand", "arm");
    Put32(r, 60, 400);  // a first name longer than the record
    ASSERT_NE(Build({r}), nullptr);
    EXPECT_EQ(scheduler_->GetClip(0), nullptr);
}

TEST_F(ActorControlClipsTest, UnconstrainChecksBothIndices) {
    struct Case {
        std::int32_t clip, actor;
        std::string line, call;
    };
    // The clip index is checked first, then the actor index. Index 0 is the unconstrain clip
    // itself, the one clip in this schedule, and that is enough to pass the existence check.
    for (const Case& c : {Case{-1, 1, "[ERROR]UnconstrainClip：アンコンストレイン対象クリップが存在しません", ""},
                          Case{0, -1, "[ERROR]UnconstrainClip：アンコンストレイン対象アクターが存在しません", ""},
                          Case{0, 1, "", "unconstrain"}}) {
        lines_.clear();
        characters_.calls.clear();
        Bytes b(8, 0);
        Put32(b, 0, static_cast<std::uint32_t>(c.clip));
        Put32(b, 4, static_cast<std::uint32_t>(c.actor));
        ASSERT_NE(Build({cuttest::ClipRecord(kUnconstrain, 0, 0, 0, b)}), nullptr);
        Frames(1);
        if (!c.line.empty()) {
            EXPECT_EQ(Count(c.line), 1);
        }
        EXPECT_EQ(characters_.calls, c.call.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.call});
    }
}

// Payload: end time at 0, hold byte at 4. The tests here use a hold of 0.
Bytes PushPop(std::int32_t end, std::uint8_t hold) {
    Bytes b(8, 0);
    Put32(b, 0, static_cast<std::uint32_t>(end));
    b[4] = hold;
    return cuttest::ClipRecord(kPushPop, 0, 0, 0, b);
}

TEST_F(ActorControlClipsTest, PushPopRestoresWhatItSavedAtExit) {
    ASSERT_NE(Build({PushPop(2 * F, 0)}), nullptr);
    // Six frames carry the schedule past the end at 2 * F, so the exit step runs. The saved values
    // come back in the order position, rotation, scale, visibility.
    Frames(6);
    EXPECT_EQ(characters_.calls,
              (std::vector<std::string>{"position 1,2,3 1", "rotation 0.5", "scale 2,2,2", "visible 1"}));
}

TEST_F(ActorControlClipsTest, PushPopOnAnUnboundActorWarnsWithItsNameAndRestoresNothing) {
    // Without a bound engine actor nothing is saved, so running past the end must not write
    // anything back either; the warning appears once and not on every frame.
    ASSERT_NE(Build({PushPop(2 * F, 0)}, 1, false), nullptr);
    Frames(6);
    EXPECT_EQ(Count("[WARNING]対応するアクターではありません。hero"), 1);
    EXPECT_TRUE(characters_.calls.empty());
    // The holder is asked again by the new schedule, so clearing the pointer is enough to act out
    // a missing character listener.
    holder_.characters = nullptr;
    ASSERT_NE(Build({PushPop(2 * F, 0)}), nullptr);
    Frames(1);
    EXPECT_EQ(Count("[WARNING]PushPopClip:必要な ICutCharacterListenerの取得に失敗しました。"), 1);
}

TEST_F(ActorControlClipsTest, SwitchesPassTheirBytes) {
    Bytes shadow(8, 0);
    // Only byte 2 is set, so shadowA must read 1 and shadowB 0; a clip that mixed up the two bytes
    // would swap the results.
    shadow[2] = 1;
    ASSERT_NE(Build({cuttest::ClipRecord(kShadow, 0, 0, 0, shadow), cuttest::ClipRecord(kFoot, 0, 0, 1, Bytes{1, 0, 0, 0}),
                     cuttest::ClipRecord(kClipping, 0, 0, 2, Bytes{0, 0, 0, 0})}),
              nullptr);
    Frames(1);
    EXPECT_EQ(characters_.calls, (std::vector<std::string>{"shadowA 1", "shadowB 0", "foot 1", "draw 0"}));
}

TEST_F(ActorControlClipsTest, PhysicsEntriesAreWalkedByTheirNameLengths) {
    // Names of different length make the second entry start where only the first name's length can
    // tell. Flags 0x0f must yield 1 for both the switch and the option, and 0x00 must yield 0 for
    // both.
    const std::vector<PhysicsEntry> entries = {{300, 0x0f, 2, "cloth"}, {0, 0x00, 0, "hair_long"}};
    struct Case {
        std::uint8_t type;
        std::vector<std::string> calls;
    };
    for (const Case& c : {Case{kPhysDraw, {"draw cloth 1 300 2 1", "draw hair_long 0 0 0 0"}},
                          Case{kPhysCollect, {"collect cloth 1 300 2 1", "collect hair_long 0 0 0 0"}},
                          Case{kPhysPause, {"pause cloth 1 1", "pause hair_long 0 0"}}}) {
        characters_.calls.clear();
        ASSERT_NE(Build({Physics(c.type, entries)}), nullptr);
        Frames(1);
        EXPECT_EQ(characters_.calls, c.calls);
    }
    characters_.calls.clear();
    // A record with no entries is valid and makes no calls.
    ASSERT_NE(Build({Physics(kPhysDraw, {})}), nullptr);
    Frames(1);
    EXPECT_TRUE(characters_.calls.empty());
    // A count beyond the entries the record holds does not fit its class.
    Bytes r = Physics(kPhysPause, entries);
    // Record byte 16 is the first payload byte, the entry count; it now claims three entries while
    // two are present.
    r[16] = 3;
    ASSERT_NE(Build({r}), nullptr);
    EXPECT_EQ(scheduler_->GetClip(0), nullptr);
}

TEST_F(ActorControlClipsTest, RootMoveMapsItsModesAndIgnoresOthers) {
    // Modes 0 and 1 come out crossed (0 gives 1, 1 gives 0) and 2 stays 2. Mode 5 must send no
    // value at all, which is why four runs leave three values.
    for (std::uint8_t mode : {0, 1, 2, 5}) {
        ASSERT_NE(Build({cuttest::ClipRecord(kRootMove, 0, 0, 0, Bytes{mode, 0, 0, 0})}), nullptr);
        Frames(1);
    }
    EXPECT_EQ(motions_.values, (std::vector<std::int32_t>{1, 0, 2}));
    EXPECT_EQ(Count("[WARNING]RootMoveClip: mode index 5 is not 0, 1 or 2; ignored"), 1);
}

TEST_F(ActorControlClipsTest, BGActionReportsItsNameAndIdentifier) {
    // The plain base listener is used on purpose: the test is about the error line it leads to,
    // with the name from payload offset 8 and the identifier from offset 0.
    L::CutBGListener bg;
    holder_.bg = &bg;
    Bytes b(12, 0);
    Put32(b, 0, 77);
    std::memcpy(b.data() + 8, "door", 4);
    ASSERT_NE(Build({cuttest::ClipRecord(kBGAction, 0, 0, 0, b)}), nullptr);
    Frames(1);
    EXPECT_EQ(Count("[ERROR]BGActionClip:指定されたＩＤが存在しません。door : 77"), 1);
}

// The same record is run twice: with a bound actor the clip's waiting value is 2 after four
// frames, and without one it is 0 after the first.
TEST_F(ActorControlClipsTest, WindHoldsOnlyABoundActor) {
    Bytes b(8, 0);
    Put32(b, 0, F);
    b[4] = 1;
    ASSERT_NE(Build({cuttest::ClipRecord(kWind, 0, 0, 0, b)}), nullptr);
    Frames(4);
    EXPECT_EQ(scheduler_->GetClip(0)->GetWaiting(), 2);
    ASSERT_NE(Build({cuttest::ClipRecord(kWind, 0, 0, 0, b)}, 1, false), nullptr);
    Frames(1);
    EXPECT_EQ(scheduler_->GetClip(0)->GetWaiting(), 0);
}

// A placement record: bytes 17-19, the offset at 20 and the fields from `base`.
Bytes GlobalPos(std::uint8_t rotate, std::uint8_t scale, std::uint8_t marker, std::size_t base,
                const std::vector<float>& fields, std::uint16_t markerIndex = 0xFFFF) {
    // Payload offsets are record offsets minus 16, so record bytes 17 to 19 are b[1] to b[3]. The
    // 56 bytes cover the larger layout: nine floats from base 36 end exactly at payload byte 56.
    Bytes b(56, 0);
    b[1] = rotate;
    b[2] = scale;
    b[3] = marker;
    if (base == 36) {  // the offset of revision 2
        PutF(b, 4, 10);
        PutF(b, 8, 20);
        PutF(b, 12, 30);
    }
    // The fields and the marker share the same space, so a record holds one or the other: either
    // up to nine floats, or a 16-bit string index with the group name four bytes later. The zero
    // fill terminates the name.
    if (marker) {
        cuttest::Put16(b, base - 16, markerIndex);
        std::memcpy(b.data() + base - 16 + 4, "group_a", 7);
    } else {
        for (std::size_t i = 0; i < fields.size(); ++i) PutF(b, base - 16 + 4 * i, fields[i]);
    }
    return cuttest::ClipRecord(kGlobalPos, 0, 0, 0, b);
}

// Adds the background and schedule listeners, both of which a placement needs before an origin is
// reported.
class GlobalPosTest : public ActorControlClipsTest {
protected:
    void SetUp() override {
        ActorControlClipsTest::SetUp();
        holder_.bg = &markers_;
        holder_.schedules = &origins_;
    }
    Markers markers_;
    Origins origins_;
};

TEST_F(GlobalPosTest, RevisionTwoWithAnEmptyMarkerPlacesAtTheOffset) {
    // The marker index keeps its default of 0xFFFF, meaning no marker. No lookup may happen, and
    // the offset 10,20,30 alone forms the origin with unit axes.
    ASSERT_NE(Build({GlobalPos(0, 0, 1, 36, {})}, 2), nullptr);
    Frames(1);
    ASSERT_EQ(origins_.origins.size(), 1u);
    const Eng::Math::Matrix44& m = origins_.origins[0];
    EXPECT_EQ(V(m[3]), "10,20,30");
    EXPECT_EQ(V(m[0]), "1,0,0");
    EXPECT_TRUE(markers_.asked.empty());
}

TEST_F(GlobalPosTest, AMarkerGivesTheTransformAndAMissingOneGivesZeros) {
    // Index 14 is "marker_a" in the string list that Build writes.
    ASSERT_NE(Build({GlobalPos(0, 0, 1, 20, {}, 14)}, 1), nullptr);
    Frames(1);
    EXPECT_EQ(markers_.asked, std::vector<std::string>{"group_a/marker_a"});
    ASSERT_EQ(origins_.origins.size(), 1u);
    EXPECT_EQ(V(origins_.origins[0][3]), "14,16,18");  // translated, then scaled by 2
    EXPECT_EQ(V(origins_.origins[0][0]), "2,0,0");

    // The failed lookup does not cancel the placement: an origin is still reported, and with
    // nothing from the marker it is just the offset 10,20,30.
    markers_.found = false;
    ASSERT_NE(Build({GlobalPos(0, 0, 1, 36, {}, 14)}, 2), nullptr);
    Frames(1);
    EXPECT_EQ(Count("[ERROR] Laytout:InstanceObjectの取得に失敗しました。marker_a"), 1);
    EXPECT_EQ(V(origins_.origins.back()[3]), "10,20,30");
}

TEST_F(GlobalPosTest, TheOriginIsTranslationThenRotationThenScale) {
    const float quarter = 1.5707963f;
    // Revision 0: position at 20, rotation at 32 (byte 17), scale at 44 (byte 18).
    ASSERT_NE(Build({GlobalPos(1, 1, 0, 20, {1, 0, 0, 0, 0, quarter, 3, 3, 3})}, 0), nullptr);
    Frames(1);
    ASSERT_EQ(origins_.origins.size(), 1u);
    Eng::Math::Matrix44 t, r, sc, tr, expected;
    Eng::Math::Matrix44::makeTranslation(t, Vector{1, 0, 0, 1});
    r.makeRotationEuler(0, 0, quarter);
    sc.makeScaling(Vector{3, 3, 3, 1});
    // The expected matrix is built in the same order as the clip's, translation first and scale
    // last. That order shows in the result, since the translation is itself turned and scaled.
    r.multiply(tr, t);
    sc.multiply(expected, tr);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(V(origins_.origins[0][i]), V(expected[i])) << i;
    // The point (1, 0, 0) of the schedule lands at (2, 0, 0) turned a quarter about Z, times 3.
    Vector p;
    origins_.origins[0].transformPoint(p, Vector{1, 0, 0, 1});
    EXPECT_NEAR(p.x, 0.0f, 1e-5f);
    // The absolute value leaves the direction of the quarter turn open; the matrix comparison
    // above already fixes it.
    EXPECT_NEAR(std::abs(p.y), 6.0f, 1e-5f);
    // Without the rotation and scale bytes only the position counts; without a listener nothing.
    ASSERT_NE(Build({GlobalPos(0, 0, 0, 20, {1, 2, 3, 9, 9, 9, 9, 9, 9})}, 0), nullptr);
    Frames(1);
    EXPECT_EQ(V(origins_.origins.back()[0]), "1,0,0");
    EXPECT_EQ(V(origins_.origins.back()[3]), "1,2,3");
    // The schedule listener is still set and the record names no marker, yet without a background
    // listener no origin may be added, so the count stays at 2.
    holder_.bg = nullptr;
    ASSERT_NE(Build({GlobalPos(0, 0, 0, 20, {1, 2, 3})}, 0), nullptr);
    Frames(1);
    EXPECT_EQ(origins_.origins.size(), 2u);
}

// Target names by string index; limit entries name their joints the same way.
Bytes IKTargetLimit(std::int16_t first, std::int16_t second, std::uint8_t limits, std::uint8_t count) {
    // A 36-byte head is followed by 100 bytes per limit: a joint name index padded to 4 bytes,
    // then eight vectors of three floats. The six words at 8 hold 100 to 105.
    Bytes b(36 + 100 * count, 0);
    b[0] = limits;
    b[1] = count;
    cuttest::Put16(b, 4, static_cast<std::uint16_t>(first));
    cuttest::Put16(b, 6, static_cast<std::uint16_t>(second));
    for (int i = 0; i < 6; ++i) Put32(b, 8 + 4 * i, static_cast<std::uint32_t>(100 + i));
    for (std::uint8_t j = 0; j < count; ++j) {
        const std::size_t at = 36 + 100 * j;
        cuttest::Put16(b, at, 14);
        // Fills x of the last vector, at offset 4 + 12 * 7 = 88 within the entry, with 5 for the
        // first limit and 6 for the second, so a wrong stride between entries would show.
        PutF(b, at + 4 + 12 * 7, 5.0f + j);
    }
    return cuttest::ClipRecord(kIKTargetLimit, 0, 0, 0, b);
}

TEST_F(ActorControlClipsTest, IKTargetLimitHandsOverTargetsAndLimits) {
    struct Case {
        std::int16_t first, second;
        std::uint8_t limits, count;
        std::string call;
    };
    // Limits are passed on only when the flag is set and the count is above zero; otherwise the
    // call still comes, with a count of 0 and no limits. A target index of -1, or 99 in a table of
    // 16 strings, suppresses the call altogether.
    for (const Case& c : {Case{0, 14, 1, 2, "ik ProxyActor marker_a 100 105 2 marker_a:5,0,0,1 marker_a:6,0,0,1"},
                          Case{0, 14, 0, 2, "ik ProxyActor marker_a 100 105 0 none"},
                          Case{0, 14, 1, 0, "ik ProxyActor marker_a 100 105 0 none"},
                          Case{0, -1, 1, 2, ""}, Case{99, 14, 0, 0, ""}}) {
        characters_.calls.clear();
        ASSERT_NE(Build({IKTargetLimit(c.first, c.second, c.limits, c.count)}), nullptr);
        Frames(1);
        EXPECT_EQ(characters_.calls, c.call.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.call})
            << c.first << " " << c.second;
    }
    characters_.calls.clear();
    ASSERT_NE(Build({IKTargetLimit(0, 14, 0, 0)}, 1, false), nullptr);  // no bound object
    Frames(1);
    EXPECT_TRUE(characters_.calls.empty());
    Bytes r = IKTargetLimit(0, 14, 1, 1);
    // Record byte 17 is the limit count; the record was built with room for one.
    r[17] = 4;  // more limits than the record holds
    ASSERT_NE(Build({r}), nullptr);
    EXPECT_EQ(scheduler_->GetClip(0), nullptr);
}

}  // namespace
