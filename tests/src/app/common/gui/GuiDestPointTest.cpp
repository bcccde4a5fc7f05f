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
    points->resetForNewGame();  // keeps nothing yet
    GuiDestPointManager::destroyInstance();
    EXPECT_EQ(nullptr, GuiDestPointManager::instance());
    EXPECT_EQ(nullptr, db::DatabasePartyManager::getSectionTrailer());
}

}  // namespace
}  // namespace vireo::gui
