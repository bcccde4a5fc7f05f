/*
 * Hashes the millisecond clock together with a per-function call counter and cuts the results from
 * the digest. The atomic counters make calls within the same millisecond hash different input.
 */
#include <app/common/io/TimeSeededRandom.h>

#include <atomic>
#include <bit>

#include <plat/os/Clock.h>
#include <util/lib_gf/Md5.h>

namespace vireo::io {
namespace {

std::atomic<std::uint32_t> gWordCounter{0};
std::atomic<std::uint32_t> gHalfWordCounter{0};

void digestOf(std::uint32_t counter, std::uint8_t digest[16]) {
    std::uint32_t clock = plat::os::milliseconds();
    std::uint8_t bytes[8];
    for (int i = 0; i < 4; ++i) {
        bytes[i] = std::uint8_t(clock >> (8 * i));
        bytes[4 + i] = std::uint8_t(counter >> (8 * i));
    }
    Gf::Md5Context context;
    Gf::md5Init(&context);
    Gf::md5Update(&context, bytes, sizeof bytes);
    Gf::md5Final(digest, &context);
}

}  // namespace

std::uint32_t randomWord() {
    std::uint8_t d[16];
    // fetch_add returns the old value, so concurrent callers get distinct counters; the first call
    // hashes 1.
    digestOf(gWordCounter.fetch_add(1) + 1, d);
    return std::uint32_t(d[0]) | std::uint32_t(d[1]) << 8 | std::uint32_t(d[2]) << 16 | std::uint32_t(d[3]) << 24;
}

std::uint32_t randomHalfWord() {
    std::uint8_t d[16];
    digestOf(gHalfWordCounter.fetch_add(1) + 1, d);
    return std::uint32_t(d[4]) * 256 + d[0];
}

float randomUnitFloat() {
    // The fixed exponent keeps the float in [1, 2): a word of 0x00400000 gives 1.5, hence 0.5.
    std::uint32_t bits = 0x3F800000u | (randomWord() & 0x7FFFFFu);
    return std::bit_cast<float>(bits) - 1.0f;
}

namespace testing {

void resetRandomCounters() {
    gWordCounter.store(0);
    gHalfWordCounter.store(0);
}

}  // namespace testing

}  // namespace vireo::io
