/*
 * Holds the text being typed and its cursor, and edits both for the keyboard side and for the pad.
 * The text is kept in the game's multibyte form and cursor_ is a byte offset that must stay on a
 * character boundary, so movements and deletions go by whole characters. Insertions and deletions
 * leave the caret position to the caller, who calls updateCaret afterwards. Accept and cancel
 * close the window at once, and its owner then reads cancelled.
 */
#include <app/osdep/win/osk/TextInputWindow.h>

#include <app/common/io/Hid.h>

namespace vireo::io::osk {
namespace {

enum Sound : std::int32_t { kSoundCancel = 3, kSoundAccept = 4, kSoundLeft = 5, kSoundDelete = 74 };

}  // namespace

TextInputWindow::TextInputWindow() : gui::GuiProduct("#TextInputWin"), language_(gui::util::currentTextLanguage()) {}

TextInputWindow::~TextInputWindow() {
    if (emulationSaved_) close(true);  // destroyed while open: the pads get their keyboard back
}

void TextInputWindow::open(bool immediate, bool withInput) {
    // Each pad's keyboardEmulation is saved and set to 0 until close writes it back. A second open
    // without a close between them would save the zeros.
    if (Hid* hid = getHid()) {
        for (int i = 0; i < 2; ++i) {
            if (!hid->pads[i]) continue;
            savedEmulation_[i] = hid->pads[i]->keyboardEmulation;
            hid->pads[i]->keyboardEmulation = 0;
        }
        emulationSaved_ = true;
    }
    text_.clear();
    cursor_ = 0;
    cancelled_ = 0;
    GuiProduct::open(immediate, withInput);
    setState(kActive);
    updateCaret();
}

void TextInputWindow::close(bool immediate) {
    if (emulationSaved_) {
        if (Hid* hid = getHid())
            for (int i = 0; i < 2; ++i)
                if (hid->pads[i]) hid->pads[i]->keyboardEmulation = savedEmulation_[i];
        // Cleared so that a repeated close, or the destructor after one, does not write the saved
        // values again.
        emulationSaved_ = false;
    }
    GuiProduct::close(immediate);
    setState(kClosed);
}

void TextInputWindow::Listener::onInput(std::uint32_t hidId, gui::GuiProduct*) {
    Hid* hid = getHid();
    // HID ids start at 1 and the pads at 0, so id 2 reads pads[1]; other ids are ignored.
    PadState* pad = hid && hidId >= 1 && hidId <= 2 ? hid->pads[hidId - 1] : nullptr;
    if (pad) owner_->onInput({pad->pressed, pad->repeated});
}

std::int32_t TextInputWindow::length() const { return gui::util::textToWide(nullptr, text_.c_str(), language_); }

void TextInputWindow::insert(const char16_t* units, std::int32_t count) {
    if (!units || count <= 0) return;
    // Two bytes are reserved per UTF-16 unit and one for the terminator, so 3 units get 7 bytes.
    std::string bytes(std::size_t(count) * 2 + 1, '\0');
    const std::int32_t n = gui::util::wideToText(bytes.data(), std::int32_t(bytes.size()), units, count, language_);
    text_.insert(std::size_t(cursor_), bytes.data(), std::size_t(n));
    // n counts bytes, not units, which is what the cursor needs to stand just after the inserted
    // text.
    cursor_ += n;
}

// Characters are only known walking from the start: a trail byte may look like a lead byte.
std::int32_t TextInputWindow::previousCharacter() const {
    // With a one-byte character followed by a two-byte one and the cursor at 3, the walk visits 0
    // and 1 and returns 1. At the start of the text it returns -1.
    std::int32_t at = 0, previous = -1;
    while (at < cursor_) {
        previous = at;
        const std::int32_t length = gui::util::textCharacterLength(text_.c_str() + at);
        // A length of 0 or less would never advance the walk, so it ends there.
        if (length <= 0) break;
        at += length;
    }
    return previous;
}

void TextInputWindow::backspace() {
    const std::int32_t start = previousCharacter();
    if (start < 0) return;
    text_.erase(std::size_t(start), std::size_t(cursor_ - start));
    cursor_ = start;
    gui::getGuiManager()->playSound(kSoundDelete);
}

void TextInputWindow::moveLeft() {
    const std::int32_t start = previousCharacter();
    if (start < 0) return;
    cursor_ = start;
    gui::getGuiManager()->playSound(kSoundLeft);
}

void TextInputWindow::moveRight() {
    const std::int32_t length = gui::util::textCharacterLength(text_.c_str() + cursor_);
    if (length <= 0) return;
    cursor_ += length;
    gui::getGuiManager()->playCursorSound();
}

void TextInputWindow::accept() {
    if (!isActive()) return;
    gui::getGuiManager()->playSound(kSoundAccept);
    close(true);
}

void TextInputWindow::cancel() {
    if (!isActive()) return;
    // Set before close, since the owner reads it as soon as it sees the closed state.
    cancelled_ = 1;
    gui::getGuiManager()->playSound(kSoundCancel);
    close(true);
}

void TextInputWindow::updateCaret() {
    const std::string before = text_.substr(0, std::size_t(cursor_));
    std::int32_t width = gui::getGuiManager()->measureTextWidth(before.c_str());
    // The caret stays within 0 and kMaxTextWidth whatever the measurement gives.
    if (width < 0) width = 0;
    if (width > gui::GuiManager::kMaxTextWidth) width = gui::GuiManager::kMaxTextWidth;
    caretX_ = width;
}

void TextInputWindow::onInput(const gui::GuiInputEvent& event) {
    if (!isActive()) return;
    // One event does at most one thing, and confirm wins over cancel when both are pressed. The
    // pad only moves the cursor or closes the window, so the result buffer needs no new copy here.
    if (event.pressed & confirmButtonMask) {
        accept();
    } else if (event.pressed & cancelButtonMask) {
        cancel();
    } else if (event.moves & pad::kLeftButtonLeft) {
        moveLeft();
        updateCaret();
    } else if (event.moves & pad::kLeftButtonRight) {
        moveRight();
        updateCaret();
    }
}

}  // namespace vireo::io::osk
