// A placed cube-map box (base type 17): which environment cube maps apply inside it. Each box
// keeps eight texture slots; the layout manager loads them once the map's background is set
// up and drops them when the background block holding them is unloaded. Main thread.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <app/common/scene/layout/VireoLayoutInstanceObject.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Dw::SceneGraph::Resource {
class ResourceNode;
}

namespace vireo::scene::Layout {

using CubeMapResourceNode = ::Varn::Kiva::Engine::Dw::SceneGraph::Resource::ResourceNode;

// The loaded package ("brt") of that name; null when it is not loaded.
using CubeMapPackageLookup = CubeMapResourceNode* (*)(const FixedName& package);

// A list of background block ids: {count; ids}, at most 128.
struct CubeMapBlockIdList {
    static constexpr std::int32_t kCapacity = 128;
    std::int32_t count = 0;
    std::int32_t ids[kCapacity] = {};
};

class CubeMapTextureTable {
public:
    static constexpr std::int32_t kSlotCount = 8;
    static constexpr std::int32_t kNoBlock = -1;

    explicit CubeMapTextureTable(const class VireoCubeMapBoxInstance* owner) : owner_(owner) { clear(); }

    // Mode 0 clears the table; any other mode clears it and loads every slot whose package
    // the lookup finds (a null lookup finds none).
    void loadTextures(std::int32_t mode, CubeMapPackageLookup lookup);
    // Clears the texture of every slot of that block; the block id stays.
    void onBlockUnloaded(std::int32_t block);
    // Appends every block id the list lacks while it holds fewer than 128.
    void gatherBlockIds(CubeMapBlockIdList* list) const;
    // Keeps a slot's texture and the block named by the package (step 5 of a load).
    void storeSlot(std::int32_t slot, CubeMapResourceNode* texture, const FixedName& package);
    CubeMapResourceNode* texture(std::int32_t slot) const;
    std::int32_t blockId(std::int32_t slot) const;
    // The block number in characters 10-12 of a package name; kNoBlock, with a report, for a
    // name too short or with a non-digit there.
    static std::int32_t blockIdOfPackage(const FixedName& package);

private:
    void clear();

    const VireoCubeMapBoxInstance* owner_;
    CubeMapResourceNode* textures_[kSlotCount];
    std::int32_t blocks_[kSlotCount];
};

class VireoCubeMapBoxInstance : public VireoLayoutInstanceObject {
public:
    explicit VireoCubeMapBoxInstance(EngineInstance* instance) : VireoLayoutInstanceObject(instance, 0), table_(this) {}
    VireoCubeMapBoxInstance(const VireoCubeMapBoxInstance&) = delete;
    VireoCubeMapBoxInstance& operator=(const VireoCubeMapBoxInstance&) = delete;

    CubeMapTextureTable& textureTable() { return table_; }
    const CubeMapTextureTable& textureTable() const { return table_; }
    // A slot's texture data; null outside 0..7 or without a texture.
    const void* getTexture(std::int32_t slot) const;
    // The float at 0 of the base object's cube-map record; 1.0 without one.
    float getCubeMapParamValue() const;
    // The package or texture name of the first record entry of that slot; empty when there
    // is no record or entry.
    FixedName findSlotPackageName(std::int32_t slot) const;
    FixedName findSlotTextureName(std::int32_t slot) const;

private:
    FixedName findSlotName(std::int32_t slot, std::uint32_t field) const;

    CubeMapTextureTable table_;
};

}  // namespace vireo::scene::Layout
