// Runs the resource-binary fuzz entry in every build over writer-built binaries of each type
// with random bytes changed, cut short or grown: it must answer without a fault.
#include <writers/ResourceBinaryWriter.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

TEST(ResourceBinaryFuzzSmoke, DamagedBinariesOfEveryTypeAreHandled) {
    std::mt19937 random(115);
    for (const char* type : {"vmdl", "veff", "leaf", "xxxx"}) {
        fixtures::ResourceBinaryWriter w(type, "fuzz-seed");
        w.Image().Pointer(w.MainRecord(), 48, 4, w.Image().Text("memo"));
        const std::vector<std::uint8_t> seed = w.Build(std::uint8_t(random() % 3));
        EXPECT_EQ(LLVMFuzzerTestOneInput(seed.data(), seed.size()), 0);
        for (int round = 0; round < 2000; ++round) {
            std::vector<std::uint8_t> input = seed;
            const int changes = 1 + int(random() % 4);
            for (int c = 0; c < changes; ++c) input[random() % input.size()] = std::uint8_t(random());
            if (round % 7 == 0) input.resize(random() % input.size());
            if (round % 11 == 0) input.resize(input.size() + random() % 64, 0xFF);
            EXPECT_EQ(LLVMFuzzerTestOneInput(input.data(), input.size()), 0);
        }
    }
}

}  // namespace
