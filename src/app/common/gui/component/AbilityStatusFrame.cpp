/*
 * Fills the rows of two status panels: one sets an ability item's numbers beside another's, the
 * other lists the automatic ability texts that a style's pieces and buttons grant. In the first,
 * setupRow prepares the fixed icons and captions, showAbility stores what to compare with for one
 * refresh, and setRowValue picks a value by row and category. Numeric rows then pass through
 * showNumber, which decides text, colour and arrow together. The second panel skips that path:
 * showStyle works out one piece or button at a time in a StyleParamCalc of its own and writes the
 * finished texts straight into the rows.
 */
#include <app/common/gui/component/AbilityStatusFrame.h>

#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/items/DatabaseAbilityItem.h>
#include <app/common/db/items/DatabaseItemRef.h>
#include <app/common/db/party/AbilityText.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/db/party/DatabasePartyMember.h>
#include <app/common/db/party/StyleParamCalc.h>
#include <app/common/gui/text/GuiString.h>
#include <app/common/gui/util/GuiItemUtil.h>
#include <app/common/gui/util/GuiTextCodes.h>
#include <app/common/gui/util/GuiTextFormat.h>
#include <app/common/gui/util/GuiTreeUtil.h>
#include <app/common/main/RegionSettings.h>

#include <cstdio>

namespace vireo::gui {
namespace {

constexpr std::uint8_t kWhite[4] = {255, 255, 255, 255};
constexpr std::uint8_t kMarkedName[4] = {128, 192, 255, 255};

// The break grade's text ("$f_sty_kuzu_0".."4"); the item's grade 0 is no break value at all.
std::string gradeText(std::int32_t rank) {
    // Ranks count from 1 while the text ids count from 0, so rank 1 gives "_0" and rank 5 gives
    // "_4". A higher rank stays at "_4", and zero or less gives an empty string. When the id has
    // no text, the id itself is shown.
    if (rank <= 0) return std::string();
    char id[24];
    std::snprintf(id, sizeof id, "$f_sty_kuzu_%d", rank > 5 ? 4 : rank - 1);
    GuiString text;
    text.set(id);
    return text.text() != nullptr ? text.text() : id;
}

}  // namespace

// Starts from a default byte pair and replaces it when the language is in the table. Writes
// exactly three bytes, so out must have room for the NUL that lets the result go through "%s".
void makeMultiplySign(char out[3], std::int32_t language) {
    struct Sign {
        std::int32_t language;
        std::uint8_t lead, trail;
    };
    static constexpr Sign kSigns[4] = {{0, 0x81, 0x7E}, {8, 0xA1, 0xBF}, {9, 0xA1, 0xC1}, {10, 0xA1, 0xD1}};
    std::uint8_t lead = 0x85, trail = 0xB6;
    for (const Sign& s : kSigns)
        if (s.language == language) lead = s.lead, trail = s.trail;
    out[0] = char(lead);
    out[1] = char(trail);
    out[2] = '\0';
}

// ---- one ability ----

bool AbilityStatusFrame::setupRow(std::int32_t index) {
    // A false return makes BaseStatusFrame::build hide the row and give it no vertical space.
    // Columns 3 and 4 are deleted here for good; the change arrow still finds its place because
    // addRow stored the anchor beforehand.
    StatusRow* r = row(index);
    if (r == nullptr || index > 4) return false;
    r->removeColumn(3);
    r->removeColumn(4);
    char glyph[8] = {};
    if (index == 0) {
        util::makeIconGlyph(glyph, 23);
        r->setText(0, glyph);
        r->setText(1, "$f_sta_38");
    } else if (index == 4) {
        util::makeIconGlyph(glyph, util::categoryIconIndex(1));
        r->setText(0, glyph);
        r->setText(1, "");
        r->narrowName = false;
    } else {
        // Rows 1 to 3 get only a placeholder, since their icon and caption depend on the ability's
        // category, which is known when setRowValue runs.
        r->setText(2, "---");
    }
    return true;
}

void AbilityStatusFrame::setItemTitle(const EquipStatusSource& source) {
    if (title_ == nullptr) return;
    // The label keeps a pointer into titleText_, not a copy made here, so the string is a member
    // and the pointer is set again after each change. An abilityId of -1 leaves the title empty.
    titleText_.clear();
    if (source.abilityId != -1) {
        char name[64] = {};
        db::ItemRef(5, db::AbilityId(source.abilityId).getName()).getDisplayName(name, sizeof name);
        titleText_ = name;
    }
    if (GuiLabel* label = util::findLabel(title_)) {
        label->textId = titleText_.c_str();
        label->flags |= kObjectDirty;
    }
}

// The override pointers are members only so that setRowValue can reach them while showSource runs.
// They must be set before that call and are cleared after it, so the caller's objects need to live
// no longer than this call. An id of -1 builds the source from an empty name.
void AbilityStatusFrame::showAbility(std::int32_t abilityId, const db::AbilityItem* current,
                                     AbilityStatusFrame* linked) {
    EquipStatusSource source(abilityId == -1 ? FixedName{} : db::AbilityId(abilityId).getName());
    currentOverride_ = current;
    linkedFrame_ = linked;
    showSource(source);
    currentOverride_ = nullptr;
    linkedFrame_ = nullptr;
}

// Compares n against c, but the text is handed in ready made. Equal values are white. In
// growthView or compareView a lower n is also white, so a drop is not coloured there; otherwise
// better or worse picks the colour, and n == -1 picks the marked one.
void AbilityStatusFrame::showNumber(StatusRow* r, const char* text, std::int32_t c, std::int32_t n) {
    r->setText(2, text);
    const bool viewed = growthView || compareView;
    if (n == c || (viewed && n < c)) {
        r->setColours(1, kWhite, kWhite);
        r->setColours(2, kWhite, kWhite);
    } else {
        const StatusColours& colours = statusColours(compareStatusValues(c, n, n == -1));
        r->setColours(1, colours.fill, colours.fill);
        r->setColours(2, colours.fill, colours.fill);
    }
    // growthView shows no change and compareView shows only rises. For c = 10 and n = 7,
    // compareView passes 0, while a frame with neither view set passes -3.
    const bool arrow = !growthView && !(viewed && n < c);
    r->setChangeArrow(arrow ? n - c : 0, blinkTime_);
}

bool AbilityStatusFrame::setRowValue(const EquipStatusSource& source, std::int32_t row) {
    StatusRow* r = this->row(row);
    // Overrides win over the source's own abilities. With nothing to compare against, the shown
    // ability is compared with itself, which makes n equal c and leaves the numeric rows white.
    const db::AbilityItem* shown = newOverride_ != nullptr ? newOverride_ : source.abilityNew;
    const db::AbilityItem* compared = currentOverride_ != nullptr ? currentOverride_ : source.abilityCurrent;
    if (r == nullptr || shown == nullptr || shown->getName().isEmpty()) return false;
    if (compared == nullptr) compared = shown;
    const bool viewed = growthView || compareView;
    char glyph[8] = {}, text[64] = {};
    const std::int32_t type = shown->getCategory();
    switch (row) {
    case 0: {
        shownLevel_ = shown->getLevel();
        GuiString cost;
        util::setCostText(cost, shownLevel_, false);
        // Here the text shows c, the ability's own level, and n is only what it is measured
        // against, the reverse of the rows below. With a level of 3 and a linked frame at 5, the
        // row shows the cost for 3 and an arrow of +2. The linked frame must already have been
        // filled, because its shownLevel_ is set in this same row.
        std::int32_t n = linkedFrame_ != nullptr ? linkedFrame_->shownLevel() : shownLevel_;
        if (viewed && compared != shown) n = compared->getLevel();
        showNumber(r, cost.text() != nullptr ? cost.text() : "", shownLevel_, n);
        return true;
    }
    case 1: {
        std::int32_t c = 0, n = 0;
        // Categories 0 and 1 show a power, 2 and the rest a percentage from different value slots.
        // Power is stored in hundredths: 250 is written as 2.50 after the multiplication sign.
        if (type == 0 || type == 1) {
            c = type == 0 ? compared->getCategory0Power() : compared->getCategory1Power();
            n = type == 0 ? shown->getCategory0Power() : shown->getCategory1Power();
            char sign[3];
            makeMultiplySign(sign, main::getLanguage());
            std::snprintf(text, sizeof text, "%s%0.2f", sign, double(n) * 0.01);
            r->setText(1, "$f_sta_39");
            // The attribute's icon needs the ability kinds' records: none in the program yet.
            r->setText(0, "");
        } else if (type == 2) {
            c = compared->getValue(6);
            n = shown->getValue(6);
            util::formatPercent(text, sizeof text, n, false, false);
            util::makeIconGlyph(glyph, util::categoryIconIndex(7));
            r->setText(0, glyph);
            r->setText(1, "$f_sta_41");
        } else {
            c = compared->getValue(7);
            n = shown->getValue(7);
            util::formatPercent(text, sizeof text, n, false, true);
            util::makeIconGlyph(glyph, util::categoryIconIndex(4));
            r->setText(0, glyph);
            r->setText(1, "$f_sta_42");
        }
        showNumber(r, text, c, n);
        return true;
    }
    case 2:
    case 3: {
        // Category 2 uses neither row, and row 3 exists only for categories 0 and 1. Past this
        // test, the two branches further down are reached for row 2 alone.
        if (type == 2 || (row == 3 && type != 0 && type != 1)) return false;
        std::int32_t c = 0, n = 0;
        if (type == 0 || type == 1) {
            const bool second = row == 3;
            // Colour and arrow come from the raw break numbers, while the text is a grade. A
            // change within one grade therefore still colours the row.
            c = second ? compared->getBreakPressure() : compared->getBreakValue();
            n = second ? shown->getBreakPressure() : shown->getBreakValue();
            util::makeMarkGlyph(glyph, second ? 31 : 30);
            r->setText(1, second ? "$f_sta_40" : "$f_sta_35");
            // Shown as the compared ability's grade, not as a number.
            const std::string grade = gradeText(second ? compared->getBreakPressureRank() : compared->getBreakRank());
            std::snprintf(text, sizeof text, "%s", grade.c_str());
        } else if (type == 3) {
            c = compared->getValue(7);
            n = shown->getValue(7);
            util::makeMarkGlyph(glyph, 28);
            r->setText(1, "$f_sta_43");
            util::formatPercent(text, sizeof text, n, false, true);
        } else {
            c = compared->getValue(5);
            n = shown->getValue(5);
            util::formatPercent(text, sizeof text, n, false, false);
        }
        r->setText(0, glyph);
        showNumber(r, text, c, n);
        return true;
    }
    case 4: {
        db::AbilityText attached;
        // An ability without an attached automatic ability, or one whose text comes out empty, has
        // no row 4.
        if (!attached.assign(shown->getBonusName()) || attached.format(text, sizeof text) <= 0) return false;
        r->setText(1, text);
        bool marked = false;
        // The test compares pointers, so it skips the case where the ability stands in for its own
        // comparison. An empty name on the compared side always marks the row. Otherwise
        // growthView marks equal names, or any when markUnchanged is set, and compareView marks
        // differing ones.
        if (viewed && compared != shown) {
            const FixedName a = shown->getBonusName(), b = compared->getBonusName();
            if (b.isEmpty())
                marked = true;
            else if (growthView)
                marked = a == b || markUnchanged;
            else
                marked = !(a == b);
        }
        const std::uint8_t* colour = marked ? kMarkedName : kWhite;
        r->setColours(1, colour, colour);
        r->setChangeArrow(compareView && marked ? 1 : 0, blinkTime_);
        return true;
    }
    default:
        return false;
    }
}

// ---- a style's automatic abilities ----

bool AutoAbilityStatusFrame::setupRow(std::int32_t index) {
    StatusRow* r = row(index);
    if (r == nullptr) return false;
    r->removeColumn(2);
    r->removeColumn(3);
    r->removeColumn(4);
    r->narrowName = false;
    return true;
}

void AutoAbilityStatusFrame::showStyle(std::int32_t style, const db::StyleParamCalc* work,
                                       const db::StyleParamCalc* compare) {
    (void)style;
    // compare replaces work entirely; the two are not set against each other, so no row gets a
    // comparison colour or arrow.
    const db::StyleParamCalc* shown = compare != nullptr ? compare : work;
    if (shown == nullptr) return;
    // The party leader's parameters are the base for the single-piece calculations below. Without
    // a party or leader the base stays all zero.
    std::int32_t base[db::kStatusKindCount] = {};
    db::DatabasePartyManager* party = db::DatabasePartyManager::instance();
    if (db::DatabasePartyMember* leader = party ? party->getMember(db::getPartyLeader()) : nullptr)
        for (std::int32_t i = 0; i < db::kStatusKindCount; ++i) base[i] = leader->getParam(i);
    GuiString none;
    none.set("$ft_df000");
    // noneText may point into none, so none has to stay alive until the last row is written.
    const char* noneText = none.text() != nullptr ? none.text() : "$ft_df000";
    const std::int32_t n = madeRows();
    std::int32_t next = 0;
    // The texts of a work's effects of one computation slot, in order.
    auto effectTexts = [](const db::StyleParamCalc& w, std::int32_t source, char out[2][128]) {
        std::int32_t k = 0;
        for (std::int32_t i = 0; i < w.getEffectCount() && k < 2; ++i) {
            const db::StyleEffect* e = w.getEffect(i);
            if (e == nullptr || e->source != source) continue;
            db::formatEffectText(*e, out[k], 128);
            ++k;
        }
        return k;
    };
    // The five slots take 1 + 2 + 2 + 2 + 1 = 8 rows and the buttons four more, which makes the
    // twelve of getRowCount. These tables are indexed by display slot, not by the computation slot
    // that equipSlotOrder returns.
    static constexpr std::int32_t kRowsOfSlot[5] = {1, 2, 2, 2, 1};
    static constexpr std::int32_t kFixedIcon[5] = {-1, 0, 28, 18, 15};
    for (std::int32_t slot = 0; slot < 5 && next < n; ++slot) {
        const std::int32_t computation = db::equipSlotOrder(slot);
        const std::int32_t piece = shown->getSlot(computation);
        char texts[2][128] = {};
        std::int32_t found = 0;
        if (piece != -1) {
            // A calculation holding only this piece keeps effects of the other pieces out.
            // recalculate must run before the effects are read.
            db::StyleParamCalc alone(base);
            alone.setSlot(computation, piece);
            alone.recalculate();
            found = effectTexts(alone, computation, texts);
        }
        // Garb, weapon and shield show their item's icon; the accessories their place's.
        std::int32_t icon = slot >= 3 ? kFixedIcon[slot] : -1;
        if (slot < 3 && piece != -1) icon = db::ItemRef(db::EquipmentId::getName(piece)).getIconKind();
        if (icon < 0) icon = kFixedIcon[slot];
        char glyph[8] = {};
        if (icon >= 0) util::makeIconGlyph(glyph, icon);
        // Rows are used up even when the piece grants fewer effects, so later slots keep their
        // place. A two-row slot with one effect shows its text, then the none text.
        for (std::int32_t k = 0; k < kRowsOfSlot[slot] && next < n; ++k, ++next) {
            rows_[next].setText(0, glyph);
            rows_[next].setText(1, k < found ? texts[k] : noneText);
            rows_[next].setColours(1, kWhite, kWhite);
        }
    }
    // Display order of the buttons and, in step with it, their glyphs; both arrays must be
    // reordered together.
    static constexpr std::int32_t kButtons[4] = {2, 3, 0, 1};
    static constexpr std::int32_t kButtonGlyphs[4] = {3, 2, 0, 1};
    for (std::int32_t b = 0; b < 4 && next < n; ++b, ++next) {
        char texts[2][128] = {};
        std::int32_t found = 0;
        // A garb's costume ability stands in for the button's own.
        std::int32_t ability = shown->getGarbAbility(kButtons[b]);
        if (ability == -1) ability = shown->getStyleAbility(kButtons[b]);
        if (ability != -1) {
            db::StyleParamCalc alone(base);
            alone.setStyleAbility(kButtons[b], ability);
            alone.recalculate();
            // Button effects carry the source 8 plus the button index, so button 2 looks for
            // source 10. Up to two are collected, but the single row shows the first.
            found = effectTexts(alone, 8 + kButtons[b], texts);
        }
        char glyph[8] = {};
        util::makeFixedButtonGlyph(glyph, kButtonGlyphs[b]);
        rows_[next].setText(0, glyph);
        rows_[next].setText(1, found > 0 ? texts[0] : noneText);
        rows_[next].setColours(1, kWhite, kWhite);
    }
    update(0.0f);
}

}  // namespace vireo::gui
