/*
 * Converts debug texts to Shift_JIS and caches the results by the address of the source text, not
 * by its content.
 */
#include <app/common/debug_draw/ShiftJisText.h>

#include <plat/text/Cp932.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace vireo::debug {
namespace {

struct Converted {
    const char* source;
    std::string text;
};
constexpr std::size_t kCached = 64;
std::vector<Converted> gCache;
std::string gOverflow;

}  // namespace

std::string shiftJisCopy(const char* text) {
    const std::size_t length = std::strlen(text);
    // The first call, without a buffer, gives the size; the second fills the string.
    std::string out(plat::text::logTextToCp932(text, length, nullptr, 0, '?'), '\0');
    plat::text::logTextToCp932(text, length, out.data(), out.size(), '?');
    return out;
}

const char* shiftJis(const char* utf8) {
    if (utf8 == nullptr) return "";
    for (const Converted& c : gCache)
        if (c.source == utf8) return c.text.c_str();
    if (gCache.size() < kCached) {
        // Callers hold pointers into these strings, and a short string keeps its characters inside
        // the object, so regrowing the vector would invalidate them.
        if (gCache.capacity() < kCached) gCache.reserve(kCached);  // entries never move
        gCache.push_back({utf8, shiftJisCopy(utf8)});
        return gCache.back().text.c_str();
    }
    gOverflow = shiftJisCopy(utf8);
    return gOverflow.c_str();
}

}  // namespace vireo::debug
