// Fuzz entry: an arbitrary text taken as a package list, parsed with a root directory and
// two prefixes; every entry found is checked to be one the player can load.
#include <Kiva/Engine/KivaVfx/Kax/Debug/VeffbinPlayer.h>
#include <Kiva/Engine/Vfx/IVfxObject/IResource.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace P = Varn::Kiva::Engine::KivaVfx::Kax::Debug;
namespace IV = Varn::Kiva::Engine::Vfx::IVfxObject;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::vector<std::string> prefixes = {"data/", "effect/"};
    const std::vector<P::PklFile> files =
        P::ParsePackageList(reinterpret_cast<const char*>(data), size, "fuzz.pkl", "root", "sub/", prefixes);
    for (const P::PklFile& f : files) {
        if (f.type != IV::kResourceTypeVeff && f.type != IV::kResourceTypeVmdl && f.type != IV::kResourceTypeVtex)
            std::abort();
        if (f.path.size() > 511 || f.path.find('\\') != std::string::npos) std::abort();
    }
    return 0;
}
