/*
 * Keeps one process-wide progress value, changed through a free function that forwards each report
 * to the single state object.
 */
#include <app/common/GameMain/startup/AppProgressState.h>

#include <Kiva/Engine/Memory/SaidOnce.h>
#include <util/lib_sys/DebugLog.h>

namespace vireo {

AppProgressState& AppProgressState::instance() {
    static AppProgressState state;
    return state;
}

void AppProgressState::apply(std::int32_t kind, std::int32_t value) {
    if (kind == 0) {
        value_ = value;
    } else if (kind == 1) {
        value_ = value > 0 ? value - 1 : 0;
    } else {
        // The static flag is shared by all unknown kinds, so once kind 2 has been logged a later
        // kind 3 passes silently.
        static ::Varn::Kiva::Engine::SaidOnce reported;
        if (reported.First()) debugPrintf("[App] progress kind %d unknown: value %d ignored\n", kind, value);
    }
}

void applyAppProgressState(std::int32_t kind, std::int32_t value) { AppProgressState::instance().apply(kind, value); }

}  // namespace vireo
