/*
 * Lets the effects' wind controls create, move and remove wind in the scene. A create method
 * returns a number that the caller keeps and hands to the setters and to destroy, which turn it
 * back into the scene's handle. Nothing is remembered here between calls.
 */
#include <app/common/GameMain/effect/GameSceneWind.h>

#include <app/common/effect/KaxControl/Controls/Wind/Wind.h>
#include <app/common/scene/api/SceneApi.h>

#include <cstdint>

namespace vireo {

namespace {

namespace controls = effect::KaxControl::Controls;

// The scene's wind sources are the wind coordinator's global emitters: centre and radius, the
// set index as the level (6 no wind). A source is the emitter's handle plus one, so that 0
// stays the effects' "none".
class GameSceneWind final : public controls::Wind::WindTarget {
public:
    std::intptr_t createOmni(const controls::Vector& position, std::int32_t setIndex, float radius) override {
        // Starts at -1 so that a call which writes no handle comes out as 0.
        std::int32_t entry = -1;
        // The radius goes before the set index here, the reverse of this method's own parameters.
        // Both are numbers that convert silently, so a swap would still compile.
        scene::api::AddWindEntry(&entry, position, radius, setIndex);
        return sourceOf(entry);
    }
    std::intptr_t createDirectional(const controls::Vector& position, const controls::Vector& direction,
                                    std::int32_t setIndex, float radius) override {
        std::int32_t entry = -1;
        scene::api::AddWindEntry2(&entry, position, direction, radius, setIndex);
        return sourceOf(entry);
    }
    void destroy(std::intptr_t source) override { scene::api::RemoveWindEntry(entryOf(source)); }
    void setPosition(std::intptr_t source, const controls::Vector& position) override {
        const float v[3] = {position.x, position.y, position.z};
        scene::api::SetWindEntryVectorA(entryOf(source), v);
    }
    void setSetIndex(std::intptr_t source, std::int32_t setIndex) override {
        scene::api::SetWindEntryLevel(entryOf(source), setIndex);
    }
    void setRadius(std::intptr_t source, float radius) override {
        scene::api::SetWindEntryValue(entryOf(source), radius);
    }
    void setDirection(std::intptr_t source, const controls::Vector& direction) override {
        const float v[3] = {direction.x, direction.y, direction.z};
        // Vector B is the direction and vector A the position; only x, y and z are passed on.
        scene::api::SetWindEntryVectorB(entryOf(source), v);
    }

private:
    // Handle 0 becomes source 1 and handle 5 becomes 6, while a negative handle becomes 0.
    // Widening before the addition keeps the largest handle from overflowing where pointers are 64
    // bits.
    static std::intptr_t sourceOf(std::int32_t entry) { return entry < 0 ? 0 : std::intptr_t(entry) + 1; }
    // The exact reverse for real sources: 6 gives 5 again. Source 0 gives -1.
    static std::int32_t entryOf(std::intptr_t source) { return std::int32_t(source - 1); }
};
GameSceneWind gSceneWind;

}  // namespace

// The caller borrows the static instance and must not delete it.
controls::Wind::WindTarget* gameSceneWind() { return &gSceneWind; }

}  // namespace vireo
