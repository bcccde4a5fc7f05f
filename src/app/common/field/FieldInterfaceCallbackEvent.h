// Field interface events: the trigger events of the heroine's scene object that the field
// answers. A contact starting (event 17) with an event box (trigger kind 22) runs the box's
// script as a script cinema, queued on the field object manager's cinema scripts so that it
// starts once the field is idle, unless the event flag the box names is already set. The box's
// instance info names both after its words at 32 and 36: the script id (char[16] at 40, a row
// of the script id sheet) and the event flag (char[16] at 56, empty for none). A box without a
// known script is told in one line, once; every other event is consumed, the first told once.
#pragma once
#include <app/common/scene/core/SceneCallback.h>

#include <Kiva/Engine/Common/FixedName.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vireo::scene::Layout {
class TriggerBoxInstanceObjectBase;
}

namespace vireo::field {

class FieldInterfaceCallbackEvent : public scene::SceneCallbackObject<FieldInterfaceCallbackEvent> {
public:
    static constexpr std::int32_t kContactStarted = 17;
    static constexpr std::int32_t kEventBoxKind = 22;
    static constexpr std::size_t kScriptOffset = 40;
    static constexpr std::size_t kFlagOffset = 56;

    std::int32_t onEvent(std::int32_t object, std::int32_t code, std::int32_t value, const scene::SceneValue16& first,
                         const scene::SceneValue16& second);
    // The heroine entered the box: true when its script was queued.
    bool enterBox(const scene::Layout::TriggerBoxInstanceObjectBase& box);

private:
    // Runs on the scene's callback pass only.
    std::vector<FixedName> told_;
};

}  // namespace vireo::field
