// The GUI manager's current shop over a fixture "r_shop": its row and kind, the tallies, and
// an unknown name reported and replaced by the first shop.
#include <app/common/ds/Datasheet.h>
#include <app/common/gui/core/GuiProductIds.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/product/mainmenu/GuiMainMenu.h>

#include <cstring>

#include "../../db/DbSheetFixture.h"
#include "../GuiFixture.h"

namespace vireo::gui::test {
namespace {

// The category is the one column given, stored as text; it is the value the manager later returns
// as the shop's kind.
db::test::Row shop(const char* name, int category) { return {name, {{"u3Category", std::to_string(category)}}}; }

class GuiShopTest : public GuiHeapTest {
protected:
    // The resident sheets are kept outside the fixture, so they are reset before and after each
    // test. The manager is created after the datasheet manager and deleted before it, because it
    // looks its shops up there.
    void SetUp() override {
        GuiHeapTest::SetUp();
        db::testing::resetResidentDatasheets();
        ds::DatasheetManager::createInstance();
        manager = new GuiManager();
    }
    void TearDown() override {
        delete manager;
        ds::DatasheetManager::destroyInstance();
        db::testing::resetResidentDatasheets();
        GuiHeapTest::TearDown();
    }
    // Text shorter than sixteen bytes ends up NUL-terminated and zero-padded. Exactly sixteen
    // would leave no terminator, and more would overrun the buffer.
    static void setName(char out[16], const char* text) {
        std::memset(out, 0, 16);
        std::memcpy(out, text, std::strlen(text));
    }
    GuiManager* manager = nullptr;
};

TEST_F(GuiShopTest, AKnownShopBecomesCurrentWithItsKindAndClearedTallies) {
    db::test::addSheet("r_shop", {shop("smith", 1), shop("special", 4), shop("odd", 7)});
    char name[16];
    struct Case {
        const char* name;
        std::int32_t kind;
    };
    for (const Case& c : {Case{"special", 4}, Case{"smith", 1}, Case{"odd", 7}}) {
        SCOPED_TRACE(c.name);
        // The first and the last of the four tallies are filled, so clearing just a part of them
        // would be noticed. This is repeated for each shop because the previous round left zeros.
        manager->getShopTally()[0] = 3;
        manager->getShopTally()[3] = 900;
        setName(name, c.name);
        manager->setCurrentShop(name);
        EXPECT_EQ(manager->getShopKind(), c.kind);
        EXPECT_EQ(manager->getCurrentShop(), ds::DatasheetManager::instance()
                                                   ->find(FixedName::fromText("r_shop"))
                                                   ->findRecord(FixedName::fromText(c.name), false));
        // A known name is left as it was; the caller's buffer is rewritten only when another shop
        // takes its place.
        EXPECT_STREQ(name, c.name);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(manager->getShopTally()[i], 0) << i;
    }
    EXPECT_EQ(count(reports(), "不正なショップID"), 0);
}

TEST_F(GuiShopTest, AnUnknownShopIsReportedAndTheFirstSortedShopTakesItsPlace) {
    db::test::addSheet("r_shop", {shop("zeta", 0), shop("beta", 2), shop("alpha", 2)});
    reports();
    char name[16];
    // Sixteen bytes without a NUL are read within their sixteen.
    std::memcpy(name, "nosuchshop_abcde", 16);
    manager->setCurrentShop(name);
    EXPECT_EQ(count(reports(), "不正なショップIDが呼ばれました。<nosuchshop_abcde>"), 1);
    // Kind 0 puts zeta ahead of alpha and beta, which have kind 2, although both come earlier by
    // name. Comparing all sixteen bytes shows that nothing of the longer unknown name remains
    // behind the new one.
    EXPECT_EQ(std::memcmp(name, "zeta\0\0\0\0\0\0\0\0\0\0\0\0", 16), 0) << "the first by kind, then name";
    EXPECT_EQ(manager->getShopKind(), 0);
    EXPECT_NE(manager->getCurrentShop(), nullptr);
}

TEST_F(GuiShopTest, WithoutAnyShopTheCurrentShopStaysAfterTheReport) {
    char name[16];
    setName(name, "smith");
    manager->setCurrentShop(name);
    EXPECT_EQ(count(reports(), "不正なショップIDが呼ばれました。<smith>"), 1);
    EXPECT_EQ(manager->getCurrentShop(), nullptr);
    // With no shop to fall back on, the manager keeps the kind it had from its construction, and
    // the caller's name is not replaced.
    EXPECT_EQ(manager->getShopKind(), 10);
    EXPECT_STREQ(name, "smith");
}

TEST_F(GuiShopTest, TheKeptMainMenuTakesTheSpecialShopModeForKindFourOnly) {
    db::test::addSheet("r_shop", {shop("smith", 1), shop("special", 4)});
    ASSERT_TRUE(createProductIds());
    char name[16];
    setName(name, "special");
    manager->setCurrentShop(name);  // no main menu: nothing to put into a mode
    auto* menu = dynamic_cast<GuiMainMenu*>(manager->createMainMenu(2, false, nullptr, 0, 0));
    ASSERT_NE(menu, nullptr);
    // The special shop was already current when the menu was created, yet the menu starts without
    // a shop mode: the mode is put into an existing menu by setCurrentShop and is not picked up at
    // creation.
    EXPECT_EQ(menu->shopMode(), GuiMainMenu::kNoShop);
    manager->setCurrentShop(name);
    EXPECT_EQ(menu->shopMode(), GuiMainMenu::kSpecialShop);
    setName(name, "smith");
    manager->setCurrentShop(name);
    EXPECT_EQ(menu->shopMode(), GuiMainMenu::kOrdinaryShop);
    setName(name, "special");
    manager->setCurrentShop(name);
    // Switching back shows that the mode follows each call in both directions.
    EXPECT_EQ(menu->shopMode(), GuiMainMenu::kSpecialShop);
    delete manager;  // the queued menu goes with it, before the id pool
    // TearDown deletes this pointer too; null makes that a no-op.
    manager = nullptr;
    destroyProductIds();
}

}  // namespace
}  // namespace vireo::gui::test
