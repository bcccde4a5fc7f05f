/*
 * Keeps clipboard text in two forms, UTF-16 and code page 932, and converts when the form asked
 * for is not there. With a display open, calls go to the desktop clipboard through SDL, which
 * deals in UTF-8. Without one, they use a store inside the process, guarded by a mutex, and the
 * setters replace both forms of it through testing::setClipboardForms.
 */
#include <plat/window/Clipboard.h>
#include <plat/window/Display.h>
#include <plat/window/Testing.h>
#include <plat/text/Cp932.h>

#include <SDL.h>

#include <cstring>
#include <mutex>
#include <optional>

namespace plat::window {
namespace {

struct Stored {
    std::mutex lock;
    // An empty optional means the form is absent, which differs from a present but empty string.
    std::optional<std::u16string> unicode;
    std::optional<std::string> ansi;
};
Stored& stored() {
    // Never deleted, so it stays usable while other static objects are destroyed at exit.
    static Stored* s = new Stored();
    return *s;
}

std::string toAnsi(const std::u16string& text) {
    // The first call has no output buffer and gives the length; the second fills a string of that
    // size.
    const std::size_t need = text::encodeCp932(text.data(), text.size(), nullptr, 0, '?');
    std::string out(need, '\0');
    text::encodeCp932(text.data(), text.size(), out.data(), out.size(), '?');
    return out;
}

std::u16string fromAnsi(const std::string& text) {
    const std::size_t need = text::decodeCp932(text.data(), text.size(), nullptr, 0, u'\uFFFD');
    std::u16string out(need, u'\0');
    text::decodeCp932(text.data(), text.size(), out.data(), out.size(), u'\uFFFD');
    return out;
}

// UTF-8 to UTF-16; a malformed byte becomes U+FFFD.
std::u16string fromUtf8(const char* s) {
    const std::size_t length = std::strlen(s);
    std::u16string out(text::decodeUtf8(s, length, nullptr, 0, u'\uFFFD'), u'\0');
    text::decodeUtf8(s, length, out.data(), out.size(), u'\uFFFD');
    return out;
}

std::string toUtf8(const std::u16string& text) {
    std::string out;
    char buffer[4];
    for (char16_t unit : text) out.append(buffer, text::putUtf8(unit, buffer));
    return out;
}

bool desktopText(std::u16string* out) {
    if (!SDL_HasClipboardText()) return false;
    char* text = SDL_GetClipboardText();
    if (!text) return false;
    *out = fromUtf8(text);
    // SDL allocated this string, so SDL_free must release it, after the copy is made.
    SDL_free(text);
    return true;
}

}  // namespace

bool getClipboardUnicode(std::u16string* out) {
    out->clear();
    if (displayOpen()) return desktopText(out);
    Stored& s = stored();
    std::lock_guard<std::mutex> g(s.lock);
    // A stored form is returned as it is; conversion is the fallback, and its result is not
    // stored.
    if (s.unicode) *out = *s.unicode;
    else if (s.ansi) *out = fromAnsi(*s.ansi);
    else return false;
    return true;
}

bool getClipboardAnsi(std::string* out) {
    out->clear();
    if (displayOpen()) {
        // The desktop route yields UTF-16, so the ANSI form is converted from it on each call.
        std::u16string text;
        if (!desktopText(&text)) return false;
        *out = toAnsi(text);
        return true;
    }
    Stored& s = stored();
    std::lock_guard<std::mutex> g(s.lock);
    if (s.ansi) *out = *s.ansi;
    else if (s.unicode) *out = toAnsi(*s.unicode);
    else return false;
    return true;
}

bool setClipboardUnicode(const std::u16string& text) {
    if (displayOpen()) return SDL_SetClipboardText(toUtf8(text).c_str()) == 0;
    // The null drops the other form, so a later read cannot return text from an earlier set.
    testing::setClipboardForms(&text, nullptr);
    return true;
}

bool setClipboardAnsi(const std::string& text) {
    if (displayOpen()) return setClipboardUnicode(fromAnsi(text));
    testing::setClipboardForms(nullptr, &text);
    return true;
}

void clearClipboard() {
    if (displayOpen()) {
        SDL_SetClipboardText("");
        return;
    }
    // With both forms absent the getters return false, having emptied their output.
    testing::setClipboardForms(nullptr, nullptr);
}

namespace testing {

void setClipboardForms(const std::u16string* unicode, const std::string* ansi) {
    Stored& s = stored();
    // Both forms change under one lock, so a reader never sees a new form beside an old one.
    std::lock_guard<std::mutex> g(s.lock);
    s.unicode = unicode ? std::optional<std::u16string>(*unicode) : std::nullopt;
    s.ansi = ansi ? std::optional<std::string>(*ansi) : std::nullopt;
}

}  // namespace testing

}  // namespace plat::window
