/*
 * Drives CutCharacterListener with fakes in place of the engine and compares what each call leaves
 * behind. The fixture binds a fake engine actor to a VirtualActor, hands the listener a fake
 * physics object that writes its calls down as text, and routes the engine log into a vector.
 * Results are therefore read from three places: the fake actor's fields, the recorded physics
 * calls and the logged lines. Reading the physics calls also empties them, so a comparison covers
 * just the calls since the previous one. The last test works without the fixture and follows the
 * motion listener from CreateModel into the schedules of the bound actor.
 */
#include <Kiva/Engine/Cut/Listeners/CutCharacterListener.h>
#include <Kiva/Engine/Cut/Listeners/MccListener.h>
#include <Kiva/Engine/Cut/Scheduler/Actor.h>
#include <Kiva/Engine/Memory/EngineLog.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "../common/NullActor.h"

namespace {

namespace Eng = ::Varn::Kiva::Engine;
namespace S = Eng::Cut::Scheduler;
namespace L = Eng::Cut::Listeners;
namespace Pl = Eng::Cut::Plugins;
namespace SO = Eng::Common::ISceneObject;
using Eng::Math::Matrix44;
using Eng::Math::Quaternion;
using Eng::Math::Vector;

// The log callback is a plain function and cannot carry the fixture, so it reaches the current
// test's lines through this pointer. It is null outside a test, and Record then drops the text.
std::vector<std::pair<std::string, int>>* gLines = nullptr;
int Record(const char* text, int level) {
    if (gLines) gLines->emplace_back(text, level);
    return 0;
}

// Objects 0 "arm_a" (IK), 1 "arm_b", 2 "leg" (IK); groups "G0" and "G1".
struct Physics : L::ICharacterPhysics {
    // Matches the whole name, so "G" and the empty string give -1. The name must not be null,
    // since a std::string is built from it; callers have to deal with null before they get here.
    std::int32_t FindGroup(const char* name) override {
        const std::string n = name;
        return n == "G0" ? 0 : n == "G1" ? 1 : -1;
    }
    void EnableGroup(std::int32_t group, bool on, float seconds, std::int32_t count) override {
        Note("group " + std::to_string(group) + (on ? " on " : " off ") + Num(seconds) + " x" +
             std::to_string(count));
    }
    void SetGroupDraw(std::int32_t group, bool on, float seconds, std::int32_t count) override {
        Note("draw " + std::to_string(group) + (on ? " on " : " off ") + Num(seconds) + " x" +
             std::to_string(count));
    }
    void PauseGroup(std::int32_t group, bool pause) override {
        Note("pause " + std::to_string(group) + (pause ? " yes" : " no"));
    }
    void ResetGroup(std::int32_t group, float seconds) override {
        Note("reset " + std::to_string(group) + " " + Num(seconds));
    }
    std::int32_t GetObjectCount() override { return 3; }
    const char* GetObjectName(std::int32_t object) override {
        static const char* names[] = {"arm_a", "arm_b", "leg"};
        // There is no range check: the index must be 0 to 2, in step with the count of 3 reported
        // above.
        return names[object];
    }
    // Object 1 gets a type other than kIKObject, which makes it the one that IK requests must pass
    // over or refuse.
    std::int32_t GetObjectType(std::int32_t object) override { return object == 1 ? 2 : kIKObject; }
    // The duration is left out of the recorded line, so the prefix tests check the switch and the
    // count but say nothing about the time.
    void EnableObject(std::int32_t object, bool on, float, std::int32_t count) override {
        Note("object " + std::to_string(object) + (on ? " on" : " off") + " x" + std::to_string(count));
    }
    void SetIKTarget(std::int32_t object, float weight, const Vector& p) override {
        Note("ik " + std::to_string(object) + " " + Num(weight) + " (" + Num(p.x) + "," + Num(p.y) + "," +
             Num(p.z) + ")");
    }
    static std::string Num(float v) {
        char text[32];
        // %g drops trailing zeros, so 0.5f becomes "0.5" and 1.0f becomes "1", which keeps the
        // expected strings short.
        std::snprintf(text, sizeof text, "%g", static_cast<double>(v));
        return text;
    }
    void Note(const std::string& line) { calls.push_back(line); }
    std::vector<std::string> calls;
};

// Replaces the two lookups that lead from an actor to its physics and its drawable flags. Both
// ignore the actor they are given, so even an unbound actor would get the fake physics. The flags
// pointer stays null unless a test sets it.
struct Listener : L::CutCharacterListener {
    L::ICharacterPhysics* GetPhysics(IScheduleActor*) override { return physics; }
    std::uint32_t* GetDrawableFlags(IScheduleActor*) override { return flags; }
    L::ICharacterPhysics* physics = nullptr;
    std::uint32_t* flags = nullptr;
};

// An engine actor with a place, a joint "hand" (index 4) at (10, 20, 30) and one parent.
struct Placed : kivatest::NullActor {
    void GetPosition(Vector& out) override { out = position; }
    void SetPosition(const Vector& p) override { position = p; }
    void GetRotation(Vector& out) override { out = euler; }
    void SetRotation(const Vector& e) override { euler = e; }
    void GetScale(Vector& out) override { out = Vector{2, 2, 2, 1}; }
    std::int32_t FindJoint(const char* name) override { return std::string(name) == "hand" ? 4 : -1; }
    // The joint index is ignored, so this matrix comes back for any index. The translation sits in
    // row 3, and the IK test counts on it being (10, 20, 30).
    void GetJointWorldMatrix(Matrix44& out, std::int32_t) override {
        out.setIdentity();
        out[3] = Vector{10, 20, 30, 1};
    }
    bool IsVisible() override { return visible; }
    void SetVisible(bool v) override { visible = v; }
    IActor* GetAttachParent() override { return parent; }
    Vector position{1, 2, 3, 1};
    Vector euler{0, 0, 0, 0};
    bool visible = true;
    IActor* parent = nullptr;
};

class CharacterListenerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The callback is global to the process, so the previous one is kept here and put back in
        // TearDown. Otherwise later tests would log through Record.
        saved_ = Eng::engineLogCallback;
        Eng::engineLogCallback = &Record;
        gLines = &lines_;
        // Only actor_ gets an engine actor. unbound_ is left without one on purpose, for the
        // fallback cases.
        actor_.SetIActor(&engine_);
        listener_.physics = &physics_;
    }
    void TearDown() override {
        Eng::engineLogCallback = saved_;
        gLines = nullptr;
    }
    // Passes when some line matches exactly in text and level, and other lines do not disturb it.
    // A test that expects silence has to look at lines_ itself.
    bool Logged(const std::string& text, int level) const {
        for (const auto& l : lines_)
            if (l.first == text && l.second == level) return true;
        return false;
    }
    // Returns the recorded calls and leaves the list empty, so a second call in a row gives an
    // empty list.
    std::vector<std::string> Calls() { return std::exchange(physics_.calls, {}); }

    Listener listener_;
    Physics physics_;
    Placed engine_;
    S::VirtualActor actor_;
    S::VirtualActor unbound_;
    std::vector<std::pair<std::string, int>> lines_;
    Eng::EngineLogFunction saved_ = nullptr;
};

using V = std::vector<std::string>;

// Mixes a null actor with one that has no engine actor behind it, since both must end in the same
// fallback values.
TEST_F(CharacterListenerTest, WithoutABoundActorTheTransformIsTheIdentity) {
    const Vector position = listener_.GetPosition(nullptr, &unbound_);
    const Quaternion rotation = listener_.GetRotation(nullptr, nullptr);
    const Vector scale = listener_.GetScale(nullptr, &unbound_);
    EXPECT_EQ((std::vector<float>{position.x, position.y, position.z, position.w}),
              (std::vector<float>{0, 0, 0, 1}));
    EXPECT_EQ((std::vector<float>{rotation.x, rotation.y, rotation.z, rotation.w}),
              (std::vector<float>{0, 0, 0, 1}));
    EXPECT_EQ((std::vector<float>{scale.x, scale.y, scale.z, scale.w}), (std::vector<float>{1, 1, 1, 1}));
    EXPECT_FALSE(listener_.IsVisible(nullptr, &unbound_));
    // The two fallbacks differ: without an engine actor the actor is not visible, yet with no flag
    // word drawing still counts as enabled.
    EXPECT_TRUE(listener_.IsDrawEnabled(nullptr, &unbound_));
    EXPECT_EQ(listener_.GetJointIndex(nullptr, &unbound_, "hand"), -1);
    Matrix44 m;
    EXPECT_FALSE(listener_.GetJointMatrix(nullptr, &unbound_, 0, m));
    // The fake physics would answer 0 for "G0" and is handed out for any actor, so -1 shows that
    // the listener stops at the missing engine actor before it asks the physics. The empty call
    // list below shows the same for switching.
    EXPECT_EQ(listener_.GetPhysicsGroupIndex(nullptr, &unbound_, "G0"), -1);
    listener_.SetPhysicsEnable(nullptr, &unbound_, "G0", 1, 0, 0, 0);
    EXPECT_EQ(Calls(), V{});
    EXPECT_TRUE(listener_.IsActorReady(nullptr, nullptr));
    // One bound actor is not enough here: the other one passed in has no engine actor, and the
    // call reports failure.
    EXPECT_FALSE(listener_.ConstrainActor(nullptr, &actor_, &unbound_, 0, Vector{}, Vector{}, 0));
}

TEST_F(CharacterListenerTest, TheBoundActorIsPlacedAndTurned) {
    const Vector position = listener_.GetPosition(nullptr, &actor_);
    EXPECT_EQ(position.y, 2.0f);
    listener_.SetPosition(nullptr, &actor_, Vector{4, 5, 6, 1}, true);
    EXPECT_EQ(engine_.position.z, 6.0f);
    EXPECT_EQ(listener_.GetScale(nullptr, &actor_).x, 2.0f);
    // A 60-degree turn about Y reaches the engine actor as angles and comes back the same.
    const float c = std::sqrt(3.0f) / 2.0f;
    // A quaternion holds half the angle: y = sin 30° = 0.5 and w = cos 30° = sqrt(3)/2 give a turn
    // of 60°. The engine actor keeps radians, hence 1.0471976 below. The tolerance covers float
    // rounding in the conversion both ways.
    listener_.SetRotation(nullptr, &actor_, Quaternion{0, 0.5f, 0, c});
    EXPECT_NEAR(engine_.euler.x, 0.0f, 1e-5f);
    EXPECT_NEAR(engine_.euler.y, 1.0471976f, 1e-5f);
    const Quaternion back = listener_.GetRotation(nullptr, &actor_);
    EXPECT_NEAR(back.y, 0.5f, 1e-5f);
    EXPECT_NEAR(back.w, c, 1e-5f);
    listener_.SetVisible(nullptr, &actor_, false);
    EXPECT_FALSE(listener_.IsVisible(nullptr, &actor_));
}

TEST_F(CharacterListenerTest, WithoutTheSchedulesActorsOnlyTheActorIsHidden) {
    Placed childEngine, otherEngine;
    childEngine.parent = &engine_;
    S::VirtualActor child, other;
    child.SetIActor(&childEngine);
    other.SetIActor(&otherEngine);
    // childEngine names engine_ as its attach parent, so it would be a candidate for hiding too.
    // With null as the third argument the listener has no actors to search, and only the actor
    // passed in changes.
    listener_.SetVisibleWithAttached(nullptr, &actor_, nullptr, false);
    EXPECT_FALSE(engine_.visible);
    EXPECT_TRUE(childEngine.visible);
}

TEST_F(CharacterListenerTest, PhysicsGroupsBySwitchCountAndName) {
    // Each row gives the arguments, the physics calls they must cause and whether a warning is
    // due. Times go in as ticks and arrive as seconds at 300000 ticks to the second, so 150000
    // becomes 0.5 and 300000 becomes 1.
    struct Case {
        const char* group;
        std::int32_t enable, ticks, count;
        V calls;
        bool warned;
    } cases[] = {
        {"G0", 1, 150000, 0, {"group 0 on 0.5 x1"}, false},  // a count of 0 is 1
        {"G1", 0, 300000, 3, {"group 1 off 1 x3"}, false},
        {"G1", 2, 0, 1, {"group 1 off 0 x1"}, false},  // only 1 switches on
        {"G", 1, 0, 1, {}, true},
        {nullptr, 1, 0, 1, {}, true},
    };
    for (const Case& c : cases) {
        // Without this, a warning from an earlier row would still be found by a later one. Rows
        // that must stay quiet rely on it as much as rows that must warn.
        lines_.clear();
        listener_.SetPhysicsEnable(nullptr, &actor_, c.group, c.enable, c.ticks, c.count, 0);
        EXPECT_EQ(Calls(), c.calls) << (c.group ? c.group : "null");
        // Compares for equality rather than truth, so a missing warning and a needless one both
        // fail. A null group is expected to appear in the text as an empty name.
        EXPECT_EQ(Logged(std::string("[WARNING] 物理グループが見つかりません。name=") +
                             (c.group ? c.group : "") + "\n",
                         2),
                  c.warned);
    }
    // The draw switch follows the same rule as the physics switch: a count of 0 is passed on as 1.
    listener_.SetPhysicsDrawEnable(nullptr, &actor_, "G1", 1, 0, 0, 0);
    listener_.SetPhysicsPause(nullptr, &actor_, "G0", 1, 0);
    // An empty name is not turned away here. It reaches ResetGroup as group -1, with 300000 ticks
    // turned into 1 second.
    listener_.ResetPhysics(nullptr, &actor_, "", 300000);
    listener_.ResetPhysics(nullptr, &actor_, "G1", 0);
    EXPECT_EQ(Calls(), (V{"draw 1 on 0 x1", "pause 0 yes", "reset -1 1", "reset 1 0"}));
    lines_.clear();
    // The older call logs a notice pointing to SetPhysicsEnable and still does its work, switching
    // the group on with a count of 1.
    listener_.EnablePhysicsGroup(nullptr, &actor_, "G1", 0);
    EXPECT_TRUE(Logged("[WARNING][削除よてい]SetPhysicsEnable()を使用してください。\n", 2));
    EXPECT_EQ(Calls(), V{"group 1 on 0 x1"});
    EXPECT_EQ(listener_.GetPhysicsGroupIndex(nullptr, &actor_, "G1"), 1);
    EXPECT_EQ(listener_.GetPhysicsGroupIndex(nullptr, &actor_, ""), -1);
}

TEST_F(CharacterListenerTest, PrefixesReachEveryMatchingObjectWithoutWarning) {
    // An empty prefix matches every name, so all three objects are switched, whatever their type.
    // The null prefix in the next call reaches the same three.
    listener_.SetPhysicsEnableByPrefix(nullptr, &actor_, "", 1, 0, 0, 0);
    EXPECT_EQ(Calls(), (V{"object 0 on x1", "object 1 on x1", "object 2 on x1"}));
    listener_.SetPhysicsEnableByPrefix(nullptr, &actor_, nullptr, 0, 0, 2, 0);
    EXPECT_EQ(Calls().size(), 3u);
    listener_.SetPhysicsEnableByPrefix(nullptr, &actor_, "arm", 1, 0, 1, 0);
    EXPECT_EQ(Calls(), (V{"object 0 on x1", "object 1 on x1"}));
    listener_.SetPhysicsEnableByPrefix(nullptr, &actor_, "tail", 1, 0, 1, 0);
    EXPECT_EQ(Calls(), V{});
    // The log is not cleared anywhere in this test, so this covers all four calls, including
    // "tail", which matches nothing. The group calls differ: they warn about an unknown name.
    EXPECT_TRUE(lines_.empty());
}

TEST_F(CharacterListenerTest, IKTargetsByIndexJointAndMatrix) {
    Matrix44 shift;
    shift.setIdentity();
    shift[3] = Vector{100, 0, 0, 1};
    // Weight 0.5, object index -1 for all IK objects, and the offset (1, 2, 3) in the last three
    // fields. The matrix moves that offset by 100 along x, which gives (101, 2, 3).
    Pl::PhysicsIKTargetRecord record{0.5f, -1, 0, 0, 1, 2, 3};
    listener_.SetPhysicsIKTarget(nullptr, &actor_, nullptr, record, shift);
    EXPECT_EQ(Calls(), (V{"ik 0 0.5 (101,2,3)", "ik 2 0.5 (101,2,3)"}));  // every IK object
    record.objectIndex = 2;
    // With the joint flag set, the joint's matrix takes the place of the one passed in: (10, 20,
    // 30) + (1, 2, 3) = (11, 22, 33), and the shift of 100 plays no part.
    record.jointFlag = 1;
    listener_.UpdatePhysicsIKTarget(nullptr, &actor_, &actor_, record, shift);
    EXPECT_EQ(Calls(), V{"ik 2 0.5 (11,22,33)"});  // relative to the target's joint
    // Object 1 is not an IK object. Index -1 simply left it out above, but asking for it by number
    // sends nothing to the physics and logs a warning.
    record.objectIndex = 1;
    listener_.SetPhysicsIKTarget(nullptr, &actor_, &actor_, record, shift);
    EXPECT_EQ(Calls(), V{});
    EXPECT_TRUE(Logged("[WARNING] 指定ＩＫグループが不正です。phyindex=1\n", 2));
}

TEST_F(CharacterListenerTest, JointsAndTheConstrainJointCheck) {
    EXPECT_EQ(listener_.GetJointIndex(nullptr, &actor_, "hand"), 4);
    Matrix44 m;
    ASSERT_TRUE(listener_.GetJointMatrix(nullptr, &actor_, 4, m));
    EXPECT_EQ(m[3].y, 20.0f);
    listener_.CheckConstrainJoint(nullptr, &actor_, "hand", 0, 0);
    EXPECT_TRUE(lines_.empty());
    listener_.CheckConstrainJoint(nullptr, &actor_, "tail", 0, 0);
    // A null name is looked up as unknown too and is printed as "NULL". Both messages say ERROR
    // but are logged at level 2, the level of the warnings above.
    listener_.CheckConstrainJoint(nullptr, &actor_, nullptr, 0, 0);
    EXPECT_TRUE(Logged("[ERROR]ConstrainClip：不正な階層ＩＤ -1 : \"tail\"\n", 2));
    EXPECT_TRUE(Logged("[ERROR]ConstrainClip：不正な階層ＩＤ -1 : \"NULL\"\n", 2));
}

TEST_F(CharacterListenerTest, DrawAndShadowBitsOfTheDrawable) {
    std::uint32_t flags = 0;
    listener_.flags = &flags;
    listener_.SetDrawEnabled(nullptr, &actor_, false);
    // Bit 9 has the opposite sense to the call: it is set when drawing is switched off and cleared
    // when it is switched on.
    EXPECT_EQ(flags, 1u << 9);
    EXPECT_FALSE(listener_.IsDrawEnabled(nullptr, &actor_));
    listener_.SetShadowFlagA(nullptr, &actor_, true);
    listener_.SetShadowFlagB(nullptr, &actor_, true);
    listener_.SetDrawEnabled(nullptr, &actor_, true);
    // The word goes from 0x200 to 0x210 and 0x230 as the two shadow bits are added, and to 0x30
    // once drawing is back on. The calls must leave each other's bits alone.
    EXPECT_EQ(flags, 0x30u);
    listener_.SetShadowFlagA(nullptr, &actor_, false);
    // Clearing flag A removes 0x10 and leaves 0x20, which shows that A is bit 4 and B is bit 5.
    EXPECT_EQ(flags, 0x20u);
    EXPECT_TRUE(listener_.IsDrawEnabled(nullptr, &actor_));
}

}  // namespace

namespace {

// Records the motion-schedule listeners handed to it.
struct Registrations : SO::IScheduleNotifications {
    std::int32_t NotifyStart(SO::IScheduleObject*) override { return 0; }
    std::int32_t NotifyEnd(SO::IScheduleObject*, std::int32_t) override { return 0; }
    std::int32_t NotifyWaitBegin(SO::IScheduleObject*) override { return 0; }
    std::int32_t NotifyWaitEnd(SO::IScheduleObject*) override { return 0; }
    std::int32_t NotifyData(SO::IScheduleObject*, std::intptr_t) override { return 0; }
    bool AddScheduleListener(SO::IScheduleListener*) override { return false; }
    bool RemoveScheduleListener(SO::IScheduleListener*) override { return false; }
    // The only method that keeps what it receives. The others answer 0 or false, so a listener
    // handed over through one of them would leave the list empty and fail the test.
    bool AddMccListener(SO::IMccListener* listener) override {
        added.push_back(listener);
        return true;
    }
    bool RemoveMccListener(SO::IMccListener*) override { return false; }
    bool AddAccListener(SO::IAccListener*) override { return false; }
    bool RemoveAccListener(SO::IAccListener*) override { return false; }
    std::vector<SO::IMccListener*> added;
};

TEST(CharacterListenerModels, CreateModelHandsTheMotionListenerToTheBoundActorsSchedules) {
    struct Scheduled : kivatest::NullActor {
        SO::IScheduleNotifications* GetScheduleNotifications() override { return with ? &to : nullptr; }
        Registrations to;
        // Lets one engine actor play both cases: with a schedule controller and, once this is
        // false, without one.
        bool with = true;
    } engine;
    L::CutCharacterListener listener;
    ASSERT_NE(listener.GetMccListener(), nullptr);
    // A new listener has seen no motion yet, and -1 stands for that.
    EXPECT_EQ(listener.GetMccListener()->GetLastId(), -1);
    S::VirtualActor bound, unbound;
    bound.SetIActor(&engine);
    // Neither an unbound actor nor a null one may crash or register anything. These calls come
    // first, while the list is still empty, so a stray entry would show.
    listener.CreateModel(nullptr, &unbound);
    listener.CreateModel(nullptr, nullptr);
    EXPECT_TRUE(engine.to.added.empty());
    listener.CreateModel(nullptr, &bound);
    ASSERT_EQ(engine.to.added.size(), 1u);
    EXPECT_EQ(engine.to.added[0], listener.GetMccListener());
    engine.with = false;  // no schedule controller: nothing to hand it to
    listener.CreateModel(nullptr, &bound);
    EXPECT_EQ(engine.to.added.size(), 1u);
}

}  // namespace
