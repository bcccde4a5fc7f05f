// Replaces the global operator new and delete. This file is always linked (see the anchor
// below), so no other definition of the operators can win.
#include <Kiva/Engine/Memory/Space.h>
#include <Kiva/Engine/Memory/Spaces.h>
#include <plat/os/Process.h>
#include <util/lib_sys/GlobalNew.h>

#include <link.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "GlobalNewLocal.h"

namespace Mem = Varn::Kiva::Engine::Memory;

// Referenced by the link options of vireo_sys, which pulls this object into every program.
extern "C" void vireo_global_allocation_linked() {}

namespace vireo {
namespace {

// The owner word of a C runtime block: a non-canonical address, so never a real Space.
constexpr std::uintptr_t kRuntimeOwner = 0xC0DE5EEDBA5EB10Cull;
constexpr std::size_t kMinAlignment = 16;

// C runtime block: [raw pointer][owner marker] directly before the data; the header is
// one alignment unit (at least 16 bytes) so the data keeps the requested alignment.
void* runtimeAllocate(std::size_t size, std::size_t alignment) {
    if (alignment < kMinAlignment) alignment = kMinAlignment;
    if (size > SIZE_MAX - alignment) return nullptr;
    void* raw = nullptr;
    if (posix_memalign(&raw, alignment, alignment + size) != 0) return nullptr;
    auto* data = static_cast<unsigned char*>(raw) + alignment;
    std::memcpy(data - 2 * sizeof(void*), &raw, sizeof raw);
    std::memcpy(data - sizeof(std::uintptr_t), &kRuntimeOwner, sizeof kRuntimeOwner);
    return data;
}

std::uintptr_t ownerWord(const void* data) {
    std::uintptr_t owner;
    std::memcpy(&owner, static_cast<const unsigned char*>(data) - sizeof owner, sizeof owner);
    return owner;
}

void runtimeFree(void* data) {
    void* raw;
    std::memcpy(&raw, static_cast<unsigned char*>(data) - 2 * sizeof(void*), sizeof raw);
    std::free(raw);
}

// The last DefaultSpace seen: lets delete recognise its blocks once it is gone.
std::atomic<Mem::Space*> gLastDefaultSpace{nullptr};

Mem::Space* defaultSpace() {
    Mem::Space* space = Mem::GetDefaultSpace();
    if (space && gLastDefaultSpace.load(std::memory_order_relaxed) != space)
        gLastDefaultSpace.store(space, std::memory_order_relaxed);
    return space;
}

void* allocateIn(Mem::Space* space, std::size_t size, std::size_t alignment, const char* label) {
    if (!space || detail::runtimeAllocationActive()) return runtimeAllocate(size, alignment);
    if (alignment < kMinAlignment) alignment = kMinAlignment;
    // Zero-byte requests still get a distinct block.
    return space->Allocate(size ? size : 1, Mem::MakeTag(label, static_cast<std::uint32_t>(alignment)));
}

// The code of the program itself and of the C++ runtime, which allocates for whoever calls
// it: [begin, end) of each one's executable segments. Every other module (a Vulkan layer or
// driver the loader opened, a C++ library of the system) is an outside library, whose
// allocations must neither take the engine's budget nor run the spaces out.
struct CodeRange {
    std::atomic<std::uintptr_t> begin{0}, end{0};
    bool holds(std::uintptr_t at) const {
        return at >= begin.load(std::memory_order_relaxed) && at < end.load(std::memory_order_relaxed);
    }
};
CodeRange gProgramCode, gRuntimeCode;
std::atomic<bool> gCodeRangesRead{false};

void readCodeRange(const dl_phdr_info* info, CodeRange* range) {
    std::uintptr_t begin = UINTPTR_MAX, end = 0;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        if (segment.p_type != PT_LOAD || !(segment.p_flags & PF_X)) continue;
        const std::uintptr_t at = info->dlpi_addr + segment.p_vaddr;
        if (at < begin) begin = at;
        if (at + segment.p_memsz > end) end = at + segment.p_memsz;
    }
    if (end == 0) return;
    range->begin.store(begin, std::memory_order_relaxed);
    range->end.store(end, std::memory_order_relaxed);
}

int readModule(dl_phdr_info* info, std::size_t, void*) {
    const char* name = info->dlpi_name;
    // The first module is the program; the runtime is found by its file name.
    if (gProgramCode.end.load(std::memory_order_relaxed) == 0)
        readCodeRange(info, &gProgramCode);
    else if (name && std::strstr(name, "libstdc++"))
        readCodeRange(info, &gRuntimeCode);
    return 0;
}

// Called from outside the program, by the address new returns to (a library that jumps to
// new in its last step counts as its own caller).
bool fromOutsideLibrary(const void* caller) {
    // Read once; a thread racing the first read reads the same ranges again.
    if (!gCodeRangesRead.load(std::memory_order_acquire)) {
        dl_iterate_phdr(&readModule, nullptr);
        gCodeRangesRead.store(true, std::memory_order_release);
    }
    const auto at = reinterpret_cast<std::uintptr_t>(caller);
    // Without the program's range (never seen) every caller counts as the program's.
    if (gProgramCode.end.load(std::memory_order_relaxed) == 0) return false;
    return !gProgramCode.holds(at) && !gRuntimeCode.holds(at);
}

void* globalAllocate(std::size_t size, std::size_t alignment, const void* caller) {
    if (fromOutsideLibrary(caller)) return runtimeAllocate(size, alignment);
    return allocateIn(defaultSpace(), size, alignment, "Vireo.Global");
}

void* globalNew(std::size_t size, std::size_t alignment, const void* caller) {
    for (;;) {
        if (void* p = globalAllocate(size, alignment, caller)) return p;
        std::new_handler handler = std::get_new_handler();
        if (!handler) throw std::bad_alloc();
        handler();
    }
}

void globalDelete(void* data) noexcept {
    if (!data) return;
    std::uintptr_t owner = ownerWord(data);
    if (owner == kRuntimeOwner) {
        runtimeFree(data);
        return;
    }
    auto* space = reinterpret_cast<Mem::Space*>(owner);
    if (!Mem::GetDefaultSpace() && space == gLastDefaultSpace.load(std::memory_order_relaxed)) return;
    space->Free(data);
}

}  // namespace

void* operatorNewLocal(std::size_t size) {
    Mem::Space* space = defaultSpace();
    if (!space) plat::os::fatal("operatorNewLocal: DefaultSpace does not exist");
    return allocateIn(space, size, kMinAlignment, "Vireo.Local");
}

void* allocateTagged(std::size_t size, const char* label) {
    return allocateIn(defaultSpace(), size, kMinAlignment, label);
}

void* allocateFromSpace(std::size_t size, Mem::Space* space, const char* label) {
    return allocateIn(space, size, kMinAlignment, label);
}

bool isRuntimeBlock(const void* data) {
    return data && ownerWord(data) == kRuntimeOwner;
}

}  // namespace vireo

// Each form passes on where it was called from: outside libraries get C runtime blocks.
void* operator new(std::size_t size) {
    return vireo::globalNew(size, 16, __builtin_return_address(0));
}
void* operator new[](std::size_t size) {
    return vireo::globalNew(size, 16, __builtin_return_address(0));
}
void* operator new(std::size_t size, std::align_val_t alignment) {
    return vireo::globalNew(size, static_cast<std::size_t>(alignment), __builtin_return_address(0));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return vireo::globalNew(size, static_cast<std::size_t>(alignment), __builtin_return_address(0));
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return vireo::globalAllocate(size, 16, __builtin_return_address(0));
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return vireo::globalAllocate(size, 16, __builtin_return_address(0));
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return vireo::globalAllocate(size, static_cast<std::size_t>(alignment), __builtin_return_address(0));
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return vireo::globalAllocate(size, static_cast<std::size_t>(alignment), __builtin_return_address(0));
}

void operator delete(void* data) noexcept {
    vireo::globalDelete(data);
}
void operator delete[](void* data) noexcept {
    vireo::globalDelete(data);
}
void operator delete(void* data, std::size_t) noexcept {
    vireo::globalDelete(data);
}
void operator delete[](void* data, std::size_t) noexcept {
    vireo::globalDelete(data);
}
void operator delete(void* data, std::align_val_t) noexcept {
    vireo::globalDelete(data);
}
void operator delete[](void* data, std::align_val_t) noexcept {
    vireo::globalDelete(data);
}
void operator delete(void* data, std::size_t, std::align_val_t) noexcept {
    vireo::globalDelete(data);
}
void operator delete[](void* data, std::size_t, std::align_val_t) noexcept {
    vireo::globalDelete(data);
}
void operator delete(void* data, const std::nothrow_t&) noexcept {
    vireo::globalDelete(data);
}
void operator delete[](void* data, const std::nothrow_t&) noexcept {
    vireo::globalDelete(data);
}
void operator delete(void* data, std::align_val_t, const std::nothrow_t&) noexcept {
    vireo::globalDelete(data);
}
void operator delete[](void* data, std::align_val_t, const std::nothrow_t&) noexcept {
    vireo::globalDelete(data);
}
