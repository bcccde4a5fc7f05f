#include <app/common/gui/component/GuiComponent.h>

#include <cstring>
#include <new>

namespace vireo::gui {

void argbToRgba(std::uint32_t argb, std::uint8_t out[4]) {
    out[0] = std::uint8_t(argb >> 16);
    out[1] = std::uint8_t(argb >> 8);
    out[2] = std::uint8_t(argb);
    out[3] = std::uint8_t(argb >> 24);
}

GuiPartsSet::~GuiPartsSet() { free(entries); }

bool GuiPartsSet::setEntryCount(std::uint32_t count, std::uint32_t second) {
    free(entries);
    entries = nullptr;
    entryCount = 0;
    secondValue = std::uint16_t(second);
    std::uint16_t n = std::uint16_t(count);
    if (n == 0) return true;
    void* memory = allocate(sizeof(Entry) * n);
    if (memory == nullptr) return false;
    entries = static_cast<Entry*>(memory);
    for (std::uint16_t i = 0; i < n; ++i) new (&entries[i]) Entry();
    entryCount = n;
    return true;
}

void GuiPartsSet::setEntry(std::uint32_t index, const std::uint8_t* image, const std::int32_t values[3]) {
    if (index >= entryCount) return;
    Entry& e = entries[index];
    e.image = image;
    std::memcpy(e.values, values, sizeof e.values);
    if (image != nullptr) {
        auto read = [image](int at) {
            return std::uint32_t(image[at]) | std::uint32_t(image[at + 1]) << 8 | std::uint32_t(image[at + 2]) << 16 |
                   std::uint32_t(image[at + 3]) << 24;
        };
        if (e.width == 0) e.width = std::int32_t(read(0x20));
        if (e.height == 0) e.height = std::int32_t(read(0x24));
        std::uint32_t imageFlags = read(0x28);
        if (imageFlags & 4) e.flags |= 1;
        if (imageFlags & 8) e.flags |= 2;
    }
}

}  // namespace vireo::gui
