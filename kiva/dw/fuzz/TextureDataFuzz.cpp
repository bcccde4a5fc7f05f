// libFuzzer entry over engine texture data: the input is bound as a texture node's data (the
// header check, the payload rule, the DDS mark) and built. The data is an exact copy, so a
// read or write past it is one past the allocation.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Dw/Renderer/TextureResourceNode.h>
#include <Kiva/Engine/Memory/EngineLog.h>
#include <plat/gpu/Gpu.h>

namespace {

namespace R = ::Varn::Kiva::Engine::Dw::Renderer;
namespace RI = ::Varn::Kiva::Engine::Dw::RenderInterface;
namespace SG = ::Varn::Kiva::Engine::Dw::SceneGraph;

int Quiet(const char*, int) { return 0; }

bool Started() {
    ::Varn::Kiva::Engine::engineLogCallback = &Quiet;
    // The stand-in device: a small file may rightly announce a huge picture, and the Vulkan
    // device's upload copies of it would pass the fuzzer's memory limit.
    plat::gpu::setBackend(plat::gpu::Backend::StandIn);
    RI::Initialize();
    RI::CreateDevice(0, 0);
    std::atexit(&RI::Finalize);
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool started = Started();
    (void)started;
    if (size > (1u << 20)) return 0;
    std::vector<std::uint8_t> bytes(data, data + size);
    SG::ReferencePtr<R::TextureResourceNodeDDX> node(new (::Varn::Kiva::Engine::Memory::MakeTag("Fuzz")) R::TextureResourceNodeDDX());
    node->SetResourceData("fuzz", &R::kTypeTxb, bytes.data(), std::uint32_t(bytes.size()));
    node->Build();
    return 0;
}
