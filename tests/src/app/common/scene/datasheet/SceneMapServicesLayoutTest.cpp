// The data sheet's BG animations and layout-instance requests, the ground probe with its
// attributes and ray casts, and the queries on interests, shared folders and field-object
// interfaces, over fixture instances and doubles of the layout collision and physics casts.
#include <Kiva/Engine/Fw/FrameworkLogHook.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutInstanceSharedFolder.h>
#include <app/common/scene/core/SceneLocal.h>
#include <app/common/scene/object/SceneObjectMoveControl.h>
#include <util/lib_sys/DelegateQueue.h>

#include <cstring>

#include "../SceneMapServicesFixture.h"

namespace vireo::scene::test {
namespace {
using Layout::VireoLayoutInstanceObject;

// An instance with two motions that records what the main thread did to it.
class AnimInstance : public VireoLayoutInstanceObject {
public:
    using VireoLayoutInstanceObject::VireoLayoutInstanceObject;
    // Stands in for the motion table: "open" gives 3, "close" gives 4, and -1 means that the
    // instance has no such motion. The journals expected in the tests below use these two numbers.
    std::int32_t findBgMotion(const char* motion) const override {
        if (std::strcmp(motion, "open") == 0) return 3;
        if (std::strcmp(motion, "close") == 0) return 4;
        return -1;
    }
    // Writes the call as one line with the four option bytes run together. Index 3 with bytes 1,
    // 0, 0, 0 and start 12 becomes "play 3 1000 12", and " record" follows the index when a record
    // pointer came along.
    void playMotion(std::int32_t index, const void* record, const MotionPlayOptions& options) override {
        journal.push_back("play " + std::to_string(index) + (record != nullptr ? " record" : "") + " " +
                          std::to_string(options.bytes[0]) + std::to_string(options.bytes[1]) +
                          std::to_string(options.bytes[2]) + std::to_string(options.bytes[3]) + " " +
                          std::to_string(options.start));
        // One motion plays at a time here: a new index replaces the old one, and isMotionPlaying
        // compares against it.
        playing = index;
    }
    void stopMotion(std::int32_t index, const void* record) override {
        journal.push_back("stop " + std::to_string(index) + (record != nullptr ? " record" : ""));
        playing = -1;
    }
    bool isMotionPlaying(std::int32_t index) const override { return playing == index; }
    // The address of this object's own playing field serves as its record. It is compared and not
    // read through, so a test passes &gate_->playing to name the record that plays.
    bool isMotionRecordPlaying(const void* record) const override { return record == &playing; }
    void setNodeVisible(const char* node, bool visible) override {
        journal.push_back(std::string("node ") + node + (visible ? " on" : " off"));
    }
    bool isBgResourceLoaded() const override { return loaded; }
    // std::to_string prints a float with six decimals, so a weight of 0.5 is expected as
    // "0.500000" in the journal.
    bool blendMotions(std::int32_t a, std::int32_t b, std::int32_t value, float weight) override {
        journal.push_back("blend " + std::to_string(a) + " " + std::to_string(b) + " " +
                          std::to_string(value) + " " + std::to_string(weight));
        return true;
    }
    std::vector<std::string> journal;
    std::int32_t playing = -1;
    // A test sets this to false to act out an instance whose resource is still loading.
    bool loaded = true;
};

// The log handler is a lambda without captures, so it reaches the running fixture's log through
// this pointer. It is set before the handler is installed and stays valid until the handler is
// removed.
std::vector<std::string>* gFrameworkLog = nullptr;

// Adds a main-thread queue, a capture of the framework log and the instance "gate" to the map
// services fixture. Tests drive sheet_ and then read the journal of gate_ to see which calls
// reached the instance.
class LayoutRequestTest : public MapServicesTest {
protected:
    void SetUp() override {
        MapServicesTest::SetUp();
        queue_ = std::make_unique<DelegateQueue>(nullptr, 4096);
        // The queue source below captures nothing either, so it reads the queue from the static
        // gQueue, which must be set to this test's queue.
        gQueue = queue_.get();
        setMainQueueSource([] { return gQueue; });
        gFrameworkLog = &frameworkLog_;
        ::Varn::Kiva::Engine::Fw::setFrameworkLogHandler([](const char* text, std::int32_t level) {
            // The level goes in front of the text without a space, so an error at level 3 is
            // stored as "3[ERROR]...".
            gFrameworkLog->push_back(std::to_string(level) + text);
        });
        gate_ = add<AnimInstance>("gate", 2);
    }
    void TearDown() override {
        ::Varn::Kiva::Engine::Fw::setFrameworkLogHandler(nullptr);
        // Cleared after the handler is gone, because the handler dereferences this pointer for
        // each message it gets.
        gFrameworkLog = nullptr;
        // The source is taken away and the pointer cleared before the queue is destroyed, so that
        // nothing can fetch a dead queue during the rest of the teardown.
        setMainQueueSource(nullptr);
        gQueue = nullptr;
        queue_.reset();
        MapServicesTest::TearDown();
    }
    static inline DelegateQueue* gQueue = nullptr;
    std::unique_ptr<DelegateQueue> queue_;
    std::vector<std::string> frameworkLog_;
    AnimInstance* gate_ = nullptr;
};

// Three cases fail at different stages: an unknown instance, an empty motion name and a motion the
// instance lacks. Each has its own report, must return false and must leave the journal empty. The
// last case passes all three stages.
TEST_F(LayoutRequestTest, PlayBgAnimReportsWhatIsMissingAndNeverReachesTheMainThreadThen) {
    struct Case {
        const char* instance;
        const char* motion;
        bool result;
        const char* report;
    } cases[] = {
        {"nowhere", "open", false, "[ERROR][PlayBgAnim] \"nowhere\" が見つかりません"},
        {"gate", "", false, "[ERROR][PlayBgAnim] \"\"(unknown) が存在しません"},
        {"gate", "dance", false,
         "[ERROR][PlayBgAnim]インスタンス[gate]のアニメーション[dance]が見つかりません"},
        {"gate", "open", true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.motion);
        gate_->journal.clear();
        // Reading the printed text here drops what came before, so the count below covers the
        // output of this one call.
        printed();
        EXPECT_EQ(c.result, sheet_->playBgAnim(c.instance, c.motion, SceneDataSheet::kBgAnimPlay, 12));
        const std::string text = printed();
        if (c.report != nullptr) {
            EXPECT_EQ(1u, count(text, c.report)) << text;
            EXPECT_TRUE(gate_->journal.empty());
        } else {
            // Motion 3 is "open", 1000 are the option bytes that the plain play flag gives, and 12
            // is the start handed to playBgAnim.
            EXPECT_EQ((std::vector<std::string>{"play 3 1000 12"}), gate_->journal);
        }
    }
    // The last case left motion 3 playing in gate_, so "open" answers true and "close", which is
    // motion 4, answers false.
    EXPECT_TRUE(sheet_->isBgAnimPlaying("gate", "open"));
    EXPECT_FALSE(sheet_->isBgAnimPlaying("gate", "close"));
}

// Scene command 263 with kind -1 plays the named background animation from its start; other
// kinds, stale handles and objects that are no actors play nothing.
TEST_F(LayoutRequestTest, ActorCommandPlaysTheBackgroundAnimation) {
    setCurrentDataSheet(sheet_.get());
    const std::int32_t actor = scene_->createObject(kSceneObjectActor);
    const std::int32_t camera = scene_->createObject(kSceneObjectCamera);
    struct Case {
        std::int32_t target, kind;
        const char* motion;
        std::vector<std::string> journal;
    } cases[] = {
        {actor, -1, "open", {"play 3 1000 0"}},
        {actor, -1, "close", {"play 4 1000 0"}},
        {camera, -1, "open", {}},
        {actor, -1, "dance", {}},  // reported by the data sheet
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.motion);
        gate_->journal.clear();
        // The command carries the target's handle, the kind, the instance name and the motion name
        // in slots 0 to 3. Its effect is checked after the main command lists have run.
        scene_->post(0, false, 263, SceneValue16::ofInt(c.target), SceneValue16::ofInt(c.kind),
                     SceneValue16::ofName(FixedName::fromText("gate")),
                     SceneValue16::ofName(FixedName::fromText(c.motion)));
        scene_->runMainCommandLists();
        EXPECT_EQ(c.journal, gate_->journal);
    }
    // Clearing the journal does not touch the playing index. The second case set it to 4, and the
    // camera and "dance" cases after it must leave it there.
    EXPECT_EQ(4, gate_->playing);
    // Unset here so that this fixture's sheet does not stay current after the test.
    setCurrentDataSheet(nullptr);
    scene_->destroyObjectFinal(actor);
}

// Runs one argument through different flag sets. Without the play flag the same call stops the
// motion, and the record flag passes the record pointer along with the index, for play and stop
// alike.
TEST_F(LayoutRequestTest, PlayFlagsChooseTheOptionsAndTheMotionForm) {
    SceneDataSheet::BgAnimArgument pair;
    pair.index = 4;
    pair.start = 9;
    // The values 7 and 8 differ from the bytes the other flags produce, so they show up in the
    // journal just where the caller's options are used, as "7801". With the plain play flag they
    // are ignored and 1000 is passed.
    pair.options[0] = 7;
    pair.options[1] = 8;
    SceneDataSheet::BgAnimArgument record = pair;
    // An address is enough here, since playMotion and stopMotion of the double look only at
    // whether the record is null.
    record.record = &gate_->playing;
    using S = SceneDataSheet;
    struct Case {
        std::uint32_t flags;
        const SceneDataSheet::BgAnimArgument* motion;
        // The last number is the start. The argument's 9 comes through for the plain, second-byte
        // and record forms, while the caller-options and all-options forms start at 0.
        const char* expected;
    } cases[] = {
        {S::kBgAnimPlay, &pair, "play 4 1000 9"},
        {S::kBgAnimPlay | S::kBgAnimOptionByte1, &pair, "play 4 1100 9"},
        {S::kBgAnimPlay | S::kBgAnimCallerOptions, &pair, "play 4 7801 0"},
        {S::kBgAnimPlay | S::kBgAnimAllOptions, &pair, "play 4 1110 0"},
        {S::kBgAnimPlay | S::kBgAnimByRecord, &record, "play 4 record 1000 9"},
        {0, &pair, "stop 4"},
        {S::kBgAnimByRecord, &record, "stop 4 record"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        gate_->journal.clear();
        EXPECT_TRUE(sheet_->playBgAnimByIndex("gate", *c.motion, c.flags));
        EXPECT_EQ((std::vector<std::string>{c.expected}), gate_->journal);
    }
    EXPECT_FALSE(sheet_->playBgAnimByIndex("nowhere", pair, S::kBgAnimPlay));
    // The comparison covers the whole log, so it also proves that the seven calls in the loop
    // reported nothing. This report ends in a newline, unlike the ones from the playing queries in
    // the next test.
    EXPECT_EQ((std::vector<std::string>{"3[ERROR][PlayBgAnim] \"nowhere\" が見つかりません\n"}),
              frameworkLog_);
}

// Each failed query adds one entry, in call order, and answers false. The query by record reports
// a missing instance with the same text as the query by name, which is why the first and last
// entries are equal.
TEST_F(LayoutRequestTest, IsPlayingTellsTheFrameworkLogWhatIsMissing) {
    EXPECT_FALSE(sheet_->isBgAnimPlaying("nowhere", "open"));
    EXPECT_FALSE(sheet_->isBgAnimPlaying("gate", ""));
    EXPECT_FALSE(sheet_->isBgAnimPlaying("gate", "dance"));
    EXPECT_FALSE(sheet_->isBgAnimRecordPlaying("nowhere", nullptr));
    const std::vector<std::string> expected = {"3[ERROR][PlayBgAnim] \"nowhere\" が見つかりません",
                                               "3[ERROR][PlayBgAnim] \"\"(unknown) が存在しません",
                                               "3[ERROR][PlayBgAnim] \"dance\" が見つかりません。",
                                               "3[ERROR][PlayBgAnim] \"nowhere\" が見つかりません"};
    EXPECT_EQ(expected, frameworkLog_);
    EXPECT_TRUE(sheet_->isBgAnimRecordPlaying("gate", &gate_->playing));
}

TEST_F(LayoutRequestTest, AResourceNotLoadedYetIsReportedAndStillPlays) {
    // A missing resource gives a warning and no failure: the call below still returns true and
    // "close" is played as motion 4 from 0.
    gate_->loaded = false;
    EXPECT_TRUE(sheet_->playBgAnim("gate", "close", SceneDataSheet::kBgAnimPlay, 0));
    EXPECT_EQ(1u, count(printed(), "PlayBgAnimの対象BGの読み込みが間に合っていません。<gate>"));
    EXPECT_EQ((std::vector<std::string>{"play 4 1000 0"}), gate_->journal);
}

TEST_F(LayoutRequestTest, VisibilityByNodeOrWholeInstanceAndTheMaskBit) {
    // With a node name the request goes to that node alone and the instance itself stays visible.
    // An empty node name, as used further down, switches the whole instance.
    sheet_->setInstanceVisible("gate", "door", false);
    EXPECT_EQ((std::vector<std::string>{"node door off"}), gate_->journal);
    EXPECT_TRUE(gate_->isVisible());
    sheet_->setInstanceVisible("gate", "", false);
    EXPECT_FALSE(gate_->isVisible());
    EXPECT_EQ(1, gate_->visibilityChanges);
    sheet_->setInstanceVisible("gate", "", false);
    EXPECT_EQ(1, gate_->visibilityChanges) << "the same state changes nothing";
    // A name that matches no instance must simply be ignored.
    sheet_->setInstanceVisible("nowhere", "", true);
    // The argument is a bit number and not a mask: 5 must give a model mask of 1 << 5, which is
    // 32.
    sheet_->setInstanceMaskBit("gate", 5);
    EXPECT_EQ(1u << 5, gate_->modelMask);
}

TEST_F(LayoutRequestTest, TouchPlansSwitchOnlyWhileAMapIsLoadedAndOnlyWhenTheyDiffer) {
    // The map must be loaded before the request counts. The early call is dropped and not
    // remembered, so the same call is made again after setMapLoaded.
    sheet_->setInstanceTouchPlan("gate", true);
    EXPECT_FALSE(gate_->touchPlanEnabled) << "no map loaded";
    sheet_->setMapLoaded(7, 0);
    sheet_->setInstanceTouchPlan("gate", true);
    EXPECT_TRUE(gate_->touchPlanEnabled);
    EXPECT_EQ(1u, count(printed(), "[LAYOUTENABLE_TOUCH_PLAN] <gate / ON>\n"));
    // The plan is already on, so this call changes nothing and prints nothing. The printed line
    // therefore marks a real switch, by name or by pointer.
    sheet_->setTouchPlanEnabled(gate_, true);
    EXPECT_EQ(0u, count(printed(), "LAYOUTENABLE_TOUCH_PLAN"));
    sheet_->setTouchPlanEnabled(gate_, false);
    EXPECT_EQ(1u, count(printed(), "[LAYOUTENABLE_TOUCH_PLAN] <gate / OFF>\n"));
    // A null instance is accepted and ignored.
    sheet_->setTouchPlanEnabled(nullptr, true);
}

// Reports the touch kind, in contrast to gate_, whose word the marking has to leave alone.
class TouchInstance : public VireoLayoutInstanceObject {
public:
    using VireoLayoutInstanceObject::VireoLayoutInstanceObject;
    bool isTouchKind() const override { return true; }
};

TEST_F(LayoutRequestTest, TouchMarkingFollowsTheModeForEnabledInstancesAndClearsDisabledOnes) {
    TouchInstance* on = add<TouchInstance>("touch_on", 2);
    TouchInstance* off = add<TouchInstance>("touch_off", 2);
    off->setEnabled(false);
    // The disabled instance starts out marked, so that clearing it can be seen.
    off->touchWord = VireoLayoutInstanceObject::kTouchable;
    gate_->touchWord = 0;
    sheet_->setMapLoaded(7, 0);
    // Mode 0 would mark touch_on, but touchMarkPending has not been set, so the call must do
    // nothing.
    sheet_->markTouchableInstances(0);
    EXPECT_EQ(0u, on->touchWord) << "nothing pending";
    struct Case {
        // Mode 0 sets the touchable word of an enabled instance, mode 1 clears it and mode 2
        // leaves it as it was. The disabled instance ends at 0 in all three.
        std::int32_t mode;
        std::uint32_t before, after;
    } cases[] = {{0, 0, VireoLayoutInstanceObject::kTouchable},
                 {1, VireoLayoutInstanceObject::kTouchable, 0},
                 {2, VireoLayoutInstanceObject::kTouchable, VireoLayoutInstanceObject::kTouchable}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        on->touchWord = c.before;
        off->touchWord = VireoLayoutInstanceObject::kTouchable;
        // The call uses the request up and resets this flag, so each round has to raise it again.
        // The word of touch_off is set again for the same reason.
        sheet_->touchMarkPending = true;
        sheet_->markTouchableInstances(c.mode);
        EXPECT_EQ(c.after, on->touchWord);
        EXPECT_EQ(0u, off->touchWord);
        EXPECT_EQ(0u, gate_->touchWord) << "not of the touch kind";
        EXPECT_FALSE(sheet_->touchMarkPending);
    }
}

TEST_F(LayoutRequestTest, LayoutEventsReachTheirEntryAndUnknownNamesPostNothing) {
    withLayout();
    std::vector<void*> received;
    // The entry's handler stores the context pointer it is given, so the test can check both that
    // the event arrived and that its context came through unchanged.
    layout_.events.push_back({"ev_open", [&](void* context) { received.push_back(context); }});
    int context = 0;
    sheet_->notifyLayoutEvent("ev_open", &context);
    EXPECT_TRUE(received.empty()) << "no map loaded";
    sheet_->setMapLoaded(7, 0);
    sheet_->notifyLayoutEvent("ev_none", &context);
    EXPECT_TRUE(received.empty());
    sheet_->notifyLayoutEvent("ev_open", &context);
    EXPECT_EQ((std::vector<void*>{&context}), received);
    // The layout holds a single event, so number 5 matches no entry and the count of received
    // contexts stays at 1.
    sheet_->deliverLayoutEvent(5, &context);
    EXPECT_EQ(1u, received.size());
}

// Scene commands 254 and 255 reach the current data sheet with the instance or event name
// of slot 0 (the longest name too) and slot 1's flag or context.
TEST_F(LayoutRequestTest, TouchPlanAndLayoutEventCommandsReachTheCurrentDataSheet) {
    withLayout();
    AnimInstance* longName = add<AnimInstance>("gate_0123456789", 2);  // the longest name, 15 characters
    std::vector<void*> received;
    layout_.events.push_back({"ev_open", [&](void* context) { received.push_back(context); }});
    int context = 0;
    // Posts one command and runs the lists at once, so that its effect can be checked on the next
    // line.
    auto post = [&](std::int32_t id, const char* name, const SceneValue16& value) {
        scene_->post(0, false, id, SceneValue16::ofName(FixedName::fromText(name)), value);
        scene_->runMainCommandLists();
    };
    post(254, "gate", SceneValue16::ofInt(1));  // no data sheet is current
    setCurrentDataSheet(sheet_.get());
    post(254, "gate", SceneValue16::ofInt(1));  // no map loaded
    post(255, "ev_open", SceneValue16::ofPointer(&context));
    EXPECT_FALSE(gate_->touchPlanEnabled);
    EXPECT_TRUE(received.empty());
    sheet_->setMapLoaded(7, 0);
    struct Case {
        const char* name;
        std::int32_t value;
        // The expected states build up over the rows. The value 5 turns "gate" on like any nonzero
        // flag would in a condition, "nowhere" changes neither instance, and the final 0 turns
        // "gate" off while the long name stays on.
        bool gate, longGate;
    } cases[] = {
        {"gate", 5, true, false},
        {"gate_0123456789", 1, true, true},
        {"nowhere", 0, true, true},
        {"gate", 0, false, true},
    };
    for (const Case& c : cases) {
        post(254, c.name, SceneValue16::ofInt(c.value));
        EXPECT_EQ(gate_->touchPlanEnabled, c.gate) << c.name;
        EXPECT_EQ(longName->touchPlanEnabled, c.longGate) << c.name;
    }
    post(255, "ev_none", SceneValue16::ofPointer(&context));
    post(255, "ev_open", SceneValue16::ofPointer(&context));
    // A single context is expected, which also shows that the unknown event and the one posted
    // before the map was loaded were dropped and not delivered late.
    EXPECT_EQ((std::vector<void*>{&context}), received);
    setCurrentDataSheet(nullptr);
}

// 204: the first two actors other than the player farther away than slot 2 go to the
// markers of slots 0 and 1 (their move stopped); a missing marker leaves its follower.
std::int32_t gPlayer = -1;
// With the player at 0 and a distance of 5, the actors starting at 10, 20 and 30 are far and the
// one at 1 is near. There are two markers for three far actors, so the last in the list stays
// where it is.
TEST_F(LayoutRequestTest, GatherFollowersPutsTheFirstTwoFarActorsOnTheirMarkers) {
    using Varn::Kiva::Engine::Math::Matrix44;
    using Varn::Kiva::Engine::Math::Vector;
    // Builds an identity matrix moved along x; the translation sits in row 3.
    auto at = [](float x) {
        Matrix44 m;
        m.setIdentity();
        m.row[3] = Vector(x, 0.0f, 0.0f, 1.0f);
        return m;
    };
    VireoLayoutInstanceObject* markerA = add<VireoLayoutInstanceObject>("pm_a", 1);
    VireoLayoutInstanceObject* markerB = add<VireoLayoutInstanceObject>("pm_b", 1);
    markerA->worldMatrix = at(-100.0f);
    markerB->worldMatrix = at(-200.0f);
    ASSERT_TRUE(sheet_->addMapInstance(3, 1, markerA));
    ASSERT_TRUE(sheet_->addMapInstance(3, 2, markerB));
    setCurrentDataSheet(sheet_.get());
    gPlayer = scene_->createObject(kSceneObjectActor);
    setPlayerHandleSource([] { return gPlayer; });
    const float starts[] = {10.0f, 1.0f, 20.0f, 30.0f};  // 1.0 is within the distance
    std::vector<SceneObject*> actors;
    for (float x : starts) {
        SceneObject* o = scene_->findObject(scene_->createObject(kSceneObjectActor));
        o->asActor()->readyBits = SceneActor::kStateReadyBits;  // the sync of a new matrix runs
        o->asActor()->setPosition(Vector(x, 0.0f, 0.0f, 1.0f), false);
        // Commands 49 and 62 bring the actor's move control into a nonzero mode. Without that, a
        // stopped move could not be told from one that never ran.
        scene_->post(0, false, 49, SceneValue16::ofInt(o->handle()), SceneValue16::ofInt(1));
        scene_->post(0, false, 62, SceneValue16::ofInt(o->handle()),
                     SceneValue16::ofVector(Vector(1, 0, 0, 1)));
        actors.push_back(o);
    }
    scene_->findActor(gPlayer)->setPosition(Vector(0.0f, 0.0f, 0.0f, 1.0f), false);
    scene_->runMainCommandLists();
    auto moving = [&](SceneObject* o) { return detail::moveControlOf(*o)->moveMode() != 0; };
    ASSERT_TRUE(moving(actors[0]));
    // The far actors in the update list's order.
    std::vector<SceneObject*> far;
    // The followers are picked in list order, so the test reads that order from the iterator and
    // does not assume that it matches the order of creation.
    SceneObjectTypeIterator it;
    it.begin(*scene_, kSceneObjectActor);
    while (SceneObject* o = it.next())
        if (o != actors[1] && o->handle() != gPlayer) far.push_back(o);
    ASSERT_EQ(far.size(), 3u);

    struct Case {
        const char* second;
        // A 0 means that the actor keeps its start of 10 + i * 10. The first row thus expects
        // -100, 20 and 30, the second -100, -200 and 30.
        float x[3];  // where the far actors end, in list order
        // The moves are not started again between the rows, so the states carry over. In the first
        // row the second follower uses up the missing marker and keeps moving; the third does not
        // step in for it.
        bool moving[3];
    } cases[] = {
        {"nowhere", {-100.0f, 0.0f, 0.0f}, {false, true, true}},  // the second keeps its place
        {"pm_b", {-100.0f, -200.0f, 0.0f}, {false, false, true}},
    };
    for (const Case& c : cases) {
        // Puts the far actors back to 10, 20 and 30, beyond the distance of 5, since the previous
        // row left some of them on the markers.
        for (std::size_t i = 0; i < far.size(); ++i) far[i]->setMatrix(at(10.0f + float(i) * 10.0f), 1, 1);
        scene_->runMainCommandLists();
        scene_->post(0, false, 204, SceneValue16::ofName(FixedName::fromText("pm_a")),
                     SceneValue16::ofName(FixedName::fromText(c.second)), SceneValue16::ofFloat(5.0f));
        scene_->runMainCommandLists();
        for (std::size_t i = 0; i < far.size(); ++i) {
            const float expect = c.x[i] != 0.0f ? c.x[i] : 10.0f + float(i) * 10.0f;
            Matrix44 m;
            far[i]->getMatrix(&m);
            EXPECT_FLOAT_EQ(m.row[3].x, expect) << c.second << " " << i;
            EXPECT_EQ(moving(far[i]), c.moving[i]) << c.second << " " << i;
        }
        Matrix44 near;
        actors[1]->getMatrix(&near);
        EXPECT_FLOAT_EQ(near.row[3].x, 1.0f);  // never moved from its place
        EXPECT_TRUE(moving(actors[1]));
    }
    // The source reads the file-level gPlayer, whose handle belongs to this test's scene, so it is
    // removed before the test ends.
    setPlayerHandleSource(nullptr);
    setCurrentDataSheet(nullptr);
}

TEST_F(LayoutRequestTest, AMotionBlendWaitsInTheQueueUntilTheMainThreadRunsIt) {
    withLayout();
    // The motion ids come from the layout's motion set. No map is loaded in this test, and the
    // blend finds them all the same, unlike getMotionId in the next test.
    layout_.hasMotionSet = true;
    layout_.motionIds = {{"mo_a", 21}, {"mo_b", 22}};
    sheet_->postMotionBlend(name("gate"), name("mo_a"), name("mo_b"), 3, 0.5f);
    // "mo_x" is in no motion set. Its id becomes 0 and the blend still runs, giving "blend 21 0 4
    // 1.000000".
    sheet_->postMotionBlend(name("gate"), name("mo_a"), name("mo_x"), 4, 1.0f);
    // This request finds no instance when the queue runs, so it leaves no trace in the journal.
    sheet_->postMotionBlend(name("nowhere"), name("mo_a"), name("mo_b"), 5, 1.0f);
    EXPECT_TRUE(gate_->journal.empty()) << "queued, not run";
    queue_->run();
    EXPECT_EQ((std::vector<std::string>{"blend 21 22 3 0.500000", "blend 21 0 4 1.000000"}), gate_->journal);
}

// Each value has its own condition: labels need a data version above the initial 0, the index
// needs indexReady, and motion ids need a motion set and a loaded map. Until then the default is
// returned.
TEST_F(LayoutRequestTest, LabelsVersionIndexAndMotionIdsAnswerTheirDefaultsWithoutALayout) {
    EXPECT_STREQ("unknown", sheet_->lookupResourceLabel("res_a"));
    EXPECT_EQ(0, sheet_->getLayoutDataVersion());
    EXPECT_EQ(0u, sheet_->getLayoutDataHeaderWord());
    EXPECT_EQ(0, sheet_->getLayoutIndexCount());
    EXPECT_EQ(-1, sheet_->getLayoutIndexValue(1));
    EXPECT_EQ(0, sheet_->getMotionId("mo_a"));
    withLayout();
    layout_.resourceLabels["res_a"] = "label a";
    EXPECT_STREQ("unknown", sheet_->lookupResourceLabel("res_a")) << "version 0";
    layout_.dataVersion = 2;
    layout_.headerWord = 0xAB;
    EXPECT_STREQ("label a", sheet_->lookupResourceLabel("res_a"));
    EXPECT_STREQ("unknown", sheet_->lookupResourceLabel("res_b"));
    EXPECT_EQ(2, sheet_->getLayoutDataVersion());
    EXPECT_EQ(0xABu, sheet_->getLayoutDataHeaderWord());
    layout_.indexValues = {{1, 10}, {4, 40}};
    EXPECT_EQ(0, sheet_->getLayoutIndexCount()) << "not ready";
    layout_.indexReady = true;
    // The count is the number of entries, here 2, while the value is looked up by key: key 4 gives
    // 40 and the absent key 2 gives -1.
    EXPECT_EQ(2, sheet_->getLayoutIndexCount());
    EXPECT_EQ(40, sheet_->getLayoutIndexValue(4));
    EXPECT_EQ(-1, sheet_->getLayoutIndexValue(2));
    layout_.hasMotionSet = true;
    layout_.motionIds["mo_a"] = 17;
    EXPECT_EQ(0, sheet_->getMotionId("mo_a")) << "no map loaded";
    sheet_->setMapLoaded(7, 0);
    EXPECT_EQ(17, sheet_->getMotionId("mo_a"));
    EXPECT_EQ(0, sheet_->getMotionId("mo_b"));
}

// ---- Ground attributes and ray casts ----

class GroundTest : public MapServicesTest {
protected:
    // Prepares a successful hit on a loaded map, so a test changes just the part it is about. Data
    // version 2 matters: with version 1 the shape value and byte of the hit are not used.
    void SetUp() override {
        MapServicesTest::SetUp();
        withLayout();
        layout_.dataVersion = 2;
        sheet_->setMapLoaded(7, 0);
        doubles_.layoutHit = true;
        doubles_.hit.hasAttributes = true;
        doubles_.hit.position[1] = -0.25f;
        doubles_.hit.faceIndex = 12;
        doubles_.hit.rigidBody = &body_;
        doubles_.hit.shape = &shape_;
        doubles_.hit.shapeId = 77;
        doubles_.hit.shapeByte = 9;
        doubles_.hit.shapeValue = 250.0f;
    }
    // Probes from the point (1, 2, 3). The height of 2 is the base for the cast ranges that the
    // tests expect.
    bool probe(bool longReach = false) {
        const float at[4] = {1, 2, 3, 1};
        return sheet_->probeGround(at, name("spec_a"), &first_, &second_, &result_, &block_, longReach);
    }
    int body_ = 0, shape_ = 0;
    // Both names start as "old", so a test can tell a name that was cleared from one that was left
    // alone.
    FixedName first_ = name("old"), second_ = name("old");
    SceneDataSheet::GroundResult result_;
    SceneDataSheet::GroundHitBlock block_;
};

TEST_F(GroundTest, EachAttributeSetsItsBitsInOrder) {
    struct Case {
        const char* label;
        std::map<std::string, std::int32_t> attributes;
        std::uint32_t hitFlag;
        // Bit 0x100 is set from the start and a nonzero "Ik" removes it. The areas are shifted
        // into place: 127 << 9 is 0xFE00, which with 0x100 gives 0xFF00, and 1023 << 16 is
        // 0x3FF0000, which gives 0x3FF0100. "Slope" goes to slopeClass and leaves the flags alone.
        std::uint32_t flags;
        std::uint8_t slope;
    } cases[] = {
        {"no attributes", {}, 1, 0x101, 0},
        {"raindrop", {{"Raindrop", 5}}, 0, 0x104, 0},
        {"slope", {{"Slope", 3}}, 0, 0x100, 3},
        {"ik 0", {{"Ik", 0}}, 0, 0x100, 0},
        {"ik 1", {{"Ik", 1}}, 0, 0x000, 0},
        {"dead 3", {{"Dead", 3}}, 0, 0x108, 0},
        {"dead 2", {{"Dead", 2}}, 0, 0x100, 0},
        {"battle 17", {{"BattleArea", 17}}, 0, 0x110, 0},
        {"main 127", {{"MainArea", 127}}, 0, 0xFF00, 0},
        {"level 1023", {{"LevelArea", 1023}}, 0, 0x3FF0100, 0},
        {"material 34", {{"Material", 34}}, 0, 0x100, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        doubles_.faceAttributes = c.attributes;
        doubles_.hit.flag = c.hitFlag;
        first_ = second_ = name("old");
        ASSERT_TRUE(probe());
        EXPECT_EQ(c.flags, result_.groundFlags);
        EXPECT_EQ(c.slope, result_.slopeClass);
        EXPECT_TRUE(first_.isEmpty()) << "cleared on a hit; material 34 and above give no names";
        EXPECT_TRUE(second_.isEmpty());
    }
    EXPECT_EQ(77, result_.shapeId);
    EXPECT_EQ(-0.25f, result_.hitPoint[1]);
    // The hit's 250 comes out as a thousandth of itself.
    EXPECT_FLOAT_EQ(0.25f, result_.shapeValue);
    EXPECT_EQ(9, result_.shapeByte);
    EXPECT_EQ(1, block_.active);
    EXPECT_EQ(12, block_.faceIndex);
    EXPECT_EQ(&body_, block_.rigidBody);
    EXPECT_EQ(&shape_, block_.shape);
}

// From a height of 2 the short probe starts at 2 + 1 = 3 and the long one at 2 + 10 = 12. Both end
// at 2 - 1000 = -998.
TEST_F(GroundTest, TheProbeCastsFromOneOrTenAboveToAThousandBelow) {
    probe();
    probe(true);
    EXPECT_EQ(
        (std::vector<std::string>{"segment 3.000000 -998.000000 257", "segment 12.000000 -998.000000 257"}),
        doubles_.castLog);
}

// The demo characters' attribute-effect set names the soil ground and its foot-sound pack;
// other materials and sets name nothing.
TEST_F(GroundTest, TheDemoCharactersNameTheirGroundsMaterialAndPack) {
    // A known set with material 2 empties both names, while material 34 or an unknown set leaves
    // them as they were. Since the probe returns empty names in such cases too, it must clear them
    // itself before asking.
    struct Case {
        const char* spec;
        std::int32_t material;
        const char* pack;
        const char* name;
    } cases[] = {{"c001", 1, "se_demo", "Soil"}, {"c003", 1, "se_demo", "Soil"}, {"c001", 2, "", ""},
                 {"c001", 34, "old", "old"}, {"spec_a", 1, "old", "old"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.spec) + " " + std::to_string(c.material));
        first_ = second_ = name("old");
        SceneDataSheet::getMaterialEffectNames(name(c.spec), c.material, &first_, &second_);
        EXPECT_STREQ(c.pack, first_.c_str());
        EXPECT_STREQ(c.name, second_.c_str());
    }
    // The same lookup through the whole probe, with the material taken from the face that was hit.
    doubles_.faceAttributes = {{"Material", 1}};
    const float at[4] = {0, 0, 0, 1};
    ASSERT_TRUE(sheet_->probeGround(at, name("c002"), &first_, &second_, &result_, &block_, false));
    EXPECT_STREQ("se_demo", first_.c_str());
    EXPECT_STREQ("Soil", second_.c_str());
}

TEST_F(GroundTest, MaterialEighteenLooksForABodyWithinAHundredBelow) {
    doubles_.faceAttributes = {{"Material", 18}};
    ASSERT_TRUE(probe());
    EXPECT_EQ(0u, result_.groundFlags & SceneDataSheet::kGroundSolidBelow);
    // The extra ray comes after the segment cast, so it is the last log entry. It starts at the
    // probe's own height of 2, points straight down and is 100 long. It is cast even though no
    // body is found, and then the flag stays off.
    EXPECT_EQ("ray 2.000000 -1.000000 100.000000 67108864", doubles_.castLog.back());
    doubles_.bodyBelow = true;
    doubles_.below.distance = 5.0f;
    ASSERT_TRUE(probe());
    EXPECT_NE(0u, result_.groundFlags & SceneDataSheet::kGroundSolidBelow);
    EXPECT_EQ(5.0f, result_.belowDistance);
}

TEST_F(GroundTest, OldLayoutDataGivesHalfAndNoByteAndNoHitGivesFalseAndAZeroBlock) {
    // The hit still carries 250 and 9, but data of version 1 makes the probe answer with the fixed
    // 0.5 and 0.
    layout_.dataVersion = 1;
    ASSERT_TRUE(probe());
    EXPECT_EQ(0.5f, result_.shapeValue);
    EXPECT_EQ(0, result_.shapeByte);
    doubles_.layoutHit = false;
    EXPECT_FALSE(probe());
    EXPECT_EQ(0, block_.active);
    EXPECT_EQ(nullptr, block_.rigidBody);
    EXPECT_EQ(nullptr, block_.shape);
    // Even without a hit the flags are written and hold the starting bit 0x100, so a caller must
    // go by the return value and not by nonzero flags.
    EXPECT_EQ(0x100u, result_.groundFlags);
    doubles_.layoutHit = true;
    doubles_.hit.hasAttributes = false;
    EXPECT_FALSE(probe()) << "a face without attribute set";
    sheet_->clearMapLoaded();
    // Emptied so that the check below proves that without a loaded map no cast is made at all.
    doubles_.castLog.clear();
    EXPECT_FALSE(probe());
    EXPECT_TRUE(doubles_.castLog.empty());
}

TEST_F(GroundTest, RaysBetweenTwoPointsAreNormalisedAndNeedAShape) {
    doubles_.bodyBelow = true;
    doubles_.below.distance = 1.0f;
    doubles_.below.shape = &shape_;
    // The points are 4 apart, straight down: the direction (0, -4, 0) divided by its length gives
    // -1 for y, and the length 4 becomes the range of the ray.
    const float from[4] = {0, 4, 0, 1}, to[4] = {0, 0, 0, 1};
    PhysicsRayHit hit;
    EXPECT_TRUE(sheet_->raycastBetween(from, to, &hit, 3));
    EXPECT_EQ("ray 4.000000 -1.000000 4.000000 3", doubles_.castLog.back());
    // The distance stays at 1, so the missing shape alone turns the hit into a miss.
    doubles_.below.shape = nullptr;
    EXPECT_FALSE(sheet_->raycastBetween(from, to, &hit, 3));
    EXPECT_FALSE(sheet_->raycastBetween(from, from, &hit, 3)) << "no direction";
    // Both outputs start with wrong values, so the checks show that they were overwritten. The
    // body and face 12 come from the layout hit of the fixture, not from the physics ray used
    // above.
    void* body = &shape_;
    std::int32_t face = 5;
    EXPECT_TRUE(sheet_->raycastGroundBody(from, &body, &face));
    EXPECT_EQ(&body_, body);
    EXPECT_EQ(12, face);
}

// ---- Interests, shared folders and field-object interfaces ----

TEST_F(MapServicesTest, AnInterestStaysListedUntilItsLastRelease) {
    DatasheetElementNpcInterestDef* entry = sheet_->acquireInterest(5);
    ASSERT_EQ(&sheet_->npcs().interests[5], entry);
    // A second acquire returns the same entry and raises its use count without listing it again.
    // That is why the first release below still leaves two entries listed.
    EXPECT_EQ(entry, sheet_->acquireInterest(5));
    sheet_->acquireInterest(9);
    EXPECT_EQ(2, sheet_->interestListCount);
    sheet_->releaseInterest(5);
    EXPECT_EQ(2, sheet_->interestListCount);
    sheet_->releaseInterest(5);
    ASSERT_EQ(1, sheet_->interestListCount);
    // When an entry leaves, the rest closes up: entry 9 moves to the front of the list.
    EXPECT_EQ(&sheet_->npcs().interests[9], sheet_->interestList[0]);
    EXPECT_EQ(nullptr, sheet_->acquireInterest(64));
}

TEST_F(MapServicesTest, InterestIndexesOutsideTheTableAndReleasesOfUnusedEntriesChangeNothing) {
    printed();
    EXPECT_EQ(nullptr, sheet_->acquireInterest(-1));
    sheet_->releaseInterest(-1);
    sheet_->releaseInterest(64);
    // Releasing an entry with no uses is reported, and its count stays at 0 and does not wrap
    // around.
    sheet_->releaseInterest(3);
    EXPECT_EQ(1u, count(printed(), "interest 3 released unused"));
    EXPECT_EQ(0, sheet_->getInterestUseCount(3));
    EXPECT_EQ(0, sheet_->interestListCount);
    // The count stops at 255. The 256th acquire is reported and not counted, so the 255 releases
    // below are enough to bring the entry back to 0 and off the list.
    for (int i = 0; i < 256; ++i) sheet_->acquireInterest(7);
    EXPECT_EQ(255, sheet_->getInterestUseCount(7));
    EXPECT_EQ(1u, count(printed(), "interest 7 used 255 times"));
    EXPECT_EQ(1, sheet_->interestListCount);
    for (int i = 0; i < 255; ++i) sheet_->releaseInterest(7);
    EXPECT_EQ(0, sheet_->interestListCount) << "the entry can leave the list again";
}

TEST_F(MapServicesTest, SharedFoldersAreFoundByNameAndIndex) {
    namespace L = ::Varn::Kiva::Engine::Lay::Calyra::Layout;
    // With no folders set, even the unchecked getter returns null for index 0.
    EXPECT_EQ(nullptr, sheet_->getSharedFolderAtUnchecked(0));
    L::LayoutInstanceSharedFolder a, b;
    a.SetName("fold_a");
    b.SetName("fold_b");
    // The list holds plain pointers to these two local objects, so it is emptied at the end of the
    // test, before they go out of scope and while the sheet still exists.
    sheet_->sharedFolders = {&a, &b};
    EXPECT_EQ(2, sheet_->getSharedFolderCount());
    EXPECT_EQ(&b, sheet_->getSharedFolderAt(1));
    EXPECT_EQ(nullptr, sheet_->getSharedFolderAt(2));
    EXPECT_EQ(nullptr, sheet_->getSharedFolderAt(-1));
    EXPECT_EQ(&a, sheet_->getSharedFolderAtUnchecked(0));
    EXPECT_EQ(&b, sheet_->findSharedFolder("fold_b"));
    EXPECT_EQ(nullptr, sheet_->findSharedFolder("fold_c"));
    EXPECT_EQ(nullptr, sheet_->findSharedFolder(""));
    sheet_->sharedFolders.clear();
}

TEST_F(MapServicesTest, SceneInterfacesLinkInOrderAndNullIsIgnored) {
    // The links are stored in the objects themselves, so a, b and c have to be unlinked before the
    // test ends and they are destroyed.
    SceneDataSheet::ObjectSceneInterface a, b, c;
    sheet_->linkObjectSceneInterface(nullptr);
    sheet_->linkObjectSceneInterface(&a);
    sheet_->linkObjectSceneInterface(&b);
    sheet_->linkObjectSceneInterface(&c);
    EXPECT_EQ(3, sheet_->objectInterfaceCount);
    sheet_->unlinkObjectSceneInterface(&b);
    // Unlinking an object that is no longer in the list must not lower the count a second time: it
    // stays at 2, and a and c are now neighbours.
    sheet_->unlinkObjectSceneInterface(&b);
    sheet_->unlinkObjectSceneInterface(nullptr);
    EXPECT_EQ(2, sheet_->objectInterfaceCount);
    EXPECT_EQ(&c, a.nextInterface);
    EXPECT_EQ(&a, c.prevInterface);
    sheet_->unlinkObjectSceneInterface(&a);
    sheet_->unlinkObjectSceneInterface(&c);
    // Taking out the first and then the last object must reset both ends of the list along with
    // the count.
    EXPECT_EQ(nullptr, sheet_->firstObjectInterface);
    EXPECT_EQ(nullptr, sheet_->lastObjectInterface);
    EXPECT_EQ(0, sheet_->objectInterfaceCount);
}

}  // namespace
}  // namespace vireo::scene::test
