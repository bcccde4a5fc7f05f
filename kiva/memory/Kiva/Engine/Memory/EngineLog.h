// The engine's log sink. Levels: 1 error, 2 warning and leak lines, 3 failed allocations
// and physics errors, 4 fatal, 5 information, 6 assertion text.
#pragma once

namespace Varn::Kiva::Engine {

using EngineLogFunction = int (*)(const char* text, int level);

// Until the framework installs the game's function, text goes to the debugger output
// unless the level is 1 (DefaultEngineLog). Set from the main thread only.
extern EngineLogFunction engineLogCallback;
int DefaultEngineLog(const char* text, int level);
int EngineLog(const char* text, int level);  // calls the current sink; null sink drops the text

}  // namespace Varn::Kiva::Engine
