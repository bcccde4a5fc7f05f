/*
 * Loads the debug font's file and makes a texture from it, which the object holds until its
 * destructor. A missing or unreadable file is just logged, while construction without the required
 * application flag stops the program.
 */
#include "DebugFontTextureDDS.h"

#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Memory/EngineLog.h>
#include <app/common/io/FileController.h>
#include <plat/os/Process.h>

namespace Varn::Kiva::Engine::Dw::RenderInterface::Util::DebugText {

namespace {
constexpr std::uint32_t kDdsKind = 2;
}

DebugFontTextureDDS::DebugFontTextureDDS(std::uint32_t applicationFlags, std::uint32_t stateFlags) {
    if (!(applicationFlags & kRequiredApplicationFlag))
        plat::os::fatal("DebugFontTextureDDS: made before the application allowed it (flags 0x%x)", applicationFlags);
    const std::int32_t method = (stateFlags & kUsbStateFlag) ? vireo::io::kMethodUsb : vireo::io::kMethodDebug;
    std::int32_t size = 0;
    // Without a file controller the pointer stays null and the case is handled like a missing
    // file.
    void* file = vireo::io::FileController::instance()
                     ? vireo::io::FileController::loadByName(kPath, &size, nullptr, 0, method)
                     : nullptr;
    if (!file || size <= 0) {
        Varn::Kiva::Engine::EngineLog("[DebugText] no debug font texture: the debug text is not drawn\n", 2);
    } else {
        texture_ = CreateTextureOfKind(kDdsKind, file, std::uint32_t(size));
        if (!texture_) Varn::Kiva::Engine::EngineLog("[DebugText] the debug font texture is no readable DDS\n", 2);
    }
    // Runs after the texture attempt, since that reads the buffer. It also covers a buffer that
    // came with size 0, for which no texture was tried.
    if (file) vireo::io::FileMemoryAllocatorDefault::instance()->release(file);
}

DebugFontTextureDDS::~DebugFontTextureDDS() { DestroyTexture(texture_); }

}  // namespace Varn::Kiva::Engine::Dw::RenderInterface::Util::DebugText
