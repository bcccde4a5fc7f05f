// Leaves: the run-time form of one effect definition. This holds the part of a leaf that
// stands alone: the actor and secondary id tables read from the leaf's records (checked
// against their image), their lookups, the run-time ids that leaf instances merge in, and
// the re-basing of names that point into moved data, the leaf's control modules (named in
// its control lists, found in the context's module map; without tables the default leaf
// control's three) and the leaf merge with its parents. Construction failures set the
// process-wide LeafConstructError (cleared by every constructor) with a level-1 message. One
// thread at a time (the flag, the merge table and its work buffer are process-wide).
#pragma once
#include <Kiva/Engine/KivaVfx/Resource/ChunkRelocation.h>
#include <Kiva/Engine/Vfx/Common/Object.h>

#include <cstddef>
#include <cstdint>

namespace Varn::Kiva::Engine::Vfx::Kax {
class BaseUpdatableEffect;
class Context;
class Leaf;
}
namespace Varn::Kiva::Engine::Vfx::Kax::Control {
struct ControlModule;
struct LeafControlTable;
}

namespace Varn::Kiva::Engine::Vfx::Kax::Data {

// One id-table entry.
struct IdInfo {
    static constexpr std::uint8_t kFlagInData = 1;  // name points into the resource data
    static constexpr std::uint8_t kFlagOwned = 2;   // name is a copy owned by the leaf
    static constexpr std::uint8_t kFlagNoName = 4;
    std::uint8_t flags = 0;
    std::uint8_t length = 0;
    std::int16_t id = 0;
    const char* name = nullptr;
};

// An id table: the count, then the entries (one block).
struct alignas(8) IdInfoHeader {
    std::uint8_t count = 0;
    std::uint8_t unused[7] = {};
    IdInfo* Entries() { return reinterpret_cast<IdInfo*>(this + 1); }
    const IdInfo* Entries() const { return reinterpret_cast<const IdInfo*>(this + 1); }
};

inline constexpr std::uint32_t kMaxIdEntries = 255;  // the count is 8 bits
inline constexpr std::uint32_t kLeafDataSize = 32;
inline constexpr std::uint32_t kControlTablesSize = 20;
inline constexpr std::uint32_t kLeafControlEntrySize = 8;  // {u32 parameter, s16 control id, s16 name index}
inline constexpr std::uint32_t kMaxLeafControls = 64;      // entries of a merged table
inline constexpr std::uint32_t kMaxLeafChain = 3;
inline constexpr std::uint32_t kLeafMergeBufferSize = 4096;
// A fixed position of the merged table that the leaf has no built-in control for.
inline constexpr std::int16_t kNoLeafControl = -32768;

extern bool LeafConstructError;

class Effect;
class UnitInstance;

class BaseLeaf : public Common::Object {
public:
    // Reads the id tables of leafData (image offset, 0: none) from the name arrays of
    // controlTables (0: none), both inside image. Fails (LeafConstructError) on records or
    // lists past the image, negative counts, an index beyond its name array, a name past the
    // image or lists longer than 255 entries.
    BaseLeaf(std::uint8_t category, Context* context, const KivaVfx::Resource::ChunkView& image,
             std::uint32_t controlTables, std::uint32_t leafData, BaseLeaf* parent = nullptr);
    ~BaseLeaf() override;
    BaseLeaf(const BaseLeaf&) = delete;
    BaseLeaf& operator=(const BaseLeaf&) = delete;

    // What effects made from this leaf start from: the effect data (null: none), the unit
    // instance of their root unit (null: none) and the data's length in ticks.
    virtual Effect* GetEffectData() const { return nullptr; }
    virtual const UnitInstance* GetUnitInstance() const { return nullptr; }
    virtual std::uint32_t GetFrameTime() const { return 0; }

    bool IsValid() const { return state_ & 1; }
    bool IsValidChain() const;
    void Invalidate() { state_ &= ~1u; }
    void Validate() { state_ |= 1u; }
    Context* GetContext() const { return context_; }
    BaseLeaf* GetParent() const { return parent_; }

    std::uint32_t GetActorIdCount() const { return Count(actors_); }
    const IdInfo* GetActorIdInfo(std::uint32_t index) const { return Info(actors_, index); }
    const char* GetActorIdName(std::uint32_t index) const;
    std::int32_t FindActorIdByName(const char* name, std::uint32_t length) const { return FindByName(actors_, name, length); }
    std::int32_t FindActorIdByCode(std::uint32_t code) const { return FindByCode(actors_, code); }
    std::uint32_t GetSecondaryIdCount() const { return Count(secondaries_); }
    const IdInfo* GetSecondaryIdInfo(std::uint32_t index) const { return Info(secondaries_, index); }
    std::int32_t FindSecondaryIdByName(const char* name, std::uint32_t length) const {
        return FindByName(secondaries_, name, length);
    }
    std::int32_t FindSecondaryIdByCode(std::uint32_t code) const { return FindByCode(secondaries_, code); }
    const IdInfoHeader* GetActorIdTable() const { return actors_; }
    const IdInfoHeader* GetSecondaryIdTable() const { return secondaries_; }

    // The run-time id 0x4000 + 256 a + b for the other leaf's entry a in own slot b; 0 when
    // there is no own table, b is out of range, or the table is full (255 entries).
    std::uint8_t MergeActorId(const BaseLeaf* other, std::uint32_t otherIndex, std::uint32_t ownIndex) {
        return MergeId_(&actors_, other ? other->actors_ : nullptr, otherIndex, ownIndex);
    }
    std::uint8_t MergeSecondaryId(const BaseLeaf* other, std::uint32_t otherIndex, std::uint32_t ownIndex) {
        return MergeId_(&secondaries_, other ? other->secondaries_ : nullptr, otherIndex, ownIndex);
    }
    // The first control list's modules, then the second list's (null without a context).
    std::int32_t GetControlCount() const { return controlCount_; }
    std::int32_t GetSecondControlCount() const { return secondCount_; }
    const Control::ControlModule* GetControlModule(std::uint32_t i) const {
        return i < std::uint32_t(controlCount_ + secondCount_) ? modules_[i] : nullptr;
    }
    // The control id of first-list control i (0 past the list).
    std::int16_t GetControlId(std::uint32_t i) const;
    std::uint32_t GetControlTables() const { return controlTables_; }
    std::uint32_t GetLeafData() const { return leafData_; }
    // The merged control table of this leaf and its parents: built-in ids at positions 0-2,
    // the others from 3 on; an entry whose parent has the same id and whose module merges
    // gets the merged work. Valid until the next merge. Null without tables and without a
    // default leaf control.
    const Control::LeafControlTable* MergeLeafControls() const;
    // The data block moved by delta: names that point into it follow.
    void Relocate(std::ptrdiff_t delta);
    std::uint32_t GetMemorySize() const { return std::uint32_t(allocated_) + 4; }

protected:
    void AddAllocated_(std::int32_t bytes) { allocated_ += bytes; }

private:
    static std::uint32_t Count(const IdInfoHeader* t) { return t ? t->count : 0; }
    static const IdInfo* Info(const IdInfoHeader* t, std::uint32_t index) {
        return t && index < t->count ? &t->Entries()[index] : nullptr;
    }
    static std::int32_t FindByName(const IdInfoHeader* t, const char* name, std::uint32_t length);
    static std::int32_t FindByCode(const IdInfoHeader* t, std::uint32_t code);
    bool BuildTable_(const KivaVfx::Resource::ChunkView& image, std::uint32_t names, std::uint32_t nameCount,
                     std::uint32_t indexList, std::uint32_t indexCount, IdInfoHeader** out);
    std::uint8_t MergeId_(IdInfoHeader** own, const IdInfoHeader* other, std::uint32_t a, std::uint32_t b);
    bool BuildIdTables_();
    bool BuildControls_();
    void Release_();
    const Control::ControlModule** AllocateModules_(std::uint32_t count);
    static std::int32_t FixedPosition(std::int16_t controlId);
    bool ReadControlList_(std::uint32_t list, std::int16_t count, const Control::ControlModule** out);
    void FillTable_(const Control::LeafControlTable* parent, Control::LeafControlTable* out, std::uint8_t* work,
                    std::uint32_t* used) const;
    IdInfoHeader* AllocateTable_(std::uint32_t count);
    void FreeTable_(IdInfoHeader* table);

    std::uint32_t state_ = 0;
    Context* context_ = nullptr;
    BaseLeaf* parent_ = nullptr;
    std::int32_t allocated_ = 0;
    IdInfoHeader* actors_ = nullptr;
    IdInfoHeader* secondaries_ = nullptr;
    const Control::ControlModule** modules_ = nullptr;
    std::int16_t controlCount_ = 0;
    std::int16_t secondCount_ = 0;
    KivaVfx::Resource::ChunkView image_;
    std::uint32_t controlTables_ = 0;
    std::uint32_t leafData_ = 0;
    std::uint8_t category_ = 0;
};

// The leaf of an effect resource: its effect data and the unit instance the data gives it
// (Effect::CreateUnitInstance), which effects of the leaf start their root unit from. A leaf
// whose conformable data gives none fails (LeafConstructError); the stand-in data of a
// refused block has no units, and its leaf no unit instance.
class Leaf : public BaseLeaf {
public:
    // Without tables: the built-in controls only.
    Leaf(std::uint8_t category, Context* context, Effect* data);
    Leaf(std::uint8_t category, Context* context, Effect* data, const KivaVfx::Resource::ChunkView& image,
         std::uint32_t controlTables, std::uint32_t leafData);
    ~Leaf() override;

    Effect* GetEffectData() const override { return data_; }
    const UnitInstance* GetUnitInstance() const override { return unitInstance_; }
    std::uint32_t GetFrameTime() const override;
    // Through the context's effect factory: an effect when the data is conformable, else an
    // unconformable one. Null when the leaf chain was invalidated (the factory is not asked).
    BaseUpdatableEffect* CreateEffect(std::uint32_t callerWord, Kax::Leaf* resolver) const;

private:
    void SecondStage_();

    Effect* data_ = nullptr;
    const UnitInstance* unitInstance_ = nullptr;
};

}  // namespace Varn::Kiva::Engine::Vfx::Kax::Data
