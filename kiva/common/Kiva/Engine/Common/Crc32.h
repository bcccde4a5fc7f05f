// The engine's CRC-32: the reflected IEEE 802.3 polynomial, as zlib computes it. Safe from
// any thread (zlib's table is built before its first use can be seen).
#pragma once
#include <cstddef>
#include <cstdint>

namespace Varn::Kiva::Engine::Common {

// CRC-32 of length bytes; 0 for none.
std::uint32_t Crc32Bytes(std::size_t length, const void* bytes);
// CRC-32 of a zero-terminated text, without its terminator; null hashes as "".
std::uint32_t Crc32String(const char* text);

}  // namespace Varn::Kiva::Engine::Common
