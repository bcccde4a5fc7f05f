// The records of activation: the game's shared folders of activatable instances, the
// activation groups (one per active name, at most 48, each holding up to 127 object ids),
// the automatic activations whose enemies a dummy folder generates, and what activation
// needs of the field, which sits above the scene. Game update thread only.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <app/common/scene/datasheet/SceneDataSheet2.h>
#include <app/common/scene/layout/LayoutInfoConvert.h>

#include <cstdint>
#include <vector>

namespace vireo::scene {

namespace Layout {
class VireoLayoutInstanceObject;

// A folder of activatable instances (borrowed, valid while its map is loaded). A plain
// folder has no generator name; the dummy folder of an automatic activation names the
// activation whose enemies it generates (generator and request name).
class VireoLayoutInstanceSharedFolder {
public:
    virtual ~VireoLayoutInstanceSharedFolder() = default;
    const FixedName& getName() const { return name; }
    std::int32_t getKey() const { return key; }
    std::int32_t getInstanceCount() const { return std::int32_t(instances.size()); }
    VireoLayoutInstanceObject* getInstanceAt(std::int32_t i) const {
        return i >= 0 && i < getInstanceCount() ? instances[std::size_t(i)] : nullptr;
    }
    const FixedName& getGeneratorName() const { return generatorName; }
    const FixedName& getRequestName() const { return requestName; }

    // The folder's game record (its folder info in the layout data; missing for the folders
    // the data sheet makes itself) and what it answers. Names stop at 15 characters; without
    // a record the names are empty, the scale 1.0 and the id and kind code -1. These are
    // defined with the layout records (layout/).
    FixedName getFolderName() const;
    FixedName getRouteName() const;  // folder 4 / 11: the name at 24
    FixedName getLinkNameA() const;  // 4 / 11, link level 2 on: 80, 96, 112; level 3: 128
    FixedName getLinkNameB() const;
    FixedName getLinkNameC() const;
    FixedName getLinkNameD() const;
    float getFolderScale() const;  // 4 / 11: the float at 72; else 1.0
    std::int32_t getFolderFlag() const { return 0; }
    // 4 / 1: the word at 24; 4 / 11: the hash of the name at 0, or the word at 40 when that
    // name is empty; else -1.
    std::int32_t getFolderId() const;
    std::int32_t getKindCode() const;
    // The index-th instance; an index past the count is reported (code 9) and gives null.
    VireoLayoutInstanceObject* getInstance(std::int32_t index) const;
    // Up to capacity instances in folder order; how many.
    std::int32_t getInstances(VireoLayoutInstanceObject** out, std::int32_t capacity) const;
    std::int32_t getCount() const { return getInstanceCount(); }
    // Once per folder: trigger boxes of the folder without a folder name get this one, and
    // the folder info is converted. False when the record was refused (reported).
    bool setUp();

    GameRecord info;
    FixedName name{};
    std::int32_t key = -1;
    FixedName generatorName{};
    FixedName requestName{};
    std::int32_t kindA = 0, kindB = 0;  // the parameter's kind pair
    std::int32_t parameterKey = -1;     // the parameter's key (folders of kind pair (4, 7))
    std::vector<VireoLayoutInstanceObject*> instances;
};

// The dummy folder an automatic activation carries: the area's shape and its generator.
class VireoLayoutInstanceDummySharedFolder : public VireoLayoutInstanceSharedFolder {
public:
    float shape[4] = {};
    // As the field player's encounter descriptor: six names (1 the territory key's text, 2 and
    // 3 the battle area's key, 4 its name, 5 the taken entry's name, 6 the encounter name),
    // the territory key, the weight and the extra word.
    static constexpr std::int32_t kDescriptorNames = 6;
    FixedName descriptorNames[kDescriptorNames] = {};
    std::int32_t territoryKey = -1;
    float weight = 1.0f;
    std::int32_t extra = 0;
    // Name n of 1..6 (empty outside).
    FixedName descriptorName(std::int32_t n) const {
        return n >= 1 && n <= kDescriptorNames ? descriptorNames[n - 1] : FixedName{};
    }
};
}  // namespace Layout

// One activation group: the objects of one active name, and the counter of its creations.
struct ActivationGroup {
    static constexpr std::int32_t kSlots = 127;
    FixedName groupName{};
    std::int32_t slots[kSlots] = {};
    std::uint64_t slotMask[2] = {};
    std::int32_t memberTotal = 0;
    SheetCommandCounterOwner counter;  // groupValue: one per activate-chara command queued
    std::int32_t groupNo = -1;         // the folder's key or the automatic activation's groupId
    std::int32_t zeroWord = 0;
    std::int32_t generated = 0;  // members generated from an automatic activation
    std::int32_t groupValue() const { return counter.groupValue; }
};

// The activation flag of a character an automatic activation generated (a popped enemy).
constexpr std::int32_t kActivationGenerated = 0x100000;

// One enemy of an automatic activation.
struct AutoActivateEntry {
    FixedName name{};
    FixedName spec{};
    float popPosition[4] = {0, 0, 0, 1};
};

// An automatic activation: a group of up to 32 enemies that pops near the player. Owned by
// the data sheet's list from its request to its removal.
class AutoActivateInfo {
public:
    static constexpr std::int32_t kMaxEntries = 32;
    AutoActivateInfo();
    virtual ~AutoActivateInfo();
    AutoActivateInfo(const AutoActivateInfo&) = delete;
    AutoActivateInfo& operator=(const AutoActivateInfo&) = delete;

    // 100 when the player may not meet it now (a player state bit the data sheet's shared
    // mask holds, no bit 25, or a state above 4); else the timer in seconds.
    float getPopSeconds() const;

    AutoActivateInfo* next = nullptr;
    AutoActivateInfo* prev = nullptr;
    FixedName folderName{};
    FixedName linkName{};
    AutoActivateEntry entries[kMaxEntries];
    std::int32_t effectIds[kMaxEntries];
    std::int32_t folderId = -1;
    std::int32_t memberCount = 0;
    std::int32_t countValue = 0;
    std::int32_t groupId = -1;
    std::int32_t state = 0;
    std::uint8_t deactivateRequested = 0;
    std::uint8_t deactivateValue = 0;
    std::uint32_t battleFlags = 0;  // a flag word the deactivation clears in battle
    Layout::VireoLayoutInstanceDummySharedFolder dummyFolder;
    // The encounter's run: area vectors A-D, timer (ticks; 64 bits, since a group without a
    // time limit may stay for hours), wait (seconds), remaining ticks, the pending request.
    float areaVectors[4][4] = {};
    std::int64_t timer = 0;
    std::int32_t wait = 0;
    std::int64_t remaining = 0;
    std::int32_t areaId = 0;
    std::int32_t pendingId = 0;
    std::int32_t folderCounter = 0;
    // The battle-scene choice's outputs.
    std::int32_t zeroWord = 0;
    float popDistance = 20.0f;
    std::int32_t oneBitValue = 0, tableFlag = 0, slotFlag = 0, fourBitValue = 0;
    std::uint8_t poppedBefore = 0;
    std::uint8_t createdFlag = 1;  // cleared when the table flag is set
    std::int32_t abortWord = 0;
    std::int32_t sourceInteger = 0;
    std::uint8_t zoneRequired = 0;
    bool battleStarted = false;  // the first frame of state 12 has run
    bool searchStarted = false;  // the near search of states 8 and 9 has been asked for
    // As the player's territory folder: the key of the ground she stands on when it is not
    // the folder's own (-1 while she is on its ground), a lock that keeps the followed key
    // and the weight of the descriptor last given.
    std::int32_t nextKey = -1;
    bool locked = false;
    float weight = 1.0f;

};

// What activation needs of the field and the scene's actors, installed by the game. Without
// it (one log line): every character set is loaded, the player stands at the origin, field
// floats are 0, no field object is activated, no instance has a field AI name, no character
// is known and actor modes, field-object states and effect finishes go nowhere.
class ISceneActivationServices {
public:
    virtual ~ISceneActivationServices() = default;
    // The character-set manager holds the spec's character set.
    virtual bool isCharaSetLoaded(const FixedName& spec) = 0;
    // Row-major, translation in the last row; false (identity) without a player.
    virtual bool getPlayerMatrix(float out[16]) = 0;
    virtual float fieldFloat(std::int32_t index) = 0;
    // The field object manager has activated the name.
    virtual bool isFieldObjectActivated(const FixedName& name) = 0;
    // The field AI name of an instance (empty: none).
    virtual FixedName fieldAiName(const FixedName& instanceId) = 0;
    // The database knows a character of that id.
    virtual bool isKnownCharacter(const FixedName& id) = 0;
    // Actor parameter 10 of the instance's scene object; fade also posts the fade command.
    virtual void setActorMode(const FixedName& instanceId, std::int32_t mode, bool fade) = 0;
    // The position of a character's scene object and its size; false when it has none.
    virtual bool getCharacterPlacement(const FixedName& name, float position[3], float* size) = 0;
    // The field object of that name loses bit 31 of its state word (nothing when absent).
    virtual void clearFieldObjectActiveBit(const FixedName& name) = 0;
    virtual void finishEffect(std::int32_t handle) = 0;
    // The scene object of the database character of that name; -1 when none.
    virtual std::int32_t characterSceneObject(const FixedName& name) = 0;
};
void setSceneActivationServices(ISceneActivationServices* services);  // null: none
// The installed services, or the absent form.
ISceneActivationServices& activationServices();

}  // namespace vireo::scene
