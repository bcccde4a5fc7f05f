// What the draw environment needs of a placed wind (base type 19): it takes an environment
// object and a wind vector and puts its wind animations on that object's wind. The wind base
// object implements it.
#pragma once
#include <Kiva/Engine/Common/Math/Vector.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutBaseObject.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Lay::Calyra::External::Dw::DrawEnv {
class ILayoutDrawEnvObject;
}

namespace Varn::Kiva::Engine::Lay::Calyra::Layout {

inline constexpr std::int32_t kWindBaseType = 19;

struct DrawEnvWindRecord {
    External::Dw::DrawEnv::ILayoutDrawEnvObject* object = nullptr;
    Math::Vector wind;  // four floats handed to the wind manipulator
};

class IWindBaseObject : public ILayoutBaseObject {
public:
    // False without a manipulator or without an object.
    virtual bool ApplyDrawEnvWind(const DrawEnvWindRecord& record) = 0;
};

}  // namespace Varn::Kiva::Engine::Lay::Calyra::Layout
