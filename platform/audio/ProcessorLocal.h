// Between the engine and the processor records (module-internal).
#pragma once
#include <cstddef>

namespace plat::audio {

class Processor;

// The allocator the current engine frees registration copies with (null: the C library's).
void setProcessorRegistrationAllocator(void* (*allocate)(std::size_t));
bool isOwnProcessor(const void* fapo);
Processor* ownProcessor(void* fapo);  // null for the backend's own processors

}  // namespace plat::audio
