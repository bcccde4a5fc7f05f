// Runs the rail-camera blob fuzz entry over fixed inputs in every build: the writer's blobs in
// both byte orders, their prefixes, single-byte corruptions and words set to extremes.
#include <gtest/gtest.h>

#include <vector>

#include "RailCameraBlobWriter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

TEST(RailCameraFuzzSmoke, ValidPrefixedAndCorruptedBlobsRunClean) {
    for (bool big : {true, false}) {
        const std::vector<std::uint8_t> valid = vireo::field::test::straightRailBlob(big);
        EXPECT_EQ(0, LLVMFuzzerTestOneInput(valid.data(), valid.size()));
        for (std::size_t n = 0; n < valid.size(); n += 5) EXPECT_EQ(0, LLVMFuzzerTestOneInput(valid.data(), n));
        for (std::size_t i = 0; i < valid.size(); i += 3) {
            std::vector<std::uint8_t> bad = valid;
            bad[i] ^= 0xA5;
            EXPECT_EQ(0, LLVMFuzzerTestOneInput(bad.data(), bad.size()));
        }
        for (std::size_t w = 8; w + 4 <= valid.size(); w += 4) {
            for (std::uint8_t fill : {0x00, 0x7F, 0xFF}) {
                std::vector<std::uint8_t> bad = valid;
                for (int k = 0; k < 4; ++k) bad[w + k] = fill;
                EXPECT_EQ(0, LLVMFuzzerTestOneInput(bad.data(), bad.size()));
            }
        }
    }
}

}  // namespace
