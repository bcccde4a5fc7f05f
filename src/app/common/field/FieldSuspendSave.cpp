#include "FieldSuspendSave.h"

#include <util/lib_sys/DebugLog.h>

namespace vireo::field {
namespace {
ISuspendSaveListener* gListeners[FieldSuspendSaveContainer::kCapacity] = {};
}

bool FieldSuspendSaveContainer::registerListener(ISuspendSaveListener* listener) {
    if (listener == nullptr) return false;
    ISuspendSaveListener** free = nullptr;
    for (auto& slot : gListeners) {
        if (slot == listener) return true;
        if (slot == nullptr && free == nullptr) free = &slot;
    }
    if (free == nullptr) {
        debugPrintf("[Field] suspend-save listeners: all %d places taken\n", kCapacity);
        return false;
    }
    *free = listener;
    return true;
}

void FieldSuspendSaveContainer::unregisterListener(ISuspendSaveListener* listener) {
    for (auto& slot : gListeners)
        if (slot == listener) slot = nullptr;
}

std::int32_t FieldSuspendSaveContainer::getCount() {
    std::int32_t n = 0;
    for (const auto* slot : gListeners)
        if (slot != nullptr) ++n;
    return n;
}

void FieldSuspendSaveContainer::notifyNewCycle() {
    for (auto* slot : gListeners)
        if (slot != nullptr) slot->onNewCycle();
}

}  // namespace vireo::field
