// The two movable heaps that hold resource data: the resource separate heap and an optional
// alternative separate heap. The application sets them at start-up, before loading begins;
// until it sets the first, ManagedSpace serves. Main thread only.
#pragma once
#include <cstdint>

namespace Varn::Kiva::Engine::Memory::Alternative {

class IHandle;
class ISpace;

// ManagedSpace (possibly null) while none is set.
ISpace* GetResourceSeparateHeap();
void SetResourceSeparateHeap(ISpace* space);  // null goes back to ManagedSpace
// Null unless set.
ISpace* GetAlternativeSeparateHeap();
void SetAlternativeSeparateHeap(ISpace* space);

// A copy of size bytes of data in a block of the resource separate heap (16-byte aligned,
// under label); null when the heap has no room or there is no heap.
IHandle* CopyIntoResourceHeap(const void* data, std::uint32_t size, const char* label);

}  // namespace Varn::Kiva::Engine::Memory::Alternative
