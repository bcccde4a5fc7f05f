/*
 * Formats the allocation-failure message and destroys a movable space of either kind, choosing the
 * concrete type by GetKind.
 */
#include <Kiva/Engine/Memory/Alternative/ISpace.h>
#include <Kiva/Engine/Memory/Alternative/SeparateHeapSpace.h>
#include <Kiva/Engine/Memory/Alternative/SystemHeapSpace.h>
#include <Kiva/Engine/Memory/EngineLog.h>
#include <Kiva/Engine/Memory/Space.h>
#include <plat/os/Process.h>

#include <cstdio>

#include "AlternativeLocal.h"

namespace Varn::Kiva::Engine::Memory::Alternative {

namespace Detail {

void LogAllocationFailure(std::uint64_t bytes, const char* label, const char* spaceName) {
    char text[1024];
    // Text beyond 1023 characters is cut off.
    std::snprintf(text, sizeof text, "Memory allocation fail, %llu bytes, for %s, in %s.\n",
                  static_cast<unsigned long long>(bytes), label ? label : "Unknown",
                  spaceName ? spaceName : "Unknown");
    EngineLog(text, 3);
}

}  // namespace Detail

void destroyAlternativeSpace(ISpace* space) {
    if (!space) return;
    const std::uint32_t kind = space->GetKind();
    switch (kind) {
        case kSeparateHeapSpace: {
            auto* heap = static_cast<SeparateHeapSpace*>(space);
            // Read before the destructor runs, since the parent pointer is a member of the object
            // being destroyed. The object was constructed in storage taken from this parent, so it
            // is destroyed in place and the storage is freed there.
            Space* parent = heap->GetParent();
            heap->~SeparateHeapSpace();
            parent->Free(heap);
            return;
        }
        case kSystemHeapSpace:
            destroySystemHeapSpace(static_cast<SystemHeapSpace*>(space));
            return;
        default:
            plat::os::fatal("destroyAlternativeSpace: no movable-memory space of kind %u", kind);
    }
}

}  // namespace Varn::Kiva::Engine::Memory::Alternative
