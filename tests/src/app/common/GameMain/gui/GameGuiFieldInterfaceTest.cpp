// The GUI's field questions as the game answers them: the field global parameters as the
// field loaded them, entries outside the table refused, a quest the field does not hold
// refused, the quests' wanted items, the world clock, the world map's news in the field
// root's navigation record, and the field's menu pause and restart rule answering absent.
#include "../../gui/GuiFixture.h"

#include <app/common/GameMain/field/GameFieldQuestServices.h>
#include <app/common/GameMain/gui/GameGuiFieldInterface.h>
#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/ds/DatasheetSchemas.h>
#include <app/common/field/FieldColorCorrectManager.h>
#include <app/common/field/FieldGlobalParams.h>
#include <app/common/field/FieldInterface.h>
#include <app/common/field/FieldObjectManager.h>
#include <app/common/field/FieldQuestManager.h>
#include <app/common/field/FieldTypeBookshelf.h>
#include <app/common/field/FieldWorldTimerManager.h>
#include <app/common/field/NavigationMapManager.h>
#include <app/common/gui/manager/GuiInterface.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "../../db/DbSheetFixture.h"
#include "../../field/SheetText.h"

namespace vireo {
namespace {

// Each test gets a freshly initialised GUI frame with the game's field interface installed on it,
// and asks its questions through frame->fieldInterfaceB. The field itself is not created here: a
// test that needs the field objects, the field root or the party manager creates it and destroys
// it again at its end, because other tests assert that the field objects and the root are absent.
class GameGuiFieldInterfaceTest : public gui::test::GuiHeapTest {
protected:
    // The order matters: the base class sets up first, the resident sheets are cleared before a
    // new datasheet manager exists, and the frame is initialised before the field interface is
    // installed on it. A fatal failure of the last check makes gtest skip the test body, yet
    // TearDown still runs.
    void SetUp() override {
        GuiHeapTest::SetUp();
        db::testing::resetResidentDatasheets();
        ds::DatasheetManager::createInstance();
        frame = new gui::GuiInterface();
        frame->onInitialize();
        installGuiFieldInterface(frame);
        ASSERT_NE(frame->fieldInterfaceB, nullptr);
    }
    // Undoes SetUp in roughly the reverse order, with the frame deleted before the base class
    // tears down. The field global parameters are reset as well, since several tests load a row
    // into them and the next test would otherwise start with those values. The world clock is not
    // covered here, so tests that move it reset it themselves.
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
    // The version line is taken from the resident schema instead of being written as a literal, so
    // the text keeps matching when the schema's version changes.
    std::string text = std::string("sheet r_field_global\nversion ") +
                       std::to_string(ds::findResidentSchema("r_field_global")->version) +
                       "\nfield fValue\nfield iKind\nrow InnPrice 149.6 0\n";
    // The sheet has to be added first, because the loader is handed whatever the datasheet manager
    // finds under this name.
    db::test::addSheetText(text, "r_field_global", "r_field_global");
    field::loadFieldGlobalParams(ds::DatasheetManager::instance()->find(FixedName::fromText("r_field_global")));
    std::int32_t price = -1;
    // 149.6 plus 0.5 is 150.1, which truncates to 150; plain truncation would give 149. The start
    // value of -1 shows that the call really wrote the result.
    ASSERT_TRUE(frame->fieldInterfaceB->readFieldGlobalInt(120, &price));
    EXPECT_EQ(price, 150) << "the value plus a half, truncated";
    std::int32_t kept = 7;
    // One index above the table and one below zero. Both calls must return false and leave the
    // caller's variable alone, which is why it starts at 7 and is checked once after both.
    EXPECT_FALSE(frame->fieldInterfaceB->readFieldGlobalInt(135, &kept));
    EXPECT_FALSE(frame->fieldInterfaceB->readFieldGlobalInt(-1, &kept));
    EXPECT_EQ(kept, 7);
}

TEST_F(GameGuiFieldInterfaceTest, AQuestTheFieldDoesNotHoldHasNoName) {
    // The refusal tested here is the one given without any field objects, so an instance left over
    // from another test would change what is being tested.
    ASSERT_EQ(field::FieldObjectManager::getInstance(), nullptr);
    char name[16] = {'x'};
    // On refusal the buffer is left as it was, so a caller must look at the return value before
    // using the name.
    EXPECT_FALSE(frame->fieldInterfaceB->findQuestNameText(1001, name));
    EXPECT_EQ(name[0], 'x');
    // The field's restart rule has no owner yet: absent, said once.
    EXPECT_FALSE(frame->fieldInterfaceB->isRestartAllowed());
    // The same question is asked twice on purpose: both answers are false, but the report text may
    // contain the message just once.
    EXPECT_FALSE(frame->fieldInterfaceB->isRestartAllowed());
    const std::string said = reports();
    EXPECT_EQ(count(said, "the field's restart rule: not built yet"), 1) << said;
}

// The pause sequence's hold on the field is the field root's menu pause: set by its begin,
// cleared by its end; without a root both change nothing and say nothing.
TEST_F(GameGuiFieldInterfaceTest, TheMenuPauseIsTheFieldRootsFlag) {
    gui::IGuiFieldInterface* gui = frame->fieldInterfaceB;
    // The first begin and end pair must run without a root to show that neither call needs one.
    ASSERT_EQ(field::FieldInterface::getInstance(), nullptr);
    gui->beginMenuPause();
    gui->endMenuPause();
    field::FieldInterface* root = field::FieldInterface::create();
    ASSERT_NE(root, nullptr);
    EXPECT_FALSE(root->menuPause());
    gui->beginMenuPause();
    EXPECT_TRUE(root->menuPause());
    // The second begin comes while the pause is already set. A counter would go 1, 2, 1 and still
    // be paused after the single end; the flag is cleared by it.
    gui->beginMenuPause();
    gui->endMenuPause();
    EXPECT_FALSE(root->menuPause()) << "a flag, not a count";
    field::FieldInterface::destroy();
    EXPECT_EQ(count(reports(), "menu pause"), 0);
}

TEST_F(GameGuiFieldInterfaceTest, WithoutTheFieldThereIsNoShelf) {
    ASSERT_EQ(field::FieldObjectManager::getInstance(), nullptr);
    gui::IGuiFieldInterface* gui = frame->fieldInterfaceB;
    // Without field objects each shelf question has a harmless answer: no shelf, the book refused,
    // a count of zero.
    EXPECT_FALSE(gui->hasBookshelf());
    char book[16] = "bk_two";
    EXPECT_FALSE(gui->setShelfBook(book, 0));
    EXPECT_EQ(gui->shelfBookCount(), 0);
    // The buffer starts with a visible character to show that the call writes an empty string.
    // This differs from findQuestNameText, which leaves the buffer untouched when it has no
    // answer.
    char out[16] = {'x'};
    gui->getShelfBook(0, out);
    EXPECT_EQ(out[0], '\0');
}

TEST_F(GameGuiFieldInterfaceTest, TheShelfQuestionsReachTheFieldsBookshelf) {
    field::FieldObjectManager* objects = field::FieldObjectManager::create();
    ASSERT_NE(objects, nullptr);
    // The test keeps a direct reference to the field's own shelf, so what goes in through the GUI
    // interface can be checked at its destination, and the other way round.
    field::FieldTypeBookshelf& shelf = objects->bookshelf();
    gui::IGuiFieldInterface* gui = frame->fieldInterfaceB;
    ASSERT_TRUE(gui->hasBookshelf());
    char two[16] = "bk_two", four[16] = "bk_four";
    // Slots 3 and 7 leave gaps on purpose, so the later compaction has something to close up. The
    // attempt at slot 32 is refused and must not add to the count, which stays at 2.
    EXPECT_TRUE(gui->setShelfBook(two, 3));
    EXPECT_TRUE(gui->setShelfBook(four, 7));
    EXPECT_FALSE(gui->setShelfBook(four, 32)) << "off the shelf";
    EXPECT_EQ(shelf.getBook(3), FixedName::fromText("bk_two"));
    EXPECT_EQ(gui->shelfBookCount(), 2);
    EXPECT_EQ(gui->countShelfBook(four), 1);
    char out[16];
    gui->getShelfBook(7, out);
    EXPECT_STREQ(out, "bk_four");
    // Clearing slot 3 leaves one book, in slot 7. Compacting then moves it to slot 0, which shows
    // that the empty slots in front are closed up.
    EXPECT_TRUE(gui->clearShelfBook(3));
    EXPECT_EQ(shelf.filledCount(), 1);
    gui->compactShelf();
    EXPECT_EQ(shelf.getBook(0), FixedName::fromText("bk_four"));
    gui->setAutoShelving(false);
    EXPECT_FALSE(shelf.isAddingEnabled());
    gui->setAutoShelving(true);
    EXPECT_TRUE(shelf.isAddingEnabled());
    // Compared with the shelf's own answer rather than a number, so the check holds if the
    // capacity changes.
    EXPECT_EQ(gui->shelfCapacity(), shelf.capacity());
    field::FieldObjectManager::destroy();
}

// The database's garb colours, kept in plain arrays.
struct GarbColours : field::FieldColorCorrectDatabase {
    // Indexed by colour set, slot, node and colour component, and zeroed at construction. The
    // accessors below use their indexes as given, so callers have to stay within 128 sets, 3 slots
    // and 5 nodes.
    float nodes[128][3][5][4] = {};
    std::uint8_t bytes[128] = {};
    float custom[12][4] = {};
    // Copies 16 bytes, which is four floats. Each node is reported as switched on, whether or not
    // a colour was ever stored for it.
    void nodeColor(std::int32_t set, std::int32_t slot, std::int32_t node, float out[4], bool* on) override {
        std::memcpy(out, nodes[set][slot][node], 16);
        *on = true;
    }
    // The on flag is dropped, in keeping with nodeColor, which reports each node as on.
    void setNodeColor(std::int32_t set, std::int32_t slot, std::int32_t node, const float v[4], bool) override {
        std::memcpy(nodes[set][slot][node], v, 16);
    }
    std::uint8_t setByte(std::int32_t set) override { return bytes[set]; }
    void setSetByte(std::int32_t set, std::uint8_t v) override { bytes[set] = v; }
    void customColor(std::int32_t i, float out[4]) override { std::memcpy(out, custom[i], 16); }
    void setCustomColor(std::int32_t i, const float v[4]) override { std::memcpy(custom[i], v, 16); }
};

// The style screen's colour questions reach the field's colour store: a garb's parts, names
// and defaults from its row, the player's three sets (the defaults are not written), the
// palette's preset row and the player's swatch row; without the field nothing is there.
TEST_F(GameGuiFieldInterfaceTest, TheGarbColourQuestionsReachTheFieldsColourStore) {
    gui::IGuiFieldInterface* gui = frame->fieldInterfaceB;
    char garb[16] = "cos_x";
    // Asked before the field objects are created, so the same garb name gives 0 here and 2 once
    // the tables are set.
    EXPECT_EQ(gui->garbColourParts(garb), 0) << "no field: no parts";
    std::string colours = "sheet t_colours\nversion 1\n";
    // Builds the column names for five nodes with eight fields each, such as sNode0Name or
    // fNode4Blue2. That gives 40 columns, and the three added after the loop make 43.
    for (int node = 0; node < 5; ++node)
        for (const char* f : {"sNode%dName", "fNode%dFactor", "fNode%dRed", "fNode%dGreen", "fNode%dBlue", "fNode%dRed2",
                              "fNode%dGreen2", "fNode%dBlue2"}) {
            char field[32];
            std::snprintf(field, sizeof field, f, node);
            colours += std::string("field ") + field + "\n";
        }
    colours += "field uColorSet\nfield iWord41\nfield iWord42\n"
               "keyed cos_x sNode0Name=Coat fNode0Red=0.5 fNode0Green=0.25 fNode0Blue=0.125 sNode1Name=Belt "
               "fNode1Red=0.2 uColorSet=9\n";
    const std::string palette = "sheet t_palette\nversion 1\nfield iWord0\nfield iEnabled\nfield iRed\nfield iGreen\n"
                                "field iBlue\nfield iSecond\nrow color01 0 255 0 51 255 255\n";
    field::FieldObjectManager* objects = field::FieldObjectManager::create();
    ASSERT_NE(objects, nullptr);
    GarbColours store;
    field::setFieldColorCorrectDatabase(&store);
    // The last arguments agree with four bytes for each declared column: 43 times 4 is 172 for the
    // colours, and 6 times 4 is 24 for the palette. Adding a column to either text would break
    // that match.
    objects->colorCorrect().setTables(field::test::addTextSheet(colours, "t_colours", 172),
                                      field::test::addTextSheet(palette, "t_palette", 24));
    // The row fills in nodes 0 and 1 alone, so the garb has two parts and part index 2 is the
    // first one refused below.
    EXPECT_EQ(gui->garbColourParts(garb), 2);
    char name[16];
    gui->garbPartName(garb, 1, name);
    EXPECT_STREQ(name, "Belt");
    float rgba[4];
    // The arguments are garb, set, part and output. Set 0 is answered from the sheet row, here the
    // Coat's red of 0.5 and blue of 0.125.
    ASSERT_TRUE(gui->garbPartColour(garb, 0, 0, rgba));
    EXPECT_FLOAT_EQ(rgba[0], 0.5f);
    EXPECT_FLOAT_EQ(rgba[2], 0.125f) << "set 0 is the part's default";
    const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    // Of these three writes just the first may take effect. The reads that follow check each one:
    // set 2 part 1 is now red, set 0 part 1 still has the row's 0.2, and set 2 part 2 gives no
    // colour.
    gui->setGarbPartColour(garb, 2, 1, red);
    gui->setGarbPartColour(garb, 0, 1, red);  // the defaults are not written
    gui->setGarbPartColour(garb, 2, 2, red);  // the garb has no third part
    ASSERT_TRUE(gui->garbPartColour(garb, 2, 1, rgba));
    // Red, green and blue are compared; the fourth component is left out of the check.
    EXPECT_EQ(std::vector<float>(rgba, rgba + 3), std::vector<float>(red, red + 3));
    ASSERT_TRUE(gui->garbPartColour(garb, 0, 1, rgba));
    EXPECT_FLOAT_EQ(rgba[0], 0.2f);
    EXPECT_FALSE(gui->garbPartColour(garb, 2, 2, rgba));
    // Set 3 is the highest one accepted. The following call with 4 must be ignored rather than
    // clamped or wrapped, and the value read back is still 3.
    gui->setGarbColourSet(garb, 3);
    gui->setGarbColourSet(garb, 4);  // no fourth set of the player's
    EXPECT_EQ(gui->garbColourSet(garb), 3);
    // Row 0 holds the presets. The sheet row's red, green and blue are 0, 51 and 255, and dividing
    // by 255 gives 0.0, 0.2 and 1.0.
    ASSERT_TRUE(gui->paletteColour(0, 1, rgba));
    EXPECT_FLOAT_EQ(rgba[0], 0.0f);
    EXPECT_FLOAT_EQ(rgba[1], 0.2f) << "the preset row's values in 0-255";
    EXPECT_FLOAT_EQ(rgba[2], 1.0f);
    const float mine[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    // Swatches are written without naming a row and read back from row 1 at the same index. Row 2
    // does not exist and is refused.
    gui->setPaletteSwatch(3, mine);
    ASSERT_TRUE(gui->paletteColour(1, 3, rgba));
    EXPECT_EQ(std::vector<float>(rgba, rgba + 3), std::vector<float>(mine, mine + 3)) << "the player's swatch row";
    EXPECT_FALSE(gui->paletteColour(2, 0, rgba));
    // The store is a local variable while the registration outlives this function, so the pointer
    // must be taken back before the test returns.
    field::setFieldColorCorrectDatabase(nullptr);
    field::FieldObjectManager::destroy();
}

// The quest marks of the database: only the taken and completed bits set here.
struct QuestMarks : field::IFieldQuestServices {
    // Borrowed from the test, which sets it before the quests are built.
    const ds::Datasheet* sheet = nullptr;
    bool taken = false, completed = false;
    const ds::Datasheet* questSheet() override { return sheet; }
    bool questMark(std::int32_t table, std::int32_t kind, std::int32_t bit) override {
        // One quest's mark is modelled. The test's quest is 1002 and its bit is 1, in line with
        // the board test below, where quest 1512 has bit 511: the id less 1001 in both cases.
        if (kind != 2 || bit != 1) return false;
        // This reads as taken for the taken table, otherwise completed if it is the completed
        // table. A table that is neither gives false.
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
    // All the schema's columns are declared, so the row below can name just the few it needs.
    for (const char* f : ds::schema::kQuestCtrlFields) text += std::string("field ") + f + "\n";
    text += "keyed bbd_items iQuestIndex=1002 s9ClearItem0=itm_herb u7ClearItemNum0=3\n";
    QuestMarks marks;
    marks.sheet = field::test::addTextSheet(text, "r_quest_ctrl", 92);
    ASSERT_NE(marks.sheet, nullptr);
    // The services supply the quest sheet, so they are set before build. The assertion after it
    // makes sure the quest was really built; without it the false answers below would prove
    // nothing.
    objects->quests().setServices(&marks);
    objects->quests().build();
    ASSERT_NE(objects->quests().findQuest(1002), nullptr);

    EXPECT_FALSE(gui->isItemWantedByQuest(herb)) << "not taken yet";
    // The mark is switched without building the quests again, so the answer has to follow the
    // current marks and not a copy made at build time.
    marks.taken = true;
    EXPECT_TRUE(gui->isItemWantedByQuest(herb));
    EXPECT_FALSE(gui->isItemWantedByQuest(ore)) << "the quest does not ask for it";
    // A null item name is a valid question and is answered with false.
    EXPECT_FALSE(gui->isItemWantedByQuest(nullptr));
    // The taken mark stays set here, which shows that the completed mark outweighs it.
    marks.completed = true;
    EXPECT_FALSE(gui->isItemWantedByQuest(herb)) << "completed";

    // The services object is a local of this test, so the quests are detached from it before it
    // goes out of scope. The sheet is then removed by name, as the board test adds one under the
    // same name.
    objects->quests().setServices(nullptr);
    field::FieldObjectManager::destroy();
    ds::DatasheetManager::instance()->removeSheet(FixedName::fromText("r_quest_ctrl"));
}

// The game's quest services over the party manager, with the test's quest-control sheet.
struct PartyQuests : GameFieldQuestServices {
    const ds::Datasheet* sheet = nullptr;
    // Just the source of the sheet is replaced. Marks still go through GameFieldQuestServices,
    // which is why the test can look for them in the party's record.
    const ds::Datasheet* questSheet() override { return sheet; }
};

// The board's questions reach the field's quests and the party's record: a quest on the board
// while its active bit is set, accepting it sets its taken mark, reporting it the completed mark
// and takes it off the board; the last board quest, 1512, has its own bits.
TEST_F(GameGuiFieldInterfaceTest, TheBoardsAcceptAndReportReachTheFieldAndTheParty) {
    db::DatabasePartyManager::createInstance();
    db::DatabasePartyManager* party = db::DatabasePartyManager::instance();
    ASSERT_NE(party, nullptr);
    // The clock is set before the quest is activated, because activation records the current day;
    // the 4 is read back further down.
    field::FieldWorldTimerManager::instance().setTime(Gf::WorldTime::fromDayHourMinuteSecond(4, 12, 0, 0));
    field::FieldObjectManager* objects = field::FieldObjectManager::create();
    ASSERT_NE(objects, nullptr);
    std::string text = "sheet r_quest_ctrl\nversion 1\n";
    for (const char* f : ds::schema::kQuestCtrlFields) text += std::string("field ") + f + "\n";
    text += "keyed bbd_last iQuestIndex=1512 sTitleStrId=$bbd_last u3BoardIcon=3\n";
    PartyQuests services;
    services.sheet = field::test::addTextSheet(text, "r_quest_ctrl", 92);
    ASSERT_NE(services.sheet, nullptr);
    objects->quests().setServices(&services);
    objects->quests().build();

    gui::IGuiFieldInterface* gui = frame->fieldInterfaceB;
    std::int32_t ids[4] = {};
    // The buffer has room for four ids, but the sheet holds one quest, so the count is 1 and the
    // first id is 1512.
    ASSERT_EQ(gui->questChain(ids, 4), 1);
    EXPECT_EQ(ids[0], 1512);
    // Being in the quest chain is not enough to be on the board: the quest is posted once its
    // active bit is set.
    EXPECT_FALSE(gui->isQuestPosted(1512));
    EXPECT_EQ(objects->quests().setQuestActive(1512, true), 1);
    EXPECT_TRUE(gui->isQuestPosted(1512));
    // The same index, 661, is used for the active bit and for the byte that holds the day of
    // activation.
    EXPECT_TRUE(party->testFieldQuestBit(0, 661)) << "the active bit of the last slot";
    EXPECT_EQ(party->getByteTableValue(661), 4) << "activated on day 4";

    EXPECT_FALSE(gui->isQuestAccepted(1512));
    gui->acceptQuest(1512);
    EXPECT_TRUE(gui->isQuestAccepted(1512));
    // The GUI's answer is checked against the database as well. Bit 511 is 1512 less 1001, the
    // last of 512 bits, so this also covers the upper end of the range.
    EXPECT_TRUE(db::testKindBit512(field::IFieldQuestServices::kTakenTable, 511));
    EXPECT_FALSE(gui->isQuestClearedBefore(1512));
    // Completing has two effects that are checked separately: the completed mark is set, and the
    // active bit is cleared, which takes the quest off the board.
    gui->completeQuest(1512, true);
    EXPECT_TRUE(gui->isQuestClearedBefore(1512));
    EXPECT_TRUE(db::testKindBit512(field::IFieldQuestServices::kCompletedTable, 511));
    EXPECT_FALSE(gui->isQuestPosted(1512)) << "off the board";
    EXPECT_FALSE(party->testFieldQuestBit(0, 661));

    // The local services are detached first and the field objects destroyed next. The party
    // manager goes last, since the services work on its record.
    objects->quests().setServices(nullptr);
    field::FieldObjectManager::destroy();
    ds::DatasheetManager::instance()->removeSheet(FixedName::fromText("r_quest_ctrl"));
    field::FieldWorldTimerManager::instance().reset();
    db::DatabasePartyManager::destroyInstance();
}

TEST_F(GameGuiFieldInterfaceTest, TheWorldClockGivesTheMinuteOfTheDay) {
    struct Case {
        std::uint32_t day, hour, minute;
        std::int32_t expected;
    };
    // Hours count 60 minutes each: 23:30 is 23 times 60 plus 30, or 1410. The hour 24 runs over
    // into the next day, so 24:05 is 1445 minutes less 1440, which is 5. The day itself must not
    // affect the result.
    const Case cases[] = {{0, 0, 0, 0}, {3, 23, 30, 1410}, {1, 1, 59, 119}, {2, 24, 5, 5}};
    field::FieldWorldTimerManager& clock = field::FieldWorldTimerManager::instance();
    for (const Case& c : cases) {
        // The 40 seconds show that the minute is cut off and not rounded: 1:59:40 has to stay 119.
        clock.setTime(Gf::WorldTime::fromDayHourMinuteSecond(c.day, c.hour, c.minute, 40));
        EXPECT_EQ(frame->fieldInterfaceB->worldClockMinuteOfDay(), c.expected) << c.hour << ":" << c.minute;
    }
    // The clock is a shared instance that outlives the test, so the time set here must not be left
    // behind.
    clock.reset();
}

// The field clock's answers: the world clock's own ticks, its stop as the timer counts it
// against the longest stop of field parameter 119 (minutes), and no life duration without the
// field's objects.
TEST_F(GameGuiFieldInterfaceTest, TheClocksAnswersAreTheWorldTimersAndTheTimeStopParameters) {
    field::FieldWorldTimerManager& clock = field::FieldWorldTimerManager::instance();
    const Gf::WorldTime evening = Gf::WorldTime::fromDayHourMinuteSecond(4, 19, 45, 10);
    clock.setTime(evening);
    gui::IGuiFieldInterface* gui = frame->fieldInterfaceB;
    EXPECT_EQ(gui->worldClockTicks(), evening.ticks);
    // With no stop started, nothing remains, even though the clock has been set to a time.
    EXPECT_EQ(gui->clockStopRemaining(), 0);
    std::string text = std::string("sheet r_field_global\nversion ") +
                       std::to_string(ds::findResidentSchema("r_field_global")->version) +
                       "\nfield fValue\nfield iKind\nrow GPTimeStop 12 0\n";
    db::test::addSheetText(text, "r_field_global", "r_field_global");
    field::loadFieldGlobalParams(ds::DatasheetManager::instance()->find(FixedName::fromText("r_field_global")));
    // The parameter is given in minutes and the answer in ticks, so 12 is multiplied by the ticks
    // in a minute.
    EXPECT_EQ(gui->clockStopMaximum(), 12 * Gf::WorldTime::kTicksPerMinute);
    // Five minutes is below the maximum of twelve. The clock is not advanced between this call and
    // the check, so the whole stop still remains.
    clock.startStop(Gf::WorldTime(5 * Gf::WorldTime::kTicksPerMinute));
    EXPECT_EQ(gui->clockStopRemaining(), 5 * Gf::WorldTime::kTicksPerMinute);
    ASSERT_EQ(field::FieldObjectManager::getInstance(), nullptr);
    EXPECT_EQ(gui->lifeDurationDays(), 0);
    field::FieldObjectManager* objects = field::FieldObjectManager::create();
    ASSERT_NE(objects, nullptr);
    // Three full days plus 7 milliseconds gives 3: a day that has begun but not ended does not
    // count.
    objects->lifeDuration().setCounter(3 * field::FieldLifeDurationManager::kMillisecondsPerDay + 7);
    EXPECT_EQ(gui->lifeDurationDays(), 3);
    field::FieldObjectManager::destroy();
    clock.reset();
}

// The day turns at the hour of field parameter 75, from day 2 on.
TEST_F(GameGuiFieldInterfaceTest, TheWorldDayTurnsAtTheDayStartHour) {
    struct Case {
        std::uint32_t day, hour;
        std::int32_t expected;
    };
    // With the day starting at 6, day 2 at 5:30 still belongs to day 1, and at 6:30 it is day 2.
    // Day 5 at 0:30 is day 4. Days 0 and 1 at 3:30 keep their own number, as the step back does
    // not apply before day 2.
    const Case cases[] = {{0, 3, 0}, {1, 3, 1}, {2, 5, 1}, {2, 6, 2}, {5, 0, 4}, {5, 23, 5}};
    std::string text = std::string("sheet r_field_global\nversion ") +
                       std::to_string(ds::findResidentSchema("r_field_global")->version) +
                       "\nfield fValue\nfield iKind\nrow JumpPortalHour 6 0\n";
    db::test::addSheetText(text, "r_field_global", "r_field_global");
    field::loadFieldGlobalParams(ds::DatasheetManager::instance()->find(FixedName::fromText("r_field_global")));
    // Confirms that the row reached parameter 75. Without it, a failed load would show up as
    // puzzling day numbers in the loop.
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
    // The 2 sent here must not turn up later: once the root exists, its layer starts at -1.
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
    // The counter is set directly on the record, as it travels the other way: the field supplies
    // it and the GUI reads it.
    record.setPlayerLayerCounter(17);
    // This is a copy taken now and does not follow later changes, so the checks after closing the
    // map ask the record again.
    field::NavigationMapManager::WorldMapEntry entry = record.worldMapEntry();
    EXPECT_TRUE(entry.open);
    EXPECT_EQ(entry.globalLayer, 3);
    // Both coordinates can be held exactly as floats, so exact comparison is right here.
    EXPECT_EQ(entry.centre[0], -12.5f);
    EXPECT_EQ(entry.centre[1], 40.25f);
    EXPECT_EQ(gui->worldMapPlayerLayerCounter(), 17);
    gui->setWorldMapOpen(false);
    EXPECT_FALSE(record.worldMapEntry().open);
    EXPECT_EQ(record.worldMapEntry().globalLayer, 3) << "closing keeps the layer last shown";
    field::FieldInterface::destroy();
}

// A main menu closing over the field is counted by the field root; without a root nobody
// hears it and the menu is told so.
TEST_F(GameGuiFieldInterfaceTest, AClosedMenuIsCountedByTheFieldRoot) {
    gui::IGuiFieldInterface* gui = frame->fieldInterfaceB;
    ASSERT_EQ(field::FieldInterface::getInstance(), nullptr);
    // This early notification is also not saved up: the root created next starts its count at 0.
    EXPECT_FALSE(gui->notifyMenuClosed());
    field::FieldInterface* root = field::FieldInterface::create();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->menuClosedCount(), 0u);
    // Two closings must give a count of 2, so the root adds them up instead of just noting that a
    // menu was closed.
    EXPECT_TRUE(gui->notifyMenuClosed());
    EXPECT_TRUE(gui->notifyMenuClosed());
    EXPECT_EQ(root->menuClosedCount(), 2u);
    field::FieldInterface::destroy();
}

}  // namespace
}  // namespace vireo
