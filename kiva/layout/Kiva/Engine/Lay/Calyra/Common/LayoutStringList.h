// The text-line list every Dump operation appends to; how the lines are kept and shown is
// the debugging tools' concern.
#pragma once

namespace Varn::Kiva::Engine::Lay::Calyra::Common {

class ILayoutStringList {
public:
    virtual ~ILayoutStringList() = default;
    virtual void Append(const char* line) = 0;  // copies the line to the end
};

// Appends one printf-formatted line (at most 1023 characters).
void AppendLine(ILayoutStringList* lines, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace Varn::Kiva::Engine::Lay::Calyra::Common
