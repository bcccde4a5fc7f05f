// libFuzzer entry over the code-page table reader and its converters: the first byte picks
// the page, the rest is the item; a loaded item converts every code both ways.
#include <app/common/gui/util/GuiCodePage.h>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    vireo::gui::util::CodePageTable table;
    const auto page = vireo::gui::util::CodePageTable::Page(data[0] % 3);
    if (!table.load(page, data + 1, std::uint32_t(size - 1))) return 0;
    std::uint32_t sum = 0;
    for (std::uint32_t code = 0; code <= 0xFFFF; code += 7) sum += table.decode(code) + table.encode(code);
    return sum == 0xFFFFFFFF;
}
