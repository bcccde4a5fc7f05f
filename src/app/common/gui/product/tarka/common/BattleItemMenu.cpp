/*
 * Shows one BattleItemList as a screen of its own, with a title and, for the capacity type, an
 * extra text line. Pad input reaches it through one shared listener, and the handlers pass moves,
 * use and discard on to the list. The list reports back through onItemUsed and onItemRemoved,
 * which may end the menu by way of onCancel. create() has to succeed before any handler runs,
 * since the handlers use the list without a null test.
 */
#include <app/common/gui/product/tarka/common/BattleItemMenu.h>

#include <app/common/gui/product/common/GuiMenuInput.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/io/Hid.h>
#include <util/lib_sys/DebugLog.h>

#include <Kiva/Engine/Vfx/Common/Io/Printer.h>

#include <cstdint>

namespace vireo::gui::tarka::common {

namespace {

using Printer = Varn::Kiva::Engine::Vfx::Common::Io::Printer;

constexpr std::int32_t kSoundCancel = 3;
constexpr std::int32_t kSoundBeep = 73;
// Where the parts stand (screen pixels), right of the main menu's entry column.
constexpr float kTitleX = 400.0f, kTitleY = 100.0f;
constexpr float kCapacityX = 400.0f, kCapacityY = 130.0f;
constexpr float kHolderX = 360.0f, kHolderY = 170.0f;

// Goes through uintptr_t and then widens, because %llx reads an unsigned long long whatever the
// pointer size.
unsigned long long addressOf(const void* p) { return static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(p)); }

GuiTextLabel* makeLabel(float x, float y) { return newTextLabel(1, x, y); }

// Pad 0 as the menu's buttons: directions on press and repeat, the rest on press only.
class MyHidListener final : public GuiProduct::HidListener {
public:
    void onInput(std::uint32_t hidId, GuiProduct* product) override {
        auto* menu = dynamic_cast<BattleItemMenu*>(product);
        std::uint32_t pressed = 0, moves = 0;
        if (menu == nullptr || menu->kind != BattleItemMenu::kScreenKind || !readMenuPad(hidId, &pressed, &moves)) return;
        // The shared menu buttons come first; square and triangle are looked at only when none of
        // those was taken, and square wins if both are pressed.
        if (dispatchMenuButton(*menu, pressed, moves)) return;
        if (pressed & io::pad::kRightButtonLeft)
            menu->onSquare();
        else if (pressed & io::pad::kRightButtonUp)
            menu->onTriangle();
    }
};

// The listener holds no state, so one instance serves every menu; the product passed to onInput
// says which menu is meant.
MyHidListener& hidListener() {
    static MyHidListener listener;
    return listener;
}

}  // namespace

BattleItemMenu::BattleItemMenu(GuiProduct* owner, std::int32_t type)
    : GuiProduct("#BattleItemMenu"), owner_(owner), type_(type) {
    Printer::GetInstance()->Print(3, "BattleItemMenu() 0x%08llx", addressOf(this));
    kind = kScreenKind;
    setDrawLayer(kDrawLayer);
    setFlags(kFlagKeepsRunning | kFlagKeepDrawOrder, true);
}

BattleItemMenu::~BattleItemMenu() { Printer::GetInstance()->Print(3, "~BattleItemMenu() 0x%08llx", addressOf(this)); }

bool BattleItemMenu::create() {
    if (getId() < 0) return false;
    auto* root = new GuiFrame();
    setRoot(root);
    if (type_ == kCapacityType) {
        capacityText_.set("$f_ite_txt_03", false);
        capacity_ = makeLabel(kCapacityX, kCapacityY);
        capacity_->textId = capacityText_.text();
        root->appendChild(capacity_);
    }
    holder_ = new GuiFrame();
    holder_->position = Vector(kHolderX, kHolderY, 0.0f, 1.0f);
    holder_->flags |= kObjectDirty;
    root->appendChild(holder_);
    list_ = new BattleItemList(type_, BattleItemList::kWide | BattleItemList::kGreyUnusable);
    list_->clipX = -32;
    list_->clipWidth = 928;
    holder_->appendChild(list_);
    titleText_.set("$f_ite_mtxt_11", false);
    title_ = makeLabel(kTitleX, kTitleY);
    title_->textId = titleText_.text();
    root->appendChild(title_);
    root->setOwnerProduct(this);
    setState(kCreatedClosed);
    GuiProduct::close(true);
    // Set again so that the menu ends in this state whatever close(true) left. The update after it
    // is the base one by name, so no input listener or focus work runs yet.
    setState(kCreatedClosed);
    GuiProduct::update(0.0f);
    if (GuiManager* manager = getGuiManager()) manager->addProduct(this);
    return true;
}

void BattleItemMenu::update(float ms) {
    // The state at the end of the last update, not at the start of this one, so a change made
    // between two updates, such as an activate(), is still noticed.
    const std::uint8_t before = seenState_;
    GuiProduct::update(ms);
    onStateChanged(&before, &hidListener());
    seenState_ = stateByte();
    // The list's question or notice takes the pad while it is up (see PauseMenu).
    GuiManager* manager = getGuiManager();
    GuiProduct* window = manager != nullptr && list_ != nullptr ? manager->findProduct(list_->openWindowId(), false) : nullptr;
    // A window in any other state, such as one closing, is not given the focus again.
    if (isActive() && window != nullptr && manager->getFocusProduct() != window &&
        (window->stateByte() == kOpening || window->stateByte() == kActive))
        manager->setFocusProduct(window, false);
}

void BattleItemMenu::getCursorRect(Vector* out) {
    if (list_ != nullptr && isActive()) {
        list_->getCursorPoint(out);
        return;
    }
    *out = Vector(0.0f, 0.0f, 0.0f, 0.0f);
}

void BattleItemMenu::onUp(bool repeat) { list_->previousRow(repeat); }

void BattleItemMenu::onDown(bool repeat) { list_->nextRow(repeat); }

void BattleItemMenu::onLeft(bool repeat) {
    // A held button does not page on; rows do repeat, but without wrapping.
    if (!repeat) list_->pageUp();
}

void BattleItemMenu::onRight(bool repeat) {
    if (!repeat) list_->pageDown();
}

void BattleItemMenu::onDecide() { list_->decide(this); }

void BattleItemMenu::onSquare() { list_->confirmRemove(this); }

void BattleItemMenu::onTriangle() {
    // The mark is a row index, and a sort could put another item under it.
    if (type_ == 1 || list_->markedRow() >= 0) return;
    ++sortRequests_;
    sortMenuInfo_.open(NormalBattleItemListData::kBag, -1, nullptr);
}

void BattleItemMenu::onSortExecuted() {
    list_->refresh();
    list_->setCursor(0);
}

// Cancel works in steps: a marked row only loses its mark, and the capacity type stays with a beep
// while the bag is over capacity. Only past both does the menu leave.
void BattleItemMenu::onCancel() {
    if (list_->markedRow() >= 0) {
        list_->clearMark();
        list_->refreshCells();
        return;
    }
    if (type_ == kCapacityType) {
        if (list_->data()->overCapacity()) {
            playMenuSE(kSoundBeep);
            return;
        }
        // Compacting changes the data beneath the rows, so the cells are refilled and the cursor
        // is set again at its index.
        list_->data()->compact();
        list_->refresh();
        list_->setCursor(list_->cursor());
    }
    leave();
    list_->refreshCursorInfo();
    playMenuSE(kSoundCancel);
}

void BattleItemMenu::leave() {
    // Back to the main menu it stands on; without one the menu goes by itself.
    if (owner_ != nullptr) {
        // With an owner the menu is not closed here; only activation and focus go back.
        owner_->activate();
        if (GuiManager* manager = getGuiManager()) manager->setFocusProduct(owner_, false);
        return;
    }
    setFlags(kFlagAutoDestroy, true);
    close(false);
}

// Type 1 ends after one use, taking the focus from the question window first. The capacity type
// goes through onCancel's test, so it stays open if the bag is still too full. Other types stay
// open.
void BattleItemMenu::onItemUsed() {
    if (type_ == 1) {
        if (GuiManager* manager = getGuiManager()) manager->setFocusProduct(this, false);
        onCancel();
        if (GuiManager* manager = getGuiManager()) manager->updateFingerCursor();
    } else if (type_ == kCapacityType) {
        onCancel();
    }
}

void BattleItemMenu::onItemRemoved() {
    if (type_ == kCapacityType) onCancel();
}

}  // namespace vireo::gui::tarka::common
