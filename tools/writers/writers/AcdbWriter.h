// Writes a model's additional collision data ("acdb"; src/app/common/scene/action/AcdbFormat.txt)
// from a description: one 88-byte entry per overlap body. The count stays settable and the
// unread words can be filled so tests can damage the data or show what the reader skips. The
// text form:
//
//   entry NAME PARTNER BASE GROUP ATTRIBUTE FLAGS
//                        a body's entry: its name and partner name (each at most 16
//                        characters, "-" for none), the base size (a float), the shape group
//                        and attribute (0..255) and the flags (a 32-bit number, 0x for hex)
//   count N              the stored count (default: the number of entries)
//
// '#' starts a comment.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace fixtures {

using Bytes = std::vector<std::uint8_t>;

struct AcdbEntryDesc {
    std::string name;
    std::string partner;
    float baseSize = 0.0f;
    std::uint8_t group = 0;
    std::uint8_t attribute = 0;
    std::uint32_t flags = 0;
};
struct AcdbDesc {
    std::vector<AcdbEntryDesc> entries;
    std::int64_t count = -1;      // -1: the number of entries
    std::uint8_t unreadFill = 0;  // every byte the reader does not read
};

// Names longer than 16 characters are cut to 16 (the text form refuses them).
Bytes WriteAcdb(const AcdbDesc& desc);
// False with a message naming the line for text the form does not allow.
bool ParseAcdbText(const std::string& text, AcdbDesc* out, std::string* error);

}  // namespace fixtures
