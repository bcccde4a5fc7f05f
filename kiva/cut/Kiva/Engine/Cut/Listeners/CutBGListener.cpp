/*
 * Answers where a named layout instance stands, asking the overridable FindLayoutInstance first
 * and falling back to a neutral transform, so callers get usable values either way.
 */
#include <Kiva/Engine/Cut/Listeners/CutBGListener.h>
#include <Kiva/Engine/Memory/EngineLog.h>

#include <cstdio>

namespace Varn::Kiva::Engine::Cut::Listeners {

void CutBGListener::GetLayoutInstanceTransform(IClip*, IScheduleActor*, const void* layoutData,
                                               const char* instanceName, Vector& position, Vector& rotation,
                                               Vector& scale) {
    if (FindLayoutInstance(layoutData, instanceName, position, rotation, scale)) {
        // Set here, so an override's w for rotation and scale is overwritten; position.w stays as
        // the lookup left it.
        rotation.w = 1.0f;
        scale.w = 1.0f;
        return;
    }
    char line[1024];
    std::snprintf(line, sizeof line, "[ERROR] Laytout:InstanceObjectの取得に失敗しました。%s\n",
                  instanceName ? instanceName : "NULL");
    ::Varn::Kiva::Engine::EngineLog(line, 3);
    // Overwrites whatever a failed lookup may have partly written: origin, no rotation, unit
    // scale.
    position = Vector{0.0f, 0.0f, 0.0f, 0.0f};
    rotation = Vector{0.0f, 0.0f, 0.0f, 1.0f};
    scale = Vector{1.0f, 1.0f, 1.0f, 1.0f};
}

bool CutBGListener::FindLayoutInstance(const void*, const char*, Vector&, Vector&, Vector&) {
    return false;
}

}  // namespace Varn::Kiva::Engine::Cut::Listeners
