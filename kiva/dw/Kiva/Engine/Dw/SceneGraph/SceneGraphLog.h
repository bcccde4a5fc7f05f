// The scene-graph module's report sink: one function taking (text, level), level 2 for
// incompatible data and warnings, 3 for errors and notices. Until the framework installs its
// own, the default writes to standard error except at level 1. Set it from the main thread
// before loading starts.
#pragma once

namespace Varn::Kiva::Engine::Dw::SceneGraph {

using LogCallback = void (*)(const char* text, int level);

extern LogCallback logCallback;
void DefaultLogCallback(const char* text, int level);

// Formats into a 1,024-byte buffer (longer text is cut), ends the text with a line feed
// when it lacks one and hands it to logCallback (a null callback drops it). Never stops.
void Log(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace Varn::Kiva::Engine::Dw::SceneGraph
