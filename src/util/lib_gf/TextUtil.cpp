/*
 * Walks zero-terminated bytes one at a time to measure, copy, compare and parse them. appendString
 * finds its starting point with textLength, and formatZoneText prints into its own buffer and lets
 * copyString cut the result to the caller's size. No state is kept between calls.
 */
#include <util/lib_gf/TextUtil.h>

#include <cstdio>
#include <cstring>

std::uint32_t textLength(const char* text) {
    std::uint32_t n = 0;
    while (text[n] != 0) ++n;
    return n;
}

void copyString(char* destination, const char* source, std::int32_t size) {
    std::int32_t i = 0;
    for (; i + 1 < size && source[i] != 0; ++i) destination[i] = source[i];
    destination[i] = 0;
}

char* appendString(char* destination, std::uint32_t size, const char* source) {
    std::uint32_t at = textLength(destination);
    // With size 6, appending "defg" to "abc" stores "de": at stops at 5, which leaves the last
    // byte for the terminator.
    for (std::uint32_t i = 0; at + 1 < size && source[i] != 0; ++i) destination[at++] = source[i];
    destination[at] = 0;
    return destination;
}

std::int32_t compareString(const char* a, const char* b) {
    std::int32_t i = 0;
    while (a[i] != 0 && a[i] == b[i]) ++i;
    // Signed bytes sort multi-byte characters below ASCII: 0xE3 counts as -29, so it comes before
    // 'a' at 97.
    return std::int32_t(static_cast<signed char>(a[i])) - std::int32_t(static_cast<signed char>(b[i]));
}

std::int32_t compareStringN(const char* a, const char* b, std::int32_t count) {
    std::int32_t i = 0;
    while (i < count && a[i] != 0 && a[i] == b[i]) ++i;
    return std::int32_t(static_cast<signed char>(a[i])) - std::int32_t(static_cast<signed char>(b[i]));
}

std::int32_t parseDecimal(const char* text) {
    std::uint32_t value = 0;  // unsigned so the wrap on overflow is defined
    for (const char* p = text; *p >= '0' && *p <= '9'; ++p) value = value * 10u + std::uint32_t(*p - '0');
    return std::int32_t(value);
}

void clearMemory(void* buffer, std::uint32_t length) { std::memset(buffer, 0, length); }

void formatZoneText(std::int32_t zone, char* destination, std::int32_t size) {
    if (size <= 0) return;
    // Wide enough for any 32-bit number, as the zone table's own buffer.
    char text[128];
    // Zone 7 gives "z0007"; 12345 keeps its five digits.
    std::snprintf(text, sizeof text, "z%04d", zone < 0 ? 0 : zone);
    copyString(destination, text, size);
}

void copyName16(char (&out)[16], const char* text) {
    std::memset(out, 0, sizeof out);
    if (text != nullptr) std::memcpy(out, text, strnlen(text, sizeof out));
}
