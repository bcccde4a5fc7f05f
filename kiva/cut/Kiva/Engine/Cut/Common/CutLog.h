// The cutscene engine's log lines: printf-style text into a 1,024-byte buffer (cut to fit)
// and on to the engine log at the given level.
#pragma once

namespace Varn::Kiva::Engine::Cut::Common {

void CutLog(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
// The same with a line feed appended.
void CutLogLine(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace Varn::Kiva::Engine::Cut::Common
