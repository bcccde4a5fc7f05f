// libFuzzer entry over a slot file as the save screen meets it: the bytes become
// "qorvex-00.dat" in the save folder, which is listed, its header loaded (kind and length
// judged, the image's check run) and read as a load reads it. An input whose part past the
// header is a whole image (a multiple of 8) is a slot of that image size; any other meets an
// image of 96 bytes. A slot is read only when it is not damaged, and then whole.
#include <app/common/main/SaveFiles.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <plat/fs/Folder.h>
#include <plat/fs/Testing.h>

namespace {

using namespace vireo::main;

constexpr std::size_t kLargestImage = 1u << 16;

struct SaveFolder {
    plat::fs::testing::TempFolder temp;
    plat::fs::testing::UserFolderOverride user{nullptr, temp.Path()};
    std::string slot;
    SaveFolder() {
        char folder[512];
        if (!makeSaveFolder(folder, sizeof folder) || !plat::fs::createFolders(folder)) __builtin_trap();
        slot = std::string(folder) + "/qorvex-00.dat";
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static SaveFolder place;
    const std::size_t image = size > std::size_t(kSaveHeaderSize) ? size - kSaveHeaderSize : 0;
    setSaveImageSize(image > 0 && image % 8 == 0 && image <= kLargestImage ? std::int32_t(image) : 96);
    std::FILE* f = std::fopen(place.slot.c_str(), "wb");
    if (!f) __builtin_trap();
    if (size && std::fwrite(data, 1, size, f) != size) __builtin_trap();
    std::fclose(f);

    SaveSlotList list;
    if (!list.build(false, 0) || list.getCount() != 1) __builtin_trap();
    SaveSlotEntry* e = list.getEntry(list.findPosition(0));
    if (!e || !list.loadHeader(e)) __builtin_trap();
    std::vector<std::uint8_t> out(static_cast<std::size_t>(getSlotFileSize()));
    const std::int32_t got = list.readSlot(e, out.data(), std::int32_t(out.size()));
    const bool refused = e->damaged || e->header[0] > kSaveHeaderFormat;
    if (refused ? got != -1 : got != getSlotFileSize() - kSaveHeaderSize) __builtin_trap();
    list.releaseHeader(e);
    return 0;
}
