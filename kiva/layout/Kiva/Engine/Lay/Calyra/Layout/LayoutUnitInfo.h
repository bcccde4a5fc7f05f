// ILayoutUnitInfo: a unit info, one live unit of a unit-tree instance. Its class and operations join this header with it; until then the
// object factory can make and destroy one only through a core that provides it.
#pragma once

namespace Varn::Kiva::Engine::Lay::Calyra::Layout {

class ILayoutUnitInfo {
public:
    virtual ~ILayoutUnitInfo() = default;
};

}  // namespace Varn::Kiva::Engine::Lay::Calyra::Layout
