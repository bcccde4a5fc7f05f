// The effect subsystem's scene event: six bound leaves for type-10 battle characters only.
#include <gtest/gtest.h>

#include <app/common/effect/EffectPlay.h>
#include <app/common/effect/EffectServices.h>
#include <app/common/effect/object/EffectSceneCallBackObject.h>

#include <map>

namespace {

namespace fx = vireo::effect;

// Scene events reach the effect code as a payload, and the actor handle in it is looked up in two
// steps: handle to character id, then id to type. This double answers both steps from maps and
// gives -1 for a missing key. The tests then read what was played through takePlayedEffects, which
// SetUp also calls to drop leftovers.
struct Services : fx::IEffectServices {
    std::map<std::int32_t, std::int32_t> charaIds;    // scene handle -> character id
    std::map<std::int32_t, std::int32_t> charaTypes;  // character id -> type byte
    std::int32_t getActorCharaSpecId(std::int32_t handle) override {
        auto it = charaIds.find(handle);
        return it == charaIds.end() ? -1 : it->second;
    }
    std::int32_t getBattleCharaType(std::int32_t id) override {
        auto it = charaTypes.find(id);
        return it == charaTypes.end() ? -1 : it->second;
    }
};

class EffectSceneCallbackTest : public ::testing::Test {
protected:
    void SetUp() override {
        // 0x10001 leads to id 5 and type 10, 0x10002 to id 6 and type 3, and 0x10003 to id 7,
        // which has no type and so answers -1.
        services_.charaIds = {{0x10001, 5}, {0x10002, 6}, {0x10003, 7}};
        services_.charaTypes = {{5, 10}, {6, 3}};
        fx::setEffectServices(&services_);
        fx::testing::takePlayedEffects();
    }
    // The registered pointer refers to a fixture member, so it must be withdrawn before the
    // fixture is destroyed.
    void TearDown() override { fx::setEffectServices(nullptr); }
    Services services_;
};

TEST_F(EffectSceneCallbackTest, ATypeTenCharacterGetsSixLeavesBoundToIt) {
    const std::int32_t payload[] = {0x10001, 0, 0};
    EXPECT_EQ(fx::invokeEffectSceneCallback(payload), 0);
    const auto played = fx::testing::takePlayedEffects();
    ASSERT_EQ(played.size(), 6u);
    for (std::int32_t i = 0; i < 6; ++i) {
        // The ids run without a gap from 0x200013 to 0x200018.
        EXPECT_EQ(played[i].leafId, 0x200013 + i) << "the leaf id";
        EXPECT_EQ(played[i].bindHandle, 0x10001);
        EXPECT_EQ(played[i].resourceName, FixedName::fromText("v7dc4ff15e210df"));
        EXPECT_EQ(played[i].category, 6);
        EXPECT_EQ(played[i].priority, 255);
        EXPECT_EQ(played[i].matrix.row[0].x, 1.0f);
        EXPECT_EQ(played[i].matrix.row[3].w, 1.0f);
    }
}

TEST_F(EffectSceneCallbackTest, OtherActorsGetNothing) {
    const struct {
        std::int32_t handle;
        const char* why;
    } cases[] = {{0x10002, "a battle character of type 3"},
                 {0x10003, "a character id no battle character answers"},
                 {0x10009, "no character id"}};
    for (const auto& c : cases) {
        const std::int32_t payload[] = {c.handle};
        // The answer is 0 whether or not anything plays, so the list of played effects is what
        // tells the cases apart.
        EXPECT_EQ(fx::invokeEffectSceneCallback(payload), 0);
        EXPECT_TRUE(fx::testing::takePlayedEffects().empty()) << c.why;
    }
}

TEST(EffectSceneCallbackAbsentTest, WithoutServicesNothingPlays) {
    fx::setEffectServices(nullptr);
    fx::testing::takePlayedEffects();
    const std::int32_t payload[] = {0x10001};
    EXPECT_EQ(fx::invokeEffectSceneCallback(payload), 0);
    EXPECT_TRUE(fx::testing::takePlayedEffects().empty());
}

}  // namespace
