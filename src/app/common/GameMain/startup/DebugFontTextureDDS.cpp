/*
 * Loads the font bitmap file, converts it to a DDS image in memory and makes a device texture from
 * that. A missing, empty or damaged file is reported and leaves the texture null, so construction
 * still completes; an absent application flag is fatal instead. The destructor detaches the
 * texture from the text manager before destroying it.
 */
#include <app/common/GameMain/startup/DebugFontTextureDDS.h>

#include <vector>

#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Dw/RenderInterface/TextureLoad.h>
#include <Kiva/Engine/Dw/RenderInterface/Util/DebugText.h>
#include <app/common/io/FileController.h>
#include <plat/os/Process.h>
#include <util/lib_sys/DebugLog.h>

namespace Varn::Kiva::Engine::Dw::RenderInterface::Util::DebugText {

DebugFontTextureDDS::DebugFontTextureDDS(std::uint32_t applicationFlags, std::uint32_t stateFlags) {
    if (!(applicationFlags & kRequiredApplicationFlag))
        plat::os::fatal("DebugFontTextureDDS: made before the application allowed it (flags 0x%x)", applicationFlags);
    const std::int32_t method = (stateFlags & kUsbStateFlag) ? vireo::io::kMethodUsb : vireo::io::kMethodDebug;
    std::int32_t size = 0;
    void* file = vireo::io::FileController::instance()
                     ? vireo::io::FileController::loadByName(kPath, &size, nullptr, 0, method)
                     : nullptr;
    std::vector<std::uint8_t> image;
    // Without it the debug text draws its letters as blank cells: the player is told.
    if (!file || size <= 0) {
        // The failed load does not tell the causes apart, so existence is asked first and the size
        // after it: an absent file "is missing", size 0 "is empty", anything else "cannot be
        // read".
        const bool exists = vireo::io::FileController::instance() &&
                            vireo::io::FileController::existsByName(kPath, method) > 0;
        vireo::reportDataProblem("[DebugText] the debug font %s %s: the debug text is drawn without letters", kPath,
                                 !exists                                               ? "is missing"
                                 : vireo::io::FileController::sizeByName(kPath) == 0 ? "is empty"
                                                                                     : "cannot be read");
    } else if (!BuildFontImage(file, std::uint32_t(size), &image)) {
        vireo::reportDataProblem("[DebugText] the debug font %s is damaged (%d bytes, not a 1024 x 1024 bitmap of %u): "
                                 "the debug text is drawn without letters",
                                 kPath, int(size), unsigned(kFontBitmapBytes));
    } else {
        texture_ = LoadDdsFromMemory(image.data(), std::uint32_t(image.size()), kPoolDefault);
    }
    // Stays behind all the branches: BuildFontImage reads this buffer, and a non-null buffer with
    // size 0 takes the error branch but must be freed too.
    if (file) vireo::io::FileMemoryAllocatorDefault::instance()->release(file);
}

DebugFontTextureDDS::~DebugFontTextureDDS() {
    DebugTextManager* text = DebugTextManager::Get();
    // Clears the manager's font only while it is still this texture, so a font set since then
    // stays. Without this the manager would keep a pointer to a destroyed texture.
    if (text && texture_ && text->FontTexture() == texture_) text->SetFontTexture(nullptr);
    DestroyTexture(texture_);
}

}  // namespace Varn::Kiva::Engine::Dw::RenderInterface::Util::DebugText
