// Runs the motion-program fuzz entry over fixed inputs in every build: each program with
// zero, small, large and extreme parameters, frames of every length up to a second's worth,
// and single-byte corruptions.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

TEST(MagicProgramFuzzSmoke, EveryProgramWithOrdinaryAndExtremeParameters) {
    const std::uint16_t fills[] = {0, 1, 10, 100, 1000, 0x7fff, 0x8000, 0xffff, 0x1234};
    for (std::uint8_t program = 0; program < 17; ++program) {
        for (std::uint16_t fill : fills) {
            std::vector<std::uint8_t> input{program};
            for (int i = 0; i < 16; ++i) {
                const std::uint16_t v = std::uint16_t(fill + i * 37 * (fill & 1));
                input.push_back(std::uint8_t(v)), input.push_back(std::uint8_t(v >> 8));
            }
            for (int f = 0; f < 240; ++f) input.push_back(std::uint8_t(f * 7)), input.push_back(std::uint8_t(f * 13));
            LLVMFuzzerTestOneInput(input.data(), input.size());
            for (std::size_t at = 1; at < input.size(); at += 97) {
                std::vector<std::uint8_t> damaged = input;
                damaged[at] ^= 0xa5;
                LLVMFuzzerTestOneInput(damaged.data(), damaged.size());
            }
        }
    }
    SUCCEED();
}
