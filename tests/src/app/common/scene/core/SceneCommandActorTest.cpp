// The actor commands and the switch setters beside the executor: each case posts one record
// to an actor (or a background runtime object, or a camera) and checks the words changed.
#include <app/common/animation/MotionPlayParam.h>
#include <app/common/scene/actor/ActorMotionComponent.h>
#include <app/common/scene/action/SceneActorActionPlayer.h>
#include <app/common/scene/actor/SceneActorDatabase.h>
#include <app/common/scene/actor/SceneActorSwitchSetters.h>
#include <app/common/scene/api/SceneApi.h>
#include <app/common/scene/core/SceneCommandHandlers.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "../SceneFixture.h"

namespace vireo::scene::test {
namespace {

// Read by the captureless lambda that SetUp installs, so a case changes the menu's answer by
// assigning this pointer. It owns nothing: the text must still exist when the command that asks
// for it runs.
const char* gMenuText = nullptr;

// Gives each test one fresh actor and a way to post a command and run it at once. Menu source, GUI
// hooks and text source are set through free functions and outlive a test body, so whoever
// installs one also takes it out again.
class SceneCommandActorTest : public SceneTest {
protected:
    // The base goes first because it provides the scene in which the actor is created.
    void SetUp() override {
        SceneTest::SetUp();
        actor_ = scene_->createObject(kSceneObjectActor);
        // The pointer is a global, so without this reset it could still point into the case table
        // of an earlier test.
        gMenuText = nullptr;
        setMenuConfirmedTextSource([]() { return gMenuText; });
    }
    void TearDown() override {
        setMenuConfirmedTextSource(nullptr);
        SceneTest::TearDown();
    }
    // Posts and then runs the main lists in one go, so the effect can be checked on return. The id
    // handed back is the one post gave; the command may already have released it, which is why
    // callers ask isKnownTaskId about it.
    std::uint32_t run(std::int32_t id, const SceneValue16& a, const SceneValue16& b = {},
                      const SceneValue16& c = {}, const SceneValue16& d = {}) {
        const std::uint32_t task = scene_->post(0, false, id, a, b, c, d);
        scene_->runMainCommandLists();
        return task;
    }
    // Shorthand for commands on the fixture's own actor: slot 0 holds its handle and the integers
    // go to slots 1 to 3. run(188, 33, 1) therefore means switch 33, value 1. A float, name or
    // vector in a slot needs the other overload.
    std::uint32_t run(std::int32_t id, std::int32_t b = 0, std::int32_t c = 0, std::int32_t d = 0) {
        return run(id, SceneValue16::ofInt(actor_), SceneValue16::ofInt(b), SceneValue16::ofInt(c),
                   SceneValue16::ofInt(d));
    }
    // Looks the handle up on every call and dereferences the result unchecked, so actor_ must name
    // a live actor.
    SceneActor& actor() { return *scene_->findActor(actor_); }
    // Every word the switches write, for "changed nothing" checks.
    std::vector<std::uint32_t> words() {
        // The order is fixed: collision word, reference count, state words, flag words. Two
        // snapshots can therefore be compared index by index.
        SceneActor& a = actor();
        std::vector<std::uint32_t> w{a.collisionWord, a.partSwitch6Refs};
        w.insert(w.end(), std::begin(a.stateWords), std::end(a.stateWords));
        w.insert(w.end(), std::begin(a.flagWords), std::end(a.flagWords));
        return w;
    }
    std::int32_t actor_ = -1;
};

// The GUI of the marker and name-plate switches: every request taken, or none, each one
// counted by its command.
std::int32_t gGuiAnswer = 1;
// Pairs of command number and requested state, in the order the hooks were called. It is shared by
// all tests that use the answering hooks, so they empty it around their own checks.
std::vector<std::pair<std::int32_t, bool>> gGuiRequests;

// The hooks capture nothing and talk to the tests through the two globals above: gGuiAnswer
// decides whether a request counts as taken, gGuiRequests logs it either way.
SceneActorGuiHooks answeringGuiHooks() {
    SceneActorGuiHooks hooks;
    hooks.setEnemyIcon = [](std::int32_t, bool on, std::int32_t (&ids)[3]) {
        gGuiRequests.emplace_back(195, on);
        // An id is written just for an accepted switch-on. A switch-off leaves the 7 in place, and
        // the next test relies on that when it reads guiIconIds after the icon has gone off again.
        ids[0] = on && gGuiAnswer ? 7 : ids[0];
        return gGuiAnswer;
    };
    hooks.setNamePlate = [](std::int32_t, bool on, std::int32_t, std::int32_t (&)[3]) {
        gGuiRequests.emplace_back(196, on);
        return gGuiAnswer;
    };
    hooks.setMissionIcon = [](std::int32_t, bool on, std::int32_t, std::int32_t (&)[3]) {
        gGuiRequests.emplace_back(261, on);
        return gGuiAnswer;
    };
    return hooks;
}

// Walks a table of switches, turning each one on and then off, and checks both the addressed bit
// and that no second word moved with it.
TEST_F(SceneCommandActorTest, BitSwitchesWriteTheirOneBit) {
    // 195, 196 and 261 record their bit only if the GUI takes the request, so their rows need an
    // accepting GUI.
    gGuiAnswer = 1;
    setSceneActorGuiHooks(answeringGuiHooks());
    // Row {188, 0, -1, 27} posts switch 0 of command 188 and expects bit 27 of the collision word.
    // Row {182, -1, 2, 31} posts 182 with the value in slot 1 and expects bit 31 of state word 2,
    // the same bit as switch 2 of 188.
    struct Case {
        std::int32_t command, number;  // number: the switch of 188, or -1
        int word;                      // -1 collision word, else the state word
        std::int32_t bit;
    } cases[] = {
        {188, 0, -1, 27}, {188, 2, 2, 31},  {188, 5, 3, 5},   {188, 7, 3, 6},  {188, 8, 3, 9},
        {188, 14, -1, 15}, {188, 15, 3, 13}, {188, 27, -1, 29}, {188, 30, 4, 30}, {188, 31, 4, 31},
        {188, 32, 5, 0},  {188, 40, -1, 25}, {188, 10, -1, 10}, {182, -1, 2, 31}, {172, -1, 3, 18},
        {245, -1, 3, 10}, {195, -1, 3, 0},   {196, -1, 3, 15},  {261, -1, 5, 2},  {187, -1, 3, 2},
        {188, 1, 3, 2},
    };
    for (const Case& c : cases) {
        SceneActor& a = actor();
        std::uint32_t& word = c.word < 0 ? a.collisionWord : a.stateWords[c.word];
        // On first, then off: every row leaves its bit cleared, so rows that share one, such as
        // 187 and switch 1 of 188 (state word 3, bit 2), each start from off.
        for (std::int32_t value : {1, 0}) {
            const std::vector<std::uint32_t> before = words();
            if (c.number >= 0)
                run(c.command, c.number, value);
            else
                run(c.command, value);
            EXPECT_EQ((word >> c.bit) & 1u, static_cast<std::uint32_t>(value)) << c.command << "/" << c.number;
            std::vector<std::uint32_t> after = words();
            // Counts whole words that differ. One is the row's own word; zero is allowed too,
            // since a bit that already had the value changes nothing.
            std::size_t changed = 0;
            for (std::size_t i = 0; i < after.size(); ++i) changed += after[i] != before[i];
            EXPECT_LE(changed, 1u) << c.command << "/" << c.number;
        }
    }
    run(188, 28, 0);  // switch 28 is always set
    EXPECT_TRUE(actor().stateWords[4] & (1u << 29));
    // The scale travels as a float in slot 1, hence the overload that takes slot values.
    run(264, SceneValue16::ofInt(actor_), SceneValue16::ofFloat(1.25f));
    EXPECT_FLOAT_EQ(actor().scale, 1.25f);
    // The hooks are not part of the fixture, so they would stay installed for the following tests.
    setSceneActorGuiHooks({});
    gGuiRequests.clear();
}

// Follows the three GUI-backed switches through an accepting GUI, a refusing one and none at all.
// The recorded bit decides whether a request is new, so a refused request stays new.
TEST_F(SceneCommandActorTest, MarkerAndPlateSwitchesAskTheGuiOnlyForANewStateAndRecordWhatItTook) {
    gGuiRequests.clear();
    gGuiAnswer = 1;
    setSceneActorGuiHooks(answeringGuiHooks());
    // Three posts per command but two requests: the second switch-on finds its bit set and stops
    // there. Three commands thus leave six entries in the log.
    for (std::int32_t command : {195, 196, 261}) {
        run(command, 1);
        run(command, 1);  // already on: the GUI is not asked again
        run(command, 0);
    }
    const std::vector<std::pair<std::int32_t, bool>> asked{{195, true}, {195, false}, {196, true},
                                                           {196, false}, {261, true}, {261, false}};
    EXPECT_EQ(gGuiRequests, asked);
    EXPECT_EQ(actor().guiIconIds[0], 7);  // the GUI wrote what it holds into the actor's ids
    // A GUI that refuses (switched off, a plate without a name) leaves the recorded state.
    gGuiAnswer = 0;
    // Drops the six accepted requests so that the size checked below counts the refused ones
    // alone.
    gGuiRequests.clear();
    run(195, 1);
    run(195, 1);
    // Bit 0 of state word 3 is the one 195 writes, as in the table of the bit switch test.
    EXPECT_EQ(actor().stateWords[3] & 1u, 0u);
    EXPECT_EQ(gGuiRequests.size(), 2u);  // still off, so asked again
    // Without a GUI nothing is taken.
    setSceneActorGuiHooks({});
    run(261, 1);
    // The mask 4 is bit 2 of state word 5, the bit 261 would have set if a GUI had taken the
    // request.
    EXPECT_EQ(actor().stateWords[5] & 4u, 0u);
    gGuiRequests.clear();
}

// Compares a snapshot from before with one from after the whole series, so a single stray write by
// any of the commands fails the test.
TEST_F(SceneCommandActorTest, SwitchesWithoutAnEffectAndFieldsOutsideTheirRangeChangeNothing) {
    const std::vector<std::uint32_t> before = words();
    for (std::int32_t number : {3, 4, 12, 36, 41, 200, -5}) run(188, number, 1);
    run(188, 4, 0);  // value 0: an empty hook
    // The low half picks the bit and the high half is the on value. A low half of 2 is accepted in
    // the next test and lands on bit 13; 9 is out of range and must write nothing.
    run(188, 11, 0x10009);
    run(188, 16, 1, 0);  // bit from slot 3: 0 is inside the words, so restore below
    // Switch 16 with value 1 has just set actor flag bit 0, a legitimate write. It is undone by
    // hand so that the final comparison sees only unwanted changes.
    actor().flagWords[0] = 0;
    // The flag words hold bits 0 to 32 * kFlagWords - 1, so this is the first bit past the end.
    // The next command tries the other side with -1.
    run(188, SceneValue16::ofInt(actor_), SceneValue16::ofInt(29), SceneValue16::ofInt(1),
        SceneValue16::ofInt(32 * SceneActor::kFlagWords));
    run(188, SceneValue16::ofInt(actor_), SceneValue16::ofInt(16), SceneValue16::ofInt(1), SceneValue16::ofInt(-1));
    // These take a bit number: 4 gives the mask 0x10 in the next test. 40 is refused, with one
    // report from each command.
    for (std::int32_t id : {169, 170, 171}) run(id, 40, 0);
    EXPECT_EQ(words(), before);
    // Three reports for the whole series, matching the three fields out of range: low half 9 of
    // switch 11, the bit past the flag words and bit -1. Switch numbers that have no effect stay
    // silent.
    EXPECT_EQ(count(screenText(), "scene command 188"), 3u);
    for (const char* id : {"scene command 169", "scene command 170", "scene command 171"})
        EXPECT_EQ(count(screenText(), id), 1u) << id;
}

// Covers the switches whose value is more than on or off: packed halves, a bit field inside a
// word, and bit numbers that run across several words.
TEST_F(SceneCommandActorTest, SwitchFieldsAndActorFlagBits) {
    // High half 1 means on and low half 2 selects bit 13. The second post has the same low half
    // with a high half of 0 and clears that bit again.
    run(188, 11, 0x10002);
    EXPECT_EQ(actor().collisionWord, 1u << 13);
    run(188, 11, 0x2);
    EXPECT_EQ(actor().collisionWord, 0u);
    // Any nonzero value is stored as 1: 7 and -1 both read back as 1, and 0 as 0.
    for (const auto& [value, option] : {std::pair{7, 1}, std::pair{0, 0}, std::pair{-1, 1}}) {
        run(188, 34, value);  // the option word is the flag, as the scene API reads it back
        EXPECT_EQ(actor().optionWord, static_cast<std::uint32_t>(option)) << value;
        EXPECT_EQ(api::GetActorParam(actor_, 34), option) << value;
    }
    run(188, 34, 0);
    run(188, 39, 13);  // a 3-bit field: 13 & 7
    EXPECT_EQ((actor().stateWords[3] >> 19) & 7u, 5u);
    // The field occupies bits 19 to 21. With those masked out the rest of the word must still be
    // zero, so the two low bits of 13 & 7 have not leaked elsewhere.
    EXPECT_EQ(actor().stateWords[3] & ~(7u << 19), 0u);
    // Bit 70 is 2 * 32 + 6, so it falls in flag word 2 at bit 6.
    run(188, SceneValue16::ofInt(actor_), SceneValue16::ofInt(29), SceneValue16::ofInt(1), SceneValue16::ofInt(70));
    EXPECT_EQ(actor().flagWords[2], 1u << 6);
    run(188, 16, 0);  // no motion component: nothing to clear
    // A local that the actor only points to. The pointer has to be reset before the test ends,
    // because TearDown runs when this object is already gone.
    ActorMotionComponent motion;
    actor().motionComponent = &motion;
    // Word 1 covers bits 32 to 63. Starting from all ones shows that exactly one of them is
    // cleared: 50 - 32 = 18.
    motion.flags[1] = 0xFFFFFFFFu;
    run(188, 16, 0);
    EXPECT_EQ(motion.flags[1], ~(1u << 18));  // bit 50
    EXPECT_EQ(api::TestActorMotionFlag(actor_, 50), 0);  // where the scene API reads it
    EXPECT_EQ(api::TestActorMotionFlag(actor_, 51), 1);
    actor().motionComponent = nullptr;
    // Value 0 means disabled: 171 sets bit 4 (0x10) in both the disable bits and the update stop
    // bits, and the actor is no longer ready. 169 with value 1 below lifts the stop bit alone,
    // which shows that the two masks are separate.
    run(171, 4, 0);
    EXPECT_EQ(actor().disableBits(), 0x10u);
    EXPECT_EQ(actor().updateDisableMask, 0x10u);  // the mask the actor's frame reads
    EXPECT_FALSE(actor().isReady());
    EXPECT_EQ(actor().updateStopBits(), 0x10u);
    run(169, 4, 1);
    EXPECT_EQ(actor().updateStopBits(), 0u);
    EXPECT_EQ(actor().disableBits(), 0x10u);
}

// This switch counts its users instead of storing a bit, so the part stays on until the last user
// has switched it off.
TEST_F(SceneCommandActorTest, PartSwitch6CountsReferencesAndStopsAtZero) {
    run(188, 33, 1);
    run(188, 33, 1);
    run(188, 33, 0);
    EXPECT_TRUE(actor().partSwitch6On());
    // The count goes from 1 to 0 here, and the next switch-off must leave it at 0. Were it to
    // wrap, the part would come back on with no user.
    run(188, 33, 0);
    run(188, 33, 0);
    EXPECT_FALSE(actor().partSwitch6On());
    EXPECT_EQ(actor().partSwitch6Refs, 0);
    // Bit 1 of state word 5 is a second reason for the part to be on; it holds even with a count
    // of 0.
    actor().stateWords[5] |= 0x2;
    EXPECT_TRUE(actor().partSwitch6On());
    actor().stateWords[5] = 0;
    // 255 is the ceiling. One more switch-on leaves the count there instead of starting again from
    // 0, which would read as off.
    actor().partSwitch6Refs = 255;
    run(188, 33, 1);
    EXPECT_EQ(actor().partSwitch6Refs, 255);
}

// Checks the length limits of the framed name. The buffer has to hold marker, text, marker and
// terminator: 29 characters need 1 + 29 + 1 + 1 = 32 bytes and still fit, 30 would need 33.
TEST_F(SceneCommandActorTest, ManualNameIsFramedCutAndAlwaysTerminated) {
    // The marker is a literal of its own because a hex escape swallows every hex digit after it:
    // written in one piece, the A of Aria would become part of the escape.
    struct Case {
        const char* menu;
        std::string expected;
    } cases[] = {
        {"Aria", "\x05" "Aria" "\x05"},
        {"abcdefghijklmnopqrstuvwxyz012", "\x05" "abcdefghijklmnopqrstuvwxyz012" "\x05"},
        // 30 characters framed would need 33 bytes: the text is cut, never a marker.
        {"abcdefghijklmnopqrstuvwxyz0123", "\x05" "abcdefghijklmnopqrstuvwxyz012" "\x05"},
        {"abcdefghijklmnopqrstuvwxyz0123456789", "\x05" "abcdefghijklmnopqrstuvwxyz012" "\x05"},
    };
    for (const Case& c : cases) {
        gMenuText = c.menu;
        // Filling the buffer with a nonzero character removes any old terminator, so a zero found
        // afterwards was written by the command.
        std::memset(actor().displayName, 'x', sizeof actor().displayName);
        run(188, SceneValue16::ofInt(actor_), SceneValue16::ofInt(35), SceneValue16::ofInt(0),
            SceneValue16::ofName(name("manual_name")));
        const char* shown = actor().displayName;
        // Must come before std::string(shown), which reads up to a zero and would run past the
        // array if there were none.
        ASSERT_NE(std::memchr(shown, '\0', SceneActor::kDisplayNameSize), nullptr) << c.menu;
        EXPECT_EQ(std::string(shown), c.expected) << c.menu;
    }
    // With false the text is stored without markers. The %d has to survive unchanged, so the text
    // must not be used as a format string.
    SceneActorSwitchSetters::setDisplayName(actor(), "plain %d text", false);
    EXPECT_STREQ(actor().displayName, "plain %d text");
}

// Any other name shows the text its owner gives it, unframed: a text id's text, or the name
// as it stands; without an owner the plate keeps what it had.
TEST_F(SceneCommandActorTest, SwitchThirtyFiveShowsTheTextTheNameGives) {
    // Without a text source the plate keeps its old text, so "before" is put there first and must
    // still be there after the command.
    setDisplayNameTextSource(nullptr);
    SceneActorSwitchSetters::setDisplayName(actor(), "before", false);
    run(188, SceneValue16::ofInt(actor_), SceneValue16::ofInt(35), SceneValue16::ofInt(0),
        SceneValue16::ofName(name("$nm_wren")));
    EXPECT_STREQ(actor().displayName, "before");
    // Stands in for the owner of the texts: it knows one text id and hands any other name back as
    // it stands. The result goes into the caller's buffer, cut to the size given.
    setDisplayNameTextSource([](const char* text, char* out, std::int32_t size) {
        std::snprintf(out, std::size_t(size), "%s", std::strcmp(text, "$nm_wren") == 0 ? "Wren" : text);
    });
    for (auto [given, shown] : {std::pair{"$nm_wren", "Wren"}, {"plain_name", "plain_name"}}) {
        run(188, SceneValue16::ofInt(actor_), SceneValue16::ofInt(35), SceneValue16::ofInt(0),
            SceneValue16::ofName(name(given)));
        EXPECT_STREQ(actor().displayName, shown) << given;
    }
    setDisplayNameTextSource(nullptr);
}

// Switch 35 has the actor's plate show its new name; switch 37 names it without a refresh.
std::vector<std::int32_t> gRefreshedPlates;

TEST_F(SceneCommandActorTest, SwitchThirtyFiveRefreshesThePlateAndThirtySevenDoesNot) {
    // The list is global and is compared as a whole below, so it has to start empty.
    gRefreshedPlates.clear();
    SceneActorGuiHooks hooks;
    hooks.refreshNamePlate = [](std::int32_t actor) { gRefreshedPlates.push_back(actor); };
    setSceneActorGuiHooks(hooks);
    setDisplayNameTextSource([](const char* text, char* out, std::int32_t size) {
        std::snprintf(out, std::size_t(size), "%s", std::strcmp(text, "$pc_003") == 0 ? "Tarrow" : text);
    });
    for (std::int32_t number : {35, 37}) {
        // Puts a different text back before each number; otherwise switch 37 could pass on the
        // name that 35 left behind.
        SceneActorSwitchSetters::setDisplayName(actor(), "before", false);
        run(188, SceneValue16::ofInt(actor_), SceneValue16::ofInt(number), SceneValue16::ofInt(0),
            SceneValue16::ofName(name("$pc_003")));
        EXPECT_STREQ(actor().displayName, "Tarrow") << number;
    }
    // Exactly one entry, from switch 35. It also shows that the direct setDisplayName calls in the
    // loop ask for no refresh, as the hook was installed before them.
    EXPECT_EQ(gRefreshedPlates, std::vector<std::int32_t>{actor_});
    setDisplayNameTextSource(nullptr);
    setSceneActorGuiHooks({});
}

TEST_F(SceneCommandActorTest, BackgroundCollisionGroupWrapsIntoItsFiveBits) {
    const std::int32_t bg = scene_->createObject(kSceneObjectBgRuntime);
    // The value is taken modulo 32: 33 becomes 1, -1 becomes 31 and -32 becomes 0. None of them is
    // refused.
    for (auto [value, group] : {std::pair{5, 5}, {33, 1}, {-1, 31}, {-32, 0}}) {
        run(176, SceneValue16::ofInt(bg), SceneValue16::ofInt(value));
        EXPECT_EQ(scene_->findObject(bg)->asBgRuntimeObject()->collisionGroup, group) << value;
    }
    run(176, 7);  // an actor: nothing
}

// On another object the id goes back at once; an actor's queue keeps it until the request
// is dropped (here by 200 with an empty name), so no poster waits for ever.
TEST_F(SceneCommandActorTest, TaskMotionsLeaveNoWaitingTaskId) {
    // The player services are global. The test copies them, replaces one callback so that the task
    // ids of dropped requests are released in the scene, and puts the saved set back at the end.
    const ActionPlayerServices saved = actionPlayerServices();
    ActionPlayerServices services = saved;
    services.releaseCompletion = &releaseSceneTaskCompletion;
    setActionPlayerServices(services);
    const std::int32_t camera = scene_->createObject(kSceneObjectCamera);
    for (std::int32_t id : {93, 94, 253}) {
        for (std::int32_t target : {camera, actor_}) {
            // The name in slot 1 is the motion; the command is posted once to an object that is
            // not an actor and once to the fixture's actor.
            const std::uint32_t task = run(id, SceneValue16::ofInt(target), SceneValue16::ofName(name("walk1")));
            if (id != 253) {  // 253's poster takes no id
                ASSERT_NE(task, 0u) << id;
            }
            // Of the six combinations only 93 and 94 on the actor leave a known id: their request
            // sits in the queue. The camera has no queue to hold one, and 253 takes no id at all.
            EXPECT_EQ(scene_->isKnownTaskId(task), target == actor_ && id != 253) << id;
            // Slot 1 is left empty, so 200 drops the queued request, and with it the id must
            // become unknown. The request count goes back to 0 for the next round.
            run(200, SceneValue16::ofInt(target));
            EXPECT_FALSE(scene_->isKnownTaskId(task)) << id;
            EXPECT_EQ(actor().actionRequestCount(), 0) << id;
        }
    }
    setActionPlayerServices(saved);
}

// Runs the setters twice, first without and then with a model. Without one they have to return
// quietly, and the layer reads as -1.
TEST_F(SceneCommandActorTest, TargetResetDrawLayerAndModelFlags) {
    // Nonzero in every member, so that the reset by 262 is visible.
    actor().target = {3, 4, 5, 6};
    run(262);
    EXPECT_EQ(actor().target.mode, 0);
    EXPECT_EQ(actor().target.value, 0);

    EXPECT_EQ(SceneActorSwitchSetters::getDrawLayer(actor()), -1);
    SceneActorSwitchSetters::setDrawLayer(actor(), 4);
    SceneActorSwitchSetters::setModelFlagBit4(actor(), true);
    EXPECT_EQ(SceneActorSwitchSetters::getDrawLayer(actor()), -1);
    // A local attached by plain pointer; it is detached again at the end of the test, before
    // TearDown runs.
    SceneActorModel model;
    actor().model = &model;
    SceneActorSwitchSetters::setDrawLayer(actor(), 4);
    EXPECT_EQ(model.drawLayers[0], 4);
    EXPECT_EQ(model.drawLayers[1], 4);
    EXPECT_EQ(SceneActorSwitchSetters::getDrawLayer(actor()), 4);
    SceneActorSwitchSetters::setModelFlagBit4(actor(), true);
    // Bit 4 is 0x10, and comparing the whole byte shows that no other bit was touched.
    EXPECT_EQ(model.flagByte, 0x10);
    SceneActorSwitchSetters::setModelOutline(actor(), true);
    EXPECT_FALSE(model.outline);  // not enabled on the model
    // The outline needs the model's own permission. The same call that had no effect above
    // succeeds once both members are set.
    model.outlineEnabled = model.outlineAllowed = true;
    SceneActorSwitchSetters::setModelOutline(actor(), true);
    EXPECT_TRUE(model.outline);
    actor().model = nullptr;
}

TEST_F(SceneCommandActorTest, PartNumbersOutsideThePartTableAreRefusedWithAReport) {
    // Probes both sides of each limit. Parts run from 0 to 29, so 22 takes 29 and refuses 30 and
    // -1. 21 and 22 also check the bit number: 31 passes, 32 does not. Some commands differ: 20
    // accepts -4, 160 and 167 refuse 0, and 167 accepts -1, the value used for detaching by name.
    struct Case {
        std::int32_t id, s1, s2, s3;
        bool refused;
    } cases[] = {
        {22, 30, 0, 0, true},  {22, 29, 3, 1, false}, {22, -1, 0, 0, true},  {22, 2, 32, 1, true},
        {20, 0, 5, 0, false},  {20, -4, 5, 0, false}, {20, 30, 5, 0, true},  {239, 31, 0, 0, true},
        {97, 0, 0, 0, false},  {97, 1000, 0, 0, true}, {166, -1, 0, 0, true}, {213, 30, 0, 0, true},
        {214, 30, 0, 0, true}, {268, 77, 0, 0, true},  {21, 32, 1, 0, true},  {21, 31, 1, 0, false},
        {23, -1, 1, 0, true},  {160, 30, 0, 0, true},  {160, 0, 0, 0, true},  {160, 3, 0, 0, false},
        {167, 0, 0, 0, true},  {167, -1, 0, 0, false}, {167, 29, 0, 0, false},
    };
    for (const Case& c : cases) {
        ::vireo::testing::clearScreenMessages();
        run(c.id, c.s1, c.s2, c.s3);
        // The colon ends the number in the search text, so a report for a longer command number
        // cannot match. Screen messages are cleared per row, which makes the count that of this
        // row alone.
        EXPECT_EQ(count(screenText(), "scene command " + std::to_string(c.id) + ":"), c.refused ? 1u : 0u)
            << c.id << " " << c.s1 << " " << c.s2;
    }
    // 95 takes its part from slot 3 word 1.
    SceneValue16 partSlot;
    // Slots 1 and 2 stay empty, so the 30 in the report can only come from this word.
    partSlot.words[1] = 30;
    ::vireo::testing::clearScreenMessages();
    run(95, SceneValue16::ofInt(actor_), SceneValue16{}, SceneValue16{}, partSlot);
    EXPECT_EQ(count(screenText(), "scene command 95: part 30"), 1u);
}

// Needs no scene, as the table is built by a plain function. It checks that a handler is present,
// not what it does. The id list is kept by hand, so a new command is covered only once it is added
// here.
TEST(SceneCommandTable, EveryCommandOfTheThreeFamiliesHasARow) {
    std::vector<std::int32_t> ids;
    // Both ends are included: range(6, 17) adds twelve ids. Ids listed twice, such as 129 and 131,
    // merely have the same row checked again.
    auto range = [&ids](std::int32_t from, std::int32_t to) {
        for (std::int32_t id = from; id <= to; ++id) ids.push_back(id);
    };
    // Scene, element, service and clip commands.
    range(6, 17);
    range(154, 163);
    range(219, 222);
    range(228, 231);
    for (std::int32_t id : {24, 135, 173, 174, 204, 209, 211, 236, 244, 189, 190, 207, 208, 254, 255, 256, 183,
                            193, 199})
        ids.push_back(id);
    // Object and move-control commands.
    range(18, 31);
    range(38, 49);
    range(50, 92);
    range(98, 101);
    range(102, 119);
    range(125, 132);
    range(177, 181);
    for (std::int32_t id : {151, 152, 198, 210, 238, 258, 262}) ids.push_back(id);
    // Actor commands.
    for (std::int32_t id : {93,  94,  95,  96,  97,  120, 121, 122, 123, 124, 129, 131, 133, 134, 136, 137, 138,
                            139, 140, 141, 142, 143, 144, 145, 146, 147, 150, 160, 164, 166, 167, 168, 169, 170,
                            171, 172, 175, 176, 182, 184, 185, 186, 187, 188, 191, 192, 195, 196, 197, 200, 201,
                            202, 203, 205, 206, 212, 213, 214, 215, 216, 217, 232, 233, 234, 237, 239, 240, 241,
                            242, 243, 245, 246, 247, 248, 249, 250, 251, 253, 257, 261, 263, 264, 265, 266, 267,
                            268, 269, 270, 271, 272, 273, 274})
        ids.push_back(id);
    const SceneCommandHandlerTable table = buildSceneCommandHandlerTable();
    for (std::int32_t id : ids) EXPECT_NE(table.handlers[id], nullptr) << "command " << id;
}

// Sends each command to a camera, to a destroyed actor and to the live one, with 1 in slots 1 to
// 3. On the live actor too the switch words must stay as they were.
TEST_F(SceneCommandActorTest, ActorLayerRowsDoNothingOnStaleHandlesAndOtherKinds) {
    const std::int32_t camera = scene_->createObject(kSceneObjectCamera);
    const std::int32_t stale = scene_->createObject(kSceneObjectActor);
    // Only the handle's number is left after this; the commands must cope with one that no longer
    // finds an object.
    scene_->destroyObjectFinal(stale);
    for (std::int32_t id : {43, 44, 96, 120, 121, 122, 123, 133, 134, 136, 137, 138, 139, 144, 147, 150, 164,
                            168, 191, 192, 200, 201, 202, 203, 205, 206, 212, 215, 216, 217, 233, 234, 237, 240,
                            241, 242, 247, 248, 250, 263, 266, 267, 269, 270, 271, 272, 273, 274}) {
        for (std::int32_t target : {camera, stale, actor_}) {
            // The snapshot is of the fixture's actor whatever the target is, so a command that
            // reached the wrong actor would show up here.
            const std::vector<std::uint32_t> before = words();
            const std::uint32_t task = run(id, SceneValue16::ofInt(target), SceneValue16::ofInt(1),
                                           SceneValue16::ofInt(1), SceneValue16::ofInt(1));
            EXPECT_EQ(words(), before) << id;
            // 136 and 201 take a task id; the operation does not start, so none stays valid.
            EXPECT_FALSE(task != 0 && scene_->isKnownTaskId(task)) << id;
        }
    }
}

// 248 turns the low posture (bit 11 of the model flags) on and off; on while on only stores
// the four floats.
TEST_F(SceneCommandActorTest, LiftedModeIsTheLowPostureWithItsFourFloats) {
    using Varn::Kiva::Engine::Math::Vector;
    // The rows build on each other: the first turns the posture on, the second repeats it while
    // on, the third turns it off.
    struct Case {
        std::int32_t flag;
        Vector floats;
        bool on;
        float height;
    } cases[] = {
        {1, {1.0f, 2.0f, 3.0f, 4.0f}, true, 0.0f},
        {1, {5.0f, 6.0f, 7.0f, 8.0f}, true, 0.0f},
        {0, {0.5f, 0.0f, 0.0f, 0.0f}, false, 1.0f},
    };
    for (const Case& c : cases) {
        // 0.25 is neither of the heights the command sets (0 for on, 1 for off), so finding it
        // afterwards proves that the height was not written. That is expected for the second row,
        // which changes the floats but not the posture.
        actor().postureHeight = 0.25f;  // only a change sets it
        run(248, SceneValue16::ofInt(actor_), SceneValue16::ofInt(c.flag), SceneValue16::ofVector(c.floats));
        EXPECT_EQ((actor().modelFlags & (1u << 11)) != 0, c.on) << c.flag;
        EXPECT_EQ(actor().lowPosturePosition.x, c.floats.x);
        EXPECT_EQ(actor().lowPosturePosition.w, c.floats.w);
        EXPECT_FLOAT_EQ(actor().postureHeight, &c == &cases[1] ? 0.25f : c.height);
    }
}

// Switches 17-19 store their value in the three 16-bit fields, 20 and 26 the special mode's
// two values; each leaves the flag words and the other fields alone.
TEST_F(SceneCommandActorTest, ValueSwitchesStoreTheirValues) {
    // The expected values accumulate from row to row, so each row also checks that the fields set
    // earlier are kept. The three fields take the low 16 bits: 0x12345 becomes 0x2345 and -1
    // becomes 0xffff. The two special values keep their sign: -3 stays -3.
    struct Case {
        std::int32_t number, value;
        std::uint16_t fields[3];
        std::int32_t special[2];
    } cases[] = {
        {17, 7, {7, 0, 0}, {0, 0}},          {18, 0x12345, {7, 0x2345, 0}, {0, 0}},
        {19, -1, {7, 0x2345, 0xffff}, {0, 0}}, {20, -3, {7, 0x2345, 0xffff}, {-3, 0}},
        {26, 40, {7, 0x2345, 0xffff}, {-3, 40}}, {17, 0, {0, 0x2345, 0xffff}, {-3, 40}},
    };
    const std::vector<std::uint32_t> before = words();
    for (const Case& c : cases) {
        run(188, c.number, c.value);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(actor().switchFields[i], c.fields[i]) << c.number << " " << i;
        for (int i = 0; i < 2; ++i) EXPECT_EQ(actor().specialModeValues[i], c.special[i]) << c.number << " " << i;
    }
    EXPECT_EQ(words(), before);
}

// 187 and switch 1 re-apply the posture: the actor's forced stance follows the flag and the
// current stance goes through the stance rules again (without a state machine only the bits).
TEST_F(SceneCommandActorTest, ShadowReappliesThePosture) {
    SceneActor& a = actor();
    // The same bit position serves in state word 3, where the switch is recorded, and in the model
    // flags, where it acts on the stance.
    const std::uint32_t forced = 1u << 2;
    run(187, 1);
    EXPECT_TRUE(a.stateWords[3] & forced);
    EXPECT_TRUE(a.modelFlags & forced);
    run(187, 0);
    EXPECT_FALSE(a.stateWords[3] & forced);
    EXPECT_FALSE(a.modelFlags & forced);
    // From here on there is a state machine, so the stance itself can be read back. The context is
    // created by hand and has to be deleted by hand below.
    a.createFsmContext();
    a.setStance(0, true);
    // The switch has to move the stance away from 0, so the test stops if it did not start there.
    ASSERT_EQ(a.getFsmStance(), 0);
    run(188, 1, 1);
    EXPECT_EQ(a.getFsmStance(), 1);
    EXPECT_TRUE(a.modelFlags & forced);
    run(187, 0);
    EXPECT_FALSE(a.modelFlags & forced);
    // Clearing the flag is not enough to prove release: stance 0 has to be accepted again after
    // the switch had forced it to 1.
    a.setStance(0, true);
    EXPECT_EQ(a.getFsmStance(), 0);  // no longer forced
    a.deleteFsmContext();
}

// 142 and 179: codes 3 and 10 switch their driver bit on for a positive value only.
TEST_F(SceneCommandActorTest, ModeCodesThreeAndTenTakeOnlyAPositiveValue) {
    // The condition bits are read through the state machine context, so it is created before the
    // first command.
    SceneActor& a = actor();
    a.createFsmContext();
    // Each off row follows an on row for the same code, so false means the command cleared the
    // bit. Code 10 is set by 142 and cleared by 179, which shows that both write the same bits.
    // Code 7 is the contrast: there -1 also switches on.
    struct Case {
        std::int32_t command, code, value;
        bool on;
    } cases[] = {
        {142, 3, 1, true},  {142, 3, -1, false}, {142, 10, 5, true}, {179, 10, 0, false},
        {179, 3, 2, true},  {142, 7, -1, true},  {142, 7, 0, false},
    };
    for (const Case& c : cases) {
        run(c.command, c.code, c.value);
        EXPECT_EQ(a.testCondition(c.code), c.on) << c.command << " " << c.code << " " << c.value;
    }
    a.deleteFsmContext();
}

// The API setters queue commands, while the getters read the actor directly. A value set in this
// way becomes visible only after the lists have run.
TEST_F(SceneCommandActorTest, ActorWordAndFloatsFromTheApiPostsOnceRun) {
    SceneActor& a = actor();
    api::PostCommand131(actor_, 0x1234);
    api::SetActorBaseFloat(actor_, 2.5f);
    api::SetActorSecondFloat(actor_, 0.75f);
    api::SetActorThirdFloat(actor_, -4.0f);
    EXPECT_EQ(api::GetActorFloatParam2(actor_), 0.0f);  // posted, not yet run
    scene_->runMainCommandLists();
    EXPECT_EQ(a.actorWord, 0x1234);
    EXPECT_EQ(a.baseFloat, 2.5f);
    // Setting the base does not touch the current value; that takes the separate reset posted
    // below.
    EXPECT_EQ(a.currentFloat, 0.0f);
    EXPECT_EQ(api::GetActorFloatParam2(actor_), 0.75f);
    EXPECT_EQ(api::GetActorFloatParam3(actor_), -4.0f);
    api::ResetActorCurrentFloat(actor_);  // selector 1: current = base
    scene_->runMainCommandLists();
    EXPECT_EQ(a.currentFloat, 2.5f);
    EXPECT_EQ(a.baseFloat, 2.5f);
    // The selector sits in slot 2, behind the float in slot 1. With 7 the 9.0 goes into the base,
    // and the second float keeps its 0.75.
    run(246, SceneValue16::ofInt(actor_), SceneValue16::ofFloat(9.0f), SceneValue16::ofInt(7));  // any other: base
    EXPECT_EQ(a.baseFloat, 9.0f);
    EXPECT_EQ(a.secondFloat, 0.75f);

    const std::int32_t camera = scene_->createObject(kSceneObjectCamera);
    // A handle that names no actor, be it a camera or -1, reads as 0.0 and not as an error.
    EXPECT_EQ(api::GetActorFloatParam2(camera), 0.0f);
    EXPECT_EQ(api::GetActorFloatParam3(-1), 0.0f);
    run(131, SceneValue16::ofInt(camera), SceneValue16::ofInt(5));  // nothing, no crash
    EXPECT_EQ(a.actorWord, 0x1234);
}

TEST_F(SceneCommandActorTest, DrawMaskBitOutsideItsWordIsRefusedWithAReport) {
    // With bit 28 set, the low part is a bit number: 31 passes, 32 and 0xffff are refused. Without
    // it the value is not read as a bit number, so a plain 32 raises no report.
    struct Case {
        std::int32_t mask;
        bool refused;
    } cases[] = {
        {(1 << 28) | 31, false}, {(1 << 28) | 32, true}, {(1 << 28) | 0xffff, true}, {32, false}, {1, false},
    };
    for (const Case& c : cases) {
        ::vireo::testing::clearScreenMessages();
        run(192, c.mask, 1);
        EXPECT_EQ(count(screenText(), "scene command 192:"), c.refused ? 1u : 0u) << std::hex << c.mask;
    }
}

// Packs a parameter into a command record through the API and unpacks it again with
// readMotionPlayParam. Every member has a different value, so two that were swapped on the way
// would be noticed.
TEST_F(SceneCommandActorTest, MotionPlayParamIsRebuiltFromThePostedRecord) {
    animation::MotionPlayParam p;
    p.flags = 0x80402001u;
    p.word1 = 0x11223344u;
    p.index = -7;
    p.word3 = 25000;
    p.speed = 1.75f;
    p.value5 = -0.5f;
    p.value6 = 3.25f;
    // -300 is 0xFED4 in 16 bits. If only the low byte were carried, 0xD4 would come back.
    p.index16 = -300;  // both bytes matter
    p.byte8 = 0xA5;
    // The braces zero the whole name, which supplies the terminator that the six copied characters
    // lack.
    FixedName motion{};
    std::memcpy(motion.chars, "m_walk", 6);
    for (std::int32_t id : {94, 253}) {
        if (id == 94)
            api::PostCommand94(actor_, motion, p);
        else
            api::PostCommand253(actor_, motion, p);
        // The record is read while it is still listed, before the lists run, and the newest one is
        // at the back.
        const std::vector<SceneCommand> listed = scene_->listedCommands(0);
        ASSERT_FALSE(listed.empty());
        const animation::MotionPlayParam q = readMotionPlayParam(listed.back());
        EXPECT_EQ(q.flags, p.flags) << id;
        EXPECT_EQ(q.word1, p.word1) << id;
        EXPECT_EQ(q.index, p.index) << id;
        EXPECT_EQ(q.word3, p.word3) << id;
        // Compared exactly, since a float that is only stored and read back must not change at
        // all.
        EXPECT_EQ(q.speed, p.speed) << id;
        EXPECT_EQ(q.value5, p.value5) << id;
        EXPECT_EQ(q.value6, p.value6) << id;
        EXPECT_EQ(q.index16, p.index16) << id;
        EXPECT_EQ(q.byte8, p.byte8) << id;
        // Empties the list, so the next round starts with nothing pending.
        scene_->runMainCommandLists();
    }
    // 95 carries its part in slot 3 word 1: only the speed of slot 3 belongs to the parameter.
    api::PostCommand95(actor_, 7, motion, p);
    // The part number 7 shares slot 3 with the speed. Both are checked, because writing one must
    // not overwrite the other.
    const std::vector<SceneCommand> listed = scene_->listedCommands(0);
    ASSERT_FALSE(listed.empty());
    EXPECT_EQ(readMotionPlayParam(listed.back()).speed, p.speed);
    EXPECT_EQ(listed.back().slots[3].words[1], 7u);
    scene_->runMainCommandLists();
}

// Part 3 is created only as something that could be detached by mistake; it must survive a name
// that matches nothing.
TEST_F(SceneCommandActorTest, DetachByUnknownNameDetachesNothing) {
    SceneActorActionController& controller = *actor().actionController;
    ASSERT_TRUE(controller.createPart(3));
    FixedName unknown{};
    std::memcpy(unknown.chars, "zz_none", 7);
    // Part -1 tells 167 to search by the name in slot 2 and not by number.
    run(167, SceneValue16::ofInt(actor_), SceneValue16::ofInt(-1), SceneValue16::ofName(unknown));
    EXPECT_NE(controller.getPart(3), nullptr);
    // Without the main part's engine actor no entry is detached either.
    run(167, 3);
    EXPECT_NE(controller.getPart(3), nullptr);
    controller.removePart(3);
}

// Makes two marks by hand before each command, one on the actor and one on the main part, and
// reads from what is left of them which refresh took place.
TEST_F(SceneCommandActorTest, SwitchesZeroAndTenRefreshTheParts) {
    SceneActorActionController& controller = *actor().actionController;
    ASSERT_NE(controller.getPart(0), nullptr);
    // 5 is the control: an ordinary bit switch, after which both marks must still be there.
    for (std::int32_t number : {0, 10, 5}) {
        actor().objectFlagWord2 |= 1u << 1;  // the parts' refresh is pending
        // State flag 10 is the same flag that testMainPartFlag finds at 32 + 10: the state flags
        // form the second of two 32-bit words that are numbered through.
        controller.getPart(0)->setStateFlag(10, true);
        run(188, number, 1);
        const bool refreshed = number != 5;
        EXPECT_EQ((actor().objectFlagWord2 >> 1) & 1u, refreshed ? 0u : 1u) << number;
        EXPECT_EQ(controller.testMainPartFlag(32 + 10), !refreshed) << number;
    }
    // 237 with a flag refreshes as the actor does; without one, and 273, only the main part.
    struct Case {
        std::int32_t id, flag;
        bool actorRefresh;
    } cases[] = {{237, 1, true}, {237, 0, false}, {273, 0, false}};
    // Both marks are set again for each row, because the row before may have used them up.
    for (const Case& c : cases) {
        actor().objectFlagWord2 |= 1u << 1;
        controller.getPart(0)->setStateFlag(10, true);
        run(c.id, c.flag);
        EXPECT_FALSE(controller.testMainPartFlag(32 + 10)) << c.id << "/" << c.flag;
        EXPECT_EQ((actor().objectFlagWord2 >> 1) & 1u, c.actorRefresh ? 0u : 1u) << c.id << "/" << c.flag;
    }
    // The last two rows leave the pending mark set, as they refresh the main part alone.
    actor().objectFlagWord2 &= ~(1u << 1);
}

// Each command is followed to the part it should reach: 21, 23, 137 and 138 act on the main part,
// 22, 214 and 166 on the part named in slot 1.
TEST_F(SceneCommandActorTest, PartRowsReachTheControllersParts) {
    SceneActorActionController& controller = *actor().actionController;
    ASSERT_TRUE(controller.createPart(2));
    SceneActorActionPlayer& main = *controller.getPart(0);
    SceneActorActionPlayer& weapon = *controller.getPart(2);
    // From an empty mask, showing bit 3 gives 0x8. The other part starts with every bit set, so
    // that hiding bit 4 leaves ~0x10.
    main.setMeshGroupMaskB(0);
    run(21, 3, 1);  // main part: show bit 3
    EXPECT_EQ(main.meshGroupMaskB(), 0x8);
    weapon.setMeshGroupMaskB(-1);
    run(22, 2, 4, 0);  // part 2: hide bit 4
    EXPECT_EQ(weapon.meshGroupMaskB(), ~0x10);
    run(23, 7, 1);
    EXPECT_TRUE(controller.testMainPartFlag(32 + 7));
    run(23, 7, 0);
    EXPECT_FALSE(controller.testMainPartFlag(32 + 7));
    run(214, 2);
    EXPECT_NE(weapon.stateFlags() & (1u << 12), 0u);  // bit 44 of the two words

    // 137 sets the main part's target point and its active bit, 138 clears them.
    run(137, SceneValue16::ofInt(actor_), SceneValue16::ofInt(0),
        SceneValue16::ofVector(Varn::Kiva::Engine::Math::Vector(1.0f, 2.0f, 3.0f, 1.0f)));
    EXPECT_NE(main.behaviourFlags() & (1u << 26), 0u);
    EXPECT_EQ(main.targetPoint().z, 3.0f);
    run(138, 0);
    EXPECT_EQ(main.behaviourFlags() & (1u << 26), 0u);

    // 166 constrains the part to the main part's node of that name.
    run(166, SceneValue16::ofInt(actor_), SceneValue16::ofInt(2), SceneValue16::ofName(FixedName::fromText("weapon_0")));
    // The constraint refers to the main part by address, and the part is removed only after both
    // ends have been checked.
    EXPECT_EQ(weapon.constraintTarget(), &main);
    EXPECT_EQ(weapon.constraintElement(), FixedName::fromText("weapon_0"));
    controller.removePart(2);
}

TEST_F(SceneCommandActorTest, PropsOfWeaponKindsBecomeWeaponPartsOfTheirSlot) {
    SceneActorActionController& controller = *actor().actionController;
    const FixedName spear = FixedName::fromText("w_spear");
    // Kind 2 is weapon slot 1 and part 2, so the result is looked up under the kind's own number.
    run(160, SceneValue16::ofInt(actor_), SceneValue16::ofInt(2), SceneValue16::ofName(spear), SceneValue16::ofInt(0));
    ASSERT_NE(controller.getPart(2), nullptr);  // kind k is weapon slot k - 1, part k
    EXPECT_EQ(controller.getPart(2)->charaSpec(), spear);
    ::vireo::testing::clearScreenMessages();
    // The same prop again: the slot is occupied, so the controller reports it once.
    run(160, SceneValue16::ofInt(actor_), SceneValue16::ofInt(2), SceneValue16::ofName(spear), SceneValue16::ofInt(0));
    EXPECT_EQ(count(screenText(), "SceneActorActionController/641"), 1u);  // the slot is in use
    run(160, SceneValue16::ofInt(actor_), SceneValue16::ofInt(12), SceneValue16::ofName(spear), SceneValue16::ofInt(0));
    EXPECT_EQ(controller.getPart(12), nullptr);
    controller.removePart(2);
}

TEST_F(SceneCommandActorTest, TheCarrierChainCommandMarksTheActorAndItsCarriers) {
    const std::int32_t mount = scene_->createObject(kSceneObjectActor);
    // The chain runs through handles: 233 starts at the actor and goes on to the object its
    // ridingTarget names. The mount is never named in the command.
    actor().ridingTarget = mount;
    run(233);
    EXPECT_NE(actor().objectFlagWord2 & (1u << 28), 0u);
    EXPECT_NE(scene_->findActor(mount)->objectFlagWord2 & (1u << 28), 0u);
    // Takes the actor off the mount again; -1 stands for no target.
    actor().ridingTarget = -1;
}

TEST_F(SceneCommandActorTest, SpecCommandRebindsTheActorUnlessTheNameIsUnchanged) {
    // Fixes the base name. The later changes replace the current name only, so the base must still
    // read c010 after c020 has been set.
    actor().setInitialCharaSpec(FixedName::fromText("c010"));
    // The pointer is kept across the commands, so the main part object has to stay the same one
    // while its spec changes.
    SceneActorActionPlayer* main = actor().actionController->mainPart;
    ASSERT_NE(main, nullptr);
    const auto post = [&](const char* spec, std::int32_t force) {
        run(123, SceneValue16::ofInt(actor_), SceneValue16::ofName(FixedName::fromText(spec)),
            SceneValue16::ofInt(force));
    };
    post("c020", 0);
    FixedName current{}, base{};
    EXPECT_EQ(api::GetActorCharaSpecName(actor_, &current), 1);
    EXPECT_EQ(api::GetActorBaseSpecName(actor_, &base), 1);
    EXPECT_EQ(current, FixedName::fromText("c020"));
    EXPECT_EQ(base, FixedName::fromText("c010"));
    EXPECT_EQ(main->charaSpec(), FixedName::fromText("c020"));
    // The main part's own spec shows whether the same name reached the rebinding.
    main->changeCharaSpec(FixedName::fromText("other"));
    // c020 is already the actor's current name, so without force the command stops early and
    // "other" stays. With force the same name goes through, and the main part gets c020 back.
    post("c020", 0);
    EXPECT_EQ(main->charaSpec(), FixedName::fromText("other"));
    post("c020", 1);
    EXPECT_EQ(main->charaSpec(), FixedName::fromText("c020"));
}

// The report is for an actor that exists but has no engine actor. A target that is no actor at all
// is passed over in silence.
TEST_F(SceneCommandActorTest, ReleasingAnAbsentEngineActorIsReported) {
    const std::int32_t camera = scene_->createObject(kSceneObjectCamera);
    ::vireo::testing::clearScreenMessages();
    run(241, SceneValue16::ofInt(camera));
    EXPECT_EQ(count(screenText(), "scene command 241:"), 0u);  // no actor: nothing
    run(241);
    EXPECT_EQ(count(screenText(), "scene command 241: the actor has no engine actor"), 1u);
    EXPECT_NE(actor().actionController->getPart(0), nullptr);  // the main part stays
}


TEST_F(SceneCommandActorTest, LevelAndFadeRowsReachTheMainPartAndEveryPart) {
    SceneActorActionController& controller = *actor().actionController;
    ASSERT_TRUE(controller.createPart(2));
    SceneActorActionPlayer& main = *controller.getPart(0);
    SceneActorActionPlayer& weapon = *controller.getPart(2);
    const std::int32_t camera = scene_->createObject(kSceneObjectCamera);
    const std::int32_t stale = scene_->createObject(kSceneObjectActor);
    scene_->destroyObjectFinal(stale);
    // The slots of 212 are weight, time in seconds and channel, in that order.
    const auto fade = [&](std::int32_t target, float weight, float seconds, std::int32_t channel) {
        run(212, SceneValue16::ofInt(target), SceneValue16::ofFloat(weight), SceneValue16::ofFloat(seconds),
            SceneValue16::ofInt(channel));
    };
    // The level is limited to 0 to 2: 7 becomes 2 and -3 becomes 0. The last row leaves level 0,
    // so the check at the end of the test can tell whether a post of 1 to the stale handle or the
    // camera reached this actor.
    struct Level {
        std::int32_t value, level;
    } levels[] = {{1, 1}, {7, 2}, {0, 0}, {2, 2}, {-3, 0}};
    for (const Level& c : levels) {
        run(139, c.value);
        EXPECT_EQ(main.bindEffectSet(), c.level) << c.value;
        EXPECT_EQ(weapon.bindEffectSet(), 0) << c.value;  // the main part only
    }
    // An at-once fade (no time) sets the channel's weight on every part; a timed one only
    // starts (the frames move it).
    fade(actor_, 0.25f, 0.0f, 2);
    EXPECT_FLOAT_EQ(main.getFadeWeight(2), 0.25f);
    EXPECT_FLOAT_EQ(weapon.getFadeWeight(2), 0.25f);
    // Channel 1 keeps its full weight, so the fade touched channel 2 alone.
    EXPECT_FLOAT_EQ(main.getFadeWeight(1), 1.0f);
    fade(actor_, 1.0f, 0.2669336f, 2);
    EXPECT_FLOAT_EQ(main.getFadeWeight(2), 0.25f);
    // A channel the parts lack, a stale handle and a camera change nothing.
    fade(actor_, 0.5f, 0.0f, 9);
    for (std::int32_t target : {stale, camera}) {
        fade(target, 0.5f, 0.0f, 2);
        run(139, SceneValue16::ofInt(target), SceneValue16::ofInt(1));
    }
    // Full check after the refused posts: channel 2 still has the 0.25 of the first fade and the
    // others their initial 1.0.
    for (std::int32_t channel = 0; channel < SceneActorActionPlayer::kFadeChannels; ++channel)
        EXPECT_FLOAT_EQ(weapon.getFadeWeight(channel), channel == 2 ? 0.25f : 1.0f) << channel;
    EXPECT_EQ(main.bindEffectSet(), 0);
    controller.removePart(2);
}
// The number in the file name is the kind less one: kind 3 gives w2. Kinds 1 to 9 attach to the
// weapon node of that number, and 10 and 29 to "trans". A given attach point replaces the node but
// leaves the file name as it is, as for kind 4.
TEST(SceneCommandProps, PropFileAndNodeNamesByAttachKind) {
    struct Case {
        std::int32_t kind;
        const char* attachPoint;
        const char* file;
        const char* node;
    } cases[] = {
        {3, nullptr, "ch_a.w2.sw", "weapon_2"},   {1, nullptr, "ch_a.w0.sw", "weapon_0"},
        {9, nullptr, "ch_a.w8.sw", "weapon_8"},   {10, nullptr, "ch_a.w9.sw", "trans"},
        {29, nullptr, "ch_a.w28.sw", "trans"},    {4, "hand_r", "ch_a.w3.sw", "hand_r"},
    };
    for (const Case& c : cases) {
        char file[32], node[16];
        ASSERT_TRUE(formatPropNames("ch_a", c.kind, "sw", c.attachPoint, file, sizeof file, node, sizeof node));
        EXPECT_STREQ(file, c.file);
        EXPECT_STREQ(node, c.node);
    }
    // Buffers too small for the result: the text is cut to five and three characters plus the
    // terminator, and the call still succeeds.
    char tiny[6], node[4];
    ASSERT_TRUE(formatPropNames("ch_a", 3, "sw", nullptr, tiny, sizeof tiny, node, sizeof node));
    EXPECT_STREQ(tiny, "ch_a.");
    EXPECT_STREQ(node, "wea");
    // Only the kind can make it fail here: 0, 30 and -1 lie just outside the kinds 1 and 29
    // accepted above.
    for (std::int32_t kind : {0, 30, -1}) EXPECT_FALSE(formatPropNames("ch_a", kind, "sw", nullptr, tiny, 6, node, 4));
    std::vector<std::int32_t> flagged;
    for (std::int32_t kind = 0; kind < 32; ++kind)
        if (propTakesPlayerFlag(kind)) flagged.push_back(kind);
    // The pair 5 and 6, and the same pair ten and twenty higher; no other kind from 0 to 31 has
    // the flag.
    EXPECT_EQ(flagged, (std::vector<std::int32_t>{5, 6, 15, 16, 25, 26}));
}

// Taking the id moves responsibility for it to the caller: the record is left with 0, so a second
// take yields 0 and the id cannot be released twice.
TEST(SceneCommandAccessors, TakeTaskIdLeavesTheRecordWithoutAnIdAndReadMatrixForcesW) {
    SceneCommand record;
    record.taskId = 0x30000009;
    EXPECT_EQ(record.takeTaskId(), 0x30000009u);
    EXPECT_EQ(record.taskId, 0u);
    EXPECT_EQ(record.takeTaskId(), 0u);
    Varn::Kiva::Engine::Math::Matrix44 m;
    m.row[0] = {1.0f, 0.0f, 0.0f, 0.0f};
    // The last row goes in with w = 0 and must come out with w = 1, while its x stays 7. The
    // reader supplies that w itself, whatever was posted.
    m.row[3] = {7.0f, 8.0f, 9.0f, 0.0f};
    // Handle and matrix share one record, and readMatrix returns both. The record used for the id
    // check above is simply filled again.
    record.constructWithMatrix(120, 0x00040003, m);
    Varn::Kiva::Engine::Math::Matrix44 out;
    std::int32_t handle = 0;
    record.readMatrix(&out, &handle);
    EXPECT_EQ(handle, 0x00040003);
    EXPECT_FLOAT_EQ(out.row[0].x, 1.0f);
    EXPECT_FLOAT_EQ(out.row[3].x, 7.0f);
    EXPECT_FLOAT_EQ(out.row[3].w, 1.0f);
}

}  // namespace
}  // namespace vireo::scene::test
