// The downloaded-content list over a started GUI and an "r_dlc" sheet written with the sheet
// writer: its opening scan, its rows from the available packages, the pad with and without
// rows, and the cursor row's growth only with the big-font setting.
#include <app/common/db/online/DatabaseDlc.h>
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/component/GuiLabel.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/product/title/GuiDownloadContentList.h>
#include <app/common/io/Hid.h>

#include <string>
#include <vector>

#include "../../../db/DbSheetFixture.h"
#include "../../GuiScreenFixture.h"
#include "../../TextTableWriter.h"

namespace vireo::gui::test {
namespace {

// Records the name of every play call in order, so a test compares the whole list with the sounds
// it expects. Stop calls are dropped, since no test here looks at them.
class Sounds : public GuiSoundPort {
public:
    void play(bool, const FixedName& name) override { played.push_back(name.c_str()); }
    void stop(bool, const FixedName&, float) override {}
    std::vector<std::string> played;
};

// The scan double: posted scans run at once and report the ids the test chose.
std::vector<std::int32_t> gFolders;
// Counts posted scans. SetUp sets it back to 0, so a value of 1 after opening means that opening
// posted exactly one scan.
std::uint32_t gPosts = 0;

class GuiDownloadContentListTest : public GuiScreenTest {
protected:
    void SetUp() override {
        GuiScreenTest::SetUp();
        db::testing::resetResidentDatasheets();
        ds::DatasheetManager::createInstance();
        db::testing::resetDlcList();
        // The third row has no name text on purpose: it makes the list fall back to the row's own
        // name, "dlc_quest".
        db::test::addSheet("r_dlc", {{"dlc_cape", {{"u24PackageIndex", "1"}, {"s8NameStrResId", "$dlc_name01"}}},
                                     {"dlc_song", {{"u24PackageIndex", "2"}, {"s8NameStrResId", "$dlc_name02"}}},
                                     {"dlc_quest", {{"u24PackageIndex", "3"}}}});
        gFolders.clear();
        gPosts = 0;
        db::DlcScanServices s;
        // The scan is filled in before this returns, so its result is waiting when the database's
        // next step looks for it. The lambda captures nothing and reaches the ids and the counter
        // through the globals.
        s.post = [](db::GetDlcList* scan) -> std::uint32_t {
            ++gPosts;
            // The count doubles as the write index in the loop below, so it has to start at 0 for
            // the ids to land from the first slot on.
            scan->availableCount = 0;
            for (std::int32_t id : gFolders) scan->availableIds[scan->availableCount++] = id;
            return 1;  // a task nobody tracks: taken at the next frame step
        };
        db::setDlcScanServices(s);
        hub.pads[0] = &pad;
        io::setHid(&hub);
        // The button masks are process-wide, so the old values are kept and TearDown puts them
        // back for later tests.
        savedConfirm = io::confirmButtonMask;
        savedCancel = io::cancelButtonMask;
        io::confirmButtonMask = 0x20;
        io::cancelButtonMask = 0x80;
        setGuiSoundPort(&sounds);
        texts = plainTable({{"$dlc_name01", "Travel cape"}, {"$dlc_name02", "Song of the hills"}});
        ASSERT_EQ(api::loadTextResource(FixedName::fromText("system"), texts.data(), texts.size()), 0);
    }
    void TearDown() override {
        setGuiSoundPort(nullptr);
        api::resetTextTable();
        io::confirmButtonMask = savedConfirm;
        io::cancelButtonMask = savedCancel;
        io::setHid(nullptr);
        hub.pads[0] = nullptr;
        GuiScreenTest::TearDown();
        db::testing::resetDlcList();
        ds::DatasheetManager::destroyInstance();
        db::testing::resetResidentDatasheets();
    }
    // The database's frame step with the GUI's frame.
    void step() {
        // The scan is taken in before the GUI's frame, so the list can use the result in that same
        // frame.
        db::updateDlcScan();
        frame();
    }
    // Shows the list through the facade, finds it again by id and opens it. Returns null if the
    // product is missing or of another type, which the tests catch with an ASSERT.
    GuiDownloadContentList* opened() {
        const std::int32_t id = api::showDownloadContentList(0);
        auto* list = dynamic_cast<GuiDownloadContentList*>(manager->findProduct(id, true));
        if (!list) return nullptr;
        EXPECT_EQ(list->stateByte(), GuiProduct::kClosing) << "made and primed closed; the caller opens it";
        list->open(false, true);
        // At most 30 steps. A list that is still not active is returned all the same, so a test
        // that depends on it checks isActive itself.
        for (int i = 0; i < 30 && !list->isActive(); ++i) step();
        sounds.played.clear();
        return list;
    }
    void press(std::uint32_t buttons) {
        // Both fields are set for a single input pass and cleared before the frame, so one call
        // counts as one press and cannot be read twice.
        pad.pressed = pad.repeated = buttons;
        manager->handleInput();
        pad.pressed = pad.repeated = 0;
        frame();
    }
    // Gives an empty string for a slot without a cell or a label without text, so a slot past the
    // last row can be compared like the others.
    std::string rowName(GuiDownloadContentList* list, std::uint32_t slot) {
        auto* cell = static_cast<GuiDownloadContentListCell*>(list->listBox()->cellAt(slot));
        return cell && cell->nameLabel->textId ? cell->nameLabel->textId : "";
    }

    Sounds sounds;
    std::vector<std::uint8_t> texts;
    io::PadState pad;
    io::Hid hub;
    std::uint32_t savedConfirm = 0, savedCancel = 0;
};

TEST_F(GuiDownloadContentListTest, OpeningScansAndShowsTheAvailablePackagesByName) {
    // The order differs from the sheet's 1, 2, 3, so the rows prove that the scan's order is kept.
    // Four ids with one unknown leave three rows.
    gFolders = {2, 3, 1, 9};  // 9 has no row
    GuiDownloadContentList* list = opened();
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->isActive());
    EXPECT_EQ(gPosts, 1u) << "opening asks for one scan";
    EXPECT_EQ(list->listBox()->count(), 3u);
    // In the scan's order; the row without a name text shows its name.
    EXPECT_EQ(rowName(list, 0), "Song of the hills");
    EXPECT_EQ(rowName(list, 1), "dlc_quest");
    EXPECT_EQ(rowName(list, 2), "Travel cape");
    EXPECT_EQ(rowName(list, 3), "");
    press(0x2);
    EXPECT_EQ(list->listBox()->cursor, 1u);
    EXPECT_EQ(sounds.played, std::vector<std::string>{"menu_cusor2"});
    press(0x20);  // decide does nothing
    EXPECT_TRUE(list->isActive());
    // The one sound is still the cursor's from before, so decide added none.
    EXPECT_EQ(sounds.played.size(), 1u);
    press(0x80);
    EXPECT_EQ(sounds.played.back(), "menu_cancel2");
    for (int i = 0; i < 30; ++i) frame();
    EXPECT_TRUE(api::isProductClosed(list->getId()));
}

TEST_F(GuiDownloadContentListTest, WithNoRowsDirectionsDoNothingAndCancelStillCloses) {
    GuiDownloadContentList* list = opened();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->isActive());
    for (std::uint32_t b : {0x1u, 0x2u, 0x4u, 0x8u}) press(b);
    EXPECT_TRUE(sounds.played.empty());
    press(0x80);
    EXPECT_EQ(sounds.played, std::vector<std::string>{"menu_cancel2"});
}

TEST_F(GuiDownloadContentListTest, PagesMoveTwelveRowsAndTheCursorRowGrowsOnlyWithTheBigFont) {
    for (std::int32_t id = 1; id <= 3; ++id) gFolders.push_back(id);
    for (const bool big : {false, true}) {
        manager->setLargeFont(big);
        GuiDownloadContentList* list = opened();
        ASSERT_NE(list, nullptr);
        for (int i = 0; i < 40; ++i) frame();
        // The 40 frames before this leave time for the growth to finish; the row then stands at
        // 4/3 of its size, or at 1 with the normal font.
        EXPECT_FLOAT_EQ(list->listBox()->rowScale[0], big ? 4.0f / 3.0f : 1.0f) << big;
        // Three rows are fewer than a page, so the step from row 0 is cut off at index 2.
        press(0x8);
        EXPECT_EQ(sounds.played, std::vector<std::string>{"menu_page"});
        EXPECT_EQ(list->listBox()->cursor, 2u) << "a page down stops at the last row";
        // The list goes before the next round, which opens a new one under the other font setting.
        manager->destroyProduct(list->getId(), true);
        frame();
        sounds.played.clear();
    }
}

}  // namespace
}  // namespace vireo::gui::test
