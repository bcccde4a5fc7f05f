// Runs the small records' suspend fuzz entry over fixed inputs in every build: every length up
// to past the largest section, filled with zeros, with 0xFF and with a repeating pattern.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

TEST(SmallRecordSuspendFuzzSmoke, AnyLengthAndFillRunsClean) {
    for (int fill : {0x00, 0xFF, -1}) {
        std::vector<std::uint8_t> bytes(40);
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = fill >= 0 ? std::uint8_t(fill) : std::uint8_t(i * 37 % 251 & 0x7F);
        for (std::size_t n = 0; n <= bytes.size(); ++n) EXPECT_EQ(0, LLVMFuzzerTestOneInput(bytes.data(), n));
    }
}

}  // namespace
