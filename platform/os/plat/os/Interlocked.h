// Interlocked operations on 32- and 64-bit words, full barrier, Win32 return conventions.
#pragma once
#include <cstdint>

namespace plat::os {

// Returns the new value: 5 becomes 6 and 6 is returned, unlike interlockedExchangeAdd.
inline std::int32_t interlockedIncrement(volatile std::int32_t* p) { return __atomic_add_fetch(p, 1, __ATOMIC_SEQ_CST); }
// Also returns the new value, so of several threads counting down to zero exactly one sees 0.
inline std::int32_t interlockedDecrement(volatile std::int32_t* p) { return __atomic_sub_fetch(p, 1, __ATOMIC_SEQ_CST); }
// Returns the old value.
inline std::int32_t interlockedExchangeAdd(volatile std::int32_t* p, std::int32_t v) {
    return __atomic_fetch_add(p, v, __ATOMIC_SEQ_CST);
}
inline std::int32_t interlockedExchange(volatile std::int32_t* p, std::int32_t v) {
    return __atomic_exchange_n(p, v, __ATOMIC_SEQ_CST);
}
// Stores exchange when *p == comparand; returns the old value either way.
inline std::int32_t interlockedCompareExchange(volatile std::int32_t* p, std::int32_t exchange, std::int32_t comparand) {
    // On a mismatch the builtin writes the value it found into comparand; on a match comparand
    // already equals it. With 7 stored, comparand 3 leaves 7 and returns 7, while comparand 7
    // stores the new value and also returns 7. The false asks for the strong form, so a result
    // equal to the comparand passed in means the store happened.
    __atomic_compare_exchange_n(p, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
    return comparand;
}
inline std::int64_t interlockedCompareExchange64(volatile std::int64_t* p, std::int64_t exchange, std::int64_t comparand) {
    __atomic_compare_exchange_n(p, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
    return comparand;
}
inline void* interlockedCompareExchangePointer(void* volatile* p, void* exchange, void* comparand) {
    __atomic_compare_exchange_n(p, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
    return comparand;
}
inline std::int32_t atomicLoad(const volatile std::int32_t* p) { return __atomic_load_n(p, __ATOMIC_SEQ_CST); }
inline void atomicStore(volatile std::int32_t* p, std::int32_t v) { __atomic_store_n(p, v, __ATOMIC_SEQ_CST); }

}  // namespace plat::os
