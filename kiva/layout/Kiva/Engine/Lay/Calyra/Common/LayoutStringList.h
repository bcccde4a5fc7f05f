// The text-line list every Dump operation appends to; how the lines are kept and shown is
// the debugging tools' concern.
#pragma once

namespace Varn::Kiva::Engine::Lay::Calyra::Common {

class ILayoutStringList {
public:
    virtual ~ILayoutStringList() = default;
    virtual void Append(const char* line) = 0;  // copies the line to the end
};

}  // namespace Varn::Kiva::Engine::Lay::Calyra::Common
