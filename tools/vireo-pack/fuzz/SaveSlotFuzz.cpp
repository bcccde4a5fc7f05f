// Arbitrary bytes as a save slot of this build's length: the first 528 the header, the rest
// the image (zeros after the input), given as they are or, when the first byte is odd,
// enciphered with the game's key so that the check reads the sections' headers.
#include <cstring>
#include <vector>

#include "SaveSlotWriter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr std::size_t kHeader = 528;
    static const std::vector<std::uint8_t> kResident = {'X', 'K', 'Q', 0, 1, 2, 3, 4};
    const std::size_t image = vireo::pack::gameSaveImageSize();
    std::vector<std::uint8_t> slot(kHeader + image, 0);
    std::memcpy(slot.data(), data, std::min(size, slot.size()));
    if (size > 0 && (data[0] & 1)) {
        slot[0] = 13;
        Gf::encipherSaveData(vireo::pack::gameSaveKey(kResident), slot.data() + kHeader, slot.data() + kHeader,
                             std::int32_t(image - 8));
    }
    vireo::pack::checkSaveSlot(slot.data(), slot.size(), kResident);
    // And the bytes as they came, of any length.
    vireo::pack::checkSaveSlot(data, size, kResident);
    return 0;
}
