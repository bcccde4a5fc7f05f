/*
 * Formats into a stack buffer, which may vanish on return because Append copies the line;
 * vsnprintf cuts longer text to fit.
 */
#include <Kiva/Engine/Lay/Calyra/Common/LayoutStringList.h>

#include <cstdarg>
#include <cstdio>

namespace Varn::Kiva::Engine::Lay::Calyra::Common {

void AppendLine(ILayoutStringList* lines, const char* format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    lines->Append(text);
}

}  // namespace Varn::Kiva::Engine::Lay::Calyra::Common
