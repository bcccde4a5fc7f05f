/*
 * Runs the bookshelf page as a small state machine: deciding moves from the command row to the
 * shelf list and then to the item list, and cancelling steps back the same way until the page
 * closes. Both lists hold their own copies of the book names, while the shelf and the bag are
 * changed through the sources object, so an exchange must keep the two sides in step. The item
 * list does not exist until a shelf place is first chosen, and code that reads it must allow for
 * null. The cursor mark and the help line are both derived from the current state.
 */
#include <app/common/gui/product/tarka/field/BookMenu.h>

#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/resident/DatabaseDatasheetInfoTemplate.h>
#include <app/common/ds/Datasheet.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/component/GuiMainMenuList.h>
#include <app/common/gui/component/GuiMainScrollBar.h>
#include <app/common/gui/component/ShopBgInfo.h>
#include <app/common/gui/manager/GuiInterface.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/ports/GuiFieldInterface.h>
#include <app/common/gui/product/mainmenu/GuiMainMenu.h>
#include <app/common/gui/util/GuiListUtil.h>
#include <app/common/gui/util/GuiTextConvert.h>
#include <util/lib_sys/DebugLog.h>

#include <Kiva/Engine/Memory/SaidOnce.h>
#include <Kiva/Engine/Vfx/Common/Io/Printer.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace vireo::gui::tarka::field {
namespace {

using Printer = Varn::Kiva::Engine::Vfx::Common::Io::Printer;

constexpr std::uint32_t kReportRole = 18;
constexpr std::int32_t kBookSheet = 92;
constexpr std::int32_t kSoundCancel = 3;
constexpr std::int32_t kSoundCursor = 5;
// Rows the shelf list offers beyond the number of shelved books, so that free places can be
// chosen: 10 books give 15 rows. With no shelf the count is 5, which getCount raises to 13.
constexpr std::int32_t kExtraShelfRows = 5;

// The page's fixed captions.
constexpr const char* kTitle = "ブックメニューテスト";
constexpr const char* kExchangeRow = "本棚を入れ替える";
constexpr const char* kShelfCaption = "本棚一覧";
constexpr const char* kItemCaption = "アイテム一覧";
constexpr const char* kCommandHelp = "ブック編集のヘルプ";

constexpr float kTitleX = 438.0f, kTitleY = 86.0f;
constexpr float kCommandX = 0.0f, kCommandY = 120.0f, kCommandWidth = 318.0f;
constexpr float kShelfCaptionX = 438.0f, kShelfCaptionY = 178.0f;
constexpr float kShelfX = -2.0f, kItemX = 804.0f, kListY = 217.0f;
constexpr float kItemCaptionX = 802.0f, kItemCaptionY = 178.0f;
constexpr float kCapacityX = 1050.0f, kCapacityY = 115.0f;
constexpr float kCellTextX = 24.0f, kCellTextY = 4.0f;
constexpr float kShelfBarX = 438.0f, kItemBarX = 1172.0f;
constexpr std::int32_t kListClipX = -40, kListClipWidth = 450;

unsigned long long addressOf(const void* p) { return static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(p)); }

void playSound(std::int32_t type) {
    if (GuiManager* manager = getGuiManager()) manager->playSE(type);
}

// The copy takes FixedName::kSize bytes whatever the length of the text, so the argument must be a
// full buffer and not a short literal. A zero-filled buffer gives the empty name.
FixedName nameOf16(const char name16[16]) {
    FixedName name{};
    std::memcpy(name.chars, name16, FixedName::kSize);
    return name;
}

bool isEmptyName(const FixedName& name) { return name.chars[0] == '\0'; }

// A fixed caption (UTF-8 here) in the game's text encoding.
void setCaption(GuiString& string, const char* utf8) {
    // The call with a null target only measures. The conversion runs when the result stays below
    // 96, which leaves room for the terminator; a longer caption is not cut, the string simply
    // becomes empty.
    char text[96] = {};
    if (util::utf8ToText(nullptr, utf8) < std::int32_t(sizeof text)) util::utf8ToText(text, utf8);
    string.copyFrom(text);
}

// The label is handed to the parent, and the returned pointer is only for later changes. No text
// is set here: callers give textId a string held in a member of the page or the list, not a local
// one.
GuiTextLabel* makeLabel(GuiActionObject* parent, float x, float y) {
    auto* label = new GuiTextLabel();
    label->fontSlot = 1;
    label->position = GuiActionObject::Vector(x, y, 0.0f, 1.0f);
    label->boxWidth = 216;
    label->boxHeight = 18;
    argbToRgba(0xffffffffu, label->colors[0]);
    argbToRgba(0xff000000u, label->colors[1]);
    label->flags |= kObjectDirty;
    parent->appendChild(label);
    return label;
}

}  // namespace

// ---- the default sources ----

IGuiFieldInterface* BookSources::shelf() {
    GuiInterface* frame = getGuiInterface();
    // A missing frame and a field without a bookshelf both count as no shelf. The answer is looked
    // up on each call and not kept, so callers test for null every time they ask.
    IGuiFieldInterface* field = frame ? frame->fieldInterfaceB : nullptr;
    if (field == nullptr || !field->hasBookshelf()) {
        // The page asks for the shelf on many paths, so the static flag holds the message to a
        // single print.
        static Varn::Kiva::Engine::SaidOnce said;
        if (said.First()) debugPrintf("[GUI] no field bookshelf: the book menu shows an empty shelf\n");
        return nullptr;
    }
    return field;
}

std::int32_t BookSources::bookRowCount() {
    const ds::Datasheet* sheet = db::getResidentDatasheet(kBookSheet);
    return sheet ? sheet->getCount(true) : 0;
}

FixedName BookSources::bookRowName(std::int32_t row) {
    FixedName name{};
    if (const ds::Datasheet* sheet = db::getResidentDatasheet(kBookSheet)) sheet->getRowNameById(&name, row, true);
    return name;
}

std::int32_t BookSources::ownedCount(const FixedName& book) { return db::countOwned(db::getItemKind(&book), &book); }
// Only a result of exactly 1 counts as success. exchange() relies on this to stop before it has
// touched the shelf.
bool BookSources::removeOne(const FixedName& book) { return db::removeItems(&book, 1) == 1; }
bool BookSources::addOne(const FixedName& book) { return db::addItem(&book, 1, 1); }

const char* BookSources::itemText(const FixedName& book, std::int32_t field) {
    const ds::Datasheet* sheet = db::getResidentDatasheet(db::kSheetItem);
    // An empty name skips the lookup and ends in the null return below, which callers treat as
    // having no text.
    const std::uint8_t* row = isEmptyName(book) ? nullptr : db::findResidentRow(db::kSheetItem, book);
    if (sheet == nullptr || row == nullptr) return nullptr;
    return sheet->text(ds::readRecordWord(row, std::uint32_t(field)));
}

// ---- the lists ----

GuiComponent* BookListImpl::createCell(std::uint32_t) {
    // The common part may be missing or may not be a component. It is then deleted (harmless on
    // null) and a plain component takes its place, so the label below has a parent in either case.
    GuiActionObject* made = util::createCommonParts(1188);
    GuiComponent* cell = made ? made->asComponent() : nullptr;
    if (cell == nullptr) {
        delete made;
        cell = new GuiComponent();
    }
    // The label has to be appended last, because refreshCell writes to the last label among the
    // children. Another label added after it would receive the book's text instead.
    GuiTextLabel* label = makeLabel(cell, kCellTextX, kCellTextY);
    label->alignmentKind = 1;
    return cell;
}

void BookListImpl::refreshCell(GuiComponent* cell, std::uint32_t index) {
    GuiTextLabel* label = nullptr;
    // The text label is the cell's last child (after the common part's own).
    for (GuiActionObject* c = cell ? cell->getFirstChild() : nullptr; c; c = c->getNextSibling())
        if (auto* l = dynamic_cast<GuiTextLabel*>(c)) label = l;
    if (label == nullptr) return;
    // The 14 strings are shared by index modulo 14, so any 14 neighbouring rows use different
    // ones. Row 14 reuses the string of row 0, which is then outside that span.
    GuiString& text = cellTexts_[index % (kVisibleRows + 1)];
    // An index past the table becomes 128 before it is turned into a signed number; nameAt answers
    // that row with the empty name.
    const std::int32_t row = index < std::uint32_t(kRows) ? std::int32_t(index) : kRows;
    const FixedName book = row < count ? nameAt(row) : FixedName{};
    if (isEmptyName(book)) {
        text.set("");
    } else if (const char* id = sources ? sources->itemText(book, 0) : nullptr) {
        text.set(id);
    } else {
        return;
    }
    label->textId = text.text();
    label->flags |= kObjectDirty;
}

namespace {

BookList* makeList(GuiActionObject* parent, BookSources* sources, std::int32_t mode, float x, float barX) {
    auto* list = new BookList(sources, mode);
    list->position = GuiActionObject::Vector(x, kListY, 0.0f, 1.0f);
    list->clipX = kListClipX;
    list->clipWidth = kListClipWidth;
    list->clipHeight = std::int32_t(BookListImpl::kVisibleRows) * BookListImpl::kRowHeight;
    list->listWidth = std::int32_t(BookListImpl::kListWidth);
    list->flags |= kObjectDirty;
    list->attachScrollBar();
    // The bar is placed relative to its list, so the list's own x is subtracted from the screen
    // position: 1172 - 804 = 368 for the items and 438 - (-2) = 440 for the shelf. attachScrollBar
    // has to come first, since it provides the bar.
    list->scrollBar->position = GuiActionObject::Vector(barX - x, 0.0f, 0.0f, 1.0f);
    parent->appendChild(list);
    return list;
}

}  // namespace

// ---- the page ----

BookMenu::BookMenu(GuiMainMenu* owner, BookSources* sources)
    : GuiProduct("#BookMenu"), owner_(owner), sources_(sources) {
    Printer::GetInstance()->Print(3, "BookMenu() 0x%08llx", addressOf(this));
    // The sources must be in place before build(), which already asks them for the shelf and the
    // row counts. The flag keeps the destructor from deleting an object that the caller passed in.
    if (sources_ == nullptr) {
        sources_ = new BookSources();
        ownsSources_ = true;
    }
    build();
}

BookMenu::~BookMenu() {
    Printer::GetInstance()->Print(3, "~BookMenu() 0x%08llx", addressOf(this));
    if (ownsSources_) delete sources_;
}

void BookMenu::build() {
    kind = kScreenKind;
    setDrawLayer(kDrawLayer);
    setFlags(kFlagKeepDrawOrder | kFlagKeepsRunning, true);
    auto* root = new GuiFrame();
    setRoot(root);
    background_ = new ShopBgInfo();
    root->appendChild(background_);
    background_->requestBackground(kPictureSet);
    const char* captions[4] = {kTitle, kExchangeRow, kShelfCaption, kItemCaption};
    // The captions are converted before the first label is made, because the labels and the
    // command row take their text from these members.
    for (int i = 0; i < 4; ++i) setCaption(captions_[i], captions[i]);
    makeLabel(root, kTitleX, kTitleY)->textId = captions_[0].text();
    commandList_ = new GuiMainMenuList(1);
    commandList_->position = Vector(kCommandX, kCommandY, 0.0f, 1.0f);
    commandList_->maxTextWidth = kCommandWidth;
    commandList_->addItem(captions_[1].text(), 0);
    commandList_->setCursor(0);
    root->appendChild(commandList_);
    makeLabel(root, kShelfCaptionX, kShelfCaptionY)->textId = captions_[2].text();
    shelf_ = makeList(root, sources_, BookListImpl::kShelf, kShelfX, kShelfBarX);
    fillShelf();
    cursorMark_ = makeLabel(root, 0.0f, 0.0f);
    captions_[4].copyFrom(">");
    cursorMark_->textId = captions_[4].text();
    capacity_ = makeLabel(root, kCapacityX, kCapacityY);
    updateCapacityText();
    setState(kCreatedClosed);
    GuiProduct::close(true);
    // The state is set once more after close(), so that the first update runs from created-closed
    // whatever state close() left behind.
    setState(kCreatedClosed);
    GuiProduct::update(0.0f);
    root->setOwnerProduct(this);
    if (GuiManager* manager = getGuiManager()) manager->updateFingerCursor();
    // This stores the help text, but passes it to the manager only if the page is already active.
    // Otherwise update() gives it once the page becomes active.
    refreshHelp();
    refreshCursorMark();
    if (IGuiFieldInterface* shelf = sources_->shelf()) shelf->setAutoShelving(false);
}

std::int32_t BookMenu::countBookRows(std::int32_t mode) {
    IGuiFieldInterface* shelf = sources_->shelf();
    const std::int32_t shelved = shelf ? shelf->shelfBookCount() : 0;
    if (mode == BookListImpl::kShelf) return shelved + kExtraShelfRows;
    std::int32_t sum = 0;
    const std::int32_t rows = sources_->bookRowCount();
    for (std::int32_t i = 0; i < rows; ++i) {
        const FixedName book = sources_->bookRowName(i);
        if (isEmptyName(book)) continue;
        // Copies on the shelf are taken off the owned count: 3 owned and 1 shelved leave 2 loose.
        // A result of zero or less adds nothing.
        const std::int32_t loose = sources_->ownedCount(book) - (shelf ? shelf->countShelfBook(book.chars) : 0);
        if (loose > 0) sum += loose;
        // The limit covers shelved and loose copies together. With 30 shelved books it is reached
        // at 98 loose ones, and the method then answers 128 itself, not the sum so far.
        if (shelved + sum >= BookListImpl::kRows) {
            reportDebugError(nullptr, __FILE__, __LINE__, kReportRole, "本の数は128を超えていますよ！");
            return BookListImpl::kRows;
        }
    }
    return sum;
}

void BookMenu::fillShelf() {
    IGuiFieldInterface* shelf = sources_->shelf();
    BookListImpl& list = shelf_->impl;
    for (std::int32_t place = 0; place < kShelfPlaces; ++place) {
        // The buffer is cleared for each place, so a place that the shelf does not fill in, or a
        // missing shelf, becomes an empty row instead of repeating the previous book.
        char name16[16] = {};
        if (shelf) shelf->getShelfBook(place, name16);
        list.setName(place, nameOf16(name16));
    }
    list.count = countBookRows(BookListImpl::kShelf);
    shelf_->resetToTop();
}

// Makes one row for each loose copy, so a book with 3 loose copies fills three rows. It creates a
// new label and a new list every time, so it may run only while items_ is null; onDecide checks
// this.
void BookMenu::buildItemList() {
    IGuiFieldInterface* shelf = sources_->shelf();
    const std::int32_t shelved = shelf ? shelf->shelfBookCount() : 0;
    GuiComponent* root = getRoot();
    itemLabel_ = makeLabel(root, kItemCaptionX, kItemCaptionY);
    itemLabel_->textId = captions_[3].text();
    items_ = makeList(root, sources_, BookListImpl::kItems, kItemX, kItemBarX);
    BookListImpl& list = items_->impl;
    std::int32_t entries = 0;
    const std::int32_t rows = sources_->bookRowCount();
    bool full = false;
    for (std::int32_t i = 0; i < rows && !full; ++i) {
        const FixedName book = sources_->bookRowName(i);
        if (isEmptyName(book)) continue;
        const std::int32_t loose = sources_->ownedCount(book) - (shelf ? shelf->countShelfBook(book.chars) : 0);
        for (std::int32_t copy = 0; copy < loose; ++copy) {
            if (shelved + entries >= BookListImpl::kRows) {
                reportDebugError(nullptr, __FILE__, __LINE__, kReportRole, "本の数は128を超えています！");
                // The break leaves only the loop over the copies; the flag also ends the loop over
                // the books, so the report is made once.
                full = true;
                break;
            }
            list.setName(entries++, book);
        }
    }
    list.count = countBookRows(BookListImpl::kItems);
    items_->resetToTop();
}

// Shows the capacity that is left, the shelf's capacity less the thickness of its books: 100 and
// 35 would give "65". Without a shelf it shows 0. It must run again after an exchange, since
// nothing else refreshes the number.
void BookMenu::updateCapacityText() {
    IGuiFieldInterface* shelf = sources_->shelf();
    const std::int32_t free = shelf ? shelf->shelfCapacity() - shelf->shelfThickness() : 0;
    std::snprintf(capacityDigits_, sizeof capacityDigits_, "%d", int(free));
    capacityString_.copyFrom(capacityDigits_);
    if (capacity_) {
        capacity_->textId = capacityString_.text();
        capacity_->flags |= kObjectDirty;
    }
}

void BookMenu::moveCursor(bool down, bool repeat) {
    if (state_ == kCommands) {
        down ? commandList_->cursorDownWrap() : commandList_->cursorUpWrap();
    } else if (BookList* list = state_ == kChoosePlace ? shelf_ : state_ == kChooseBook ? items_ : nullptr) {
        down ? list->moveCursorDown(repeat) : list->moveCursorUp(repeat);
    }
    playSound(kSoundCursor);
    refreshCursorMark();
    refreshHelp();
}

void BookMenu::onUp(bool repeat) { moveCursor(false, repeat); }
void BookMenu::onDown(bool repeat) { moveCursor(true, repeat); }

void BookMenu::onDecide() {
    switch (state_) {
    case kCommands:
        commandList_->setActiveStyle(2);
        state_ = kChoosePlace;
        break;
    case kChoosePlace:
        // The place is remembered here because exchange() works on selectedSlot_ and not on the
        // shelf cursor.
        selectedSlot_ = shelfCursor();
        // The list is built once and then kept. Later exchanges edit its rows in place, so both
        // cursor and rows survive a return to the shelf.
        if (items_ == nullptr) buildItemList();
        state_ = kChooseBook;
        break;
    case kChooseBook:
        // exchange() may refuse without saying so. Either way the page goes back to choosing a
        // place, with the remembered slot cleared.
        exchange();
        selectedSlot_ = -1;
        state_ = kChoosePlace;
        refreshCursorMark();
        return;
    default: return;
    }
    if (GuiManager* manager = getGuiManager()) manager->updateFingerCursor();
    refreshHelp();
    refreshCursorMark();
    update(0.0f);
}

// Swaps the chosen place with the item row under the cursor. If the place holds A and the row
// holds B, B leaves the bag, A enters it, the place is cleared and then set to B, and the row
// becomes A. An empty row just takes A off the shelf, and an empty place just receives B.
void BookMenu::exchange() {
    IGuiFieldInterface* shelf = sources_->shelf();
    // The shelf list reaches past the shelf's 32 places once it holds 28 books or more; such
    // a place cannot take a book, so it is refused before anything leaves the bag.
    if (shelf == nullptr || items_ == nullptr || selectedSlot_ < 0 || selectedSlot_ >= kShelfPlaces) return;
    BookListImpl& shelfRows = shelf_->impl;
    BookListImpl& itemRows = items_->impl;
    const std::int32_t itemRow = itemCursor();
    const FixedName newBook = itemRows.nameAt(itemRow);
    const FixedName oldBook = shelfRows.nameAt(selectedSlot_);
    // The shelf is asked before the bag is touched, so a refusal leaves nothing to undo. Either
    // name may be empty at this point.
    if (!shelf->canSwapShelfBook(newBook.chars, oldBook.chars)) return;
    // The new book leaves the bag first: a bag that refuses changes nothing.
    if (!isEmptyName(newBook)) {
        if (!sources_->removeOne(newBook)) return;
        itemRows.setName(itemRow, FixedName{});
    }
    if (!isEmptyName(oldBook)) {
        // A bag that cannot take the old book keeps the shelf and the bag as they were.
        if (!sources_->addOne(oldBook)) {
            if (!isEmptyName(newBook)) {
                sources_->addOne(newBook);
                itemRows.setName(itemRow, newBook);
            }
            items_->refreshCells();
            return;
        }
        shelf->clearShelfBook(selectedSlot_);
        shelfRows.setName(selectedSlot_, FixedName{});
        itemRows.setName(itemRow, oldBook);
    }
    if (!isEmptyName(newBook)) {
        shelf->setShelfBook(newBook.chars, selectedSlot_);
        shelfRows.setName(selectedSlot_, newBook);
    }
    shelf_->refreshCells();
    items_->refreshCells();
    updateCapacityText();
}

void BookMenu::onCancel() {
    switch (state_) {
    case kCommands:
        closeOrLeaveMainMenu(owner_, false);
        if (IGuiFieldInterface* shelf = sources_->shelf()) {
            // The shelf is packed while automatic shelving is still off, and only then is it
            // turned back on.
            shelf->compactShelf();
            shelf->setAutoShelving(true);
        }
        state_ = kClosing;
        break;
    case kChoosePlace: state_ = kCommands; break;
    case kChooseBook: state_ = kChoosePlace; break;
    default: break;
    }
    playSound(kSoundCancel);
    refreshCursorMark();
    refreshHelp();
}

void BookMenu::refreshHelp() {
    if (state_ == kCommands) {
        setCaption(help_, kCommandHelp);
    } else {
        const bool items = state_ == kChooseBook && items_ != nullptr;
        const BookListImpl& list = items ? items_->impl : shelf_->impl;
        // The help follows the list being chosen from. An empty row or a book without a record
        // gives an empty text, so the help of the previous row does not stay on screen.
        const FixedName book = list.nameAt(items ? itemCursor() : shelfCursor());
        const char* id = isEmptyName(book) ? nullptr : sources_->itemText(book, 1);
        help_.set(id ? id : "");
    }
    GuiManager* manager = getGuiManager();
    // An inactive page keeps its text to itself, so it does not replace the help of another page.
    if (manager && isActive()) manager->setHelpText(help_.text(), nullptr, false);
}

void BookMenu::refreshCursorMark() {
    if (cursorMark_ == nullptr) return;
    // The command row's cursor point, or the cursor row of the list being chosen from.
    Vector at = listCursorPoint(*commandList_);
    at.x -= 20.0f;
    BookList* list = state_ == kChoosePlace ? shelf_ : state_ == kChooseBook ? items_ : nullptr;
    if (list) {
        // The zero-time update lets the list settle after a cursor move before its cursor position
        // is read. That position replaces the command row's point taken above.
        list->update(0.0f);
        list->getCursorPosition(at);
        at.x -= 20.0f;
    }
    cursorMark_->position = Vector(at.x, at.y, 0.0f, 1.0f);
    cursorMark_->setHidden(state_ == kClosing);
    cursorMark_->flags |= kObjectDirty;
}

void BookMenu::update(float ms) {
    // The last seen state is read before the base update, so a change made inside
    // GuiProduct::update is noticed below. This is how the help gets shown when the page becomes
    // active.
    const std::uint8_t before = seenState_;
    GuiProduct::update(ms);
    onStateChanged(&before, &TimeTableMenu::hidListener());
    if (before != stateByte() && isActive()) refreshHelp();
    seenState_ = stateByte();
}

void BookMenu::open(bool immediate, bool withInput) { GuiProduct::open(immediate, withInput); }

void BookMenu::getCursorRect(Vector* out) {
    if (cursorMark_ == nullptr) {
        *out = Vector(0.0f, 0.0f, 0.0f, 0.0f);
        return;
    }
    *out = Vector(cursorMark_->position.x, cursorMark_->position.y, 24.0f, 24.0f);
}

}  // namespace vireo::gui::tarka::field
