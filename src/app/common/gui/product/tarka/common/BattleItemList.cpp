/*
 * Shows the battle bag as a list of rows, moves a cursor over them and asks before an item is used
 * or discarded. The data object copies the bag into fixed row arrays; the row drawer fills cells
 * from that copy, reading only the overflow mark from the bag itself. Using or discarding takes
 * two steps: a question window opens and the row is held in marked_, then a listener brings the
 * answer back and the bag is changed. After a bag change the data must be refreshed first and the
 * cells second, or the cells show stale rows.
 */
#include <app/common/gui/product/tarka/common/BattleItemList.h>
#include <app/common/gui/util/GuiMessageUtil.h>

#include <app/common/gui/product/common/GuiMenuInput.h>
#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/items/DatabaseItemBag.h>
#include <app/common/db/items/DatabaseItemRef.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/product/hud/GuiBattleHpQvtWindow.h>
#include <app/common/gui/product/message/GuiMessageWindow.h>
#include <app/common/gui/util/GuiItemUtil.h>
#include <app/common/gui/util/GuiListUtil.h>
#include <app/common/gui/util/GuiTextCompose.h>
#include <util/lib_sys/DebugLog.h>

#include <Kiva/Engine/Memory/SaidOnce.h>

#include <cmath>
#include <cstdio>
#include <cstring>

namespace vireo::gui::tarka::common {

namespace {

constexpr std::int32_t kSoundDecide = 4;
constexpr std::int32_t kSoundCursor = 5;
constexpr std::int32_t kSoundPage = 29;
constexpr std::int32_t kSoundBeep = 73;
constexpr std::int32_t kSoundDiscard = 155;
constexpr std::int32_t kNameChars = 64;
constexpr float kClockPeriod = 1000.0f;

// Null while there is no party manager, so each caller tests the result before touching the bag.
db::ItemBag* battleBag() {
    db::DatabasePartyManager* party = db::DatabasePartyManager::instance();
    return party != nullptr ? party->itemBags().bag(NormalBattleItemListData::kBag) : nullptr;
}

// The item's display text; an item without a record shows its own name rather than nothing.
void displayName(const FixedName& item, char* out, std::int32_t size) {
    const db::ItemRef ref(0, item);
    if (ref.itemRecord() == nullptr)
        db::copyBoundedText(out, size, item.c_str());
    else
        ref.getDisplayName(out, size);
}

// The battle HP window previews what the item restores (an empty name clears it).
void previewItem(const FixedName& item) {
    GuiManager* manager = getGuiManager();
    if (GuiBattleHpQvtWindow* window = manager != nullptr ? manager->getHpQvtWindow() : nullptr)
        window->previewItem(item);
}

}  // namespace

// ---- NormalBattleItemListData ----

FixedName NormalBattleItemListData::item(std::int32_t row) const {
    // A row outside the copied range gives an empty name, so callers can pass the cursor of an
    // empty list without testing it first.
    return row >= 0 && row < rows_ ? names_[row] : FixedName{};
}

std::int32_t NormalBattleItemListData::itemCount(std::int32_t row) const {
    return row >= 0 && row < rows_ ? counts_[row] : 0;
}

bool NormalBattleItemListData::canUse(std::int32_t row) {
    const FixedName name = item(row);
    return !name.isEmpty() && api::canUseItem(name);
}

// The row is passed to the bag unchanged because refresh copies bag entry i to row i. The copy is
// stale as soon as the bag is changed, hence the refresh at the end.
void NormalBattleItemListData::discard(std::int32_t row) {
    db::ItemBag* bag = battleBag();
    if (bag == nullptr || row < 0 || row >= rows_ || names_[row].isEmpty()) return;
    bag->popItemAt(row, 1);
    refresh();
}

// Only the range is checked, so an item can also trade places with an empty row.
void NormalBattleItemListData::exchange(std::int32_t a, std::int32_t b) {
    db::ItemBag* bag = battleBag();
    if (bag == nullptr || a < 0 || b < 0 || a >= rows_ || b >= rows_) return;
    bag->swapItems(a, b);
    refresh();
}

void NormalBattleItemListData::refresh() {
    db::ItemBag* bag = battleBag();
    rows_ = 0;
    filled_ = 0;
    if (bag != nullptr) {
        // Items caught behind a full bag are rows too: they are what a discard makes room for.
        const std::int32_t used = bag->getSize() + bag->usedOverflowLength();
        // The arrays hold kSlots rows, so a longer bag is cut there. A bag size of 6 with 2 items
        // in overflow gives 8 rows if kSlots allows that many.
        rows_ = used < kSlots ? used : kSlots;
        if (rows_ < 0) rows_ = 0;
    }
    // Runs over all slots, not just the rows in use, so names from a longer earlier bag do not
    // linger. Without a bag rows_ is 0, and the i < rows_ test keeps the null pointer from being
    // used.
    for (std::int32_t i = 0; i < kSlots; ++i) {
        const db::ItemBagEntry e = i < rows_ ? bag->getEntry(i) : db::ItemBagEntry{};
        // An entry with a name but a count of zero is treated as empty. Name and count are cleared
        // together, so a row never has one without the other.
        const bool filled = !e.name.isEmpty() && e.count > 0;
        names_[i] = filled ? e.name : FixedName{};
        counts_[i] = filled ? e.count : 0;
        if (filled) ++filled_;
    }
}

void NormalBattleItemListData::compact() {
    if (db::ItemBag* bag = battleBag()) bag->compact();
    refresh();
}

// Counts named entries in the live bag, not in the row copy, and skips holes. With a size of 6,
// five items in the bag and one in overflow make 6 held, which still fits; a seventh makes it
// true.
bool NormalBattleItemListData::overCapacity() {
    db::ItemBag* bag = battleBag();
    if (bag == nullptr) return false;
    std::int32_t held = 0;
    for (std::int32_t i = 0; i < bag->getSizeWithOver(); ++i)
        if (!bag->getEntry(i).name.isEmpty()) ++held;
    return held > bag->getSize();
}

// ---- the question listeners ----

class BattleItemList::UseListener final : public GuiProduct::CommandListener {
public:
    explicit UseListener(BattleItemList* list) : list_(list) {}
    std::int32_t onDecide(GuiProduct* screen) override {
        auto* window = dynamic_cast<GuiMessageWindow*>(screen);
        // The id is dropped before the answer is handled, so a receiver that looks for an open
        // window does not find the question just answered.
        list_->questionId_ = -1;
        // The chosen index is passed on as it is. A screen that is no message window gives -1 and
        // a cancel gives -2; the handler acts only on 0, so both count as a no.
        list_->onUseAnswer(window != nullptr ? window->cursorIndex() : -1);
        return 0;
    }
    std::int32_t onCancel(GuiProduct*) override {
        list_->questionId_ = -1;
        list_->onUseAnswer(-2);
        return 0;
    }
    std::int32_t onThirdButton(GuiProduct*) override { return 0; }

private:
    BattleItemList* list_;
};

// Works as the use listener does, but leads to the discard. Both clear the same questionId_,
// because the list keeps track of one question at a time.
class BattleItemList::RemoveListener final : public GuiProduct::CommandListener {
public:
    explicit RemoveListener(BattleItemList* list) : list_(list) {}
    std::int32_t onDecide(GuiProduct* screen) override {
        auto* window = dynamic_cast<GuiMessageWindow*>(screen);
        list_->questionId_ = -1;
        list_->onRemoveAnswer(window != nullptr ? window->cursorIndex() : -1);
        return 0;
    }
    std::int32_t onCancel(GuiProduct*) override {
        list_->questionId_ = -1;
        list_->onRemoveAnswer(-2);
        return 0;
    }
    std::int32_t onThirdButton(GuiProduct*) override { return 0; }

private:
    BattleItemList* list_;
};

// ---- the cell ----

BattleItemListCell::BattleItemListCell(std::int32_t style) : GuiMainItemListCell(style, BattleItemListImpl::kCellWidth) {
    for (std::int32_t i = 0; i < 3; ++i) {
        GuiActionObject* number = GuiActionObject::findById(root(), kNumberParts[i]);
        numberParts_[i] = number != nullptr && number->asComponent() != nullptr
                              ? dynamic_cast<GuiTextLabel*>(number->asComponent())
                              : nullptr;
        if (numberParts_[i] != nullptr) {
            // The three labels share the cell's own buffer. A later number only has to be written
            // there and the labels marked dirty, as setRowNumber does.
            numberParts_[i]->textId = rowNumber_;
            numberParts_[i]->flags |= kObjectDirty;
        }
        companions_[i] = GuiActionObject::findById(root(), kCompanionParts[i]);
    }
}

// A number of 0 or less blanks the labels. An empty row keeps its number and loses only the
// companion parts, which show on filled rows.
void BattleItemListCell::setRowNumber(std::int32_t number, bool filled) {
    if (number > 0)
        std::snprintf(rowNumber_, sizeof rowNumber_, "%d", int(number));
    else
        rowNumber_[0] = '\0';
    for (std::int32_t i = 0; i < 3; ++i) {
        if (numberParts_[i] != nullptr) numberParts_[i]->flags |= kObjectDirty;
        if (companions_[i] != nullptr) companions_[i]->setHidden(!filled);
    }
}

// ---- the rows ----

BattleItemListImpl::BattleItemListImpl(std::int32_t listType, std::uint32_t listOptions, IBattleItemListData* listData)
    : data(listData), type(listType), checksUse(listType == 0 || listType == 1 || listType == 3), options(listOptions) {}

std::int32_t BattleItemListImpl::cellStyle(std::int32_t type) {
    if (type == 1 || type == 4) return 4;
    return type == 2 ? 5 : 3;
}

// The tests go from strongest to weakest: an empty row is never usable, then the tutorial lock
// admits its one item without asking the battle. Only list types 0, 1 and 3 ask the data; in the
// others any named item passes.
bool BattleItemListImpl::isRowUsable(std::int32_t row) const {
    const FixedName name = data->item(row);
    if (name.isEmpty()) return false;
    if (options & kTutorialLock) return !BattleItemList::tutorialItem().isEmpty() && name == BattleItemList::tutorialItem();
    return !checksUse || data->canUse(row);
}

void BattleItemListImpl::refreshCell(GuiComponent* component, std::uint32_t index) {
    // The cast is unchecked: the list must hand in only cells of this type.
    auto* c = static_cast<BattleItemListCell*>(component);
    // An index of 0x7fffffff or more does not count as a row. It becomes -1 and takes the hidden
    // path below instead of being cut to some other number.
    const std::int32_t row = index < 0x7fffffffu ? std::int32_t(index) : -1;
    static constexpr float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    static constexpr float kReddened[4] = {1.0f, 0.7f, 0.7f, 1.0f};
    // The cell may have shown an item before, so its texts, mark, colour and blink are all reset,
    // not just its visibility.
    if (row < 0 || row >= data->rowCount()) {
        c->item = FixedName{};
        c->marked = c->usable = false;
        c->hidden = true;
        c->setIcon(-1);
        c->setName("");
        c->setAbilityMark(false);
        c->setNumber(-1);
        c->setCount(0);
        c->setRowNumber(0, false);
        c->root()->stopAction(kBlinkAction);
        c->colour = c->setColor(kWhite);
        c->setHidden(true);
        return;
    }
    c->item = data->item(row);
    c->hidden = false;
    const db::ItemRef ref(0, c->item);
    bool usable = false;
    c->marked = false;
    if (!c->item.isEmpty()) {
        // The bag's mark: an item held past the bag's size, which a discard must make room for.
        if (db::ItemBag* bag = battleBag()) c->marked = bag->getEntry(row).overflow != 0;
        // This decides only how the row looks. The tutorial lock is tested last and overrides the
        // grey-out, so its item stays lit even if the battle would refuse it. With neither option
        // set a row looks usable, and decide refuses it later.
        usable = true;
        if (type == 5) {
            usable = ref.isSellable() && !ref.isEquipped();
        } else {
            if (options & kGreyUnusable) usable = data->canUse(row);
            if (options & kTutorialLock) usable = !BattleItemList::tutorialItem().isEmpty() && c->item == BattleItemList::tutorialItem();
        }
        char name[kNameChars] = {};
        displayName(c->item, name, kNameChars);
        c->setIcon(ref.getIconKind());
        c->setName(name);
        c->setNumber(data->itemCount(row));
        c->setCount(data->itemCount(row));
        c->setAbilityMark(ref.hasAbility());
    } else {
        // An empty row inside the bag stays visible with its number, unlike a row past the end,
        // but it is disabled.
        c->setIcon(-1);
        c->setName("");
        c->setNumber(-1);
        c->setCount(-1);
        c->setAbilityMark(false);
    }
    c->usable = usable;
    c->setEnabled(usable);
    c->setHidden(false);
    c->setRowNumber(row + 1, !c->item.isEmpty());
    c->colour = c->setColor(c->marked ? kReddened : kWhite);
    if ((options & kShowValue) && !c->item.isEmpty()) c->setPrice(ref.getSellPrice());
    // The row's part blinks; every blinking row takes the list's one clock, so they blink together.
    GuiActionObject* part = c->root();
    if (c->marked) {
        if (!part->isActionPlaying(kBlinkAction)) part->playAction(kBlinkAction);
        part->setActionTime(kBlinkAction, clock);
    } else {
        part->stopAction(kBlinkAction);
    }
}

// ---- BattleItemList ----

BattleItemList::BattleItemList(std::int32_t type, std::uint32_t options, IBattleItemListData* data)
    : Base(type, options, data != nullptr ? data : new NormalBattleItemListData()),
      useListener_(new UseListener(this)),
      removeListener_(new RemoveListener(this)) {
    listWidth = kWidth;
    // The clip starts 40 units left of the cell and is 80 wider than it, which leaves 40 free on
    // each side.
    clipX = -40;
    clipWidth = 40 + BattleItemListImpl::kCellWidth + 40;
    GuiManager* manager = getGuiManager();
    largeText_ = manager != nullptr && manager->isLargeFont();
    popupEnabled = largeText_;
    marker_ = util::createCursorPartsOrMarker();
    if (marker_ != nullptr) {
        marker_->setHidden(true);
        appendChild(marker_);
    }
    refreshCells();
}

BattleItemList::~BattleItemList() {
    // The question calls our listeners: it must not outlive them.
    closeQuestion();
    delete useListener_;
    delete removeListener_;
    // The list owns its data, whether it was passed in or made by the constructor, so a caller
    // must not delete it.
    delete impl.data;
    impl.data = nullptr;
    // Otherwise the HP window would go on previewing an item of a list that is gone.
    previewItem(FixedName{});
}

void BattleItemList::onUpdate(float dt) {
    // The clock wraps within its period: 990 plus a step of 16 gives 6, not 1006. A negative step
    // counts as zero.
    impl.clock = std::fmod(impl.clock + (dt > 0.0f ? dt : 0.0f), kClockPeriod);
    Base::onUpdate(dt);
}

std::int32_t BattleItemList::openWindowId() const { return standingMenuWindow(questionId_, noticeId_); }

void BattleItemList::closeQuestion() { closeMenuWindows(&questionId_, &noticeId_); }

FixedName BattleItemList::tutorialItem() { return util::defaultItemName(); }

void BattleItemList::refresh() {
    impl.data->refresh();
    const std::int32_t rows = impl.data->rowCount();
    // Pulls the cursor back when the list got shorter: at row 5 with 5 rows left it goes to 4, and
    // with none to 0. The field is set directly, so help text and preview do not follow here.
    if (cursor() >= rows) Base::cursor = std::uint32_t(rows > 0 ? rows - 1 : 0);
    refreshCells();
}

// The row is recorded even without a marker part, because the answer handlers read it. The height
// counts from the top row shown: row 7 with top 5 lies two pitches down. After scrolling it must
// be set again, as placeCursor does.
void BattleItemList::setMark(std::int32_t row) {
    marked_ = row;
    if (marker_ == nullptr) return;
    const Vector at = impl.getCursorOffset(std::uint32_t(row));
    marker_->position = Vector(at.x, at.y + float((row - top()) * kRowPitch), 0.0f, 1.0f);
    marker_->flags |= kObjectDirty;
    marker_->setHidden(row < 0);
}

void BattleItemList::clearMark() {
    marked_ = -1;
    if (marker_ != nullptr) marker_->setHidden(true);
}

void BattleItemList::placeCursor() {
    // The scroll is finished first, since the marker and the finger cursor are placed from the
    // list's final position.
    finishScroll();
    refreshCells();
    if (marked_ >= 0) setMark(marked_);
    refreshCursorInfo();
    if (GuiManager* manager = getGuiManager()) manager->updateFingerCursor();
}

void BattleItemList::setCursor(std::int32_t row) {
    const std::int32_t rows = impl.data->rowCount();
    const std::int32_t at = row < 0 ? 0 : (rows > 0 && row >= rows ? rows - 1 : row);
    Base::setCursor(std::uint32_t(at), shownTop());
    placeCursor();
}

// Returns false, with no sound, when the cursor stays where it is. When skipping empty rows it
// tries at most as many steps as there are rows, so a list of empty rows cannot loop forever.
bool BattleItemList::moveCursor(bool wrap, bool forwards, bool skipEmpty) {
    const std::int32_t rows = impl.data->rowCount();
    if (rows <= 0) return false;
    const std::int32_t from = cursor();
    std::int32_t at = from;
    bool found = false;
    for (std::int32_t step = 0; step < (skipEmpty ? rows : 1); ++step) {
        std::int32_t next = at + (forwards ? 1 : -1);
        if (next < 0 || next >= rows) {
            if (!wrap) break;
            // With 5 rows, a step down from row 4 gives 5 % 5 = 0, and a step up from row 0 gives
            // (-1 + 5) % 5 = 4. Adding rows first keeps the remainder from being negative.
            next = (next + rows) % rows;
        }
        at = next;
        if (!skipEmpty || !impl.data->item(at).isEmpty()) {
            found = true;
            break;
        }
    }
    // A full circle, or a list of one row, can end on the starting row; that does not count as a
    // move.
    if (!found || at == from) return false;
    Base::setCursor(std::uint32_t(at), shownTop());
    placeCursor();
    playMenuSE(kSoundCursor);
    return true;
}

bool BattleItemList::pageUp() {
    if (!Base::pageUp()) return false;
    placeCursor();
    playMenuSE(kSoundPage);
    return true;
}

bool BattleItemList::pageDown() {
    if (!Base::pageDown()) return false;
    placeCursor();
    playMenuSE(kSoundPage);
    return true;
}

// With nothing usable it returns -1 and leaves the cursor alone.
std::int32_t BattleItemList::selectFirstUsable() {
    for (std::int32_t row = 0; row < impl.data->rowCount(); ++row) {
        const FixedName name = impl.data->item(row);
        if (!name.isEmpty() && api::canUseItem(name)) {
            setCursor(row);
            return row;
        }
    }
    return -1;
}

void BattleItemList::refreshCursorInfo() {
    showCursorHelp();
    previewCursorItem();
}

void BattleItemList::showCursorHelp() {
    GuiManager* manager = getGuiManager();
    if (manager == nullptr) return;
    const FixedName name = impl.data->item(cursor());
    char help[256] = {};
    // On an empty row the buffer stays empty and is still sent, so the last item's description is
    // replaced.
    if (!name.isEmpty()) db::ItemRef(0, name).getDescription(help, sizeof help);
    manager->setHelpText(help, nullptr, false);
}

// An item that cannot be used now is passed on as an empty name, which also clears the preview of
// the row before.
void BattleItemList::previewCursorItem() {
    const FixedName name = impl.data->item(cursor());
    previewItem(!name.isEmpty() && api::canUseItem(name) ? name : FixedName{});
}

// Returns the window's id, or -1 if none could be opened; callers set the mark only after a valid
// id.
std::int32_t BattleItemList::openQuestion(const char* text, bool discard) {
    // It runs while the battle holds the GUI, as the pause menu does (flag 0x80).
    GuiMessageWindow* window = util::openSystemMessageWithListener(
        text, discard ? static_cast<GuiProduct::CommandListener*>(removeListener_) : useListener_, this, 0);
    if (window == nullptr) return -1;
    if (discard) window->setDecideSound(kSoundDiscard);
    window->open(false, true);
    return window->getId();
}

void BattleItemList::decide(IUseItemEvent* receiver) {
    const std::int32_t row = cursor();
    const FixedName name = impl.data->item(row);
    clearMark();
    if (name.isEmpty()) {
        playMenuSE(kSoundBeep);
        return;
    }
    // The tutorial's lock skips the battle's refusal. The notice has its own id, and closeQuestion
    // takes it down together with the question.
    if (!impl.data->canUse(row) && !(impl.options & kTutorialLock)) {
        noticeId_ = api::openRefusalMessage("$f_menu_mes_00");
        return;
    }
    char display[kNameChars] = {};
    displayName(name, display, kNameChars);
    char text[512] = {};
    util::composeItemRestartText(text, sizeof text, display);
    // An earlier window must go first: its id is overwritten next, and nothing could close it
    // afterwards.
    closeQuestion();
    questionId_ = openQuestion(text, false);
    if (questionId_ < 0) return;
    // Kept as a plain pointer until the answer comes, so the receiver has to live at least that
    // long.
    useReceiver_ = receiver;
    setMark(row);
    playMenuSE(kSoundDecide);
}

void BattleItemList::onUseAnswer(std::int32_t choice) {
    // The marked row is the one the question named, so it wins over the cursor. It must be read
    // before clearMark, which resets it to -1.
    const std::int32_t row = marked_ >= 0 ? marked_ : cursor();
    clearMark();
    IUseItemEvent* receiver = useReceiver_;
    // Cleared on a no as well, so a later answer cannot reach an old receiver.
    useReceiver_ = nullptr;
    if (choice != 0) return;
    if (api::useItem(impl.data->item(row), row)) {
        impl.data->refresh();
        refreshCells();
        refreshCursorInfo();
    }
    // The screen ends the pause whether the battle took the item or not.
    if (receiver != nullptr) receiver->onItemUsed();
    // Runs after the receiver was called, so the receiver must not delete the list.
    placeCursor();
}

void BattleItemList::confirmRemove(IRemoveItemEvent* receiver) {
    removeReceiver_ = receiver;
    // Only list types 0 and 3 can discard, and a mark means a question is already waiting for its
    // answer.
    if ((impl.type != 0 && impl.type != 3) || marked_ >= 0) return;
    const FixedName name = impl.data->item(cursor());
    if (name.isEmpty()) {
        playMenuSE(kSoundBeep);
        return;
    }
    char display[kNameChars] = {};
    displayName(name, display, kNameChars);
    char question[384] = {};
    util::expandText1(question, sizeof question, "$f_ite_21", display);
    GuiString choices;
    choices.set("$restart_04", false);
    char text[512] = {};
    // Question and choices travel in one string, parted by a bar. The fallback is there because %s
    // must not be given a null pointer.
    std::snprintf(text, sizeof text, "%s|%s", question, choices.text() ? choices.text() : "");
    closeQuestion();
    questionId_ = openQuestion(text, true);
    if (questionId_ < 0) return;
    playMenuSE(kSoundDecide);
    setMark(cursor());
}

// Any answer but the first choice leaves the bag as it is, and the receiver hears only of an
// accepted discard.
void BattleItemList::onRemoveAnswer(std::int32_t choice) {
    const std::int32_t row = marked_ >= 0 ? marked_ : cursor();
    clearMark();
    IRemoveItemEvent* receiver = removeReceiver_;
    if (choice != 0) return;
    impl.data->discard(row);
    impl.data->refresh();
    refreshCells();
    refreshCursorInfo();
    if (receiver != nullptr) receiver->onItemRemoved();
}

void BattleItemList::getCursorPoint(Vector* out) { getCursorPosition(*out); }

// Reads the bag anew, so a slot just freed is found. If no row is empty the cursor goes to row 0.
void BattleItemList::moveToFirstEmpty() {
    impl.data->refresh();
    std::int32_t row = 0;
    for (std::int32_t i = 0; i < impl.data->rowCount(); ++i)
        if (impl.data->item(i).isEmpty()) {
            row = i;
            break;
        }
    setCursor(row);
}

}  // namespace vireo::gui::tarka::common
