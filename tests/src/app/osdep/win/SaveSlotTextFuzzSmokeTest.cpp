// Runs the save-slot text fuzz entry over fixed inputs in every build: play times cut short at
// every length, lone digits, invalid and truncated UTF-8, and an embedded zero byte.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

TEST(SaveSlotTextFuzzSmoke, CutAndMalformedTextsRunClean) {
    const std::string texts[] = {
        "Play 012:34:56",     "1234:56:78", "abc123:4", "7", "...123", "", "Caf\xc3\xa9", "\xc3", "\xff\xfe\x80",
        std::string("12\0" "3:45:67", 9), "\xe2\x82\xac 999:59:59 \xf0\x9f\x98\x80",
    };
    for (const std::string& t : texts)
        for (std::size_t n = 0; n <= t.size(); ++n)
            EXPECT_EQ(0, LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(t.data()), n)) << t;
}

}  // namespace
