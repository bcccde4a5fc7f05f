// The save cipher: an 8-byte block cipher of our own with a trailer block holding the plain
// length and a CRC-32 of the plain bytes. Every enciphered save image, file list and script
// image goes through these two functions. Stateless; any thread.
#pragma once
#include <cstdint>

namespace Gf {

// Two 32-bit words chosen by the caller; writing and reading must use the same key.
struct SaveCipherKey {
    std::uint32_t words[2];
};

// Enciphers length bytes (a tail of 1-7 bytes is padded with zeros to a block) and then the
// trailer block. in and out may be the same buffer; out must hold roundUp8(length) + 8 bytes.
// Returns that count, or -1 for a negative length or a null buffer with a positive length.
std::int32_t encipherSaveData(const SaveCipherKey& key, const void* in, void* out, std::int32_t length);

// Deciphers length bytes (blocks and trailer). Returns the plain length from the trailer, or
// -1 when length is not a positive multiple of 8 (out untouched), when the trailer's length
// does not match the bytes given, when the padding is not zero or when the CRC differs (out
// then holds the damaged plain bytes). in and out may be the same buffer.
std::int32_t decipherSaveData(const SaveCipherKey& key, const void* in, void* out, std::int32_t length);

// CRC-32 as zlib computes it; crc 0 starts a run.
std::uint32_t crc32(std::uint32_t crc, const void* bytes, std::uint32_t length);

}  // namespace Gf
