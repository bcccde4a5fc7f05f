// Field interface events: a scene callback whose events this layer does not handle yet; each is consumed
// (result 0), and the first is reported once.
#pragma once
#include <app/common/scene/core/SceneCallback.h>

namespace vireo::field {

class FieldInterfaceCallbackEvent : public scene::SceneCallbackObject<FieldInterfaceCallbackEvent> {
public:
    std::int32_t onEvent(std::int32_t object, std::int32_t code, std::int32_t value, const scene::SceneValue16& first,
                         const scene::SceneValue16& second);
};

}  // namespace vireo::field
