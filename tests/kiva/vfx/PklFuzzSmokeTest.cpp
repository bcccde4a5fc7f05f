// Runs the package-list fuzz entry in every build over written lists with random bytes
// changed and cut short: it must answer without a fault.
#include "LogCapture.h"

#include <writers/PklWriter.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

TEST(PklFuzzSmoke, DamagedListsAreHandled) {
    const std::string seed = fixtures::WritePkl({{"tex", "vtex", "data/t.*.vtex"},
                                                 {"model", "vmdl", "effect\\m.*.vmdl"},
                                                 {"spark", "veff", "a.*.b.*.veff"}});
    vfxtest::LogCapture log;
    std::mt19937 random(120);
    for (int round = 0; round < 400; ++round) {
        std::string bytes = seed;
        const int changes = 1 + int(random() % 8);
        for (int i = 0; i < changes; ++i) bytes[random() % bytes.size()] = char(random() % 256);
        bytes.resize(random() % (bytes.size() + 1));
        EXPECT_EQ(LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), 0);
    }
}

}  // namespace
