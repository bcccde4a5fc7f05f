// Writes the foot-sound data of a model ("fsb"; src/app/common/scene/action/FootSeFormat.txt) from a
// description or from a small text form:
//
//   version N            the version word (default 1; 2 selects the second layout)
//   unread V             the second layout's unread word (default 0)
//   entry NAME HEIGHT    one entry in limb order; "-" stands for an empty name
//
// '#' starts a comment. Every field stays settable so tests can damage the data: a count
// other than the entries' (count), a name without its zero byte (unterminated) or a payload
// cut short (truncate).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace fixtures {

using Bytes = std::vector<std::uint8_t>;

struct FootSeEntryDesc {
    std::string name;
    float height = 0.0f;
};

struct FootSeDesc {
    std::uint32_t version = 1;
    std::uint32_t unread = 0;
    std::int64_t count = -1;  // -1: the number of entries
    std::vector<FootSeEntryDesc> entries;
    bool unterminatedLast = false;  // the last name loses its zero byte and its height
};

Bytes WriteFootSe(const FootSeDesc& desc);
// False with a message naming the line for text the form does not allow.
bool ParseFootSeText(const std::string& text, FootSeDesc* out, std::string* error);

}  // namespace fixtures
