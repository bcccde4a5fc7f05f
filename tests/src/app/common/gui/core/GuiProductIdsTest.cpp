/*
 * Checks the product id allocator, whose ids keep counting up while a fixed table of bits records
 * which are live. Ids 1,024 apart share a bit, so a freed bit comes back under a higher id. The
 * table is created after the base fixture is set up and destroyed before it is torn down.
 */
#include "../GuiFixture.h"

#include <app/common/gui/core/GuiProductIds.h>

namespace vireo::gui::test {
namespace {

class GuiProductIdsTest : public GuiHeapTest {
protected:
    void SetUp() override {
        GuiHeapTest::SetUp();
        ASSERT_TRUE(createProductIds());
    }
    void TearDown() override {
        destroyProductIds();
        GuiHeapTest::TearDown();
    }
    static void fill() {
        for (std::uint32_t i = 0; i < kGuiProductIdBits; ++i) allocateProductId();
    }
};

TEST_F(GuiProductIdsTest, IdsGrowAndAFreedBitIsTakenAfterTheCounterPassesIt) {
    EXPECT_EQ(allocateProductId(), 0);
    EXPECT_EQ(allocateProductId(), 1);
    EXPECT_EQ(allocateProductId(), 2);
    releaseProductId(1);
    EXPECT_FALSE(isProductIdLive(1));
    EXPECT_EQ(allocateProductId(), 3);
    EXPECT_TRUE(isProductIdLive(3));
    EXPECT_FALSE(isProductIdLive(-1));
}

TEST_F(GuiProductIdsTest, TheOnlyFreeBitBelowTheStartingBitIsFound) {
    fill();
    releaseProductId(2);
    // The fill used ids 0 to 1023, so bit 2 returns as 1026.
    EXPECT_EQ(allocateProductId(), 1024 + 2);  // the counter now starts at bit 3
    releaseProductId(1);
    // 1,023 live; bit 1 is below the start in the starting word: found one epoch on.
    EXPECT_EQ(allocateProductId(), 2048 + 1);
}

TEST_F(GuiProductIdsTest, WithEveryIdLiveTheProgramStops) {
    fill();
    EXPECT_DEATH(allocateProductId(), "no free product id");
}

}  // namespace
}  // namespace vireo::gui::test
