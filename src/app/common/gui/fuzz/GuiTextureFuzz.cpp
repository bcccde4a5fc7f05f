// libFuzzer entry over the texture manager's package walk: the input is a GUI package (its
// "txbh" entries are located and created, levels kept apart read from the input's tail as the
// package's image bank) and, as it stands, one texture header.
#include <app/common/gui/render/GuiTextureManager.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 20)) return 0;
    std::uint32_t at = 0, length = 0;
    if (vireo::gui::GuiTextureManager::locateTextureData(data, std::uint32_t(size), &at, &length) &&
        (at >= size || length != size - at))
        __builtin_trap();
    std::vector<std::uint8_t> package(data, data + size);
    vireo::gui::GuiTextureManager textures;
    textures.setButtonSetSwitch(size > 0 && (data[0] & 1));
    int source = 0;
    // The bank: the input's last n x 64 bytes, n its fourth byte (which a package never reads).
    const std::size_t bankSize = size > 3 ? std::min(size, std::size_t(data[3]) * 64) : 0;
    const std::uint8_t* bank = bankSize > 0 ? data + size - bankSize : nullptr;
    textures.createTextures("fuzz", package.data(), std::uint32_t(package.size()), &source, bank,
                            std::uint32_t(bankSize));
    textures.update();
    textures.destroyTextures("fuzz");
    return 0;
}
