#include <app/osdep/win/gui/GuiSaveLoadWin32.h>
#include <app/common/gui/core/GuiProductIds.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/text/GuiTextTables.h>
#include <app/common/io/Hid.h>
#include <app/common/main/SaveSlotManager.h>
#include <gtest/gtest.h>

#include "../../common/gui/TextTableWriter.h"

namespace gui = vireo::gui;

namespace {

// A GUI that keeps its windows in a map and answers questions as the test says.
class FakeGui : public gui::GuiManager {
public:
    std::int32_t findWindow(const char* name) override {
        auto it = open.find(name);
        return it == open.end() ? -1 : it->second;
    }
    void closeWindow(std::int32_t id) override {
        for (auto it = open.begin(); it != open.end(); ++it)
            if (it->second == id) {
                open.erase(it);
                return;
            }
    }
    std::int32_t openMessage(const char* window, const char* text, bool defaultNo, std::int32_t y) override {
        messages.push_back(std::string(window) + " " + text);
        heights.push_back({messages.back(), y});
        open[window] = ++nextId;
        return nextId;
    }
    std::int32_t openNotice(const char* window, const char* text, std::int32_t y, float seconds) override {
        messages.push_back(std::string(window) + " " + text + " notice");
        heights.push_back({messages.back(), y});
        noticeSeconds = seconds;
        open[window] = ++nextId;
        return nextId;
    }
    std::int32_t getAnswer(std::int32_t) override { return answer; }
    void playSound(std::int32_t n) override { sounds.push_back(n); }
    void recomputeInputFocus() override { ++focusRecomputes; }
    std::uint8_t getInputState() override { return inputState; }
    bool hasTexture(const char* name) override { return textures.count(name) != 0; }

    std::map<std::string, std::int32_t> open;
    std::vector<std::string> messages;
    std::vector<std::pair<std::string, std::int32_t>> heights;  // each window opened, at its height
    std::vector<std::int32_t> sounds;
    std::map<std::string, int> textures;
    std::int32_t nextId = 0;
    std::int32_t answer = kNoAnswer;
    float noticeSeconds = -1;
    std::uint8_t inputState = 0;
    int focusRecomputes = 0;
};

class FakeSlots : public vireo::main::SaveSlotManager {
public:
    explicit FakeSlots(int n) : count(n) {}
    std::int32_t lastUsedSlot(std::int32_t) override { return lastUsed; }
    void prepareThumbnail(std::int32_t) override {}
    bool slotRecord(std::int32_t slot, vireo::main::SaveSlotRecord* out) override {
        if (slot < 0 || slot >= count) return false;
        *out = {};
        std::snprintf(out->timeText, sizeof out->timeText, "time %d", slot);
        if (slot < int(descriptions.size()))
            std::snprintf(out->detail, sizeof out->detail, "%s", descriptions[std::size_t(slot)].c_str());
        const auto stored = numbers.find(slot);
        out->number = stored == numbers.end() ? slot : stored->second;
        out->damaged = slot == damagedSlot;
        return true;
    }
    bool newSlotRecord(vireo::main::SaveSlotRecord* out) override {
        *out = {};
        out->number = -1;
        std::snprintf(out->detail, sizeof out->detail, "%s", newDetail.c_str());
        return true;
    }
    bool saveNew() override { return ops.push_back("new"), true; }
    bool saveOver(std::int32_t s) override { return ops.push_back("over " + std::to_string(s)), true; }
    bool load(std::int32_t s) override { return ops.push_back("load " + std::to_string(s)), true; }
    bool isMachineDone() override { return done; }
    bool deleteSlot(std::int32_t slot, bool) override {
        if (!deleteWorks) return false;
        --count;
        if (screen) screen->onSlotChanged(slot);
        return true;
    }
    std::int32_t slotCount() override { return count; }
    bool isSpaceShort() override { return spaceShort; }
    std::uint32_t bytesNeeded() override { return 5000; }
    std::int32_t currentGameSlot() override { return current; }

    int count;
    std::int32_t lastUsed = -1;
    std::int32_t current = -1;
    bool done = false;
    bool deleteWorks = true;
    bool spaceShort = false;
    gui::GuiSaveLoadWin32* screen = nullptr;
    std::vector<std::string> ops;
    std::vector<std::string> descriptions;  // slot i's description text
    std::string newDetail;                  // the new-save entry's description
    int damagedSlot = -1;
    std::map<int, std::int32_t> numbers;    // a stored slot number other than the position
};

class SaveLoadScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(gui::createProductIds());
        gui::setGuiManager(&fake);
        vireo::io::confirmButtonMask = 0x20;
        vireo::io::cancelButtonMask = 0x80;
    }
    void TearDown() override {
        gui::setGuiManager(nullptr);
        vireo::main::setSaveSlotManager(nullptr);
        gui::destroyProductIds();
    }
    void use(FakeSlots& slots) { vireo::main::setSaveSlotManager(&slots); }
    static void press(gui::GuiSaveLoadWin32& s, std::uint32_t pressed, std::uint32_t moves = 0) { s.onInput({pressed, moves}); }
    // Opens the screen and runs the first updates as the owner does.
    static void enter(gui::GuiSaveLoadWin32& s) {
        s.open(true, true);
        s.update(0);
        s.restart();
        s.update(0);
    }
    FakeGui fake;
};

TEST_F(SaveLoadScreenTest, TheScreenAnswersItsOwnAccessorOnly) {
    FakeSlots slots(1);
    use(slots);
    gui::GuiSaveLoadWin32 s(false, 1, false, -1);
    EXPECT_EQ(s.getAccessor(gui::kAccessSaveLoadWin32), &s);
    EXPECT_EQ(s.getAccessor(gui::kAccessMessageWindow), nullptr);
    EXPECT_STREQ(s.getName().c_str(), "#SaveLoadWin32");
}

TEST_F(SaveLoadScreenTest, LoadModeWithNoSlotsGoesStraightToNoData) {
    FakeSlots slots(0);
    use(slots);
    gui::GuiSaveLoadWin32 s(false, 0, false, -1);
    EXPECT_EQ(s.getState(), 7);
    s.update(0);
    ASSERT_EQ(fake.messages.size(), 1u);
    EXPECT_EQ(fake.messages[0], "#SaveLoadMsg $xsave_07");
    EXPECT_EQ(s.getState(), 12);
    EXPECT_FALSE(s.getResult(nullptr));
}

TEST_F(SaveLoadScreenTest, SaveModeOffersTheNewEntryAndSavesIntoIt) {
    FakeSlots slots(3);
    use(slots);
    gui::GuiSaveLoadWin32 s(true, 3, false, -1);
    ASSERT_EQ(s.getEntryCount(), 4);
    EXPECT_TRUE(s.isNewSaveEntry(3));
    enter(s);
    EXPECT_EQ(s.getFocus(), 3);  // no current game: the last entry
    EXPECT_STREQ(s.getGuide(), "$pause_04|$m_res_fl_wmb06|$pause_11");
    press(s, 0x20);
    s.update(0);
    EXPECT_EQ(s.getState(), 3);
    s.update(0);
    EXPECT_EQ(fake.messages.back(), "#SaveLoadMsg $xsave_01|$theme_sel_yes|$theme_sel_no");
    s.update(0);
    EXPECT_EQ(s.getState(), 4);  // waits for the answer
    fake.answer = gui::GuiManager::kYes;
    s.update(0);
    EXPECT_EQ(s.getState(), 5);
    EXPECT_EQ(fake.messages.back(), "#SaveLoadMsg2 $xsave_03");
    ASSERT_EQ(slots.ops, std::vector<std::string>{"new"});
    s.update(0);
    EXPECT_EQ(s.getState(), 5);
    slots.done = true;
    s.update(0);
    std::int32_t slot = -1;
    ASSERT_TRUE(s.getResult(&slot));
    EXPECT_EQ(slot, 3);
}

TEST_F(SaveLoadScreenTest, FullListHasNoNewEntryUntilASlotIsDeleted) {
    FakeSlots slots(51);
    use(slots);
    gui::GuiSaveLoadWin32 s(true, 60, false, -1);  // cut to 51
    slots.screen = &s;
    EXPECT_TRUE(s.isListFull());
    EXPECT_EQ(s.getEntryCount(), 51);
    EXPECT_FALSE(s.isNewSaveEntry(51));
    enter(s);
    EXPECT_EQ(s.getFocus(), 50);
    press(s, vireo::io::pad::kRightButtonUp);
    s.update(0);
    EXPECT_EQ(s.getState(), 3);
    s.update(0);
    EXPECT_EQ(fake.messages.back(), "#SaveLoadMsg $xsave_24|$theme_sel_yes|$theme_sel_no");
    fake.answer = gui::GuiManager::kYes;
    s.update(0);
    EXPECT_EQ(s.getState(), 10);
    s.update(0);
    EXPECT_EQ(fake.messages.back(), "#SaveLoadMsg2 $xsave_25");
    EXPECT_FALSE(s.isListFull());
    EXPECT_EQ(s.getEntryCount(), 52);
    EXPECT_TRUE(s.isNewSaveEntry(51));
    EXPECT_TRUE(s.getEntry(50).disabled);
    EXPECT_EQ(s.getFocus(), 49);  // moved off the deleted entry before the new one came back
    fake.open.clear();
    s.update(0);
    EXPECT_EQ(s.getState(), 2);
}

TEST_F(SaveLoadScreenTest, RefusedDeleteShowsFailureAndReturns) {
    FakeSlots slots(2);
    slots.deleteWorks = false;
    use(slots);
    gui::GuiSaveLoadWin32 s(false, 2, false, -1);
    enter(s);
    press(s, vireo::io::pad::kRightButtonUp);
    fake.answer = gui::GuiManager::kYes;
    for (int i = 0; i < 4; ++i) s.update(0);
    EXPECT_EQ(fake.messages.back(), "#SaveLoadMsg2 $xsave_26");
    EXPECT_EQ(s.getState(), 11);
    fake.open.clear();
    s.update(0);
    EXPECT_EQ(s.getState(), 2);
}

TEST_F(SaveLoadScreenTest, NoAnswerGoesBackAndOverwriteAsksWithNoPreset) {
    FakeSlots slots(2);
    use(slots);
    gui::GuiSaveLoadWin32 s(true, 2, false, -1);
    enter(s);
    press(s, 0, vireo::io::pad::kLeftButtonRight);  // previous entry: slot 1
    EXPECT_EQ(s.getFocus(), 1);
    EXPECT_EQ(fake.sounds.back(), 5);
    press(s, 0x20);
    s.update(0);
    s.update(0);
    EXPECT_EQ(fake.messages.back(), "#SaveLoadMsg $xsave_02|$theme_sel_yes|$theme_sel_no");
    fake.answer = gui::GuiManager::kNo;
    s.update(0);
    EXPECT_EQ(s.getState(), 1);
    EXPECT_TRUE(slots.ops.empty());
    // The answered question goes, or it would keep the pad from the screen.
    EXPECT_EQ(fake.findWindow("#SaveLoadMsg"), -1);
    // The screen asks again on the next confirm, and a yes saves over the slot.
    fake.answer = gui::GuiManager::kNoAnswer;
    s.update(0);
    press(s, 0x20);
    s.update(0);
    s.update(0);
    EXPECT_EQ(s.getState(), 4);
    EXPECT_GE(fake.findWindow("#SaveLoadMsg"), 0);
    fake.answer = gui::GuiManager::kYes;
    s.update(0);
    EXPECT_EQ(fake.findWindow("#SaveLoadMsg"), -1);
    EXPECT_GE(fake.findWindow("#SaveLoadMsg2"), 0) << "the progress shows";
    EXPECT_EQ(slots.ops, std::vector<std::string>{"over 1"});
}

TEST_F(SaveLoadScreenTest, TooLittleSpaceClosesWithoutSaving) {
    FakeSlots slots(1);
    slots.spaceShort = true;
    use(slots);
    gui::GuiSaveLoadWin32 s(true, 1, false, -1);
    enter(s);
    press(s, 0x20);
    fake.answer = gui::GuiManager::kYes;
    for (int i = 0; i < 4; ++i) s.update(0);
    EXPECT_EQ(fake.messages.back(), "#SaveLoadMsg2 $trc_mes_08:5");  // (5000 + 512) / 1024
    EXPECT_EQ(s.getState(), 9);
    fake.open.erase("#SaveLoadMsg2");
    s.update(0);
    EXPECT_EQ(s.getState(), 12);
    EXPECT_TRUE(slots.ops.empty());
}

TEST_F(SaveLoadScreenTest, MovesStopAtTheEndsAndSkipDisabledEntries) {
    FakeSlots slots(4);
    use(slots);
    gui::GuiSaveLoadWin32 s(false, 4, false, -1);
    slots.screen = &s;
    enter(s);
    EXPECT_EQ(s.getFocus(), 3);
    press(s, 0, vireo::io::pad::kLeftButtonLeft);  // next: none after the last
    EXPECT_EQ(s.getFocus(), 3);
    s.onSlotChanged(2);
    press(s, 0, vireo::io::pad::kLeftButtonRight);
    EXPECT_EQ(s.getFocus(), 1);  // slot 2 is skipped
    press(s, 0, vireo::io::pad::kLeftButtonRight);
    press(s, 0, vireo::io::pad::kLeftButtonRight);
    EXPECT_EQ(s.getFocus(), 0);
    // Layout: usable entries 0, 1, 3 numbered 0, 1, 2; the focused tile rests at 488.
    EXPECT_FLOAT_EQ(s.getEntry(3).x, 488.0f + 50 * 260.0f);
    EXPECT_FLOAT_EQ(s.getListTargetX(), 260.0f * (0 - 52));
    EXPECT_FLOAT_EQ(s.getEntry(0).x + s.getListTargetX(), 488.0f);
    float x = 0, y = 0;
    ASSERT_TRUE(s.getPointer(&x, &y));
    EXPECT_EQ(x, 480.0f);
    EXPECT_EQ(y, 296.0f);
}

TEST_F(SaveLoadScreenTest, DeletedEntriesMoveTheFocusUntilNoneIsLeft) {
    FakeSlots slots(3);
    use(slots);
    gui::GuiSaveLoadWin32 s(false, 3, false, -1);
    enter(s);
    // Disabled under the focus: the next usable entry, else the one before.
    s.onSlotChanged(2);
    EXPECT_EQ(s.getFocus(), 1);
    s.onSlotChanged(1);
    EXPECT_EQ(s.getFocus(), 0);
    s.onSlotChanged(0);
    EXPECT_EQ(s.getFocus(), 0);  // nowhere to go
    press(s, 0x20);
    s.update(0);
    EXPECT_EQ(s.getState(), 7);  // no usable entry left
}

TEST_F(SaveLoadScreenTest, ThumbnailShowsOnlyAfterTheFullDelay) {
    FakeSlots slots(2);
    use(slots);
    fake.textures["00004d2_0000001"] = 1;
    gui::GuiSaveLoadWin32 s(false, 2, false, -1);
    enter(s);
    ASSERT_EQ(s.getFocus(), 1);
    s.update(999.0f);
    EXPECT_FALSE(s.getEntry(1).hasPicture);
    press(s, 0, vireo::io::pad::kLeftButtonRight);
    s.update(500.0f);
    press(s, 0, vireo::io::pad::kLeftButtonLeft);  // back: the timer starts again
    s.update(999.0f);
    EXPECT_FALSE(s.getEntry(1).hasPicture);
    s.update(1.0f);
    EXPECT_TRUE(s.getEntry(1).hasPicture);
    EXPECT_TRUE(s.getEntry(1).pictureVisible);
    EXPECT_FALSE(s.getEntry(0).hasPicture);
    // The picture is drawn: the named texture at 256 x 140, framing the tile by 4, and it
    // goes while another entry has the focus.
    s.update(0.0f);
    gui::GuiPrimitiveRectangle* picture = s.thumbnail(1);
    ASSERT_NE(picture, nullptr);
    EXPECT_FALSE(picture->flags & gui::kObjectHidden);
    ASSERT_NE(picture->data, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(picture->data), 15), "00004d2_0000001");
    EXPECT_EQ(picture->width, 256);
    EXPECT_EQ(picture->height, 140);
    EXPECT_EQ(picture->position.x, -4.0f);
    EXPECT_EQ(picture->position.y, -4.0f);
    EXPECT_TRUE(s.thumbnail(0)->flags & gui::kObjectHidden);
    press(s, 0, vireo::io::pad::kLeftButtonRight);
    s.update(0.0f);
    EXPECT_TRUE(picture->flags & gui::kObjectHidden);
}

TEST_F(SaveLoadScreenTest, InitialFocusFollowsTheLastUsedSlotButNotTheGameEntry) {
    struct Case {
        bool save;
        int slots;
        std::int32_t current, lastUsed;
        bool gameEntry;
        std::int32_t gameIndex, focus;
    } cases[] = {
        {false, 5, 2, 1, false, -1, 1}, {false, 5, 2, -1, false, -1, 4}, {false, 5, 2, 9, false, -1, 4},
        {true, 5, 2, 1, true, 1, 5},    {true, 5, 2, 5, true, 5, 4},     {false, 5, -1, 1, false, -1, 4},
    };
    for (const Case& c : cases) {
        FakeSlots slots(c.slots);
        slots.current = c.current;
        slots.lastUsed = c.lastUsed;
        use(slots);
        gui::GuiSaveLoadWin32 s(c.save, c.slots, c.gameEntry, c.gameIndex);
        enter(s);
        EXPECT_EQ(s.getFocus(), c.focus) << c.save << " " << c.lastUsed << " " << c.gameIndex;
    }
}

TEST_F(SaveLoadScreenTest, InputIsRefusedDuringTextEntryAndCancelCloses) {
    FakeSlots slots(2);
    use(slots);
    gui::GuiSaveLoadWin32 s(false, 2, false, -1);
    enter(s);
    fake.inputState = gui::GuiManager::kTextEntryActive;
    press(s, 0x20);
    s.update(0);
    EXPECT_EQ(s.getState(), 2);
    fake.inputState = 0;
    press(s, 0x80);
    EXPECT_EQ(fake.sounds.back(), 3);
    EXPECT_EQ(s.getState(), 12);
    EXPECT_FALSE(s.isActive());
    EXPECT_TRUE(s.isAbandoned()) << "its owner stops waiting for a result";
}

// The GUI hands the focus screen's pad to its listener: the screen's own, from its first
// update while active, until it closes.
TEST_F(SaveLoadScreenTest, TheActiveScreenTakesThePadThroughItsListenerUntilItCloses) {
    FakeSlots slots(2);
    use(slots);
    gui::GuiSaveLoadWin32 s(false, 2, false, -1);
    EXPECT_EQ(s.getListener(), nullptr);
    enter(s);
    EXPECT_EQ(s.getListener(), s.getHidListener());
    EXPECT_EQ(s.getHidId(), gui::GuiProduct::kFirstPadHidId);
    EXPECT_FALSE(s.isAbandoned());
    s.close(true);
    s.update(0);
    EXPECT_EQ(s.getListener(), nullptr);
}

// The owner's restart may come before the screen's first update: the focus is chosen then,
// so a confirm takes the last slot instead of nothing.
TEST_F(SaveLoadScreenTest, ARestartBeforeTheFirstUpdateStillChoosesTheFocus) {
    FakeSlots slots(3);
    use(slots);
    gui::GuiSaveLoadWin32 s(false, 3, false, -1);
    s.open(true, true);
    s.restart();
    s.update(0);
    EXPECT_EQ(s.getFocus(), 2);
    press(s, 0x20);
    s.update(0);
    EXPECT_EQ(s.getState(), 3);
    // Its question has the pad: the screen is no focus candidate until it is answered.
    s.update(0);
    EXPECT_EQ(s.getState(), 4);
    EXPECT_FALSE(s.flags() & gui::GuiProduct::kFlagFocusable);
    fake.answer = gui::GuiManager::kNo;
    s.update(0);
    s.update(0);
    EXPECT_EQ(s.getState(), 2);
    EXPECT_TRUE(s.flags() & gui::GuiProduct::kFlagFocusable);
}

}  // namespace

TEST_F(SaveLoadScreenTest, DescriptionFormsAndThumbnailsOnRequest) {
    struct Case {
        bool saveMode;
        std::int32_t kind;
        const char* line;
    };
    const Case cases[] = {{true, 0, "$xsave_04"}, {true, 1, "$xsave_05"}, {false, 0, "$xsave_14"}, {false, 1, "$xsave_15"}};
    for (const Case& c : cases) {
        FakeSlots slots(2);
        use(slots);
        gui::GuiSaveLoadWin32 s(c.saveMode, 2, false, -1);
        fake.open["#SaveLoadMsg2"] = 99;
        s.showDescription(c.kind);
        EXPECT_EQ(fake.messages.back(), std::string("#SaveLoadMsg3 ") + c.line) << c.saveMode << c.kind;
        EXPECT_EQ(fake.open.count("#SaveLoadMsg2"), 0u) << "the progress window closes";
        EXPECT_FALSE(s.isIdle());
    }

    FakeSlots slots(3);
    use(slots);
    fake.textures["00004d2_0000002"] = 1;
    gui::GuiSaveLoadWin32 s(false, 3, false, -1);
    s.createThumbnail(1);
    EXPECT_FALSE(s.getEntry(1).hasPicture) << "no texture, no picture";
    s.createThumbnail(2);
    EXPECT_TRUE(s.getEntry(2).hasPicture);
    s.createThumbnail(3);
    s.createThumbnail(-1);  // outside the list: nothing
    EXPECT_FALSE(s.getEntry(0).hasPicture);
}

// A save icon's picture that comes after the focus rested its delay shows then; one that goes
// takes the thumbnail with it, and the focused entry waits its delay again for the next.
TEST_F(SaveLoadScreenTest, AnIconPictureThatComesLateShowsAndOneThatGoesTakesItsThumbnail) {
    FakeSlots slots(2);
    use(slots);
    gui::GuiSaveLoadWin32 s(false, 2, false, -1);
    enter(s);
    const std::int32_t focus = s.getFocus();
    ASSERT_GE(focus, 0);
    const std::string name = std::string("00004d2_000000") + char('0' + focus);
    s.onThumbnailPicture(focus, true);  // still waiting: the delay decides
    EXPECT_FALSE(s.getEntry(focus).hasPicture);
    s.update(gui::GuiSaveLoadWin32::kThumbnailDelay);
    EXPECT_EQ(s.getEntry(focus).thumbnail.state, 2);
    EXPECT_FALSE(s.getEntry(focus).hasPicture) << "no picture yet";
    fake.textures[name] = 1;
    s.onThumbnailPicture(focus, true);
    EXPECT_TRUE(s.getEntry(focus).hasPicture);
    EXPECT_TRUE(s.getEntry(focus).pictureVisible);

    fake.textures.erase(name);
    s.onThumbnailPicture(focus, false);
    EXPECT_FALSE(s.getEntry(focus).hasPicture);
    EXPECT_FALSE(s.getEntry(focus).pictureVisible);
    EXPECT_EQ(s.getEntry(focus).thumbnail.state, 1);
    fake.textures[name] = 1;
    s.update(gui::GuiSaveLoadWin32::kThumbnailDelay);
    EXPECT_TRUE(s.getEntry(focus).hasPicture) << "the next picture shows after the delay";
    s.onThumbnailPicture(-1, false);  // outside the list: nothing
    s.onThumbnailPicture(2, true);
}

namespace vireo::test {
namespace {

// A slot's frame is the base size less the (negative) margin on each side, and the slots stand
// a frame and a gap apart: 248 x 132, 260 apart, never the base 256 x 140.
TEST(SaveLoadScreenSlots, FramesAreTheBaseSizeLessTheMarginOnEachSide) {
    using S = gui::GuiSaveLoadWin32;
    struct Row {
        std::int32_t value, expected;
    } rows[] = {{S::kSlotBaseWidth, 256}, {S::kSlotBaseHeight, 140}, {S::kSlotMargin, -4}, {S::kSlotGap, 12},
                {S::kSlotWidth, 248},     {S::kSlotHeight, 132},     {S::kSlotWidth + S::kSlotGap, 260}};
    for (const Row& row : rows) EXPECT_EQ(row.value, row.expected);
}

// What the list draws: a tile for every usable entry, at its place in the list, the focused
// one in its own colour; the list slides so that the focused tile stands at (488, 230).
TEST_F(SaveLoadScreenTest, TheListDrawsATileForEachUsableEntryWithTheFocusedOneAt488And230) {
    FakeSlots slots(3);
    use(slots);
    gui::GuiSaveLoadWin32 s(true, 3, false, -1);
    enter(s);
    ASSERT_NE(s.listFrame(), nullptr);
    for (std::int32_t i = 0; i < 4; ++i) {
        gui::GuiPrimitiveRectangle* tile = s.tile(i);
        ASSERT_NE(tile, nullptr) << i;
        EXPECT_FALSE(s.tileFrame(i)->flags & gui::kObjectHidden) << i;
        EXPECT_EQ(tile->width, 248) << i;
        EXPECT_EQ(tile->height, 132) << i;
        EXPECT_EQ(s.tileFrame(i)->position.x + s.listFrame()->position.x, 488.0f + 260.0f * float(3 - i)) << i;  // the earlier slots stand to the right
        EXPECT_EQ(s.tileFrame(i)->position.y, 230.0f) << i;
    }
    EXPECT_EQ(s.tile(4), nullptr);
    std::uint8_t focused[4];
    std::memcpy(focused, s.tile(3)->corners[0], 4);
    EXPECT_NE(std::memcmp(focused, s.tile(2)->corners[0], 4), 0);
    // One step: the list slides over 150 ms, the colours follow the focus.
    press(s, 0, vireo::io::pad::kLeftButtonRight);  // the previous entry
    const std::int32_t now = s.getFocus();
    ASSERT_NE(now, 3);
    s.update(75.0f);
    const float halfway = s.listFrame()->position.x;
    s.update(75.0f);
    EXPECT_EQ(s.tileFrame(now)->position.x + s.listFrame()->position.x, 488.0f);
    EXPECT_NE(halfway, s.listFrame()->position.x);
    EXPECT_EQ(std::memcmp(s.tile(now)->corners[0], focused, 4), 0);
    EXPECT_NE(std::memcmp(s.tile(3)->corners[0], focused, 4), 0);
}

TEST_F(SaveLoadScreenTest, ADeletedEntryLeavesTheListAndTheOthersCloseUp) {
    FakeSlots slots(3);
    use(slots);
    gui::GuiSaveLoadWin32 s(false, 3, false, -1);
    slots.screen = &s;
    enter(s);
    s.onSlotChanged(1);
    s.update(150.0f);
    EXPECT_TRUE(s.tileFrame(1)->flags & gui::kObjectHidden);
    EXPECT_EQ(s.tileFrame(0)->position.x - s.tileFrame(2)->position.x, 260.0f);
}

}  // namespace
}  // namespace vireo::test

namespace {

TEST_F(SaveLoadScreenTest, LabelsTakeThePlayTimeFromTheDescriptionAndConfirmNeedsASelection) {
    FakeSlots slots(3);
    slots.descriptions = {"Play 012:34:56", "", "abc123:4"};
    use(slots);
    gui::GuiSaveLoadWin32 s(false, 3, false, -1);
    // Nothing is selected before the first update: the confirm asks for nothing.
    ASSERT_LT(s.getFocus(), 0);
    s.markSelectedSlot();
    EXPECT_FALSE(s.isConfirmRequested());
    enter(s);
    for (std::int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(std::string(s.getEntry(i).label.insert), "time " + std::to_string(i)) << "the saved time, " << i;
    EXPECT_STREQ(s.getEntry(0).label.playTime, "012:34:56");
    EXPECT_STREQ(s.getEntry(1).label.playTime, "");  // no description: no play time
    EXPECT_STREQ(s.getEntry(2).label.playTime, "123:4");
    EXPECT_STREQ(s.getEntry(2).label.slotNumber, "2");
    ASSERT_GE(s.getFocus(), 0);
    s.markSelectedSlot();
    EXPECT_TRUE(s.isConfirmRequested());
}

}  // namespace

namespace {

// The lines around the list: the mode's title, the focused entry's name and detail, the help
// line of the mode and the current game's slot, and the button guide, gone while a save runs.
TEST_F(SaveLoadScreenTest, TheLinesNameTheModeTheFocusedEntryItsDetailTheHelpAndTheButtons) {
    const std::vector<std::uint8_t> table = gui::test::plainTable({
        {"$xsave_09", "Save"}, {"$xsave_10", "Load"}, {"$save_new", "New save"}, {"$xsave_17", "Damaged"},
        {"$xsave_08", "Slot \xF4\x40, first, second"}, {"$xsave_06", "Played \xF4\x40"},
        {"$xsave_00", "Pick a slot"}, {"$xsave_23", "Yours is \xF4\x40"}, {"$xsave_11", "Pick a game"},
        {"$pause_04", "Choose"}, {"$m_res_fl_wmb06", "Back"}, {"$pause_11", "Delete"}, {"$save_suba", "Journal"},
    });
    const auto name = ::FixedName::fromText("system");
    ASSERT_EQ(gui::api::loadTextResource(name, table.data(), table.size()), 0);

    {
        SCOPED_TRACE("load: the last slot, then a damaged one");
        FakeSlots slots(3);
        slots.descriptions = {"000:00:01", "000:00:02", "012:34:56"};
        slots.damagedSlot = 1;
        use(slots);
        gui::GuiSaveLoadWin32 s(false, 3, false, -1);
        enter(s);
        EXPECT_STREQ(s.titleText(), "Load");
        EXPECT_STREQ(s.nameText(), "Slot 3, first") << "the stored number + 1, cut at the second comma";
        EXPECT_STREQ(s.detailText(), "Played 012:34:56");
        EXPECT_STREQ(s.helpText(), "Pick a game");
        // A header read after the screen showed: the tile and the lines follow it.
        slots.descriptions[2] = "099:00:00";
        s.update(0);
        EXPECT_STREQ(s.getEntry(2).label.playTime, "099:00:00");
        EXPECT_STREQ(s.detailText(), "Played 099:00:00");
        press(s, 0, vireo::io::pad::kLeftButtonRight);
        s.update(0);
        EXPECT_STREQ(s.nameText(), "Damaged");
        EXPECT_STREQ(s.detailText(), "");
    }
    {
        SCOPED_TRACE("save without a game slot: the new entry, and no guide while the save runs");
        FakeSlots slots(1);
        slots.newDetail = "001:02:03";
        use(slots);
        gui::GuiSaveLoadWin32 s(true, 1, false, -1);
        enter(s);
        EXPECT_STREQ(s.titleText(), "Save");
        EXPECT_STREQ(s.nameText(), "New save");
        EXPECT_STREQ(s.detailText(), "Played 001:02:03");
        EXPECT_STREQ(s.helpText(), "Pick a slot");
        const std::string guide = s.guideText();
        const std::size_t choose = guide.find("Choose"), back = guide.find("Back"), del = guide.find("Delete");
        ASSERT_NE(del, std::string::npos) << guide;
        EXPECT_LT(choose, back);
        EXPECT_LT(back, del);
        press(s, 0x20);
        s.update(0);
        s.update(0);
        fake.answer = gui::GuiManager::kYes;
        s.update(0);
        ASSERT_EQ(s.getState(), 5);
        EXPECT_STREQ(s.guideText(), "");
    }
    {
        SCOPED_TRACE("save with a game slot: its name in the help line; the game entry goes by its own slot");
        FakeSlots slots(2);
        slots.current = 4;
        slots.lastUsed = 0;
        use(slots);
        gui::GuiSaveLoadWin32 s(true, 2, true, 1);
        enter(s);
        EXPECT_STREQ(s.helpText(), "Yours is Save Data 5");
        press(s, 0, vireo::io::pad::kLeftButtonLeft);
        s.update(0);
        ASSERT_EQ(s.getFocus(), 1);
        EXPECT_STREQ(s.nameText(), "Save Data 2") << "not the current game's slot 4";
    }
    {
        // The second save of a run: the first made the automatic slot (the game entry) and then
        // slot 0, which is now the current game's slot. The two tiles name two slots.
        SCOPED_TRACE("the automatic slot beside the slot saved into");
        FakeSlots slots(2);
        slots.numbers = {{0, 50}, {1, 0}};
        slots.current = 0;
        slots.lastUsed = 1;
        use(slots);
        gui::GuiSaveLoadWin32 s(true, 2, true, 0);
        enter(s);
        EXPECT_STREQ(s.helpText(), "Yours is Save Data 1");
        EXPECT_STREQ(s.getEntry(0).label.name, "Journal") << "the save data's title";
        EXPECT_STREQ(s.getEntry(1).label.name, "Slot 1, first");
        EXPECT_STRNE(s.tileText(0), s.tileText(1));
        ASSERT_EQ(s.getFocus(), 1);
        EXPECT_STREQ(s.nameText(), "Slot 1, first");
        // After a save into slot 1 the automatic slot's tile still names itself.
        slots.current = 1;
        s.update(0);
        EXPECT_STREQ(s.getEntry(0).label.name, "Journal");
        EXPECT_STREQ(s.helpText(), "Yours is Save Data 2");
    }
    gui::api::unloadTextResource(name);
}

}  // namespace

namespace {

// Each tile names its entry as the name line does, then says when the slot was saved and its
// play time; the new-save entry and a damaged slot say their name only, with no time.
TEST_F(SaveLoadScreenTest, EveryTileNamesItsSlotAndSaysWhenItWasSavedAndItsPlayTime) {
    const std::vector<std::uint8_t> table = gui::test::plainTable({
        {"$save_new", "New save"}, {"$xsave_17", "Damaged"}, {"$xsave_08", "Slot \xF4\x40, first, second"},
        {"$ps3svstr0", "Saved \xF4\x40"}, {"$xsave_06", "Played \xF4\x40"},
    });
    const auto name = ::FixedName::fromText("system");
    ASSERT_EQ(gui::api::loadTextResource(name, table.data(), table.size()), 0);
    FakeSlots slots(3);
    slots.descriptions = {"000:00:06", "000:12:00", "011:00:00"};
    slots.damagedSlot = 1;
    use(slots);
    gui::GuiSaveLoadWin32 s(true, 3, false, -1);
    enter(s);
    ASSERT_EQ(s.getEntryCount(), 4);
    EXPECT_STREQ(s.tileText(0), "Slot 1, first\nSaved time 0\nPlayed 000:00:06");
    EXPECT_STREQ(s.tileText(1), "Damaged");
    EXPECT_STREQ(s.tileText(2), "Slot 3, first\nSaved time 2\nPlayed 011:00:00");
    EXPECT_STREQ(s.tileText(3), "New save");
    for (std::int32_t i : {1, 2, 3})
        EXPECT_EQ(std::string(s.tileText(i)).find("000:00:06"), std::string::npos) << "another slot's time on " << i;
    gui::api::unloadTextResource(name);
}

// A save that worked shows its notice in the outcome window, which has the pad and goes by
// itself; the screen is busy until it has gone. A failed save, or a load, shows none here.
TEST_F(SaveLoadScreenTest, ASuccessfulSaveShowsTheSavedNoticeUntilItCloses) {
    FakeSlots slots(1);
    use(slots);
    gui::GuiSaveLoadWin32 s(true, 1, false, -1);
    enter(s);
    press(s, 0x20);
    s.update(0);
    s.update(0);
    fake.answer = gui::GuiManager::kYes;
    s.update(0);
    ASSERT_EQ(s.getState(), 5);
    slots.done = true;
    s.update(0);
    ASSERT_TRUE(s.getResult(nullptr));
    EXPECT_TRUE(s.isIdle());
    s.reportResult(true);
    EXPECT_EQ(fake.messages.back(), "#SaveLoadMsg3 $xsave_05 notice");
    EXPECT_EQ(fake.open.count("#SaveLoadMsg2"), 0u) << "the progress window stays over it";
    EXPECT_GT(fake.noticeSeconds, 0.0f);
    EXPECT_FALSE(s.isIdle());
    fake.closeWindow(fake.open["#SaveLoadMsg3"]);
    EXPECT_TRUE(s.isIdle());

    const std::size_t before = fake.messages.size();
    s.reportResult(false);
    gui::GuiSaveLoadWin32 load(false, 1, false, -1);
    enter(load);
    load.reportResult(true);
    EXPECT_EQ(fake.messages.size(), before);
}

// The lines around the list stand centred across the screen, as its windows do.
TEST_F(SaveLoadScreenTest, TheLinesAroundTheListAreCentredOnTheScreen) {
    FakeSlots slots(2);
    use(slots);
    gui::GuiSaveLoadWin32 s(false, 2, false, -1);
    enter(s);
    for (int i = 0; i < gui::GuiSaveLoadWin32::kLineCount; ++i) {
        const gui::GuiTextLabel* line = s.line(i);
        ASSERT_NE(line, nullptr) << i;
        EXPECT_EQ(line->position.x, 0.0f) << i;
        EXPECT_EQ(line->boxWidth, 1280) << i;
        EXPECT_EQ(line->alignmentKind, 3u) << "centred at the top, " << i;
    }
    EXPECT_EQ(s.line(gui::GuiSaveLoadWin32::kLineCount), nullptr);
}

}  // namespace

namespace {

// The windows the screen opens stand between its help line and its button guide: none covers
// the focused entry's name, its detail or the help (a "Loading..." box once stood over the
// detail line). The lines are one line high (28); a message window's body is its text lines
// and a frame: a question of three lines stands 106 high, a notice of one line 56 (both
// measured on the game's frames).
TEST_F(SaveLoadScreenTest, ItsWindowsStandBetweenTheHelpLineAndTheButtonGuide) {
    constexpr float kLineHeight = 28.0f;
    constexpr std::int32_t kQuestionHeight = 106, kNoticeHeight = 56;
    FakeSlots slots(2);
    slots.descriptions = {"000:00:01", "000:00:02"};
    use(slots);
    auto runFlow = [&](gui::GuiSaveLoadWin32& s) {
        enter(s);
        press(s, 0x20);
        s.update(0);
        s.update(0);
        fake.answer = gui::GuiManager::kYes;
        s.update(0);
        slots.done = true;
        s.update(0);
        s.reportResult(true);
        s.showDescription(1);
    };
    gui::GuiSaveLoadWin32 save(true, 2, false, -1), load(false, 2, false, -1);
    for (gui::GuiSaveLoadWin32* s : {&save, &load}) {
        SCOPED_TRACE(s == &save ? "save" : "load");
        fake.heights.clear();
        fake.answer = gui::GuiManager::kNoAnswer;
        slots.done = false;
        runFlow(*s);
        const float helpBottom = s->line(3)->position.y + kLineHeight, guideTop = s->line(4)->position.y;
        ASSERT_GE(fake.heights.size(), 3u) << "a question, a progress window and a description";
        for (const auto& [window, y] : fake.heights) {
            const bool question = window.find('|') != std::string::npos;
            EXPECT_GE(float(y), helpBottom) << window;
            EXPECT_LE(float(y + (question ? kQuestionHeight : kNoticeHeight)), guideTop) << window;
        }
    }
}

}  // namespace
