// Writer-built relocatable images shared by the relocator's fuzz smoke test and its seed
// program: each table form with records, arrays, texts, null fields and roots.
#pragma once
#include <writers/RelocationTableWriter.h>

#include <cstdint>
#include <vector>

namespace vfxtest {

inline std::vector<std::uint8_t> RelocatableSample(std::uint8_t form) {
    fixtures::RelocationTableWriter w;
    const std::uint32_t record = w.Alloc(16);
    const std::uint32_t array = w.Alloc(32);
    w.Pointer(record, 16, 4, w.Text("name"));
    w.Pointer(record, 16, 12, array);
    for (std::uint32_t i = 0; i < 4; ++i) w.Pointer(array + 8 * i, 8, 0, i == 2 ? 0 : w.Text("element"));
    w.Root(record);
    w.Root(0);
    w.Finish(form);
    return w.Image();
}

}  // namespace vfxtest
