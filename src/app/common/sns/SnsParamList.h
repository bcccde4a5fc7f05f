// The ordered list of named values every social-network operation takes and fills. Each value
// is a byte string: decimal text for numbers, raw little-endian arrays for tables. A name is
// at most 255 bytes and a value at most 16,777,215: longer ones are refused (nothing appended,
// one report line). A list belongs to the thread that builds it; nothing here locks.
#pragma once
#include <cstddef>
#include <cstdint>

namespace vireo::sns {

class SnsParam {
public:
    static constexpr std::size_t kMaxName = 0xFF;
    static constexpr std::size_t kMaxValue = 0xFFFFFF;

    SnsParam() = default;
    ~SnsParam();
    SnsParam(const SnsParam&) = delete;
    SnsParam& operator=(const SnsParam&) = delete;

    // Fills the buffer: name, a zero byte, the value, a zero byte. False (nothing kept) when a
    // length does not fit its field or the buffer cannot be had.
    bool set(const char* name, std::size_t nameLength, const void* value, std::size_t valueLength);

    const char* name() const { return buffer_; }
    const char* value() const { return buffer_ + nameLength() + 1; }
    std::size_t nameLength() const { return lengths_ & 0xFF; }
    std::size_t valueLength() const { return lengths_ >> 8; }
    SnsParam* next() const { return next_; }
    SnsParam* previous() const { return previous_; }

private:
    friend class SnsParamList;
    SnsParam* next_ = nullptr;
    SnsParam* previous_ = nullptr;
    char* buffer_ = nullptr;
    std::uint32_t lengths_ = 0;  // name length in the low 8 bits, value length in the upper 24
};

class SnsParamList {
public:
    SnsParamList() = default;
    ~SnsParamList() { clear(); }
    SnsParamList(const SnsParamList&) = delete;
    SnsParamList& operator=(const SnsParamList&) = delete;

    // Each appends one entry; false when nothing was appended.
    bool addBytes(const char* name, const void* data, std::size_t length);
    bool addString(const char* name, const char* text);
    bool addInt(const char* name, std::int32_t value);
    bool addInt64(const char* name, std::int64_t value);
    bool addFloat(const char* name, float value);
    bool addName(const char* name, const char (&fixedName)[16]);
    bool addName(const char* name, const char* fixedName);  // 16 bytes, or up to a zero byte

    void clear();

    // The first entry of that name, or null.
    const SnsParam* findEntry(const char* name) const;
    const char* getString(const char* name) const;  // null when absent
    // Decimal text read as C atoi does, saturated to the type's range; -1 when absent.
    std::int32_t getInt(const char* name) const;
    std::int64_t getInt64(const char* name) const;

    const SnsParam* first() const { return first_; }
    const SnsParam* last() const { return last_; }
    std::int32_t count() const { return count_; }

private:
    bool append(const char* name, const void* value, std::size_t length);

    SnsParam* first_ = nullptr;
    SnsParam* last_ = nullptr;
    std::int32_t count_ = 0;
};

// C atoi's reading (leading blanks, a sign, digits up to the first other character, 0 without
// digits), saturated instead of undefined past the range.
std::int64_t parseDecimal(const char* text, std::int64_t low, std::int64_t high);

}  // namespace vireo::sns
