// "#MainScoreResult": the boss battles with a stored best result, one difficulty at a time,
// each row the boss's name and the rank as a coloured medal with a digit (grey rows have no
// result at the shown difficulty). Confirm replays the stored result in the battle result
// screen. Mode 0 comes from the archive (the difficulty can be stepped); mode 1 is the main
// menu's score page: the difficulty is fixed and the result screen asks whether to fight the
// boss again, which stores the GUI manager's main-menu exit (setMainMenuExit: situation,
// difficulty) and closes the main menu. Holds "book" while open. The rows are a list box of 15
// rows (16 cells) with its own scroll bar; no row ever grows. The model preview waits for the
// main menu's model viewer: without one it does nothing. GUI thread.
#pragma once
#include <app/common/db/battle/DatabaseBattleResult.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/component/GuiVirtualListBox.h>
#include <app/common/gui/core/GuiProduct.h>
#include <app/common/gui/product/mainmenu/GuiMainArchiveRows.h>
#include <app/common/gui/text/GuiString.h>
#include <app/common/gui/util/GuiButtonUtil.h>

#include <Kiva/Engine/Common/FixedName.h>

#include <cstdint>

namespace vireo::gui {

class GuiFontLabel;
class GuiMainMenu;
class GuiMainScrollBar;

struct BossListEntry {
    FixedName name{};
    bool has[3] = {false, false, false};
    db::BattleScore records[3] = {};
    std::int32_t sortKey = -1;
};

// The rows of the boss list; the policy of its list box.
struct BossListImpl {
    static constexpr std::int32_t kCapacity = 128;
    static constexpr std::uint32_t kVisibleRows = 15;
    static constexpr std::int32_t kRowHeight = 28;
    static constexpr float kListWidth = 436.0f;
    BossListEntry entries[kCapacity];
    std::int32_t count = 0;
    std::int32_t resultCount[3] = {0, 0, 0};
    std::int32_t difficulty = 1;

    // The "r_bt_score_rslt" rows with a stored result at some difficulty, by ascending sort
    // id (equal ids in sheet order). Past 128 such rows the 128 smallest sort ids stay and the
    // rest is reported once.
    void build();
    // The next (forward) or previous difficulty with results or equal to the game's own, among
    // 0..1 (0..2 while "flg_sys_fined" is set); d itself when none.
    std::int32_t stepDifficulty(std::int32_t d, bool forward) const;
    // The entry at index; an empty one past the end or outside.
    const BossListEntry& entry(std::int32_t index) const;
    const db::BattleScore* record(std::int32_t index) const;

    GuiComponent* createCell(std::uint32_t slot);
    std::uint32_t getCount() const { return std::uint32_t(count); }
    // The name (grey without a record at the shown difficulty) and the rank; past the count
    // an empty row.
    void refreshCell(GuiComponent* cell, std::uint32_t index);
    GuiActionObject::Vector getCursorOffset(std::uint32_t) const { return {66.0f, 14.0f, 0.0f, 0.0f}; }
    // The rows never grow.
    static void setRowScale(GuiComponent*, float) {}
    static void setScaleOrigin(GuiComponent*, std::int32_t) {}
};

// What a row's medal shows for a record: hidden, the loop action (41 red, 35 green, 43
// yellow) and the digit ("" without a record).
struct BossRank {
    bool medalShown = false;
    std::uint32_t action = 0;
    char digit[8] = {};
};
BossRank bossRankOf(const db::BattleScore* record);

// One row: the row parts (main-menu part 1855 with the name 1862, the medal 1865 and the digit
// 2095) or, without them, a name label and a digit of its own that takes the medal's colour.
class BossListCell : public GuiComponent {
public:
    BossListCell();
    void setName(const FixedName& name, bool grey);
    void showRank(const db::BattleScore* record);

    GuiActionObject* root = nullptr;
    GuiTextLabel* nameLabel = nullptr;
    GuiActionObject* medal = nullptr;
    GuiFontLabel* digitFont = nullptr;
    GuiTitleLabel* digitText = nullptr;
    BossRank rank;
    bool grey = false;

private:
    GuiString name_;
};

// The list box of the boss rows: a move that succeeds plays its sound and shows the cursor
// row's boss in the model preview.
class BossList : public GuiVirtualPopupListBox<BossListImpl> {
public:
    // The main menu's model viewer, when there is one, shows the bosses in camera mode 2
    // while the list lives and goes back to mode 0 with its camera re-initialised after.
    explicit BossList(std::int32_t mode);
    ~BossList() override;
    bool moveCursorUp(bool noWrap) override;
    bool moveCursorDown(bool noWrap) override;
    bool pageUp() override;
    bool pageDown() override;
    // The model preview of the cursor row (the first enemy of its first battle with a record)
    // on the main menu's model viewer; nothing without one.
    void updateModel();
    FixedName modelName() const;
    // The cursor entry's record at the shown difficulty, null when it has none.
    const db::BattleScore* getCurrentRecord() const;

    std::int32_t mode;
};

class GuiMainScoreResultMenu : public GuiProduct, public IButtonEvent {
public:
    static constexpr std::int32_t kScreenKind = 16;
    static constexpr std::int32_t kCells = std::int32_t(BossList::C), kVisible = std::int32_t(BossList::V);
    static constexpr float kRowPitch = float(BossListImpl::kRowHeight);
    enum Flow : std::int32_t { kWaiting = 0, kList = 1, kResultShown = 2, kChosen = 3, kCancelled = 4 };

    GuiMainScoreResultMenu(GuiMainMenu* mainMenu, std::int32_t mode);
    ~GuiMainScoreResultMenu() override;

    void update(float ms) override;
    void activate() override;
    void deactivate() override;
    void getCursorRect(Vector* out) override;
    void updateOpening(float ms) override;
    void updateClosing(float ms) override;
    void onRefreshKeyGuide() override;
    void onActivate() override { updateHelp(); }
    void updateHelp();

    // Button handlers: up, down, left, right, confirm, cancel, 0x100 and 0x800.
    void onButton1(bool repeated) override;
    void onButton2(bool repeated) override;
    void onButton3(bool repeated) override;
    void onButton4(bool repeated) override;
    void onButton5() override;
    void onButton6() override;
    void onButton9() override { changeDifficulty(false); }
    void onButton12() override { changeDifficulty(true); }

    void decide();
    void cancel();
    void changeDifficulty(bool forward);

    std::int32_t mode() const { return mode_; }
    std::int32_t flow() const { return state_; }
    std::int32_t resultScreenId() const { return resultScreenId_; }
    const BossListImpl& list() const { return bossList_->impl; }
    BossList* bossList() const { return bossList_; }
    std::int32_t cursor() const { return std::int32_t(bossList_->cursor); }
    const GuiBookRequest& book() const { return book_; }
    GuiMainScrollBar* scrollBar() const { return bossList_->scrollBar; }
    const char* headerHint() const { return headerHint_; }
    const char* difficultyTitle() const { return difficultyTitle_.text() ? difficultyTitle_.text() : ""; }
    // Cell i shows row top + i once a scroll has ended.
    BossListCell* cell(std::int32_t i) const {
        return i >= 0 ? static_cast<BossListCell*>(bossList_->cellAt(std::uint32_t(i))) : nullptr;
    }
    GuiTextLabel* cellLabel(std::int32_t i) const { return cell(i) ? cell(i)->nameLabel : nullptr; }
    GuiTextLabel* cellDigit(std::int32_t i) const { return cell(i) ? cell(i)->digitText : nullptr; }
    const BossRank& cellRank(std::int32_t i) const { return (cell(i) ? cell(i) : cell(0))->rank; }
    bool cellGrey(std::int32_t i) const { return cell(i) && cell(i)->grey; }
    // Records the stored result of the record into the current battle result slot.
    static void recordResult(const FixedName& name, const db::BattleScore& record);
    // The stored seconds as milliseconds, saturated at the int range.
    static std::int32_t secondsToMs(std::int32_t seconds);

private:
    void showDifficultyTitle();
    void setDpad(std::uint8_t on);

    GuiMainMenu* mainMenu_;
    std::int32_t mode_;
    GuiBookRequest book_;
    std::int32_t state_ = kWaiting;
    std::int32_t resultScreenId_ = -1;
    BossList* bossList_ = nullptr;
    GuiComponent* titleGroup_ = nullptr;
    GuiActionObject* difficultyPanel_ = nullptr;
    GuiString difficultyTitle_;
    const char* headerHint_ = "";
    char help_[256] = {};
    std::uint8_t seenState_ = kConstructed;
};

}  // namespace vireo::gui
