// Thread-local storage slots, one pointer per thread per slot.
#pragma once
#include <cstdint>

namespace plat::os {

constexpr std::uint32_t kTlsInvalid = 0xFFFFFFFFu;

std::uint32_t tlsAlloc();  // kTlsInvalid when no slot is left
void tlsFree(std::uint32_t slot);
void* tlsGet(std::uint32_t slot);  // null when unset or the slot is invalid
bool tlsSet(std::uint32_t slot, void* value);

}  // namespace plat::os
