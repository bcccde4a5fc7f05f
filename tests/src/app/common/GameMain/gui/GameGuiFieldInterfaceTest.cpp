// The GUI's shelf questions as the game answers them: they reach the field object manager's
// bookshelf, and without a manager there is no shelf.
#include <app/common/GameMain/gui/GameGuiFieldInterface.h>
#include <app/common/field/FieldObjectManager.h>
#include <app/common/field/FieldTypeBookshelf.h>
#include <gtest/gtest.h>
#include <util/lib_sys/DebugLog.h>

#include <cstring>

namespace vireo {
namespace {

class GameGuiFieldInterfaceTest : public ::testing::Test {
protected:
    void SetUp() override { initDebugLog(); }
    void TearDown() override { field::FieldObjectManager::destroy(); }
    static void name16(const char* text, char out[16]) {
        std::memset(out, 0, 16);
        std::strncpy(out, text, 15);
    }
};

TEST_F(GameGuiFieldInterfaceTest, WithoutTheFieldThereIsNoShelf) {
    GameGuiFieldInterface& gui = gameGuiFieldInterface();
    EXPECT_FALSE(gui.hasBookshelf());
    char book[16];
    name16("bk_two", book);
    EXPECT_FALSE(gui.setShelfBook(book, 0));
    EXPECT_EQ(gui.shelfBookCount(), 0);
    char out[16] = {'x'};
    gui.getShelfBook(0, out);
    EXPECT_EQ(out[0], '\0');
}

TEST_F(GameGuiFieldInterfaceTest, TheShelfQuestionsReachTheFieldsBookshelf) {
    field::FieldObjectManager* objects = field::FieldObjectManager::create();
    ASSERT_NE(objects, nullptr);
    field::FieldTypeBookshelf& shelf = objects->bookshelf();
    GameGuiFieldInterface& gui = gameGuiFieldInterface();
    ASSERT_TRUE(gui.hasBookshelf());
    char two[16], four[16];
    name16("bk_two", two);
    name16("bk_four", four);
    EXPECT_TRUE(gui.setShelfBook(two, 3));
    EXPECT_TRUE(gui.setShelfBook(four, 7));
    EXPECT_FALSE(gui.setShelfBook(four, 32)) << "off the shelf";
    EXPECT_EQ(shelf.getBook(3), FixedName::fromText("bk_two"));
    EXPECT_EQ(gui.shelfBookCount(), 2);
    EXPECT_EQ(gui.countShelfBook(four), 1);
    char out[16];
    gui.getShelfBook(7, out);
    EXPECT_STREQ(out, "bk_four");
    EXPECT_TRUE(gui.clearShelfBook(3));
    EXPECT_EQ(shelf.filledCount(), 1);
    gui.compactShelf();
    EXPECT_EQ(shelf.getBook(0), FixedName::fromText("bk_four"));
    gui.setAutoShelving(false);
    EXPECT_FALSE(shelf.isAddingEnabled());
    gui.setAutoShelving(true);
    EXPECT_TRUE(shelf.isAddingEnabled());
    EXPECT_EQ(gui.shelfCapacity(), shelf.capacity());
}

}  // namespace
}  // namespace vireo
