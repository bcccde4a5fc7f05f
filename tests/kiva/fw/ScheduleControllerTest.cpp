/*
 * Runs schedule controllers through creation, playback, announcements and teardown. In the fixture
 * a LightData passes through the controller to MakeLight, which builds a scheduler from the
 * factories published in gActors and gClips. The node tests write a LightSpec to bytes, wrap them
 * in a resource node and hand that to CreateSchedule; the schedule singletons and a separate
 * resource heap must be in place first and outlive the schedules. Journals turn callbacks into
 * strings in one shared vector, so both what was called and in which order can be compared.
 */
#include <Kiva/Engine/Cut/Plugins/LightSchedulerFactory.h>
#include <Kiva/Engine/Cut/Listeners/CutCharacterListener.h>
#include <Kiva/Engine/Cut/Listeners/MccListener.h>
#include <Kiva/Engine/Cut/Plugins/LightSchedulers.h>
#include <Kiva/Engine/Cut/Scheduler/CutSceneResourceNode.h>
#include <Kiva/Engine/Memory/Alternative/ResourceHeaps.h>
#include <Kiva/Engine/Cut/Registry.h>
#include <Kiva/Engine/Cut/Scheduler/ClipListenerHolderContainer.h>
#include <Kiva/Engine/Cut/Plugins/MotionClips.h>
#include <Kiva/Engine/Cut/Scheduler/Iterators.h>
#include <Kiva/Engine/Cut/Scheduler/ResourceReference.h>
#include <Kiva/Engine/Cut/Scheduler/SchedulerFactory.h>
#include <Kiva/Engine/Fw/SceneObject/Actor.h>
#include <Kiva/Engine/Fw/SceneObject/Controllers/ScheduleController.h>
#include <Kiva/Engine/Fw/SceneObject/Controllers/ScheduleObjects.h>
#include <Kiva/Engine/Memory/EngineLog.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include <string>
#include <vector>

#include "../cut/CutTestClips.h"
#include "../memory/MovableTestSupport.h"
#include <writers/ScheduleWriter.h>
#include "../common/NullActor.h"
#include "../common/NullMotionController.h"

namespace {

namespace Eng = ::Varn::Kiva::Engine;
namespace S = Eng::Cut::Scheduler;
namespace C = Eng::Fw::SceneObject::Controllers;
namespace IS = Eng::Common::ISceneObject;

// What a test hands the light-scheduler maker as schedule data.
struct LightData {
    // Borrowed: the schedulers MakeLight builds read from it, so it has to outlive them.
    const S::ScheduleBinary* binary;
    std::int32_t frames;
};

// MakeLight is installed as a plain function pointer and can't carry a fixture, so SetUp publishes
// the fixture's factories here and TearDown clears them.
S::ActorFactory* gActors = nullptr;
S::RegistClassFactory<S::IClip>* gClips = nullptr;

// Answers the plugin's request for a scheduler. The length goes back through `frames`, apart from
// the binary, so tests can choose any length over one image: 60 frames give a schedule of 600000
// ticks.
S::Scheduler* MakeLight(const void* data, S::SchedulerKind kind, std::int32_t* frames) {
    const auto* light = static_cast<const LightData*>(data);
    *frames = light->frames;
    return S::SchedulerFactory(light->binary, kind, *gActors, *gClips).Create();
}

// Takes the place of the engine log and drops every line.
int Quiet(const char*, int) { return 0; }

// The schedule singletons over a separate resource heap of 1 MiB, the engine log quiet, for
// a test's scope (released after everything the test made in it).
class QuietScheduleWorld {
public:
    // The heap is set before the singletons are made, and the old log callback is saved by the
    // initialiser before the body replaces it.
    QuietScheduleWorld() : heap_{1 << 20}, saved_(Eng::engineLogCallback) {
        Eng::Memory::Alternative::SetResourceSeparateHeap(heap_.Get());
        Eng::engineLogCallback = &Quiet;
        ready_ = C::SetupScheduleSingletons(nullptr);
    }
    // Undoes the constructor in reverse: the singletons go while their heap is still set. If their
    // setup failed there is nothing to release, but the log and the heap are restored all the
    // same.
    ~QuietScheduleWorld() {
        if (ready_) C::ReleaseScheduleSingletons();
        Eng::engineLogCallback = saved_;
        Eng::Memory::Alternative::SetResourceSeparateHeap(nullptr);
    }
    // A copy would release the singletons and restore the globals a second time.
    QuietScheduleWorld(const QuietScheduleWorld&) = delete;
    QuietScheduleWorld& operator=(const QuietScheduleWorld&) = delete;
    // Tests assert this before use, since a constructor can't report the failure itself.
    bool Ready() const { return ready_; }

private:
    memtest::SeparateHeap heap_;
    Eng::EngineLogFunction saved_;
    bool ready_ = false;
};

// A controller without an actor, over one schedule binary that every schedule of a test shares.
// Schedules differ by the frame count and kind they are asked for.
class ScheduleControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = Eng::engineLogCallback;
        Eng::engineLogCallback = &Quiet;
        gActors = &actors_;
        gClips = &clips_;
        cuttest::ScheduleSpec spec;
        // The block is over a thousand million ticks long, far beyond the 6000000 ticks of the
        // longest schedule used here (600 frames), so the frame count from LightData decides when
        // a schedule ends.
        spec.blocks[0].length = 1 << 30;
        image_ = cuttest::WriteSchedule(spec);
        ASSERT_TRUE(binary_.Open(image_.data(), image_.size()));
        Eng::Cut::Plugins::testing::SetLightSchedulerMaker(&MakeLight);
    }
    // Withdraws the maker and its factories, which would otherwise outlast this fixture as
    // dangling globals.
    void TearDown() override {
        Eng::Cut::Plugins::testing::SetLightSchedulerMaker(nullptr);
        gActors = nullptr;
        gClips = nullptr;
        Eng::engineLogCallback = saved_;
    }
    // Refills data_ and asks for a motion schedule. The cast gives the tests access to members the
    // interface lacks; null stays null when nothing could be built. data_ keeps these values, so a
    // test may reuse it for an action schedule.
    C::MccObject* Motion(std::int32_t frames) {
        data_ = LightData{&binary_, frames};
        return static_cast<C::MccObject*>(controller_.CreateMotionSchedule(&data_));
    }
    std::int32_t Now(IS::IScheduleObject* schedule) {
        std::int32_t t = 0;
        schedule->GetCurrentTime(&t);
        return t;
    }

    // Declared before binary_, which is opened over these bytes, and therefore destroyed after it.
    cuttest::Bytes image_;
    S::ScheduleBinary binary_;
    S::ActorFactory actors_;
    S::RegistClassFactory<S::IClip> clips_;
    LightData data_{};
    // Declared after the binary and the factories, so it is destroyed before them along with the
    // schedules it still holds.
    C::ScheduleController controller_{nullptr};
    Eng::EngineLogFunction saved_ = nullptr;
};

// Creation fails for null data and when no maker is installed, and a failed attempt must not leave
// an entry in the list. Later calls check that schedules are indexed in creation order and that
// removal is by pointer.
TEST_F(ScheduleControllerTest, SchedulesAreMadeOnlyWhenASchedulerCanBeBuilt) {
    EXPECT_EQ(controller_.CreateSchedule(nullptr), nullptr);
    // Data is valid from here on, so the missing maker is the sole reason for the null below.
    Eng::Cut::Plugins::testing::SetLightSchedulerMaker(nullptr);
    data_ = LightData{&binary_, 60};
    EXPECT_EQ(controller_.CreateMotionSchedule(&data_), nullptr);
    EXPECT_EQ(controller_.GetScheduleCount(), 0);
    EXPECT_FALSE(controller_.HasSchedules());
    Eng::Cut::Plugins::testing::SetLightSchedulerMaker(&MakeLight);
    C::MccObject* motion = Motion(60);
    ASSERT_NE(motion, nullptr);
    EXPECT_EQ(motion->GetState(), 0u);
    EXPECT_TRUE(motion->IsMotion());
    IS::IAccObject* action = controller_.CreateActionSchedule(&data_);
    ASSERT_NE(action, nullptr);
    EXPECT_FALSE(action->IsMotion());
    EXPECT_EQ(controller_.GetScheduleCount(), 2);
    EXPECT_EQ(controller_.GetSchedule(0), motion);
    // With two schedules held, indices 0 and 1 are valid; 2 and -1 are answered with null.
    EXPECT_EQ(controller_.GetSchedule(2), nullptr);
    EXPECT_EQ(controller_.GetSchedule(-1), nullptr);
    controller_.RemoveSchedule(motion);
    controller_.RemoveSchedule(motion);  // no longer held: nothing
    EXPECT_EQ(controller_.GetScheduleCount(), 1);
    EXPECT_TRUE(controller_.HasSchedules());
    controller_.RemoveAllSchedules();
    EXPECT_FALSE(controller_.HasSchedules());
}

// Update hands the same step to the controller's schedules, but time moves only for those in state
// 1, only for a non-zero step and only while the controller is enabled.
TEST_F(ScheduleControllerTest, UpdateAdvancesPlayingSchedulesOnly) {
    C::MccObject* playing = Motion(600);
    C::MccObject* stopped = Motion(600);
    playing->SetState(1);
    const std::int32_t step = 2 * S::GetTicksPerFrame();
    // Two updates of two frames each leave the time at two frames, not four, because the first one
    // is spent on starting.
    controller_.Update(&step);  // the first frame starts the schedule
    controller_.Update(&step);
    EXPECT_EQ(Now(playing), step);
    EXPECT_EQ(Now(stopped), 0);
    const std::int32_t none = 0;
    controller_.Update(&none);
    EXPECT_EQ(Now(playing), step);
    // While disabled, a full step changes nothing, although the schedule is still in state 1.
    controller_.SetEnabled(0);
    controller_.Update(&step);
    EXPECT_EQ(Now(playing), step);
}

TEST_F(ScheduleControllerTest, LoopingAndEnding) {
    struct Case {
        bool loop;
        // `frames` is the length in frames, while `start` and `offset` are in ticks, 10000 to a
        // frame.
        std::int32_t frames, start, offset;
        // An expectFrame of -1 means that the time isn't checked, as the schedule has ended.
        std::int32_t expectFrame, plays;
        std::uint32_t state;
    };
    // A looping 60-frame schedule at frame 55 advanced by 10 frames continues at frame 5 plus
    // the start offset; without loop it ends; a zero-frame loop ends too instead of spinning.
    for (const Case& c : {Case{true, 60, 550000, 0, 5, 1, 1}, Case{true, 60, 550000, 20000, 7, 1, 1},
                          Case{false, 60, 550000, 0, -1, 1, 3}, Case{true, 0, 0, 0, -1, 1, 3}}) {
        SCOPED_TRACE(c.frames);
        // The controller outlives the loop, so the previous case's schedule is dropped here.
        controller_.RemoveAllSchedules();
        C::MccObject* schedule = Motion(c.frames);
        schedule->SetLoop(c.loop);
        schedule->SetStartOffset(&c.offset);
        // Set before the schedule starts, because starting places the time at this offset.
        schedule->SetState(1);
        // Comes after SetState(1), which would otherwise put the time back to the start offset.
        schedule->GetScheduler()->SetTimerTime(c.start);
        // Advance takes frames, not ticks: 550000 + 10 * 10000 = 650000, which is 50000 past the
        // 600000-tick end. Looping continues there at frame 5, or at 70000, frame 7, with an
        // offset of 20000.
        schedule->Advance(10.0f);
        if (c.expectFrame >= 0) {
            EXPECT_EQ(Now(schedule) / C::kScheduleTicksPerFrame, c.expectFrame);
        }
        EXPECT_EQ(schedule->GetPlays(), c.plays);
        EXPECT_EQ(schedule->GetState(), c.state);
        // A thousand more frames take the looping cases through many rounds and keep calling the
        // ended ones, all of which has to return.
        for (int i = 0; i < 1000; ++i) schedule->Advance(1.0f);
    }
}

// The override can shorten a schedule but not lengthen it: the effective length is the smaller of
// the two, so 700000 leaves 600000 and 100000 cuts it to 100000.
TEST_F(ScheduleControllerTest, EndOverrideAndRestartFromTheStartOffset) {
    C::MccObject* schedule = Motion(60);
    std::int32_t length = 0;
    schedule->GetLength(&length);
    EXPECT_EQ(length, 600000);
    const std::int32_t early = 100000, late = 700000, offset = 30000;
    schedule->SetEndOverride(&late);
    EXPECT_EQ(schedule->GetEffectiveLength(), 600000);
    schedule->SetEndOverride(&early);
    EXPECT_EQ(schedule->GetEffectiveLength(), early);
    schedule->SetStartOffset(&offset);
    schedule->SetState(1);
    // State 3 is the ended state. Going from there to 1 starts over at the start offset, 30000,
    // and not at 0 or at the time reached before.
    schedule->SetState(3);
    schedule->SetState(1);
    EXPECT_EQ(schedule->GetState(), 1u);
    EXPECT_EQ(Now(schedule), offset);
    // The scheduler underneath has to follow the object's state and be playing too.
    EXPECT_EQ(schedule->GetScheduler()->GetStatus(), S::kPlaying);
}

// Writes each clip notice as "who what". Several journals append to one vector, so the order
// between listeners is visible; the vector isn't owned and must outlive them.
struct Journal : IS::IScheduleClipListener {
    Journal(std::vector<std::string>* out, const char* who) : out_(out), who_(who) {}
    void OnClipEnter(IClip*) override { out_->push_back(who_ + " enter"); }
    void OnClipUpdate(IClip*, std::int32_t v) override { out_->push_back(who_ + " update " + std::to_string(v)); }
    void OnClipExit(IClip*) override { out_->push_back(who_ + " exit"); }
    void OnClipRelease(IClip*) override { out_->push_back(who_ + " release"); }
    void OnClipEvent(IClip*, std::int32_t v) override { out_->push_back(who_ + " event " + std::to_string(v)); }
    std::vector<std::string>* out_;
    std::string who_;
};

// Listeners are kept in three lists. A clip's notices go to the list for its schedule's kind and
// to the common one, and the kind is found through the scheduler the clip was entered with.
TEST_F(ScheduleControllerTest, ClipNoticesReachListenersByTheClipsScheduleKind) {
    std::vector<std::string> seen;
    Journal motion(&seen, "motion"), action(&seen, "action"), common(&seen, "common");
    EXPECT_TRUE(controller_.AddMotionListener(&motion));
    // A listener is held once per list; a repeated add is refused, so notices aren't doubled.
    EXPECT_FALSE(controller_.AddMotionListener(&motion));
    EXPECT_TRUE(controller_.AddActionListener(&action));
    EXPECT_TRUE(controller_.AddCommonListener(&common));
    EXPECT_FALSE(controller_.RemoveCommonListener(nullptr));

    S::Scheduler motionScheduler(&binary_, S::kMotionSchedule, &actors_, &clips_);
    S::Scheduler actionScheduler(&binary_, S::kActionSchedule, &actors_, &clips_);
    // Both clips are made over the same record, which leaves the scheduler given on entry as the
    // difference between them.
    const cuttest::Bytes record = cuttest::ClipRecord(0, 0, 0, 0, cuttest::RecExtra(0));
    cuttest::RecClip inMotion(record.data(), S::TypeEntry{}), inAction(record.data(), S::TypeEntry{});
    // Entering binds each clip to its scheduler. It has to happen before the notices below, which
    // depend on that scheduler's kind.
    S::ClipParameter pm(&motionScheduler), pa(&actionScheduler);
    inMotion.OnEnter(pm);
    inAction.OnEnter(pa);

    controller_.NotifyClipEnter(&inMotion);
    controller_.NotifyClipUpdate(&inAction, 4);
    controller_.NotifyClipExit(&inAction);
    controller_.NotifyClipRelease(&inMotion);
    controller_.NotifyClipEvent(&inAction, 9);
    // Five notices give nine entries: the exit notice reaches the common listener alone, while the
    // other four also reach the listener of the clip's kind, which is called first.
    EXPECT_EQ(seen, (std::vector<std::string>{"motion enter", "common enter", "action update 4", "common update 4",
                                              "common exit", "motion release", "common release", "action event 9",
                                              "common event 9"}));
    EXPECT_TRUE(controller_.RemoveMotionListener(&motion));
    EXPECT_FALSE(controller_.RemoveMotionListener(&motion));
}

// Writes every announcement it hears as "<who> <what>".
struct Announced : IS::IScheduleListener, IS::IMccListener, IS::IAccListener {
    Announced(std::vector<std::string>* out, const char* who) : out_(out), who_(who) {}
    void OnScheduleStart(IS::IScheduleObject*) override { Note("start"); }
    void OnScheduleEnd(IS::IScheduleObject*, std::int32_t flag) override { Note("end " + std::to_string(flag)); }
    void OnScheduleWaitBegin(IS::IScheduleObject*) override { Note("wait"); }
    void OnScheduleWaitEnd(IS::IScheduleObject*) override { Note("resume"); }
    void OnScheduleData(IS::IScheduleObject*, std::intptr_t v) override { Note("data " + std::to_string(v)); }
    void OnMccEvent(IS::IScheduleObject*) override { Note("start"); }
    void OnMccEnd(IS::IScheduleObject*, std::int32_t flag) override { Note("end " + std::to_string(flag)); }
    void OnMccData(IS::IScheduleObject*, std::intptr_t v) override { Note("data " + std::to_string(v)); }
    void OnAccEvent(IS::IScheduleObject*) override { Note("start"); }
    void OnAccEnd(IS::IScheduleObject*, std::int32_t flag) override { Note("end " + std::to_string(flag)); }
    void OnAccData(IS::IScheduleObject*, std::intptr_t v) override { Note("data " + std::to_string(v)); }
    void Note(const std::string& what) { out_->push_back(who_ + " " + what); }
    std::vector<std::string>* out_;
    std::string who_;
};

// Each announcement goes to the general listeners first and then to those of the object's kind.
// The return value is the number of listeners called.
TEST_F(ScheduleControllerTest, AnnouncementsReachScheduleListenersThenThoseOfTheObjectsKind) {
    std::vector<std::string> seen;
    Announced all(&seen, "all"), mcc(&seen, "mcc"), acc(&seen, "acc");
    EXPECT_TRUE(controller_.AddScheduleListener(&all));
    EXPECT_FALSE(controller_.AddScheduleListener(&all));
    EXPECT_TRUE(controller_.AddMccListener(&mcc));
    // Null is refused on adding and, further down, on removing.
    EXPECT_FALSE(controller_.AddMccListener(nullptr));
    EXPECT_TRUE(controller_.AddAccListener(&acc));
    IS::IScheduleObject* motion = Motion(60);
    data_ = LightData{&binary_, 60};
    IS::IScheduleObject* action = controller_.CreateActionSchedule(&data_);
    ASSERT_NE(motion, nullptr);
    ASSERT_NE(action, nullptr);

    // Two are reached: "all" and, for a motion schedule, "mcc". "acc" hears nothing.
    EXPECT_EQ(controller_.NotifyStart(motion), 2);
    EXPECT_EQ(controller_.NotifyData(action, 7), 2);
    // Waits reach one listener because the motion and action interfaces have no call for them.
    EXPECT_EQ(controller_.NotifyWaitBegin(motion), 1);
    EXPECT_EQ(controller_.NotifyWaitEnd(action), 1);
    EXPECT_EQ(controller_.NotifyEnd(action, 1), 2);
    EXPECT_EQ(controller_.NotifyEnd(motion, 0), 2);
    EXPECT_EQ(seen, (std::vector<std::string>{"all start", "mcc start", "all data 7", "acc data 7", "all wait",
                                              "all resume", "all end 1", "acc end 1", "all end 0", "mcc end 0"}));

    EXPECT_TRUE(controller_.RemoveMccListener(&mcc));
    EXPECT_FALSE(controller_.RemoveMccListener(&mcc));
    EXPECT_TRUE(controller_.RemoveScheduleListener(&all));
    EXPECT_FALSE(controller_.RemoveAccListener(nullptr));
    // With "all" and "mcc" removed, the motion schedule has no one left to tell and the action
    // schedule still has "acc".
    seen.clear();
    EXPECT_EQ(controller_.NotifyStart(motion), 0);
    EXPECT_EQ(controller_.NotifyStart(action), 1);
    EXPECT_EQ(seen, (std::vector<std::string>{"acc start"}));
}

// The character listener's motion-schedule listener joins the actor's controller when a model
// is made and leaves it when deleted; an actor deleted first takes its controller along.
TEST_F(ScheduleControllerTest, TheMotionListenerLeavesTheControllersItJoined) {
    namespace L = Eng::Cut::Listeners;
    // Made by the fixture's controller but announced through the actors' controllers below. It is
    // merely the object being announced, so it needn't belong to the controller that notifies.
    IS::IScheduleObject* motion = Motion(60);
    ASSERT_NE(motion, nullptr);
    Eng::Fw::SceneObject::Actor actor("hero", 1, nullptr);
    C::ScheduleController* controller = actor.CreateScheduleController();
    ASSERT_NE(controller, nullptr);
    S::VirtualActor bound;
    bound.SetIActor(&actor);
    // On the heap, so that its destruction can be placed between two checks.
    auto* character = new L::CutCharacterListener();
    character->CreateModel(nullptr, &bound);
    character->CreateModel(nullptr, &bound);  // once is enough
    // The count of 1 after two CreateModel calls shows that the listener joined once.
    EXPECT_EQ(controller->NotifyStart(motion), 1);
    delete character;
    EXPECT_EQ(controller->NotifyStart(motion), 0);

    // Heap-allocated as well, because this actor has to end before the character listener does.
    auto* gone = new Eng::Fw::SceneObject::Actor("extra", 1, nullptr);
    gone->CreateScheduleController();
    bound.SetIActor(gone);
    character = new L::CutCharacterListener();
    character->CreateModel(nullptr, &bound);
    EXPECT_EQ(gone->GetScheduleController()->NotifyStart(motion), 1);
    // The binding is cleared before the actor is deleted, so `bound` doesn't keep a pointer to it.
    bound.SetIActor(nullptr);
    delete gone;
    delete character;  // leaves nothing behind to reach
}

TEST_F(ScheduleControllerTest, SingletonsAreSharedAndHandedToNewSchedules) {
    // Only the address of this variable matters; the singletons hand it back unchanged.
    int application = 0;
    // Run without QuietScheduleWorld, so the test releases the singletons itself at the end.
    ASSERT_TRUE(C::SetupScheduleSingletons(&application));
    S::ActorFactory* actors = C::GetScheduleActorFactory();
    ASSERT_NE(actors, nullptr);
    EXPECT_TRUE(actors->Contains("ProxyActor"));
    ASSERT_NE(C::GetScheduleClipFactory(), nullptr);
    EXPECT_TRUE(C::GetScheduleClipFactory()->Contains("IfClip"));
    // A repeated setup keeps the factories already made. Pointers taken earlier stay valid, as the
    // comparison with `actors` shows.
    C::SetupScheduleSingletons(&application);
    EXPECT_EQ(C::GetScheduleActorFactory(), actors);  // made once
    EXPECT_EQ(C::GetScheduleApplication(), &application);
    // Handed over to the singletons, so the test doesn't delete it. Passing the same pointer twice
    // must not free it, since it is still in use afterwards.
    auto* holders = new S::ClipListenerHolderContainer();
    C::SetClipListenerHolders(holders);
    C::SetClipListenerHolders(holders);  // the same container is kept, not deleted
    // Created after the holders were set: the schedule's scheduler receives them even though it
    // comes from the fixture's own maker.
    C::MccObject* schedule = Motion(10);
    ASSERT_NE(schedule, nullptr);
    EXPECT_EQ(schedule->GetScheduler()->GetClipListenerHolders(), holders);
    // The schedule refers to the shared holders, so it is removed before they are released.
    controller_.RemoveAllSchedules();
    C::ReleaseScheduleSingletons();
    EXPECT_EQ(C::GetScheduleActorFactory(), nullptr);
    EXPECT_EQ(C::GetScheduleClipListenerHolders(), nullptr);
    EXPECT_EQ(C::GetScheduleApplication(), nullptr);
}

// The row is a base of 158 plus the update level, so level 50 gives 208; the task's name stays the
// same.
TEST_F(ScheduleControllerTest, UpdateLevelMovesTheTaskRow) {
    EXPECT_EQ(controller_.GetTaskNode().row, 158);
    controller_.SetUpdateLevel(50);
    EXPECT_EQ(controller_.GetTaskNode().row, 208);
    EXPECT_EQ(std::string(controller_.GetTaskNode().name), "UPDATE_SCHEDULE_CONTROLLER");
}

// The actor's own controller follows the actor's level, also when it is made after the level
// changed, and DeleteModel drops its schedules.
TEST_F(ScheduleControllerTest, TheActorsControllerRunsInTheActorsRows) {
    Eng::Fw::SceneObject::Actor actor("hero", 1, nullptr);
    // The controller doesn't exist yet. When it is made it has to pick up the sum of offset and
    // level, 10 + 40 = 50.
    actor.SetUpdateLevelOffset(10);
    actor.SetUpdateLevel(40);
    EXPECT_EQ(actor.GetScheduleNotifications(), nullptr);
    C::ScheduleController* controller = actor.CreateScheduleController();
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(actor.GetScheduleController(), controller);
    // Cutscene listeners reach the controller's announcements through the actor.
    EXPECT_EQ(actor.GetScheduleNotifications(), static_cast<IS::IScheduleNotifications*>(controller));
    // A second request gives null and not the existing controller; GetScheduleController is the
    // way to reach that one.
    EXPECT_EQ(actor.CreateScheduleController(), nullptr);  // made once
    EXPECT_EQ(controller->GetTaskNode().row, 158 + 50);
    actor.SetUpdateLevel(70);
    EXPECT_EQ(controller->GetTaskNode().row, 158 + 80);
    // The offset stays in force when the level returns to 0, which leaves row 168.
    actor.SetUpdateLevel(0);
    EXPECT_EQ(controller->GetTaskNode().row, 158 + 10);

    data_ = LightData{&binary_, 5};
    ASSERT_NE(controller->CreateMotionSchedule(&data_), nullptr);
    EXPECT_EQ(controller->GetScheduleCount(), 1);
    // The controller itself survives DeleteModel and can still be asked; just its list is emptied.
    actor.DeleteModel();
    EXPECT_EQ(controller->GetScheduleCount(), 0);
}

// Uses the real light-scheduler path in place of MakeLight: bytes become a node, and the node's
// type code decides the schedule's kind.
TEST(ScheduleControllerNodes, LightScheduleNodesBuildRealSchedulers) {
    namespace SG = Eng::Dw::SceneGraph;
    QuietScheduleWorld world;
    ASSERT_TRUE(world.Ready());
    {
        // The inner block ends the nodes, the factory and the controller before the world releases
        // the singletons and the heap.
        cuttest::LightSpec spec;
        spec.actors = {cuttest::MotionRecord(0, 0, 1), cuttest::LayerRecord(1, 0, 0x41, 0, {{1, 2, 3}})};
        spec.blocks[0].length = 60 * C::kScheduleTicksPerFrame;
        const cuttest::Bytes image = cuttest::WriteLightSchedule(spec);
        S::CutSceneResourceNodeFactory factory;
        C::ScheduleController controller(nullptr);
        // Both rounds use the same image; "mcb" makes a motion schedule of it and "acb" an action
        // schedule.
        for (const char* kind : {"mcb", "acb"}) {
            SCOPED_TRACE(kind);
            std::uint32_t type = SG::Resource::MakeTypeCode(kind);
            SG::ReferencePtr<SG::Resource::ResourceNode> node;
            factory.CreateNodeFromMemory(node, &type, "light", image.data(), std::uint32_t(image.size()), 0);
            ASSERT_TRUE(node);
            IS::IScheduleObject* schedule = controller.CreateSchedule(node.Get());
            ASSERT_NE(schedule, nullptr);
            std::int32_t length = 0;
            schedule->GetLength(&length);
            // The length comes from the block written into the image, 60 frames, as no LightData
            // supplies one here.
            EXPECT_EQ(length, 60 * C::kScheduleTicksPerFrame);
            // MccObject and AccObject each have their own GetScheduler, so the cast has to follow
            // IsMotion().
            S::Scheduler* scheduler = schedule->IsMotion() ? static_cast<C::MccObject*>(schedule)->GetScheduler()
                                                           : static_cast<C::AccObject*>(schedule)->GetScheduler();
            EXPECT_EQ(scheduler->GetKind(), schedule->IsMotion() ? S::kMotionSchedule : S::kActionSchedule);
            if (schedule->IsMotion()) {
                EXPECT_NE(static_cast<Eng::Cut::Plugins::MccScheduler*>(scheduler)->GetLayerActor(0), nullptr);
            }
            // Leaves the list empty, which the counts of 0 further down depend on.
            controller.RemoveSchedule(schedule);
        }
        // A node of another kind, even over schedule bytes, is no schedule.
        std::uint32_t physics = SG::Resource::MakeTypeCode("phb");
        SG::ReferencePtr<SG::Resource::ResourceNode> other;
        // The factory makes the node whatever its type code says; it is CreateSchedule that turns
        // the kind down.
        factory.CreateNodeFromMemory(other, &physics, "light", image.data(), std::uint32_t(image.size()), 0);
        ASSERT_TRUE(other);
        EXPECT_EQ(controller.CreateSchedule(other.Get()), nullptr);
        EXPECT_EQ(controller.GetScheduleCount(), 0);
        // A damaged image builds nothing.
        cuttest::Bytes broken = image;
        // Cut to 40 bytes. The node still comes into being because its creation doesn't judge the
        // contents; the damage shows when a scheduler is to be built from it.
        broken.resize(40);
        std::uint32_t type = SG::Resource::MakeTypeCode("mcb");
        SG::ReferencePtr<SG::Resource::ResourceNode> node;
        factory.CreateNodeFromMemory(node, &type, "light", broken.data(), std::uint32_t(broken.size()), 0);
        ASSERT_TRUE(node);
        EXPECT_EQ(controller.CreateSchedule(node.Get()), nullptr);
        EXPECT_EQ(controller.GetScheduleCount(), 0);
    }
}

// Records what the schedules ask of the model's motions.
class MotionJournal final : public kivatest::NullMotionController {
public:
    // Every load answers layer 4, which is the 4 in the expected call lists; the node itself isn't
    // looked at.
    std::int32_t LoadMotion(ResourceNode*) override { return 4; }
    void PlayLayer(std::int32_t layer, std::uint8_t priority) override {
        calls.push_back("play " + std::to_string(layer) + " " + std::to_string(priority));
    }
    void StopLayer(std::int32_t layer) override { calls.push_back("stop " + std::to_string(layer)); }
    void RemoveLayer(std::int32_t layer) override { calls.push_back("remove " + std::to_string(layer)); }
    std::int32_t GetRootMode() override { return 1; }
    bool IsRootMotionAdvance() override { return true; }

    std::vector<std::string> calls;
};

// Hands out its own journal as the motion controller, so a test can read what a schedule did to
// the actor.
class MotionActor final : public kivatest::NullActor {
public:
    IS::IMotionController* GetMotionController() override { return &motions; }
    MotionJournal motions;
};

// Every lookup of a schedule's motion finds the one node.
class OneNodeReference final : public S::ResourceReference {
public:
    // The base gets no sources at all, since both lookups are overridden. The node is borrowed and
    // must outlive the reference.
    explicit OneNodeReference(ResourceNode* node) : ResourceReference(nullptr, nullptr, nullptr, nullptr), node_(node) {}
    ResourceNode* FindResource(ICutResourceListener*, std::int32_t) override { return node_; }
    ResourceNode* FindResourceByName(ICutResourceListener*, const ::FixedName&, std::uint32_t) override {
        return node_;
    }

private:
    ResourceNode* node_;
};

// Keeps the observer's calls in order, without saying which schedule they came from.
struct ObserverJournal final : IS::IScheduleObserver {
    void OnScheduleStarted(IS::IScheduleObject*) override { seen.push_back("started"); }
    void OnScheduleLooped(IS::IScheduleObject*) override { seen.push_back("looped"); }
    void OnScheduleEnded(IS::IScheduleObject*) override { seen.push_back("ended"); }
    std::vector<std::string> seen;
};

// A single observer hears all schedules of the controller. It learns of motion schedules starting,
// looping and ending, but not of an action schedule's start.
TEST_F(ScheduleControllerTest, TheObserverHearsStartsLoopsAndEnds) {
    ObserverJournal observer;
    controller_.SetScheduleObserver(&observer);
    C::MccObject* looping = Motion(60);
    looping->SetLoop(true);
    looping->SetState(1);
    // Ten frames on from 550000 passes the end at 600000, so the advance below crosses it: the
    // looping schedule reports a loop and the other one its end.
    looping->GetScheduler()->SetTimerTime(550000);
    looping->Advance(10.0f);
    C::MccObject* once = Motion(60);
    once->SetState(1);
    once->GetScheduler()->SetTimerTime(550000);
    once->Advance(10.0f);
    EXPECT_EQ(observer.seen, (std::vector<std::string>{"started", "looped", "started", "ended"}));
    // An action schedule is not announced when it starts.
    observer.seen.clear();
    // Reuses the data_ left by the last Motion(60).
    controller_.CreateActionSchedule(&data_)->SetState(1);
    EXPECT_TRUE(observer.seen.empty());
    controller_.SetScheduleObserver(nullptr);
    // A full length of 60 frames makes the schedule wrap again, now with no observer to tell.
    looping->Advance(60.0f);
    EXPECT_TRUE(observer.seen.empty());
}

// A motion schedule over a light node: its motion layer plays at level + base level and
// stops with the schedule; MccParameter answers from the schedule's layers.
TEST(ScheduleControllerNodes, MotionSchedulesPlayTheirLayerAndAnswerTheirParameters) {
    namespace SG = Eng::Dw::SceneGraph;
    QuietScheduleWorld world;
    ASSERT_TRUE(world.Ready());
    {
        // One command record and two layer records; the layers become tracks 0 and 1 of the
        // parameter.
        cuttest::LightSpec spec;
        // The parameter's flags are the record's byte 9; byte 12 holds the record's own flags.
        cuttest::Bytes command = cuttest::MotionRecord(0, 0, 2, 0x40);
        command[9] = 0x05;
        spec.actors = {command, cuttest::LayerRecord(1, 0, 0x41, 0, {{1, 2, 3}}),
                       cuttest::LayerRecord(1, 0, 0x00, 0, {})};
        spec.blocks[0].length = 60 * C::kScheduleTicksPerFrame;
        const cuttest::Bytes image = cuttest::WriteLightSchedule(spec);
        S::CutSceneResourceNodeFactory factory;
        std::uint32_t type = SG::Resource::MakeTypeCode("mcb");
        SG::ReferencePtr<SG::Resource::ResourceNode> node;
        factory.CreateNodeFromMemory(node, &type, "light", image.data(), std::uint32_t(image.size()), 0);
        ASSERT_TRUE(node);
        MotionActor actor;
        C::ScheduleController controller(&actor);
        auto* schedule = static_cast<C::MccObject*>(controller.CreateSchedule(node.Get()));
        ASSERT_NE(schedule, nullptr);
        auto* scheduler = static_cast<Eng::Cut::Plugins::MccScheduler*>(schedule->GetScheduler());

        // Nothing loaded yet: no layer to play.
        schedule->SetState(1);
        schedule->SetState(0);
        EXPECT_TRUE(actor.motions.calls.empty());
        EXPECT_EQ(schedule->GetMotionLayer(), -1);

        // Any node will do as the motion, because MotionJournal doesn't read it. The reference has
        // to be set before CreateMotion, which looks the motion up through it.
        OneNodeReference reference(node.Get());
        scheduler->SetResourceReference(&reference);
        ASSERT_TRUE(scheduler->CreateMotion(&actor));
        EXPECT_EQ(schedule->GetMotionLayer(), 4);
        // Level and base level are added when the layer is played: 3 + 10 = 13, the second number
        // in "play 4 13". They are set before the start so that it applies.
        schedule->SetLevel(3);
        schedule->SetBaseLevel(10);
        // The calls trace as follows: starting plays the layer, ending stops it, restarting from
        // the end stops it once more and plays it, and the pause adds nothing.
        schedule->SetState(1);
        schedule->SetState(3);
        schedule->SetState(1);  // from the end: stop, then play again
        schedule->SetState(2);  // a pause keeps the layer
        EXPECT_EQ(actor.motions.calls,
                  (std::vector<std::string>{"play 4 13", "stop 4", "stop 4", "play 4 13"}));

        // Belongs to the schedule, so it isn't deleted here, unlike the one from MakeMccParameter,
        // which the caller owns.
        IS::IMccParameter* p = schedule->GetParameter();
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->GetTrackCount(), 2u);
        EXPECT_EQ(p->GetFlags(), 0x05);
        // The parameter the cutscene's motion clips get from the maker reads the same record.
        std::unique_ptr<IS::IMccParameter> made(C::MakeMccParameter(scheduler));
        EXPECT_EQ(made->GetFlags(), 0x05);
        EXPECT_EQ(made->GetTrackCount(), 2u);
        EXPECT_EQ(p->GetLoopStart(), 0);
        EXPECT_EQ(p->GetChunkCount(), 0);
        struct Case {
            std::int32_t track;
            bool enabled;
            std::int32_t data;
        };
        // Track 0 is the layer with data, track 1 the empty and disabled one. 2 equals the track
        // count and -1 lies below the range; both are answered like a disabled track.
        for (const Case& c : {Case{0, true, 1}, Case{1, false, 0}, Case{2, false, 0}, Case{-1, false, 0}}) {
            SCOPED_TRACE(c.track);
            EXPECT_EQ(p->IsTrackEnabled(c.track), c.enabled);
            EXPECT_EQ(p->HasTrackData(c.track), c.data);
            EXPECT_EQ(p->GetTrackData(c.track) != nullptr, c.data > 0);
            if (!c.enabled) {
                EXPECT_EQ(p->GetTrackName(c.track), nullptr);
            }
        }
        // `reference` is declared after the controller and would be destroyed before it, so it is
        // detached while the scheduler still exists.
        scheduler->SetResourceReference(nullptr);
        controller.RemoveAllSchedules();
    }
}

}  // namespace

namespace {

// Where KeepNestedLog stores its lines: a log callback has no argument for a destination. Null
// means that nothing is kept.
std::vector<std::string>* gNestedLog = nullptr;
// Keeps lines of level 2 alone. The text is copied into a string, so it stays usable after the
// call.
int KeepNestedLog(const char* text, int level) {
    if (gNestedLog && level == 2) gNestedLog->push_back(text);
    return 0;
}

// A light schedule of `kind` whose clips name nested schedules: each entry is the clip type
// ("ActionClip" or "MotionClip") and the name of the resource it plays ("acb" or "mcb" by the
// clip type).
cuttest::Bytes NestingSchedule(const char* kind, const std::vector<std::pair<std::string, std::string>>& clips) {
    namespace SG = Eng::Dw::SceneGraph;
    cuttest::LightSpec spec;
    // The order matters, because other entries refer to these strings by index: 3 is "ActionClip"
    // and 4 is "MotionClip".
    spec.strings = {"MotionCommand", "LayerActor", "ActionActor", "ActionClip", "MotionClip"};
    // Clip type 0 is therefore the action clip and 1 the motion clip, which is the index the clip
    // records below are given.
    spec.clipTypes = {{3, 1}, {4, 2}};
    if (std::string(kind) == "mcb") {
        spec.actors = {cuttest::MotionRecord(0, 0, 1), cuttest::LayerRecord(1, 0, 0x41, 0, {{1, 2, 3}})};
    } else {
        cuttest::Bytes action(12, 0);
        action[2] = 2;
        cuttest::Put16(action, 0, 12);
        spec.actors = {action};
    }
    spec.blocks[0].length = 60 * C::kScheduleTicksPerFrame;
    // Emptied first so that entry k belongs to clip k; an entry already there would shift every
    // id.
    spec.resourceIds.clear();
    for (std::size_t k = 0; k < clips.size(); ++k) {
        const bool motion = clips[k].first == "MotionClip";
        cuttest::Bytes tail(motion ? 28 : 24, 0);
        cuttest::Put32(tail, 0, static_cast<std::uint32_t>(k));  // the resource id
        spec.blocks[0].clips.push_back(cuttest::ClipRecord(motion ? 1 : 0, 0, 0, static_cast<std::int16_t>(k), tail));
        // The resource kind follows the clip type, not the named schedule. A MotionClip naming an
        // "acb" schedule thus asks for an "mcb" of that name and finds none.
        spec.resourceIds.push_back({clips[k].second, SG::Resource::MakeTypeCode(motion ? "mcb" : "acb")});
    }
    return cuttest::WriteLightSchedule(spec);
}

// The actor's own resources answer a motion schedule's motion: the schedule loads it into the
// actor's motion controller when it is made and takes it out again when it goes.
class MotionHoldingActor final : public kivatest::NullActor {
public:
    IS::IMotionController* GetMotionController() override { return &motions; }
    ResourceNode* FindResource(std::uint32_t kind, const ::FixedName& name) override {
        // Logs the lookup before answering, so failed ones are seen too. A "?" marks any kind
        // other than "mtb".
        lookups.push_back(std::string(name.c_str()) + (kind == Eng::Dw::SceneGraph::Resource::MakeTypeCode("mtb") ? " mtb" : " ?"));
        return std::string(name.c_str()) == "walk_m" ? motion : nullptr;
    }
    MotionJournal motions;
    // Borrowed; null makes the actor one that holds no motion.
    ResourceNode* motion = nullptr;
    std::vector<std::string> lookups;
};

TEST(ScheduleControllerNodes, AMotionScheduleLoadsItsMotionFromTheActorsResources) {
    namespace SG = Eng::Dw::SceneGraph;
    QuietScheduleWorld world;
    ASSERT_TRUE(world.Ready());
    {
        cuttest::LightSpec spec;
        spec.actors = {cuttest::MotionRecord(0, 0, 1), cuttest::LayerRecord(1, 0, 0x41, 0, {{1, 2, 1}})};
        spec.blocks[0].length = 60 * C::kScheduleTicksPerFrame;
        // The name the schedule asks the actor for, and the kind under which it asks.
        spec.resourceIds = {{"walk_m", SG::Resource::MakeTypeCode("mtb")}};
        const cuttest::Bytes image = cuttest::WriteLightSchedule(spec);
        S::CutSceneResourceNodeFactory factory;
        std::uint32_t type = SG::Resource::MakeTypeCode("mcb");
        SG::ReferencePtr<SG::Resource::ResourceNode> node;
        factory.CreateNodeFromMemory(node, &type, "walk", image.data(), std::uint32_t(image.size()), 0);
        ASSERT_TRUE(node);
        // Runs the same image with and without a motion in the actor; the schedule has to be
        // created in both cases.
        for (const bool holds : {true, false}) {
            SCOPED_TRACE(holds ? "the actor holds the motion" : "the actor holds no motion");
            MotionHoldingActor actor;
            actor.motion = holds ? node.Get() : nullptr;
            C::ScheduleController controller(&actor);
            auto* schedule = static_cast<C::MccObject*>(controller.CreateSchedule(node.Get()));
            ASSERT_NE(schedule, nullptr);
            // Checked before the schedule is started: the lookup already happens during creation.
            ASSERT_FALSE(actor.lookups.empty());
            EXPECT_EQ(actor.lookups.front(), "walk_m mtb");
            // 4 is what MotionJournal answers to a load. Without a motion nothing is loaded and
            // the layer stays at -1.
            EXPECT_EQ(schedule->GetMotionLayer(), holds ? 4 : -1);
            schedule->SetState(1);
            controller.RemoveAllSchedules();
            // With levels left at their defaults the layer plays at 0, and removing the schedule
            // takes the layer out. Without a motion neither call is made, even though the schedule
            // was started.
            EXPECT_EQ(actor.motions.calls, holds ? (std::vector<std::string>{"play 4 0", "remove 4"})
                                                 : std::vector<std::string>{});
        }
    }
}

}  // namespace

// Every nested schedule a schedule names is built once as a check (and its own nested ones):
// a damaged one makes the answer false, an absent one is passed over, and a schedule that
// names itself stops at the depth limit with one report.
TEST(ScheduleControllerNodes, ResolvingNestedSchedulesBuildsEachOneTheyName) {
    namespace SG = Eng::Dw::SceneGraph;
    namespace Pl = Eng::Cut::Plugins;
    // Does the work of QuietScheduleWorld by hand because this test has to read the log instead of
    // silencing it.
    memtest::SeparateHeap heap{1 << 22};
    Eng::Memory::Alternative::SetResourceSeparateHeap(heap.Get());
    const Eng::EngineLogFunction saved = Eng::engineLogCallback;
    std::vector<std::string> log;
    gNestedLog = &log;
    Eng::engineLogCallback = &KeepNestedLog;
    ASSERT_TRUE(C::SetupScheduleSingletons(nullptr));
    // Adds to the clip factory that the setup just made, so it can't come earlier.
    Pl::RegistMotionClips(*C::GetScheduleClipFactory());
    {
        Eng::Fw::SceneObject::Actor actor("hero", 1, nullptr);
        // Needed before the first AddReference; the actor's references are where the names in the
        // clips are looked up.
        ASSERT_NE(actor.CreateReferenceResource(), nullptr);
        S::CutSceneResourceNodeFactory factory;
        std::vector<SG::ReferencePtr<SG::Resource::ResourceNode>> nodes;
        auto add = [&](const char* name, const char* kind, cuttest::Bytes image) {
            std::uint32_t type = SG::Resource::MakeTypeCode(kind);
            SG::ReferencePtr<SG::Resource::ResourceNode> node;
            factory.CreateNodeFromMemory(node, &type, name, image.data(), std::uint32_t(image.size()), 0);
            // An assertion inside a lambda leaves just the lambda and the test would run on, so
            // the count of 8 nodes is asserted after the last add.
            ASSERT_TRUE(node);
            actor.AddReference(node.Get(), -1);
            nodes.push_back(node);
        };
        // Shortened like this it still makes a node and can be found by name, but no scheduler can
        // be built from it.
        cuttest::Bytes broken = NestingSchedule("acb", {});
        broken.resize(40);
        add("plainA", "acb", NestingSchedule("acb", {}));
        add("plainM", "mcb", NestingSchedule("mcb", {}));
        add("broken", "acb", broken);
        add("middle", "mcb", NestingSchedule("mcb", {{"ActionClip", "plainA"}, {"MotionClip", "plainM"}}));
        add("deep", "acb", NestingSchedule("acb", {{"ActionClip", "broken"}}));
        // Three entries that lead back to themselves: "self" directly, "ping" and "pong" through
        // each other. Following them would never end without a depth limit.
        add("self", "acb", NestingSchedule("acb", {{"ActionClip", "self"}}));
        add("ping", "acb", NestingSchedule("acb", {{"MotionClip", "pong"}}));
        add("pong", "mcb", NestingSchedule("mcb", {{"ActionClip", "ping"}}));
        ASSERT_EQ(nodes.size(), 8u);

        // `resolved` is the expected answer and `reported` says whether the depth limit is hit. A
        // damaged schedule gives false without such a report.
        struct Case {
            std::vector<std::pair<std::string, std::string>> clips;
            bool resolved;
            bool reported;
        };
        const std::vector<Case> cases = {
            {{}, true, false},
            {{{"ActionClip", "plainA"}, {"MotionClip", "plainM"}}, true, false},
            {{{"MotionClip", "middle"}}, true, false},                                // two levels down
            {{{"ActionClip", "missing"}, {"MotionClip", "plainM"}}, true, false},     // absent: passed over
            {{{"MotionClip", "plainA"}}, true, false},                                // no "mcb" of that name
            {{{"ActionClip", "broken"}, {"MotionClip", "plainM"}}, false, false},
            {{{"ActionClip", "deep"}}, false, false},                                 // a failure further down
            {{{"ActionClip", "self"}}, false, true},
            {{{"ActionClip", "ping"}}, false, true},                                  // a cycle through two
        };
        C::ScheduleController controller(&actor);
        for (std::size_t k = 0; k < cases.size(); ++k) {
            SCOPED_TRACE(k);
            // Drops the lines of earlier cases, so the report count below belongs to this one.
            log.clear();
            const cuttest::Bytes image = NestingSchedule("acb", cases[k].clips);
            std::uint32_t type = SG::Resource::MakeTypeCode("acb");
            SG::ReferencePtr<SG::Resource::ResourceNode> node;
            factory.CreateNodeFromMemory(node, &type, "top", image.data(), std::uint32_t(image.size()), 0);
            ASSERT_TRUE(node);
            IS::IScheduleObject* schedule = controller.CreateSchedule(node.Get());
            ASSERT_NE(schedule, nullptr);
            S::Scheduler* scheduler = static_cast<C::AccObject*>(schedule)->GetScheduler();
            S::ClipIterator walker;
            // Does two things in one call: it checks the nested schedules and sets the walker on
            // the scheduler's clips of the given type. The "ping" case runs through a MotionClip,
            // so the check follows both clip types although "ActionClip" is passed.
            EXPECT_EQ(controller.ResolveNestedSchedules(&walker, scheduler, "ActionClip"), cases[k].resolved);
            std::size_t actionClips = 0;
            // The walker must be usable even when the answer is false, since this count is checked
            // for the failing cases too.
            for (; walker.Valid(); walker.Next()) ++actionClips;
            std::size_t expected = 0;
            // Counts the top level alone: "missing" with "plainM" gives 1, and "middle", a motion
            // clip that holds an action clip, gives 0.
            for (const auto& clip : cases[k].clips) expected += clip.first == "ActionClip" ? 1 : 0;
            EXPECT_EQ(actionClips, expected);
            // One line in total, however many levels the recursion has to come back through.
            const std::size_t reports =
                std::count_if(log.begin(), log.end(), [](const std::string& line) { return line.find("too deep") != std::string::npos; });
            EXPECT_EQ(reports, cases[k].reported ? 1u : 0u);
            controller.RemoveSchedule(schedule);
        }
        // Without a schedule there is nothing to build, and the walker walks nothing.
        S::ClipIterator walker;
        EXPECT_TRUE(controller.ResolveNestedSchedules(&walker, nullptr, "ActionClip"));
        EXPECT_FALSE(walker.Valid());
    }
    // The actor, the nodes and the controller ended with the block above, so the singletons can go
    // now. The log pointer and callback are reset because `log` is a local, and the heap is
    // withdrawn last, before it is destroyed on return.
    C::ReleaseScheduleSingletons();
    gNestedLog = nullptr;
    Eng::engineLogCallback = saved;
    Eng::Memory::Alternative::SetResourceSeparateHeap(nullptr);
}
