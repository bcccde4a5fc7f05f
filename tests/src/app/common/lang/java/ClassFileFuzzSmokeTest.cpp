// Runs the class reader's fuzz entry over the javac fixtures and damaged copies of them,
// so every build exercises the entry the libFuzzer target drives.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "JavaTestSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace vireo::lang::java {
namespace {

TEST(ClassFileFuzzSmoke, FixturesAndDamagedCopiesRunThroughTheEntry) {
    ::testing::internal::CaptureStdout();
    std::mt19937 random(99);
    const char* const names[][2] = {
        {"diff", "Diff"}, {"load", "Legacy"}, {"lambda", "Lam"}, {"concat", "Cat"}};
    for (const auto& n : names) {
        const std::vector<std::uint8_t> bytes = test::classBytes(n[0], n[1]);
        ASSERT_FALSE(bytes.empty()) << n[1];
        EXPECT_EQ(LLVMFuzzerTestOneInput(bytes.data(), bytes.size()), 0);
        for (int round = 0; round < 300; ++round) {
            std::vector<std::uint8_t> damaged(
                bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(random() % bytes.size()));
            for (std::size_t i = 0; i < damaged.size() / 64 + 1 && !damaged.empty(); ++i)
                damaged[random() % damaged.size()] ^= static_cast<std::uint8_t>(1u << (random() % 8));
            LLVMFuzzerTestOneInput(damaged.data(), damaged.size());
        }
    }
    ::testing::internal::GetCapturedStdout();
}

}  // namespace
}  // namespace vireo::lang::java
