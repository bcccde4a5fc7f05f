// The two movable heaps that hold resource data: the resource separate heap and an optional
// alternative separate heap. The application sets them at start-up, before loading begins;
// until it sets the first, ManagedSpace serves. Main thread only.
#pragma once

namespace Varn::Kiva::Engine::Memory::Alternative {

class ISpace;

// ManagedSpace (possibly null) while none is set.
ISpace* GetResourceSeparateHeap();
void SetResourceSeparateHeap(ISpace* space);  // null goes back to ManagedSpace
// Null unless set.
ISpace* GetAlternativeSeparateHeap();
void SetAlternativeSeparateHeap(ISpace* space);

}  // namespace Varn::Kiva::Engine::Memory::Alternative
