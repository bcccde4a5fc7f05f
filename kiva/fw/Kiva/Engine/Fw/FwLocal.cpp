#include <Kiva/Engine/Fw/FwLocal.h>

#include <Kiva/Engine/Memory/EngineLog.h>

namespace Varn::Kiva::Engine::Fw::Framework::Detail {

void LogAbsentOnce(std::atomic<bool>& flag, const char* text) {
    if (flag.exchange(true)) return;
    ::Varn::Kiva::Engine::EngineLog(text, 5);
}

}  // namespace Varn::Kiva::Engine::Fw::Framework::Detail
