// Runs the test-list fuzz entry over fixed inputs in every build: lists with and without a
// final newline, comments, long lines, every truncation and single-byte corruptions.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

TEST(TestListFuzzSmoke, TruncationsAndCorruptions) {
    const std::string list = "c001\n\n# comment\n c002 \r\nabcdefghijklmnopqrstuvwxyz\n#\nz001\nc003";
    for (std::uint8_t control : {0x00, 0x34, 0x7f, 0xa5, 0xff}) {
        std::vector<std::uint8_t> input{control};
        input.insert(input.end(), list.begin(), list.end());
        for (std::size_t n = 1; n <= input.size(); ++n) {
            // Exact-size copies, so a read past the end is seen under AddressSanitizer.
            std::vector<std::uint8_t> exact(input.begin(), input.begin() + std::ptrdiff_t(n));
            LLVMFuzzerTestOneInput(exact.data(), exact.size());
        }
        for (std::size_t at = 1; at < input.size(); at += 3) {
            std::vector<std::uint8_t> damaged = input;
            damaged[at] = std::uint8_t(damaged[at] ^ 0x2a);
            LLVMFuzzerTestOneInput(damaged.data(), damaged.size());
        }
    }
    SUCCEED();
}
