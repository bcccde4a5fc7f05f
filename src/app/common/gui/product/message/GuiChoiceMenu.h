// The choice menu "#ChoiceMenu" that event scripts open during talks: an optional title label
// above a panel of at most five row buttons built from the resource, one row current,
// scrolling through any number of entries separated by '|' (a byte with the high bit set
// starts a two-byte character, whose second byte is never a separator); each row's label
// shows its entry straight from the one entry text. The pad moves the current row (wrapping
// at both ends and scrolling past the fifth row, the panel's slide action 6 playing),
// decides, cancels or presses the third button; the command listener answers whether the
// menu stays open.
#pragma once
#include <app/common/gui/core/GuiProduct.h>
#include <app/common/gui/text/GuiString.h>

#include <string>

namespace vireo::gui {

class GuiButton;
class GuiLabel;
class GuiPanel;

class GuiChoiceMenu : public GuiProduct {
public:
    static constexpr std::int32_t kMaxRows = 5;
    static constexpr std::uint32_t kThirdButton = 0x40;

    // Decide, cancel and the third button ask it (with the menu); 1 keeps the menu open.
    using CommandListener = GuiProduct::CommandListener;
    static constexpr std::uint32_t kActionSlide = 6, kActionPush = 6, kActionUnselect = 8;

    GuiChoiceMenu();
    GuiProduct* getAccessor(std::int32_t slot) override { return slot == kAccessChoiceMenu ? this : nullptr; }
    void update(float ms) override;
    void getCursorRect(Vector* out) override;
    void close(bool immediate) override;
    void updateOpening(float ms) override;

    // Builds the rows and registers the menu closed; without a resource nothing is built or
    // registered (the construction defaults stay). buttonPart: the root position of a row's
    // tree; an old-format resource (format word below 2) gives the root from tree 0 and every
    // row from tree 1.
    void build(std::int32_t x, std::int32_t y, const char* title, const char* entries, std::int32_t padIndex,
               bool plainText, std::int32_t buttonPart);
    // Steps rows up (< 0) or down (> 0), one at a time: past the last visible row the list
    // scrolls, past the last entry it wraps to the first row (and back the other way).
    void moveSelection(std::int32_t steps);
    void moveUp();
    void moveDown();
    void decide();
    void cancel();
    void onThirdButton();

    // Without rows (no entries) the first row counts: index 0.
    std::int32_t getSelectedIndex() const { return (currentRow_ < 0 ? 0 : currentRow_) + scrollOffset_; }
    std::int32_t getEntryCount() const { return entryCount_; }
    std::int32_t visibleRows() const { return visibleRows_; }
    // The rows built: none without entries.
    std::int32_t rowCount() const { return entryCount_ > 0 ? visibleRows_ : 0; }
    std::int32_t scrollOffset() const { return scrollOffset_; }
    std::int32_t currentRow() const { return currentRow_; }
    bool isCancelled() const { return cancelled_ != 0; }
    bool isClosed() const { return stateByte() == kClosed; }
    bool isBuilt() const { return built_; }
    std::int32_t padIndex() const { return padIndex_; }
    std::int32_t buttonPart() const { return buttonPart_; }
    const char* titleText() const { return title_.text() ? title_.text() : ""; }
    // The entry a visible row shows ("" for a row outside the visible window).
    std::string rowText(std::int32_t row) const;
    // The rows' pitch: the tallest height in a row + 8.
    std::int32_t rowPitch() const { return rowPitch_; }
    // Every visible row's label to its entry.
    void relabel();
    // The row's label shows the entry at offset of the entry text, up to its next '|', when
    // the entry is in the visible window.
    void setRowText(std::int32_t row, std::int32_t entry, std::size_t offset);
    GuiButton* rowButton(std::int32_t row) const { return row >= 0 && row < kMaxRows ? rows_[row] : nullptr; }
    GuiLabel* rowLabel(std::int32_t row) const { return row >= 0 && row < kMaxRows ? rowLabels_[row] : nullptr; }
    GuiLabel* titleLabel() const { return titleLabel_; }
    GuiPanel* panel() const { return panel_; }

    // Null gives the default listener back (decide and cancel 0, the third button 1).
    void setCommandListener(CommandListener* listener);

protected:
    // Hooks for the HUD's row widgets: after the build and after each move.
    virtual void onBuilt() {}
    virtual void onSelectionMoved() {}

private:
    void markRow(std::int32_t row, bool selected);
    // Where entry i starts in the entry text, and its length; false past the last entry.
    bool entryRange(std::int32_t i, std::size_t* start, std::size_t* length) const;

    GuiString title_;
    GuiString entries_;
    std::int32_t entryCount_ = 0;
    std::int32_t visibleRows_ = kMaxRows;
    std::int32_t scrollOffset_ = 0;
    std::int32_t currentRow_ = -1;  // -1 until built with rows
    std::int32_t cancelled_ = 0;
    std::int32_t padIndex_ = 0;
    std::int32_t buttonPart_ = 0;
    std::int32_t rowPitch_ = 8;
    bool built_ = false;
    std::uint8_t seenState_ = kConstructed;
    CommandListener* commands_;
    GuiLabel* titleLabel_ = nullptr;  // these belong to the tree
    GuiPanel* panel_ = nullptr;
    GuiButton* rows_[kMaxRows] = {};
    GuiLabel* rowLabels_[kMaxRows] = {};
    // The slide: one y track of two keys (frame 0 at 0, frame 30 at minus the row pitch) laid
    // out as a resource track record, read in place by the panel's action 6.
    std::uint8_t slideTrack_[0x60] = {};
};

}  // namespace vireo::gui
