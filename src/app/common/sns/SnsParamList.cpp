/*
 * Builds and reads a doubly linked list of named byte strings. The add methods turn their value
 * into bytes and pass through append, which fills a new entry with SnsParam::set and links it at
 * the end only if that worked, so a failed add leaves the list as it was. Lookups walk from the
 * front, and the numeric getters read the found text back through parseDecimal. The list owns its
 * entries and each entry owns one buffer.
 */
#include <app/common/sns/SnsParamList.h>

#include <util/lib_sys/DebugLog.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <new>

namespace vireo::sns {

SnsParam::~SnsParam() {
    delete[] buffer_;
}

// Name and value share one buffer: "id" with "42" takes 2 + 2 + 2 = 6 bytes, the value starts at
// offset 3 and lengths_ becomes 0x202. The added zero bytes let both be read as C strings, but a
// value may hold zeros of its own, so valueLength is the true size.
bool SnsParam::set(const char* name, std::size_t nameLength, const void* value, std::size_t valueLength) {
    if (nameLength > kMaxName || valueLength > kMaxValue) {
        debugPrintf("[SNS] entry \"%.32s\" refused: name of %zu bytes, value of %zu bytes\n", name, nameLength,
                    valueLength);
        return false;
    }
    char* buffer = new (std::nothrow) char[nameLength + valueLength + 2];
    if (buffer == nullptr) {
        debugPrintf("[SNS] no memory for entry \"%.32s\" (%zu bytes)\n", name, valueLength);
        return false;
    }
    std::memcpy(buffer, name, nameLength);
    buffer[nameLength] = 0;
    // An empty value may come with a null pointer, which memcpy must not be given.
    if (valueLength != 0) std::memcpy(buffer + nameLength + 1, value, valueLength);
    buffer[nameLength + 1 + valueLength] = 0;
    // The old buffer goes only after the new one is complete, so a failed set keeps the former
    // content.
    delete[] buffer_;
    buffer_ = buffer;
    lengths_ = std::uint32_t(nameLength) | std::uint32_t(valueLength) << 8;
    return true;
}

// Names are not checked for duplicates: a second entry of the same name is kept, but findEntry
// keeps answering the first.
bool SnsParamList::append(const char* name, const void* value, std::size_t length) {
    if (name == nullptr) return false;
    SnsParam* entry = new (std::nothrow) SnsParam();
    if (entry == nullptr) {
        debugPrintf("[SNS] no memory for entry \"%.32s\"\n", name);
        return false;
    }
    if (!entry->set(name, std::strlen(name), value, length)) {
        delete entry;
        return false;
    }
    entry->previous_ = last_;
    if (last_ != nullptr)
        last_->next_ = entry;
    else
        first_ = entry;
    last_ = entry;
    ++count_;
    return true;
}

bool SnsParamList::addBytes(const char* name, const void* data, std::size_t length) {
    if (data == nullptr && length != 0) return false;
    return append(name, data, length);
}

// Null text is stored as an empty value, so getString later gives "" for it and null only for a
// name that was never added.
bool SnsParamList::addString(const char* name, const char* text) {
    if (text == nullptr) text = "";
    return append(name, text, std::strlen(text));
}

// The longest text, "-2147483648", is 11 characters and fits with its zero byte.
bool SnsParamList::addInt(const char* name, std::int32_t value) {
    char text[16];
    const int n = std::snprintf(text, sizeof text, "%d", value);
    return append(name, text, std::size_t(n));
}

bool SnsParamList::addInt64(const char* name, std::int64_t value) {
    char text[32];
    const int n = std::snprintf(text, sizeof text, "%lld", static_cast<long long>(value));
    return append(name, text, std::size_t(n));
}

// Three decimals are kept, so 0.0004 is stored as "0.000".
bool SnsParamList::addFloat(const char* name, float value) {
    // The largest float prints 39 digits before the point; 64 bytes hold any of them whole.
    char text[64];
    const int n = std::snprintf(text, sizeof text, "%.3f", double(value));
    return append(name, text, std::size_t(n));
}

// A full 16-byte name has no zero byte at its end, so strlen could run past the array; strnlen
// stops at 16.
bool SnsParamList::addName(const char* name, const char (&fixedName)[16]) {
    return append(name, fixedName, strnlen(fixedName, 16));
}

bool SnsParamList::addName(const char* name, const char* fixedName) {
    if (fixedName == nullptr) return append(name, "", 0);
    return append(name, fixedName, strnlen(fixedName, 16));
}

// Frees from the front and leaves an empty list that can be filled again. Pointers got from
// findEntry or getString are invalid afterwards.
void SnsParamList::clear() {
    while (first_ != nullptr) {
        SnsParam* entry = first_;
        first_ = entry->next_;
        if (first_ != nullptr) first_->previous_ = nullptr;
        delete entry;
        --count_;
    }
    last_ = nullptr;
}

// Lengths are compared first, so "id" does not match "idx"; the comparison is exact, including
// case.
const SnsParam* SnsParamList::findEntry(const char* name) const {
    if (name == nullptr) return nullptr;
    const std::size_t length = std::strlen(name);
    for (const SnsParam* e = first_; e != nullptr; e = e->next_)
        if (e->nameLength() == length && std::memcmp(e->name(), name, length) == 0) return e;
    return nullptr;
}

const char* SnsParamList::getString(const char* name) const {
    const SnsParam* e = findEntry(name);
    return e != nullptr ? e->value() : nullptr;
}

// A stored "-1" reads the same as a missing name; where that matters, ask findEntry.
std::int32_t SnsParamList::getInt(const char* name) const {
    const char* text = getString(name);
    return text != nullptr ? std::int32_t(parseDecimal(text, INT32_MIN, INT32_MAX)) : -1;
}

std::int64_t SnsParamList::getInt64(const char* name) const {
    const char* text = getString(name);
    return text != nullptr ? parseDecimal(text, INT64_MIN, INT64_MAX) : -1;
}

std::int64_t parseDecimal(const char* text, std::int64_t low, std::int64_t high) {
    const char* p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    bool negative = false;
    // Takes one sign at most: "--5" stops at the second sign and reads as 0.
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    // Accumulate towards the sign's own limit so the lowest value reads without overflow.
    std::int64_t value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        const std::int64_t digit = *p - '0';
        if (negative) {
            // Tests before multiplying, so the step itself cannot overflow. With the 32-bit low
            // limit and value -214748364, a digit 8 gives exactly -2147483648, while a digit 9
            // makes the bound -214748363 and returns low.
            if (value < (low + digit) / 10) return low;
            value = value * 10 - digit;
        } else {
            if (value > (high - digit) / 10) return high;
            value = value * 10 + digit;
        }
    }
    return value;
}

}  // namespace vireo::sns
