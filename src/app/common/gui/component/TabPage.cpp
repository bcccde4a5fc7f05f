/*
 * Builds the tab strip for one of three page types from a layout table and keeps its lighting in
 * step with the current index. The constructor finds the parts, drops or hides those the type does
 * not use, and ends with a first refresh. Afterwards a change of current takes effect through
 * refresh, which wraps the index and relights the tabs. getCategory turns an index into a category
 * value, and selectByValue searches that mapping the other way.
 */
#include <app/common/gui/component/TabPage.h>

#include <app/common/db/api/DatabaseApi.h>
#include <app/common/gui/component/GuiFontLabel.h>
#include <app/common/gui/util/GuiListUtil.h>
#include <app/common/gui/util/GuiTextCodes.h>
#include <app/common/gui/util/GuiColorUtil.h>

namespace vireo::gui {

namespace {

struct Layout {
    // Part ids to look up, with the strip as the root in which the others are searched; count is
    // the number of selectable indexes, not of tab parts.
    std::int32_t strip;
    std::int32_t tabs[TabPage::kTabs];
    bool removed[TabPage::kTabs];
    std::int32_t buttonLabels[2];
    std::int32_t count;
};
constexpr Layout kLayouts[3] = {
    {1829, {1831, 1832, 1833, 1834, 1835, 1836, 1837}, {true, true}, {1830, 1838}, 5},
    {1829, {1831, 1832, 1833, 1834, 1835, 1836, 1837}, {false, false, true, true, true, true, true}, {1830, 1838}, 2},
    {2220, {1831, 1832, 2222, 2223, 2224, 2225, 2227}, {}, {2221, 2226}, 5},
};

}  // namespace

// An unknown type or a missing strip returns early with count 0 and null tabs.
TabPage::TabPage(std::int32_t pageType) : type(pageType) {
    if (type < 0 || type > 2) return;
    const Layout& layout = kLayouts[type];
    GuiActionObject* strip = util::createCommonParts(layout.strip);
    if (strip == nullptr) return;
    const bool hidden = type == 1 && !db::isMenuUnlocked(kUnlockEntry);
    leftCaption = util::asFontLabel(GuiActionObject::findById(strip, 1846));
    rightCaption = util::asFontLabel(GuiActionObject::findById(strip, 1847));
    for (std::int32_t i = 0; i < kTabs; ++i) {
        GuiActionObject* tab = GuiActionObject::findById(strip, layout.tabs[i]);
        // findById tests the strip itself before its descendants, so a match on the strip is
        // skipped here; otherwise it could be deleted or greyed as a tab.
        if (tab == nullptr || tab == strip) continue;
        if (layout.removed[i]) {
            // The entry in tabs stays null for a removed part, and refresh passes over it.
            tab->detach();
            delete tab;
            continue;
        }
        if (hidden) tab->setHidden(true);
        tabs[i] = tab;
    }
    // Button glyphs 6 and 7 are the shoulder buttons; the labels keep the pointers.
    static char glyphs[2][8] = {};
    for (std::int32_t k = 0; k < 2; ++k) {
        GuiActionObject* object = GuiActionObject::findById(strip, layout.buttonLabels[k]);
        GuiComponent* component = object ? object->asComponent() : nullptr;
        auto* label = component ? util::asLabel(component) : nullptr;
        if (label == nullptr) continue;
        // The array is shared by all tab pages, and each page writes the same codes, 6 and 7, into
        // it.
        util::makeButtonGlyph(glyphs[k], 6 + k);
        if (auto* fontLabel = util::asFontLabel(label))
            fontLabel->setText(glyphs[k]);
        else
            label->textId = glyphs[k];
        label->flags |= kObjectDirty;
        if (hidden) label->setHidden(true);
    }
    if (type == 0) {
        util::setFontLabelText(leftCaption, "$f_mtxt_18");
        util::setFontLabelText(rightCaption, "$f_mtxt_17");
    }
    // Set before refresh, which wraps current against it.
    count = layout.count;
    strip->addAction(GuiAction::createDefaultIn(1));
    strip->addAction(GuiAction::createDefaultOut(3));
    refresh();
    appendChild(strip);
}

// Any overshoot lands on the opposite end: with count 5, an index of -1 becomes 4, and both 5 and
// 7 become 0.
void TabPage::refresh() {
    if (current < 0) current = count - 1;
    if (current > count - 1) current = 0;
    for (std::int32_t i = 0; i < kTabs; ++i) {
        GuiActionObject* tab = tabs[i];
        if (tab == nullptr) continue;
        // Tabs 0 and 1 stand for indexes 0 and 1, tabs 2-6 for indexes 0-4, so index 3 lights tab
        // 5.
        const bool selected = i < 2 ? i == current : i - 2 == current;
        if (selected) {
            tab->setColor(255, 255, 255, 255);
            tab->playAction(kActionFlash);
        } else {
            tab->setColor(127, 127, 127, 255);
            tab->stopAction(kActionFlash);
        }
    }
}

void TabPage::selectByValue(std::int32_t value) {
    for (std::int32_t i = 0; i < count; ++i) {
        if (getCategory(i) != value) continue;
        current = i;
        refresh();
        return;
    }
}

// Values and indexes differ at the end of the table: index 3 gives 3 and index 4 gives 2. A result
// of -1 can mean index 0 or an index out of range.
std::int32_t TabPage::getCategory(std::int32_t index) const {
    static constexpr std::int32_t kCategories[5] = {-1, 0, 1, 3, 2};
    if (type == 1) return current;
    if (type == 0 || type == 2) return index >= 0 && index < 5 ? kCategories[index] : -1;
    return -1;
}

}  // namespace vireo::gui
