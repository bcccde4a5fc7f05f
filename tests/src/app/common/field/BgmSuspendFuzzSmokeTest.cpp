// Runs the field music suspend fuzz entry over fixed inputs in every build: lengths around the
// section's size filled with zeros, 0xFF and a pattern, and a section whose records name
// the fuzz entry's areas.
#include <Kiva/Engine/Common/FixedName.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

TEST(BgmSuspendFuzzSmoke, AnyLengthAndFillRunsClean) {
    for (int fill : {0x00, 0xFF, -1}) {
        std::vector<std::uint8_t> bytes(3585);
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = fill >= 0 ? std::uint8_t(fill) : std::uint8_t(i * 37 % 251 & 0x7F);
        for (std::size_t n = 0; n <= bytes.size(); n += (n < 3570 ? 255 : 1))
            EXPECT_EQ(0, LLVMFuzzerTestOneInput(bytes.data(), n));
    }
}

TEST(BgmSuspendFuzzSmoke, RecordsNamingTheAreasRunClean) {
    std::vector<std::uint8_t> bytes(3584, 0);
    const char* keys[] = {"a", "area_key_15chr", "a"};
    for (int i = 0; i < 3; ++i) {
        FixedName::encodeForSave(FixedName::fromText(keys[i]), bytes.data() + 28 * i);
        FixedName::encodeForSave(FixedName::fromText("bgms_x"), bytes.data() + 28 * i + 14);
    }
    EXPECT_EQ(0, LLVMFuzzerTestOneInput(bytes.data(), bytes.size()));
}

}  // namespace
