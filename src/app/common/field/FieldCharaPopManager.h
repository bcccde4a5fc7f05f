// The field's character population, as far as the action clips and the debug viewers ask of
// it: which character specs its loaded character resources hold (its fifteen character
// resource slots), and the lists of its entries, resource sets and resources. Nothing loads
// characters for the population yet, so every slot stays empty and every list holds nothing
// until it does.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>

#include <cstdint>
#include <mutex>

namespace vireo::field {

// One population entry: a character placed or waiting in the field.
struct CharaPopEntry {
    FixedName name{}, spec{}, resourceSpec{};
    std::int32_t weight = 0, popStep = 0;
    std::uint32_t taskId = 0;
    std::int32_t enabled = 0, forced = 0, aab = 0, mob = 0;
    std::int32_t slotKind = 0;    // 0 object, 1 NPC, 2 monster
    std::int32_t colourKind = 0;  // 0-5
    std::int32_t extraValue = 0;  // shown for colour kind 5 with the float
    float extraFloat = 0.0f;
    std::uint32_t flags = 0;
    float length = 0.0f;
    std::int32_t spare = 0;
};

// One resource of a set: its name and type (0 none, 1 model, 2 action, 3 effect).
struct CharaResourceRef {
    FixedName name{};
    std::int32_t type = 0;
};

// A character's resource set.
struct CharaResourceSet {
    FixedName spec{};
    std::int32_t weight = 0, step = 0;
    std::uint32_t taskId = 0;
    std::int32_t refCount = 0;
    const CharaResourceRef* resources = nullptr;  // the manager's, valid until its next change
    std::int32_t resourceCount = 0;
    std::uint32_t flags = 0;
};

// One loaded resource with its sizes.
struct CharaResourceEntry {
    FixedName id{};
    std::int32_t type = 0;
    std::int32_t mainBytes = 0, videoBytes = 0;
    std::int32_t refCount = 0;
    std::uint16_t cacheCount = 0;
};

namespace ai {
class MissionNpcManager;
class IMissionNpcWorld;
}

class FieldCharaPopManager {
public:
    static constexpr std::int32_t kCharaSlots = 15;
    static constexpr std::int32_t kMaxPopulation = 20;
    // The population's activation around the heroine: NPCs waiting within kShowRadius are
    // shown, nearest first, while fewer than kMaxPopulation are; shown ones beyond kHideRadius
    // go (the 10 m between them keep an NPC at the edge from coming and going).
    static constexpr float kShowRadius = 60.0f, kHideRadius = 70.0f;
    static constexpr std::int32_t kSteady = 2, kRating = 1;

    virtual ~FieldCharaPopManager() = default;

    static FieldCharaPopManager& instance();
    // True when a loaded character resource of the population has the spec (never for the
    // empty spec).
    bool hasLoadedSpec(const FixedName& spec) const;
    // The population's loader marks a slot loaded with its spec, or empty with the empty spec.
    void setLoadedSpec(std::int32_t slot, const FixedName& spec);

    // Once a field frame after the population's update: at most one NPC of each family (mission,
    // mob, object) is shown and one hidden, through the population's activation by index. The
    // state is kSteady after a frame that changed no mission or object NPC, else kRating. Field
    // thread.
    void updateActivation(ai::MissionNpcManager& npcs, const float player[3]);
    std::int32_t state() const { return state_; }
    std::int32_t shownCount() const { return shown_; }

    // The lists: up to limit records into out, and their count. flags bit 1 lists every
    // entry, bit 0 the selected one's view; filter names a resource chara spec (empty: all).
    virtual std::int32_t listPopEntries(std::int32_t flags, const FixedName& selected, CharaPopEntry* out,
                                        std::int32_t limit) const;
    virtual std::int32_t listResourceSets(const FixedName& filter, CharaResourceSet* out, std::int32_t limit) const;
    virtual std::int32_t listResources(CharaResourceEntry* out, std::int32_t limit) const;
    // The entry of that character name; false when there is none.
    virtual bool findPopEntry(const FixedName& name, CharaPopEntry* out) const;
    // A resource's main and video bytes (0 and 0 when unknown).
    virtual void getResourceSize(const FixedName& name, std::int32_t type, std::int32_t* mainBytes,
                                 std::int32_t* videoBytes) const;

private:
    // The object NPCs' part of the activation: true when one came or went.
    bool updateObjects(ai::MissionNpcManager& npcs, ai::IMissionNpcWorld& world, const float player[3]);
    // The mob NPCs' part: a shown mob that retired or stands beyond kHideRadius goes, and one
    // waiting mob that may be shown comes (it chooses its own place around her); true when
    // one came or went (the steady state does not wait for mobs).
    bool updateMobs(ai::MissionNpcManager& npcs, ai::IMissionNpcWorld& world, const float player[3]);
    mutable std::mutex lock_;
    FixedName loaded_[kCharaSlots]{};
    std::int32_t state_ = kRating;
    std::int32_t shown_ = 0;
};

}  // namespace vireo::field
