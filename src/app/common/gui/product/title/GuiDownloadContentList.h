// "#DownContList": the installed downloaded contents in a popup list of 12 rows (13 cells of
// 28 pixels) with a scroll bar, under the title "$f_dlc_txt_01" and the message
// "$f_dlc_mtxt_01". Opening it asks the database for a fresh scan of the content folder and
// waits for it; the rows are then the "r_dlc" names of the available packages (at most 64).
// Up and down move a row, left and right a page; cancel closes it; decide does nothing. The
// title script makes it, opens it, waits until it is closed or gone and destroys it.
// GUI thread, under the manager's lock.
#pragma once
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/component/GuiVirtualListBox.h>
#include <app/common/gui/core/GuiProduct.h>
#include <app/common/gui/text/GuiString.h>

#include <cstdint>

namespace vireo::ds {
class Datasheet;
}

namespace vireo::gui {

class GuiMainScrollBar;
class GuiTextLabel;

// One row: the row part 1170 of the main-menu resource (a plain component without it) with a
// number text (grey, at (4, 4)) and a name text (at (24, 4)); the part's own label gives
// them its actions and goes.
class GuiDownloadContentListCell : public GuiComponent {
public:
    static constexpr std::int32_t kRowPart = 1170;
    static constexpr float kNumberWidthLimit = 304.0f;
    GuiDownloadContentListCell();
    // -1 shows nothing; only a change is applied.
    void setNumber(std::int32_t number);
    // Languages 0 and 4 take the text as one that may hold text ids; the others literally,
    // at most 64 characters.
    void setName(const char* text);
    void setScale(float scale);
    // The scaling pivot height: 0, 14 or 28.
    void setPopOffset(float y);

    GuiComponent* rowPart = nullptr;
    GuiTextLabel* numberLabel = nullptr;
    GuiTextLabel* nameLabel = nullptr;
    std::int32_t number = -1;

private:
    GuiString numberText_, nameText_;
};

struct GuiDownloadContentListImpl {
    static constexpr std::uint32_t kVisibleRows = 12;
    static constexpr std::int32_t kRowHeight = 28;
    static constexpr float kListWidth = 360.0f;
    static constexpr std::int32_t kCapacity = 64;

    GuiDownloadContentListImpl();
    // The rows from the database's list of available packages, in its order.
    void fillFromAvailable();

    GuiComponent* createCell(std::uint32_t) { return new GuiDownloadContentListCell(); }
    std::uint32_t getCount() const { return entryCount; }
    void refreshCell(GuiComponent* cell, std::uint32_t index);
    GuiActionObject::Vector getCursorOffset(std::uint32_t) const { return {-6.0f, 12.0f, 0.0f, 0.0f}; }
    static void setRowScale(GuiComponent* cell, float scale);
    static void setScaleOrigin(GuiComponent* cell, std::int32_t kind);

    std::uint32_t entryCount = 0;
    const ds::Datasheet* sheet = nullptr;
    char entries[kCapacity][16] = {};
};

class GuiDownloadContentList : public GuiProduct {
public:
    using ListBox = GuiVirtualPopupListBox<GuiDownloadContentListImpl>;
    static constexpr std::int32_t kScrollBarHeight = 334;

    GuiDownloadContentList();
    void update(float ms) override;
    void activate() override;
    void deactivate() override;
    void getCursorRect(Vector* out) override;
    void onActivate() override;
    void updateOpening(float ms) override;

    void handleInput(std::uint32_t pressed, std::uint32_t moves);

    ListBox* listBox() const { return list_; }
    GuiMainScrollBar* scrollBar() const { return scrollBar_; }
    std::int32_t openingStep() const { return openingStep_; }
    const char* helpText() const { return help_.text(); }

private:
    class Listener : public HidListener {
    public:
        void onInput(std::uint32_t hidId, GuiProduct* product) override;
    };
    float shownRow() const;

    Listener listener_;
    ListBox* list_ = nullptr;
    GuiMainScrollBar* scrollBar_ = nullptr;
    GuiString help_, spare_;
    std::int32_t openingStep_ = 0;
    std::uint8_t seenState_ = kConstructed;
};

}  // namespace vireo::gui
