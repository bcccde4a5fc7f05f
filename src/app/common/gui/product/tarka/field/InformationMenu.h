// The information page "#InformationMenu" of the main menu (and of the title menu's
// Information item): the downloaded information entries as scrolling lines, each entry's
// title, time and info split into rows at every "@r", a blank row after each entry. The
// player scrolls and leaves; nothing is chosen. Main thread, under the GUI lock.
#pragma once
#include <app/common/gui/component/GuiVirtualListBox.h>
#include <app/common/gui/core/GuiProduct.h>
#include <app/common/gui/text/GuiString.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace vireo::gui {
class GuiMainMenu;
class GuiResourceProvider;
class ShopBgInfo;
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

// The rows of the information list and the list template's policy over them.
class InformationListImpl {
public:
    static constexpr std::size_t kMaxRowText = 255;
    static constexpr std::uint32_t kVisibleRows = 24;
    static constexpr std::int32_t kRowHeight = 24;
    static constexpr float kListWidth = 672.0f;
    // The cell's parts in the picture set: the title decoration and the text part with its label.
    static constexpr std::int32_t kTitleDecoration = 1694, kTextPart = 1683, kTextLabel = 1685;

    // cells: the picture set the cells are made of; without it (or its parts) a cell is a label.
    explicit InformationListImpl(GuiResourceProvider* cells = nullptr) : cells_(cells) {}
    // The rows of the entries in order; the old rows go first.
    void build(const InformationEntry* entries, std::int32_t count);
    std::int32_t rowCount() const { return std::int32_t(rows_.size()); }
    const InformationRow* row(std::int32_t i) const {
        return i >= 0 && i < rowCount() ? &rows_[std::size_t(i)] : nullptr;
    }
    // The row's piece up to its "@r" (at most 255 characters; empty for a blank row or a row
    // past the count) and whether it is a title row.
    bool rowText(std::int32_t i, char* out, std::size_t size) const;

    // The list template's policy: the cursor wraps over 24 rows at least.
    GuiComponent* createCell(std::uint32_t slot);
    std::uint32_t getCount() const { return std::uint32_t(std::max<std::int32_t>(rowCount(), kVisibleRows)); }
    void refreshCell(GuiComponent* cell, std::uint32_t index);
    GuiActionObject::Vector getCursorOffset(std::uint32_t) const { return {0.0f, 0.0f, 0.0f, 0.0f}; }

private:
    GuiResourceProvider* cells_;
    std::vector<InformationRow> rows_;
    GuiString cellTexts_[kVisibleRows + 1];
};

// The information list: the moves play their sounds when the view moved.
class InformationList : public GuiVirtualListBox<InformationListImpl> {
public:
    explicit InformationList(GuiResourceProvider* cells = nullptr) : GuiVirtualListBox(cells) {}
    bool moveCursorUp(bool noWrap) override;
    bool moveCursorDown(bool noWrap) override;
    bool pageUp() override;
    bool pageDown() override;
    // The first row shown once a running scroll ends.
    std::uint32_t viewTop() const { return scrolling ? targetTop : top; }
};

class InformationMenu : public GuiProduct {
public:
    static constexpr std::int32_t kScreenKind = 7;
    static constexpr std::uint32_t kDrawLayer = 6;
    static constexpr std::int32_t kPictureSet = 30;
    static constexpr std::int32_t kTitlePart = 1679;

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

    bool listBuilt() const { return list_ != nullptr; }
    bool isClosing() const { return closing_; }
    // Null until the list is built.
    InformationList* list() const { return list_; }
    GuiMainMenu* mainMenu() const { return mainMenu_; }
    ShopBgInfo* background() const { return background_; }
    // True without a main menu.
    bool mainMenuActive() const;

private:
    void buildList();
    GuiProduct* mainMenuProduct() const;

    GuiMainMenu* mainMenu_;
    ShopBgInfo* background_ = nullptr;
    std::string title_;
    InformationParser* parser_ = nullptr;
    InformationList* list_ = nullptr;
    bool closing_ = false;
    std::uint8_t seenState_ = kConstructed;
};

}  // namespace vireo::gui::tarka::field
