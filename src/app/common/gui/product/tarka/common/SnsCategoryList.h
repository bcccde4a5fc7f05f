// The post-category pop-up "#SnsCateList": the categories a post may take (1, 4, 5, 6, 7, 8;
// 1 only when the opener offers it), one row each with its icon and name, the cursor on the
// current category. Decide tells the listener which list was decided and closes; cancel tells
// it too. GUI thread, under the manager's lock.
#pragma once
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/component/GuiVirtualListBox.h>
#include <app/common/gui/core/GuiProduct.h>

#include <cstdint>

namespace vireo::gui {
class GuiTextLabel;
}

namespace vireo::gui::tarka::common {

class SnsCategorySelectListener;

// The categories 1-8: their names "$f_sns_cat_01" .. "$f_sns_cat_08", their icon parts inside
// part 2049 of the common resource and their help texts. Any other value: the empty text, no
// icon (0), no help.
const char* snsCategoryText(std::int32_t value);
std::int32_t snsCategoryIconPart(std::int32_t value);
const char* snsCategoryHelpText(std::int32_t value);
constexpr std::int32_t kSnsCategoryIconsPart = 2049;
// The icon of a category: the category's icon out of part 2049 of the common resource, alone;
// null for a value without an icon or without the resource.
GuiActionObject* createSnsCategoryIcon(std::int32_t value);

// One row: the common cell frame (part 1188), its text (the label 1204) and the icon.
class SnsCategoryListCell : public GuiComponent {
public:
    static constexpr std::int32_t kFramePart = 1188, kLabelPart = 1204;
    static constexpr float kMaxLabelWidth = 284.0f;
    SnsCategoryListCell();
    ~SnsCategoryListCell() override;
    // The value's icon and name; 0 an empty row.
    void setCategory(std::int32_t value);
    void setRowScale(float scale);
    void setScaleOrigin(std::int32_t kind);

    GuiActionObject* frame = nullptr;  // a child, owned through the tree
    GuiTextLabel* label = nullptr;     // inside the frame
    GuiActionObject* icon = nullptr;   // inside the frame, or null
    std::int32_t value = 0;
};

// The list's rows: up to six category values.
class SnsCategoryListImpl {
public:
    static constexpr std::uint32_t kVisibleRows = 5;
    static constexpr std::int32_t kRowHeight = 28;
    static constexpr float kListWidth = 558.0f;
    static constexpr std::uint32_t kMaxValues = 6;

    // A seventh value is not kept.
    void add(std::int32_t value) {
        if (count < kMaxValues) values[count++] = value;
    }
    // 0 past the count.
    std::int32_t at(std::uint32_t index) const { return index < count ? values[index] : 0; }

    GuiComponent* createCell(std::uint32_t) { return new SnsCategoryListCell(); }
    std::uint32_t getCount() const { return count; }
    void refreshCell(GuiComponent* cell, std::uint32_t index) {
        static_cast<SnsCategoryListCell*>(cell)->setCategory(at(index));
    }
    GuiActionObject::Vector getCursorOffset(std::uint32_t) const { return {-24.0f, 12.0f, 0.0f, 0.0f}; }
    static void setRowScale(GuiComponent* cell, float scale) {
        static_cast<SnsCategoryListCell*>(cell)->setRowScale(scale);
    }
    static void setScaleOrigin(GuiComponent* cell, std::int32_t kind) {
        static_cast<SnsCategoryListCell*>(cell)->setScaleOrigin(kind);
    }

    std::int32_t values[kMaxValues] = {};
    std::uint32_t count = 0;
};

class SnsCategoryList : public GuiProduct {
public:
    using ListBox = GuiVirtualPopupListBox<SnsCategoryListImpl>;
    static constexpr std::int32_t kSoundCancel = 3, kSoundDecide = 4, kSoundCursor = 5;

    // Built, filled and registered closed; the opener sets the listener and opens it.
    SnsCategoryList(bool offerFirst, std::int32_t current);
    ~SnsCategoryList() override;

    void setListener(SnsCategorySelectListener* listener) { listener_ = listener; }
    // The category under the cursor, 0 when there is none.
    std::int32_t getSelectedCategory() const;

    void update(float ms) override;
    void activate() override;
    void deactivate() override;
    void getCursorRect(Vector* out) override;
    void onActivate() override;  // the help text of the selected category

    // Pressed and repeated pad bits after the manager's mask.
    void handleButtons(std::uint32_t pressed, std::uint32_t repeated);

    ListBox* listBox() const { return list_; }
    std::uint32_t cursorRow() const { return list_->cursor; }

private:
    class HidListener : public GuiProduct::HidListener {
    public:
        void onInput(std::uint32_t hidId, GuiProduct* product) override;
    };
    void moved(bool changed);

    HidListener hid_;
    ListBox* list_ = nullptr;  // owned through the tree
    SnsCategorySelectListener* listener_ = nullptr;
    std::uint8_t lastState_ = kConstructed;
};

}  // namespace vireo::gui::tarka::common
