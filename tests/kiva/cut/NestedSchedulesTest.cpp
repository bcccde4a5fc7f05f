/*
 * Exercises schedules that run inside other schedules, started either by a schedule clip or by a
 * schedule actor. A test writes a nested schedule with MakeNested, then a parent with Build, steps
 * the parent with Frames and inspects clips, proxies, listeners and logged lines. MakeNested comes
 * first because the parent's resource lookup is answered with the node it left in references_.
 * Records name types, actors and resources by position, so the tables in Base and Build must agree
 * with the indices the tests pass. Log text arrives through the global gLines, which the fixture
 * sets and clears around a test.
 */
#include <Kiva/Engine/Cut/Plugins/NestedSchedules.h>
#include <Kiva/Engine/Cut/Scheduler/Actor.h>
#include <Kiva/Engine/Cut/Scheduler/CutSceneResourceNode.h>
#include <Kiva/Engine/Cut/Scheduler/ProxyActor.h>
#include <Kiva/Engine/Cut/Scheduler/SchedulerFactory.h>
#include <Kiva/Engine/Memory/Alternative/ResourceHeaps.h>
#include <Kiva/Engine/Memory/EngineLog.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "../memory/MovableTestSupport.h"
#include "CutTestClips.h"
#include "ScheduleStart.h"
#include <writers/ScheduleWriter.h>

namespace {

namespace Eng = ::Varn::Kiva::Engine;
namespace S = Eng::Cut::Scheduler;
namespace Pl = Eng::Cut::Plugins;
namespace P = Eng::Cut::CutScenePlayer;
namespace Alt = Eng::Memory::Alternative;
namespace SG = Eng::Dw::SceneGraph;
using cuttest::Bytes;
using cuttest::ClipRecord;

// Schedule time that passes in one frame; a block of 4 frames therefore lasts 40040.
constexpr std::int32_t F = 10010;

// Points at the running fixture's lines_ between SetUp and TearDown and is null otherwise, since
// the log callback is a plain function and cannot carry the fixture.
std::vector<std::pair<std::string, int>>* gLines = nullptr;
int Record(const char* text, int level) {
    if (gLines) gLines->emplace_back(text, level);
    return 0;
}

// Clip types of both schedules: 0 RecClip, 1 ScheduleClip, 2 StartSubScheduleClip,
// 3 ScheduleActorClip, 4 EndSubScheduleClip; actor types 0 CommonActor, 1 ProxyActor,
// 2 ScheduleActor.
Bytes ScheduleRecord(std::int16_t index, std::int32_t resource, const std::vector<std::uint8_t>& map) {
    // Thirteen fixed bytes precede the map: the resource index at 0, the map's length at 12. The
    // length is one byte, so a map may hold at most 255 entries.
    Bytes b(13 + map.size(), 0);
    cuttest::Put32(b, 0, static_cast<std::uint32_t>(resource));
    b[12] = static_cast<std::uint8_t>(map.size());
    for (std::size_t i = 0; i < map.size(); ++i) b[13 + i] = map[i];
    // Rounds the size up to a multiple of four: three map bytes make 16 and stay 16, four make 17
    // and grow to 20.
    b.resize((b.size() + 3) & ~std::size_t{3}, 0);
    return ClipRecord(1, 0, 0, index, b);
}

// Type tables shared by parent and nested schedules. The first number of a pair is an index into
// strings, and a record names a type by its position in the table: actor type 2 is {7, 1}, hence
// "ScheduleActor". Inserting a string or reordering a pair shifts the numbers used in the records
// below.
cuttest::ScheduleSpec Base() {
    cuttest::ScheduleSpec s;
    s.strings = {"CommonActor",          "ProxyActor",        "RecClip",           "ScheduleClip",
                 "StartSubScheduleClip", "ScheduleActorClip", "EndSubScheduleClip", "ScheduleActor"};
    s.actorTypes = {{0, 1}, {1, 1}, {7, 1}};
    s.clipTypes = {{2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}};
    return s;
}

// A nested schedule of `proxies` proxy actors whose one clip lasts `frames` frames.
cuttest::ScheduleSpec Nested(int proxies, std::int32_t frames) {
    cuttest::ScheduleSpec s = Base();
    for (int k = 0; k < proxies; ++k)
        s.actors.push_back(cuttest::ActorRecord(1, 100 + k, 0, Bytes(16, 0)));
    // The block and its clip get the same length, so the nested schedule has nothing left to play
    // once the clip is over.
    s.blocks[0].length = frames * F;
    s.blocks[0].clips = {ClipRecord(0, 0, 0, 0, cuttest::RecExtra(frames * F))};
    s.clipGids = {900};
    return s;
}

// Answers the nested node for every name and records what was asked.
using NestedReferences = cuttest::AskedReferences;

// Stays neutral in playback, accepting the proposed block and never asking for a pause, so that
// attaching it leaves the timing under test alone.
struct RecordingListener : S::ISchedulerListener {
    void OnStart(CutSceneObject*, std::uint64_t) override {}
    void OnEnd(CutSceneObject*, std::uint64_t) override {}
    void OnBlockChange(CutSceneObject*, std::uint64_t, std::int32_t, std::int32_t) override {}
    void OnUpdate(CutSceneObject*, std::uint64_t) override {}
    std::int32_t OnSelectNextBlock(CutSceneObject*, std::int32_t proposed) override { return proposed; }
    bool OnQueryPause(CutSceneObject*) override { return false; }
    void OnStop(CutSceneObject*, std::uint64_t) override {}
    // The message is cast without a check, so this listener fits only schedules whose messages are
    // IScheduleDataTransfer objects. Its contents are read here, during the call, and the message
    // pointer itself is not kept.
    void OnMessage(void* sender, const void* message) override {
        const auto* transfer = static_cast<const Pl::IScheduleDataTransfer*>(message);
        auto* t = const_cast<Pl::IScheduleDataTransfer*>(transfer);
        messages.push_back({sender, t->GetScheduleRegister(), t->GetUserData()});
    }
    void OnDestroy(CutSceneObject*) override {}
    void OnRelease(CutSceneObject*) override {}
    // Borrowed pointers, kept to be compared by identity with the parent's own objects.
    struct Message {
        void* sender;
        S::ScheduleRegister* registers;
        void* user;
    };
    std::vector<Message> messages;
};

// Owns what a parent schedule and its nested resource need. One parent exists at a time; the nodes
// made for nested schedules pile up until TearDown.
class NestedScheduleTest : public ::testing::Test {
protected:
    // The separate heap is installed before any node or schedule is created, and the clip and
    // actor types are registered before Build needs them to turn type names into objects.
    void SetUp() override {
        Alt::SetResourceSeparateHeap(heap_.Get());
        saved_ = Eng::engineLogCallback;
        Eng::engineLogCallback = &Record;
        gLines = &lines_;
        clips_.Regist("RecClip", &S::CreateClip<cuttest::RecClip>);
        Pl::RegistNestedScheduleClips(clips_);
        Pl::RegistNestedScheduleActors(actors_);
    }
    void TearDown() override {
        // Released here and not left to the member destructors: listener_ and only_ are declared
        // after scheduler_ and object_, so they would be destroyed first and the schedules would
        // report their end to dead listeners. The heap is detached last, after the nodes are gone.
        scheduler_.reset();
        object_.reset();
        nodes_.clear();
        Eng::engineLogCallback = saved_;
        gLines = nullptr;
        Alt::SetResourceSeparateHeap(nullptr);
    }
    // A later call replaces the answer but keeps the earlier node in nodes_, because references_
    // holds just a raw pointer. A failed assertion leaves this helper only; the calling test
    // carries on.
    void MakeNested(const cuttest::ScheduleSpec& spec) {
        const Bytes image = cuttest::WriteSchedule(spec);
        std::uint32_t type = SG::Resource::MakeTypeCode("scb");
        SG::ReferencePtr<SG::Resource::ResourceNode> node;
        nodeFactory_.CreateNodeFromMemory(node, &type, "nested", image.data(), std::uint32_t(image.size()),
                                          0);
        ASSERT_TRUE(node);
        references_.answer = node.Get();
        nodes_.push_back(node);
    }
    // Starts a parent schedule with a 50-frame block, or returns null if it cannot start. Extra
    // actors follow the common ones, so with parentActors = 3 the first extra actor has index 3.
    // Calling it again destroys the previous schedule, and with it the actors, clips and nested
    // schedulers a test still points to.
    S::Scheduler* Build(std::vector<Bytes> clips, int parentActors = 3, std::vector<Bytes> extraActors = {}) {
        cuttest::ScheduleSpec s = Base();
        for (int k = 0; k < parentActors; ++k) s.actors.push_back(cuttest::ActorRecord(0, 10 + k));
        for (Bytes& a : extraActors) s.actors.push_back(std::move(a));
        s.blocks[0].length = 50 * F;
        s.blocks[0].clips = std::move(clips);
        for (std::uint32_t k = 0; k < s.blocks[0].clips.size(); ++k) s.clipGids.push_back(1000 + k);
        // The one resource has index 0, which is what the records pass; negative indices stand for
        // a missing resource in the failure tests.
        s.resourceIds = {{"nested", SG::Resource::MakeTypeCode("scb")}};
        // The last schedule reads its bytes until it is gone: release it before they change.
        scheduler_.reset();
        object_.reset();
        image_ = cuttest::WriteSchedule(s);
        return cuttest::StartSchedule(
                   image_, cuttest::ScheduleSlots{binary_, actors_, clips_, scheduler_, object_}, nullptr,
                   [&](S::SchedulerFactory& factory) { factory.SetReferenceResource(&references_); })
                   ? scheduler_.get()
                   : nullptr;
    }
    // Null when the actor at this index is of another type, so a wrong index shows up as a failed
    // check.
    Pl::ScheduleActor* ActorAt(std::int32_t index) const {
        return dynamic_cast<Pl::ScheduleActor*>(scheduler_->GetActor(index));
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) scheduler_->Execute();
    }
    S::Scheduler* NestedOf(std::int32_t clip) const {
        S::ClipBase* c = scheduler_->GetClip(clip);
        return c ? c->GetNestedScheduler() : nullptr;
    }
    // The downcast is unchecked: the index must name an existing ProxyActor of the nested
    // schedule.
    S::IScheduleActor* BoundTo(S::Scheduler* nested, std::int32_t actor) const {
        return static_cast<S::ProxyActor*>(nested->GetActor(actor))->GetBoundActor();
    }
    // Needs the exact text and level. Lines gather over the whole test, including those from an
    // earlier Build.
    bool Logged(const std::string& text, int level) const {
        for (const auto& l : lines_)
            if (l.first == text && l.second == level) return true;
        return false;
    }

    // Declared first so that it is destroyed last, after the members that may still hold memory
    // from it.
    memtest::SeparateHeap heap_{1 << 20};
    S::CutSceneResourceNodeFactory nodeFactory_;
    std::vector<SG::ReferencePtr<SG::Resource::ResourceNode>> nodes_;
    NestedReferences references_;
    Bytes image_;
    S::ScheduleBinary binary_;
    S::ActorFactory actors_;
    S::RegistClassFactory<S::IClip> clips_;
    std::unique_ptr<S::Scheduler> scheduler_;
    std::unique_ptr<P::CutSceneObject> object_;
    std::vector<std::pair<std::string, int>> lines_;
    Eng::EngineLogFunction saved_ = nullptr;
    // Outlive the schedules, which report their destruction to them.
    RecordingListener listener_;
    RecordingListener only_;
};

TEST_F(NestedScheduleTest, DataTailFollowsTheBindingCount) {
    MakeNested(Nested(0, 2));
    // The tail lies at 28 plus the binding count rounded up to four: one binding gives 32, as do
    // four, and five give 36.
    const std::pair<int, std::ptrdiff_t> cases[] = {{0, 28}, {1, 32}, {4, 32}, {5, 36}};
    for (const auto& c : cases) {
        ASSERT_NE(Build({ScheduleRecord(0, 0, std::vector<std::uint8_t>(c.first, 255))}), nullptr);
        ASSERT_NE(scheduler_->GetClip(0), nullptr);
        EXPECT_EQ(scheduler_->GetClip(0)->GetDataTail() - scheduler_->GetClip(0)->GetRecord(), c.second);
    }
}

TEST_F(NestedScheduleTest, TheNestedScheduleRunsOnTheParentsFramesAndHoldsTheClipUntilItEnds) {
    MakeNested(Nested(0, 4));
    ASSERT_NE(Build({ScheduleRecord(0, 0, {})}), nullptr);
    // This frame starts the nested schedule; its time first moves on the next one, so after the
    // loop's pass number n it stands at n * F.
    Frames(1);
    S::Scheduler* nested = NestedOf(0);
    // One nested frame per parent frame while the clip waits; the nested block lasts four.
    for (int frame = 1; frame < 4; ++frame) {
        Frames(1);
        EXPECT_EQ(nested->GetScheduleTime(), std::int64_t{frame} * F);
        EXPECT_EQ(scheduler_->GetClip(0)->GetState(), 2);
        EXPECT_EQ(scheduler_->GetClip(0)->GetWaiting(), 2);
    }
    Frames(1);  // the nested schedule ends: the clip ends and its release resets the nested one
    EXPECT_GE(scheduler_->GetClip(0)->GetState(), 3);
    // Release resets the nested scheduler but does not replace it, so the pointer taken earlier is
    // still good for the checks below.
    EXPECT_EQ(NestedOf(0), nested);
    EXPECT_NE(nested->GetStatus(), S::kPlaying);
    EXPECT_EQ(nested->GetScheduleTime(), 0);
}

// Map byte k names the parent actor for proxy k, and 255 leaves that proxy unbound. With {2, 255,
// 0} and three proxies, proxy 0 gets parent actor 2, proxy 1 nothing and proxy 2 parent actor 0.
TEST_F(NestedScheduleTest, TheMapBindsProxiesInOrderAndOnlyAsFarAsItsCount) {
    struct Case {
        int proxies;
        std::vector<std::uint8_t> map;
        std::vector<int> bound;  // parent actor per proxy, -1 unbound
    };
    const Case cases[] = {
        {3, {2, 255, 0}, {2, -1, 0}},
        {2, {2, 255, 0}, {2, -1}},      // fewer proxies: the extra byte is ignored
        {4, {1, 0}, {1, 0, -1, -1}},    // more proxies: the rest stay unbound
        {2, {}, {-1, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.proxies);
        MakeNested(Nested(c.proxies, 10));
        ASSERT_NE(Build({ScheduleRecord(0, 0, c.map)}), nullptr);
        Frames(1);
        S::Scheduler* nested = NestedOf(0);
        ASSERT_NE(nested, nullptr);
        ASSERT_EQ(nested->GetActorCount(), static_cast<std::uint32_t>(c.proxies));
        for (int k = 0; k < c.proxies; ++k) {
            // Must stop the test on null, since BoundTo dereferences the actor unchecked.
            ASSERT_NE(nested->GetActor(k), nullptr);
            S::IScheduleActor* expected = c.bound[k] < 0 ? nullptr : scheduler_->GetActor(c.bound[k]);
            EXPECT_EQ(BoundTo(nested, k), expected) << "proxy " << k;
        }
    }
}

// Covers two separate failures with their own warnings: an index of -1, and a valid index whose
// lookup yields nothing. In both the clip must end instead of holding the parent.
TEST_F(NestedScheduleTest, WithoutAResourceTheClipWarnsAndEnds) {
    MakeNested(Nested(0, 4));
    ASSERT_NE(Build({ScheduleRecord(0, -1, {}), cuttest::ClipRecord(0, 0, 0, 1, cuttest::RecExtra(10 * F))}),
              nullptr);
    Frames(2);
    EXPECT_TRUE(Logged("[WARNING][ScheduleClip] 不正Resourceです index=-1", 2));
    EXPECT_EQ(NestedOf(0), nullptr);
    EXPECT_GE(scheduler_->GetClip(0)->GetState(), 3);

    references_.answer = nullptr;  // the named resource cannot be found
    ASSERT_NE(Build({ScheduleRecord(0, 0, {})}), nullptr);
    Frames(2);
    EXPECT_TRUE(Logged("[WARNING][ScheduleClip] no nested schedule resource index=0", 2));
    EXPECT_EQ(NestedOf(0), nullptr);
    EXPECT_GE(scheduler_->GetClip(0)->GetState(), 3);
}

// A schedule actor record: resource index at 32, binding count at 36, the map from 37.
Bytes ScheduleActorRecord(std::uint32_t id, std::int32_t resource, const std::vector<std::uint8_t>& map) {
    // Same scheme as ScheduleRecord with nine fixed bytes; a map of two makes 11, padded to 12.
    Bytes extra(9 + map.size(), 0);
    cuttest::Put32(extra, 4, static_cast<std::uint32_t>(resource));
    extra[8] = static_cast<std::uint8_t>(map.size());
    for (std::size_t i = 0; i < map.size(); ++i) extra[9 + i] = map[i];
    extra.resize((extra.size() + 3) & ~std::size_t{3}, 0);
    return cuttest::ActorRecord(2, id, 0, extra);
}

TEST_F(NestedScheduleTest, NestedSchedulesTakeTheParentsOrigin) {
    MakeNested(Nested(0, 10));
    ASSERT_NE(Build({ScheduleRecord(0, 0, {})}), nullptr);
    const Eng::Math::Vector at(5.0f, 6.0f, 7.0f, 1.0f);
    const Eng::Math::Quaternion turn(0.0f, 0.70710678f, 0.0f, 0.70710678f);
    // Set before the first frame, because that frame creates the nested schedule and hands it the
    // origin.
    scheduler_->SetOriginPosition(at);
    scheduler_->SetOriginRotation(turn);
    Frames(1);
    ASSERT_NE(NestedOf(0), nullptr);
    EXPECT_EQ(NestedOf(0)->GetOriginPosition().z, 7.0f);
    EXPECT_EQ(NestedOf(0)->GetOriginRotation().y, turn.y);
}

TEST_F(NestedScheduleTest, AScheduleActorRunsItsScheduleBetweenTheSubScheduleClips) {
    MakeNested(Nested(2, 3));
    // Actor 3 is the schedule actor; its nested proxies bind to parent actors 2 and 0.
    ASSERT_NE(Build({ClipRecord(2, 3, 0, 0), ClipRecord(3, 3, F, 1), ClipRecord(0, 0, 0, 2, cuttest::RecExtra(40 * F))},
                    3, {ScheduleActorRecord(50, 0, {2, 0})}),
              nullptr);
    RecordingListener& listener = listener_;
    int user = 0;
    // Listener, user data and origin have to be in place before the start clip runs, as the checks
    // after the first frame expect them to have been passed on.
    ASSERT_TRUE(object_->AddListener(&listener));
    object_->SetUserData(&user);
    scheduler_->SetOriginPosition(Eng::Math::Vector(1.0f, 2.0f, 3.0f, 1.0f));
    Pl::ScheduleActor* actor = ActorAt(3);
    ASSERT_NE(actor, nullptr);
    EXPECT_EQ(actor->GetRunState(), Pl::ScheduleActor::kIdle);

    Frames(1);  // the start clip builds and starts the nested schedule
    ASSERT_EQ(actor->GetRunState(), Pl::ScheduleActor::kRunning);
    EXPECT_EQ(actor->GetStartState(), Pl::ScheduleActor::kRunning);
    S::Scheduler* nested = actor->GetNestedScheduler();
    ASSERT_NE(nested, nullptr);
    EXPECT_EQ(nested->GetOwner(), actor->GetNestedObject());
    EXPECT_EQ(BoundTo(nested, 0), scheduler_->GetActor(2));
    EXPECT_EQ(BoundTo(nested, 1), scheduler_->GetActor(0));
    EXPECT_EQ(nested->GetOriginPosition().y, 2.0f);
    // The parent's listener joined the nested object and got one message with the parent's data.
    EXPECT_TRUE(actor->GetNestedObject()->HasListener(&listener));
    ASSERT_EQ(listener.messages.size(), 1u);
    EXPECT_EQ(listener.messages[0].sender, actor->GetNestedObject());
    EXPECT_EQ(listener.messages[0].registers, &scheduler_->GetRegister());
    EXPECT_EQ(listener.messages[0].user, &user);

    // The actor clip advances the nested schedule one frame per parent frame and holds the
    // parent meanwhile; once it has stopped, the next update ends it and the parent goes on.
    int finishedAt = -1, endedAt = -1;
    // The limit of ten frames turns a schedule that never ends into a failed check instead of an
    // endless loop. A three-frame nested schedule finishes well within it.
    for (int frame = 1; frame < 10 && endedAt < 0; ++frame) {
        Frames(1);
        if (finishedAt < 0 && actor->GetRunState() == Pl::ScheduleActor::kFinished) finishedAt = frame;
        if (endedAt < 0 && actor->GetRunState() == Pl::ScheduleActor::kIdle) endedAt = frame;
    }
    ASSERT_GT(finishedAt, 0);
    // Finished and idle are separate steps: one update sees the nested schedule stop, the
    // following one ends it and frees the scheduler.
    EXPECT_EQ(endedAt, finishedAt + 1);
    EXPECT_EQ(actor->GetNestedScheduler(), nullptr);
    // The nested object outlives its scheduler and merely becomes unbound, so it can still be
    // queried here.
    EXPECT_FALSE(actor->GetNestedObject()->IsBound());
    EXPECT_EQ(scheduler_->GetClip(1)->GetWaiting(), 0);
}

// Calls the actor directly, without sub-schedule clips. With one common actor, the schedule actor
// sits at index 1.
TEST_F(NestedScheduleTest, AScheduleActorStartedTwiceReplacesItsSchedule) {
    MakeNested(Nested(0, 10));
    ASSERT_NE(Build({ClipRecord(0, 0, 0, 0, cuttest::RecExtra(40 * F))}, 1, {ScheduleActorRecord(50, 0, {})}),
              nullptr);
    Pl::ScheduleActor* actor = ActorAt(1);
    ASSERT_NE(actor, nullptr);
    S::ClipParameter parameter(scheduler_.get());
    actor->StartSchedule(nullptr, nullptr, parameter);
    S::Scheduler* first = actor->GetNestedScheduler();
    ASSERT_NE(first, nullptr);
    // No clip advances the nested schedule here, so it is stepped by hand to give it a time that a
    // restart must lose.
    first->Execute();
    first->Execute();
    EXPECT_GT(first->GetScheduleTime(), 0);
    // From here on first must not be used. A new scheduler could even land at the same address, so
    // the time of 0 is what shows the replacement.
    actor->StartSchedule(nullptr, nullptr, parameter);
    ASSERT_NE(actor->GetNestedScheduler(), nullptr);
    EXPECT_EQ(actor->GetNestedScheduler()->GetScheduleTime(), 0);  // a fresh schedule
    EXPECT_EQ(actor->GetRunState(), Pl::ScheduleActor::kRunning);
    actor->EndSchedule();
    EXPECT_EQ(actor->GetRunState(), Pl::ScheduleActor::kIdle);
    EXPECT_EQ(actor->GetNestedScheduler(), nullptr);
}

// Checks the idle outcome from both sides: a start that fails, and a running schedule cut short by
// the end clip.
TEST_F(NestedScheduleTest, ScheduleActorFailuresAndTheEndClip) {
    MakeNested(Nested(0, 10));
    // A negative index warns in the actor's words and leaves it idle; the actor clip then
    // lets the parent go on.
    ASSERT_NE(Build({ClipRecord(2, 1, 0, 0), ClipRecord(3, 1, 0, 1)}, 1, {ScheduleActorRecord(50, -3, {})}),
              nullptr);
    Frames(2);
    EXPECT_TRUE(Logged("[WARNING][ScheduleActor] 不正Resourceです index=-3", 2));
    EXPECT_EQ(ActorAt(1)->GetRunState(), Pl::ScheduleActor::kIdle);
    EXPECT_EQ(scheduler_->GetClip(1)->GetWaiting(), 0);

    // The end clip's release ends a running schedule and empties the nested object's listeners.
    ASSERT_NE(Build({ClipRecord(2, 1, 0, 0), ClipRecord(4, 1, 2 * F, 1), ClipRecord(0, 0, 0, 2, cuttest::RecExtra(40 * F))},
                    1, {ScheduleActorRecord(50, 0, {})}),
              nullptr);
    ASSERT_TRUE(object_->AddListener(&listener_));
    // Only the start clip is due yet; the end clip begins at 2 * F.
    Frames(1);
    Pl::ScheduleActor* actor = ActorAt(1);
    ASSERT_EQ(actor->GetRunState(), Pl::ScheduleActor::kRunning);
    // A listener held only by the nested object: the parent answers false and removes it there.
    ASSERT_TRUE(actor->GetNestedObject()->AddListener(&only_));
    // False reports on the parent's own list, although the call also reaches the nested object and
    // removes the listener there.
    EXPECT_FALSE(object_->RemoveListener(&only_));
    EXPECT_FALSE(actor->GetNestedObject()->HasListener(&only_));
    // Five frames in all carry the parent past the end clip. The nested schedule is ten frames
    // long and has no actor clip to advance it, so it cannot have finished by itself.
    Frames(4);
    EXPECT_EQ(actor->GetRunState(), Pl::ScheduleActor::kIdle);
    EXPECT_EQ(actor->GetNestedObject()->ListenerCount(), 0u);
}

}  // namespace
