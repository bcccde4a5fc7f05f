// Seed writer of the PHB fuzz target (scripts/fuzz-corpus): images of every object and record
// kind in both byte orders, with a mesh block from the layout's grid builder, one file each in
// the folder given (a leading byte: 1 asks the target for a conversion round trip).
#include <cstdio>
#include <string>
#include <vector>

#include <Kiva/Engine/Lay/Calyra/Common/LayMemorySpace.h>
#include <Kiva/Engine/Lay/Default/External/Kinet/CollisionUtils.h>
#include <Kiva/Engine/Memory/Space.h>

#include "IKSeeds.h"
#include <writers/PhbWriter.h>

namespace CU = Varn::Kiva::Engine::Lay::Default::External::Kinet::CollisionUtils;
namespace Mem = Varn::Kiva::Engine::Memory;
using CU::Vector;

static bool Write(const std::string& path, unsigned char lead, const std::vector<unsigned char>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    std::fputc(lead, f);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    return std::fclose(f) == 0;
}

int main(int argc, char** argv) {
    // With "ik" first: the IK fuzz target's seeds (its input is the image alone).
    if (argc == 3 && std::string(argv[1]) == "ik") {
        bool ok = true;
        for (bool big : {false, true}) {
            const std::vector<unsigned char> image = phbtest::WriteIKLegs(big);
            FILE* f = std::fopen((std::string(argv[2]) + (big ? "/legs-big" : "/legs-little")).c_str(), "wb");
            ok &= f && std::fwrite(image.data(), 1, image.size(), f) == image.size();
            ok &= f && std::fclose(f) == 0;
        }
        return ok ? 0 : 1;
    }
    if (argc != 2) return 2;
    const std::string dir = argv[1];
    Mem::Space* space = Mem::CreateSpace(Mem::kSystemHeap, 0, nullptr, "PhbSeeds");
    if (!space || !Varn::Kiva::Engine::Lay::Calyra::SetLayoutMemoryBackingSpace(space, true)) return 1;
    bool ok = true;
    {
        const Vector v[4] = {{-1, 0, -1, 1}, {1, 0, -1, 1}, {1, 0, 1, 1}, {-1, 0, 1, 1}};
        const std::uint16_t indices[6] = {0, 2, 3, 0, 1, 2};
        CU::ByteArray grid;
        ok &= CU::BuildTriangleMeshGrid(grid, v, 4, indices, 6, nullptr, nullptr, 0);
        for (bool big : {false, true}) {
            phbtest::PhbWriter w(big);
            phbtest::WriteEveryKind(w, 284, grid.GetData(), grid.GetCount());
            ok &= Write(dir + (big ? "/every-kind-big" : "/every-kind-little"), big ? 1 : 0, w.bytes);
        }
        phbtest::PhbWriter w(false);
        w.Header(280);
        w.Objects({});
        ok &= Write(dir + "/empty", 1, w.bytes);
    }
    Varn::Kiva::Engine::Lay::Calyra::SetLayoutMemoryBackingSpace(nullptr, false);
    return ok ? 0 : 1;
}
