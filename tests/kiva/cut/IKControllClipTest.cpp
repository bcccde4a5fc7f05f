/*
 * Runs IKControllClip inside a real scheduler and checks which calls it makes on a fake IK
 * controller and its constraints. A Clip spec is turned into record bytes, Open wraps them in a
 * schedule image, Start builds a scheduler from it and binds proxy actor 0 to the fake engine
 * actor, and Frames executes it step by step. Constraints and controller write what they receive
 * into string logs, while observers are kept as plain pointers. One frame shows the enter calls,
 * and five more take the default three-frame clip past its exit. Build destroys the previous
 * cutscenes, so clip pointers must be fetched again after it.
 */
#include <Kiva/Engine/Common/ISceneObject/IIKController.h>
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Cut/CutScenePlayer/CutSceneObject.h>
#include <Kiva/Engine/Cut/Plugins/IKClips.h>
#include <Kiva/Engine/Cut/Registry.h>
#include <Kiva/Engine/Cut/Scheduler/ClipListenerHolderContainer.h>
#include <Kiva/Engine/Cut/Scheduler/ProxyActor.h>
#include <Kiva/Engine/Cut/Scheduler/SchedulerFactory.h>
#include <Kiva/Engine/Memory/EngineLog.h>

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../common/NullActor.h"
#include "../common/NullIKController.h"
#include <writers/ScheduleWriter.h>

namespace {

namespace Eng = ::Varn::Kiva::Engine;
namespace ISO = Eng::Common::ISceneObject;
namespace S = Eng::Cut::Scheduler;
namespace Pl = Eng::Cut::Plugins;
namespace P = Eng::Cut::CutScenePlayer;
using cuttest::Bytes;
using cuttest::Put16;
using cuttest::Put32;
using Eng::Math::Matrix44;
using Eng::Math::Quaternion;
using Eng::Math::Vector;

// The tests' time unit in ticks: a clip ends at 3 * F by default, inside a block of 10 * F.
constexpr std::int32_t F = 10010;

// Null unless a test is running; Record then ignores the text instead of writing to a destroyed
// fixture.
std::vector<std::pair<std::string, int>>* gLines = nullptr;
int Record(const char* text, int level) {
    if (gLines) gLines->emplace_back(text, level);
    return 0;
}

// %g drops trailing zeros and rounds to six significant digits, so 0.3f is logged as "0.3" and
// 1.0f as "1". The expected logs rely on these short forms.
std::string Num(float v) {
    char b[32];
    std::snprintf(b, sizeof b, "%g", v);
    return b;
}

// A constraint that writes every call the clip makes into its log.
class Constraint : public kivatest::NullIKConstraint {
public:
    Constraint(std::int32_t kind, std::int32_t node) : kind_(kind), node_(node) {}
    std::vector<std::string> log;
    ISO::IIKConstraintObserver* observer = nullptr;
    // Flags, weight and the link state are stored as well as logged, so the getters answer with
    // what was last set.
    std::uint32_t flags = 0;
    float weight = 1.0f;
    bool linked = false;
    Vector target{0, 0, 0, 1};

    // Not logged, so a test on the log doesn't notice observers; those are checked through the
    // observer field.
    void SetObserver(ISO::IIKConstraintObserver* o) override { observer = o; }
    ISO::IIKConstraintObserver* GetObserver() const override { return observer; }
    // Differs from the node index on purpose of the lookup: node 4 has joint index 104, which is
    // in no test skeleton, so mixing up the two numbers can't go unnoticed.
    std::int32_t GetJointIndex() const override { return node_ + 100; }
    std::int32_t GetNodeIndex() const override { return node_; }
    std::int32_t GetKind() const override { return kind_; }
    // Stays true whatever SetEnabled was given; only the log shows the requested state.
    bool IsEnabled() const override { return true; }
    void SetEnabled(bool on) override { log.push_back("enable " + std::to_string(on)); }
    void FadeIn(float t) override { log.push_back("in " + Num(t)); }
    void FadeOut(float t) override { log.push_back("out " + Num(t)); }
    // Only x of the point is written, so a test target has to differ in x to be recognised.
    void FadeOutToward(float t, const Vector& p) override { log.push_back("out " + Num(t) + " to " + Num(p.x)); }
    void SetReuseGround(bool on) override { log.push_back("switch1 " + std::to_string(on)); }
    void SetTrackOwnJoint(bool on) override { log.push_back("switch2 " + std::to_string(on)); }
    bool IsTrackingTargetJoint() const override { return linked; }
    // Position and rotation links share the linked flag, so switching either one off makes
    // IsTrackingTargetJoint answer false.
    std::int32_t SetPositionTargetJoint(bool on, bool option, std::int32_t node) override {
        linked = on;
        log.push_back("link1 " + std::to_string(on) + " " + std::to_string(option) + " " + std::to_string(node));
        return node;
    }
    std::int32_t SetRotationTargetJoint(bool on, std::int32_t node) override {
        linked = on;
        log.push_back("link2 " + std::to_string(on) + " " + std::to_string(node));
        return node;
    }
    bool AffectsPosition() const override { return true; }
    Vector GetTargetPosition() const override { return target; }
    std::uint32_t GetFlags() const override { return flags; }
    // The log holds the bits of this call, not the resulting mask: setting 16384 and then 32768
    // logs two lines while flags becomes 49152.
    void SetFlags(std::uint32_t bits, bool on) override {
        flags = on ? (flags | bits) : (flags & ~bits);
        log.push_back((on ? "set " : "clear ") + std::to_string(bits));
    }
    float GetWeight() const override { return weight; }
    void SetWeight(float w) override {
        weight = w;
        log.push_back("weight " + Num(w));
    }
    bool ApplyAngleSet(const FixedName& name) override {
        log.push_back(std::string("angles ") + name.chars);
        return true;
    }
    void RestoreLimits() override { log.push_back("restore"); }

private:
    std::int32_t kind_, node_;
};

// Walks a list of constraints picked beforehand; later changes to the controller don't alter it.
// Past the end Get returns null, and the items are borrowed from the controller.
class Walk : public ISO::IIKConstraintIterator {
public:
    std::vector<Constraint*> items;
    std::size_t at = 0;
    void Next() override { ++at; }
    bool IsValid() const override { return at < items.size(); }
    ISO::IIKConstraint* Get() const override { return at < items.size() ? items[at] : nullptr; }
};

class Controller : public kivatest::KeepingIKController {
public:
    // Held through unique_ptr so that the pointers Add returns stay valid while the vector grows.
    // Clearing the vector ends them, which is why the loops call Add again in each round.
    std::vector<std::unique_ptr<Constraint>> constraints;
    std::vector<std::string> log;

    Constraint* Add(std::int32_t kind, std::int32_t node) {
        constraints.push_back(std::make_unique<Constraint>(kind, node));
        return constraints.back().get();
    }
    // The type parameter F hides the tick constant of the same name inside this function.
    template <class F>
    ISO::IIKConstraintIterator* Filter(F keep) {
        // There is a single walker, refilled on every call. Asking for another set of constraints
        // therefore replaces a walk still in progress, and the returned pointer belongs to the
        // controller.
        walk_ = Walk{};
        for (auto& c : constraints)
            if (keep(*c)) walk_.items.push_back(c.get());
        return &walk_;
    }
    // Compares addresses only, so it can also be asked about an observer whose clip has already
    // ended.
    bool NamesObserver(const ISO::IIKConstraintObserver* o) const {
        if (observer == o) return true;
        for (const auto& c : constraints)
            if (c->observer == o) return true;
        return false;
    }

    ISO::IIKConstraintIterator* GetConstraintsByNode(std::int32_t node) override {
        return Filter([&](const Constraint& c) { return c.GetNodeIndex() == node; });
    }
    ISO::IIKConstraintIterator* GetConstraintsByKind(std::int32_t kind) override {
        return Filter([&](const Constraint& c) { return c.GetKind() == kind; });
    }
    // Any mode other than kIKWalkAll gives an empty walk, not a null pointer.
    ISO::IIKConstraintIterator* GetConstraints(std::int32_t mode) override {
        return Filter([&](const Constraint&) { return mode == ISO::kIKWalkAll; });
    }
    void ApplyPresetByName(const FixedName& name, float t) override {
        log.push_back(std::string("preset ") + name.chars + " " + Num(t));
    }
    void ApplyDefaultPreset(float t) override { log.push_back("default preset " + Num(t)); }

private:
    Walk walk_;
};

// An engine actor whose model has a skeleton (name -> joint) and maybe an IK controller.
class IKActor : public kivatest::NullActor {
public:
    std::map<std::string, std::int32_t> skeleton;
    Controller* controller = nullptr;
    ISO::IIKController* GetIKController() override { return controller; }
    // A null name is looked up as an empty string, since std::map's std::string key can't be built
    // from null. Unknown names give -1.
    std::int32_t FindJoint(const char* name) override {
        auto it = skeleton.find(name ? name : "");
        return it == skeleton.end() ? -1 : it->second;
    }
    void GetJointMatrix(Matrix44& out, std::int32_t joint) override {
        out.setIdentity();
        out.setTranslation(Vector{float(joint), 0, 0, 1});  // joint n sits at x = n in the model
    }
    // The lift of 10 in y separates world space from model space: a target compared with the
    // joint's model position alone would be 10 units off.
    void GetModelMatrix(Matrix44& out) override {
        out.setIdentity();
        out.setTranslation(Vector{0, 10, 0, 1});
    }
};

// String indices the records use.
enum : std::int16_t { kHand = 2, kArm = 3, kHead = 4, kLook = 5, kPose = 6, kFoot = 7 };

// in and out are blend lengths in frames at 30 per second: 15 arrives at the constraint as 0.5 and
// 9 as 0.3. The lowest flag bit is the value passed to SetEnabled at enter.
struct JointEntry {
    std::int16_t name;
    std::uint8_t in, out, flags;
};
// Flag 1 asks for a position link and flag 2 for a rotation link. A target of -1 names no joint
// and is passed on as -1.
struct LinkEntry {
    std::int16_t name, target;
    std::uint8_t flags, option;
};

// An IKControllClip record body (offsets from 16) ending at end ticks.
struct Clip {
    // The string indices default to -1 because 0 is a usable index. With all other fields at 0, a
    // default clip asks nothing of the constraints.
    std::int32_t end = 3 * F;
    float weight = 0;
    std::uint8_t rootMode = 0, kind = 0, footMode = 0, setRelease = 0;
    std::uint16_t release = 0;
    std::uint8_t lookActive = 0, lookMode = 0;
    std::int16_t lookPreset = -1, preset = -1;
    std::uint8_t presetIn = 0, presetOut = 0;
    std::int16_t observed = -1;
    std::vector<JointEntry> joints;
    std::vector<LinkEntry> links;

    Bytes Body(std::uint8_t revision) const {
        // The body follows 16 bytes of record header, so 32 puts the entries at record offset 48,
        // and 48 puts them at 64.
        const std::size_t at = revision >= 5 ? 48 : 32;
        // Each entry takes 16 bytes. Everything starts at zero, so bytes not written below read as
        // 0.
        Bytes b(at + 16 * (joints.size() + links.size()), 0);
        Put32(b, 0, static_cast<std::uint32_t>(end));
        std::uint32_t bits;
        // Copies the float's bit pattern; a plain conversion would turn 0.5 into the integer 0.
        std::memcpy(&bits, &weight, 4);
        Put32(b, 4, bits);
        b[8] = rootMode;
        b[9] = kind;
        b[10] = footMode;
        b[11] = setRelease;
        Put16(b, 12, release);
        // Both counts are single bytes, so a list of more than 255 entries would wrap here.
        b[14] = static_cast<std::uint8_t>(joints.size());
        b[15] = static_cast<std::uint8_t>(links.size());
        b[16] = lookActive;
        b[17] = lookMode;
        Put16(b, 18, static_cast<std::uint16_t>(lookPreset));
        Put16(b, 26, static_cast<std::uint16_t>(preset));
        b[28] = presetIn;
        b[29] = presetOut;
        // Only the longer header has room for this field. At revision 4 the first entry starts at
        // offset 32, and writing the index there would overwrite its name.
        if (revision >= 5) Put16(b, 32, static_cast<std::uint16_t>(observed));
        std::size_t e = at;
        for (const JointEntry& j : joints) {
            Put16(b, e, static_cast<std::uint16_t>(j.name));
            b[e + 2] = j.in;
            b[e + 3] = j.out;
            b[e + 4] = j.flags;
            Put32(b, e + 12, 0xA5A5A5A5u);  // whatever the file holds there stays
            e += 16;
        }
        // Links follow the last joint entry directly, since e carries on from the loop above. With
        // two joints at revision 5, the first link starts at 48 + 32 = 80 in the body.
        for (const LinkEntry& l : links) {
            Put16(b, e, static_cast<std::uint16_t>(l.name));
            Put16(b, e + 2, static_cast<std::uint16_t>(l.target));
            b[e + 4] = l.flags;
            b[e + 6] = l.option;
            Put32(b, e + 12, 0xA5A5A5A5u);
            e += 16;
        }
        return cuttest::ClipRecord(0, 0, 0, 0, b);
    }
};

// One cutscene over a schedule image: its scheduler with actor 0 bound to an engine actor.
struct Cutscene {
    std::unique_ptr<S::Scheduler> scheduler;
    std::unique_ptr<P::CutSceneObject> object;
    // The scheduler names the object as its owner and therefore goes first. Left to member order,
    // the object would be destroyed first, because it is declared last.
    ~Cutscene() {
        scheduler.reset();
        object.reset();
    }
};

class IKControllClipTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Clip types must be registered before a factory in Start uses clips_ to create the clip.
        Pl::RegistIKClips(clips_);
        engine_.skeleton = {{"hand", 4}, {"arm", 7}, {"head", 9}, {"foot", 12}};
        engine_.controller = &controller_;
        saved_ = Eng::engineLogCallback;
        Eng::engineLogCallback = &Record;
        gLines = &lines_;
    }
    void TearDown() override {
        // The schedulers go while the log callback still leads to lines_ and while the controller
        // and engine actor they are bound to still exist.
        cutscenes_.clear();
        Eng::engineLogCallback = saved_;
        gLines = nullptr;
    }
    // Writes an image with one proxy actor and one clip. It fills image_ and binary_ only, so
    // several schedulers can be started from the same schedule afterwards.
    bool Open(const Clip& clip, std::uint8_t revision) {
        cuttest::ScheduleSpec s;
        s.strings = {"ProxyActor", "IKControllClip", "hand", "arm", "head", "look_a", "pose_a", "foot"};
        // Only strings named by a type entry are read: unused actor types name the joints.
        s.actorTypes = {{0, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}};
        Bytes proxy = cuttest::ActorRecord(0, 5, 0, Bytes(16, 0));
        std::memcpy(proxy.data() + 4, "hero", 4);
        s.actors = {proxy};
        // The revision stands here in the type entry, while Body chose its layout from the same
        // number. The two have to agree for the entries to be found.
        s.clipTypes = {{1, revision}};
        cuttest::BlockSpec b;
        b.length = 10 * F;
        b.clips = {clip.Body(revision)};
        s.clipGids = {30};
        s.blocks = {b};
        image_ = cuttest::WriteSchedule(s);
        return binary_.Open(image_.data(), image_.size());
    }
    // Gives null when the factory makes no scheduler. A null engine leaves the proxy unbound.
    S::Scheduler* Start(ISO::IActor* engine) {
        S::SchedulerFactory factory(&binary_, S::kFullSchedule, actors_, clips_);
        auto c = std::make_unique<Cutscene>();
        c->scheduler.reset(factory.Create(-1));
        if (!c->scheduler) return nullptr;
        c->object = std::make_unique<P::CutSceneObject>(c->scheduler.get());
        c->scheduler->SetOwner(c->object.get());
        c->scheduler->SetClipListenerHolders(&holders_);
        c->scheduler->SetStatus(S::kPlaying);
        // The cast is unchecked, so actor 0 of the image has to be a ProxyActor, as both image
        // builders in these tests make it. Binding comes before the first Execute, so the clip
        // finds its engine actor at enter.
        if (engine) static_cast<S::ProxyActor*>(c->scheduler->GetActor(0))->BindEngineActor(engine);
        cutscenes_.push_back(std::move(c));
        return cutscenes_.back()->scheduler.get();
    }
    // Old cutscenes are dropped before Open replaces the image and the binary they were created
    // from.
    S::Scheduler* Build(const Clip& clip, std::uint8_t revision = 5, bool bound = true) {
        cutscenes_.clear();
        if (!Open(clip, revision)) return nullptr;
        return Start(bound ? &engine_ : nullptr);
    }
    void Frames(int n, S::Scheduler* s = nullptr) {
        for (int i = 0; i < n; ++i) (s ? s : cutscenes_.back()->scheduler.get())->Execute();
    }
    // Fetches clip 0, the only one in the image. Without an argument it means the cutscene started
    // last.
    Pl::IKControllClip* ClipOf(S::Scheduler* s = nullptr) {
        return static_cast<Pl::IKControllClip*>((s ? s : cutscenes_.back()->scheduler.get())->GetClip(0));
    }
    // Counts exact matches, adding the newline that the logged lines end with.
    int Count(const std::string& line) const {
        int n = 0;
        for (const auto& l : lines_) n += l.first == line + "\n";
        return n;
    }

    Controller controller_;
    IKActor engine_;
    S::ClipListenerHolderContainer holders_{nullptr};
    S::RegistClassFactory<S::IClip> clips_;
    S::ActorFactory actors_;
    Bytes image_;
    S::ScheduleBinary binary_;
    // Declared after the actor, controller, holders and binary that its schedulers use, so it is
    // destroyed before them.
    std::vector<std::unique_ptr<Cutscene>> cutscenes_;
    std::vector<std::pair<std::string, int>> lines_;
    Eng::EngineLogFunction saved_ = nullptr;
};

using Log = std::vector<std::string>;

// The same joint entry is written at both offsets and must give the same calls. 30 frames become a
// fade of 1 second, and "hand" resolves to node 4 through the skeleton.
TEST_F(IKControllClipTest, EntriesStartAt48BeforeRevision5And64From5) {
    for (std::uint8_t revision : {3, 4, 5, 6}) {
        controller_.constraints.clear();
        Constraint* hand = controller_.Add(0, 4);
        Clip c;
        c.joints = {{kHand, 30, 15, 1}};
        ASSERT_NE(Build(c, revision), nullptr) << int(revision);
        Frames(1);
        EXPECT_EQ(hand->log, (Log{"in 1", "enable 1"})) << int(revision);
        EXPECT_EQ(hand->observer, ClipOf()->GetObserver());
        EXPECT_EQ(ClipOf()->GetJointEntryIndex(0), 4);
    }
}

// The warning must appear once, as the first line and at level 2. No constraint may be touched,
// not even by setting an observer.
TEST_F(IKControllClipTest, RevisionTwoOrLowerWarnsAndEnds) {
    for (std::uint8_t revision : {1, 2}) {
        lines_.clear();
        controller_.constraints.clear();
        Constraint* hand = controller_.Add(0, 4);
        Clip c;
        c.joints = {{kHand, 30, 15, 1}};
        ASSERT_NE(Build(c, revision), nullptr);
        Frames(1);
        EXPECT_TRUE(hand->log.empty());
        EXPECT_EQ(hand->observer, nullptr);
        ASSERT_EQ(Count("[WARNING]IKControllClip: data revision " + std::to_string(revision) + " is not supported"),
                  1);
        EXPECT_EQ(lines_[0].second, 2);
        // Accepts either sign that the clip is over: the forced end flag or a state of 3 or
        // higher.
        EXPECT_TRUE(ClipOf()->IsForceEnd() || ClipOf()->GetState() >= 3);
    }
}

TEST_F(IKControllClipTest, WithoutControllerOrOnAnotherControllerKindTheClipEnds) {
    Constraint* hand = controller_.Add(0, 4);
    Clip c;
    c.kind = 2;
    c.joints = {{kHand, 30, 15, 1}};
    engine_.controller = nullptr;
    ASSERT_NE(Build(c), nullptr);
    Frames(1);
    EXPECT_TRUE(ClipOf()->IsForceEnd() || ClipOf()->GetState() >= 3);
    EXPECT_TRUE(hand->log.empty());

    engine_.controller = &controller_;
    // The clip asks for kind 2, so id 1 is refused at enter. Nothing is logged and no observer is
    // set, so nothing needs undoing.
    controller_.id = 1;
    ASSERT_NE(Build(c), nullptr);
    Frames(1);
    EXPECT_TRUE(hand->log.empty());
    EXPECT_FALSE(controller_.NamesObserver(ClipOf()->GetObserver()));

    // Matching at enter, another kind at exit: the blend-out is skipped, the links still go.
    controller_.id = 2;
    ASSERT_NE(Build(c), nullptr);
    Frames(1);
    EXPECT_EQ(hand->log, (Log{"in 1", "enable 1"}));
    // Changed while the clip runs, to reach the check at exit. The 15 out frames would otherwise
    // add "out 0.5"; the log stays as it was, yet the observer is cleared.
    controller_.id = 3;
    Frames(5);
    EXPECT_EQ(hand->log, (Log{"in 1", "enable 1"}));
    EXPECT_EQ(hand->observer, nullptr);
}

// The clip's own kind stays 0 here, and it still runs on a controller with id 2. The head entry
// resolves to a joint that has no constraint and simply has no effect.
TEST_F(IKControllClipTest, JointEntriesBlendInAndOutWithTheirFrames) {
    Constraint* hand = controller_.Add(0, 4);
    // Sits on the same node as hand, so a search by node finds both; its empty log shows that kind
    // 4 is left out.
    Constraint* root = controller_.Add(4, 4);
    Constraint* arm = controller_.Add(1, 7);
    arm->target = Vector{3, 0, 0, 1};
    Clip c;
    c.joints = {{kHand, 15, 9, 0}, {kArm, 30, 6, 3}, {kHead, 3, 3, 1}};
    controller_.id = 2;  // root adjusts of a kind-2 controller are left alone at enter
    ASSERT_NE(Build(c), nullptr);
    Frames(1);
    EXPECT_EQ(hand->log, (Log{"in 0.5", "enable 0"}));
    EXPECT_TRUE(root->log.empty());
    EXPECT_EQ(arm->log, (Log{"in 1", "enable 1"}));
    Frames(5);
    // The hand was entered with "enable 0" and is still enabled at exit. Its 9 out frames give
    // 0.3; the arm's 6 give 0.2, fading toward its target at x = 3 because of flags 3.
    EXPECT_EQ(hand->log, (Log{"in 0.5", "enable 0", "out 0.3", "enable 1"}));
    EXPECT_EQ(arm->log, (Log{"in 1", "enable 1", "out 0.2 to 3", "enable 1"}));
    EXPECT_TRUE(root->log.empty());
}

// The hand line reads on, option 1, node 9, where 9 is the head joint. At exit the link is
// switched off with option 0 and target -1, whatever it was entered with.
TEST_F(IKControllClipTest, LinksGoOnAtEnterAndOffAtExit) {
    Constraint* hand = controller_.Add(0, 4);
    Constraint* arm = controller_.Add(1, 7);
    Clip c;
    c.links = {{kHand, kHead, 1, 1}, {kArm, -1, 2, 0}};
    ASSERT_NE(Build(c), nullptr);
    Frames(1);
    EXPECT_EQ(hand->log, (Log{"link1 1 1 9"}));
    EXPECT_EQ(arm->log, (Log{"link2 1 -1"}));
    // This is the linked joint itself, arm at 7, not its target.
    EXPECT_EQ(ClipOf()->GetLinkEntryIndex(1), 7);
    Frames(5);
    EXPECT_EQ(hand->log, (Log{"link1 1 1 9", "link1 0 0 -1"}));
    EXPECT_EQ(arm->log, (Log{"link2 1 -1", "link2 0 -1"}));
}

TEST_F(IKControllClipTest, KindSwitchesByMode) {
    struct Case {
        std::uint8_t mode;
        Log foot;
    };
    // No entry names the foot constraint; the clip reaches it without one. Modes 1 and 7 turn the
    // first switch on and off, 3 turns the second on, and 0 and 4 leave both alone.
    for (const Case& k : {Case{0, {}}, Case{1, {"switch1 1"}}, Case{3, {"switch2 1"}}, Case{4, {}},
                          Case{7, {"switch1 0"}}}) {
        controller_.constraints.clear();
        Constraint* foot = controller_.Add(6, 12);
        Clip c;
        c.footMode = k.mode;
        ASSERT_NE(Build(c), nullptr);
        Frames(1);
        EXPECT_EQ(foot->log, k.foot) << int(k.mode);
    }
    struct RootCase {
        std::uint8_t mode;
        float weight;
        Log root;
    };
    // Mode 4 sets flag 16384 and passes the weight on. Modes 1 and 3 clear that flag first and
    // then set the second switch to 0 or 1.
    for (const RootCase& k : {RootCase{0, 0, {}}, RootCase{4, 0.5f, {"set 16384", "weight 0.5"}},
                              RootCase{3, 0, {"clear 16384", "switch2 1"}},
                              RootCase{1, 0, {"clear 16384", "switch2 0"}}}) {
        controller_.constraints.clear();
        Constraint* root = controller_.Add(4, 1);
        Clip c;
        c.rootMode = k.mode;
        c.weight = k.weight;
        ASSERT_NE(Build(c, 4), nullptr);
        Frames(1);
        EXPECT_EQ(root->log, k.root) << int(k.mode);
        // Revision 3 knows no kind-4 fields.
        root->log.clear();
        // Body writes the mode and weight at revision 3 too, so the empty log shows that the clip
        // ignores them, not that they were absent.
        ASSERT_NE(Build(c, 3), nullptr);
        Frames(1);
        EXPECT_TRUE(root->log.empty());
    }
}

// The exit mirrors the enter: both flags are cleared again and the angle set is answered by
// RestoreLimits. The fade of 0.3 comes without any joint entry in the clip.
TEST_F(IKControllClipTest, LookAtsTakeFlagsAndAnglesAndGetThemBack) {
    Constraint* look = controller_.Add(5, 9);
    Clip c;
    c.lookActive = 1;
    c.lookMode = 2;
    c.lookPreset = kLook;
    ASSERT_NE(Build(c), nullptr);
    Frames(1);
    EXPECT_EQ(look->log, (Log{"set 16384", "out 0.3", "angles look_a", "set 32768"}));
    EXPECT_EQ(look->observer, ClipOf()->GetObserver());
    Frames(5);
    EXPECT_EQ(look->log,
              (Log{"set 16384", "out 0.3", "angles look_a", "set 32768", "clear 16384", "restore", "clear 32768"}));
    EXPECT_EQ(look->observer, nullptr);

    // Nothing asked of them: left alone.
    look->log.clear();
    ASSERT_NE(Build(Clip{}), nullptr);
    Frames(6);
    EXPECT_TRUE(look->log.empty());
}

// The preset blends in over 30 / 30 = 1 second, and the default preset returns over 15 / 30 = 0.5.
// At revision 3 the same bytes are ignored.
TEST_F(IKControllClipTest, ControllerPresetFromRevision4) {
    Clip c;
    c.preset = kPose;
    c.presetIn = 30;
    c.presetOut = 15;
    ASSERT_NE(Build(c, 4), nullptr);
    Frames(1);
    EXPECT_EQ(controller_.log, (Log{"preset pose_a 1"}));
    EXPECT_EQ(controller_.observer, ClipOf()->GetObserver());
    Frames(5);
    EXPECT_EQ(controller_.log, (Log{"preset pose_a 1", "default preset 0.5"}));
    EXPECT_EQ(controller_.observer, nullptr);

    controller_.log.clear();
    ASSERT_NE(Build(c, 3), nullptr);
    Frames(6);
    EXPECT_TRUE(controller_.log.empty());
}

TEST_F(IKControllClipTest, ReleaseDistanceLetsGoOfADriftingLink) {
    Constraint* hand = controller_.Add(0, 4);  // joint 4 sits at (4, 10, 0) in the world
    Clip c;
    c.setRelease = 1;
    c.release = 500;  // 0.5
    // The 6 out frames matter later: the forced release fades over 6 / 30 = 0.2, taken from this
    // entry and not from the link.
    c.joints = {{kHand, 3, 6, 0}};
    c.links = {{kHand, kHead, 1, 0}};
    ASSERT_NE(Build(c), nullptr);
    Frames(1);
    EXPECT_FLOAT_EQ(controller_.release, 0.5f);
    ISO::IIKConstraintObserver* observer = ClipOf()->GetObserver();
    ASSERT_EQ(hand->observer, observer);
    // Drops the enter calls, so what follows is the work of OnUpdate alone.
    hand->log.clear();
    // Off by 0.3 in both x and y, a distance of about 0.424, which is under the limit of 0.5.
    hand->target = Vector{4.3f, 10.3f, 0, 1};  // 0.42 away: kept
    observer->OnUpdate(hand, nullptr);
    EXPECT_TRUE(hand->log.empty());
    hand->target = Vector{4, 10.6f, 0, 1};  // 0.6 away: released
    observer->OnUpdate(hand, nullptr);
    // Letting go first switches the link off, then fades the constraint out and leaves it enabled.
    EXPECT_EQ(hand->log, (Log{"link1 0 0 -1", "out 0.2", "enable 1"}));

    // A distance of 0 switches the release off.
    controller_.release = 0;
    hand->log.clear();
    hand->target = Vector{100, 0, 0, 1};
    observer->OnUpdate(hand, nullptr);
    EXPECT_TRUE(hand->log.empty());
}

// The observer reaches its targets by different routes: hand through its joint entry, look through
// lookActive, the controller through the preset, and both constraints on node 12 through the
// observed name. All of them must forget it again.
TEST_F(IKControllClipTest, NoConstraintOrControllerNamesTheClipAfterExitOrRelease) {
    Constraint* hand = controller_.Add(0, 4);
    Constraint* look = controller_.Add(5, 9);
    Constraint* foot = controller_.Add(6, 12);
    Constraint* direction = controller_.Add(3, 12);
    Clip c;
    c.observed = kFoot;
    c.lookActive = 1;
    c.preset = kPose;
    c.joints = {{kHand, 3, 3, 1}};
    ASSERT_NE(Build(c), nullptr);
    Frames(1);
    // Taken while the clip runs and kept, since the check after the exit needs the same address.
    const ISO::IIKConstraintObserver* observer = ClipOf()->GetObserver();
    for (Constraint* k : {hand, look, foot, direction}) EXPECT_EQ(k->observer, observer) << k->GetKind();
    EXPECT_EQ(controller_.observer, observer);
    Frames(5);  // past the end
    EXPECT_FALSE(controller_.NamesObserver(observer));

    // Released while running.
    ASSERT_NE(Build(c), nullptr);
    Frames(1);
    EXPECT_TRUE(controller_.NamesObserver(ClipOf()->GetObserver()));
    S::ClipParameter parameter(cutscenes_.back()->scheduler.get());
    // Called directly, without passing the clip's end, so the clean-up at exit can't be what
    // clears the observers.
    ClipOf()->OnRelease(parameter);
    EXPECT_FALSE(controller_.NamesObserver(ClipOf()->GetObserver()));
}

TEST_F(IKControllClipTest, TwoCutscenesOfOneScheduleResolveTheirOwnSkeletons) {
    Clip c;
    c.joints = {{kHand, 3, 3, 1}};
    c.links = {{kArm, kHead, 1, 0}};
    ASSERT_TRUE(Open(c, 5));
    // Both schedulers read this one image. The comparison at the end shows that resolved joint
    // numbers are kept per clip and not written back into the shared records.
    const Bytes before = image_;
    IKActor other;
    Controller otherController;
    other.skeleton = {{"hand", 20}, {"arm", 21}, {"head", 22}};
    other.controller = &otherController;
    S::Scheduler* first = Start(&engine_);
    S::Scheduler* second = Start(&other);
    ASSERT_TRUE(first && second);
    // Both have entered before anything is checked, so a result shared between them would show the
    // second skeleton's numbers in the first clip.
    Frames(1, first);
    Frames(1, second);
    EXPECT_EQ(ClipOf(first)->GetJointEntryIndex(0), 4);
    EXPECT_EQ(ClipOf(first)->GetLinkEntryIndex(0), 7);
    EXPECT_EQ(ClipOf(second)->GetJointEntryIndex(0), 20);
    EXPECT_EQ(ClipOf(second)->GetLinkEntryIndex(0), 21);
    EXPECT_EQ(image_, before);
    cutscenes_.clear();  // before the second engine actor goes
}

TEST_F(IKControllClipTest, FilterRefusesBitsZeroAndTwelve) {
    ASSERT_NE(Build(Clip{}), nullptr);
    struct Case {
        std::uint16_t filter;
        bool accepted;
    };
    // 0x1000 is bit 12 and 1 is bit 0; 2 and 0x0800 are neighbouring bits that must pass, so the
    // refusal can't be wider than those two.
    for (const Case& k : {Case{0, true}, Case{2, true}, Case{1, false}, Case{0x1000, false}, Case{0x0800, true}})
        EXPECT_EQ(ClipOf()->AcceptsFilter(k.filter), k.accepted) << k.filter;
}

TEST_F(IKControllClipTest, CountsBeyondTheRecordAreRefused) {
    Clip c;
    c.joints = {{kHand, 3, 3, 1}};
    Bytes r = c.Body(4);
    // Byte 30 is the joint count, 16 + 14. Nine entries would reach 48 + 9 * 16 = 192 bytes, while
    // the record has 64.
    r[30] = 9;  // nine joint entries claimed, one present
    cuttest::ScheduleSpec s;
    s.strings = {"ProxyActor", "IKControllClip"};
    s.actors = {cuttest::ActorRecord(0, 5, 0, Bytes(16, 0))};
    s.clipTypes = {{1, 4}};
    s.blocks[0].length = 3 * F;
    s.blocks[0].clips = {r};
    s.clipGids = {30};
    image_ = cuttest::WriteSchedule(s);
    ASSERT_TRUE(binary_.Open(image_.data(), image_.size()));
    S::SchedulerFactory factory(&binary_, S::kFullSchedule, actors_, clips_);
    std::unique_ptr<S::Scheduler> scheduler(factory.Create(-1));
    // Either outcome counts as a refusal: no scheduler at all, or a scheduler without the clip.
    if (scheduler) {
        EXPECT_EQ(scheduler->GetClip(0), nullptr);
    }

    // Fits at revision 4, short of the 16 extra bytes revision 5 reads.
    lines_.clear();
    Constraint* hand = controller_.Add(0, 4);
    // The record is 64 bytes long with its entry at 48. Read as revision 5, that entry would start
    // at 64 and end at 80, beyond the record.
    Bytes r4 = c.Body(4);
    cuttest::ScheduleSpec s5 = s;
    s5.clipTypes = {{1, 5}};
    s5.blocks[0].clips = {r4};
    image_ = cuttest::WriteSchedule(s5);
    ASSERT_TRUE(binary_.Open(image_.data(), image_.size()));
    S::Scheduler* run = Start(&engine_);
    // Unlike the claimed nine entries, this record must still yield a scheduler; the clip itself
    // finds the shortage when it runs, warns once and touches no constraint.
    ASSERT_NE(run, nullptr);
    Frames(1);
    EXPECT_TRUE(hand->log.empty());
    EXPECT_EQ(Count("[WARNING]IKControllClip: 1 entries do not fit the record"), 1);
}

}  // namespace
