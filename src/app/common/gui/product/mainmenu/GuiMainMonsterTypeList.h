// The enemy report's two levels before the monster list: "#MonTypeList", the groups of
// monster types the player has met, and "#MonSubtypeList", the met types of one group. A type
// row blinks while a met monster of it is not viewed yet. Type 76 is left out unless the
// model viewer's debug switch is on (a debug option, off by default). The
// types are a popup list box of 13 rows (14 cells) clipped to the right-hand window, with a
// scroll bar of the screen's own. GUI thread.
#pragma once
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/component/GuiVirtualListBox.h>
#include <app/common/gui/core/GuiProduct.h>
#include <app/common/gui/product/mainmenu/IGuiMainMonsterListHost.h>
#include <app/common/gui/text/GuiString.h>

#include <cstdint>

namespace vireo::gui {

class GuiMainMenuFrameList;
class GuiMainScrollBar;

// Monster groups by type number.
struct MonsterGroups {
    static constexpr std::int32_t kCount = 7;
    static constexpr std::int32_t kDisplayOrder[kCount] = {5, 2, 1, 3, 0, 4, 6};
    static constexpr std::int32_t kFirstType[kCount] = {0, 10, 26, 46, 53, 60, 68};
    static constexpr std::int32_t kHiddenType = 76;
    static constexpr std::int32_t kTypesPerGroup = 20;
    static std::int32_t groupOf(std::int32_t type);
    // Type 76 counts only under the debug switch.
    static bool counts(std::int32_t type, bool debugSwitch);
    // Bit g set: a monster of group g was met.
    static std::uint32_t presentGroups(bool debugSwitch);
    // present[i]: a monster of type first + i of group g was met; types beyond first + 19 are
    // outside what the list holds and are left out.
    static void presentTypes(std::int32_t group, bool debugSwitch, bool present[kTypesPerGroup]);
};

// The model viewer's debug switch.
bool modelViewerDebugSwitch();

class GuiMainMonsterTypeList : public GuiProduct {
public:
    GuiMainMonsterTypeList(GuiComponent* ownerRoot, GuiComponent* reportPanel, const float* clock);
    ~GuiMainMonsterTypeList() override;

    void update(float ms) override;
    void activate() override;
    void getCursorRect(Vector* out) override;
    void handleInput(std::uint32_t pressed, std::uint32_t moves);
    void decide();
    void moveCursor(bool down);
    // Hides or shows the type list's root, the report panel's parent (or the panel) and the
    // archive's root.
    void setPanelsVisible(bool on);

    GuiMainMenuFrameList* frameList() const { return frameList_; }
    const float* clock() const { return clock_; }
    // The subtype list opened last while it exists.
    GuiProduct* subtypeList() const;

private:
    GuiMainMenuFrameList* frameList_ = nullptr;
    GuiComponent* reportPanel_;
    GuiComponent* ownerRoot_;
    const float* clock_;
    std::int32_t subtypeId_ = -1;
    std::uint8_t seenState_ = kConstructed;
};

// One type row: the row bar (common part 1308, a plain component without it), the title and
// the selection frame while the type's monster list is open.
class GuiMainAutoClipSubtypeListCell : public GuiComponent {
public:
    GuiMainAutoClipSubtypeListCell();
    void setText(const char* text);
    void showSelectionFrame(bool on);
    void setRowScale(float f);
    // -1 grows from the top, 0 the middle, +1 the bottom.
    void setScaleOrigin(std::int32_t kind);
    // Plays the blink in step with the clock, or stops it.
    void setBlinking(bool on, const float* clock);

    GuiComponent* root = nullptr;
    GuiTextLabel* titleLabel = nullptr;
    GuiComponent* selectionFrame = nullptr;
    bool blinking = false;

private:
    GuiString text_;
    float textWidth_ = 0.0f;
};

// The met types of one group (at most 20); the policy of the subtype list's list box.
struct GuiMainAutoClipSubtypeListImpl {
    static constexpr std::uint32_t kVisibleRows = 13;
    static constexpr std::int32_t kRowHeight = 28;
    static constexpr float kListWidth = 1280.0f;

    std::uint32_t count = 0;
    char entries[MonsterGroups::kTypesPerGroup][16] = {};
    std::int32_t types[MonsterGroups::kTypesPerGroup] = {};
    std::int32_t selected = -1;
    const float* clock = nullptr;

    GuiComponent* createCell(std::uint32_t slot);
    std::uint32_t getCount() const { return count; }
    // The selection frame on the selected row; a type with a met monster not viewed yet blinks.
    void refreshCell(GuiComponent* cell, std::uint32_t index);
    GuiActionObject::Vector getCursorOffset(std::uint32_t) const { return {932.0f, 12.0f, 0.0f, 0.0f}; }
    static void setRowScale(GuiComponent* cell, float scale);
    static void setScaleOrigin(GuiComponent* cell, std::int32_t kind);
};

class GuiMainMonsterSubtypeList : public GuiProduct, public IGuiMainMonsterListHost {
public:
    using ListBox = GuiVirtualPopupListBox<GuiMainAutoClipSubtypeListImpl>;
    static constexpr std::int32_t kCells = std::int32_t(ListBox::C), kVisible = std::int32_t(ListBox::V);
    static constexpr float kRowPitch = float(GuiMainAutoClipSubtypeListImpl::kRowHeight);

    GuiMainMonsterSubtypeList(std::int32_t group, GuiMainMonsterTypeList* owner);
    ~GuiMainMonsterSubtypeList() override;

    void update(float ms) override;
    void activate() override;
    void deactivate() override;
    void getCursorRect(Vector* out) override;
    void handleInput(std::uint32_t pressed, std::uint32_t moves);
    void decide();
    void setPanelsVisible(bool on);
    // Its own root and list box only (the monster list hides them while the enemy
    // information shows).
    void setListVisible(bool on) override;
    const float* markerClock() const override { return list_ ? list_->impl.clock : nullptr; }

    const GuiMainAutoClipSubtypeListImpl& rows() const { return list_->impl; }
    std::int32_t count() const { return std::int32_t(rows().count); }
    std::int32_t type(std::int32_t i) const { return i >= 0 && i < count() ? rows().types[i] : -1; }
    std::int32_t selected() const { return rows().selected; }
    ListBox* listBox() const { return list_; }
    std::int32_t cursor() const { return std::int32_t(list_->cursor); }
    std::int32_t top() const { return std::int32_t(list_->top); }
    // Cell i shows row top + i once a scroll has ended.
    GuiMainAutoClipSubtypeListCell* cell(std::int32_t i) const {
        return i >= 0 ? static_cast<GuiMainAutoClipSubtypeListCell*>(list_->cellAt(std::uint32_t(i))) : nullptr;
    }
    bool cellBlinking(std::int32_t i) const { return cell(i) && cell(i)->blinking; }
    bool cellSelectionFrame(std::int32_t i) const { return cell(i) && cell(i)->selectionFrame != nullptr; }
    std::int32_t selectionFrameCount() const;
    GuiMainScrollBar* scrollBar() const { return scrollBar_; }
    GuiProduct* monsterList() const;

private:
    float shownRow() const;
    // The selection frame of a row, when a cell shows it.
    void showSelectionFrame(std::int32_t index, bool on);

    GuiMainMonsterTypeList* owner_;
    ListBox* list_ = nullptr;
    std::int32_t monsterListId_ = -1;
    GuiMainScrollBar* scrollBar_ = nullptr;
    std::uint8_t seenState_ = kConstructed;
};

}  // namespace vireo::gui
