// The GUI object heap. Every GUI object (tree nodes, providers, holders) is allocated from the
// space "Vireo.Space.GUI", a block of kGuiHeapBytes taken from the application space; when
// that space is full or absent the application space answers instead. The bytes in use are
// counted across both; going past kGuiHeapBytes is reported but the block is still returned.
// Any thread may allocate and free: the spaces lock themselves and the count is atomic.
#pragma once
#include <cstddef>
#include <cstdint>

namespace Varn::Kiva::Engine::Memory {
class Space;
}

namespace vireo::gui {

// The GUI space's size, and the byte budget whose excess is reported.
constexpr std::int32_t kGuiHeapBytes = 2490368;
constexpr std::uint32_t kGuiMemoryOverCode = 0x800a;

class GuiMemoryAllocator {
public:
    // Null when neither space can give the block; nothing is counted then.
    static void* allocate(std::size_t size);
    // Null is ignored; the block goes back to the space that owns it.
    static void free(void* block);
    // Frees the block a pointer field holds, when it holds one, and clears the field.
    static void freeHeld(void** field);

    // Main thread, at framework start-up and shutdown. createHeap returns the space (also when
    // it already exists), null when the application space cannot give its block.
    static Varn::Kiva::Engine::Memory::Space* createHeap();
    static void destroyHeap();
    static Varn::Kiva::Engine::Memory::Space* getHeap();
    // Bytes of GUI blocks in use (recorded block sizes).
    static std::int32_t bytesInUse();

    static void* operator new(std::size_t size) noexcept { return allocate(size); }
    static void operator delete(void* block) { free(block); }
};

// The base of every GUI object that is not a tree node: class allocation from the GUI heap.
class GuiObject : public GuiMemoryAllocator {};

}  // namespace vireo::gui
