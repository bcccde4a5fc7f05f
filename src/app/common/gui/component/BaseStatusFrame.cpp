/*
 * Builds and refreshes the status panels: rows of text columns with comparison colours and change
 * arrows, a one-row gauge point panel, and a style's parameter panel. In the row-based frames
 * build makes the title, then lets addRow create a row's parts and setupRow fill or refuse it.
 * StatusRow owns the strings its labels point to and skips a column whose label is missing. The
 * style panel looks up its labels once in build and rewrites them in refresh, so build has to come
 * first. Both kinds of panel keep a wrapped blink time, which they hand to new arrows.
 */
#include <app/common/gui/component/BaseStatusFrame.h>

#include <app/common/db/api/DatabaseApi.h>
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/text/GuiString.h>
#include <app/common/gui/component/GuiAction.h>
#include <app/common/gui/component/GuiFontLabel.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/load/GuiResourceProvider.h>
#include <app/common/gui/util/CommonParts.h>
#include <app/common/gui/util/GuiListUtil.h>
#include <app/common/gui/util/GuiMenuUtil.h>
#include <app/common/gui/util/GuiTextCodes.h>
#include <app/common/gui/util/GuiTreeUtil.h>
#include <app/common/gui/util/GuiColorUtil.h>
#include <util/lib_sys/DebugLog.h>

#include <cmath>
#include <cstdio>

namespace vireo::gui {
namespace {

using Vector = GuiActionObject::Vector;

// Columns 0-4 of a row part, in column order.
constexpr std::int32_t kColumnParts[5] = {1919, 1920, 1922, 1921, 1923};

// statusColours indexes this table with the numeric value of StatusComparison, so the entries must
// stay in the enum's order. In each pair the fill comes first and the edge second.
const StatusColours kComparisonColours[4] = {
    {{255, 255, 255, 255}, {128, 128, 128, 255}},  // equal
    {{128, 192, 255, 255}, {32, 64, 128, 255}},    // better
    {{255, 128, 128, 255}, {128, 64, 64, 255}},    // worse
    {{255, 255, 220, 255}, {220, 220, 20, 255}},   // marked
};

// The background of a row under flag 0x8, by the flags 0x10, 0x20 and 0x40.
struct Background {
    std::int32_t part;
    float x, y;
};
Background rowBackground(std::uint32_t flags) {
    // The order of the tests matters: the two-bit case must come before the test for 0x20, which
    // would also match it. 0x40 without 0x20 has no background of its own and falls through to the
    // later cases.
    if ((flags & 0x60) == 0x60) return {2374, 530.0f, 7.0f};
    if (flags & 0x20) return {2369, -150.0f, 7.0f};
    if (flags & 0x10) return {2354, -450.0f, 8.0f};
    return {2303, 18.0f, 8.0f};
}

// Takes ownership of made. An object that is not a component is deleted here, so callers have only
// null to handle.
GuiComponent* takeComponent(GuiActionObject* made) {
    if (made != nullptr && made->asComponent() != nullptr) return made->asComponent();
    delete made;
    return nullptr;
}

// Detaches before deleting so the parent keeps no pointer to a dead child, and clears the caller's
// pointer so a second call does nothing.
void destroy(GuiActionObject*& object) {
    if (object == nullptr) return;
    object->detach();
    delete object;
    object = nullptr;
}

}  // namespace

const StatusColours& statusColours(StatusComparison comparison) {
    const auto i = std::int32_t(comparison);
    // A value outside the table falls back to the equal colours.
    return kComparisonColours[i >= 0 && i < 4 ? i : 0];
}

// marked outranks the numbers: a value that is both higher and marked gets the marked colours.
StatusComparison compareStatusValues(std::int32_t current, std::int32_t next, bool marked) {
    if (marked) return StatusComparison::Marked;
    if (next > current) return StatusComparison::Better;
    if (next < current) return StatusComparison::Worse;
    return StatusComparison::Equal;
}

// ---- a row ----

void StatusRow::setText(std::int32_t column, const char* text) {
    // A column deleted by removeColumn has a null label, so writing to it later is harmless and
    // callers need not check.
    if (column < 0 || column >= kColumns || labels[column] == nullptr) return;
    std::string& kept = texts[column];
    kept.clear();
    // A leading '$' means a text id to look up; one that resolves to nothing leaves the column
    // empty. Other text is copied as it is. The kept string is cleared first, so text must not
    // point into this same column's string.
    if (text != nullptr && text[0] == '$') {
        GuiString resolved;
        resolved.set(text);
        if (resolved.text() != nullptr) kept = resolved.text();
    } else if (text != nullptr) {
        kept = text;
    }
    GuiLabel* label = labels[column];
    // The label points into the row's own string. It is set again on each call because assigning
    // to the string can move its buffer.
    label->textId = kept.c_str();
    label->flags |= kObjectDirty;
    // Only the name column is fitted to a width. narrowName takes precedence over largeLayout, so
    // a row with both set gets 240, not 376.
    if (column == 1) util::fitLabelWidth(label, narrowName ? 240 : largeLayout ? 376 : 320);
}

void StatusRow::setColours(std::int32_t column, const std::uint8_t fill[4], const std::uint8_t edge[4]) {
    if (column < 0 || column >= kColumns || labels[column] == nullptr) return;
    for (int i = 0; i < 4; ++i) {
        labels[column]->colors[0][i] = fill[i];
        labels[column]->colors[1][i] = edge[i];
    }
    labels[column]->flags |= kObjectDirty;
}

void StatusRow::setComparisonColours(std::int32_t column, StatusComparison comparison) {
    const StatusColours& c = statusColours(comparison);
    setColours(column, c.fill, c.edge);
}

void StatusRow::setChangeArrow(std::int32_t delta, float phase) {
    // The old arrow goes first, so a row has at most one. When createChangeArrow returns none, the
    // row is simply left without.
    destroy(changeArrow);
    if (container == nullptr) return;
    changeArrow = util::createChangeArrow(delta, arrowAnchorX, arrowAnchorY, phase);
    if (changeArrow != nullptr) container->appendChild(changeArrow);
}

void StatusRow::removeColumn(std::int32_t column) {
    if (column < 0 || column >= kColumns || labels[column] == nullptr) return;
    // destroy needs a GuiActionObject pointer by reference, so a local copy is passed and the
    // typed entry is cleared by hand. The label is deleted before the string it points to is
    // emptied.
    GuiActionObject* label = labels[column];
    destroy(label);
    labels[column] = nullptr;
    texts[column].clear();
}

// ---- the base frame ----

void BaseStatusFrame::update(float ms) {
    // fmod keeps the sign of its first argument, so a negative sum is lifted by one period.
    // blinkTime_ thus stays within one period however long the frame runs.
    blinkTime_ = std::fmod(blinkTime_ + ms, kBlinkPeriod);
    if (blinkTime_ < 0.0f) blinkTime_ += kBlinkPeriod;
    GuiComponent::update(ms);
}

bool BaseStatusFrame::addRow() {
    // The last slot is left unused: a frame holds at most kRowSlots - 1 rows.
    if (rowCount_ + 1 >= kRowSlots) return false;
    // The part is made before anything is stored in the slot, so a failure here leaves rowCount_
    // and the row untouched.
    GuiComponent* part = takeComponent(util::createCommonParts(kRowPart));
    if (part == nullptr) return false;
    StatusRow& row = rows_[rowCount_];
    row.container = new GuiComponent();
    if (statusFlags & kFlagBackground) {
        const Background b = rowBackground(statusFlags);
        if (GuiActionObject* background = util::createCommonParts(b.part)) {
            background->position = Vector(b.x, b.y, 0.0f, 1.0f);
            row.container->appendChild(background);
        }
    }
    row.container->appendChild(part);
    for (std::int32_t c = 0; c < 5; ++c)
        row.labels[c] = util::asLabel(GuiActionObject::findById(part, kColumnParts[c]));
    appendChild(row.container);
    ++rowCount_;
    // The anchor is read now because setupRow may delete column 4 straight afterwards; arrows
    // created later rely on the stored place.
    if (row.labels[4] != nullptr) {
        // The anchor is in the row container's space: the part's offset plus the label's.
        row.arrowAnchorX = part->position.x + row.labels[4]->position.x;
        row.arrowAnchorY = part->position.y + row.labels[4]->position.y;
    }
    return true;
}

void BaseStatusFrame::clearValues() {
    for (std::int32_t i = 0; i < rowCount_; ++i) rows_[i].setText(1, "---");
}

// The origin and row anchors are places in the same layout, and only their difference is used. In
// the large layout the first row lies at (789 - 786, 113 - 88) = (3, 25) from the frame's
// position, in the other at (-328, 27).
Vector BaseStatusFrame::getOriginAnchor() {
    return (statusFlags & kFlagLarge) ? Vector(786.0f, 88.0f, 0.0f, 1.0f) : Vector(425.0f, 311.0f, 0.0f, 1.0f);
}

Vector BaseStatusFrame::getFirstRowAnchor() {
    return (statusFlags & kFlagLarge) ? Vector(789.0f, 113.0f, 0.0f, 1.0f) : Vector(97.0f, 338.0f, 0.0f, 1.0f);
}

Vector BaseStatusFrame::getSecondRowAnchor() {
    return (statusFlags & kFlagLarge) ? Vector(789.0f, 134.0f, 0.0f, 1.0f) : Vector(97.0f, 359.0f, 0.0f, 1.0f);
}

// The step is the gap between the first two row anchors, 21 units down in both layouts. The index
// is ignored here; build passes it along so an override can vary the spacing.
Vector BaseStatusFrame::getRowStep(std::int32_t) {
    const Vector a = getFirstRowAnchor(), b = getSecondRowAnchor();
    return Vector(b.x - a.x, b.y - a.y, b.z - a.z, b.w - a.w);
}

// Gives the row's place in the space of the frame's own position, while build places containers
// relative to the frame. It relies on rowHeight_, which build sets, and counts straight by index,
// so a row that build hid still counts as one step.
Vector BaseStatusFrame::getRowPosition(std::int32_t index) {
    const Vector first = getFirstRowAnchor(), origin = getOriginAnchor();
    return Vector(position.x + first.x - origin.x, position.y + first.y - origin.y + float(index * rowHeight_),
                  position.z + first.z - origin.z, 1.0f);
}

void BaseStatusFrame::build() {
    const std::int32_t n = getRowCount();
    rowHeight_ = std::int32_t(getSecondRowAnchor().y - getFirstRowAnchor().y);
    if ((statusFlags & kFlagTitle) && title_ == nullptr) {
        title_ = takeComponent(util::createCommonTextPart((statusFlags & kFlagLarge) ? util::kCommonCaptionPart
                                                                                      : util::kCommonHeaderPart,
                                                          getTitleText()));
        if (title_ != nullptr) appendChild(title_);
    }
    const Vector first = getFirstRowAnchor(), origin = getOriginAnchor();
    Vector offset(first.x - origin.x, first.y - origin.y, first.z - origin.z, 1.0f);
    // Only rows that do not exist yet are made. setupRow is virtual and runs after addRow, so it
    // can rely on the row's labels having been looked up.
    for (std::int32_t i = rowCount_; i < n; ++i) {
        if (!addRow()) {
            // A missing part is the data's: the frame keeps the rows it could make.
            debugPrintf("[GUI] status frame: row %d of %d cannot be made (part %d of gr_mainmenu)\n", i, n, kRowPart);
            break;
        }
        StatusRow& row = rows_[i];
        if (setupRow(i)) {
            row.container->position = offset;
            row.container->flags |= kObjectDirty;
            row.largeLayout = (statusFlags & kFlagLarge) != 0;
            const Vector step = getRowStep(i);
            // The offset moves on only after an accepted row, so a refused one leaves no gap. The
            // refused row stays in rows_ and keeps its index.
            offset = Vector(offset.x + step.x, offset.y + step.y, offset.z + step.z, 1.0f);
        } else {
            row.container->setHidden(true);
        }
    }
    addAction(GuiAction::createDefaultIn(1));
    addAction(GuiAction::createDefaultOut(3));
}

// index counts visible rows, not slots: with row 1 of 0 to 3 hidden, index 1 lights row 2. An
// index of -1 lights all of them, and one past the last visible row dims all. Dimming is by
// transparency with useAlpha, otherwise by darkening.
void BaseStatusFrame::highlightRowWith(std::int32_t index, bool useAlpha) {
    std::int32_t k = 0;
    const std::int32_t n = madeRows();
    for (std::int32_t i = 0; i < n; ++i) {
        StatusRow& row = rows_[i];
        if (!row.shown()) continue;
        const bool selected = index == -1 || index == k;
        if (selected)
            row.container->setColor(255, 255, 255, 255);
        else if (useAlpha)
            row.container->setColor(255, 255, 255, 64);
        else
            row.container->setColor(64, 64, 64, 255);
        ++k;
    }
}

// ---- gauge points ----

void GpStatusFrame::formatPoints(char* out, std::size_t size) {
    // segments starts at 1 and serves as the total in the text. rest is fetched only because the
    // call returns both. With 3 units and 5 segments the text is "3/5".
    std::int32_t segments = 1, rest = 0;
    db::getGpGauge(&segments, &rest);
    std::snprintf(out, size, "%d/%d", api::getGpUnits(), segments);
}

bool GpStatusFrame::setupRow(std::int32_t index) {
    StatusRow* r = row(index);
    // This frame has a single row, so other indexes are refused.
    if (index != 0 || r == nullptr) return false;
    char icon[8] = {};
    util::makeIconGlyph(icon, 41);
    r->setText(0, icon);
    r->setText(1, "$f_mtxt_21");
    char points[32];
    formatPoints(points, sizeof points);
    r->setText(2, points);
    r->removeColumn(3);
    r->removeColumn(4);
    return true;
}

// Rewrites only the points column; the icon and caption from setupRow do not change. Does nothing
// when the row was never made.
void GpStatusFrame::refresh() {
    StatusRow* r = row(0);
    if (r == nullptr) return;
    char points[32];
    formatPoints(points, sizeof points);
    r->setText(2, points);
}

// ---- a style's parameters ----

namespace {

// Per shown value: the parameter kind, the limit type of its cap, and its label pair (the
// glyph-font number, then the placeholder marking where its arrow stands).
struct StyleValue {
    std::int32_t kind;
    std::int32_t limitType;  // 1 HP, 0 gauge, 2 physical, 3 magic, 4 gauge speed
    std::int32_t label, anchor;
};
// refresh singles out entry 2, kind 7, as a percentage of kind 3, so reordering this table means
// changing that test as well.
constexpr StyleValue kStyleValues[StyleStatusFrame::kValues] = {
    {1, 1, 1937, 1938}, {3, 0, 1935, 1936}, {7, 0, 1933, 1934},
    {5, 2, 1940, 1941}, {6, 3, 1943, 1944}, {13, 4, 1946, 1947},
};
constexpr std::int32_t kStylePart = 1930, kGaugePart = 2710, kGaugeBar = 2711, kGaugeFrame = 2704;

// Fill and edge with each of R, G and B halved, as the glyph-font label takes them.
std::uint32_t halved(const std::uint8_t c[4]) {
    // Packs the colour with alpha on top, always opaque; the alpha in c is ignored. The better
    // fill (128, 192, 255) becomes 0xFF40607F.
    return 0xFF000000u | std::uint32_t(c[0] / 2) << 16 | std::uint32_t(c[1] / 2) << 8 | std::uint32_t(c[2] / 2);
}

// The object's place in ancestor's space (the sum of the positions up to it).
Vector positionIn(GuiActionObject* object, GuiActionObject* ancestor) {
    Vector at(0.0f, 0.0f, 0.0f, 1.0f);
    // The ancestor's own position is left out of the sum, so the result can be used directly for a
    // child appended to it. Only positions are added; scale plays no part.
    for (GuiActionObject* o = object; o != nullptr && o != ancestor; o = o->getParent()) {
        at.x += o->position.x;
        at.y += o->position.y;
        at.z += o->position.z;
    }
    return at;
}

}  // namespace

void StyleStatusFrame::build() {
    if (title_ == nullptr) {
        title_ = takeComponent(util::createCommonTextPart755("$f_menu_01"));
        if (title_ != nullptr) {
            title_->position = Vector(786.0f, 88.0f, 0.0f, 1.0f);
            appendChild(title_);
        }
    }
    stats_ = util::createCommonParts(kStylePart);
    if (stats_ != nullptr) {
        stats_->position = Vector(790.0f, 112.0f, 0.0f, 1.0f);
        appendChild(stats_);
        const struct {
            std::int32_t id;
            const char* text;
        } captions[3] = {{1932, "$f_abi_mtxt_02"}, {1931, "$f_abi_mtxt_04"}, {1948, "/"}};
        for (int i = 0; i < 3; ++i) {
            auto* label = util::asFontLabel(GuiActionObject::findById(stats_, captions[i].id));
            if (label == nullptr) continue;
            // The resolved captions are kept in members rather than locals, so their text outlives
            // this function. A caption that does not resolve shows its id.
            captions_[i].set(captions[i].text);
            label->setText(captions_[i].text() != nullptr ? captions_[i].text() : captions[i].text);
        }
        const std::int32_t glyphIds[3] = {1939, 1942, 1945};
        util::makeIconGlyph(glyphs_[0], 2 + 24);
        util::makeIconGlyph(glyphs_[1], 3 + 24);
        util::makeMarkGlyph(glyphs_[2], 29);
        // Each icon leads its value's name, as the growth rows write them: an icon alone names
        // nothing a player can read.
        static constexpr const char* kGlyphNames[3] = {"$f_sta_33", "$f_sta_34", "$f_sta_36"};
        for (int i = 0; i < 3; ++i) {
            if (auto* label = util::asLabel(GuiActionObject::findById(stats_, glyphIds[i]))) {
                GuiString name;
                name.set(kGlyphNames[i]);
                // The label points to glyphTexts_, a member, so the text must be complete before
                // c_str is taken. Without a resolved name only the icon remains.
                glyphTexts_[i] = glyphs_[i];
                if (name.text() != nullptr && name.text()[0] != '\0') glyphTexts_[i] += std::string(" ") + name.text();
                label->textId = glyphTexts_[i].c_str();
                label->flags |= kObjectDirty;
            }
        }
        if (api::isExtendedLimitOn()) {
            if (auto* label = util::asLabel(GuiActionObject::findById(stats_, 2085))) {
                captions_[3].set("$f_sta_44");
                label->textId = captions_[3].text();
                label->flags |= kObjectDirty;
            }
        }
        for (std::int32_t i = 0; i < kValues; ++i) {
            valueLabels_[i] = util::asFontLabel(GuiActionObject::findById(stats_, kStyleValues[i].label));
            if (valueLabels_[i] != nullptr) valueLabels_[i]->fixedAdvance = 26;
            // The placeholder marks the arrow's place and stands as the first arrow.
            if (GuiActionObject* anchor = GuiActionObject::findById(stats_, kStyleValues[i].anchor)) {
                // Measured relative to stats_ because refresh appends the new arrows there. The
                // placeholder is stored in arrows_ so that the first refresh deletes it like an
                // ordinary arrow, after its place has been saved.
                arrowAnchors_[i] = positionIn(anchor, stats_);
                arrows_[i] = anchor;
            }
        }
    }
    GuiManager* manager = getGuiManager();
    // Without a manager or provider the panel is built without its gauge; refresh tests gauge_ for
    // that reason.
    GuiResourceProvider* parts = manager ? manager->getProvider(19) : nullptr;
    if (parts != nullptr) {
        if (GuiActionObject* bar = parts->createParts(kGaugePart)) {
            bar->position = Vector(841.0f, 114.0f, 0.0f, 1.0f);
            appendChild(bar);
            util::wrapPartInGauge(&gauge_, bar, kGaugeBar, 0);
        }
        if (GuiActionObject* frame = parts->createParts(kGaugeFrame)) {
            frame->position = Vector(841.0f, 129.0f, 0.0f, 1.0f);
            appendChild(frame);
        }
    }
    playAction(2);
}

void StyleStatusFrame::refresh(const std::int32_t* values, const std::int32_t* compareValues) {
    if (values == nullptr) return;
    // Without compareValues the values are compared with themselves, so nothing counts as better
    // or worse. Both arrays are indexed by parameter kind and must reach at least index 13.
    const std::int32_t* next = compareValues != nullptr ? compareValues : values;
    for (std::int32_t i = 0; i < kValues; ++i) {
        if (valueLabels_[i] == nullptr) continue;
        const StyleValue& v = kStyleValues[i];
        std::int32_t current = values[v.kind], shown = next[v.kind];
        const std::int32_t cap = api::getStatusLimit(v.limitType);
        if (i == 2) {
            // A percentage of the gauge: the gauge bar shows it against the gauge.
            current = std::int32_t(double(current) * values[3] * 0.01 + 0.5);
            shown = std::int32_t(double(shown) * next[3] * 0.01 + 0.5);
            if (gauge_ != nullptr) {
                // Maximum and value are both scaled by 100, so the bar keeps the proportion 46 to
                // 152 from the example above. The bar always follows the compared values when they
                // are given.
                gauge_->setMaximum(next[3] * 100);
                gauge_->setValue(shown * 100, true);
            }
        }
        char text[16];
        std::snprintf(text, sizeof text, "%d", shown);
        texts_[i] = text;
        // The label lays its text out at its next update (the one at the end).
        valueLabels_[i]->textId = texts_[i].c_str();
        valueLabels_[i]->flags |= kObjectDirty;
        // A value exactly at its cap is marked, even if it is also higher than the current one or
        // unchanged.
        const StatusColours& c = statusColours(compareStatusValues(current, shown, shown == cap));
        valueLabels_[i]->setColors(halved(c.fill), halved(c.edge));
        // On the first refresh this removes the placeholder that build stored. The new arrow
        // starts at the current blinkTime_.
        destroy(arrows_[i]);
        arrows_[i] = util::createChangeArrow(shown - current, arrowAnchors_[i].x, arrowAnchors_[i].y, blinkTime_);
        if (arrows_[i] != nullptr && stats_ != nullptr) stats_->appendChild(arrows_[i]);
    }
    update(0.0f);
}

void StyleStatusFrame::update(float ms) {
    // The same wrap as in BaseStatusFrame::update, with the same period, so a call with 0 ms, as
    // at the end of refresh, leaves the blink where it was.
    blinkTime_ = std::fmod(blinkTime_ + ms, BaseStatusFrame::kBlinkPeriod);
    if (blinkTime_ < 0.0f) blinkTime_ += BaseStatusFrame::kBlinkPeriod;
    GuiComponent::update(ms);
}

}  // namespace vireo::gui
