// The enemy report's two levels before the monster list: "#MonTypeList", the groups of
// monster types the player has met, and "#MonSubtypeList", the met types of one group. A type
// row blinks while a met monster of it is not viewed yet. Type 76 is left out unless the
// model viewer's debug switch is on (the viewer is not in the program: it stays out).
// GUI thread.
#pragma once
#include <app/common/gui/GuiProduct.h>
#include <app/common/gui/GuiString.h>
#include <app/common/gui/product/GuiMainArchiveRows.h>

#include <cstdint>

namespace vireo::gui {

class GuiComponent;
class GuiMainMenuFrameList;
class GuiMainScrollBar;
class GuiTextLabel;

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

// The model viewer's debug switch (the viewer is not in the program: off).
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

class GuiMainMonsterSubtypeList : public GuiProduct {
public:
    static constexpr std::int32_t kCells = 14, kVisible = 13;
    static constexpr float kRowPitch = 28.0f;

    GuiMainMonsterSubtypeList(std::int32_t group, GuiMainMonsterTypeList* owner);
    ~GuiMainMonsterSubtypeList() override;

    void update(float ms) override;
    void activate() override;
    void deactivate() override;
    void getCursorRect(Vector* out) override;
    void handleInput(std::uint32_t pressed, std::uint32_t moves);
    void decide();
    void setPanelsVisible(bool on);

    std::int32_t count() const { return count_; }
    std::int32_t type(std::int32_t i) const { return i >= 0 && i < count_ ? types_[i] : -1; }
    std::int32_t selected() const { return selected_; }
    const GuiRowCursor& rows() const { return rows_; }
    // Cell i shows row top + i.
    bool cellBlinking(std::int32_t i) const { return i >= 0 && i < kCells && blinking_[i]; }
    bool cellSelectionFrame(std::int32_t i) const { return i >= 0 && i < kCells && frames_[i] != nullptr; }
    std::int32_t selectionFrameCount() const;
    GuiMainScrollBar* scrollBar() const { return scrollBar_; }
    GuiProduct* monsterList() const;

private:
    void refreshCells();
    void showSelectionFrame(std::int32_t cell, bool on);

    GuiMainMonsterTypeList* owner_;
    std::int32_t count_ = 0;
    char entries_[MonsterGroups::kTypesPerGroup][16] = {};
    std::int32_t types_[MonsterGroups::kTypesPerGroup] = {};
    std::int32_t selected_ = -1;
    const float* clock_ = nullptr;
    GuiRowCursor rows_;
    GuiComponent* cells_[kCells] = {};
    GuiTextLabel* titles_[kCells] = {};
    GuiString titleTexts_[kCells];
    GuiComponent* frames_[kCells] = {};
    bool blinking_[kCells] = {};
    std::int32_t monsterListId_ = -1;
    GuiMainScrollBar* scrollBar_ = nullptr;
    std::uint8_t seenState_ = kConstructed;
};

}  // namespace vireo::gui
