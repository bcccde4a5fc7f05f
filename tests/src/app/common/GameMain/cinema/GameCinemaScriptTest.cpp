// The cutscenes' script commands through the game's cinema services: a static method of the
// class "cutscene-editor" with its int answer, and no answer when the class or the method is
// not there (the resource clip then acts as for a script that says nothing). A script
// cinema's scene runs in its taken context until it ends, over as many frames as it waits;
// the cinema's quit, pause and skip reach the script that waits.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <app/common/GameMain/cinema/GameCinemaServices.h>
#include <app/common/GameMain/startup/AppGame.h>
#include <app/common/cinema/CinemaController.h>
#include <app/common/cinema/CinemaServices.h>
#include <app/common/lang/java/JavaInterface.h>
#include <app/common/main/ScriptTaskIdServer.h>
#include <app/common/natives/JavaNativeInterfaceVireo.h>
#include <app/common/lang/java/vm/ClassTable.h>
#include <app/common/lang/java/vm/JavaVm.h>
#include <app/common/lang/java/vm/VmRegion.h>

#include "CutsceneEditorFixture.h"
#include "DbSheetFixture.h"
#include "JavaTestSupport.h"

namespace vireo {
namespace {

using test::loadCutsceneEditor;

// The script cinema fixture's static int field, -1 when the class or field is missing.
std::int32_t cinemaStatic(const char* field) {
    namespace java = lang::java;
    java::ClassRecord* c = java::findClass("cinema_wait");
    if (c == nullptr) return -1;
    for (std::uint32_t i = 0; i < c->fieldCount; ++i)
        if (std::strcmp(java::utf8At(c, java::fieldsOf(c)[i].nameIndex), field) == 0)
            return static_cast<std::int32_t>(java::fieldsOf(c)[i].staticValue.value);
    return -1;
}

// Waits one frame: pauses on its first run and returns on the next.
void holdOneFrame(lang::java::VmContext* c) { lang::java::setSuspend(c, c->suspendCode == 0 ? 1 : 0); }
std::vector<std::string> gCinemaNotes;
void noteCinemaText(lang::java::VmContext* c) {
    const lang::java::VmSlot text = lang::java::popSlot(c);
    gCinemaNotes.push_back(text.value != 0 ? lang::java::vmText(text.value) : "(null)");
}
const lang::java::NativeRow kCinemaWaitRows[] = {
    {"cinema_wait", "hold", holdOneFrame}, {"cinema_wait", "note", noteCinemaText}, {"", "", nullptr}};

// The script ids of the cinemas below.
const lang::java::ScriptRecord* cinemaScriptRecord(const FixedName& id) {
    static const lang::java::ScriptRecord waiting{"cinema_wait", "waiting", 0, {}, 0, {}};
    static const lang::java::ScriptRecord atOnce{"cinema_wait", "atOnce", 0, {}, 0, {}};
    if (id == FixedName::fromText("ev_wait")) return &waiting;
    if (id == FixedName::fromText("ev_at_once") || id == FixedName::fromText("_sys_cinema_end")) return &atOnce;
    return nullptr;
}

class GameCinemaScriptTest : public lang::java::test::MachineTest {
protected:
    GameCinemaServices services{nullptr};
};

TEST(CutsceneEditorClass, TheNameFillsFifteenBytesAndEndsWithAZero) {
    EXPECT_EQ(std::strlen(cinema::kCutsceneEditorClass), 15u);
    const FixedName name = FixedName::fromText(cinema::kCutsceneEditorClass);
    char bytes[16];
    std::memcpy(bytes, &name, sizeof bytes);
    EXPECT_EQ(std::memcmp(bytes, "cutscene-editor", 15), 0);
    EXPECT_EQ(bytes[15], 0);
}

TEST_F(GameCinemaScriptTest, AMethodOfTheEditorsClassGivesItsAnswer) {
    ASSERT_NE(loadCutsceneEditor(), nullptr);
    struct Row {
        const char* method;
        bool answers;
        std::int32_t answer;
    } rows[] = {
        {"answer", true, 42},
        {"below", true, -7},
        {"absent", false, 0},  // no such method
        {"", false, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.method);
        std::int32_t answer = 1234;
        EXPECT_EQ(services.callScriptMethod(FixedName::fromText(row.method), &answer), row.answers);
        EXPECT_EQ(answer, row.answers ? row.answer : 1234);
    }
    for (int pool = 0; pool < lang::java::kPoolCount; ++pool) EXPECT_EQ(lang::java::testing::poolInUse(pool), 0u);
}

TEST_F(GameCinemaScriptTest, WithoutTheClassNothingAnswers) {
    std::int32_t answer = 5;
    EXPECT_FALSE(services.callScriptMethod(FixedName::fromText("answer"), &answer));
    EXPECT_EQ(answer, 5);
    // Nor does a name pair: the proxy binds nothing, as before.
    FixedName character = FixedName::fromText("c001"), spec = FixedName::fromText("s001");
    EXPECT_FALSE(services.callScriptNamePair(FixedName::fromText("answer"), &character, &spec));
    EXPECT_EQ(character, FixedName::fromText("c001"));
    EXPECT_EQ(spec, FixedName::fromText("s001"));
}

TEST_F(GameCinemaScriptTest, ANamePairMethodTakesBothNamesAndAnswersThePairToBind) {
    ASSERT_NE(loadCutsceneEditor(), nullptr);
    struct Row {
        const char* method;
        bool answers;
        const char* character;  // afterwards
        const char* spec;
    } rows[] = {
        {"both", true, "c_new", "s_new"},
        {"specAsCharacter", true, "s001", "s001"},  // the second argument is the spec
        {"characterBack", true, "c001", "s001"},    // a name alone keeps the spec
        {"nothing", false, "c001", "s001"},         // null
        {"empty", false, "c001", "s001"},
        {"tooLong", false, "c001", "s001"},  // more than a name holds
        {"absent", false, "c001", "s001"},   // no such method
        {"answer", false, "c001", "s001"},   // no such method taking two names
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.method);
        FixedName character = FixedName::fromText("c001"), spec = FixedName::fromText("s001");
        EXPECT_EQ(services.callScriptNamePair(FixedName::fromText(row.method), &character, &spec), row.answers);
        EXPECT_EQ(character, FixedName::fromText(row.character));
        EXPECT_EQ(spec, FixedName::fromText(row.spec));
    }
    for (int pool = 0; pool < lang::java::kPoolCount; ++pool) EXPECT_EQ(lang::java::testing::poolInUse(pool), 0u);
}

class GameCinemaScriptCinemaTest : public GameCinemaScriptTest {
protected:
    void SetUp() override {
        gCinemaNotes.clear();
        lang::java::setNativeTable(kCinemaWaitRows);
        lang::java::setScriptSheetLookup(&cinemaScriptRecord);
        ASSERT_NE(lang::java::test::loadFixture("cutscene", "cinema_wait"), nullptr);
    }
};

// The cinema's name is its script's id, called with the control class's name first.
TEST_F(GameCinemaScriptCinemaTest, AScriptThatWaitsIsNotDoneUntilItEndsAndIsContinuedNotStartedAgain) {
    const FixedName cls = FixedName::fromText("cinema_ctrl");
    const FixedName text = FixedName::fromText("arg");
    struct Row {
        const char* name;
        const FixedName* argument;
        int calls;  // until the script answers done
        std::vector<std::string> notes;
    } rows[] = {
        {"ev_wait", nullptr, 2, {"cinema_ctrl"}},
        {"ev_wait", &text, 2, {"cinema_ctrl", "arg"}},
        {"ev_at_once", nullptr, 1, {"cinema_ctrl"}},
        {"ev_absent", nullptr, 1, {}},  // no such script: nothing to wait for
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        gCinemaNotes.clear();
        void* script = services.takeScriptContext(lang::java::kPoolCinema);
        ASSERT_NE(script, nullptr);
        const std::int32_t runs = cinemaStatic("runs"), resumed = cinemaStatic("resumed");
        int calls = 1;
        while (!services.runScript(script, cls, FixedName::fromText(row.name), row.argument) && calls < 5) ++calls;
        EXPECT_EQ(calls, row.calls);
        EXPECT_EQ(gCinemaNotes, row.notes);
        EXPECT_EQ(cinemaStatic("runs"), runs + (row.notes.empty() ? 0 : 1));
        EXPECT_EQ(cinemaStatic("resumed"), resumed + (row.calls - 1));
        services.releaseScriptContext(script);
    }
}

// The end call runs the script id "_sys_cinema_end" with the cinema's name first, in a
// context of its own that goes back at once (so its script must not wait).
TEST_F(GameCinemaScriptCinemaTest, TheEndCallGivesItsScriptTheCinemasName) {
    services.callStatic(FixedName::fromText("ev_wgat_000"), FixedName::fromText("_sys_cinema_end"));
    EXPECT_EQ(gCinemaNotes, std::vector<std::string>{"ev_wgat_000"});
    for (int pool = 0; pool < lang::java::kPoolCount; ++pool) EXPECT_EQ(lang::java::testing::poolInUse(pool), 0u);
}

// --- a script cinema's quit, pause and skip, through the controller ---

// The scene clock the game's millisecond wait reads; each frame below adds 20 ms.
std::uint32_t gCinemaClockMs = 0;
bool cinemaClockMs(std::uint32_t* ms) {
    *ms = gCinemaClockMs;
    return true;
}
const lang::java::natives::GameApplication kCinemaClockApplication{&cinemaClockMs};

// The cinemas below: each script waits through the game's natives, then counts "done".
const lang::java::ScriptRecord* controlledScriptRecord(const FixedName& id) {
    static const struct {
        const char* id;
        lang::java::ScriptRecord record;
    } rows[] = {
        {"ev_three", {"cinema_wait", "threeFrames", 0, {}, 0, {}}},
        {"ev_second", {"cinema_wait", "oneSecond", 0, {}, 0, {}}},
        {"ev_with_child", {"cinema_wait", "withChild", 0, {}, 0, {}}},
        {"ev_child", {"cinema_wait", "child", 0, {}, 0, {}}},
        {"ev_monitor", {"cinema_wait", "inMonitor", 0, {}, 0, {}}},
        {"_sys_cinema_end", {"cinema_wait", "ended", 0, {}, 0, {}}},
    };
    for (const auto& row : rows)
        if (id == FixedName::fromText(row.id)) return &row.record;
    return nullptr;
}

// Whether a thread other than the cinema's can take the machine's monitor (within 2 s).
bool monitorFreeElsewhere() {
    auto taken = std::make_shared<std::atomic<bool>>(false);
    std::thread([taken] {
        lang::java::lockMonitor();
        lang::java::unlockMonitor();
        taken->store(true);
    }).detach();
    for (int i = 0; i < 200 && !taken->load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return taken->load();
}

class GameScriptCinemaControlTest : public lang::java::test::MachineTest {
protected:
    void SetUp() override {
        gCinemaNotes.clear();
        static const std::vector<lang::java::NativeRow> rows = [] {
            std::vector<lang::java::NativeRow> all(std::begin(kCinemaWaitRows), std::end(kCinemaWaitRows) - 1);
            const lang::java::NativeRow* game = lang::java::natives::gameScriptRows();
            all.insert(all.end(), game, game + lang::java::natives::gameScriptRowCount());
            all.push_back({"", "", nullptr});
            return all;
        }();
        lang::java::setNativeTable(rows.data());
        lang::java::setScriptSheetLookup(&controlledScriptRecord);
        ASSERT_NE(lang::java::test::loadFixture("cutscene", "Game"), nullptr);
        ASSERT_NE(lang::java::test::loadFixture("cutscene", "cinema_wait"), nullptr);
        lang::java::natives::setGameApplication(&kCinemaClockApplication);
        gCinemaClockMs = 0;
        // The default succession from "r_succession": no zone triggers, no zone waits.
        db::testing::resetResidentDatasheets();
        ds::DatasheetManager::createInstance();
        db::test::addSheet("r_succession", {{"suc_default",
                                             {{"i9ZoneStateChangeTriggerOnEnter", "-1"},
                                              {"i9ZoneStateWait", "-1"},
                                              {"i9ZoneStateChangeTriggerOnExit", "-1"},
                                              {"i9ZoneStateExit", "-1"}}}});
        main::initScriptTaskIds(1);
        controller = std::make_unique<cinema::CinemaController>(&services);
        controller->setZoneSync(true);
        controller->setPlayEnabled(1);
    }
    void TearDown() override {
        controller.reset();
        main::testing::resetScriptTaskIds();
        ds::DatasheetManager::destroyInstance();
        db::testing::resetResidentDatasheets();
        lang::java::natives::setGameApplication(nullptr);
        MachineTest::TearDown();
    }

    struct Run {
        int started = 0;   // runs of the script's method
        int doneAt = -1;   // the frame whose update counted "done"
        int endedAt = -1;  // the frame after which no cinema was left
    };
    // Plays the script cinema a frame at a time (at most 200); at runs before each update.
    Run play(const char* name, const std::function<void(int frame)>& at = {}) {
        const FixedName n = FixedName::fromText(name), none{};
        Run run;
        EXPECT_NE(controller->createCinema(0, &n, &none, nullptr, nullptr, &none, &none, nullptr, nullptr), 0u);
        const std::int32_t runs = cinemaStatic("runs"), done = cinemaStatic("done");
        for (int frame = 1; frame <= 200 && run.endedAt < 0; ++frame) {
            if (at) at(frame);
            gCinemaClockMs += 20;
            controller->update();
            if (run.doneAt < 0 && cinemaStatic("done") != done) run.doneAt = frame;
            if (!controller->hasContexts()) run.endedAt = frame;
        }
        run.started = cinemaStatic("runs") - runs;
        return run;
    }
    static void expectPoolsFree() {
        for (int pool = 0; pool < lang::java::kPoolCount; ++pool)
            EXPECT_EQ(lang::java::testing::poolInUse(pool), 0u) << "pool " << pool;
    }

    AppGame game;
    GameCinemaServices services{&game};
    std::unique_ptr<cinema::CinemaController> controller;
};

// A quit while the script waits (on frames, on a child script, inside a monitor): nothing after
// the wait runs, the cinema ends, every context it held is back in its pool and the monitor is
// free.
TEST_F(GameScriptCinemaControlTest, AQuitWhileTheScriptWaitsDropsItsCallAndEverythingItHeld) {
    for (const char* name : {"ev_three", "ev_with_child", "ev_monitor"}) {
        SCOPED_TRACE(name);
        const Run whole = play(name);
        ASSERT_GT(whole.doneAt, 2);
        const std::int32_t childDone = cinemaStatic("childDone");
        bool waiting = false;
        const Run quit = play(name, [&](int frame) {
            if (frame != 2) return;
            waiting = controller->hasContexts();
            EXPECT_TRUE(controller->quitCinema(FixedName::fromText(name)));
        });
        EXPECT_TRUE(waiting);
        EXPECT_EQ(quit.started, 1);
        EXPECT_EQ(quit.doneAt, -1);
        EXPECT_EQ(cinemaStatic("childDone"), childDone);
        EXPECT_GT(quit.endedAt, 0);
        expectPoolsFree();
        EXPECT_TRUE(monitorFreeElsewhere());
    }
}

// While the game is paused the script is held where it waits (a pause before its first run
// holds its start) and goes on from there once resumed: it ends as many frames later.
TEST_F(GameScriptCinemaControlTest, APauseHoldsTheWaitingScriptForItsFrames) {
    const Run whole = play("ev_three");
    ASSERT_GT(whole.doneAt, 0);
    ASSERT_GT(whole.endedAt, 0);
    struct Row {
        int pauseAt, frames;
    } rows[] = {{2, 0}, {2, 1}, {2, 5}, {1, 4}};
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << "pause at " << row.pauseAt << " for " << row.frames);
        const Run paused = play("ev_three", [&](int frame) {
            if (frame == row.pauseAt) controller->onPause(0);
            if (frame == row.pauseAt + row.frames) controller->onResume(0);
        });
        EXPECT_EQ(paused.started, 1);
        EXPECT_EQ(paused.doneAt, whole.doneAt + row.frames);
        EXPECT_EQ(paused.endedAt, whole.endedAt + row.frames);
        expectPoolsFree();
    }
}

// A skip ends the script's waits at once, its child's too, and the script runs to its end:
// what it does after the wait still happens, in the frame of the skip.
TEST_F(GameScriptCinemaControlTest, ASkipEndsTheWaitsAndTheScriptRunsToItsEnd) {
    for (const char* name : {"ev_second", "ev_with_child"}) {
        SCOPED_TRACE(name);
        const Run whole = play(name);
        ASSERT_GT(whole.doneAt, 40);  // a second of 20 ms frames
        const std::int32_t childDone = cinemaStatic("childDone");
        const Run skipped = play(name, [&](int frame) {
            if (frame == 3) controller->skipCinema(FixedName::fromText(name));
        });
        EXPECT_EQ(skipped.started, 1);
        EXPECT_EQ(skipped.doneAt, 3);
        EXPECT_EQ(cinemaStatic("childDone"), childDone + (std::strcmp(name, "ev_with_child") == 0 ? 1 : 0));
        EXPECT_GT(skipped.endedAt, 0);
        EXPECT_LT(skipped.endedAt, whole.endedAt);
        expectPoolsFree();
    }
}

}  // namespace
}  // namespace vireo
