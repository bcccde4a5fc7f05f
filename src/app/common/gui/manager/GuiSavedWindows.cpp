#include <app/common/gui/manager/GuiSavedWindows.h>

#include <util/lib_sys/DebugLog.h>

#include <cstring>

namespace vireo::gui {

namespace {

void put16(std::uint8_t* p, std::int16_t v) {
    const auto u = std::uint16_t(v);
    p[0] = std::uint8_t(u);
    p[1] = std::uint8_t(u >> 8);
}
void put32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = std::uint8_t(v >> (8 * i));
}
std::int16_t get16(const std::uint8_t* p) { return std::int16_t(std::uint16_t(p[0] | p[1] << 8)); }
std::uint32_t get32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

}  // namespace

void encodeSavedWindows(const GuiSavedWindowRecord& record, std::uint8_t out[kSavedWindowRecordSize]) {
    std::memset(out, 0, kSavedWindowRecordSize);
    for (std::uint32_t i = 0; i < kSavedWindowMax; ++i) {
        const GuiSavedWindow& w = record.entries[i];
        std::uint8_t* e = out + i * kSavedWindowEntrySize;
        std::memcpy(e, w.name, strnlen(w.name, kSavedWindowNameSize));
        put16(e + 16, w.x);
        put16(e + 18, w.y);
        put16(e + 20, w.width);
        put16(e + 22, w.height);
        put16(e + 24, w.placementH);
        put16(e + 26, w.placementV);
        put32(e + 28, w.option);
    }
    put32(out + 128, record.count);
    put32(out + 132, record.valid);
}

bool decodeSavedWindows(const std::uint8_t* bytes, std::size_t size, GuiSavedWindowRecord* out) {
    if (bytes == nullptr || size < kSavedWindowRecordSize) return false;
    GuiSavedWindowRecord r;
    for (std::uint32_t i = 0; i < kSavedWindowMax; ++i) {
        GuiSavedWindow& w = r.entries[i];
        const std::uint8_t* e = bytes + i * kSavedWindowEntrySize;
        // A name may fill all 16 bytes without a terminator: it ends there.
        std::memcpy(w.name, e, kSavedWindowNameSize);
        w.name[kSavedWindowNameSize] = '\0';
        w.x = get16(e + 16);
        w.y = get16(e + 18);
        w.width = get16(e + 20);
        w.height = get16(e + 22);
        w.placementH = get16(e + 24);
        w.placementV = get16(e + 26);
        w.option = get32(e + 28);
    }
    const std::uint32_t count = get32(bytes + 128);
    if (count > kSavedWindowMax) debugPrintf("[GUI] the saved-window record holds %u windows: four are kept\n", count);
    r.count = count > kSavedWindowMax ? kSavedWindowMax : count;
    r.valid = get32(bytes + 132);
    *out = r;
    return true;
}

}  // namespace vireo::gui
