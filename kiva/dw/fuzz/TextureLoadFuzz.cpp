// libFuzzer entry over the in-memory texture loaders: the first byte chooses the reader (even:
// the image loader that picks DDS or PNG by the magic, odd: TGA), the rest is the image.
// Every texture made is freed again; nothing may read outside the input. The textures live on
// the stand-in device: a small file may rightly announce an 8192 x 8192 picture, and the
// Vulkan device's upload copies of it would pass the fuzzer's memory limit.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Dw/RenderInterface/TextureLoad.h>
#include <Kiva/Engine/Memory/EngineLog.h>
#include <plat/gpu/Gpu.h>

namespace {

namespace RI = ::Varn::Kiva::Engine::Dw::RenderInterface;

int Quiet(const char*, int) { return 0; }

bool Started() {
    ::Varn::Kiva::Engine::engineLogCallback = &Quiet;
    plat::gpu::setBackend(plat::gpu::Backend::StandIn);
    RI::Initialize();
    RI::CreateDevice(0, 0);
    // Released before the interface's own statics go at exit.
    std::atexit(&RI::Finalize);
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool started = Started();
    (void)started;
    if (size < 1 || size > (1u << 20)) return 0;
    // An exact copy, so a read past the image is a read past the allocation.
    const std::vector<std::uint8_t> image(data + 1, data + size);
    const auto length = std::uint32_t(image.size());
    RI::Texture* t = (data[0] & 1) ? RI::LoadTga(image.data(), length, RI::kPoolManaged)
                                   : RI::CreateTextureFromMemory(image.data(), length, 0);
    RI::DestroyTexture(t);
    return 0;
}
