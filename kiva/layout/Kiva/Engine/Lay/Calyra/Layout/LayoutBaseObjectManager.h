// ILayoutBaseObjectManager: the base-object manager of one layout. Its class and operations join this header with it; until then the
// object factory can make and destroy one only through a core that provides it.
#pragma once

namespace Varn::Kiva::Engine::Lay::Calyra::Layout {

class ILayoutBaseObjectManager {
public:
    virtual ~ILayoutBaseObjectManager() = default;
};

}  // namespace Varn::Kiva::Engine::Lay::Calyra::Layout
