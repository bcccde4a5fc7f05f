// The saved-window record of suspend data: its byte layout, the reader's bounds, and the
// manager reopening the windows once per record.
#include <app/common/gui/manager/GuiSavedWindows.h>
#include <app/common/gui/product/message/GuiMessageWindow.h>

#include <cstring>
#include <vector>

#include "../GuiWindowResources.h"

// Fills a known record, turns it into bytes and reads it back, then hands such bytes to the GUI
// manager and inspects the windows it opens. The record tests work on encodeSavedWindows and
// decodeSavedWindows alone. The fixture tests go through the manager, where setSavedWindows must
// accept a record before restoreSavedWindows can open its windows, and frame() runs before the
// windows are listed. The last two tests cover the choices of a message window: how its text
// splits into them and which ones a restart window enables.
extern "C" int GuiSavedWindowsFuzzEntry(const std::uint8_t* data, std::size_t size);

namespace vireo::gui::test {
namespace {

// Fills all kSavedWindowMax entries whatever the count, so tests can look at entries past it. Each
// value depends on i, which exposes swapped entries: entry 1 has x 101, y -21 and option
// 0x80000002.
GuiSavedWindowRecord sample(std::uint32_t count) {
    GuiSavedWindowRecord r;
    for (std::uint32_t i = 0; i < kSavedWindowMax; ++i) {
        GuiSavedWindow& w = r.entries[i];
        std::snprintf(w.name, sizeof w.name, "$_save_%u", i);
        w.x = std::int16_t(100 + i);
        w.y = std::int16_t(-20 - std::int32_t(i));
        w.width = 400;
        w.height = 64;
        w.placementH = 1;
        w.placementV = std::int16_t(i);
        w.option = 0x80000001u + i;
    }
    r.count = count;
    r.valid = 1;
    return r;
}

TEST(GuiSavedWindowRecordTest, LayoutIsLittleEndianFieldByField) {
    std::uint8_t bytes[kSavedWindowRecordSize];
    encodeSavedWindows(sample(2), bytes);
    const std::uint8_t* e1 = bytes + 32;
    // Compares all 16 name bytes, so anything but zeros after the text fails.
    EXPECT_EQ(std::memcmp(e1, "$_save_1\0\0\0\0\0\0\0\0", 16), 0);
    // In order: x, y, width, height, placementH, placementV as 16-bit values, then the 32-bit
    // option. For entry 1, y is -21, or 0xFFEB, stored as EB FF, and width 400 is 0x0190, stored
    // as 90 01.
    const std::uint8_t want[] = {101, 0, 0xEB, 0xFF, 0x90, 0x01, 64, 0, 1, 0, 1, 0, 0x02, 0, 0, 0x80};
    EXPECT_EQ(std::vector<std::uint8_t>(e1 + 16, e1 + 32), std::vector<std::uint8_t>(want, want + 16));
    // Four entries of 32 bytes put the count at offset 128 and the valid word at 132.
    EXPECT_EQ(std::vector<std::uint8_t>(bytes + 128, bytes + 136), (std::vector<std::uint8_t>{2, 0, 0, 0, 1, 0, 0, 0}));

    GuiSavedWindowRecord back;
    ASSERT_TRUE(decodeSavedWindows(bytes, sizeof bytes, &back));
    EXPECT_EQ(back.count, 2u);
    EXPECT_EQ(back.valid, 1u);
    // The count is 2, yet entry 3 survives: the reader fills entries beyond the count too.
    EXPECT_STREQ(back.entries[3].name, "$_save_3");
    EXPECT_EQ(back.entries[1].y, -21);
    EXPECT_EQ(back.entries[2].option, 0x80000003u);
}

TEST(GuiSavedWindowRecordTest, TheReaderKeepsCountAndNamesInBounds) {
    std::uint8_t bytes[kSavedWindowRecordSize + 8];
    encodeSavedWindows(sample(4), bytes);
    std::memset(bytes, 'A', 16);  // a name that fills its 16 bytes, no terminator
    // Pairs of stored and expected count. 0xFFFFFFFF must also give 4; a signed comparison would
    // see -1 and let it pass the limit.
    const std::pair<std::uint32_t, std::uint32_t> counts[] = {{0, 0}, {4, 4}, {5, 4}, {9, 4}, {0xFFFFFFFF, 4}};
    for (auto [stored, want] : counts) {
        // Patches the count straight into the bytes, low byte first, so the reader meets values
        // that sample() did not encode.
        for (int i = 0; i < 4; ++i) bytes[128 + i] = std::uint8_t(stored >> (8 * i));
        GuiSavedWindowRecord r;
        ASSERT_TRUE(decodeSavedWindows(bytes, kSavedWindowRecordSize, &r));
        EXPECT_EQ(r.count, want) << stored;
        // A length of 16 means the decoded name has a terminator after the 16 stored bytes, so the
        // array in memory must be longer than the stored field.
        EXPECT_EQ(std::strlen(r.entries[0].name), 16u);
        EXPECT_STREQ(r.entries[1].name, "$_save_1");
    }
    // A refused record must leave the caller's count as it was: one byte too few, and it is still
    // 3.
    GuiSavedWindowRecord untouched = sample(3);
    EXPECT_FALSE(decodeSavedWindows(bytes, kSavedWindowRecordSize - 1, &untouched));
    EXPECT_EQ(untouched.count, 3u);
    EXPECT_FALSE(decodeSavedWindows(nullptr, 200, &untouched));
}

TEST(GuiSavedWindowRecordTest, FuzzEntryOverOddRecords) {
    // Sizes on both sides of the 136-byte record, plus empty and oversized input. The result is
    // ignored; the test only requires that each call returns.
    std::vector<std::vector<std::uint8_t>> inputs = {{}, std::vector<std::uint8_t>(135, 0xFF),
                                                     std::vector<std::uint8_t>(136, 0xFF),
                                                     std::vector<std::uint8_t>(500, 0x41)};
    for (const auto& input : inputs) GuiSavedWindowsFuzzEntry(input.data(), input.size());
}

class GuiSavedWindowsTest : public GuiSystemWindowTest {
protected:
    // A system window on "gr103", queued closed.
    GuiMessageWindow* make(const char* name, const char* text, std::int32_t x, std::int32_t y, std::int32_t reserved,
                           std::int32_t page, std::int32_t mode) {
        const std::int32_t id =
            manager->createNamedSystemMessage(name, x, y, reserved, page, text, false, 0.0f, 0, 0, mode, 0, false, 0);
        // Null if the lookup finds nothing or the product is another type, so callers assert on
        // the result before using it.
        return dynamic_cast<GuiMessageWindow*>(manager->findProduct(id, true));
    }
    // Follows newer() from the first product, so restored windows come out in record order and an
    // index here matches the entry index.
    std::vector<GuiMessageWindow*> windows() {
        std::vector<GuiMessageWindow*> out;
        for (GuiProduct* p = manager->firstProduct(); p; p = p->newer())
            if (auto* w = dynamic_cast<GuiMessageWindow*>(p)) out.push_back(w);
        return out;
    }
    // Overwrites the count after encoding so that values above four reach the manager. A failed
    // assertion leaves this helper but not the test that called it.
    void give(std::uint32_t storedCount) {
        std::uint8_t bytes[kSavedWindowRecordSize];
        encodeSavedWindows(sample(0), bytes);
        for (int i = 0; i < 4; ++i) bytes[128 + i] = std::uint8_t(storedCount >> (8 * i));
        ASSERT_TRUE(manager->setSavedWindows(bytes, sizeof bytes));
    }
};

TEST_F(GuiSavedWindowsTest, ACountOfNineRestoresFourWindowsOnce) {
    give(9);
    EXPECT_EQ(manager->restoreSavedWindows(), 4);
    // The first call used up the record, so a repeat opens nothing until setSavedWindows accepts
    // another.
    EXPECT_EQ(manager->restoreSavedWindows(), 0);
    frame();
    std::vector<GuiMessageWindow*> w = windows();
    ASSERT_EQ(w.size(), 4u);
    EXPECT_EQ(std::string(w[2]->getName().c_str()), "$_save_2");
    // The box words come back as the reserved value and the page argument, the option word
    // as the mode; the window stands at its placement.
    EXPECT_EQ(w[2]->x(), 102);
    EXPECT_EQ(w[2]->y(), -22);
    EXPECT_EQ(w[2]->reserved(), 400);
    EXPECT_EQ(w[2]->pageArgument(), 64);
    // The mode is signed while the option word is unsigned, hence the cast; the top bit must
    // survive the trip.
    EXPECT_EQ(w[2]->mode(), std::int32_t(0x80000003u));
    EXPECT_EQ(w[2]->placementY(), 2);
    EXPECT_FLOAT_EQ(w[2]->getRoot()->position.y, 54.0f);
    EXPECT_EQ(w[2]->getDrawLayer(), 6u);
    // Restored windows carry the flag that collectSaveScreens looks for.
    EXPECT_NE(w[2]->windowFlags & GuiMessageWindow::kWindowSaveData, 0u);
    EXPECT_FALSE(w[2]->isFocusCandidate());
    EXPECT_TRUE(manager->areSavedWindowsRestored());

    give(1);  // a new record arms one more restoration
    EXPECT_EQ(manager->restoreSavedWindows(), 1);
    EXPECT_FALSE(manager->setSavedWindows(nullptr, 0));
}

TEST_F(GuiSavedWindowsTest, CollectingKeepsFourSaveWindowsAndRestoringGivesThemBack) {
    for (int i = 0; i < 6; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, i == 1 ? "#sysmsg%d" : "$_save_%d", i);
        GuiMessageWindow* w = make(name, name, 100 + 10 * i, 20 * i, 300, 48, i);
        ASSERT_NE(w, nullptr);
        // Window 2 has a matching name but no flag, and window 1 has the flag under another name,
        // so each condition is tested alone.
        if (i != 2) w->windowFlags |= GuiMessageWindow::kWindowSaveData;
        w->setPlacement(0, 3);  // x kept where it is, y at the bottom of the safe frame
    }
    frame();
    GuiSavedWindowRecord record;
    // A leftover count must not matter: the collector starts at entry 0, otherwise $_save_0 would
    // land in entry 3.
    record.count = 3;
    EXPECT_TRUE(manager->collectSaveScreens(&record));
    ASSERT_EQ(record.count, 4u) << "a fifth save window is left out";
    EXPECT_EQ(record.valid, 1u);
    const char* want[] = {"$_save_0", "$_save_3", "$_save_4", "$_save_5"};  // 1 is no save window, 2 lacks the flag
    for (int i = 0; i < 4; ++i) EXPECT_STREQ(record.entries[i].name, want[i]) << i;
    // Entry 1 holds the window made with i = 3, as two were skipped: x is 100 + 10 * 3 = 130 and
    // the option is its mode, 3.
    EXPECT_EQ(record.entries[1].x, 130);
    EXPECT_EQ(record.entries[1].width, 300);
    EXPECT_EQ(record.entries[1].height, 48);
    EXPECT_EQ(record.entries[1].option, 3u);
    EXPECT_EQ(record.entries[1].placementH, 0);
    EXPECT_EQ(record.entries[1].placementV, 3);

    std::uint8_t bytes[kSavedWindowRecordSize];
    encodeSavedWindows(record, bytes);
    // Removes the originals first, so the four windows counted below can only be restored ones.
    manager->destroyAllScreens();
    frame();
    ASSERT_TRUE(manager->setSavedWindows(bytes, sizeof bytes));
    EXPECT_EQ(manager->restoreSavedWindows(), 4);
    frame();
    ASSERT_EQ(windows().size(), 4u);
    EXPECT_EQ(windows()[3]->getName(), FixedName::fromText("$_save_5"));
}

// Global because the zone source is passed as a plain function pointer, which cannot carry state
// of its own.
std::int32_t gZone = -1;
std::int32_t zoneState() { return gZone; }

// The choices of a restart window by their meanings in zone states that allow a restart or not.
TEST_F(GuiSavedWindowsTest, RestartChoicesFollowTheirMeanings) {
    GuiManager::setZoneStateSource(&zoneState);
    struct Case {
        const char* text;
        std::int32_t zone;
        // Its length is also the expected number of choices, checked before the vector is indexed.
        std::vector<bool> enabled;  // after all choices were disabled first
    };
    const Case cases[] = {
        {"Restart?|Yes|No", 23, {false, false}},        // meaning 1 off, meaning 2 untouched
        {"Restart?|Yes|No", 5, {true, false}},
        {"Restart?|A|B|C", 27, {true, false, false}},   // meaning 0 stays while the test fails
        {"Restart?|Only", 5, {false}},                  // meaning 2 is never touched
        {"Restart?|1|2|3|4|5", 5, {false, false, false, false, false}},  // no meanings: untouched
        {"Restart?", 5, {}},
    };
    for (const Case& c : cases) {
        gZone = c.zone;
        GuiMessageWindow* window = make("#PAUSERESTART", c.text, 0, 400, 0, 0, 0);
        ASSERT_NE(window, nullptr);
        ASSERT_EQ(window->choiceCount(), std::int32_t(c.enabled.size())) << c.text;
        // Starting from disabled, a choice found enabled must have been switched on by
        // updateRestartChoices. In zone 5, "Yes|No" ends with the first on and the second still
        // off.
        for (std::int32_t i = 0; i < window->choiceCount(); ++i) window->setChoiceDisabled(i, true);
        manager->updateRestartChoices(window);
        for (std::int32_t i = 0; i < window->choiceCount(); ++i)
            EXPECT_EQ(!window->isChoiceDisabled(i), c.enabled[std::size_t(i)])
                << c.text << " zone " << c.zone << " choice " << i;
        // Removes the window before the next case reuses the same name.
        manager->destroyProduct(window->getId(), true);
        frame();
    }
    // Passing null must be harmless.
    manager->updateRestartChoices(nullptr);
    // The source is set on the class, not on this fixture's manager, so it is cleared for later
    // tests.
    GuiManager::setZoneStateSource(nullptr);
}

TEST_F(GuiSavedWindowsTest, ChoicesSplitOutsideControlSpans) {
    // The literal is split after \x05 because a following "a" would be read as another hex digit.
    // Of the three bars, the one between the \x05 bytes stays in the message and the other two
    // separate the choices.
    GuiMessageWindow* window = make("w", "Take\x05" "a|b\x05" " it?|Yes|No", 0, 0, 0, 0, 0);
    ASSERT_NE(window, nullptr);
    EXPECT_STREQ(window->message(), "Take\x05" "a|b\x05" " it?");
    ASSERT_EQ(window->choiceCount(), 2);
    EXPECT_STREQ(window->choice(0), "Yes");
    EXPECT_STREQ(window->choice(1), "No");
    EXPECT_FALSE(window->isChoiceDisabled(1));
}

}  // namespace
}  // namespace vireo::gui::test
