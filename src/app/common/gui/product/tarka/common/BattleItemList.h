// The battle item list: the slots of item bag 0 as the rows of a popup list box (item cells
// with the row's number, the item's icon and name; rows over the bag's capacity blink in
// step), a cursor with wrap-around and page moves, and the use and discard questions that go
// through the GUI's item services. Its screen learns of a use or a discard through
// IUseItemEvent and IRemoveItemEvent (BattleItemListEvents.h). The question windows call the
// list's own command listeners, so the list closes an open question and takes its listener
// back before it goes.
// GUI thread, under the GUI manager's lock.
#pragma once
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/component/GuiVirtualListBox.h>
#include <app/common/gui/core/GuiProduct.h>
#include <app/common/gui/product/tarka/common/BattleItemListEvents.h>
#include <app/common/gui/product/mainmenu/GuiMainItemListCell.h>
#include <app/common/gui/text/GuiString.h>

#include <Kiva/Engine/Common/FixedName.h>

#include <cstdint>

namespace vireo::gui::tarka::common {

class IBattleItemListData {
public:
    virtual ~IBattleItemListData() = default;
    // Rows (the bag's slots) and the filled ones among them.
    virtual std::int32_t rowCount() const = 0;
    virtual std::int32_t filledCount() const = 0;
    // The row's 16-byte item name; empty for an empty slot or past the end.
    virtual FixedName item(std::int32_t row) const = 0;
    virtual std::int32_t itemCount(std::int32_t row) const = 0;
    virtual bool canUse(std::int32_t row) = 0;
    // Removes one of the row's item.
    virtual void discard(std::int32_t row) = 0;
    virtual void exchange(std::int32_t a, std::int32_t b) = 0;
    virtual void refresh() = 0;
    virtual void compact() = 0;
    virtual bool overCapacity() = 0;
};

// Over bag 0 of the party. Every refresh reads the names again: a sort, an exchange or a
// discard that empties a slot changes which item a row is.
class NormalBattleItemListData : public IBattleItemListData {
public:
    static constexpr std::int32_t kSlots = 10;
    static constexpr std::int32_t kBag = 0;

    NormalBattleItemListData() { refresh(); }
    std::int32_t rowCount() const override { return rows_; }
    std::int32_t filledCount() const override { return filled_; }
    FixedName item(std::int32_t row) const override;
    std::int32_t itemCount(std::int32_t row) const override;
    bool canUse(std::int32_t row) override;
    void discard(std::int32_t row) override;
    void exchange(std::int32_t a, std::int32_t b) override;
    void refresh() override;
    void compact() override;
    bool overCapacity() override;

private:
    FixedName names_[kSlots]{};
    std::int32_t counts_[kSlots] = {};
    std::int32_t rows_ = 0;
    std::int32_t filled_ = 0;
};

// One row: an item cell of the list's style, the row's number in whichever of the three
// number parts the style holds, and what the last fill put there.
class BattleItemListCell : public GuiMainItemListCell {
public:
    static constexpr std::int32_t kNumberParts[3] = {2435, 2469, 2478};
    static constexpr std::int32_t kCompanionParts[3] = {2442, 2463, 2471};
    explicit BattleItemListCell(std::int32_t style);

    // The row number ("%d"; empty for 0) and whether the companions show.
    void setRowNumber(std::int32_t number, bool filled);
    const char* rowNumberText() const { return rowNumber_; }

    FixedName item{};
    bool marked = false;
    bool usable = false;
    bool hidden = true;
    std::uint32_t colour = 0xffffffffu;  // RGBA bytes, R lowest

private:
    GuiTextLabel* numberParts_[3] = {};
    GuiActionObject* companions_[3] = {};
    char rowNumber_[16] = {};
};

// The rows over the list's data: what the list box asks of its policy.
class BattleItemListImpl {
public:
    static constexpr std::uint32_t kVisibleRows = 13;
    static constexpr std::int32_t kRowHeight = 28;
    static constexpr float kListWidth = 364.0f;
    static constexpr std::int32_t kCellWidth = 448;
    // Options.
    static constexpr std::uint32_t kGreyUnusable = 0x1;
    static constexpr std::uint32_t kWide = 0x2;
    static constexpr std::uint32_t kTutorialLock = 0x4;
    static constexpr std::uint32_t kShowValue = 0x8;
    static constexpr std::uint32_t kBlinkAction = 2;

    BattleItemListImpl(std::int32_t type, std::uint32_t options, IBattleItemListData* data);
    // Types 1 and 4 take cell style 4, type 2 style 5, the others style 3.
    static std::int32_t cellStyle(std::int32_t type);
    GuiComponent* createCell(std::uint32_t) { return new BattleItemListCell(cellStyle(type)); }
    std::uint32_t getCount() const { return data->rowCount() > 0 ? std::uint32_t(data->rowCount()) : 0u; }
    void refreshCell(GuiComponent* cell, std::uint32_t index);
    // The finger stands left of the cursor column (16 wide, else 120).
    GuiActionObject::Vector getCursorOffset(std::uint32_t) const {
        return {((options & kWide) ? 16.0f : 120.0f) - 30.0f, 14.0f, 0.0f, 0.0f};
    }
    // Where a row's band begins inside the list (the tutorial's frame starts there).
    float contentX() const { return (options & kWide) ? 0.0f : 100.0f; }
    static void setRowScale(GuiComponent* cell, float scale) { static_cast<BattleItemListCell*>(cell)->setRowScale(scale); }
    static void setScaleOrigin(GuiComponent* cell, std::int32_t kind) {
        static_cast<BattleItemListCell*>(cell)->setScaleOrigin(kind);
    }
    // The row's item passes the use test of this list.
    bool isRowUsable(std::int32_t row) const;

    IBattleItemListData* data;  // owned by the list
    float clock = 0.0f;  // ms modulo 1000: the blinking rows' shared time
    std::int32_t type;
    bool checksUse;
    std::uint32_t options;
};

class BattleItemList : public GuiVirtualPopupListBox<BattleItemListImpl> {
    using Base = GuiVirtualPopupListBox<BattleItemListImpl>;

public:
    static constexpr std::int32_t kVisibleRows = std::int32_t(BattleItemListImpl::kVisibleRows);
    static constexpr std::int32_t kCells = kVisibleRows + 1;
    static constexpr std::int32_t kRowPitch = BattleItemListImpl::kRowHeight;
    static constexpr std::int32_t kWidth = 364;
    static constexpr std::uint32_t kGreyUnusable = BattleItemListImpl::kGreyUnusable;
    static constexpr std::uint32_t kWide = BattleItemListImpl::kWide;
    static constexpr std::uint32_t kTutorialLock = BattleItemListImpl::kTutorialLock;
    static constexpr std::uint32_t kShowValue = BattleItemListImpl::kShowValue;
    // A row's colour (RGBA bytes, R lowest): a blinking row reddened.
    static constexpr std::uint32_t kNormalColour = 0xffffffffu;
    static constexpr std::uint32_t kMarkedColour = 0xffb2b2ffu;

    using IUseItemEvent = common::IUseItemEvent;
    using IRemoveItemEvent = common::IRemoveItemEvent;

    // The list over data (owned; null: bag 0) of the type and options.
    BattleItemList(std::int32_t type, std::uint32_t options, IBattleItemListData* data = nullptr);
    ~BattleItemList() override;
    BattleItemList(const BattleItemList&) = delete;
    BattleItemList& operator=(const BattleItemList&) = delete;

    void onUpdate(float dt) override;
    float getListWidth() override { return float(kWidth); }

    // Moves: wrap-around at the ends except on a repeat; sound 5 (rows) or 29 (pages) only
    // when the cursor moved. True when it moved.
    bool previousRow(bool repeat) { return moveCursor(!repeat, false, false); }
    bool nextRow(bool repeat) { return moveCursor(!repeat, true, false); }
    bool pageUp() override;
    bool pageDown() override;
    // The two moves that skip empty rows.
    bool previousFilledRow(bool repeat) { return moveCursor(!repeat, false, true); }
    bool nextFilledRow(bool repeat) { return moveCursor(!repeat, true, true); }
    // The cursor to the first usable row (at once); that row or -1.
    std::int32_t selectFirstUsable();
    void setCursor(std::int32_t row);
    std::int32_t cursor() const { return std::int32_t(Base::cursor); }
    std::int32_t top() const { return std::int32_t(Base::top); }
    // The cursor row's help text and the HP window's preview of it.
    void refreshCursorInfo();
    void showCursorHelp();
    void previewCursorItem();
    // Decide: the use question for the cursor row (a beep for an empty one, the refusal for
    // an unusable one). The receiver hears of the use.
    void decide(IUseItemEvent* receiver);
    // The discard question (types 0 and 3, no row marked).
    void confirmRemove(IRemoveItemEvent* receiver);
    // The questions' answers: 0 the first choice (yes), anything else no.
    void onUseAnswer(std::int32_t choice);
    void onRemoveAnswer(std::int32_t choice);
    // The data read again and every cell refilled.
    void refresh();
    void clearMark();
    // The shops' slot choice: the cursor to the first empty row (the first row when none is
    // empty), the chosen row kept as the selection until it is hidden.
    void moveToFirstEmpty();
    void recordSelection() { selection_ = cursor(); }
    void hideSelection() { selection_ = -1; }
    std::int32_t selectedRow() const { return selection_; }
    // The data read again and every row filled from the top row.
    void refreshRows() { refresh(); }
    std::int32_t markedRow() const { return marked_; }
    GuiComponent* rowMarker() const { return marker_; }
    std::int32_t questionId() const { return questionId_; }
    // The question, else the refusal notice, while one is up; -1 none.
    std::int32_t openWindowId() const;
    // The cursor point (x, y, 0, 1) in screen space.
    void getCursorPoint(Varn::Kiva::Engine::Math::Vector* out);
    // The large-text setting as the list was made with it.
    bool largeText() const { return largeText_; }

    IBattleItemListData* data() const { return impl.data; }
    const BattleItemListCell& cell(std::int32_t i) const {
        return *static_cast<const BattleItemListCell*>(cells[i < 0 || i >= kCells ? 0 : i]);
    }
    std::int32_t type() const { return impl.type; }
    std::uint32_t options() const { return impl.options; }
    void setOptions(std::uint32_t options) { impl.options = options; }
    // The row's item passes the use test of this list.
    bool isRowUsable(std::int32_t row) { return impl.isRowUsable(row); }
    // The designated item of the items tutorial: the potion.
    static FixedName tutorialItem();

private:
    class UseListener;
    class RemoveListener;
    friend class UseListener;
    friend class RemoveListener;

    bool moveCursor(bool wrap, bool forwards, bool skipEmpty);
    void placeCursor();
    void setMark(std::int32_t row);
    std::int32_t openQuestion(const char* text, bool discard);
    void closeQuestion();

    GuiComponent* marker_ = nullptr;  // a child
    UseListener* useListener_;
    RemoveListener* removeListener_;
    IUseItemEvent* useReceiver_ = nullptr;
    IRemoveItemEvent* removeReceiver_ = nullptr;
    std::int32_t marked_ = -1;
    std::int32_t selection_ = -1;
    std::int32_t questionId_ = -1;
    std::int32_t noticeId_ = -1;
    bool largeText_ = false;
};

}  // namespace vireo::gui::tarka::common
