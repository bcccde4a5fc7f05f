#include <app/common/gui/product/tarka/common/BattleItemList.h>

#include <app/common/gui/product/GuiMenuInput.h>
#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/items/DatabaseItemBag.h>
#include <app/common/db/items/DatabaseItemRef.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/GuiManager.h>
#include <app/common/gui/product/GuiMessageWindow.h>
#include <app/common/gui/util/GuiTextCompose.h>
#include <util/lib_sys/DebugLog.h>

#include <cstdio>
#include <cstring>

namespace vireo::gui::tarka::common {

namespace {

constexpr std::int32_t kSoundDecide = 4;
constexpr std::int32_t kSoundCursor = 5;
constexpr std::int32_t kSoundPage = 29;
constexpr std::int32_t kSoundBeep = 73;
constexpr std::int32_t kSoundDiscard = 155;
// Beside the cursor column: the number, the name, the count.
constexpr float kNumberX = 0.0f, kNameX = 40.0f, kCountX = 200.0f;
constexpr std::int32_t kNameChars = 64;

db::ItemBag* battleBag() {
    db::DatabasePartyManager* party = db::DatabasePartyManager::instance();
    return party != nullptr ? party->itemBags().bag(NormalBattleItemListData::kBag) : nullptr;
}

GuiTextLabel* makeCellLabel(float x) {
    auto* label = new GuiTextLabel();
    label->fontSlot = 1;
    label->position = GuiActionObject::Vector(x, 0.0f, 0.0f, 1.0f);
    argbToRgba(BattleItemList::kNormalColour, label->colors[0]);
    argbToRgba(0xff000000u, label->colors[1]);
    label->flags |= kObjectDirty;
    return label;
}

void setColour(GuiTextLabel* label, std::uint32_t argb) {
    if (label == nullptr) return;
    argbToRgba(argb, label->colors[0]);
    label->flags |= kObjectDirty;
}

// The item's display text; an item without a record shows its own name rather than nothing.
void displayName(const FixedName& item, char* out, std::int32_t size) {
    const db::ItemRef ref(0, item);
    if (ref.itemRecord() == nullptr)
        db::copyBoundedText(out, size, item.c_str());
    else
        ref.getDisplayName(out, size);
}


}  // namespace

// ---- NormalBattleItemListData ----

FixedName NormalBattleItemListData::item(std::int32_t row) const {
    return row >= 0 && row < rows_ ? names_[row] : FixedName{};
}

std::int32_t NormalBattleItemListData::itemCount(std::int32_t row) const {
    return row >= 0 && row < rows_ ? counts_[row] : 0;
}

bool NormalBattleItemListData::canUse(std::int32_t row) {
    const FixedName name = item(row);
    return !name.isEmpty() && api::canUseItem(name);
}

void NormalBattleItemListData::discard(std::int32_t row) {
    db::ItemBag* bag = battleBag();
    if (bag == nullptr || row < 0 || row >= rows_ || names_[row].isEmpty()) return;
    bag->popItemAt(row, 1);
    refresh();
}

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
        rows_ = used < kSlots ? used : kSlots;
        if (rows_ < 0) rows_ = 0;
    }
    for (std::int32_t i = 0; i < kSlots; ++i) {
        const db::ItemBagEntry e = i < rows_ ? bag->getEntry(i) : db::ItemBagEntry{};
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
        list_->questionId_ = -1;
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

// ---- BattleItemList ----

BattleItemList::BattleItemList(std::int32_t type, std::uint32_t options, IBattleItemListData* data)
    : data_(data != nullptr ? data : new NormalBattleItemListData()),
      useListener_(new UseListener(this)),
      removeListener_(new RemoveListener(this)),
      type_(type),
      options_(options) {
    const float column = (options_ & kWide) ? 16.0f : 120.0f;
    for (std::int32_t i = 0; i < kCells; ++i) {
        auto* row = new GuiFrame();
        row->position = Vector(column, float(i * kRowPitch), 0.0f, 1.0f);
        row->flags |= kObjectDirty;
        Cell& c = cells_[i];
        c.number = makeCellLabel(kNumberX);
        c.name = makeCellLabel(kNameX);
        c.count = makeCellLabel(kCountX);
        row->appendChild(c.number);
        row->appendChild(c.name);
        row->appendChild(c.count);
        appendChild(row);
    }
    refreshCells();
}

BattleItemList::~BattleItemList() {
    // The question calls our listeners: it must not outlive them.
    closeQuestion();
    delete useListener_;
    delete removeListener_;
    delete data_;
}

std::int32_t BattleItemList::openWindowId() const { return standingMenuWindow(questionId_, noticeId_); }

void BattleItemList::closeQuestion() { closeMenuWindows(&questionId_, &noticeId_); }

FixedName BattleItemList::tutorialItem() { return FixedName{}; }

bool BattleItemList::isRowUsable(std::int32_t row) {
    const FixedName name = data_->item(row);
    if (name.isEmpty()) return false;
    if (options_ & kTutorialLock) return !tutorialItem().isEmpty() && name == tutorialItem();
    const bool checked = type_ == 0 || type_ == 1 || type_ == 3;
    return !checked || data_->canUse(row);
}

void BattleItemList::fillCell(Cell& c, std::int32_t row) {
    if (row < 0 || row >= data_->rowCount()) {
        c.item = FixedName{};
        c.icon = -1;
        c.itemCount = 0;
        c.marked = c.extraAbility = c.enabled = false;
        c.hidden = true;
        c.nameText.copyFrom("");
        c.numberText.copyFrom("");
        c.countText.copyFrom("");
    } else {
        c.item = data_->item(row);
        c.hidden = false;
        c.marked = row == marked_;
        char number[16];
        std::snprintf(number, sizeof number, "%d", int(row + 1));
        c.numberText.copyFrom(number);
        if (c.item.isEmpty()) {
            c.icon = -1;
            c.itemCount = 0;
            c.extraAbility = c.enabled = false;
            c.nameText.copyFrom("");
            c.countText.copyFrom("");
        } else {
            const db::ItemRef ref(0, c.item);
            bool usable = true;
            if (options_ & kGreyUnusable) usable = data_->canUse(row);
            if (options_ & kTutorialLock) usable = !tutorialItem().isEmpty() && c.item == tutorialItem();
            char name[kNameChars] = {};
            displayName(c.item, name, kNameChars);
            c.nameText.copyFrom(name);
            c.icon = ref.getIconKind();
            c.extraAbility = ref.hasAbility();
            c.itemCount = data_->itemCount(row);
            c.enabled = usable;
            char count[16];
            std::snprintf(count, sizeof count, "%d", int(c.itemCount));
            c.countText.copyFrom(count);
        }
    }
    c.colour = c.marked ? kMarkedColour : (c.item.isEmpty() || c.enabled ? kNormalColour : kUnusableColour);
    c.number->textId = c.numberText.text();
    c.name->textId = c.nameText.text();
    c.count->textId = c.countText.text();
    for (GuiTextLabel* label : {c.number, c.name, c.count}) setColour(label, c.colour);
    if (GuiActionObject* holder = c.name->getParent()) holder->setHidden(c.hidden);
}

void BattleItemList::refreshCells() {
    for (std::int32_t i = 0; i < kCells; ++i) fillCell(cells_[i], top_ + i);
}

void BattleItemList::refresh() {
    data_->refresh();
    const std::int32_t rows = data_->rowCount();
    if (cursor_ >= rows) cursor_ = rows > 0 ? rows - 1 : 0;
    refreshCells();
}

void BattleItemList::placeCursor() {
    const std::int32_t rows = data_->rowCount();
    if (cursor_ < top_) top_ = cursor_;
    if (cursor_ >= top_ + kVisibleRows) top_ = cursor_ - kVisibleRows + 1;
    if (top_ > rows - kVisibleRows) top_ = rows > kVisibleRows ? rows - kVisibleRows : 0;
    if (top_ < 0) top_ = 0;
    refreshCells();
    refreshCursorInfo();
    if (GuiManager* manager = getGuiManager()) manager->updateFingerCursor();
}

void BattleItemList::setCursor(std::int32_t row) {
    const std::int32_t rows = data_->rowCount();
    cursor_ = row < 0 ? 0 : (rows > 0 && row >= rows ? rows - 1 : row);
    placeCursor();
}

bool BattleItemList::moveBy(std::int32_t step, bool wrap) {
    const std::int32_t rows = data_->rowCount();
    if (rows <= 0) return false;
    std::int32_t next = cursor_ + step;
    if (next < 0 || next >= rows) {
        if (!wrap) return false;
        next = (next + rows) % rows;
    }
    if (next == cursor_) return false;
    cursor_ = next;
    placeCursor();
    return true;
}

bool BattleItemList::previousRow(bool repeat) {
    const bool moved = moveBy(-1, !repeat);
    if (moved) playMenuSE(kSoundCursor);
    return moved;
}

bool BattleItemList::nextRow(bool repeat) {
    const bool moved = moveBy(1, !repeat);
    if (moved) playMenuSE(kSoundCursor);
    return moved;
}

bool BattleItemList::pageUp() {
    const std::int32_t before = cursor_;
    cursor_ = cursor_ - kVisibleRows < 0 ? 0 : cursor_ - kVisibleRows;
    if (cursor_ == before) return false;
    placeCursor();
    playMenuSE(kSoundPage);
    return true;
}

bool BattleItemList::pageDown() {
    const std::int32_t rows = data_->rowCount();
    const std::int32_t before = cursor_;
    const std::int32_t last = rows > 0 ? rows - 1 : 0;
    cursor_ = cursor_ + kVisibleRows > last ? last : cursor_ + kVisibleRows;
    if (cursor_ == before) return false;
    placeCursor();
    playMenuSE(kSoundPage);
    return true;
}

std::int32_t BattleItemList::selectFirstUsable() {
    for (std::int32_t row = 0; row < data_->rowCount(); ++row) {
        const FixedName name = data_->item(row);
        if (!name.isEmpty() && api::canUseItem(name)) {
            setCursor(row);
            return row;
        }
    }
    return -1;
}

void BattleItemList::refreshCursorInfo() {
    GuiManager* manager = getGuiManager();
    if (manager == nullptr) return;
    const FixedName name = data_->item(cursor_);
    char help[256] = {};
    if (!name.isEmpty()) db::ItemRef(0, name).getDescription(help, sizeof help);
    manager->setHelpText(help, nullptr, false);
}

std::int32_t BattleItemList::openQuestion(const char* text, bool discard) {
    GuiManager* manager = getGuiManager();
    if (manager == nullptr) return -1;
    const std::int32_t id = manager->createSystemMessage(0, 0, 0, 0, text, true, 0.0f, 0, 0, 0, 0, false, 0);
    GuiMessageWindow* window = findMessageWindow(id);
    if (window == nullptr) return -1;
    window->setCommandListener(discard ? static_cast<GuiProduct::CommandListener*>(removeListener_) : useListener_);
    window->setUserData(this);
    // It runs while the battle holds the GUI, as the pause menu does.
    window->setFlags(GuiProduct::kFlagAutoDestroy | GuiProduct::kFlagKeepsRunning, true);
    window->setPlacement(1, 1);
    if (discard) window->setDecideSound(kSoundDiscard);
    window->open(false, true);
    return id;
}

void BattleItemList::decide(IUseItemEvent* receiver) {
    const std::int32_t row = cursor_;
    const FixedName name = data_->item(row);
    marked_ = -1;
    if (name.isEmpty()) {
        playMenuSE(kSoundBeep);
        refreshCells();
        return;
    }
    if (!data_->canUse(row) && !(options_ & kTutorialLock)) {
        noticeId_ = api::openRefusalMessage("$f_menu_mes_00");
        refreshCells();
        return;
    }
    char display[kNameChars] = {};
    displayName(name, display, kNameChars);
    char text[512] = {};
    util::composeItemRestartText(text, sizeof text, display);
    closeQuestion();
    questionId_ = openQuestion(text, false);
    if (questionId_ < 0) return;
    useReceiver_ = receiver;
    marked_ = row;
    refreshCells();
    playMenuSE(kSoundDecide);
}

void BattleItemList::onUseAnswer(std::int32_t choice) {
    marked_ = -1;
    IUseItemEvent* receiver = useReceiver_;
    useReceiver_ = nullptr;
    if (choice != 0) {
        refreshCells();
        return;
    }
    const std::int32_t row = cursor_;
    if (api::useItem(data_->item(row), row)) {
        data_->refresh();
        refreshCells();
        refreshCursorInfo();
    } else {
        refreshCells();
    }
    // The screen ends the pause whether the battle took the item or not.
    if (receiver != nullptr) receiver->onItemUsed();
    placeCursor();
}

void BattleItemList::confirmRemove(IRemoveItemEvent* receiver) {
    removeReceiver_ = receiver;
    if ((type_ != 0 && type_ != 3) || marked_ >= 0) return;
    const FixedName name = data_->item(cursor_);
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
    std::snprintf(text, sizeof text, "%s|%s", question, choices.text() ? choices.text() : "");
    closeQuestion();
    questionId_ = openQuestion(text, true);
    if (questionId_ < 0) return;
    playMenuSE(kSoundDecide);
    marked_ = cursor_;
    refreshCells();
}

void BattleItemList::onRemoveAnswer(std::int32_t choice) {
    marked_ = -1;
    IRemoveItemEvent* receiver = removeReceiver_;
    if (choice == 0) {
        data_->discard(cursor_);
        data_->refresh();
        refreshCells();
        refreshCursorInfo();
        if (receiver != nullptr) receiver->onItemRemoved();
        return;
    }
    refreshCells();
}

void BattleItemList::getCursorPoint(Vector* out) {
    const float column = (options_ & kWide) ? 16.0f : 120.0f;
    const float row = float(cursor_ - top_);
    const float x = worldMatrix.row[3].x + column - 30.0f;
    const float y = worldMatrix.row[3].y + row * float(kRowPitch) + 14.0f;
    *out = Vector(x, y, 0.0f, 1.0f);
}

void BattleItemList::moveToFirstEmpty() {
    data_->refresh();
    std::int32_t row = 0;
    for (std::int32_t i = 0; i < data_->rowCount(); ++i)
        if (data_->item(i).isEmpty()) {
            row = i;
            break;
        }
    setCursor(row);
}

}  // namespace vireo::gui::tarka::common
