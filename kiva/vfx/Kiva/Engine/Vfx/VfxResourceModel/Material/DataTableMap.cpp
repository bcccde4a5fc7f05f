/*
 * Keeps named shader constants in one table: a hash of the name leads through the base map to a
 * slot descriptor, and the descriptor to the constant's vectors in a shared value area. Adding a
 * name reserves a slot in a bitmap, enters the hash and then takes vectors from a counter that
 * only Clear sets back. The process-wide table is set up in order: create it, register the
 * defaults, then cache their slot numbers. Material parameter lists rely on this, since they begin
 * with the defaults' slots.
 */
#include <Kiva/Engine/Vfx/Common/Io/Printer.h>
#include <Kiva/Engine/Vfx/Common/Memory.h>
#include <Kiva/Engine/Vfx/VfxResourceModel/Material/DataTableMap.h>

#include <cstdio>
#include <cstring>
#include <new>

namespace Varn::Kiva::Engine::Vfx::VfxResourceModel::Material {

namespace {

Common::Io::Printer* Out() { return Common::Io::Printer::GetInstance(); }

// Works only for a power of two: 20 with alignment 16 gives 35 & ~15 = 32.
constexpr std::uintptr_t AlignUp(std::uintptr_t value, std::uintptr_t alignment) {
    return (value + alignment - 1) & ~(alignment - 1);
}

// The four-byte hash and the descriptor's address without padding, 12 bytes with 8-byte pointers.
// Neighbouring addresses then cannot all be 8-aligned, so they are read with memcpy.
constexpr std::uint32_t kEntrySize = 4 + sizeof(void*);

// Must match the constructor's layout: descriptors, values, bitmap, names. For 256 slots that is
// 1024 + 4096 + 32 + 16384 = 21536 bytes.
std::uint32_t PartsSize(std::uint32_t capacity) {
    return static_cast<std::uint32_t>(AlignUp(4u * capacity, 16) + DataTableMap::kValueAreaSize +
                                      AlignUp((capacity + 7) / 8, 16) + DataTableMap::kNameSize * capacity);
}

// A size without a code still takes vectors in AddParameter: 32 bytes would get code 255 and two
// vectors.
std::uint8_t SizeCode(std::uint32_t size) {
    switch (size) {
    case 4: return 1;
    case 8: return 2;
    case 12: return 3;
    case 16: return 4;
    case 64: return 5;
    default: return 255;
    }
}

DataTableMap* table = nullptr;
CachedParameterSlots cached = {{255, 255, 255, 255}, {255, 255, 255, 255}, 255, 255, 255, 255, 255, 255,
                               255, 255, 255, 255, 255, 255};

}  // namespace

DataTableMap::DataTableMap(std::uint32_t capacity, bool inPlace)
    : BaseMap(capacity, 4, sizeof(void*), 0, sizeof(DataTableMap), inPlace) {
    char* parts = nullptr;
    if (inPlace) {
        // The parts start at the first 16-byte boundary behind the map's entries. This skips up to
        // 15 bytes, which NeedMemorySize allows for.
        parts = reinterpret_cast<char*>(AlignUp(reinterpret_cast<std::uintptr_t>(storage_) + std::uintptr_t(kEntrySize) * capacity, 16));
    } else if (capacity_) {
        parts_ = Common::Memory::Malloc(PartsSize(capacity_), Common::Memory::kCategoryMustFix, 16,
                                        "Varn::Kiva::Engine::Vfx::VfxResourceModel::Material::DataTableMap::DataTableMap",
                                        __FILE__, __LINE__);
        parts = static_cast<char*>(parts_);
    }
    // Without storage the capacity drops to 0, so AddParameter answers kAddFull before it touches
    // the null part pointers.
    if (!parts) {
        capacity_ = 0;
        return;
    }
    descriptors_ = reinterpret_cast<SlotDescriptor*>(parts);
    values_ = reinterpret_cast<float*>(parts + AlignUp(4u * capacity_, 16));
    bitmap_ = reinterpret_cast<std::uint8_t*>(values_) + kValueAreaSize;
    names_ = reinterpret_cast<char*>(bitmap_ + AlignUp((capacity_ + 7) / 8, 16));
    std::memset(descriptors_, 0, 4u * capacity_);
    std::memset(values_, 0, kValueAreaSize);
    std::memset(bitmap_, 0, (capacity_ + 7) / 8);
    std::memset(names_, 0, std::size_t(kNameSize) * capacity_);
}

// parts_ is null for an in-place table, whose parts belong to the block that holds the object.
DataTableMap::~DataTableMap() { Common::Memory::Free(parts_); }

// Multiplies first, then mixes in the byte, as unsigned so that bytes above 127 are not
// sign-extended. "a" gives 16777619 x 16777619 = 0x26027A69 in 32 bits, xor 0x61 = 0x26027A08.
// Null and the empty name both give the start value.
std::uint32_t DataTableMap::Hash(const char* name) {
    std::uint32_t hash = 16777619u;
    if (!name) return hash;
    for (std::uint32_t i = 0; i < kNameSize && name[i]; ++i)
        hash = (hash * 16777619u) ^ static_cast<unsigned char>(name[i]);
    return hash;
}

// Must cover all that the in-place constructor lays out, so change both together. With 8-byte
// pointers, 256 slots need 3072 bytes of entries and 21536 of parts besides the object and the
// alignment slack.
std::uint32_t DataTableMap::NeedMemorySize(std::uint32_t capacity) {
    if (capacity == 0) return 0;
    return static_cast<std::uint32_t>(
        AlignUp(sizeof(DataTableMap) + 3 + std::uintptr_t(kEntrySize) * capacity + 15 + PartsSize(capacity), 16));
}

// Orders keys as unsigned numbers with the sign reversed from memcmp: key 5 against entry key 9
// gives 1.
std::int32_t DataTableMap::Compare(const void* key, const void* entryKey) const {
    std::uint32_t a, b;
    std::memcpy(&a, key, 4);
    std::memcpy(&b, entryKey, 4);
    return a < b ? 1 : (a > b ? -1 : 0);
}

// One bit per slot, lowest bit first: slot 10 is bit 2 of byte 1.
bool DataTableMap::IsSlotUsed(std::uint32_t slot) const {
    if (slot >= capacity_) Common::Io::StopProgram("[DataTableMap] slot beyond the capacity");
    return (bitmap_[slot / 8] >> (slot % 8)) & 1;
}

void DataTableMap::MarkSlotUsed(std::uint32_t slot) {
    if (slot >= capacity_) Common::Io::StopProgram("[DataTableMap] slot beyond the capacity");
    bitmap_[slot / 8] |= static_cast<std::uint8_t>(1u << (slot % 8));
}

void DataTableMap::ReleaseSlot(std::uint32_t slot) {
    if (slot >= capacity_) Common::Io::StopProgram("[DataTableMap] slot beyond the capacity");
    bitmap_[slot / 8] &= static_cast<std::uint8_t>(~(1u << (slot % 8)));
}

// Finds and reserves in one step, so a caller that does not keep the slot must release it.
std::int32_t DataTableMap::TakeFreeSlot() {
    for (std::uint32_t slot = 0; slot < capacity_; ++slot)
        if (!IsSlotUsed(slot)) {
            MarkSlotUsed(slot);
            return static_cast<std::int32_t>(slot);
        }
    return -1;
}

// Clears all 64 bytes and copies at most 63, since strncpy alone would leave a long name without
// its terminating zero.
void DataTableMap::SetSlotName(std::uint32_t slot, const char* name) {
    char* stored = names_ + std::size_t(kNameSize) * slot;
    std::memset(stored, 0, kNameSize);
    if (name) std::strncpy(stored, name, kNameSize - 1);
}

// The hash alone decides; stored names are not compared. AddParameter refuses a different name
// with the same hash, so an entry stands for one stored name.
SlotDescriptor* DataTableMap::FindDescriptor(const char* name) const {
    const std::uint32_t key = Hash(name);
    void* entry = BaseMap::Find(&key);
    if (!entry) return nullptr;
    SlotDescriptor* descriptor;
    std::memcpy(&descriptor, ValueOf(entry), sizeof descriptor);
    return descriptor;
}

// The slot is known only through the map entry, so the lookup comes before Remove. The vectors
// stay taken: adding the name again gets new ones.
bool DataTableMap::RemoveParameter(const char* name) {
    SlotDescriptor* descriptor = FindDescriptor(name);
    if (!descriptor) return false;
    const std::uint32_t slot = SlotOf(descriptor);
    ReleaseSlot(slot);
    SetSlotName(slot, nullptr);
    const std::uint32_t key = Hash(name);
    return BaseMap::Remove(&key);
}

// Reserves the slot first, because the map stores the address of that slot's descriptor, then lets
// the map's Add tell a new name from a known one. Each path that does not keep the slot gives it
// back.
std::int32_t DataTableMap::AddParameter(const char* name, std::int32_t slot, std::uint8_t attribute,
                                        std::uint8_t typeCode, std::uint32_t size, SlotDescriptor** out) {
    if (Count() >= capacity_) return kAddFull;
    if (slot < 0) {
        slot = TakeFreeSlot();
        if (slot < 0) return kAddFull;
    } else {
        if (IsSlotUsed(static_cast<std::uint32_t>(slot))) return kAddSlotUsed;
        MarkSlotUsed(static_cast<std::uint32_t>(slot));
    }
    const std::uint32_t key = Hash(name);
    SlotDescriptor* descriptor = descriptors_ + slot;
    void* entry = nullptr;
    const std::int32_t added = BaseMap::Add(&key, &descriptor, &entry);
    if (added == Common::Map::kAdded) {
        // Values take whole vectors: 8 or 12 bytes take one, 64 bytes take four. In a table of 256
        // slots, 64 matrices would fill the value area with 192 slots still free.
        const std::uint32_t vectors = (size + 15) / 16;
        if (vectorsInUse_ + vectors > kVectors) {
            // The map entry already exists here, so removing the name undoes both entry and slot.
            // The vector counter has not moved yet.
            RemoveParameter(name);
            return kAddNoVectors;
        }
        SetSlotName(static_cast<std::uint32_t>(slot), name);
        if (out) *out = descriptor;
        *descriptor = SlotDescriptor{static_cast<std::uint8_t>(vectorsInUse_), SizeCode(size), attribute, typeCode};
        vectorsInUse_ += vectors;
        return kAddOk;
    }
    ReleaseSlot(static_cast<std::uint32_t>(slot));
    if (added != Common::Map::kKeyPresent) return added;
    SlotDescriptor* existing = FindDescriptor(name);
    const char* stored = GetSlotName(SlotOf(existing));
    // Names come from effect files: two with one hash are refused, not fatal.
    if (std::strncmp(stored, name ? name : "", kNameSize - 1) != 0) {
        Out()->Print(1, "[DataTableMap] conflict key error. %s, %s", name ? name : "", stored);
        return kAddConflict;
    }
    if (out) *out = existing;
    return kAddRegistered;
}

// Runs two passes, all matrices before all colours, so with n named samplers a colour lies n
// places behind its matrix. Samplers a, null, b give aTexMatrix, bTexMatrix, aTexColor, bTexColor
// and the result 4. The out array needs room for twice the count.
std::uint32_t DataTableMap::AddTextureParameters(const char* const* samplers, std::uint32_t count, std::uint8_t* out,
                                                 bool* failed) {
    std::uint32_t written = 0;
    char name[256];
    if (failed) *failed = false;
    for (int pass = 0; pass < 2; ++pass)
        for (std::uint32_t i = 0; i < count; ++i) {
            // A texture without a sampler name (index -1 in the file) has no parameters.
            if (!samplers[i]) continue;
            std::snprintf(name, sizeof name, pass == 0 ? "%sTexMatrix" : "%sTexColor", samplers[i]);
            SlotDescriptor* descriptor = nullptr;
            const std::int32_t result = AddParameterAnySlot(name, 0, 34, pass == 0 ? 64 : 16, &descriptor);
            if (result != kAddOk && result != kAddRegistered) {
                if (!failed) Common::Io::StopProgram("[DataTableMap] texture parameter error.");
                *failed = true;
                return written;
            }
            const std::uint32_t slot = SlotOf(descriptor);
            out[written++] = static_cast<std::uint8_t>(slot);
            // The colour is set on each call, also for a name registered earlier; a matrix keeps
            // what the value area holds.
            if (pass == 1) {
                float* value = GetValue(slot);
                value[0] = value[1] = value[2] = value[3] = 1.0f;
            }
        }
    return written;
}

// Old descriptors, names and values stay in memory until their slots are taken again. Slot numbers
// cached earlier are not updated.
void DataTableMap::Clear() {
    BaseMap::Clear();
    if (bitmap_) std::memset(bitmap_, 0, (capacity_ + 7) / 8);
    vectorsInUse_ = 0;
}

// Codes 10 to 28 give 255 as well; those from 29 to 52 move down by 19, so 40 becomes 21.
std::uint8_t MapParameterTypeCode(std::uint32_t fileCode) {
    if (fileCode <= 9) return static_cast<std::uint8_t>(fileCode);
    if (fileCode >= 29 && fileCode <= 52) return static_cast<std::uint8_t>(fileCode - 19);
    if (fileCode == 53 || fileCode == 54) return 34;
    return 255;
}

DataTableMap* GetMaterialParameterTable() { return table; }

void CreateMaterialParameterTable() {
    if (table) return;
    const std::uint32_t size = DataTableMap::NeedMemorySize(256);
    void* block = Common::Memory::Malloc(size, Common::Memory::kCategoryMustFix, 16,
                                         "Varn::Kiva::Engine::Vfx::VfxResourceModel::Material::CreateMaterialParameterTable",
                                         __FILE__, __LINE__);
    if (!block) Common::Io::StopProgram("[DataTableMap] alloc error.");
    table = new (block) DataTableMap(256, true);
}

// Slot numbers follow the array's order, and VfxMaterialResource puts 0 to 22 into each parameter
// list. A default added or removed here must therefore be matched in kDefaultParameterCount.
void RegisterDefaultMaterialParameters() {
    if (!table) Common::Io::StopProgram("[VfxMaterialResource] no material parameter table.");
    if (table->Count() != 0) return;
    // An empty map can still have vectors counted for removed names; Clear resets the counter so
    // that the defaults start at vector 0.
    table->Clear();
    struct Default {
        const char* name;
        std::uint32_t size;
        float value[4];  // a 64-byte default is the identity
    };
    static const Default defaults[] = {
        {"controlColor", 16, {1, 1, 1, 1}},          {"modulateColor", 16, {1, 1, 1, 1}},
        {"distortionParam", 16, {1, 1, 1, 1}},       {"distortionPivot", 8, {1, 1, 1, 1}},
        {"distortionNormalPower", 8, {1, 1, 1, 1}},  {"distortionRotMatrix", 64, {}},
        {"distortionScreenTexSize", 8, {1, 1, 1, 1}}, {"distortionModelCenter", 16, {0, 0, 0, 1}},
        {"fogParam", 12, {0, 100, 1, 1}},            {"fogColor", 16, {1, 1, 1, 1}},
        {"depthOffSetWVPMatrix", 64, {}},            {"uvofs0", 8, {0, 0, 1, 1}},
        {"uvofs1", 8, {0, 0, 1, 1}},                 {"uvofs2", 8, {0, 0, 1, 1}},
        {"uvofs3", 8, {0, 0, 1, 1}},                 {"textureMatrix0", 64, {}},
        {"textureMatrix1", 64, {}},                  {"textureMatrix2", 64, {}},
        {"textureMatrix3", 64, {}},                  {"vfxVanmMergePercent", 16, {1, 1, 1, 1}},
        {"vfxSoftParticleParam", 16, {1.8f, 1, 1, 1}}, {"maskingMapMatrix", 64, {}},
        {"maskingMapInvVPMatrix", 64, {}},
    };
    std::int32_t slot = 0;
    // Slots and vectors drift apart at the first matrix: distortionRotMatrix is slot 5 at vector 5
    // and fills four, so distortionScreenTexSize is slot 6 at vector 9. All 23 defaults take 47 of
    // the 256 vectors.
    for (const Default& d : defaults) {
        if (table->AddParameter(d.name, slot, 0, 34, d.size) != kAddOk)
            Common::Io::StopProgram("[VfxMaterialResource] init error.");
        float* value = table->GetValue(static_cast<std::uint32_t>(slot));
        if (d.size == 64) {
            std::memset(value, 0, 64);
            value[0] = value[5] = value[10] = value[15] = 1.0f;
        } else {
            // Copies four floats even for 8 or 12 bytes, which fits because each parameter owns a
            // whole vector: fogParam gets 0, 100, 1, 1.
            std::memcpy(value, d.value, sizeof d.value);
        }
        ++slot;
    }
}

// Needs the defaults registered first, otherwise the entries become 255. With them, uvofs0 to 3
// give slots 11 to 14 and textureMatrix0 to 3 give 15 to 18.
void CacheMaterialParameterIndices() {
    for (int i = 0; i < 4; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "uvofs%d", i);
        cached.uvofs[i] = FindParameterIndex(name);
        std::snprintf(name, sizeof name, "textureMatrix%d", i);
        cached.textureMatrix[i] = FindParameterIndex(name);
    }
    cached.controlColor = FindParameterIndex("controlColor");
    cached.modulateColor = FindParameterIndex("modulateColor");
    cached.depthOffSetWVPMatrix = FindParameterIndex("depthOffSetWVPMatrix");
    cached.vfxVanmMergePercent = FindParameterIndex("vfxVanmMergePercent");
    cached.distortionParam = FindParameterIndex("distortionParam");
    cached.distortionPivot = FindParameterIndex("distortionPivot");
    cached.distortionNormalPower = FindParameterIndex("distortionNormalPower");
    cached.distortionScreenTexSize = FindParameterIndex("distortionScreenTexSize");
    cached.distortionRotMatrix = FindParameterIndex("distortionRotMatrix");
    cached.distortionModelCenter = FindParameterIndex("distortionModelCenter");
    cached.fogParam = FindParameterIndex("fogParam");
    cached.fogColor = FindParameterIndex("fogColor");
}

const CachedParameterSlots& GetCachedParameterSlots() { return cached; }

// The table was made by placement new, so its destructor is called by hand before the block is
// freed. The cached slot numbers keep their values.
void DestroyMaterialParameterTable() {
    if (!table) return;
    table->~DataTableMap();
    Common::Memory::Free(table);
    table = nullptr;
}

std::uint8_t FindParameterIndex(const char* name) {
    if (!table) return DataTableMap::kNoSlot;
    const SlotDescriptor* descriptor = table->FindDescriptor(name);
    return descriptor ? static_cast<std::uint8_t>(table->SlotOf(descriptor)) : DataTableMap::kNoSlot;
}

}  // namespace Varn::Kiva::Engine::Vfx::VfxResourceModel::Material
