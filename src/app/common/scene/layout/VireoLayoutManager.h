// The game's view of the loaded map's layout manager, as far as the scene data sheet reads
// it: the resource label table with its header, the layout event entries by name, the
// auxiliary index, the map's motion set and the scene-attribute blend; the group visits over
// the map's game instances and the mask of unlocked map areas. The map's layout creation
// fills it (the game's layout parameters are not read into it yet: a map without them has an
// empty one); the data sheet borrows it for the map's life. There is at most one at a time
// (getInstance). Main thread for the event deliveries, group switches and the registration,
// game update thread for the reads.
#pragma once
#include <plat/os/Process.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vireo::scene::Layout {

class VireoLayoutInstanceObject;

class VireoLayoutManager {
public:
    // The one manager: a second while one lives, or destroying one that is not it, stops the
    // program (the background loader and the script natives reach the map through it).
    VireoLayoutManager() {
        if (current() != nullptr) plat::os::fatal("[Layout] a second VireoLayoutManager was made");
        current() = this;
    }
    ~VireoLayoutManager() {
        if (current() != this) plat::os::fatal("[Layout] a VireoLayoutManager that is not the current one was destroyed");
        current() = nullptr;
    }
    VireoLayoutManager(const VireoLayoutManager&) = delete;
    VireoLayoutManager& operator=(const VireoLayoutManager&) = delete;
    static VireoLayoutManager* getInstance() { return current(); }

    // The map's game instances in the layout's order (the data sheet's list; null: none).
    const std::vector<std::unique_ptr<VireoLayoutInstanceObject>>* instances = nullptr;

    // A visit of instances: the function gets the user word, the instance and the record.
    struct InstanceVisitor {
        std::intptr_t user = 0;
        void (*function)(std::intptr_t user, VireoLayoutInstanceObject* instance, InstanceVisitor* record) = nullptr;
    };
    static void invokeInstanceVisitor(InstanceVisitor* visitor, VireoLayoutInstanceObject* instance) {
        visitor->function(visitor->user, instance, visitor);
    }
    // Enables (user word non-zero) or disables the instance.
    static void setInstanceEnabledVisitor(std::intptr_t user, VireoLayoutInstanceObject* instance, InstanceVisitor*);
    // Visits, in the layout's order, each instance of the current manager that lists one of the
    // count group ids, once; a member of every group (list length 255) whenever count > 0; with
    // count 255 every instance that lists any group. Nothing without a manager. A negative
    // count, or a negative list length, stops the program.
    static void forEachInstanceInGroups(std::int32_t count, const std::uint8_t* ids, InstanceVisitor* visitor);
    // Enables or disables every instance of the listed groups (no operable check).
    static void setGroupsEnabled(std::int32_t count, const std::uint8_t* ids, bool enable);

    // Map areas: bit n set = area n unlocked; 0 at construction. Unlocking sets bit n & 31 and,
    // with the mask not 0, hides every map-area information box whose area number (-1 without
    // its info) has its bit in the mask.
    std::uint32_t mapAreaMask = 0;
    void unlockMapArea(std::int32_t area);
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

private:
    static VireoLayoutManager*& current() {
        static VireoLayoutManager* one = nullptr;
        return one;
    }
};

}  // namespace vireo::scene::Layout
