// What an effect model needs of its animation: the tracks' targets, which the model resolves
// to its nodes and primitive buffers, and the per-frame update. The animation's own tracks,
// curves and loading belong to its implementation.
#pragma once
#include <Kiva/Engine/Vfx/VfxResourceModel/IVfxModelResourceObject.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Vfx::VfxResourceModel {

class VfxAnimationResource : public IVfxModelResourceObject {
public:
    // Target kinds: 0 node, 2 single primitive buffer, 3 multi primitive buffer.
    struct TrackTarget {
        std::uint8_t kind;
        std::uint32_t index;  // from the file
        void* address;        // set by the model; null when the index names nothing
    };
    virtual std::uint32_t GetTrackCount() const = 0;
    virtual TrackTarget* GetTrackTarget(std::uint32_t track) = 0;  // null out of range
    // Advances every track to the integer frame; true when the animation has ended.
    virtual bool Update(std::int32_t frame) = 0;
};

}  // namespace Varn::Kiva::Engine::Vfx::VfxResourceModel
