// The layout's name hash: the standard reflected CRC-32 of a name's bytes, without case
// folding. Hashes type paths, class paths and attribute column names. Any thread.
#pragma once
#include <cstdint>

namespace Varn::Kiva::Engine::Lay::Calyra {

// CRC-32 of a zero-terminated text (terminator excluded); "" and null give 0.
std::uint32_t NameCrc32(const char* text);

}  // namespace Varn::Kiva::Engine::Lay::Calyra
