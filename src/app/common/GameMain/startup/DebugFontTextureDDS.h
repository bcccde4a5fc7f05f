// The debug text's font texture: "sys/debug/DebugFontTextureDDS.bin", the 1-bit font bitmap
// (vireo-debugfont writes it) read through the file controller's debug data folder (the USB
// folder while the state flag 0x40 is set) and built into a DXT1 image in the default pool.
// The engine's debug text draws with it: the game installs AppGame::MakeDebugFont as the text
// manager's font maker because only the game reads files. Main thread (it makes a device texture).
#pragma once
#include <cstdint>

#include <Kiva/Engine/Dw/RenderInterface/Util/DebugText.h>

namespace Varn::Kiva::Engine::Dw::RenderInterface::Util::DebugText {

class DebugFontTextureDDS : public FontTextureSource {
public:
    static constexpr const char* kPath = "sys/debug/DebugFontTextureDDS.bin";
    static constexpr std::uint32_t kRequiredApplicationFlag = 0x2;
    static constexpr std::uint32_t kUsbStateFlag = 0x40;

    // The application's flag words decide: without kRequiredApplicationFlag the program
    // stops. A missing or unreadable file leaves texture() null (one log line).
    DebugFontTextureDDS(std::uint32_t applicationFlags, std::uint32_t stateFlags);
    ~DebugFontTextureDDS() override;
    DebugFontTextureDDS(const DebugFontTextureDDS&) = delete;
    DebugFontTextureDDS& operator=(const DebugFontTextureDDS&) = delete;

    Texture* texture() const override { return texture_; }

private:
    Texture* texture_ = nullptr;
};

}  // namespace Varn::Kiva::Engine::Dw::RenderInterface::Util::DebugText
