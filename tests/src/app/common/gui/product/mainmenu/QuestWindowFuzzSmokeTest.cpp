// The quest window's fuzz entry on its own, as libFuzzer runs it: damaged step texts and
// reward chains (loops, missing rows and items) in every kind and language.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

extern "C" int QuestWindowFuzzEntry(const std::uint8_t* data, std::size_t size);

namespace {

TEST(QuestWindowFuzzSmoke, DamagedStepTextsAndRewardChains) {
    const std::vector<std::string> texts = {
        "a@r@r@rb@p@pc", std::string("line\n@", 6), "\xF9\x43open colour\n\n\x02toggle", "@", "@p",
        std::string(3000, 'x'), "\x81", std::string("one\0two\0three", 13), "\x05raw@p\x05@r"};
    // Chains: a loop of two, a self loop, a missing next row, items present and missing.
    const std::vector<std::string> chains = {"", std::string("\xFF\x03\x02\x01\x01\x05\x00", 7),
                                             std::string("\xFF\x00\x09\x00", 4), std::string("\xFF\x01\x01\x30", 4)};
    for (int first = 0; first < 12; ++first)
        for (const std::string& text : texts)
            for (const std::string& chain : chains) {
                const std::string input =
                    std::string(1, char(first * 37)) + std::string(1, char(0x41 + first * 5)) + text + chain;
                EXPECT_EQ(QuestWindowFuzzEntry(reinterpret_cast<const std::uint8_t*>(input.data()), input.size()), 0);
            }
}

}  // namespace
