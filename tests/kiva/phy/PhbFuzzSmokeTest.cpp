// Runs the PHB fuzz entry in every build over written images with random bytes changed: each
// is refused or accepted without reading or writing outside it, and accepted ones are built.
#include "MeshTestSupport.h"
#include <writers/PhbWriter.h>
#include "PhyTestSupport.h"

#include <random>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace phytest {
namespace {

class PhbFuzzSmoke : public LibraryTest {};

TEST_F(PhbFuzzSmoke, DamagedImagesAreCheckedAndBuiltWithoutFault) {
    MeshSource m;
    m.AddFloor(0.0f, 1.0f);
    const MeshBlock grid = BuildMesh(m);
    std::mt19937 random(113);
    for (bool big : {false, true}) {
        phbtest::PhbWriter w(big);
        phbtest::WriteEveryKind(w, 284, static_cast<const unsigned char*>(grid.Data()), grid.size);
        std::vector<std::uint8_t> good(1, big ? 1 : 0);
        good.insert(good.end(), w.bytes.begin(), w.bytes.end());
        LLVMFuzzerTestOneInput(good.data(), good.size());
        for (int round = 0; round < 1500; ++round) {
            std::vector<std::uint8_t> input = good;
            const int changes = 1 + int(random() % 4);
            for (int c = 0; c < changes; ++c) {
                const std::size_t at = 1 + random() % (input.size() - 1);
                input[at] = random() % 3 == 0 ? 0xFF : std::uint8_t(random());
            }
            if (round % 9 == 0) input.resize(1 + random() % (input.size() - 1));
            LLVMFuzzerTestOneInput(input.data(), input.size());
        }
    }
}

}  // namespace
}  // namespace phytest
