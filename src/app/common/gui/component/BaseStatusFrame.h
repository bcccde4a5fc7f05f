// Status frames: rows of labelled values (an icon, a name, a value, further values and a change
// arrow) under an optional title, laid out from three anchors. The rows are parts 1918 of the
// common resource ("gr_mainmenu"), the arrows parts 1394 and 1399 of "gr_btlparts01". A frame
// is built once; refreshes change texts, colours and arrows only. Frames keep nothing but the
// tree and the texts their labels show. GUI thread.
#pragma once
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/text/GuiString.h>

#include <cstdint>
#include <string>

namespace vireo::gui {

// The comparison colours of a value against the one it would replace, R, G, B (alpha 255).
enum class StatusComparison : std::int32_t { Equal = 0, Better = 1, Worse = 2, Marked = 3 };
struct StatusColours {
    std::uint8_t fill[4];
    std::uint8_t edge[4];
};
const StatusColours& statusColours(StatusComparison comparison);
// Marked wins over the others; then better when next is above current, worse below.
StatusComparison compareStatusValues(std::int32_t current, std::int32_t next, bool marked);

struct StatusRow {
    static constexpr std::int32_t kColumns = 6;
    GuiComponent* container = nullptr;  // a child of the frame; hiding it hides the row
    GuiLabel* labels[kColumns] = {};    // null: the column does not exist
    GuiActionObject* changeArrow = nullptr;
    float arrowAnchorX = 0.0f, arrowAnchorY = 0.0f;
    bool narrowName = true;
    bool largeLayout = true;
    std::string texts[kColumns];  // what the labels point at

    // A "$" text is resolved first; the name column is then fitted to 240 units (narrow), else
    // 376 (large layout) or 320. A missing column does nothing.
    void setText(std::int32_t column, const char* text);
    void setColours(std::int32_t column, const std::uint8_t fill[4], const std::uint8_t edge[4]);
    void setComparisonColours(std::int32_t column, StatusComparison comparison);
    // Up arrow for a positive delta, down for a negative one, none for 0; the old one goes.
    void setChangeArrow(std::int32_t delta, float phase);
    // Unlinks and destroys the column's label.
    void removeColumn(std::int32_t column);
    bool shown() const { return container != nullptr && (container->flags & kObjectHidden) == 0; }
};

class BaseStatusFrame : public GuiComponent {
public:
    static constexpr std::int32_t kRowSlots = 16;  // the sixteenth is never filled
    static constexpr std::uint32_t kFlagTitle = 0x1, kFlagItemTitle = 0x2, kFlagLarge = 0x4,
                                   kFlagBackground = 0x8, kFlagShowEmpty = 0x100;
    static constexpr std::int32_t kRowPart = 1918;
    static constexpr std::int32_t kUpArrowPart = 1394, kDownArrowPart = 1399;
    static constexpr float kBlinkPeriod = 500.0f;

    BaseStatusFrame() = default;
    BaseStatusFrame(const BaseStatusFrame&) = delete;
    BaseStatusFrame& operator=(const BaseStatusFrame&) = delete;

    void update(float ms) override;

    virtual const char* getTitleText() { return ""; }
    // False when 15 rows exist or the row part is missing.
    virtual bool addRow();
    // Fills the fixed columns of a row and removes unused ones; whether the row is shown.
    virtual bool setupRow(std::int32_t index) {
        (void)index;
        return true;
    }
    virtual void clearValues();
    virtual Vector getOriginAnchor();
    virtual Vector getFirstRowAnchor();
    virtual Vector getSecondRowAnchor();
    virtual Vector getRowStep(std::int32_t index);
    virtual void highlightRow(std::int32_t index) { highlightRowWith(index, false); }
    // Title and rows. A row that cannot be made ends the rows there, said once; the frame
    // works with the rows it has.
    virtual void build();
    virtual std::int32_t getRowCount() = 0;
    virtual Vector getRowPosition(std::int32_t index);

    // The k-th shown row is selected when index is -1 or k; the others are dimmed by alpha
    // 0.25, or to grey 0.25 without useAlpha.
    void highlightRowWith(std::int32_t index, bool useAlpha);

    // Rows that exist: the count asked for, or fewer when the rows could not all be made.
    std::int32_t madeRows() { return rowCount_ < getRowCount() ? rowCount_ : getRowCount(); }
    StatusRow* row(std::int32_t index) { return index >= 0 && index < rowCount_ ? &rows_[index] : nullptr; }
    std::int32_t rowCount() const { return rowCount_; }
    std::int32_t rowHeight() const { return rowHeight_; }
    float blinkTime() const { return blinkTime_; }
    GuiComponent* title() const { return title_; }
    std::uint32_t statusFlags = 0x107;

protected:
    GuiComponent* title_ = nullptr;
    std::string titleText_;
    StatusRow rows_[kRowSlots];
    std::int32_t rowCount_ = 0;
    std::int32_t rowHeight_ = 0;
    float blinkTime_ = 0.0f;
};

// The party's gauge points in cost units over their maximum, one row.
class GpStatusFrame : public BaseStatusFrame {
public:
    const char* getTitleText() override { return "$f_mtxt_21"; }
    bool setupRow(std::int32_t index) override;
    std::int32_t getRowCount() override { return 1; }
    void refresh();
    // "%d/%d": points over the maximum, both in cost units; "0/1" while the scale is not positive.
    static void formatPoints(char* out, std::size_t size);
};

class GuiFontLabel;

// The six parameters of a style (HP, gauge, gauge percentage, physical and magic attack, gauge
// speed) in glyph-font numbers, compared with what a change would give: part 1930 of
// "gr_mainmenu" under the title, and the gauge bar of "gr_btlparts01". Not a row frame.
class StyleStatusFrame : public GuiComponent {
public:
    static constexpr std::int32_t kValues = 6;
    StyleStatusFrame() = default;
    StyleStatusFrame(const StyleStatusFrame&) = delete;
    StyleStatusFrame& operator=(const StyleStatusFrame&) = delete;

    void build();
    // values and compareValues: 70 computed parameters each, indexed by parameter kind;
    // compareValues null shows values against themselves.
    void refresh(const std::int32_t* values, const std::int32_t* compareValues);
    void update(float ms) override;

    GuiComponent* title() const { return title_; }
    GuiActionObject* stats() const { return stats_; }
    GuiFontLabel* valueLabel(std::int32_t i) const { return i >= 0 && i < kValues ? valueLabels_[i] : nullptr; }
    GuiActionObject* arrow(std::int32_t i) const { return i >= 0 && i < kValues ? arrows_[i] : nullptr; }
    GuiGauge* gauge() const { return gauge_; }
    float blinkTime() const { return blinkTime_; }

private:
    GuiComponent* title_ = nullptr;
    GuiActionObject* stats_ = nullptr;
    GuiFontLabel* valueLabels_[kValues] = {};
    GuiActionObject* arrows_[kValues] = {};
    Vector arrowAnchors_[kValues];
    GuiGauge* gauge_ = nullptr;
    float blinkTime_ = 0.0f;
    std::string texts_[kValues];
    GuiString captions_[4];  // the three captions, then the extended-limit note
    char glyphs_[3][8] = {};
    std::string glyphTexts_[3];  // each glyph and its value's name
};

}  // namespace vireo::gui
