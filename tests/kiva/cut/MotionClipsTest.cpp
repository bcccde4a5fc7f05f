/*
 * Plays motion and action schedules nested inside a parent schedule, and checks when their clips
 * load, announce, loop, hold the parent and end. Build writes the parent's image, while the nested
 * schedules are images wrapped in resource nodes that the fake resource listener hands out by
 * type. The fake listeners append each call of interest to gCalls, so many tests compare calls by
 * order or by number. Most tests follow one path: Build, a first Frames(1) in which the clips
 * enter, then more frames and a look at the clip's state, its hold on the parent and its schedule
 * object. A last group also covers the nested motion schedule run on its own, blend requests and
 * layer switches from a track property.
 */
#include <Kiva/Engine/Common/ISceneObject/IMotionController.h>
#include <Kiva/Engine/Common/ThreadRandom.h>
#include <Kiva/Engine/Cut/Plugins/ICutCharacterListener.h>
#include <Kiva/Engine/Cut/Plugins/ICutMotionListener.h>
#include <Kiva/Engine/Cut/Plugins/ICutResourceListener.h>
#include <Kiva/Engine/Cut/Plugins/ICutScheduleListener.h>
#include <Kiva/Engine/Cut/Plugins/MotionClips.h>
#include <Kiva/Engine/Cut/Plugins/NestedSchedules.h>
#include <Kiva/Engine/Cut/Listeners/CutCharacterListener.h>
#include <Kiva/Engine/Cut/Scheduler/ClipListenerHolderContainer.h>
#include <Kiva/Engine/Cut/Scheduler/CutSceneResourceNode.h>
#include <Kiva/Engine/Cut/Scheduler/ProxyActor.h>
#include <Kiva/Engine/Cut/Scheduler/SchedulerFactory.h>
#include <Kiva/Engine/Memory/Alternative/ResourceHeaps.h>
#include <Kiva/Engine/Memory/EngineLog.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "../common/NullActor.h"
#include "../common/NullMotionController.h"
#include "../memory/MovableTestSupport.h"
#include "CutTestClips.h"
#include <writers/ScheduleWriter.h>

namespace {

namespace Eng = ::Varn::Kiva::Engine;
namespace S = Eng::Cut::Scheduler;
namespace Pl = Eng::Cut::Plugins;
namespace IS = Eng::Common::ISceneObject;
namespace SG = Eng::Dw::SceneGraph;
using cuttest::Bytes;
using cuttest::ClipRecord;
using ResourceNode = SG::Resource::ResourceNode;

// The step of one Execute unless a test changes it. Motion time runs at 10000 ticks a motion
// frame, so one step is 1.001 motion frames.
constexpr std::int32_t F = 10010;

// Record has no other way to reach the fixture's list. It is null between tests, when lines are
// dropped.
std::vector<std::pair<std::string, int>>* gLines = nullptr;
int Record(const char* text, int level) {
    if (gLines) gLines->emplace_back(text, level);
    return 0;
}

// SetUp empties this, but Build does not. A test that builds several schedules counts calls over
// all of them unless it clears the list itself.
std::vector<std::string> gCalls;
void Call(const std::string& line) { gCalls.push_back(line); }

class Motions final : public kivatest::NullMotionController {
public:
    // The 4 comes back as the first number of "PlayMotion 4 3". A result of -1 stands for a motion
    // that could not be added.
    std::int32_t LoadMotion(ResourceNode*) override { return fail ? -1 : 4; }
    IS::IMotionLayerController* GetLayerController(std::int32_t) override { return layer; }
    std::int32_t GetRootMode() override { return 1; }
    bool IsRootMotionAdvance() override { return true; }
    bool fail = false;
    // Null unless a test installs a layer, so by default no motion time can be observed.
    IS::IMotionLayerController* layer = nullptr;
};

// Records the time it is given and its restarts.
class Layer final : public kivatest::NullMotionLayer {
public:
    float GetEndFrame() override { return 30.0f; }
    bool IsLoop() override { return true; }
    std::uint32_t GetTrackCount() override { return 1; }
    bool IsTrackEnabled(std::uint32_t) override { return true; }
    bool IsPlaying() override { return true; }
    // Keeps the whole sequence, since the test looks at the difference between two times rather
    // than at one value.
    void SetTime(float frames) override { times.push_back(frames); }
    void Restart() override { ++restarts; }
    std::vector<float> times;
    int restarts = 0;
};

class EngineActor final : public kivatest::NullActor {
public:
    IS::IMotionController* GetMotionController() override { return &motions; }
    Motions motions;
};

// Records every call; AddMotion loads the motion as the engine's listener does.
class MotionListener final : public Pl::ICutMotionListener {
public:
    void AddMotion(IClip*, IScheduleActor* actor, Pl::MccScheduler* schedule) override {
        Call("AddMotion");
        // The nested schedule gets its motion here, from the engine actor behind the schedule
        // actor. When LoadMotion fails, the clip ends and PlayMotion is not reached.
        schedule->CreateMotion(actor->GetIActor());
    }
    void PlayMotion(IClip*, IScheduleActor*, std::int32_t layer, std::int32_t value) override {
        Call("PlayMotion " + std::to_string(layer) + " " + std::to_string(value));
    }
    // Not recorded, like BlendLayers and the last stubs of this class, so an exact comparison of
    // gCalls says nothing about calls to these.
    void PlayMotionBlend(IClip*, IScheduleActor*, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                         std::int32_t) override {}
    void SetMotionLayerTrack(IClip*, IScheduleActor*, Pl::MccScheduler*, std::int32_t value) override {
        Call("SetMotionLayerTrack " + std::to_string(value));
    }
    std::int32_t GetMotionSpeedInt(IClip*, IScheduleActor*, Pl::MccScheduler*) override { return 0; }
    float GetMotionLength(IClip*, IScheduleActor*, Pl::MccScheduler*) override {
        Call("GetMotionLength");
        // In motion frames; the clip turns it into 300000 ticks.
        return 30.0f;
    }
    void CancelLayerBlends(IClip*, IScheduleActor*, Pl::MccScheduler*) override { Call("CancelLayerBlends"); }
    void MarkFirstLayer(IClip*, IScheduleActor*, Pl::MccScheduler*) override { Call("MarkFirstLayer"); }
    void BlendLayers(IClip*, IScheduleActor*, Pl::MccScheduler*) override {}
    void ReleaseMotion(IClip*, IScheduleActor*, Pl::MccScheduler*) override { Call("ReleaseMotion"); }
    void SetMotionControllerValue(IClip*, IScheduleActor*, std::int32_t) override {}
    std::int32_t FindMotionLayer(IClip*, IScheduleActor*, ResourceNode*) override { return -1; }
    void PlayMotionChecked(IClip*, IScheduleActor*, std::int32_t, std::int32_t) override {}
    void StopMotion(IClip*, IScheduleActor*, std::int32_t) override {}
};

// Writes down which notices arrive and in what order. An action schedule sends its start and data
// twice, first through the Action variant and then through the general one, so both are kept apart
// by name.
class ScheduleListener final : public Pl::ICutScheduleListener {
public:
    std::int32_t NotifyScheduleStart(IClip*, IScheduleActor*, IScheduleObject* o) override {
        Call("Start kind " + std::to_string(o->GetScheduleKind()));
        return 0;
    }
    std::int32_t NotifyScheduleEnd(IClip*, IScheduleActor*, IScheduleObject* o, std::int32_t flag) override {
        // The pass count is read while the notice is being given, which can differ from what the
        // object reports afterwards.
        Call("End " + std::to_string(flag) + " passes " + std::to_string(o->GetPlays()));
        return 0;
    }
    std::int32_t NotifyScheduleWaitBegin(IClip*, IScheduleActor*, IScheduleObject*) override {
        Call("WaitBegin");
        return 0;
    }
    std::int32_t NotifyScheduleWaitEnd(IClip*, IScheduleActor*, IScheduleObject*) override {
        Call("WaitEnd");
        return 0;
    }
    std::int32_t NotifyScheduleData(IClip*, IScheduleActor*, IScheduleObject*, std::intptr_t value) override {
        // The integer carries a pointer to the transfer object. What it offers is read during the
        // call, and the transfer object itself is not kept.
        auto* transfer = reinterpret_cast<Pl::IScheduleDataTransfer*>(value);
        registers = transfer->GetScheduleRegister();
        user = transfer->GetUserData();
        Call("Data");
        return 0;
    }
    void NotifyActionScheduleStart(IClip*, IScheduleActor*, Scheduler*, IScheduleObject*) override {
        Call("ActionStart");
    }
    void NotifyActionScheduleEnd(IClip*, IScheduleActor*, Scheduler*, IScheduleObject*) override { Call("ActionEnd"); }
    // The action variants of the two wait notices are not recorded, so "WaitBegin" and "WaitEnd"
    // in the list come from the general ones.
    void NotifyActionScheduleWaitBegin(IClip*, IScheduleActor*, Scheduler*, IScheduleObject*) override {}
    void NotifyActionScheduleWaitEnd(IClip*, IScheduleActor*, Scheduler*, IScheduleObject*) override {}
    void NotifyActionScheduleData(IClip*, IScheduleActor*, Scheduler*, IScheduleObject*, std::intptr_t) override {
        Call("ActionData");
    }
    void SetScheduleOrigin(IClip*, IScheduleActor*, Scheduler*, const Matrix44&) override {}
    S::ScheduleRegister* registers = nullptr;
    void* user = nullptr;
};

// Answers the motion and action schedule nodes by type, and any motion ("mtb") with one of them.
class Resources final : public Pl::ICutResourceListener {
public:
    void RequestResource(IClip*, IScheduleActor*, ResourceReference*, const std::uint32_t (&)[4]) override {}
    std::int32_t ReleaseResource(IClip*, IScheduleActor*, ResourceReference*, std::int32_t) override { return 0; }
    ResourceNode* FindResource(IClip*, IScheduleActor*, ResourceReference*, const ::FixedName& name,
                               std::uint32_t type) override {
        if (type == SG::Resource::MakeTypeCode("mcb") || type == SG::Resource::MakeTypeCode("mtb")) {
            // Just the schedule look-up is recorded. The later "mtb" look-up for the motion itself
            // is answered silently, which keeps a single "Find motion" in the expected lists.
            if (type == SG::Resource::MakeTypeCode("mcb")) Call(std::string("Find ") + name.chars);
            return motion;
        }
        if (type == SG::Resource::MakeTypeCode("acb")) return action;
        return nullptr;
    }
    ResourceNode* FindResourceAlias(IClip*, IScheduleActor*, ResourceReference*, const ::FixedName& name,
                                    std::uint32_t type) override {
        Call(std::string("FindAlias ") + name.chars);
        // Unlike FindResource, any type other than "acb" gets the motion node here.
        return type == SG::Resource::MakeTypeCode("acb") ? action : motion;
    }
    bool IsResourceReady(IClip*, IScheduleActor*, const ::FixedName&, std::uint32_t*, std::uint32_t) override {
        return ready;
    }
    // Borrowed pointers; the fixture's nodes_ keeps the nodes alive.
    ResourceNode* motion = nullptr;
    ResourceNode* action = nullptr;
    bool ready = true;
};

// A null pointer here means that the schedule has no such listener, which several tests use to
// provoke a failure.
class Holder final : public cuttest::EmptyHolder {
public:
    decltype(std::declval<P>().GetScheduleListener()) GetScheduleListener() override { return schedules; }
    decltype(std::declval<P>().GetCharacterListener()) GetCharacterListener() override { return characters; }
    decltype(std::declval<P>().GetMotionListener()) GetMotionListener() override { return motions; }
    decltype(std::declval<P>().GetResourceListener()) GetResourceListener() override { return resources; }
    Pl::ICutScheduleListener* schedules = nullptr;
    Pl::ICutCharacterListener* characters = nullptr;
    Pl::ICutMotionListener* motions = nullptr;
    Pl::ICutResourceListener* resources = nullptr;
};

// Clip record fields after the common header.
struct Clip {
    std::uint8_t type = 1;  // 1 MotionClip, 2 ActionClip
    std::int32_t resource = 0;
    // 0x80 loops the passes and 0x40 leaves the parent unheld. 0x08 and 0x20 together give the
    // alias look-up and the cancelling of layer blends.
    std::uint8_t flags = 0;
    // Passes wanted; -1 repeats without a bound.
    std::int8_t passes = 1;
    // Upper limit of the random passes added to the fixed ones.
    std::int8_t extra = 0;
    std::int32_t end = 40 * F;
    // Start offset into the nested schedule, left at 0 by these tests.
    std::int32_t offset = 0;
    // Ticks of one pass, separate from end, which is where the clip itself stops in the parent.
    // The default pass is over long before the default end at 40 * F.
    std::int32_t length = 3 * F;
    // 0 holds the nested clock still.
    std::uint16_t speed = 100;
};

// Lays out a motion or action clip that starts at 0 on actor 0. The two kinds share their fields
// up to byte 21; a motion record is four bytes longer and its tail stays zero. Passes of -1 are
// stored as the byte 0xFF.
Bytes MakeRecord(const Clip& c, std::int16_t index) {
    Bytes b(c.type == 1 ? 28 : 24, 0);
    cuttest::Put32(b, 0, static_cast<std::uint32_t>(c.resource));
    b[4] = c.flags;
    b[5] = static_cast<std::uint8_t>(c.passes);
    b[6] = static_cast<std::uint8_t>(c.extra);
    cuttest::Put32(b, 8, static_cast<std::uint32_t>(c.end));
    cuttest::Put32(b, 12, static_cast<std::uint32_t>(c.offset));
    cuttest::Put32(b, 16, static_cast<std::uint32_t>(c.length));
    cuttest::Put16(b, 20, c.speed);
    return ClipRecord(c.type, 0, 0, index, b);
}

class MotionClipsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Installed before the nodes are made, and taken away in TearDown once they have been
        // released.
        Eng::Memory::Alternative::SetResourceSeparateHeap(heap_.Get());
        saved_ = Eng::engineLogCallback;
        Eng::engineLogCallback = &Record;
        gLines = &lines_;
        gCalls.clear();
        // Gives each test the same generator state, so random passes do not depend on the tests
        // that ran before.
        Eng::Common::SeedThreadRandom();
        // The recording clip is what an action schedule with waits contains, so it has to be
        // registered along with the real kinds.
        clips_.Regist("RecClip", &S::CreateClip<cuttest::RecClip>);
        Pl::RegistMotionClips(clips_);
        holder_.schedules = &schedules_;
        holder_.characters = &characters_;
        holder_.motions = &motions_;
        holder_.resources = &resources_;
        MakeNode("motion", "mcb", MotionSchedule(), &resources_.motion);
        MakeNode("action", "acb", ActionSchedule(0), &resources_.action);
    }
    void TearDown() override {
        // The nested schedules are built from the nodes, so the scheduler that owns them goes
        // before the nodes are released.
        scheduler_.reset();
        nodes_.clear();
        // One test sets a much smaller step, and this setting is global.
        S::SetTicksPerFrame(F);
        Eng::engineLogCallback = saved_;
        gLines = nullptr;
        Eng::Memory::Alternative::SetResourceSeparateHeap(nullptr);
    }
    static Bytes MotionSchedule() {
        cuttest::LightSpec light;
        Bytes command = cuttest::MotionRecord(0, 0, 1);
        // The value that GetMotionCommandValue reads back.
        command[9] = 7;
        light.actors = {command, cuttest::LayerRecord(1, 0, 0x41, 0, {{1, 2, 3}})};
        // Far longer than any test runs, so the nested block does not end by itself and the
        // endings seen come from the clip's own pass length.
        light.blocks[0].length = 1000 * F;
        return cuttest::WriteLightSchedule(light);
    }
    // An action schedule whose one clip waits (value 1) for `waits` updates.
    static Bytes ActionSchedule(int waits) {
        cuttest::LightSpec light;
        light.strings = {"MotionCommand", "LayerActor", "ActionActor", "RecClip"};
        Bytes action(12, 0);
        action[2] = 2;
        cuttest::Put16(action, 0, 12);
        light.actors = {action};
        light.blocks[0].length = 1000 * F;
        // With no waits the block stays empty and the schedule has nothing to report as waiting.
        if (waits > 0) light.blocks[0].clips = {ClipRecord(0, 0, 0, 0, cuttest::RecExtra(500 * F, 1, waits))};
        return cuttest::WriteLightSchedule(light);
    }
    // Adds a node and points out at it. Nodes made earlier stay in nodes_ until TearDown, so
    // replacing a node does not invalidate one that a schedule still uses. A failed assertion
    // returns from this helper alone and leaves out as it was.
    void MakeNode(const char* name, const char* type, const Bytes& image, ResourceNode** out) {
        const std::uint32_t code = SG::Resource::MakeTypeCode(type);
        SG::ReferencePtr<ResourceNode> node;
        factory_.CreateNodeFromMemory(node, &code, name, image.data(), std::uint32_t(image.size()), 0);
        ASSERT_TRUE(node);
        nodes_.push_back(node);
        *out = node.Get();
    }
    // `more`: further clip records (type 3 is MotionEndBlendClip), after the motion clips.
    S::Scheduler* Build(const std::vector<Clip>& clips, bool bound = true, const std::vector<Bytes>& more = {}) {
        cuttest::ScheduleSpec s;
        s.strings = {"CommonActor", "ProxyActor", "RecClip", "MotionClip", "ActionClip", "MotionEndBlendClip"};
        s.actorTypes = {{1, 1}};
        // A clip record's type is a position in this list: type 2 picks {4, 1}, and string 4 is
        // "ActionClip". Type 0 is the recording clip.
        s.clipTypes = {{2, 1}, {3, 2}, {4, 1}, {5, 1}};
        s.actors = {cuttest::ActorRecord(0, 100, 0, Bytes(16, 0))};
        s.blocks[0].length = 60 * F;
        for (std::size_t k = 0; k < clips.size(); ++k) {
            // The index written into the record is the clip's place in the block, which is also
            // what ClipAt and the end blend target use.
            s.blocks[0].clips.push_back(MakeRecord(clips[k], static_cast<std::int16_t>(k)));
            s.clipGids.push_back(1000 + static_cast<std::uint32_t>(k));
        }
        for (const Bytes& clip : more) {
            s.blocks[0].clips.push_back(clip);
            // The size counts the clips already added, so one extra record after two motion clips
            // gets gid 2002.
            s.clipGids.push_back(2000 + static_cast<std::uint32_t>(s.clipGids.size()));
        }
        // Resource 0 is the motion schedule and resource 1 the action schedule, hence resource = 1
        // in the action clips.
        s.resourceIds = {{"motion", SG::Resource::MakeTypeCode("mcb")}, {"action", SG::Resource::MakeTypeCode("acb")}};
        if (!trackProperty_.empty()) {
            s.tracks = {cuttest::TrackSpec{-1, {0}}};
            s.trackProperties = {trackProperty_};
        }
        // The old scheduler was created from image_ and binary_, so it has to go before both are
        // overwritten.
        scheduler_.reset();
        image_ = cuttest::WriteSchedule(s);
        if (!binary_.Open(image_.data(), image_.size())) return nullptr;
        S::SchedulerFactory factory(&binary_, S::kFullSchedule, actors_, clips_);
        scheduler_.reset(factory.Create(-1));
        if (!scheduler_) return nullptr;
        scheduler_->SetClipListenerHolders(&holders_);
        // Unbound, the proxy has no engine actor, and a motion clip then finds no scene actor to
        // play on.
        if (bound)
            if (auto* actor = dynamic_cast<S::ActorBase*>(scheduler_->GetActor(0)))
                if (S::ProxyActor* proxy = actor->AsProxy()) proxy->BindEngineActor(&engine_);
        scheduler_->SetStatus(S::kPlaying);
        return scheduler_.get();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) scheduler_->Execute();
    }
    S::ClipBase* ClipAt(std::int32_t index) const { return scheduler_->GetClip(index); }
    // Null when the clip at that index is of another kind.
    Pl::MotionClip* Motion(std::int32_t index) const { return dynamic_cast<Pl::MotionClip*>(ClipAt(index)); }
    Pl::ActionClip* Action(std::int32_t index) const { return dynamic_cast<Pl::ActionClip*>(ClipAt(index)); }
    int Count(const std::string& call) const {
        int n = 0;
        for (const std::string& c : gCalls) n += c == call;
        return n;
    }
    // Unlike Count, this needs the line break in the text and an exact level.
    bool Logged(const std::string& text, int level) const {
        for (const auto& l : lines_)
            if (l.first == text && l.second == level) return true;
        return false;
    }

    // 1048576 bytes. Declared ahead of the factory and the nodes, so it is destroyed after them.
    memtest::SeparateHeap heap_{1 << 20};
    S::CutSceneResourceNodeFactory factory_;
    std::vector<SG::ReferencePtr<ResourceNode>> nodes_;
    EngineActor engine_;  // outlives the schedules: bound proxies unbind from it
    MotionListener motions_;
    ScheduleListener schedules_;
    Eng::Cut::Listeners::CutCharacterListener characters_;
    Resources resources_;
    Holder holder_;
    S::ClipListenerHolderContainer holders_{&holder_};
    Bytes image_;
    S::ScheduleBinary binary_;
    S::ActorFactory actors_;
    S::RegistClassFactory<S::IClip> clips_;
    std::unique_ptr<S::Scheduler> scheduler_;
    std::vector<std::pair<std::string, int>> lines_;
    Eng::EngineLogFunction saved_ = nullptr;
    Bytes trackProperty_;  // track 0's one property, when set
};

TEST_F(MotionClipsTest, AMotionClipLoadsPlaysAndAnnouncesItsSchedule) {
    ASSERT_NE(Build({Clip{}}), nullptr);
    // Set before the first frame, because the clip uses it on entering. 7 + 252 is 259, which
    // wraps to 3, the value in "PlayMotion 4 3" below.
    scheduler_->SetNestedSetting(252);
    Frames(1);
    Pl::MotionClip* clip = Motion(0);
    ASSERT_NE(clip, nullptr);
    // The command value (7) plus the parent's nested setting, modulo 256.
    EXPECT_EQ(gCalls, (std::vector<std::string>{"Find motion", "AddMotion", "PlayMotion 4 3", "SetMotionLayerTrack 0",
                                                "GetMotionLength", "Data", "Start kind 1"}));
    // The transfer object hands out the parent's register, while the schedule object's GetRegister
    // gives the nested schedule's own.
    EXPECT_EQ(schedules_.registers, &scheduler_->GetRegister());
    S::Scheduler* nested = clip->GetNestedScheduler();
    ASSERT_NE(nested, nullptr);
    EXPECT_EQ(nested->GetKind(), S::kMotionSchedule);
    EXPECT_EQ(nested->GetNestedSetting(), 252);
    EXPECT_EQ(clip->GetScheduleOwner(), scheduler_->GetActor(0));
    IS::IMccObject* view = clip->GetScheduleObject();
    EXPECT_EQ(view->GetScheduleKind(), 1);
    EXPECT_EQ(view->GetState(), 1u);
    std::int32_t length = 0;
    view->GetLength(&length);
    EXPECT_EQ(length, 300000);  // 30 frames at 30 a second
    EXPECT_EQ(view->GetResourceIndex(), 0);
    char name[16];
    EXPECT_STREQ(view->GetScheduleName(name), "motion");
    EXPECT_STREQ(view->GetMotionResourceName(name), "walk");
    EXPECT_EQ(view->GetMotionCommandValue(), 7);
    EXPECT_EQ(view->GetRegister(), &nested->GetRegister());
    EXPECT_EQ(view->GetParameter(), nullptr);  // no maker installed
    // 2 is a clip that holds the parent; 0, in the tests below, one that lets it go.
    EXPECT_EQ(clip->GetWaiting(), 2);
    EXPECT_FALSE(clip->NeedsPlayback());

    view->SetState(3);  // the controller ends the schedule: the clip ends
    Frames(1);
    // A running clip is in state 2; from 3 on it has ended or is ending. Tests that do not care
    // which of the two accept anything from 3 up.
    EXPECT_GE(clip->GetState(), 3);
    EXPECT_EQ(Count("ReleaseMotion"), 1);
}

TEST_F(MotionClipsTest, FlagsChooseTheLookUpAndTheHold) {
    Clip alias;
    alias.flags = 0x08 | 0x20 | 0x40;
    ASSERT_NE(Build({alias}), nullptr);
    Frames(1);
    EXPECT_EQ(gCalls.front(), "FindAlias motion");
    EXPECT_EQ(Count("CancelLayerBlends"), 1);
    EXPECT_EQ(ClipAt(0)->GetWaiting(), 0);  // never holds the parent
}

TEST_F(MotionClipsTest, LoopingPassesRestartWhereTheOvershootLeavesThem) {
    // More than two whole passes of length 100, so that each frame overshoots the end of a pass.
    S::SetTicksPerFrame(250);
    Clip c;
    c.flags = 0x80;
    c.passes = -1;
    c.length = 100;
    c.end = 100000;
    ASSERT_NE(Build({c}), nullptr);
    Frames(1);  // enter
    S::Scheduler* nested = ClipAt(0)->GetNestedScheduler();
    ASSERT_NE(nested, nullptr);
    Frames(1);  // E = 250 >= 100: restart at 250 - 100 reduced once by 100
    EXPECT_EQ(Count("MarkFirstLayer"), 1);
    // The frame covers two and a half passes but counts as one.
    EXPECT_EQ(Motion(0)->GetScheduleObject()->GetPlays(), 1);
    EXPECT_EQ(nested->GetScheduleTime(), 50);
    Frames(3);
    // One restart in each of the three further frames, added to the first.
    EXPECT_EQ(Count("MarkFirstLayer"), 4);
    EXPECT_EQ(ClipAt(0)->GetWaiting(), 2);  // unbounded: still holding
    scheduler_->RequestStop();  // a stop breaks the hold
    Frames(2);
    EXPECT_GE(ClipAt(0)->GetState(), 3);
}

TEST_F(MotionClipsTest, ABoundedLoopSkipsTheLastRestartAndLetsTheParentGo) {
    Clip c;
    c.flags = 0x80;
    c.passes = 2;
    c.length = 2 * F;
    ASSERT_NE(Build({c}), nullptr);
    Frames(1);
    // The cap of six frames turns a clip that never lets go into a failed check below instead of
    // an endless loop.
    for (int i = 0; i < 6 && ClipAt(0)->GetWaiting() != 0; ++i) Frames(1);
    EXPECT_EQ(Motion(0)->GetScheduleObject()->GetPlays(), 2);
    EXPECT_EQ(ClipAt(0)->GetWaiting(), 0);
    // Two passes need one restart, after the first. The end of the last pass is announced without
    // a restart, and the parent is released.
    EXPECT_EQ(Count("MarkFirstLayer"), 1);
    // Adds both possible counts, so it checks that two ends were announced with flag 0 and not how
    // they were numbered.
    EXPECT_EQ(Count("End 0 passes 1") + Count("End 0 passes 2"), 2);
}

TEST_F(MotionClipsTest, RandomExtraPassesComeFromTheThreadGenerator) {
    Clip c;
    c.flags = 0x80;
    c.passes = 1;
    c.extra = 3;
    c.length = F;
    ASSERT_NE(Build({c}), nullptr);
    Eng::Common::SeedThreadRandom();
    // The 4 is extra + 1. This draw predicts the one the clip makes on entering.
    const std::int32_t expected = 1 + Eng::Common::RandomRangeShort(0, 4);
    // Seeding again puts the generator back to the same state. Build already ran before the first
    // seeding, so anything drawn there has no effect; a draw made ahead of the clip's own during
    // the frame would break the match.
    Eng::Common::SeedThreadRandom();
    Frames(1);
    for (int i = 0; i < 10 && ClipAt(0)->GetWaiting() != 0; ++i) Frames(1);
    EXPECT_EQ(Motion(0)->GetScheduleObject()->GetPlays(), expected);
}

TEST_F(MotionClipsTest, ALoopOfNoLengthEndsItsPassesWithoutHanging) {
    for (std::uint8_t type : {std::uint8_t{1}, std::uint8_t{2}}) {
        SCOPED_TRACE(type);
        Clip c;
        c.type = type;
        c.flags = 0x80;
        c.passes = 3;
        // An overshoot is reduced by subtracting the pass length. With a length of 0 that makes no
        // progress, so such a loop has to be ended another way.
        c.length = 0;
        ASSERT_NE(Build({c}), nullptr);
        const auto begin = std::chrono::steady_clock::now();
        Frames(5);
        // The clock is read after Frames has returned, so this catches a slow run; a true endless
        // loop shows as a test that does not finish.
        EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(5));
        EXPECT_EQ(ClipAt(0)->GetWaiting(), 0);
        // gCalls is not cleared between the two kinds, so the zero holds for both together.
        EXPECT_EQ(Count("MarkFirstLayer"), 0);
    }
}

TEST_F(MotionClipsTest, WithoutAMotionListenerTheNestedScheduleIsMadeButNeverRun) {
    // The schedule is still looked up and created, but nothing loads or starts its motion.
    holder_.motions = nullptr;
    ASSERT_NE(Build({Clip{}}), nullptr);
    Frames(4);
    S::Scheduler* nested = ClipAt(0)->GetNestedScheduler();
    ASSERT_NE(nested, nullptr);
    EXPECT_EQ(nested->GetTimerTime(), 0);
    // The nested clock has not moved, so no pass ends and the parent stays held, although four
    // frames exceed the pass length of 3 * F.
    EXPECT_EQ(ClipAt(0)->GetWaiting(), 2);
}

TEST_F(MotionClipsTest, SpeedZeroKeepsTheNestedTimeStill) {
    Clip c;
    c.speed = 0;
    c.passes = -1;
    ASSERT_NE(Build({c}), nullptr);
    Frames(4);
    // The parent went on for four frames; a speed of 0 gives the nested schedule none of that
    // time.
    EXPECT_EQ(ClipAt(0)->GetNestedScheduler()->GetTimerTime(), 0);
    EXPECT_EQ(Motion(0)->GetScheduleObject()->GetSpeed(), 0.0f);
}

TEST_F(MotionClipsTest, PassValueAnnouncesTheEndWithoutCountingIt) {
    Clip c;
    c.flags = 0x80;
    c.passes = 3;
    c.length = 5 * F;
    ASSERT_NE(Build({c}), nullptr);
    Frames(1);
    Pl::MotionClip* clip = Motion(0);
    // Drops the calls made on entering, so that what follows comes from PassValue alone.
    gCalls.clear();
    clip->PassValue(F);  // not far enough
    EXPECT_TRUE(gCalls.empty());
    // 10 * F lies beyond the pass length of 5 * F, so the end is announced with flag 1. The
    // listener sees a count of 1, while the schedule object still reports 0 afterwards.
    clip->PassValue(10 * F);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"End 1 passes 1"}));
    EXPECT_EQ(clip->GetScheduleObject()->GetPlays(), 0);
}

TEST_F(MotionClipsTest, FailuresWarnAndEnd) {
    Clip bad;
    bad.resource = -1;
    ASSERT_NE(Build({bad}), nullptr);
    Frames(2);
    EXPECT_TRUE(Logged("[WARNING][MotionClip] 不正Resourceです index=-1\n", 2));
    EXPECT_GE(ClipAt(0)->GetState(), 3);

    ASSERT_NE(Build({Clip{}}), nullptr);  // the node is no motion schedule
    // Swapped after Build but before the first frame, which is when the clip looks its resource
    // up. The node it now gets holds an action schedule.
    resources_.motion = resources_.action;
    Frames(2);
    EXPECT_TRUE(Logged("[WARNING][MotionClip] motion schedule not built index=0\n", 2));
    EXPECT_GE(ClipAt(0)->GetState(), 3);

    // Empties the log so that the warnings counted below belong to the schedule without an engine
    // actor.
    lines_.clear();
    ASSERT_NE(Build({Clip{}}, false), nullptr);  // no scene actor
    Frames(2);
    int warned = 0;
    // The actor's name follows the quote, so just the start of the line is compared.
    for (const auto& l : lines_) warned += l.first.rfind("[WARNING][MotionClip] Actor= \"", 0) == 0 && l.second == 2;
    EXPECT_EQ(warned, 3);  // at enter and at each of the two frames' updates
    EXPECT_EQ(ClipAt(0)->GetNestedScheduler(), nullptr);

    engine_.motions.fail = true;  // the motion cannot be added
    // Undoes the swap made for the second case, so that the failing LoadMotion is the one thing
    // wrong here.
    MakeNode("motion", "mcb", MotionSchedule(), &resources_.motion);
    ASSERT_NE(Build({Clip{}}), nullptr);
    Frames(2);
    EXPECT_GE(ClipAt(0)->GetState(), 3);
    // No nested setting is made in this test, so a motion that did play would show the plain
    // command value 7.
    EXPECT_EQ(Count("PlayMotion 4 7"), 0);
}

TEST_F(MotionClipsTest, EndClipsForEndsEveryClipPlayingTheResource) {
    Clip a, b;
    b.type = 2;
    b.resource = 1;
    // Two motion clips on resource 0 and one action clip on resource 1, so that ending by name has
    // something to spare.
    ASSERT_NE(Build({a, a, b}), nullptr);
    Frames(1);
    char other[16] = "nothing";
    S::ClipParameter parameter(scheduler_.get());
    // A name that is not the clip's resource leaves it running.
    EXPECT_FALSE(Motion(0)->EndsFor(other, parameter));
    char key[16] = "motion";
    // Matches by resource name, so both motion clips are asked to end. The state is read after one
    // more frame.
    scheduler_->EndClipsFor(key);
    Frames(1);
    EXPECT_GE(ClipAt(0)->GetState(), 3);
    EXPECT_GE(ClipAt(1)->GetState(), 3);
    // Still running, because its resource is "action".
    EXPECT_EQ(ClipAt(2)->GetState(), 2);
}

TEST_F(MotionClipsTest, AnActionClipAnnouncesDataBeforeItsStartAndScalesItsClock) {
    Clip c;
    c.type = 2;
    c.resource = 1;
    c.passes = 2;
    ASSERT_NE(Build({c}), nullptr);
    Frames(1);
    Pl::ActionClip* clip = Action(0);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"ActionData", "Data", "ActionStart", "Start kind 2"}));
    IS::IAccObject* view = clip->GetScheduleObject();
    EXPECT_EQ(view->GetScheduleKind(), 2);
    // The owner is the actor of the parent schedule, while the target is the engine actor that
    // Build bound to it.
    EXPECT_EQ(view->GetOwnerActor(), scheduler_->GetActor(0));
    EXPECT_EQ(view->GetTargetActor(), &engine_);
    ASSERT_NE(clip->GetActionData(), nullptr);
    // Not in loop mode with two passes wanted: the first end leaves the counter at 1 and the
    // parent held.
    for (int i = 0; i < 40; ++i) Frames(1);
    EXPECT_EQ(view->GetPlays(), 1);
    EXPECT_EQ(clip->GetWaiting(), 2);
    std::int32_t scaled = 0;
    view->GetScaledTime(&scaled);
    // Multiplied before it is divided, to keep the precision: one step of 10010 gives 3003.
    EXPECT_EQ(scaled, static_cast<std::int32_t>(clip->GetNestedScheduler()->GetTimerTime() * 3 / 10));
    EXPECT_EQ(Pl::AccObjectForwarding<IS::IAccObject>::ScaleTicks(1000000), 300000);
}

TEST_F(MotionClipsTest, AnActionClipWithoutItsListenersWarnsAndEnds) {
    holder_.characters = nullptr;
    Clip c;
    c.type = 2;
    c.resource = 1;
    ASSERT_NE(Build({c}), nullptr);
    Frames(2);
    EXPECT_TRUE(Logged("[WARNING]ActionClip:必要な ICutCharacterListener / ICutResourceListener の取得に失敗しました。\n", 3));
    EXPECT_GE(ClipAt(0)->GetState(), 3);

    // Put back so that the second run gets past the first check and fails on the schedule listener
    // instead.
    holder_.characters = &characters_;
    holder_.schedules = nullptr;
    ASSERT_NE(Build({c}), nullptr);
    Frames(2);
    EXPECT_TRUE(Logged("[WARNING]ActionClip:必要な ICutScheduleListener の取得に失敗しました。\n", 3));
    EXPECT_GE(ClipAt(0)->GetState(), 3);
}

TEST_F(MotionClipsTest, ActionWaitsAreAnnouncedAtTheirEdges) {
    // Replaces the action node from SetUp with one whose clip waits for two updates.
    MakeNode("action", "acb", ActionSchedule(2), &resources_.action);
    Clip c;
    c.type = 2;
    c.resource = 1;
    c.flags = 0x40;  // the parent is not held
    ASSERT_NE(Build({c}), nullptr);
    // Enough frames for the wait to begin and end. It lasts two updates, yet each edge is
    // announced once.
    Frames(6);
    EXPECT_EQ(Count("WaitBegin"), 1);
    EXPECT_EQ(Count("WaitEnd"), 1);
    EXPECT_EQ(ClipAt(0)->GetWaiting(), 0);
}

TEST_F(MotionClipsTest, AnActionClipWithoutHoldDoesNotRestartAtItsFirstPassEnd) {
    Clip c;
    c.type = 2;
    c.resource = 1;
    c.flags = 0x80 | 0x40;
    c.length = 20 * F;
    ASSERT_NE(Build({c}), nullptr);
    Frames(1);
    S::Scheduler* nested = ClipAt(0)->GetNestedScheduler();
    ASSERT_NE(nested, nullptr);
    std::int64_t before = 0;
    for (int i = 0; i < 30 && Count("ActionEnd") == 0; ++i) {
        // Taken before each frame, so after the loop it holds the nested time from just before the
        // frame in which the end was announced.
        before = nested->GetTimerTime();
        Frames(1);
    }
    ASSERT_EQ(Count("ActionEnd"), 1);
    EXPECT_EQ(Action(0)->GetScheduleObject()->GetPlays(), 1);
    EXPECT_EQ(nested->GetTimerTime(), before + F);  // it ran on instead of restarting
    EXPECT_EQ(ClipAt(0)->GetWaiting(), 0);
}

// The motion schedule's own clip: its motion's time follows the clip, and the motion actor's
// restart request reaches the layer once.
class Owner final : public Pl::ILightScheduleOwner {
public:
    // The listener is borrowed and has to outlive the owner.
    explicit Owner(Pl::ICutResourceListener* resources) : resources_(resources) {}
    Pl::ICutResourceListener* GetResourceTarget() override { return resources_; }

private:
    Pl::ICutResourceListener* resources_;
};

TEST_F(MotionClipsTest, AMotionCommandClipDrivesTheLayerTimeAndPassesOnRestarts) {
    cuttest::LightSpec light;
    light.strings = {"MotionCommand", "LayerActor", "ActionActor", "MotionCommandClip"};
    light.actors = {cuttest::MotionRecord(0, 0, 1), cuttest::LayerRecord(1, 0, 0x41, 0, {})};
    light.blocks[0].length = 100 * F;
    light.blocks[0].clips = {ClipRecord(0, 0, 0, 0)};
    ResourceNode* node = nullptr;
    // The result is a cut scene node, which the cast below relies on; it is the same kind of node
    // that the clips get from the resource listener.
    MakeNode("commands", "mcb", cuttest::WriteLightSchedule(light), &node);
    auto* schedule = static_cast<S::CutSceneResourceNode*>(node);
    // Made directly by the factory, without a parent schedule or a motion clip, so its Execute is
    // called by hand.
    std::unique_ptr<Pl::MccScheduler> motion(Pl::MccSchedulerFactory(schedule, actors_, clips_).CreateMccScheduler());
    ASSERT_NE(motion, nullptr);
    Owner owner(&resources_);
    // Comes before CreateMotion, since the owner is the way to the resource listener that answers
    // the look-up of the motion.
    motion->GetMotionActor()->SetOwner(&owner);
    Layer layer;
    // With a layer in place, the times and restarts sent to it can be read back.
    engine_.motions.layer = &layer;
    ASSERT_TRUE(motion->CreateMotion(&engine_));
    motion->SetStatus(S::kPlaying);
    for (int i = 0; i < 3; ++i) motion->Execute();
    ASSERT_GE(layer.times.size(), 2u);
    // One step moves the layer by 10010 / 10000, which is 1.001 motion frames. The two latest
    // times are compared, so the start value does not matter.
    EXPECT_FLOAT_EQ(layer.times.back() - layer.times[layer.times.size() - 2], F / 10000.0f);
    EXPECT_EQ(layer.restarts, 0);
    motion->GetMotionActor()->restartRequest = true;
    motion->Execute();
    // The second run proves that the request was used up: the flag is cleared and the layer gets
    // no second restart.
    motion->Execute();
    EXPECT_EQ(layer.restarts, 1);
    EXPECT_FALSE(motion->GetMotionActor()->restartRequest);
    ASSERT_NE(motion->GetClip(0), nullptr);
    EXPECT_FALSE(motion->GetClip(0)->NeedsPlayback());
    // motion was declared before owner and layer, so it is destroyed after them. The reset runs
    // while both still exist.
    motion->Reset();
}

// The target is the index of the motion clip that should blend, stored in the first two bytes
// after the common header.
Bytes EndBlendRecord(std::int16_t index, std::int32_t start, std::int16_t target) {
    Bytes b(4, 0);
    cuttest::Put16(b, 0, static_cast<std::uint16_t>(target));
    return ClipRecord(3, 0, start, index, b);
}

TEST_F(MotionClipsTest, AnEndBlendClipAsksAStartedMotionClipToBlendToTheDefaultCommand) {
    struct Case {
        const char* what;
        std::int16_t target;
        bool listener;    // without a schedule listener the motion clip never announces its start
        std::uint8_t blend;  // layer 0's requested blend frames afterwards
    };
    // Only the first case may change layer 0. The others cover a motion clip that has not
    // announced a start, an index with no clip, and an index that belongs to the action clip.
    const Case cases[] = {
        {"started", 0, true, 6},
        {"not started", 0, false, 0},
        {"no clip", 7, true, 0},
        {"not a motion clip", 1, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        holder_.schedules = c.listener ? &schedules_ : nullptr;
        Clip action;
        action.type = 2;
        action.resource = 1;
        // The blend clip is third in the block, hence index 2. It starts at 2 * F, which leaves
        // the motion clip time to start first, and four frames reach it.
        ASSERT_NE(Build({Clip{}, action}, true, {EndBlendRecord(2, 2 * F, c.target)}), nullptr);
        Frames(4);
        // Read from clip 0 in each case, so a wrong target is shown to leave the motion clip's
        // schedule alone.
        auto* nested = static_cast<Pl::MccScheduler*>(ClipAt(0)->GetNestedScheduler());
        ASSERT_NE(nested, nullptr);
        EXPECT_EQ(nested->GetLayerBlendFrames(0), c.blend);
        if (c.blend != 0) {
            EXPECT_EQ(nested->GetLayerActor(0)->mode, 3);
            EXPECT_EQ(nested->GetLayerActor(0)->requestFlag, 1);
        }
    }
}

TEST_F(MotionClipsTest, TheClipTracksPropertySwitchesLayersWhenItsCountMatches) {
    struct Case {
        std::int16_t count;
        std::uint16_t enable;
        bool enabled;
    };
    // The nested schedule has one layer. A count of 1 matches it: 0 switches the layer off, and 5
    // shows that any value other than 0 need not be exactly 1 to keep it on. A count of 2 does not
    // match, so its 0 is ignored and the layer stays enabled.
    for (const Case& c : {Case{1, 0, false}, Case{1, 5, true}, Case{2, 0, true}}) {
        SCOPED_TRACE(c.count);
        // Kind 1 (the motion clip's type index), the layer count, one u16 per layer from 6.
        trackProperty_ = Bytes(8, 0);
        cuttest::Put16(trackProperty_, 0, 1);
        cuttest::Put16(trackProperty_, 2, static_cast<std::uint16_t>(c.count));
        cuttest::Put16(trackProperty_, 6, c.enable);
        // Build adds the track and its property because trackProperty_ is not empty. The first
        // frame is enough for the clip to apply it.
        ASSERT_NE(Build({Clip{}}), nullptr);
        Frames(1);
        auto* nested = static_cast<Pl::MccScheduler*>(ClipAt(0)->GetNestedScheduler());
        ASSERT_NE(nested, nullptr);
        EXPECT_EQ(nested->GetLayerActor(0)->layerEnable, c.enabled);
    }
}

TEST_F(MotionClipsTest, AnActionClipOverANodeOfAnotherKindWarnsAndEnds) {
    // The "acb" look-up now answers with a motion schedule. The clip has to notice that when it
    // builds the nested schedule, since the look-up itself succeeds.
    resources_.action = resources_.motion;
    Clip c;
    c.type = 2;
    c.resource = 1;
    ASSERT_NE(Build({c}), nullptr);
    Frames(2);
    EXPECT_TRUE(Logged("[WARNING][ActionClip] action schedule not built index=1\n", 2));
    // No half-built schedule is kept after the failure.
    EXPECT_EQ(ClipAt(0)->GetNestedScheduler(), nullptr);
    EXPECT_GE(ClipAt(0)->GetState(), 3);
}

}  // namespace
