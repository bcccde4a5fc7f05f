// libFuzzer entry over the game's layout record conversions (folders, base-object parameters,
// instance infos and both forms of NPC entries). Input: one selector byte, then
// the record. The record is copied into a buffer of exactly its size, so any read or write
// past its extent is caught; it is converted by the selected kind, converted again (a no-op),
// read through the name and point readers, and its mark forgotten.
#include <app/common/scene/layout/LayoutInfoConvert.h>
#include <util/lib_sys/DebugLog.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static bool ready = [] {
        vireo::initDebugLog();
        return true;
    }();
    (void)ready;
    namespace L = vireo::scene::Layout;
    if (size < 1) return 0;
    const std::uint8_t selector = data[0];
    std::vector<std::uint8_t> bytes(data + 1, data + size);
    L::GameRecord record{bytes.empty() ? nullptr : bytes.data(), bytes.size()};
    for (int pass = 0; pass < 2; ++pass) {
        switch (selector % 7) {
            case 0: L::convertFolderInfo(record); break;
            case 1: L::prepareLinkFolderInfo(record); break;
            case 2: L::convertBaseObjectParam(record, L::BaseObjectFamily::PositionMarker); break;
            case 3: L::convertBaseObjectParam(record, L::BaseObjectFamily::TriggerBox); break;
            case 4: L::convertBaseObjectParam(record, L::BaseObjectFamily::ScreenEnv); break;
            case 5: L::prepareNpcEntryInfo(record); break;
            default: {
                const std::uint32_t offsets[] = {32, 36, selector};
                L::convertInfoWords(record, offsets, 3);
                break;
            }
        }
    }
    volatile std::uint32_t sink = 0;
    for (std::size_t at : {0u, 16u, 24u, 56u, 80u, 96u, 112u, 128u, 144u, 160u, 176u}) sink = sink + std::uint8_t(L::readRecordName(record, at).chars[0]);
    const std::int32_t points = L::folderPointCount(record);
    std::uint32_t p[4];
    for (std::int32_t i = 0; i < points && i < 64; ++i)
        if (L::folderPoint(record, i, p)) sink = sink + p[0];
    sink = sink + std::uint32_t(L::folderKindCode(record)) + std::uint32_t(L::baseObjectParamKind(record));
    if (!bytes.empty()) L::forgetRecordRange(bytes.data(), bytes.data() + bytes.size());
    return 0;
}
