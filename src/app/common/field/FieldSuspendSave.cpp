/*
 * Keeps a fixed table of listener pointers and passes each call on to them in slot order. The
 * container itself writes no name or length between sections, so the walks of writeSuspendData and
 * readSuspendData line up only when the same listeners hold the same order at save and at load.
 */
#include "FieldSuspendSave.h"

#include <util/lib_gf/SaveData.h>
#include <util/lib_sys/DebugLog.h>

#include <cstdint>

namespace vireo::field {
namespace {
// The table does not own its listeners: each must be unregistered before it is destroyed, as every
// walk calls through these pointers.
ISuspendSaveListener* gListeners[FieldSuspendSaveContainer::kCapacity] = {};
}

bool FieldSuspendSaveContainer::registerListener(ISuspendSaveListener* listener) {
    if (listener == nullptr) return false;
    ISuspendSaveListener** free = nullptr;
    // The search runs to the end even after a free place turns up: with B in slot 1 and slot 0
    // emptied since, stopping early would enter B twice.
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
    // The others keep their slots, and the next registration fills the lowest gap, so table order
    // can differ from registration order.
    for (auto& slot : gListeners)
        if (slot == listener) slot = nullptr;
}

std::int32_t FieldSuspendSaveContainer::getCount() {
    std::int32_t n = 0;
    for (const auto* slot : gListeners)
        if (slot != nullptr) ++n;
    return n;
}

std::int32_t FieldSuspendSaveContainer::getSizeEstimate() {
    std::int64_t total = 0;
    for (auto* slot : gListeners) {
        if (slot == nullptr) continue;
        const std::int32_t size = slot->getSuspendDataSize();
        if (size > 0) total += size;
    }
    // 32 listeners cannot pass the section's budget in play; saturate rather than wrap.
    return total > INT32_MAX ? INT32_MAX : std::int32_t(total);
}

void FieldSuspendSaveContainer::notifyNewCycle() {
    for (auto* slot : gListeners)
        if (slot != nullptr) slot->onNewCycle();
}

void FieldSuspendSaveContainer::notifyNewGame() {
    for (auto* slot : gListeners)
        if (slot != nullptr) slot->onNewGame();
}

void FieldSuspendSaveContainer::writeSuspendData(Gf::SaveDataSerializer& writer) {
    for (auto* slot : gListeners)
        if (slot != nullptr) slot->writeSuspendData(writer);
}

void FieldSuspendSaveContainer::readSuspendData(Gf::SaveDataSerializer& reader) {
    for (auto* slot : gListeners)
        if (slot != nullptr) slot->readSuspendData(reader);
}

std::int32_t readFixedSuspendSection(Gf::SaveDataSerializer& serializer, std::uint8_t* bytes, std::int32_t size) {
    const std::int32_t left = serializer.getCapacity() - serializer.getReadPos();
    // With a capacity of 100 and a read position of 90, a size of 16 answers 10 and the position
    // stays at 90.
    if (left < size) return left;
    serializer.read(bytes, size);
    return size;
}

}  // namespace vireo::field
