/*
 * Lists the monster book's entries, of one race or of all, and opens the enemy information on the
 * chosen one. The constructor gathers and sorts the keys once; after that a cell is filled from
 * its key whenever the list refreshes it, with what is known of the monster read afresh. One
 * shared listener brings the pad to the list, and a second serves the opened entry. Opening an
 * entry hides this screen, its parent's list and the menu's container; when update sees the screen
 * turn active, it calls activate, which shows all three again and refills the rows.
 */
#include <app/common/gui/product/mainmenu/GuiMainMonsterList.h>

#include <app/common/db/api/DatabaseSort.h>
#include <app/common/db/battle/AugurInfo.h>
#include <app/common/db/battle/DatabaseBattleCharaSpec.h>
#include <app/common/db/menu/DatabaseMenu.h>
#include <app/common/db/menu/DatabaseMenuApi.h>
#include <app/common/db/resident/DatasheetRef.h>
#include <app/common/ds/DatasheetSchemas.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/product/common/GuiMenuInput.h>
#include <app/common/gui/component/GuiAction.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/component/GuiFontLabel.h>
#include <app/common/gui/component/GuiMainScrollBar.h>
#include <app/common/gui/product/hud/GuiAugur.h>
#include <app/common/gui/product/mainmenu/GuiMainArchiveRows.h>
#include <app/common/gui/product/mainmenu/GuiMainMenu.h>
#include <app/common/gui/util/GuiBuiltinActions.h>
#include <app/common/gui/util/GuiListUtil.h>
#include <app/common/gui/util/GuiMenuUtil.h>
#include <app/common/gui/util/GuiTextCodes.h>
#include <app/common/io/Hid.h>
#include <util/lib_sys/DebugLog.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace vireo::gui {
namespace {

using Book = db::DatasheetRef<ds::schema::kMonsterBookFields>;
#define MB(name) db::fieldIndex(ds::schema::kMonsterBookFields, name)

constexpr std::uint32_t kActionIn = 1, kActionLoop = 2, kActionOut = 3;
constexpr std::int32_t kSoundCancel = 3, kSoundCursor = 5, kSoundPage = 29, kSoundBeep = 73;
constexpr std::int32_t kSoundBookOpen = 82, kSoundBookClose = 83;
constexpr std::int32_t kAugurResource = 27, kBattleParts = 19;
constexpr std::int32_t kCompleteGlyph = 36;
constexpr float kSlide = 625.0f;
constexpr std::int32_t kSlideFrames = 10;
constexpr std::int32_t kFontResource = 9;
constexpr std::int32_t kFramePart = 927;
constexpr float kListX = 655.0f, kListY = 134.0f;

// Null when there is no main menu or it is of another type, so callers test it before use.
GuiMainMenu* mainMenu() { return dynamic_cast<GuiMainMenu*>(getGuiManager()->getMainMenu()); }

class MonsterListListener : public GuiProduct::HidListener {
public:
    // One listener object serves every list, so it holds no state and finds its list from the
    // product it is called with. Both button words pass through the manager's mask first, so input
    // withheld there does not reach the list.
    void onInput(std::uint32_t, GuiProduct* product) override {
        auto* list = dynamic_cast<GuiMainMonsterList*>(product);
        io::Hid* hid = io::getHid();
        const io::PadState* pad = hid ? hid->pads[0] : nullptr;
        if (!list || !pad) return;
        GuiManager* manager = getGuiManager();
        list->handleInput(manager->maskInput(pad->pressed), manager->maskInput(pad->repeated));
    }
};
MonsterListListener gListener;

// The enemy information's input while it shows a book entry: decide or cancel closes it, up
// and down page its part rows.
class BookListener : public GuiProduct::HidListener {
public:
    // Closing is tested before paging, so a press of decide together with up only closes. Closing
    // asks for a fresh press, while paging takes the repeated word and so goes on while the button
    // is held.
    void onInput(std::uint32_t, GuiProduct* product) override {
        auto* augur = product ? static_cast<GuiAugur*>(product->getAccessor(kAccessAugur)) : nullptr;
        io::Hid* hid = io::getHid();
        const io::PadState* pad = hid ? hid->pads[0] : nullptr;
        if (!augur || !pad) return;
        GuiManager* manager = getGuiManager();
        const std::uint32_t pressed = manager->maskInput(pad->pressed);
        const std::uint32_t repeated = manager->maskInput(pad->repeated);
        if (pressed & (io::confirmButtonMask | io::cancelButtonMask)) {
            augur->close(true);
            manager->playSE(kSoundBookClose);
        } else if (repeated & io::pad::kLeftButtonUp) {
            augur->previousPage();
        } else if (repeated & io::pad::kLeftButtonDown) {
            augur->nextPage();
        }
    }
};
BookListener gBookListener;

// Copies the whole 16-byte field without looking for an end, so a key that fills all 16 characters
// and has no terminator is still taken whole.
FixedName keyName(const char key[16]) {
    FixedName name{};
    std::memcpy(name.chars, key, sizeof name.chars);
    return name;
}

// Kinds the complete mark does not ask for.
bool isTestedKind(std::int32_t kind) {
    switch (kind) {
        case 5: case 6: case 7: case 15: case 17: case 18: case 19: case 22: case 31: case 34: case 35:
            return false;
        default:
            return true;
    }
}

// The label starts with no text; the cell's setters give it some. Every colour entry is set to
// opaque white, and the extra text option is set only for the large font.
GuiTextLabel* makeRowLabel(float x, float y, std::int32_t width, std::int32_t fontSlot, bool big) {
    auto* label = new GuiTextLabel();
    label->fontSlot = fontSlot;
    label->position = GuiActionObject::Vector{x, y, 0.0f, 1.0f};
    label->alignmentKind = 1;
    label->boxWidth = width;
    label->boxHeight = 18;
    for (auto& c : label->colors) c[0] = c[1] = c[2] = c[3] = 255;
    if (big) label->textOptions |= 0x20u;
    return label;
}

}  // namespace

// ---- a row ----

GuiMainMonsterListCell::GuiMainMonsterListCell() {
    GuiActionObject* made = util::createCommonParts(kRowPart);
    rowPart = made ? made->asComponent() : nullptr;
    if (made && !rowPart) delete made;
    // An empty component stands in when the common part cannot be made or is of another type, so
    // the rest of the class can use rowPart without a test.
    if (!rowPart) rowPart = new GuiComponent();
    appendChild(rowPart);
    GuiManager* manager = getGuiManager();
    const bool big = manager && manager->isLargeFont();
    nameLabel = makeRowLabel(32.0f, 4.0f, 216, 1, big);
    completeLabel = makeRowLabel(8.0f, 4.0f, 18, 1, big);
    thirdLabel = makeRowLabel(492.0f, 3.0f, 18, 0, big);
    // The part's own label gives the three its actions and goes.
    if (GuiActionObject* old = GuiActionObject::findById(rowPart, kRowLabelPart)) {
        // The actions have to be copied before the old label is deleted. Afterwards the three
        // labels carry them in its place, so an action played on the row still has something to
        // move.
        for (GuiTextLabel* label : {nameLabel, completeLabel, thirdLabel}) GuiActionObject::copyActions(label, old);
        old->detach();
        delete old;
    }
    for (GuiTextLabel* label : {nameLabel, completeLabel, thirdLabel}) rowPart->appendChild(label);
}

// The label is pointed at the cell's own name_, not at the caller's text, because refreshCell
// passes a buffer that is gone when it returns. Null counts as an empty name.
void GuiMainMonsterListCell::setName(const char* text) {
    name_.set(text ? text : "");
    nameLabel->textId = name_.text();
    nameLabel->flags |= kObjectDirty;
}

// The off state writes an empty string instead of leaving the label alone, since a reused cell may
// still show the mark of the row it held before.
void GuiMainMonsterListCell::setComplete(bool on) {
    complete = on;
    char glyph[3] = {};
    if (on) util::makeIconGlyph(glyph, kCompleteGlyph);
    mark_.set(glyph);
    completeLabel->textId = mark_.text();
    completeLabel->flags |= kObjectDirty;
}

// The plate grows in height only, keeping the list's width. The labels are its children and take
// that height from it, so they are given just the matching width: at a scale of 1.2 the plate is
// 1.2 times as high, and the text is 1.2 times as large both ways.
void GuiMainMonsterListCell::setPopScale(float scale) {
    rowPart->scaleX = 1.0f;
    rowPart->scaleY = scale;
    rowPart->flags |= kObjectDirty;
    for (GuiTextLabel* label : {nameLabel, completeLabel, thirdLabel}) {
        label->scaleX = scale;
        label->scaleY = 1.0f;
        label->flags |= kObjectDirty;
    }
}

// The pivot is a height within the row, shared by the plate, the name and the mark so that they
// grow from the same line. The third label's pivot is not changed here.
void GuiMainMonsterListCell::setPopPivot(float y) {
    for (GuiActionObject* o : {static_cast<GuiActionObject*>(rowPart), static_cast<GuiActionObject*>(nameLabel),
                               static_cast<GuiActionObject*>(completeLabel)}) {
        o->scalePivotX = 0.0f;
        o->scalePivotY = y;
        o->flags |= kObjectDirty;
    }
}

// ---- the policy ----

void GuiMainMonsterListImpl::buildEntries(std::int32_t filter) {
    // The work records: a key and its book number (24 bytes, as the sort swaps them).
    struct Record {
        char key[16];
        std::uint32_t bookNumber;
        std::uint32_t spare;
    };
    // Gathered apart from entries, because the sort needs the book number beside each key while
    // the finished list keeps the key alone.
    std::vector<Record> work;
    Book book("r_monsbk");
    for (std::int32_t i = 0; i < book.count(); ++i) {
        const FixedName name = book.rowName(i);
        const std::uint8_t* row = book.findRecordWithPrefixes(name);
        if (!row) continue;
        // A filter of -1 takes every race; any other value has to equal the row's race number.
        if (filter != -1 && std::int32_t(Book::u(row, MB("u7NewRace"))) != filter) continue;
        const FixedName second = book.text(row, MB("sAliasSpec"));
        // A row that names an alias is left out when the alias has a non-zero mask. The row's own
        // mask, tested next, works the other way round: zero leaves it out.
        if (!second.isEmpty() && db::getMonsterMask(&second) != 0) continue;
        if (db::getMonsterMaskAt(std::int32_t(Book::u(row, MB("u9SaveIndex")))) == 0) continue;
        // The limit applies in sheet order, before the sort: once kCapacity rows are held, later
        // ones are dropped even if their book number is lower. It also keeps the copy into entries
        // within its bounds.
        if (std::int32_t(work.size()) >= kCapacity) continue;
        Record r{};
        std::memcpy(r.key, name.chars, sizeof r.key);
        // Only the low nine bits are the book number, so a stored 515 (512 + 3) sorts as 3.
        // refreshCell applies the same mask, which keeps the number on a cell in step with the
        // order.
        r.bookNumber = Book::u(row, MB("u16SortNo")) & 0x1FFu;
        work.push_back(r);
    }
    // The sort works by position: both callbacks get indices into work, and the swap moves whole
    // records so that key and number stay together.
    db::quickSort(
        std::int32_t(work.size()),
        [&](std::int32_t a, std::int32_t b) { return work[std::size_t(a)].bookNumber < work[std::size_t(b)].bookNumber; },
        [&](std::int32_t a, std::int32_t b) { std::swap(work[std::size_t(a)], work[std::size_t(b)]); });
    count = std::int32_t(work.size());
    for (std::int32_t i = 0; i < count; ++i) std::memcpy(entries[i], work[std::size_t(i)].key, 16);
}

// out needs 17 bytes, 16 for the key and one for the terminator added here. An index outside the
// list gives an empty string, which openAugur takes as nothing to open.
const char* GuiMainMonsterListImpl::key(std::int32_t index, char out[17]) const {
    out[0] = '\0';
    if (index < 0 || index >= count) return out;
    std::memcpy(out, entries[index], 16);
    out[16] = '\0';
    return out;
}

GuiComponent* GuiMainMonsterListImpl::createCell(std::uint32_t) { return new GuiMainMonsterListCell(); }

void GuiMainMonsterListImpl::refreshCell(GuiComponent* component, std::uint32_t index) {
    auto* cell = static_cast<GuiMainMonsterListCell*>(component);
    // Cells are reused for other rows, so the blink is stopped first; otherwise a row already seen
    // could go on blinking from the entry shown there before.
    cell->stopAction(kActionLoop);
    cell->blinking = false;
    // Rows past the end, as in a list shorter than its window, are blanked so that nothing of an
    // earlier entry remains.
    if (index >= std::uint32_t(count)) {
        cell->setName("");
        cell->setComplete(false);
        cell->bookNumber = 0;
        return;
    }
    const FixedName name = keyName(entries[index]);
    char text[17] = {};
    key(std::int32_t(index), text);
    // The text is settled in steps, each overriding the last: the bare key, then the name's string
    // id if the spec is found, then the fixed unknown-name text while item 1 is not revealed. That
    // text needs 10 of the 17 bytes.
    db::BattleCharaSpecInfo spec;
    if (spec.assign(name)) {
        const FixedName id = spec.getNameStrResId();
        char idText[17] = {};
        std::memcpy(idText, id.chars, 16);
        std::memcpy(text, idText, sizeof idText);
    }
    // What is known of it: the record's counter with its two halves exchanged.
    db::AugurInfo augur;
    const bool loaded = util::fillAugurInfo(&augur, name);
    if (loaded && !augur.isRevealed(1)) std::strcpy(text, "$augur_20");
    cell->setName(text);
    // Starts true and falls at the first gap. A kind is a gap only if it is tested, has a non-zero
    // parameter and is not revealed, so something the monster does not have cannot hold back the
    // mark.
    bool complete = true;
    for (std::int32_t kind = 0; kind < db::AugurInfo::kItemCount && complete; ++kind)
        if (isTestedKind(kind) && augur.getParameter(kind) && !augur.isRevealed(kind)) complete = false;
    cell->setComplete(complete);
    Book book("r_monsbk");
    const std::uint8_t* row = book.ok() ? book.findRecordWithPrefixes(name) : nullptr;
    cell->bookNumber = row ? std::int32_t(Book::u(row, MB("u16SortNo")) & 0x1FFu) : 0;
    const std::int32_t saveIndex = row ? std::int32_t(Book::u(row, MB("u9SaveIndex"))) : -1;
    // New entries blink together, in step with the subtype list's clock.
    if (saveIndex >= 0 && !db::isMonsterSeenAt(saveIndex) && markerTime) {
        cell->playAction(kActionLoop);
        cell->setActionTime(kActionLoop, *markerTime);
        cell->blinking = true;
    }
}

void GuiMainMonsterListImpl::setRowScale(GuiComponent* cell, float scale) {
    static_cast<GuiMainMonsterListCell*>(cell)->setPopScale(scale);
}

void GuiMainMonsterListImpl::setScaleOrigin(GuiComponent* cell, std::int32_t kind) {
    // Negative, zero and positive kinds give heights 0, 14 and 28, so a row grows from its top
    // edge, its middle or its bottom edge.
    static_cast<GuiMainMonsterListCell*>(cell)->setPopPivot(kind < 0 ? 0.0f : kind > 0 ? 28.0f : 14.0f);
}

// ---- the screen ----

GuiMainMonsterList::GuiMainMonsterList(const char* title, std::int32_t filter, IGuiMainMonsterListHost* parent)
    : GuiProduct("#MonsterList"), parent_(parent), filter_(filter) {
    GuiManager* manager = getGuiManager();
    setDrawLayer(6);
    setFlags(kFlagKeepsRunning | kFlagKeepDrawOrder, true);
    auto* root = new GuiComponent();
    // In from 625 pixels to the right and out the same way, over 10 frames.
    const GuiKey in[2] = {GuiKey{0, kSlide}, GuiKey{kSlideFrames, 0.0f}};
    const GuiKey out[2] = {GuiKey{0, 0.0f}, GuiKey{kSlideFrames, kSlide}};
    if (GuiAction* a = util::makeKeyAction(kActionIn, 0, in, 2, 0)) root->addAction(a);
    if (GuiAction* a = util::makeKeyAction(kActionOut, 0, out, 2, 0)) root->addAction(a);
    // Heading and frame need the common resources and are left out without them. The list below is
    // built either way, because the other methods use list_ and scrollBar_ without a test.
    if (manager->getProvider(util::kCommonResourceSlot)) {
        GuiTitleLabel* heading = makeTitleLabel(title, 654.0f, 94.0f);
        root->appendChild(heading);
        auto* frame = new GuiFrame();
        frame->position = Vector{655.0f, 118.0f, 0.0f, 1.0f};
        if (GuiActionObject* plate = util::createCommonParts(kFramePart)) frame->appendChild(plate);
        auto* caption = new GuiFontLabel(manager->getProvider(kFontResource), -2, nullptr);
        caption->position = Vector{2.0f, 2.0f, 0.0f, 1.0f};
        caption->setText("$m_atcl_mong02");
        frame->appendChild(caption);
        root->appendChild(frame);
    }
    list_ = new ListBox();
    list_->popupEnabled = manager->isLargeFont();
    GuiMainMonsterListImpl& impl = list_->impl;
    if (parent) impl.markerTime = parent->markerClock();
    // The keys must be in place before the scroll bar reads the count and resetToTop lays out the
    // first rows. The marker clock is set earlier still, so those rows can already blink in step.
    impl.buildEntries(filter);
    list_->position = Vector{kListX, kListY, 0.0f, 1.0f};
    list_->flags |= kObjectDirty;
    root->appendChild(list_);
    scrollBar_ = new GuiMainScrollBar(472, std::int32_t(ListBox::V));
    scrollBar_->position = Vector{515.0f, 2.0f, 0.0f, 1.0f};
    scrollBar_->flags |= kObjectDirty;
    // An empty list is given to the bar as one item, so its item count is never zero.
    scrollBar_->setItemCount(std::max<std::int32_t>(count(), 1));
    scrollBar_->setPosition(0);
    list_->appendChild(scrollBar_);
    list_->scrollBar = scrollBar_;
    list_->resetToTop();
    setRoot(root);
    setState(kCreatedClosed);
    GuiProduct::close(true);
    // This runs the class's own update, which reads the root, the list and the scroll bar, so it
    // has to follow their creation. It also records the closed state as seen before the manager
    // gets the screen.
    update(0.0f);
    root->setOwnerProduct(this);
    manager->addProduct(this);
}

// The list's position in rows, with a fraction while it scrolls: a scrollPos of one and a half row
// pitches gives 1.5. At rest it is the whole number of the top row.
float GuiMainMonsterList::shownRow() const {
    return list_->scrolling ? list_->scrollPos / kRowPitch : float(list_->top);
}

void GuiMainMonsterList::update(float ms) {
    // Taken before the base update, which can move the list. The comparison afterwards shows
    // whether it moved, and only then do the bar and the finger cursor follow.
    const float shown = shownRow();
    GuiProduct::update(ms);
    if (shownRow() != shown) {
        scrollBar_->setPositionFloat(shownRow());
        getGuiManager()->updateFingerCursor();
    }
    // The old state is kept aside because onStateChanged gets the address of seenState_ and the
    // next line overwrites it. Without the copy the change could not be noticed below.
    const std::uint8_t previous = seenState_;
    onStateChanged(&seenState_, &gListener);
    seenState_ = stateByte();
    if (previous == stateByte()) return;
    getGuiManager()->updateFingerCursor();
    if (stateByte() == kActive) {
        getRoot()->playAction(kActionLoop);
        activate();
    }
}

void GuiMainMonsterList::activate() {
    list_->highlight = true;
    // Filled again on every activation, since an entry may have been read in the meantime, which
    // can change its name, its mark and its blinking.
    list_->refreshCells();
    if (parent_) parent_->setListVisible(true);
    if (GuiMainMenu* menu = mainMenu()) menu->showContainer(true);
    getRoot()->setHidden(false);
    GuiProduct::activate();
    updateHelpText();
}

void GuiMainMonsterList::deactivate() {
    getGuiManager()->setHelpText("", nullptr, false);
    list_->highlight = false;
    GuiProduct::deactivate();
}

void GuiMainMonsterList::updateHelpText() { getGuiManager()->setHelpText("$m_atcl_sub_h", nullptr, false); }

// While the list is not active the cursor rests at a fixed point by the first row: 2 to the right
// of the list's corner at 655, 134 and 14 below it, half the height of a row.
void GuiMainMonsterList::getCursorRect(Vector* out) {
    if (isActive()) {
        list_->getCursorPosition(*out);
        return;
    }
    *out = Vector{657.0f, 148.0f, 0.0f, 1.0f};
}

// Everything that can stop the opening is tested before anything is hidden, so a failed attempt
// leaves the list as it was. An empty list answers with the beep; a missing resource or a bad id
// ends without a sound.
void GuiMainMonsterList::openAugur() {
    GuiManager* manager = getGuiManager();
    char key[17];
    list_->impl.key(cursor(), key);
    if (!key[0]) {
        manager->playSE(kSoundBeep);
        return;
    }
    GuiResourceProvider* own = manager->getProvider(kAugurResource);
    if (!own) return;
    auto* augur = new GuiAugur(nullptr, true);
    if (augur->getId() < 0) {
        delete augur;
        return;
    }
    augur->setProvider(own);
    Book book("r_monsbk");
    const std::uint8_t* row = book.ok() ? book.findRecordWithPrefixes(keyName(key)) : nullptr;
    augur->setNoData(row && Book::u(row, MB("u1NoData")) != 0);
    augur->build(manager->getProvider(kBattleParts));
    augur->showMonster(keyName(key));
    // The enemy information removes itself once closed, so no pointer to it is kept here. Its
    // listener is replaced so that the pad closes and pages the book entry.
    augur->setFlags(kFlagAutoDestroy | kFlagKeepsRunning, true);
    augur->replaceListener(&gBookListener);
    augur->setGuideText("$m_fltu_btn_01");
    augur->open(false, true);
    if (parent_) parent_->setListVisible(false);
    if (GuiMainMenu* menu = mainMenu()) {
        menu->showContainer(false);
        menu->playDecideEffectAtCursor();
    }
    // The list is hidden, not closed, so its position and cursor are still there when activate
    // shows it again.
    getRoot()->setHidden(true);
    manager->playSE(kSoundBookOpen);
}

void GuiMainMonsterList::handleInput(std::uint32_t pressed, std::uint32_t moves) {
    GuiManager* manager = getGuiManager();
    auto moved = [&](bool ok, std::int32_t sound) {
        if (!ok) return;
        updateHelpText();
        manager->updateFingerCursor();
        manager->playSE(sound);
    };
    // One action per call, with decide before cancel and cancel before movement. Pressed together,
    // decide and cancel open the entry.
    if (pressed & io::confirmButtonMask) {
        openAugur();
    } else if (pressed & io::cancelButtonMask) {
        close(false);
        manager->playSE(kSoundCancel);
    } else {
        std::int32_t sound = 0;
        // The helper moves the list itself and picks the cursor or page sound. When nothing moved
        // there is no sound, and the help text and finger stay as they are.
        if (moveListByPad(*list_, pressed, moves, kSoundCursor, kSoundPage, &sound)) moved(true, sound);
    }
}

}  // namespace vireo::gui
