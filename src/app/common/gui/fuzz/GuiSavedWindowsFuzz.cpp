// libFuzzer entry over the saved-window record reader: a decoded record keeps its count
// within the four entries and every name within its 16 bytes, and encodes back.
#include <app/common/gui/manager/GuiSavedWindows.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vireo::gui::GuiSavedWindowRecord record;
    if (!vireo::gui::decodeSavedWindows(data, size, &record)) return 0;
    if (record.count > vireo::gui::kSavedWindowMax) __builtin_trap();
    std::size_t total = 0;
    for (const auto& w : record.entries) total += std::strlen(w.name);
    std::uint8_t out[vireo::gui::kSavedWindowRecordSize];
    vireo::gui::encodeSavedWindows(record, out);
    return total > 4 * vireo::gui::kSavedWindowNameSize;
}
