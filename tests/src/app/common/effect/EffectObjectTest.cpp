// Effect objects: the uid registry of 1,024 ids with generations, names, the active word.
#include <gtest/gtest.h>

#include <app/common/effect/object/EffectObject.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using vireo::effect::EffectObject;
namespace fx = vireo::effect;

// Each test gets a registry made just before it and destroyed just after it, so ids and
// generations start over. An object takes its uid when it is constructed and gives it back when it
// is destroyed, so the tests steer the registry through object lifetimes alone. Objects local to a
// test body die before TearDown runs and can still hand their ids back.
class EffectObjectTest : public ::testing::Test {
protected:
    void SetUp() override { fx::createEffectObjectRegistry(); }
    void TearDown() override { fx::destroyEffectObjectRegistry(); }
};

TEST_F(EffectObjectTest, TheRegistryHandsOutEveryIdThenMinusOneUntilOneIsGivenBack) {
    std::vector<std::unique_ptr<EffectObject>> objects;
    std::vector<bool> seen(1024, false);
    for (int i = 0; i < 1024; ++i) {
        ASSERT_TRUE(fx::hasFreeEffectObjectId()) << i;
        objects.push_back(std::make_unique<EffectObject>());
        const std::int32_t uid = objects.back()->getUid();
        ASSERT_NE(uid, -1) << i;
        ASSERT_LT(fx::uidIndex(uid), 1024);
        // Uniqueness is checked on the index part, since a whole uid also carries a generation and
        // could differ for the same index.
        EXPECT_FALSE(seen[fx::uidIndex(uid)]) << "index handed out twice";
        seen[fx::uidIndex(uid)] = true;
    }
    EXPECT_FALSE(fx::hasFreeEffectObjectId());
    EffectObject extra;
    EXPECT_EQ(extra.getUid(), -1) << "the 1,025th lives without a handle";
    EXPECT_EQ(extra.isActive(), 1);
    EXPECT_FALSE(fx::hasFreeEffectObjectId()) << "an object without a uid gives nothing back";

    // The index has to be read before the reset destroys the object. With one id free in the full
    // registry, the next object can get no other.
    const std::int32_t index = fx::uidIndex(objects[17]->getUid());
    objects[17].reset();
    EXPECT_TRUE(fx::hasFreeEffectObjectId());
    EffectObject again;
    EXPECT_EQ(fx::uidIndex(again.getUid()), index);
}

TEST_F(EffectObjectTest, ReusingAnIndexStepsTheGenerationByTwo) {
    // Each scope closes before the next object is made, so one index goes round three times:
    // generations g, g + 2, g + 4.
    std::int32_t first, second, third;
    {
        EffectObject a;
        first = a.getUid();
    }
    {
        EffectObject b;
        second = b.getUid();
    }
    {
        EffectObject c;
        third = c.getUid();
    }
    EXPECT_EQ(fx::uidIndex(first), fx::uidIndex(second));
    EXPECT_EQ(fx::uidIndex(second), fx::uidIndex(third));
    EXPECT_EQ(fx::uidGeneration(second) - fx::uidGeneration(first), 2);
    EXPECT_EQ(fx::uidGeneration(third) - fx::uidGeneration(second), 2);
    EXPECT_NE(first, second) << "an old uid no longer matches";
}

TEST_F(EffectObjectTest, NamesKeepThirtyCharactersAsPlainText) {
    // Forty digits are cut to the first thirty. The percent signs come back unchanged, so the name
    // is not expanded as a format string, and null reads back as an empty name.
    const struct {
        const char* given;
        std::string kept;
    } cases[] = {
        {"0123456789012345678901234567890123456789", "012345678901234567890123456789"},
        {"spark_%s_%d%%", "spark_%s_%d%%"},
        {"", ""},
        {nullptr, ""},
    };
    EffectObject object;
    EXPECT_STREQ(object.getName(), "EffectObject");
    for (const auto& c : cases) {
        object.setName(c.given);
        EXPECT_EQ(std::string(object.getName()), c.kept);
    }
}

TEST_F(EffectObjectTest, TheBaseStoresTheActiveWordAndAnswersNoKind) {
    EffectObject object;
    EXPECT_EQ(object.isActive(), 1);
    // Just the first argument shows up in the active word, and it is kept as given: 3 stays 3 and
    // is not reduced to 1.
    object.setActive(0, 1, 5, 7);
    EXPECT_EQ(object.isActive(), 0);
    object.setActive(3, 0, 0, 0);
    EXPECT_EQ(object.isActive(), 3);
    EXPECT_EQ(object.asSimpleEffect(), nullptr);
    EXPECT_EQ(object.asFieldEffect(), nullptr);
    EXPECT_EQ(object.asThirdKind(), nullptr);
}

TEST(EffectObjectRegistryTest, WithoutARegistryObjectsHaveNoUidAndNoIdIsFree) {
    // Destroying first makes the result independent of whatever ran before this test.
    fx::destroyEffectObjectRegistry();
    EXPECT_FALSE(fx::hasFreeEffectObjectId());
    EffectObject object;
    EXPECT_EQ(object.getUid(), -1);
}

}  // namespace
