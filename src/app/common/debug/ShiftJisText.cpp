/*
 * Converts UTF-8 to Shift-JIS by way of UTF-16 and caches the first 64 results by source pointer,
 * so the text behind a pointer must not change between calls.
 */
#include <app/common/debug/ShiftJisText.h>

#include <util/lib_gf/TextEncoding.h>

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

std::string convert(const char* utf8) {
    // The first call only measures; the extra zeroed unit ends the loop below.
    std::vector<char16_t> units(std::size_t(Gf::utf8ToUtf16(nullptr, utf8, u'?')) + 1);
    Gf::utf8ToUtf16(units.data(), utf8, u'?');
    std::string out;
    for (char16_t unit : units) {
        if (unit == 0) break;
        const std::uint16_t code = Gf::utf16ToSjis(unit);
        if (code == 0)
            out += '?';
        else if (code < 0x100)
            out += char(code);
        else {
            // Lead byte first: 0x82A0 becomes 0x82, 0xA0.
            out += char(code >> 8);
            out += char(code & 0xFF);
        }
    }
    return out;
}

}  // namespace

const char* shiftJis(const char* utf8) {
    if (utf8 == nullptr) return "";
    for (const Converted& c : gCache)
        if (c.source == utf8) return c.text.c_str();
    if (gCache.size() < kCached) {
        if (gCache.capacity() < kCached) gCache.reserve(kCached);  // entries never move
        gCache.push_back({utf8, convert(utf8)});
        return gCache.back().text.c_str();
    }
    // Once the cache is full, each uncached call overwrites this one string, ending the previous
    // overflow result.
    gOverflow = convert(utf8);
    return gOverflow.c_str();
}

}  // namespace vireo::debug
