// The field pages over their shop picture sets, served by a held loader and writer-made
// "shopmenu" packages: the timetable keeps its own board once the pictures are in, the
// colosseum fills and hides its slots on the board (a fixture bout sheet), the information
// list is made of the set's cells with the title decoration on title rows only, and the book
// page asks for its set under everything else.
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/component/GuiMainShopBg.h>
#include <app/common/gui/component/ShopBgInfo.h>
#include <app/common/gui/core/GuiProductIds.h>
#include <app/common/gui/load/GuiLoadManager.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/product/tarka/field/BookMenu.h>
#include <app/common/gui/product/tarka/field/InformationMenu.h>
#include <app/common/gui/product/tarka/field/InformationParser.h>
#include <app/common/gui/product/tarka/field/TimeTableMenu.h>
#include <app/common/gui/product/tarka/field/TsyColosseumMenu.h>

#include <string>
#include <vector>

#include "../../../../db/DbSheetFixture.h"
#include "../../../ShopPictureSets.h"
#include "../../../TextTableWriter.h"

namespace vireo::gui::test {
namespace shopbgpages_test {

namespace tf = tarka::field;

// Each test starts with a fresh GUI manager and a load manager reading through a held loader. A
// test installs its picture set, adds a page, checks it while the load is pending, then calls
// finishLoad() and checks the result.
class ShopBgPagesTest : public GuiPackageTest {
protected:
    void SetUp() override {
        GuiPackageTest::SetUp();
        packages()["font"] = package({{"wfnt18t", testFontMetrics()}});
        ASSERT_TRUE(createProductIds());
        manager = new GuiManager();
        setGuiManager(manager);
        manager->initialize();
        texts_ = plainTable({{"$clsm_fix01", "Colosseum"},
                             {"$clsm_fix02", "On offer"},
                             {"$clsm_fix03", "Bout"},
                             {"$clsm_fix04", "Special"},
                             {"$clsm_keyguide", "Keys"},
                             {"$btl_mtxt_08", "News"},
                             {"$foe_wolf", "Grey wolf"}});
        // The table's bytes are a fixture member, so the pointer passed here stays valid until
        // TearDown has reset the text table.
        ASSERT_EQ(api::loadTextResource(FixedName::fromText("system"), texts_.data(), texts_.size()), 0);
        loads = GuiLoadManager::createInstance(&loader);
        frame();
    }
    // The GUI manager is terminated and deleted while the load manager still exists, so whatever
    // it still holds can reach the load manager on its way out. The global pointer is cleared
    // right after the delete.
    void TearDown() override {
        manager->terminate();
        api::resetTextTable();
        delete manager;
        setGuiManager(nullptr);
        GuiLoadManager::destroyInstance();
        destroyProductIds();
        GuiPackageTest::TearDown();
    }
    void frame(float seconds = 0.016f) { manager->update(seconds); }
    // The load ends, then a few frames.
    void finishLoad() {
        // Clearing the flag lets the held load complete; the frames after it give the page time to
        // notice and work on the new parts.
        loader.running = false;
        for (int i = 0; i < 4; ++i) frame();
    }
    static std::string labelText(ShopBgInfo* background, std::int32_t id) {
        GuiActionObject* found = background->findPart(id);
        GuiComponent* c = found ? found->asComponent() : nullptr;
        GuiLabel* l = c ? c->asLabel() : nullptr;
        return l && l->textId ? std::string(l->textId) : std::string("<none>");
    }
    // A part that is not found counts as not hidden, so a true result also proves that the part
    // exists on the board.
    static bool hidden(ShopBgInfo* background, std::int32_t id) {
        GuiActionObject* found = background->findPart(id);
        return found && (found->flags & kObjectHidden);
    }

    GuiManager* manager = nullptr;
    // The load manager is given this object's address, so it has to be a member: it outlives
    // destroyInstance() in TearDown.
    HeldShopLoader loader;
    GuiLoadManager* loads = nullptr;

private:
    std::vector<std::uint8_t> texts_;
};

// Runs one page per table number over the same set holding every board. Table 2, for instance,
// must end with part 285 alone, while 7 and -1 match no board and must end with none.
TEST_F(ShopBgPagesTest, TheTimetableKeepsOnlyItsOwnBoardOnceThePicturesAreIn) {
    grw::Resource set;
    // The parent -1 puts each board at the top level of the set, so removing one board cannot take
    // another with it.
    for (const std::int32_t board : tf::TimeTableMenu::kBoardParts) set.components.push_back(guiNode(1, board, -1));
    installPictureSet(set);
    struct Case {
        std::int32_t table;
        std::int32_t kept;  // -1 none
    } cases[] = {{0, 283}, {2, 285}, {4, 1655}, {7, -1}, {-1, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        // finishLoad() of the previous case left the flag cleared. Without setting it again, the
        // next page's pictures could arrive before the check that nothing is pruned yet.
        loader.running = true;
        auto* page = new tf::TimeTableMenu(nullptr, c.table);
        manager->addProduct(page);
        ASSERT_NE(page->background(), nullptr);
        EXPECT_EQ(page->getRoot()->getFirstChild(), page->background());
        ASSERT_NE(page->background()->getRequest(), nullptr);
        EXPECT_EQ(page->background()->getRequest()->argument, tf::TimeTableMenu::kPictureSet);
        page->open(false, true);
        for (int i = 0; i < 3; ++i) frame();
        EXPECT_FALSE(page->pruned()) << "the pictures are not in yet";
        finishLoad();
        EXPECT_TRUE(page->pruned());
        // Pruning is checked by lookup and not by the hidden flag: the other boards must be gone
        // from the tree altogether.
        for (const std::int32_t board : tf::TimeTableMenu::kBoardParts)
            EXPECT_EQ(page->background()->findPart(board) != nullptr, board == c.kept) << board;
        manager->destroyProduct(page->getId(), true);
        frame();
    }
}

// The slots' parts as the board lays them out: labels where the page writes, plain parts for
// the frame and the unmarked pictures.
grw::Resource colosseumBoard() {
    // Part 1700 is the common parent; the title, the key guide and all slot parts hang below it.
    grw::Resource set;
    set.components.push_back(guiNode(1, 1700, -1));
    set.components.push_back(pictureSetLabel(tf::TsyColosseumMenu::kTitlePart, 1700));
    set.components.push_back(pictureSetLabel(tf::TsyColosseumMenu::kKeyGuidePart, 1700));
    for (const auto& slot : tf::TsyColosseumMenu::kSlotParts) {
        for (std::int32_t p = 0; p < tf::TsyColosseumMenu::kSlotPartCount; ++p) {
            const bool label = p != tf::TsyColosseumMenu::kFrame && p != tf::TsyColosseumMenu::kUnmarked1 &&
                               p != tf::TsyColosseumMenu::kUnmarked2;
            set.components.push_back(label ? pictureSetLabel(slot[p], 1700) : guiNode(1, slot[p], 1700));
        }
    }
    return set;
}

// A bout row of the sheet's nine words (its entry text and prize left empty).
std::string bout(const char* name, int id, const char* foe, std::uint32_t packed) {
    // The foe's key lands in sText0 and the packed hours in uPacked, the last word. The order must
    // match the field lines of the sheet text in the test below.
    return std::string("row ") + name + " " + std::to_string(id) + " " + foe + " 0 \"\" 0 \"\" \"\" \"\" " +
           std::to_string(packed) + "\n";
}

// Packs the colosseum into bits 0-3, the start hour from bit 4, its minute from bit 9, the end
// hour from bit 15 and its minute from bit 20. Nothing is masked, so an hour must stay below 32
// and a minute below 64. For colosseum 1, 9:30 to 18:00: 1 + 144 + 15360 + 589824 = 605329.
std::uint32_t hours(std::uint32_t colosseum, std::uint32_t h0, std::uint32_t m0, std::uint32_t h1, std::uint32_t m1) {
    return colosseum | h0 << 4 | m0 << 9 | h1 << 15 | m1 << 20;
}

TEST_F(ShopBgPagesTest, TheColosseumWritesItsBoutsOnTheBoardAndHidesEmptySlots) {
    installPictureSet(colosseumBoard());
    db::testing::resetResidentDatasheets();
    ds::DatasheetManager::createInstance();
    // Only "wolf" has a record here, so the foe "nobody" of bout b2 finds no name.
    db::test::addSheet("r_bt_chspec", {{"wolf", {{"sNameStrResID", "$foe_wolf"}}}});
    // Two rows belong to colosseum 1 and one to colosseum 2. A page for colosseum 1 therefore
    // fills slots 0 and 1 and leaves 2 and 3 empty.
    db::test::addSheetText("sheet r_tsycolosseum\nfield iBout\nfield sText0\nfield iValue\nfield sText1\n"
                           "field iWord4\nfield sText2\nfield sText3\nfield sText4\nfield uPacked\n" +
                               bout("b1", 11, "wolf", hours(1, 20, 0, 2, 0)) +
                               bout("b2", 12, "nobody", hours(1, 9, 30, 18, 0)) +
                               bout("other", 13, "wolf", hours(2, 9, 0, 10, 0)),
                           "r_tsycolosseum", "r_tsycolosseum");
    // The page is for colosseum 1 with bout 12 on offer, which is b2. That is why the marks are
    // expected in slot 1 and not in slot 0.
    auto* page = new tf::TsyColosseumMenu(nullptr, 1, 12);
    manager->addProduct(page);
    page->open(false, true);
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_EQ(page->pageState(), tf::TsyColosseumMenu::kAwaitBackground) << "the board is not in yet";
    finishLoad();
    // The limit of 60 frames turns a page that never reaches input into a failed assertion instead
    // of an endless loop.
    for (int i = 0; i < 60 && page->pageState() != tf::TsyColosseumMenu::kInput; ++i) frame();
    ASSERT_EQ(page->pageState(), tf::TsyColosseumMenu::kInput);
    ShopBgInfo* board = page->background();
    ASSERT_NE(board->getResource(), nullptr);
    EXPECT_EQ(labelText(board, tf::TsyColosseumMenu::kTitlePart), "Colosseum");
    EXPECT_EQ(labelText(board, tf::TsyColosseumMenu::kKeyGuidePart), "Keys");
    const auto& parts = tf::TsyColosseumMenu::kSlotParts;
    // Slot 0: the night bout, not on offer: its unmarked pictures go, its marks stay untouched.
    EXPECT_EQ(labelText(board, parts[0][tf::TsyColosseumMenu::kHours]), "20:00-02:00");
    EXPECT_EQ(labelText(board, parts[0][tf::TsyColosseumMenu::kCaption]), "Bout");
    EXPECT_EQ(labelText(board, parts[0][tf::TsyColosseumMenu::kOpponent]), "Grey wolf");
    EXPECT_TRUE(hidden(board, parts[0][tf::TsyColosseumMenu::kUnmarked1]));
    EXPECT_TRUE(hidden(board, parts[0][tf::TsyColosseumMenu::kUnmarked2]));
    EXPECT_EQ(labelText(board, parts[0][tf::TsyColosseumMenu::kMark1]), "<none>") << "left as the board has it";
    EXPECT_FALSE(hidden(board, parts[0][tf::TsyColosseumMenu::kFrame]));
    // Slot 1: the day bout on offer, an opponent without a record keeps the board's text.
    EXPECT_EQ(labelText(board, parts[1][tf::TsyColosseumMenu::kHours]), "09:30-18:00");
    EXPECT_EQ(labelText(board, parts[1][tf::TsyColosseumMenu::kOpponent]), "<none>") << "left as the board has it";
    EXPECT_EQ(labelText(board, parts[1][tf::TsyColosseumMenu::kMark1]), "On offer");
    EXPECT_EQ(labelText(board, parts[1][tf::TsyColosseumMenu::kMark2]), "On offer");
    EXPECT_FALSE(hidden(board, parts[1][tf::TsyColosseumMenu::kUnmarked1]));
    // Slots 2 and 3 hold nothing: all ten parts hidden.
    for (const std::int32_t slot : {2, 3})
        for (std::int32_t p = 0; p < tf::TsyColosseumMenu::kSlotPartCount; ++p)
            EXPECT_TRUE(hidden(board, parts[slot][p])) << slot << " " << p;
    // The page goes first, and a frame passes, before the datasheets it was filled from are torn
    // down.
    manager->destroyProduct(page->getId(), true);
    frame();
    ds::DatasheetManager::destroyInstance();
    db::testing::resetResidentDatasheets();
}

TEST_F(ShopBgPagesTest, TheInformationListIsMadeOfTheSetsCellsAndDecoratesTitleRows) {
    // The set holds the page's title and the pieces of a list cell: the decoration, and the text
    // part with its label as a child.
    grw::Resource set;
    set.components.push_back(pictureSetLabel(tf::InformationMenu::kTitlePart, -1));
    set.components.push_back(guiNode(1, tf::InformationListImpl::kTitleDecoration, -1));
    set.components.push_back(guiNode(1, tf::InformationListImpl::kTextPart, -1));
    set.components.push_back(pictureSetLabel(tf::InformationListImpl::kTextLabel, tf::InformationListImpl::kTextPart));
    installPictureSet(set);
    auto* page = new tf::InformationMenu(nullptr);
    manager->addProduct(page);
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_FALSE(page->listBuilt()) << "the cells come with the set";
    finishLoad();
    ASSERT_TRUE(page->listBuilt());
    EXPECT_EQ(labelText(page->background(), tf::InformationMenu::kTitlePart), "News");
    tf::InformationList* list = page->list();
    // "@r" breaks the title into two rows, so this one entry gives four: "Spring", "festival",
    // "04/01" and an empty row. Only the first two count as title rows. The texts are writable
    // arrays, not literals.
    char title[] = "Spring@rfestival", time[] = "04/01";
    tf::InformationEntry entry;
    entry.title = title, entry.time = time;
    list->impl.build(&entry, 1);
    list->resetToTop();
    const bool titles[] = {true, true, false, false};
    const char* texts[] = {"Spring", "festival", "04/01", ""};
    for (std::uint32_t row = 0; row < 4; ++row) {
        SCOPED_TRACE(row);
        GuiComponent* cell = list->cellAt(row);
        ASSERT_NE(cell, nullptr);
        GuiActionObject* decoration = GuiActionObject::findById(cell, tf::InformationListImpl::kTitleDecoration);
        ASSERT_NE(decoration, nullptr);
        // Every cell has the decoration, also the time and empty rows; only its hidden flag tells
        // title rows apart.
        EXPECT_EQ((decoration->flags & kObjectHidden) == 0, titles[row]);
        GuiActionObject* text = GuiActionObject::findById(cell, tf::InformationListImpl::kTextLabel);
        ASSERT_NE(text, nullptr);
        GuiLabel* label = text->asComponent()->asLabel();
        ASSERT_NE(label, nullptr);
        EXPECT_STREQ(label->textId, texts[row]);
    }
    manager->destroyProduct(page->getId(), true);
    frame();
}

TEST_F(ShopBgPagesTest, WithoutTheSetTheInformationCellsArePlainLabels) {
    // The load may finish at once but finds no set. The list must still be built, and the page
    // must no longer hold a request.
    loader.running = false;  // loaded, but no "shopmenu" package
    auto* page = new tf::InformationMenu(nullptr);
    manager->addProduct(page);
    for (int i = 0; i < 4; ++i) frame();
    ASSERT_TRUE(page->listBuilt());
    EXPECT_EQ(page->background()->getRequest(), nullptr);
    GuiComponent* cell = page->list()->cellAt(0);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(GuiActionObject::findById(cell, tf::InformationListImpl::kTitleDecoration), nullptr);
    // The cell's first child is the text label itself, with no text part from a set around it.
    EXPECT_NE(dynamic_cast<GuiTextLabel*>(cell->getFirstChild()), nullptr);
    manager->destroyProduct(page->getId(), true);
    frame();
}

TEST_F(ShopBgPagesTest, TheBookPageStandsOnItsSetUnderEverythingElse) {
    grw::Resource set;
    set.components.push_back(guiNode(1, 2000, -1));
    installPictureSet(set);
    auto* page = new tf::BookMenu(nullptr);
    manager->addProduct(page);
    ASSERT_NE(page->background(), nullptr);
    // Being the root's first child is what places the set below the page's other parts.
    EXPECT_EQ(page->getRoot()->getFirstChild(), page->background());
    ASSERT_NE(page->background()->getRequest(), nullptr);
    EXPECT_EQ(page->background()->getRequest()->argument, tf::BookMenu::kPictureSet);
    page->open(false, true);
    finishLoad();
    EXPECT_NE(page->background()->findPart(2000), nullptr);
    EXPECT_NE(page->background()->getBackdrop()->state, GuiMainShopBg::kEmpty);
    manager->destroyProduct(page->getId(), true);
    frame();
    // The load manager is stepped directly here, so that it can work off the release before its
    // list is counted.
    for (int i = 0; i < 3; ++i) loads->update();
    EXPECT_EQ(loads->listCount(kListA), 0) << "the destroyed page gave its set back";
}

}  // namespace shopbgpages_test
}  // namespace vireo::gui::test
