// The GUI's field questions as the game answers them: the field global parameters as the
// field loaded them, entries outside the table refused, a quest the field does not hold
// refused, and the field's menu pause and restart rule answering absent.
#include "../../gui/GuiFixture.h"

#include <app/common/GameMain/gui/GameGuiFieldInterface.h>
#include <app/common/field/FieldGlobalParams.h>
#include <app/common/field/FieldObjectManager.h>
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

}  // namespace
}  // namespace vireo
