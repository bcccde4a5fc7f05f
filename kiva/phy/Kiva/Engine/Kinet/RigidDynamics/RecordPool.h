// A pool of fixed-size records with one used flag per slot. The lowest free slot is handed
// out (a forward hint finds it); when every slot is used the pool doubles. Records move when
// it grows, so callers keep indices. Not locked: the world lock or the step serialises it.
#pragma once
#include <cstdint>

#include <Kiva/Engine/Kinet/Base/Memory/Array.h>

namespace Varn::Kiva::Engine::Kinet::RigidDynamics {

template <class Record>
class RecordPool {
public:
    static constexpr std::size_t kInitialSlots = 1536;

    // False when the initial storage cannot be had.
    bool Initialize() {
        if (!records_.Resize(kInitialSlots, Record{})) return false;
        return used_.Reserve(kInitialSlots);
    }

    // The new slot's index, or -1 when the pool could not grow.
    std::int32_t AllocateSlot() {
        const std::size_t n = used_.Capacity();
        if (std::size_t(count_) >= n) {
            // Records first: the flags' capacity is what lets slots be handed out.
            if (!records_.Reserve(2 * n) || !used_.Reserve(2 * n)) return -1;
            records_.Resize(2 * n, Record{});
        }
        const std::size_t slot = std::size_t(hint_);
        if (slot >= used_.Size()) used_.PushBack(1);  // room reserved above
        else used_[slot] = 1;
        std::size_t next = slot + 1;
        while (next < used_.Size() && used_[next]) ++next;
        hint_ = std::int32_t(next);
        ++count_;
        return std::int32_t(slot);
    }

    void FreeSlot(std::int32_t slot) {
        if (slot < 0 || std::size_t(slot) >= used_.Size() || !used_[slot]) return;
        used_[slot] = 0;
        --count_;
        if (slot < hint_) hint_ = slot;
    }

    Record& operator[](std::int32_t slot) { return records_[std::size_t(slot)]; }
    const Record& operator[](std::int32_t slot) const { return records_[std::size_t(slot)]; }
    Record* Records() { return records_.Data(); }
    bool IsUsed(std::int32_t slot) const { return slot >= 0 && std::size_t(slot) < used_.Size() && used_[slot]; }
    std::int32_t UsedCount() const { return count_; }
    std::size_t FlagCount() const { return used_.Size(); }  // slots handed out so far (the high mark)
    std::size_t Capacity() const { return used_.Capacity(); }
    std::size_t RecordCount() const { return records_.Size(); }
    const void* Address() const { return records_.Data(); }

private:
    Base::Memory::Array<Record> records_;
    Base::Memory::Array<std::uint8_t> used_;
    std::int32_t count_ = 0;
    std::int32_t hint_ = 0;
};

}  // namespace Varn::Kiva::Engine::Kinet::RigidDynamics
