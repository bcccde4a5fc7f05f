/*
 * Lets the player plan upgrade or downgrade steps on a weapon or shield, shows the resulting
 * values and price, and applies them to the real record on commit. Three records carry the state:
 * base_ is the piece as it stands, planned_ a trial copy that steps change, and saved_ the copy an
 * edit can fall back to; plan_ counts the same steps by position and stage for pricing. The calls
 * run build(), setItem(), row selection, beginEdit(), steps, endEdit(), then commit() from the
 * decide entry below the last shown row. Changes end in refresh(), which redraws rows, panels and
 * side frames from these records, so planned_ and plan_ must move together.
 */
#include <app/common/gui/component/CustomStatusFrame.h>

#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/items/DatabaseItemRef.h>
#include <app/common/db/party/AbilityText.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/util/GuiColorUtil.h>
#include <app/common/gui/util/GuiListUtil.h>
#include <app/common/gui/util/GuiMessageUtil.h>
#include <app/common/gui/util/GuiTextCodes.h>
#include <app/common/gui/util/GuiTextCompose.h>
#include <app/common/gui/util/GuiTreeUtil.h>
#include <util/lib_sys/DebugLog.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vireo::gui {
namespace {

using Vector = GuiActionObject::Vector;

constexpr std::int32_t kSoundCursor = 5, kSoundBeep = 54, kSoundTenSteps = 78;
constexpr std::uint8_t kWhite[4] = {255, 255, 255, 255};
constexpr std::uint8_t kEqualEdge[4] = {128, 128, 128, 255};
// Columns 0-5 of a row part, in column order; column 4 is where the change arrow stands.
constexpr std::int32_t kColumnParts[6] = {2168, 2170, 2172, 2169, 2186, 2171};
constexpr std::int32_t kDecideLabel = 2233, kEditTitle = 2178, kEditSteps = 2180, kEditCost = 2179;

// Stays silent when there is no GUI manager.
void play(std::int32_t sound) {
    if (GuiManager* manager = getGuiManager()) manager->playSE(sound);
}

// Takes ownership of a freshly made part. One that is no component is destroyed here, so a null
// result leaves the caller nothing to free.
GuiComponent* takeComponent(GuiActionObject* made) {
    if (made != nullptr && made->asComponent() != nullptr) return made->asComponent();
    delete made;
    return nullptr;
}

// The label points into the kept string, so that string must live as long as the label. Assigning
// may move its buffer, which is why the pointer is set again on each call.
void setLabel(GuiLabel* label, std::string& kept, const char* text) {
    if (label == nullptr) return;
    kept = text != nullptr ? text : "";
    label->textId = kept.c_str();
    label->flags |= kObjectDirty;
}

// Plans count downgrades as negative steps, while money and materials are reckoned from the number
// of steps.
std::int32_t absolute(std::int32_t v) { return v < 0 ? -v : v; }

// A "$" text id as the text table has it (the id itself when the table lacks it).
std::string resolved(const char* id) {
    // The looked-up text belongs to this local object, so it is returned as a std::string copy
    // rather than as a pointer.
    GuiString text;
    text.set(id);
    return text.text() != nullptr ? text.text() : id;
}

}  // namespace

// ---- the plan ----

std::int32_t UpgradePlan::positionMoney(const db::EquipmentUpgrade& record, std::int32_t position) const {
    // Positions out of range cost nothing. Otherwise the three stages are summed in 64 bits and
    // capped at the 32-bit maximum: two steps down at 100 and one at 300 give 200 + 300 = 500, the
    // same as for steps up.
    if (position < 0 || position >= kPositions) return 0;
    std::int64_t money = 0;
    for (std::int32_t stage = 0; stage < 3; ++stage)
        money += std::int64_t(record.getMaterialPrice(position, stage)) * absolute(plannedSteps[position][stage]);
    return money > 0x7fffffff ? 0x7fffffff : std::int32_t(money);
}

std::int32_t UpgradePlan::totalMoney(const db::EquipmentUpgrade& record) const {
    // The positions are already capped one by one, but their sum can still pass 32 bits, so it is
    // added wide and capped again.
    std::int64_t money = 0;
    for (std::int32_t p = 0; p < kPositions; ++p) money += positionMoney(record, p);
    return money > 0x7fffffff ? 0x7fffffff : std::int32_t(money);
}

void UpgradePlan::collectMaterials(const db::EquipmentUpgrade& record, MaterialList* out) const {
    out->clear();
    for (std::int32_t p = 0; p < kPositions; ++p)
        for (std::int32_t stage = 0; stage < 3; ++stage) {
            // Stages without steps add no entry. A stage that needs 2 of a material per step adds
            // 6 for three steps, whatever the direction.
            const std::int32_t steps = absolute(plannedSteps[p][stage]);
            if (steps == 0) continue;
            out->add(record.getMaterial(p, stage), record.getMaterialCount(p, stage) * steps);
        }
}

// ---- the frame ----

CustomStatusFrame::CustomStatusFrame(std::int32_t kind, bool upgrade)
    : EquipStatusFrame(kind == 9 ? 9 : 1), upgrade_(upgrade) {
    // Another kind is reported but not refused: the base has already been given 1, so the frame
    // works as a weapon frame.
    if (kind != 1 && kind != 9) debugPrintf("[GUI] custom status frame: kind %d is no weapon or shield\n", kind);
    statusFlags &= ~kFlagItemTitle;
    materials_.clear();
}

bool CustomStatusFrame::addRow() {
    // Refuses once 15 rows exist, which keeps the last slot of rows_ empty.
    if (rowCount_ + 1 >= kRowSlots) return false;
    GuiComponent* part = takeComponent(util::createCommonParts(kRowPart));
    if (part == nullptr) return false;
    StatusRow& row = rows_[rowCount_];
    // The part is the row itself.
    row.container = part;
    for (std::int32_t c = 0; c < StatusRow::kColumns; ++c)
        row.labels[c] = util::asLabel(GuiActionObject::findById(part, kColumnParts[c]));
    // The arrow has no place of its own in the part, so column 4's position is kept for
    // setChangeArrow(). Without that label the anchor stays at 0, 0.
    if (row.labels[4] != nullptr) {
        row.arrowAnchorX = row.labels[4]->position.x;
        row.arrowAnchorY = row.labels[4]->position.y;
    }
    appendChild(part);
    // Counted last, so a part that could not be made leaves no half-filled row behind.
    ++rowCount_;
    return true;
}

bool CustomStatusFrame::setupRow(std::int32_t index) {
    StatusRow* r = row(index);
    if (r == nullptr) return false;
    // Ability rows have an icon but no fixed name; setRowValue() fills in the ability later, and
    // narrowName is turned off so that it gets the wider name column. Rows 3 and 4 get nothing
    // here, because their label depends on the record's sub-parameter.
    if (index == 5 || index == 6) {
        char glyph[8] = {};
        util::makeIconGlyph(glyph, 25);
        r->setText(0, glyph);
        r->setText(1, "");
        r->narrowName = false;
    } else if (index <= 2) {
        WeaponStatusFrame::setParameterRowLabel(r, kind_ == 9, index);
    }
    // The bar is made once and hangs under the row's container, so hiding the row hides its bar
    // too.
    if (index < kRows && bars_[index] == nullptr) {
        bars_[index] = new CustomBarComponent(true);
        bars_[index]->position = Vector(46.0f, 28.0f, 0.0f, 1.0f);
        r->container->appendChild(bars_[index]);
    }
    return true;
}

// Each part is made only while its pointer is null, so a repeated call adds no duplicates. A part
// that cannot be made stays null, and the other methods check for that before using it.
void CustomStatusFrame::build() {
    EquipStatusFrame::build();
    if (decideEntry_ == nullptr) {
        decideEntry_ = takeComponent(util::createCommonParts(kDecidePart));
        if (decideEntry_ != nullptr) {
            setLabel(util::asLabel(GuiActionObject::findById(decideEntry_, kDecideLabel)), decideText_,
                     resolved(upgrade_ ? "$shop_65" : "$shop_70").c_str());
            decideEntry_->playAction(38);
            appendChild(decideEntry_);
        }
    }
    if (editPanel_ == nullptr) {
        editPanel_ = takeComponent(util::createCommonParts(kEditPart));
        if (editPanel_ != nullptr) {
            setLabel(util::asLabel(GuiActionObject::findById(editPanel_, kEditTitle)), editTitleText_,
                     resolved(upgrade_ ? "$shop_62" : "$shop_63").c_str());
            stepLabel_ = util::asLabel(GuiActionObject::findById(editPanel_, kEditSteps));
            costLabel_ = util::asLabel(GuiActionObject::findById(editPanel_, kEditCost));
            // Stays hidden until beginEdit() places it under the edited row.
            editPanel_->setHidden(true);
            appendChild(editPanel_);
        }
    }
    const Vector origin = getOriginAnchor();
    if (upDownFrame_ == nullptr) {
        upDownFrame_ = new UpDownGradeStatusFrame(kind_, upgrade_);
        // Child positions are relative to the frame, so the origin is taken off the wanted place:
        // with an origin x of 100, 638 becomes 538.
        upDownFrame_->position = Vector(638.0f - origin.x, 566.0f - origin.y, 0.0f, 1.0f);
        upDownFrame_->build();
        appendChild(upDownFrame_);
    }
    // Only upgrades use up materials, so a downgrade frame has no source frame and the pointer
    // stays null.
    if (upgrade_ && sourceFrame_ == nullptr) {
        sourceFrame_ = new UpGradeSourceStatusFrame(1, kind_);
        // The frame's own "position" is its parameter position.
        static_cast<GuiActionObject*>(sourceFrame_)->position = Vector(638.0f - origin.x, 472.0f - origin.y, 0.0f, 1.0f);
        sourceFrame_->build();
        appendChild(sourceFrame_);
    }
}

void CustomStatusFrame::setItemTitle(const EquipStatusSource& source) {
    EquipStatusFrame::setItemTitle(source);
    // Showing the same piece again keeps the plan and the selection. A different id starts over
    // from its record, or from a default one when the source has none.
    if (source.equipmentId == equipmentId_) return;
    equipmentId_ = source.equipmentId;
    const db::EquipmentUpgrade* record = source.newRecord;
    base_ = record != nullptr ? *record : db::EquipmentUpgrade();
    saved_ = planned_ = base_;
    plan_.clear();
    savedPlan_.clear();
    selectedRow_ = 0;
    editing_ = false;
    if (upDownFrame_ != nullptr) upDownFrame_->showItem(source.itemName);
    if (sourceFrame_ != nullptr) sourceFrame_->showItem(source.itemName);
}

void CustomStatusFrame::setItem(const FixedName& equipmentName) {
    equipmentId_ = -2;  // a new piece, even when the id is the same
    showItem(equipmentName);
}

// A position counts as usable when it has a status slot and its first stage names a material with
// a positive count; positions 5 and 6 also need a rank ability. The range is tested first because
// the later calls index by position.
bool CustomStatusFrame::isRowAvailable(const db::EquipmentUpgrade& record, std::int32_t position) const {
    if (position < 0 || position >= kRows || record.statusIndex(position) < 0) return false;
    if (record.getMaterial(position, 0).isEmpty() || record.getMaterialCount(position, 0) <= 0) return false;
    if (position >= 5 && record.getRankAbilityName(position - 5).isEmpty()) return false;
    return true;
}

bool CustomStatusFrame::setRowValue(const EquipStatusSource& source, std::int32_t row) {
    StatusRow* r = this->row(row);
    // The source's record is only tested for null; the values come from base_, so setItemTitle()
    // must have taken over the piece before this runs. The row parameter hides the method of that
    // name, hence this->row.
    if (r == nullptr || source.newRecord == nullptr || !isRowAvailable(base_, row)) return false;
    const db::EquipmentUpgrade& record = base_;
    // A weapon with 0 in this row does not show it, while a shield keeps it.
    if (row == 2 && kind_ != 9 && record.getValue(2) == 0) return false;
    if (row == 5 || row == 6) {
        const FixedName name = record.getRankAbilityName(row - 5);
        db::AbilityText ability;
        char display[128] = {};
        if (ability.assign(name)) ability.format(display, sizeof display);
        // Covers both a name that could not be assigned and an ability that formats to nothing.
        if (display[0] == '\0') return false;
        r->setText(1, display);
    } else if (row == 3 || row == 4) {
        if (!WeaponStatusFrame::setExtraParameterLabel(r, kind_ == 9, record.getSubParam(row - 3))) return false;
    }
    if (bars_[row] != nullptr) bars_[row]->showLevels(row, &base_);
    return true;
}

void CustomStatusFrame::onRowsShown(const EquipStatusSource&) { refresh(); }

std::int32_t CustomStatusFrame::shownRows() const {
    std::int32_t n = 0;
    for (std::int32_t i = 0; i < rowCount_ && i < kRows; ++i)
        if (rows_[i].shown()) ++n;
    return n;
}

// Turns the selection, which counts shown rows, into an upgrade position. With rows 0, 1 and 3
// shown, selection 2 gives position 3, and selection 3, the decide entry, gives -1.
std::int32_t CustomStatusFrame::selectedPosition() const {
    std::int32_t k = 0;
    for (std::int32_t i = 0; i < rowCount_ && i < kRows; ++i) {
        if (!rows_[i].shown()) continue;
        if (k == selectedRow_) return i;
        ++k;
    }
    return -1;
}

// Rank 3 means that all three stages are done. It is shown and priced as stage 2, since there is
// no stage 3 to look up.
std::int32_t CustomStatusFrame::stageOf(const db::EquipmentUpgrade& record, std::int32_t position) const {
    const std::int32_t stage = record.getCurrentRank(position);
    return stage > 2 ? 2 : stage;
}

void CustomStatusFrame::refresh() {
    char text[96] = {};
    for (std::int32_t i = 0; i < rowCount_ && i < kRows; ++i) {
        StatusRow& r = rows_[i];
        if (!r.shown() || !isRowAvailable(planned_, i)) continue;
        std::int32_t stage = stageOf(planned_, i);
        const std::int32_t next = planned_.getValue(i), current = base_.getValue(i);
        // Taking back a step at a stage's first value crosses into the stage below.
        if (!upgrade_ && stage > 0 && planned_.getLimit(i, stage - 1) >= next) --stage;
        const std::int32_t limit = planned_.getLimit(i, stage);
        // Row 2 is a signed bonus: 3 of 5 reads "+3/+5". Zero gets no sign, and a negative value
        // brings its own minus.
        if (i == 2)
            std::snprintf(text, sizeof text, "%s%d/%s%d", next > 0 ? "+" : "", next, limit > 0 ? "+" : "", limit);
        else
            std::snprintf(text, sizeof text, "%d/%d", next, limit);
        r.setText(2, text);
        const StatusComparison comparison = compareStatusValues(current, next, next == -1);
        if (comparison == StatusComparison::Equal) {
            r.setColours(2, kWhite, kEqualEdge);
            r.setColours(3, kWhite, kEqualEdge);
        } else {
            r.setComparisonColours(2, comparison);
            r.setComparisonColours(3, comparison);
        }
        // The change itself, such as "3" or "-3" for 20 going to 23 or 17; blank when nothing
        // changes.
        if (next != current)
            std::snprintf(text, sizeof text, "%d", next - current);
        else
            text[0] = '\0';
        r.setText(3, text);
        util::formatMoneyLine(text, sizeof text, std::uint32_t(planned_.getMaterialPrice(i, stage)), false, false);
        r.setText(5, text);
        if (bars_[i] != nullptr) bars_[i]->setBarValue(3, planned_.getStepsDone(i));
        // Passing the blink time lets a replaced arrow join at the frame's current phase instead
        // of starting afresh.
        r.setChangeArrow(next - current, blinkTime_);
        r.setColours(0, kWhite, kWhite);
        r.setColours(1, kWhite, kWhite);
    }
    const bool decide = onDecideEntry();
    if (decideEntry_ != nullptr) {
        const Vector first = getFirstRowAnchor(), origin = getOriginAnchor();
        // Hidden rows take up no height, so the entry sits right below the last shown row: at a
        // row height of 40, five shown rows put it 200 units below the first row's anchor.
        decideEntry_->position = Vector(first.x - origin.x, first.y - origin.y + float(rowHeight_ * shownRows()), 0.0f, 1.0f);
        decideEntry_->flags |= kObjectDirty;
    }
    const std::int32_t position = selectedPosition();
    // On the decide entry there is no position to describe, so the edit panel keeps its last
    // texts. A total of 0 or more gets a plus sign.
    if (position >= 0) {
        char glyphA[8] = {}, glyphB[8] = {};
        util::makeMarkGlyph(glyphA, 5);
        util::makeMarkGlyph(glyphB, 4);
        const std::int32_t total = plan_.plannedTotals[position];
        std::snprintf(text, sizeof text, "%s%s%d%s", glyphA, total < 0 ? "" : "+", total, glyphB);
        setLabel(stepLabel_, stepText_, text);
        util::formatMoneyLine(text, sizeof text, std::uint32_t(plan_.positionMoney(base_, position)), false, false);
        setLabel(costLabel_, costText_, text);
    }
    // The decide entry belongs to no single parameter, so the source frame is hidden there and
    // given the id -1.
    if (sourceFrame_ != nullptr) {
        sourceFrame_->setHidden(decide);
        sourceFrame_->UpGradeSourceStatusFrame::position = position;
        std::memcpy(sourceFrame_->plannedTotals, plan_.plannedTotals, sizeof plan_.plannedTotals);
        std::memcpy(sourceFrame_->plannedSteps, plan_.plannedSteps, sizeof plan_.plannedSteps);
        sourceFrame_->showEquipmentId(decide ? -1 : equipmentId_);
    }
    if (upDownFrame_ != nullptr) {
        upDownFrame_->cost = plan_.totalMoney(base_);
        upDownFrame_->currentCount = base_.getUpgradeCountShown();
        upDownFrame_->newCount = planned_.getUpgradeCountShown();
        upDownFrame_->showEquipmentId(equipmentId_);
    }
    highlightRow(editing_ ? -2 : selectedRow_);
}

// While editing, the index is ignored and selectedRow_ is used. Otherwise an index equal to
// shownRows() matches no row, so all rows are dimmed and the decide entry alone is lit.
void CustomStatusFrame::highlightRow(std::int32_t index) {
    if (editing_) {
        // Editing: the edited row alone at full colour, the rest by alpha.
        highlightRowWith(selectedRow_, true);
        if (decideEntry_ != nullptr) decideEntry_->setColor(255, 255, 255, 64);
        return;
    }
    highlightRowWith(index, false);
    if (decideEntry_ != nullptr) {
        if (index == shownRows())
            decideEntry_->setColor(255, 255, 255, 255);
        else
            decideEntry_->setColor(64, 64, 64, 255);
    }
}

void CustomStatusFrame::setSelectedRow(std::int32_t index) {
    const std::int32_t n = shownRows();
    // The upper bound is n rather than n - 1, because the index after the last row is the decide
    // entry.
    selectedRow_ = index < 0 ? 0 : index > n ? n : index;
    refresh();
}

bool CustomStatusFrame::moveRow(bool down, bool noWrap) {
    const std::int32_t n = shownRows() + 1;  // the rows and the decide entry
    std::int32_t next = selectedRow_ + (down ? 1 : -1);
    // With five shown rows n is 6: moving down from 5 wraps to 0, or stays at 5 with noWrap. A
    // move that ends where it began returns false without a sound or redraw.
    if (next < 0) next = noWrap ? 0 : n - 1;
    if (next >= n) next = noWrap ? n - 1 : 0;
    if (next == selectedRow_) return false;
    selectedRow_ = next;
    refresh();
    play(kSoundCursor);
    return true;
}

void CustomStatusFrame::beginEdit() {
    if (selectedPosition() < 0) return;
    // The trial record and its step counts are saved as a pair, so that endEdit() can undo this
    // edit while keeping steps planned earlier on other rows.
    saved_ = planned_;
    savedPlan_ = plan_;
    editing_ = true;
    if (editPanel_ != nullptr) {
        const Vector first = getFirstRowAnchor(), origin = getOriginAnchor();
        editPanel_->position =
            Vector(first.x - origin.x, first.y - origin.y + float(rowHeight_ * (selectedRow_ + 1)), 0.0f, 1.0f);
        editPanel_->flags |= kObjectDirty;
        util::showComponent(editPanel_, true);
    }
    refresh();
}

void CustomStatusFrame::endEdit(bool restore) {
    // Both halves go back together; restoring just one would leave the price out of step with the
    // values shown. Without restore, the edit's steps stay in the plan.
    if (restore) {
        planned_ = saved_;
        plan_ = savedPlan_;
    }
    editing_ = false;
    if (editPanel_ != nullptr) {
        util::showComponent(editPanel_, false);
        editPanel_->setHidden(true);
    }
    refresh();
}

// Money is needed in both directions, materials only for upgrades. The whole plan is checked, so
// steps on one position lower what is left for the others.
bool CustomStatusFrame::affordable(const UpgradePlan& plan) const {
    if (db::getDovin() < plan.totalMoney(base_)) return false;
    if (!upgrade_) return true;
    MaterialList needed;
    plan.collectMaterials(base_, &needed);
    for (std::int32_t i = 0; i < MaterialList::kCapacity; ++i) {
        if (needed.names[i].isEmpty()) continue;
        if (db::ItemRef(needed.names[i]).getBagCount() < needed.counts[i]) return false;
    }
    return true;
}

bool CustomStatusFrame::step(bool increase) {
    const std::int32_t p = selectedPosition();
    if (p < 0 || bars_[p] == nullptr) return false;
    // The piece's present steps limit the range on one side. With 4 steps done and 10 allowed, an
    // upgrade plan moves between 4 and 10 and a downgrade plan between 0 and 4, so going the
    // opposite way only takes back planned steps.
    const std::int32_t applied = planned_.getStepsDone(p), base = base_.getStepsDone(p);
    const std::int32_t allowed = planned_.getSteps(p);
    const std::int32_t stageBefore = stageOf(planned_, p);
    // Kept whole because affordability is checked after the trial record has changed; a refused
    // step puts this copy back.
    const db::EquipmentUpgrade before = planned_;
    if (!increase) {
        if (upgrade_ ? applied <= base : applied <= 0) return false;
        if (!planned_.downgrade(p, nullptr)) return false;
    } else {
        if (upgrade_ ? applied >= allowed : applied >= base) return false;
        if (planned_.getCurrentRank(p) >= 3) return false;
        // The record's overall upgrade count may reach its limit but not pass it, however many
        // steps this position has left.
        if (upgrade_ && planned_.upgradeCount + 1 > planned_.getUpgradeLimit()) return false;
        if (!planned_.upgrade(p)) return false;
    }
    const std::int32_t d = increase ? 1 : -1;
    // A step down is counted at the stage it lands in, a step up at the one it starts from.
    const std::int32_t stage = increase ? stageBefore : stageOf(planned_, p);
    // Worked out on a copy, so plan_ stays as it was if the step proves too dear. A step up out of
    // stage 0 and the step back into it use the same stage cell, so the pair cancels to 0.
    UpgradePlan next = plan_;
    next.plannedTotals[p] += d;
    next.plannedSteps[p][stage] += d;
    next.stepCount += d;
    if (!affordable(next)) {
        planned_ = before;
        return false;
    }
    plan_ = next;
    return true;
}

bool CustomStatusFrame::stepOne(bool increase) {
    const bool made = step(increase);
    play(made ? kSoundCursor : kSoundBeep);
    // Redraws after a refused step as well.
    refresh();
    return made;
}

bool CustomStatusFrame::stepTen(bool increase) {
    const std::int32_t before = plan_.stepCount;
    // A refused step changes nothing, so with only four steps left this makes four and counts as a
    // success. All ten go the same way, so comparing stepCount before and after is enough.
    for (std::int32_t i = 0; i < 10; ++i) step(increase);
    const bool changed = plan_.stepCount != before;
    play(changed ? kSoundTenSteps : kSoundBeep);
    refresh();
    return changed;
}

bool CustomStatusFrame::isReady() {
    if (!onDecideEntry()) return false;
    // stepCount is a net sum, but the limits in step() keep upgrade totals from going below 0 and
    // downgrade totals from going above it. Zero therefore means no position is changed.
    if (plan_.stepCount == 0) {
        util::showSystemMessage(upgrade_ ? "$shop_mes_33" : "$shop_mes_39");
        return false;
    }
    return affordable(plan_);
}

// Expects the record of the piece on show, with the decide entry selected. Nothing is paid or
// changed before isReady() agrees. Afterwards materials_ holds what a downgrade gave back, and is
// empty after an upgrade.
bool CustomStatusFrame::commit(db::EquipmentUpgrade* instance) {
    if (instance == nullptr || !isReady()) return false;
    db::addDovin(-plan_.totalMoney(base_));
    materials_.clear();
    if (upgrade_) {
        MaterialList used;
        plan_.collectMaterials(base_, &used);
        for (std::int32_t i = 0; i < MaterialList::kCapacity; ++i) {
            if (used.names[i].isEmpty() || used.counts[i] <= 0) continue;
            db::countItemUse(&used.names[i]);
            db::removeItems(&used.names[i], used.counts[i]);
        }
        // Only the count and the values are copied, leaving the record's other fields alone.
        instance->upgradeCount = planned_.upgradeCount;
        std::memcpy(instance->upgradeValue, planned_.upgradeValue, sizeof instance->upgradeValue);
    } else {
        for (std::int32_t p = 0; p < UpgradePlan::kPositions; ++p)
            for (std::int32_t k = absolute(plan_.plannedTotals[p]); k > 0; --k) {
                db::EquipmentRefund refund;
                if (!instance->downgrade(p, &refund)) break;
                if (refund.count > 0) materials_.add(refund.material, refund.count);
            }
        for (std::int32_t i = 0; i < MaterialList::kCapacity; ++i)
            if (!materials_.names[i].isEmpty() && materials_.counts[i] > 0)
                db::addItem(&materials_.names[i], materials_.counts[i], 1);
    }
    if (db::DatabaseEquipmentManager* equipment = db::DatabaseEquipmentManager::instance()) equipment->onUpgraded(instance);
    const FixedName piece = db::ItemRef(db::EquipmentId::getName(equipmentId_)).getResolvedName();
    // Must come before plan_ is cleared, since the totals are read from it. Steps down are counted
    // by their number, not as negatives.
    for (std::int32_t p = 0; p < UpgradePlan::kPositions; ++p)
        if (plan_.plannedTotals[p] != 0) db::countWeaponOrShieldMod(&piece, absolute(plan_.plannedTotals[p]));
    // The piece as it now is becomes the frame's starting point.
    base_ = saved_ = planned_ = *instance;
    plan_.clear();
    savedPlan_.clear();
    refresh();
    return true;
}

const char* CustomStatusFrame::getHelpTextId() const {
    if (onDecideEntry()) return upgrade_ ? "$shop_65h" : "$shop_70h";
    static constexpr const char* kUp[8] = {"$f_sta_33_uh", "$f_sta_34_uh", "$f_sta_35_uh", "$f_sta_31_uh",
                                           "$f_sta_36_uh", "$f_sta_37_uh", "$f_sta_aa_uh", "$f_sta_aa_uh"};
    static constexpr const char* kDown[8] = {"$f_sta_33_dh", "$f_sta_34_dh", "$f_sta_35_dh", "$f_sta_31_dh",
                                             "$f_sta_36_dh", "$f_sta_37_dh", "$f_sta_aa_dh", "$f_sta_aa_dh"};
    // The texts are chosen by the record's status slot, not by the row, so the same row can have
    // different help on different pieces. A slot outside 0 to 7 gives an empty text.
    const std::int32_t slot = base_.statusIndex(selectedPosition());
    if (slot < 0 || slot > 7) return "";
    return (upgrade_ ? kUp : kDown)[slot];
}

Vector CustomStatusFrame::getCursorPoint() {
    const std::int32_t n = shownRows();
    // A selection on the decide entry uses the row position just after the last shown row. A row
    // at 300, 200 puts the cursor at 284, 216.
    Vector at = getRowPosition(selectedRow_ < n ? selectedRow_ : n);
    return Vector(at.x - 16.0f, at.y + 16.0f, 0.0f, 1.0f);
}

// Packs x, y, width and height into a Vector. A negative row means the block of all shown rows: at
// a row height of 40, five rows are 212 high and one is 52. The width ends 28 units short of 1280,
// so 952 from x 300.
Vector CustomStatusFrame::getSelectionRect(std::int32_t row) {
    const Vector at = getRowPosition(row < 0 ? 0 : row);
    const float rows = row < 0 ? float(shownRows()) : 1.0f;
    return Vector(at.x, at.y, 1280.0f - at.x - 28.0f, float(rowHeight_) * rows + 12.0f);
}

}  // namespace vireo::gui
