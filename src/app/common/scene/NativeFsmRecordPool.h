// The scene actors' native state-machine record pool: 128 records with a used bitmap and a
// count under its own lock. Made once by the actor interface and kept for the process; the
// scene actors' own subsystem hands records out.
#pragma once
#include <cstdint>

#include <util/lib_sys/ThreadUtil.h>

namespace vireo::scene {

class NativeFsmRecordPool {
public:
    static constexpr std::uint32_t kRecords = 128;
    static constexpr std::uint32_t kCapacityWord = 511;

    // The pool, made and reset on the first call; the same pool afterwards.
    static NativeFsmRecordPool* createOnce();
    static NativeFsmRecordPool* instance();

    // Under the lock: the bitmap and count cleared (every record free), the capacity word 511.
    void reset();

    std::uint32_t usedBits[kRecords / 32] = {};  // a set bit: record in use
    std::uint32_t count = 0;
    std::uint32_t capacityWord = 0;

private:
    NativeFsmRecordPool();
    ThreadUtil::MutexEx mutex_;
};

}  // namespace vireo::scene
