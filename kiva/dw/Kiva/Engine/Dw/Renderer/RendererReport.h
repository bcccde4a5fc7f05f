// The renderer's reports: printf-style text (cut at 511 bytes) to the engine log at a level.
#pragma once

namespace Varn::Kiva::Engine::Dw::Renderer {

void Report(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace Varn::Kiva::Engine::Dw::Renderer
