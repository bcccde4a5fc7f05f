// libFuzzer entry over the parameter-list readers with a reply list made from the bytes, as
// the read-post and read-profile screens receive it from the service: entries of a name
// length byte, the name, a 16-bit little-endian value length and the value (cut at the end of
// the input). The readers must find the first entry of a name, stop every string at its
// terminator and read numbers as atoi does, saturated; anything else aborts.
#include <app/common/sns/SnsParamList.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using vireo::sns::SnsParam;
using vireo::sns::SnsParamList;

// atoi's reading in wide arithmetic, clamped: the oracle for both readers.
std::int64_t reference(const std::string& text, std::int64_t low, std::int64_t high) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    __int128 value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > (__int128(1) << 64)) value = __int128(1) << 64;  // past every range
    }
    if (negative) value = -value;
    if (value < low) return low;
    if (value > high) return high;
    return std::int64_t(value);
}

void check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    SnsParamList list;
    struct Entry {
        std::string name, value;
    };
    std::vector<Entry> added;
    std::size_t at = 0;
    while (at < size) {
        const std::size_t nameLength = data[at++];
        const std::size_t n = std::min(nameLength, size - at);
        std::string name(reinterpret_cast<const char*>(data + at), n);
        at += n;
        name = name.substr(0, std::strlen(name.c_str()));  // a name is text
        std::size_t valueLength = 0;
        if (at < size) valueLength = data[at++];
        if (at < size) valueLength |= std::size_t(data[at++]) << 8;
        const std::size_t v = std::min(valueLength, size - at);
        const std::string value(reinterpret_cast<const char*>(data + at), v);
        at += v;
        const bool appended = list.addBytes(name.c_str(), value.data(), value.size());
        check(appended);
        added.push_back({name, value});
    }
    check(list.count() == std::int32_t(added.size()));

    // Every name the reply holds, and the names the screens ask for.
    std::vector<std::string> names = {"image_id", "flag_0", "flag_1", "flag_2", "flag_3", "flag_4", "flag_5", ""};
    for (const Entry& e : added) names.push_back(e.name);
    for (const std::string& name : names) {
        const Entry* first = nullptr;
        for (const Entry& e : added)
            if (e.name == name) {
                first = &e;
                break;
            }
        const SnsParam* entry = list.findEntry(name.c_str());
        check((entry == nullptr) == (first == nullptr));
        if (first == nullptr) {
            check(list.getString(name.c_str()) == nullptr);
            check(list.getInt(name.c_str()) == -1);
            check(list.getInt64(name.c_str()) == -1);
            continue;
        }
        check(entry->nameLength() == name.size());
        check(entry->valueLength() == first->value.size());
        check(std::memcmp(entry->value(), first->value.data(), first->value.size()) == 0);
        check(entry->value()[first->value.size()] == 0);
        const std::string text = first->value.substr(0, std::strlen(first->value.c_str()));
        check(std::string(list.getString(name.c_str())) == text);
        check(list.getInt(name.c_str()) == reference(text, INT32_MIN, INT32_MAX));
        check(list.getInt64(name.c_str()) == reference(text, INT64_MIN, INT64_MAX));
    }
    list.clear();
    check(list.count() == 0 && list.first() == nullptr);
    return 0;
}
