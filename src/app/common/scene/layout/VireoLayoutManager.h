// The game's view of the loaded map's layout manager, as far as the scene data sheet reads
// it: the resource label table with its header, the layout event entries by name, the
// auxiliary index, the map's motion set and the scene-attribute blend. The map's layout
// creation fills it (the game's layout parameters are not read into it yet: a map without
// them has an empty one); the data sheet borrows it for the map's life. Main thread for the
// event deliveries, game update thread for the reads.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace vireo::scene::Layout {

class VireoLayoutManager {
public:
    // A layout event entry: receives a cut-scene context (the scene objects' event operation).
    struct EventEntry {
        std::string name;
        std::function<void(void* context)> receive;
    };

    // Resource label table: header word, version number and key -> label entries.
    std::uint32_t headerWord = 0;
    std::int32_t dataVersion = 0;
    std::map<std::string, std::string> resourceLabels;
    // Event entries in the layout's order.
    std::vector<EventEntry> events;
    // The auxiliary index: ready flag and values by id.
    bool indexReady = false;
    std::map<std::int32_t, std::int32_t> indexValues;
    // The map's motion set: motion ids by name (absent: no motion set).
    bool hasMotionSet = false;
    std::map<std::string, std::int32_t> motionIds;
    // The scene-attribute blend; the layout completes an attribute switch when it gets 1.0.
    float attributeBlend = 0.0f;
    std::int32_t attributeBlendWrites = 0;
    void setAttributeBlend(float value) {
        attributeBlend = value;
        ++attributeBlendWrites;
    }

    // The scene attributes' masks by name; the map's layout fills them. 0 for a name that no
    // attribute has.
    std::map<std::string, std::uint32_t> attributeMasks;
    std::uint32_t getAttributeMaskByName(const char* name) const {
        if (name == nullptr) return 0;
        const auto it = attributeMasks.find(name);
        return it == attributeMasks.end() ? 0 : it->second;
    }

    // The index of the event entry of that name; -1 when none.
    std::int32_t findEvent(const char* name) const {
        for (std::size_t i = 0; i < events.size(); ++i)
            if (name != nullptr && events[i].name == name) return std::int32_t(i);
        return -1;
    }
};

}  // namespace vireo::scene::Layout
