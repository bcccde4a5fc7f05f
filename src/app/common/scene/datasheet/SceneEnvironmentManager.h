// The map's day cycle: the two rows of the environment table "r_environ" around the world
// clock's time of day (the row in force and the next one), moved forward one row at a time by
// the clock's alarms, and once a frame the sky's clock, star phase and the environment values
// for the renderer. Owned by the scene data sheet; game update thread.
#pragma once
#include <Kiva/Engine/Common/Math/Vector.h>

#include <cstdint>

namespace vireo::ds {
class Datasheet;
}
namespace Varn::Kiva::Engine::Dw::SceneGraph::Resource {
class ResourceNode;
}

namespace vireo::scene {

class SceneEnvironmentManager {
public:
    using Vector = ::Varn::Kiva::Engine::Math::Vector;
    struct Entry {
        std::uint64_t time = 0;  // ticks since midnight
        Vector a{0, 0, 0, 0};
        Vector b{0, 0, 0, 0};
    };
    // What a frame leaves for the renderer's environment block.
    struct Sky {
        bool sunMoved = false;     // false: the sun stays where it was
        float dayFraction = 0.0f;  // of the last frame that moved the sun
        float starPhase = 0.0f;
        std::int32_t values[3] = {};
        float ambient[3] = {1, 1, 1};
    };

    SceneEnvironmentManager() = default;
    virtual ~SceneEnvironmentManager() = default;
    // The world clock's alarm: advances as advance does.
    virtual void onAlarm() { advance(); }

    void clear();
    void refreshTable(const ds::Datasheet* table) { table_ = table; }
    // The row at or most recently before now (ticks of world time) within 12 hours, of the
    // manager's set (the first of equal rows), becomes the current entry; then advance.
    void initialise(const ds::Datasheet* table, std::uint64_t now);
    // previous = current; the next row of the set after the current index, cyclically.
    void advance();
    // Once a frame: frameStep in ticks of 1/300,000 s; the sun moves only while the clock runs
    // and the main state is none of 2, 14, 17, 19.
    void updateSky(std::int32_t frameStep, std::uint64_t worldTime, bool clockRuns, std::int32_t mainState);

    std::int32_t currentIndex() const { return currentIndex_; }
    const Entry& previous() const { return previous_; }
    const Entry& current() const { return current_; }
    const Sky& sky() const { return sky_; }
    std::int32_t environmentSet = 0;
    std::int32_t blendValues[3] = {};
    std::int32_t colourOverride = 0;
    // The three sky textures (null: none), filled by the layout manager's environment set-up
    // from the background's sky resource.
    using TextureNode = ::Varn::Kiva::Engine::Dw::SceneGraph::Resource::ResourceNode;
    static constexpr std::int32_t kSkyTextureCount = 3;
    TextureNode* skyTextures[kSkyTextureCount] = {};

private:
    bool rowOfSet_(std::int32_t row, Entry* out) const;
    const ds::Datasheet* table_ = nullptr;
    std::int32_t currentIndex_ = -1;
    Entry previous_;
    Entry current_;
    Sky sky_;
};

}  // namespace vireo::scene
