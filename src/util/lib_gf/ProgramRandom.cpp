/*
 * Supplies pseudo-random integers, floats and bounded values from one shared twister state. Every
 * draw goes through randomUint, which hands out one word per call and renews all 624 once they are
 * used up; the float, index and range functions only scale that output. Each of them uses up
 * exactly one output, so the same seed and the same order of calls repeat the same results.
 */
#include <util/lib_gf/ProgramRandom.h>

#include <cmath>

namespace Gf {
namespace {

constexpr int kN = 624;
constexpr int kM = 397;
// One past kN, so that index tells "never seeded" (625) apart from "all words used" (624).
constexpr std::uint32_t kUnseeded = kN + 1;

struct Twister {
    std::uint32_t mt[kN];
    std::uint32_t index = kUnseeded;
};
Twister gTwister;

void seedTwister(std::uint32_t seed) {
    gTwister.mt[0] = seed;
    for (int i = 1; i < kN; ++i) {
        const std::uint32_t prev = gTwister.mt[i - 1];
        gTwister.mt[i] = 1812433253u * (prev ^ (prev >> 30)) + static_cast<std::uint32_t>(i);
    }
    // Marks every word as used, so the next draw regenerates before it reads one.
    gTwister.index = kN;
}

void regenerate() {
    std::uint32_t* mt = gTwister.mt;
    // Must ascend in place: from i = 227 on, (i + 397) % 624 lands on words already renewed in
    // this pass.
    for (int i = 0; i < kN; ++i) {
        const std::uint32_t y = (mt[i] & 0x80000000u) | (mt[(i + 1) % kN] & 0x7FFFFFFFu);
        mt[i] = mt[(i + kM) % kN] ^ (y >> 1) ^ ((y & 1u) ? 0x9908B0DFu : 0u);
    }
    gTwister.index = 0;
}

// The BSD random(3) additive generator of degree 31 with separation 3. Only its seeding
// runs: nothing reads its outputs.
struct Additive {
    std::int32_t table[31];
    int front = 3;
    int rear = 0;

    std::uint32_t next() {
        // Added as unsigned, since the sum is meant to wrap and signed overflow is undefined.
        table[front] = static_cast<std::int32_t>(static_cast<std::uint32_t>(table[front]) +
                                                 static_cast<std::uint32_t>(table[rear]));
        const std::uint32_t result = (static_cast<std::uint32_t>(table[front]) >> 1) & 0x7FFFFFFFu;
        front = (front + 1) % 31;
        rear = (rear + 1) % 31;
        return result;
    }

    void seed(std::uint32_t s) {
        table[0] = static_cast<std::int32_t>(s);
        for (int i = 1; i < 31; ++i) {
            table[i] = static_cast<std::int32_t>(1103515245u * static_cast<std::uint32_t>(table[i - 1]) + 12345u);
        }
        front = 3;
        rear = 0;
        for (int i = 0; i < 310; ++i) next();
    }
};
Additive gAdditive;

double unitBelowOne(std::uint32_t v) { return static_cast<double>(v) * (1.0 / 4294967296.0); }

}  // namespace

void randomSeedAll(std::uint32_t seed) {
    randomSeed(seed);
    gAdditive.seed(seed);
}

void randomSeed(std::uint32_t seed) { seedTwister(seed); }

std::uint32_t randomUint() {
    if (gTwister.index >= static_cast<std::uint32_t>(kN)) {
        if (gTwister.index == kUnseeded) seedTwister(5489u);
        regenerate();
    }
    std::uint32_t y = gTwister.mt[gTwister.index++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    y ^= y >> 18;
    return y;
}

float randomFloat() { return static_cast<float>(static_cast<double>(randomUint()) * (1.0 / 4294967295.0)); }

std::int32_t randomIndex(std::int32_t n) {
    const auto t = static_cast<std::int64_t>(std::trunc(unitBelowOne(randomUint()) * n));
    // The test on n also keeps the modulo from dividing by zero.
    return static_cast<std::int32_t>(n >= 1 ? t % n : t);
}

std::int32_t randomRange(std::int32_t start, std::int32_t end) {
    // The span is formed in 64 bits so that the widest ranges do not overflow.
    const std::int64_t span = static_cast<std::int64_t>(end) - start + 1;
    const auto t = static_cast<std::int64_t>(std::trunc(unitBelowOne(randomUint()) * static_cast<double>(span)));
    // Start 5 and end 2 give span -2, so t is 0 or -1 and the result 5 or 4.
    return static_cast<std::int32_t>(start + (span > 0 ? t % span : t));
}

}  // namespace Gf
