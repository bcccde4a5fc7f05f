// Test access to the client layer's words, which nothing in the program sets.
#pragma once
#include <cstdint>

namespace vireo::sns::testing {

void setResultFlags(std::uint32_t flags);
void setLastError(std::int32_t value);
std::int32_t clientUseCount();
const void* sharedClient();

}  // namespace vireo::sns::testing
