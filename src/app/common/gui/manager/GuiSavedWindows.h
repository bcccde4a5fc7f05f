// The record of the save-data windows kept in suspend data (GuiSavedWindowsFormat.txt): four entries of 32 bytes, then
// the count and the "valid" word, 136 bytes little-endian. An entry: the name (16 bytes),
// then x, y, width, height, horizontal and vertical placement as signed 16-bit values, then
// the 32-bit option word. The record comes back from outside: the reader keeps the count to
// the four entries and each name within its 16 bytes.
#pragma once
#include <cstddef>
#include <cstdint>

namespace vireo::gui {

constexpr std::size_t kSavedWindowRecordSize = 136;
constexpr std::uint32_t kSavedWindowMax = 4;
constexpr std::size_t kSavedWindowEntrySize = 32;
constexpr std::size_t kSavedWindowNameSize = 16;

struct GuiSavedWindow {
    char name[kSavedWindowNameSize + 1] = {};  // always terminated here
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::int16_t width = 0;
    std::int16_t height = 0;
    std::int16_t placementH = 0;
    std::int16_t placementV = 0;
    std::uint32_t option = 0;
};

struct GuiSavedWindowRecord {
    GuiSavedWindow entries[kSavedWindowMax];
    std::uint32_t count = 0;
    std::uint32_t valid = 0;
};

void encodeSavedWindows(const GuiSavedWindowRecord& record, std::uint8_t out[kSavedWindowRecordSize]);
// False (out untouched) for fewer than 136 bytes. A count above four reads as four.
bool decodeSavedWindows(const std::uint8_t* bytes, std::size_t size, GuiSavedWindowRecord* out);

}  // namespace vireo::gui
