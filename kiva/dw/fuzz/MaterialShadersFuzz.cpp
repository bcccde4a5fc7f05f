// libFuzzer entry over a material's shader chunks: the input is the chunk container that
// LoadMaterialShaders walks (the list 32 bytes in), in an exact copy so a read past it is one
// past the allocation. A list that loads is selected from and released.
#include <cstddef>
#include <cstdint>
#include <vector>

#include <Kiva/Engine/Dw/Renderer/ShaderFactory.h>
#include <Kiva/Engine/Memory/AllocTag.h>
#include <Kiva/Engine/Memory/EngineLog.h>

namespace {
namespace R = ::Varn::Kiva::Engine::Dw::Renderer;
int Quiet(const char*, int) { return 0; }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 20)) return 0;
    ::Varn::Kiva::Engine::engineLogCallback = &Quiet;
    static R::ShaderFactory* factory = new (::Varn::Kiva::Engine::Memory::MakeTag("Fuzz")) R::ShaderFactory();
    const std::vector<std::uint8_t> container(data, data + size);
    R::MaterialShaderList* list =
        factory->LoadMaterialShaders(nullptr, 0, container.data(), std::uint32_t(container.size()));
    if (list) {
        volatile const void* sink = list->SelectVertexShaderSet({1, 0x100});
        sink = list->SelectPixelShaderSet({0, 0});
        (void)sink;
        R::destroyMaterialShaderList(list);
    }
    return 0;
}
