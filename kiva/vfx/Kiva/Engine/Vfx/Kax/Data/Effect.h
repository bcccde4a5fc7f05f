// Effect data: the run-time view of one "veff" block (VeffFormat.txt), built by
// Create_Static after the whole block has been checked against its image (CheckVeff): a
// block that fails is left as it is and gives null, so the caller falls back to
// CreateUnconformableData. The header decides length, endlessness, bounds and culling; the
// model and texture references are bound through the resource's finder. Units, controls and
// the leaf are built by their own parts of the engine; until those exist here the data holds
// no units. One allocation per definition, in the given memory category; Release frees it.
#pragma once
#include <Kiva/Engine/Common/Math/Vector.h>
#include <Kiva/Engine/KivaVfx/Resource/ChunkRelocation.h>
#include <Kiva/Engine/Vfx/Common/Object.h>
#include <Kiva/Engine/Vfx/IVfxObject/IResource.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Vfx::Common::Map {
class ResourceIdMap;
}
namespace Varn::Kiva::Engine::Vfx::Kax {
class Context;
}
namespace Varn::Kiva::Engine::Vfx::Kax::ExResource {
class ExEffectResource;
}

namespace Varn::Kiva::Engine::Vfx::Kax::Data {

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
    // Frees the data; a use count above 0 stops the program.
    void Release();

    // The bound model or texture of a resource id; null (one log line) when unbound: the
    // dummy resources come with the scene-graph resources.
    IVfxObject::IResource* FindModel(const void* id) const;
    IVfxObject::IResource* FindTexture(const void* id) const;
    std::int32_t FindNameId(const char* name) const;  // -1 when absent
    void AddUse() { ++useCount_; }
    void RemoveUse();  // below 1 stops
    void Relocate(std::int64_t delta);  // the block moved: the view follows

    std::uint32_t GetFlags() const { return flags_; }
    bool IsEndless() const { return flags_ & kFlagEndless; }
    std::int32_t GetLength() const { return length_; }
    std::int32_t GetDuration() const { return duration_; }
    std::uint8_t GetCullingMode() const { return culling_; }
    bool IsConformable() const { return conformable_; }
    bool IsRelocatable() const { return relocatable_; }
    bool HasBoundsDisplay() const { return boundsDisplay_; }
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
    static Effect* Allocate_(std::uint32_t category);
    void ReadBounds_(const VeffBlock& block);
    void BindReferences_();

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
    Math::Vector min_;
    Math::Vector max_;
    std::uint32_t memorySize_ = 0;
};

}  // namespace Varn::Kiva::Engine::Vfx::Kax::Data
