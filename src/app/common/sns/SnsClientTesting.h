// Test access to the client layer's words, which nothing in the program sets.
#pragma once
#include <cstdint>

namespace vireo::sns::testing {

void setResultFlags(std::uint32_t flags);
void setLastError(std::int32_t value);
// isReady answers false while pending (a start-up that has not ended, or a dropped line).
void setStartPending(bool pending);
void setServiceAvailable(bool available);
void setSpecialMode(bool on);
// Borrowed; must outlive its use. Null gives the empty text.
void setFacebookToken(const char* token);
std::int32_t clientUseCount();
const void* sharedClient();

}  // namespace vireo::sns::testing
