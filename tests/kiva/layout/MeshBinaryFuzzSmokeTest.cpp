// Runs the mesh binary fuzz entry in every build over built binaries with random bytes
// changed: the check must refuse or pass each without reading outside it, and passing ones
// are walked to the end.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include <Kiva/Engine/Lay/Default/External/Kinet/CollisionUtils.h>

#include "LayoutTestSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

namespace CU = Varn::Kiva::Engine::Lay::Default::External::Kinet::CollisionUtils;

class MeshBinaryFuzzSmoke : public laytest::LayMemoryFixture {};

TEST_F(MeshBinaryFuzzSmoke, DamagedBinariesAreCheckedAndWalkedWithoutFault) {
    CU::ByteArray cylinder;
    ASSERT_TRUE(CU::BuildCylinderMesh(cylinder, 1.0f, 2.0f, 24, true, true, true));
    std::vector<std::uint8_t> good(24);
    const float box[6] = {-0.7f, -1.2f, -0.7f, 0.9f, 0.4f, 0.9f};
    std::memcpy(good.data(), box, sizeof box);
    good.insert(good.end(), cylinder.begin(), cylinder.end());
    std::mt19937 random(48);
    for (int round = 0; round < 3000; ++round) {
        std::vector<std::uint8_t> input = good;
        const int changes = 1 + int(random() % 4);
        for (int c = 0; c < changes; ++c) {
            const std::size_t at = 24 + random() % (input.size() - 24);
            input[at] = random() % 3 == 0 ? 0xFF : std::uint8_t(random());
        }
        if (round % 7 == 0) input.resize(24 + random() % (input.size() - 24));
        LLVMFuzzerTestOneInput(input.data(), input.size());
    }
}

}  // namespace
