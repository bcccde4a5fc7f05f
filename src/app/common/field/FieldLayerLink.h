// The field's two change layers, ChangeDay and Change6Hour: a member joins a layer while its
// schedule row asks for it and leaves it when the row changes or the member goes away. This
// build keeps the membership only; nothing walks the layers yet. Main thread.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>

#include <cstdint>

namespace vireo::field {

class LayerLink {
public:
    static constexpr std::int32_t kChangeDay = 0;
    static constexpr std::int32_t kChange6Hour = 1;
    static constexpr std::int32_t kLayerCount = 2;
    // Members one layer holds (the battle and the schedule areas, 128 each).
    static constexpr std::int32_t kLayerCapacity = 256;

    LayerLink() = default;
    virtual ~LayerLink();  // leaves both layers
    LayerLink(const LayerLink&) = delete;
    LayerLink& operator=(const LayerLink&) = delete;

    // The member's name, its kind and whether it asks for layer i (0 or 1).
    virtual const FixedName& linkName() const = 0;
    virtual std::int32_t linkKind() const = 0;
    virtual bool linkFlag(std::int32_t layer) const = 0;

    // Joins each layer whose flag is set (a full layer is reported and skipped).
    void joinFlaggedLayers();
    void leaveLayers();
    bool isJoined(std::int32_t layer) const { return layer >= 0 && layer < kLayerCount && joined_[layer]; }

    // Members of layer (0 or 1) now; 0 for any other layer.
    static std::int32_t memberCount(std::int32_t layer);

private:
    bool joined_[kLayerCount] = {};
};

}  // namespace vireo::field
