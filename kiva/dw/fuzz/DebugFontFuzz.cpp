// libFuzzer entry over the debug font reader: the input is the font file's bytes. Only a
// bitmap of the exact size gives an image, which must then load as a 1024 x 1024 texture.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Dw/RenderInterface/TextureLoad.h>
#include <Kiva/Engine/Dw/RenderInterface/Util/DebugText.h>
#include <Kiva/Engine/Memory/EngineLog.h>

namespace {

namespace RI = ::Varn::Kiva::Engine::Dw::RenderInterface;
namespace DT = ::Varn::Kiva::Engine::Dw::RenderInterface::Util::DebugText;

int Quiet(const char*, int) { return 0; }

bool Started() {
    ::Varn::Kiva::Engine::engineLogCallback = &Quiet;
    RI::Initialize();
    RI::CreateDevice(0, 0);
    std::atexit(&RI::Finalize);
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool started = Started();
    (void)started;
    std::vector<std::uint8_t> image;
    if (!DT::BuildFontImage(data, std::uint32_t(size), &image)) {
        if (size == DT::kFontBitmapBytes) std::abort();
        return 0;
    }
    RI::Texture* font = RI::LoadDdsFromMemory(image.data(), std::uint32_t(image.size()), RI::kPoolManaged);
    if (!font || font->width != 1024 || font->height != 1024) std::abort();
    RI::DestroyTexture(font);
    return 0;
}
