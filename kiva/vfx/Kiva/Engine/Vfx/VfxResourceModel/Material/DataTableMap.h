// The process-wide material parameter table: every named shader constant gets a slot
// (0-255), a four-byte slot descriptor and vectors in one shared value area of 256 four-float
// vectors. The map's key is a hash of the name (FNV prime as start value, at most 64 bytes),
// its value the descriptor's address. Everything lives in one block (in place behind the
// object or allocated by the map), each part on 16 bytes. Slots and vectors of a registered
// name stay valid until Clear; vectors are never handed back otherwise. No lock.
#pragma once
#include <Kiva/Engine/Vfx/Common/Map.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Vfx::VfxResourceModel::Material {

struct SlotDescriptor {
    std::uint8_t firstVector;  // value at area + 16 x firstVector
    std::uint8_t sizeCode;     // 1-4 for 4-16 bytes, 5 for 64, 255 other
    std::uint8_t attribute;
    std::uint8_t typeCode;  // engine parameter type 0-34
};

enum AddResult : std::int32_t {
    kAddOk = 0,
    kAddFull = 1,        // map full or no free slot
    kAddRegistered = 2,  // the name was there: its descriptor is returned
    kAddSlotUsed = 3,
    kAddNoVectors = 4,  // value area exhausted: nothing is left registered
    kAddConflict = 5,   // another name has the same hash: nothing registered (one level-1 line)
};

class DataTableMap : public Common::Map::BaseMap {
public:
    static constexpr std::uint32_t kVectors = 256;
    static constexpr std::uint32_t kValueAreaSize = kVectors * 16;
    static constexpr std::uint32_t kNameSize = 64;
    static constexpr std::uint8_t kNoSlot = 255;

    // In place: the block of GetNeedMemorySize (capacity) bytes starts with this object.
    DataTableMap(std::uint32_t capacity, bool inPlace);
    ~DataTableMap() override;

    static std::uint32_t Hash(const char* name);
    static std::uint32_t NeedMemorySize(std::uint32_t capacity);

    // slot -1: the lowest free slot. out gets the new or existing descriptor.
    std::int32_t AddParameter(const char* name, std::int32_t slot, std::uint8_t attribute, std::uint8_t typeCode,
                              std::uint32_t size, SlotDescriptor** out = nullptr);
    std::int32_t AddParameterAnySlot(const char* name, std::uint8_t attribute, std::uint8_t typeCode,
                                     std::uint32_t size, SlotDescriptor** out = nullptr) {
        return AddParameter(name, -1, attribute, typeCode, size, out);
    }
    SlotDescriptor* FindDescriptor(const char* name) const;
    bool RemoveParameter(const char* name);
    // "%sTexMatrix" (64 bytes) for each sampler, then "%sTexColor" (16 bytes, set to 1, 1, 1,
    // 1); slots written to out (2 per named sampler; a null name takes none). A result other
    // than 0 or 2 stops, or, with failed given, sets it and answers the slots written so far.
    std::uint32_t AddTextureParameters(const char* const* samplers, std::uint32_t count, std::uint8_t* out,
                                       bool* failed = nullptr);

    bool IsSlotUsed(std::uint32_t slot) const;
    void MarkSlotUsed(std::uint32_t slot);
    void ReleaseSlot(std::uint32_t slot);
    std::int32_t TakeFreeSlot();
    void SetSlotName(std::uint32_t slot, const char* name);
    const char* GetSlotName(std::uint32_t slot) const { return names_ + kNameSize * slot; }

    std::uint32_t SlotOf(const SlotDescriptor* descriptor) const {
        return static_cast<std::uint32_t>(descriptor - descriptors_);
    }
    SlotDescriptor* GetDescriptor(std::uint32_t slot) const { return descriptors_ + slot; }
    float* GetValue(std::uint32_t slot) const { return values_ + 4 * descriptors_[slot].firstVector; }
    float* GetValueArea() const { return values_; }
    std::uint32_t GetVectorsInUse() const { return vectorsInUse_; }

    void Clear() override;
    std::uint32_t GetNeedMemorySize() const override { return NeedMemorySize(capacity_); }
    std::int32_t Compare(const void* key, const void* entryKey) const override;

private:
    void* parts_ = nullptr;  // the parts' storage when not in place
    SlotDescriptor* descriptors_ = nullptr;
    float* values_ = nullptr;
    std::uint8_t* bitmap_ = nullptr;
    char* names_ = nullptr;
    std::uint32_t vectorsInUse_ = 0;
};

// Engine type of a file's parameter type code: 0-9 stay, 29-52 become 10-33, 53 and 54 become
// 34, the rest 255.
std::uint8_t MapParameterTypeCode(std::uint32_t fileCode);

// The process-wide table (null until created).
DataTableMap* GetMaterialParameterTable();
void CreateMaterialParameterTable();
// The 23 defaults at slots 0-22 into an empty table (a filled table is left alone).
void RegisterDefaultMaterialParameters();
void CacheMaterialParameterIndices();
void DestroyMaterialParameterTable();
// The slot of a registered name, 255 when absent (or without a table).
std::uint8_t FindParameterIndex(const char* name);

// Slot numbers cached after the defaults (255 where absent).
struct CachedParameterSlots {
    std::uint8_t uvofs[4];
    std::uint8_t textureMatrix[4];
    std::uint8_t controlColor, modulateColor, depthOffSetWVPMatrix, vfxVanmMergePercent;
    std::uint8_t distortionParam, distortionPivot, distortionNormalPower, distortionScreenTexSize;
    std::uint8_t distortionRotMatrix, distortionModelCenter, fogParam, fogColor;
};
const CachedParameterSlots& GetCachedParameterSlots();

}  // namespace Varn::Kiva::Engine::Vfx::VfxResourceModel::Material
