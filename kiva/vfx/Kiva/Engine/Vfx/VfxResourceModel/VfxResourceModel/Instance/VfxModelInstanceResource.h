// An effect model's instance placements: one node record per placement (its transform, used
// in place by the model as its instance transform, and an identifier pair parsed from its
// name) and three pairs of named lists (A: entries of items, B: entries of u16 values) that
// their users interpret. Everything lives in one block in the resource's memory category.
// The record through which a model's textures are exchanged sits here too. Built on the
// owner's loader thread; looked up on the thread that uses the effect.
#pragma once
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Vfx/VfxResourceModel/IVfxModelResourceObject.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Vfx::VfxResourceFormat {
class InstanceImage;
}
namespace Varn::Kiva::Engine::Vfx::ResourceLoader::Instance {
struct LoadedInstanceImage;
}

namespace Varn::Kiva::Engine::Vfx::VfxResourceModel {

struct VfxModelInstanceNode {
    ::Varn::Kiva::Engine::Math::Matrix44 matrix;
    ::Varn::Kiva::Engine::Math::Vector pivot;  // used when pivotFlag is 1
    ::Varn::Kiva::Engine::Math::Vector group7;
    std::uint32_t identifier[2];
    std::uint8_t pivotFlag;
};

struct VfxModelInstanceItem {
    std::uint16_t values[5];
    float value;
};

struct VfxModelInstanceListA {
    std::uint32_t identifier[2];
    std::uint16_t itemCount;
    const VfxModelInstanceItem* items;
};

struct VfxModelInstanceListB {
    std::uint32_t identifier[2];
    std::uint32_t valueCount;
    const VfxModelInstanceListA* aEntries;  // the first entry of A list k, for B list k
    const std::uint16_t* values;
};

class VfxModelInstanceResource : public IVfxModelResourceObject {
public:
    static constexpr std::uint32_t kLists = 3;
    using InstanceImage = ::Varn::Kiva::Engine::Vfx::VfxResourceFormat::InstanceImage;
    using LoadedInstanceImage = ::Varn::Kiva::Engine::Vfx::ResourceLoader::Instance::LoadedInstanceImage;

    VfxModelInstanceResource() = default;
    explicit VfxModelInstanceResource(std::uint8_t category) : IVfxModelResourceObject(category) {}
    ~VfxModelInstanceResource() override { Clear(); }
    VfxModelInstanceResource(const VfxModelInstanceResource&) = delete;
    VfxModelInstanceResource& operator=(const VfxModelInstanceResource&) = delete;

    // From a fixed image (kinds 7-13, their names in kinds 0-6) or from an old image
    // converted by the instance loader. False, the resource cleared and reset, when the
    // block cannot be had.
    bool BuildFromImage(const InstanceImage& image);
    bool BuildFromLoadedImage(const LoadedInstanceImage& image);

    // The first node or B entry of list k whose identifier pair is the name's; null when none.
    const VfxModelInstanceNode* FindNode(const char* name) const;
    const VfxModelInstanceListB* FindListEntry(std::uint32_t list, const char* name) const;

    std::uint16_t GetNodeCount() const { return nodeCount_; }
    const VfxModelInstanceNode* GetNode(std::uint32_t i) const { return i < nodeCount_ ? &nodes_[i] : nullptr; }
    std::uint16_t GetListACount(std::uint32_t k) const { return k < kLists ? aCount_[k] : 0; }
    const VfxModelInstanceListA* GetListA(std::uint32_t k) const { return k < kLists ? aEntries_ + aStart_[k] : nullptr; }
    std::uint16_t GetListBCount(std::uint32_t k) const { return k < kLists ? bCount_[k] : 0; }
    const VfxModelInstanceListB* GetListB(std::uint32_t k) const { return k < kLists ? bEntries_ + bStart_[k] : nullptr; }

    void Reset();
    void Clear();

    // "Default" is (0, 0); otherwise the leading digits of characters 0-7 and of 8-13.
    static void ParseIdPair(const char* name, std::uint32_t pair[2]);

private:
    struct Source;
    bool Build_(const Source& source);

    void* block_ = nullptr;
    std::uint16_t nodeCount_ = 0;
    VfxModelInstanceNode* nodes_ = nullptr;
    std::uint16_t aCount_[kLists] = {};
    std::uint16_t aStart_[kLists] = {};
    VfxModelInstanceListA* aEntries_ = nullptr;
    std::uint16_t bCount_[kLists] = {};
    std::uint16_t bStart_[kLists] = {};
    VfxModelInstanceListB* bEntries_ = nullptr;
};

class VfxModelTextureReplacementInfo {
public:
    explicit VfxModelTextureReplacementInfo(std::uintptr_t texture) : word(texture) {}
    virtual ~VfxModelTextureReplacementInfo() = default;
    std::uintptr_t word;  // the texture to be replaced
};

}  // namespace Varn::Kiva::Engine::Vfx::VfxResourceModel
