// Scene callbacks: the listeners that the callback requests of the scene's ring are
// delivered to, on the main thread with no scene lock held. A callback registered in the
// scene's callback table knows its handle; one the scene owns (flag bit 0) is destroyed by
// the scene's teardown.
#pragma once
#include <app/common/scene/SceneValue.h>

#include <cstdint>

namespace vireo::scene {

class SceneCallback {
public:
    static constexpr std::uint32_t kFlagOwnedByScene = 0x1;

    virtual ~SceneCallback() = default;
    // Non-zero sends the request back for a later pass.
    virtual std::int32_t invoke(std::int32_t object, std::int32_t code, std::int32_t value,
                                const SceneValue16& first, const SceneValue16& second) = 0;

    std::int32_t handle = -1;
    std::uint32_t flags = 0;
    std::int32_t useCount = 0;  // a callback in use cannot be destroyed
};

}  // namespace vireo::scene
