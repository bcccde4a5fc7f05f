// The GUI's field questions as the game answers them: the field global parameters as the
// field loaded them, entries outside the table refused, a quest the field does not hold
// refused, the quests' wanted items, the world clock, the world map's news in the field
// root's navigation record, and the field's menu pause and restart rule answering absent.
#include "../../gui/GuiFixture.h"

#include <app/common/GameMain/gui/GameGuiFieldInterface.h>
#include <app/common/ds/DatasheetSchemas.h>
#include <app/common/field/FieldGlobalParams.h>
#include <app/common/field/FieldInterface.h>
#include <app/common/field/FieldObjectManager.h>
#include <app/common/field/FieldQuestManager.h>
#include <app/common/field/FieldTypeBookshelf.h>
#include <app/common/field/FieldWorldTimerManager.h>
#include <app/common/field/NavigationMapManager.h>
#include <app/common/gui/GuiInterface.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "../../db/DbSheetFixture.h"
#include "../../field/SheetText.h"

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

// The quest marks of the database: only the taken and completed bits set here.
struct QuestMarks : field::IFieldQuestServices {
    const ds::Datasheet* sheet = nullptr;
    bool taken = false, completed = false;
    const ds::Datasheet* questSheet() override { return sheet; }
    bool questMark(std::int32_t table, std::int32_t kind, std::int32_t bit) override {
        if (kind != 2 || bit != 1) return false;
        return table == kTakenTable ? taken : table == kCompletedTable && completed;
    }
};

TEST_F(GameGuiFieldInterfaceTest, AnItemIsWantedWhileATakenQuestAsksForIt) {
    gui::IGuiFieldInterface* gui = frame->fieldInterfaceB;
    char herb[16] = "itm_herb", ore[16] = "itm_ore";
    EXPECT_FALSE(gui->isItemWantedByQuest(herb)) << "no field, no quest taken";

    field::FieldObjectManager* objects = field::FieldObjectManager::create();
    ASSERT_NE(objects, nullptr);
    std::string text = "sheet r_quest_ctrl\nversion 1\n";
    for (const char* f : ds::schema::kQuestCtrlFields) text += std::string("field ") + f + "\n";
    text += "keyed bbd_items iQuestIndex=1002 s9ClearItem0=itm_herb u7ClearItemNum0=3\n";
    QuestMarks marks;
    marks.sheet = field::test::addTextSheet(text, "r_quest_ctrl", 92);
    ASSERT_NE(marks.sheet, nullptr);
    objects->quests().setServices(&marks);
    objects->quests().build();
    ASSERT_NE(objects->quests().findQuest(1002), nullptr);

    EXPECT_FALSE(gui->isItemWantedByQuest(herb)) << "not taken yet";
    marks.taken = true;
    EXPECT_TRUE(gui->isItemWantedByQuest(herb));
    EXPECT_FALSE(gui->isItemWantedByQuest(ore)) << "the quest does not ask for it";
    EXPECT_FALSE(gui->isItemWantedByQuest(nullptr));
    marks.completed = true;
    EXPECT_FALSE(gui->isItemWantedByQuest(herb)) << "completed";

    objects->quests().setServices(nullptr);
    field::FieldObjectManager::destroy();
    ds::DatasheetManager::instance()->removeSheet(FixedName::fromText("r_quest_ctrl"));
}

TEST_F(GameGuiFieldInterfaceTest, TheWorldClockGivesTheMinuteOfTheDay) {
    struct Case {
        std::uint32_t day, hour, minute;
        std::int32_t expected;
    };
    const Case cases[] = {{0, 0, 0, 0}, {3, 23, 30, 1410}, {1, 1, 59, 119}, {2, 24, 5, 5}};
    field::FieldWorldTimerManager& clock = field::FieldWorldTimerManager::instance();
    for (const Case& c : cases) {
        clock.setTime(Gf::WorldTime::fromDayHourMinuteSecond(c.day, c.hour, c.minute, 40));
        EXPECT_EQ(frame->fieldInterfaceB->worldClockMinuteOfDay(), c.expected) << c.hour << ":" << c.minute;
    }
    clock.reset();
}

// The day turns at the hour of field parameter 75, from day 2 on.
TEST_F(GameGuiFieldInterfaceTest, TheWorldDayTurnsAtTheDayStartHour) {
    struct Case {
        std::uint32_t day, hour;
        std::int32_t expected;
    };
    const Case cases[] = {{0, 3, 0}, {1, 3, 1}, {2, 5, 1}, {2, 6, 2}, {5, 0, 4}, {5, 23, 5}};
    std::string text = std::string("sheet r_field_global\nversion ") +
                       std::to_string(ds::findResidentSchema("r_field_global")->version) +
                       "\nfield fValue\nfield iKind\nrow JumpPortalHour 6 0\n";
    db::test::addSheetText(text, "r_field_global", "r_field_global");
    field::loadFieldGlobalParams(ds::DatasheetManager::instance()->find(FixedName::fromText("r_field_global")));
    ASSERT_EQ(field::fieldGlobalParamInt(75), 6);
    field::FieldWorldTimerManager& clock = field::FieldWorldTimerManager::instance();
    for (const Case& c : cases) {
        clock.setTime(Gf::WorldTime::fromDayHourMinuteSecond(c.day, c.hour, 30, 0));
        EXPECT_EQ(frame->fieldInterfaceB->worldDayNumber(), c.expected) << "day " << c.day << " " << c.hour << ":30";
    }
    clock.reset();
}

TEST_F(GameGuiFieldInterfaceTest, TheWorldMapsNewsGoesIntoTheNavigationRecord) {
    gui::IGuiFieldInterface* gui = frame->fieldInterfaceB;
    ASSERT_EQ(field::FieldInterface::getInstance(), nullptr);
    // No field root: the news is dropped and no counter names the player's layer.
    gui->setWorldMapOpen(true);
    gui->setGlobalMapLayerIndex(2);
    EXPECT_EQ(gui->worldMapPlayerLayerCounter(), -1);

    field::FieldInterface* root = field::FieldInterface::create();
    ASSERT_NE(root, nullptr);
    field::NavigationMapManager& record = root->navigationMap();
    EXPECT_FALSE(record.worldMapEntry().open) << "nothing kept from before the root";
    EXPECT_EQ(record.worldMapEntry().globalLayer, -1);
    EXPECT_EQ(gui->worldMapPlayerLayerCounter(), -1);

    gui->setWorldMapOpen(true);
    gui->setGlobalMapLayerIndex(3);
    gui->setWorldMapCentre(-12.5f, 40.25f);
    record.setPlayerLayerCounter(17);
    field::NavigationMapManager::WorldMapEntry entry = record.worldMapEntry();
    EXPECT_TRUE(entry.open);
    EXPECT_EQ(entry.globalLayer, 3);
    EXPECT_EQ(entry.centre[0], -12.5f);
    EXPECT_EQ(entry.centre[1], 40.25f);
    EXPECT_EQ(gui->worldMapPlayerLayerCounter(), 17);
    gui->setWorldMapOpen(false);
    EXPECT_FALSE(record.worldMapEntry().open);
    EXPECT_EQ(record.worldMapEntry().globalLayer, 3) << "closing keeps the layer last shown";
    field::FieldInterface::destroy();
}

}  // namespace
}  // namespace vireo
