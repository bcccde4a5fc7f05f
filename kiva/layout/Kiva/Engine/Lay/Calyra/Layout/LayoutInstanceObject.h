// ILayoutInstanceObject: an instance object, one placed copy of a base object. Its class and operations join this header with it; until then the
// object factory can make and destroy one only through a core that provides it.
#pragma once

namespace Varn::Kiva::Engine::Lay::Calyra::Layout {

class ILayoutInstanceObject {
public:
    virtual ~ILayoutInstanceObject() = default;
};

}  // namespace Varn::Kiva::Engine::Lay::Calyra::Layout
