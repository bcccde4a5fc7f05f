/*
 * Builds and runs the two menu levels in front of the monster list: groups of met monster types,
 * then the met types of one group. The monster book is filtered through the save data by
 * forEachMetType(), and MonsterGroups turns the resulting type numbers into group bits or a
 * per-group table, which the constructors read once to fill their rows. Pad input reaches
 * handleInput() through a shared listener, and decide() opens the next level and keeps its product
 * id. The blink clock is handed down by pointer from the type list to the rows and on to the
 * monster list.
 */
#include <app/common/gui/product/mainmenu/GuiMainMonsterTypeList.h>

#include <app/common/db/menu/DatabaseMenu.h>
#include <app/common/db/menu/DatabaseMenuApi.h>
#include <app/common/db/resident/DatasheetRef.h>
#include <app/common/ds/DatasheetSchemas.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/product/common/GuiModelViewer.h>
#include <app/common/gui/product/common/GuiMenuInput.h>
#include <app/common/gui/component/GuiAction.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/component/GuiMainMenuList.h>
#include <app/common/gui/component/GuiMainScrollBar.h>
#include <app/common/gui/component/GuiPrimitiveRectangle.h>
#include <app/common/gui/product/mainmenu/GuiMainArchiveRows.h>
#include <app/common/gui/product/mainmenu/GuiMainMenu.h>
#include <app/common/gui/product/mainmenu/GuiMainMonsterList.h>
#include <app/common/gui/util/GuiListUtil.h>
#include <app/common/gui/util/GuiColorUtil.h>
#include <app/common/gui/util/CommonParts.h>
#include <app/common/io/Hid.h>

#include <algorithm>
#include <cstdio>

namespace vireo::gui {
namespace {

using Book = db::DatasheetRef<ds::schema::kMonsterBookFields>;
#define MB(name) db::fieldIndex(ds::schema::kMonsterBookFields, name)

constexpr std::uint32_t kActionLoop = 2;
constexpr std::int32_t kSoundCancel = 3, kSoundDecide = 4, kSoundCursor = 5, kSoundPage = 29, kSoundBeep = 73;
constexpr float kListX = -842.0f, kListY = 278.0f, kCellX = 932.0f;
constexpr std::int32_t kRowWidth = 359;

// Null when the manager's main menu is of another class or absent, so callers test the result
// before using it.
GuiMainMenu* mainMenu() { return dynamic_cast<GuiMainMenu*>(getGuiManager()->getMainMenu()); }

// Holds no state of its own: the screen arrives with each call, so one static object per screen
// class can serve successive instances of it.
template <class Screen>
class Listener : public GuiProduct::HidListener {
public:
    void onInput(std::uint32_t, GuiProduct* product) override {
        auto* screen = dynamic_cast<Screen*>(product);
        io::Hid* hid = io::getHid();
        const io::PadState* pad = hid ? hid->pads[0] : nullptr;
        // A product of another class fails the cast and is ignored, as is input while there is no
        // pad to read.
        if (!screen || !pad) return;
        GuiManager* manager = getGuiManager();
        // The first mask holds buttons newly pressed, the second the repeating ones, so decide and
        // cancel fire once while a held direction keeps stepping the cursor.
        screen->handleInput(manager->maskInput(pad->pressed), manager->maskInput(pad->repeated));
    }
};
Listener<GuiMainMonsterTypeList> gTypeListener;
Listener<GuiMainMonsterSubtypeList> gSubtypeListener;

// Every met monster's type, to f.
template <class F>
void forEachMetType(F f) {
    // Calls f once per met monster, not once per type, so the same type can come many times and in
    // book order. Callers must tolerate repeats; both in this namespace's users do, as they set a
    // bit or a flag.
    Book book("r_monsbk");
    for (std::int32_t i = 0; i < book.count(); ++i) {
        const std::uint8_t* row = book.row(i);
        if (!row) continue;
        const std::int32_t index = std::int32_t(Book::u(row, MB("u9SaveIndex")));
        // The mask is looked up by the row's save index, not by its place in the book. A zero mask
        // means the monster has not been met.
        if (db::getMonsterMaskAt(index) == 0) continue;
        f(std::int32_t(Book::u(row, MB("u7NewRace"))));
    }
}

void setHelp() { getGuiManager()->setHelpText("$m_atcl_sub_h", nullptr, false); }

}  // namespace

bool modelViewerDebugSwitch() { return isModelCameraDebugOn(); }

// Scans from the last group down and takes the first one whose start is not above the type, which
// relies on kFirstType being ascending. Type 30 fails 68, 60, 53 and 46 and stops at 26, giving
// group 2. A negative type gives -1; there is no upper limit, so any type from 68 up is group 6.
std::int32_t MonsterGroups::groupOf(std::int32_t type) {
    for (std::int32_t g = kCount - 1; g >= 0; --g)
        if (type >= kFirstType[g]) return g;
    return -1;
}

bool MonsterGroups::counts(std::int32_t type, bool debugSwitch) { return type != kHiddenType || debugSwitch; }

std::uint32_t MonsterGroups::presentGroups(bool debugSwitch) {
    std::uint32_t present = 0;
    forEachMetType([&](std::int32_t t) {
        const std::int32_t g = groupOf(t);
        // The group is tested before the shift, since shifting by -1 would be undefined. A group
        // whose one met type is the hidden type stays clear while the debug switch is off.
        if (g >= 0 && counts(t, debugSwitch)) present |= 1u << g;
    });
    return present;
}

void MonsterGroups::presentTypes(std::int32_t group, bool debugSwitch, bool present[kTypesPerGroup]) {
    for (std::int32_t i = 0; i < kTypesPerGroup; ++i) present[i] = false;
    // The table is cleared before this test, so a caller passing a bad group gets all false rather
    // than uninitialised flags.
    if (group < 0 || group >= kCount) return;
    const std::int32_t first = kFirstType[group];
    forEachMetType([&](std::int32_t t) {
        if (groupOf(t) != group || !counts(t, debugSwitch)) return;
        // Group 6 runs to 127; the list holds its first 20 types only.
        if (t - first >= kTypesPerGroup) return;
        // In range because of the checks above: group 2 spans types 26 to 45, so indices 0 to 19,
        // and in group 6 type 76 lands on 8 while type 88 would be 20 and has already been
        // dropped.
        present[t - first] = true;
    });
}

namespace {
// The small title plate 740 with the text; nothing without the common resource.
void appendMonsterTitlePlate(GuiActionObject* root, const char* text, const GuiActionObject::Vector& at) {
    GuiActionObject* plate = util::createCommonTextPart740(text);
    if (!plate) return;
    plate->position = at;
    plate->flags |= kObjectDirty;
    root->appendChild(plate);
}
}  // namespace

GuiMainMonsterTypeList::GuiMainMonsterTypeList(GuiComponent* ownerRoot, GuiComponent* reportPanel,
                                               const float* clock)
    : GuiProduct("#MonTypeList"), reportPanel_(reportPanel), ownerRoot_(ownerRoot), clock_(clock) {
    setDrawLayer(6);
    setFlags(kFlagKeepsRunning | kFlagKeepDrawOrder, true);
    auto* root = new GuiFrame();
    appendMonsterTitlePlate(root, "$m_atcl_sub10", Vector{420.0f, 163.0f, 0.0f, 1.0f});
    util::createCommonFramedWindow(root, "$m_atcl_mong00", Vector{114.0f, 189.0f, 0.0f, 1.0f},
                                   Vector{-848.0f, 187.0f, 0.0f, 1.0f}, 1);
    frameList_ = new GuiMainMenuFrameList(1);
    frameList_->setWidth(318.0f);
    frameList_->position = Vector{-848.0f, 203.0f, 0.0f, 1.0f};
    root->appendChild(frameList_);
    const std::uint32_t present = MonsterGroups::presentGroups(modelViewerDebugSwitch());
    // Rows follow the display order, not the group number. With groups 0 and 2 met, present is 5
    // and the rows are group 2, then group 0. The item value carries the group, so decide() does
    // not depend on the row position.
    for (const std::int32_t g : MonsterGroups::kDisplayOrder) {
        if (!(present >> g & 1u)) continue;
        char text[16];
        std::snprintf(text, sizeof text, "$m_ene_g%02d", int(g));
        frameList_->addItem(text, g);
    }
    if (frameList_->count() > 0) frameList_->setCursor(0);
    setRoot(root);
    setState(kCreatedClosed);
    close(true);
    // Run once before the product is registered so that seenState_ already matches the closed
    // state, and the later change to active is noticed as a change.
    update(0.0f);
    getGuiManager()->addProduct(this);
}

// The subtype list keeps a pointer to this object as its owner, so it is destroyed along with it.
// It is looked up by id because it destroys itself on closing and a stored pointer could dangle;
// the manager itself may already be gone.
GuiMainMonsterTypeList::~GuiMainMonsterTypeList() {
    if (GuiManager* manager = api::getGuiManager())
        if (subtypeId_ >= 0 && manager->findProduct(subtypeId_, false)) manager->destroyProduct(subtypeId_, true);
}

GuiProduct* GuiMainMonsterTypeList::subtypeList() const {
    return subtypeId_ >= 0 ? getGuiManager()->findProduct(subtypeId_, false) : nullptr;
}

void GuiMainMonsterTypeList::update(float ms) {
    GuiProduct::update(ms);
    // Saved first because onStateChanged() is given the address of seenState_. The comparison
    // below then makes activate() run once on entering the active state, not on each frame.
    const std::uint8_t previous = seenState_;
    onStateChanged(&seenState_, &gTypeListener);
    seenState_ = stateByte();
    if (previous != stateByte() && stateByte() == kActive) {
        getRoot()->playAction(kActionLoop);
        activate();
    }
}

// Undoes what decide() did to the frame list, so coming back from the subtype list shows a normal
// cursor again.
void GuiMainMonsterTypeList::activate() {
    GuiProduct::activate();
    if (frameList_->mode() == 2) frameList_->animate(1, 0.0f);
    frameList_->hideCursorFrame();
}

void GuiMainMonsterTypeList::getCursorRect(Vector* out) { *out = listCursorPoint(*frameList_); }

void GuiMainMonsterTypeList::moveCursor(bool down) {
    // When the cursor did not move there is no help update and no sound.
    if (!stepListCursor(*frameList_, down)) return;
    setHelp();
    GuiManager* manager = getGuiManager();
    manager->updateFingerCursor();
    manager->playSE(kSoundCursor);
}

void GuiMainMonsterTypeList::decide() {
    const std::int32_t cursor = frameList_->cursor();
    if (cursor < 0) return;
    frameList_->showCursorFrame();
    frameList_->animate(2, 0.0f);
    // The item value is the group number, which the subtype list uses to collect its rows.
    auto* sub = new GuiMainMonsterSubtypeList(frameList_->itemValue(cursor), this);
    sub->setFlags(kFlagAutoDestroy, true);
    sub->open(false, true);
    subtypeId_ = sub->getId();
    getGuiManager()->playSE(kSoundDecide);
    if (GuiMainMenu* menu = mainMenu()) menu->playDecideEffectAtCursor();
}

void GuiMainMonsterTypeList::handleInput(std::uint32_t pressed, std::uint32_t moves) {
    // Tested in order of priority: confirm wins over cancel, and either one suppresses a cursor
    // move in the same frame.
    if (pressed & io::confirmButtonMask) {
        decide();
    } else if (pressed & io::cancelButtonMask) {
        close(false);
        getGuiManager()->playSE(kSoundCancel);
    } else if (moves & io::pad::kLeftButtonUp) {
        moveCursor(false);
    } else if (moves & io::pad::kLeftButtonDown) {
        moveCursor(true);
    }
}

void GuiMainMonsterTypeList::setPanelsVisible(bool on) {
    getRoot()->setHidden(!on);
    if (reportPanel_) {
        GuiActionObject* parent = reportPanel_->getParent();
        (parent ? parent : reportPanel_)->setHidden(!on);
    }
    if (ownerRoot_) ownerRoot_->setHidden(!on);
}

// ---- a type row ----

GuiMainAutoClipSubtypeListCell::GuiMainAutoClipSubtypeListCell() {
    GuiActionObject* made = util::createCommonParts(1308);
    // A part that is not a component cannot serve as the row and is deleted here, since nothing
    // else would take it. A plain frame then takes its place, so root is non-null from here on.
    root = made && made->asComponent() ? made->asComponent() : nullptr;
    if (made && !root) delete made;
    // Remembered before the fallback, because a plain frame has no label of its own to take over.
    const bool fromParts = root != nullptr;
    if (!root) root = new GuiFrame();
    // The row's bar at the type list's row width, as the frame lists set theirs.
    if (GuiActionObject* first = root->getFirstChild())
        if (auto* bar = util::asRectangle(first)) bar->width = kRowWidth;
    appendChild(root);
    titleLabel = new GuiTextLabel();
    titleLabel->fontSlot = 1;
    titleLabel->textOptions &= ~0x10u;
    titleLabel->position = Vector{962.0f, 4.0f, 0.0f, 1.0f};
    titleLabel->alignmentKind = 1;
    titleLabel->boxWidth = 198;
    titleLabel->boxHeight = 18;
    for (auto& c : titleLabel->colors) c[0] = c[1] = c[2] = c[3] = 255;
    GuiManager* manager = getGuiManager();
    if (manager && manager->isLargeFont()) titleLabel->textOptions |= 0x20u;
    // The part's own label gives its actions to the title and goes.
    if (fromParts)
        if (auto* old = util::asLabel(root->getLastChild())) {
            // The actions must be copied before the old label is detached and deleted.
            GuiActionObject::copyActions(titleLabel, old);
            old->detach();
            delete old;
        }
    // Appended last on purpose: were the title already a child, getLastChild() above would return
    // it, and it would be deleted as the old label.
    root->appendChild(titleLabel);
}

void GuiMainAutoClipSubtypeListCell::setText(const char* text) {
    text_.set(text ? text : "");
    titleLabel->textId = text_.text();
    titleLabel->flags |= kObjectDirty;
    GuiManager* manager = getGuiManager();
    const char* shown = text_.text() ? text_.text() : "";
    // Measured here once per text so that setRowScale() can fit the title without measuring again.
    // An empty text gives 0, which turns the fitting off.
    textWidth_ = manager && *shown ? float(manager->measureTextWidth(shown)) : 0.0f;
}

// Repeating a call with the same value changes nothing, so refreshCell() can call it on each
// refresh without stacking frames.
void GuiMainAutoClipSubtypeListCell::showSelectionFrame(bool on) {
    if (on && !selectionFrame) {
        selectionFrame = util::createCursorPartsOrMarker();
        selectionFrame->position = Vector{kCellX, 14.0f, 0.0f, 1.0f};
        selectionFrame->playAction(kActionLoop);
        appendChild(selectionFrame);
    } else if (!on && selectionFrame) {
        selectionFrame->detach();
        delete selectionFrame;
        selectionFrame = nullptr;
    }
}

void GuiMainAutoClipSubtypeListCell::setRowScale(float f) {
    root->scaleY = f;
    float sx = f;
    // Caps the drawn title at 280 pixels. A 200 pixel text at scale 1.5 would be 300, so it gets
    // 1.4; a 350 pixel text at scale 1 gets 0.8.
    if (textWidth_ > 0.0f && textWidth_ * f > 280.0f) sx = 280.0f / textWidth_;
    titleLabel->scaleX = sx;
    // The title is a child of root, which already carries the vertical scale, so scaling it here
    // too would apply the factor twice.
    titleLabel->scaleY = 1.0f;
    root->flags |= kObjectDirty;
    titleLabel->flags |= kObjectDirty;
}

void GuiMainAutoClipSubtypeListCell::setScaleOrigin(std::int32_t kind) {
    // The pivots are the top, bottom and middle of the 28 pixel row; the horizontal pivot stays at
    // 0 so a row grows to the right.
    const float y = kind < 0 ? 0.0f : kind > 0 ? 28.0f : 14.0f;
    for (GuiActionObject* o : {static_cast<GuiActionObject*>(root), static_cast<GuiActionObject*>(titleLabel)}) {
        o->scalePivotX = 0.0f;
        o->scalePivotY = y;
        o->flags |= kObjectDirty;
    }
}

void GuiMainAutoClipSubtypeListCell::setBlinking(bool on, const float* clock) {
    blinking = on;
    if (on && clock) {
        playAction(kActionLoop);
        // Starting at the shared clock's time keeps rows in phase even when their cells were
        // refreshed at different moments. Without a clock the action is stopped, though blinking
        // still records the request.
        setActionTime(kActionLoop, *clock);
    } else {
        stopAction(kActionLoop);
    }
}

GuiComponent* GuiMainAutoClipSubtypeListImpl::createCell(std::uint32_t) { return new GuiMainAutoClipSubtypeListCell(); }

// Cells are reused for other rows as the list scrolls, so frame, visibility, text and blink are
// each set or cleared here; anything left out would carry over from the row shown before.
void GuiMainAutoClipSubtypeListImpl::refreshCell(GuiComponent* component, std::uint32_t index) {
    auto* cell = static_cast<GuiMainAutoClipSubtypeListCell*>(component);
    // The sign is tested first because -1, meaning no selection, would turn into a huge unsigned
    // index.
    cell->showSelectionFrame(selected >= 0 && index == std::uint32_t(selected));
    // A row past the met types shows nothing, not an empty bar under the filled ones.
    cell->root->setHidden(index >= count);
    // There are 14 cells but a group may have fewer met types, so this return also keeps the reads
    // of entries and types below within the filled rows.
    if (index >= count) {
        cell->setText("");
        cell->setBlinking(false, nullptr);
        return;
    }
    cell->setText(entries[index]);
    cell->setBlinking(db::hasUnviewedMonsterOfType(types[index]), clock);
}

void GuiMainAutoClipSubtypeListImpl::setRowScale(GuiComponent* cell, float scale) {
    static_cast<GuiMainAutoClipSubtypeListCell*>(cell)->setRowScale(scale);
}

void GuiMainAutoClipSubtypeListImpl::setScaleOrigin(GuiComponent* cell, std::int32_t kind) {
    static_cast<GuiMainAutoClipSubtypeListCell*>(cell)->setScaleOrigin(kind);
}

// ---- the subtype list ----

GuiMainMonsterSubtypeList::GuiMainMonsterSubtypeList(std::int32_t group, GuiMainMonsterTypeList* owner)
    : GuiProduct("#MonSubtypeList"), owner_(owner) {
    GuiManager* manager = getGuiManager();
    setDrawLayer(6);
    setFlags(kFlagKeepsRunning | kFlagKeepDrawOrder, true);
    auto* root = new GuiFrame();
    appendMonsterTitlePlate(root, "$m_atcl_sub11", Vector{420.0f, 238.0f, 0.0f, 1.0f});
    util::createCommonFramedWindow(root, "$m_atcl_mong01", Vector{114.0f, 264.0f, 0.0f, 1.0f},
                                   Vector{-848.0f, 262.0f, 0.0f, 1.0f}, 1);
    list_ = new ListBox();
    // Row enlargement is enabled with the large font only.
    list_->popupEnabled = manager->isLargeFont();
    GuiMainAutoClipSubtypeListImpl& impl = list_->impl;
    impl.clock = owner ? owner->clock() : nullptr;
    bool present[MonsterGroups::kTypesPerGroup];
    MonsterGroups::presentTypes(group, modelViewerDebugSwitch(), present);
    // A group out of range leaves present all false, so the 0 chosen here is never turned into a
    // row.
    const std::int32_t first = group >= 0 && group < MonsterGroups::kCount ? MonsterGroups::kFirstType[group] : 0;
    for (std::int32_t i = 0; i < MonsterGroups::kTypesPerGroup; ++i) {
        if (!present[i] || impl.count >= std::uint32_t(MonsterGroups::kTypesPerGroup)) continue;
        // Packs the met types without gaps, keeping text and type number at the same index. In
        // group 1, which starts at 10, present flags 0 and 3 become rows 0 and 1 with types 10 and
        // 13.
        std::snprintf(impl.entries[impl.count], sizeof impl.entries[impl.count], "$m_ene_t%02d", int(first + i));
        impl.types[impl.count] = first + i;
        ++impl.count;
    }
    list_->position = Vector{kListX, kListY, 0.0f, 1.0f};
    list_->flags |= kObjectDirty;
    list_->clipX = 842;
    list_->clipWidth = 430;
    list_->resetToTop();
    root->appendChild(list_);
    scrollBar_ = new GuiMainScrollBar(362, kVisible);
    scrollBar_->position = Vector{1262.0f, 0.0f, 0.0f, 1.0f};
    scrollBar_->addAction(GuiAction::createQuickFadeIn(1));
    scrollBar_->addAction(GuiAction::createQuickFadeOut(3));
    // An empty list is passed to the scroll bar as one item, never zero.
    scrollBar_->setItemCount(std::max<std::int32_t>(count(), 1));
    scrollBar_->setPosition(0);
    list_->appendChild(scrollBar_);
    setRoot(root);
    setState(kCreatedClosed);
    close(true);
    update(0.0f);
    manager->addProduct(this);
}

// The monster list holds this object as its host, so it goes too if it still exists; the id lookup
// covers the case where it has closed and destroyed itself.
GuiMainMonsterSubtypeList::~GuiMainMonsterSubtypeList() {
    if (GuiManager* manager = api::getGuiManager())
        if (monsterListId_ >= 0 && manager->findProduct(monsterListId_, false))
            manager->destroyProduct(monsterListId_, true);
}

GuiProduct* GuiMainMonsterSubtypeList::monsterList() const {
    return monsterListId_ >= 0 ? getGuiManager()->findProduct(monsterListId_, false) : nullptr;
}

std::int32_t GuiMainMonsterSubtypeList::selectionFrameCount() const {
    std::int32_t n = 0;
    for (std::int32_t i = 0; i < kCells; ++i) n += cellSelectionFrame(i);
    return n;
}

void GuiMainMonsterSubtypeList::showSelectionFrame(std::int32_t index, bool on) {
    // Computed in 64 bits because index is signed and top is not. With top 3, row 5 is cell 2. A
    // row outside the cells, or the -1 decide() passes when nothing is selected, is ignored;
    // refreshCell() adds the frame when a selected row scrolls into view.
    const std::int64_t row = std::int64_t(index) - std::int64_t(list_->top);
    if (index >= 0 && row >= 0 && row < kCells) cell(std::int32_t(row))->showSelectionFrame(on);
}

float GuiMainMonsterSubtypeList::shownRow() const {
    // Fractional while scrolling, so the scroll bar glides with the list: a scroll position of 70
    // pixels is row 2.5.
    return list_->scrolling ? list_->scrollPos / kRowPitch : float(list_->top);
}

void GuiMainMonsterSubtypeList::update(float ms) {
    // Taken before the base update so that a scroll step made during it shows up as a difference.
    // The scroll bar and finger cursor are then moved only on frames where the list moved.
    const float shown = shownRow();
    GuiProduct::update(ms);
    if (shownRow() != shown) {
        scrollBar_->setPositionFloat(shownRow());
        getGuiManager()->updateFingerCursor();
    }
    const std::uint8_t previous = seenState_;
    onStateChanged(&seenState_, &gSubtypeListener);
    seenState_ = stateByte();
    if (previous != stateByte() && stateByte() == kActive) {
        getRoot()->playAction(kActionLoop);
        activate();
    }
}

void GuiMainMonsterSubtypeList::activate() {
    list_->highlight = true;
    GuiProduct::activate();
    GuiMainAutoClipSubtypeListImpl& impl = list_->impl;
    if (impl.selected != -1) {
        // The frame is taken off while the index is still known; after selected is reset the row
        // could no longer be found.
        showSelectionFrame(impl.selected, false);
        impl.selected = -1;
    }
    // Queries the unviewed state again, so a type whose monsters have all been viewed in the
    // meantime stops blinking.
    list_->refreshCells();
}

void GuiMainMonsterSubtypeList::deactivate() {
    if (GuiMainMenu* menu = mainMenu()) menu->setHeaderText("");
    list_->highlight = false;
    GuiProduct::deactivate();
}

void GuiMainMonsterSubtypeList::getCursorRect(Vector* out) { list_->getCursorPosition(*out); }

void GuiMainMonsterSubtypeList::decide() {
    GuiManager* manager = getGuiManager();
    GuiMainAutoClipSubtypeListImpl& impl = list_->impl;
    const std::uint32_t at = list_->cursor;
    // Also covers an empty list, where even row 0 is out of range.
    if (at >= impl.count) {
        manager->playSE(kSoundBeep);
        return;
    }
    if (std::int32_t(at) != impl.selected) {
        // The old frame goes before the new one appears, so one row at most is marked. Deciding on
        // the row already selected leaves its frame alone.
        showSelectionFrame(impl.selected, false);
        showSelectionFrame(std::int32_t(at), true);
        impl.selected = std::int32_t(at);
    }
    // The row's text becomes the monster list's title and its type number the filter; this object
    // is passed as the host that the list can hide and ask for the clock.
    auto* list = new GuiMainMonsterList(impl.entries[at], impl.types[at], this);
    list->setFlags(kFlagAutoDestroy, true);
    list->open(false, true);
    monsterListId_ = list->getId();
    manager->playSE(kSoundDecide);
    if (GuiMainMenu* menu = mainMenu()) menu->playDecideEffectAtCursor();
}

void GuiMainMonsterSubtypeList::handleInput(std::uint32_t pressed, std::uint32_t moves) {
    GuiManager* manager = getGuiManager();
    auto moved = [&](bool ok, std::int32_t sound) {
        if (!ok) return;
        setHelp();
        manager->updateFingerCursor();
        manager->playSE(sound);
    };
    if (pressed & io::confirmButtonMask) {
        decide();
    } else if (pressed & io::cancelButtonMask) {
        close(false);
        manager->playSE(kSoundCancel);
    } else {
        std::int32_t sound = 0;
        // The helper reports whether the list moved and which of the two sounds fits, a single
        // step or a page.
        if (moveListByPad(*list_, pressed, moves, kSoundCursor, kSoundPage, &sound)) moved(true, sound);
    }
}

void GuiMainMonsterSubtypeList::setListVisible(bool on) {
    getRoot()->setHidden(!on);
    list_->setHidden(!on);
}

void GuiMainMonsterSubtypeList::setPanelsVisible(bool on) {
    getRoot()->setHidden(!on);
    // Passes the request up to the type list, which in turn handles the report panel and the
    // archive's root, so one call covers all the levels.
    if (owner_) owner_->setPanelsVisible(on);
}

}  // namespace vireo::gui
