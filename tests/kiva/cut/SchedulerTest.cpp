/*
 * Plays small schedules, written to bytes in memory, through the real factory and scheduler, and
 * compares what happened with exact expectations. Spec, Block and Rec describe a schedule, Build
 * turns it into a playing-ready scheduler with an owner object and a listener, and Frames steps it
 * by calling Execute. Clips and listener note their events in a journal that Take reads and
 * empties, while engine log lines are collected beside it. Both collectors are reached through
 * global pointers that the fixture sets before a test and clears after it, once the scheduler is
 * gone. Time is counted in ticks, so lengths and starts are multiples of F.
 */
#include <Kiva/Engine/Cut/Listeners/CutEffectListener.h>
#include <Kiva/Engine/Cut/Scheduler/Actor.h>
#include <Kiva/Engine/Cut/Scheduler/ClipListenerHolderContainer.h>
#include <Kiva/Engine/Cut/Scheduler/CutLeaf.h>
#include <Kiva/Engine/Cut/Scheduler/Iterators.h>
#include <Kiva/Engine/Cut/Scheduler/ProxyActor.h>
#include <Kiva/Engine/Cut/Scheduler/ResourceReference.h>
#include <Kiva/Engine/Cut/Scheduler/SchedulerFactory.h>
#include <Kiva/Engine/Cut/Scheduler/TrackContainer.h>
#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Common/ISceneObject/IReferenceResource.h>
#include <Kiva/Engine/Memory/EngineLog.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "CutTestClips.h"
#include <writers/ScheduleWriter.h>

namespace {

namespace Eng = ::Varn::Kiva::Engine;
namespace S = Eng::Cut::Scheduler;
namespace P = Eng::Cut::CutScenePlayer;
using cuttest::Bytes;
using cuttest::ClipRecord;
using cuttest::RecExtra;

// The frame rate tests show a clock of 300000 ticks per second (30 frames give 10000 ticks), so
// 10010 ticks make about 29.97 frames per second, which the integer getter reports as 29. The
// value must match the engine's current setting, or the frame numbers expected below shift.
constexpr std::int32_t F = 10010;  // ticks per frame until set

// Points at the running fixture's lines_, and is null outside a test, when Record drops what it is
// given.
std::vector<std::pair<std::string, int>>* gLines = nullptr;
// Takes the place of the engine's log callback. It is a plain function, so it reaches the fixture
// through gLines rather than through a captured object.
int Record(const char* text, int level) {
    if (gLines) gLines->emplace_back(text, level);
    return 0;
}

// A schedule of RecClip records (clip type 0) on track 0.
cuttest::ScheduleSpec Spec(std::vector<cuttest::BlockSpec> blocks) {
    // A clip type's first number picks its name from strings, and its place in the list is the
    // type number the records use: 0 is RecClip, 1 IfClip, 2 TimeZoneClip and 3 Unknown.
    // Reordering either list changes what the records below mean.
    cuttest::ScheduleSpec s;
    s.strings = {"CommonActor", "IfClip", "RecClip", "TimeZoneClip", "Unknown"};
    s.clipTypes = {{2, 1}, {1, 1}, {3, 1}, {4, 1}};
    s.blocks = std::move(blocks);
    // Global ids run on across the blocks in record order, starting at 1000, so the clip with
    // index 1 is the gid=1001 seen in the expected log lines.
    std::uint32_t clips = 0;
    for (const auto& b : s.blocks) clips += static_cast<std::uint32_t>(b.clips.size());
    for (std::uint32_t k = 0; k < clips; ++k) s.clipGids.push_back(1000 + k);
    return s;
}

// Length and preroll are in ticks. In flags, 1 marks an ending block and 2 a block that a skip
// passes over; the stop request test relies on both.
cuttest::BlockSpec Block(std::int32_t length, std::vector<Bytes> clips, std::int32_t preroll = 0,
                         std::uint8_t flags = 0, const char* name = "block") {
    cuttest::BlockSpec b;
    b.name = name;
    b.length = length;
    b.preroll = preroll;
    b.flags = flags;
    b.clips = std::move(clips);
    return b;
}

// The index is the clip's number in the whole schedule, not in its block, and callers number clips
// in record order. A wait of 1 holds for the given number of further updates, and a wait of 2
// holds forever. The time zone tests pass 16 in flags for clips that are made only if a selected
// zone record names them.
Bytes Rec(std::int16_t index, std::int32_t start, std::int32_t end, std::uint8_t wait = 0, std::uint8_t waits = 0,
          std::uint8_t flags = 0) {
    return ClipRecord(0, 0, start, index, RecExtra(end, wait, waits), 0, flags);
}

// Holds the parts of one schedule and the places its events are gathered. A test may build several
// schedules in turn, each replacing the one before, while the registries, journal and log lines
// carry over between them.
class SchedulerTest : public ::testing::Test {
protected:
    // The log callback and the journal pointer are global, so the previous callback is kept for
    // TearDown to put back. Of the clip types named in Spec, RecClip alone is registered here; a
    // test that wants TimeZoneClip made registers it itself.
    void SetUp() override {
        saved_ = Eng::engineLogCallback;
        Eng::engineLogCallback = &Record;
        gLines = &lines_;
        cuttest::gJournal = &journal_;
        clips_.Regist("RecClip", &S::CreateClip<cuttest::RecClip>);
    }
    void TearDown() override {
        // Destroying the scheduler still notifies the listener, which writes to the journal. Left
        // to the members' own destruction, which runs in reverse order of declaration, listener_
        // and journal_ would be gone before scheduler_ and object_.
        scheduler_.reset();
        object_.reset();
        Eng::engineLogCallback = saved_;
        gLines = nullptr;
        cuttest::gJournal = nullptr;
    }
    // Returns a pointer that scheduler_ keeps owning, or null when the image does not open or the
    // factory makes nothing. The schedule is left ready, not playing, so a test can still set
    // speed, a forced block or a status first. An hour of -1 turns the time zone selection off.
    S::Scheduler* Build(const cuttest::ScheduleSpec& spec, std::int32_t hour = -1) {
        // The last schedule reads its bytes until it is gone: release it before they change.
        scheduler_.reset();
        object_.reset();
        image_ = cuttest::WriteSchedule(spec);
        if (!binary_.Open(image_.data(), image_.size())) return nullptr;
        S::SchedulerFactory factory(&binary_, S::kFullSchedule, actors_, clips_);
        // Passed on at creation, so a test has to set reference_ before it calls Build.
        factory.SetReferenceResource(reference_);
        scheduler_.reset(factory.Create(hour));
        if (scheduler_) {
            object_ = std::make_unique<P::CutSceneObject>(scheduler_.get());
            // The listener is the fixture's own and serves one schedule after another; its notes
            // from an earlier schedule stay in the journal until a Take.
            object_->AddListener(&listener_);
            scheduler_->SetOwner(object_.get());
        }
        return scheduler_.get();
    }
    // Needs a successful Build, since scheduler_ is used without a check. The first Execute after
    // playing starts handles time 0, so n calls on a fresh schedule reach time (n - 1) * F at
    // normal speed with nothing held.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) scheduler_->Execute();
    }
    // Empties the journal as it reads it, so the next Take shows just what happened since this
    // one.
    std::vector<std::string> Take() { return std::exchange(journal_, {}); }
    // Compares the whole text, including a trailing newline where the engine writes one, and the
    // level.
    bool Logged(const std::string& text, int level) const {
        for (const auto& l : lines_)
            if (l.first == text && l.second == level) return true;
        return false;
    }
    // For messages that go on with changing details. Searching backwards from position 0 can match
    // at the very start and nowhere else.
    bool LoggedStart(const std::string& text, int level) const {
        for (const auto& l : lines_)
            if (l.first.rfind(text, 0) == 0 && l.second == level) return true;
        return false;
    }

    // The opened binary reads these bytes in place, so they may change only after the scheduler is
    // released or when the binary is moved to a copy.
    Bytes image_;
    S::ScheduleBinary binary_;
    S::ActorFactory actors_;
    S::RegistClassFactory<S::IClip> clips_;
    std::unique_ptr<S::Scheduler> scheduler_;
    std::unique_ptr<P::CutSceneObject> object_;
    cuttest::RecListener listener_;
    std::vector<std::string> journal_;
    std::vector<std::pair<std::string, int>> lines_;
    Eng::EngineLogFunction saved_ = nullptr;
    // Not owned, and null unless a test points it at an object of its own.
    Eng::Common::ISceneObject::IReferenceResource* reference_ = nullptr;
};

using V = std::vector<std::string>;

using cuttest::AskedReferences;

// Lays out 20 bytes: the name in the first 16, padded with zeros, then the type with its lowest
// byte first, so 0x656666 is stored as 66 66 65 00. The name has to stay under 16 characters to
// keep a zero before the type.
Bytes EffectResource(const char* name, std::uint32_t type) {
    Bytes b(20, 0);
    std::memcpy(b.data(), name, std::strlen(name));
    for (int i = 0; i < 4; ++i) b[16 + i] = static_cast<std::uint8_t>(type >> (8 * i));
    return b;
}

// The named effect resource is looked up; when the reference finds its node, the schedule
// places its effect leaf (from the effects memory) bound to that node, and plays either way.
TEST_F(SchedulerTest, TheEffectResourceIsResolvedAndItsNodeGetsTheSchedulesLeaf) {
    AskedReferences references;
    reference_ = &references;
    // A made-up address that the test uses purely for identity; there is no node behind it.
    auto* node = reinterpret_cast<S::CutLeaf::ResourceNode*>(std::uintptr_t{0x2000});
    struct Case {
        Bytes effect;
        S::CutLeaf::ResourceNode* found;
        V asked;
        bool placed;
    };
    // The reference notes each request as name/type in decimal, and 0x656666 is 6645350. The last
    // case would be answered with a node, yet nothing is asked, which shows that an empty effect
    // record stops before the lookup.
    const Case cases[] = {
        {EffectResource("fx_swing", 0x656666), node, {"fx_swing/6645350"}, true},
        {EffectResource("fx_swing", 0x656666), nullptr, {"fx_swing/6645350"}, false},  // no such node
        {Bytes(20, 0), node, {}, false},                                              // first word 0: none
    };
    for (const Case& c : cases) {
        // One reference object serves the three cases, so its list is emptied before Build, where
        // the lookup takes place.
        references.asked.clear();
        references.answer = c.found;
        cuttest::ScheduleSpec spec = Spec({Block(F * 2, {Rec(0, 0, F)})});
        spec.extraResources = {{"Effect", c.effect}};
        ASSERT_NE(Build(spec), nullptr);
        EXPECT_EQ(references.asked, c.asked);
        ASSERT_EQ(scheduler_->GetEffectLeaf() != nullptr, c.placed);
        EXPECT_EQ((scheduler_->GetFlagsA() & S::Scheduler::kLeafCreated) != 0, c.placed);
        if (c.placed) {
            EXPECT_EQ(scheduler_->GetEffectLeaf()->GetLeafNode(), node);
            EXPECT_EQ(scheduler_->GetEffectLeaf()->GetKind(), 99u);
        }
        // The block lasts two frames, so four calls are enough to run past its end with or without
        // a leaf.
        scheduler_->SetStatus(S::kPlaying);
        Frames(4);
        EXPECT_EQ(scheduler_->GetStatus(), S::kEnded);
    }
    references.answer = nullptr;
}

// The leaf the effects engine places answers its kind and keeps its schedule and node.
TEST(CutLeafTest, AnswersItsKindAndKeepsItsScheduleAndNode) {
    // A leaf can be made without a schedule; kind and node do not depend on one.
    S::CutLeaf leaf(nullptr);
    EXPECT_EQ(leaf.GetKind(), 99u);
    EXPECT_EQ(leaf.GetLeafNode(), nullptr);
    auto* node = reinterpret_cast<S::CutLeaf::ResourceNode*>(std::uintptr_t{0x2000});
    leaf.SetLeafNode(node);
    EXPECT_EQ(leaf.GetLeafNode(), node);
}

TEST_F(SchedulerTest, SameStartEntersInRecordOrderAndAnEndingClipExitsBeforeTheNextStart) {
    // Clip 0 ends at frame 2 where clip 2 starts; clip 1 shares clip 0's start.
    ASSERT_TRUE(Build(Spec({Block(10 * F, {Rec(0, 0, 2 * F), Rec(1, 0, 5 * F), Rec(2, 2 * F, 6 * F)})})));
    scheduler_->SetStatus(S::kPlaying);
    Frames(1);
    EXPECT_EQ(Take(), (V{"start 0", "enter 0", "enter 1", "update 0", "update 1"}));
    // The second call, at time F, updates both clips. The third, at 2 * F, gives clip 0 a last
    // update at its end time and exits it before clip 1 is updated and clip 2 enters, so clips 0
    // and 2 never overlap.
    Frames(2);
    EXPECT_EQ(Take(), (V{"update 0", "update 1", "update 0", "exit 0", "update 1", "enter 2", "update 2"}));
}

// Start and end are both F, so the clip has no length, yet it must not be passed over: it still
// gets its one update. The first frame, at time 0, does not touch it, and state 4 is what a clip
// shows once it has exited.
TEST_F(SchedulerTest, AnInstantClipEntersUpdatesAndExitsInOneFrame) {
    ASSERT_TRUE(Build(Spec({Block(10 * F, {Rec(0, F, F)})})));
    scheduler_->SetStatus(S::kPlaying);
    Frames(1);
    Take();
    Frames(1);
    EXPECT_EQ(Take(), (V{"enter 0", "update 0", "exit 0"}));
    EXPECT_EQ(scheduler_->GetClip(0)->GetState(), 4);
}

TEST_F(SchedulerTest, AWaitingClipHoldsTheScheduleTime) {
    // Clip 0 waits through 3 more updates; clip 1 (one frame later) enters only after it.
    ASSERT_TRUE(Build(Spec({Block(20 * F, {Rec(0, 0, 0, 1, 3), Rec(1, F, 8 * F)})})));
    scheduler_->SetStatus(S::kPlaying);
    Frames(1);
    EXPECT_EQ(scheduler_->WaitingClips().Count(), 1u);
    // While a clip waits, the timer keeps running and the schedule time stands still; the
    // difference is collected as held time. Two more frames therefore add 2 * F to the held time
    // and nothing to t0, and clip 1 stays in state 0, not entered.
    const std::int64_t t0 = scheduler_->GetScheduleTime();
    Frames(2);
    EXPECT_EQ(scheduler_->GetScheduleTime(), t0);
    EXPECT_EQ(scheduler_->GetHeldTime(), 2 * F);
    EXPECT_EQ(scheduler_->GetClip(1)->GetState(), 0);
    Frames(2);
    EXPECT_EQ(scheduler_->WaitingClips().Count(), 0u);
    // Seven calls have now been made, the first at time 0, so the timer reads 6 * F = 60060.
    // Taking off the held 20020 leaves 40040, and dividing by 10010 gives frame 4.
    Frames(2);
    EXPECT_NE(scheduler_->GetClip(1)->GetState(), 0);
    // Frames reported are (timer - held) / ticks per frame, told before the frame advances.
    const std::uint64_t frame = scheduler_->GetFrame();
    EXPECT_EQ(frame, static_cast<std::uint64_t>(scheduler_->GetTimerTime() - scheduler_->GetHeldTime()) / F);
    EXPECT_EQ(frame, 4u);  // six steps, two of them held
    // The listener hears the frame number before this call advances it, so the last one told
    // equals the number read above, not the new one.
    Frames(1);
    EXPECT_EQ(listener_.frames.back(), frame);
}

// With a preroll of three frames, one Execute plays times 0, F, 2 * F and 3 * F, which makes four
// updates and leaves the schedule time at 3 * F. Without a preroll the same call plays time 0
// alone and makes one update.
TEST_F(SchedulerTest, APrerollRunsItsFramesInsideOneExecute) {
    for (std::int32_t preroll : {0, 3}) {
        SCOPED_TRACE(preroll);
        ASSERT_TRUE(Build(Spec({Block(20 * F, {Rec(0, 0, 15 * F)}, preroll * F)})));
        scheduler_->SetStatus(S::kPlaying);
        Frames(1);
        auto* clip = static_cast<cuttest::RecClip*>(scheduler_->GetClip(0));
        EXPECT_EQ(clip->updates, preroll + 1);
        EXPECT_EQ(scheduler_->GetScheduleTime(), preroll * F);
    }
}

// The fast-forward repeats frames until the schedule time reaches the preroll, so it needs its own
// way out when that time cannot move. Giving up is no error for playback: a warning is logged and
// the schedule goes on playing.
TEST_F(SchedulerTest, APrerollThatMakesNoProgressEndsTheFastForward) {
    // A clip that waits forever inside a 10-frame preroll, and a speed of 0: both return.
    struct Case {
        Bytes clip;
        float speed;
    };
    for (const Case& c : {Case{Rec(0, 0, 0, 2), 1.0f}, Case{Rec(0, 0, 15 * F), 0.0f}}) {
        // Without this the second case could pass on the warning logged by the first.
        lines_.clear();
        ASSERT_TRUE(Build(Spec({Block(20 * F, {c.clip}, 10 * F)})));
        scheduler_->SetSpeed(c.speed);
        scheduler_->SetStatus(S::kPlaying);
        Frames(3);
        EXPECT_TRUE(LoggedStart("[WARNING][Scheduler] preroll made no progress", 2));
        EXPECT_EQ(scheduler_->GetStatus(), S::kPlaying);
    }
}

// The clip runs to frame 15, so it is active throughout and a missing update can come only from
// the pause. The four paused frames are not made up afterwards: the first resumed frame moves the
// time by exactly F.
TEST_F(SchedulerTest, PauseKeepsTimeAndClipsStillAndResumeContinues) {
    ASSERT_TRUE(Build(Spec({Block(20 * F, {Rec(0, 0, 15 * F)})})));
    scheduler_->SetStatus(S::kPlaying);
    Frames(3);
    const std::int64_t t = scheduler_->GetScheduleTime();
    auto* clip = static_cast<cuttest::RecClip*>(scheduler_->GetClip(0));
    const int updates = clip->updates;
    scheduler_->SetStatus(S::kPaused);
    Frames(4);
    EXPECT_EQ(scheduler_->GetStatus(), S::kPaused);
    EXPECT_EQ(scheduler_->GetScheduleTime(), t);
    EXPECT_EQ(clip->updates, updates);
    scheduler_->SetStatus(S::kPlaying);
    Frames(1);
    EXPECT_EQ(scheduler_->GetScheduleTime(), t + F);
    EXPECT_EQ(clip->updates, updates + 1);
}

// The start is carried out first, so the first block is current and the listener has been told.
// Clip 0 begins at time 0 but does not enter, because the pause takes hold before any clip is
// played.
TEST_F(SchedulerTest, PausingWhileReadyStartsFirst) {
    ASSERT_TRUE(Build(Spec({Block(20 * F, {Rec(0, 0, 15 * F)})})));
    scheduler_->SetStatus(S::kPaused);
    Frames(1);
    EXPECT_EQ(scheduler_->GetStatus(), S::kPaused);
    EXPECT_EQ(Take(), (V{"start 0"}));
    EXPECT_EQ(scheduler_->GetCurrentBlockIndex(), 0);
}

TEST_F(SchedulerTest, BlocksFollowTheGraphAndTheScheduleEnds) {
    auto spec = Spec({Block(2 * F, {}, 0, 0, "first"), Block(2 * F, {}, 0, 0, "second")});
    // An instance names its block and then its connections, here from the first instance to the
    // second. An instance without connections is where the schedule ends.
    spec.instances = {cuttest::Instance{0, {cuttest::Connection{1, 0, {}}}}, cuttest::Instance{1, {}}};
    ASSERT_TRUE(Build(spec));
    scheduler_->SetStatus(S::kPlaying);
    // The blocks change at frame 2 and the end comes at frame 4. The calls left over must add
    // nothing, so the end is reported once.
    Frames(8);
    EXPECT_EQ(Take(), (V{"start 0", "block 1/1 at 2", "end 4"}));
    EXPECT_EQ(scheduler_->GetStatus(), S::kEnded);
    EXPECT_STREQ(scheduler_->GetBlockName(1), "second");
    EXPECT_STREQ(scheduler_->GetBlockName(S::Scheduler::kNoBlock), "");
}

TEST_F(SchedulerTest, AListenerMayReplaceTheNextBlock) {
    // Nothing in the graph leads to block 2, so the listener's replacement is the one way to reach
    // it. The third frame, at time 2 * F, is the one that leaves block 0 and asks.
    auto spec = Spec({Block(2 * F, {}), Block(2 * F, {}), Block(2 * F, {})});
    spec.instances = {cuttest::Instance{0, {cuttest::Connection{1, 0, {}}}}, cuttest::Instance{1, {}},
                      cuttest::Instance{2, {}}};
    ASSERT_TRUE(Build(spec));
    listener_.replace = 2;
    scheduler_->SetStatus(S::kPlaying);
    Frames(3);
    EXPECT_EQ(scheduler_->GetCurrentBlockIndex(), 2);
}

TEST_F(SchedulerTest, StopRequests) {
    // Graph 0 -> 1 -> 2 -> 3; block 1 is passed over by a skip, block 3 is an ending block.
    auto spec = Spec({Block(2 * F, {}, 0, 0, "a"), Block(2 * F, {}, 0, 2, "b"), Block(2 * F, {}, 0, 0, "c"),
                      Block(2 * F, {}, 0, 1, "d")});
    spec.instances = {cuttest::Instance{0, {cuttest::Connection{1, 0, {}}}},
                      cuttest::Instance{1, {cuttest::Connection{2, 0, {}}}},
                      cuttest::Instance{2, {cuttest::Connection{3, 0, {}}}}, cuttest::Instance{3, {}}};
    struct Case {
        int request;
        std::vector<int> blocks;  // blocks entered after the request
    };
    // A plain stop runs on to the ending block 3, a skip passes over block 1 and lands in block 2,
    // and a stop at a named block lands in that block, here 1.
    for (const Case& c : {Case{1, {3}}, Case{2, {2}}, Case{3, {1}}}) {
        SCOPED_TRACE(c.request);
        journal_.clear();
        ASSERT_TRUE(Build(spec));
        scheduler_->SetStatus(S::kPlaying);
        Frames(1);
        if (c.request == 1) scheduler_->RequestStop();
        if (c.request == 2) scheduler_->RequestSkip();
        if (c.request == 3) scheduler_->RequestStopAtBlock("b");
        // Throws away the start of this schedule and the destroy note of the previous case's,
        // which Build released, so that the first entry seen is the block entered after the
        // request.
        Take();
        Frames(2);
        const V seen = Take();
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen[0].rfind("block " + std::to_string(c.blocks[0]) + "/", 0), 0u) << seen[0];
        // Reaching the named block uses the request up, so it cannot catch the schedule again
        // later.
        if (c.request == 3) {
            EXPECT_EQ(scheduler_->GetStopRequest(), S::kNoStop);
        }
    }
}

// The search for a block to land in would go 1, 2, 1, 2 without ever finding one. It has to notice
// that it is going round, and the schedule then ends instead of hanging in Execute.
TEST_F(SchedulerTest, ASkipThroughACycleOfPassedOverBlocksEnds) {
    // 0 -> 1 -> 2 -> 1 ...; blocks 1 and 2 are passed over by a skip and none is an ending block.
    auto spec = Spec({Block(2 * F, {}), Block(2 * F, {}, 0, 2), Block(2 * F, {}, 0, 2)});
    spec.instances = {cuttest::Instance{0, {cuttest::Connection{1, 0, {}}}},
                      cuttest::Instance{1, {cuttest::Connection{2, 0, {}}}},
                      cuttest::Instance{2, {cuttest::Connection{1, 0, {}}}}};
    ASSERT_TRUE(Build(spec));
    scheduler_->SetStatus(S::kPlaying);
    Frames(1);
    scheduler_->RequestSkip();
    Frames(3);
    EXPECT_EQ(scheduler_->GetStatus(), S::kEnded);
}

TEST_F(SchedulerTest, AForcedBlockPlaysAloneAndEnds) {
    auto spec = Spec({Block(2 * F, {}, 0, 0, "a"), Block(2 * F, {Rec(0, 0, F)}, 0, 0, "b")});
    // The graph holds just block 0, connected to itself. Block 1 is therefore out of reach by the
    // graph, and without the forced block the schedule would loop and not end.
    spec.instances = {cuttest::Instance{0, {cuttest::Connection{0, 0, {}}}}};
    ASSERT_TRUE(Build(spec));
    scheduler_->SetForcedBlock("b");
    scheduler_->SetStatus(S::kPlaying);
    Frames(1);
    EXPECT_EQ(scheduler_->GetCurrentBlockIndex(), 1);
    Frames(4);
    EXPECT_EQ(scheduler_->GetStatus(), S::kEnded);
    // Clip 0 is updated at times 0 and F and exits at F. The block is over at frame 2, and the
    // schedule ends there rather than going back to the graph.
    EXPECT_EQ(Take(), (V{"start 0", "enter 0", "update 0", "update 0", "exit 0", "end 2"}));
}

// After four frames, at time 3 * F, both clips are running, and both must exit before anything
// enters again. Playback returns to time 0, where clip 1 is not due yet. No second start is
// reported, which sets a restart apart from a reset.
TEST_F(SchedulerTest, RestartExitsRunningClipsAndReplays) {
    ASSERT_TRUE(Build(Spec({Block(20 * F, {Rec(0, 0, 10 * F), Rec(1, 2 * F, 10 * F)})})));
    scheduler_->SetStatus(S::kPlaying);
    Frames(4);
    Take();
    scheduler_->Restart(0);
    Frames(1);
    EXPECT_EQ(Take(), (V{"exit 0", "exit 1", "enter 0", "update 0"}));
}

TEST_F(SchedulerTest, ResetReturnsToReadyAndReplaysFromTheStart) {
    ASSERT_TRUE(Build(Spec({Block(20 * F, {Rec(0, 0, 10 * F)})})));
    scheduler_->SetStatus(S::kPlaying);
    Frames(3);
    // The status is a request that the next Execute carries out, hence the frame before the
    // checks. The reset clears the timer and the active clips and leaves the schedule waiting in
    // ready.
    scheduler_->SetStatus(S::kReady);
    Frames(1);
    EXPECT_EQ(scheduler_->GetStatus(), S::kReady);
    EXPECT_EQ(scheduler_->GetTimerTime(), 0);
    EXPECT_EQ(scheduler_->ActiveClips().Count(), 0u);
    EXPECT_TRUE(Logged("[Scheduler] Reset", 2));
    // Drops the notes of the first run, so the list below shows that playing again reports the
    // start anew.
    Take();
    scheduler_->SetStatus(S::kPlaying);
    Frames(1);
    EXPECT_EQ(Take(), (V{"start 0", "enter 0", "update 0"}));
}

// With no blocks and no tracks there is nothing to play, and the track container is null rather
// than empty. Such a schedule still starts and ends normally.
TEST_F(SchedulerTest, SchedulerWithoutSectionsBuildsEmptyAndEnds) {
    auto spec = Spec({});
    spec.instances = {};
    spec.withTracks = false;
    ASSERT_TRUE(Build(spec));
    EXPECT_EQ(scheduler_->GetClipCount(), 0u);
    EXPECT_EQ(scheduler_->GetActorCount(), 0u);
    EXPECT_EQ(scheduler_->GetTracks(), nullptr);
    scheduler_->SetStatus(S::kPlaying);
    Frames(2);
    EXPECT_EQ(scheduler_->GetStatus(), S::kEnded);
}

TEST_F(SchedulerTest, IfClipSelectsTheFirstBranchThatHoldsElseDisablesTheChildren) {
    // Tracks: 0 root with children 1 and 2. Branch to track 2 holds when clip 0's value is -1.
    auto branch = [](std::int16_t track, std::int32_t value) {
        // A branch is 12 bytes: four that begin with the track to select, then an eight-byte
        // condition with the comparison first and the compared value at offset 4.
        Bytes b = {0, 0, 1, 0};
        cuttest::Put16(b, 0, static_cast<std::uint16_t>(track));
        Bytes c(8, 0);
        c[0] = 1;  // equal
        cuttest::Put32(c, 4, static_cast<std::uint32_t>(value));
        b.insert(b.end(), c.begin(), c.end());
        return b;
    };
    auto ifRecord = [](std::vector<Bytes> branches) {
        // The clip's data carries the number of branches at offset 2, and this must agree with the
        // number appended after it.
        Bytes extra(4, 0);
        extra[2] = static_cast<std::uint8_t>(branches.size());
        for (const Bytes& b : branches) extra.insert(extra.end(), b.begin(), b.end());
        return ClipRecord(1, 0, 0, 1, extra, 0);
    };
    for (int branches : {0, 1}) {
        SCOPED_TRACE(branches);
        std::vector<Bytes> list;
        // The first branch compares -1 with 7 and fails, the second compares -1 with -1 and holds,
        // so track 2 stays enabled and its sibling 1 is switched off. With no branches at all,
        // both children are switched off.
        if (branches) list = {branch(1, 7), branch(2, -1)};
        auto spec = Spec({Block(5 * F, {Rec(0, 0, 3 * F), ifRecord(list)})});
        spec.tracks = {cuttest::TrackSpec{-1, {}}, cuttest::TrackSpec{0, {}}, cuttest::TrackSpec{0, {}}};
        ASSERT_TRUE(Build(spec));
        scheduler_->SetStatus(S::kPlaying);
        Frames(1);
        EXPECT_EQ(scheduler_->GetTracks()->IsEnabled(1), false);
        EXPECT_EQ(scheduler_->GetTracks()->IsEnabled(2), branches == 1);
    }
}

// The arena is sized in one pass and filled in a second, and both must leave out the same clips,
// or used and reserved sizes differ. A clip that is left out keeps its index as a null entry, so
// the numbers of the others do not shift.
TEST_F(SchedulerTest, TheBlockIsSizedExactlyAndLeftOutClassesTakeNoRoom) {
    // An unregistered type, a record too short for its class and a registered one.
    auto spec = Spec({Block(5 * F, {Rec(0, 0, F), ClipRecord(3, 0, 0, 1), ClipRecord(0, 0, 0, 2)})});
    ASSERT_TRUE(Build(spec));
    EXPECT_NE(scheduler_->GetClip(0), nullptr);
    EXPECT_EQ(scheduler_->GetClip(1), nullptr);
    EXPECT_EQ(scheduler_->GetClip(2), nullptr);
    EXPECT_TRUE(Logged("[ERROR] >>登録されていないクリップが存在します！生成できません！<< [gid=1001] Unknown", 3));
    EXPECT_TRUE(Logged("[ERROR] clip record does not fit its class [gid=1002] RecClip\n", 3));
    EXPECT_EQ(scheduler_->Arena().Used(), scheduler_->Arena().size);
    // Entering the block reports the missing clips by their global id.
    scheduler_->SetStatus(S::kPlaying);
    Frames(1);
    EXPECT_TRUE(Logged("[ERROR] 指定のGIDのクリップが生成されていません。[gid=1001]\n", 3));
}

TEST_F(SchedulerTest, WithOnlyTracksTheBlockHoldsTheReferenceTracksAndEmptyClipTables) {
    cuttest::ScheduleSpec spec = Spec({});
    spec.tracks = {cuttest::TrackSpec{}, cuttest::TrackSpec{}};
    spec.onlySections = {"@CTRK"};
    ASSERT_TRUE(Build(spec));
    ASSERT_NE(scheduler_->GetTracks(), nullptr);
    EXPECT_EQ(scheduler_->GetActorCount(), 0u);
    EXPECT_EQ(scheduler_->GetClipCount(), 0u);
    EXPECT_NE(scheduler_->GetResourceReference(), nullptr);
    // The four terms must add up to the whole arena, so anything new that the factory places for
    // such a schedule has to be added here too.
    const std::uint32_t expected = S::ArenaSize(sizeof(S::ResourceReference)) + S::ArenaSize(sizeof(S::TrackContainer)) +
                                   S::ArenaSize(S::TrackContainer::StorageSize(2)) + S::ArenaSize(1);
    EXPECT_EQ(scheduler_->Arena().size, expected);
    EXPECT_EQ(scheduler_->Arena().Used(), expected);
    scheduler_->SetStatus(S::kPlaying);
    Frames(2);
    EXPECT_EQ(scheduler_->GetStatus(), S::kEnded);
}

struct Liar : cuttest::RecClip {
    using RecClip::RecClip;
};
// Reports one size and takes more from the arena.
S::ClipBase* CreateLiar(const std::uint8_t* record, const S::TypeEntry& type, S::ScheduleArena* arena,
                        std::uint32_t* size) {
    // The factory calls a maker twice: first with a size to fill in, when nothing may be placed,
    // then without one to build the clip in the arena.
    if (size) {
        *size = S::ArenaSize(sizeof(Liar));
        return nullptr;
    }
    // Takes 16 bytes more than the first call reported, which breaks the agreement between the two
    // passes.
    void* at = arena->Take(S::ArenaSize(sizeof(Liar)) + 16);
    return at ? new (at) Liar(record, type) : nullptr;
}

TEST_F(SchedulerTest, AClassPlacingMoreThanItReportedFailsTheBuild) {
    // The fixture registered an honest maker under this name, so it is taken out before CreateLiar
    // answers for it.
    clips_.Remove("RecClip");
    ASSERT_TRUE(clips_.Regist("RecClip", &CreateLiar));
    // One clip goes over the reserved size by itself, and with two the first already eats into the
    // room of the second. Either way no scheduler is returned.
    for (int clips : {1, 2}) {
        SCOPED_TRACE(clips);
        lines_.clear();
        std::vector<Bytes> records = {Rec(0, 0, F)};
        if (clips == 2) records.push_back(Rec(1, 0, F));
        EXPECT_EQ(Build(Spec({Block(5 * F, records)})), nullptr);
        // The text is compared whole, including the source name and number inside it, so it has to
        // stay as it is written here.
        EXPECT_TRUE(Logged("kiva/cut/Kiva/Engine/Cut/Scheduler/SchedulerFactory(223): "
                           "[Varn::Kiva::Engine::Cut::Scheduler::SchedulerFactory::CreateScheduler]"
                           "[FATAL] クリップの生成において確保量と使用量が一致していません。"
                           "クリップの使用と登録を見直してください。",
                           4));
    }
}

TEST_F(SchedulerTest, HoursSelectTimeZoneRecordsAndTheirClips) {
    // TimeZoneClip (type 2) records in block 1: (6, 18) enables clip 2, (20, 30) enables clip 3.
    auto zone = [](std::int16_t index, std::uint8_t from, std::uint8_t to, std::int8_t value, std::int16_t clip) {
        Bytes extra = {from, to, static_cast<std::uint8_t>(value), 0, 1, 0, 0, 0};
        cuttest::Put16(extra, 6, static_cast<std::uint16_t>(clip));
        return ClipRecord(2, 0, 0, index, extra);
    };
    // Made as a RecClip so that the zone records can become clips when no hour is given, which the
    // check on clip 0 needs.
    clips_.Regist("TimeZoneClip", &S::CreateClip<cuttest::RecClip>);
    auto spec = Spec({Block(F, {}), Block(F, {zone(0, 6, 18, 5, 2), zone(1, 20, 30, 9, 3),
                                              Rec(2, 0, F, 0, 0, 16), Rec(3, 0, F, 0, 0, 16), Rec(4, 0, F)})});
    struct Case {
        std::int32_t hour;
        bool clip2, clip3;
        std::int32_t reg0;
    };
    // Hour 10 lies between 6 and 18. Hour 3 counts as 27 and lies between 20 and 30, a zone that
    // runs past midnight. Hour 19 falls between the two zones, so neither clip is made and the
    // register keeps -1. With -1 nothing is selected by hour, and both clips and the zone records
    // themselves are made.
    for (const Case& c : {Case{10, true, false, 5}, Case{3, false, true, 9}, Case{19, false, false, -1},
                          Case{-1, true, true, -1}}) {
        SCOPED_TRACE(c.hour);
        ASSERT_TRUE(Build(spec, c.hour));
        EXPECT_EQ(scheduler_->GetClip(2) != nullptr, c.clip2);
        EXPECT_EQ(scheduler_->GetClip(3) != nullptr, c.clip3);
        // Clip 4 does not carry the flag 16, so no hour can leave it out.
        EXPECT_NE(scheduler_->GetClip(4), nullptr);
        EXPECT_EQ(scheduler_->GetClip(0) != nullptr, c.hour < 0);
        EXPECT_EQ(scheduler_->GetRegister().GetNumber(0), c.reg0);
        EXPECT_EQ(scheduler_->Arena().Used(), scheduler_->Arena().size);
    }
}

// Zone k names clip 26 + k, and hour 10 lies inside each of the 26 zones. The first 24 count, so
// clips 26 to 49 are made, and 50 and 51 are left out just as if no zone had named them.
TEST_F(SchedulerTest, OnlyTheFirst24SelectedTimeZoneRecordsCount) {
    clips_.Regist("TimeZoneClip", &S::CreateClip<cuttest::RecClip>);
    constexpr int kZones = 26;
    std::vector<Bytes> records;
    for (int k = 0; k < kZones; ++k) {
        Bytes extra = {6, 18, 0xFF, 0, 1, 0, 0, 0};
        cuttest::Put16(extra, 6, static_cast<std::uint16_t>(kZones + k));
        records.push_back(ClipRecord(2, 0, 0, static_cast<std::int16_t>(k), extra));
    }
    for (int k = 0; k < kZones; ++k) records.push_back(Rec(static_cast<std::int16_t>(kZones + k), 0, F, 0, 0, 16));
    ASSERT_TRUE(Build(Spec({Block(F, {}), Block(F, records)}), 10));
    for (int k = 0; k < kZones; ++k) EXPECT_EQ(scheduler_->GetClip(kZones + k) != nullptr, k < 24) << k;
    EXPECT_EQ(scheduler_->Arena().Used(), scheduler_->Arena().size);
}

TEST_F(SchedulerTest, DestroyingTheSchedulerDestroysItsClipsAndTellsTheListeners) {
    ASSERT_TRUE(Build(Spec({Block(5 * F, {Rec(0, 0, F), Rec(1, 0, F)})})));
    // The counter is static and keeps the clips destroyed by earlier tests in the same run, so the
    // check is on its growth.
    const int before = cuttest::RecClip::destroyed;
    // The owner object is still alive here, as it is in Build and TearDown, and through it the
    // listeners hear of the end. Their note comes last in the journal.
    scheduler_.reset();
    EXPECT_EQ(cuttest::RecClip::destroyed, before + 2);
    EXPECT_EQ(Take().back(), "destroy");
}

// A scheduler made directly over a closed binary must return from Execute with a warning, while
// the factory refuses to make one at all and logs an error.
TEST_F(SchedulerTest, ExecuteWithoutAnOpenBinaryWarns) {
    S::ScheduleBinary closed;
    S::Scheduler scheduler(&closed, S::kFullSchedule, &actors_, &clips_);
    scheduler.SetStatus(S::kPlaying);
    scheduler.Execute();
    EXPECT_TRUE(Logged("[WARNING][Scheduler] resourceData == NULL -> Cann't run Execute()", 2));
    S::SchedulerFactory factory(&closed, S::kFullSchedule, actors_, clips_);
    EXPECT_EQ(factory.Create(), nullptr);
    EXPECT_TRUE(Logged("can't create schedule because of CutSceneResourceNode\n", 3));
}

TEST_F(SchedulerTest, RecordsFollowTheBinaryWhenItMoves) {
    ASSERT_TRUE(Build(Spec({Block(5 * F, {Rec(0, 0, 3 * F)})})));
    Bytes moved = image_;
    // Spoils the old bytes, so a record pointer that still led there would give a wrong end time
    // instead of passing by luck.
    std::fill(image_.begin(), image_.end(), 0xEE);
    binary_.Rebase(moved.data());
    // The clips hold pointers to their records, so the rebind has to follow the rebase; before it
    // they would find the old place again.
    scheduler_->RebindRecords();
    EXPECT_EQ(scheduler_->GetClip(0)->GetEndTime(), 3 * F);
}

// The effects engine asks the leaf for the actor an effect follows: the schedule resolves the
// actor from the four bytes, the effect listener of the "Leaf" holder its engine side.
TEST_F(SchedulerTest, LeafResolvesEffectActorsThroughTheLeafHoldersEffectListener) {
    // Notes what the leaf passes on and answers with a made-up address, which is compared but not
    // used.
    struct AskedListener : Eng::Cut::Listeners::CutEffectListener {
        IVfxActor* GetVfxActor(Scheduler* schedule, IScheduleActor* actor, std::uint32_t word) override {
            asked.push_back({schedule, actor, word});
            return reinterpret_cast<IVfxActor*>(std::uintptr_t{0x3000});
        }
        struct Ask {
            Scheduler* schedule;
            IScheduleActor* actor;
            std::uint32_t word;
        };
        std::vector<Ask> asked;
    };
    struct Holder : cuttest::EmptyHolder {
        Eng::Cut::Plugins::ICutEffectListener* GetEffectListener() override { return listener; }
        // Null at first, so the same holder can stand for one that exists but has no effect
        // listener.
        Eng::Cut::Plugins::ICutEffectListener* listener = nullptr;
    };
    auto spec = Spec({Block(5 * F, {Rec(0, 0, F)})});
    spec.actors = {cuttest::ActorRecord(0, 1, 2), cuttest::ActorRecord(0, 2, 2)};
    ASSERT_TRUE(Build(spec));
    S::CutLeaf leaf(scheduler_.get());
    // Read with the lowest byte first, these are 1 and 0x40002000. The second has bit 30 set and 2
    // in the bits from 12 up, so it names the actor with id 2, which is also the one at index 1.
    // The third is index 5, and there are just two actors.
    const std::uint8_t byIndex[4] = {1, 0, 0, 0};
    const std::uint8_t byId[4] = {0x00, 0x20, 0x00, 0x40};  // bit 30, id 2
    const std::uint8_t missing[4] = {0x05, 0, 0, 0};
    const std::pair<std::string, int> noListener{"CutLeaf::GetActor : EffectListenerが取得できない\n", 3};

    // No holders, a holder without an effect listener: logged, none.
    EXPECT_EQ(leaf.GetActor(byIndex), nullptr);
    S::ClipListenerHolderContainer holders;
    Holder leafHolder;
    holders.Set("Leaf", &leafHolder);
    scheduler_->SetClipListenerHolders(&holders);
    EXPECT_EQ(leaf.GetActor(byIndex), nullptr);
    EXPECT_EQ(std::count(lines_.begin(), lines_.end(), noListener), 2);

    AskedListener listener;
    leafHolder.listener = &listener;
    for (const auto* bytes : {byIndex, byId, missing})
        EXPECT_EQ(leaf.GetActor(bytes), reinterpret_cast<Eng::Common::ISceneObject::IVfxActor*>(std::uintptr_t{0x3000}));
    ASSERT_EQ(listener.asked.size(), 3u);
    EXPECT_EQ(listener.asked[0].schedule, scheduler_.get());
    EXPECT_EQ(listener.asked[0].actor, scheduler_->GetActor(1));
    EXPECT_EQ(listener.asked[0].word, 1u);
    EXPECT_EQ(listener.asked[1].actor, scheduler_->GetActor(1));
    EXPECT_EQ(listener.asked[1].word, 0x40002000u);
    EXPECT_EQ(listener.asked[2].actor, nullptr);  // the listener decides what a missing actor means
    // Still two: a missing actor is passed to the listener as null and is not logged as a missing
    // listener.
    EXPECT_EQ(std::count(lines_.begin(), lines_.end(), noListener), 2);

    // The "Leaf" holder is asked, not the default one.
    S::ClipListenerHolderContainer others(&leafHolder);
    Holder empty;
    others.Set("Leaf", &empty);
    scheduler_->SetClipListenerHolders(&others);
    EXPECT_EQ(leaf.GetActor(byIndex), nullptr);
    // The containers are locals of this test and end before the scheduler does, so the scheduler
    // must let go of them here.
    scheduler_->SetClipListenerHolders(nullptr);
    EXPECT_EQ(leaf.GetActor(nullptr), nullptr);
}

TEST_F(SchedulerTest, IteratorsWalkOneTypeAndUpTo256Levels) {
    auto spec = Spec({Block(5 * F, {Rec(0, 0, F), ClipRecord(1, 0, 0, 1, Bytes(4, 0)), Rec(2, 0, F)})});
    spec.actors = {cuttest::ActorRecord(0, 1, 2), cuttest::ActorRecord(0, 2, 2)};
    ASSERT_TRUE(Build(spec));
    std::vector<std::uint32_t> ids;
    for (S::ActorIterator it(*scheduler_, "CommonActor"); it.Valid(); it.Next()) ids.push_back(it.Current()->GetId());
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{1, 2}));
    EXPECT_FALSE(S::ActorIterator(*scheduler_, "ProxyActor").Valid());
    EXPECT_EQ(scheduler_->FindAddressableActor(2), scheduler_->GetActor(1));
    EXPECT_EQ(scheduler_->FindAddressableActor(3), nullptr);
    // Effects name actors by index or, with bit 30, by id.
    EXPECT_EQ(scheduler_->ResolveEffectActor(1), scheduler_->GetActor(1));
    // Bit 30 switches from index to id, with the id in the bits from 12 up. An unknown id such as
    // 9, or an index past the end such as 0xFFF, gives null.
    EXPECT_EQ(scheduler_->ResolveEffectActor((1u << 30) | (2u << 12)), scheduler_->GetActor(1));
    EXPECT_EQ(scheduler_->ResolveEffectActor((1u << 30) | (9u << 12)), nullptr);
    EXPECT_EQ(scheduler_->ResolveEffectActor(0xFFF), nullptr);
    // Every actor reaches the schedule's resources through the one reference in the block.
    ASSERT_NE(scheduler_->GetResourceReference(), nullptr);
    EXPECT_EQ(static_cast<S::ActorBase*>(scheduler_->GetActor(1))->GetResourceReference(),
              scheduler_->GetResourceReference());
    EXPECT_STREQ(reinterpret_cast<const char*>(scheduler_->GetResourceReference()->GetResourceName(0)), "model_a");

    const std::int32_t rec = scheduler_->GetClipTypeIndex("RecClip");
    EXPECT_EQ(scheduler_->GetClipTypeIndex("Nothing"), -1);
    S::ClipIteratorContainsHierarchy all;
    // The level without clips takes one of the 256 places, and the loop fills the other 255. The
    // next one is refused and logged, and the iterator stays usable.
    ASSERT_TRUE(all.Add(scheduler_.get(), scheduler_->GetClipTypeIndex("Nothing")));  // an empty level is passed
    for (int level = 1; level < S::ClipIteratorContainsHierarchy::kMaxLevels; ++level)
        ASSERT_TRUE(all.Add(scheduler_.get(), rec));
    EXPECT_FALSE(all.Add(scheduler_.get(), rec));
    EXPECT_TRUE(Logged("[ERROR][Scheduler] ClipIteratorContainsHierarchy MAX is 256", 2));
    int seen = 0;
    for (; all.Valid(); all.Next()) {
        EXPECT_EQ(all.Current()->GetTypeIndex(), rec);
        ++seen;
    }
    // Each filled level yields clips 0 and 2, as clip 1 is of another type, so 255 levels give
    // 510. Past the last clip, Current is null.
    EXPECT_EQ(seen, 2 * 255);
    EXPECT_EQ(all.Current(), nullptr);
}

TEST_F(SchedulerTest, ClipsFindTheHolderOfTheirTypeWhenTheyEnter) {
    cuttest::EmptyHolder fallback, own;
    S::ClipListenerHolderContainer holders(&fallback);
    // Built by hand because the holders go to the factory before it creates the scheduler, which
    // Build does not do.
    image_ = cuttest::WriteSchedule(Spec({Block(5 * F, {Rec(0, 0, 3 * F), ClipRecord(1, 0, 0, 1, Bytes(4, 0))})}));
    ASSERT_TRUE(binary_.Open(image_.data(), image_.size()));
    S::SchedulerFactory factory(&binary_, S::kFullSchedule, actors_, clips_);
    factory.SetClipListenerHolders(&holders);
    // Added after the container was handed over and still found by clip 0, because the clip looks
    // its type up when it enters. Clip 1 has no entry of its own and gets the default.
    holders.Set("RecClip", &own);
    scheduler_.reset(factory.Create());
    ASSERT_TRUE(scheduler_);
    scheduler_->SetStatus(S::kPlaying);
    scheduler_->Execute();
    EXPECT_EQ(scheduler_->GetClip(0)->GetListenerHolder(), &own);
    EXPECT_EQ(scheduler_->GetClip(1)->GetListenerHolder(), &fallback);
    // Setting null removes the entry, so the type falls back to the default again; without a
    // default the answer is null.
    holders.Set("RecClip", nullptr);
    EXPECT_EQ(holders.Find("RecClip"), &fallback);
    EXPECT_EQ(S::ClipListenerHolderContainer().Find("RecClip"), nullptr);
}

TEST_F(SchedulerTest, ClipParametersReachTheSchedulersServices) {
    auto spec = Spec({Block(5 * F, {Rec(0, 0, F)})});
    spec.tracks = {cuttest::TrackSpec{-1, {}}, cuttest::TrackSpec{0, {}}, cuttest::TrackSpec{0, {}}};
    spec.actors = {cuttest::ActorRecord(0, 4)};
    ASSERT_TRUE(Build(spec));
    S::ClipParameter p(scheduler_.get());
    EXPECT_EQ(p.GetActor(0), scheduler_->GetActor(0));
    EXPECT_EQ(p.GetActor(1), nullptr);
    EXPECT_EQ(p.GetClip(0), scheduler_->GetClip(0));
    EXPECT_EQ(p.GetClipGid(0), 1000u);
    EXPECT_STREQ(p.GetClipTypeName(0), "RecClip");
    EXPECT_STREQ(p.GetActorTypeName(0), "CommonActor");
    EXPECT_STREQ(p.GetClipTypeName(99), "");
    EXPECT_STREQ(p.GetString(2), "RecClip");
    EXPECT_STREQ(p.GetString(-1), "");
    EXPECT_EQ(p.GetFrameRate(), 29);
    EXPECT_EQ(p.GetActorFactory(), &actors_);
    EXPECT_EQ(p.GetResourceReference(), scheduler_->GetResourceReference());
    // Selecting one child switches its sibling off, which is what the check on track 1 sees.
    p.SelectTrack(2);
    EXPECT_FALSE(scheduler_->GetTracks()->IsEnabled(1));
    p.GetRegister()->SetNumber(3, 12);
    EXPECT_EQ(scheduler_->GetRegister().GetNumber(3), 12);
    p.RequestSkip();
    EXPECT_EQ(scheduler_->GetStopRequest(), S::kSkip);
    // Without a scheduler the getters answer null or an empty text, and the last request must
    // simply return.
    S::ClipParameter none(nullptr);
    EXPECT_EQ(none.GetActor(0), nullptr);
    EXPECT_STREQ(none.GetClipTypeName(0), "");
    EXPECT_EQ(none.GetRegister(), nullptr);
    none.RequestStop();
}

// A stand-alone reference resource whose answers differ from call to call, kind + 1, 5 and 2, so a
// call forwarded to the wrong method shows. The flag it sets on destruction belongs to the test
// and must outlive it.
struct OwnedReferences : Eng::Common::ISceneObject::IReferenceResource {
    explicit OwnedReferences(bool* gone) : gone_(gone) {}
    ~OwnedReferences() override { *gone_ = true; }
    std::int32_t GetResourceCount(std::uint32_t kind) override { return static_cast<std::int32_t>(kind) + 1; }
    std::int32_t GetReferenceCount() override { return 5; }
    ResourceNode* GetReference(std::int32_t) override { return nullptr; }
    ResourceNode* FindResource(std::uint32_t kind, const ::FixedName& name) override {
        asked.push_back(std::string(name.chars) + "/" + std::to_string(kind));
        return nullptr;
    }
    std::int32_t GetResources(ResourceNode**, std::int32_t, std::uint32_t, std::int32_t) override { return 2; }
    void AddReference(ResourceNode*, std::int32_t position) override { added.push_back(position); }
    void RemoveReference(ResourceNode*) override {}
    void ClearReferences() override { cleared = true; }
    bool AddListener(Eng::Common::ISceneObject::IReferenceResourceListener*) override { return false; }
    bool RemoveListener(Eng::Common::ISceneObject::IReferenceResourceListener*) override { return false; }
    bool* gone_;
    std::vector<std::string> asked;
    std::vector<std::int32_t> added;
    bool cleared = false;
};

TEST_F(SchedulerTest, TheSchedulerOwnsAndForwardsToItsReferenceResource) {
    image_ = cuttest::WriteSchedule(Spec({Block(5 * F, {})}));
    ASSERT_TRUE(binary_.Open(image_.data(), image_.size()));
    bool gone = false;
    auto* owned = new OwnedReferences(&gone);
    {
        // The factory lives in its own scope, so the check after it tells a real handover from an
        // object that dies with the factory.
        S::SchedulerFactory factory(&binary_, S::kFullSchedule, actors_, clips_);
        factory.SetOwnedReferenceResource(owned);
        scheduler_.reset(factory.Create());
    }
    ASSERT_TRUE(scheduler_);
    EXPECT_FALSE(gone);  // handed over, not deleted with the factory
    // The scheduler is itself a reference resource; calls through this view are passed to the
    // object it owns.
    Eng::Common::ISceneObject::IReferenceResource& view = *scheduler_;
    EXPECT_EQ(view.GetResourceCount(3), 4);
    EXPECT_EQ(view.GetReferenceCount(), 5);
    EXPECT_EQ(view.GetResources(nullptr, 0, 0, 0), 2);
    view.ClearReferences();
    EXPECT_TRUE(owned->cleared);
    scheduler_->GetResourceReference()->FindResource(nullptr, 0);
    EXPECT_EQ(owned->asked, (std::vector<std::string>{"model_a/" + std::to_string(0x6d6f64)}));
    // Adding a listener is not passed on but ends the process with a message naming the method.
    // The death check runs it in a child process, so this test goes on afterwards.
    EXPECT_DEATH(view.AddListener(nullptr), "AddListener");
    scheduler_.reset();
    EXPECT_TRUE(gone);
    bool unused = false;
    {
        S::SchedulerFactory factory(&binary_, S::kFullSchedule, actors_, clips_);
        factory.SetOwnedReferenceResource(new OwnedReferences(&unused));
    }
    EXPECT_TRUE(unused);  // a factory that made nothing deletes what it was given
}

// Replaces the proxy class through the registry; its hook notes the id key taken from the actor's
// record.
struct GameProxy : S::ProxyActor {
    using ProxyActor::ProxyActor;
    void OnSchedule(S::Scheduler*) override { cuttest::Note("hook " + std::to_string(GetIdKey())); }
};

TEST_F(SchedulerTest, ResetHandsEveryProxyToItsHook) {
    actors_.Remove("ProxyActor");
    actors_.Regist("ProxyActor", &S::CreateActor<GameProxy>);
    auto spec = Spec({Block(5 * F, {})});
    // The name lands at index 5 of strings, which is what the second actor type refers to, so
    // records of type 1 are proxies.
    spec.strings.push_back("ProxyActor");
    spec.actorTypes = {{0, 1}, {5, 1}};
    // The key that the hook reports, 31, sits at offset 8 of the proxy's data.
    Bytes proxy(16, 0);
    cuttest::Put32(proxy, 8, 31);
    spec.actors = {cuttest::ActorRecord(1, 1, 0, proxy), cuttest::ActorRecord(0, 2), cuttest::ActorRecord(1, 3, 0, proxy)};
    ASSERT_TRUE(Build(spec));
    Take();
    // Two of the three actors are proxies, so there are two notes; the common actor between them
    // has no hook. The Take before this drops anything noted while building.
    scheduler_->Reset();
    EXPECT_EQ(Take(), (V{"hook 31", "hook 31"}));
}

}  // namespace

namespace {

// With no scheduler behind it the object answers fixed values and empty texts instead of null,
// ignores Play and the skip request, and refuses a listener. Callers can rely on this without
// asking first whether it is bound.
TEST_F(SchedulerTest, AnUnboundObjectAnswersHarmlessValues) {
    P::CutSceneObject object;
    EXPECT_FLOAT_EQ(object.GetSpeed(), 1.0f);
    EXPECT_EQ(object.GetScaledTicksPerFrame(), 1000);
    EXPECT_EQ(object.GetStatus(), 0);
    EXPECT_STREQ(object.GetBlockName(0), "");
    EXPECT_STREQ(object.GetCurrentBlockName(), "");
    EXPECT_EQ(object.GetCurrentBlockIndex(), 0);
    EXPECT_EQ(object.SetFrameRate(30.0f), 0);
    EXPECT_FLOAT_EQ(object.GetFrameRate(), 0.0f);
    EXPECT_EQ(object.GetTicksPerFrame(), 0);
    EXPECT_EQ(object.GetTicksPerSecond(), 0);
    EXPECT_FALSE(object.HasStopRequest());
    object.Play();
    object.RequestSkipOrStop(true);
    EXPECT_FALSE(object.AddListener(&listener_));
}

TEST_F(SchedulerTest, ObjectControlsReachTheScheduler) {
    ASSERT_TRUE(Build(Spec({Block(10 * F, {Rec(0, 0, 9 * F)}, 0, 0, "first")})));
    object_->Stop();  // stored until the next update applies it
    EXPECT_EQ(object_->GetStatus(), S::kReady);
    // Replaces the stored stop before a frame has run, so the schedule plays and the stop leaves
    // no trace.
    object_->Play();
    Frames(2);
    EXPECT_TRUE(object_->IsPlaying());
    EXPECT_STREQ(object_->GetCurrentBlockName(), "first");
    EXPECT_GT(object_->GetTimerTicks(), 0);
    EXPECT_EQ(object_->GetPlayTicks(), object_->GetTimerTicks() - object_->GetHeldTicks());
    object_->SetSpeed(0.5f);
    EXPECT_FLOAT_EQ(object_->GetSpeed(), 0.5f);
    // The hard stop ends the running clip at once.
    ASSERT_EQ(scheduler_->ActiveClips().Count(), 1u);
    // The second argument makes the end take effect inside the call, with no Execute in between,
    // unlike Stop above.
    object_->SetStatus(S::kEnded, 1);
    EXPECT_TRUE(scheduler_->ActiveClips().Empty());
    EXPECT_FALSE(object_->AddListener(&listener_));  // already held
}

TEST_F(SchedulerTest, SkipOrStopFollowsTheSkipSelection) {
    // The scheduler's skip selection decides how the same call is understood: 2 makes it a skip, 0
    // a stop. A new build for each value starts without an earlier request.
    for (std::uint8_t selection : {0, 2}) {
        ASSERT_TRUE(Build(Spec({Block(10 * F, {})})));
        scheduler_->SetSkipSelection(selection);
        object_->RequestSkipOrStop(true);
        EXPECT_EQ(scheduler_->GetStopRequest(), selection == 2 ? S::kSkip : S::kStop);
        EXPECT_EQ(object_->GetSkipFlag(), selection == 2);
    }
}

TEST_F(SchedulerTest, FrameRatesThatBreakTheTickClockChangeNothing) {
    ASSERT_TRUE(Build(Spec({Block(10 * F, {})})));
    EXPECT_EQ(object_->SetFrameRate(30.0f), 10000);
    EXPECT_EQ(S::GetTicksPerFrame(), 10000);
    EXPECT_FLOAT_EQ(object_->GetFrameRate(), 30.0f);
    // Zero, negative and not-a-number rates have no tick length, and 300001 would give less than
    // one tick per frame, which rounds down to 0. Each is turned down with one warning, and the
    // call returns the 10000 still in force.
    for (float bad : {0.0f, -5.0f, 300001.0f, std::numeric_limits<float>::quiet_NaN()}) {
        lines_.clear();
        EXPECT_EQ(object_->SetFrameRate(bad), 10000);
        EXPECT_EQ(S::GetTicksPerFrame(), 10000);
        EXPECT_EQ(lines_.size(), 1u);
        EXPECT_TRUE(!lines_.empty() && lines_[0].second == 2);
    }
    // The highest rate that works, as it leaves exactly one tick per frame.
    EXPECT_EQ(object_->SetFrameRate(300000.0f), 1);
    // The tick length is shared by the whole process, so it is put back for the tests that count
    // in F.
    S::SetTicksPerFrame(F);
}

}  // namespace
