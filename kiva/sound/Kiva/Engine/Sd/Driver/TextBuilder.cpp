/*
 * Copies as much of each text as still fits behind what is already there, and keeps the truncation
 * mark once set.
 */
#include <Kiva/Engine/Sd/Driver/TextBuilder.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace Varn::Kiva::Engine::Sd::Driver {

TextBuilder::TextBuilder(char* buffer, std::size_t capacity)
    : buffer_(buffer), capacity_(buffer ? capacity : 0) {
    if (capacity_) buffer_[0] = '\0';
}

void TextBuilder::Append(const char* text) {
    const std::size_t n = std::strlen(text);
    if (!capacity_) {
        truncated_ = truncated_ || n;
        return;
    }
    // One byte stays reserved for the terminator: capacity 8 with 5 characters in leaves room for
    // 2, so "abc" adds "ab" and sets the mark.
    const std::size_t room = capacity_ - 1 - length_;
    const std::size_t taken = n < room ? n : room;
    std::memcpy(buffer_ + length_, text, taken);
    length_ += taken;
    buffer_[length_] = '\0';
    if (taken < n) truncated_ = true;
}

void TextBuilder::AppendFormat(const char* format, ...) {
    char line[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    Append(line);
}

}  // namespace Varn::Kiva::Engine::Sd::Driver
