// The runtime resource of a "veff" block: its reference table lists the block's model and
// texture references; Build makes the effect data (Data::Effect), falling back to the
// unconformable data when the block is refused, and the leaf effects are made from (from
// the header's leaf tables; the unconformable data's leaf has the built-in controls only).
// Status codes 1-5 as listed below.
#pragma once
#include <Kiva/Engine/Vfx/Kax/Data/Effect.h>
#include <Kiva/Engine/Vfx/Kax/Data/Leaf.h>
#include <Kiva/Engine/Vfx/Kax/ExResource/ExBaseResource.h>

namespace Varn::Kiva::Engine::Vfx::Kax {
class BaseUpdatableEffect;
class Leaf;
}

namespace Varn::Kiva::Engine::Vfx::Kax::ExResource {

class ExEffectResource : public ExBaseResource {
public:
    static constexpr std::uint16_t kStatusVersion = 1;
    static constexpr std::uint16_t kStatusCreate = 2;
    static constexpr std::uint16_t kStatusNoEffectMemory = 3;
    static constexpr std::uint16_t kStatusNoLeafMemory = 4;
    static constexpr std::uint16_t kStatusNoReferenceMemory = 5;
    static constexpr std::uint16_t kFlag2NoReferences = 0x0002;

    // The binary behind handle (blockSize bytes); finder as SetResourceData. A refused
    // binary leaves the resource with status 1 and no data.
    ExEffectResource(std::uint8_t category, ILinkHandle* handle, std::uint32_t blockSize, IResourceReference* finder,
                     Context* context);
    ~ExEffectResource() override;

    std::uint32_t GetStatusLevel(std::uint16_t code) const override;
    int FormatStatus(std::uint16_t code, char* buffer, std::size_t size) const override;
    void Rebuild() override;
    void Build() override;
    void AsynchronousBuild() override;
    bool AsynchronousUpdate(IVfxObject::IResourceManager* manager) override;
    bool SetupReferenceTable() override;
    // The effect data and leaf go, the base attaches the new binary, they are built again and
    // every referrer refreshes (RefreshReferrers).
    void ReplaceHandle(ILinkHandle* handle) override;
    void ReplaceData(const void* binary) override;
    void ReleaseResourceData() override;
    void OnLinkHandleMoved(ILinkHandle* handle, std::int32_t displacement) override;

    // The effect of the resource's own leaf (caller word 0, parent its actor resolver), or null
    // with the status set and printed: 1 without effect data, 2 without a leaf or when the leaf
    // made nothing. A made effect clears the status.
    BaseUpdatableEffect* CreateDefaultEffect(Leaf* parent);

    Data::Effect* GetEffectData() const { return effect_; }
    Data::Leaf* GetLeaf() const { return leaf_; }
    Data::VeffBlock GetVeffBlock() const;
    bool HasNoReferences() const { return flags2_ & kFlag2NoReferences; }

protected:
    std::uint16_t BinaryErrorStatus_() const override { return kStatusVersion; }

private:
    bool CreateEffectData_();
    void ReleaseEffectData_();
    void Rebuild_();
    void ReleaseLeavesOfReferrers_();

    Context* context_ = nullptr;
    Data::Effect* effect_ = nullptr;
    Data::Leaf* leaf_ = nullptr;
};

}  // namespace Varn::Kiva::Engine::Vfx::Kax::ExResource
