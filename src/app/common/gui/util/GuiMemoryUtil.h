// Zero-filled word arrays from the GUI heap (per-glyph colour arrays and the like).
#pragma once
#include <cstddef>
#include <cstdint>

namespace vireo::gui {

// count 32-bit words, all 0, from GuiMemoryAllocator; null when the heap cannot give them
// (or count x 4 does not fit a size). Freed with GuiMemoryAllocator::free.
std::uint32_t* allocZeroedWords(std::size_t count);

}  // namespace vireo::gui
