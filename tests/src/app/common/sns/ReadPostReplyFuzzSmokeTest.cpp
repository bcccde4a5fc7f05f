// Runs the reply-list fuzz entry in every build: random replies, and composed ones with
// numbers at and past both ends of each range, blanks, signs, embedded zeros and repeated
// names. The entry aborts on any broken rule, so answering is passing.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

struct Reply {
    std::vector<std::uint8_t> bytes;
    void entry(const std::string& name, const std::string& value) {
        bytes.push_back(std::uint8_t(name.size()));
        bytes.insert(bytes.end(), name.begin(), name.end());
        bytes.push_back(std::uint8_t(value.size()));
        bytes.push_back(std::uint8_t(value.size() >> 8));
        bytes.insert(bytes.end(), value.begin(), value.end());
    }
    int run() const { return LLVMFuzzerTestOneInput(bytes.data(), bytes.size()); }
};

TEST(ReadPostReplyFuzzSmoke, RandomReplies) {
    std::mt19937 random(246);
    for (int round = 0; round < 2000; ++round) {
        std::vector<std::uint8_t> input(random() % 600);
        for (std::uint8_t& b : input) b = std::uint8_t(random());
        EXPECT_EQ(LLVMFuzzerTestOneInput(input.data(), input.size()), 0);
    }
}

TEST(ReadPostReplyFuzzSmoke, NumbersAtTheEdgesOfTheirRanges) {
    const char* numbers[] = {"2147483647", "2147483648", "-2147483648", "-2147483649", "9223372036854775807",
                             "9223372036854775808", "-9223372036854775808", "-9223372036854775809",
                             "999999999999999999999999999999", " \t\n-12x", "+0", "-", "", "00000000000000000000042"};
    Reply reply;
    for (const char* n : numbers) {
        reply.entry("image_id", n);
        reply.entry("flag_0", n);
    }
    reply.entry("flag_1", std::string("12\0" "34", 5));
    EXPECT_EQ(reply.run(), 0);
    for (const char* n : numbers) {
        Reply one;
        one.entry("flag_5", n);
        EXPECT_EQ(one.run(), 0) << n;
    }
}

}  // namespace
