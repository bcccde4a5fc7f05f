#include <Kiva/Engine/Memory/Alternative/ResourceHeaps.h>
#include <Kiva/Engine/Memory/Spaces.h>

namespace Varn::Kiva::Engine::Memory::Alternative {

namespace {
ISpace* gResourceHeap = nullptr;
ISpace* gAlternativeHeap = nullptr;
}  // namespace

ISpace* GetResourceSeparateHeap() { return gResourceHeap ? gResourceHeap : GetManagedSpace(); }
void SetResourceSeparateHeap(ISpace* space) { gResourceHeap = space; }
ISpace* GetAlternativeSeparateHeap() { return gAlternativeHeap; }
void SetAlternativeSeparateHeap(ISpace* space) { gAlternativeHeap = space; }

}  // namespace Varn::Kiva::Engine::Memory::Alternative
