// Runs the light-set header fuzz entry over fixed inputs in every build: every length up to
// past the header, filled with zeros, with 0xFF, with a pattern and with a "BLPO" start.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

TEST(LightSetHeaderFuzzSmoke, AnyLengthAndFillRunsClean) {
    for (int fill : {0x00, 0xFF, -1, -2}) {
        std::vector<std::uint8_t> bytes(40);
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = fill >= 0 ? std::uint8_t(fill) : std::uint8_t(i * 37 % 251);
        if (fill == -2) std::memcpy(bytes.data(), "BLPO\x08", 5);
        for (std::size_t n = 0; n <= bytes.size(); ++n) EXPECT_EQ(0, LLVMFuzzerTestOneInput(bytes.data(), n));
    }
}

}  // namespace
