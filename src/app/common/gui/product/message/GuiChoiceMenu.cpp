/*
 * Shows a list of entries, cut from one string at '|', as a column of buttons and runs it from the
 * pad. build must come first: it makes the rows, labels and slide action and hands the menu to the
 * manager. There are at most kMaxRows buttons; longer lists scroll by changing scrollOffset_,
 * after which relabel points the same buttons at other entries. Pad input arrives through one
 * shared listener, which calls the move, decide and cancel methods. These last ask the command
 * listener, whose answer of 1 keeps the menu open.
 */
#include <app/common/gui/product/message/GuiChoiceMenu.h>

#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/load/GuiResourceProvider.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/util/GuiColorUtil.h>
#include <app/common/gui/util/GuiTreeUtil.h>
#include <app/common/io/Hid.h>

#include <algorithm>
#include <cstring>

namespace vireo::gui {
namespace {

constexpr std::int32_t kSoundCancel = 3;
constexpr std::int32_t kSoundDecide = 4;
constexpr std::int32_t kSoundCursor = 5;

constexpr std::uint32_t kActionIn = 1, kActionLoop = 2;
constexpr std::uint32_t kSlotFlagReverse = 0x04, kSlotFlagHold = 0x08, kSlotFlagCurrent = 0x20;
constexpr std::int32_t kSystemFontSlot = 1;
constexpr std::uint32_t kOldFormatBelow = 2;

// Used when no listener is set: decide and cancel close the menu, while the third button answers 1
// and leaves it open.
class DefaultCommands final : public GuiChoiceMenu::CommandListener {
public:
    std::int32_t onDecide(GuiProduct*) override { return 0; }
    std::int32_t onCancel(GuiProduct*) override { return 0; }
    std::int32_t onThirdButton(GuiProduct*) override { return 1; }
};

void putWord(std::uint8_t* at, std::uint32_t value) {
    // Writes the low byte first whatever the host's byte order: 30 becomes 1E 00 00 00.
    for (int i = 0; i < 4; ++i) at[i] = std::uint8_t(value >> (8 * i));
}

void useSystemFont(GuiLabel* label) {
    // A null label or one of another kind fails the cast and is left as it is.
    if (auto* text = dynamic_cast<GuiTextLabel*>(label)) text->fontSlot = kSystemFontSlot;
}

DefaultCommands& defaultCommands() {
    static DefaultCommands listener;
    return listener;
}

// One listener serves every menu: it finds the menu through the screen it is handed.
class ChoiceMenuHidListener final : public GuiProduct::HidListener {
public:
    void onInput(std::uint32_t hidId, GuiProduct* product) override {
        // The accessor's result is cast without a check, so a product must answer
        // kAccessChoiceMenu with a GuiChoiceMenu or null.
        auto* menu = product ? static_cast<GuiChoiceMenu*>(product->getAccessor(kAccessChoiceMenu)) : nullptr;
        io::Hid* hid = io::getHid();
        io::PadState* pad = hid && hidId >= GuiProduct::kFirstPadHidId ? hid->pads[hidId - GuiProduct::kFirstPadHidId]
                                                                       : nullptr;
        if (!menu || !pad) return;
        GuiManager* manager = getGuiManager();
        const std::uint32_t pressed = manager->maskInput(pad->pressed);
        // Moves read the repeating state, so a held direction keeps the cursor going, while the
        // buttons act on a fresh press. The chain below runs one action per call: confirm and
        // cancel pressed together just decide.
        const std::uint32_t moves = manager->maskInput(pad->repeated);
        if (pressed & io::confirmButtonMask)
            menu->decide();
        else if (pressed & io::cancelButtonMask)
            menu->cancel();
        else if (pressed & GuiChoiceMenu::kThirdButton)
            menu->onThirdButton();
        else if (moves & io::pad::kLeftButtonUp)
            menu->moveUp();
        else if (moves & io::pad::kLeftButtonDown)
            menu->moveDown();
    }
};

ChoiceMenuHidListener& hidListener() {
    static ChoiceMenuHidListener listener;
    return listener;
}

// A byte with the high bit set starts a two-byte character: its second byte is skipped.
std::size_t stepOver(const char* text, std::size_t i) {
    // A '|' as the second byte of a character is thereby not taken for a separator. A lead byte
    // right before the terminator advances by one, so the caller's loop still meets the end.
    return (static_cast<unsigned char>(text[i]) & 0x80) && text[i + 1] != '\0' ? i + 2 : i + 1;
}

}  // namespace

GuiChoiceMenu::GuiChoiceMenu() : GuiProduct("#ChoiceMenu"), commands_(&defaultCommands()) { setRoot(new GuiFrame()); }

void GuiChoiceMenu::setCommandListener(CommandListener* listener) {
    // commands_ is never null, so decide and cancel call it unchecked. The listener is not owned
    // and has to stay valid while the menu can use it.
    commands_ = listener ? listener : &defaultCommands();
}

// Without a provider it returns with nothing built and the menu does not reach the manager. The
// old resource format supplies the root as part 0 and a row as part 1; otherwise the root is a
// plain frame and buttonPart names the row.
void GuiChoiceMenu::build(std::int32_t x, std::int32_t y, const char* title, const char* entries,
                          std::int32_t padIndex, bool plainText, std::int32_t buttonPart) {
    GuiResourceProvider* provider = getProvider();
    if (!provider) return;
    padIndex_ = padIndex;
    buttonPart_ = buttonPart;
    GuiManager* manager = getGuiManager();
    const bool oldFormat = provider->formatWord() < kOldFormatBelow;
    GuiComponent* root = nullptr;
    if (oldFormat) {
        GuiActionObject* tree = provider->createPartsFrom(0, -1);
        root = tree ? tree->asComponent() : nullptr;
        // A tree that is no component cannot be the root; it is deleted here and a plain frame
        // takes its place.
        if (!root) delete tree;
    }
    if (!root) root = new GuiFrame();
    setRoot(root);
    root->position = Vector(float(x), float(y), 0.0f, 1.0f);
    root->flags |= kObjectDirty;

    const GuiFont& font = manager->getFont(kSystemFontSlot);
    title_.set(title ? title : "", plainText);
    auto* titleLabel = new GuiTextLabel();
    titleLabel->fontSlot = kSystemFontSlot;
    titleLabel->textId = titleText();
    // No resource gives the title its look: white, or its glyphs draw fully transparent.
    for (auto& colour : titleLabel->colors) colour[0] = colour[1] = colour[2] = colour[3] = 0xff;
    // One font cell above the root's origin, as the first row stands at y 0.
    titleLabel->position = Vector(0.0f, -float(font.cell), 0.0f, 1.0f);
    root->appendChild(titleLabel);
    titleLabel_ = titleLabel;
    panel_ = new GuiPanel();
    root->appendChild(panel_);

    if (entries) {
        entries_.set(entries, plainText);
        const char* text = entries_.text();
        if (text && text[0] != '\0') {
            // "Yes|No" has one bar and so two entries. An empty string does not get here and would
            // otherwise count as one entry.
            std::int32_t bars = 0;
            for (std::size_t i = 0; text[i] != '\0'; i = stepOver(text, i))
                if (text[i] == '|') ++bars;
            entryCount_ = bars + 1;
            visibleRows_ = std::min(kMaxRows, entryCount_);
        }
    }
    const std::int32_t rows = rowCount();
    for (std::int32_t j = 0; j < rows; ++j) {
        GuiActionObject* tree = provider->createPartsFrom(oldFormat ? 1 : buttonPart, -1);
        GuiButton* button = nullptr;
        if (tree && tree->asComponent()) button = util::asButton(tree->asComponent());
        if (!button) {
            // A tree that is no button becomes the art of one.
            button = new GuiButton(tree);
            if (!button) {
                delete tree;
                continue;
            }
        }
        button->buttonFlags |= GuiButton::kPressEnabled;  // the rows' push plays
        rows_[j] = button;
        // The row's text is the art's label; the empty one a bare button makes is the last resort.
        rowLabels_[j] = nullptr;
        for (GuiActionObject* c = button->getFirstChild(); c && !rowLabels_[j]; c = c->getNextSibling())
            if (c != button->label) rowLabels_[j] = util::findLabel(c);
        if (!rowLabels_[j]) rowLabels_[j] = button->label;
        useSystemFont(rowLabels_[j]);
        int tallest = 0;
        button->getMaxHeight(&tallest);
        // Row height plus a gap of 8: art 32 high gives rows at 0, 40 and 80. The value of the
        // last row remains for the slide and for getCursorRect.
        rowPitch_ = tallest + 8;
        button->position = Vector(0.0f, float(j * rowPitch_), 0.0f, 1.0f);
        button->flags |= kObjectDirty;
        panel_->appendChild(button);
    }
    // No rows without entries: a decide then answers index 0.
    currentRow_ = rows > 0 ? 0 : -1;
    relabel();
    // A slide is made only when some entries do not fit. It is added to the panel, though the
    // later play and stop calls go to the root.
    if (entryCount_ > visibleRows_) {
        // Played forward the slide moves the panel up by one row in 30 frames.
        putWord(slideTrack_ + 0x00, 1);  // key type: y position
        putWord(slideTrack_ + 0x08, 2);
        putWord(slideTrack_ + 0x10, 0x20);
        putWord(slideTrack_ + 0x14, 0x40);
        const float offset = -float(rowPitch_);
        std::uint32_t bits = 0;
        // The track stores the offset as the bits of a float, so they are copied and not
        // converted: a pitch of 40 gives -40.0, stored as 0xC2200000.
        std::memcpy(&bits, &offset, 4);
        putWord(slideTrack_ + 0x40, 30);
        putWord(slideTrack_ + 0x44, bits);
        const GuiKeyTrack track(slideTrack_, 0);
        panel_->addAction(GuiAction::create(kActionSlide, &track, 1, 0));
    }
    root->setOwnerProduct(this);
    built_ = true;
    GuiProduct::close(true);
    setState(kCreatedClosed);
    GuiProduct::update(0.0f);
    onBuilt();
    // Comes last, so that the manager receives a menu whose rows, labels and closed state are all
    // in place.
    manager->addProduct(this);
}

void GuiChoiceMenu::relabel() {
    const char* text = entries_.text();
    if (!text || text[0] == '\0') return;
    std::int32_t entry = 0;
    std::size_t begin = 0;
    for (std::size_t i = 0;; i = stepOver(text, i)) {
        if (text[i] != '\0' && text[i] != '|') continue;
        // Called for every entry, with setRowText dropping those outside the window. With
        // scrollOffset_ 2, entry 3 goes to row 1, and entry 0 would be row -2.
        setRowText(entry - scrollOffset_, entry, begin);
        if (text[i] == '\0') break;
        ++entry;
        begin = i + 1;
    }
}

void GuiChoiceMenu::setRowText(std::int32_t row, std::int32_t entry, std::size_t offset) {
    if (entry < scrollOffset_ || entry >= scrollOffset_ + visibleRows_) return;
    GuiLabel* label = rowLabel(row);
    if (!label || !entries_.text()) return;
    // The label points into the shared entries_ string and gets no copy of its entry, so it must
    // stop at the bar or it would draw the following entries too. For the same reason entries_
    // must not change while the labels are in use.
    label->textPrimitive().stopAtBar = true;
    label->textId = entries_.text() + offset;
    label->flags |= kObjectDirty;
}

// Selecting starts the push action and deselecting ends it, so moveSelection unmarks the old row
// before it marks the new one. A row without a button is ignored.
void GuiChoiceMenu::markRow(std::int32_t row, bool selected) {
    GuiButton* button = rowButton(row);
    if (!button) return;
    button->selected = selected;
    if (selected) {
        button->playAction(kActionPush);
        button->setActionPlayFlags(kActionPush, kSlotFlagCurrent, true);
    } else {
        button->stopAction(kActionPush);
        button->playAction(kActionUnselect);
    }
}

void GuiChoiceMenu::close(bool immediate) {
    if (currentRow_ >= 0)
        if (GuiComponent* root = getRoot()) root->stopAction(kActionSlide);
    GuiProduct::close(immediate);
}

void GuiChoiceMenu::updateOpening(float) {
    GuiComponent* root = getRoot();
    // Waits for the opening animation: the menu becomes active on the first call that finds no
    // action playing on the root.
    if (root && root->isAnyActionPlaying(0)) return;
    if (root) {
        root->stopAction(kActionIn);
        root->playAction(kActionLoop);
        if (currentRow_ >= 0) {
            if (GuiButton* button = rowButton(currentRow_)) button->selected = true;
            root->playAction(kActionSlide);
            root->setActionPlayFlags(kActionSlide, kSlotFlagCurrent, true);
            // Held at its start: played forward the slide would leave the panel a row up,
            // its first row over the title and away from the finger cursor.
            root->setActionPlayFlags(kActionSlide, kSlotFlagHold, true);
        }
    }
    setState(kActive);
}

// Gives byte positions, with the bar left out: index 1 of "Yes|No" starts at 4 with length 2. An
// index past the last entry returns false and leaves the outputs alone.
bool GuiChoiceMenu::entryRange(std::int32_t index, std::size_t* start, std::size_t* length) const {
    const char* text = entries_.text();
    if (!text || index < 0) return false;
    std::int32_t entry = 0;
    std::size_t begin = 0;
    for (std::size_t i = 0;; i = stepOver(text, i)) {
        if (text[i] != '\0' && text[i] != '|') continue;
        if (entry == index) {
            *start = begin;
            *length = i - begin;
            return true;
        }
        if (text[i] == '\0') return false;
        ++entry;
        begin = i + 1;
    }
}

std::string GuiChoiceMenu::rowText(std::int32_t row) const {
    std::size_t start = 0, length = 0;
    // The check against entryCount_ also covers an empty string, for which entryRange would still
    // report an empty entry 0.
    if (row < 0 || row >= visibleRows_ || row >= entryCount_ || !entryRange(row + scrollOffset_, &start, &length))
        return std::string();
    return std::string(entries_.text() + start, length);
}

void GuiChoiceMenu::moveSelection(std::int32_t steps) {
    if (steps == 0 || currentRow_ < 0) return;
    const std::int32_t old = currentRow_;
    const std::int32_t total = entryCount_, rows = visibleRows_;
    markRow(old, false);
    GuiComponent* root = getRoot();
    if (root) {
        root->stopAction(kActionSlide);
        root->playAction(kActionSlide);
        root->setActionPlayFlags(kActionSlide, kSlotFlagCurrent, true);
    }
    const std::int32_t offsetBefore = scrollOffset_;
    // The cursor moves within the window first, then the window scrolls, and at the end of the
    // list both wrap. With 5 entries in 3 rows, going up from entry 0 gives row 2 and offset 2,
    // which is entry 4; going down from there returns to row 0 and offset 0.
    for (std::int32_t n = steps < 0 ? -steps : steps; n > 0; --n) {
        if (steps < 0) {
            if (currentRow_ > 0) {
                --currentRow_;
            } else if (scrollOffset_ >= 1) {
                --scrollOffset_;
            } else {
                currentRow_ = rows - 1;
                scrollOffset_ = total < rows ? 0 : total - rows;
            }
        } else {
            if (currentRow_ < rows - 1) {
                ++currentRow_;
            } else if (scrollOffset_ + rows < total) {
                ++scrollOffset_;
            } else {
                currentRow_ = 0;
                scrollOffset_ = 0;
            }
        }
        relabel();
        // A scroll leaves the cursor on its row, so a move of several steps that begins at the
        // edge scrolls one entry and ends here.
        if (currentRow_ == old) break;
    }
    if (root) {
        // The slide runs only when the rows scrolled up: reversed, the panel comes down from
        // a row above into place. Any other move holds it at its start, at rest: a held slide
        // that is also reversed shows its end pose (the panel a row up, away from the finger
        // cursor), and played forward it ends there.
        const bool scrolledUp = steps < 0 && scrollOffset_ < offsetBefore && currentRow_ == 0;
        root->setActionPlayFlags(kActionSlide, kSlotFlagReverse, scrolledUp);
        root->setActionPlayFlags(kActionSlide, kSlotFlagHold, !scrolledUp);
    }
    markRow(currentRow_, true);
    onSelectionMoved();
    // Comes after the row is final, since getCursorRect derives the position from currentRow_.
    getGuiManager()->updateFingerCursor();
}

void GuiChoiceMenu::moveUp() {
    getGuiManager()->playSE(kSoundCursor);
    moveSelection(-1);
}

void GuiChoiceMenu::moveDown() {
    getGuiManager()->playSE(kSoundCursor);
    moveSelection(1);
}

void GuiChoiceMenu::decide() {
    getGuiManager()->playSE(kSoundDecide);
    if (commands_->onDecide(this) != 1) close(false);
}

void GuiChoiceMenu::cancel() {
    getGuiManager()->playSE(kSoundCancel);
    // Set before the listener is called, so the listener can already see it.
    cancelled_ = 1;  // kept even when the listener keeps the menu open
    if (commands_->onCancel(this) != 1) close(false);
}

void GuiChoiceMenu::onThirdButton() {
    getGuiManager()->playSE(kSoundDecide);
    if (commands_->onThirdButton(this) != 1) close(false);
}

void GuiChoiceMenu::update(float ms) {
    GuiProduct::update(ms);
    onStateChanged(&seenState_, &hidListener());
    // Stored after onStateChanged has compared it with the present state; stored earlier, a change
    // would go unnoticed.
    seenState_ = stateByte();
}

// Adds the root's and the row's positions, then shifts 10 left and 15 down. With the root at (100,
// 200) and row 1 at a pitch of 40 this gives (90, 255). The panel's own slide offset is not
// included, and with no row selected the result is all zeros.
void GuiChoiceMenu::getCursorRect(Vector* out) {
    GuiComponent* root = getRoot();
    if (currentRow_ < 0 || !root) {
        *out = Vector(0.0f, 0.0f, 0.0f, 0.0f);
        return;
    }
    const Vector& at = root->position;
    const GuiButton* row = rowButton(currentRow_);
    // A row stands at (0, row x pitch, 0, 1) in the panel.
    const Vector rowAt = row ? row->position : Vector(0.0f, float(currentRow_ * rowPitch_), 0.0f, 1.0f);
    *out = Vector(at.x + rowAt.x - 10.0f, at.y + rowAt.y + 15.0f, at.z + rowAt.z, at.w + rowAt.w + 1.0f);
}

}  // namespace vireo::gui
