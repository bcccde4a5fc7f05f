// Appends text to a caller's buffer of fixed capacity, always terminated. Text that does not
// fit is cut at the capacity and the builder says so (IsTruncated); it never writes beyond.
#pragma once
#include <cstddef>

namespace Varn::Kiva::Engine::Sd::Driver {

class TextBuilder {
public:
    // capacity counts the terminator; a null buffer or capacity 0 takes nothing.
    TextBuilder(char* buffer, std::size_t capacity);

    void Append(const char* text);
    // One line of at most 255 characters, formatted first (longer lines are cut).
    void AppendFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));

    const char* Text() const { return buffer_; }
    std::size_t Length() const { return length_; }
    bool IsTruncated() const { return truncated_; }

private:
    char* buffer_;
    std::size_t capacity_;
    std::size_t length_ = 0;
    bool truncated_ = false;
};

}  // namespace Varn::Kiva::Engine::Sd::Driver
