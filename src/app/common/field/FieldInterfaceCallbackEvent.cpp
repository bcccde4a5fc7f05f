#include <app/common/field/FieldInterfaceCallbackEvent.h>
#include <util/lib_sys/DebugLog.h>

#include <atomic>

namespace vireo::field {

std::int32_t FieldInterfaceCallbackEvent::onEvent(std::int32_t, std::int32_t code, std::int32_t, const scene::SceneValue16&,
                         const scene::SceneValue16&) {
    static std::atomic<bool> reported{false};
    if (!reported.exchange(true)) debugPrintf("[FieldInterfaceCallbackEvent] field interface events are not built yet: event %d consumed\n", code);
    return 0;
}

}  // namespace vireo::field
