/*
 * Enciphers and deciphers byte images in 8-byte blocks and checks the result by length, padding
 * and CRC. Both directions build the same schedule from the key, and each block takes its subkey
 * and mixing values from its byte position p, so a block can only be deciphered at the position
 * where it was enciphered. decipherBlock undoes the steps of encipherBlock in reverse order; a
 * change to one needs the matching change in the other, and makes images already written
 * unreadable.
 */
#include <util/lib_gf/SaveCipher.h>

#include <zlib.h>

#include <cstring>

namespace Gf {
namespace {

// Any values serve as long as both directions use the same ones.
constexpr unsigned kRotateLow = 11;
constexpr unsigned kRotateHigh = 23;
constexpr std::uint8_t kByteAdd = 0x5B;
constexpr std::uint8_t kByteMix = 0xA7;
// Must stay odd: multiplying by an odd number modulo 2^64 is reversible, while an even one would
// push zeros into the low bits of each further subkey.
constexpr std::uint64_t kSubkeyMultiplier = 0x9Du;
constexpr std::uint32_t kPositionConstant = 0x6A09E667u;
constexpr std::uint8_t kChainStart = 0xC3;
// Must stay a power of two, because the block functions pick a subkey with the mask kSubkeys - 1.
constexpr int kSubkeys = 32;

struct Tables {
    std::uint8_t forward[256];
    std::uint8_t inverse[256];
    Tables() {
        // A fixed permutation from a small generator (Fisher-Yates over a 32-bit LCG).
        for (int i = 0; i < 256; ++i) forward[i] = std::uint8_t(i);
        std::uint32_t seed = 0x2545F491u;
        for (int i = 255; i > 0; --i) {
            seed = seed * 1664525u + 1013904223u;
            // Drops the low 8 bits, which have the shortest periods in a generator modulo 2^32.
            int j = int((seed >> 8) % std::uint32_t(i + 1));
            std::uint8_t t = forward[i];
            forward[i] = forward[j];
            forward[j] = t;
        }
        // Swaps alone keep forward a permutation, so each entry of inverse is set exactly once.
        for (int i = 0; i < 256; ++i) inverse[forward[i]] = std::uint8_t(i);
    }
};

const Tables& tables() {
    static const Tables t;
    return t;
}

// n must be 1 to 31; 0 would shift by 32, which is undefined for a 32-bit value.
std::uint32_t rotl(std::uint32_t v, unsigned n) { return (v << n) | (v >> (32 - n)); }

struct Schedule {
    std::uint64_t subkeys[kSubkeys];
};

void buildSchedule(const SaveCipherKey& key, Schedule* s) {
    std::uint64_t k = std::uint64_t(rotl(key.words[0], kRotateHigh)) << 32 | rotl(key.words[1], kRotateLow);
    std::uint8_t b[8];
    // Each byte is mixed with the already changed byte below it, so low key bytes influence all
    // higher ones. This needs no inverse, since deciphering builds the schedule the same way.
    for (int i = 0; i < 8; ++i) b[i] = std::uint8_t(k >> (8 * i));
    b[0] = std::uint8_t(b[0] + kByteAdd);
    for (int i = 1; i < 8; ++i)
        b[i] = std::uint8_t(std::uint8_t(b[i] + b[i - 1] - kByteMix) ^ std::uint8_t(b[i - 1] << 2) ^ kByteMix);
    k = 0;
    for (int i = 0; i < 8; ++i) k |= std::uint64_t(b[i]) << (8 * i);
    for (int i = 0; i < kSubkeys; ++i) {
        s->subkeys[i] = k;
        k *= kSubkeyMultiplier;
    }
}

// Assembles the value byte by byte, lowest first, so images do not depend on the machine's byte
// order.
std::uint64_t load64(const std::uint8_t* p) {
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= std::uint64_t(p[i]) << (8 * i);
    return v;
}

void store64(std::uint8_t* p, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) p[i] = std::uint8_t(v >> (8 * i));
}

std::uint64_t positionWord(std::uint32_t p) {
    std::uint64_t q = p;
    // Widened to 64 bits first, so the shift by 30 loses no bits of p.
    return (q | q << 10 | q << 20 | q << 30) + kPositionConstant;
}

std::uint64_t swapHalves(std::uint64_t v) { return v << 32 | v >> 32; }

void encipherBlock(const Schedule& s, std::uint32_t p, const std::uint8_t in[8], std::uint8_t out[8]) {
    const Tables& t = tables();
    // Subkeys repeat every 256 bytes: p = 0 and p = 256 both use subkey 0, but their position
    // words and chain starts differ.
    const std::uint64_t k = s.subkeys[(p >> 3) & (kSubkeys - 1)];
    std::uint64_t x = swapHalves(load64(in));
    x ^= k;
    x ^= positionWord(p);
    x += k;
    // Block number 2 (p = 16) starts the chain with 2 ^ 0xC3 = 0xC1; after that, each cipher byte
    // feeds the next.
    std::uint8_t running = std::uint8_t((p >> 3) ^ kChainStart);
    for (int i = 0; i < 8; ++i) {
        std::uint8_t v = std::uint8_t(x >> (8 * i));
        // Eight rounds per byte, each adding another subkey byte modulo 256 before the table
        // lookup.
        for (int j = 0; j < 8; ++j) v = t.forward[std::uint8_t(std::uint8_t(k >> (8 * j)) + v)];
        out[i] = std::uint8_t(v ^ running);
        running = out[i];
    }
}

void decipherBlock(const Schedule& s, std::uint32_t p, const std::uint8_t in[8], std::uint8_t out[8]) {
    const Tables& t = tables();
    const std::uint64_t k = s.subkeys[(p >> 3) & (kSubkeys - 1)];
    std::uint8_t running = std::uint8_t((p >> 3) ^ kChainStart);
    std::uint64_t x = 0;
    for (int i = 0; i < 8; ++i) {
        std::uint8_t c = in[i];
        std::uint8_t v = std::uint8_t(c ^ running);
        running = c;
        // Runs the rounds from 7 down to 0, looking up first and subtracting afterwards, to mirror
        // the enciphering loop.
        for (int j = 7; j >= 0; --j) v = std::uint8_t(t.inverse[v] - std::uint8_t(k >> (8 * j)));
        x |= std::uint64_t(v) << (8 * i);
    }
    // The addition came last when enciphering, so it has to be undone before the XORs.
    x -= k;
    x ^= positionWord(p);
    x ^= k;
    store64(out, swapHalves(x));
}

}  // namespace

std::uint32_t crc32(std::uint32_t crc, const void* bytes, std::uint32_t length) {
    // The leading :: reaches zlib's function; without it the call would name this one and recurse.
    return std::uint32_t(::crc32(uLong(crc), static_cast<const Bytef*>(bytes), uInt(length)));
}

std::int32_t encipherSaveData(const SaveCipherKey& key, const void* in, void* out, std::int32_t length) {
    // The upper limit leaves room for the trailer: 0x7FFFFFF0 + 8 still fits the signed result.
    if (length < 0 || !out || (length > 0 && !in) || length > 0x7FFFFFF0) return -1;
    Schedule s;
    buildSchedule(key, &s);
    const auto* src = static_cast<const std::uint8_t*>(in);
    auto* dst = static_cast<std::uint8_t*>(out);
    // Taken before the first block is written, because an in-place run overwrites the plain bytes.
    const std::uint32_t crc = crc32(0, src, std::uint32_t(length));
    std::uint32_t p = 0;
    std::uint8_t block[8];
    for (; p + 8 <= std::uint32_t(length); p += 8) {
        std::memcpy(block, src + p, 8);  // in and out may overlap
        encipherBlock(s, p, block, dst + p);
    }
    if (p < std::uint32_t(length)) {
        std::memset(block, 0, 8);
        std::memcpy(block, src + p, std::uint32_t(length) - p);
        encipherBlock(s, p, block, dst + p);
        p += 8;
    }
    // A length of 13 fills blocks at 0 and 8, puts the trailer at 16 and returns 24. A length of 0
    // yields the trailer alone.
    std::uint8_t trailer[8];
    for (int i = 0; i < 4; ++i) {
        trailer[i] = std::uint8_t(std::uint32_t(length) >> (8 * i));
        trailer[4 + i] = std::uint8_t(crc >> (8 * i));
    }
    encipherBlock(s, p, trailer, dst + p);
    return std::int32_t(p + 8);
}

std::int32_t decipherSaveData(const SaveCipherKey& key, const void* in, void* out, std::int32_t length) {
    if (length < 8 || length % 8 != 0 || !in || !out) return -1;
    Schedule s;
    buildSchedule(key, &s);
    const auto* src = static_cast<const std::uint8_t*>(in);
    auto* dst = static_cast<std::uint8_t*>(out);
    const std::uint32_t body = std::uint32_t(length) - 8;
    std::uint8_t block[8];
    for (std::uint32_t p = 0; p < body; p += 8) {
        std::memcpy(block, src + p, 8);
        decipherBlock(s, p, block, dst + p);
    }
    std::uint8_t trailer[8];
    std::memcpy(block, src + body, 8);
    decipherBlock(s, body, block, trailer);
    std::uint32_t plain = 0, crc = 0;
    for (int i = 0; i < 4; ++i) {
        plain |= std::uint32_t(trailer[i]) << (8 * i);
        crc |= std::uint32_t(trailer[4 + i]) << (8 * i);
    }
    // The first test also covers wrapping: a plain length of 0xFFFFFFFF plus 7 wraps to 6 and
    // rounds down to 0, which would match an empty body.
    if (plain > body || ((plain + 7) & ~7u) != body) return -1;
    for (std::uint32_t i = plain; i < body; ++i)
        if (dst[i] != 0) return -1;
    if (crc32(0, dst, plain) != crc) return -1;
    return std::int32_t(plain);
}

}  // namespace Gf
