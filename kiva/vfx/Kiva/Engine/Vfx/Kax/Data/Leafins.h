// Leaf instances and their groups. A leaf instance hangs under a parent leaf: it plays the
// parent's effect data but may name control modules of its own, and then has a unit instance
// of its own (made by the data); with the same modules it shares the parent's. A group is a
// fixed list of leaf instances played as one group effect. Both create effects through the
// effect factory of their context. Built by the leaf-instance resource, which destroys them;
// one thread at a time.
#pragma once
#include <Kiva/Engine/Vfx/Kax/Data/Leaf.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Vfx::Kax::Data {

class Leafins : public BaseLeaf {
public:
    // The parent's context, effect data and frame time; the tables as for BaseLeaf. A unit
    // instance the data cannot make fails the construction (LeafConstructError).
    Leafins(std::uint8_t category, BaseLeaf* parent, const KivaVfx::Resource::ChunkView& image,
            std::uint32_t controlTables, std::uint32_t leafData);
    // Destroys the live effects made from this instance first.
    ~Leafins() override;

    Effect* GetEffectData() const override;
    // Its own when the modules differ from the parent's, else the parent's.
    const UnitInstance* GetUnitInstance() const override;
    std::uint32_t GetFrameTime() const override { return frameTime_; }
    bool HasOwnUnitInstance() const { return unitInstance_ != nullptr; }
    // As Leaf::CreateEffect: null when this instance or a leaf above it was invalidated.
    BaseUpdatableEffect* CreateEffect(std::uint32_t callerWord, Kax::Leaf* resolver) const;

private:
    bool SameModulesAsParent_() const;

    const UnitInstance* unitInstance_ = nullptr;
    std::uint32_t frameTime_ = 0;
};

// Set when a group could not allocate its member array (cleared by every group constructor);
// the resource checks it after each construction and discards the group.
extern bool LeafinsGroupAllocError;

class LeafinsGroup {
public:
    // Capacity 0 or less stops the program.
    LeafinsGroup(std::uint32_t category, Context* context, std::int32_t capacity);
    ~LeafinsGroup() { Release(); }
    LeafinsGroup(const LeafinsGroup&) = delete;
    LeafinsGroup& operator=(const LeafinsGroup&) = delete;

    // False (the group unchanged) once capacity members were added.
    bool AddDataLeafins(Leafins* member);
    bool IsMember(const Leafins* member) const;
    void Enable() { flags_ |= 1u; }
    void Disable() { flags_ &= ~1u; }
    bool IsEnabled() const { return flags_ & 1u; }
    void Release();  // frees the member array
    // A group effect with one child per valid member; null while disabled.
    BaseUpdatableEffect* CreateEffect(std::uint32_t callerWord, Kax::Leaf* resolver) const;

    Context* GetContext() const { return context_; }
    std::int32_t GetCapacity() const { return capacity_; }
    std::int32_t GetCount() const { return count_; }
    Leafins* GetMember(std::int32_t i) const { return i >= 0 && i < count_ ? members_[i] : nullptr; }
    std::int32_t GetMemberBytes() const { return memberBytes_; }
    std::uint32_t GetCategory() const { return category_; }

private:
    Context* context_;
    std::uint32_t flags_ = 1;
    std::int32_t capacity_;
    std::int32_t count_ = 0;
    Leafins** members_ = nullptr;
    std::int32_t memberBytes_ = 0;
    std::uint32_t category_;
};

}  // namespace Varn::Kiva::Engine::Vfx::Kax::Data
