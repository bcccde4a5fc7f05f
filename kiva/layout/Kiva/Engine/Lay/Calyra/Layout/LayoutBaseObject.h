// ILayoutBaseObject: a template object of a layout, shared by its placed copies. Its first
// common operation is here; the others and the class join this header with the base-object
// type model.
#pragma once
#include <cstdint>

namespace Varn::Kiva::Engine::Lay::Calyra::Layout {

class ILayoutBaseObject {
public:
    virtual ~ILayoutBaseObject() = default;
    virtual std::int32_t GetType() = 0;  // base-object type number
};

}  // namespace Varn::Kiva::Engine::Lay::Calyra::Layout
