// Private to kiva/fw: the one-time note that a service the framework would call does not
// exist in this build yet.
#pragma once
#include <atomic>

namespace Varn::Kiva::Engine::Fw::Framework::Detail {

// Sends text to the engine log at the information level the first time flag is clear.
void LogAbsentOnce(std::atomic<bool>& flag, const char* text);

}  // namespace Varn::Kiva::Engine::Fw::Framework::Detail
