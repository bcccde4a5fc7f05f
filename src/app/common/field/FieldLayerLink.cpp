/*
 * Keeps one program-wide table of members per layer and changes it together with the member's own
 * joined_ mark, so that a set mark means the table holds a pointer to that member.
 */
#include "FieldLayerLink.h"

#include <util/lib_sys/DebugLog.h>

namespace vireo::field {
namespace {

struct Layer {
    LayerLink* members[LayerLink::kLayerCapacity] = {};
    std::int32_t count = 0;
};
Layer gLayers[LayerLink::kLayerCount];
const char* const kLayerNames[LayerLink::kLayerCount] = {"ChangeDay", "Change6Hour"};

}  // namespace

// Takes the member's raw pointers out of the shared tables before its memory goes; leaveLayers
// calls no virtual function, so it works from this base destructor.
LayerLink::~LayerLink() { leaveLayers(); }

void LayerLink::joinFlaggedLayers() {
    for (std::int32_t i = 0; i < kLayerCount; ++i) {
        if (joined_[i] || !linkFlag(i)) continue;
        Layer& layer = gLayers[i];
        if (layer.count == kLayerCapacity) {
            debugPrintf("[LayerLink] %s is full: <%.16s> not joined\n", kLayerNames[i], linkName().chars);
            continue;
        }
        layer.members[layer.count++] = this;
        joined_[i] = true;
    }
}

void LayerLink::leaveLayers() {
    for (std::int32_t i = 0; i < kLayerCount; ++i) {
        if (!joined_[i]) continue;
        Layer& layer = gLayers[i];
        for (std::int32_t m = 0; m < layer.count; ++m) {
            if (layer.members[m] != this) continue;
            // The last member fills the hole, so order is not kept: A, B, C without B becomes A, C
            // with count 2.
            layer.members[m] = layer.members[--layer.count];
            layer.members[layer.count] = nullptr;
            break;
        }
        joined_[i] = false;
    }
}

std::int32_t LayerLink::memberCount(std::int32_t layer) {
    return layer >= 0 && layer < kLayerCount ? gLayers[layer].count : 0;
}

}  // namespace vireo::field
