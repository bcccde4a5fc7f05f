// The main menu's quest log for one category ("#QuestList"): per region the revealed quests of
// that category (0 main, 1 ordinary, 2 bulletin board), one row each with a state glyph, a
// notice mark and a bulletin icon; four region tabs, a sort menu over it and the quest window
// on decide. Rows come from "r_quest_ctrl" and the database's quest bits; they are a popup
// list box of 14 rows (15 cells) with the screen's own scroll bar beside it. The cells are
// labels over a plain component where the common resource's row parts are missing. GUI
// thread, under the lock.
#pragma once
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/component/GuiVirtualListBox.h>
#include <app/common/gui/core/GuiProduct.h>

#include <Kiva/Engine/Common/FixedName.h>

#include <cstdint>
#include <string>

namespace vireo::ds {
class Datasheet;
}

namespace vireo::gui {

struct GuiLoadRequest;
class GuiMainQuestList;

// What the quest screens ask of the field and the script machine, which the GUI sits beside:
// the game installs it at start-up. Without it (or without an entry) the answers are absent:
// area 0, no remaining days, an empty name, counts 0.
struct GuiQuestServices {
    // The player's current main area (1..), 0 without a player.
    std::int32_t (*mainArea)() = nullptr;
    // Days left of a bulletin-board quest, 0 when none or unknown.
    std::int32_t (*remainingCount)(std::int32_t questNumber) = nullptr;
    // The script item name the field holds for the quest.
    FixedName (*scriptItemName)(std::int32_t questNumber) = nullptr;
    // A static int method of a script class called with one int; 0 when it cannot run.
    std::int32_t (*callScriptInt)(const char* className, const char* method, std::int32_t value) = nullptr;
    // A static method of a script class taking and answering a name; empty when it cannot run.
    FixedName (*callScriptName)(const char* className, const char* method, const FixedName& value) = nullptr;
};
void setQuestServices(const GuiQuestServices* services);  // null: absent answers
const GuiQuestServices& questServices();

// A text label that keeps its own text: a "$" id resolved in the current language when set,
// or a literal as it is.
class GuiQuestTextLabel : public GuiTextLabel {
public:
    void setText(const char* idOrLiteral);
    void setLiteral(const char* text);
    const char* text() const { return text_.c_str(); }

private:
    std::string text_;
};

namespace questlog {

// Quest numbers: 1..1000 ordinary, 1001..2000 bulletin board, above 2000 main.
std::int32_t categoryOfNumber(std::int32_t number);
// The quest window's kind: 1 ordinary, 2 bulletin board, 0 main.
std::int32_t windowKindOfNumber(std::int32_t number);
// The "r_quest_ctrl" sheet (null when not loaded) and a record of it by key name.
const ds::Datasheet* questSheet();
const std::uint8_t* findQuestRecord(const FixedName& name);
std::int32_t questNumber(const std::uint8_t* record);
std::int32_t sortNumber(const std::uint8_t* record);
std::int32_t bulletinIcon(const std::uint8_t* record);  // 0..7
const char* titleText(const std::uint8_t* record);      // "" for none
// The row state of a quest: 2 with state bit 7, else 1 with bit 6, else 0.
std::int32_t rowState(std::int32_t number);
// The notice mark: 0 without the notice bit, 1 notice only, 2 notice and seen.
std::int32_t noticeMark(std::int32_t number);
// The two-byte state glyph of row state 1 or 2 for a language, terminated (out holds 3);
// empty for other states. The colour (0xAARRGGBB) goes with it; other states keep theirs.
void makeStateGlyph(char* out, std::int32_t state, std::int32_t language);
std::uint32_t stateColour(std::int32_t state);
// The region codes of a category and area 0..3 and the code every region accepts ("" none).
const char* regionCode(std::int32_t category, std::int32_t area);
const char* commonRegionCode(std::int32_t category);

// One entry of the sort: keys signed 32-bit.
struct SortEntry {
    FixedName name{};
    std::int32_t secondary = 0;
    std::int32_t primary = 0;
    std::int32_t rowState = 0;
    std::int32_t tertiary = 0;
};
// Secondary, then tertiary, then primary, each compared (never subtracted).
std::int32_t compareEntries(const SortEntry& x, const SortEntry& y);
// The list's quicksort over [0, count): its order of equal entries is part of the look.
void sortEntries(SortEntry* entries, std::int32_t count);

}  // namespace questlog

// One row: the state glyph, the title, the notice mark and the bulletin icon.
class GuiMainQuestListCell : public GuiComponent {
public:
    GuiMainQuestListCell();
    void setTitle(const char* text);
    void setState(std::int32_t state);
    void setMark(std::int32_t type);
    void setBulletinIcon(std::int32_t icon);
    // The row's height scale (1 unless the popup rows grow the cursor row).
    void setRowScale(float scale);
    // Where the row grows from: -1 its top (the first row), +1 its bottom (the last rows), 0
    // its middle.
    void setScaleOrigin(std::int32_t kind);

    // The common resource's row (a plain component without it).
    static constexpr std::int32_t kRowPart = 2145;
    GuiComponent* background = nullptr;
    GuiQuestTextLabel* titleLabel = nullptr;
    GuiQuestTextLabel* stateLabel = nullptr;
    GuiQuestTextLabel* markLabel = nullptr;
    GuiLabel* iconLabel = nullptr;  // the row part's last label, or one of the cell's own
    const char* iconText() const { return iconText_.c_str(); }
    std::int32_t questNumber = 0;
    std::int32_t iconIndex = 0;
    std::int32_t markType = 0;
    std::int32_t state = 3;
    FixedName questName{};
    // The widest title the row shows (380, 320 beside an icon), in pixels.
    std::int32_t titleLimit() const { return iconIndex != 0 ? 320 : 380; }

private:
    std::string iconText_;

};

// The list's rows: at most 512 quests, each its key name and row state; the policy of the
// screen's popup list box.
class GuiMainQuestListImpl {
public:
    static constexpr std::int32_t kMaxEntries = 512;
    static constexpr std::uint32_t kVisibleRows = 14;
    static constexpr std::int32_t kRowHeight = 28;
    static constexpr float kListWidth = 1280.0f;
    struct Entry {
        FixedName name{};
        std::int32_t rowState = 0;
    };
    // The quests of category (0..2) and area (0..3) whose state bit 0 is set, sorted by kind
    // (0 newest accepted first, 1 icon/state/order, 2 main descending, 4 the default). More
    // than 512 keep the first 512 (said once); without the sheet the list is empty (said once).
    void rebuild(std::int32_t category, std::int32_t area, std::int32_t kind);
    void refreshCell(GuiMainQuestListCell& cell, std::int32_t index) const;

    GuiComponent* createCell(std::uint32_t slot);
    std::uint32_t getCount() const { return count; }
    void refreshCell(GuiComponent* cell, std::uint32_t index);
    GuiActionObject::Vector getCursorOffset(std::uint32_t) const { return {94.0f, 14.0f, 0.0f, 0.0f}; }
    static void setRowScale(GuiComponent* cell, float scale);
    static void setScaleOrigin(GuiComponent* cell, std::int32_t kind);

    std::uint32_t count = 0;
    Entry entries[kMaxEntries];
};

// The region tabs: caption and four tabs, the selected one lit.
class CategoryTab : public GuiComponent {
public:
    CategoryTab();
    void next();
    void previous();
    void refresh();
    static constexpr std::int32_t kTabsPart = 1910;
    std::int32_t selectedArea = 0;
    GuiLabel* caption = nullptr;  // the label of header part 740, or one of the tab's own
    GuiActionObject* tabParts = nullptr;  // the common resource's tabs; null without them
    GuiLabel* tabs[4] = {};

private:
    std::string captionText_;
    std::string buttonTexts_[2];
    std::string tabNames_[4];
};

// The region's picture from the shop menu's package "gr_shop" (parts 0..3) with its caption.
// It asks for screen load 31 first; without the package the request is released and the
// pictures never show.
class CategoryImage : public GuiComponent {
public:
    explicit CategoryImage(std::int32_t area);
    ~CategoryImage() override;
    void update(float ms) override;
    void select(std::int32_t area);
    std::int32_t selectedArea = 0;
    GuiLoadRequest* loadRequest = nullptr;
    GuiResourceProvider* provider = nullptr;
    GuiQuestTextLabel* caption = nullptr;
    GuiActionObject* images[4] = {};

private:
    void build();
};

class GuiMainQuestList : public GuiProduct {
public:
    using ListBox = GuiVirtualPopupListBox<GuiMainQuestListImpl>;
    static constexpr std::int32_t kRowPitch = GuiMainQuestListImpl::kRowHeight;
    GuiMainQuestList(GuiComponent* statusContainer, std::int32_t category);
    ~GuiMainQuestList() override;

    void rebuildList(std::int32_t kind);
    void update(float ms) override;
    void activate() override;
    void deactivate() override;
    void getCursorRect(Vector* out) override;
    void onActivate() override;         // help text
    void onRefreshKeyGuide() override;  // header text

    // The input of one event (pressed and repeating buttons, already masked).
    void handleButtons(std::uint32_t pressed, std::uint32_t repeated, std::uint32_t held);
    bool moveCursor(std::int32_t step, bool noWrap);
    bool pageMove(std::int32_t direction);
    void changeRegion(bool forward);
    void openSortMenu();
    void decide();

    std::int32_t category() const { return category_; }
    std::int32_t cursor() const { return std::int32_t(list_->cursor); }
    std::int32_t top() const { return std::int32_t(list_->top); }
    const GuiMainQuestListImpl& rows() const { return list_->impl; }
    ListBox* listBox() const { return list_; }
    GuiMainQuestListCell* cell(std::int32_t i) const {
        return i >= 0 ? static_cast<GuiMainQuestListCell*>(list_->cellAt(std::uint32_t(i))) : nullptr;
    }
    CategoryTab* categoryTab() const { return tab_; }
    CategoryImage* categoryImage() const { return image_; }
    GuiComponent* content() const { return content_; }
    GuiMainScrollBar* scrollBar() const { return scrollBar_; }
    std::int32_t scrollBarCount() const { return scrollBar_->total; }
    bool detailOpen() const { return detailOpen_; }
    bool sortDimmed() const { return sortDimmed_; }

private:
    class Listener : public HidListener {
    public:
        void onInput(std::uint32_t hidId, GuiProduct* product) override;
    };
    float shownRow() const;

    Listener listener_;
    ListBox* list_ = nullptr;
    GuiMainScrollBar* scrollBar_ = nullptr;
    GuiComponent* statusContainer_;
    GuiComponent* content_ = nullptr;
    CategoryTab* tab_ = nullptr;
    CategoryImage* image_ = nullptr;
    std::int32_t category_;
    bool detailOpen_ = false;
    bool sortDimmed_ = false;
    std::uint8_t lastState_ = kConstructed;
};

}  // namespace vireo::gui
