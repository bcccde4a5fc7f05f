/*
 * Turns a fade request into at most one call of the cinema services. The kind picks a direction
 * and a colour level, the sign of the layer picks screen or layer, and the shorter overload only
 * finds the services.
 */
#include <app/common/cinema/CinemaFadeRequest.h>

#include <app/common/cinema/CinemaController.h>
#include <app/common/cinema/CinemaServices.h>

namespace vireo::cinema {

void performFadeRequest(const FadeRequest& request, CinemaServices& services) {
    struct Entry {
        std::int32_t direction;
        std::uint8_t level;
    };
    // Indexed by kind; the level serves as red, green and blue alike, so kind 2 gives direction 1
    // and 255, 255, 255.
    static constexpr Entry kTable[4] = {{1, 0}, {0, 0}, {1, 255}, {0, 255}};
    const auto time = std::int32_t(request.time);
    if (request.kind >= 0 && request.kind < 4) {
        const Entry& e = kTable[request.kind];
        if (request.layer < 0)
            services.screenFade(e.direction, e.level, e.level, e.level, time);
        else
            services.layerFade(request.layer, e.direction, e.level, e.level, e.level, time, request.mode);
    } else if (request.kind == 4 && request.layer >= 0) {
        services.layerOwnFade(request.layer, time, request.mode);
    }
}

void performFadeRequest(const FadeRequest& request) {
    if (CinemaController* controller = getCinemaController()) performFadeRequest(request, controller->services());
}

}  // namespace vireo::cinema
