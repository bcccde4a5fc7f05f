// Fuzz entry: an arbitrary block read as an effect model file by the object reader, then, when
// it was read, written back in both byte orders and the little-endian image read again.
#include <Kiva/Engine/Vfx/Common/Memory.h>
#include <Kiva/Engine/Vfx/VfxResourceFormat/VfxResourceFile.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace F = Varn::Kiva::Engine::Vfx::VfxResourceFormat;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 0xFFFFFF) return 0;
    const std::vector<std::uint8_t> block(data, data + size);
    F::VfxResourceFile* loader = F::VfxResourceFile::Create(nullptr);
    auto* file = static_cast<F::VfxResourceFile*>(
        loader->loadFromMemory(block.data(), std::uint32_t(size), nullptr, 1));
    if (file) {
        for (std::uint8_t code : {std::uint8_t(0), std::uint8_t(1)}) {
            std::uint8_t* image = file->CreateMemoryImage(code);
            if (!image) continue;
            if (code == 1) {
                auto* again = static_cast<F::VfxResourceFile*>(
                    loader->loadFromMemory(image, file->GetImageSize(), nullptr, 1));
                F::VfxResourceFile::Destroy(again);
            }
            Varn::Kiva::Engine::Vfx::Common::Memory::Free(image);
        }
        F::VfxResourceFile::Destroy(file);
    }
    F::VfxResourceFile::Destroy(loader);
    return 0;
}
