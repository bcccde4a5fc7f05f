// A script's fade request, handed to the cinema layer: performed through the cinema services'
// GUI fades, by kind. Layer below 0, the whole screen: kind 0 fades in from black, 1 out to
// black, 2 in from white, 3 out to white. Layer 0 or more: the same kinds on that fade layer
// with the mode as its curve, and kind 4 continues the layer from its current colour. Other
// kinds do nothing. Times are milliseconds; the services take them whole.
#pragma once
#include <cstdint>

namespace vireo::cinema {

class CinemaServices;

struct FadeRequest {
    std::int32_t kind = -1;
    std::int32_t layer = -1;
    std::int32_t mode = 0;
    float time = 0.0f;
};

void performFadeRequest(const FadeRequest& request, CinemaServices& services);
// Through the published controller's services; nothing without a controller.
void performFadeRequest(const FadeRequest& request);

}  // namespace vireo::cinema
