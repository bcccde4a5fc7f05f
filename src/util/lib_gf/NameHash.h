// The table-driven 32-bit name hash. Every user hashes names at run time; no stored data
// holds these values, so the table only has to stay fixed within one build.
#pragma once

#include <cstdint>

namespace Gf {

extern const std::uint32_t HashTable[256];  // 256 distinct words

// h = T[0]; for each byte c at index i until the NUL: h ^= T[(c ^ i) & 255].
// A null or empty text gives T[0].
std::uint32_t hashString(const char* text);

// The four bytes of v looked up and combined with T[0]; the byte order does not matter.
std::uint32_t hashWord(std::uint32_t v);

}  // namespace Gf
