// The down effect and the recovery orbs over a recording effects-and-sounds double: the down
// effect follows the player controller's state 2, orbs arrive after 2.0 s of frame time however
// the frames are cut and add their GP once, clearing releases them; the down flag's section.
#include "FieldApiFixture.h"

#include <app/common/field/FieldApiClock.h>
#include <app/common/field/FieldHalcyraDownEffectManager.h>
#include <app/common/field/FieldObjectManager.h>
#include <gtest/gtest.h>
#include <util/lib_sys/DebugLog.h>

#include <set>
#include <string>
#include <vector>

namespace vireo::field::test {
namespace {

// Stands in for the game's effects and sounds. Calls that play, move, stop or destroy something
// leave a line in the log, so a test can check both what was asked and in which order. Effect
// handles count up from 100, and an effect lives for as long as its handle is in the alive set.
struct Services : FieldDownEffectServices {
    std::int32_t state = 0;
    std::int32_t heroine = 77;
    std::int32_t nextHandle = 100;
    bool failTravel = false;
    std::set<std::int32_t> alive;
    std::vector<std::string> log;
    std::int32_t gp = 0;

    std::int32_t playerState() override { return state; }
    std::int32_t heroineActor() override { return heroine; }
    std::int32_t playOnActor(std::int32_t number, const char* name, std::int32_t actor) override {
        log.push_back("actor " + std::to_string(number) + " " + name + " " + std::to_string(actor));
        alive.insert(nextHandle);
        return nextHandle++;
    }
    std::int32_t playAtNode(const char* name, std::int32_t object, std::int32_t node) override {
        log.push_back(std::string("node ") + name + " " + std::to_string(object) + ":" + std::to_string(node));
        // The refusal comes after the log line, so the attempt is still recorded, but no handle is
        // used up. Other effect names play as usual.
        if (failTravel && std::string(name) == "c_regp_02") return -1;
        alive.insert(nextHandle);
        return nextHandle++;
    }
    void moveToActor(std::int32_t, std::int32_t, std::int32_t, std::int32_t actor, float seconds) override {
        // std::to_string writes six decimals, so a travel of 2.0 s is logged as "2.000000".
        log.push_back("move " + std::to_string(actor) + " " + std::to_string(seconds));
    }
    void destroyEffect(std::int32_t effect) override {
        log.push_back("destroy " + std::to_string(effect));
        alive.erase(effect);
    }
    bool effectAlive(std::int32_t effect) override { return alive.count(effect) != 0; }
    void addGp(std::int32_t amount) override { gp += amount; }
    void playSound(const char* name) override { log.push_back(std::string("play ") + name); }
    void stopSound(const char* name) override { log.push_back(std::string("stop ") + name); }
};

class FieldHalcyraDownEffectManagerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { initDebugLog(); }
    void SetUp() override { setFieldDownEffectServices(&services_); }
    void TearDown() override {
        // The manager goes while the double is still installed, so anything released by its
        // destruction can still reach the double.
        manager_.reset();
        setFieldDownEffectServices(nullptr);
    }
    Services services_;
    // This initializer runs before SetUp installs the double, so the manager has to find its
    // services when it needs them and not at construction.
    std::unique_ptr<FieldHalcyraDownEffectManager> manager_ = std::make_unique<FieldHalcyraDownEffectManager>();
};

TEST_F(FieldHalcyraDownEffectManagerTest, TheDownEffectShowsOnlyInPlayerState2) {
    FieldHalcyraDownEffectManager& m = *manager_;
    m.setDown(1);
    m.updateDown();
    EXPECT_FALSE(m.isDownShown());
    EXPECT_EQ(-1, m.downEffect());
    services_.state = 2;
    m.updateDown();
    EXPECT_TRUE(m.isDownShown());
    // 100 is the double's first handle, so the update made outside state 2 played nothing.
    ASSERT_EQ(100, m.downEffect());
    EXPECT_EQ("actor 2097154 vfcf701fb596dab 77", services_.log.back());
    m.updateDown();  // one effect at a time
    EXPECT_EQ(100, m.downEffect());
    // Leaving state 2 destroys the effect but keeps the down flag, which is why the return to
    // state 2 below shows it again without another setDown.
    services_.state = 3;
    m.updateDown();
    EXPECT_EQ(-1, m.downEffect());
    EXPECT_FALSE(services_.effectAlive(100));

    services_.state = 2;
    m.updateDown();
    const std::int32_t effect = m.downEffect();
    m.setDown(1);  // the same value changes nothing
    EXPECT_EQ(effect, m.downEffect());
    // Clearing the flag ends the effect at once, with no update in between.
    m.setDown(0);
    EXPECT_EQ(-1, m.downEffect());
    EXPECT_FALSE(services_.effectAlive(effect));

    m.setDown(1);
    // The target is set before the update because the effect is started there. Without a target it
    // went to the heroine, actor 77.
    m.setDownTarget(5);
    m.updateDown();
    EXPECT_EQ("actor 2097154 vfcf701fb596dab 5", services_.log.back());
}

TEST_F(FieldHalcyraDownEffectManagerTest, AnOrbArrivesAfterTwoSecondsOfFrameTimeAndAddsItsGpOnce) {
    struct Case {
        const char* what;
        std::int64_t frameTicks;
    };
    // 600000 ticks are the 2.0 s of travel, so a second is 300000 ticks. The cases need about 120
    // updates of 5000, four of 170000 (680000 in all) and one of 900000.
    const Case cases[] = {{"60 frames a second", 5000}, {"uneven long frames", 170000}, {"one long frame", 900000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        services_.gp = 0;
        RecoveryOrbList& orbs = manager_->orbs();
        const std::int32_t id = orbs.startRecoveryOrb(40, 3, 25);
        EXPECT_FALSE(orbs.isOrbFinished(id));
        std::int64_t elapsed = 0;
        while (!orbs.isOrbFinished(id)) {
            EXPECT_EQ(0, services_.gp);
            orbs.updateOrbs(c.frameTicks);
            elapsed += c.frameTicks;
        }
        // An orb may be late but never early. The upper bound leaves room for one extra frame: at
        // 5000 ticks an arrival at 605000 passes, since 605000 - 10000 is below 600000, and one at
        // 610000 fails.
        EXPECT_GE(elapsed, 600000);
        // Float seconds counted down frame by frame may round one short frame late.
        EXPECT_LT(elapsed - 2 * c.frameTicks, 600000);
        EXPECT_EQ(25, services_.gp);
        // The log is read from its end. On arrival the effect is played first, then the travel
        // sound stops, then the arrival sound starts.
        EXPECT_EQ("play system_yomei1", services_.log.back());
        EXPECT_EQ("stop system_yomei2", services_.log[services_.log.size() - 2]);
        // The arrival effect plays at the heroine's node 9 until it ends; the orb then leaves.
        EXPECT_EQ(1, orbs.count());
        EXPECT_EQ("node c_regp_03 77:9", services_.log[services_.log.size() - 3]);
        // Emptying the alive set is how the double says that the effects have ended. The next
        // update then drops the orb without adding its GP again.
        services_.alive.clear();
        orbs.updateOrbs(c.frameTicks);
        EXPECT_EQ(0, orbs.count());
        EXPECT_EQ(25, services_.gp);
        orbs.clearOrbs();
    }
}

TEST_F(FieldHalcyraDownEffectManagerTest, StartingClearingAndOrbsThatCannotTravel) {
    RecoveryOrbList& orbs = manager_->orbs();
    // An unknown id counts as finished, so a loop waiting on it ends at once.
    EXPECT_TRUE(orbs.isOrbFinished(12));  // never issued
    EXPECT_EQ(0, orbs.startRecoveryOrb(40, 3, 10));
    EXPECT_EQ((std::vector<std::string>{"node c_regp_01 40:3", "node c_regp_02 40:3", "move 77 2.000000",
                                        "play system_yomei2"}),
              services_.log);
    EXPECT_EQ(1, orbs.startRecoveryOrb(41, 0, 5));
    // 1000 ticks are far short of the 600000 needed, so both orbs are still under way and clearing
    // pays 10 + 5.
    orbs.updateOrbs(1000);
    orbs.clearOrbs();  // pending GP is added as they are released
    EXPECT_EQ(15, services_.gp);
    EXPECT_EQ(0, orbs.count());
    EXPECT_EQ(0, orbs.startRecoveryOrb(40, 3));  // ids start again

    services_.failTravel = true;
    // The orb with the default GP is still travelling beside this one. The total therefore goes
    // from 15 to 22 by this orb's 7 alone.
    const std::int32_t id = orbs.startRecoveryOrb(40, 3, 7);
    EXPECT_TRUE(orbs.isOrbFinished(id));
    orbs.updateOrbs(1);
    EXPECT_EQ(1, orbs.count());  // the orb that travels
    EXPECT_EQ(22, services_.gp);  // the one that could not travel gave its GP on release
}

TEST_F(FieldHalcyraDownEffectManagerTest, TheDownFlagSectionIsBigEndianAndShortSectionsAreRefused) {
    // Four different bytes make the order visible: the highest, 1, has to come first.
    manager_->setDown(0x01020304);
    std::uint8_t out[FieldHalcyraDownEffectManager::kSuspendSize];
    manager_->writeSuspendBytes(out);
    EXPECT_EQ((std::vector<std::uint8_t>{1, 2, 3, 4}), std::vector<std::uint8_t>(out, out + 4));
    FieldHalcyraDownEffectManager back;
    EXPECT_TRUE(back.readSuspendBytes(out, 4));
    EXPECT_EQ(0x01020304u, back.down());
    const std::vector<std::uint8_t> three(out, out + 3);
    // A refused section also resets the flag to 0, so the value read just before does not survive.
    EXPECT_FALSE(back.readSuspendBytes(three.data(), 3));
    EXPECT_EQ(0u, back.down());
    EXPECT_FALSE(back.readSuspendBytes(nullptr, 0));
}

// The field object manager owns the manager: the field API reaches it, each frame steps the
// down effect and the orbs, and the field's set-up clears them.
class FieldDownEffectInFieldTest : public FieldApiTest {
protected:
    void SetUp() override {
        FieldApiTest::SetUp();
        setFieldDownEffectServices(&services_);
    }
    void TearDown() override {
        // The base is torn down with the double still installed, so releases made on the way can
        // still reach it.
        FieldApiTest::TearDown();
        setFieldDownEffectServices(nullptr);
    }
    Services services_;
};

TEST_F(FieldDownEffectInFieldTest, TheFieldStepsClearsAndReachesTheManager) {
    FieldHalcyraDownEffectManager& m = objects_->downEffect();
    m.setDown(1);
    services_.state = 2;
    EXPECT_TRUE(api::IsDownShown());
    api::SetDownTarget(9);
    objects_->updateManagers(5000);
    EXPECT_EQ("actor 2097154 vfcf701fb596dab 9", services_.log.back());

    const std::int32_t id = m.orbs().startRecoveryOrb(40, 3, 12);
    // 120 frames of 5001 ticks make 600120. The 120 ticks to spare cover the float rounding that
    // could push the arrival to one more frame at 5000.
    for (int i = 0; i < 120; ++i) objects_->updateManagers(5001);
    EXPECT_TRUE(m.orbs().isOrbFinished(id));
    EXPECT_EQ(12, services_.gp);

    m.orbs().startRecoveryOrb(40, 3, 4);
    // Clearing through the API pays pending GP like clearOrbs does: 12 + 4 is 16.
    api::ClearRecoveryOrbs();
    EXPECT_EQ(16, services_.gp);
    EXPECT_EQ(0, m.orbs().count());

    m.orbs().startRecoveryOrb(40, 3, 1);
    // Set-up releases the travelling orb with its 1 GP, making 17, and ends the down effect
    // although the flag and state 2 still call for it.
    objects_->setUpManagers();
    EXPECT_EQ(0, m.orbs().count());
    EXPECT_EQ(-1, m.downEffect());
    EXPECT_EQ(17, services_.gp);
}

}  // namespace
}  // namespace vireo::field::test
