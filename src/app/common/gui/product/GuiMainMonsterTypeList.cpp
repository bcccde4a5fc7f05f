/*
 * Leads the player from monster groups to the met types of one group and on to the monster list.
 * MonsterGroups scans the monster book for met monsters and turns them into group bits or a table
 * of types, from which the two screens build their rows once, in their constructors. Each screen's
 * update() spots the change to active and calls activate(), while a listener passes masked pad
 * input to handleInput(). decide() opens the next level and remembers it by id, and
 * setPanelsVisible() runs back from child to owner to hide the levels behind.
 */
#include <app/common/gui/product/GuiMainMonsterTypeList.h>

#include <app/common/db/menu/DatabaseMenu.h>
#include <app/common/db/menu/DatabaseMenuApi.h>
#include <app/common/db/resident/DatasheetRef.h>
#include <app/common/ds/DatasheetSchemas.h>
#include <app/common/gui/GuiManager.h>
#include <app/common/gui/component/GuiAction.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/component/GuiMainMenuList.h>
#include <app/common/gui/component/GuiMainScrollBar.h>
#include <app/common/gui/product/GuiMainArchiveRows.h>
#include <app/common/gui/product/GuiMainMenu.h>
#include <app/common/gui/product/GuiMainMonsterList.h>
#include <app/common/gui/util/GuiListUtil.h>
#include <app/common/io/Hid.h>

#include <cstdio>

namespace vireo::gui {
namespace {

using Book = db::DatasheetRef<ds::schema::kMonsterBookFields>;
#define MB(name) db::fieldIndex(ds::schema::kMonsterBookFields, name)

constexpr std::uint32_t kActionLoop = 2;
constexpr std::int32_t kSoundCancel = 3, kSoundDecide = 4, kSoundCursor = 5, kSoundPage = 29, kSoundBeep = 73;
constexpr float kListX = -842.0f, kListY = 278.0f, kCellX = 932.0f;

// Null when there is no main menu or it is of another class, so callers test the result.
GuiMainMenu* mainMenu() { return dynamic_cast<GuiMainMenu*>(getGuiManager()->getMainMenu()); }

template <class Screen>
class Listener : public GuiProduct::HidListener {
public:
    void onInput(std::uint32_t, GuiProduct* product) override {
        auto* screen = dynamic_cast<Screen*>(product);
        io::Hid* hid = io::getHid();
        const io::PadState* pad = hid ? hid->pads[0] : nullptr;
        if (!screen || !pad) return;
        GuiManager* manager = getGuiManager();
        // Fresh presses and repeats are masked alike, so input the manager holds back reaches
        // neither path.
        screen->handleInput(manager->maskInput(pad->pressed), manager->maskInput(pad->repeated));
    }
};
// The listeners hold no state; the screen arrives with each call, so one object serves all
// instances of its class.
Listener<GuiMainMonsterTypeList> gTypeListener;
Listener<GuiMainMonsterSubtypeList> gSubtypeListener;

// Every met monster's type, to f.
template <class F>
void forEachMetType(F f) {
    // f runs once per met monster, not once per type, so the same type can come many times. Both
    // callers only set a bit or a flag, which makes repeats harmless.
    Book book("r_monsbk");
    for (std::int32_t i = 0; i < book.count(); ++i) {
        const std::uint8_t* row = book.row(i);
        if (!row) continue;
        const std::int32_t index = std::int32_t(Book::u(row, MB("u9SaveIndex")));
        if (db::getMonsterMaskAt(index) == 0) continue;
        f(std::int32_t(Book::u(row, MB("u7NewRace"))));
    }
}

void setHelp() { getGuiManager()->setHelpText("$m_atcl_sub_h", nullptr, false); }

}  // namespace

bool modelViewerDebugSwitch() { return false; }

std::int32_t MonsterGroups::groupOf(std::int32_t type) {
    // Searched from the highest start down, so the first start not above the type wins. Type 30
    // fails 68, 60, 53 and 46 and fits 26, giving group 2. Everything from 68 up is group 6, and a
    // negative type gives -1.
    for (std::int32_t g = kCount - 1; g >= 0; --g)
        if (type >= kFirstType[g]) return g;
    return -1;
}

bool MonsterGroups::counts(std::int32_t type, bool debugSwitch) { return type != kHiddenType || debugSwitch; }

std::uint32_t MonsterGroups::presentGroups(bool debugSwitch) {
    std::uint32_t present = 0;
    forEachMetType([&](std::int32_t t) {
        const std::int32_t g = groupOf(t);
        // The test for g keeps a negative group out of the shift.
        if (g >= 0 && counts(t, debugSwitch)) present |= 1u << g;
    });
    return present;
}

void MonsterGroups::presentTypes(std::int32_t group, bool debugSwitch, bool present[kTypesPerGroup]) {
    // Cleared before the group is checked, so a group out of range leaves a valid table with
    // nothing present.
    for (std::int32_t i = 0; i < kTypesPerGroup; ++i) present[i] = false;
    if (group < 0 || group >= kCount) return;
    const std::int32_t first = kFirstType[group];
    forEachMetType([&](std::int32_t t) {
        if (groupOf(t) != group || !counts(t, debugSwitch)) return;
        // Group 6 runs to 127; the list holds its first 20 types only.
        if (t - first >= kTypesPerGroup) return;
        // The index counts from the group's first type: type 29 in group 2 sets present[3]. Group
        // 2, with types 26 to 45, fills the table exactly.
        present[t - first] = true;
    });
}

GuiMainMonsterTypeList::GuiMainMonsterTypeList(GuiComponent* ownerRoot, GuiComponent* reportPanel,
                                               const float* clock)
    : GuiProduct("#MonTypeList"), reportPanel_(reportPanel), ownerRoot_(ownerRoot), clock_(clock) {
    setDrawLayer(6);
    setFlags(kFlagKeepsRunning | kFlagKeepDrawOrder, true);
    auto* root = new GuiFrame();
    auto* title = makeTitleLabel("$m_atcl_sub10", 420.0f, 163.0f);
    root->appendChild(title);
    frameList_ = new GuiMainMenuFrameList(1);
    frameList_->setWidth(318.0f);
    frameList_->position = Vector{-848.0f, 203.0f, 0.0f, 1.0f};
    root->appendChild(frameList_);
    const std::uint32_t present = MonsterGroups::presentGroups(modelViewerDebugSwitch());
    // Rows follow the display order, not the group number. If groups 2 and 5 are present the bits
    // are 36, and the rows read group 5, then group 2. The group number is stored as the item's
    // value, which decide() reads back.
    for (const std::int32_t g : MonsterGroups::kDisplayOrder) {
        if (!(present >> g & 1u)) continue;
        char text[16];
        std::snprintf(text, sizeof text, "$m_ene_g%02d", int(g));
        frameList_->addItem(text, g);
    }
    if (frameList_->count() > 0) frameList_->setCursor(0);
    // The root has to be in place before the update() below, which reaches this class's own
    // version and uses the root when the state is active.
    setRoot(root);
    setState(kCreatedClosed);
    close(true);
    update(0.0f);
    getGuiManager()->addProduct(this);
}

GuiMainMonsterTypeList::~GuiMainMonsterTypeList() {
    // The child holds a plain pointer to this screen, so it must not outlive it. The lookup comes
    // first because an auto-destroyed child may already be gone, and the manager itself may be
    // missing at this point.
    if (GuiManager* manager = api::getGuiManager())
        if (subtypeId_ >= 0 && manager->findProduct(subtypeId_, false)) manager->destroyProduct(subtypeId_, true);
}

GuiProduct* GuiMainMonsterTypeList::subtypeList() const {
    // Looked up by id each time, so a list that has been destroyed gives null and not a stale
    // pointer.
    return subtypeId_ >= 0 ? getGuiManager()->findProduct(subtypeId_, false) : nullptr;
}

void GuiMainMonsterTypeList::update(float ms) {
    GuiProduct::update(ms);
    // Read before onStateChanged(), which is given the address of seenState_.
    const std::uint8_t previous = seenState_;
    onStateChanged(&seenState_, &gTypeListener);
    seenState_ = stateByte();
    if (previous != stateByte() && stateByte() == kActive) {
        getRoot()->playAction(kActionLoop);
        activate();
    }
}

void GuiMainMonsterTypeList::activate() {
    GuiProduct::activate();
    // Takes back what decide() set up, the second animation and the cursor frame, when the screen
    // becomes active again.
    if (frameList_->mode() == 2) frameList_->animate(1, 0.0f);
    frameList_->hideCursorFrame();
}

void GuiMainMonsterTypeList::getCursorRect(Vector* out) {
    // The offset of the list is added to x and y; z passes through unchanged.
    const Vector p = frameList_->getCursorPosition();
    *out = Vector{frameList_->position.x + p.x, frameList_->position.y + p.y, p.z, 1.0f};
}

void GuiMainMonsterTypeList::moveCursor(bool down) {
    const std::int32_t count = frameList_->count();
    // With fewer than two groups there is nowhere to go, so no sound is played either.
    if (count < 2) return;
    const std::int32_t cursor = frameList_->cursor();
    // Wraps at both ends. With five groups, up from 0 gives (0 - 1 + 5) % 5 = 4; without the added
    // count the remainder would be -1.
    frameList_->setCursor(down ? (cursor + 1) % count : (cursor - 1 + count) % count);
    setHelp();
    GuiManager* manager = getGuiManager();
    manager->updateFingerCursor();
    manager->playSE(kSoundCursor);
}

void GuiMainMonsterTypeList::decide() {
    const std::int32_t cursor = frameList_->cursor();
    // A negative cursor means that no group is chosen, so nothing opens.
    if (cursor < 0) return;
    frameList_->showCursorFrame();
    frameList_->animate(2, 0.0f);
    auto* sub = new GuiMainMonsterSubtypeList(frameList_->itemValue(cursor), this);
    // The flag makes the manager's side responsible for the list after it closes, so only its id
    // is kept here.
    sub->setFlags(kFlagAutoDestroy, true);
    sub->open(false, true);
    subtypeId_ = sub->getId();
    getGuiManager()->playSE(kSoundDecide);
    if (GuiMainMenu* menu = mainMenu()) menu->playDecideEffectAtCursor();
}

void GuiMainMonsterTypeList::handleInput(std::uint32_t pressed, std::uint32_t moves) {
    // One action per call: confirm comes before cancel, and both before movement. Movement reads
    // the repeat word, so holding a direction keeps stepping.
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
        // The parent is preferred, which hides whatever else it holds along with the panel.
        GuiActionObject* parent = reportPanel_->getParent();
        (parent ? parent : reportPanel_)->setHidden(!on);
    }
    if (ownerRoot_) ownerRoot_->setHidden(!on);
}

GuiMainMonsterSubtypeList::GuiMainMonsterSubtypeList(std::int32_t group, GuiMainMonsterTypeList* owner)
    : GuiProduct("#MonSubtypeList"), owner_(owner) {
    setDrawLayer(6);
    setFlags(kFlagKeepsRunning | kFlagKeepDrawOrder, true);
    auto* root = new GuiFrame();
    auto* title = makeTitleLabel("$m_atcl_sub11", 420.0f, 238.0f);
    root->appendChild(title);
    // Borrowed from the owner and may be null; refreshCells() then plays no blinking.
    clock_ = owner ? owner->clock() : nullptr;
    bool present[MonsterGroups::kTypesPerGroup];
    MonsterGroups::presentTypes(group, modelViewerDebugSwitch(), present);
    // The fallback 0 is never shown, since a group out of range has no type present.
    const std::int32_t first = group >= 0 && group < MonsterGroups::kCount ? MonsterGroups::kFirstType[group] : 0;
    for (std::int32_t i = 0; i < MonsterGroups::kTypesPerGroup; ++i) {
        if (!present[i] || count_ >= MonsterGroups::kTypesPerGroup) continue;
        // Met types are packed without gaps. If only types 27 and 29 of group 2 were met, i = 1
        // fills entry 0 and i = 3 fills entry 1. The two arrays share that index.
        std::snprintf(entries_[count_], sizeof entries_[count_], "$m_ene_t%02d", int(first + i));
        types_[count_] = first + i;
        ++count_;
    }
    rows_.count = count_;
    rows_.visible = kVisible;
    rows_.resetToTop();
    auto* list = new GuiFrame();
    list->position = Vector{kListX, kListY, 0.0f, 1.0f};
    // One cell more than the 13 visible rows is built. Cell i sits 28 * i below the list's origin,
    // so the extra one starts at 364.
    for (std::int32_t i = 0; i < kCells; ++i) {
        auto* cell = new GuiFrame();
        cell->position = Vector{0.0f, kRowPitch * float(i), 0.0f, 1.0f};
        auto* label = new GuiTextLabel();
        label->fontSlot = 1;
        label->position = Vector{962.0f, 4.0f, 0.0f, 1.0f};
        label->boxWidth = 198;
        label->boxHeight = 18;
        label->alignmentKind = 1;
        for (auto& c : label->colors) c[0] = c[1] = c[2] = c[3] = 255;
        cell->appendChild(label);
        list->appendChild(cell);
        cells_[i] = cell;
        titles_[i] = label;
    }
    scrollBar_ = new GuiMainScrollBar(362, kVisible);
    scrollBar_->position = Vector{1262.0f, 0.0f, 0.0f, 1.0f};
    scrollBar_->addAction(GuiAction::createQuickFadeIn(1));
    scrollBar_->addAction(GuiAction::createQuickFadeOut(3));
    // The bar is given at least one item, even for an empty list.
    scrollBar_->setItemCount(count_ > 1 ? count_ : 1);
    scrollBar_->setPosition(0);
    list->appendChild(scrollBar_);
    root->appendChild(list);
    // Needs the cells, the labels and the row cursor set up above.
    refreshCells();
    setRoot(root);
    setState(kCreatedClosed);
    close(true);
    // Reaches this class's own update(), which reads scrollBar_ and the root, so both must exist
    // by now.
    update(0.0f);
    getGuiManager()->addProduct(this);
}

GuiMainMonsterSubtypeList::~GuiMainMonsterSubtypeList() {
    // The monster list calls back into this screen when it closes, so one still alive is destroyed
    // here.
    if (GuiManager* manager = api::getGuiManager())
        if (monsterListId_ >= 0 && manager->findProduct(monsterListId_, false))
            manager->destroyProduct(monsterListId_, true);
}

GuiProduct* GuiMainMonsterSubtypeList::monsterList() const {
    return monsterListId_ >= 0 ? getGuiManager()->findProduct(monsterListId_, false) : nullptr;
}

std::int32_t GuiMainMonsterSubtypeList::selectionFrameCount() const {
    std::int32_t n = 0;
    // Adds 1 for each cell that has a frame.
    for (GuiComponent* f : frames_) n += f != nullptr;
    return n;
}

void GuiMainMonsterSubtypeList::showSelectionFrame(std::int32_t cell, bool on) {
    // Callers may pass a row's distance from the top without checking it: selected row 2 with top
    // 5 gives -3 and is ignored.
    if (cell < 0 || cell >= kCells) return;
    // Created only when the cell has none, so repeated calls neither stack frames nor leak them.
    if (on && !frames_[cell]) {
        frames_[cell] = util::createCursorParts();
        frames_[cell]->position = Vector{kCellX, 14.0f, 0.0f, 1.0f};
        frames_[cell]->playAction(kActionLoop);
        cells_[cell]->appendChild(frames_[cell]);
    } else if (!on && frames_[cell]) {
        // Taken out of the cell before deletion so that the cell keeps no pointer to it.
        frames_[cell]->detach();
        delete frames_[cell];
        frames_[cell] = nullptr;
    }
}

void GuiMainMonsterSubtypeList::refreshCells() {
    for (std::int32_t i = 0; i < kCells; ++i) {
        const std::int32_t index = rows_.top + i;
        // The frame belongs to the row, not the cell. With row 6 selected and top 4 it shows in
        // cell 2, and it vanishes once the row scrolls out of the cells.
        showSelectionFrame(i, index == selected_);
        titleTexts_[i].set(index < count_ ? entries_[index] : "");
        titles_[i]->textId = titleTexts_[i].text();
        titles_[i]->flags |= kObjectDirty;
        // The bound is tested first because cells past the last entry have no type to read.
        blinking_[i] = index < count_ && db::hasUnviewedMonsterOfType(types_[index]);
        if (blinking_[i] && clock_) {
            cells_[i]->playAction(kActionLoop);
            // Set to the shared clock's time so that all blinking cells stay in step, including
            // those that begin after a scroll.
            cells_[i]->setActionTime(kActionLoop, *clock_);
        } else {
            cells_[i]->stopAction(kActionLoop);
        }
    }
}

void GuiMainMonsterSubtypeList::update(float ms) {
    GuiProduct::update(ms);
    // The bar follows the rows here, so the input code changes only rows_. The finger moves too,
    // since its height depends on the top row.
    if (rows_.top != scrollBar_->itemPosition) {
        scrollBar_->setPosition(rows_.top);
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
    GuiProduct::activate();
    // Coming back from the monster list drops the selection. The refresh removes its frame and
    // asks again which types are unviewed, so a type viewed meanwhile stops blinking.
    selected_ = -1;
    refreshCells();
}

void GuiMainMonsterSubtypeList::deactivate() {
    // Emptied so that this screen's button guide does not stay in the menu after it.
    if (GuiMainMenu* menu = mainMenu()) menu->setHeaderText("");
    GuiProduct::deactivate();
}

// Only the distance from the top row counts: cursor 7 with top 4 gives y = 278 + 12 + 84 = 374,
// and x is 90 for every row.
void GuiMainMonsterSubtypeList::getCursorRect(Vector* out) {
    *out = Vector{kListX + kCellX, kListY + 12.0f + kRowPitch * float(rows_.cursor - rows_.top), 0.0f, 1.0f};
}

void GuiMainMonsterSubtypeList::decide() {
    GuiManager* manager = getGuiManager();
    // Also covers the empty list, where a cursor of 0 is already past the end.
    if (rows_.cursor >= count_) {
        manager->playSE(kSoundBeep);
        return;
    }
    if (rows_.cursor != selected_) {
        // With no earlier selection, -1 minus the top is negative and the call does nothing.
        showSelectionFrame(selected_ - rows_.top, false);
        showSelectionFrame(rows_.cursor - rows_.top, true);
        selected_ = rows_.cursor;
    }
    auto* list = new GuiMainMonsterList(entries_[rows_.cursor], types_[rows_.cursor], this);
    list->setFlags(kFlagAutoDestroy, true);
    list->open(false, true);
    // Only the id is kept, because the list is destroyed by itself after closing.
    monsterListId_ = list->getId();
    manager->playSE(kSoundDecide);
    if (GuiMainMenu* menu = mainMenu()) menu->playDecideEffectAtCursor();
}

void GuiMainMonsterSubtypeList::handleInput(std::uint32_t pressed, std::uint32_t moves) {
    GuiManager* manager = getGuiManager();
    // Common tail of every move. If the row cursor did not move, there is no redraw and no sound.
    // The cells are refreshed first because the top row may have changed.
    auto moved = [&](bool ok, std::int32_t sound) {
        if (!ok) return;
        refreshCells();
        setHelp();
        manager->updateFingerCursor();
        manager->playSE(sound);
    };
    namespace pad = io::pad;
    // Keeps the four direction bits. A repeat counts only when exactly one direction is held, so
    // up and left together move nothing, while a fresh press is matched bit by bit with up and
    // down first.
    const std::uint32_t dirs = moves & 0xFu;
    if (pressed & io::confirmButtonMask) {
        decide();
    } else if (pressed & io::cancelButtonMask) {
        close(false);
        manager->playSE(kSoundCancel);
    } else if (pressed & pad::kLeftButtonUp) {
        moved(rows_.up(false), kSoundCursor);
    } else if (pressed & pad::kLeftButtonDown) {
        moved(rows_.down(false), kSoundCursor);
    } else if (pressed & pad::kLeftButtonLeft) {
        moved(rows_.pageUp(), kSoundPage);
    } else if (pressed & pad::kLeftButtonRight) {
        moved(rows_.pageDown(), kSoundPage);
    } else if (dirs == pad::kLeftButtonUp) {
        // The argument tells the row cursor that this step is a repeat; the fresh presses above
        // pass false.
        moved(rows_.up(true), kSoundCursor);
    } else if (dirs == pad::kLeftButtonDown) {
        moved(rows_.down(true), kSoundCursor);
    } else if (dirs == pad::kLeftButtonLeft) {
        moved(rows_.pageUp(), kSoundPage);
    } else if (dirs == pad::kLeftButtonRight) {
        moved(rows_.pageDown(), kSoundPage);
    }
}

void GuiMainMonsterSubtypeList::setPanelsVisible(bool on) {
    getRoot()->setHidden(!on);
    // Passed up the chain, so one call from the monster list covers this screen, the type list and
    // the panels behind them.
    if (owner_) owner_->setPanelsVisible(on);
}

}  // namespace vireo::gui
