/*
 * Builds ten equipment rows once, fills them with what a style wears, and slides them between an
 * overview and one chosen group. The constructor lays the rows out and stores their resting
 * places; later movement runs through tweens that selectGroup starts and update advances. Since
 * update copies the tween positions into the rows, a position written straight to a row is lost at
 * the next update. showStyle reads the database row by row and hands an icon and a name to the
 * setters. The marker, the finger cursor's point, the help text and selectGroup's header wording
 * depend on cursorRow.
 */
#include <app/common/gui/component/GuiMainEquipFrame.h>

#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/battle/DatabaseBattleAbility.h>
#include <app/common/db/items/DatabaseAbilityItem.h>
#include <app/common/db/items/DatabaseItemRef.h>
#include <app/common/db/party/AbilityText.h>
#include <app/common/gui/component/GuiLabel.h>
#include <app/common/gui/core/GuiMemoryAllocator.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/text/GuiFont.h>
#include <app/common/gui/text/GuiString.h>
#include <app/common/gui/util/CommonParts.h>
#include <app/common/gui/util/GuiListUtil.h>
#include <app/common/gui/util/GuiTextCodes.h>
#include <util/lib_gf/Ease.h>

#include <Kiva/Engine/Vfx/Common/Io/Printer.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace vireo::gui {
namespace {

using Printer = Varn::Kiva::Engine::Vfx::Common::Io::Printer;
using Vector = GuiActionObject::Vector;

constexpr std::int32_t kGlyphSheetSlot = 9;  // "gr304"
constexpr std::int32_t kMarkerAction = 2;
// Rows 0 to 4 are worn pieces, row 5 is the decoration and rows 6 to 9 are the abilities; the
// comparisons below depend on this order.
constexpr std::int32_t kDecorationRow = 5, kFirstAbilityRow = 6;
// Given to ItemRef together with a decoration or ability name; worn pieces use its one-argument
// form instead.
constexpr std::int32_t kDecorationKind = 6, kAbilityKind = 5;
constexpr std::int32_t kSpecialMark = 15;
constexpr std::uint32_t kBigFontText = 0x20;
// Offset from a row's icon label, shared by the finger cursor's point and the marker so that both
// land on the same spot.
constexpr float kCursorDx = -24.0f, kCursorDy = 12.0f;

// The value is widened to the type the "%llx" format expects, whatever the pointer size.
unsigned long long addressOf(const void* p) { return static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(p)); }

bool bigFont() {
    GuiManager* manager = getGuiManager();
    return manager && manager->isLargeFont();
}

void followBigFont(GuiLabel* label) {
    if (!label) return;
    label->textOptions = bigFont() ? label->textOptions | kBigFontText : label->textOptions & ~kBigFontText;
}

// The unscaled width, or 0 without a manager or text. The label's font slots count from 0 and
// start at the manager's font 1, hence the + 1.
float textWidthOf(const GuiTextLabel* label) {
    GuiManager* manager = getGuiManager();
    const char* text = label ? label->value().text() : nullptr;
    if (!manager || !text || !*text) return 0.0f;
    return float(GuiFont::textWidth(manager->getFont(label->fontSlot + 1), 0, text, false, 0));
}

// Adds x and y; z and w come from a, so offsets can be written with w 0.
Vector plus(const Vector& a, const Vector& b) { return Vector{a.x + b.x, a.y + b.y, a.z, a.w}; }

}  // namespace

void GuiTween::advance(float dt) {
    // During the delay elapsed is negative and so still below the duration. With delay 100 and
    // duration 200 it runs from -100 to 200 and stops there.
    if (duration > elapsed) {
        elapsed += dt;
        if (elapsed >= 0.0f && elapsed > duration) elapsed = duration;
    }
}

GuiTween::Vector GuiTween::position() const {
    // A tween without length rests at its start, which also keeps the division below away from
    // zero.
    if (duration <= 0.0f) return start;
    // The delay holds the start place and the end gives exactly 1; 50 of 200 gives 0.25 before
    // easing.
    const float t = elapsed <= 0.0f ? 0.0f : elapsed >= duration ? 1.0f : elapsed / duration;
    const float e = Gf::easeSineIn(t);
    return Vector{start.x + (target.x - start.x) * e, start.y + (target.y - start.y) * e, start.z, start.w};
}

// Row 4 gives 3 and rows 7 to 9 give 6. Other values come back unchanged, out-of-range ones too,
// so selectGroup replaces those with row 0 before it indexes rows_.
std::int32_t GuiMainEquipFrame::groupHead(std::int32_t row) {
    if (row == 4) return 3;
    if (row >= 7 && row < kRows) return kFirstAbilityRow;
    return row;
}

GuiMainEquipFrame::GuiMainEquipFrame() {
    const std::size_t heapBefore = GuiMemoryAllocator::bytesInUse();
    Printer::GetInstance()->Print(3, "GuiMainEquipFrame() 0x%08llx", addressOf(this));
    title_ = util::createCommonHeader("$f_equ_mtxt_38", 0);
    if (title_) {
        title_->position = Vector{420.0f, -24.0f, 0.0f, 1.0f};
        title_->flags |= kObjectDirty;
        appendChild(title_);
    }
    // A header takes 16 above its row and a row takes 28. Row 0 lands at y 16, row 1 at 28 + 16 +
    // 16 = 60, and row 4, which has no header, at 148 + 28 = 176.
    float y = 0.0f;
    for (std::int32_t r = 0; r < kRows; ++r) {
        const std::int32_t n = kHeaderNumbers[r];
        if (n >= 0) std::snprintf(headerTexts_[r], sizeof headerTexts_[r], "$f_equ_mtxt_%02d", n);
        if (n >= 0) y += kHeaderPitch;
        createRow(r, y, n >= 0 ? headerTexts_[r] : nullptr);
        y += kRowPitch;
    }
    for (std::int32_t r = 0; r < kRows; ++r) {
        rows_[r].ownPosition = rows_[r].row->position;
        // The place of the group's header, 16 above its head row: rows 6 to 9 share y 264 - 16 =
        // 248. A head comes no later than its members, so its ownPosition is already filled.
        rows_[r].groupPosition = plus(rows_[groupHead(r)].ownPosition, Vector{0.0f, -kHeaderPitch, 0.0f, 0.0f});
        // Starts at rest in the row's own place. Without this the update below would move the row
        // to the tween's default, the origin.
        rows_[r].tween.begin(rows_[r].ownPosition, rows_[r].ownPosition, 0.0f, 0.0f);
    }
    // Places rows and headers before the first frame; no time passes.
    update(0.0f);
    Printer::GetInstance()->Print(3, "GuiMainEquipFrame() memory size: %0.3f KB",
                                  double(GuiMemoryAllocator::bytesInUse() - heapBefore) / 1024.0);
}

GuiMainEquipFrame::~GuiMainEquipFrame() {
    Printer::GetInstance()->Print(3, "~GuiMainEquipFrame() 0x%08llx", addressOf(this));
}

// Builds the optional header and the row with its icon and name labels. The row and both labels
// are set on every path, and other methods use them unchecked; header and headerLabel stay null
// when headerText is null.
void GuiMainEquipFrame::createRow(std::int32_t r, float y, const char* headerText) {
    EquipFrameRow& row = rows_[r];
    GuiManager* manager = getGuiManager();
    if (headerText) {
        GuiActionObject* made = util::createCommonParts(kHeaderPart);
        GuiComponent* header = made ? made->asComponent() : nullptr;
        // A part that is no component cannot serve here, so it is freed and a plain component
        // takes its place.
        if (made && !header) delete made;
        if (!header) header = new GuiComponent();
        header->position = Vector{kRowX, y - kHeaderPitch, 0.0f, 1.0f};
        static const std::uint8_t kUnitScale[8] = {0x00, 0x00, 0x80, 0x3f, 0x00, 0x00, 0x80, 0x3f};
        auto* label = new GuiFontLabel(manager ? manager->getProvider(kGlyphSheetSlot) : nullptr, -2, kUnitScale);
        label->position = Vector{962.0f, 2.0f, 0.0f, 1.0f};
        header->appendChild(label);
        appendChild(header);
        row.header = header;
        row.headerLabel = label;
        // The "$" id itself: the label draws its text with the GUI font (the sheet lacks lower case).
        label->setText(headerText);
    }
    GuiActionObject* made = util::createCommonParts(kRowPart);
    GuiComponent* part = made ? made->asComponent() : nullptr;
    if (made && !part) delete made;
    if (part) {
        util::setSplitBarWidth(part, 335);
        // The part's own text gives way to the icon and the name.
        if (GuiLabel* own = util::findLastChildLabel(part)) {
            // The label leaves the child list before it is freed, so the part keeps no pointer to
            // it.
            own->detach();
            delete own;
        }
    } else {
        part = new GuiComponent();
    }
    part->position = Vector{kRowX, y, 0.0f, 1.0f};
    // The pivot is the left edge at half the row pitch of 28, so a change of scaleY grows the row
    // equally up and down.
    part->scalePivotX = 0.0f;
    part->scalePivotY = 14.0f;
    part->flags |= kObjectDirty;
    GuiTextLabel* icon = newTextLabel(0, 966.0f, 4.0f);
    icon->alignmentCode = 2;
    icon->alignmentKind = 1;
    icon->boxWidth = 18;
    icon->boxHeight = 18;
    util::setLabelColours(icon, 0xFFFFFFFFu, 0x909090FFu);
    followBigFont(icon);
    GuiTextLabel* name = newTextLabel(0, 986.0f, 4.0f);
    name->alignmentCode = 11;
    name->alignmentKind = 1;
    name->boxWidth = 198;
    name->boxHeight = 18;
    // Pivoting on the left edge keeps the start of the name in place when applyRowScale narrows
    // it.
    name->scalePivotX = 0.0f;
    name->scalePivotY = 14.0f;
    followBigFont(name);
    part->appendChild(icon);
    part->appendChild(name);
    appendChild(part);
    row.row = part;
    row.iconLabel = icon;
    row.nameLabel = name;
}

// Ungrouped, row 0 wraps to row 9 and returns false.
bool GuiMainEquipFrame::moveCursorUp(bool grouped) {
    const std::int32_t r = cursorRow;
    if (!grouped) {
        cursorRow = r <= 0 ? kRows - 1 : r - 1;
        return r > 0;
    }
    // Grouped, the wrap goes to row 6, the head of the abilities, not to the last row.
    if (r <= 0) {
        cursorRow = kFirstAbilityRow;
        return false;
    }
    // Both accessories leave to row 2, row 5 goes to the first accessory, and rows 6 to 9 go to
    // row 5, so a group counts as one stop.
    if (r == 3 || r == 4)
        cursorRow = 2;
    else if (r == kDecorationRow)
        cursorRow = 3;
    else if (r >= kFirstAbilityRow)
        cursorRow = kDecorationRow;
    else
        cursorRow = r - 1;
    return true;
}

bool GuiMainEquipFrame::moveCursorDown(bool grouped) {
    const std::int32_t r = cursorRow;
    if (!grouped) {
        cursorRow = r >= kRows - 1 ? 0 : r + 1;
        return r < kRows - 1;
    }
    // From whichever ability row, a grouped step down leaves the group and wraps to the top.
    if (r >= kFirstAbilityRow) {
        cursorRow = 0;
        return false;
    }
    // Row 4 is skipped: 2 goes to 3, and 3 or 4 goes to 5.
    cursorRow = r == 3 || r == 4 ? kDecorationRow : r + 1;
    return true;
}

void GuiMainEquipFrame::applyRowScale(std::int32_t r) {
    EquipFrameRow& row = rows_[r];
    // The accessory rows 3 and 4 take rowScales[0] and rowScales[1]; the others use the scale in
    // their row record.
    const float s = r == 3 || r == 4 ? rowScales[r - 3] : row.scale;
    row.row->scaleX = 1.0f;
    row.row->scaleY = s;
    row.row->flags |= kObjectDirty;
    const float w = textWidthOf(row.nameLabel);
    // Keeps the name within 245 pixels. A width of 220 at scale 1.2 would be 264, so scaleX
    // becomes 245 / 220, about 1.11. An empty name has width 0, fails the test and is not divided
    // by.
    row.nameLabel->scaleX = w * s > kNameLimit ? kNameLimit / w : s;
    row.nameLabel->flags |= kObjectDirty;
}

void GuiMainEquipFrame::setRowIcon(std::int32_t r, const char* text) {
    if (r < 0 || r >= kRows) return;
    rows_[r].iconLabel->setText(text);
    rows_[r].iconLabel->flags |= kObjectDirty;
}

// Converts the text, stores it and refits it. The order matters: the width is measured from the
// label's stored value, so setText has to come first.
void GuiMainEquipFrame::setRowName(std::int32_t r, const char* text) {
    if (r < 0 || r >= kRows) return;
    GuiTextLabel* label = rows_[r].nameLabel;
    char shown[96] = {};
    util::convertItemText(shown, sizeof shown, text ? text : "");
    label->setText(shown);
    // In large-font mode createRow has already set the option, so it is left alone here; otherwise
    // it follows the width of the new name.
    if (!bigFont()) {
        // A long name is drawn narrower rather than cut.
        if (textWidthOf(label) > kNameLimit)
            label->textOptions |= kBigFontText;
        else
            label->textOptions &= ~kBigFontText;
    }
    label->flags |= kObjectDirty;
    applyRowScale(r);
}

// Does nothing for a row without a header. The copy in headerTexts_ keeps headerText() in step
// with the label. The row is not range-checked; selectGroup passes 3 and 6.
void GuiMainEquipFrame::setHeaderText(std::int32_t r, const char* text) {
    if (!rows_[r].headerLabel) return;
    std::snprintf(headerTexts_[r], sizeof headerTexts_[r], "%s", text);
    rows_[r].headerLabel->setText(headerTexts_[r]);
}

// An unknown row or a null text gives "", so callers get no null pointer.
const char* GuiMainEquipFrame::rowName(std::int32_t r) const {
    const char* t = r >= 0 && r < kRows ? rows_[r].nameLabel->value().text() : nullptr;
    return t ? t : "";
}

const char* GuiMainEquipFrame::rowIcon(std::int32_t r) const {
    const char* t = r >= 0 && r < kRows ? rows_[r].iconLabel->value().text() : nullptr;
    return t ? t : "";
}

// Rewrites the icon, name and name colours of all ten rows and refreshes the four ability slots. A
// row with nothing worn gets an empty name.
void GuiMainEquipFrame::showStyle(std::int32_t style) {
    char icon[16] = {}, name[96] = {};
    for (std::int32_t r = 0; r < kRows; ++r) {
        // Emptied per row, so a row that writes nothing does not repeat the one before it.
        icon[0] = name[0] = '\0';
        GuiTextLabel* nameLabel = rows_[r].nameLabel;
        // Resets the tint a framed ability may have left on this label for the previous style.
        util::setLabelColours(nameLabel, 0xFFFFFFFFu, 0xFFFFFFFFu);
        if (r < kDecorationRow) {
            FixedName piece{};
            db::getStyleEquipmentName(style, r, &piece);
            const db::ItemRef ref(piece);
            const bool has = !piece.isEmpty();
            // The accessory rows show their slot's own icon, worn or not.
            const std::int32_t kind = r == 3 ? 18 : r == 4 ? 15 : has ? ref.getIconKind() : -1;
            // A kind of -1, an empty garment, weapon or shield row, leaves the icon blank.
            if (kind >= 0) util::makeAbilityIconText(icon, kind, has && ref.hasAbility(), true);
            if (has) ref.getDisplayName(name, 84);
        } else if (r == kDecorationRow) {
            FixedName decoration{};
            db::getStyleDecorationName(style, &decoration);
            if (!decoration.isEmpty()) {
                const db::ItemRef ref(kDecorationKind, decoration);
                util::makeAbilityIconText(icon, ref.getIconKind(), false, true);
                ref.getDisplayName(name, 84);
            }
        } else {
            // Slots are indexed by button, not by row, and the glyph number can differ: row 6 is
            // button 2 with glyph 3.
            const std::int32_t button = kRowButton[r];
            util::makeFixedButtonGlyph(icon, kRowGlyph[r]);
            AbilitySlotInfo& slot = abilitySlots_[button];
            slot.abilityName = FixedName{};
            db::getStyleAbilityName(style, button, &slot.abilityName);
            const std::int32_t id = db::getStyleAbilityId(style, button);
            slot.regular = !db::isSpecialAbilityId(id);
            db::BattleAbilityInfo info;
            // When there is no ability or its data is not found, the row shows its button glyph
            // with an empty name.
            if (!slot.abilityName.isEmpty() && info.assign(slot.abilityName)) {
                // A bound ability item by its own name and icon; without one the ability's name.
                db::DatabaseAbilityItemManager* abilities = db::DatabaseAbilityItemManager::instance();
                const db::AbilityItem* item = abilities && id != -1 ? abilities->getItem(db::AbilityId(id)) : nullptr;
                const db::ItemRef ref(kAbilityKind, item ? db::AbilityId(id).getName() : FixedName{});
                const bool framed = item && ref.hasAbility();
                // Counts the characters already in name, so that the mark, the icon and the name
                // are appended one after another within the buffer.
                std::size_t used = 0;
                if (!slot.regular) {
                    util::makeMarkGlyph(name, kSpecialMark);
                    used = std::strlen(name);
                }
                if (item) {
                    char abilityIcon[16] = {};
                    util::makeAbilityIconText(abilityIcon, ref.getIconKind(), framed, true);
                    std::snprintf(name + used, sizeof name - used, "%s", abilityIcon);
                    used = std::strlen(name);
                    item->getDisplayName(name + used, std::int32_t(sizeof name - used), 1);
                } else {
                    GuiString text;
                    // GuiString resolves the text id into the shown text; a null result becomes an
                    // empty name.
                    text.set(info.getNameTextId().c_str());
                    std::snprintf(name + used, sizeof name - used, "%s", text.text() ? text.text() : "");
                }
                if (framed) util::setLabelColours(nameLabel, 0xFFFFDCFFu, 0xDCDC60FFu);
            }
        }
        setRowIcon(r, icon);
        setRowName(r, name);
    }
}

void GuiMainEquipFrame::selectGroup(std::int32_t g, float delay, float duration) {
    // A repeated call must not restart a slide that is already running.
    if (g == currentGroup_) return;
    if (currentGroup_ == kOverview) {
        const std::int32_t head = groupHead(g < 0 || g >= kRows ? 0 : g);
        // From here on update moves this header with cursorTween_ and placeRow leaves it alone. It
        // stays the target after the return to the overview, until another group is chosen.
        cursorTarget_ = rows_[head].header;
        for (std::int32_t r = 0; r < kRows; ++r) {
            const Vector own = rows_[r].ownPosition;
            // The chosen row goes to row 0's place and the rest move left at their own height.
            // With g 5, row 5 goes from y 220 to 16 while row 2 goes from x -848 to -1280.
            rows_[r].tween.begin(own, r == g ? rows_[0].ownPosition : plus(own, Vector{kGroupShift, 0.0f, 0.0f, 0.0f}),
                                 delay, duration);
        }
        cursorTween_.begin(rows_[head].groupPosition, rows_[0].groupPosition, delay, duration);
    } else {
        // Leaving a group sends the rows home from where they are now, so an unfinished slide
        // turns back without a jump.
        for (EquipFrameRow& row : rows_) row.tween.begin(row.tween.position(), row.ownPosition, delay, duration);
        const std::int32_t previous = groupHead(currentGroup_ < 0 || currentGroup_ >= kRows ? 0 : currentGroup_);
        cursorTween_.begin(cursorTween_.position(), rows_[previous].groupPosition, delay, duration);
    }
    // The wording depends on the row the cursor stands on, so cursorRow has to be set before this
    // call.
    if (cursorRow == 3 || cursorRow == 4) setHeaderText(3, g == kOverview ? "$f_equ_mtxt_07" : "$f_equ_mtxt_03");
    if (cursorRow >= kFirstAbilityRow && cursorRow < kRows)
        setHeaderText(kFirstAbilityRow, g == kOverview ? "$f_equ_mtxt_23" : "$f_equ_mtxt_47");
    currentGroup_ = g;
}

// Adds up the frame, row and icon positions, so the point follows a sliding row. With the frame at
// the origin, row 0 at rest gives x -848 + 966 - 24 = 94 and y 16 + 4 + 12 = 32.
GuiMainEquipFrame::Vector GuiMainEquipFrame::getCursorPosition() const {
    if (cursorRow < 0 || cursorRow >= kRows) return Vector{0.0f, 0.0f, 0.0f, 0.0f};
    const EquipFrameRow& row = rows_[cursorRow];
    const Vector p = plus(plus(position, row.row->position), row.iconLabel->position);
    return Vector{p.x + kCursorDx, p.y + kCursorDy, 0.0f, 1.0f};
}

// Only y follows the frame and row 6; with the frame at y 0 and the row at rest it is 264.
GuiMainEquipFrame::Vector GuiMainEquipFrame::getAbilityGroupRect() const {
    return Vector{110.0f, position.y + rows_[kFirstAbilityRow].row->position.y, 334.0f, 124.0f};
}

void GuiMainEquipFrame::showMarker() {
    if (cursorRow < 0 || cursorRow >= kRows) return;
    // One marker is created on first use and then moved from row to row.
    if (!marker_) marker_ = util::createCursorPartsOrMarker();
    EquipFrameRow& row = rows_[cursorRow];
    if (marker_->getParent() != row.row) {
        if (marker_->getParent()) marker_->detach();
        row.row->appendChild(marker_);
    }
    // Relative to the row, which is now the parent, so the row's own position is not added.
    marker_->position = plus(row.iconLabel->position, Vector{kCursorDx, kCursorDy, 0.0f, 0.0f});
    marker_->flags |= kObjectDirty;
    marker_->setHidden(false);
    marker_->playAction(kMarkerAction);
}

void GuiMainEquipFrame::hideMarker() {
    if (!marker_) return;
    marker_->detach();
    delete marker_;
    // Cleared so that a second call does nothing and showMarker creates a new marker.
    marker_ = nullptr;
}

void GuiMainEquipFrame::getHelpText(std::int32_t style, std::int32_t r, char* out, std::int32_t size) const {
    if (!out || size <= 0) return;
    // Emptied first, so each early return below leaves a valid empty string.
    out[0] = '\0';
    if (r < 0 || r >= kRows) return;
    if (r == kDecorationRow) {
        FixedName decoration{};
        db::getStyleDecorationName(style, &decoration);
        if (!decoration.isEmpty()) db::ItemRef(kDecorationKind, decoration).getDescription(out, size);
        return;
    }
    if (r >= kFirstAbilityRow) {
        FixedName ability{};
        db::getStyleAbilityName(style, kRowButton[r], &ability);
        db::BattleAbilityInfo info;
        // Abilities yield a text id here, whereas the other rows yield a description. The database
        // is asked directly, so showStyle need not have run for this style.
        if (!ability.isEmpty() && info.assign(ability)) std::snprintf(out, std::size_t(size), "%s", info.getInfoTextId().c_str());
        return;
    }
    FixedName piece{};
    db::getStyleEquipmentName(style, r, &piece);
    if (!piece.isEmpty()) db::ItemRef(piece).getDescription(out, size);
}

void GuiMainEquipFrame::showHelp(std::int32_t style) {
    char help[512] = {};
    getHelpText(style, cursorRow, help, sizeof help);
    if (GuiManager* manager = getGuiManager()) manager->setHelpText(help, nullptr, false);
}

void GuiMainEquipFrame::placeRow(std::int32_t r) {
    EquipFrameRow& row = rows_[r];
    const Vector at = row.tween.position();
    row.row->position = at;
    row.row->flags |= kObjectDirty;
    // The selected header has its own path: when row 4 is chosen, row 3 slides left while row 3's
    // header still goes to the top.
    if (row.header && row.header != cursorTarget_) {
        row.header->position = plus(at, Vector{0.0f, -kHeaderPitch, 0.0f, 0.0f});
        row.header->flags |= kObjectDirty;
    }
}

void GuiMainEquipFrame::update(float ms) {
    for (std::int32_t r = 0; r < kRows; ++r) {
        rows_[r].tween.advance(ms);
        placeRow(r);
    }
    if (cursorTarget_) {
        cursorTween_.advance(ms);
        cursorTarget_->position = cursorTween_.position();
        cursorTarget_->flags |= kObjectDirty;
        // Called after the rows have moved, so getCursorPosition already reports their new places.
        if (GuiManager* manager = getGuiManager()) manager->updateFingerCursor();
    }
    GuiComponent::update(ms);
}

}  // namespace vireo::gui
