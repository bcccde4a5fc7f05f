// Walks the blocks of a space in list (system heap) or address (complex link) order.
// Not locked: walk only while nobody else allocates from or frees into the space, or hold
// Space::Lock around the walk.
#pragma once
#include <cstddef>
#include <cstdint>

namespace Varn::Kiva::Engine::Memory {

class Space;

struct BlockInfo {
    std::uintptr_t address = 0;  // system heap: the raw allocation; complex link: the header
    std::size_t size = 0;  // system heap: total bytes asked of the allocator; complex link: header + data
    bool used = false;
    const char* label = nullptr;     // null for free blocks
    std::uintptr_t dataAddress = 0;  // what Allocate returned
    std::size_t dataSize = 0;        // usable bytes at dataAddress
};

class BlockIterator {
public:
    explicit BlockIterator(Space* space);  // positions on the first block
    // Fills Info(); false at the end (and for spaces of unknown kind).
    bool Get();
    // Advances; false when no block remains.
    bool Next();
    const BlockInfo& Info() const { return info_; }

private:
    Space* space_;
    const void* current_ = nullptr;
    BlockInfo info_;
};

}  // namespace Varn::Kiva::Engine::Memory
