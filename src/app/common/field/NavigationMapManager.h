// The field root's navigation map as far as the field API reaches it: the current navigation
// target with a backup slot, and the map's context (a context other than the database's
// refreshes the map), and its first entry: the player's map and position. Field update and script
// threads in turn; the first entry under its own spin lock, since the player controller writes its
// map on the field's thread and the heroine's control its position on the scene's.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Common/Math/Vector.h>

#include <atomic>
#include <cstdint>

namespace vireo::field {

class NavigationMapManager {
public:
    struct Target {
        Varn::Kiva::Engine::Math::Vector position{0, 0, 0, 1};
        std::int32_t ids[2] = {-1, -1};  // -1: none
        bool isNone() const { return ids[0] == -1 && ids[1] == -1; }
    };
    // The current target goes to the backup slot and becomes none.
    void saveTarget();
    // The backup comes back as the current target and becomes none.
    void restoreTarget();
    void setTarget(const Target& target) { current_ = target; }
    const Target& target() const { return current_; }
    const Target& backup() const { return backup_; }
    // Takes the context; one that differs from the database's refreshes the map.
    void setContext(std::int32_t context);
    std::int32_t context() const { return context_; }
    std::int32_t refreshCount() const { return refreshes_; }
    // Back in field play: the map is drawn anew; targets and the player entry are kept.
    void reset() { ++refreshes_; }
    // The map's north texture name, as the zone's attribute sheet gives it (empty: none).
    void setNorthName(const FixedName& name) { north_ = name; }
    const FixedName& northName() const { return north_; }
    // The direction the map's north points to in the world (w 0): world +z until a zone sets
    // another.
    void setNorth(const Varn::Kiva::Engine::Math::Vector& direction) { northDirection_ = direction; }
    const Varn::Kiva::Engine::Math::Vector& north() const { return northDirection_; }
    // The whole map shown as explored (its background icons unmasked): not until a zone says so.
    void setWholeMapRevealed(bool on) { wholeMapRevealed_ = on; }
    bool isWholeMapRevealed() const { return wholeMapRevealed_; }

    struct PlayerEntry {
        Varn::Kiva::Engine::Math::Vector position{0, 0, 0, 1};
        std::int32_t mapId = -1;  // -1: no map yet
    };
    void setPlayerMap(std::int32_t mapId);
    void setPlayerPosition(const Varn::Kiva::Engine::Math::Vector& position);
    PlayerEntry playerEntry() const;  // a copy under the spin lock
    // The map layer the player stands on, as the field's navigation map shows it (-1: none
    // named yet). Each field frame the map-info boxes under her on that layer are unmasked in
    // the scene data sheet, which keeps them in the party's map records.
    void setPlayerLayer(std::int32_t layer);
    std::int32_t playerLayer() const;
    // One frame's unmasking at the player's position; false when there is nothing to do (no
    // layer, no loaded map, or a layer the map does not know).
    bool unmaskPlayerBlock(const float position[4]);

    // The world map's part of the record: whether it is open, the layer it shows and the map
    // point at its view centre (written by the GUI's thread, read by the field's), and the
    // party counter whose value names the player's layer (-1: none).
    struct WorldMapEntry {
        bool open = false;
        std::int32_t globalLayer = -1;  // -1: none shown yet
        float centre[2] = {0, 0};
        std::int32_t playerLayerCounter = -1;
    };
    void setWorldMapOpen(bool open);
    void setGlobalLayerIndex(std::int32_t layer);
    void setWorldMapCentre(float mapX, float mapY);
    void setPlayerLayerCounter(std::int32_t counter);
    WorldMapEntry worldMapEntry() const;  // a copy under the spin lock

private:
    void lock() const;
    void unlock() const { spin_.clear(std::memory_order_release); }

    mutable std::atomic_flag spin_ = ATOMIC_FLAG_INIT;
    PlayerEntry player_;
    std::int32_t playerLayer_ = -1;
    WorldMapEntry worldMap_;
    Target current_, backup_;
    std::int32_t context_ = 0;
    std::int32_t refreshes_ = 0;
    FixedName north_{};
    Varn::Kiva::Engine::Math::Vector northDirection_{0, 0, 1, 0};
    bool wholeMapRevealed_ = false;
};

}  // namespace vireo::field
