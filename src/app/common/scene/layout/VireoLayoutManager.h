// The game's layout manager beside the engine's for the loaded map: what the scene data
// sheet reads (resource labels, layout events, the auxiliary index, the motion set, the
// attribute blend), the scene attributes taken from the unit headers, the game data block's
// operation groups, group visits over the map's game instances, the mask of unlocked map
// areas and the background block release. The map's layout creation makes it and the data
// sheet keeps it for the map's life (the game's layout parameters are not read into it yet:
// a map without them has empty tables). There is at most one at a time (getInstance). Main
// thread for the event deliveries, attribute and group switches and the registration, game
// update thread for the reads.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <app/common/scene/layout/VireoCubeMapBoxInstance.h>
#include <plat/os/Process.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Varn::Kiva::Engine::KivaVfx::Resource {
class ChunkView;
}
namespace Varn::Kiva::Engine::Lay::Calyra::Layout {
class ILayoutManager;
}
namespace vireo::scene {
class SceneEnvironmentManager;
}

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

    // Fills out with the instances of the base-object type, in the layout's order, at most
    // capacity of them; their number (0 without instances or room).
    std::int32_t collectInstances(std::int32_t type, VireoLayoutInstanceObject** out, std::int32_t capacity) const;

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

    // ---- Scene attributes: named alternatives of the map's layout items ----
    // An entry of the attribute table of a unit header (32 bytes in the layout data: name
    // pointer at 0, bit at 4, flags at 5, group mask at 8, explicit group id at 12).
    struct SceneAttributeEntry {
        const char* name = nullptr;  // the manager's copy of the layout data's name
        std::uint8_t bit = 0;        // selects the alternatives of layout items
        std::uint8_t flags = 0;      // bit 0: the group id is explicit
        std::uint32_t groupMask = 0;
        std::int16_t groupId = 0;
    };
    // The explicit id, else the lowest bit of the group mask; 255 for an empty mask.
    static std::int32_t attributeGroup(const SceneAttributeEntry& entry);
    // The setup listener's header hook, over the two header records at first and second of
    // the chunk (version at 12 of each). Either older than 9: reported, nothing else. The
    // attribute table (pointer at 40 of the second, count byte at 44) is taken from the first
    // header that has one while none is taken; a table that does not fit the chunk is
    // reported and taken empty. From version 11 on the words at 64 and 68 of the second are
    // copied into the first.
    void onUnitHeader(const ::Varn::Kiva::Engine::KivaVfx::Resource::ChunkView& chunk, std::uint32_t first,
                      std::uint32_t second);
    std::int32_t getAttributeCount() const { return attributeCount_; }  // negative until a table is taken
    const SceneAttributeEntry* attributeTable() const { return attributes_.empty() ? nullptr : attributes_.data(); }
    // The first entry of exactly that name; -1 when none.
    std::int32_t findAttribute(const char* name) const;
    std::int32_t getAttributeBit(std::int32_t index) const;
    std::uint32_t getAttributeMask(std::int32_t index) const;
    std::int32_t currentAttribute() const { return currentAttribute_; }
    // Selects the named attribute (applied unless it is already current), then, when the
    // change is not gradual and progress is at most 1, completes it at once.
    void setAttribute(const FixedName& name, bool gradual);
    // Progress of a gradual change, kept in [0, 1]; reaching 1 empties the change log.
    // Inline: the scene data sheet's weather drives it through setAttributeBlend, and the scene
    // library links below this folder's library.
    void setAttributeProgress(float progress) {
        progress_ = progress;
        commitProgress();
    }
    float attributeProgress() const { return progress_; }
    void commitProgress() {
        if (progress_ > 1.0f) progress_ = 1.0f;
        if (!(progress_ > 0.0f)) progress_ = 0.0f;
        if (progress_ == 1.0f) changeLog_.clear();
    }
    // The items whose state the last attribute change switched: at most 128 are kept; the
    // item is switched either way, the first one left out is reported once per change.
    struct AttributeChange {
        const void* item;
        std::int32_t before;
        std::int32_t after;
    };
    static constexpr std::size_t kChangeLogSize = 128;
    const std::vector<AttributeChange>& changeLog() const { return changeLog_; }
    void logAttributeChange(const void* item, std::int32_t before, std::int32_t after);

    // ---- The layout's game data block and its operation groups ----
    // Binds the game data block at block of the chunk (kept for the groups, which are built
    // on first use): the low byte of its version (at 12) is kept; the group records are the
    // array the pointer at 48 leads to, the count byte at 52 long (16 bytes each: name pointer
    // at 0, id low byte at 4, flags at 5 with bit 0 operable, id high byte at 6).
    void bindGameData(const ::Varn::Kiva::Engine::KivaVfx::Resource::ChunkView& chunk, std::uint32_t block);
    std::uint8_t gameDataByte() const { return gameDataByte_; }
    struct OperationGroup {
        FixedName name;  // the record's name cut to 15 characters
        std::int32_t id = 0;
        bool operable = false;
        // An operable group enables or disables all of its instances (through the current
        // manager); any other reports that it cannot be switched and changes nothing.
        void setEnabled(bool enable) const;
    };
    // The group whose name equals all 16 bytes; -1 when none (the groups are built first).
    std::int32_t findOperationGroup(const FixedName& name);
    // Group index (0 <= index < the group count); the groups are built first.
    const OperationGroup& getOperationGroup(std::int32_t index);
    std::int32_t operationGroupCount();

    // Environment set-up once the map's background is loaded (main thread): the resources of
    // the engine layout's environment-map (kind 20) and then screen-environment (kind 13)
    // base objects are bound; every cube-map box reloads its slots through cubeMapPackages,
    // the background blocks they use go to the layout helper's cube-map id table (no id
    // twice, at most 128 gathered) and the current data sheet refreshes its cube-map box
    // parameters; the environment manager's three sky textures are cleared and taken again
    // from the background's sky resource ("bxt" nodes named by the last 15 characters of
    // "pc_md_neocc_df", "sc_kumo1" and "sc_hoshi_sphe").
    void setUpEnvironment();
    // The loaded "brt" packages the cube-map boxes bind from; null finds none.
    CubeMapPackageLookup cubeMapPackages = nullptr;
    // The engine's layout of the map, set with the manager by the map load (null: none, and
    // no base object is bound).
    ::Varn::Kiva::Engine::Lay::Calyra::Layout::ILayoutManager* engineLayout = nullptr;
    // The data sheet's environment manager, whose sky slots the set-up fills (set with the
    // manager by the map load; null: no slots to fill).
    SceneEnvironmentManager* environment = nullptr;
    // The background loader's sky resource (background resource 460), process-wide; null, or
    // a lookup answering null, leaves the sky slots empty.
    using SkyResourceLookup = CubeMapResourceNode* (*)();
    static inline SkyResourceLookup skyResource = nullptr;
    static constexpr const char* kSkyTextureNames[3] = {"pc_md_neocc_df", "sc_kumo1", "sc_hoshi_sphe"};

    // A background block went: every cube-map box drops that block's textures, then the
    // current data sheet refreshes its cube-map box parameters. The background loader's hook
    // (main thread) is releaseBlockLayoutObjects: the current manager's, nothing without one.
    void onBlockUnloaded(std::int32_t block);
    static void releaseBlockLayoutObjects(std::int32_t block);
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
        setAttributeProgress(value);
    }

    // The mask of the named scene attribute (see findAttribute); 0 for a name that no
    // attribute has.
    std::uint32_t getAttributeMaskByName(const char* name) const { return getAttributeMask(findAttribute(name)); }

    // The index of the event entry of that name; -1 when none.
    std::int32_t findEvent(const char* name) const {
        for (std::size_t i = 0; i < events.size(); ++i)
            if (name != nullptr && events[i].name == name) return std::int32_t(i);
        return -1;
    }

private:
    void applyAttribute();
    void buildOperationGroups();

    std::uint8_t gameDataByte_ = 0;
    const std::uint8_t* gameDataBase_ = nullptr;  // the bound block's chunk
    std::uint32_t gameDataLength_ = 0;
    std::uint32_t gameDataBlock_ = 0;
    bool groupsBuilt_ = false;
    std::vector<OperationGroup> groups_;

    std::int32_t attributeCount_ = -1;
    std::vector<SceneAttributeEntry> attributes_;
    // The entries' names, copied: later headers write their environment words into the same
    // data, which can overwrite the end of a name read from it.
    std::vector<std::string> attributeNames_;
    std::int32_t currentAttribute_ = -1;
    float progress_ = 0.0f;
    std::vector<AttributeChange> changeLog_;
    bool changeLogFullSaid_ = false;
    bool noSwitchableItemsSaid_ = false;

    static VireoLayoutManager*& current() {
        static VireoLayoutManager* one = nullptr;
        return one;
    }
};

}  // namespace vireo::scene::Layout
