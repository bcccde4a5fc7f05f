// The process's one wind coordinator: the wind set's levels ("r_windset" / "r_wind"), the
// global mode, the map's wind objects (oriented boxes found through a small box tree),
// per-actor overrides and wind emitters. Overrides, switched-on objects and emitters share a
// pool of 256 entries; an emitter is named by a handle (index and generation), never an
// address. The lock guards the lists, the pool and the tree; the setters of the global wind
// and of single emitters and the per-position queries run without it on the actor thread.
#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Common/Math/Vector.h>
#include <util/lib_gf/GfThreadSafeSingleton.h>
#include <util/lib_sys/ThreadUtil.h>

namespace vireo::scene {

// One wind object of the map ("VireoWind" layout objects), as the data sheet fills it.
struct WindObjData {
    char name[32] = {};  // matched on its first 15 characters
    Varn::Kiva::Engine::Math::Vector direction;
    Varn::Kiva::Engine::Math::Vector centre;
    Varn::Kiva::Engine::Math::Vector halfExtents;
    Varn::Kiva::Engine::Math::Vector rows[3];  // the box axes
    std::int16_t level = 0;                    // 0 none, 1-6 levels 0-5
    std::int16_t initialSwitch = 0;
    float boundingRadius = 0.0f;
    std::int32_t shape = 0;  // 1 oriented box
    // As the layout volume gives them: its strength, its two bytes and its enabled bit.
    float strength = 0.0f;
    std::uint8_t bytes[2] = {};
    bool enabled = false;
};

class WindCoordinator : public Gf::GfThreadSafeSingleton<WindCoordinator, ThreadUtil::MutexEx> {
public:
    static constexpr std::int32_t kStateReset = 7;  // the field-wind mode (scene command 228)
    static constexpr std::int32_t kLevels = 7;      // 0-5 from the wind set, 6 no wind
    static constexpr std::int32_t kValues = 9;
    static constexpr std::int32_t kPoolEntries = 256;
    static constexpr std::int32_t kTreeNodes = 768;

    WindCoordinator();
    ~WindCoordinator();

    // The mode: 0-5 one level for every actor, 6 no wind, 7 field wind.
    void setStateWord(std::int32_t state) { mode_.store(state); }
    std::int32_t stateWord() const { return mode_.load(); }
    void setGlobal(const Varn::Kiva::Engine::Math::Vector& direction, std::int32_t mode);
    Varn::Kiva::Engine::Math::Vector globalDirection() const { return globalDirection_; }

    // Levels 0-5 from the set's row of "r_windset" (six "r_wind" row names); false with the
    // report when the row or the sheet "r_wind" is missing (levels then stay zero).
    bool loadWindSet(const char* setName);
    const std::int32_t* level(std::int32_t n) const;  // null outside 0-6
    // out = the level for v hundredths: all nine values, or only the first blended.
    void interpolateLevel(std::int32_t v, std::int32_t out[kValues], bool allValues = false) const;

    // ---- Wind objects ----
    void addObject(const WindObjData& object);
    std::int32_t objectCount();
    // A copy of object index; false outside the list.
    bool getObject(std::int32_t index, WindObjData* out);
    // false (with a report) when the name is already on or no object has it, or the pool is full.
    bool switchOn(const char* name);
    void switchOff(const char* name);
    void switchOffAll();
    void clearObjects();  // also resets the tree
    std::int32_t activeCount();
    // Rebuilds the tree over the active objects; false when it overflowed (objects left out).
    bool buildTree();
    // The field wind at a position (already raised): the number of objects used (0-3), the
    // target in hundredths and the blended direction.
    std::int32_t computeFieldWind(const Varn::Kiva::Engine::Math::Vector& position, std::int32_t* target,
                                  Varn::Kiva::Engine::Math::Vector* direction);

    // ---- Overrides ----
    // false (nothing stored, with a report) when the pool is full.
    bool setOverride(std::int32_t actor, const Varn::Kiva::Engine::Math::Vector& direction, std::int32_t level,
                     bool world, float transitionSeconds);
    void removeOverrides(std::int32_t actor);
    // Hundredths: 0 without an override or for level 6; a transition blends.
    std::int32_t getActorOverrideLevel(std::int32_t actor);
    // Advances the actor's override transition by seconds (the actor's frame).
    void advanceOverride(std::int32_t actor, float seconds);

    // ---- Emitters ----
    // The emitter's handle, or -1 (with a report) when the pool is full. actor -1: global.
    std::int32_t addRadialEmitter(std::int32_t actor, const Varn::Kiva::Engine::Math::Vector& centre,
                                  std::int32_t level, float radius);
    std::int32_t addDirectionalEmitter(std::int32_t actor, const Varn::Kiva::Engine::Math::Vector& centre,
                                       const Varn::Kiva::Engine::Math::Vector& direction, std::int32_t level,
                                       float radius);
    bool removeEmitter(std::int32_t handle);  // false for a stale handle
    bool setEmitterDirection(std::int32_t handle, const Varn::Kiva::Engine::Math::Vector& direction);
    bool setEmitterCentre(std::int32_t handle, const Varn::Kiva::Engine::Math::Vector& centre);
    bool setEmitterLevel(std::int32_t handle, std::int32_t level);  // clamped to 0-6
    bool setEmitterRadius(std::int32_t handle, float radius);
    // The winning emitter at a position for the actor: false when none; else its direction,
    // its level's raw values and its weight.
    bool applyEmitters(std::int32_t actor, const Varn::Kiva::Engine::Math::Vector& position,
                       Varn::Kiva::Engine::Math::Vector* direction, std::int32_t values[kValues], float* weight);

private:
    enum Kind : std::uint8_t { kFree, kActive, kOverride, kEmitter };
    struct Entry {
        std::int16_t next = -1, previous = -1;
        std::uint16_t generation = 1;
        Kind kind = kFree;
        // active object
        std::int32_t object = -1;
        // override
        Varn::Kiva::Engine::Math::Vector direction;
        bool transition = false;
        std::int32_t startLevel = 0, level = 0;
        bool world = false;
        float duration = 0.0f, elapsed = 0.0f;
        std::int32_t actor = -1;
        // emitter
        float radius = 0.0f;
        bool global = false, radial = false;
        Varn::Kiva::Engine::Math::Vector centre;
    };
    struct List {
        std::int16_t head = -1, tail = -1;
        std::int32_t count = 0;
    };
    struct TreeNode {
        std::int32_t object = -1;  // leaves
        Varn::Kiva::Engine::Math::Vector min, max;
        std::vector<std::int16_t> children;  // reserved at start, never grown per frame
        std::int32_t level = 0;
    };
    std::int32_t take(Kind kind);  // -1 when full
    void give(std::int32_t index);
    void pushFront(List& list, std::int32_t index);
    void pushBack(List& list, std::int32_t index);
    void unlink(List& list, std::int32_t index);
    Entry* emitterOf(std::int32_t handle);

    std::int32_t levels_[kLevels][kValues] = {};
    ThreadUtil::MutexEx lock_{};
    Varn::Kiva::Engine::Math::Vector globalDirection_{1.0f, 0.0f, 0.0f, 1.0f};
    std::atomic<std::int32_t> mode_{7};
    FixedName setName_{};
    std::array<Entry, kPoolEntries> pool_;
    std::int32_t used_ = 0;
    std::vector<WindObjData> objects_;
    List overrides_, active_, emitters_;
    std::vector<TreeNode> tree_;
    std::vector<std::int16_t> roots_;
};

}  // namespace vireo::scene
