// Runs the mesh item fuzz entry in every build over written mesh data with bytes changed.
#include <gtest/gtest.h>

#include <random>

#include "MeshItemWriter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

TEST(MeshItemsFuzzSmoke, DamagedDirectoriesAndTablesAreReadWithoutFault) {
    const auto table = meshitems::AttributeTable({{"DrawEnv", {1, 2, 3}, 1}, {"ShadowID", {7, 8, 9}, 0}});
    const auto good = meshitems::MeshWithItems({{12, {1, 2, 3, 4}}, {30, table}});
    // The unchanged data goes through once before any damage is done.
    LLVMFuzzerTestOneInput(good.data(), good.size());
    // The fixed seed gives the same inputs on each run, so a failing round can be repeated.
    std::mt19937 random(71);
    for (int round = 0; round < 3000; ++round) {
        auto input = good;
        const int changes = 1 + int(random() % 4);
        for (int c = 0; c < changes; ++c)
            input[random() % input.size()] = random() % 3 == 0 ? 0xFF : std::uint8_t(random());
        // A cut length lies between 128 and one less than the full size, so the header stays whole
        // while the arrays or items behind it lose their end.
        if (round % 7 == 0) input.resize(128 + random() % (input.size() - 128));
        LLVMFuzzerTestOneInput(input.data(), input.size());
    }
}

}  // namespace
