/*
 * Turns pad input into moves over a "|"-separated list of entries and into answers for a command
 * listener. The shared input listener finds the menu through the product's accessor and calls one
 * action; decide, cancel and the third button each play their sound, ask the command listener and
 * close the menu unless it answers 1. The selection is a visible row plus a scroll offset, and
 * their sum is the entry's index. The provider has to be there before build, which otherwise does
 * nothing.
 */
#include <app/common/gui/product/GuiChoiceMenu.h>

#include <app/common/gui/GuiManager.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/io/Hid.h>

#include <algorithm>
#include <cstring>

namespace vireo::gui {
namespace {

constexpr std::int32_t kSoundCancel = 3;
constexpr std::int32_t kSoundDecide = 4;
constexpr std::int32_t kSoundCursor = 5;

// Stands in when no listener is set: 0 lets the menu close after a decide or cancel, 1 keeps it
// open on the third button.
class DefaultCommands final : public GuiChoiceMenu::CommandListener {
public:
    std::int32_t onDecide(GuiChoiceMenu*) override { return 0; }
    std::int32_t onCancel(GuiChoiceMenu*) override { return 0; }
    std::int32_t onThirdButton(GuiChoiceMenu*) override { return 1; }
};

DefaultCommands& defaultCommands() {
    static DefaultCommands listener;
    return listener;
}

// One listener serves every menu: it finds the menu through the screen it is handed.
class ChoiceMenuHidListener final : public GuiProduct::HidListener {
public:
    void onInput(std::uint32_t hidId, GuiProduct* product) override {
        auto* menu = product ? static_cast<GuiChoiceMenu*>(product->getAccessor(kAccessChoiceMenu)) : nullptr;
        io::Hid* hid = io::getHid();
        io::PadState* pad = hid && hidId >= GuiProduct::kFirstPadHidId ? hid->pads[hidId - GuiProduct::kFirstPadHidId]
                                                                       : nullptr;
        if (!menu || !pad) return;
        GuiManager* manager = getGuiManager();
        const std::uint32_t pressed = manager->maskInput(pad->pressed);
        const std::uint32_t moves = manager->maskInput(pad->repeated);
        // One action at most comes from each input: confirm wins over cancel, and any button over
        // a move. Moves read the repeated bits, the buttons only the pressed ones.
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
    // The second byte of a pair may have the value of '|' and must not split an entry. A lone lead
    // byte before the terminator steps by one, so the walk cannot pass the end.
    return (static_cast<unsigned char>(text[i]) & 0x80) && text[i + 1] != '\0' ? i + 2 : i + 1;
}

}  // namespace

GuiChoiceMenu::GuiChoiceMenu() : GuiProduct("#ChoiceMenu"), commands_(&defaultCommands()) { setRoot(new GuiFrame()); }

void GuiChoiceMenu::setCommandListener(CommandListener* listener) {
    // Null puts the default back, so commands_ can be called without a test. The pointer is kept
    // as it is: a listener has to outlive its use here or be replaced first.
    commands_ = listener ? listener : &defaultCommands();
}

void GuiChoiceMenu::build(std::int32_t x, std::int32_t y, const char* title, const char* entries,
                          std::int32_t padIndex, bool plainText, std::int32_t buttonPart) {
    if (!getProvider()) return;
    padIndex_ = padIndex;
    buttonPart_ = buttonPart;
    if (GuiComponent* root = getRoot()) {
        root->position = Vector(float(x), float(y), 0.0f, 1.0f);
        root->flags |= kObjectDirty;
    }
    title_.set(title ? title : "", plainText);
    if (entries) {
        entries_.set(entries, plainText);
        const char* text = entries_.text();
        if (text && text[0] != '\0') {
            std::int32_t bars = 0;
            // "Yes|No" has one bar and so two entries; a bar at the end adds an empty last entry.
            for (std::size_t i = 0; text[i] != '\0'; i = stepOver(text, i))
                if (text[i] == '|') ++bars;
            entryCount_ = bars + 1;
            visibleRows_ = std::min(kMaxRows, entryCount_);
        }
    }
    // No rows without entries: a decide then answers index 0.
    currentRow_ = entryCount_ > 0 ? 0 : -1;
    built_ = true;
    // The base versions are called by name, so this class's own update does not run yet. The
    // manager is given the menu last, after onBuilt has finished.
    GuiProduct::close(true);
    setState(kCreatedClosed);
    GuiProduct::update(0.0f);
    onBuilt();
    getGuiManager()->addProduct(this);
}

bool GuiChoiceMenu::entryRange(std::int32_t index, std::size_t* start, std::size_t* length) const {
    const char* text = entries_.text();
    if (!text || index < 0) return false;
    std::int32_t entry = 0;
    std::size_t begin = 0;
    for (std::size_t i = 0;; i = stepOver(text, i)) {
        // The terminator closes an entry just as a bar does. For index 1 of "Yes|No", the bar at 3
        // sets begin to 4 and the end at 6 gives length 2. The outputs are written only when the
        // entry is found.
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
    if (row < 0 || row >= visibleRows_ || row >= entryCount_ || !entryRange(row + scrollOffset_, &start, &length))
        return std::string();
    return std::string(entries_.text() + start, length);
}

// The row moves first; at the edge it stays and the list scrolls under it, and at the end of the
// list the selection wraps. With 10 entries in 4 rows, up from the first entry gives row 3 and
// offset 6, which is entry 9; down from there gives row 0 and offset 0. A menu without entries has
// row -1 and does not move.
void GuiChoiceMenu::moveSelection(std::int32_t steps) {
    if (steps == 0 || currentRow_ < 0) return;
    const std::int32_t old = currentRow_;
    const std::int32_t total = entryCount_, rows = visibleRows_;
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
        if (currentRow_ == old) break;
    }
    onSelectionMoved();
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
    // Set before the call, so it already holds while the listener runs.
    cancelled_ = 1;  // kept even when the listener keeps the menu open
    if (commands_->onCancel(this) != 1) close(false);
}

void GuiChoiceMenu::onThirdButton() {
    getGuiManager()->playSE(kSoundDecide);
    if (commands_->onThirdButton(this) != 1) close(false);
}

void GuiChoiceMenu::update(float ms) {
    // The base goes first, so the state compared and then remembered is the one this update
    // leaves.
    GuiProduct::update(ms);
    onStateChanged(&seenState_, &hidListener());
    seenState_ = stateByte();
}

// Gives an all-zero rectangle when no row is selected. The scroll offset plays no part, as the row
// is counted within the view: for a root at (100, 50) and a pitch of 30, row 2 gives x 90 and y
// 125.
void GuiChoiceMenu::getCursorRect(Vector* out) {
    GuiComponent* root = getRoot();
    if (currentRow_ < 0 || !root) {
        *out = Vector(0.0f, 0.0f, 0.0f, 0.0f);
        return;
    }
    // The row stands at (0, row × pitch, 0, 1) in the root's panel.
    const Vector& at = root->position;
    *out = Vector(at.x - 10.0f, at.y + float(currentRow_ * rowPitch_) + 15.0f, at.z, at.w + 1.0f + 1.0f);
}

}  // namespace vireo::gui
