// Runs the libFuzzer entry of the file-list and image readers over archives the writer
// makes and a fixed set of mutations of them, so every build exercises it for a few
// seconds; the real fuzzer (-DVIREO_FUZZ=ON with clang) explores further.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "IoFixture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

using namespace vireo::io::test;
namespace pack = vireo::pack;

std::vector<std::uint8_t> fuzzInput(const pack::PackImage& image) {
    std::vector<std::uint8_t> input(4);
    put32(input, 0, std::uint32_t(image.list.size()));
    input.insert(input.end(), image.list.begin(), image.list.end());
    input.insert(input.end(), image.image.begin(), image.image.end());
    return input;
}

std::vector<std::vector<std::uint8_t>> seeds() {
    std::vector<std::vector<std::uint8_t>> out;
    out.push_back(fuzzInput(buildOrFail({entry(1, patternBytes(300, 1, true), false, "a/plain"),
                                         entry(2, patternBytes(3000, 2, true), true, "a/zlib"),
                                         entry(0x7700000003ull, {}, true, "empty")})));
    std::vector<pack::PackEntry> many;
    for (std::uint32_t i = 1; i <= 40; ++i) {
        many.push_back(entry(i * 7, patternBytes(50 + i * 13, i, i % 2 == 0), i % 3 == 0, "m/" + std::to_string(i)));
    }
    out.push_back(fuzzInput(buildOrFail(many)));
    return out;
}

}  // namespace

TEST(FileListFuzzSmoke, SeedsAndTheirMutationsEndCleanly) {
    std::mt19937 random(20260101);
    for (const std::vector<std::uint8_t>& seed : seeds()) {
        LLVMFuzzerTestOneInput(seed.data(), seed.size());
        for (int round = 0; round < 400; ++round) {
            std::vector<std::uint8_t> input = seed;
            switch (round % 4) {
                case 0:  // flip a few bytes anywhere
                    for (int k = 0; k < 1 + round % 5; ++k) input[random() % input.size()] ^= std::uint8_t(1 + random() % 255);
                    break;
                case 1:  // a header or chunk-table word gets an extreme value
                    put32(input, 4 + 4 * (random() % 12), std::uint32_t(random()) | (round & 8 ? 0x80000000u : 0));
                    break;
                case 2:  // cut anywhere
                    input.resize(random() % input.size());
                    break;
                case 3:  // the list claims more or less of the input
                    put32(input, 0, std::uint32_t(random() % (input.size() + 64)));
                    break;
            }
            LLVMFuzzerTestOneInput(input.data(), input.size());
        }
    }
}

// Inputs the instrumented fuzzer stopped on; the entry aborts on any disagreement or fault.
TEST(FileListFuzzSmoke, FoundInputsEndCleanly) {
    const std::vector<std::vector<std::uint8_t>> found = {
        // The checker passed a list with the enciphered marker that registration refused.
        {0x0a, 0x8a, 0x8a, 0x8a, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
         0x78, 0x34, 0xe0, 0x1d, 0x00, 0x8a, 0x8a, 0x8a, 0x78, 0x34, 0xe0, 0x1d},
    };
    for (const std::vector<std::uint8_t>& input : found) LLVMFuzzerTestOneInput(input.data(), input.size());
}
