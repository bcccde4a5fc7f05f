/*
 * Hands out movement target records from a fixed array, with a bitmap marking those in use and a
 * linked list, newest first, joining them. The lock covers each call alone: a caller walking the
 * list from head() does so without it.
 */
#include <app/common/scene/object/MovementTargetStorage.h>

namespace vireo::scene {

MovementTargetStorage::MovementTargetStorage() {
    ThreadUtil::MutexEx::prepare(&lock_);
    ThreadUtil::MutexEx::create(&lock_);
}

MovementTargetStorage::~MovementTargetStorage() {
    ThreadUtil::MutexEx::destroy(&lock_);
}

MovementTarget* MovementTargetStorage::addTarget(const Varn::Kiva::Engine::Math::Vector& position, std::int32_t a,
                                                 std::int32_t b, std::int32_t c, std::int32_t first,
                                                 std::int32_t second) {
    ThreadUtil::MutexExLock hold(&lock_);
    // Takes the lowest clear bit of the first word that is not full; word 1, bit 3 is entry 35.
    for (std::int32_t w = 0; w < kEntries / 32; ++w) {
        if (used_[w] == 0xFFFFFFFFu) continue;
        std::int32_t bit = 0;
        while ((used_[w] >> bit) & 1u) ++bit;
        used_[w] |= 1u << bit;
        MovementTarget& e = entries_[w * 32 + bit];
        // One byte each: 1, 2, 3 pack to 0x030201, and -1 is kept as 0xFF.
        e.packed = (static_cast<std::uint32_t>(a) & 0xFFu) | (static_cast<std::uint32_t>(b) & 0xFFu) << 8 |
                   (static_cast<std::uint32_t>(c) & 0xFFu) << 16;
        e.first = first;
        e.second = second;
        e.position = position;
        e.next = head_;
        head_ = &e;
        ++count_;
        return &e;
    }
    // All entries are in use.
    return nullptr;
}

std::int32_t MovementTargetStorage::count() {
    ThreadUtil::MutexExLock hold(&lock_);
    return count_;
}

MovementTarget* MovementTargetStorage::head() {
    ThreadUtil::MutexExLock hold(&lock_);
    return head_;
}

}  // namespace vireo::scene
