// The battle item list: the slots of item bag 0 as rows (number, name, count), a cursor with
// wrap-around and page moves, and the use and discard questions that go through the GUI's
// item services. Its screen learns of a use or a discard through IUseItemEvent and
// IRemoveItemEvent. The question windows call the list's own command listeners, so the list
// closes an open question and takes its listener back before it goes. GUI thread, under the
// GUI manager's lock.
#pragma once
#include <app/common/gui/GuiProduct.h>
#include <app/common/gui/GuiString.h>
#include <app/common/gui/component/GuiComponent.h>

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

class BattleItemList : public GuiComponent {
public:
    static constexpr std::int32_t kVisibleRows = 13;
    static constexpr std::int32_t kCells = kVisibleRows + 1;
    static constexpr std::int32_t kRowPitch = 28;
    static constexpr std::int32_t kWidth = 364;
    // Options.
    static constexpr std::uint32_t kGreyUnusable = 0x1;
    static constexpr std::uint32_t kWide = 0x2;
    static constexpr std::uint32_t kTutorialLock = 0x4;
    static constexpr std::uint32_t kShowValue = 0x8;
    // Colours of a row's text (0xAARRGGBB).
    static constexpr std::uint32_t kNormalColour = 0xffffffffu;
    static constexpr std::uint32_t kMarkedColour = 0xffffb2b2u;
    static constexpr std::uint32_t kUnusableColour = 0xff404040u;

    class IUseItemEvent {
    public:
        virtual ~IUseItemEvent() = default;
        virtual void onItemUsed() = 0;
    };
    class IRemoveItemEvent {
    public:
        virtual ~IRemoveItemEvent() = default;
        virtual void onItemRemoved() = 0;
    };
    // What a cell shows, as fillCell left it.
    struct Cell {
        GuiTextLabel* number = nullptr;
        GuiTextLabel* name = nullptr;
        GuiTextLabel* count = nullptr;
        GuiString numberText, nameText, countText;
        FixedName item{};
        std::int32_t icon = -1;
        std::int32_t itemCount = 0;
        bool marked = false;
        bool extraAbility = false;
        bool enabled = false;
        bool hidden = true;
        std::uint32_t colour = kNormalColour;
    };

    // The list over data (owned; null: bag 0) of the type and options.
    BattleItemList(std::int32_t type, std::uint32_t options, IBattleItemListData* data = nullptr);
    ~BattleItemList() override;
    BattleItemList(const BattleItemList&) = delete;
    BattleItemList& operator=(const BattleItemList&) = delete;

    // Moves: wrap-around at the ends except on a repeat; sound 5 (rows) or 29 (pages) only
    // when the cursor moved. True when it moved.
    bool previousRow(bool repeat);
    bool nextRow(bool repeat);
    bool pageUp();
    bool pageDown();
    // The cursor to the first usable row (at once); that row or -1.
    std::int32_t selectFirstUsable();
    void setCursor(std::int32_t row);
    std::int32_t cursor() const { return cursor_; }
    std::int32_t top() const { return top_; }
    // The cursor row's help text.
    void refreshCursorInfo();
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
    void refreshCells();
    void clearMark() { marked_ = -1; }
    // The shops' slot choice: the cursor to the first empty row (the first row when none is
    // empty), the chosen row kept as the selection until it is hidden.
    void moveToFirstEmpty();
    void recordSelection() { selection_ = cursor_; }
    void hideSelection() { selection_ = -1; }
    std::int32_t selectedRow() const { return selection_; }
    // The data read again and every row filled from the top row.
    void refreshRows() { refresh(); }
    std::int32_t markedRow() const { return marked_; }
    std::int32_t questionId() const { return questionId_; }
    // The question, else the refusal notice, while one is up; -1 none.
    std::int32_t openWindowId() const;
    // The cursor point (x, y, 0, 1) in screen space.
    void getCursorPoint(Varn::Kiva::Engine::Math::Vector* out);

    IBattleItemListData* data() const { return data_; }
    const Cell& cell(std::int32_t i) const { return cells_[i < 0 || i >= kCells ? 0 : i]; }
    std::int32_t type() const { return type_; }
    std::uint32_t options() const { return options_; }
    void setOptions(std::uint32_t options) { options_ = options; }
    // The row's item passes the use test of this list.
    bool isRowUsable(std::int32_t row);
    // The designated item of the items tutorial (the empty name until the database names one).
    static FixedName tutorialItem();

private:
    class UseListener;
    class RemoveListener;
    friend class UseListener;
    friend class RemoveListener;

    void fillCell(Cell& cell, std::int32_t row);
    bool moveBy(std::int32_t step, bool wrap);
    void placeCursor();
    std::int32_t openQuestion(const char* text, bool discard);
    void closeQuestion();

    IBattleItemListData* data_;
    Cell cells_[kCells];
    GuiTextLabel* cursorMark_ = nullptr;
    UseListener* useListener_;
    RemoveListener* removeListener_;
    IUseItemEvent* useReceiver_ = nullptr;
    IRemoveItemEvent* removeReceiver_ = nullptr;
    std::int32_t type_;
    std::uint32_t options_;
    std::int32_t cursor_ = 0;
    std::int32_t top_ = 0;
    std::int32_t marked_ = -1;
    std::int32_t selection_ = -1;
    std::int32_t questionId_ = -1;
    std::int32_t noticeId_ = -1;
};

}  // namespace vireo::gui::tarka::common
