// Runs the train path fuzz entry over writer-built records in every build: a good record at
// each offset, every cut of it, damaged counts, lengths and names, and suspend-sized inputs.
#include <gtest/gtest.h>
#include <writers/TrainPathWriter.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "train/TrainDoubles.h"

// Builds train path inputs and expects the fuzz entry to return 0 for each. An input is an offset
// byte, then zero padding, then a record, which lets the same good record be tried at several
// positions. The last input is a plain fill without a record.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

fixtures::TrainPathDesc path() { return vireo::field::train::test::evenPath("tp_fuzz", 4, 100.0f, 20.0f); }

std::vector<std::uint8_t> input(std::uint8_t offset, const fixtures::Bytes& record) {
    std::vector<std::uint8_t> in{offset};
    // The low four bits give the padding, 0 to 15 bytes, so the record starts at index 1 + (offset
    // & 15): 4 for offset 3, 16 for offset 15.
    in.insert(in.end(), offset & 15, 0);
    in.insert(in.end(), record.begin(), record.end());
    return in;
}

TEST(TrainPathFuzzSmoke, RecordsAndCutsRunClean) {
    const fixtures::Bytes good = fixtures::writeTrainPathRecord(path());
    for (std::uint8_t offset : {0, 3, 15}) {
        const std::vector<std::uint8_t> in = input(offset, good);
        // Cuts run from the empty input to the whole one, so some end inside the padding, before
        // the record begins.
        for (std::size_t n = 0; n <= in.size(); ++n) EXPECT_EQ(0, LLVMFuzzerTestOneInput(in.data(), n));
    }
    // Six copies of the good path, each damaged in one place, so that no fault hides another.
    std::vector<fixtures::TrainPathDesc> damaged(6, path());
    damaged[0].countOverride = 0xFFFF;
    damaged[1].points[1].length = 0;
    damaged[2].points[0].length = NAN;
    damaged[3].end = INFINITY;
    damaged[4].name = std::string(16, 'x');
    damaged[5].points[2].length = -50;
    for (const fixtures::TrainPathDesc& d : damaged) {
        const std::vector<std::uint8_t> in = input(0, fixtures::writeTrainPathRecord(d));
        EXPECT_EQ(0, LLVMFuzzerTestOneInput(in.data(), in.size()));
    }
    // One leading byte, as in input(), and 896 bytes after it, all 0x7F.
    std::vector<std::uint8_t> suspend(1 + 896, 0x7F);
    EXPECT_EQ(0, LLVMFuzzerTestOneInput(suspend.data(), suspend.size()));
}

}  // namespace
