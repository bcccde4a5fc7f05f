// The destination points' place after the party manager's saved section.
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/gui/GuiDestPointManager.h>
#include <gtest/gtest.h>

namespace vireo::gui {
namespace {

TEST(GuiDestPointTest, TheManagerRidesAfterThePartySectionWhileItExists) {
    EXPECT_EQ(nullptr, db::DatabasePartyManager::getSectionTrailer());
    GuiDestPointManager::createInstance();
    GuiDestPointManager* points = GuiDestPointManager::instance();
    ASSERT_NE(nullptr, points);
    GuiDestPointManager::createInstance();  // a second call keeps the first
    EXPECT_EQ(points, GuiDestPointManager::instance());
    EXPECT_EQ(points, db::DatabasePartyManager::getSectionTrailer());
    EXPECT_FALSE(points->isDataMissing());
    points->setMissingData(true);
    EXPECT_TRUE(points->isDataMissing());
    // A new game empties the world map's user points; the table's edges hold.
    GuiDestPointManager::UserPoint* p = points->userPoint(31, 9);
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(nullptr, points->userPoint(32, 0));
    EXPECT_EQ(nullptr, points->userPoint(0, 10));
    EXPECT_EQ(nullptr, points->userPoint(-1, 0));
    p->type = 24;
    points->userPoint(31, 3)->usedBit = true;
    points->markChanged();
    EXPECT_EQ(2, points->userPointsUsed(31));
    points->resetForNewGame();
    EXPECT_FALSE(p->isUsed());
    EXPECT_EQ(0, points->userPointsUsed(31));
    EXPECT_FALSE(points->isChanged());
    GuiDestPointManager::destroyInstance();
    EXPECT_EQ(nullptr, GuiDestPointManager::instance());
    EXPECT_EQ(nullptr, db::DatabasePartyManager::getSectionTrailer());
}

}  // namespace
}  // namespace vireo::gui
