/*
 * Builds one row for each available quest category and opens the quest list of the picked one.
 * Input goes from the listener through handleButtons to moveCursor, decide or cancel, and update
 * carries on what they started: it advances the row's slide and forgets the list once it has
 * closed. decide and activate are a pair: decide fades the other rows out and sends the picked one
 * to the top, activate brings them back. A marker label in cursorFrame_ tells activate that a
 * decide came before it.
 */
#include <app/common/gui/product/mainmenu/GuiMainQuestMenu.h>

#include <app/common/db/menu/DatabaseMenu.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/db/api/DatabaseApi.h>
#include <app/common/gui/component/GuiAction.h>
#include <app/common/gui/component/QuestStatusFrame.h>
#include <app/common/gui/product/mainmenu/GuiMainMenu.h>
#include <app/common/gui/product/mainmenu/GuiMainQuestList.h>
#include <app/common/gui/util/GuiBuiltinActions.h>
#include <app/common/gui/util/GuiTextCodes.h>
#include <app/common/io/Hid.h>
#include <util/lib_gf/Ease.h>

#include <cstring>

namespace vireo::gui {

namespace {

constexpr std::int32_t kSoundCancel = 3, kSoundDecide = 4, kSoundCursor = 5;
const char* const kNames[3] = {"$f_quest_00", "$f_quest_01", "$f_quest_02"};
const char* const kHelps[3] = {"$f_quest_00h", "$f_quest_01h", "$f_quest_02h"};

GuiQuestTextLabel* makeLabel(float x, float y) {
    auto* label = new GuiQuestTextLabel();
    label->fontSlot = 1;
    // The menu font, wrapping at the box.
    GuiManager* manager = getGuiManager();
    if (manager) label->setFont(&manager->getFont(label->fontSlot + 1), 0, 0, 12, 1, nullptr);
    label->position = GuiActionObject::Vector(x, y, 0.0f, 1.0f);
    label->alignText(1, 216, 18);
    argbToRgba(0xffffffffu, label->colors[0]);
    argbToRgba(0xffffffffu, label->colors[1]);
    if (manager && manager->isLargeFont()) label->textOptions |= 0x20;
    label->flags |= kObjectDirty;
    return label;
}

GuiMainMenu* mainMenu() {
    GuiManager* manager = getGuiManager();
    return manager ? dynamic_cast<GuiMainMenu*>(manager->getMainMenu()) : nullptr;
}

}  // namespace

// The cast relies on the listener being handed to this menu's own onStateChanged in update. The
// first pad alone is read, and input that arrives while the menu is inactive is dropped.
void GuiMainQuestMenu::Listener::onInput(std::uint32_t, GuiProduct* product) {
    auto* menu = static_cast<GuiMainQuestMenu*>(product);
    io::Hid* hid = io::getHid();
    const io::PadState* pad = hid ? hid->pads[0] : nullptr;
    GuiManager* manager = getGuiManager();
    if (pad == nullptr || manager == nullptr || !menu->isActive()) return;
    menu->handleButtons(manager->maskInput(pad->pressed), manager->maskInput(pad->repeated));
}

GuiMainQuestMenu::GuiMainQuestMenu() : GuiProduct("#QuestMenu") {
    setDrawLayer(6);
    setFlags(0x180, true);
    auto* root = new GuiFrame();
    list_ = new GuiFrame();
    util::addSlideAction(list_);
    auto* caption = makeLabel(517.0f, 88.0f);
    caption->setText("$f_menu_72");
    list_->appendChild(caption);
    root->appendChild(list_);
    auto* heading = makeLabel(114.0f, 114.0f);
    heading->setText("$f_qmtxt_00");
    root->appendChild(heading);
    char markGlyph[16] = {};
    util::makeMarkGlyph(markGlyph, 2);
    for (std::int32_t category = 0; category < 3; ++category) {
        if (!db::isCategoryAvailable(category)) continue;
        // Rows are packed: count_ moves on only for an available category, so row and category can
        // differ and the entry stores its category. With categories 0 and 2 available, category 2
        // becomes row 1 at y 128 + 28 = 156.
        Entry& e = entries_[count_];
        e.part = new GuiFrame();
        e.part->position = Vector(-1.0f, kFirstRowY + kRowPitch * float(count_), 0.0f, 1.0f);
        list_->appendChild(e.part);
        auto* mark = makeLabel(96.0f, 4.0f);
        mark->setLiteral(markGlyph);
        e.markLabel = mark;
        e.part->appendChild(e.markLabel);
        e.markLabel->setHidden(db::isCategoryAcknowledged(category));
        auto* name = makeLabel(118.0f, 4.0f);
        name->setText(kNames[category]);
        e.nameLabel = name;
        e.part->appendChild(e.nameLabel);
        for (GuiActionObject* o : {static_cast<GuiActionObject*>(e.part), static_cast<GuiActionObject*>(e.markLabel),
                                   static_cast<GuiActionObject*>(e.nameLabel)})
            o->scalePivotY = 14.0f;
        const GuiKey pulse[3] = {{0, 0.0f, 2, 0, 0, 1, 1}, {20, 1.0f, 2, 0, 0, 1, 1}, {60, 0.0f, 2, 0, 0, 1, 1}};
        e.markLabel->addAction(util::makeKeyAction(2, 12, pulse, 3, kPlayLoop));
        // decide and activate play and stop these fades by number: 1 fades a row in, 3 fades it
        // out.
        e.part->addAction(GuiAction::createQuickFadeIn(1));
        e.part->addAction(GuiAction::createQuickFadeOut(3));
        e.category = category;
        ++count_;
    }
    status_ = new GuiFrame();
    root->appendChild(status_);
    if (db::getPartyLeader() != -1) {
        questFrame_ = new QuestStatusFrame();
        questFrame_->build();
        questFrame_->position = Vector(786.0f, 88.0f, 0.0f, 1.0f);
        status_->appendChild(questFrame_);
        growUpFrame_ = new GrowUpStatusFrame();
        growUpFrame_->build();
        growUpFrame_->position = Vector(786.0f, 198.0f, 0.0f, 1.0f);
        status_->appendChild(growUpFrame_);
    }
    setRoot(root);
    adoptRootTree();
    setState(kCreatedClosed);
    close(true);
    // Called from the constructor, this runs the update of this class. It brings lastState_ in
    // line with the current state before the manager gets the product; no slide is set yet, so no
    // row moves.
    update(0.0f);
    root->setOwnerProduct(this);
    if (GuiManager* manager = getGuiManager()) manager->addProduct(this);
}

GuiMainQuestList* GuiMainQuestMenu::childList() const {
    GuiManager* manager = getGuiManager();
    GuiProduct* child = manager && childId_ >= 0 ? manager->findProduct(childId_, false) : nullptr;
    return dynamic_cast<GuiMainQuestList*>(child);
}

// A list that has closed but is still held by the manager counts as not open, so the state is
// checked besides the pointer.
bool GuiMainQuestMenu::childOpen() const {
    GuiMainQuestList* child = childList();
    return child != nullptr && child->stateByte() != kClosed;
}

void GuiMainQuestMenu::update(float ms) {
    // This is the state at the end of the last update, so a change made between two updates
    // reaches onStateChanged too.
    const std::uint8_t previous = lastState_;
    GuiProduct::update(ms);
    lastState_ = stateByte();
    onStateChanged(&previous, &listener_);
    // A delay is a negative elapsed time: the row stays put until the sum reaches 0. After decide
    // it starts at -166.66, so the row rests for 166.66 ms and arrives at about 333 ms. The last
    // step sets elapsed to the duration, which puts the row exactly on slideEnd_ and ends the
    // slide.
    if (slideDuration_ > slideElapsed_) {
        slideElapsed_ += ms;
        if (slideElapsed_ >= 0.0f && count_ > 0) {
            GuiComponent* part = entries_[cursor_].part;
            float y = slideEnd_;
            if (slideElapsed_ < slideDuration_)
                y = slideFrom_ + (slideTo_ - slideFrom_) * Gf::easeSineIn(slideElapsed_ / slideDuration_);
            else
                slideElapsed_ = slideDuration_;
            part->position = Vector(0.0f, y, 0.0f, 1.0f);
            part->flags |= kObjectDirty;
            if (GuiManager* manager = getGuiManager()) manager->updateFingerCursor();
        }
    }
    // The list is the manager's to destroy once closed: it is looked up by its id.
    if (childId_ >= 0 && !childOpen()) {
        childId_ = -1;
        if (GuiManager* manager = getGuiManager()) manager->updateFingerCursor();
    }
}

void GuiMainQuestMenu::startSlide(float from, float to, float delay) {
    slideFrom_ = from;
    slideTo_ = slideEnd_ = to;
    slideElapsed_ = -delay;
    slideDuration_ = kSlideMs;
}

// decide hides the marks of all rows but acknowledges just the picked category, so this brings
// back the marks of the others that are still due.
void GuiMainQuestMenu::refreshMarks() {
    for (std::int32_t i = 0; i < count_; ++i)
        entries_[i].markLabel->setHidden(db::isCategoryAcknowledged(entries_[i].category));
}

void GuiMainQuestMenu::activate() {
    GuiProduct::activate();
    onActivate();
    onRefreshKeyGuide();
    refreshMarks();
    // The marker exists only after a decide, so the first activation skips the return slide. The
    // picked row goes from where it stands to its own place, row 2 to 128 + 2 * 28 = 184, while
    // the others fade in; their fade-out is stopped first so the two do not run together.
    if (count_ > 0 && cursorFrame_ != nullptr) {
        startSlide(entries_[cursor_].part->position.y, kFirstRowY + kRowPitch * float(cursor_), 0.0f);
        for (std::int32_t i = 0; i < count_; ++i) {
            if (i == cursor_) continue;
            entries_[i].part->stopAction(3);
            entries_[i].part->playAction(1);
        }
    }
    if (cursorFrame_ != nullptr) {
        cursorFrame_->detach();
        delete cursorFrame_;
        cursorFrame_ = nullptr;
    }
}

void GuiMainQuestMenu::onActivate() {
    if (count_ <= 0) return;
    // Help texts are indexed by category, not by row, since rows skip unavailable categories.
    if (GuiManager* manager = getGuiManager()) manager->setHelpText(kHelps[entries_[cursor_].category], nullptr, false);
}

void GuiMainQuestMenu::onRefreshKeyGuide() {
    if (GuiMainMenu* menu = mainMenu()) menu->setHeaderText("");
}

// The label's position is relative to its row, so both are added. Row 1 as constructed gives x -1
// + 118 - 24 = 93 and y 156 + 4 + 8 = 168. With no rows the result is all zeros.
void GuiMainQuestMenu::getCursorRect(Vector* out) {
    if (count_ <= 0 || entries_[cursor_].nameLabel == nullptr) {
        *out = Vector(0.0f, 0.0f, 0.0f, 0.0f);
        return;
    }
    const Vector& p = entries_[cursor_].part->position;
    const Vector& l = entries_[cursor_].nameLabel->position;
    *out = Vector(p.x + l.x - 24.0f, p.y + l.y + 8.0f, p.z + l.z, 1.0f);
}

void GuiMainQuestMenu::moveCursor(bool down) {
    if (count_ < 2 || childOpen()) return;
    // Adding count_ - 1 instead of subtracting 1 keeps the left side of % from going negative:
    // from row 0 of 3, up gives (0 + 2) % 3 = 2.
    cursor_ = down ? (cursor_ + 1) % count_ : (cursor_ + count_ - 1) % count_;
    onActivate();
    GuiManager* manager = getGuiManager();
    if (manager) {
        manager->updateFingerCursor();
        manager->playSE(kSoundCursor);
    }
}

void GuiMainQuestMenu::decide() {
    // An open list blocks a second one, which would overwrite childId_ and lose track of the
    // first.
    if (childOpen() || count_ <= 0 || entries_[cursor_].nameLabel == nullptr) return;
    Entry& e = entries_[cursor_];
    if (cursorFrame_ == nullptr) {
        auto* frame = makeLabel(0.0f, 0.0f);
        frame->setLiteral(">");
        cursorFrame_ = frame;
    } else {
        // A marker left from an earlier decide is reused, but leaves its old row before it is
        // appended to the new one.
        cursorFrame_->detach();
    }
    cursorFrame_->position = Vector(e.nameLabel->position.x - 24.0f, e.nameLabel->position.y, 0.0f, 1.0f);
    cursorFrame_->playAction(2);
    e.part->appendChild(cursorFrame_);
    for (std::int32_t i = 0; i < count_; ++i) {
        entries_[i].markLabel->setHidden(true);
        if (i == cursor_) continue;
        entries_[i].part->stopAction(1);
        entries_[i].part->playAction(3);
    }
    startSlide(e.part->position.y, kFirstRowY, kSlideMs);
    // The list destroys itself once closed: only its id is kept, looked up when needed.
    auto* list = new GuiMainQuestList(status_, e.category);
    childId_ = list->getId();
    list->open(false, true);
    GuiManager* manager = getGuiManager();
    if (manager) manager->playSE(kSoundDecide);
    if (GuiMainMenu* menu = mainMenu()) menu->playDecideEffectAtCursor();
    db::setCategoryAcknowledged(e.category, true);
}

void GuiMainQuestMenu::cancel() {
    close(false);
    if (GuiManager* manager = getGuiManager()) manager->playSE(kSoundCancel);
}

// One event leads to at most one action, confirm before cancel before movement. Confirm and cancel
// look at fresh presses, while the cursor follows the repeating bits, so holding a direction keeps
// it moving.
void GuiMainQuestMenu::handleButtons(std::uint32_t pressed, std::uint32_t repeated) {
    if (pressed & io::confirmButtonMask)
        decide();
    else if (pressed & io::cancelButtonMask)
        cancel();
    else if (repeated & 0x1u)
        moveCursor(false);
    else if (repeated & 0x2u)
        moveCursor(true);
}

}  // namespace vireo::gui
