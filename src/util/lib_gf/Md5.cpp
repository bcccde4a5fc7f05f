/*
 * Computes MD5 digests over input that may arrive in pieces. md5Update feeds whole 64-byte blocks
 * to transform and keeps the remainder in the context's buffer; md5Final pads through md5Update
 * and then writes the state out. The context's bit count serves twice, as the message length that
 * ends the padding and as the measure of how many bytes the buffer holds.
 */
#include <util/lib_gf/Md5.h>

#include <cstring>

namespace Gf {
namespace {

constexpr std::uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

constexpr int kShift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

// n must be 1 to 31, since a shift by 32 is undefined; kShift stays within 4 to 23.
std::uint32_t rotateLeft(std::uint32_t x, int n) { return x << n | x >> (32 - n); }

void transform(std::uint32_t state[4], const std::uint8_t block[64]) {
    std::uint32_t x[16];
    for (int i = 0; i < 16; ++i) {
        // Words are built low byte first from single bytes, so host byte order and block alignment
        // do not matter.
        x[i] = std::uint32_t(block[i * 4]) | std::uint32_t(block[i * 4 + 1]) << 8 |
               std::uint32_t(block[i * 4 + 2]) << 16 | std::uint32_t(block[i * 4 + 3]) << 24;
    }
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (int i = 0; i < 64; ++i) {
        std::uint32_t f;
        int g;
        switch (i / 16) {
        case 0:
            f = (b & c) | (~b & d);
            g = i;
            break;
        case 1:
            f = (b & d) | (c & ~d);
            // Like the other rounds' formulas, this visits each of the 16 words once: i = 16, 17,
            // 18 give 1, 6, 11.
            g = (5 * i + 1) % 16;
            break;
        case 2:
            f = b ^ c ^ d;
            g = (3 * i + 5) % 16;
            break;
        default:
            f = c ^ (b | ~d);
            g = (7 * i) % 16;
            break;
        }
        std::uint32_t next = b + rotateLeft(a + f + kSine[i] + x[g], kShift[i / 16][i % 4]);
        a = d;
        d = c;
        c = b;
        b = next;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

}  // namespace

void md5Init(Md5Context* context) {
    context->state[0] = 0x67452301;
    context->state[1] = 0xefcdab89;
    context->state[2] = 0x98badcfe;
    context->state[3] = 0x10325476;
    context->bitCount = 0;
    std::memset(context->buffer, 0, sizeof context->buffer);
}

void md5Update(Md5Context* context, const void* bytes, std::size_t length) {
    const auto* in = static_cast<const std::uint8_t*>(bytes);
    // Taken before the count grows: 70 bytes so far are 560 bits, so 6 bytes are waiting.
    std::size_t held = std::size_t(context->bitCount >> 3) & 63;
    context->bitCount += std::uint64_t(length) << 3;
    if (held) {
        std::size_t take = 64 - held < length ? 64 - held : length;
        std::memcpy(context->buffer + held, in, take);
        in += take;
        length -= take;
        if (held + take < 64) return;
        transform(context->state, context->buffer);
    }
    for (; length >= 64; in += 64, length -= 64) transform(context->state, in);
    if (length) std::memcpy(context->buffer, in, length);
}

void md5Final(std::uint8_t digest[16], Md5Context* context) {
    // The length is saved before padding because md5Update counts the padding bytes too.
    std::uint8_t length[8];
    for (int i = 0; i < 8; ++i) length[i] = std::uint8_t(context->bitCount >> (8 * i));
    std::size_t held = std::size_t(context->bitCount >> 3) & 63;
    static const std::uint8_t kPadding[64] = {0x80};
    // Pads to 56 bytes modulo 64, leaving room for the 8 length bytes. With 3 bytes held it adds
    // 53; with 56 held the length no longer fits, so it adds 64 and fills another block.
    md5Update(context, kPadding, held < 56 ? 56 - held : 120 - held);
    md5Update(context, length, 8);
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) digest[i * 4 + j] = std::uint8_t(context->state[i] >> (8 * j));
    }
    // Wiped so that no digest state lingers in memory after the final step.
    std::memset(context, 0, sizeof *context);
}

}  // namespace Gf
