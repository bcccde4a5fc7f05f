// Puzzle mode's script natives with doubles of the field, scene sheet, loader and clock, and
// the machine's two field hook slots.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <app/common/zone/ZoneInterface.h>
#include <plat/os/Clock.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DebugOptions.h>
#include <util/lib_sys/ThreadUtil.h>

namespace {

namespace z = vireo::zone;

FixedName N(const char* text) { return FixedName::fromText(text); }
// Names sit in 16-byte fields, so the length is capped at 16 and a name that fills its field
// without a terminator is still read within bounds.
std::string S(const char* name16) { return std::string(name16, strnlen(name16, 16)); }

// The puzzle's neighbours, recording their calls; each wait answers as the case sets it.
class PuzzleNeighbours : public z::ZoneServices {
public:
    std::vector<std::string> calls;
    // Every recording double appends to this one list, so a test can check the order of calls
    // across different neighbours, not just that they happened.
    void say(const std::string& call) { calls.push_back(call); }
    bool called(const std::string& call) const {
        for (const auto& c : calls)
            if (c == call) return true;
        return false;
    }
    std::size_t count(const std::string& call) const {
        std::size_t n = 0;
        // The comparison yields 0 or 1, so the sum is the number of exact matches.
        for (const auto& c : calls) n += c == call;
        return n;
    }

    // With these defaults no wait holds the natives up, so a run takes one call per step.
    // sheetBusy has the opposite sense to its neighbours: true is what blocks.
    bool instancesReady = true, objectsReady = true, loaderFree = true, sheetBusy = false, released = true;
    bool returnFlag = false;
    std::int32_t instanceCount = 4;
    std::string puzzleSet = "chset_pz01";
    // Both values differ from the 1.0 that begin writes, so a restored clock can be told from one
    // that was left alone.
    float clocks[2] = {0.25f, 3.0f};
    bool notice = true;

    void showNowLoading(std::int32_t kind) override { say("loading " + std::to_string(kind)); }
    void clearPuzzleFlag() override { say("clear puzzle flag"); }
    bool puzzleReturnFlag() override { return returnFlag; }
    void fieldSetPuzzleBit(bool on) override { say(on ? "puzzle bit on" : "puzzle bit off"); }
    void naviMapHide() override { say("navi hide"); }
    void naviMapRestore() override { say("navi restore"); }
    // The index goes straight into a two-element array, so 0 and 1 are the valid clocks.
    float worldClockValue(std::int32_t i) override { return clocks[i]; }
    void setWorldClockValue(std::int32_t i, float v) override {
        clocks[i] = v;
        say("clock " + std::to_string(i) + " " + std::to_string(v));
    }
    bool fieldNoticeShown() override { return notice; }
    void fieldSetNoticeShown(bool on) override {
        notice = on;
        say(on ? "notice on" : "notice off");
    }
    FixedName backgroundLoaderSet() override { return N("bg_town01"); }
    // Writes at most max names but returns the full count, even when that is larger. The caller
    // has to limit the result itself before using it as the size of its table.
    std::int32_t sceneSheetPuzzleInstances(char (*out)[16], std::int32_t max) override {
        say("instances max " + std::to_string(max));
        // The remainder keeps the number to two digits, so a name is nine characters and fits its
        // 16 bytes.
        for (std::int32_t i = 0; i < instanceCount && i < max; ++i)
            std::snprintf(out[i], 16, "pz_inst%02d", int(i % 100));
        return instanceCount;
    }
    // Records the count alone; the names show up later through setUpPuzzleInstance.
    void activatePuzzleInstances(const char (*)[16], std::int32_t n) override {
        say("activate " + std::to_string(n));
    }
    // The queries that a wait polls record nothing, so the call list stays the same however many
    // times a step is repeated.
    bool puzzleInstancesReady() override { return instancesReady; }
    void sceneSheetPreparePuzzle() override { say("prepare sheet"); }
    FixedName puzzleCharaSet(const FixedName& puzzle) override {
        say("set of " + std::string(puzzle.c_str()));
        return N(puzzleSet.c_str());
    }
    void requestCharasetLoad(const FixedName& name) override { say("charaset " + std::string(name.c_str())); }
    bool fieldObjectsReady() override { return objectsReady; }
    bool loaderIdle(std::int32_t) override { return loaderFree; }
    bool sceneSheetBusy() override { return sheetBusy; }
    void fieldCameraStates(float (*out)[4], std::int32_t n) override {
        // Each value encodes its place as 10 * record + component, so a copy that mixes up rows or
        // columns shows: record 2, component 1 is 21.
        for (std::int32_t i = 0; i < n; ++i)
            for (std::int32_t j = 0; j < 4; ++j) out[i][j] = float(10 * i + j);
        say("camera states " + std::to_string(n));
    }
    void setUpPuzzleCamera(const FixedName& c) override { say("camera " + std::string(c.c_str())); }
    void setUpPuzzleInstance(std::int32_t i, const char* name) override {
        say("instance " + std::to_string(i) + " " + S(name));
    }
    void resetPlayClock(std::int32_t v) override { say("play clock " + std::to_string(v)); }
    void resetPuzzleBackground(const FixedName& name) override { say("reset bg " + std::string(name.c_str())); }
    void sceneSheetReleasePuzzle() override { say("release sheet puzzle"); }
    FixedName playerCharaSet() override { return N("chset_only_pc"); }
    void setNowLoadingTimeout() override { say("loading timeout"); }
    void releasePuzzleInstances() override { say("release instances"); }
    bool puzzleInstancesReleased() override { return released; }
    void fieldStartFade(std::int32_t k, std::int32_t f, std::int32_t fl) override {
        say("fade " + std::to_string(k) + " " + std::to_string(f) + " " + std::to_string(fl));
    }
    void fieldResumeObjects() override { say("resume objects"); }
    void fieldClearFlags() override { say("clear field flags"); }
    // Components 0 and 3 are recorded, cut to whole numbers, so the position used by runBegin
    // reads as "12,90".
    void restorePuzzlePosition(const float (&p)[4], const char* a, const char* b) override {
        say("restore " + std::to_string(int(p[0])) + "," + std::to_string(int(p[3])) + " " + S(a) + " " + S(b));
    }
};

class DenyCounter : public z::ZoneStateServices {
public:
    std::int32_t counter = 0;
    // Raising and lowering are plain +1 and -1 with no floor, so an unbalanced release would show
    // as a negative counter.
    void deny(bool release) override { counter += release ? -1 : 1; }
    std::int32_t denyCounter() override { return counter; }
    void setDenyCounter(std::int32_t v) override { counter = v; }
    bool currentZoneFlags(std::uint32_t* flags) override {
        *flags = 0;
        return true;
    }
};

class PuzzleMode : public ::testing::Test {
protected:
    void SetUp() override { vireo::ThreadUtil::initialize(); }

    // Calls begin until it answers 1; the number of calls, or -1 after limit.
    std::int32_t runBegin(z::ZoneInterface& zones, std::int32_t limit = 40) {
        const float position[4] = {12.0f, 0.0f, -3.0f, 90.0f};
        // The limit bounds a native that is stuck in a wait, so the test gets -1 instead of
        // hanging. The step reached stays in the puzzle record, where the test can read it.
        for (std::int32_t call = 1; call <= limit; ++call)
            if (zones.puzzleModeBegin(N("pz_clock"), position, "pos_gate", "gate_a") == 1) return call;
        return -1;
    }
    // Drives the end native in the same way as runBegin; keep is passed unchanged on every call.
    std::int32_t runEnd(z::ZoneInterface& zones, bool keep, std::int32_t limit = 40) {
        for (std::int32_t call = 1; call <= limit; ++call)
            if (zones.puzzleModeEnd(keep) == 1) return call;
        return -1;
    }

    // ZoneInterface is given the addresses of these doubles. They are fixture members and each
    // test makes its interface as a local, so the doubles outlive it.
    PuzzleNeighbours n_;
    DenyCounter deny_;
};

TEST_F(PuzzleMode, BeginRunsOneStepPerCallAndRemembersWhereThePuzzleBegan) {
    z::ZoneInterface zones(nullptr, &deny_, &n_);
    EXPECT_EQ(10, runBegin(zones));  // steps 0 to 9, one a call
    // The whole list is compared, so an extra, missing or swapped call fails. Four instances are
    // activated, but only the first three are set up, the same number as the camera states that
    // are read.
    const std::vector<std::string> expected = {
        "clear puzzle flag", "loading 0", "puzzle bit on", "navi hide", "clock 0 1.000000", "clock 1 1.000000",
        "notice off", "instances max 48", "activate 4", "prepare sheet", "set of pz_clock", "charaset chset_pz01",
        "camera states 3", "camera f321", "instance 0 pz_inst00", "instance 1 pz_inst01", "instance 2 pz_inst02",
        "play clock 300000"};
    EXPECT_EQ(expected, n_.calls);
    const z::PuzzleState& p = zones.puzzleState();
    EXPECT_EQ(12.0f, p.position[0]);
    EXPECT_EQ(90.0f, p.position[3]);
    EXPECT_EQ("pos_gate", S(p.positionName));
    EXPECT_EQ("gate_a", S(p.rememberedName));
    EXPECT_EQ("bg_town01", S(p.backgroundSet));
    EXPECT_EQ(4, p.instanceCount);
    // These are the values from before begin set both clocks to 1.0. They have to be read before
    // that write, or end would have nothing but 1.0 to give back. The same holds for noticeShown,
    // which is still true here although the notice has been switched off.
    EXPECT_EQ(0.25f, p.clockValues[0]);
    EXPECT_EQ(3.0f, p.clockValues[1]);
    EXPECT_TRUE(p.noticeShown);
    EXPECT_EQ(21.0f, p.camera[2][1]);  // copied from the field camera
    EXPECT_EQ(0, p.step);              // the next begin starts from the top
}

TEST_F(PuzzleMode, BeginWaitsStepByStepAndFallsBackToTheDefaultCharaSet) {
    z::ZoneInterface zones(nullptr, &deny_, &n_);
    n_.puzzleSet = "";
    n_.instancesReady = n_.objectsReady = n_.loaderFree = false;
    n_.sheetBusy = true;
    // With 60 instances reported, the count must be cut to 48 both in the record and in the
    // activation call.
    n_.instanceCount = 60;  // more than the record holds
    const float position[4] = {};
    const auto call = [&] { return zones.puzzleModeBegin(N("pz_empty"), position, "", ""); };
    struct Gate {
        std::int32_t step;
        bool* flag;
        bool open;
    };
    // The gates are listed in the order begin meets them. All start closed, and each is opened
    // only after begin has been seen waiting at it, so a step that ignored its condition would be
    // found at a later number.
    for (const Gate& g : {Gate{4, &n_.instancesReady, true}, Gate{6, &n_.objectsReady, true},
                          Gate{7, &n_.loaderFree, true}, Gate{8, &n_.sheetBusy, false}}) {
        // Twelve calls are more than it takes to get from one gate to the next, so the step read
        // afterwards is where begin is held, not one it is passing through.
        for (std::int32_t i = 0; i < 12; ++i) EXPECT_EQ(0, call());
        EXPECT_EQ(g.step, zones.puzzleState().step);
        *g.flag = g.open;
    }
    // Once the sheet is free, this call finishes step 8 with answer 0; the next one runs step 9
    // and answers 1.
    EXPECT_EQ(0, call());
    EXPECT_EQ(1, call());
    EXPECT_TRUE(n_.called("charaset chset_puzzle"));
    EXPECT_EQ(z::kPuzzleInstanceMax, zones.puzzleState().instanceCount);
    EXPECT_TRUE(n_.called("activate 48"));
}

// Steps 0 to 3 pass without services, but the wait in step 4 is never satisfied. Begin has no
// limit of its own here: after 50 calls it still answers 0, so a caller that loops until 1 would
// not come back.
TEST_F(PuzzleMode, WithoutNeighboursBeginWaitsForInstancesNobodyActivates) {
    z::ZoneInterface zones(nullptr, &deny_);
    const float position[4] = {};
    for (std::int32_t i = 0; i < 50; ++i) EXPECT_EQ(0, zones.puzzleModeBegin(N("pz"), position, "a", "b"));
    EXPECT_EQ(4, zones.puzzleState().step);
}

TEST_F(PuzzleMode, EndReturnsToTheFieldAndGivesBackWhatBeginTook) {
    z::ZoneInterface zones(nullptr, &deny_, &n_);
    ASSERT_EQ(10, runBegin(zones));
    // Drops what begin recorded, so the comparison below covers end alone.
    n_.calls.clear();
    // Together with keep being false, this selects the full return: the field's character set is
    // requested, the position is restored and the zone restarts.
    n_.returnFlag = true;
    zones.stateMachine().setState(z::STATE_FIELD_IDLE);
    EXPECT_EQ(8, runEnd(zones, false));  // states 0 to 7
    // Begin's changes are undone from the record: the notice comes back because it was shown
    // before, and the clocks return from 1.0 to 0.25 and 3.0. The restore call comes last and
    // carries the position and both names that were given to begin.
    const std::vector<std::string> expected = {
        "loading 0", "reset bg sys_puzzlebg", "release sheet puzzle", "charaset chset_only_pc", "release instances",
        "fade 1 8 64", "resume objects", "notice on", "navi restore", "clock 0 0.250000", "clock 1 3.000000",
        "clear field flags", "restore 12,90 pos_gate gate_a"};
    EXPECT_EQ(expected, n_.calls);
    // The puzzle's return restarts the field: STATE_RESTART from field idle queues action 20.
    EXPECT_EQ(z::STATE_RESTART, zones.stateMachine().getStateValue());
    // Must hold before the first waiting action is read on the next line, hence an assertion that
    // stops the test.
    ASSERT_EQ(1, zones.stateMachine().runner().count());
    EXPECT_EQ(20, zones.stateMachine().runner().waiting(0).kind);
}

TEST_F(PuzzleMode, EndWithoutTheReturnFlagOrWithKeepLeavesTheZoneWhereItIs) {
    z::ZoneInterface zones(nullptr, &deny_, &n_);
    zones.stateMachine().setState(z::STATE_FIELD_IDLE);
    // Taken after setState, so whatever that call does to the counter is not put down to end.
    const std::int32_t denyBefore = deny_.counter;
    // Keep does not shorten the run: all eight states are still passed, but the calls that lead
    // back to the field are left out.
    EXPECT_EQ(8, runEnd(zones, true));
    EXPECT_FALSE(n_.called("loading 0"));
    EXPECT_FALSE(n_.called("charaset chset_only_pc"));
    // The trailing space matters: it matches the position call, "restore 12,90 ...", but not "navi
    // restore", which end may still make.
    for (const auto& c : n_.calls) EXPECT_EQ(std::string::npos, c.find("restore ")) << c;
    EXPECT_EQ(z::STATE_FIELD_IDLE, zones.stateMachine().getStateValue());
    EXPECT_EQ(denyBefore, deny_.counter);  // raised at the start, lowered at the end
}

TEST_F(PuzzleMode, EndWaitsForTheMachineAndSaysWhenLoadingRunsTooLong) {
    // Time moves only when the test advances it, so the timeout can be checked to the millisecond.
    plat::os::testing::ManualClock clock;
    z::ZoneInterface zones(nullptr, &deny_, &n_);
    z::ZoneStateMachine& machine = zones.stateMachine();
    // While the machine has an action queued, end stays in state 0. It has already shown the
    // loading screen but has not yet raised the deny counter.
    machine.runner().pushAction(27);  // two frames of work
    EXPECT_EQ(0, zones.puzzleModeEnd(false));
    EXPECT_EQ(0, zones.puzzleModeEnd(false));
    EXPECT_EQ(0, zones.puzzleState().step);
    EXPECT_EQ(1u, n_.count("loading 0"));  // shown once while waiting
    EXPECT_EQ(0, deny_.counter);
    // Each update does one frame of the queued work, so two are needed to empty the runner and let
    // end go on.
    machine.update(1);
    machine.update(1);
    ASSERT_EQ(0, machine.runner().count());
    n_.objectsReady = false;
    EXPECT_EQ(0, zones.puzzleModeEnd(false));  // state 0 done
    // The counter goes up when state 0 completes, not when end is first called.
    EXPECT_EQ(1, deny_.counter);
    EXPECT_EQ(0, zones.puzzleModeEnd(false));  // state 1 done
    EXPECT_EQ(0, zones.puzzleModeEnd(false));  // waiting in 2
    EXPECT_FALSE(n_.called("loading timeout"));
    // One millisecond short of the limit nothing is reported; on reaching it exactly, the timeout
    // is. It is a notice and not a way out: end stays in state 2 until the objects are ready.
    clock.AdvanceMilliseconds(z::kPuzzleEndLoadingTimeoutMs - 1);
    EXPECT_EQ(0, zones.puzzleModeEnd(false));
    EXPECT_FALSE(n_.called("loading timeout"));
    clock.AdvanceMilliseconds(1);
    EXPECT_EQ(0, zones.puzzleModeEnd(false));
    EXPECT_TRUE(n_.called("loading timeout"));
    EXPECT_EQ(2, zones.puzzleState().step);
    n_.objectsReady = true;
    n_.released = false;
    // Ten calls are more than enough to run states 2 to 5, so the step shows end held at 6. The
    // fade must not start before the instances are gone.
    for (std::int32_t i = 0; i < 10; ++i) EXPECT_EQ(0, zones.puzzleModeEnd(false));
    EXPECT_EQ(6, zones.puzzleState().step);  // waits for the instances' release
    EXPECT_FALSE(n_.called("fade 1 8 64"));
    n_.released = true;
    // The two calls left are states 6 and 7, and the last of the run brings the deny counter back
    // to 0.
    EXPECT_EQ(2, runEnd(zones, false));
    EXPECT_EQ(0, deny_.counter);
}

// Both natives keep their progress in the same step field, so each must notice that the value was
// left by the other and start over instead of carrying on from it.
TEST_F(PuzzleMode, EachNativeStartsFromItsTopWhenTheOtherWasCutShort) {
    z::ZoneInterface zones(nullptr, &deny_, &n_);
    n_.instancesReady = false;
    EXPECT_EQ(-1, runBegin(zones, 6));
    ASSERT_EQ(4, zones.puzzleState().step);  // begin waits for its instances
    n_.calls.clear();
    // Had end carried on from begin's step 4, it would have finished in four calls and skipped its
    // early states, the background reset among them.
    EXPECT_EQ(8, runEnd(zones, false));  // the script gives up: end runs all its states
    EXPECT_TRUE(n_.called("reset bg sys_puzzlebg"));
    EXPECT_EQ(0, deny_.counter);  // what end raised it lowered
    n_.instancesReady = true;
    n_.released = false;
    EXPECT_EQ(-1, runEnd(zones, false, 10));  // end waits at 6 ...
    ASSERT_EQ(6, zones.puzzleState().step);
    n_.calls.clear();
    // Carrying on from 6 would take four calls. Ten, with the flag cleared first, show a full run.
    EXPECT_EQ(10, runBegin(zones));  // ... and a new begin starts at step 0
    EXPECT_EQ("clear puzzle flag", n_.calls.front());
}

TEST_F(PuzzleMode, InitialiseResetsTheRecordButKeepsThePlace) {
    z::ZoneInterface zones(nullptr, &deny_, &n_);
    // A new interface already holds the default camera records, before any initialise call.
    for (const auto& record : zones.puzzleState().camera) {
        EXPECT_EQ(1.0f, record[0]);
        EXPECT_EQ(0.0f, record[1]);
    }
    ASSERT_EQ(10, runBegin(zones));
    zones.onInitialize();
    const z::PuzzleState& p = zones.puzzleState();
    // Begin had filled this record with 20 and 21 from the field camera, so 1 and 0 can only come
    // from the reset.
    EXPECT_EQ(1.0f, p.camera[2][0]);
    EXPECT_EQ(0.0f, p.camera[2][1]);
    EXPECT_EQ(0, p.instanceCount);
    // The place where the puzzle began survives, unlike the camera and the instance count.
    EXPECT_EQ("pos_gate", S(p.positionName));
}

TEST_F(PuzzleMode, FieldHookSlotsAreEmptyUntilFilledAndRunWhereTheFieldNeedsThem) {
    z::ZoneInterface zones(nullptr, &deny_, &n_);
    // With nothing set, both calls must pass quietly; a slot has to be tested before it is run.
    zones.requestFieldInit();  // empty slots: nothing to call
    zones.updateFieldScript();
    std::vector<std::string> order;
    zones.stateMachine().setFieldInitHook([&] { order.push_back("init hook"); });
    zones.stateMachine().setFieldFrameHook([&] { order.push_back("frame hook"); });
    // The frame hook belongs to the script update and the init hook to the field init request. The
    // calls are made in that order, so the list also shows that neither one runs the other's hook.
    zones.updateFieldScript();  // no field script: the hook still runs
    zones.requestFieldInit();
    EXPECT_EQ((std::vector<std::string>{"frame hook", "init hook"}), order);
    // Setting null empties the slot again, so the next request adds nothing and the list stays at
    // two entries.
    zones.stateMachine().setFieldInitHook(nullptr);
    zones.requestFieldInit();
    EXPECT_EQ(2u, order.size());
}

}  // namespace
