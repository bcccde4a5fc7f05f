// Runs the auto-door fuzz entry over fixed inputs in every build: boxes whose names fill their
// fields, empty and duplicate names, and a short tail that makes no box.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

void addBox(std::vector<std::uint8_t>* bytes, const std::string& instance, const std::string& enter,
            const std::string& leave) {
    std::uint8_t box[48] = {};
    std::memcpy(box, instance.data(), std::min<std::size_t>(16, instance.size()));
    std::memcpy(box + 16, enter.data(), std::min<std::size_t>(16, enter.size()));
    std::memcpy(box + 32, leave.data(), std::min<std::size_t>(16, leave.size()));
    bytes->insert(bytes->end(), box, box + 48);
}

TEST(AutoDoorTableFuzzSmoke, FullEmptyAndDuplicateNamesRunClean) {
    std::vector<std::uint8_t> bytes;
    addBox(&bytes, "door_sixteen_chr", "enter_sixteen_ch", "leave_sixteen_ch");
    addBox(&bytes, "", "", "");
    addBox(&bytes, "door_b", "open", "close");
    addBox(&bytes, "door_b", "open", "");
    addBox(&bytes, "\xff\xfe", "x", "y");
    for (std::size_t n = 0; n <= bytes.size(); n += 13) EXPECT_EQ(0, LLVMFuzzerTestOneInput(bytes.data(), n));
    bytes.push_back(7);
    EXPECT_EQ(0, LLVMFuzzerTestOneInput(bytes.data(), bytes.size()));
}

}  // namespace
