/*
 * Maps slot numbers directly onto pthread keys, with kTlsInvalid meaning no slot. Keys have no
 * destructor, so whoever stores a value must release it before its thread ends.
 */
#include <plat/os/Tls.h>

#include <pthread.h>

namespace plat::os {

std::uint32_t tlsAlloc() {
    pthread_key_t key;
    if (pthread_key_create(&key, nullptr) != 0) return kTlsInvalid;
    return static_cast<std::uint32_t>(key);
}

void tlsFree(std::uint32_t slot) {
    if (slot != kTlsInvalid) pthread_key_delete(static_cast<pthread_key_t>(slot));
}

void* tlsGet(std::uint32_t slot) {
    if (slot == kTlsInvalid) return nullptr;
    // Null also when this thread has stored nothing yet.
    return pthread_getspecific(static_cast<pthread_key_t>(slot));
}

bool tlsSet(std::uint32_t slot, void* value) {
    if (slot == kTlsInvalid) return false;
    return pthread_setspecific(static_cast<pthread_key_t>(slot), value) == 0;
}

}  // namespace plat::os
