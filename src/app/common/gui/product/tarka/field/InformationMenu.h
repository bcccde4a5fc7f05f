// The information page "#InformationMenu" of the main menu (and of the title menu's
// Information item): the downloaded information entries as scrolling lines, each entry's
// title, time and info split into rows at every "@r", a blank row after each entry. The
// player scrolls and leaves; nothing is chosen. Main thread, under the GUI lock.
#pragma once
#include <app/common/gui/GuiProduct.h>
#include <app/common/gui/GuiString.h>

#include <cstdint>
#include <vector>

namespace vireo::gui {
class GuiMainMenu;
class GuiMainScrollBar;
class GuiTextLabel;
}  // namespace vireo::gui

namespace vireo::gui::tarka::field {

struct InformationEntry;
class InformationParser;

// One row: its kind, the entry it comes from and where its piece of text starts (in the
// parser's own text, so a row lives no longer than the page that owns the parser).
struct InformationRow {
    enum Kind : std::int32_t { kBlank = -1, kTitle = 0, kTime = 1, kInfo = 2 };
    std::int32_t kind = kBlank;
    const InformationEntry* entry = nullptr;
    const char* text = nullptr;
};

class InformationListImpl {
public:
    static constexpr std::size_t kMaxRowText = 255;
    // The rows of the entries in order; the old rows go first.
    void build(const InformationEntry* entries, std::int32_t count);
    std::int32_t rowCount() const { return std::int32_t(rows_.size()); }
    const InformationRow* row(std::int32_t i) const {
        return i >= 0 && i < rowCount() ? &rows_[std::size_t(i)] : nullptr;
    }
    // The row's piece up to its "@r" (at most 255 characters; empty for a blank row or a row
    // past the count) and whether it is a title row.
    bool rowText(std::int32_t i, char* out, std::size_t size) const;

private:
    std::vector<InformationRow> rows_;
};

class InformationMenu : public GuiProduct {
public:
    static constexpr std::int32_t kScreenKind = 7;
    static constexpr std::uint32_t kDrawLayer = 6;
    static constexpr std::int32_t kVisibleRows = 24;

    explicit InformationMenu(GuiMainMenu* mainMenu);
    ~InformationMenu() override;

    void update(float ms) override;
    void open(bool immediate, bool withInput) override;
    void close(bool immediate) override;

    void onUp(bool repeat);
    void onDown(bool repeat);
    void onLeft();
    void onRight();
    void onCancel();

    bool listBuilt() const { return listBuilt_; }
    bool isClosing() const { return closing_; }
    std::int32_t topRow() const { return top_; }
    std::int32_t cursorRow() const { return cursor_; }
    InformationListImpl& rows() { return rows_; }
    // Shows the rows from the current top again (after the rows were rebuilt).
    void refreshRows() { showRows(); }
    // Hidden while 24 rows or fewer exist.
    GuiMainScrollBar* scrollBar() const { return scrollBar_; }
    GuiMainMenu* mainMenu() const { return mainMenu_; }
    // True without a main menu.
    bool mainMenuActive() const;

private:
    void buildList();
    void showRows();
    void moveCursor(std::int32_t from, std::int32_t step, bool repeat);
    void page(std::int32_t step);
    GuiProduct* mainMenuProduct() const;

    GuiMainMenu* mainMenu_;
    InformationParser* parser_ = nullptr;
    InformationListImpl rows_;
    bool listBuilt_ = false;
    bool closing_ = false;
    std::int32_t top_ = 0;
    std::int32_t cursor_ = 0;
    std::uint8_t seenState_ = kConstructed;
    GuiTextLabel* cells_[kVisibleRows] = {};
    GuiMainScrollBar* scrollBar_ = nullptr;
    GuiString cellTexts_[kVisibleRows];
};

}  // namespace vireo::gui::tarka::field
