/*
 * Hands out zero-filled word arrays from the GUI heap, refusing a count whose byte size would
 * wrap.
 */
#include <app/common/gui/util/GuiMemoryUtil.h>

#include <app/common/gui/core/GuiMemoryAllocator.h>

#include <cstring>
#include <limits>

namespace vireo::gui {

std::uint32_t* allocZeroedWords(std::size_t count) {
    // Tested before multiplying: with a 32-bit size, 0x40000001 words would wrap to 4 bytes.
    if (count > std::numeric_limits<std::size_t>::max() / sizeof(std::uint32_t)) return nullptr;
    const std::size_t bytes = count * sizeof(std::uint32_t);
    void* block = GuiMemoryAllocator::allocate(bytes);
    if (!block) return nullptr;
    std::memset(block, 0, bytes);
    return static_cast<std::uint32_t*>(block);
}

}  // namespace vireo::gui
