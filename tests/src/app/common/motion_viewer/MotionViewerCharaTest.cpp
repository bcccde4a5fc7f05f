// The viewer's character on a test scene: the actor made from its spec and set up, its motion
// list, play with the pad's flags and the queue of played motions, the speed keys, the panel's
// character commands, triggers, and weapon and extension attachment, read back from the
// scene's command lists.
#include <app/common/debug_draw/DebugDraw.h>
#include <app/common/io/Hid.h>
#include <app/common/motion_viewer/MotionViewerChara.h>
#include <app/common/scene/api/SceneApi.h>
#include <util/lib_sys/DebugOptions.h>

#include "../scene/SceneFixture.h"

#include <algorithm>
#include <bit>
#include <memory>
#include <string>
#include <vector>

namespace vireo::motionviewer {
namespace {

namespace pad = io::pad;
using scene::SceneApiCall;
using Vec = ::Varn::Kiva::Engine::Math::Vector;
using Mat = ::Varn::Kiva::Engine::Math::Matrix44;

// Owns two pads and one character on a test scene. Pad 0 drives the character and pad 1 the queue;
// tests set the pads' fields and read the result from the commands posted to the scene.
class MotionViewerCharaTest : public scene::test::SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        hid_.pads[0] = &pad0_;
        hid_.pads[1] = &pad1_;
        io::setHid(&hid_);
    }
    void TearDown() override {
        // The character goes first, since its destruction posts the deletion of its actor and
        // needs the scene that SceneTest::TearDown() takes down.
        chara_.reset();
        io::setHid(nullptr);
        // The hub deletes pads it still holds.
        hid_.pads[0] = hid_.pads[1] = nullptr;
        SceneTest::TearDown();
    }
    // The new character is built before the old one is destroyed, so a repeated call also posts
    // the old actor's deletion. Take the posted commands after this call, and do not use a
    // reference from an earlier one.
    MotionViewerChara& make(const char* spec = "c001", bool resident = false) {
        chara_ = std::make_unique<MotionViewerChara>(FixedName::fromText(spec), 0, resident);
        return *chara_;
    }
    // Takes the posted commands out of the scene, so each call sees what came since the last take.
    // To count two different numbers from the same step, keep the returned list.
    std::vector<std::int32_t> numbers() {
        std::vector<std::int32_t> out;
        for (const SceneApiCall& c : takePosted()) out.push_back(c.number);
        return out;
    }
    static std::int32_t count(const std::vector<std::int32_t>& v, std::int32_t n) {
        return static_cast<std::int32_t>(std::count(v.begin(), v.end(), n));
    }
    static std::vector<FixedName> names(std::initializer_list<const char*> texts) {
        std::vector<FixedName> out;
        for (const char* t : texts) out.push_back(FixedName::fromText(t));
        return out;
    }

    io::Hid hid_;
    io::PadState pad0_, pad1_;
    std::unique_ptr<MotionViewerChara> chara_;
};

TEST_F(MotionViewerCharaTest, CreationMakesTheActorFromItsSpecAndSetsItUp) {
    takePosted();
    MotionViewerChara& c = make("c001", true);
    ASSERT_NE(c.object, -1);
    scene::SceneActor* actor = scene_->findActor(c.object);
    ASSERT_NE(actor, nullptr);
    EXPECT_EQ(actor->charaSpecName, FixedName::fromText("c001"));
    EXPECT_EQ(c.speed, 1.0f);
    EXPECT_EQ(c.partner, -1);
    EXPECT_EQ(c.turnItem, MotionViewerChara::kNoTurn);
    EXPECT_EQ(c.queueCount, 0);
    EXPECT_EQ(c.flags, MotionViewerChara::kFlagResident);
    const std::vector<std::int32_t> posted = numbers();
    for (std::int32_t n : {143, 141, 140, 49}) EXPECT_GE(count(posted, n), 1) << n;
    std::vector<std::int32_t> late;  // list 4
    // These commands are listed in the scene and not among the posted ones, so they are read by
    // list and filtered by the actor's handle.
    for (const scene::SceneCommand& command : scene_->listedCommands(4)) {
        if (command.id == 133 && command.arg(0) == c.object) late.push_back(command.arg(1));
    }
    // The order counts as well as the values: 3 is sent first, then 1.
    EXPECT_EQ(late, (std::vector<std::int32_t>{3, 1}));
    EXPECT_TRUE(scene_->findActor(c.object)->testFlagBit(9)) << "flag 9 without the debug switch";

    chara_.reset();
    EXPECT_EQ(count(numbers(), 2), 1) << "the actor is deleted with the character";
}

// Two debug options change the set-up: the object flag (10 rather than 9) and the second
// value of command 133 (3 rather than 1).
TEST_F(MotionViewerCharaTest, DebugOptionsChooseTheFlagAndTheLateCommand) {
    // The options must be set before make(), because the constructor reads them. They are global,
    // so they go back off at once, and the checks below show what was chosen during construction.
    setDebugOptionBits(1, 1u << 9, true);
    setDebugOptionBits(2, 1u << 14, true);
    MotionViewerChara& c = make();
    setDebugOptionBits(1, 1u << 9, false);
    setDebugOptionBits(2, 1u << 14, false);
    scene::SceneActor* actor = scene_->findActor(c.object);
    ASSERT_NE(actor, nullptr);
    EXPECT_TRUE(actor->testFlagBit(10));
    EXPECT_FALSE(actor->testFlagBit(9));
    std::vector<std::int32_t> late;
    for (const scene::SceneCommand& command : scene_->listedCommands(4)) {
        if (command.id == 133 && command.arg(0) == c.object) late.push_back(command.arg(1));
    }
    EXPECT_EQ(late, (std::vector<std::int32_t>{3, 3}));
}

TEST_F(MotionViewerCharaTest, MotionListKeepsDistinctNamesSortedAndAtMost1024) {
    MotionViewerChara& c = make();
    const std::vector<FixedName> a = names({"walk", "idle1", "run"}), b = names({"run", "atk1"});
    // Five names go in and four stay, because "run" is in both arrays.
    c.setMotions(a.data(), a.size(), b.data(), b.size());
    ASSERT_EQ(c.motionCount, 4);
    // A strict "less than" between neighbours proves both the order and that no name occurs twice.
    for (std::int32_t i = 1; i < c.motionCount; ++i) EXPECT_LT(FixedName::compare(c.motions[i - 1], c.motions[i]), 0);
    EXPECT_EQ(c.currentMotion, c.motions[0]);

    std::vector<FixedName> many;
    // 1030 distinct names are 6 more than the list holds, and that number appears in the message.
    for (int i = 0; i < 1030; ++i) many.push_back(FixedName::fromText(("m" + std::to_string(i)).c_str()));
    scene::test::SceneTest::printed();
    c.setMotions(many.data(), many.size(), nullptr, 0);
    EXPECT_EQ(c.motionCount, 1024);
    EXPECT_NE(printed().find("モーションが多すぎて再生リストから6個あふれました！"), std::string::npos);

    // Null arrays with zero counts are valid input: they empty the list and clear the current
    // motion with it.
    c.setMotions(nullptr, 0, nullptr, 0);
    EXPECT_EQ(c.motionCount, 0);
    EXPECT_TRUE(c.currentMotion.isEmpty());
}

// The pad's buttons and the motion's name give the play flags.
TEST_F(MotionViewerCharaTest, PlayFlagsFollowThePadAndTheName) {
    struct Case {
        std::uint32_t buttons;
        const char* motion;
        std::uint32_t flags;
    } cases[] = {
        {0, "walk", 0x800 | 0x100 | 0x41C},
        {pad::kRightButton1, "walk", 0x800 | 0x100 | 0x80 | 0x41C},
        {pad::kRightButton2, "walk", 0x800 | 0x41C},
        {pad::kCenterButtonLeft, "walk", 0x800 | 0x100 | 0x4},
        {0, "k_slash", 0x800 | 0x100 | 0x41C | 0x6000},
        {0, "kslash", 0x800 | 0x100 | 0x41C},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.motion);
        // A new character for each case starts with an empty queue, so the motion played is at
        // index 0.
        MotionViewerChara& c = make();
        takePosted();
        pad0_.buttons = k.buttons;
        c.currentMotion = FixedName::fromText(k.motion);
        // Command 4 plays the current motion, with the same effect on the queue as play().
        c.command(4);
        ASSERT_EQ(c.queueCount, 1);
        EXPECT_EQ(c.queue[0].param.flags, k.flags);
        EXPECT_EQ(c.queue[0].name, c.currentMotion);
        EXPECT_EQ(count(numbers(), 94), 1);
    }
}

TEST_F(MotionViewerCharaTest, QueueHoldsFourAndAnEmptyMotionPlaysNothing) {
    // The debug text list collects only while debug drawing is on.
    struct DebugDrawingOn {
        // The initialiser runs before the constructor's body, so it holds the word as it was. The
        // destructor puts it back even when an ASSERT leaves the test early.
        std::uint32_t was = ::vireo::debugOptionWord(::vireo::kDebugDrawWord);
        DebugDrawingOn() { ::vireo::setDebugOptionBits(::vireo::kDebugDrawWord, ::vireo::kDebugDrawSwitch, true); }
        ~DebugDrawingOn() { ::vireo::setDebugOptionWord(::vireo::kDebugDrawWord, was); }
    } drawingOn;
    MotionViewerChara& c = make();
    takePosted();
    c.play();
    EXPECT_EQ(count(numbers(), 94), 0);
    EXPECT_EQ(c.queueCount, 0);
    for (const char* m : {"a1", "a2", "a3", "a4", "a5"}) {
        c.currentMotion = FixedName::fromText(m);
        c.play();
    }
    // The fifth motion is still played; the limit of four concerns just the queue.
    EXPECT_EQ(count(numbers(), 94), 5);
    ASSERT_EQ(c.queueCount, 4);
    EXPECT_EQ(c.queue[3].name, FixedName::fromText("a4")) << "the fifth is not queued";

    // Pad 1: confirm replays the queue inside one open and close, cancel clears it.
    pad1_.pressed = io::confirmButtonMask;
    c.update(33, true);
    pad1_.pressed = 0;
    const std::vector<std::int32_t> replay = numbers();
    // Four queued motions give five of command 200 and one of 201, and the replay leaves the queue
    // as it was.
    EXPECT_EQ(count(replay, 200), 5);
    EXPECT_EQ(count(replay, 201), 1);
    EXPECT_EQ(c.queueCount, 4);
    // LeftButtonDown on pad 1 posts command 202 once.
    pad1_.pressed = pad::kLeftButtonDown;
    c.update(33, true);
    pad1_.pressed = 0;
    EXPECT_EQ(count(numbers(), 202), 1);
    // Drops what the earlier updates drew, so the list below comes from a single frame.
    debug::testing::takeDrawnTexts();
    c.update(33, true);
    const std::vector<std::string> shown = debug::testing::takeDrawnTexts();
    // One line for each of the four queued motions, and the key help last.
    ASSERT_EQ(shown.size(), 5u);
    EXPECT_EQ(shown[0], "0 : a1");
    EXPECT_EQ(shown[3], "3 : a4");
    EXPECT_EQ(shown[4], "2Pの○で実行 / 2Pの×でクリア");

    // A debug setting turns the queue keys and the list off.
    debug::DebugDraw::setDebugSetting(1);
    // The button stays held through both updates below: the first must ignore it because of the
    // debug setting, and the second, with the setting back at 0, clears the queue.
    pad1_.buttons = io::cancelButtonMask;
    c.update(33, true);
    EXPECT_EQ(c.queueCount, 4);
    EXPECT_TRUE(debug::testing::takeDrawnTexts().empty());
    debug::DebugDraw::setDebugSetting(0);
    c.update(33, true);
    EXPECT_EQ(c.queueCount, 0);
}

// A key repeat moves the speed by 0.05 and the floor is 0.05. From 1.05 the floor is reached after
// 20 repeats down, so the 40 sent here run well into it.
TEST_F(MotionViewerCharaTest, SpeedKeysStepByAHundredthAndStopAtTheFloor) {
    MotionViewerChara& c = make();
    pad0_.repeated = pad::kLeftButtonUp;
    c.update(33, false);
    EXPECT_FLOAT_EQ(c.speed, 1.05f);
    pad0_.repeated = pad::kLeftButtonDown;
    for (int i = 0; i < 40; ++i) c.update(33, false);
    EXPECT_FLOAT_EQ(c.speed, 0.05f);
    takePosted();
    // The speed is sent again in a frame that does not change it.
    c.update(33, false);
    EXPECT_FLOAT_EQ(c.speed, 0.05f);
    bool sent = false;
    // Command 101 carries the speed as the bits of a float. It is compared exactly, so the floor
    // must be 0.05f itself and not a sum that comes close to it.
    for (const SceneApiCall& call : takePosted())
        if (call.number == 101) sent = std::bit_cast<float>(call.values[0]) == 0.05f && call.values[1] == 0;
    EXPECT_TRUE(sent);
    // The second argument of update() selects turn mode, where the same key leaves the speed
    // alone.
    pad0_.repeated = pad::kLeftButtonUp;
    c.update(33, true);
    EXPECT_FLOAT_EQ(c.speed, 0.05f) << "no speed keys in turn mode";
}

TEST_F(MotionViewerCharaTest, CharacterCommandsSwitchTheirFlags) {
    MotionViewerChara& c = make();
    takePosted();
    c.command(0);
    EXPECT_EQ(c.flags & MotionViewerChara::kFlagArmed, MotionViewerChara::kFlagArmed);
    c.command(0);
    EXPECT_EQ(c.flags & MotionViewerChara::kFlagArmed, 0u);
    // Both switches of the armed flag post command 143, once on and once off.
    EXPECT_EQ(count(numbers(), 143), 2);
    c.command(1);
    c.command(1);
    EXPECT_EQ(count(numbers(), 141), 1) << "command 1 acts only when the bit is clear";
    // The reverse of command 1: it acts while the bit is set, so the second call posts nothing.
    c.command(2);
    c.command(2);
    EXPECT_EQ(count(numbers(), 141), 1);
    EXPECT_EQ(c.flags & MotionViewerChara::kFlagBit2, 0u);
    // The last argument is the turn item, stored for later frames to work off.
    c.command(8, 0, 0, 0, 18);
    EXPECT_EQ(c.turnItem, 18);
    c.command(3);
    EXPECT_EQ(count(numbers(), 145), 1);
}

TEST_F(MotionViewerCharaTest, TriggersSendTheirSceneCommandsInsteadOfAMotion) {
    MotionViewerChara& c = make();
    c.currentMotion = FixedName::fromText("walk");
    // A trigger needs both useTrigger and an index of 0 or more. Then play() posts the trigger's
    // own command in place of 94, even with a motion chosen, and the queue stays as it is.
    c.useTrigger = 1;
    c.triggerIndex = 0;
    takePosted();
    c.play();
    std::vector<SceneApiCall> posted = takePosted();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].number, 145);
    EXPECT_EQ(posted[0].values[0], 0x90016);
    EXPECT_EQ(c.queueCount, 0);
    c.triggerIndex = 13;  // "f_near_death_on ": command 142 with (2, 1)
    // The index picks both the command and its values, so another trigger can post a different
    // number than the first.
    c.play();
    posted = takePosted();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].number, 142);
    EXPECT_EQ(posted[0].values[0], 2);
    EXPECT_EQ(posted[0].values[1], 1);
    EXPECT_STREQ(MotionViewerChara::trigger(13).label, "f_near_death_on ");
    c.triggerIndex = -1;  // no trigger chosen: the motion
    c.play();
    EXPECT_EQ(count(numbers(), 94), 1);
}

// Attaching a weapon takes the slot's props off (167) before the model goes on (160); an
// extension goes to prop slot 5 at its attach point.
TEST_F(MotionViewerCharaTest, WeaponAndExtensionAttachment) {
    MotionViewerChara& c = make();
    takePosted();
    c.attachWeapon(1, FixedName::fromText("w001"));
    std::vector<SceneApiCall> posted = takePosted();
    // Other commands are posted as well; these four are picked out to compare their order. If the
    // props came off after the model went on, the new model would go with them.
    std::vector<std::int32_t> order;
    for (const SceneApiCall& call : posted)
        if (call.number == 160 || call.number == 167 || call.number == 20 || call.number == 95) order.push_back(call.number);
    EXPECT_EQ(order, (std::vector<std::int32_t>{167, 160, 20, 95}));
    for (const SceneApiCall& call : posted) {
        if (call.number == 20) {
            EXPECT_EQ(call.values[0], 2) << "unarmed";
        }
    }
    c.attachExtension(3, FixedName::fromText("e001"));
    std::vector<std::int32_t> exte;
    for (const SceneApiCall& call : takePosted())
        if (call.number == 160 || call.number == 167 || call.number == 20 || call.number == 95) exte.push_back(call.number);
    // The same order as for a weapon, but without command 20, which belongs to the weapon alone.
    EXPECT_EQ(exte, (std::vector<std::int32_t>{167, 160, 95}));
}

// The turn directions posted with command 83 since the last call.
class MotionViewerCharaTurnTest : public MotionViewerCharaTest {
protected:
    // The scene's list is read without being emptied, so seen_ marks how far the last call got.
    // The direction is in slot 1, as the bits of three floats.
    std::vector<Vec> turns() {
        std::vector<Vec> out;
        const std::vector<scene::SceneCommand> listed = scene_->listedCommands(0);
        for (std::size_t i = seen_; i < listed.size(); ++i) {
            if (listed[i].id != 83) continue;
            const auto& w = listed[i].slots[1].words;
            out.emplace_back(std::bit_cast<float>(w[0]), std::bit_cast<float>(w[1]), std::bit_cast<float>(w[2]), 0.0f);
        }
        seen_ = listed.size();
        return out;
    }
    std::size_t seen_ = 0;
};

// Item 18 turns to the actor's own forward, item 0 to its back, over three frames; an actor
// away from the origin turns by its facing alone (its position is no direction).
TEST_F(MotionViewerCharaTurnTest, TurnItemsTurnFromTheActorsForwardOverThreeFrames) {
    MotionViewerChara& c = make();
    struct Case {
        std::int32_t item;
        float x, z;
        float z0;  // the expected z of the target
    } cases[] = {{18, 0.0f, 0.0f, 1.0f}, {0, 0.0f, 0.0f, -1.0f}, {18, 10.0f, 0.0f, 1.0f}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.item);
        Mat placed;
        placed.setIdentity();
        // The facing stays the identity and just the position changes. In the third case x is 10,
        // which would show up in d.x if the position were mixed into the direction.
        placed[3] = Vec(k.x, 0.0f, k.z, 1.0f);
        scene_->findActor(c.object)->setMatrix(placed, 0, 1);
        // Called for its side effect: it moves the mark past turns already listed, so the count
        // below starts at zero.
        turns();
        c.turnItem = k.item;
        // One update more than the turn lasts, to show that the fourth frame posts no further
        // direction.
        for (int f = 0; f < 4; ++f) c.update(33, false);
        EXPECT_EQ(c.turnItem, MotionViewerChara::kNoTurn);
        const std::vector<Vec> posted = turns();
        ASSERT_EQ(posted.size(), 3u) << "three frames, then the stick again";
        for (const Vec& d : posted) {
            EXPECT_NEAR(d.x, 0.0f, 1e-3f);
            EXPECT_NEAR(d.z, k.z0, 1e-3f);
        }
    }
    // CenterButtonLeft slows a run turn to 60 frames.
    pad0_.buttons = pad::kRightButton1 | pad::kCenterButtonLeft;
    c.turnItem = 27;
    c.update(33, false);
    EXPECT_EQ(c.turnMode, 1);
    // The first frame is already used: 60 - 1 = 59.
    EXPECT_EQ(c.turnFrames, 59);
}

// The stick's deflection chooses stand, walk or run; run turns with the move unless R2 holds.
TEST_F(MotionViewerCharaTest, StickChoosesStandWalkAndRun) {
    // One character goes through all the cases. Two neighbouring cases both expect gait 1 after
    // the posted commands are taken, so the gait is posted each frame and not just on a change.
    MotionViewerChara& c = make();
    struct Case {
        float x, y;
        std::uint32_t buttons;
        std::int32_t gait;  // the value of command 141
        bool turns;         // command 89 rather than 82
    } cases[] = {
        {0.0f, 0.0f, 0, 0, false},
        {0.1f, 0.1f, 0, 1, false},
        {0.0f, 0.5f, 0, 1, true},
        {0.0f, 1.0f, 0, 2, true},
        {0.0f, 1.0f, pad::kRightButton2, 1, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.y);
        pad0_.leftStick.x = k.x;
        pad0_.leftStick.y = k.y;
        pad0_.buttons = k.buttons;
        takePosted();
        c.update(33, true);
        // -1 is no gait, so a frame that posts no command 141 fails the check.
        std::int32_t gait = -1;
        bool turned = false, stopped = false;
        for (const SceneApiCall& call : takePosted()) {
            if (call.number == 141) gait = call.values[0];
            turned = turned || call.number == 89;
            stopped = stopped || call.number == 82;
        }
        EXPECT_EQ(gait, k.gait);
        EXPECT_EQ(turned, k.turns);
        // Together with the check above, this asks for one of the commands 89 and 82 in each frame
        // and not both.
        EXPECT_EQ(stopped, !k.turns);
    }
}

TEST_F(MotionViewerCharaTest, PartnerIsSetAndReleased) {
    MotionViewerChara& c = make();
    c.setPartner(4, 77);
    EXPECT_EQ(c.partner, 4);
    // A handle of -1 releases the partner.
    c.setPartner(-1, -1);
    EXPECT_EQ(c.partner, -1);
}

// Without a scene there is no actor: the character says so and keeps its own state.
TEST(MotionViewerCharaNoScene, NoSceneNoActor) {
    MotionViewerChara c(FixedName::fromText("c001"), 3, false);
    EXPECT_EQ(c.object, -1);
    EXPECT_EQ(c.slot, 3);
    c.currentMotion = FixedName::fromText("walk");
    c.play();
    // The queue is the character's own state, so the motion is entered even though no actor can
    // play it.
    EXPECT_EQ(c.queueCount, 1);
    // Takes out and drops what this test posted, so that it is not left for a later one.
    scene::testing::takeCommands();
}

}  // namespace
}  // namespace vireo::motionviewer
