// The ability list of the battle pause menu (10 rows), the field ability menu (11) and the
// ability shop (15, 17): the player's owned ability items or a character's learned abilities
// as rows (name, level or value, marks), greyed when they cannot be used, with a cursor that
// wraps and pages, and the use question on decide, answered through the GUI's ability
// services. The owning screen hears of a use through IUseAbilityEvent. The question calls the
// list's own listener, so the list closes an open question and takes its listener back before
// it goes. The four instances are made in GuiMainAbilityList.cpp. GUI thread, under the lock.
#pragma once
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/core/GuiProduct.h>
#include <app/common/gui/text/GuiString.h>

#include <Kiva/Engine/Common/FixedName.h>

#include <cstddef>
#include <cstdint>

namespace vireo::gui {

class IUseAbilityEvent {
public:
    virtual ~IUseAbilityEvent() = default;
    virtual void onAbilityUsed(const FixedName& ability) = 0;
};

// What one row's cell shows, as fillCell left it.
struct GuiAbilityListCell {
    static constexpr std::int32_t kLevelHidden = -2;
    GuiTextLabel* name = nullptr;
    GuiTextLabel* level = nullptr;
    GuiString nameText, levelText, valueText;
    std::int32_t levelValue = kLevelHidden;
    bool alternativeLevel = false;
    bool equippedMark = false;
    bool highlight = false;
    bool enabled = false;
    bool equippedAnywhere = false;
    bool boundHere = false;
    std::int32_t icon = -1;
    std::uint32_t textColour = 0xffffffffu;
    std::uint32_t outlineColour = 0xffffffffu;
};

// The rows and how one is drawn.
template <std::int32_t N>
class GuiMainAbilityListImpl {
public:
    static constexpr std::int32_t kRows = N;
    static constexpr std::int32_t kCells = N + 1;
    static constexpr std::int32_t kRowPitch = 28;
    static constexpr std::int32_t kMaxEntries = 410;
    static constexpr std::int32_t kItemBag = 5;
    // Options.
    static constexpr std::uint32_t kStyleBits = 0x1f;
    static constexpr std::uint32_t kNoStyle = 31;
    static constexpr std::uint32_t kButtonShift = 5;
    static constexpr std::uint32_t kGreyUnusable = 0x80;
    static constexpr std::uint32_t kCharacterSet = 0x100;
    static constexpr std::uint32_t kAlternativeLevel = 0x200;
    static constexpr std::uint32_t kItemKeys = 0x400;
    static constexpr std::uint32_t kWide = 0x800;
    static constexpr std::uint32_t kEmptyFirstRow = 0x1000;
    static constexpr std::uint32_t kValueModeShift = 13;
    static constexpr std::uint32_t kValueModeBits = 0x1e000;
    static constexpr std::uint32_t kNoEquipped = 0x20000;
    static constexpr std::uint32_t kSpecialTest = 0x40000;
    static constexpr std::uint32_t kNoPreview = 0x80000;
    static constexpr std::uint32_t kEquippedMark = 0x100000;
    static constexpr std::uint32_t kOnlyBoundHere = 0x200000;
    static constexpr std::uint32_t kOnlyCopies = 0x400000;
    static constexpr std::uint32_t kNoValueText = 0x800000;
    // Value modes of the shops: the level-up and the synthesis price.
    static constexpr std::uint32_t kLevelUpValueMode = 4, kSynthesisValueMode = 5;
    // Colours (0xAARRGGBB).
    static constexpr std::uint32_t kUnusableColour = 0xff404040u;
    static constexpr std::uint32_t kExtraTextColour = 0xffdcffffu;
    static constexpr std::uint32_t kExtraOutlineColour = 0xff60dcdcu;
    static constexpr std::int32_t kRankIcon = 41;

    // Owned ability items of bag 5 (filter: a category, -1 any) or a party member's abilities.
    void collectOwnedAbilities(std::int32_t filter);
    void collectCharacterAbilities(std::int32_t member);
    std::int32_t count() const { return count_; }
    // The row's 16-byte entry (an item key or an ability name; empty past the end).
    FixedName entryKey(std::int32_t row) const { return row >= 0 && row < count_ ? entries_[row] : FixedName{}; }
    // The row's ability name; empty past the end and for the empty row.
    FixedName getEntry(std::int32_t row) const;
    // The text id shown for the row.
    const char* getDisplayName(std::int32_t row, GuiString* out) const;
    void fillCell(GuiAbilityListCell& cell, std::int32_t row);
    // The row's help text id: the ability's help, "$f_sty_01h" for the empty row 0, empty past
    // the end.
    void getHelpText(std::int32_t row, char* out, std::size_t size) const;
    // The style whose buttons are edited (-1 none) and the button.
    std::int32_t style() const;
    std::int32_t button() const { return std::int32_t((options >> kButtonShift) & 3u); }
    bool canUseRow(std::int32_t row) const;

    std::uint32_t options = kNoStyle;
    FixedName customLabel{};
    std::int32_t compareItem = -1;

protected:
    FixedName entries_[kMaxEntries]{};
    std::int32_t count_ = 0;
};

template <std::int32_t N>
class GuiMainAbilityListDefault : public GuiComponent, public GuiMainAbilityListImpl<N> {
public:
    using Impl = GuiMainAbilityListImpl<N>;
    static constexpr std::int32_t kClipHeight = N * Impl::kRowPitch;

    class UseAbilityCommandListener final : public GuiProduct::CommandListener {
    public:
        explicit UseAbilityCommandListener(GuiMainAbilityListDefault* list) : list_(list) {}
        std::int32_t onDecide(GuiProduct* screen) override;
        std::int32_t onCancel(GuiProduct* screen) override;
        std::int32_t onThirdButton(GuiProduct*) override { return 0; }

    private:
        GuiMainAbilityListDefault* list_;
    };

    // mode 0: owned items (filter the style edited, button its button); mode 1: the party
    // leader's abilities.
    GuiMainAbilityListDefault(std::int32_t mode, std::int32_t filter, std::int32_t button, std::int32_t item);
    ~GuiMainAbilityListDefault() override;
    GuiMainAbilityListDefault(const GuiMainAbilityListDefault&) = delete;
    GuiMainAbilityListDefault& operator=(const GuiMainAbilityListDefault&) = delete;

    // Moves: wrap at the ends except on a repeat; sound 5 (rows) or 29 (pages) only when the
    // cursor moved. True when it moved.
    bool previousRow(bool repeat);
    bool nextRow(bool repeat);
    bool pageUp();
    bool pageDown();
    // Mode 0 only: the owned items again with the filter.
    void rebuild(std::int32_t filter);
    void refreshCells();
    std::int32_t selectFirstUsable();
    void setCursor(std::int32_t row);
    // Decide on the cursor row: a beep on the empty row, the refusal for an unusable ability,
    // else the use question; the receiver hears of a use.
    void confirmUse(IUseAbilityEvent* receiver);
    // The question's answer: 0 the first choice (yes), anything else no.
    void onUseAnswer(std::int32_t choice);
    void getCursorPoint(Vector* out);
    // The battle HP window's GP preview of the cursor row's ability (nothing for one that
    // cannot be used now, or with the no-preview option), or of the named one (empty: none).
    void previewCursorAbility();
    static void previewAbility(const FixedName& ability);
    std::int32_t listWidth() const { return (this->options & Impl::kWide) ? 640 : 372; }
    // The wide layout (width 640, rows from column 16) or the narrow one (372, column 120).
    void setWide(bool on);

    std::int32_t mode() const { return mode_; }
    std::int32_t cursor() const { return cursor_; }
    std::int32_t top() const { return top_; }
    bool scrollBarShown() const { return scrollBar_; }
    std::int32_t questionId() const { return questionId_; }
    // The question, else the refusal notice, while one is up; -1 none.
    std::int32_t openWindowId() const;
    bool markerShown() const { return markerShown_; }
    // The row marker placed beside the cursor row and shown or hidden (an owner's pick).
    void showMarker(bool on) { markerShown_ = on; }

    // The pick: after waiting kRowMoveMs the cursor row's cell slides over kRowMoveMs to the
    // first visible row's place (row 0's when the list is at its top) while the other rows
    // fade out. The return slides it back to its own place and brings the others back.
    static constexpr float kRowMoveMs = 166.66f;
    void startPickAnimation();
    void startReturnAnimation();
    bool isAnimating() const { return moveActive_; }
    // The cursor row's cell y in the list (its resting place is its view row x 28).
    float cursorCellY() const;
    bool rowFaded(std::int32_t cell) const { return cell >= 0 && cell < Impl::kCells && faded_[cell]; }
    void update(float ms) override;
    const GuiAbilityListCell& cell(std::int32_t i) const { return cells_[i < 0 || i >= Impl::kCells ? 0 : i]; }

private:
    bool moveBy(std::int32_t step, bool wrap);
    void placeCursor();
    void closeQuestion();

    GuiAbilityListCell cells_[Impl::kCells];
    UseAbilityCommandListener listener_{this};
    IUseAbilityEvent* receiver_ = nullptr;
    std::int32_t mode_;
    std::int32_t cursor_ = 0;
    std::int32_t top_ = 0;
    std::int32_t questionId_ = -1;
    std::int32_t noticeId_ = -1;
    bool scrollBar_ = false;
    bool markerShown_ = false;
    // The row move of the pick and the return.
    GuiFrame* holders_[Impl::kCells] = {};
    bool faded_[Impl::kCells] = {};
    std::int32_t moveCell_ = -1;
    float moveElapsed_ = 0.0f, moveDuration_ = 0.0f, moveFrom_ = 0.0f, moveTo_ = 0.0f;
    bool moveActive_ = false;
};

extern template class GuiMainAbilityListImpl<10>;
extern template class GuiMainAbilityListImpl<11>;
extern template class GuiMainAbilityListImpl<15>;
extern template class GuiMainAbilityListImpl<17>;
extern template class GuiMainAbilityListDefault<10>;
extern template class GuiMainAbilityListDefault<11>;
extern template class GuiMainAbilityListDefault<15>;
extern template class GuiMainAbilityListDefault<17>;

}  // namespace vireo::gui
