/*
 * Builds one ability row from the common parts and writes its icon, name and value labels,
 * rebuilding the icon and cost texts only when a compared value differs. The constructor picks the
 * layout and looks the labels up once; the setters then work through those pointers, which may be
 * null. Text passes through GuiString members into the labels, and each text change marks its
 * label dirty. The badge and the new mark are created and deleted on request, while the two
 * markers are only shown and hidden.
 */
#include <app/common/gui/product/mainmenu/GuiMainAbilityListCell.h>

#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/util/GuiListUtil.h>
#include <app/common/gui/util/GuiTextCodes.h>
#include <app/common/gui/util/GuiTextFormat.h>
#include <app/common/gui/util/GuiTreeUtil.h>
#include <app/common/gui/util/GuiColorUtil.h>
#include <util/lib_sys/DebugLog.h>

#include <cstdio>

namespace vireo::gui {
namespace {

// Part ids inside the common resource. The -1 in the normal layout is never looked up, because the
// constructor reads sub only when the cell is compact.
struct Layout {
    std::int32_t root, icon, name, cost, sub;
};
constexpr Layout kNormal{1520, 1839, 1527, 1842, -1};
constexpr Layout kCompact{1188, 1843, 1204, 1844, 2160};
constexpr std::int32_t kMarkers[2] = {2499, 2500};
constexpr std::uint32_t kActionIn = 1, kActionLoop = 2, kActionFlash = 58;
constexpr std::int32_t kBadgeGlyph = 36;

GuiLabel* labelIn(GuiComponent* root, std::int32_t id) {
    GuiActionObject* found = root ? GuiActionObject::findById(root, id) : nullptr;
    return found ? util::asLabel(found) : nullptr;
}

// Stores the text in the cell's own GuiString first and takes textId from there, so the string
// must stay with the cell for as long as the label shows it. Null becomes the empty text.
void setText(GuiLabel* label, GuiString& text, const char* value) {
    text.set(value ? value : "");
    label->textId = text.text();
    label->flags |= kObjectDirty;
}

}  // namespace

GuiMainAbilityListCell::GuiMainAbilityListCell() {
    partsId = kPartsId;
    compact_ = (util::ListCellLayoutFlags & util::kListCellCompact) != 0;
    const bool big = getGuiManager()->isLargeFont();
    const Layout& l = compact_ ? kCompact : kNormal;
    GuiActionObject* built = util::createCommonParts(l.root);
    root_ = built ? built->asComponent() : nullptr;
    // A part that is not a component cannot be the root and is never appended, so it has to be
    // deleted here.
    if (built && !root_) delete built;
    if (root_) appendChild(root_);
    icon_ = labelIn(root_, l.icon);
    name_ = labelIn(root_, l.name);
    cost_ = labelIn(root_, l.cost);
    if (compact_) sub_ = labelIn(root_, l.sub);
    if (!root_ || !icon_ || !name_ || !cost_)
        debugPrintf("[GUI] ability cell: the common resource lacks part %d or its labels\n", int(l.root));
    for (GuiLabel* label : {icon_, name_, cost_, sub_}) {
        if (!label) continue;
        label->textOptions = big ? (label->textOptions | 0x20u) : (label->textOptions & ~0x20u);
    }
    // The wide shift applies to the compact layout only: the value and mark columns move right by
    // 120 while icon and name stay.
    if (compact_ && (util::ListCellLayoutFlags & util::kListCellWide)) {
        if (cost_) cost_->position.x += 120.0f;
        if (sub_) sub_->position.x += 120.0f;
    }
    // The flash is started once here on a hidden marker; setBadges later changes only the
    // visibility, so it need not restart the action.
    for (std::int32_t i = 0; i < 2; ++i) {
        markers_[i] = root_ ? GuiActionObject::findById(root_, kMarkers[i]) : nullptr;
        if (!markers_[i]) continue;
        markers_[i]->playAction(kActionFlash);
        markers_[i]->setHidden(true);
    }
}

GuiMainAbilityListCell::~GuiMainAbilityListCell() = default;

void GuiMainAbilityListCell::setName(const char* text) {
    if (name_) setText(name_, nameText_, text);
}

void GuiMainAbilityListCell::setCost(std::int32_t value, bool unit) {
    if (!cost_ || value == cachedCost_) return;
    util::setCostText(costText_, value, unit);
    cost_->textId = costText_.text();
    cost_->flags |= kObjectDirty;
    cachedCost_ = value;
    ++costRefreshes_;
}

void GuiMainAbilityListCell::setCostText(const char* text) {
    if (!cost_) return;
    setText(cost_, costText_, text);
    cachedCost_ = -1;
    ++costRefreshes_;
}

void GuiMainAbilityListCell::setMark(std::int32_t flag) {
    if (!sub_) return;
    char glyph[3] = {};
    // Only the low byte of flag counts: 0x100 leaves the zeroed buffer alone and clears the mark,
    // 0x101 shows it.
    if (flag & 0xFF) util::makeIconGlyph(glyph, kBadgeGlyph);
    setText(sub_, subText_, glyph);
}

void GuiMainAbilityListCell::refreshIcon() {
    char text[16] = {};
    // A flag never set (-1) counts as set.
    if (iconIndex_ >= 0) util::makeAbilityIconText(text, iconIndex_, iconFramed_ != 0, iconActive_ != 0);
    setIconText(text);
    ++iconRefreshes_;
}

void GuiMainAbilityListCell::setIconIndex(std::int32_t index) {
    if (index == iconIndex_) return;
    iconIndex_ = index;
    refreshIcon();
}

void GuiMainAbilityListCell::setIconFlag(std::int32_t value) {
    if (value == std::int32_t(iconFramed_)) return;
    iconFramed_ = value != 0 ? 1 : 0;
    refreshIcon();
}

void GuiMainAbilityListCell::setIconSecondFlag(std::int32_t value) {
    if (value == std::int32_t(iconActive_)) return;
    iconActive_ = value != 0 ? 1 : 0;
    refreshIcon();
}

void GuiMainAbilityListCell::setIconText(const char* text) {
    if (icon_) setText(icon_, iconText_, text);
}

// Both arguments describe the wanted state, so repeated calls neither add a second badge nor
// delete twice. The badge is a child of the cell itself and is detached before deletion.
void GuiMainAbilityListCell::setBadges(bool badge, bool markers) {
    if (badge && !badge_) {
        badge_ = new GuiFrame();
        const float x = icon_ ? icon_->position.x : 0.0f, y = icon_ ? icon_->position.y : 0.0f;
        badge_->position = Vector{x - 24.0f, y, 0.0f, 1.0f};
        appendChild(badge_);
    } else if (!badge && badge_) {
        badge_->detach();
        delete badge_;
        badge_ = nullptr;
    }
    for (GuiActionObject* m : markers_)
        if (m) m->setHidden(!markers);
}

void GuiMainAbilityListCell::setNewMark(bool on) {
    if (on && !newTag_ && root_) {
        newTag_ = util::createNewMarkTag();
        const float x = icon_ ? icon_->position.x : 0.0f, y = icon_ ? icon_->position.y : 0.0f;
        newTag_->position = Vector{x - 24.0f, y, 0.0f, 1.0f};
        root_->appendChild(newTag_);
    } else if (!on && newTag_) {
        newTag_->detach();
        delete newTag_;
        newTag_ = nullptr;
    }
}

// The height factor goes on the row and the width factor on the labels. The name is capped at 246:
// a width of 200 at f 1.5 would take 300, so its scaleX becomes 246 / 200 = 1.23 instead of 1.5.
void GuiMainAbilityListCell::setRowScale(float f) {
    scaleX = 1.0f;
    scaleY = f;
    if (name_) {
        name_->scaleX = nameWidth * f > kNameLimit && nameWidth > 0.0f ? kNameLimit / nameWidth : f;
        name_->scaleY = 1.0f;
    }
    for (GuiLabel* label : {icon_, cost_}) {
        if (!label) continue;
        label->scaleX = f;
        label->scaleY = 1.0f;
    }
    flags |= kObjectDirty;
}

// Negative, zero and positive kinds put the pivot at 0, 14 and 28, the top, middle and bottom of a
// 28-high row.
void GuiMainAbilityListCell::setScaleOrigin(std::int32_t rowKind) {
    const float y = rowKind < 0 ? 0.0f : rowKind == 0 ? 14.0f : 28.0f;
    scalePivotX = 0.0f;
    scalePivotY = y;
    for (GuiLabel* label : {name_, icon_}) {
        if (!label) continue;
        label->scalePivotX = 0.0f;
        label->scalePivotY = y;
    }
    if (cost_) {
        cost_->scalePivotX = 140.0f;
        cost_->scalePivotY = y;
    }
}

void GuiMainAbilityListCell::update(float ms) {
    static constexpr std::uint32_t kStopped[2] = {kActionIn, kActionLoop};
    // In and loop are stopped before the base update advances the children; the markers' flash is
    // not in the list and keeps running.
    util::stopActions(badge_, kStopped, 2);
    for (GuiActionObject* m : markers_) util::stopActions(m, kStopped, 2);
    GuiComponent::update(ms);
}

}  // namespace vireo::gui
