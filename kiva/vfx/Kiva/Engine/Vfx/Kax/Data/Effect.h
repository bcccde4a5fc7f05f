// Effect data: the run-time view of one "veff" block (VeffFormat.txt), built by
// Create_Static after the whole block has been checked against its image (CheckVeff): a
// block that fails is left as it is and gives null, so the caller falls back to
// CreateUnconformableData. The header decides length, endlessness, bounds and culling; the
// model and texture references are bound through the resource's finder. The control-module
// references are bound to the context's modules by name, and the control, unit and unit-instance
// records become the run-time objects units are created from. The block itself is never
// written: resolved module indices live in the effect data. One allocation per definition, in
// the given memory category; Release frees it.
#pragma once
#include <Kiva/Engine/Common/Math/Vector.h>
#include <Kiva/Engine/KivaVfx/Resource/ChunkRelocation.h>
#include <Kiva/Engine/Vfx/Common/Object.h>
#include <Kiva/Engine/Vfx/Kax/Control/ControlModule.h>
#include <Kiva/Engine/Vfx/Kax/Data/UnitData.h>
#include <Kiva/Engine/Vfx/IVfxObject/IResource.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Vfx::Common::Map {
class ResourceIdMap;
}
namespace Varn::Kiva::Engine::Vfx::Kax {
class Context;
}
namespace Varn::Kiva::Engine::Vfx::Kax::Graph {
class GraphSetLayout;
}
namespace Varn::Kiva::Engine::Vfx::Kax::Pool {
class UnitInstancePool;
}
namespace Varn::Kiva::Engine::Vfx::Kax::ExResource {
class ExEffectResource;
}

namespace Varn::Kiva::Engine::Vfx::Kax::Data {

class BaseLeaf;

// The veff block of one effect resource: the image and the header's offset in it.
struct VeffBlock {
    KivaVfx::Resource::ChunkView image;
    std::uint32_t header = 0;
};

inline constexpr std::uint16_t kVeffVersion = 28;
inline constexpr std::uint16_t kVeffVersionAlso = 29;
inline constexpr std::int32_t kEndlessLength = 0x7FFFFFFF;
inline constexpr std::int32_t kUnconformableLength = 3000000;
inline constexpr std::uint32_t kMaxShaderParameters = 8189;  // exclusive
inline constexpr std::uint32_t kVeffHeaderSize = 0x108;
// Where a control record keeps its control id, and the header its graph-set table.
inline constexpr std::uint32_t kControlIdField = 0x18;
inline constexpr std::uint32_t kGraphSetTableField = 0xE4;

// One control-module reference of the block, bound to the context's module; the modules of
// its sub-works are resolved from its dependency list (null: none).
struct ControlEntry {
    std::uint32_t record = 0;  // image offset of the reference
    std::uint8_t flag = 1;
    const Control::ControlModule* module = nullptr;
    const Control::ControlModule* subWorks[Control::kMaxSubWorks] = {};
};

// Checks every table of the block against the image: header, counts and pointers, names
// (terminated inside), dependency and value lists with their module-name indices, unit
// lists, generation keys, graph references, unit-instance indices and types, culling type
// and shader parameters. False with the failing check in why; nothing is written.
bool CheckVeff(const VeffBlock& block, KivaVfx::Resource::ChunkRefusal* why);
// The version as the build sees it: 26 reads as 27 (the conversion), otherwise as stored.
std::uint16_t VeffVersion(const VeffBlock& block);

class Effect : public Common::Object {
public:
    static constexpr std::uint32_t kFlagEndless = 0x1;
    static constexpr std::uint8_t kCullingMask = 0x7;

    // Null, with a message, for a version other than 28 and 29 (level 2) or a block that
    // fails its checks (level 1, naming the check and the rid).
    static Effect* Create_Static(ExResource::ExEffectResource* resource, std::uint32_t category, Context* context,
                                 const VeffBlock& block);
    // Data from the built-in default: not conformable, not relocatable, bounds display on;
    // a header of version 28 or 29 lends its box and length, any other gets 3,000,000 ticks.
    static Effect* CreateUnconformableData(ExResource::ExEffectResource* resource, std::uint32_t category,
                                           Context* context, const VeffBlock& block);
    // Frees the data after the context has destroyed the effects still made from it; a use
    // count still above 0 then stops the program.
    void Release();

    // The bound model or texture of a resource id; null (one log line) when unbound: the
    // dummy resources come with the scene-graph resources.
    IVfxObject::IResource* FindModel(const void* id) const;
    IVfxObject::IResource* FindTexture(const void* id) const;
    std::int32_t FindNameId(const char* name) const;  // -1 when absent
    const ControlData* FindControlDataById(std::int16_t id) const;
    const ControlData* GetControlDataByIndex(std::uint32_t index) const {
        return index < controlCount_ ? &controls_[index] : nullptr;
    }
    std::uint32_t GetControlDataCount() const { return controlCount_; }
    const ControlEntry* GetControlEntry(std::uint32_t index) const {
        return index < entryCount_ ? &entries_[index] : nullptr;
    }
    std::uint32_t GetControlEntryCount() const { return entryCount_; }
    // The control values with their module references resolved (borrowed from the data).
    const std::uint32_t* GetControlValues(std::uint32_t index) const;
    const UnitData* GetUnitData(std::uint32_t index) const { return index < unitCount_ ? &units_[index] : nullptr; }
    std::uint32_t GetUnitDataCount() const { return unitCount_; }
    // Instance 0 is the root unit's.
    const UnitInstance* GetUnitInstance(std::uint32_t index) const {
        return index < instanceCount_ ? &instances_[index] : nullptr;
    }
    std::uint32_t GetUnitInstanceCount() const { return instanceCount_; }
    const Graph::GraphSetLayout* GetGraphSet(std::uint32_t index) const;
    std::uint32_t GetGraphSetCount() const { return graphSetCount_; }
    // The unit instance a leaf's effects start their root unit from: the root instance, filed
    // in the unit-instance pool under the leaf's control list (at most eight controls are
    // filed; longer lists share it unfiled). Null when the data has no units.
    const UnitInstance* CreateUnitInstance(const BaseLeaf& leaf);
    void FreeUnitInstance(const UnitInstance* instance);
    // The material-table slots of the shader parameters (null when there are none).
    const std::int16_t* GetShaderParameterSlots() const;
    std::uint32_t GetShaderParameterCount() const { return parameterCount_; }
    // The root key under which the data's shared unit instances hang (0: no pool), in the
    // unit-instance pool of the context's resource manager (or the default manager's).
    std::uint32_t GetPoolKey() const { return poolKey_; }
    void AddUse() { ++useCount_; }
    void RemoveUse();  // below 1 stops
    // The block moved: the view and every record follow, and each live effect of the data
    // (the context's effects whose data this is) relocates its units and gets event 1 with
    // the delta (a std::intptr_t).
    void Relocate(std::int64_t delta);
    static constexpr std::uint32_t kEventDataMoved = 1;

    std::uint32_t GetFlags() const { return flags_; }
    bool IsEndless() const { return flags_ & kFlagEndless; }
    std::int32_t GetLength() const { return length_; }
    std::int32_t GetDuration() const { return duration_; }
    std::uint8_t GetCullingMode() const { return culling_; }
    bool IsConformable() const { return conformable_; }
    bool IsRelocatable() const { return relocatable_; }
    bool HasBoundsDisplay() const { return boundsDisplay_; }
    // Header flag byte bit 3: the effect's drawables sort with the sort-class renderer flag.
    bool HasSortClassFlag() const { return sortClassFlag_; }
    bool Has2DCamera() const { return camera2D_; }
    std::uint8_t GetScreenByte() const { return screen_; }
    const Math::Vector& GetBoundsMin() const { return min_; }
    const Math::Vector& GetBoundsMax() const { return max_; }
    std::uint32_t GetUseCount() const { return useCount_; }
    const VeffBlock& GetBlock() const { return block_; }
    ExResource::ExEffectResource* GetResource() const { return resource_; }
    std::uint32_t GetMemorySize() const { return memorySize_; }

private:
    Effect() = default;
    ~Effect() override;
    struct Layout;
    static Effect* Allocate_(std::uint32_t category, std::uint64_t size = sizeof(Effect));
    void ReadBounds_(const VeffBlock& block);
    void BindReferences_();
    bool BuildRecords_(const Layout& layout);
    void DestroyRecords_();
    void ReadDurationAndCulling_();

    std::uint32_t flags_ = 0;
    VeffBlock block_;
    bool relocatable_ = false;
    Context* context_ = nullptr;
    Common::Map::ResourceIdMap* textures_ = nullptr;
    Common::Map::ResourceIdMap* models_ = nullptr;
    std::uint32_t useCount_ = 0;
    std::int32_t duration_ = 0;
    std::int32_t length_ = 0;
    ExResource::ExEffectResource* resource_ = nullptr;
    std::uint8_t culling_ = 0;
    std::uint8_t screen_ = 0;
    bool conformable_ = true;
    bool camera2D_ = false;
    bool boundsDisplay_ = false;
    bool sortClassFlag_ = false;
    Math::Vector min_;
    Math::Vector max_;
    std::uint32_t memorySize_ = 0;
    ControlEntry* entries_ = nullptr;
    std::uint32_t entryCount_ = 0;
    ControlData* controls_ = nullptr;
    std::uint32_t controlCount_ = 0;
    std::uint32_t* values_ = nullptr;       // every control's values, resolved, in record order
    std::uint32_t* valueStarts_ = nullptr;  // per control, its first value in values_
    UnitData* units_ = nullptr;
    std::uint32_t unitCount_ = 0;
    UnitInstance* instances_ = nullptr;
    std::uint32_t instanceCount_ = 0;
    Graph::GraphSetLayout* graphSets_ = nullptr;
    std::uint32_t graphSetCount_ = 0;
    void** slots_[2] = {};  // the two kinds of run-time slots: reserved, zeroed
    std::uint32_t slotCounts_[2] = {};
    void* parameterTable_ = nullptr;
    std::uint32_t parameterCount_ = 0;
    Pool::UnitInstancePool* pool_ = nullptr;
    std::uint32_t poolKey_ = 0;
};

}  // namespace Varn::Kiva::Engine::Vfx::Kax::Data
