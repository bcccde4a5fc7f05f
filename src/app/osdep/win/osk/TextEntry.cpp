/*
 * Runs one text entry from creation to result, owning the title, the initial text, the result
 * buffer and the OskImpl that fills it. The window closes itself on accept or cancel; update
 * notices that, records the outcome and frees the window, after which isDone reports true. Result
 * and text must be read before destroy, which frees both.
 */
#include <app/osdep/win/osk/TextEntry.h>

#include <Kiva/Engine/Memory/EngineLog.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/util/GuiTextConvert.h>
#include <app/osdep/win/osk/OskImpl.h>
#include <app/osdep/win/osk/TextInputWindow.h>

namespace vireo::io::osk {
namespace {

void setTextEntryActive(bool on) { gui::getGuiManager()->setInputState(gui::GuiManager::kTextEntryActive, on); }

}  // namespace

TextEntry::~TextEntry() { destroy(); }

void TextEntry::publish() {
    gui::GuiTextEntry::setFactory([]() -> gui::GuiTextEntry* { return new TextEntry(); });
}

bool TextEntry::create(const char* title, std::int32_t maxLength) {
    if (impl_) return false;
    if (maxLength < 1) {
        Varn::Kiva::Engine::EngineLog("[TextEntry] a maximum length below 1 is refused\n", 1);
        return false;
    }
    const std::int32_t language = gui::util::currentTextLanguage();
    // The first call has no buffer and only measures; the second converts into an array of that
    // length plus the terminator.
    const std::int32_t titleLength = gui::util::textToWide(nullptr, title, language);
    title_ = new char16_t[std::size_t(titleLength) + 1];
    gui::util::textToWide(title_, titleLength + 1, title, language);
    input_ = new char16_t[std::size_t(maxLength) + 1]();
    result_ = new char16_t[std::size_t(maxLength) + 1]();
    maxLength_ = maxLength;
    // OskImpl borrows result_ and writes through it, so destroy deletes the OskImpl before the
    // buffers.
    impl_ = new OskImpl(result_, maxLength);
    return true;
}

void TextEntry::open(const char* initialText) {
    if (!impl_) return;
    setTextEntryActive(true);
    gui::util::textToWide(input_, maxLength_ + 1, initialText, gui::util::currentTextLanguage());
    impl_->openWindow();
}

void TextEntry::update() {
    if (!impl_ || !impl_->window()) return;
    TextInputWindow* window = impl_->window();
    // The window is deleted here and not on accept or cancel, because those still run inside the
    // window's own methods.
    if (window->stateByte() != gui::GuiProduct::kClosed) return;
    impl_->setResult(window->cancelled() ? 1 : 0);
    impl_->destroyWindow();
}

// This is more than a query: a true answer also clears the GUI's text-entry state. It is true
// before open as well.
bool TextEntry::isDone() {
    if (impl_ && impl_->window()) return false;
    setTextEntryActive(false);
    return true;
}

std::int32_t TextEntry::getResult() const { return impl_ ? impl_->result() : 1; }

void TextEntry::getText(char* buffer, std::int32_t capacity) const {
    if (!buffer || capacity <= 0) return;
    if (!result_) {
        buffer[0] = 0;
        return;
    }
    gui::util::wideToText(buffer, capacity, result_, maxLength_, gui::util::currentTextLanguage());
}

void TextEntry::destroy() {
    // A second call, or one after a refused create, returns before touching the GUI's state.
    if (!impl_ && !title_) return;
    setTextEntryActive(false);
    delete impl_;
    impl_ = nullptr;
    delete[] title_;
    delete[] input_;
    delete[] result_;
    title_ = input_ = result_ = nullptr;
    maxLength_ = 0;
}

}  // namespace vireo::io::osk
