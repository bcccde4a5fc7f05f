// Battle cameras and time: the camera mode switch and its messages, the main camera's look-at,
// camera arts (requests, cancels, reset), the time-scale transition and its rates, and the
// command kinds that reach them. Messages are read from the scene's command journal (no scene
// runs), the scene side and rates from a recording double.
#include <app/common/battle/camera/BattleCameraArtsControl.h>
#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/chara/BattleCharaStyleParam.h>
#include <app/common/battle/camera/BattleCinematicBattleModeControl.h>
#include <app/common/battle/main/BattleMain.h>
#include <app/common/scene/api/SceneApi.h>
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "../BattleFixture.h"

namespace vireo::battle::test {
namespace {

// One scene call with number 24, cut down to three integers: the control it goes to, the message
// kind and the first data word. Values after that first word are dropped, so a comparison of
// Messages says nothing about them.
struct Message {
    std::int32_t control;
    std::int32_t kind;
    std::int32_t word;
    bool operator==(const Message& o) const { return control == o.control && kind == o.kind && word == o.word; }
};

// Found by gtest when a comparison fails, so that a mismatch prints as readable triples and not as
// raw bytes.
std::ostream& operator<<(std::ostream& out, const Message& m) {
    return out << "{" << m.control << ", " << m.kind << ", " << m.word << "}";
}

// Drains the whole journal and keeps just the calls numbered 24, in the order they were posted.
// Calls with other numbers are lost with it, so a test that wants those has to use takeCommands
// itself, as the held-battle test does for call 170.
std::vector<Message> takeMessages() {
    std::vector<Message> out;
    for (const scene::SceneApiCall& c : scene::testing::takeCommands())
        if (c.number == 24) out.push_back({c.object, c.values[0], c.values[1]});
    return out;
}

// Stands in for the scene, sound, renderer and GUI side. Most actions are appended to or stored in
// the public fields, and questions are answered from fields a test sets beforehand. The scene,
// effect and scheduler rates and the random draw that the tests also use come from the base class.
class CameraServices : public RecordingServices {
public:
    void activateCamera(std::int32_t object, std::int32_t blendMs) override { activations.push_back({object, blendMs}); }
    void holdObjectControls(std::int32_t object) override { holds.push_back(object); }
    void releaseObjectControls(std::int32_t object) override { releases.push_back(object); }
    // Keyed by object, so setting one camera twice leaves one entry: the size of the map counts
    // cameras and not calls.
    void setCameraClip(std::int32_t object, float nearPlane, float farPlane) override {
        clips[object] = {nearPlane, farPlane};
    }
    float backgroundFarDistance() override { return 2500.0f; }
    void backgroundCamerasSet() override { ++backgroundSwitches; }
    void refreshGuiBattleLayout() override { ++layoutRefreshes; }
    // A known name writes both outputs. An unknown one returns false and touches neither, which is
    // how a test asks for a sequence that has no row.
    bool cameraSequence(const char* name, std::uint32_t* flagWord, FixedName* alternate) override {
        const auto at = rows.find(name);
        if (at == rows.end()) return false;
        *flagWord = at->second;
        *alternate = FixedName{};
        return true;
    }
    void setRendererTimeRates(float rate) override { rendererRate = rate; }
    // Starts and ends share one list so that their order can be checked. With fades of 0 or more a
    // start is at most -1 and an end at least 0, so the two can't be confused.
    void startSoundTimeEffect(float fade) override { soundEffects.push_back(-1.0f - fade); }
    void endSoundTimeEffect(float fade) override { soundEffects.push_back(fade); }
    float slowTimeRendererRate() override { return 0.25f; }
    float slowTimeGaugeRate() override { return gaugeRate; }
    bool slowTimeGaugeFrozen() override { return frozen; }
    void showSlowTimeGauge(std::int32_t value) override { shown.push_back(value); }
    void restoreSlowedClocks() override { ++clockRestores; }
    void setActorSpeed(std::int32_t object, float speed) override { speeds[object] = speed; }
    // A constant that the test hasn't named keeps the caller's fallback, so a test sets just the
    // ones it depends on.
    float battleConstantFloat(const char* name, float fallback) override {
        const auto at = floats.find(name);
        return at != floats.end() ? at->second : fallback;
    }
    bool debugDefaultCamArtsAlways() override { return defaultAlways; }
    bool debugBreakCamArts() override { return breakCams; }
    float mainCameraHeading() override { return heading; }
    // The matrix is made valid before the lookup, so an object without a position still leaves an
    // identity behind when false is returned. The second argument is ignored, and a known object
    // gets a pure translation without rotation.
    bool sceneMatrix(std::int32_t object, std::int32_t, Varn::Kiva::Engine::Math::Matrix44* out) override {
        out->setIdentity();
        const auto at = positions.find(object);
        if (at == positions.end()) return false;
        out->setTranslation(at->second);
        return true;
    }
    std::map<std::string, float> floats;
    // Keyed by scene object handle, not by character handle: a character has a position here only
    // through its sceneObjectHandle.
    std::map<std::int32_t, Varn::Kiva::Engine::Math::Vector> positions;
    bool defaultAlways = false;
    bool breakCams = false;
    float heading = 0.0f;
    // The two costs differ so that a test can tell which ability was asked about: 30 shows up as
    // the amount spent, and 40 is the limit for getting the items back.
    std::int32_t abilityCost(const char* ability) override {
        return std::string(ability) == "at900_00" ? 30 : std::string(ability) == "ti900_00" ? 40 : 0;
    }
    std::int32_t currentGp() override { return gp; }
    void refundGp(std::int32_t amount) override { refunds.push_back(amount); }
    void spendGpThroughGui(std::int32_t cost) override { spent.push_back(cost); }
    void setSpecialAbilityItems(bool on) override { items.push_back(on); }
    // Spending and refunding are recorded but never change this value, so a test sets the GP it
    // needs by hand.
    std::int32_t gp = 0;
    std::vector<std::int32_t> refunds;
    std::vector<std::int32_t> spent;
    std::vector<bool> items;
    // A percentage: at 10, an addition of 50 puts 5 on the gauge.
    float gaugeRate = 10.0f;
    bool frozen = false;
    std::vector<std::int32_t> shown;
    std::int32_t clockRestores = 0;
    std::map<std::int32_t, float> speeds;

    // Object and blend time in milliseconds, in the order of the calls.
    std::vector<std::pair<std::int32_t, std::int32_t>> activations;
    std::vector<std::int32_t> holds;
    std::vector<std::int32_t> releases;
    std::map<std::int32_t, std::pair<float, float>> clips;
    std::map<std::string, std::uint32_t> rows;
    std::int32_t backgroundSwitches = 0;
    std::int32_t layoutRefreshes = 0;
    // Negative until a rate is set, which lets a test show that the renderer was never touched.
    float rendererRate = -1.0f;
    // Starts as -1 - fade, ends as the fade.
    std::vector<float> soundEffects;
};

// A battle with four of its five cameras made, whose services are replaced by the recording
// double. Tests drive the battle directly and then read the journal, the reports and cams_.
class BattleCameraTest : public BattleTest {
protected:
    void SetUp() override {
        // The base has to run first: it makes the battle used below, and the services set on the
        // next line must be the last ones set.
        BattleTest::SetUp();
        setBattleServices(&cams_);
        // Camera objects 10, 11, 13 and 14 with controls 20, 21, 23 and 24; slot 2 is never made.
        for (std::int32_t slot : {0, 1, 3, 4}) {
            // The first five entries of cameraHandles are the camera objects and the next five
            // their controls, in the same slot order. Slot 1 is therefore object 11 at index 1 and
            // control 21 at index 6. Leaving out slot 2 tests that an unmade camera is skipped.
            battle_->cameraHandles[slot] = 10 + slot;
            battle_->cameraHandles[5 + slot] = 20 + slot;
        }
        battle_->setStep(4, true);
        battle_->setFlag(5, true);
        // Empties the journal and the report text, so that a test sees just what it causes itself.
        scene::testing::takeCommands();
        reports();
    }
    // Group 0 is the party and group 1 the enemies. The character gets no scene object and no
    // flags here; tests that depend on those set them afterwards.
    BattleChara* join(std::int32_t group) {
        const std::int32_t h = battle_->createBattleChara();
        BattleChara* c = BattleMain::getBattleChara(h);
        c->setGroup(group);
        return c;
    }
    // Posts with a delay of 0 and runs the queue at once, so the command passes through the real
    // queue and dispatch instead of a direct call.
    void run(std::int32_t kind, const BattleCommandOperands& ops) {
        battle_->postTimedCommand(kind, 0, ops, false);
        battle_->runTimedCommands();
    }
    // Operands that aren't given are still written as integer 0, unlike a default
    // BattleCommandOperands, whose entries are left as constructed.
    static BattleCommandOperands ints(std::int32_t a, std::int32_t b = 0, std::int32_t c = 0) {
        BattleCommandOperands ops;
        ops.op[0] = BattleCommandValue::integer(a);
        ops.op[1] = BattleCommandValue::integer(b);
        ops.op[2] = BattleCommandValue::integer(c);
        return ops;
    }
    // Leaves owner and target at the defaults of CameraArtsRequest; a test that checks them fills
    // them in.
    CameraArtsRequest request(const char* sequence, std::int32_t priority, std::uint32_t sub) {
        CameraArtsRequest r;
        r.sequenceId = FixedName::fromText(sequence);
        r.artsName = FixedName::fromText("ab_slash");
        r.priority = priority;
        r.subPriority = sub;
        return r;
    }
    // The first four bytes of the name's buffer as an integer, which is what a Message holds of a
    // name sent to a control. Copying with memcpy avoids reading characters through an integer
    // pointer.
    static std::int32_t firstWord(const char* text) {
        const FixedName name = FixedName::fromText(text);
        std::int32_t w = 0;
        std::memcpy(&w, name.chars, sizeof w);
        return w;
    }
    CameraServices cams_;
};

TEST_F(BattleCameraTest, ModeSwitchSendsItsMessagesAndSetsTheClipOnceABattle) {
    // The battle time appears in the report text checked below, so it has to be fixed before the
    // switch.
    battle_->battleTimeMs = 1234;
    // The camera mode is still -1 here, as the report shows. There is no earlier camera to tell
    // that it is being left, so a single message goes out.
    battle_->switchCameraMode(0, 0.5f);
    EXPECT_EQ(takeMessages(), (std::vector<Message>{{20, 14, 1}}));
    EXPECT_NE(reports().find("[battle(1234)] switch camera mode -1 -> 0\n"), std::string::npos);
    ASSERT_EQ(cams_.clips.size(), 4u);  // every camera object, the empty slot left out
    for (const auto& [object, clip] : cams_.clips) {
        EXPECT_FLOAT_EQ(clip.first, 0.1f) << object;
        EXPECT_FLOAT_EQ(clip.second, 2500.0f) << object;
    }
    // The blend is given in seconds and reaches the scene in milliseconds: 0.5 becomes 500.
    EXPECT_EQ(cams_.activations, (std::vector<std::pair<std::int32_t, std::int32_t>>{{10, 500}}));
    EXPECT_EQ(cams_.releases, std::vector<std::int32_t>{10});
    EXPECT_EQ(cams_.backgroundSwitches, 1);
    EXPECT_EQ(cams_.layoutRefreshes, 1);
    EXPECT_TRUE(battle_->flag(24));

    // The same mode again does nothing.
    battle_->switchCameraMode(0, 0.5f);
    EXPECT_TRUE(takeMessages().empty());
    EXPECT_EQ(cams_.activations.size(), 1u);

    // Into the arts camera with a subject; later switches leave the clip alone.
    cams_.clips.clear();
    // Owner and priority are written directly to stand for a running arts camera, without going
    // through requestCamArts.
    battle_->cameraArtsOwner = 0x10003;
    battle_->cameraArtsPriority = 3;
    battle_->switchCameraMode(1, 0.0f);
    // Kind 14 tells the main control whether its camera is in use: word 1 when mode 0 was entered
    // above, word 0 now that it is left.
    EXPECT_EQ(takeMessages(), (std::vector<Message>{{20, 14, 0}, {21, 10, 0}}));
    EXPECT_TRUE(cams_.clips.empty());
    EXPECT_EQ(cams_.activations.back(), (std::pair<std::int32_t, std::int32_t>{11, 0}));
    EXPECT_EQ(battle_->cameraArtsPriority, 3);
    // Mode 1 may be entered again: its messages go again, its priority stays.
    battle_->switchCameraMode(1, 0.0f);
    // The message to control 20 is absent this time, because the mode being left is already 1 and
    // not 0.
    EXPECT_EQ(takeMessages(), (std::vector<Message>{{21, 10, 0}}));
    // Two switches into mode 1 have recorded one hold of object 11, and the switch back to mode 0
    // below adds the second, so holds don't simply count entries.
    EXPECT_EQ(cams_.holds, std::vector<std::int32_t>{11});
    EXPECT_EQ(battle_->cameraArtsPriority, 3);

    // Leaving mode 1 ends its priority; with the cinema player in state 6 no blend is started.
    const std::size_t activated = cams_.activations.size();
    battle_->cinemaPlayer.setStateForTesting(6);
    battle_->switchCameraMode(0, 1.0f);
    EXPECT_EQ(battle_->cameraMode, 0);
    EXPECT_EQ(battle_->cameraArtsPriority, -1);
    EXPECT_EQ(cams_.activations.size(), activated);
    EXPECT_EQ(cams_.holds, (std::vector<std::int32_t>{11, 11}));
    EXPECT_EQ(cams_.releases.back(), 10);
    EXPECT_EQ(cams_.layoutRefreshes, 1);  // bit 24 once
    battle_->cinemaPlayer.setStateForTesting(0);

    // A new battle's first switch sets the clip again.
    battle_->prepareBattle();
    battle_->switchCameraMode(3, 0.0f);
    EXPECT_EQ(cams_.clips.size(), 4u);
    EXPECT_EQ(cams_.backgroundSwitches, 2);
}

TEST_F(BattleCameraTest, ModeOutsideTheSlotsStopsTheProgram) {
    // Valid modes are 0 to 4, so -1 and 5 are the nearest values outside on both sides. gtest runs
    // the statement in a child process and matches the text against its error output, so this
    // battle survives.
    EXPECT_DEATH(battle_->switchCameraMode(-1, 0.0f), "camera mode -1");
    EXPECT_DEATH(battle_->switchCameraMode(5, 0.0f), "camera mode 5");
}

// Goes through the choice of whom the main camera looks at, then through the conditions under
// which a request is left without effect.
TEST_F(BattleCameraTest, LookAtPrefersTheLeadersTargetAndFallsBackToTheLeader) {
    BattleChara* leader = join(0);
    BattleChara* member = join(0);
    BattleChara* enemy = join(1);
    BattleChara* other = join(1);
    leader->ai.setTarget(enemy->getHandle());
    battle_->leaderHandle = leader->getHandle();
    // Keeps the low 16 bits of a live handle and replaces those above: 0x10003 would become
    // 0x7f0003. The result resembles a living character's handle but must not be taken for it.
    const std::int32_t stale = (member->getHandle() & 0xffff) | 0x7f0000;
    struct Case {
        const char* what;
        bool flag20;
        std::int32_t request;
        std::int32_t expected;
    };
    const Case cases[] = {
        {"party member: the leader's target", false, member->getHandle(), enemy->getHandle()},
        {"enemy: taken", false, other->getHandle(), other->getHandle()},
        {"flag 20: taken", true, member->getHandle(), member->getHandle()},
        {"stale: the leader", false, stale, leader->getHandle()},
        {"none: the leader", false, -1, leader->getHandle()},
    };
    for (const Case& c : cases) {
        battle_->setFlag(20, c.flag20);
        // Two cases in a row expect the leader, so without this reset the second could pass on the
        // value left by the first.
        battle_->previousTargetHandle = -1;
        battle_->setMainCameraTarget(c.request, false);
        EXPECT_EQ(takeMessages(), (std::vector<Message>{{20, 1, c.expected}})) << c.what;
        EXPECT_EQ(battle_->previousTargetHandle, c.expected) << c.what;
        EXPECT_TRUE(battle_->flag(1)) << c.what;
    }
    battle_->setFlag(20, false);
    // With a stale request and no leader either, the fallback ends at -1. The message is still
    // sent, which tells the control to look at nobody, and flag 1 goes off.
    battle_->leaderHandle = -1;
    battle_->setMainCameraTarget(stale, false);
    EXPECT_EQ(takeMessages(), (std::vector<Message>{{20, 1, -1}}));
    EXPECT_FALSE(battle_->flag(1));
    // The same character twice sends the message twice.
    battle_->setMainCameraTarget(other->getHandle(), false);
    battle_->setMainCameraTarget(other->getHandle(), false);
    EXPECT_EQ(takeMessages(), (std::vector<Message>{{20, 1, other->getHandle()}, {20, 1, other->getHandle()}}));
    // The last hit character held by the camera, and step 8 with the skip flag, change nothing.
    battle_->lastHitHandle = other->getHandle();
    // The return value is the character the camera holds on to, not the one asked for. The silence
    // of this call and of the step 8 call is checked together below.
    EXPECT_EQ(battle_->setMainCameraTarget(enemy->getHandle(), false), other->getHandle());
    battle_->lastHitHandle = -1;
    battle_->setStep(8, true);
    battle_->setMainCameraTarget(enemy->getHandle(), true);
    EXPECT_TRUE(takeMessages().empty());
    EXPECT_EQ(battle_->previousTargetHandle, other->getHandle());
    // Command 64 looks at the battle's target.
    battle_->setStep(4, true);
    // The command gets default operands: whom to look at comes from targetHandle and not from the
    // command.
    battle_->targetHandle = enemy->getHandle();
    run(64, BattleCommandOperands{});
    EXPECT_EQ(takeMessages(), (std::vector<Message>{{20, 1, enemy->getHandle()}}));
}

TEST_F(BattleCameraTest, PartyPositionsAndReplacedSceneObjectsReachTheCameras) {
    BattleChara* leader = join(0);
    BattleChara* member = join(0);
    battle_->leaderHandle = leader->getHandle();
    battle_->setPartyPositionMember(member->getHandle(), 2);
    // Party position n is kept at memberSlots[3 + n], so position 2 lands in entry 5 and position
    // 0, further down, in entry 3.
    EXPECT_EQ(battle_->memberSlots[5], member->getHandle());
    EXPECT_EQ(takeMessages(), (std::vector<Message>{{20, 3, member->getHandle()}}));
    // Positions run from 0 to 2; 3 is the first one refused.
    battle_->setPartyPositionMember(member->getHandle(), 3);  // no such slot
    EXPECT_TRUE(takeMessages().empty());
    battle_->cameraHandles[5] = -1;  // without the main control only the slot is kept
    battle_->setPartyPositionMember(leader->getHandle(), 0);
    EXPECT_EQ(battle_->memberSlots[3], leader->getHandle());
    // Put back because the messages checked below go to control 20 again.
    battle_->cameraHandles[5] = 20;
    takeMessages();
    // The leader, looked at by the main camera, gets a new scene object.
    battle_->setFlag(20, true);
    battle_->setMainCameraTarget(leader->getHandle(), false);
    takeMessages();
    // The messages carry the character's handle, not the numbers 5 and 6 given here, so the
    // controls have to look up the object again through the character.
    battle_->notifyCharaSceneObjectChange(leader->getHandle(), 5, 6);
    EXPECT_EQ(takeMessages(), (std::vector<Message>{{20, 1, leader->getHandle()}, {20, 0, leader->getHandle()},
                                                    {21, 7, leader->getHandle()}}));
    EXPECT_FLOAT_EQ(BattleMain::getDefaultFieldOfView(), 45.0f);
}

// Lower numbers win. A request is accepted when its priority is below the running one, or equal to
// it with a sub-priority no higher; a running priority of -1 means that nothing is in the way.
TEST_F(BattleCameraTest, ArtsRequestsFollowPriorityAndSubPriority) {
    cams_.rows["ca_slash"] = 0x10;
    struct Case {
        std::int32_t runningPriority;
        std::uint8_t runningSub;
        std::int32_t priority;
        std::uint32_t sub;
        bool accepted;
    };
    // Against 3/10, a request of 3/11 loses on the sub-priority alone, while 2/255 wins although
    // its sub-priority is far worse, because the priority decides first. The two cases with a
    // running -1 are accepted whatever they ask, even -1 itself.
    const Case cases[] = {
        {3, 10, 3, 10, true}, {3, 10, 3, 9, true}, {3, 10, 3, 11, false}, {3, 10, 4, 0, false},
        {3, 10, 2, 255, true}, {-1, 255, 6, 255, true}, {-1, 255, -1, 255, true},
    };
    for (const Case& c : cases) {
        battle_->cameraArtsPriority = c.runningPriority;
        // cameraArtsState holds the sub-priority of the running arts, and 255 when none run.
        battle_->cameraArtsState = c.runningSub;
        EXPECT_EQ(battle_->requestCamArts(request("ca_slash", c.priority, c.sub)), c.accepted)
            << c.runningPriority << "/" << int(c.runningSub) << " against " << c.priority << "/" << c.sub;
        // A refusal must leave the running priority as it was, or the next request would be
        // measured against arts that never started.
        EXPECT_EQ(battle_->cameraArtsPriority, c.accepted ? c.priority : c.runningPriority);
    }
    // With nothing running, 0/0 would win in other modes, so these refusals come from the mode
    // alone.
    for (std::int32_t mode : {3, 4}) {
        battle_->cameraMode = mode;
        battle_->cameraArtsPriority = -1;
        EXPECT_FALSE(battle_->requestCamArts(request("ca_slash", 0, 0))) << mode;
    }
}

TEST_F(BattleCameraTest, AnAcceptedRequestStartsItsSequenceAndDropsQueuedReturns) {
    cams_.rows["ca_slash"] = 0x10;
    BattleChara* owner = join(0);
    BattleChara* target = join(1);
    battle_->cameraArtsControl = std::make_unique<camarts::BattleCameraArtsControl>();
    // Set so that its clearing by the accepted request can be seen.
    battle_->setFlag(15, true);
    // Kind 66 ends the arts. One waits in each of the three queues, because an end left over from
    // earlier arts in any of them would cut off the new sequence.
    battle_->postTimedCommand(66, 500, ints(1), false);
    battle_->postImmediateCommand(66, 0, ints(1));
    battle_->postDeferredCommand(66, ints(1));
    battle_->postTimedCommand(65, 500, ints(1), false);
    scene::testing::takeCommands();
    CameraArtsRequest r = request("ca_slash", 2, 7);
    r.owner = owner->getHandle();
    r.target = target->getHandle();
    ASSERT_TRUE(battle_->requestCamArts(r));
    // Owner and target go out before the sequence name, so the control already knows its subjects
    // when the sequence starts.
    EXPECT_EQ(takeMessages(), (std::vector<Message>{
                                  {21, 1, owner->getHandle()}, {21, 2, target->getHandle()}, {21, 0, firstWord("ca_slash")}}));
    EXPECT_EQ(cams_.activations.back(), (std::pair<std::int32_t, std::int32_t>{11, 0}));
    EXPECT_EQ(battle_->cameraArtsOwner, owner->getHandle());
    EXPECT_STREQ(battle_->cameraArtsName, "ab_slash");
    EXPECT_EQ(battle_->cameraArtsPriority, 2);
    EXPECT_EQ(battle_->cameraArtsState, 7);
    EXPECT_FALSE(battle_->flag(15));
    // Bit 26 is raised on the control by the start, next to the playing state checked below.
    EXPECT_NE(battle_->cameraArtsControl->flagWord & (1u << 26), 0u);
    EXPECT_TRUE(battle_->cameraArtsControl->isPlaying());
    EXPECT_EQ(battle_->timedCommands.count, 1);  // the kind-65 command stays
    EXPECT_EQ(battle_->immediateCommands.count, 0);
    EXPECT_EQ(battle_->deferredCommands.count, 0);
    // The kind 65 command is never run here, so the list has to be freed by hand.
    BattleMain::freeCommandList(battle_->timedCommands);
}

// A request for the sequence that is playing counts as a restart, and bit 13 of the sequence's row
// forbids just that.
TEST_F(BattleCameraTest, TheSequenceAlreadyPlayingIsRefusedOnlyWithItsNoRestartBit) {
    cams_.rows["ca_hold"] = 1u << 13;
    cams_.rows["ca_free"] = 0;
    battle_->cameraArtsControl = std::make_unique<camarts::BattleCameraArtsControl>();
    for (const char* name : {"ca_hold", "ca_free"}) {
        // Playing state and sequence are written directly so that the request below meets itself.
        // The priority is cleared too, leaving the bit as the one possible ground for refusal.
        battle_->cameraArtsControl->playing = true;
        battle_->cameraArtsControl->sequence = FixedName::fromText(name);
        battle_->cameraArtsPriority = -1;
        // The expected result is true for "ca_free" and false for "ca_hold".
        EXPECT_EQ(battle_->requestCamArts(request(name, 3, 0)), std::strcmp(name, "ca_free") == 0) << name;
    }
    // Another sequence replaces the no-restart one.
    battle_->cameraArtsControl->sequence = FixedName::fromText("ca_hold");
    battle_->cameraArtsPriority = -1;
    EXPECT_TRUE(battle_->requestCamArts(request("ca_free", 3, 0)));
    reports();
    // Priority 0 beats the 3 now running, so the refusal is due to the missing row, which the
    // report names.
    EXPECT_FALSE(battle_->requestCamArts(request("ca_none", 0, 0)));
    EXPECT_NE(reports().find("演出カメラシーケンスID<ca_none>がありません"), std::string::npos);
}

TEST_F(BattleCameraTest, CancelsAreRefusedForStrongerArtsOrAnotherOwner) {
    cams_.rows["ca_slash"] = 0;
    BattleChara* owner = join(0);
    BattleChara* other = join(0);
    struct Case {
        std::int32_t by;
        std::int32_t priority;
        bool accepted;
    };
    // The arts run at 3. A cancel at 5 is too weak, while 3 and 1 are strong enough. Another
    // character fails even with 1, since the owner is checked as well, and -1 in place of a
    // canceller passes the owner check.
    const Case cases[] = {
        {owner->getHandle(), 5, false}, {owner->getHandle(), 3, true}, {owner->getHandle(), 1, true},
        {other->getHandle(), 1, false}, {-1, 3, true},
    };
    for (const Case& c : cases) {
        // Puts the arts camera in view, so that an accepted cancel shows as a return to mode 0.
        battle_->cameraMode = 1;
        CameraArtsRequest r = request("ca_slash", 3, 0);
        r.owner = owner->getHandle();
        // Earlier cases may leave their arts running at 3; clearing the priority gives each case
        // the same start.
        battle_->cameraArtsPriority = -1;
        ASSERT_TRUE(battle_->requestCamArts(r));
        EXPECT_EQ(battle_->cancelCamArts(c.by, c.priority, false), c.accepted) << c.by << "/" << c.priority;
        EXPECT_EQ(battle_->cameraArtsPriority, c.accepted ? -1 : 3);
        // 255 is the idle value; a refused cancel leaves the 0 that came with the request.
        EXPECT_EQ(battle_->cameraArtsState, c.accepted ? 255 : 0);
        EXPECT_EQ(battle_->cameraArtsOwner, c.accepted ? -1 : owner->getHandle());
        EXPECT_EQ(battle_->cameraMode, c.accepted ? 0 : 1);
    }
}

// With the third argument true, the cancel first gives the arts camera's last view to the main
// camera and queues a kind 66 command. The arts keep their priority until that command runs.
TEST_F(BattleCameraTest, ACancelWithReturnHandsTheViewToTheMainCameraAndQueuesTheEnd) {
    cams_.rows["ca_slash"] = 0;
    battle_->cameraArtsControl = std::make_unique<camarts::BattleCameraArtsControl>();
    // A camera state is supplied by hand, since no scene runs to produce one.
    battle_->cameraArtsControl->hasState = true;
    battle_->cameraArtsControl->statePosition = Varn::Kiva::Engine::Math::Vector(4.0f, 1.0f, 2.0f, 1.0f);
    battle_->cameraArtsControl->stateLookAt = Varn::Kiva::Engine::Math::Vector(-1.0f, 0.5f, 0.0f, 1.0f);
    battle_->cameraArtsControl->stateAngle = 0.75f;
    battle_->cameraMode = 1;
    ASSERT_TRUE(battle_->requestCamArts(request("ca_slash", 3, 4)));
    takeMessages();
    ASSERT_TRUE(battle_->cancelCamArts(-1, 3, true));
    // Floats travel in a message as their raw bits, so the expected values have to be turned into
    // the same integers.
    const auto bits = [](float f) {
        std::int32_t w = 0;
        std::memcpy(&w, &f, sizeof w);
        return w;
    };
    // The arts control loses its owner first; then the main control gets position, look-at and
    // angle as kinds 5, 6 and 7. For the two vectors a Message holds just the first component, so
    // 4.0 and -1.0 are compared and the rest isn't.
    EXPECT_EQ(takeMessages(), (std::vector<Message>{{21, 1, -1}, {20, 5, bits(4.0f)}, {20, 6, bits(-1.0f)},
                                                    {20, 7, bits(0.75f)}}));
    ASSERT_EQ(battle_->timedCommands.count, 1);
    EXPECT_EQ(battle_->timedCommands.first->kind, 66);
    // Keeping 3 in place means that weaker requests are still turned away while the view is being
    // handed over.
    EXPECT_EQ(battle_->cameraArtsPriority, 3);  // until the end runs
    EXPECT_EQ(battle_->cameraArtsState, 4);
    EXPECT_EQ(battle_->cameraMode, 1);
    // Without a camera state to hand over the arts end at once.
    battle_->cameraArtsControl->hasState = false;
    // The first cancel left the arts in place, so there is still something here for the second one
    // to end.
    ASSERT_TRUE(battle_->cancelCamArts(-1, 3, true));
    EXPECT_EQ(battle_->cameraArtsPriority, -1);
    EXPECT_EQ(battle_->cameraMode, 0);
    BattleMain::freeCommandList(battle_->timedCommands);
}

TEST_F(BattleCameraTest, ResetRemovesQueuedModeSwitchesWithAReportEach) {
    battle_->cameraArtsControl = std::make_unique<camarts::BattleCameraArtsControl>();
    battle_->cameraArtsControl->playing = true;
    battle_->cameraArtsPriority = 2;
    battle_->cameraArtsState = 9;
    // Two mode switches that must be removed and one command of another kind that must stay, all
    // with delays so that they are still waiting at the reset.
    battle_->postTimedCommand(65, 500, ints(0), false);
    battle_->postTimedCommand(65, 800, ints(0), false);
    battle_->postTimedCommand(12, 800, ints(0), false);
    // Drops the text collected so far, so that the count below covers the reset alone.
    reports();
    battle_->resetCamArts();
    const std::string text = reports();
    // Counts occurrences by searching again one byte after each hit; two removed switches must
    // give two reports, not one for the whole reset.
    std::size_t count = 0;
    for (std::size_t at = text.find("演出カメラがキャンセルされないバグの原因はこれだった(0)"); at != std::string::npos;
         at = text.find("演出カメラがキャンセルされないバグの原因はこれだった(0)", at + 1))
        ++count;
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(battle_->timedCommands.count, 1);
    EXPECT_EQ(battle_->cameraArtsPriority, -1);
    EXPECT_EQ(battle_->cameraArtsState, 255);
    EXPECT_FALSE(battle_->cameraArtsControl->isPlaying());
    // Bit 25 is raised by the stop, as bit 26 is by a start.
    EXPECT_NE(battle_->cameraArtsControl->flagWord & (1u << 25), 0u);
    // Kind 0 is the message that carries the sequence name at a start; at the reset its word is 0.
    EXPECT_EQ(takeMessages(), (std::vector<Message>{{21, 0, 0}}));
    BattleMain::freeCommandList(battle_->timedCommands);
}

TEST_F(BattleCameraTest, CommandKindsReachTheCamerasAndTheTimeScale) {
    cams_.rows["ca_slash"] = 0;
    // 65: the arts camera.
    run(65, BattleCommandOperands{});
    EXPECT_EQ(battle_->cameraMode, 1);
    // 80: a cancel by owner and priority; op2 asks for the return.
    battle_->cameraArtsPriority = -1;
    ASSERT_TRUE(battle_->requestCamArts(request("ca_slash", 2, 0)));
    // Runs at 2, so the cancel at 5 is refused and the next one, at 2, goes through. The -1 leaves
    // the owner out of it.
    run(80, ints(-1, 5, 0));
    EXPECT_EQ(battle_->cameraArtsPriority, 2);
    run(80, ints(-1, 2, 0));
    EXPECT_EQ(battle_->cameraArtsPriority, -1);
    EXPECT_EQ(battle_->cameraMode, 0);
    // 63: a running transition ends at the normal speed.
    battle_->startTimeScaleTransition(250, 200, 300, 200);
    battle_->clockMs += 100;
    battle_->updateTimeScale(false);
    EXPECT_EQ(cams_.sceneRate, 625);
    run(63, BattleCommandOperands{});
    // Flag 33 marks a running transition, and ending it early must clear the flag as well as put
    // the rates back, or the next update would slow the battle again.
    EXPECT_FALSE(battle_->flag(33));
    EXPECT_EQ(cams_.sceneRate, 1000);
    EXPECT_FLOAT_EQ(cams_.effectRate, 1.0f);
    EXPECT_EQ(battle_->timeScaleTransition.current, 1000);
    reports();
}

TEST_F(BattleCameraTest, TransitionEasesInHoldsAndEasesOutOnTheBattleClock) {
    battle_->startTimeScaleTransition(250, 200, 100, 300, 200);
    EXPECT_TRUE(battle_->flag(33));
    ASSERT_EQ(cams_.soundEffects.size(), 1u);
    EXPECT_FLOAT_EQ(cams_.soundEffects[0], -1.0f);  // started with no fade
    // Times below are offsets from this clock value and are set absolutely, so no case depends on
    // the steps before it.
    const std::int32_t start = battle_->clockMs;
    struct Case {
        std::int32_t at;
        std::int32_t rate;
        std::int32_t phase;
    };
    const Case cases[] = {{0, 1000, 0},   {199, 1000, 0}, {300, 625, 1},  {400, 250, 2},
                          {700, 250, 3},  {800, 625, 3},  {899, 996, 3}};
    for (const Case& c : cases) {
        battle_->clockMs = start + c.at;
        battle_->updateTimeScale(false);
        EXPECT_EQ(cams_.sceneRate, c.rate) << c.at;
        EXPECT_EQ(battle_->timeScaleTransition.phase, c.phase) << c.at;
        // The scene gets whole thousandths, while effects, scheduler and cinematic control get the
        // same speed as a fraction of 1.
        EXPECT_FLOAT_EQ(cams_.effectRate, float(c.rate) / 1000.0f) << c.at;
        EXPECT_FLOAT_EQ(cams_.schedulerRate, float(c.rate) / 1000.0f) << c.at;
        EXPECT_FLOAT_EQ(battle_->cinematicControl->timeRate(), float(c.rate) / 1000.0f) << c.at;
        EXPECT_FLOAT_EQ(cams_.rendererRate, -1.0f) << c.at;  // a transition leaves the renderer alone
    }
    // The sound's time effect ended once, with at least a second's fade, when easing out began.
    EXPECT_EQ(cams_.soundEffects, (std::vector<float>{-1.0f, 1.0f}));
    // Set so that the end of the transition can be seen to clear it together with flag 33.
    battle_->setFlag(36, true);
    battle_->clockMs = start + 900;
    battle_->updateTimeScale(false);
    EXPECT_FALSE(battle_->flag(33));
    EXPECT_FALSE(battle_->flag(36));
    EXPECT_EQ(cams_.sceneRate, 1000);
    EXPECT_FLOAT_EQ(cams_.rendererRate, 1.0f);
    EXPECT_EQ(cams_.soundEffects.size(), 3u);
    // Done: nothing more unless the normal speed is asked for.
    cams_.sceneRate = -1;
    battle_->updateTimeScale(false);
    EXPECT_EQ(cams_.sceneRate, -1);
    battle_->setFlag(78, true);
    // The argument asks for the normal speed to be sent although no transition runs. With flag 78
    // on, the scene goes to 1000 while the renderer takes the slow-time rate.
    battle_->updateTimeScale(true);
    EXPECT_EQ(cams_.sceneRate, 1000);
    EXPECT_FLOAT_EQ(cams_.rendererRate, 0.25f);  // the slow-time renderer rate
}

TEST_F(BattleCameraTest, HeldBattleStopsEveryClockAndANegativeBlendIsNormal) {
    BattleChara* c = join(0);
    c->sceneObjectHandle = 70;
    battle_->startTimeScaleTransition(250, 0, 0, 1000, 0);
    battle_->setFlag(35, true);
    // Starting the transition may have posted calls of its own; they are dropped so that exactly
    // one call is expected below.
    scene::testing::takeCommands();
    battle_->updateTimeScale(false);
    std::vector<scene::SceneApiCall> posted = scene::testing::takeCommands();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].number, 170);  // flag 12 of the character's scene object off
    EXPECT_EQ(posted[0].object, 70);
    EXPECT_EQ(posted[0].values[0], 12);
    EXPECT_EQ(posted[0].values[1], 0);
    battle_->setFlag(35, false);
    // Each of the three flags stops the clocks alone, so each is cleared before the next is tried.
    // The running transition must not win over them.
    for (std::int32_t bit : {35, 71, 79}) {
        battle_->setFlag(bit, true);
        battle_->updateTimeScale(true);
        EXPECT_EQ(cams_.sceneRate, 0) << bit;
        EXPECT_FLOAT_EQ(cams_.schedulerRate, 0.0f) << bit;
        EXPECT_FLOAT_EQ(cams_.effectRate, 0.0f) << bit;
        EXPECT_FLOAT_EQ(cams_.rendererRate, 0.0f) << bit;
        EXPECT_FLOAT_EQ(battle_->cinematicControl->timeRate(), 0.0f) << bit;
        EXPECT_FALSE(battle_->charaSceneUpdate) << bit;
        battle_->setFlag(bit, false);
    }
    // timeScale 2 with the speed at 250: (0.25 - 1) x 2 + 1 is negative, taken as 1.0.
    battle_->timeScale = 2.0f;
    // The two times before the 1000 ms are 0, so ten milliseconds in, the speed is already 250.
    battle_->clockMs += 10;
    battle_->updateTimeScale(false);
    // timeScale changes the effect rate but not the scene's speed.
    EXPECT_EQ(cams_.sceneRate, 250);
    EXPECT_FLOAT_EQ(cams_.effectRate, 1.0f);
    battle_->timeScale = 0.5f;
    battle_->updateTimeScale(false);
    // (0.25 - 1) x 0.5 + 1 = 0.625, which is positive and so used as it is.
    EXPECT_FLOAT_EQ(cams_.effectRate, 0.625f);
}

TEST_F(BattleCameraTest, TheSlowTimeGaugeFillsByItsRateAndAnEmptyGaugeEndsTheState) {
    battle_->addSlowTimeGauge(50);
    EXPECT_EQ(battle_->slowTimeGauge, 5);  // rate 10: 50 x 10 / 100
    battle_->addSlowTimeGauge(-80);
    // -80 at rate 10 takes away 8 from a gauge of 5, and the result stops at 0.
    EXPECT_EQ(battle_->slowTimeGauge, 0);
    EXPECT_TRUE(battle_->isSlowTimeGaugeEmpty());
    EXPECT_FALSE(battle_->canSpendSlowTimeGauge(1));
    cams_.frozen = true;
    battle_->addSlowTimeGauge(500);
    EXPECT_EQ(battle_->slowTimeGauge, 0);
    cams_.frozen = false;
    battle_->addSlowTimeGauge(500);
    // The gauge holds 50, yet 10000 may be spent: it is enough that the gauge isn't empty, and the
    // spending itself stops at 0.
    EXPECT_TRUE(battle_->canSpendSlowTimeGauge(10000));
    // Spending counts only in the slow-time state and outside a GP ability's start.
    battle_->spendSlowTimeGauge(10);
    EXPECT_EQ(battle_->slowTimeGauge, 50);
    battle_->setFlag(78, true);
    // Flag 83 marks the start of a GP ability and blocks spending even while flag 78, the
    // slow-time state, is on.
    battle_->setFlag(83, true);
    battle_->spendSlowTimeGauge(10);
    EXPECT_EQ(battle_->slowTimeGauge, 50);
    battle_->setFlag(83, false);

    BattleChara* player = join(0);
    // Flag 2 marks a character as joined, which join() doesn't do by itself.
    player->setFlag(2);
    player->sceneObjectHandle = 40;
    BattleChara* ally = join(0);
    ally->setFlag(2);
    ally->sceneObjectHandle = 41;
    BattleChara* outside = join(1);  // not joined: its speed is left alone
    outside->sceneObjectHandle = 42;
    battle_->playerHandle = player->getHandle();
    battle_->spendSlowTimeGauge(20);
    EXPECT_EQ(battle_->slowTimeGauge, 30);
    EXPECT_TRUE(battle_->flag(78));
    // More than the gauge holds: empty, and the state ends.
    battle_->spendSlowTimeGauge(1000);
    EXPECT_EQ(battle_->slowTimeGauge, 0);
    EXPECT_FALSE(battle_->flag(78));
    // The end of the state gives the ally its normal speed of 1.0. The player's object 40 is
    // skipped, and so is 42, which lacks flag 2.
    EXPECT_EQ(cams_.speeds, (std::map<std::int32_t, float>{{41, 1.0f}}));
    EXPECT_EQ(cams_.clockRestores, 1);
    EXPECT_FLOAT_EQ(cams_.rendererRate, 1.0f);
    // Spending 20 shows 30. The last spend, which also ends the state, shows 0 twice, and the
    // additions before it show nothing.
    EXPECT_EQ(cams_.shown, (std::vector<std::int32_t>{30, 0, 0}));
}

TEST_F(BattleCameraTest, TheGpAbilityRefundsByParameter188AndHoldsTheFightUntilItsStartEnds) {
    BattleChara* player = join(0);
    BattleChara* enemy = join(1);
    battle_->playerHandle = player->getHandle();
    EXPECT_EQ(battle_->startGpAbility(), 0);  // bit 60 clear: nothing
    battle_->setFlag(60, true);
    battle_->startGpAbility();  // no target: nothing
    EXPECT_TRUE(cams_.spent.empty());
    player->ai.setTarget(enemy->getHandle());
    player->setFlag(1);
    // The parameter is added to style table 0 below, so that style must be the current one for it
    // to count.
    battle_->currentStyle = 0;
    player->styleParam = std::make_unique<BattleCharaStyleParam>();
    player->styleParam->styleTable[0].add(188, 50, 0, FixedName{}, FixedName::fromText("aa188"));
    // Makes sure that the style table really yields the 50 before the refund is judged by it.
    ASSERT_EQ(player->getAutoAbilityValue(188, -1), 50);
    battle_->startGpAbility();
    EXPECT_EQ(cams_.spent, std::vector<std::int32_t>{30});
    EXPECT_EQ(cams_.refunds, std::vector<std::int32_t>{15});  // 50 / 100 x 30
    EXPECT_TRUE(battle_->flag(83));
    EXPECT_EQ(cams_.items, std::vector<bool>{false});
    // The start's end: items back only with GP for "ti900_00", the slow-time state ends.
    battle_->setFlag(78, true);
    cams_.gp = 39;
    battle_->finishGpAbilityStart();
    EXPECT_FALSE(battle_->flag(83));
    EXPECT_FALSE(battle_->flag(78));
    EXPECT_EQ(cams_.items, std::vector<bool>{false});
    // One GP more than before reaches the cost of 40. This time endSlowTime is called directly, so
    // the return of the items belongs to the end of the slow-time state.
    cams_.gp = 40;
    battle_->setFlag(78, true);
    battle_->endSlowTime();
    EXPECT_EQ(cams_.items, (std::vector<bool>{false, true}));
}

// Adds an attacker and its target, both with scene objects, so that the choice of a default camera
// can depend on target, height, distance and heading.
class DefaultCamArtsTest : public BattleCameraTest {
protected:
    void SetUp() override {
        BattleCameraTest::SetUp();
        self_ = join(0);
        target_ = join(1);
        self_->sceneObjectHandle = 50;
        target_->sceneObjectHandle = 51;
        self_->ai.setTarget(target_->getHandle());
        // Each of these names gets a row, because a pattern without one is refused; "default_op"
        // is added by the one test that uses it.
        for (const char* n : {"ca_p0", "ca_p1", "ca_p2", "ca_p3", "default_jpat", "sys_break0", "sys_break1",
                              "sys_break2", "sys_break3"})
            cams_.rows[n] = 0x0c;
        battle_->cameraArtsControl = std::make_unique<camarts::BattleCameraArtsControl>();
    }
    // Names fill the patterns from the front and the remaining ones stay as constructed. An empty
    // name in the list leaves a gap, which matters for the kinds that skip empty patterns.
    BattleMain::AbilityCameraPatterns ability(std::uint32_t kind, std::vector<const char*> names) {
        BattleMain::AbilityCameraPatterns a;
        a.ability = FixedName::fromText("ab_cut");
        a.selectionKind = kind;
        for (std::size_t i = 0; i < names.size(); ++i) a.patterns[i] = FixedName::fromText(names[i]);
        return a;
    }
    // The sequence the arts control was last asked to start.
    std::string playing() const { return battle_->cameraArtsControl->currentSequence().c_str(); }
    // Clears the running priority first, so that a refusal comes from the rules for default
    // cameras and not from the request before. It hides the base class's request of the same name.
    bool request(const BattleMain::AbilityCameraPatterns& a) {
        battle_->cameraArtsPriority = -1;
        return battle_->requestDefaultCamArts(a, self_->getHandle());
    }
    BattleChara* self_ = nullptr;
    BattleChara* target_ = nullptr;
};

TEST_F(DefaultCamArtsTest, SelectionKindsPickTheirPattern) {
    // Kind 1: the one non-empty pattern whatever the draw; with none, nothing is asked for.
    cams_.randomPick = 3;
    battle_->cameraArtsPriority = -1;
    EXPECT_TRUE(battle_->requestDefaultCamArts(ability(1, {"", "", "ca_p2", ""}), self_->getHandle()));
    EXPECT_EQ(cams_.randomCounts.size(), 0u);
    EXPECT_STREQ(battle_->cameraArtsName, "ab_cut");
    // Default cameras run at priority 5, so arts requested at 0 to 4 replace them.
    EXPECT_EQ(battle_->cameraArtsPriority, 5);
    EXPECT_EQ(battle_->cameraArtsState, 0x0c);  // the row's flag word
    EXPECT_EQ(battle_->cameraArtsOwner, self_->getHandle());
    battle_->cameraArtsPriority = -1;
    EXPECT_FALSE(battle_->requestDefaultCamArts(ability(1, {}), self_->getHandle()));
    // Two or more: a draw over the filled ones.
    cams_.randomPick = 1;
    battle_->cameraArtsPriority = -1;
    scene::testing::takeCommands();
    EXPECT_TRUE(battle_->requestDefaultCamArts(ability(1, {"ca_p0", "", "ca_p2", ""}), self_->getHandle()));
    EXPECT_EQ(cams_.randomCounts, std::vector<std::int32_t>{2});
    EXPECT_EQ(playing(), "ca_p2");

    // Kind 7: the target's height against the three borders 1, 2 and 3.
    cams_.floats = {{"fCamArtsTghBdr0", 1.0f}, {"fCamArtsTghBdr1", 2.0f}, {"fCamArtsTghBdr2", 3.0f}};
    const std::vector<const char*> four = {"default_op", "sys_break1", "sys_break2", "sys_break3"};
    cams_.rows["default_op"] = 0;
    struct Case {
        float height;
        const char* expected;
    };
    for (const Case& c : {Case{0.5f, "default_op"}, Case{1.5f, "sys_break1"}, Case{2.5f, "sys_break2"},
                          Case{3.5f, "sys_break3"}}) {
        // The height is the y of the target's scene object: 1.5 lies above border 1 and below
        // border 2, so it takes pattern 1, and 3.5 is past the last border and takes pattern 3.
        cams_.positions[51] = Varn::Kiva::Engine::Math::Vector(0.0f, c.height, 0.0f, 1.0f);
        battle_->cameraArtsPriority = -1;
        scene::testing::takeCommands();
        EXPECT_TRUE(battle_->requestDefaultCamArts(ability(7, four), self_->getHandle())) << c.height;
        EXPECT_EQ(playing(), c.expected) << c.height;
    }
    // Kind 9 (past the last kind) is reported and takes pattern 0.
    reports();
    battle_->cameraArtsPriority = -1;
    scene::testing::takeCommands();
    EXPECT_TRUE(battle_->requestDefaultCamArts(ability(9, {"ca_p0", "ca_p1"}), self_->getHandle()));
    EXPECT_NE(reports().find("camera selection kind 9"), std::string::npos);
    EXPECT_EQ(playing(), "ca_p0");
    // A pattern without a row is reported.
    battle_->cameraArtsPriority = -1;
    EXPECT_FALSE(battle_->requestDefaultCamArts(ability(0, {"ca_gone"}), self_->getHandle()));
    EXPECT_NE(reports().find("演出カメラシーケンスID<ca_gone>がありません"), std::string::npos);
}

TEST_F(DefaultCamArtsTest, TwoEnemiesAliveOrALiveTargetHoldTheCameraBack) {
    // Two living enemies hold a default camera back unless the debug switch overrides it; with one
    // left it may run.
    battle_->stateBytes[BattleMain::kEnemyAliveByte] = 2;
    EXPECT_FALSE(request(ability(0, {"ca_p0"})));
    cams_.defaultAlways = true;
    EXPECT_TRUE(request(ability(0, {"ca_p0"})));
    cams_.defaultAlways = false;
    battle_->stateBytes[BattleMain::kEnemyAliveByte] = 1;
    EXPECT_TRUE(request(ability(0, {"ca_p0"})));
    // "default_jpat" only when the target is gone or in action state 23.
    EXPECT_FALSE(request(ability(0, {"default_jpat"})));
    target_->setActionState(23, true);
    EXPECT_TRUE(request(ability(0, {"default_jpat"})));
    self_->ai.setTarget(-1);
    EXPECT_TRUE(request(ability(0, {"default_jpat"})));
}

TEST_F(DefaultCamArtsTest, BreakCamerasByDistanceAndTheCamerasQuadrant) {
    // The leader becomes the owner of a break camera, as the first message below shows.
    battle_->leaderHandle = self_->getHandle();
    EXPECT_FALSE(battle_->requestBreakCamArts(target_->getHandle(), 0));  // the debug switch is off
    cams_.breakCams = true;
    // The switch is on now, so this refusal comes from the second argument, 4, where 0 is accepted
    // further down.
    EXPECT_FALSE(battle_->requestBreakCamArts(target_->getHandle(), 4));
    constexpr float kQuarter = 3.14159265f / 2.0f;
    struct Case {
        float distance;
        std::int32_t quadrant;
        std::int32_t draw;
        std::int32_t expected;
    };
    // At distance 10 the draw has no effect: quadrants 1 and 3 give camera 0, quadrants 0 and 2
    // give camera 1. At distance 1 a draw of 1 takes the quadrant after the camera's and a draw of
    // 0 the one before it, modulo 4: quadrant 3 gives 0 or 2.
    const Case cases[] = {
        {10.0f, 1, 0, 0}, {10.0f, 3, 1, 0}, {10.0f, 0, 0, 1}, {10.0f, 2, 1, 1},
        {1.0f, 0, 1, 1},  {1.0f, 0, 0, 3},  {1.0f, 1, 1, 2},  {1.0f, 1, 0, 0},
        {1.0f, 2, 1, 3},  {1.0f, 2, 0, 1},  {1.0f, 3, 1, 0},  {1.0f, 3, 0, 2},
    };
    for (const Case& c : cases) {
        cams_.positions[50] = Varn::Kiva::Engine::Math::Vector(0.0f, 0.0f, 0.0f, 1.0f);
        cams_.positions[51] = Varn::Kiva::Engine::Math::Vector(c.distance, 0.0f, 0.0f, 1.0f);
        // Headings as negative angles too: wrapped and brought into one turn.
        cams_.heading = (float(c.quadrant) + 0.5f) * kQuarter - (c.quadrant >= 2 ? 4.0f * kQuarter : 0.0f);
        cams_.randomPick = c.draw;
        battle_->cameraArtsPriority = -1;
        scene::testing::takeCommands();
        ASSERT_TRUE(battle_->requestBreakCamArts(target_->getHandle(), 0));
        const std::vector<Message> sent = takeMessages();
        ASSERT_EQ(sent.size(), 3u);
        EXPECT_EQ(sent[0], (Message{21, 1, self_->getHandle()}));
        EXPECT_EQ(sent[1], (Message{21, 2, target_->getHandle()}));
        EXPECT_EQ(battle_->cameraArtsPriority, 5);
        // A break camera gets the weakest sub-priority, so another request at priority 5 can
        // replace it.
        EXPECT_EQ(battle_->cameraArtsState, 255);
        EXPECT_EQ(playing(), "sys_break" + std::to_string(c.expected))
            << c.distance << " in quadrant " << c.quadrant << " drawing " << c.draw;
    }
}

}  // namespace
}  // namespace vireo::battle::test
