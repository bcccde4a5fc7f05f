/*
 * Turns a menu text into the string to show, using two hooks held in atomics. resolveMenuText
 * sends a text marked for conversion to convertMenuText, looks up one that starts with "$", and
 * returns others unchanged. Each hook is loaded once per call, so the pointer tested for null is
 * the one called.
 */
#include <app/common/prototype/MenuText.h>

#include <util/lib_sys/DebugLog.h>

#include <atomic>
#include <vector>

namespace vireo::PrototypeMenu {
namespace {

std::atomic<MenuTextLookup> gLookup{nullptr};
std::atomic<MenuTextConverter> gConverter{nullptr};
std::atomic<bool> gSaidNoConverter{false};

}  // namespace

void setMenuTextLookup(MenuTextLookup lookup) { gLookup.store(lookup); }
void setMenuTextConverter(MenuTextConverter converter) { gConverter.store(converter); }

std::string convertMenuText(const char* text) {
    if (text == nullptr) return {};
    const MenuTextConverter converter = gConverter.load();
    if (converter == nullptr) {
        // exchange tests and sets in one step, so only one thread logs this.
        if (!gSaidNoConverter.exchange(true))
            debugPrintf("[PrototypeMenu] no text converter: converted texts are shown as given\n");
        return text;
    }
    const std::int32_t length = converter(nullptr, text);
    if (length <= 0) return {};
    // The first call only measured: length 5 needs 6 bytes with the terminator.
    std::vector<char> buffer(std::size_t(length) + 1);
    converter(buffer.data(), text);
    buffer[std::size_t(length)] = '\0';
    return buffer.data();
}

std::string resolveMenuText(const char* text, std::int32_t convert) {
    if (text == nullptr) return {};
    if (convert != 0) return convertMenuText(text);
    if (text[0] != '$') return text;
    char buffer[1024];
    const MenuTextLookup lookup = gLookup.load();
    if (lookup != nullptr && lookup(text, buffer, std::int32_t(sizeof buffer)) > 0) {
        // Ends a text that filled the whole buffer, at 1023 bytes.
        buffer[sizeof buffer - 1] = '\0';
        return buffer;
    }
    debugPrintf("[PrototypeMenu] menu text %s names no text: shown as given\n", text);
    return text;
}

}  // namespace vireo::PrototypeMenu
