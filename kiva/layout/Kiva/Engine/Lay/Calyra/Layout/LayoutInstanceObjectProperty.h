// ILayoutInstanceObjectProperty: the per-copy runtime state an instance owns when its base
// object's type needs one. Its first common operation is here; the others join this header
// with the base-object type model.
#pragma once
#include <cstdint>

namespace Varn::Kiva::Engine::Lay::Calyra::Layout {

class ILayoutInstanceObjectProperty {
public:
    virtual ~ILayoutInstanceObjectProperty() = default;
    virtual std::int32_t GetType() = 0;  // base-object type number
};

}  // namespace Varn::Kiva::Engine::Lay::Calyra::Layout
