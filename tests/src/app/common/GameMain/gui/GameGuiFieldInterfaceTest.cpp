// The GUI's field questions as the game answers them: the field global parameters as the
// field loaded them, entries outside the table refused, a quest the field does not hold
// refused, and the field's menu pause and restart rule answering absent.
#include "../../gui/GuiFixture.h"

#include <app/common/GameMain/gui/GameGuiFieldInterface.h>
#include <app/common/field/FieldGlobalParams.h>
#include <app/common/field/FieldObjectManager.h>
#include <app/common/field/FieldTypeBookshelf.h>
#include <app/common/gui/GuiInterface.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "../../db/DbSheetFixture.h"

namespace vireo {
namespace {

class GameGuiFieldInterfaceTest : public gui::test::GuiHeapTest {
protected:
    void SetUp() override {
        GuiHeapTest::SetUp();
        db::testing::resetResidentDatasheets();
        ds::DatasheetManager::createInstance();
        frame = new gui::GuiInterface();
        frame->onInitialize();
        installGuiFieldInterface(frame);
        ASSERT_NE(frame->fieldInterfaceB, nullptr);
    }
    void TearDown() override {
        frame->onTerminate();
        delete frame;
        field::resetFieldGlobalParams();
        ds::DatasheetManager::destroyInstance();
        db::testing::resetResidentDatasheets();
        GuiHeapTest::TearDown();
    }
    gui::GuiInterface* frame = nullptr;
};

TEST_F(GameGuiFieldInterfaceTest, FieldGlobalParametersAreTheFieldsLoadedValues) {
    std::string text = std::string("sheet r_field_global\nversion ") +
                       std::to_string(ds::findResidentSchema("r_field_global")->version) +
                       "\nfield fValue\nfield iKind\nrow InnPrice 149.6 0\n";
    db::test::addSheetText(text, "r_field_global", "r_field_global");
    field::loadFieldGlobalParams(ds::DatasheetManager::instance()->find(FixedName::fromText("r_field_global")));
    std::int32_t price = -1;
    ASSERT_TRUE(frame->fieldInterfaceB->readFieldGlobalInt(120, &price));
    EXPECT_EQ(price, 150) << "the value plus a half, truncated";
    std::int32_t kept = 7;
    EXPECT_FALSE(frame->fieldInterfaceB->readFieldGlobalInt(135, &kept));
    EXPECT_FALSE(frame->fieldInterfaceB->readFieldGlobalInt(-1, &kept));
    EXPECT_EQ(kept, 7);
}

TEST_F(GameGuiFieldInterfaceTest, AQuestTheFieldDoesNotHoldHasNoName) {
    ASSERT_EQ(field::FieldObjectManager::getInstance(), nullptr);
    char name[16] = {'x'};
    EXPECT_FALSE(frame->fieldInterfaceB->findQuestNameText(1001, name));
    EXPECT_EQ(name[0], 'x');
    // The field's menu pause and restart rule have no owner yet: absent, said once.
    EXPECT_FALSE(frame->fieldInterfaceB->isRestartAllowed());
    frame->fieldInterfaceB->beginMenuPause();
    frame->fieldInterfaceB->endMenuPause();
    const std::string said = reports();
    EXPECT_EQ(count(said, "the field's menu pause: not built yet"), 1) << said;
}

TEST_F(GameGuiFieldInterfaceTest, WithoutTheFieldThereIsNoShelf) {
    ASSERT_EQ(field::FieldObjectManager::getInstance(), nullptr);
    gui::IGuiFieldInterface* gui = frame->fieldInterfaceB;
    EXPECT_FALSE(gui->hasBookshelf());
    char book[16] = "bk_two";
    EXPECT_FALSE(gui->setShelfBook(book, 0));
    EXPECT_EQ(gui->shelfBookCount(), 0);
    char out[16] = {'x'};
    gui->getShelfBook(0, out);
    EXPECT_EQ(out[0], '\0');
}

TEST_F(GameGuiFieldInterfaceTest, TheShelfQuestionsReachTheFieldsBookshelf) {
    field::FieldObjectManager* objects = field::FieldObjectManager::create();
    ASSERT_NE(objects, nullptr);
    field::FieldTypeBookshelf& shelf = objects->bookshelf();
    gui::IGuiFieldInterface* gui = frame->fieldInterfaceB;
    ASSERT_TRUE(gui->hasBookshelf());
    char two[16] = "bk_two", four[16] = "bk_four";
    EXPECT_TRUE(gui->setShelfBook(two, 3));
    EXPECT_TRUE(gui->setShelfBook(four, 7));
    EXPECT_FALSE(gui->setShelfBook(four, 32)) << "off the shelf";
    EXPECT_EQ(shelf.getBook(3), FixedName::fromText("bk_two"));
    EXPECT_EQ(gui->shelfBookCount(), 2);
    EXPECT_EQ(gui->countShelfBook(four), 1);
    char out[16];
    gui->getShelfBook(7, out);
    EXPECT_STREQ(out, "bk_four");
    EXPECT_TRUE(gui->clearShelfBook(3));
    EXPECT_EQ(shelf.filledCount(), 1);
    gui->compactShelf();
    EXPECT_EQ(shelf.getBook(0), FixedName::fromText("bk_four"));
    gui->setAutoShelving(false);
    EXPECT_FALSE(shelf.isAddingEnabled());
    gui->setAutoShelving(true);
    EXPECT_TRUE(shelf.isAddingEnabled());
    EXPECT_EQ(gui->shelfCapacity(), shelf.capacity());
    field::FieldObjectManager::destroy();
}

}  // namespace
}  // namespace vireo
