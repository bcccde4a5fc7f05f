// Field effects over a recording placed instance: the block number of the effect id,
// activation, the four off reasons, fades and loops, state queries and their traces.
#include <gtest/gtest.h>

#include <app/common/effect/EffectManager.h>
#include <app/common/effect/EffectServices.h>
#include <app/common/effect/object/FieldEffect.h>

#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DebugOptions.h>
#include <plat/os/Process.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fx = vireo::effect;
using fx::FieldEffect;
using fx::IFieldEffectInstance;

// Field effects drive a placed instance through an interface, and this double logs those calls as
// short strings for the tests to count or compare in order. Activation finds the resource node,
// sets the effect up, registers it with the services and queues a link command. After that, block,
// cinema and instance-switch requests turn it off and on. The double does not simulate playback:
// its end state, flags and switch are fields that a test sets before the call under test.
class Instance : public IFieldEffectInstance {
public:
    bool hasExternalObject() override { return external; }
    const char* getResourceNodeName() override { return "vins_fire01"; }
    const char* getResourceName() override { return "eff_fire01"; }
    const char* getEffectId() override { return effectId; }
    void setResourceNode(void* n) override { node = n; }
    // The instance gives up its pointer as it hands the node over, so a null node after
    // deactivation shows that the node was taken.
    void* takeResourceNode() override {
        void* n = node;
        node = nullptr;
        calls.push_back("take node");
        return n;
    }
    void attachToInstance() override { calls.push_back("attach"); }
    bool hasManipulator() override { return manipulator; }
    void play() override { calls.push_back("play"); }
    void stop() override { calls.push_back("stop"); }
    void replay() override { calls.push_back("replay"); }
    // The question itself is logged and the answer is always true. A negative playing state must
    // therefore come from the effect, and the log shows whether the instance was asked.
    bool isPlaying() override {
        calls.push_back("is playing");
        return true;
    }
    bool isEnded() override { return ended; }
    void exitLoop() override { calls.push_back("exit loop"); }
    // The value is cut to an integer for the log: mode 2, value 0.0 and duration 1 read "ending 2
    // 0 1".
    void setEnding(std::int32_t mode, float value, std::int32_t duration) override {
        calls.push_back("ending " + std::to_string(mode) + " " + std::to_string(int(value)) + " " +
                        std::to_string(duration));
    }
    void fastForwardToLoopStart() override { calls.push_back("fast forward"); }
    void release() override { calls.push_back("release"); }
    void setSpeedScale(float) override { calls.push_back("speed"); }
    // Of the three visibility setters only this one changes the visible field; the quiet and
    // checked ones are just logged.
    void setVisible(bool v) override {
        visible = v;
        calls.push_back(v ? "show" : "hide");
    }
    void setVisibleQuiet(bool v) override { calls.push_back(v ? "quiet show" : "quiet hide"); }
    void setVisibleChecked(bool v) override { calls.push_back(v ? "checked show" : "checked hide"); }
    Vector getPosition() override { return Vector{1, 2, 3, 1}; }
    bool isIdSwitchOn(std::int32_t id) override { return id == switchedOn; }
    bool hasPlacementEntry() override { return entry; }
    std::uint32_t getPlacementFlags() override { return flags; }
    // Wider than 16 bits on purpose: the effect uses 0x12345 & 0xFFFF = 0x2345, which is also the
    // id switched on by default.
    std::int32_t getPlacementId() override { return 0x12345; }
    std::uint8_t getPlacementByte() override { return 0x5A; }
    const char* getPlacementName() override { return "place_fire01"; }

    // Counts exact matches, so "play" does not include "replay" or "is playing".
    int count(const std::string& call) const { return static_cast<int>(std::count(calls.begin(), calls.end(), call)); }

    bool external = true;
    const char* effectId = "012fire";
    void* node = nullptr;
    bool manipulator = true;
    bool ended = false;
    bool visible = true;
    std::int32_t switchedOn = 0x2345;
    bool entry = true;
    std::uint32_t flags = 0;
    std::vector<std::string> calls;
};

int gNode = 0;
// Answers for block 12 only, the number in the default effect id "012fire". The 7 that the tests
// pass to the constructor would find nothing, so a successful activation proves that the id's
// number was used.
void* findNode(const FixedName& name, std::int32_t kind, std::int32_t block) {
    return name == FixedName::fromText("vins_fire01") && kind == 9 && block == 12 ? &gNode : nullptr;
}

struct Schedules : fx::IEffectServices {
    void registerFieldEffectSchedule(FieldEffect* e, IFieldEffectInstance*) override { registered.push_back(e); }
    void unregisterFieldEffectSchedule(FieldEffect* e, IFieldEffectInstance*) override { removed.push_back(e); }
    std::vector<FieldEffect*> registered, removed;
};

class FieldEffectTest : public ::testing::Test {
protected:
    void SetUp() override {
        vireo::initDebugLog();
        manager_ = std::make_unique<fx::EffectManager>();  // holds the queue and the pause word
        fx::createEffectObjectRegistry();
        fx::setEffectServices(&schedules_);
        fx::setEffectResourceNodeFinder(&findNode);
        fx::setFieldEffectsPaused(false);
        // Drains commands left in the queue, so the tests count just their own.
        fx::takeEffectObjectCommands();
        // The trace checks need the log switched on; the next line clears the bits that silence
        // traces or force the set-up.
        vireo::setDebugOptionBits(vireo::kDebugLogWord, vireo::kDebugLogSwitch, true);
        vireo::setDebugOptionBits(2, FieldEffect::kDebugSilentTraces | FieldEffect::kDebugForceSetup, false);
    }
    void TearDown() override {
        vireo::setDebugOptionBits(vireo::kDebugLogWord, vireo::kDebugLogSwitch, false);
        vireo::setDebugOptionBits(2, FieldEffect::kDebugSilentTraces | FieldEffect::kDebugForceSetup, false);
        fx::setEffectResourceNodeFinder(nullptr);
        fx::setEffectServices(nullptr);
        // The queue belongs to the manager, so it is drained before the manager goes.
        fx::takeEffectObjectCommands();
        manager_.reset();
        fx::destroyEffectObjectRegistry();
    }
    std::unique_ptr<fx::EffectManager> manager_;
    std::unique_ptr<FieldEffect> activated(std::int32_t link = 0) {
        auto e = std::make_unique<FieldEffect>(&instance_, 7, "fire01");
        e->activate(link);
        // Activation itself attaches and plays. Clearing the log lets the tests count from zero.
        instance_.calls.clear();
        return e;
    }

    Instance instance_;
    Schedules schedules_;
    // Being a member, it is constructed before SetUp runs and captures traces for the whole test.
    plat::os::testing::DebugOutputCapture capture_;
};

TEST_F(FieldEffectTest, TheBlockNumberComesFromTheFirstThreeCharactersOfTheEffectId) {
    // Only the first character must be a digit; the next two are converted unchecked. For "9zz",
    // 'z' - '0' is 74, so the block is 900 + 740 + 74 = 1714. An id that is null, shorter than
    // three characters or starts with a letter falls back to the constructor's 7.
    const struct {
        const char* id;
        std::int32_t block;
    } cases[] = {{"012fire", 12}, {"345", 345}, {"9zz", 9 * 100 + ('z' - '0') * 10 + ('z' - '0')},
                 {"fire012", 7}, {"", 7}, {nullptr, 7}, {"5", 7}, {"12", 7}};
    for (const auto& c : cases) {
        instance_.effectId = c.id;
        FieldEffect e(&instance_, 7, "fire01");
        EXPECT_EQ(e.getNameBlock(), c.block) << (c.id ? c.id : "(null)");
        EXPECT_EQ(e.parseNameBlock(false), c.block);
    }
    EXPECT_STREQ(FieldEffect(&instance_, 7, "fire01").getName(), "fire01");
}

TEST_F(FieldEffectTest, ActivationConnectsSetsUpRegistersAndLinks) {
    auto e = std::make_unique<FieldEffect>(&instance_, 7, "fire01");
    EXPECT_EQ(e->asFieldEffect(), e.get());
    EXPECT_EQ(e->activate(0x77), 0);
    EXPECT_TRUE(e->isActivated());
    EXPECT_TRUE(e->isSetUp());
    EXPECT_EQ(instance_.node, &gNode);
    EXPECT_EQ(e->getInstanceId(), 0x2345) << "the entry's 16-bit id";
    EXPECT_EQ(e->getPlacementByteCopy(), 0x5A);
    EXPECT_EQ(instance_.count("attach"), 1);
    EXPECT_EQ(instance_.count("play"), 1) << "set up plays at once";
    EXPECT_TRUE(instance_.visible);
    EXPECT_EQ(e->getOffReasons(), 0);
    EXPECT_EQ(e->isActive(), 0) << "the closing setActive (0) only writes the word";
    EXPECT_EQ(schedules_.registered, std::vector<FieldEffect*>{e.get()});
    // Taking the commands empties the queue, so the check at the end of the test sees only what
    // the second activation adds.
    const auto commands = fx::takeEffectObjectCommands();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].command, 33);
    EXPECT_EQ(commands[0].uid, e->getUid());
    EXPECT_EQ(commands[0].value, 0x77);
    const std::string text = capture_.Text();
    // The trace shows the block passed to the constructor, 7, although the node was looked up
    // under 12.
    EXPECT_NE(text.find("[VIREO EFFECT] inst:[fire01] block:[7] resource: [eff_fire01]\n"), std::string::npos);
    EXPECT_NE(text.find("[VIREO EFFECT] [fire01] : activate. [noCreate] false\n"), std::string::npos);

    instance_.calls.clear();
    e->activate(0x77);
    EXPECT_TRUE(instance_.calls.empty()) << "a second activate does nothing";
    EXPECT_EQ(schedules_.registered.size(), 1u);
    EXPECT_TRUE(fx::takeEffectObjectCommands().empty());
}

TEST_F(FieldEffectTest, ActivationStopsAtAnOffSwitchAndTracesAMissingNode) {
    // The placement's id is 0x2345, so with only id 1 switched on the effect counts as off and no
    // node is looked up or set.
    instance_.switchedOn = 1;
    FieldEffect off(&instance_, 7, "fire01");
    off.activate(0);
    EXPECT_FALSE(off.isActivated());
    EXPECT_EQ(instance_.node, nullptr);

    instance_.switchedOn = 0x2345;
    instance_.effectId = "099fire";  // block 99 holds no node
    FieldEffect missing(&instance_, 7, "fire01");
    // A non-zero link is passed, yet neither a schedule nor a link command may appear: the missing
    // node ends the activation before both.
    missing.activate(5);
    EXPECT_FALSE(missing.isActivated());
    EXPECT_FALSE(missing.isSetUp());
    EXPECT_EQ(missing.getOffReasons(), 0);
    EXPECT_TRUE(schedules_.registered.empty());
    EXPECT_TRUE(fx::takeEffectObjectCommands().empty());
    EXPECT_NE(capture_.Text().find("[VIREO EFFECT] [fire01] : activate. not found vins resourceNode.\n"),
              std::string::npos);
}

TEST_F(FieldEffectTest, NoCreatePlacementsAreNotSetUpUnlessTheDebugBitForcesIt) {
    instance_.flags = IFieldEffectInstance::kNoCreate;
    FieldEffect plain(&instance_, 7, "fire01");
    plain.activate(0);
    // Activated and set up are separate states. This placement is activated without being set up.
    EXPECT_TRUE(plain.isActivated());
    EXPECT_FALSE(plain.isSetUp());
    EXPECT_NE(capture_.Text().find("activate. [noCreate] true"), std::string::npos);
    vireo::setDebugOptionBits(2, FieldEffect::kDebugForceSetup, true);
    // A second object is needed because activating the first one again would do nothing.
    FieldEffect forced(&instance_, 7, "fire02");
    forced.activate(0);
    EXPECT_TRUE(forced.isSetUp());
}

TEST_F(FieldEffectTest, BlockAndCinemaReasonsStopOnceAndOnlyTheLastRemovalPlays) {
    auto e = activated();
    // Each reason has its own bit, block 1 and cinema 2. The word goes 0, 1, 3, then 2 when the
    // cinema lifts its reason, and 0 when the block does. Play is called only on reaching 0.
    e->setOffByBlock(false);
    EXPECT_EQ(instance_.count("stop"), 1);
    EXPECT_FALSE(instance_.visible);
    e->setOffByCinema(false);
    EXPECT_EQ(instance_.count("stop"), 1) << "the cinema only records its reason";
    EXPECT_EQ(instance_.count("ending 2 0 0"), 0);
    EXPECT_EQ(e->getOffReasons(), 0x3);
    e->setOffByCinema(true);
    EXPECT_EQ(e->getOffReasons(), 0x2);
    EXPECT_EQ(instance_.count("play"), 0) << "reason 1 remains";
    // The pause drops the request and does not postpone it, so the same call has to be made again
    // after the pause.
    fx::setFieldEffectsPaused(true);
    e->setOffByBlock(true);
    EXPECT_EQ(e->getOffReasons(), 0x2) << "ignored while field effects are paused";
    fx::setFieldEffectsPaused(false);
    e->setOffByBlock(true);
    EXPECT_EQ(e->getOffReasons(), 0);
    EXPECT_EQ(instance_.count("play"), 1);
    EXPECT_TRUE(instance_.visible);
    EXPECT_EQ(e->isActive(), 1);
}

TEST_F(FieldEffectTest, TheCinemaFadesOutInNoTime) {
    auto e = activated();
    // No other reason is set here, so the cinema is the one that ends the effect. In the test
    // above the block had already stopped it and no ending was sent.
    e->setOffByCinema(false);
    EXPECT_EQ(instance_.count("ending 2 0 0"), 1) << "the cinema fades out in no time";
    EXPECT_FALSE(e->isSetUp());
}

TEST_F(FieldEffectTest, AnEndedEffectIsReplayedAndANoCreateOneFadesInOneTick) {
    auto e = activated();
    // For an instance that has run to its end, a play request turns into a replay.
    instance_.ended = true;
    e->playEffect();
    EXPECT_EQ(instance_.count("replay"), 1);
    // The flag is set after activation and still counts, so it is read when the effect is turned
    // off. The block then sends an ending with duration 1 where it would otherwise stop.
    instance_.flags = IFieldEffectInstance::kNoCreate;
    e->setOffByBlock(false);
    EXPECT_EQ(instance_.count("ending 2 0 1"), 1);
    EXPECT_EQ(instance_.count("stop"), 0);
}

TEST_F(FieldEffectTest, FadeOutTracesMillisecondsAndLeavesTheEffectNotSetUp) {
    auto e = activated();
    // Durations count 300 units to the millisecond: 150,000 / 300 gives the 500 msec in the trace.
    EXPECT_EQ(e->fadeOutEffect(150000), 0);
    EXPECT_EQ(instance_.count("ending 2 0 150000"), 1);
    EXPECT_FALSE(e->isSetUp());
    EXPECT_NE(capture_.Text().find("[VIREO EFFECT] [fire01] : fadeOutEffect. 500 msec \n"), std::string::npos);
    // The instance would answer true. The effect is no longer set up, so it answers FALSE without
    // asking.
    EXPECT_FALSE(e->isEffectPlaying());
    EXPECT_EQ(instance_.count("is playing"), 0) << "the manipulator is not asked";
    EXPECT_NE(capture_.Text().find("[VIREO EFFECT] [fire01] : isEffectPlaying. FALSE\n"), std::string::npos);
    e->playEffect();
    EXPECT_TRUE(e->isSetUp()) << "a later play sets it up again";
    EXPECT_TRUE(e->isEffectPlaying());
    EXPECT_NE(capture_.Text().find("isEffectPlaying. TRUE"), std::string::npos);
}

TEST_F(FieldEffectTest, ExitingTheLoopAlsoEndsTheSetUp) {
    auto e = activated();
    e->exitLoopEffect();
    EXPECT_EQ(instance_.count("exit loop"), 1);
    EXPECT_FALSE(e->isSetUp());
    // These three calls need an effect that is set up, unlike playEffect, which sets it up again.
    e->replayEffect();
    e->stopEffect();
    e->setFastForwardTimeOfLoopStart();
    EXPECT_TRUE(instance_.count("replay") + instance_.count("stop") + instance_.count("fast forward") == 0)
        << "not set up: the manipulator is left alone";
}

TEST_F(FieldEffectTest, SetActiveOffWithoutReasonsOnlyWritesTheWord) {
    auto e = activated();
    // Activation leaves the active word at 0, so it is raised to 1 first; otherwise the 0 expected
    // below would prove nothing.
    e->setActive(1, 1, 0, 0);
    instance_.calls.clear();
    e->setActive(0, 1, 0, 1);
    EXPECT_EQ(e->isActive(), 0);
    EXPECT_TRUE(instance_.calls.empty());
    EXPECT_TRUE(instance_.visible);
    EXPECT_EQ(e->getOffReasons(), 0);
}

TEST_F(FieldEffectTest, TheInstanceSwitchNeedsASwitchablePlacement) {
    auto e = activated();
    // Without the switchable flag the request is dropped entirely. With it, the same call hides
    // the instance through the checked setter and fades it with duration 1.
    e->setOffByInstanceSwitch(false);
    EXPECT_TRUE(instance_.calls.empty());
    instance_.flags = IFieldEffectInstance::kSwitchable;
    e->setOffByInstanceSwitch(false);
    EXPECT_EQ(instance_.count("checked hide"), 1);
    EXPECT_EQ(instance_.count("ending 2 0 1"), 1);
    e->setOffByInstanceSwitch(true);
    EXPECT_EQ(instance_.count("checked show"), 1);
}

TEST_F(FieldEffectTest, ForcedVisibilityWritesTheOppositeQuietlyFirst) {
    auto e = activated();
    e->applyVisibility();
    // The order is compared as well as the calls. Writing the opposite first means the second
    // write is a real change even if the instance was already in the wanted state.
    EXPECT_EQ(instance_.calls, (std::vector<std::string>{"quiet hide", "show"}));
    instance_.calls.clear();
    e->forceHidden();
    EXPECT_EQ(instance_.calls, (std::vector<std::string>{"quiet show", "hide"}));
}

TEST_F(FieldEffectTest, DeactivationEndsAtOnceAndIsAlwaysTraced) {
    auto e = activated();
    vireo::setDebugOptionBits(2, FieldEffect::kDebugSilentTraces, true);
    // Activation was traced before the silent bit was set, so the text is cleared to leave only
    // the stop and the deactivation.
    capture_.Clear();
    e->stopEffect();
    e->deactivate();
    EXPECT_FALSE(e->isActivated());
    EXPECT_EQ(instance_.node, nullptr);
    EXPECT_EQ(instance_.count("ending 1 0 0"), 1);
    EXPECT_EQ(instance_.count("release"), 1);
    EXPECT_EQ(schedules_.removed, std::vector<FieldEffect*>{e.get()});
    const std::string text = capture_.Text();
    EXPECT_EQ(text.find("stopEffect"), std::string::npos) << "silenced";
    EXPECT_NE(text.find("[VIREO EFFECT] [fire01] : deactivate.\n"), std::string::npos);
    instance_.calls.clear();
    // The second call must not reach the instance, so it is not ended or released twice.
    e->deactivate();
    EXPECT_TRUE(instance_.calls.empty());
}

TEST_F(FieldEffectTest, WithoutAnExternalObjectEverythingDoesNothing) {
    instance_.external = false;
    FieldEffect e(&instance_, 7, "fire01");
    EXPECT_EQ(e.activate(3), 0);
    EXPECT_EQ(e.playEffect(), 0);
    e.setOffByCinema(false);
    EXPECT_FALSE(e.isEffectPlaying());
    // The instance would give "place_fire01", so the null shows that the effect does not pass the
    // question on.
    EXPECT_EQ(e.getPlacementName(), nullptr);
    EXPECT_TRUE(instance_.calls.empty());
}

}  // namespace
