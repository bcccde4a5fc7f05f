// Fuzz entry: an arbitrary block is checked as a resource binary; when it passes, its id is
// read and its main record followed through the checked view.
#include <Kiva/Engine/Vfx/Kax/ExResource/ExBaseResource.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace X = Varn::Kiva::Engine::Vfx::Kax::ExResource;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 0xFFFFFF) return 0;
    const std::vector<std::uint8_t> block(data, data + size);
    X::ResourceBinary binary;
    if (!X::ExBaseResource::CheckBinary(block.data(), std::uint32_t(size), &binary, nullptr)) return 0;
    std::uint8_t id[16];
    X::ExBaseResource::GetResourceIdOfBinary(binary, id);
    volatile std::uint32_t sink = id[0];
    std::uint32_t word = 0;
    if (binary.image.U32(binary.mainRecord, &word)) sink = sink + word;
    if (const char* text = binary.image.Text(binary.image.Pointer(binary.mainRecord + 4))) sink = sink + std::uint8_t(text[0]);
    (void)sink;
    return 0;
}
