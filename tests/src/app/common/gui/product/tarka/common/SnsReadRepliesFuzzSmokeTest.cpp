// The read screens' fuzz entry on its own, as libFuzzer runs it: random service answers, and
// composed ones with entry counts past both ends, unterminated names and failing calls.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

extern "C" int SnsReadRepliesFuzzEntry(const std::uint8_t* data, std::size_t size);

namespace {

int run(const std::string& input) {
    return SnsReadRepliesFuzzEntry(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
}

TEST(SnsReadRepliesFuzzSmoke, RandomAnswers) {
    std::mt19937 random(248);
    for (int round = 0; round < 150; ++round) {
        std::string input(random() % 2200, '\0');
        for (char& c : input) c = char(random());
        EXPECT_EQ(run(input), 0);
    }
}

TEST(SnsReadRepliesFuzzSmoke, CountsPastBothEndsAndUnterminatedNames) {
    for (const std::int32_t claimed : {0, 1, 16, 17, 40, -1, -2147483647 - 1, 2147483647})
        for (const char results : {'\0', char(201), char(213)}) {
            std::string input;
            input += results;  // readPost
            input += '\0';     // readProfile
            input += '\0';     // getUserStatus
            // The post: an image id past the built-in pictures, a flag; the profile: a name.
            input += '\2';
            input += '\0';
            input += char(5);
            input += "10001";
            input += '\1';
            input += char(1);
            input += '7';
            input += '\1';
            input += '\2';
            input += char(40);
            input += std::string(40, 'N');
            char count[4];
            std::memcpy(count, &claimed, 4);
            input.append(count, 4);
            input += std::string(40, '\xFF');              // the status record
            input += std::string(16 * 112, '\x41');        // entries: every name unterminated
            EXPECT_EQ(run(input), 0) << claimed << " " << int(results);
        }
}

}  // namespace
