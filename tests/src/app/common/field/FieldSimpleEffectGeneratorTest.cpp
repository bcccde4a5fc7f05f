// The consumed-days effects over a live scene and a recording effect double: one effect per
// day up to twelve, the report above twelve, clearing on 0, an unknown actor keeping the
// effects, and a failed play leaving its handle empty.
#include <app/common/field/FieldHalcyraDownEffectManager.h>
#include <app/common/field/FieldSimpleEffectGenerator.h>

#include <set>
#include <string>
#include <vector>

#include "../scene/SceneFixture.h"

namespace vireo::field::test {
namespace {

using scene::test::name;

// Effects are played into a double that logs the request as "number resource actor" and keeps the
// set of live handles. The generator reaches it through a global services pointer, which the
// fixture sets before a test and clears after it. Tests compare two views: the handles the
// generator still holds, and the effects still alive in the double. An effect that was forgotten
// but not destroyed would make the two differ.
struct RecordingEffects : FieldDownEffectServices {
    std::vector<std::string> played;
    std::set<std::int32_t> alive;
    std::int32_t next = 500;
    std::int32_t failNumber = -1;
    std::int32_t playerState() override { return 0; }
    std::int32_t heroineActor() override { return -1; }
    std::int32_t playOnActor(std::int32_t number, const char* resource, std::int32_t actor) override {
        played.push_back(std::to_string(number) + " " + resource + " " + std::to_string(actor));
        // The request is logged before this check, so a failed play still counts as played but
        // takes no handle and adds nothing to the live set.
        if (number == failNumber) return -1;
        alive.insert(next);
        return next++;
    }
    std::int32_t playAtNode(const char*, std::int32_t, std::int32_t) override { return -1; }
    void moveToActor(std::int32_t, std::int32_t, std::int32_t, std::int32_t, float) override {}
    void destroyEffect(std::int32_t effect) override { alive.erase(effect); }
    bool effectAlive(std::int32_t effect) override { return alive.count(effect) != 0; }
    void addGp(std::int32_t) override {}
    void playSound(const char*) override {}
    void stopSound(const char*) override {}
};

class ConsumedDaysTest : public scene::test::SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        setFieldDownEffectServices(&effects_);
        actor_ = scene::api::CreateObject(scene::kSceneObjectNull);
        ASSERT_NE(-1, actor_);
        // The generator is given a name, not a handle, so the actor can be found only once it
        // carries this one.
        scene::api::SetObjectName(actor_, name("heroine"));
    }
    void TearDown() override {
        // The generator destroys its effects through the services, so it has to go while the
        // double is still installed.
        generator_.reset();
        setFieldDownEffectServices(nullptr);
        SceneTest::TearDown();
    }
    // Counts the slots whose handle is not -1; each comparison adds 0 or 1.
    std::int32_t shown() const {
        std::int32_t n = 0;
        for (std::int32_t i = 0; i < FieldSimpleEffectGenerator::kMaxEffects; ++i) n += generator_->handle(i) != -1;
        return n;
    }
    RecordingEffects effects_;
    std::int32_t actor_ = -1;
    // It is built with the fixture, before SetUp installs the double, so the services must be
    // looked up when an effect is played.
    std::unique_ptr<FieldSimpleEffectGenerator> generator_ = std::make_unique<FieldSimpleEffectGenerator>();
};

TEST_F(ConsumedDaysTest, OneEffectPerDayOnTheActor) {
    generator_->showConsumedDays(name("heroine"), 3);
    const std::string tail = " v0438558dfe317e " + std::to_string(actor_);
    // The effect number is 0x200000 plus the day's index from 0, so 3 days ask for 0x200000,
    // 0x200001 and 0x200002, in that order.
    EXPECT_EQ((std::vector<std::string>{std::to_string(0x200000) + tail, std::to_string(0x200001) + tail,
                                        std::to_string(0x200002) + tail}),
              effects_.played);
    EXPECT_EQ(3, shown());
    EXPECT_EQ(3u, effects_.alive.size());
    // A new count replaces the effects shown.
    generator_->showConsumedDays(name("heroine"), 1);
    EXPECT_EQ(1, shown());
    // One live effect, not four: the three earlier ones were destroyed and not just dropped from
    // the slots.
    EXPECT_EQ(1u, effects_.alive.size());
    generator_->showConsumedDays(name("heroine"), 0);
    EXPECT_EQ(0, shown());
    EXPECT_TRUE(effects_.alive.empty());
    // A count of 0 is a plain clear and is not reported, unlike a count above twelve.
    EXPECT_EQ(0u, count(screenText(), "消費余命日数"));
}

TEST_F(ConsumedDaysTest, AboveTwelveIsReportedAndShowsTwelve) {
    generator_->showConsumedDays(name("heroine"), 15);
    // The report gives the count asked for, 15, and not the twelve that are shown.
    EXPECT_EQ(1u, count(screenText(), "消費余命日数<15>の対応エフェクトはない！"));
    EXPECT_EQ(12, shown());
    ASSERT_EQ(12u, effects_.played.size());
    // The twelfth day has index 11, hence 0x200000 + 0xB; the text up to the first space is the
    // number.
    EXPECT_EQ(std::to_string(0x20000B), effects_.played.back().substr(0, effects_.played.back().find(' ')));
}

TEST_F(ConsumedDaysTest, AnUnknownActorKeepsTheEffects) {
    generator_->showConsumedDays(name("heroine"), 2);
    generator_->showConsumedDays(name("nobody"), 5);
    EXPECT_EQ(1u, count(screenText(), "アクター<nobody>が有効ではない？"));
    // The actor is looked up before the old effects are cleared, so the 2 shown outlast the failed
    // request for 5.
    EXPECT_EQ(2, shown());
    EXPECT_EQ(2u, effects_.alive.size());
    generator_.reset();  // destruction stops them
    EXPECT_TRUE(effects_.alive.empty());
}

TEST_F(ConsumedDaysTest, AFailedPlayLeavesItsHandleEmpty) {
    // This is the number of the second day, so the failure falls between two plays that succeed.
    effects_.failNumber = 0x200001;
    generator_->showConsumedDays(name("heroine"), 3);
    EXPECT_NE(-1, generator_->handle(0));
    EXPECT_EQ(-1, generator_->handle(1));
    // Slots follow the day's index: a failure neither stops the later days nor moves them down a
    // place.
    EXPECT_NE(-1, generator_->handle(2));
    generator_->clearEffects();
    EXPECT_EQ(0, shown());
    EXPECT_TRUE(effects_.alive.empty());
}

}  // namespace
}  // namespace vireo::field::test
