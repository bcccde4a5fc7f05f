// "#AutoClipList": the obtained clips of one archive category, sorted by their sort id, each
// row marked new or read. Confirm marks the clip read and opens it in the tips window; the
// list slides away while the window is up and back when the focus returns. Created closed by
// the tutorial menu, which opens it with the auto-destroy flag. The rows are a popup list box
// of 17 rows (18 cells); the screen moves a scroll bar of its own. GUI thread.
#pragma once
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/component/GuiVirtualListBox.h>
#include <app/common/gui/core/GuiProduct.h>
#include <app/common/gui/text/GuiString.h>

#include <Kiva/Engine/Common/FixedName.h>

#include <cstdint>

namespace vireo::gui {

class GuiMainScrollBar;

// One row: the row bar (main-menu part 878, a plain component without the resource), the
// title and the new or read tag, with the clip it shows.
class GuiMainAutoClipListCell : public GuiComponent {
public:
    GuiMainAutoClipListCell();
    // A literal or a "$" id; without the big font a title wider than 440 gets flag 0x20.
    void setTitle(const char* text);
    void setRowScale(float f);
    // -1 grows from the top, 0 the middle, +1 the bottom.
    void setScaleOrigin(std::int32_t kind);
    void showNewTag(bool show) { showTag(&newTag, show, false); }
    void showReadTag(bool show) { showTag(&readTag, show, true); }

    GuiActionObject* root = nullptr;
    GuiTextLabel* titleLabel = nullptr;
    GuiComponent* newTag = nullptr;
    GuiComponent* readTag = nullptr;
    std::int32_t category = 0;
    std::int32_t sortId = 0;
    float rowScale = 1.0f;
    float titleWidth = 0.0f;

private:
    void showTag(GuiComponent** tag, bool show, bool read);
    GuiString title_;
};

// The clips one list shows; the policy of the screen's list box.
struct GuiMainAutoClipListImpl {
    static constexpr std::int32_t kCapacity = 64;
    static constexpr std::uint32_t kVisibleRows = 17;
    static constexpr std::int32_t kRowHeight = 28;
    static constexpr float kListWidth = 1280.0f;
    FixedName entries[kCapacity] = {};
    std::uint32_t count = 0;
    const float* clock = nullptr;

    // The "r_atclip" rows of the category (and chapter; -1 every chapter) whose clip is
    // available, by ascending sort id. A category's bit tables hold 64 clips: past 64 taken
    // rows the first 64 stay and the overflow is reported once per build.
    void build(std::int32_t category, std::int32_t chapter);
    // Registered and obtained (registered alone under the database's debug switch); a sort id
    // of 64 or more reads the bits of the categories after this one.
    static bool isAvailable(std::int32_t category, std::int32_t sortId);
    // The clip's bit in the tables: category + sortId / 64, bit sortId % 64.
    static void address(std::int32_t category, std::int32_t sortId, std::int32_t* tableCategory,
                        std::int32_t* bit);

    GuiComponent* createCell(std::uint32_t slot);
    std::uint32_t getCount() const { return count; }
    // Past the count the row is empty; an unread clip blinks in step with the clock.
    void refreshCell(GuiComponent* cell, std::uint32_t index);
    GuiActionObject::Vector getCursorOffset(std::uint32_t) const { return {2.0f, 14.0f, 0.0f, 0.0f}; }
    static void setRowScale(GuiComponent* cell, float scale);
    static void setScaleOrigin(GuiComponent* cell, std::int32_t kind);
};

class GuiMainAutoClipList : public GuiProduct {
public:
    using ListBox = GuiVirtualPopupListBox<GuiMainAutoClipListImpl>;
    static constexpr std::int32_t kCells = std::int32_t(ListBox::C), kVisible = std::int32_t(ListBox::V);
    static constexpr float kRowPitch = float(GuiMainAutoClipListImpl::kRowHeight);
    static constexpr float kTitleWidth = 440.0f;
    static constexpr std::uint32_t kFadeAction = std::uint32_t(-7);

    GuiMainAutoClipList(std::int32_t category, const char* title, std::int32_t chapter, const float* clock,
                        GuiComponent* ownerPanel);
    ~GuiMainAutoClipList() override;

    void update(float ms) override;
    void activate() override;
    void deactivate() override;
    void getCursorRect(Vector* out) override;
    void updateHelp();

    void handleInput(std::uint32_t pressed, std::uint32_t moves);
    void decide();

    const GuiMainAutoClipListImpl& impl() const { return list_->impl; }
    std::int32_t category() const { return category_; }
    ListBox* listBox() const { return list_; }
    std::int32_t cursor() const { return std::int32_t(list_->cursor); }
    bool tipsOpen() const { return tipsOpen_ != 0; }
    std::int32_t tipsWindowId() const { return tipsId_; }
    // The scroll bar's item count and position.
    GuiMainScrollBar* scrollBar() const { return scrollBar_; }
    std::int32_t scrollCount() const;
    // The first row shown (cell i shows row top + i once a scroll has ended).
    std::int32_t scrollPosition() const { return std::int32_t(list_->top); }
    GuiMainAutoClipListCell* cell(std::int32_t i) const {
        return i >= 0 ? static_cast<GuiMainAutoClipListCell*>(list_->cellAt(std::uint32_t(i))) : nullptr;
    }
    bool cellNew(std::int32_t i) const { return cell(i) && cell(i)->newTag != nullptr; }
    bool cellRead(std::int32_t i) const { return cell(i) && cell(i)->readTag != nullptr; }

    // The title flag 0x20 and horizontal factor a title of width gets at row scale f.
    static void fitTitle(float width, float f, bool bigFont, std::uint32_t* flags, float* scaleX);

private:
    float shownRow() const;

    std::int32_t tipsOpen_ = 0;
    std::int32_t tipsId_ = -1;
    GuiComponent* ownerPanel_;
    GuiMainScrollBar* scrollBar_ = nullptr;
    std::int32_t category_;
    ListBox* list_ = nullptr;
    std::uint8_t seenState_ = kConstructed;
};

}  // namespace vireo::gui
