// The parts of an effect model's instance placements that the model itself uses: a node
// record as the model's instance transform, and the record through which a model's textures
// are exchanged. Building them from instance files belongs to the instance resource.
#pragma once
#include <Kiva/Engine/Common/Math/Matrix44.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Vfx::VfxResourceModel {

struct VfxModelInstanceNode {
    ::Varn::Kiva::Engine::Math::Matrix44 matrix;
    ::Varn::Kiva::Engine::Math::Vector pivot;  // used when pivotFlag is 1
    ::Varn::Kiva::Engine::Math::Vector group7;
    std::uint32_t identifier[2];
    std::uint8_t pivotFlag;
};

class VfxModelTextureReplacementInfo {
public:
    explicit VfxModelTextureReplacementInfo(std::uintptr_t texture) : word(texture) {}
    virtual ~VfxModelTextureReplacementInfo() = default;
    std::uintptr_t word;  // the texture to be replaced
};

}  // namespace Varn::Kiva::Engine::Vfx::VfxResourceModel
