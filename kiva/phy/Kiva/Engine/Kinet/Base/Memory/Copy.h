// The block copies of the solver's work buffers. A transfer copies at once and answers the
// tag of a finished transfer (all bits set), so waiting for one has nothing to wait for.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace Varn::Kiva::Engine::Kinet::Base::Memory {

inline void* Copy(void* destination, const void* source, std::size_t bytes) {
    return bytes ? std::memcpy(destination, source, bytes) : destination;
}

constexpr std::int32_t kTransferDone = -1;

inline std::int32_t TransferCopy(void* destination, const void* source, std::size_t bytes) {
    Copy(destination, source, bytes);
    return kTransferDone;
}

}  // namespace Varn::Kiva::Engine::Kinet::Base::Memory
