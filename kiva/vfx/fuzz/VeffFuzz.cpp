// Fuzz entry: an arbitrary block taken as a "veff" resource binary: checked, then the
// effect data built from it (or the unconformable data), its lookups run and released.
#include <Kiva/Engine/Vfx/Kax/Data/Effect.h>
#include <Kiva/Engine/Vfx/Kax/ExResource/ExBaseResource.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace X = Varn::Kiva::Engine::Vfx::Kax::ExResource;
namespace D = Varn::Kiva::Engine::Vfx::Kax::Data;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 0xFFFFFF) return 0;
    const std::vector<std::uint8_t> block(data, data + size);
    X::ResourceBinary binary;
    if (!X::ExBaseResource::CheckBinary(block.data(), std::uint32_t(size), &binary, nullptr)) return 0;
    D::VeffBlock veff;
    veff.image = binary.image;
    veff.header = binary.mainRecord;
    D::Effect* effect = D::Effect::Create_Static(nullptr, 14, nullptr, veff);
    if (!effect) effect = D::Effect::CreateUnconformableData(nullptr, 14, nullptr, veff);
    if (effect) {
        volatile std::int32_t sink = effect->FindNameId("spark");
        (void)sink;
        effect->Release();
    }
    return 0;
}
