// The sound library's messages: formatted into 1,024 bytes (at most 1,022 characters), given a
// line feed and sent to the engine log. Level 2 for notices and warnings, 1 for errors the
// game must fix. The fuzz build stays quiet.
#pragma once

namespace Varn::Kiva::Engine::Sd {

void SdLog(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace Varn::Kiva::Engine::Sd
