/*
 * Gives BaseMap two byte-array key orders and typed access to pointer values. ResourceMap first
 * packs name and id into a NameKey, while ResourceIdMap passes the caller's 16 bytes straight
 * through; both compare names with CompareName. Find returns the address of the value inside the
 * array, so writing through it changes the held value, and the next insertion or removal may move
 * it.
 */
#include <Kiva/Engine/Vfx/Common/Map/ResourceMap.h>

#include <cstring>

namespace Varn::Kiva::Engine::Vfx::Common::Map {

namespace {

// Word i of a key as its bytes read big-endian (a byte-swapped native word).
std::uint64_t Word(const void* key, std::uint32_t i) {
    const auto* p = static_cast<const std::uint8_t*>(key) + 4 * i;
    return std::uint64_t(p[0]) << 24 | std::uint64_t(p[1]) << 16 | std::uint64_t(p[2]) << 8 | p[3];
}

std::int32_t CompareNumber(std::uint64_t a, std::uint64_t b) { return a < b ? 1 : (a > b ? -1 : 0); }

std::int32_t CompareName(const void* a, const void* b) {
    if (std::int32_t r = CompareNumber(Word(a, 1) << 32 | Word(a, 0), Word(b, 1) << 32 | Word(b, 0))) return r;
    return CompareNumber(Word(a, 3) << 32 | Word(a, 2), Word(b, 3) << 32 | Word(b, 2));
}

// BaseMap::Add copies all kKeySize bytes of the key, more than the 16 that name supplies, so the
// key is assembled here first. Bytes 20 to 23 stay zero.
struct NameKey {
    std::uint8_t bytes[ResourceMap::kKeySize] = {};
    NameKey(const void* name, std::uint32_t id) {
        std::memcpy(bytes, name, kResourceNameSize);
        std::memcpy(bytes + kResourceNameSize, &id, 4);
    }
};

}  // namespace

ResourceMap::ResourceMap(std::uint32_t capacity, bool inPlace)
    : BaseMap(capacity, kKeySize, sizeof(Value), 0, sizeof(ResourceMap), inPlace) {}

std::int32_t ResourceMap::Insert(const void* name, std::uint32_t id, Value value) {
    if (IsFull()) return kFull;
    const NameKey key(name, id);
    return BaseMap::Add(key.bytes, &value, nullptr);
}

bool ResourceMap::Remove(const void* name, std::uint32_t id) {
    const NameKey key(name, id);
    return BaseMap::Remove(key.bytes);
}

ResourceMap::Value* ResourceMap::Find(const void* name, std::uint32_t id) const {
    const NameKey key(name, id);
    void* entry = BaseMap::Find(key.bytes);
    return entry ? static_cast<Value*>(ValueOf(entry)) : nullptr;
}

bool ResourceMap::Get(const void* name, std::uint32_t id, Value* out) const {
    const NameKey key(name, id);
    return BaseMap::Get(key.bytes, out);
}

void* ResourceMap::FindByValue(Value value) const { return BaseMap::FindByValue(&value); }

std::int32_t ResourceMap::Compare(const void* key, const void* entryKey) const {
    if (std::int32_t r = CompareName(key, entryKey)) return r;
    // The id is stored in native byte order but read big-endian, so on a little-endian machine 256
    // (0x00010000) sorts before 1 (0x01000000). Search needs only a consistent order, not a
    // numeric one.
    return CompareNumber(Word(key, 4), Word(entryKey, 4));
}

ResourceIdMap::ResourceIdMap(std::uint32_t capacity, bool inPlace)
    : BaseMap(capacity, kResourceNameSize, sizeof(Value), 0, sizeof(ResourceIdMap), inPlace) {}

std::int32_t ResourceIdMap::Insert(const void* id, Value value) {
    if (IsFull()) return kFull;
    return BaseMap::Add(id, &value, nullptr);
}

bool ResourceIdMap::Remove(const void* id) { return BaseMap::Remove(id); }

ResourceIdMap::Value* ResourceIdMap::Find(const void* id) const {
    void* entry = BaseMap::Find(id);
    return entry ? static_cast<Value*>(ValueOf(entry)) : nullptr;
}

std::int32_t ResourceIdMap::Compare(const void* key, const void* entryKey) const { return CompareName(key, entryKey); }

}  // namespace Varn::Kiva::Engine::Vfx::Common::Map
