// The field's path-search entries as the move controls use them: entries registered under a
// key from an actor toward a point (their remaining length is read later), requests for a
// destination at a distance along a direction, the query and the release. The field installs
// them; without it (one log line) nothing is registered and every query answers finished
// without a destination.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Common/Math/Vector.h>

#include <cstdint>

namespace vireo::scene {

class SceneObject;

// What a finished query tells.
struct FieldPathEntryAnswer {
    bool found = false;  // a destination was found
    Varn::Kiva::Engine::Math::Vector destination{0.0f, 0.0f, 0.0f, 1.0f};
    float remaining = 0.0f;  // the remaining path length
    Varn::Kiva::Engine::Math::Vector waypoint{0.0f, 0.0f, 0.0f, 1.0f};
};

struct FieldPathEntryServices {
    // From the object's actor toward the point, within the actor's node masks; false when
    // nothing was registered.
    bool (*registerEntry)(const FixedName& key, const Varn::Kiva::Engine::Math::Vector& point,
                          std::uint32_t allowedMask, std::uint32_t forbiddenMask,
                          SceneObject* object) = nullptr;
    // A destination at about the distance along the direction from the origin.
    bool (*requestEntry)(const FixedName& key, const Varn::Kiva::Engine::Math::Vector& origin,
                         const Varn::Kiva::Engine::Math::Vector& direction, float distance) = nullptr;
    // true once the request under the key has finished (the answer filled); with release the
    // finished request is removed.
    bool (*query)(const FixedName& key, SceneObject* object, bool release,
                  FieldPathEntryAnswer* out) = nullptr;
    void (*release)(const FixedName& key) = nullptr;
};
void setFieldPathEntryServices(const FieldPathEntryServices& services);

bool registerPathSearchEntry(const FixedName& key, const Varn::Kiva::Engine::Math::Vector& point,
                             std::uint32_t allowedMask, std::uint32_t forbiddenMask, SceneObject* object);
bool requestPathSearchEntry(const FixedName& key, const Varn::Kiva::Engine::Math::Vector& origin,
                            const Varn::Kiva::Engine::Math::Vector& direction, float distance);
bool queryPathSearchEntry(const FixedName& key, SceneObject* object, bool release, FieldPathEntryAnswer* out);
void releasePathSearchEntry(const FixedName& key);

}  // namespace vireo::scene
