/*
 * Routes engine text through one replaceable function pointer.
 */
#include <Kiva/Engine/Memory/EngineLog.h>
#include <plat/os/Process.h>

namespace Varn::Kiva::Engine {

int DefaultEngineLog(const char* text, int level) {
    if (level != 1) plat::os::debugOutput(text);
    return 0;
}

// Constant-initialised, so logging works even from other files' static initialisers.
constinit EngineLogFunction engineLogCallback = DefaultEngineLog;

int EngineLog(const char* text, int level) {
    EngineLogFunction sink = engineLogCallback;
    return sink ? sink(text, level) : 0;
}

}  // namespace Varn::Kiva::Engine
