// "#AutoClipList": the obtained clips of one archive category, sorted by their sort id, each
// row marked new or read. Confirm marks the clip read and opens it in the tips window; the
// list slides away while the window is up and back when the focus returns. Created closed by
// the tutorial menu, which opens it with the auto-destroy flag. GUI thread.
#pragma once
#include <app/common/gui/GuiProduct.h>
#include <app/common/gui/GuiString.h>
#include <app/common/gui/product/GuiMainArchiveRows.h>

#include <Kiva/Engine/Common/FixedName.h>

#include <cstdint>

namespace vireo::gui {

class GuiComponent;
class GuiMainScrollBar;
class GuiTextLabel;

// The clips one list shows.
struct GuiMainAutoClipListImpl {
    static constexpr std::int32_t kCapacity = 64;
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
};

class GuiMainAutoClipList : public GuiProduct {
public:
    static constexpr std::int32_t kCells = 18, kVisible = 17;
    static constexpr float kRowPitch = 28.0f;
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

    const GuiMainAutoClipListImpl& impl() const { return impl_; }
    std::int32_t category() const { return category_; }
    const GuiRowCursor& rows() const { return rows_; }
    bool tipsOpen() const { return tipsOpen_ != 0; }
    std::int32_t tipsWindowId() const { return tipsId_; }
    // The scroll bar's item count and position.
    GuiMainScrollBar* scrollBar() const { return scrollBar_; }
    std::int32_t scrollCount() const;
    std::int32_t scrollPosition() const { return rows_.top; }
    // Cell i (0..17) shows row top + i.
    bool cellNew(std::int32_t i) const { return inCell(i) && newTags_[i] != nullptr; }
    bool cellRead(std::int32_t i) const { return inCell(i) && readTags_[i] != nullptr; }
    GuiTextLabel* cellLabel(std::int32_t i) const { return inCell(i) ? titles_[i] : nullptr; }
    std::uint32_t cellTextFlags(std::int32_t i) const { return inCell(i) ? titleFlags_[i] : 0; }

    // The title flag 0x20 and horizontal factor a title of width gets at row scale f.
    static void fitTitle(float width, float f, bool bigFont, std::uint32_t* flags, float* scaleX);

private:
    static bool inCell(std::int32_t i) { return i >= 0 && i < kCells; }
    void refreshCells();
    void showTag(std::int32_t cell, GuiComponent** tag, bool show, bool read);

    GuiMainAutoClipListImpl impl_;
    GuiRowCursor rows_;
    std::int32_t tipsOpen_ = 0;
    std::int32_t tipsId_ = -1;
    GuiComponent* ownerPanel_;
    GuiMainScrollBar* scrollBar_ = nullptr;
    std::int32_t category_;
    GuiComponent* list_ = nullptr;
    GuiComponent* cells_[kCells] = {};
    GuiTextLabel* titles_[kCells] = {};
    GuiString titleTexts_[kCells];
    std::uint32_t titleFlags_[kCells] = {};
    GuiComponent* newTags_[kCells] = {};
    GuiComponent* readTags_[kCells] = {};
    std::int32_t cellCategory_[kCells] = {};
    std::int32_t cellSortId_[kCells] = {};
    std::uint8_t seenState_ = kConstructed;
};

}  // namespace vireo::gui
