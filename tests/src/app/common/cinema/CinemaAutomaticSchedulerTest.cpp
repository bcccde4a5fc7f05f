// The live event's scheduler over recording ports: the camera slots and kinds, the planning of
// shot kinds over a talk, the tasks it runs and the light, the screen and the subjects.
#include <app/common/cinema/CinemaAutomaticScheduler.h>
#include <util/lib_sys/DebugLog.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using vireo::cinema::AutomaticFillLight;
using vireo::cinema::AutomaticTalkCameraRequest;
using vireo::cinema::CameraResult;
using vireo::cinema::CinemaAutomaticScheduler;
using vireo::cinema::CinemaAutomaticTaskBase;
using vireo::cinema::CinemaAutomaticTaskCamera;
using Req = AutomaticTalkCameraRequest;

FixedName N(const char* text) { return FixedName::fromText(text); }

// Stands in for the outside world of the scheduler. Calls that act on cameras, screen or subjects
// are written to the log as text in call order, and questions are answered from fields that a test
// sets beforehand.
struct Ports : vireo::cinema::AutomaticSchedulerPorts {
    std::vector<std::string> log;
    // The clock moves when a test sets it, so deadlines can be checked to the millisecond.
    std::uint32_t now = 0;
    bool side = true;
    bool cameraMade = true;
    std::uint32_t activationValue = 40;
    std::int16_t extraFlags = 0;
    std::set<std::string> tall, shortOnes, riding;
    // Handles by object name. A name missing here is an object that does not exist: findObject
    // answers -1 and bodyCenterMatrix answers false.
    std::map<std::string, std::int32_t> objects;
    std::vector<AutomaticFillLight> lights;
    int lastWasMovingCleared = 0;

    std::uint32_t elapsedMs() override { return now; }
    void generate(CameraResult* result, const vireo::cinema::AutomaticCameraRequest& request) override {
        log.push_back(std::string("generate ") + request.participants[0].c_str() + " kind " +
                      std::to_string(request.cameraKind));
        // The attempt is logged before this return and the result is left untouched, so a test can
        // tell a failed generation from one that was not asked for.
        if (!cameraMade) return;
        // Bit 0 marks a result that holds a camera; extraFlags lets a test add further bits, such
        // as 8 for a fallback move.
        result->flags = std::int16_t(1 | extraFlags);
        result->activationValue = activationValue;
        result->targetFollow.name = request.participants[0];
    }
    bool sideChosen() override { return side; }
    void clearLastWasMoving() override { ++lastWasMovingCleared; }
    bool isTallSubject(const FixedName& n) override { return tall.count(n.c_str()) != 0; }
    bool isShortSubject(const FixedName& n) override { return shortOnes.count(n.c_str()) != 0; }
    bool isSameSpot(const FixedName&, const FixedName&) override { return false; }
    void cancelOtherCameraCommands(std::int32_t slot) override { log.push_back("cancel " + std::to_string(slot)); }
    void setCameraEffect(std::int32_t slot, std::int32_t v) override {
        log.push_back("effect " + std::to_string(slot) + " " + std::to_string(v));
    }
    void setCameraMode(std::int32_t slot, std::int32_t m) override {
        log.push_back("mode " + std::to_string(slot) + " " + std::to_string(m));
    }
    void moveCamera(std::int32_t slot, const CameraResult&, bool delayed) override {
        log.push_back("move " + std::to_string(slot) + (delayed ? " delayed" : ""));
    }
    void activateCamera(std::int32_t slot, std::uint32_t delay) override {
        log.push_back("activate " + std::to_string(slot) + " " + std::to_string(delay));
    }
    void screenFade(std::int32_t kind, float time) override {
        log.push_back("fade " + std::to_string(kind) + " " + std::to_string(int(time)));
    }
    // Lights are kept as values and not as log lines, so comparisons of the whole log do not
    // contain them.
    void setFillLight(const AutomaticFillLight& light) override { lights.push_back(light); }
    void addFillLight() override { log.push_back("light added"); }
    void removeFillLight() override { log.push_back("light removed"); }
    bool bodyCenterMatrix(const FixedName& name, ::Varn::Kiva::Engine::Math::Matrix44* out) override {
        if (objects.count(name.c_str()) == 0) return false;
        out->setIdentity();  // facing +Z
        return true;
    }
    std::int32_t findObject(const FixedName& name) override {
        auto it = objects.find(name.c_str());
        return it == objects.end() ? -1 : it->second;
    }
    bool isRiding(std::int32_t object) override {
        // The riding set holds names but the question comes with a handle, so the map is searched
        // backwards. A handle that is not in it counts as not riding.
        for (const auto& [name, handle] : objects) {
            if (handle == object) return riding.count(name) != 0;
        }
        return false;
    }
    void postCommand233(std::int32_t object) override { log.push_back("233 " + std::to_string(object)); }

    std::vector<std::string> only(const char* prefix) const {
        std::vector<std::string> out;
        for (const auto& line : log) {
            // rfind with start position 0 can match at the beginning alone, which makes this a
            // starts-with test. The order of the calls is preserved.
            if (line.rfind(prefix, 0) == 0) out.push_back(line);
        }
        return out;
    }
};

Req line(const char* first, const char* talk, std::uint32_t flags = Req::kCamera, const char* second = "") {
    Req r;
    r.firstName = N(first);
    r.secondName = N(second);
    r.talkId = N(talk);
    r.flags = flags;
    // Wider than 24 bits on purpose: the camera task is expected to keep 0x234567, the low 24
    // bits.
    r.duration = 0x1234567;
    return r;
}

// Walks the scheduler's task list and skips tasks that are not cameras. The pointers belong to the
// scheduler, so they must not be used after an update or clearTasks has removed the tasks.
std::vector<CinemaAutomaticTaskCamera*> cameras(const CinemaAutomaticScheduler& s) {
    std::vector<CinemaAutomaticTaskCamera*> out;
    for (CinemaAutomaticTaskBase* t = s.firstTask(); t; t = t->next) {
        if (auto* c = t->asCamera()) out.push_back(c);
    }
    return out;
}

class Scheduler : public ::testing::Test {
protected:
    void SetUp() override { vireo::initDebugLog(); }
    void runAll() {
        // Marks the tasks in a first pass and lets a single update run them, because the update
        // takes finished tasks off the list that this loop walks. The OR keeps the other state
        // bits.
        for (CinemaAutomaticTaskBase* t = scheduler.firstTask(); t; t = t->next) t->state |= CinemaAutomaticTaskBase::kTriggered;
        scheduler.update();
    }
    // Built before the scheduler and destroyed after it, since the scheduler holds its address.
    Ports ports;
    CinemaAutomaticScheduler scheduler{&ports};
};

TEST_F(Scheduler, SlotsCycleAndKindsRotate) {
    std::vector<std::int32_t> slots, kinds;
    for (int i = 0; i < 5; ++i) slots.push_back(scheduler.nextCameraSlot());
    for (int i = 0; i < 4; ++i) kinds.push_back(scheduler.nextKind());
    // Four slots, 8 to 11, are used in turn, so the fifth camera takes the first slot again. The
    // kinds below wrap after three.
    EXPECT_EQ((std::vector<std::int32_t>{8, 9, 10, 11, 8}), slots);
    EXPECT_EQ((std::vector<std::int32_t>{2, 3, 4, 2}), kinds);
    // The focal length is given in metres and the answer is in degrees, so 0.035 stands for a 35
    // mm lens.
    EXPECT_NEAR(22.6, vireo::cinema::fieldOfViewOfFocalLength(0.035f), 0.05);
}

// The angles of the automatic camera's 30 mm and 50 mm keys, bit for bit; a focal length of 0
// or less is answered as 1 mm, never divided by.
TEST(FieldOfView, KeyAnglesHaveTheirExactBitsAndNoLengthDividesByZero) {
    struct Row {
        float focalLength;
        std::uint32_t bits;
    } rows[] = {{0.03f, 0x41D23029u}, {0.05f, 0x417F14F3u}};
    for (const Row& row : rows) {
        const float fov = vireo::cinema::fieldOfViewOfFocalLength(row.focalLength);
        std::uint32_t bits = 0;
        // Copying the bytes is the defined way to see a float's representation; reading it through
        // a cast pointer would break the aliasing rules.
        std::memcpy(&bits, &fov, sizeof bits);
        EXPECT_EQ(bits, row.bits) << row.focalLength;
    }
    const float oneMillimetre = vireo::cinema::fieldOfViewOfFocalLength(0.001f);
    EXPECT_TRUE(std::isfinite(oneMillimetre));
    // NaN is the awkward case, since a guard written as "length <= 0" is false for it. A NaN
    // answer would also fail this comparison, as NaN equals nothing.
    for (float bad : {0.0f, -0.03f, std::nanf("")}) EXPECT_EQ(vireo::cinema::fieldOfViewOfFocalLength(bad), oneMillimetre) << bad;
}

TEST_F(Scheduler, CameraTasksTakeTheRequestsAndSlots) {
    Req fixed = line("cam_a", "t2", Req::kCamera | Req::kExplicitPoints | Req::kShortLine, "");
    fixed.cameraPoint = {1, 2, 3, 1};
    fixed.fieldOfView = 0.7f;
    // One line of each sort: two speakers, explicit points, a named camera, and a line without the
    // camera flag. The last creates no camera task, hence three tasks from four requests.
    const Req requests[] = {line("pc1", "t1", Req::kCamera, "npc_a"), fixed,
                            line("cam_b", "t3", Req::kCamera | Req::kNamedCamera), line("pc1", "t4", 0)};
    scheduler.schedule(requests, 4);
    const auto cams = cameras(scheduler);
    ASSERT_EQ(3u, cams.size());
    EXPECT_EQ(2, cams[0]->nameCount);
    EXPECT_EQ(N("npc_a"), cams[0]->request.participants[1]);
    EXPECT_EQ(0x234567, cams[0]->request.duration);
    // Explicit points choose kind 1, and the named camera below chooses kind 8; neither takes a
    // kind from the rotation.
    EXPECT_EQ(1, cams[1]->kind);
    EXPECT_EQ(1.0f, cams[1]->request.cameraPosition.x);
    EXPECT_NE(0u, cams[1]->flags & CinemaAutomaticTaskCamera::kShortLine);
    EXPECT_EQ(0u, cams[1]->flags & CinemaAutomaticTaskCamera::kDepthOfField);  // explicit points without it
    EXPECT_EQ(8, cams[2]->kind);
    EXPECT_EQ((std::vector<std::int32_t>{8, 9, 10}),
              (std::vector<std::int32_t>{cams[0]->cameraSlot, cams[1]->cameraSlot, cams[2]->cameraSlot}));
    EXPECT_EQ(1, ports.lastWasMovingCleared);  // the line without a camera
    EXPECT_EQ(N("pc1"), scheduler.currentSubject);
    EXPECT_EQ(1, scheduler.scheduled);
    // The talk id becomes the trigger name, which is how triggerByName later finds the camera of a
    // line.
    EXPECT_EQ(N("t1"), cams[0]->triggerName);
}

TEST_F(Scheduler, SameSpeakerAndKindTwiceMovesOnce) {
    const Req requests[] = {line("npc_a", "t1"), line("pc1", "t2"), line("pc1", "t3")};
    scheduler.schedule(requests, 3);
    const auto cams = cameras(scheduler);
    ASSERT_EQ(3u, cams.size());
    EXPECT_EQ(7, cams[0]->kind);  // a new subject that stands alone
    EXPECT_TRUE(cams[1]->active());
    // The third line would repeat the shot of the second, so its task is created but inactive. It
    // must still run through and leave the list, or the task count at the end would not reach 0.
    EXPECT_FALSE(cams[2]->active());
    runAll();
    EXPECT_EQ(2u, ports.only("move").size());
    EXPECT_EQ(0, scheduler.taskCount());
}

TEST_F(Scheduler, LongRunsOfOneSpeakerBreakInTheirThirdLine) {
    ports.side = false;  // fresh side: the rotation starts at 2
    const Req requests[] = {line("npc_a", "t0"), line("pc1", "t1"), line("pc1", "t2"),
                            line("pc1", "t3"), line("pc1", "t4"), line("pc1", "t5")};
    scheduler.schedule(requests, 6);
    const auto cams = cameras(scheduler);
    ASSERT_EQ(6u, cams.size());
    std::vector<std::int32_t> kinds;
    for (auto* c : cams) kinds.push_back(c->kind);
    // The third of the run takes the rotation's kind; the line after it continues that shot.
    EXPECT_EQ((std::vector<std::int32_t>{7, 5, 5, 2, 2, 5}), kinds);
    EXPECT_FALSE(cams[4]->active());
    EXPECT_FALSE(cams[2]->active());
    EXPECT_TRUE(cams[5]->active());
    EXPECT_NE(0u, cams[5]->flags & CinemaAutomaticTaskCamera::kLast);
    EXPECT_EQ(N("pc1"), scheduler.lastSubject);
}

TEST_F(Scheduler, TallFirstSubjectWithoutASideGetsNoCamera) {
    ports.side = false;
    ports.tall = {"dragon"};
    const Req first[] = {line("dragon", "t1")};
    scheduler.schedule(first, 1);
    // The task still exists but with kind 0, so the line keeps its place in the list without a
    // shot.
    EXPECT_EQ(0, cameras(scheduler)[0]->kind);
    // Needed before scheduling again, because cameras(scheduler)[0] would otherwise still be the
    // task of the first run.
    scheduler.clearTasks();
    ports.side = true;
    // Set by hand so that the expected kind does not depend on what the first schedule did to the
    // rotation, which runs 2, 3, 4.
    scheduler.kindRotation = 1;
    scheduler.schedule(first, 1);
    EXPECT_EQ(3, cameras(scheduler)[0]->kind);  // a conversation shot by the rotation
}

TEST_F(Scheduler, ASingleLineIsFirstAndLast) {
    ports.objects = {{"pc1", 5}};
    const Req requests[] = {line("pc1", "t1")};
    scheduler.schedule(requests, 1);
    auto* cam = cameras(scheduler)[0];
    EXPECT_NE(0u, cam->flags & CinemaAutomaticTaskCamera::kFirst);
    EXPECT_NE(0u, cam->flags & CinemaAutomaticTaskCamera::kLast);
    struct Listener : vireo::cinema::IAutomaticSchedulerListener {
        int calls = 0;
        void onFirstCamera() override { ++calls; }
    } listener;
    scheduler.setListener(&listener);
    // Emptied after scheduling, so the comparison below covers just what running the task does.
    ports.log.clear();
    ports.lights.clear();
    scheduler.triggerByName(N("t1"));
    scheduler.update();
    // The first camera cuts: mode 0, no delayed move and an activation delay of 0, although the
    // port offers 40 as activation value. Its light is switched off, and the listener is told
    // once.
    EXPECT_EQ((std::vector<std::string>{"generate pc1 kind 7", "cancel 8", "effect 8 1", "mode 8 0", "move 8",
                                        "activate 8 0"}),
              ports.log);
    ASSERT_EQ(1u, ports.lights.size());
    EXPECT_FALSE(ports.lights[0].on);
    EXPECT_EQ(1, listener.calls);
    EXPECT_EQ(N("pc1"), scheduler.primarySubject);
}

TEST_F(Scheduler, LaterCamerasDelayAndLightTheirSpeaker) {
    ports.objects = {{"pc1", 5}, {"npc_a", 6}};
    const Req requests[] = {line("npc_a", "t1"), line("pc1", "t2"), line("npc_a", "t3")};
    scheduler.schedule(requests, 3);
    ports.log.clear();
    ports.lights.clear();
    // The second line is triggered while the first still waits. It uses slot 9 all the same,
    // because slots are given out during scheduling and not when a task runs.
    scheduler.triggerByName(N("t2"));
    scheduler.update();
    // A later camera blends in: mode 1, a delayed move, and the port's activationValue of 40 as
    // the delay.
    EXPECT_EQ((std::vector<std::string>{"mode 9 1", "move 9 delayed", "activate 9 40"}),
              (std::vector<std::string>{ports.only("mode")[0], ports.only("move")[0], ports.only("activate")[0]}));
    ASSERT_EQ(1u, ports.lights.size());
    const AutomaticFillLight& light = ports.lights[0];
    EXPECT_TRUE(light.on);
    EXPECT_TRUE(light.enabled);
    // Facing +Z: against the facing, turned 30 degrees about the subject's X axis so that it
    // shines down onto the face.
    EXPECT_NEAR(0.0f, light.direction.x, 1e-5f);
    // Facing (0, 0, 1) reversed is (0, 0, -1); tilted by 30 degrees it becomes (0, -sin 30°, -cos
    // 30°) = (0, -0.5, -0.866).
    EXPECT_NEAR(-0.5f, light.direction.y, 1e-5f);
    EXPECT_NEAR(-0.8660254f, light.direction.z, 1e-5f);
    EXPECT_FLOAT_EQ(0.725f, light.colour[1]);
    // A fallback move starts at once.
    ports.extraFlags = 8;
    ports.log.clear();
    scheduler.triggerByName(N("t3"));
    scheduler.update();
    EXPECT_EQ((std::vector<std::string>{"activate 10 0"}), ports.only("activate"));
}

TEST_F(Scheduler, NoCameraFromTheGeneratorDoesNothing) {
    ports.cameraMade = false;
    const Req requests[] = {line("pc1", "t1")};
    scheduler.schedule(requests, 1);
    ports.log.clear();
    runAll();
    // The generator is asked once and then nothing is cancelled, moved or activated, so whatever
    // camera was showing is left as it is.
    EXPECT_EQ((std::vector<std::string>{"generate pc1 kind 7"}), ports.log);
}

TEST_F(Scheduler, FadesFollowTheFadeFlagsChanges) {
    const Req requests[] = {line("pc1", "t1", Req::kFade), line("pc1", "t2", Req::kFade), line("pc1", "t3", 0),
                            line("pc1", "t4", Req::kFade)};
    scheduler.schedule(requests, 4);
    // The flags run on, on, off, on. A task is created where the flag differs from the line
    // before, and the start counts as off, so the second line adds none.
    EXPECT_EQ(3, scheduler.taskCount());
    ports.log.clear();
    runAll();
    EXPECT_EQ((std::vector<std::string>{"fade 1 1000", "fade 0 1000", "fade 1 1000"}), ports.only("fade"));
}

TEST_F(Scheduler, DeadlinesRunTasksAndTheLastFinishedOneIsKept) {
    const Req requests[] = {line("npc_a", "t1", Req::kFade), line("pc1", "t2", 0)};
    scheduler.schedule(requests, 2);
    ASSERT_EQ(2, scheduler.taskCount());
    CinemaAutomaticTaskBase* fade = scheduler.firstTask();
    // The task is not triggered, so the deadline is the one thing that can start it. It counts as
    // reached at exactly 500 and not at 499; the other task stays in the list.
    fade->deadline = 500;
    ports.now = 499;
    scheduler.update();
    EXPECT_EQ(2, scheduler.taskCount());
    ports.now = 500;
    scheduler.update();
    EXPECT_EQ(1, scheduler.taskCount());
    EXPECT_EQ((std::vector<std::string>{"fade 1 1000"}), ports.only("fade"));
    runAll();
    EXPECT_EQ(0, scheduler.taskCount());
}

TEST_F(Scheduler, ReleaseFadesInUnlessTheEventNameRepeats) {
    const Req requests[] = {line("pc1", "ev_a", 0)};
    scheduler.schedule(requests, 1);
    scheduler.release();
    // Without an expected event name, release brings the picture back at once: fade kind 0 over a
    // time of 0.
    EXPECT_EQ((std::vector<std::string>{"fade 0 0"}), ports.only("fade"));
    ports.log.clear();
    // The name matches the talk id of the line scheduled next. Scheduling uses it up, and the
    // release after it leaves the fade alone but still removes the light.
    scheduler.setExpectedEventName(N("ev_a"));
    scheduler.schedule(requests, 1);
    EXPECT_TRUE(scheduler.expectedEventName.isEmpty());
    scheduler.release();
    EXPECT_TRUE(ports.only("fade").empty());
    EXPECT_EQ(1u, ports.only("light removed").size());
    // The request to keep the screen holds for one release, so it must be back at 0 afterwards.
    EXPECT_EQ(0, scheduler.keepScreen);
}

TEST_F(Scheduler, SixteenSubjectsAndCommand233) {
    std::vector<Req> requests;
    for (int i = 0; i < 17; ++i) {
        const std::string name = "npc_" + std::to_string(i);
        // The lines carry no camera or fade flag, so they do no more than register subjects. The
        // first also names "npc_1" as its second speaker, which puts that name in the table before
        // its own line arrives.
        requests.push_back(line(name.c_str(), "t", 0, i == 0 ? "npc_1" : ""));
        ports.objects[name] = 100 + i;
    }
    scheduler.schedule(requests.data(), 17);
    // Seventeen speakers meet a table of sixteen places; the excess one is dropped and the earlier
    // entries stay.
    EXPECT_EQ(16, scheduler.subjectCount());
    EXPECT_EQ(1u, scheduler.subject(1).flags);  // a second name that later speaks
    ports.riding = {"npc_2"};
    ports.log.clear();
    scheduler.refreshSubjects();
    EXPECT_EQ(15u, ports.only("233").size());  // the rider is left alone
    // As the primary subject the rider gets the command too, so the count rises from 15 to 16.
    scheduler.primarySubject = N("npc_2");
    ports.log.clear();
    scheduler.refreshSubjects();
    EXPECT_EQ(16u, ports.only("233").size());
    scheduler.reset();
    EXPECT_EQ(0, scheduler.subjectCount());
    EXPECT_EQ(0, scheduler.scheduled);
}

TEST_F(Scheduler, AFullHeapCreatesNoTask) {
    std::vector<Req> requests;
    // The speakers alternate, so no run of one speaker builds up, and 200 lines ask for more tasks
    // than the heap can hold.
    for (int i = 0; i < 200; ++i) requests.push_back(line(i % 2 ? "pc1" : "npc_a", "t"));
    scheduler.schedule(requests.data(), 200);
    const std::int32_t made = scheduler.taskCount();
    EXPECT_GT(made, 10);
    EXPECT_LT(made, 200);
    // The tasks made must fit the fixed heap by size. Lines past that point get no task, and
    // scheduling carries on without failing.
    EXPECT_LE(std::size_t(made) * sizeof(CinemaAutomaticTaskCamera), CinemaAutomaticScheduler::kHeapSize);
    runAll();
    EXPECT_EQ(0, scheduler.taskCount());
    // Everything went back: the same number fits again.
    scheduler.schedule(requests.data(), 200);
    // A block that was not given back, or a heap left in pieces, would make this second count
    // smaller than the first.
    EXPECT_EQ(made, scheduler.taskCount());
}

}  // namespace
