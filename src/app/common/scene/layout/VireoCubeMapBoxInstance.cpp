/*
 * Fills and serves the eight texture slots of a cube-map box, and reads the layout record that
 * names what goes in them. A load asks the box for each slot's package and texture name, finds the
 * package through the caller's lookup, and keeps the texture with the background block number
 * taken from the package name. That number later ties the slot to its block: unloading the block
 * drops the texture pointer, and gathering lists the blocks a box refers to. The table holds plain
 * pointers and frees no texture, so an unload has to be announced to it.
 */
#include "app/common/scene/layout/VireoCubeMapBoxInstance.h"

#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceNode.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutBaseObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutInstanceObject.h>
#include <util/lib_sys/DebugLog.h>

#include <cstring>

namespace vireo::scene::Layout {

namespace {
namespace R = ::Varn::Kiva::Engine::Dw::SceneGraph::Resource;
constexpr const char* kReportFile = "src/app/common/scene/layout/VireoCubeMapBoxInstance";
constexpr std::uint32_t kRoleResource = 27;
constexpr std::uint32_t kRoleLayout = 9;
constexpr std::uint32_t kTextureType = R::MakeTypeCode("bxt");
constexpr std::uint32_t kEntrySize = 12;
}  // namespace

// Resets the block ids along with the textures, so gatherBlockIds skips a slot that the next load
// leaves empty.
void CubeMapTextureTable::clear() {
    for (std::int32_t i = 0; i < kSlotCount; ++i) {
        textures_[i] = nullptr;
        blocks_[i] = kNoBlock;
    }
}

// Builds the number digit by digit: "042" in characters 10-12 runs 0, 4, 42. A terminator among
// those three counts as a non-digit, so a name ending there gives kNoBlock.
std::int32_t CubeMapTextureTable::blockIdOfPackage(const FixedName& package) {
    std::int32_t id = 0;
    for (std::size_t i = 10; i < 13; ++i) {
        const char c = package.chars[i];
        if (c < '0' || c > '9') {
            reportDebugError(nullptr, kReportFile, __LINE__, kRoleLayout,
                             "[CubeMap] package \"%.16s\" names no background block in characters 10-12; its "
                             "texture is bound to no block",
                             package.chars);
            return kNoBlock;
        }
        id = id * 10 + (c - '0');
    }
    return id;
}

void CubeMapTextureTable::storeSlot(std::int32_t slot, CubeMapResourceNode* texture, const FixedName& package) {
    if (slot < 0 || slot >= kSlotCount) return;
    textures_[slot] = texture;
    blocks_[slot] = blockIdOfPackage(package);
}

// The table is cleared before anything is looked up, so a slot skipped below for whatever reason
// ends empty instead of keeping the texture of an earlier load.
void CubeMapTextureTable::loadTextures(std::int32_t mode, CubeMapPackageLookup lookup) {
    clear();
    if (mode == 0 || !owner_) return;
    for (std::int32_t slot = 0; slot < kSlotCount; ++slot) {
        const FixedName package = owner_->findSlotPackageName(slot);
        if (package.chars[0] == '\0') continue;
        const FixedName name = owner_->findSlotTextureName(slot);
        if (name.chars[0] == '\0') continue;
        R::ResourceNode* loaded = lookup ? lookup(package) : nullptr;
        if (!loaded) continue;  // not loaded: nothing to bind, nothing to say
        R::ResourceNode* texture = loaded->FindResource(&kTextureType, name, false);
        if (!texture) {
            reportDebugError(nullptr, kReportFile, __LINE__, kRoleResource, "CubeMapTextureリそースが見つかりません。");
            continue;
        }
        storeSlot(slot, texture, package);
    }
}

// Since the block id stays, gatherBlockIds still lists this block after its textures are gone.
void CubeMapTextureTable::onBlockUnloaded(std::int32_t block) {
    for (std::int32_t i = 0; i < kSlotCount; ++i)
        if (blocks_[i] == block) textures_[i] = nullptr;
}

// The list may arrive with ids already in it: {3} and slots holding 3, 5, 5 and -1 give {3, 5}.
void CubeMapTextureTable::gatherBlockIds(CubeMapBlockIdList* list) const {
    if (!list) return;
    for (std::int32_t i = 0; i < kSlotCount && list->count < CubeMapBlockIdList::kCapacity; ++i) {
        if (blocks_[i] < 0) continue;
        bool held = false;
        for (std::int32_t j = 0; j < list->count && !held; ++j) held = list->ids[j] == blocks_[i];
        if (!held) list->ids[list->count++] = blocks_[i];
    }
}

CubeMapResourceNode* CubeMapTextureTable::texture(std::int32_t slot) const {
    return slot >= 0 && slot < kSlotCount ? textures_[slot] : nullptr;
}

std::int32_t CubeMapTextureTable::blockId(std::int32_t slot) const {
    return slot >= 0 && slot < kSlotCount ? blocks_[slot] : kNoBlock;
}

const void* VireoCubeMapBoxInstance::getTexture(std::int32_t slot) const {
    return table_.texture(slot);
}

float VireoCubeMapBoxInstance::getCubeMapParamValue() const {
    EngineInstance* engine = getLayoutInstance();
    auto* base = engine ? engine->GetBaseObject() : nullptr;
    const std::uint32_t record = base ? base->GetParameterData() : 0;
    float value = 1.0f;
    if (!record || !base->GetChunk().F32(record, &value)) return 1.0f;
    return value;
}

// The record holds the entries' pointer at 4 and their count at 8. An entry has its slot number at
// 2 and name pointers at 4 (package) and 8 (texture); field picks one of them. The first entry of
// the slot decides, even when its name can't be read.
FixedName VireoCubeMapBoxInstance::findSlotName(std::int32_t slot, std::uint32_t field) const {
    FixedName out{};
    EngineInstance* engine = getLayoutInstance();
    auto* base = engine ? engine->GetBaseObject() : nullptr;
    const std::uint32_t record = base ? base->GetParameterData() : 0;
    if (!record) return out;
    const auto& chunk = base->GetChunk();
    std::uint32_t count = 0;
    const std::uint32_t entries = chunk.Pointer(record + 4);
    if (!chunk.U32(record + 8, &count) || !chunk.Array(entries, count, kEntrySize)) return out;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t entry = entries + i * kEntrySize;
        std::uint8_t number = 0;
        chunk.U8(entry + 2, &number);
        // The slot number is a signed byte: 0xFF reads as -1 and matches none of the slots 0..7.
        if (static_cast<std::int8_t>(number) != slot) continue;
        const std::uint8_t* name = chunk.At(chunk.Pointer(entry + field), 16);
        if (name) {
            // Fifteen characters at most are kept, so the name always ends within its 16 bytes.
            std::memcpy(out.chars, name, 15);
            out.chars[15] = '\0';
        }
        return out;
    }
    return out;
}

FixedName VireoCubeMapBoxInstance::findSlotPackageName(std::int32_t slot) const {
    return findSlotName(slot, 4);
}

FixedName VireoCubeMapBoxInstance::findSlotTextureName(std::int32_t slot) const {
    return findSlotName(slot, 8);
}

}  // namespace vireo::scene::Layout
