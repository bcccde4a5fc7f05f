/*
 * Serves GUI blocks from a dedicated space first and from the current space second, keeping one
 * atomic byte total over both. A block's owner is looked up from the block itself, so freeing
 * needs no record of which space served it. createHeap has to run before the dedicated space takes
 * part; before that, and after destroyHeap, requests go straight to the current space.
 */
#include <app/common/gui/core/GuiMemoryAllocator.h>

#include <Kiva/Engine/Memory/Space.h>
#include <util/lib_sys/DebugLog.h>

#include <atomic>

namespace Mem = Varn::Kiva::Engine::Memory;

namespace vireo::gui {
namespace {

constexpr const char* kLabel = "Vireo.GuiObj";
Mem::Space* gHeap = nullptr;
void* gHeapMemory = nullptr;
// Loader threads and the main thread allocate GUI objects at once.
std::atomic<std::int32_t> gBytes{0};

}  // namespace

void* GuiMemoryAllocator::allocate(std::size_t size) {
    if (size == 0) size = 1;
    void* block = gHeap ? gHeap->Allocate(size, kLabel) : nullptr;
    if (!block) block = Mem::CurrentSpace()->Allocate(size, kLabel);
    if (!block) return nullptr;
    // The count uses the size the owning space records, not the requested one, because free can
    // only ask for the recorded size; mixing the two would make the total drift.
    std::int32_t recorded = std::int32_t(Mem::OwnerOf(block)->GetBlockSize(block));
    std::int32_t now = gBytes.fetch_add(recorded) + recorded;
    // fetch_add answers the old total, so now includes this block even when threads race. With
    // 2490300 counted and a block recorded as 100, now is 2490400, above 2490368, and the report
    // is made.
    if (now > kGuiHeapBytes)
        reportDebugError(nullptr, __FILE__, __LINE__, kGuiMemoryOverCode, "GUIメモリOver（%d/%d)", now, kGuiHeapBytes);
    return block;
}

void GuiMemoryAllocator::free(void* block) {
    if (!block) return;
    Mem::Space* owner = Mem::OwnerOf(block);
    // The size must be read before the block is freed, while its owner still knows it.
    gBytes.fetch_sub(std::int32_t(owner->GetBlockSize(block)));
    owner->Free(block);
}

void GuiMemoryAllocator::freeHeld(void** field) {
    if (!field || !*field) return;
    free(*field);
    *field = nullptr;
}

Mem::Space* GuiMemoryAllocator::createHeap() {
    if (gHeap) return gHeap;
    // The space's memory is one labelled block of the application space, so memory reports
    // name the GUI; the space itself does not own it.
    gHeapMemory = Mem::CurrentSpace()->Allocate(std::size_t(kGuiHeapBytes), kLabel);
    if (!gHeapMemory) return nullptr;
    gHeap = Mem::CreateSpace(Mem::kComplexLink, std::size_t(kGuiHeapBytes), gHeapMemory, "Vireo.Space.GUI");
    if (!gHeap) {
        // Giving the memory back and clearing the pointer lets a later createHeap start over from
        // nothing.
        Mem::FreeBlock(gHeapMemory);
        gHeapMemory = nullptr;
    }
    return gHeap;
}

void GuiMemoryAllocator::destroyHeap() {
    // The space goes before the memory it was built in.
    if (gHeap) Mem::DestroySpace(gHeap);
    gHeap = nullptr;
    Mem::FreeBlock(gHeapMemory);
    gHeapMemory = nullptr;
}

Mem::Space* GuiMemoryAllocator::getHeap() { return gHeap; }

std::int32_t GuiMemoryAllocator::bytesInUse() { return gBytes.load(); }

}  // namespace vireo::gui
